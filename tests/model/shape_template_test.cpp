// The template export: its framing, the common element lines, the element
// list block and the line, box and ellipse blocks.
#include "test_shapes.h"

#include "model/template_export.h"
#include "support/test_support.h"

#include <QFile>
#include <QLocale>

namespace {

using TemplateExport = ShapeTest;

// A new writer for each call, so the bytes hold this element's block alone, with no framing around
// it.
QByteArray bytesOf(const CElement& e)
{
    TemplateWriter w;
    e.WriteTemplate(w);
    return w.bytes();
}

// The value of a tag in a block: the text between `<tag="` and `"/>`.
QString valueOf(const QString& block, const QString& tag)
{
    // The opening bracket is part of the search, so looking for "name" can't stop at
    // "source-name".
    const QString open = QLatin1Char('<') + tag + QStringLiteral("=\"");
    const qsizetype at = block.indexOf(open);
    // Gives a readable failure in place of an empty string, which could pass for an empty value.
    if (at < 0)
        return QStringLiteral("<missing>");
    const qsizetype from = at + open.size();
    return block.mid(from, block.indexOf(QStringLiteral("\"/>"), from) - from);
}

// Keeps a locale with a decimal comma in force for a test.
class LocaleScope
{
public:
    // Changes the default for the whole process, which is why the destructor must put it back even
    // when an assertion leaves the test early. It goes back to the C locale, not to whatever was
    // set before.
    explicit LocaleScope(const QLocale& l) { QLocale::setDefault(l); }
    ~LocaleScope() { QLocale::setDefault(QLocale::c()); }
    // A copy would reset the locale at its own end, while the first scope is still in force.
    LocaleScope(const LocaleScope&) = delete;
    LocaleScope& operator=(const LocaleScope&) = delete;
};

} // namespace

TEST_F(TemplateExport, FramingWritesTheVersionInTheCLocale)
{
    // With German rules a number formatted by the default locale would read 6,09; the file must
    // say 6.09. The title also shows that two line breaks in a row become a single <br>.
    const LocaleScope german(QLocale(QLocale::German, QLocale::Germany));
    TemplateWriter w;
    WriteTemplateStart(w, QStringLiteral("Title\r\n\r\nline two"), QStringLiteral("A & B"),
                       QStringLiteral("\"quoted\""));
    WriteTemplateEnd(w);
    EXPECT_EQ(w.bytes(), QByteArray("<template>\r\n\r\n"
                                    "  <version=\"6.09\"/>\r\n"
                                    "  <title=\"Title<br>line two\"/>\r\n"
                                    "  <author=\"A &amp; B\"/>\r\n"
                                    "  <description=\"&quot;quoted&quot;\"/>\r\n\r\n"
                                    "</template>\r\n"));
}

TEST_F(TemplateExport, CommonLinesComeInTheirOrderWithEscapedTexts)
{
    CLine l;
    l.Name = QStringLiteral("Line1");
    l.Prompt = QStringLiteral("Enter <a> & \"b\"\r\n\r\nnow");
    l.DataSource = SourceDatabase;
    l.SourceName = QStringLiteral("Field");
    l.LengthLimit = -1;
    const QString block = QString::fromLatin1(bytesOf(l));
    const QStringList tags = {
        "name",
        "data-source",
        "source-name",
        "data-entry-index",
        "prompt",
        "not-printed",
        "database-read-only",
        "start-data-only",
        "must-enter-data",
        "use-sample-data",
        "filter-type",
        "filter-list",
        "case-coercion",
        "prefix",
        "suffix",
        "length-constraint",
        "length-limit",
        "truncation",
        "padding-mode",
        "padding-char",
        "native-print",
    };
    // Each tag must start a line further on than the one before. A missing tag gives -1 and fails
    // by itself; the search position then falls back to -1, so the tags after it are still
    // checked.
    qsizetype previous = -1;
    for (const QString& tag : tags) {
        const qsizetype at =
            block.indexOf(QStringLiteral("\r\n    <") + tag + QStringLiteral("=\""));
        EXPECT_GT(at, previous) << tag.toStdString();
        previous = at;
    }
    EXPECT_EQ(valueOf(block, "prompt"), "Enter &lt;a&gt; &amp; &quot;b&quot;<br>now");
    EXPECT_EQ(valueOf(block, "data-source"), "2");
    EXPECT_EQ(valueOf(block, "length-limit"), "-1");
    // No pad character was set, and the tag is written all the same, as 0.
    EXPECT_EQ(valueOf(block, "padding-char"), "0");
}

TEST_F(TemplateExport, ThePadCharacterIsWrittenAsItsCodePageByte)
{
    CBox b;
    b.PadChar = '0';
    EXPECT_EQ(valueOf(blockOf(b), "padding-char"), "48");
    // Where char is signed this value is negative, -23, and the export must write the byte 233.
    b.PadChar = char(0xE9);
    EXPECT_EQ(valueOf(blockOf(b), "padding-char"), "233");
}

TEST_F(TemplateExport, TheLineBlockMatchesTheGoldenFile)
{
    CLine l;
    // Name and prompt are set by hand because this line is made outside the list; the whole block
    // is compared byte for byte.
    l.Name = l.Prompt = QStringLiteral("Line1");
    l.Start = {10, 20};
    l.End = {110, 20};
    l.Thickness = 5;
    l.Colour = RGB(255, 0, 0);
    l.LineStyle = 2; // stored only: not exported
    l.EndStyle = LineEndRounded;
    EXPECT_EQ(bytesOf(l), readFixture("template_line.txt"));
}

TEST_F(TemplateExport, TheLineAngleIsItsDirectionInWholeDegrees)
{
    struct Case
    {
        QPoint end;
        const char* angle;
        const char* length;
    };
    // The start is (50, 100) and y grows downward, so angles run clockwise: an end below gives 90
    // and one above 270. For (1050, 9) the steps are 1000 and -91, which is -5.2 degrees, written
    // as 355, and a length of 1004.1 cut to 1004.
    const Case cases[] = {
        {{50, 0}, "270", "100"},    // upward
        {{-50, 100}, "180", "100"}, // leftward
        {{150, 100}, "0", "100"},   {{50, 200}, "90", "100"},
        {{120, 170}, "45", "98"},   // 98.99 cut to 98
        {{1050, 9}, "355", "1004"}, // -5.2 degrees
    };
    for (const Case& c : cases) {
        CLine l;
        l.Start = {50, 100};
        l.End = c.end;
        const QString block = blockOf(l);
        EXPECT_EQ(valueOf(block, "angle"), c.angle) << c.end.x() << "," << c.end.y();
        // The length is written with attributes of its own, a form that valueOf can't read, so the
        // whole tag is searched for.
        EXPECT_TRUE(block.contains(
            QStringLiteral("<length units=\"TMM\" value=\"%1\"/>").arg(QLatin1String(c.length))))
            << c.end.x() << "," << c.end.y();
    }
}

TEST_F(TemplateExport, ABoxTurnedAQuarterKeepsItsSizeAndWritesOrientation90)
{
    // Puts the quarter turn in force for the Rotate call below, which comes last so that it turns
    // a box already 80 by 30 with its bounds known.
    RotationScope quarter(90);
    CBox b;
    b.Name = b.Prompt = QStringLiteral("Box1");
    b.DataSource = SourceKeyboard;
    b.SetBounds(nullptr, platform::Rect(200, 100, 280, 130));
    b.UpdateBounds(nullptr);
    b.Thickness = 15;
    b.OutlineColour = RGB(255, 0, 0);
    b.Fill = 1;
    b.FillColour = RGB(0, 0, 255);
    b.CornerType = BoxCornerChamfered;
    b.CornerRadius = 25;
    b.Rotate(nullptr);
    EXPECT_EQ(bytesOf(b), readFixture("template_box90.txt"));
}

TEST_F(TemplateExport, TheEllipseBlockHasNoCornerLines)
{
    CEllipse e;
    e.SetBounds(nullptr, platform::Rect(0, 0, 100, 50));
    e.UpdateBounds(nullptr);
    const QByteArray bytes = bytesOf(e);
    EXPECT_TRUE(bytes.startsWith("  <ellipse>\r\n\r\n    <name=\""));
    // The block has to end with the fill colour, so nothing can follow it where a box would have
    // its corner lines.
    EXPECT_TRUE(bytes.endsWith("    <fill-colour=\"#FFFFFF\"/>\r\n\r\n  </ellipse>\r\n\r\n"));
    EXPECT_FALSE(bytes.contains("corner"));
    EXPECT_TRUE(bytes.contains("    <size units=\"TMM\" width=\"100\" height=\"50\"/>\r\n"));
    EXPECT_TRUE(bytes.contains("    <outline-colour=\"#000000\"/>\r\n"));
}

TEST_F(TemplateExport, TheElementsBlockHoldsEveryElementOfTheListWithTableCells)
{
    theElementList.CreateElement("CLine");
    auto table = std::make_unique<CTestTable>();
    table->addCell(std::make_unique<CTestShape>());
    CElement* t = theElementList.Append(std::move(table));
    // CreateElement names what it makes, as Line1 and Ellipse1 below show; the table was appended
    // directly and gets its name here.
    t->MakeUniqueName();
    theElementList.CreateElement("CEllipse");
    // Line, table, cell and ellipse: appending the table lists its cell as well, so four name tags
    // are expected further down.
    ASSERT_EQ(theElementList.GetCount(), 4);
    TemplateWriter w;
    theElementList.WriteTemplate(w);
    const QByteArray bytes = w.bytes();
    EXPECT_TRUE(bytes.startsWith("<elements>\r\n\r\n  <line>\r\n\r\n"));
    EXPECT_TRUE(bytes.endsWith("  </ellipse>\r\n\r\n</elements>\r\n\r\n"));
    EXPECT_EQ(bytes.count("    <name=\""), 4);
    EXPECT_LT(bytes.indexOf("<name=\"Line1\""), bytes.indexOf("<name=\"Table1\""));
    EXPECT_LT(bytes.indexOf("<name=\"Table1\""), bytes.indexOf("<name=\"Ellipse1\""));
}

TEST_F(TemplateExport, AWholeFileIsWrittenWithCrLfAndReadBack)
{
    theElementList.CreateElement("CBox");
    TemplateWriter w;
    WriteTemplateStart(w, QStringLiteral("Shelf"), QString(), QString());
    theElementList.WriteTemplate(w);
    WriteTemplateEnd(w);
    const QString path =
        testing_support::makeFolder(QStringLiteral("shapes-export")) + QStringLiteral("/label.txt");
    ASSERT_TRUE(w.save(path));
    QFile f(path);
    // Opened without the Text flag, so Qt leaves the CR LF pairs as they are and the bytes can be
    // compared with the writer's.
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    EXPECT_EQ(text, w.bytes());
    EXPECT_FALSE(text.contains("\n\n")); // every line end is CR LF
    // Equal counts mean that no line feed stands without its carriage return.
    EXPECT_EQ(text.count("\r\n"), text.count('\n'));
    EXPECT_TRUE(text.contains("    <fill-colour=\"#FFFFFF\"/>\r\n"));
    EXPECT_TRUE(text.endsWith("</elements>\r\n\r\n</template>\r\n"));
}

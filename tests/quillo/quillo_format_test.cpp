/*
 * Checks how the control turns markup into a format for each character and back, and how the
 * toolbar, keys, paste and drop change the text. Most tests build a Fixture, load markup with
 * SetText, select a range, work a toolbar child found by its number, and read the result through
 * GetSelectionFormat or GetText. Heights are twips, 20 to the point, and colours have red in the
 * lowest byte. Random texts are also read by the label programs' own reader, because both must
 * understand the same markup alike.
 */
#include "quillo/quillo_app.h"
#include "quillo/quillo_ctrl.h"
#include "quillo/quillo_format.h"
#include "support/test_support.h"
#include "text/text_format.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDropEvent>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QProcess>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QStyleOptionButton>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace quillo;

namespace {

// Faces of our own: "Mono Raster" offers 8, 10 and 12 points only; "Liberation Serif" and
// "Liberation Sans" are outline faces.
class TestFaces : public FaceSource
{
public:
    // The names are not in alphabetical order, and neither are the raster heights below. The tests
    // expect sorted lists, so the control has to do the sorting.
    QStringList Faces() const override
    {
        return {QStringLiteral("Liberation Serif"), QStringLiteral("Mono Raster"),
                QStringLiteral("Liberation Sans"), QStringLiteral("Arial")};
    }
    std::uint32_t FaceBits(const QString& face) const override
    {
        if (face == QLatin1String("Mono Raster"))
            return 0x3130;
        return Faces().contains(face) ? 0x2227 : 0;
    }
    // A face that is not listed also counts as an outline face and has no raster heights. The Snap
    // test's "No Such Face" is therefore treated like Arial and gets whole points.
    bool IsTrueType(const QString& face) const override { return face != "Mono Raster"; }
    // These are twips: 12, 8 and 10 points.
    QList<int> RasterHeights(const QString& face) const override
    {
        return face == QLatin1String("Mono Raster") ? QList<int>{240, 160, 200} : QList<int>{};
    }
};

// Holds a control that works with the faces above and a default of regular 12-point Arial. The
// face source goes in before the default font, so that the font is set with the test's faces
// already in place. Many expected numbers below start from the default height of 240.
struct Fixture
{
    Fixture()
    {
        ctrl.SetFaceSource(std::make_shared<TestFaces>());
        ctrl.SetDefaultFont(QStringLiteral("Arial"), 240, 0, false, false, false);
    }
    QTextEdit& edit() { return *ctrl.EditingArea(); }
    // The anchor goes to the first position and the caret to the second. Setting the cursor on the
    // edit itself makes it announce the new selection, which is how the toolbar's fields come to
    // show it.
    void select(int from, int to)
    {
        QTextCursor c = edit().textCursor();
        c.setPosition(from);
        c.setPosition(to, QTextCursor::KeepAnchor);
        edit().setTextCursor(c);
    }
    // Reads one character's format by selecting it, so the earlier selection is lost. A test must
    // select its range again before it uses the toolbar or looks at a toolbar field.
    CHARFORMAT2 at(int position)
    {
        select(position, position + 1);
        return ctrl.GetSelectionFormat();
    }
    // Puts text in a field and confirms it with Return, as a user would. The field must be a line
    // edit or an editable combo box, since the second cast is not checked. For a combo box the key
    // goes to the line edit inside it, where typing takes place.
    void enter(QWidget* field, const QString& text)
    {
        if (auto* line = qobject_cast<QLineEdit*>(field))
            line->setText(text);
        else {
            auto* combo = qobject_cast<QComboBox*>(field);
            combo->setEditText(text);
            field = combo->lineEdit();
        }
        // sendEvent delivers at once and does not take ownership, so the event can live on the
        // stack and the new size is in force when this returns.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(field, &press);
    }
    // Child finds a toolbar part by number and the casts are unchecked, so each number must belong
    // to a widget of the type named here.
    QComboBox* sizeCombo() { return static_cast<QComboBox*>(ctrl.Child(107)); }
    QLineEdit* percent() { return static_cast<QLineEdit*>(ctrl.Child(113)); }
    QComboBox* faceList() { return static_cast<QComboBox*>(ctrl.Child(106)); }

    CQuilloCtrl ctrl;
};

} // namespace

TEST(QuilloFormat, TwipsToPointText)
{
    // The text is rounded to half points, that is to multiples of 10 twips, with a tie going up:
    // 245 becomes 250 and reads "12.5", 236 becomes 240, 234 becomes 230.
    const std::pair<int, const char*> cases[] = {{240, "12"}, {245, "12.5"}, {250, "12.5"},
                                                 {236, "12"}, {234, "11.5"}, {270, "13.5"}};
    for (const auto& [twips, text] : cases)
        EXPECT_EQ(TwipsToPointText(twips), QLatin1String(text)) << twips;
}

TEST(QuilloFormat, SnapTakesTheFacesHeightsOrWholePoints)
{
    TestFaces faces;
    CFontSizeList sizes(faces);
    // Mono Raster has 160, 200 and 240. A height of 220 lies midway and goes to the taller one,
    // while heights beyond either end take the nearest end. The other faces go to multiples of 20:
    // 266 becomes 260 and 271 becomes 280. Their range is 1 to 1000 points, so 0 becomes 20 and
    // 40000 becomes 20000. The returned flag tells whether the height was changed.
    struct Case
    {
        const char* face;
        int in, out;
        bool changed;
    } const cases[] = {
        {"Mono Raster", 220, 240, true}, {"Mono Raster", 140, 160, true},
        {"Mono Raster", 400, 240, true}, {"Mono Raster", 200, 200, false},
        {"Arial", 266, 260, true},       {"Arial", 40000, 20000, true},
        {"Arial", 0, 20, true},          {"No Such Face", 271, 280, true},
    };
    for (const Case& c : cases) {
        CHARFORMAT2 f;
        f.szFaceName = QLatin1String(c.face);
        f.yHeight = c.in;
        EXPECT_EQ(sizes.Snap(f), c.changed) << c.face << " " << c.in;
        EXPECT_EQ(f.yHeight, c.out) << c.face << " " << c.in;
    }
    // Read from markup an outline face keeps its height.
    CHARFORMAT2 f;
    f.szFaceName = QStringLiteral("Arial");
    f.yHeight = 270;
    // 270 is 13.5 points. Half points written in markup have to survive, or loading a text and
    // saving it again would change its sizes.
    EXPECT_FALSE(sizes.Snap(f, true));
    EXPECT_EQ(f.yHeight, 270);
}

TEST(QuilloFormat, MarkupReadsAndWritesBack)
{
    // Text that is no known command, such as <br>, &nbsp;, the < in "a<b" or an end tag with
    // nothing open, has to come back just as it was. Commands left open are not closed on writing,
    // and overlapping ends keep their order. The one expected change is that a carriage return
    // with line feed becomes a line feed.
    struct Case
    {
        const char* markup;
        const char* written; // nullptr: the same
    } const cases[] = {
        {"abc", nullptr},
        {"a <font size=\"14\">word", nullptr},
        {"a <font size=\"13.5\">word", nullptr},
        {"<font colour=\"#FF0000\">word</font> black", nullptr},
        {"<font size=\"+50\">x", nullptr},
        {"a\r\n<b>b</b>", "a\n<b>b</b>"},
        {"</font>x", nullptr},
        {"<br>x&nbsp;y", nullptr},
        {"a<b", nullptr},
        {"<b>bold <i>both</b></i> plain <sup>up</sup><sub>down</sub>", nullptr},
        {"<font face=\"Liberation Serif\">serif</font> sans", nullptr},
        {"no\u00A0break", nullptr},
        {"<font size=\"14\"><font colour=\"#FF0000\">a</font>b</font>c", nullptr},
    };
    for (const Case& c : cases) {
        Fixture f;
        // One case holds a no-break space. Qt's toPlainText turns that into an ordinary space, so
        // GetText can't rest on that call alone and still pass.
        f.ctrl.SetText(QString::fromUtf8(c.markup));
        EXPECT_EQ(f.ctrl.GetText(), QString::fromUtf8(c.written ? c.written : c.markup))
            << c.markup;
    }
}

TEST(QuilloFormat, RunsCarryTheMarkupsFormats)
{
    Fixture f;
    // The namespace has to be written out: the label programs' reader is a global class of the
    // same name, and with the using directive the bare name would be ambiguous.
    quillo::CTextFormat plain(f.ctrl.Faces());
    EXPECT_EQ(plain.ReadCommands(QStringLiteral("abc")), QStringLiteral("abc"));
    // ReadCommands comes first: it takes the commands out and returns the bare text. BuildRuns
    // then lays the defaults under them. Text without commands still yields one run, at position
    // 0, so every character has a format.
    plain.BuildRuns(f.ctrl.FontDefaults(), 0);
    ASSERT_EQ(plain.Runs().size(), 1u);
    EXPECT_EQ(plain.Runs()[0].position, 0);

    // 240 raised by 50 percent is 360. The percentage itself is kept in sStyle, which lets the
    // size be written back as "+50" and not as "18".
    f.ctrl.SetText(QStringLiteral("<font size=\"+50\">x"));
    EXPECT_EQ(f.at(0).yHeight, 360);
    EXPECT_EQ(f.at(0).sStyle, 50);

    f.ctrl.SetText(QStringLiteral("a\r\n<b>b</b>"));
    EXPECT_EQ(f.edit().toPlainText(), QStringLiteral("a\nb"));
    // The line end counts as one character once loaded, so the bold letter is at position 2.
    EXPECT_TRUE(f.at(2).dwEffects & CFE_BOLD);
    EXPECT_FALSE(f.at(0).dwEffects & CFE_BOLD);

    f.ctrl.SetText(QStringLiteral("</font>x<br>&nbsp;"));
    EXPECT_EQ(f.edit().toPlainText(), QStringLiteral("</font>x<br>&nbsp;"));

    f.ctrl.SetText(QStringLiteral("<font colour=\"#FF0000\">r</font>"));
    // Markup writes red first, as #FF0000, but the stored number has red in its lowest byte.
    EXPECT_EQ(f.at(0).crTextColor, 0x0000FFu);
}

TEST(QuilloFormat, BoldDefaultWritesOnlyWhatDiffers)
{
    Fixture f;
    f.ctrl.SetDefaultFont(QStringLiteral("Arial"), 240, 0, true, false, false);
    f.ctrl.SetText(QStringLiteral("abc"));
    EXPECT_EQ(f.ctrl.GetText(), QStringLiteral("abc"));
    // With a bold default, an end tag that has no start tag switches bold off. It must be obeyed
    // here and written back, as it is the only way to mark regular text.
    f.ctrl.SetText(QStringLiteral("ab</b>cd<b>ef"));
    EXPECT_EQ(f.ctrl.GetText(), QStringLiteral("ab</b>cd<b>ef"));
}

TEST(QuilloFormat, DefaultFontKeepsTheMarkup)
{
    Fixture f;
    f.ctrl.SetText(QStringLiteral("x<b>y</b>"));
    f.ctrl.SetDefaultFont(QStringLiteral("Liberation Serif"), 280, 0, false, false, false);
    EXPECT_EQ(f.ctrl.GetText(), QStringLiteral("x<b>y</b>"));
    // Characters without a size or face of their own follow the new default, and no tags appear in
    // the markup for it.
    EXPECT_EQ(f.at(0).yHeight, 280);
    EXPECT_EQ(f.at(0).szFaceName, QStringLiteral("Liberation Serif"));
    // The document's own character format has to follow as well, as that is what is drawn: 280
    // twips are 14 points.
    EXPECT_DOUBLE_EQ(
        f.edit().document()->findBlock(0).begin().fragment().charFormat().fontPointSize(), 14.0);
}

// The label programs' reader over the control's markup: what it puts in force at a character.
static void ExpectLabelReaderAgrees(const QString& markup, const std::vector<CHARFORMAT2>& formats,
                                    bool compareSizes)
{
    // The base font repeats the Fixture's default, Arial at 12 points and regular, and the base
    // colour is black. If the two drifted apart, characters without formatting would be reported
    // as differences.
    LOGFONT lf = CLogFont::theDefaultLogFont();
    lf.lfFaceName = QStringLiteral("Arial");
    CLogFont base(lf);
    base.SetHeight(base.PointsToHeight(12));
    base.SetBold(0);
    base.SetItalic(0);
    base.SetUnderline(0);
    ::CTextFormat reader;
    QString text = markup;
    // Parse takes the commands out of text itself, which is why it works on a copy. Afterwards a
    // position in text is also an index into formats.
    reader.Parse(text, 0, base, 0);
    const std::string m = markup.toStdString();
    for (int p = 0; p < int(text.size()) && p < int(formats.size()); ++p) {
        if (text[p] == QLatin1Char('\n'))
            continue;
        const auto& runs = reader.GetRuns();
        // Finds the last run that starts at or before p, which relies on the runs being in order
        // of position. With runs at 0, 3 and 7, p = 5 stops at the second.
        size_t r = 0;
        while (r + 1 < runs.size() && runs[r + 1].position <= p)
            ++r;
        const CLogFont& font = *runs[r].font;
        const CHARFORMAT2& f = formats[size_t(p)];
        EXPECT_EQ(font.lfFaceName.compare(f.szFaceName, Qt::CaseInsensitive), 0) << m << " @" << p;
        EXPECT_EQ(font.lfWeight == 700, bool(f.dwEffects & CFE_BOLD)) << m << " @" << p;
        EXPECT_EQ(font.lfItalic != 0, bool(f.dwEffects & CFE_ITALIC)) << m << " @" << p;
        EXPECT_EQ(font.lfUnderline != 0, bool(f.dwEffects & CFE_UNDERLINE)) << m << " @" << p;
        EXPECT_EQ(runs[r].superscript != 0, bool(f.dwEffects & CFE_SUPERSCRIPT)) << m << " @" << p;
        EXPECT_EQ(runs[r].subscript != 0, bool(f.dwEffects & CFE_SUBSCRIPT)) << m << " @" << p;
        EXPECT_EQ(runs[r].colour, f.crTextColor) << m << " @" << p;
        // The label programs keep heights in tenths of a millimetre, snapped to the face.
        if (compareSizes) {
            // A tenth of a millimetre is about 0.28 points, so rounding to it can shift a size by
            // about 0.14. The allowance is 0.2 points or 1.5 percent, whichever is more: 0.2 at 12
            // points and 0.54 at 36.
            EXPECT_NEAR(font.GetPointSize(), f.yHeight / 20.0,
                        std::max(0.2, f.yHeight / 20.0 * 0.015))
                << m << " @" << p;
        }
    }
}

// Formatted texts made at random keep their markup through GetText, SetText, GetText, and
// the label programs' reader puts the same formatting in force at every character.
TEST(QuilloFormat, GeneratedTextsRoundTrip)
{
    // The fixed seed yields the same texts on each run, so a failing round can be repeated.
    QRandomGenerator random(70);
    const char* faces[] = {"Liberation Serif", "Liberation Sans", "Arial"};
    const char* sizes[] = {"10", "14", "13.5", "+50", "-20", "36"};
    const char* colours[] = {"#FF0000", "#00FF00", "#000000", "#123456"};
    const char* effects[] = {"b", "i", "u", "sup", "sub"};
    for (int round = 0; round < 200; ++round) {
        Fixture f;
        // Build a format per word and apply it through the toolbar's own path.
        QString plain;
        std::vector<std::pair<int, CHARFORMAT2>> words;
        // bounded leaves out its upper limit, so there are one to eight words.
        const int count = 1 + int(random.bounded(8));
        for (int w = 0; w < count; ++w) {
            CHARFORMAT2 format = f.ctrl.EditDefaultFormat();
            if (random.bounded(3) == 0)
                format.szFaceName = QLatin1String(faces[random.bounded(3)]);
            if (random.bounded(3) == 0) {
                const QString s = QLatin1String(sizes[random.bounded(6)]);
                quillo::CTextFormat reader(f.ctrl.Faces());
                // The size goes through the control's markup reader so that height and percentage
                // belong together: "+50" gives 360 with 50, and "13.5" gives 270 with 0. Setting
                // the two by hand could produce a pair that no markup stands for.
                reader.ReadCommands(QStringLiteral("<font size=\"%1\">x").arg(s));
                reader.BuildRuns(f.ctrl.FontDefaults(), 0);
                format.yHeight = reader.Runs().back().format->yHeight;
                format.sStyle = reader.Runs().back().format->sStyle;
            }
            if (random.bounded(3) == 0) {
                quint32 rgb = 0;
                ParseColourValue(QLatin1String(colours[random.bounded(4)]), rgb);
                format.crTextColor = rgb;
            }
            for (int e = 0; e < 5; ++e)
                if (random.bounded(4) == 0) {
                    const std::uint32_t bits[] = {CFE_BOLD, CFE_ITALIC, CFE_UNDERLINE,
                                                  CFE_SUPERSCRIPT, CFE_SUBSCRIPT};
                    // Entries 3 and 4 are superscript and subscript, which exclude each other.
                    // Both bits are cleared before one is set, so if both are drawn the later one,
                    // subscript, remains.
                    if (e >= 3)
                        format.dwEffects &= ~(CFE_SUPERSCRIPT | CFE_SUBSCRIPT);
                    format.dwEffects |= bits[e];
                }
            Q_UNUSED(effects);
            // The word's start is noted before its text is added, so that it is a position in the
            // finished text.
            words.emplace_back(int(plain.size()), format);
            plain += QStringLiteral("w%1").arg(w);
            plain += random.bounded(4) == 0 ? QStringLiteral("\n") : QStringLiteral(" ");
        }
        f.ctrl.SetText(plain);
        for (size_t w = 0; w < words.size(); ++w) {
            // A word's range reaches to the start of the next and so takes in the space or line
            // end after it. The last one reaches to the end of the text, which leaves no character
            // unformatted.
            const int end = w + 1 < words.size() ? words[w + 1].first : int(plain.size());
            f.select(words[w].first, end);
            f.ctrl.SetSelectionFormat(words[w].second);
        }
        // The formats are read only after every word has been set, and before the text is loaded
        // again. Line ends get an entry too, though they are not compared, so that index and
        // position stay the same.
        std::vector<CHARFORMAT2> before;
        for (int p = 0; p < plain.size(); ++p)
            before.push_back(f.at(p));
        const QString markup = f.ctrl.GetText();
        f.ctrl.SetText(markup);
        // The markup written first must reproduce itself exactly when it is loaded and written
        // again. These two checks end the test on failure, since comparing by position means
        // little once the text differs.
        ASSERT_EQ(f.ctrl.GetText(), markup) << round;
        ASSERT_EQ(f.edit().toPlainText(), plain) << markup.toStdString();
        for (int p = 0; p < plain.size(); ++p) {
            if (plain[p] == QLatin1Char('\n'))
                continue;
            const CHARFORMAT2 now = f.at(p);
            EXPECT_EQ(now.dwEffects, before[size_t(p)].dwEffects) << markup.toStdString() << p;
            EXPECT_EQ(now.yHeight, before[size_t(p)].yHeight) << markup.toStdString() << p;
            EXPECT_EQ(now.sStyle, before[size_t(p)].sStyle) << markup.toStdString() << p;
            EXPECT_EQ(now.crTextColor, before[size_t(p)].crTextColor) << markup.toStdString();
            EXPECT_EQ(now.szFaceName, before[size_t(p)].szFaceName) << markup.toStdString();
        }
        // A single raised or lowered character turns off the size comparison for the whole text.
        // Face, effects and colour are still compared.
        bool scripts = false;
        for (const CHARFORMAT2& b : before)
            scripts = scripts || (b.dwEffects & (CFE_SUPERSCRIPT | CFE_SUBSCRIPT));
        ExpectLabelReaderAgrees(markup, before, !scripts);
        // Stops after the first round that fails, so the messages concern one text and not
        // hundreds.
        if (HasFailure())
            return;
    }
}

TEST(QuilloToolbar, ChildrenSitAtTheirRectangles)
{
    Fixture f;
    // A QRect made from two points includes both, so this field is 50 wide and 22 high. The last
    // rectangle below is 310 by 98, the whole width of a new control below the toolbar.
    EXPECT_EQ(f.ctrl.Child(113)->geometry(), QRect(QPoint(180, 26), QPoint(229, 47)));
    // The percent field is off as long as button 112 is the one checked. The test of percentages
    // has to click 111 before it can type there.
    EXPECT_FALSE(f.ctrl.Child(113)->isEnabled());
    EXPECT_TRUE(static_cast<QRadioButton*>(f.ctrl.Child(112))->isChecked());
    EXPECT_FALSE(static_cast<QRadioButton*>(f.ctrl.Child(111))->isChecked());
    EXPECT_EQ(f.ctrl.Child(105)->geometry(), QRect(QPoint(110, 26), QPoint(132, 47)));
    EXPECT_EQ(f.ctrl.Child(108)->geometry(), QRect(QPoint(0, 52), QPoint(309, 149)));
    // Faces sorted ignoring case; the default face selected; 21 sizes for an outline face.
    // (The installed faces listed at creation stay: the list is never emptied.)
    EXPECT_GE(f.faceList()->findText(QStringLiteral("Mono Raster")), 0);
    for (int k = 1; k < f.faceList()->count(); ++k)
        EXPECT_LE(
            f.faceList()->itemText(k - 1).compare(f.faceList()->itemText(k), Qt::CaseInsensitive),
            0);
    EXPECT_EQ(f.faceList()->currentText(), QStringLiteral("Arial"));
    EXPECT_EQ(f.sizeCombo()->count(), 21);
    EXPECT_EQ(f.sizeCombo()->currentText(), QStringLiteral("12"));
}

// Each face shows the picture of its kind: outline faces image 0, the raster face image 1.
TEST(QuilloToolbar, FacesShowThePictureOfTheirKind)
{
    Fixture f;
    const QImage outline = FaceImage(0).toImage();
    const QImage printer = FaceImage(1).toImage();
    ASSERT_EQ(outline.size(), QSize(14, 12));
    EXPECT_NE(outline, printer);
    // Counts the pixels that are not fully transparent. More than 10 means that something is
    // drawn, and fewer than 14 * 12 = 168 that the picture is not a solid block.
    const auto inked = [](const QImage& image) {
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                count += qAlpha(image.pixel(x, y)) != 0;
        return count;
    };
    EXPECT_GT(inked(outline), 10);
    EXPECT_LT(inked(outline), 14 * 12);
    EXPECT_GT(inked(printer), 10);
    EXPECT_EQ(f.faceList()->iconSize(), QSize(14, 12));
    for (const char* face : {"Liberation Serif", "Mono Raster", "Arial"}) {
        const int index = f.faceList()->findText(QLatin1String(face));
        ASSERT_GE(index, 0) << face;
        const QImage shown = f.faceList()->itemIcon(index).pixmap(QSize(14, 12)).toImage();
        const QImage& expected = QLatin1String(face) == "Mono Raster" ? printer : outline;
        // Images in different pixel formats do not compare as equal even when they look the same,
        // so the icon's picture is converted first.
        EXPECT_EQ(shown.convertToFormat(expected.format()), expected) << face;
    }
}

TEST(QuilloToolbar, TypedSizesSnapToTheFace)
{
    // The typed number is taken as points and then snapped. On Mono Raster "11" is 220, midway
    // between 200 and 240, and goes up to 240. On Arial "13.3" is 266 and becomes 260, and "2000"
    // stops at 1000 points. Text that is no number ends at the smallest size, 1 point, and the
    // sign in "+5" does not make it a percentage.
    struct Case
    {
        const char* face;
        const char* typed;
        int height;
        const char* shown;
    } const cases[] = {
        {"Mono Raster", "11", 240, "12"}, {"Mono Raster", "7", 160, "8"},
        {"Mono Raster", "20", 240, "12"}, {"Arial", "13.3", 260, "13"},
        {"Arial", "2000", 20000, "1000"}, {"Arial", "abc", 20, "1"},
        {"Arial", "+5", 100, "5"},
    };
    for (const Case& c : cases) {
        Fixture f;
        f.ctrl.SetText(QStringLiteral("<font face=\"%1\">word").arg(QLatin1String(c.face)));
        f.select(0, 4);
        f.enter(f.sizeCombo(), QLatin1String(c.typed));
        EXPECT_EQ(f.at(1).yHeight, c.height) << c.face << " " << c.typed;
        f.select(0, 4);
        EXPECT_EQ(f.sizeCombo()->currentText(), QLatin1String(c.shown)) << c.typed;
    }
    Fixture raster;
    raster.ctrl.SetText(QStringLiteral("<font face=\"Mono Raster\">w"));
    raster.select(0, 1);
    // The entry is chosen first and the handler called after it, because the handler works from
    // the list's current face.
    raster.faceList()->setCurrentIndex(raster.faceList()->findText("Mono Raster"));
    raster.ctrl.OnFaceChange();
    // The size list is filled again for the new face: three heights in place of an outline face's
    // 21, smallest first, although the source names 240 first.
    EXPECT_EQ(raster.sizeCombo()->count(), 3);
    EXPECT_EQ(raster.sizeCombo()->itemText(0), QStringLiteral("8"));
}

// A new face keeps the selection's size where the face offers it, a relative size included;
// a height the face lacks is snapped to its sizes.
TEST(QuilloToolbar, ChangingTheFaceKeepsTheSizeTheFaceOffers)
{
    // "+50" and "18" both give 360, but only the first has a percentage to keep, and each is
    // written back the way it was given. "-25" gives 180, midway between Mono Raster's 160 and
    // 200, and becomes 200. Its percentage stays -25, although 200 is only about 17 percent below
    // 240.
    struct Case
    {
        const char* markup;
        const char* face;
        int height, style;
        const char* written;
    } const cases[] = {
        {"<font size=\"+50\">word", "Liberation Serif", 360, 50,
         "<font size=\"+50\"><font face=\"Liberation Serif\">word"},
        {"<font size=\"18\">word", "Liberation Serif", 360, 0,
         "<font size=\"18\"><font face=\"Liberation Serif\">word"},
        {"<font size=\"-25\">word", "Mono Raster", 200, -25, nullptr},
    };
    for (const Case& c : cases) {
        Fixture f;
        f.ctrl.SetText(QLatin1String(c.markup));
        f.select(0, 4);
        f.faceList()->setCurrentIndex(f.faceList()->findText(QLatin1String(c.face)));
        f.ctrl.OnFaceChange();
        EXPECT_EQ(f.at(1).szFaceName, QLatin1String(c.face)) << c.markup;
        EXPECT_EQ(f.at(1).yHeight, c.height) << c.markup;
        EXPECT_EQ(f.at(1).sStyle, c.style) << c.markup;
        if (c.written) {
            EXPECT_EQ(f.ctrl.GetText(), QLatin1String(c.written)) << c.markup;
        }
    }
}

TEST(QuilloToolbar, PercentSizesSnapWithOneFaceAndAreClamped)
{
    // With one face in the selection the height is snapped and the percentage worked out anew: 240
    // plus 10 percent is 264, snapped to 260, which is 8 percent more than 240. With two faces
    // there is no single list of sizes to snap to, so 264 stays, shown as "13" to the nearest half
    // point. A drop of 100 percent stops at 1 point, 20 twips, which is 92 percent below 240.
    struct Case
    {
        std::int16_t base; // the default size
        const char* markup;
        const char* typed;
        int height;
        const char* size;
        // From a default of 20, "+32767" gives about 6573, which snaps to 6580. That would be
        // 32800 percent more, beyond what a signed 16-bit number holds, so 32767 is shown. The
        // size shown, 328.5, is what this percentage gives, not the 329 points of the stored
        // height.
        const char* percent;
    } const cases[] = {
        {240, "word", "+10", 260, "13", "+8"},
        {240, "word", "-10", 220, "11", "-8"},
        {240, "wo<font face=\"Liberation Serif\">rd", "+10", 264, "13", "+10"},
        {240, "wo<font face=\"Liberation Serif\">rd", "-10", 216, "11", "-10"},
        {240, "wo<font face=\"Liberation Serif\">rd", "-100", 20, "1", "-92"},
        // Snapped from a 1-point default, the percentage is the largest one a size holds.
        {20, "word", "+32767", 6580, "328.5", "+32767"},
    };
    for (const Case& c : cases) {
        Fixture f;
        f.ctrl.SetDefaultFont(QStringLiteral("Arial"), c.base, 0, false, false, false);
        f.ctrl.SetText(QLatin1String(c.markup));
        f.select(0, 4);
        // The click switches to relative sizes, and only then does the percent field accept input.
        static_cast<QRadioButton*>(f.ctrl.Child(111))->click();
        f.enter(f.percent(), QLatin1String(c.typed));
        EXPECT_EQ(f.at(0).yHeight, c.height) << c.markup << " " << c.typed;
        f.select(0, 4);
        EXPECT_EQ(f.sizeCombo()->currentText(), QLatin1String(c.size)) << c.typed;
        EXPECT_EQ(f.percent()->text(), QLatin1String(c.percent)) << c.typed;
    }
}

TEST(QuilloToolbar, ChoosingASizeAndMixedSelections)
{
    Fixture f;
    f.ctrl.SetText(QStringLiteral("ab<font size=\"14\"><font face=\"Liberation Serif\">"
                                  "<font colour=\"#FF0000\">cd"));
    f.select(0, 2);
    // A size chosen from the list is absolute, so sStyle becomes 0. The percent field still shows
    // how it relates to the default: 280 is 40 more than 240, about 17 percent.
    f.sizeCombo()->setCurrentIndex(f.sizeCombo()->findText("14"));
    f.ctrl.OnSizeChoice();
    EXPECT_EQ(f.at(0).yHeight, 280);
    EXPECT_EQ(f.at(0).sStyle, 0);
    f.select(0, 2);
    EXPECT_EQ(f.percent()->text(), QStringLiteral("+17"));

    f.ctrl.SetText(QStringLiteral("ab<font size=\"14\">cd"));
    // The selection covers one character from each side of the change. A field whose value differs
    // within the selection shows nothing: empty text for sizes, index -1 for the face, and the
    // plain button face for the colour.
    f.select(1, 3);
    EXPECT_EQ(f.sizeCombo()->currentText(), QString());
    EXPECT_EQ(f.percent()->text(), QString());
    f.ctrl.SetText(QStringLiteral("ab<font face=\"Liberation Serif\">cd"));
    f.select(1, 3);
    EXPECT_EQ(f.faceList()->currentIndex(), -1);
    f.ctrl.SetText(QStringLiteral("ab<font colour=\"#FF0000\">cd"));
    f.select(1, 3);
    EXPECT_TRUE(static_cast<CColourBtn*>(f.ctrl.Child(109))->ShowsButtonFace());
    f.select(2, 3);
    EXPECT_FALSE(static_cast<CColourBtn*>(f.ctrl.Child(109))->ShowsButtonFace());
    EXPECT_EQ(static_cast<CColourBtn*>(f.ctrl.Child(109))->Colour(), 0x0000FFu);
}

TEST(QuilloToolbar, SuperscriptReplacesSubscript)
{
    Fixture f;
    f.ctrl.SetText(QStringLiteral("<sub>ab</sub>"));
    f.select(0, 2);
    auto* sup = static_cast<QToolButton*>(f.ctrl.Child(104));
    EXPECT_TRUE(static_cast<QToolButton*>(f.ctrl.Child(105))->isChecked());
    sup->click();
    EXPECT_EQ(f.at(0).dwEffects & (CFE_SUPERSCRIPT | CFE_SUBSCRIPT), CFE_SUPERSCRIPT);
    // Reading the format left only the first character selected. Without selecting both again, the
    // second click would change "a" alone and the final markup would still contain a superscript
    // "b".
    f.select(0, 2);
    // A second click takes the superscript away and leaves normal text; the earlier subscript does
    // not come back.
    sup->click();
    EXPECT_EQ(f.at(0).dwEffects & (CFE_SUPERSCRIPT | CFE_SUBSCRIPT), 0u);
    EXPECT_EQ(f.ctrl.GetText(), QStringLiteral("ab"));
}

TEST(QuilloToolbar, SelectPrinterKeepsTheFaceList)
{
    Fixture f;
    const int count = f.faceList()->count();
    // The entry is only shown in the list and not applied to the text, so this also checks that
    // choosing a printer does not set the list back to the text's face.
    f.faceList()->setCurrentIndex(f.faceList()->findText("Liberation Serif"));
    EXPECT_FALSE(f.ctrl.SelectPrinter(QStringLiteral("no such printer")));
    EXPECT_EQ(f.faceList()->count(), count);
    EXPECT_EQ(f.faceList()->currentText(), QStringLiteral("Liberation Serif"));
    // Returns and does not skip, as the checks for a refused printer have already been made by
    // now.
    if (qEnvironmentVariableIsEmpty("CUPS_SERVER"))
        return;
    const QString queue =
        qEnvironmentVariable("TAVELLE_CUPS_PRINTER", QStringLiteral("tavelle-capture"));
    EXPECT_TRUE(f.ctrl.SelectPrinter(queue));
    EXPECT_EQ(f.faceList()->count(), count);
    EXPECT_EQ(f.faceList()->currentText(), QStringLiteral("Liberation Serif"));
    // The printer selection is shared by all controls in the process, so it is cleared for the
    // tests that follow.
    CQuilloApp::Instance().SetPrinterSelection(QString());
}

// Under a virtual X server the host shows the control with formatted text: the toolbar strip
// and the text's red and blue words are on the screen (kept as quillo_screenshot.png).
TEST(QuilloToolbar, AHostShowsFormattedTextUnderX)
{
    for (const char* tool : {"Xvfb", "xauth"})
        if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
            GTEST_SKIP() << tool << " is not installed";
    const QString shot = QStringLiteral(QUILLO_TEST_OUTPUT "/quillo_screenshot.png");
    // A picture left from an earlier run could otherwise pass for the result of this one.
    QFile::remove(shot);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // These variables could lead the host to another display or another Qt platform, and it would
    // then not draw on the virtual X server.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QString::fromLatin1(name));
    QProcess p;
    p.setProcessEnvironment(env);
    testing_support::startUnderX(p, testing_support::makeFolder(QStringLiteral("host-shot")),
                                 QStringLiteral("640x400x24"),
                                 {QStringLiteral(QUILLO_HOST_SHOT), shot});
    // The waits are in milliseconds: 10 seconds to start and 60 to finish, so a host that hangs
    // fails the test and does not block it.
    ASSERT_TRUE(p.waitForStarted(10000));
    ASSERT_TRUE(p.waitForFinished(60000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    const QImage image(shot);
    ASSERT_FALSE(image.isNull());
    int red = 0, blue = 0, dark = 0;
    // Counting starts at row 52, below the toolbar, so coloured buttons cannot stand in for
    // coloured text. The limits on each colour are wide because smoothed letters have pixels
    // blended with the background.
    for (int y = 52; y < 260; ++y)
        for (int x = 0; x < 480; ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() > 180 && c.green() < 80 && c.blue() < 80)
                ++red;
            if (c.blue() > 180 && c.red() < 80 && c.green() < 80)
                ++blue;
            if (c.red() < 60 && c.green() < 60 && c.blue() < 60)
                ++dark;
        }
    EXPECT_GT(red, 20);
    EXPECT_GT(blue, 20);
    EXPECT_GT(dark, 200);
}

// Paste takes the clipboard's plain text only, never its HTML.
TEST(QuilloToolbar, PasteInsertsPlainTextOnly)
{
    Fixture f;
    auto* data = new QMimeData;
    data->setHtml(QStringLiteral("<b>bold</b><img src=\"x.png\">"));
    data->setText(QStringLiteral("bold"));
    // The clipboard takes ownership of the data, which is why it was made with new. The drop event
    // further down only refers to its data, so that can live on the stack.
    QApplication::clipboard()->setMimeData(data);
    f.edit().paste();
    EXPECT_EQ(f.edit().toPlainText(), QStringLiteral("bold"));
    EXPECT_EQ(f.ctrl.GetText(), QStringLiteral("bold"));

    // A drop the same.
    Fixture g;
    QMimeData dropped;
    dropped.setHtml(QStringLiteral("<i>it</i><img src=\"x.png\">"));
    dropped.setText(QStringLiteral("it"));
    QDragEnterEvent enter(QPoint(4, 4), Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
    // A text edit receives drags through its viewport, so both events go there, the enter event
    // first as in a real drag.
    QApplication::sendEvent(g.edit().viewport(), &enter);
    QDropEvent drop(QPointF(4, 4), Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(g.edit().viewport(), &drop);
    EXPECT_EQ(g.edit().toPlainText(), QStringLiteral("it"));
    EXPECT_EQ(g.ctrl.GetText(), QStringLiteral("it"));
}

// Loading markup is no step the user can undo: the formatting stays after an undo.
TEST(QuilloFormat, UndoKeepsTheLoadedFormatting)
{
    Fixture f;
    f.ctrl.SetText(QStringLiteral("a<b>b</b>"));
    f.edit().undo();
    EXPECT_EQ(f.ctrl.GetText(), QStringLiteral("a<b>b</b>"));
}

// The usual format keys typed in the editing area format the selection as
// the toolbar's buttons do, and again take it back; the buttons show it.
TEST(QuilloToolbar, FormatKeysFormatTheSelection)
{
    struct Case
    {
        Qt::Key key;
        int button;
        const char* markup;
    };
    const Case cases[] = {
        {Qt::Key_B, 101, "a<b>bc</b>d"},
        {Qt::Key_I, 102, "a<i>bc</i>d"},
        {Qt::Key_U, 103, "a<u>bc</u>d"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.markup);
        Fixture f;
        // The control is shown and the editing area given the focus, so that the key arrives as it
        // would in use.
        f.ctrl.show();
        f.ctrl.SetText(QStringLiteral("abcd"));
        f.edit().setFocus();
        f.select(1, 3);
        QTest::keyClick(&f.edit(), c.key, Qt::ControlModifier);
        EXPECT_EQ(f.ctrl.GetText(), QString::fromLatin1(c.markup));
        EXPECT_TRUE(static_cast<QToolButton*>(f.ctrl.Child(c.button))->isChecked());
        // The letter of the shortcut must not be typed over the selection.
        EXPECT_EQ(f.edit().toPlainText(), QStringLiteral("abcd"));
        // Takes the format back from the same range, so the selection has to survive the first
        // key. The checks in between do not use at(), which would shrink it to one character.
        QTest::keyClick(&f.edit(), c.key, Qt::ControlModifier);
        EXPECT_EQ(f.ctrl.GetText(), QStringLiteral("abcd"));
    }
}

// "Absolute" and "Relative" whole beside this style's indicator, in their
// rectangles (Fusion's indicator leaves 45 pixels, Arial's 12 pixels need 47).
TEST(QuilloToolbar, TheSizeModesCaptionsFitTheirButtons)
{
    Fixture f;
    for (int id : {111, 112}) {
        auto* radio = static_cast<QRadioButton*>(f.ctrl.Child(id));
        QStyleOptionButton option;
        option.initFrom(radio);
        option.text = radio->text();
        // The width the style leaves for the caption once the indicator and its gap are taken off.
        // The option is filled from the button itself, so its real size and state are used.
        const int room =
            radio->style()->subElementRect(QStyle::SE_RadioButtonContents, &option, radio).width();
        EXPECT_LE(radio->fontMetrics().horizontalAdvance(radio->text()), room)
            << radio->text().toStdString();
        // The width is fixed at 65, so the captions have to fit without the buttons growing beyond
        // their place.
        EXPECT_EQ(radio->width(), 65);
    }
}

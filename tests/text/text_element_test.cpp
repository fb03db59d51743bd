// The text element: its record at every version, the template block, data
// and numeric formats, and the free-text layout.
#include "text/text.h"

#include "model/box.h"
#include "model/database_service.h"
#include "model/element_list.h"
#include "model/globals.h"
#include "model/printer_service.h"
#include "model/template_writer.h"
#include "support/test_support.h"
#include "text/bullet_array.h"
#include "text/text_classes.h"

#include <QBuffer>
#include <QFile>
#include <QLocale>

#include <gtest/gtest.h>

#include <clocale>

using platform::Archive;
using platform::ArchiveError;

namespace {

// Every name is taken relative to the text/ directory of the fixtures, so the tests below pass
// bare file names.
QByteArray readFixture(const QString& name)
{
    return testing_support::readFixture(QStringLiteral("text/") + name);
}

// The record layout follows the global theFileVersion, not an argument of Serialize, so the
// version is set before the archive is opened. It stays set after the return; store and load
// therefore each set their own.
QByteArray store(CText& text, int version)
{
    theFileVersion = version;
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        // The archive lives in a scope of its own, so that it has flushed and closed before the
        // buffer's bytes are copied out.
        Archive ar(&buffer, Archive::Store);
        text.Serialize(ar);
        ar.Flush();
    }
    return buffer.data();
}

// The archive error's cause, or -1 when the whole record loaded.
int load(CText& text, const QByteArray& bytes, int version)
{
    theFileVersion = version;
    QBuffer buffer;
    // QBuffer accepts setData only while it is closed, so the bytes go in before the open.
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    Archive ar(&buffer, Archive::Load);
    try {
        text.Serialize(ar);
    } catch (const ArchiveError& e) {
        return e.cause();
    }
    // Reached when Serialize did not throw. Bytes left over mean that the reader and the record
    // disagree about the layout, and that fails the calling test even though -1 is still returned.
    EXPECT_TRUE(ar.atEnd());
    return -1;
}

QVector<int> lineStarts(const CText& t)
{
    return t.LineStarts;
}

// Reads the laid-out line objects and not DataText, so a comparison with this list also proves
// that the layout ran on the current text.
QStringList lineTexts(const CText& t)
{
    QStringList out;
    for (const auto& line : t.Lines)
        out << line->GetText();
    return out;
}

// Reports whichever label position the test last wrote. The service holds a pointer to an object
// local to the test, so the test must set the printer back to nullptr before it ends.
class FakePrinter : public PrinterService
{
public:
    int position = 0;
    int LabelPosition() const override { return position; }
};

// Stands in for the database service. The tests leave linkType at -1 for no data store and set it
// to 1 for one, and must unregister the object before it goes out of scope.
class FakeDatabase : public DatabaseService
{
public:
    int linkType = -1;
    int LinkType() const override { return linkType; }
};

// Applies print data as SetData does.
QString printData(CText& t, const QString& data)
{
    // The element's own source is set to the one passed to SetData, so the data comes from the
    // source the element expects.
    t.DataSource = SourceKeyboard;
    t.SetData(data, SourceKeyboard, QString(), 1);
    return t.DataText;
}

// Numbers shown in C formatting whatever the user's locale.
class LocaleScope
{
public:
    // Switches both locales a number could be formatted with, Qt's default and the C library's.
    // The old Qt default is saved first, because QLocale() returns whatever the default is at that
    // moment.
    explicit LocaleScope(const char* name)
    {
        m_old = QLocale();
        QLocale::setDefault(QLocale(QString::fromLatin1(name)));
        // The C library gets the name with an encoding, for example de_DE.UTF-8, while Qt takes
        // the bare de_DE.
        std::setlocale(LC_ALL, (QByteArray(name) + ".UTF-8").constData());
    }
    // Qt goes back to the saved locale. The C library goes to "C", the locale a C program starts
    // in, and not to a saved value.
    ~LocaleScope()
    {
        QLocale::setDefault(m_old);
        std::setlocale(LC_ALL, "C");
    }

private:
    QLocale m_old;
};

} // namespace

// --- Records ---

TEST(TextRecord, Version103TakesTheLegacyRulesAndTheDataAsSample)
{
    CText t;
    ASSERT_EQ(load(t, readFixture(QStringLiteral("text_v103.bin")), 103), -1);
    EXPECT_EQ(t.Filter, 2);
    EXPECT_EQ(t.Coercion, 1);
    EXPECT_EQ(t.SampleText, QStringLiteral("Hello"));
    EXPECT_EQ(t.ForceSpellCheck, 0);
    EXPECT_EQ(t.LineSpacing, SpacingNormal);
    EXPECT_EQ(t.LineSpaceAmount, 100);
    EXPECT_FALSE(t.Bullets);
    // Without a border the rectangle and margins are still read.
    EXPECT_FALSE(t.Border);
    EXPECT_EQ(t.HorzMargin, 7);
    EXPECT_EQ(t.VertMargin, 8);
    // The test calls no Layout itself: loading has already replaced the default lines with those
    // of the record.
    EXPECT_EQ(lineTexts(t), QStringList{QStringLiteral("Hello")});
}

TEST(TextRecord, Version240ReadsSpacingBulletsAndNormalisesTheSample)
{
    CText t;
    ASSERT_EQ(load(t, readFixture(QStringLiteral("text_v240.bin")), 240), -1);
    EXPECT_EQ(t.ForceSpellCheck, 1);
    EXPECT_EQ(t.LineSpacing, SpacingFixed);
    // Under fixed spacing the amount counts lines per inch. Lengths run at 254 to the inch, so 6
    // lines give 254 / 6 = 42.33, cut to the 42 checked below.
    EXPECT_EQ(t.LineSpaceAmount, 6);
    EXPECT_EQ(t.SampleText, QStringLiteral("a\nb"));
    ASSERT_TRUE(t.Bullets);
    EXPECT_EQ(t.Bullets->Style, CBulletArray::Decimal);
    EXPECT_EQ(t.Bullets->StartValue, 9);
    // Two lines numbered from 9 also show the count passing from one digit to two.
    EXPECT_EQ(t.Bullets->Texts, (QStringList{QStringLiteral("9."), QStringLiteral("10.")}));
    EXPECT_EQ(lineTexts(t), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    // Fixed 6 lines per inch: 42 apart.
    EXPECT_EQ(t.Lines[1]->GetOrigin().y() - t.Lines[0]->GetOrigin().y(), 42);
    // The sample markup is one run of the base font.
    ASSERT_EQ(t.SampleMarkup.GetRuns().size(), 1u);
    EXPECT_TRUE(t.SampleMarkup.GetCommands().empty());
}

TEST(TextRecord, Version260ReadsTheMarkupAndTheBorder)
{
    CText t;
    ASSERT_EQ(load(t, readFixture(QStringLiteral("text_v260.bin")), 260), -1);
    ASSERT_EQ(t.DataMarkup.GetRuns().size(), 3u);
    // Run 0 is the text in front of the bold part, run 1 the bold part itself and run 2 what
    // follows it.
    EXPECT_EQ(t.DataMarkup.GetRuns()[1].font->lfWeight, 700);
    ASSERT_TRUE(t.Border);
    EXPECT_EQ(t.Border->Thickness, 12);
    EXPECT_EQ(t.Border->OutlineColour, RGB(255, 0, 0));
    // The border box follows the text with its margins and thickness.
    EXPECT_EQ(t.BorderRect, t.TextRect.inflated(5, 6).inflated(12, 12));
    // A 260 record is older than the numeric fields, so they must keep the defaults of a new
    // element.
    EXPECT_EQ(t.NumFormat, NumericNone);
    EXPECT_TRUE(t.PrimarySymbol.isEmpty());
}

// Loads a record, stores it at the same version and compares the bytes. The last check puts the
// numeric fields at 4 * 3 + 2 * 2 = 16 bytes, which fits three integers and two one-character
// symbols.
TEST(TextRecord, Version609ReadsTheNumericFieldsAndWritesBackIdentically)
{
    const QByteArray bytes = readFixture(QStringLiteral("text_v609.bin"));
    CText t;
    ASSERT_EQ(load(t, bytes, 609), -1);
    EXPECT_EQ(t.NumFormat, NumericCurrency);
    EXPECT_EQ(t.DecimalPlaces, 2);
    EXPECT_EQ(t.PrimarySymbol, QStringLiteral("$"));
    EXPECT_EQ(t.SecondarySymbol, QStringLiteral("c"));
    EXPECT_EQ(t.UseSecondarySymbol, 1);
    // GetData gives the value as it was entered, not the formatted text that is shown for it.
    EXPECT_EQ(t.GetData(), QStringLiteral("1.5"));
    EXPECT_EQ(t.MaxLines, 3);

    QByteArray written = store(t, 609);
    // Sizes are compared before any masking, because the offsets in the mask are meaningful only
    // when both records have the same length.
    ASSERT_EQ(written.size(), bytes.size());
    // What the layout after loading recomputes is left out of the comparison.
    QByteArray expected = bytes;
    QFile mask(testing_support::fixture(QStringLiteral("text/text_v609.mask")));
    ASSERT_TRUE(mask.open(QIODevice::ReadOnly));
    for (const QByteArray& line : mask.readAll().split('\n')) {
        // Each mask line is an offset and a length in decimal with one space between. Anything
        // else, such as the empty piece after the last newline, is skipped.
        const QList<QByteArray> f = line.split(' ');
        if (f.size() != 2)
            continue;
        const int at = f[0].toInt(), n = f[1].toInt();
        // The same span is zeroed on both sides with exactly as many bytes as it had, so later
        // offsets stay right and the span can no longer differ.
        expected.replace(at, n, QByteArray(n, 0));
        written.replace(at, n, QByteArray(n, 0));
    }
    // Compared as hex so that a failure prints readable text instead of raw bytes.
    EXPECT_EQ(written.toHex(), expected.toHex());

    // Written again below 605: no numeric fields.
    EXPECT_EQ(store(t, 604).size(), bytes.size() - 4 * 3 - 2 * 2);
}

TEST(TextRecord, ALegacyLineCountBeyondTheBytesIsRefused)
{
    CText t;
    EXPECT_EQ(load(t, readFixture(QStringLiteral("text_v240_bad_lines.bin")), 240),
              ArchiveError::BadCount);
    // This is the sample of a newly made element, so the refused record has not replaced it.
    EXPECT_EQ(t.SampleText, QStringLiteral("Sample Text"));
}

// Sample, border, bullets and a margin are set so that the optional blocks are present in the
// record when it is stored.
TEST(TextRecord, EveryVersionRoundTrips)
{
    CText t;
    t.SetSampleData(nullptr, QStringLiteral("one\ntwo"));
    t.CreateBorder(nullptr);
    t.CreateBullets(nullptr);
    t.HorzMargin = 3;
    // Storing always writes the current layout: 604, or 609 with the
    // numeric fields.
    for (int v : {604, 609}) {
        // A new element for each version, so that nothing read at 604 can make the 609 check pass.
        CText back;
        ASSERT_EQ(load(back, store(t, v), v), -1) << v;
        EXPECT_EQ(back.SampleText, QStringLiteral("one\ntwo")) << v;
        EXPECT_EQ(lineTexts(back), lineTexts(t)) << v;
        EXPECT_TRUE(back.Bullets) << v;
        EXPECT_TRUE(back.Border) << v;
    }
}

// --- Template ---

TEST(TextTemplate, TheDefaultElementGoesFromTheFontToTheSample)
{
    // An untouched element fixes the outer shape of the block: two spaces of indent, CRLF line
    // ends, and the sample directly after the font block closes.
    CText t;
    TemplateWriter out;
    t.WriteTemplate(out);
    const QString s = QString::fromLatin1(out.bytes());
    EXPECT_TRUE(s.startsWith(QStringLiteral("  <text>\r\n\r\n")));
    EXPECT_TRUE(s.contains(QStringLiteral("\r\n    </font>\r\n\r\n    <sample-data>Sample "
                                          "Text</sample-data>\r\n\r\n  </text>\r\n\r\n")))
        << s.toStdString();
    EXPECT_TRUE(s.contains(QStringLiteral("    <line-space-amount=\"100\"/>\r\n")));
}

TEST(TextTemplate, BorderAndBulletsBlocks)
{
    CText t;
    t.CreateBorder(nullptr);
    t.Border->Thickness = 7;
    // Only the horizontal margin is set, so the expected output shows 2 beside a vertical margin
    // of 0 and would reveal the two being swapped.
    t.HorzMargin = 2;
    t.CreateBullets(nullptr);
    // 0xB7 is 183, which as a signed byte is 183 - 256 = -73, the number expected in the template.
    t.Bullets->Symbol = 0xB7;
    TemplateWriter out;
    t.WriteTemplate(out);
    const QString s = QString::fromLatin1(out.bytes());
    EXPECT_TRUE(s.contains(QStringLiteral("    <border>\r\n\r\n        <thickness units=\"TMM\" "
                                          "value=\"7\"/>\r\n        <margin units=\"TMM\" "
                                          "horizontal=\"2\" vertical=\"0\"/>\r\n")));
    // The symbol as a signed byte.
    EXPECT_TRUE(s.contains(QStringLiteral("        <symbol=\"-73\"/>\r\n")));
}

// --- Data ---

TEST(TextData, NumericFormatsInTheCAndAGermanLocale)
{
    // One row sets up the numeric fields, feeds data and expects shown in DataText. The data
    // itself must also come back unchanged from GetData.
    struct Case
    {
        int format, places;
        const char *primary, *secondary;
        int useSecondary;
        const char *data, *shown;
    };
    // With the secondary symbol on, a currency or kilogram value below one unit changes to the
    // small unit: 0.29 gives 29c although 0.29 * 100 falls just short of 29 in a double, and -5
    // gives -500c. Pounds have no such change, so 0.5 stays 0.50lb. Halves round away from zero,
    // 2.5 to $3, the sign stands behind the symbol, data that is no number counts as 0, and
    // 3000000000.4 shows that values beyond 32 bits survive.
    const Case cases[] = {
        {NumericCurrency, 2, "$", "c", 1, "1.5", "$1.50"},
        {NumericCurrency, 2, "$", "c", 1, "0.99", "99c"},
        {NumericCurrency, 2, "$", "c", 1, "0.29", "29c"},
        {NumericCurrency, 2, "$", "c", 0, "0.99", "$0.99"},
        {NumericCurrency, 0, "$", "c", 1, "2.5", "$3"},
        {NumericCurrency, 0, "$", "c", 1, "-1.7", "$-2"},
        {NumericWeightLb, 2, "lb", "oz", 1, "0.5", "0.50lb"},
        {NumericWeightKg, 3, "kg", "g", 1, "0.25", "250g"},
        {NumericNumber, 1, "", "", 0, "3", "3.0"},
        {NumericNumber, 1, "", "", 0, "abc", "0.0"},
        {NumericNumber, 0, "", "", 0, "3000000000.4", "3000000000"},
        {NumericCurrency, 2, "$", "c", 0, "0", "$0.00"},
        {NumericCurrency, 2, "$", "c", 1, "-5", "-500c"},
        // Below one primary unit by the threshold: never 100c nor 1000g.
        {NumericCurrency, 2, "$", "c", 1, "0.995", "99c"},
        {NumericWeightKg, 3, "kg", "g", 1, "0.9995", "999g"},
    };
    // The expected strings are the same for both locales. German writes a decimal comma and groups
    // digits with a point, so either reading or writing through the locale would break the rows.
    for (const char* locale : {"C", "de_DE"}) {
        const LocaleScope scope(locale);
        for (const Case& c : cases) {
            // The element is new for each row, so no format or symbol is carried over from the row
            // before.
            CText t;
            t.NumFormat = c.format;
            t.DecimalPlaces = c.places;
            t.PrimarySymbol = QString::fromLatin1(c.primary);
            t.SecondarySymbol = QString::fromLatin1(c.secondary);
            t.UseSecondarySymbol = c.useSecondary;
            EXPECT_EQ(printData(t, QString::fromLatin1(c.data)), QString::fromLatin1(c.shown))
                << locale << " " << c.data;
            EXPECT_EQ(t.GetData(), QString::fromLatin1(c.data)) << c.data;
        }
    }
}

TEST(TextData, ZerosSpacesAndPrefixes)
{
    // Without a numeric format, "0", "0.0" and "0.00" print as nothing while "0.000" is kept, so
    // the rule goes by the spelling and not the value. A prefix is dropped along with such a zero.
    // The digits after \xA0 are written as \x31\x32 because a hex escape takes in all hex digits
    // that follow it.
    struct Case
    {
        const char *prefix, *data, *shown;
    };
    // The C library's white space is trimmed; no-break spaces are data.
    const Case cases[] = {
        {"", "0", ""},          {"", "0.0", ""},
        {"", "0.00", ""},       {"", "0.000", "0.000"},
        {"", " 12 ", "12"},     {"#", "0", ""},
        {"", "\t12\r\n", "12"}, {"", "\xA0\x31\x32\xA0", "\xA0\x31\x32\xA0"},
    };
    for (const Case& c : cases) {
        CText t;
        t.Prefix = QString::fromLatin1(c.prefix);
        EXPECT_EQ(printData(t, QString::fromLatin1(c.data)), QString::fromLatin1(c.shown))
            << c.data;
        // The first character is the terminating null exactly when the row expects no text, so
        // emptiness must agree with what is shown.
        EXPECT_EQ(t.IsDataEmpty(), c.shown[0] == 0);
    }
    // A Fixed text gets its prefix once.
    CText t;
    t.Prefix = QStringLiteral("Ref:");
    t.SetSampleData(nullptr, QStringLiteral("12"));
    EXPECT_EQ(t.DataText, QStringLiteral("Ref:12"));
    // The sample already starts with the prefix this time, and a second copy must not be put in
    // front of it.
    t.SetSampleData(nullptr, QStringLiteral("Ref:12"));
    EXPECT_EQ(t.DataText, QStringLiteral("Ref:12"));
}

TEST(TextData, ACurrencyTextWithoutData)
{
    CText t;
    t.NumFormat = NumericCurrency;
    t.DecimalPlaces = 2;
    t.PrimarySymbol = QStringLiteral("$");
    t.SetSampleData(nullptr, QString());
    EXPECT_EQ(t.DataText, QStringLiteral("$1.00"));
    EXPECT_EQ(printData(t, QString()), QString());
    EXPECT_EQ(printData(t, QStringLiteral("0")), QStringLiteral("$0.00"));
    EXPECT_EQ(printData(t, QStringLiteral("1.5")), QStringLiteral("$1.50"));
    EXPECT_EQ(t.GetData(), QStringLiteral("1.5"));
}

// The two leading spaces must be gone before positions are counted. Otherwise the bold run would
// start at 2, behind the one-character text it belongs to.
TEST(TextData, MarkupStandsOnTheTrimmedText)
{
    CText t;
    printData(t, QStringLiteral("  <b>x</b>"));
    EXPECT_EQ(t.DataText, QStringLiteral("x"));
    const TextRuns& runs = t.DataMarkup.GetRuns();
    // The bold run is followed by one starting where the closing tag stood, hence at least two.
    // The assertion guards the index below it.
    ASSERT_GE(runs.size(), 2u);
    EXPECT_EQ(runs[0].font->lfWeight, 700) << "the x is bold from position 0";
    // With a prefix in front, the bold part moves behind it.
    CText p;
    p.Prefix = QStringLiteral("N:");
    printData(p, QStringLiteral(" <b>x</b>"));
    EXPECT_EQ(p.DataText, QStringLiteral("N:x"));
    ASSERT_GE(p.DataMarkup.GetRuns().size(), 2u);
    // The prefix N: takes positions 0 and 1 in the base font, so the bold x begins at 2.
    EXPECT_EQ(p.DataMarkup.GetRuns()[1].position, 2);
    EXPECT_EQ(p.DataMarkup.GetRuns()[1].font->lfWeight, 700);
}

TEST(TextData, StartOfBatchDataIsIgnoredAfterTheFirstLabel)
{
    FakePrinter printer;
    services::setPrinter(&printer);
    CText t;
    t.StartDataOnly = 1;
    printer.position = 0;
    EXPECT_EQ(printData(t, QStringLiteral("first")), QStringLiteral("first"));
    printer.position = 1;
    // The same element keeps its first value once the printer has moved on from position 0.
    EXPECT_EQ(printData(t, QStringLiteral("second")), QStringLiteral("first"));
    // The element still takes keyboard data at this point, so a number from the incrementing
    // source leaves the text alone.
    t.SetData(QStringLiteral("7"), SourceIncrementingNumber, QString(), 1);
    EXPECT_EQ(t.DataText, QStringLiteral("first"));
    // With the element's own source changed, the number is accepted although StartDataOnly is
    // still set and the printer is still at position 1.
    t.DataSource = SourceIncrementingNumber;
    t.SetData(QStringLiteral("7"), SourceIncrementingNumber, QString(), 1);
    EXPECT_EQ(t.DataText, QStringLiteral("7"));
    // The fake is about to go out of scope, so the service must not keep pointing at it.
    services::setPrinter(nullptr);
}

TEST(TextData, APrintRunStartsFromTheSampleMarkupAndEndsOnTheSample)
{
    FakeDatabase db;
    services::setDatabase(&db);
    CText t;
    t.DataSource = SourceKeyboard;
    // The markup is written straight into the field. Refresh then parses it, which leaves the
    // plain "ab" in SampleText and the bold part in the sample markup.
    t.SampleText = QStringLiteral("a<b>b</b>");
    t.Refresh();
    EXPECT_EQ(t.SampleText, QStringLiteral("ab"));
    // The tags are written back from the parsed markup, so the initial data can be parsed again
    // when the run begins.
    EXPECT_EQ(t.GetInitialData(false), QStringLiteral("a<b>b</b>"));
    t.BeginDataEntry();
    EXPECT_EQ(t.DataText, QStringLiteral("ab"));
    t.SetData(QStringLiteral("zz"), SourceKeyboard, QString(), 1);
    EXPECT_EQ(t.DataText, QStringLiteral("zz"));
    // Ending the run discards the last printed value "zz" and shows the sample again.
    t.EndDataEntry();
    EXPECT_EQ(t.DataText, QStringLiteral("ab"));
    // With a data store the element model's rule gives the plain sample.
    db.linkType = 1;
    EXPECT_EQ(t.GetInitialData(false), QStringLiteral("ab"));
    services::setDatabase(nullptr);
}

TEST(TextData, ACopyKeepsTheNumericFormatAndANewFontKeepsTheValue)
{
    CText t;
    t.NumFormat = NumericCurrency;
    t.DecimalPlaces = 2;
    t.PrimarySymbol = QStringLiteral("$");
    t.SecondarySymbol = QStringLiteral("c");
    t.UseSecondarySymbol = 1;
    t.SetSampleData(nullptr, QStringLiteral("1.5"));
    const CText copy(t);
    EXPECT_EQ(copy.NumFormat, NumericCurrency);
    EXPECT_EQ(copy.DecimalPlaces, 2);
    EXPECT_EQ(copy.PrimarySymbol, QStringLiteral("$"));
    EXPECT_EQ(copy.SecondarySymbol, QStringLiteral("c"));
    EXPECT_EQ(copy.UseSecondarySymbol, 1);
    EXPECT_EQ(copy.GetData(), QStringLiteral("1.5"));
    // The copy has laid-out lines of its own, with the formatted text and not the raw value in
    // them.
    EXPECT_EQ(lineTexts(copy), QStringList{QStringLiteral("$1.50")});

    CLogFont font = t.BaseFont;
    font.SetHeight(90);
    t.SetFont(nullptr, font);
    // The new font must be applied to the value 1.5. The shown text fed back in as data would
    // start with a symbol and not read as that number.
    EXPECT_EQ(t.DataText, QStringLiteral("$1.50"));
}

TEST(TextColours, MatchingTakesTheSourcesColoursWhereThisTextHasThePart)
{
    CText source;
    source.TextColour = RGB(0, 0, 255);
    source.ColouredBackground = 1;
    source.BackgroundColour = RGB(0, 255, 0);
    source.CreateBorder(nullptr);
    source.Border->OutlineColour = RGB(255, 0, 0);
    source.CreateBullets(nullptr);
    source.Bullets->Colour = RGB(1, 2, 3);
    // The first pass gives the text a coloured background, border and bullets to recolour. The
    // second gives it none of them, and only the text colour may change.
    for (const bool parts : {true, false}) {
        CText t;
        t.SetSampleData(nullptr, QStringLiteral("Hello"));
        if (parts) {
            t.ColouredBackground = 1;
            t.CreateBorder(nullptr);
            t.CreateBullets(nullptr);
        }
        // Kept from before the match, so the pass without parts can check against the element's
        // own value instead of a fixed default.
        const COLORREF background = t.BackgroundColour;
        t.MatchColours(nullptr, source);
        EXPECT_EQ(t.TextColour, RGB(0, 0, 255)) << parts;
        for (const CTextFormat* markup : {&t.SampleMarkup, &t.DataMarkup})
            EXPECT_EQ(markup->GetRuns().front().colour, RGB(0, 0, 255)) << parts;
        EXPECT_EQ(t.DataText, QStringLiteral("Hello")) << parts;
        // Without a coloured background, border or bullets of its own the
        // text takes none of those colours.
        EXPECT_EQ(t.BackgroundColour, parts ? RGB(0, 255, 0) : background) << parts;
        if (parts) {
            // The fill of the border comes from the source's background colour, and the outline
            // from the source's border.
            EXPECT_EQ(t.Border->FillColour, RGB(0, 255, 0));
            EXPECT_EQ(t.Border->OutlineColour, RGB(255, 0, 0));
            EXPECT_EQ(t.Bullets->Colour, RGB(1, 2, 3));
        }
    }
}

TEST(TextData, TheDocumentWrites609OnlyWhileANumericTextExists)
{
    // CreateElement finds the class by its name, so the classes have to be registered first.
    RegisterTextElementClasses();
    // The list is global. Emptying it first gives the new element the name Text1, and emptying it
    // at the end leaves nothing for later tests. The pointer t must not be used after that.
    theElementList.DeleteAll();
    auto* t = dynamic_cast<CText*>(theElementList.CreateElement("CText"));
    ASSERT_TRUE(t);
    EXPECT_EQ(t->Name, QStringLiteral("Text1"));
    // The answer follows the current NumFormat of the element and is not remembered, so setting
    // the format back to none turns it off again.
    EXPECT_FALSE(theElementList.UsesNumericFormat());
    t->NumFormat = NumericNumber;
    EXPECT_TRUE(theElementList.UsesNumericFormat());
    t->NumFormat = NumericNone;
    EXPECT_FALSE(theElementList.UsesNumericFormat());
    // The plain-text paste: a new text with the clipboard's lines.
    t->SetSampleData(nullptr, QStringLiteral("Hello\nWorld"));
    EXPECT_EQ(lineTexts(*t), (QStringList{QStringLiteral("Hello"), QStringLiteral("World")}));
    theElementList.DeleteAll();
}

// --- Layout ---

TEST(TextLayout, LineBreaks)
{
    // Two different break characters in a row count as one break, two equal ones as two: "a\r\rb"
    // has an empty line between. Starts count a break as one character, so in "a\r\nb" the b
    // starts at 2 and not at its raw index 3. A break at the end opens an empty last line, and
    // empty text still has one line.
    struct Case
    {
        const char* data;
        QVector<int> starts;
        QStringList texts;
    };
    const Case cases[] = {
        {"a\r\nb", {0, 2}, {"a", "b"}},
        {"a\n\rb", {0, 2}, {"a", "b"}},
        {"a\r\rb", {0, 2, 3}, {"a", "", "b"}},
        {"a\n", {0, 2}, {"a", ""}},
        {"", {0}, {""}},
    };
    for (const Case& c : cases) {
        CText t;
        t.SplitLines(QString::fromLatin1(c.data));
        EXPECT_EQ(lineStarts(t), c.starts) << c.data;
        EXPECT_EQ(lineTexts(t), c.texts) << c.data;
    }
}

TEST(TextLayout, MaximumLinesAndTheJoinedParagraph)
{
    CText t;
    t.MaxLines = 2;
    t.SetSampleData(nullptr, QStringLiteral("1\n2\n3\n4"));
    EXPECT_EQ(lineTexts(t), (QStringList{QStringLiteral("1"), QStringLiteral("2")}));
    // The data text is cut along with the lines, and no break is left behind the last line kept.
    EXPECT_EQ(t.DataText, QStringLiteral("1\n2"));

    CText fit;
    fit.CopyFitOn = 1;
    // With line breaks not preserved, copy fitting treats the text as one paragraph, and the
    // newline turns into a space.
    fit.PreserveLineBreaks = 0;
    fit.FormatRect = platform::Rect(0, 0, 1000, 1000);
    fit.SetSampleData(nullptr, QStringLiteral("a\nb"));
    EXPECT_EQ(fit.DataText, QStringLiteral("a b"));
}

TEST(TextLayout, SpacingModes)
{
    CText t;
    t.SetSampleData(nullptr, QStringLiteral("a\nb"));
    const int lineHeight = t.Lines[0]->GetHeight();
    struct Case
    {
        // A spacing of -1 or -2 is a marker for a value that depends on the font and is worked out
        // in the loop: 2.0 or 9.99 times the base line.
        int mode, amount, spacing;
    };
    const Case cases[] = {
        {SpacingNormal, 100, lineHeight}, {SpacingFixed, 6, 42},
        {SpacingFixed, 0, 254},         // held to 1 line per inch
        {SpacingRelative, 200, -1},     // twice the base line
        {SpacingRelative, 1 << 30, -2}, // held to 999 per cent
    };
    const TEXTMETRIC& tm = t.BaseFont.GetTextMetrics();
    // Relative spacing starts from the font's height plus its external leading, not from the
    // height of a laid-out line.
    const int baseLine = tm.tmHeight + tm.tmExternalLeading;
    for (const Case& c : cases) {
        t.LineSpacing = c.mode;
        t.LineSpaceAmount = c.amount;
        t.Layout(nullptr);
        // Adding 0.5 before the cut to int rounds the positive product to the nearest unit.
        const int expected = c.spacing == -1   ? int(baseLine * 2.0 + 0.5)
                             : c.spacing == -2 ? int(baseLine * 9.99 + 0.5)
                                               : c.spacing;
        EXPECT_EQ(t.GetLineSpacing(0), expected) << c.mode << " " << c.amount;
        EXPECT_EQ(t.Lines[1]->GetOrigin().y() - t.Lines[0]->GetOrigin().y(), expected);
        // Two lines make one step plus the last line's own height, so spacing counts between lines
        // and not below the last one.
        EXPECT_EQ(t.TextRect.height(), expected + t.Lines[1]->GetHeight());
    }
    // One line: its own height in every mode.
    for (int mode : {SpacingNormal, SpacingRelative, SpacingFixed}) {
        CText one;
        one.LineSpacing = mode;
        one.LineSpaceAmount = 6;
        one.SetSampleData(nullptr, QStringLiteral("x"));
        EXPECT_EQ(one.TextRect.height(), one.Lines[0]->GetHeight()) << mode;
    }
    // No lines at all: a block of height 0.
    CText none;
    // Even empty text splits into one empty line, so the lines are deleted by hand to reach a
    // layout with none.
    none.DeleteLines();
    none.Layout(nullptr);
    EXPECT_EQ(none.TextRect.height(), 0);
}

TEST(TextLayout, JustificationInAFrame)
{
    CText t;
    t.CopyFitOn = 1;
    t.Origin = QPoint(100, 50);
    t.FormatRect = platform::Rect(100, 50, 100 + 2000, 50 + 1000);
    t.SetSampleData(nullptr, QStringLiteral("Wide line here\nShort"));
    const int w0 = t.Lines[0]->GetWidth(), w1 = t.Lines[1]->GetWidth();
    // Widths depend on the installed font. The expected positions hold only when the first line is
    // the wider one and so sets the width of the block.
    ASSERT_GT(w0, w1);
    // Half of the free width, rounded. With a first line of 600 it would be int(700 + 0.5) = 700,
    // which puts the block at x = 800.
    const int block = int((2000 - w0) * 0.5 + 0.5);
    struct Case
    {
        // x0 and x1 are the expected left edges of the two lines. Middle centres the block but
        // keeps its lines flush left, centre also centres the short line within the block, and
        // right sets each line against the frame's edge at 2100.
        int horz, x0, x1;
    };
    const Case cases[] = {
        {JustifyLeft, 100, 100},
        {JustifyMiddle, 100 + block, 100 + block},
        {JustifyCentre, 100 + block, 100 + block + int((w0 - w1) * 0.5 + 0.5)},
        {JustifyRight, 100 + 2000 - w0, 100 + 2000 - w1},
    };
    for (const Case& c : cases) {
        t.HorzJustify = c.horz;
        t.Layout(nullptr);
        EXPECT_EQ(t.Lines[0]->GetOrigin().x(), c.x0) << c.horz;
        EXPECT_EQ(t.Lines[1]->GetOrigin().x(), c.x1) << c.horz;
    }
    t.HorzJustify = JustifyLeft;
    t.VertJustify = JustifyBottom;
    t.Layout(nullptr);
    // The frame runs from 50 to 50 + 1000, and the text block has to end on its lower edge.
    EXPECT_EQ(t.TextRect.bottom, 1050);
}

TEST(TextLayout, BulletsOnTheNonEmptyLinesAndStaleLinesIgnored)
{
    CText t;
    t.CreateBullets(nullptr);
    t.Bullets->Style = CBulletArray::Decimal;
    t.Bullets->Suffix = QStringLiteral(".");
    t.SetSampleData(nullptr, QStringLiteral("a\n\nb"));
    // The empty line in the middle gets no bullet and uses up no number, so the third line is 2.
    // and not 3.
    EXPECT_EQ(t.BulletLines, (QVector<int>{0, 2}));
    EXPECT_EQ(t.Bullets->Texts, (QStringList{QStringLiteral("1."), QStringLiteral("2.")}));
    EXPECT_EQ(t.Lines[0]->GetOrigin().x(), t.Origin.x() + t.Bullets->Indent);
    // A copy-fit text keeps the bullet lines it has; one naming no line is
    // passed over.
    t.CopyFitOn = 1;
    t.BulletLines = {0, 7, -1};
    t.Layout(nullptr, true);
    EXPECT_EQ(t.Bullets->Count, 1);
}

TEST(TextLayout, BorderAndRotation)
{
    CText t;
    t.Origin = QPoint(500, 500);
    t.CreateBorder(nullptr);
    t.Border->Thickness = 5;
    t.HorzMargin = 10;
    t.VertMargin = 20;
    t.SetSampleData(nullptr, QStringLiteral("x"));
    // Each side grows by margin plus thickness: 10 + 5 = 15 across and 20 + 5 = 25 down.
    EXPECT_EQ(t.BorderRect, t.TextRect.inflated(15, 25));
    t.CalcBounds(nullptr);
    EXPECT_EQ(t.Bounds, t.BorderRect);

    CText r;
    r.Origin = QPoint(500, 500);
    r.BaseFont.SetAngle(90);
    // Runs hold their own fonts, so a change made directly to BaseFont reaches them only when they
    // are rebuilt.
    r.DataMarkup.RebuildRuns(r.BaseFont, r.TextColour);
    r.SetSampleData(nullptr, QStringLiteral("a\nb"));
    // The second line turned a quarter about the origin: to the left.
    EXPECT_EQ(r.Lines[0]->GetOrigin(), QPoint(500, 500));
    EXPECT_LT(r.Lines[1]->GetOrigin().x(), 500);
    EXPECT_EQ(r.Lines[1]->GetOrigin().y(), 500);
}

// Tracking compares StartRect with TrackRect. The same size at another place moves the origin, a
// new height scales the font, and a new width alone changes neither the font nor its height.
TEST(TextGeometry, AClickPlacesOneLineAndADragMovesOrScales)
{
    CText t;
    t.SampleText = QStringLiteral("one\ntwo");
    t.PlaceAt(nullptr, 300, 400);
    EXPECT_EQ(t.Origin, QPoint(300, 400));
    // A placed text is held to one line, so the second line of the sample is not laid out.
    EXPECT_EQ(t.MaxLines, 1);
    EXPECT_EQ(lineTexts(t), QStringList{QStringLiteral("one")});
    EXPECT_EQ(t.TextRect.topLeft(), QPoint(300, 400));

    // Moved: the origin follows.
    t.StartRect = t.TextRect;
    // Shifted without a change of size: 300 + 50 = 350 and 400 - 20 = 380.
    t.TrackRect = t.TextRect.translated(50, -20);
    const int height = t.BaseFont.lfHeight;
    t.ApplyTracking(nullptr);
    EXPECT_EQ(t.Origin, QPoint(350, 380));
    EXPECT_EQ(t.BaseFont.lfHeight, height);

    // Twice the height: twice the font; only the width: no change.
    const platform::Rect r = t.TextRect;
    t.StartRect = r;
    t.TrackRect = platform::Rect(r.left, r.top, r.right, r.top + 2 * r.height());
    t.ApplyTracking(nullptr);
    // The scaled height is a whole number, so it may be one off from exactly twice the old one.
    EXPECT_NEAR(t.BaseFont.lfHeight, 2 * height, 1);
    const int doubled = t.BaseFont.lfHeight;
    // The scaling has changed the text's rectangle, so the next drag must start from the new one.
    t.StartRect = t.TextRect;
    t.TrackRect =
        platform::Rect(t.TextRect.left, t.TextRect.top, t.TextRect.right + 300, t.TextRect.bottom);
    t.ApplyTracking(nullptr);
    EXPECT_EQ(t.BaseFont.lfHeight, doubled);
}

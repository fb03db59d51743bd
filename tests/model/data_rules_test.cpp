// The data rules: filter, case, length, padding, prefix and suffix, the check
// before each label and the initial data of a print run.
#include "test_elements.h"

#include "../support/message_capture.h"
#include "model/helpers.h"
#include "platform/message_ids.h"

namespace {

using DataRules = ElementTest;

// The defaults stand for no rule at all, so a case sets just the fields it tests. A limit of -1
// means no limit and a pad of 0 means no pad character; RulesTable has a row for each of the two.
struct Rules
{
    int filter = FilterNone;
    QString filterList;
    int coercion = CaseNone;
    int rule = LengthUnrestricted;
    int limit = -1;
    int truncation = TruncateNone;
    int padding = PadNone;
    char pad = 0;
    QString prefix, suffix;
};

// Fills in the length fields and leaves filter, case, prefix and suffix off; callers that need
// those set them on the returned copy.
Rules lengthRules(int rule, int limit, int truncation = TruncateNone, int padding = PadNone,
                  char pad = 0)
{
    Rules r;
    r.rule = rule;
    r.limit = limit;
    r.truncation = truncation;
    r.padding = padding;
    r.pad = pad;
    return r;
}

Rules caseRules(int coercion)
{
    Rules r;
    r.coercion = coercion;
    return r;
}

// The source defaults to the keyboard because fixed data passes the rules untouched, so a fixed
// element would hide what a rule does. The name matters as well: the validation messages quote it.
CTestShape elementWith(const Rules& r, int source = SourceKeyboard)
{
    CTestShape e;
    e.Name = "Text1";
    e.DataSource = source;
    e.Filter = r.filter;
    e.FilterList = r.filterList;
    e.Coercion = r.coercion;
    e.LengthRule = r.rule;
    e.LengthLimit = r.limit;
    e.Truncation = r.truncation;
    e.Padding = r.padding;
    e.PadChar = r.pad;
    e.Prefix = r.prefix;
    e.Suffix = r.suffix;
    return e;
}

} // namespace

// ApplyDataRules rewrites the string it is given, so each case works on a copy of its input and on
// a newly built element.
TEST_F(DataRules, RulesTable)
{
    struct Case
    {
        const char* what;
        Rules rules;
        QString in;
        QString out;
    };
    Rules numeric;
    numeric.filter = FilterNumeric;
    Rules alpha;
    alpha.filter = FilterAlpha;
    Rules alnum;
    alnum.filter = FilterAlphanumeric;
    Rules custom;
    custom.filter = FilterCustom;
    custom.filterList = "AB";
    // Seven characters against a limit of 5 means two must go: TruncateLeft drops "AB" and leaves
    // "CDEFG", TruncateRight drops "FG" and leaves "ABCDE".
    const Rules cutLeft = lengthRules(LengthFixed, 5, TruncateLeft);
    const Rules cutRight = lengthRules(LengthFixed, 5, TruncateRight);
    // A maximum without a truncation side shortens nothing: the seven characters stay as they are.
    const Rules maxNoCut = lengthRules(LengthMaximum, 5);
    const Rules maxCutRight = lengthRules(LengthMaximum, 5, TruncateRight);
    const Rules maxCutLeft = lengthRules(LengthMaximum, 5, TruncateLeft);
    // "42" is three characters short of 5, so three pad characters go in front here, and behind in
    // the next rule. Fixed and minimum lengths pad; the maximum in maxNoPad does not, although it
    // has a side and a character set.
    const Rules padLeft = lengthRules(LengthFixed, 5, TruncateNone, PadLeft, '0');
    const Rules padRight = lengthRules(LengthMinimum, 5, TruncateNone, PadRight, '*');
    const Rules maxNoPad = lengthRules(LengthMaximum, 5, TruncateNone, PadLeft, '0');
    const Rules padNoChar = lengthRules(LengthFixed, 5, TruncateNone, PadLeft, 0);
    // Both truncation and padding are set here, so a limit of -1 taken as a real length would show
    // up as a changed value.
    const Rules noLimit = lengthRules(LengthFixed, -1, TruncateLeft, PadLeft, '0');
    Rules wrapped;
    wrapped.prefix = "<";
    wrapped.suffix = ">";
    const Rules upper = caseRules(CaseUpper);
    const Rules lower = caseRules(CaseLower);
    const Rules title = caseRules(CaseTitle);
    const Rules sentence = caseRules(CaseSentence);
    // Tracing "a1b2c3d4e5": the filter gives "12345", truncation to 4 gives "2345", no padding is
    // needed, and the wrapping gives "#2345!". Cutting before filtering would keep "d4e5" and so
    // only two digits. The prefix and suffix come last and may take the result past the limit.
    Rules all = lengthRules(LengthFixed, 4, TruncateLeft, PadLeft, '0');
    all.filter = FilterNumeric;
    all.prefix = "#";
    all.suffix = "!";

    // The filter rows show that line break characters survive whatever is filtered, and that alpha
    // keeps spaces while numeric drops them. Title case leaves "NEW" alone but turns "thREE" into
    // "Three". In sentence case a digit does not use up the capital: after "two. 3 " the next
    // letter is still raised. Upper case keeps the sharp s as one character, so the length does
    // not change.
    const Case cases[] = {
        {"numeric keeps line breaks", numeric, "12-ab 3\r\n", "123\r\n"},
        {"alpha", alpha, "ab1 c\n\x0b\x0c", "ab c\n\x0b\x0c"},
        {"alpha keeps accented letters", alpha, QStringLiteral("Gr\u00f6\u00dfe 7"),
         QStringLiteral("Gr\u00f6\u00dfe ")},
        {"alphanumeric", alnum, "a-1 b_", "a1 b"},
        {"custom", custom, "ABCAB\r", "ABAB\r"},
        {"truncate left keeps the end", cutLeft, "ABCDEFG", "CDEFG"},
        {"truncate right keeps the start", cutRight, "ABCDEFG", "ABCDE"},
        {"maximum without truncation", maxNoCut, "ABCDEFG", "ABCDEFG"},
        {"maximum with truncate right", maxCutRight, "ABCDEFG", "ABCDE"},
        {"maximum with truncate left", maxCutLeft, "ABCDEFG", "CDEFG"},
        {"maximum with truncate leaves a short value", maxCutRight, "ABC", "ABC"},
        {"pad left", padLeft, "42", "00042"},
        {"pad right", padRight, "42", "42***"},
        {"maximum never pads", maxNoPad, "42", "42"},
        {"no pad character, no padding", padNoChar, "42", "42"},
        {"a negative limit is no limit", noLimit, "ABCDEFG", "ABCDEFG"},
        {"prefix and suffix", wrapped, "x", "<x>"},
        {"nothing wrapped round empty data", wrapped, "", ""},
        {"upper", upper, QStringLiteral("caf\u00e9"), QStringLiteral("CAF\u00c9")},
        {"upper keeps a letter with no capital of its own", upper, QStringLiteral("Stra\u00dfe"),
         QStringLiteral("STRA\u00dfE")},
        {"lower", lower, "MiXeD", "mixed"},
        {"title case keeps capitals", title, "NEW york, mr. SMITH", "NEW York, Mr. SMITH"},
        {"title case breaks", title, QStringLiteral("one\ttwo\u00a0thREE.fOUR"),
         QStringLiteral("One\tTwo\u00a0Three.Four")},
        {"sentence case", sentence, "hello. WORLD", "Hello. World"},
        {"sentence case after line feed", sentence, "ONE\ntwo. 3 apples", "One\nTwo. 3 Apples"},
        {"every step in order", all, "a1b2c3d4e5", "#2345!"},
    };
    for (const Case& c : cases) {
        const CTestShape e = elementWith(c.rules);
        QString data = c.in;
        e.ApplyDataRules(data);
        EXPECT_EQ(data, c.out) << c.what;
    }
}

TEST_F(DataRules, FixedDataPassesUnchanged)
{
    // From the keyboard these rules would turn "abc 123" into "<23>": filtered to "123", cut to
    // the last two digits, then wrapped. A fixed source must skip every one of those steps.
    Rules r = lengthRules(LengthFixed, 2, TruncateLeft, PadLeft, '0');
    r.filter = FilterNumeric;
    r.coercion = CaseUpper;
    r.prefix = "<";
    r.suffix = ">";
    CTestShape e = elementWith(r, SourceFixed);
    QString data = "abc 123";
    e.ApplyDataRules(data);
    EXPECT_EQ(data, "abc 123");
    // One character breaks the fixed length of 2, yet validation must pass without a message,
    // because the length check does not apply to fixed data either.
    e.data = "x";
    MessageCapture messages;
    EXPECT_TRUE(e.ValidateData());
    EXPECT_TRUE(messages.empty());
}

// "Number" keeps, per line, the digits, one sign in front and one decimal
// separator.
TEST_F(DataRules, NumberFilterKeepsASignedDecimalNumber)
{
    // The separator comes from the locale, so the expected values are built from it and hold where
    // it is a comma as well as a point.
    const QString sep = GetLocaleString(LocaleValue::DecimalSeparator);
    Rules number;
    number.filter = FilterNumber;
    const CTestShape e = elementWith(number);
    struct Case
    {
        QString in, out;
    };
    // With a point as separator, "Price: 3.50.1" gives "3.501": the second separator is dropped
    // but the digits after it stay. In "+7-8" the later sign goes. Letters before the sign do not
    // matter, and the second line of "x-1\r\n-2" gets a sign of its own.
    const Case cases[] = {
        {"-12" + sep + "5 kg", "-12" + sep + "5"},
        {"Price: 3" + sep + "50" + sep + "1", "3" + sep + "501"},
        {"+7-8", "+78"},
        {"x-1\r\n-2", "-1\r\n-2"},
        {"abc", ""},
    };
    for (const Case& c : cases) {
        QString data = c.in;
        e.ApplyDataRules(data);
        EXPECT_EQ(data, c.out) << c.in.toStdString();
    }
}

TEST_F(DataRules, ValidateReportsMissingTooLongAndTooShort)
{
    struct Case
    {
        int rule;
        int limit;
        bool must;
        bool wrapped;
        QString data;
        QString message;
    };
    // An empty expected message means that the data is valid. The required-data row has no length
    // rule in force, so its message can come only from MustEnterData.
    const Case cases[] = {
        {LengthFixed, 3, false, false, "AB", "Data for Text1 is too short ( min = 3 )."},
        {LengthFixed, 3, false, false, "ABCD", "Data for Text1 is too long ( max = 3 )."},
        {LengthFixed, 3, false, false, "ABC", ""},
        {LengthMaximum, 3, false, false, "AB", ""},
        {LengthMinimum, 3, false, false, "ABCD", ""},
        {LengthUnrestricted, 3, true, false, "", "Data must be supplied for Text1."},
        {LengthUnrestricted, -1, false, false, "", ""},
        {LengthFixed, -1, false, false, "ABCD", ""}, // no limit set: nothing to check
        // Prefix and suffix do not count: "<AB>" is checked as "AB".
        {LengthMinimum, 3, false, true, "<AB>", "Data for Text1 is too short ( min = 3 )."},
        {LengthFixed, 2, false, true, "<AB>", ""},
    };
    for (const Case& c : cases) {
        Rules r = lengthRules(c.rule, c.limit);
        if (c.wrapped) {
            r.prefix = "<";
            r.suffix = ">";
        }
        CTestShape e = elementWith(r);
        e.MustEnterData = c.must;
        // The data is set directly and ApplyDataRules is not called, so a wrapped value is written
        // here with its prefix and suffix already in place.
        e.data = c.data;
        MessageCapture messages;
        // The return value and the message must agree: true without a message, or false with
        // exactly one.
        EXPECT_EQ(e.ValidateData(), c.message.isEmpty()) << c.data.toStdString();
        if (c.message.isEmpty()) {
            EXPECT_TRUE(messages.empty());
        } else {
            // This has to be an ASSERT, since the lines below read the first message.
            ASSERT_EQ(messages.messages.size(), 1);
            EXPECT_EQ(messages.messages[0].text, c.message);
            EXPECT_EQ(messages.messages[0].style, unsigned(platform::MB_OK));
        }
    }
}

TEST_F(DataRules, RawDataCutsPrefixAndSuffixByLengthNeverBelowNothing)
{
    Rules r;
    r.prefix = "<<";
    r.suffix = ">";
    CTestShape e = elementWith(r);
    struct Case
    {
        QString data, raw;
    };
    // The text is not compared with the prefix: "xxABy" loses two characters in front and one
    // behind like any other value. "<" is shorter than the three characters to be cut and gives an
    // empty string.
    for (const Case& c :
         {Case{"<<AB>", "AB"}, Case{"xxABy", "AB"}, Case{"<<>", ""}, Case{"<", ""}, Case{"", ""}}) {
        e.data = c.data;
        EXPECT_EQ(e.GetRawData(), c.raw) << c.data.toStdString();
    }
}

TEST_F(DataRules, InitialDataBySource)
{
    FakeDatabase db;
    ServiceScope<DatabaseService, services::setDatabase> scope(&db);
    // One column is named like the element and the other is not, which tells a lookup by Name from
    // one by SourceName further down.
    db.fields = {{"Text1", "stored"}, {"Price", "1.99"}};

    CTestShape e;
    e.Name = "Text1";
    e.sample = "sample";
    e.DataSource = SourceKeyboard;
    EXPECT_EQ(e.GetInitialData(false), "sample");
    // Without records and with sample data switched off, a keyboard element starts empty.
    e.UseSampleData = 0;
    EXPECT_EQ(e.GetInitialData(false), "");

    // A data store with records gives the element's own column.
    db.linkType = 1;
    db.records = 1;
    EXPECT_EQ(e.GetInitialData(false), "stored");
    e.UseSampleData = 1;
    // Passing true gives the sample even though the store still has a record for the column.
    EXPECT_EQ(e.GetInitialData(true), "sample");
    // Without records the column is not used, and the sample takes its place again.
    db.records = 0;
    EXPECT_EQ(e.GetInitialData(false), "sample");

    e.DataSource = SourceDatabase;
    // A database element reads the column in SourceName, not the one named like itself, and here
    // does so although the record count is still 0.
    e.SourceName = "Price";
    EXPECT_EQ(e.GetInitialData(false), "1.99");
    // An element fed by another one starts empty, even with a sample set and switched on.
    e.DataSource = SourceElement;
    EXPECT_EQ(e.GetInitialData(false), "");
}

TEST_F(DataRules, SourceNamesComeFromTheStringTable)
{
    EXPECT_EQ(DataSourceName(SourceFixed), platform::StringTable::text(msg::kFixedSource));
    EXPECT_EQ(DataSourceName(SourceCombination), platform::StringTable::text(63221));
    EXPECT_EQ(DataSourceName(SourceElement),
              platform::StringTable::text(msg::kAnotherElementSource));
    // These sources, and a number such as 12, give an empty name instead of failing.
    EXPECT_EQ(DataSourceName(SourceGS1Data), "");
    EXPECT_EQ(DataSourceName(SourceSerialNumber), "");
    EXPECT_EQ(DataSourceName(12), "");
}

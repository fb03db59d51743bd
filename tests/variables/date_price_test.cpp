/*
 * Checks the date/time stamp and price calculation variables by the text they produce, the
 * refusals they report, the binary records they read and write, and their template output. Both
 * fixtures install shared state that the variables reach globally, such as the clock, the locale
 * and a fake database, and take it away again in TearDown. A typical case sets fields, triggers a
 * recalculation through SetSourceValue, Recalculate, BeginPrinting or PrepareLabel, and then
 * compares GetValue. Record cases go through load and store, where the global file version decides
 * how the bytes are read.
 */
#include "support/message_capture.h"
#include "support/test_support.h"

#include "model/database_service.h"
#include "model/element_hooks.h"
#include "model/globals.h"
#include "model/helpers.h"
#include "model/template_writer.h"
#include "model/test_elements.h"
#include "test_label.h"
#include "variables/date_time.h"
#include "variables/price_calc.h"
#include "variables/price_format.h"
#include "variables/script_environment.h"

#include <QBuffer>
#include <QDateTime>
#include <QFile>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using testing_support::fixture;

namespace {

// A file that can't be opened fails the test here but doesn't stop it: the caller goes on with an
// empty array, so later mismatches in the same case may be mere consequences.
QByteArray readDateFixture(const QString& name)
{
    QFile f(fixture(QStringLiteral("datetime_price/") + name));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
    return f.readAll();
}

// Serialize gets only the archive, so the version has to be in the global before it runs, and it
// stays there until the fixture's TearDown. The atEnd check catches a reader that takes too few
// fields for that version, which the field comparisons alone could miss.
template <class T> std::unique_ptr<T> load(const QByteArray& bytes, int version)
{
    theFileVersion = version;
    QBuffer b;
    b.setData(bytes);
    b.open(QIODevice::ReadOnly);
    auto v = std::make_unique<T>();
    platform::Archive ar(&b, platform::Archive::Load);
    v->Serialize(ar);
    EXPECT_TRUE(ar.atEnd());
    return v;
}

// Sets no version of its own, so a call after load runs under the version load left behind. The
// archive is flushed and closed in an inner scope before the bytes are returned, so that nothing
// is still held back in it.
QByteArray store(CVariable& v)
{
    QByteArray bytes;
    QBuffer b(&bytes);
    b.open(QIODevice::WriteOnly);
    {
        platform::Archive ar(&b, platform::Archive::Store);
        v.Serialize(ar);
        ar.Flush();
    }
    return bytes;
}

// Seconds since 1970 in UTC, negative for earlier dates, which the week number cases use on
// purpose. Noon keeps the default time far from either midnight.
qint64 at(int y, int m, int d, int hour = 12)
{
    return QDateTime(QDate(y, m, d), QTime(hour, 0), QTimeZone::utc()).toSecsSinceEpoch();
}

// A label's database link answering from a map.
class FakeDatabase : public DatabaseService
{
public:
    int linkType = 0;
    int records = 0;
    QMap<QString, QString> fields;
    int LinkType() const override { return linkType; }
    int GetRecordCount() const override { return records; }
    // A field missing from the map gives a null string and no error, so a test only fills in the
    // fields it means to be found.
    QString GetFieldValue(const QString& name) const override { return fields.value(name); }
};

// The clock at 2024-12-31 12:00 UTC, English names.
class DateTimeTest : public ::testing::Test
{
protected:
    // The environment is handed over by address, so a test can move the clock later through env
    // and the stamps see it at once.
    void SetUp() override
    {
        env.setCurrentTime(at(2024, 12, 31));
        env.setTimeZone(QTimeZone::utc());
        env.setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
        CDateTime::SetEnvironment(&env);
        services::setDatabase(&db);
    }
    void TearDown() override
    {
        // env and db are members that die with the fixture, so both global pointers must be
        // cleared first or the next user would follow a dangling one. The version is put back
        // because load changes it.
        CDateTime::SetEnvironment(nullptr);
        services::setDatabase(nullptr);
        theFileVersion = 609;
    }
    ScriptEnvironment env;
    FakeDatabase db;
};

} // namespace

// ---- date/time stamp ----------------------------------------------------

TEST_F(DateTimeTest, OffsetsMoveTheDate)
{
    TestLabel label;
    CDateTime d;
    EXPECT_EQ(d.GetKind(), 13);
    EXPECT_EQ(d.GetKindName(), QStringLiteral("Date/Time Stamp"));
    struct Case
    {
        int offset;
        const char* typed; // extra days, or null without them
        const char* value;
    };
    // Fixed offset and typed days are added together before the date is formed: offset 1 with "
    // -2" is one day back, 30.12.24, and 0 with "7" runs over the year's end to 07.01.25. A
    // leading space or plus sign is accepted, and empty text counts as zero days.
    const Case cases[] = {
        {0, nullptr, "31.12.24"}, {10, nullptr, "10.01.25"}, {-10, nullptr, "21.12.24"},
        {0, "7", "07.01.25"},     {1, " -2", "30.12.24"},    {0, "", "31.12.24"},
        {0, "+7", "07.01.25"},
    };
    for (const Case& c : cases) {
        CDateTime v;
        v.offsetDays = c.offset;
        if (c.typed) {
            // The switch has to be on before the text arrives, since typed days are ignored
            // without it. SetSourceValue recalculates by itself, so only the other branch calls
            // Recalculate.
            v.allowAdditional = 1;
            v.SetSourceValue(QString::fromLatin1(c.typed), 1, QString(), 0);
        } else {
            v.Recalculate();
        }
        EXPECT_EQ(v.GetValue(), QString::fromLatin1(c.value)) << c.offset;
    }
    // Extra days that are no whole number are read as no other number: the value stays, and
    // the stamp refuses its label with one message.
    for (const char* typed : {"7abc", "abc", "1e3", "3.5", "-"}) {
        // A new capture and a new variable for each text: the message count starts at zero, and an
        // empty value proves that the refused text led to no calculation.
        MessageCapture messages;
        CDateTime v;
        v.Name = QStringLiteral("Stamp");
        v.allowAdditional = 1;
        v.SetSourceValue(QString::fromLatin1(typed), 1, QString(), 0);
        EXPECT_TRUE(v.GetValue().isEmpty()) << typed;
        EXPECT_EQ(v.ExtraDaysRefusal(), QStringLiteral("the extra days are not a whole number"))
            << typed;
        EXPECT_FALSE(v.PrepareLabel(label)) << typed;
        // ASSERT rather than EXPECT, because the next line indexes the first message.
        ASSERT_EQ(messages.messages.size(), 1u) << typed;
        EXPECT_TRUE(messages.messages[0].text.contains(QString::fromLatin1(typed))) << typed;
    }
    // Without extra days typed text changes nothing.
    CDateTime v;
    // The value is still empty afterwards, so the ignored text doesn't even trigger a
    // recalculation with zero days.
    v.SetSourceValue(QStringLiteral("5"), 1, QString(), 0);
    EXPECT_EQ(v.additionalDays, 0);
    EXPECT_TRUE(v.GetValue().isEmpty());
}

TEST_F(DateTimeTest, WeekCodesCountFromTheCalendarInAnyYear)
{
    struct Case
    {
        qint64 time;
        const char* format;
        const char* value;
    };
    // Weeks for %W start on Monday: Sunday 3 January 2021 still belongs to week 53 of the old
    // year, and the next day opens week 01. Late December isn't handed to the new year, so 31
    // December 2024 gives 53 where ISO 8601 says week 1. The dates in 1900 and 1969 have negative
    // times. In "%%W" the doubled percent is an escape, so no week number is put in.
    const Case cases[] = {
        {at(2021, 1, 4), "%W", "01"},         {at(2021, 1, 3), "%W", "53"},
        {at(2024, 12, 31), "%U %W", "53 53"}, {at(2024, 1, 1), "%U", "01"},
        {at(1900, 1, 8), "%W/%Y", "02/1900"}, {at(1969, 12, 31), "%W", "53"},
        {at(2024, 12, 31), "%%W", "%W"},
    };
    for (const Case& c : cases) {
        QString out;
        EXPECT_TRUE(CDateTime::FormatTime(out, QString::fromLatin1(c.format), c.time));
        EXPECT_EQ(out, QString::fromLatin1(c.value)) << c.format << " " << c.time;
    }
    // Works in place and touches only the code: the literal W in front stays.
    QString format = QStringLiteral("W%W");
    CDateTime::ReplaceWeekNumbers(format, at(2021, 1, 4));
    EXPECT_EQ(format, QStringLiteral("W01"));
    // Longer than the formatter's buffer: empty.
    QString out = QStringLiteral("x");
    // The call still returns true, so the result can't be told from the return value. The "x" put
    // in beforehand shows that the output is cleared and not just left alone.
    EXPECT_TRUE(CDateTime::FormatTime(out, QString(130, QLatin1Char('a')), at(2024, 1, 1)));
    EXPECT_TRUE(out.isEmpty());
    EXPECT_EQ(CDateTime::FormatNow(QStringLiteral("%Y-%m-%d %H:%M")),
              QStringLiteral("2024-12-31 12:00"));
}

TEST_F(DateTimeTest, FinalLonePercentIsDropped)
{
    // Percent signs at the end count in pairs: "%d%%" ends in an escaped percent and is kept
    // whole, while the last sign of "%d%" starts no code and is cut. A format of one percent sign
    // becomes empty.
    const char* cases[][2] = {{"%d%", "%d"}, {"%d%%", "%d%%"}, {"%", ""}, {"%d.%m", "%d.%m"}};
    for (const auto& c : cases)
        EXPECT_EQ(CDateTime::TrimFormat(QString::fromLatin1(c[0])), QString::fromLatin1(c[1]));
}

// A time beyond the year 9999 keeps the value and is reported once per run.
TEST_F(DateTimeTest, TimeOutOfRangeKeepsTheValueAndIsReportedOnce)
{
    TestLabel label;
    // One capture spans the whole test, so the counts below add up: 1 after the refused typed
    // days, 2 after the bad offset.
    MessageCapture messages;
    CDateTime v;
    v.Name = QStringLiteral("Stamp");
    // Gives the variable a good value first, so that keeping it can be told from never having had
    // one.
    v.Recalculate();
    ASSERT_EQ(v.GetValue(), QStringLiteral("31.12.24"));
    v.allowAdditional = 1;
    // Typed days that move the date beyond the calendar, or beyond 32 bits: refused before
    // the value changes, and the label with them (one message).
    for (const char* typed : {"99999999", "99999999999"}) {
        // The two texts fail for different reasons. 99999999 fits 32 bits but lies over 270,000
        // years ahead, while 99999999999 is above 2147483647 and isn't accepted as a number at
        // all.
        v.SetSourceValue(QString::fromLatin1(typed), 1, QString(), 0);
        EXPECT_FALSE(v.ExtraDaysRefusal().isEmpty()) << typed;
    }
    // The loop ended with the longer text, so this is its reason; the shorter one is set again
    // below to see the other.
    EXPECT_EQ(v.ExtraDaysRefusal(), QStringLiteral("the extra days are not a whole number"));
    v.SetSourceValue(QStringLiteral("99999999"), 1, QString(), 0);
    EXPECT_EQ(v.ExtraDaysRefusal(),
              QStringLiteral("the date would fall outside the years 1 to 9999"));
    EXPECT_FALSE(v.PrepareLabel(label));
    EXPECT_EQ(v.GetValue(), QStringLiteral("31.12.24"));
    // Three SetSourceValue calls only recorded the refusal. The single message comes from
    // PrepareLabel.
    EXPECT_EQ(messages.messages.size(), 1);
    // Turns off the typed days and clears them, so that the next failure can only come from the
    // fixed offset.
    v.allowAdditional = 0;
    v.additionalDays = 0;
    // About 2.1 billion days back, several million years before the year 1.
    v.offsetDays = std::numeric_limits<qint32>::min();
    // Starting the run and preparing a label add one message between them, not one each.
    v.BeginPrinting(label);
    v.PrepareLabel(label);
    EXPECT_EQ(messages.messages.size(), 2);
    EXPECT_EQ(v.GetValue(), QStringLiteral("31.12.24"));
}

TEST_F(DateTimeTest, ExtraDaysSourcesAndPrintRun)
{
    TestLabel label;
    CDateTime v;
    v.Name = QStringLiteral("Stamp");
    QList<int> codes;
    QStringList names;
    // Without extra days the stamp needs no input, so it lists no source and asks nothing at print
    // time.
    EXPECT_EQ(v.GetSources(codes, names), 0);
    EXPECT_FALSE(v.IsPromptedAtPrint());

    v.allowAdditional = 1;
    v.source = CDateTime::sourceDatabase;
    v.fieldName = QStringLiteral("Days");
    EXPECT_EQ(v.GetSources(codes, names), 1);
    EXPECT_EQ(codes, QList<int>{2});
    EXPECT_EQ(names, QStringList{QStringLiteral("Days")});
    EXPECT_TRUE(v.UsesDatabaseField());
    EXPECT_FALSE(v.IsPromptedAtPrint());
    // BeginPrinting fetches the field itself: 31 December plus 3 days is 03.01.25.
    db.fields[QStringLiteral("Days")] = QStringLiteral("3");
    v.BeginPrinting(label);
    EXPECT_EQ(v.GetValue(), QStringLiteral("03.01.25"));

    CVariableList list;
    // The list gets a copy, so the changes made through inList leave v on its database source. The
    // raw pointer stays valid because the list owns the copy until the end of the test.
    auto owned = std::make_unique<CDateTime>(v);
    CDateTime* inList = owned.get();
    list.Add(std::move(owned));
    EXPECT_FALSE(list.HasPromptedDateTime());
    // Unlinking turns a database source into a keyboard one, and so a stamp that filled itself now
    // has to be asked for. Turning extra days off ends that again, and a second unlink changes
    // nothing.
    list.UnlinkDatabase();
    EXPECT_EQ(inList->source, CDateTime::sourceKeyboard);
    EXPECT_TRUE(list.HasPromptedDateTime());
    inList->allowAdditional = 0;
    EXPECT_FALSE(list.HasPromptedDateTime());
    inList->UnlinkDatabase();
    EXPECT_EQ(inList->source, CDateTime::sourceKeyboard);

    // Keyboard extra days: the data store's last value, unless asked afresh.
    v.source = CDateTime::sourceKeyboard;
    EXPECT_EQ(v.GetEntryValue(0), QStringLiteral("0"));
    db.linkType = 1;
    db.records = 1;
    // The last value is looked up under the variable's own name, not under fieldName: "Days" still
    // holds 3 here, yet the answer is 12.
    db.fields[QStringLiteral("Stamp")] = QStringLiteral("12");
    EXPECT_EQ(v.GetEntryValue(0), QStringLiteral("12"));
    // An argument of 1 asks afresh and gives "0" despite the stored 12.
    EXPECT_EQ(v.GetEntryValue(1), QStringLiteral("0"));
    // A source that is neither keyboard nor database has no entry value, not even "0".
    v.source = 7;
    EXPECT_TRUE(v.GetEntryValue(0).isEmpty());
}

TEST_F(DateTimeTest, PrepareLabelReadsTheClockForEveryLabel)
{
    TestLabel label;
    CDateTime v;
    v.format = QStringLiteral("%H:%M:%S");
    v.BeginPrinting(label);
    EXPECT_EQ(v.GetValue(), QStringLiteral("12:00:00"));
    // Moves the clock 61 seconds between labels, which shows as 12:01:01. A time kept from
    // BeginPrinting would still read 12:00:00.
    env.setCurrentTime(at(2024, 12, 31) + 61);
    EXPECT_TRUE(v.PrepareLabel(label));
    EXPECT_EQ(v.GetValue(), QStringLiteral("12:01:01"));
    env.setCurrentTime(at(2024, 12, 31) + 62);
    EXPECT_TRUE(v.PrepareLabel(label));
    EXPECT_EQ(v.GetValue(), QStringLiteral("12:01:02"));
}

TEST_F(DateTimeTest, RecordKeepsTheSourceFromVersion400)
{
    // A record read as version 399 yields no source or field name, so the stamp falls back to the
    // keyboard and an empty field.
    auto old = load<CDateTime>(readDateFixture(QStringLiteral("datetime_v399.bin")), 399);
    EXPECT_EQ(old->Name, QStringLiteral("Stamp"));
    EXPECT_EQ(old->Prompt, QStringLiteral("Extra days"));
    EXPECT_EQ(old->format, QStringLiteral("%d %B %Y"));
    EXPECT_EQ(old->offsetDays, -10);
    EXPECT_EQ(old->allowAdditional, 1);
    EXPECT_EQ(old->source, CDateTime::sourceKeyboard);
    EXPECT_TRUE(old->fieldName.isEmpty());

    const QByteArray bytes = readDateFixture(QStringLiteral("datetime_v400.bin"));
    auto current = load<CDateTime>(bytes, 400);
    EXPECT_EQ(current->source, CDateTime::sourceDatabase);
    EXPECT_EQ(current->fieldName, QStringLiteral("Days"));
    // Byte equality covers the order and width of the fields as well as their values, so a change
    // to Serialize that still reads back its own output would fail here.
    EXPECT_EQ(store(*current), bytes);
    // The old record is written in today's form.
    EXPECT_EQ(store(*old).size(), bytes.size() - 4 - 1 - 4 + 4 + 1);
}

TEST_F(DateTimeTest, TemplateEscapesTheFormat)
{
    CDateTime v;
    // Each of the three texts carries characters with a meaning in markup, so leaving the escaping
    // out of any one of them changes the bytes.
    v.Name = QStringLiteral("A&B");
    v.Prompt = QStringLiteral("<p>");
    v.format = QStringLiteral("%d \"%W\"");
    v.offsetDays = -3;
    v.allowAdditional = 1;
    TemplateWriter out;
    v.WriteTemplate(out);
    EXPECT_EQ(out.bytes(), readDateFixture(QStringLiteral("datetime_template.txt")));
}

// ---- price calculation --------------------------------------------------

namespace {

// A price element of type 4 whose format is named.
class CTestPrice : public CTestShape, public PriceElementServices
{
public:
    QString formatName;
    CTestPrice() { type = TypePrice, typeName = QStringLiteral("Price"); }
    // The name leads to an entry in thePriceFormatList, whose separators then apply to the
    // element's text.
    QString PriceFormatName() const override { return formatName; }
    void RecalcLayout(LabelWindow*) override {}
};

class PriceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The expected texts depend on the separators of this locale. A failed ASSERT in SetUp
        // keeps the test body from running with others.
        ASSERT_TRUE(SetLocaleSource(QStringLiteral("en_US.UTF-8")));
        services::setDatabase(&db);
    }
    void TearDown() override
    {
        SetLocaleSource(QString());
        services::setDatabase(nullptr);
        theFileVersion = 609;
    }
    // Fills in all inputs before the one Recalculate, since assigning the fields computes nothing.
    // The source kinds keep their defaults, so the texts are read with the locale's separators.
    static QString calc(int type, const char* a, const char* b, double step, bool up)
    {
        CPriceCalculation p;
        p.type = type;
        p.sourceData[0] = QString::fromUtf8(a);
        p.sourceData[1] = QString::fromUtf8(b);
        p.roundingStep = step;
        p.roundUp = up ? 1 : 0;
        p.Recalculate();
        return p.GetValue();
    }
    FakeDatabase db;
};

} // namespace

TEST_F(PriceTest, CalculationsRoundDownOrUpByFiveThousandths)
{
    using P = CPriceCalculation;
    struct Case
    {
        int type;
        const char* a;
        const char* b;
        double step;
        const char* down;
        const char* up; // null: not checked
    };
    // Results are cut down to a multiple of the step, after adding 0.005 when rounding up: 12.375
    // becomes 12.380 and gives 12.38, while 1.1875 with step 0.05 becomes 1.1925 and still gives
    // 1.15. A discount is a percentage of the first price: (40 - 25) / 40 is 37.5, cut to 35 by
    // step 5. A first price of 0 gives 0 instead of a division by zero, and a negative difference
    // gives 0.00. The unknown type 9 passes the first price through.
    const Case cases[] = {
        {P::typePriceDifference, "12.50", "10.00", 0.01, "2.50", "2.50"},
        {P::typePriceDifference, "10.00", "12.50", 0.01, "0.00", nullptr},
        {P::typePriceDiscount, "0", "5", 1, "0", "0"},
        {P::typePriceDiscount, "0", "0", 1, "0", nullptr},
        {P::typePriceDiscount, "40", "25", 5, "35", "35"},
        {P::typeDiscountedPrice, "20", "150", 0.01, "0.00", nullptr},
        {P::typeDiscountedPrice, "20", "-5", 0.01, "20.00", nullptr},
        {P::typePriceDifference, "12.375", "0", 0.01, "12.37", "12.38"},
        // Rounding up adds five thousandths, whatever the step.
        {P::typePriceDifference, "1.1875", "0", 0.05, "1.15", "1.15"},
        {P::typePriceDifference, "1.1975", "0", 0.05, "1.15", "1.20"},
        {P::typePriceDifference, "1.9996", "0", 0.01, "1.99", "2.00"},
        {P::typePriceDifference, "2.0049", "0", 0.01, "2.00", "2.00"},
        {P::typeCurrencyConversion, "1.15", "100", 0.01, "115.00", "115.00"},
        {P::typeCurrencyConversion, "2.3", "3", 0.01, "6.90", nullptr},
        {P::typeCurrencyConversion, "10.00", "1,25", 0.01, "10.00", nullptr},
        {P::typeDiscountedPrice, "-10", "10", 0.01, "-9.00", "-9.00"},
        {P::typePurchaseTaxAddition, "10.00", "19", 0.01, "11.90", "11.90"},
        {P::typePurchaseTaxAddition, "1,000.50", "abc", 0.01, "1000.50", nullptr},
        {P::typePriceDifference, "", "", 0.01, "0.00", nullptr},
        {9, "3.456", "1", 0.01, "3.45", "3.46"},
    };
    // A discount rate is held between 0 and 100, so 150 gives 0.00 and -5 leaves 20.00, but a
    // negative price stays negative. Text without a number counts as zero.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << " " << c.a << " " << c.b << " " << c.step);
        // 1.15 * 100 is slightly below 115 in binary floating point, and 2.3 * 3 slightly below
        // 6.9. Plain cutting would show 114.99 and 6.89, so these rows guard the correction before
        // the cut.
        EXPECT_EQ(calc(c.type, c.a, c.b, c.step, false), QString::fromLatin1(c.down));
        if (c.up) {
            EXPECT_EQ(calc(c.type, c.a, c.b, c.step, true), QString::fromLatin1(c.up));
        }
    }
}

// Results beyond what a count of thousandths can hold, and odd steps.
TEST_F(PriceTest, RoundingLimits)
{
    using P = CPriceCalculation;
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(P::Round(std::nan(""), 0.01, true), 0.0);
    EXPECT_EQ(P::Round(inf, 0.01, false), 0.0);
    EXPECT_EQ(P::Round(-inf, 0.01, false), 0.0);
    // Amounts are held within plus or minus 1e12. That is 1e15 thousandths, which a double still
    // represents exactly.
    EXPECT_EQ(P::Round(1e15, 0.01, false), 1e12);
    EXPECT_EQ(P::Round(-1e15, 0.01, false), -1e12);
    EXPECT_EQ(P::Round(5e9, 0.01, false), 5e9); // beyond 32 bits
    // A step of zero, below zero or NaN falls back to one thousandth, so 1.23456 gives 1.234.
    EXPECT_EQ(P::Round(1.23456, 0.0, false), 1.234);
    EXPECT_EQ(P::Round(1.23456, -3, false), 1.234);
    EXPECT_EQ(P::Round(1.23456, std::nan(""), false), 1.234);
    EXPECT_EQ(P::Round(-0.004, 0.01, false), 0.0);
    // Negative zero compares equal to 0.0, so the sign needs its own check; formatted, it could
    // show as a minus before zero.
    EXPECT_FALSE(std::signbit(P::Round(-0.004, 0.01, false)));
    EXPECT_EQ(P::Round(1.0, 1e20, true), 0.0);
    EXPECT_EQ(calc(P::typeCurrencyConversion, "1e300", "2", 0.01, false),
              QStringLiteral("1000000000000.00"));
}

TEST_F(PriceTest, SeparatorsFollowTheLocaleOrThePriceElementsFormat)
{
    // The point now groups digits and the comma is the decimal sign. Grouping is accepted on input
    // but not written back: "1.234,50" comes out as "1234,50".
    ASSERT_TRUE(SetLocaleSource(QStringLiteral("de_DE.UTF-8")));
    EXPECT_EQ(calc(CPriceCalculation::typePriceDifference, "12,50", "10,00", 0.01, false),
              QStringLiteral("2,50"));
    EXPECT_EQ(calc(CPriceCalculation::typePriceDifference, "1.234,50", "0", 0.01, false),
              QStringLiteral("1234,50"));
    // A rate is read with the number decimal separator alone.
    EXPECT_EQ(calc(CPriceCalculation::typeCurrencyConversion, "10,00", "1,25", 0.01, false),
              QStringLiteral("12,50"));

    ASSERT_TRUE(SetLocaleSource(QStringLiteral("en_US.UTF-8")));
    // These separators are the reverse of the en_US ones in force, so 1234.56 below can only come
    // from the element's format.
    tagPRICEFORMAT format;
    format.name = QStringLiteral("Euro points");
    format.partText[2] = QStringLiteral(",");
    format.digitSeparator = QStringLiteral(".");
    thePriceFormatList.Add(format);
    auto element = std::make_unique<CTestPrice>();
    element->Name = QStringLiteral("Price");
    element->formatName = format.name;
    CElement* added = theElementList.Append(std::move(element));
    ASSERT_NE(added, nullptr);

    CPriceCalculation p;
    p.sourceKind[0] = CPriceCalculation::sourceElement;
    // Lower case on purpose: the element is called "Price" and must still be found.
    p.sourceName[0] = QStringLiteral("price");
    p.sourceData[0] = QStringLiteral("1.234,56");
    EXPECT_DOUBLE_EQ(p.ParseSource(0), 1234.56);
    // Not from an element: the locale's money separators.
    p.sourceKind[0] = CPriceCalculation::sourceFixed;
    // The same text now has the comma as grouping and the point as decimal sign, hence 1.23456.
    EXPECT_DOUBLE_EQ(p.ParseSource(0), 1.23456);
    // Both lists are global, so what was added must be taken out again or later tests would find
    // it.
    theElementList.DeleteElement(added);
    thePriceFormatList.RemoveFormat(thePriceFormatList.Find(format.name));
}

TEST_F(PriceTest, SourcesTakeTheirTextsAndDatabaseFieldsAtTheStart)
{
    TestLabel label;
    CPriceCalculation p;
    EXPECT_EQ(p.GetKind(), 14);
    EXPECT_EQ(p.GetKindName(), QStringLiteral("Price Calculation"));
    p.sourceKind[0] = CPriceCalculation::sourceKeyboard;
    p.sourceName[0] = QStringLiteral("source0");
    p.sourceKind[1] = CPriceCalculation::sourceDatabase;
    p.sourceName[1] = QStringLiteral("Old");
    QList<int> codes;
    QStringList names;
    EXPECT_EQ(p.GetSources(codes, names), 2);
    EXPECT_EQ(codes, (QList<int>{1, 2}));
    EXPECT_EQ(names, (QStringList{QStringLiteral("source0"), QStringLiteral("Old")}));
    // Sources are matched by name, and here case counts, unlike the element lookup above. The
    // second source is still empty and counts as 0, so the difference is 9.99.
    p.SetSourceValue(QStringLiteral("9.99"), 1, QStringLiteral("source0"), 0);
    EXPECT_EQ(p.GetValue(), QStringLiteral("9.99"));
    p.SetSourceValue(QStringLiteral("5"), 1, QStringLiteral("Source0"), 0); // case counts
    EXPECT_EQ(p.sourceData[0], QStringLiteral("9.99"));
    db.fields[QStringLiteral("Old")] = QStringLiteral("2.49");
    // Only now is the field "Old" read: 9.99 - 2.49 is 7.50.
    p.BeginPrinting(label);
    EXPECT_EQ(p.GetValue(), QStringLiteral("7.50"));
}

TEST_F(PriceTest, RecordRemapsSourcesAndReadsRoundingFromVersion265)
{
    struct Case
    {
        const char* file;
        int version;
        int kind0;
        int kind1;
        int roundUp;
    };
    // The same bytes read as versions 329, 350 and 400 give the kinds 10 and 11, 8 and 10, then 8
    // and 9, so the remapping hangs on the file version. A record of version 264 leaves roundUp at
    // 0 but already has its step.
    const Case cases[] = {
        {"price_v264.bin", 264, 10, 1, 0},
        {"price_v265.bin", 329, 10, 11, 1},
        {"price_v265.bin", 350, 8, 10, 1},
        {"price_v265.bin", 400, 8, 9, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.file << " v" << c.version);
        auto p = load<CPriceCalculation>(readDateFixture(QString::fromLatin1(c.file)), c.version);
        EXPECT_EQ(p->Name, QStringLiteral("Saving"));
        EXPECT_EQ(p->type, 1);
        EXPECT_EQ(p->sourceKind[0], c.kind0);
        EXPECT_EQ(p->sourceKind[1], c.kind1);
        EXPECT_EQ(p->sourceName[1], QStringLiteral("src1"));
        EXPECT_EQ(p->sourcePrompt[0], QStringLiteral("Prompt 0"));
        EXPECT_EQ(p->sourceData[1], QStringLiteral("12.50"));
        EXPECT_EQ(p->roundingStep, 0.05);
        EXPECT_EQ(p->roundUp, c.roundUp);
        EXPECT_EQ(p->result, QStringLiteral("25"));
    }
    const QByteArray bytes = readDateFixture(QStringLiteral("price_v265.bin"));
    // At version 609 the kinds must survive unchanged, or the stored bytes would differ from those
    // read.
    auto p = load<CPriceCalculation>(bytes, 609);
    EXPECT_EQ(store(*p), bytes);
}

TEST_F(PriceTest, TemplateEscapesItsTexts)
{
    CPriceCalculation p;
    p.Name = QStringLiteral("A&B");
    p.Prompt = QStringLiteral("<p>");
    p.type = CPriceCalculation::typeCurrencyConversion;
    p.sourceKind[0] = CPriceCalculation::sourceElement;
    p.sourceName[0] = QStringLiteral("P&1");
    p.sourceData[0] = QStringLiteral("1.234,56");
    p.sourceKind[1] = CPriceCalculation::sourceKeyboard;
    p.sourceName[1] = QStringLiteral("source1");
    p.sourcePrompt[1] = QStringLiteral("Rate \"x\"");
    p.roundingStep = 0.05;
    p.roundUp = 1;
    TemplateWriter out;
    p.WriteTemplate(out);
    EXPECT_EQ(out.bytes(), readDateFixture(QStringLiteral("price_template.txt")));
}

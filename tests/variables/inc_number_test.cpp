/*
 * Checks how an incrementing number steps, how it takes serial numbers during a print run, how it
 * is saved, and how several programs share one counter file. The stepping tests compare bulk
 * stepping with a plain loop of single steps on seeded random input. The run tests act as the
 * printing program: BeginPrinting, then PrepareLabel, GetValue and AdvanceLabel for a data set,
 * then EndPrinting. The store tests use files in temporary folders and read them back as another
 * program would. Tests between processes start a helper program and read the numbers it logged.
 */
#include "support/message_capture.h"
#include "support/test_support.h"

#include "model/globals.h"
#include "model/paper_service.h"
#include "model/printer_service.h"
#include "model/template_writer.h"
#include "test_label.h"
#include "variables/inc_number.h"
#include "variables/serial_num_store.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <random>

using testing_support::fixture;

namespace {

QByteArray readFixture(const QString& name)
{
    // The qualified name reaches the shared helper; without it this function would call itself
    // without end.
    return testing_support::readFixture(QStringLiteral("incnum/") + name);
}

using testing_support::readFile;
using testing_support::writeFile;

// ---- unit steps -------------------------------------------------------------

struct StepCase
{
    int style;
    // Matters to the custom style only; the rows of the other styles leave it empty.
    const char* sequence;
    const char* from;
    bool up;
    const char* to;
};

// Runs each row through the in-place single step and through StepBy with a count of 1, so the two
// ways of stepping cannot drift apart on these edge cases.
TEST(IncNumberSteps, TableOfSingleSteps)
{
    using N = CIncNumber;
    // Up, a carry past the front adds a digit (9 to 10), but a character that cannot be stepped
    // ends it: A-9 becomes A-0. Alpha keeps its length and wraps, zz to aa. Down, a borrow past
    // the front costs a character, 000 to 99, while a single 0 stays 0. 0100 becomes 0099 because
    // the borrow ends at the 1 and never reaches the padding. X is not in ABC, so AX does not
    // move.
    const StepCase cases[] = {
        {N::styleDecimal, "", "9", true, "10"},       {N::styleDecimal, "", "099", true, "100"},
        {N::styleDecimal, "", "A-9", true, "A-0"},    {N::styleDecimal, "", "10", false, "9"},
        {N::styleDecimal, "", "1", false, "0"},       {N::styleDecimal, "", "0", false, "0"},
        {N::styleDecimal, "", "00", false, "9"},      {N::styleDecimal, "", "100", false, "99"},
        {N::styleHexadecimal, "", "FF", true, "100"}, {N::styleHexadecimal, "", "0f", true, "10"},
        {N::styleHexadecimal, "", "9", true, "A"},    {N::styleHexadecimal, "", "10", false, "F"},
        {N::styleHexadecimal, "", "00", false, "F"},  {N::styleAlpha, "", "az", true, "ba"},
        {N::styleAlpha, "", "zz", true, "aa"},        {N::styleAlpha, "", "aa", false, "zz"},
        {N::styleAlphanumeric, "", "9", true, "A"},   {N::styleAlphanumeric, "", "Z", true, "10"},
        {N::styleAlphanumeric, "", "az", true, "b0"}, {N::styleAlphanumeric, "", "00", false, "Z"},
        {N::styleCustom, "ABC", "C", true, "A"},      {N::styleCustom, "ABC", "AC", true, "BA"},
        {N::styleCustom, "ABC", "AX", true, "AX"},    {N::styleDecimal, "", "000", false, "99"},
        {N::styleDecimal, "", "0100", false, "0099"},
    };
    for (const StepCase& c : cases) {
        QString single = QString::fromLatin1(c.from);
        const QString seq = QString::fromLatin1(c.sequence);
        // Both functions change the string they are given, which is why each row makes its own
        // copy of the start text.
        c.up ? N::IncrementOnce(single, c.style, seq) : N::DecrementOnce(single, c.style, seq);
        EXPECT_EQ(single.toStdString(), c.to) << c.from << " style " << c.style;
        EXPECT_EQ(N::StepBy(QString::fromLatin1(c.from), c.style, seq, 1, c.up).toStdString(), c.to)
            << "bulk " << c.from << " style " << c.style;
    }
}

// Single steps with the limit check after each: what bulk stepping must match.
QString reference(QString t, int style, const QString& seq, int count, bool up,
                  const QString* limit)
{
    // t is a copy, so the caller's text stays as it was. With a null limit the loop runs the full
    // count.
    for (int i = 0; i < count; ++i) {
        up ? CIncNumber::IncrementOnce(t, style, seq) : CIncNumber::DecrementOnce(t, style, seq);
        // The check comes after the step, so a start text that already equals the limit still
        // moves on.
        if (limit && CIncNumber::EqualsLimit(t, *limit))
            break;
    }
    return t;
}

TEST(IncNumberSteps, BulkEqualsSingleStepsWithLimit)
{
    // The seed is fixed, so each run of the test draws the same cases and a failure can be
    // repeated.
    std::mt19937 rng(4711);
    // Gives 0 to n - 1, and n must be above 0. The raw output of mt19937 is the same on every
    // platform, which the standard distributions do not promise.
    const auto pick = [&rng](int n) { return int(rng() % unsigned(n)); };
    // Indexed by style code, so the rows have to stay in that order. Custom texts are drawn from
    // their sequence and not from the last row.
    const char* classes[] = {"0123456789", "0123456789abcdefABCDEF", "abcdefxyzXYZABC",
                             "0123456789azAZyY", "ABC"};
    const QString prefixes[] = {QString(), QStringLiteral("X-"), QStringLiteral("#")};
    const QString sequences[] = {QStringLiteral("ABC"), QStringLiteral("0123456789"),
                                 QStringLiteral("ABA")};
    // Counts the rounds that end on their limit. The minimum checked at the end keeps the test
    // from passing with limits that are hardly ever met.
    int hits = 0;
    for (int round = 0; round < 600; ++round) {
        const int style = pick(5);
        const QString seq = style == CIncNumber::styleCustom ? sequences[pick(3)] : QString();
        // Q is in none of the sequences, so some custom texts hold a character that cannot be
        // stepped.
        const QString chars = style == CIncNumber::styleCustom
                                  ? seq + QStringLiteral("Q")
                                  : QString::fromLatin1(classes[style]);
        QString text = prefixes[pick(3)];
        const int len = 1 + pick(4);
        for (int i = 0; i < len; ++i)
            text += chars.at(pick(int(chars.size())));
        const bool up = pick(2) == 0;
        const int count = 1 + pick(10000);
        // A limit the single steps reach now and then, or an unrelated one.
        QString limit = reference(text, style, seq, 1 + pick(count + 50), up, nullptr);
        // In one round of four an extra zero makes a limit that may be equal as a number but
        // differs as text, so it must not stop a counter that shows the shorter text.
        if (pick(4) == 0)
            limit = QStringLiteral("0") + limit;
        const bool withLimit = pick(5) != 0;
        const QString* l = withLimit ? &limit : nullptr;
        const QString expected = reference(text, style, seq, count, up, l);
        if (l && CIncNumber::EqualsLimit(expected, limit))
            ++hits;
        ASSERT_EQ(
            CIncNumber::StepWithLimit(text, style, seq, std::uint64_t(count), up, l).toStdString(),
            expected.toStdString())
            << "text " << text.toStdString() << " style " << style << " seq " << seq.toStdString()
            << " count " << count << " up " << up << " limit " << (l ? limit.toStdString() : "-");
    }
    EXPECT_GT(hits, 50);
}

// A code-0 character before the counted run becomes "1" at the carry that
// reaches it: bulk steps stop there and go on from the new text.
TEST(IncNumberSteps, BulkEqualsSingleStepsAfterACodeZeroCharacter)
{
    std::mt19937 rng(815);
    const auto pick = [&rng](int n) { return int(rng() % unsigned(n)); };
    const int styles[] = {CIncNumber::styleDecimal, CIncNumber::styleHexadecimal,
                          CIncNumber::styleAlphanumeric};
    // These rows go with styles[] by position, not by style code, so both arrays are indexed with
    // the same draw.
    const char* classes[] = {"0123456789", "0123456789abcdefABCDEF", "0123456789azAZyY"};
    const QChar nul(0);
    const QString prefixes[] = {QString(nul), QString(nul) + nul, QStringLiteral("X") + nul,
                                QString(nul) + QStringLiteral("-") + nul};
    int hits = 0;
    for (int round = 0; round < 400; ++round) {
        const int which = pick(3);
        const int style = styles[which];
        const QString chars = QString::fromLatin1(classes[which]);
        QString text = prefixes[pick(4)];
        const int len = 1 + pick(2);
        for (int i = 0; i < len; ++i)
            text += chars.at(pick(int(chars.size())));
        const bool up = pick(3) != 0;
        const int count = 1 + pick(10000);
        // The limit is taken from the counter's own path, 1 to count + 50 steps ahead. It is
        // therefore met within the count in some rounds and lies past the end in others.
        const QString limit = reference(text, style, QString(), 1 + pick(count + 50), up, nullptr);
        const QString* l = pick(2) ? &limit : nullptr;
        const QString expected = reference(text, style, QString(), count, up, l);
        if (l && CIncNumber::EqualsLimit(expected, limit))
            ++hits;
        ASSERT_EQ(CIncNumber::StepWithLimit(text, style, QString(), std::uint64_t(count), up, l),
                  expected)
            << "style " << style << " count " << count << " up " << up;
    }
    // Limits have to be met in enough rounds, or the stop behind a code-0 character would go
    // untested.
    EXPECT_GT(hits, 20);
    // Two billion steps after a code-0 character end at once.
    const QString far = CIncNumber::StepBy(QString(nul) + QStringLiteral("9"),
                                           CIncNumber::styleDecimal, QString(), 2000000000u, true);
    // Traced: the first step turns 9 into 0 and carries into the code-0 character, which becomes 1
    // and gives 10. The other 1999999999 steps add up to 2000000009.
    EXPECT_EQ(far, QStringLiteral("2000000009"));
}

// Sequences that hold a character twice: each position stepped at once by
// the carries that reach it.
TEST(IncNumberSteps, BulkEqualsSingleStepsWithRepeatedSequenceCharacters)
{
    std::mt19937 rng(2718);
    const auto pick = [&rng](int n) { return int(rng() % unsigned(n)); };
    // With a repeated character the text alone does not tell which of its two places in the
    // sequence it stands for, so the position cannot be treated as a plain digit.
    const QString sequences[] = {QStringLiteral("ABA"),  QStringLiteral("ABCB"),
                                 QStringLiteral("AABC"), QStringLiteral("ABCAD"),
                                 QStringLiteral("BAB"),  QStringLiteral("0120")};
    for (int round = 0; round < 400; ++round) {
        const QString seq = sequences[pick(6)];
        // Q is in none of the sequences, while D and 0 are each in one of them. The same character
        // can therefore be stepped in one round and be fixed in another.
        const QString chars = seq + QStringLiteral("QD0");
        QString text;
        const int len = 1 + pick(5);
        for (int i = 0; i < len; ++i)
            text += chars.at(pick(int(chars.size())));
        const bool up = pick(2) == 0;
        const int count = 1 + pick(10000);
        ASSERT_EQ(CIncNumber::StepBy(text, CIncNumber::styleCustom, seq, std::uint64_t(count), up),
                  reference(text, CIncNumber::styleCustom, seq, count, up, nullptr))
            << "text " << text.toStdString() << " seq " << seq.toStdString() << " count " << count
            << " up " << up;
    }
    // Two billion steps down a sequence whose wrap repeats: at once.
    const QString far = CIncNumber::StepBy(QString(40, QLatin1Char('A')), CIncNumber::styleCustom,
                                           QStringLiteral("ABCB"), 2000000000u, false);
    // The single-step loop is not run for a count this large. Only the length is compared, and the
    // call has to return without walking through two billion steps.
    EXPECT_EQ(far.size(), 40);
}

// The same sequences with a limit: up, every text shows within the first
// steps; down, the limit can only show at one of two step counts.
TEST(IncNumberSteps, LimitedRepeatedSequencesStepInBulk)
{
    std::mt19937 rng(1414);
    const auto pick = [&rng](int n) { return int(rng() % unsigned(n)); };
    const QString sequences[] = {QStringLiteral("ABA"),  QStringLiteral("ABCB"),
                                 QStringLiteral("AABC"), QStringLiteral("ABCBD"),
                                 QStringLiteral("BAB"),  QStringLiteral("0120"),
                                 QStringLiteral("AA"),   QStringLiteral("ABCDC")};
    int hits = 0;
    for (int round = 0; round < 1500; ++round) {
        const QString seq = sequences[pick(8)];
        const QString chars = seq + QStringLiteral("Q0");
        // X is in none of the sequences, so these texts have a fixed character in front that a
        // carry cannot pass.
        QString text = pick(4) == 0 ? QStringLiteral("X") : QString();
        const int len = 1 + pick(5);
        for (int i = 0; i < len; ++i)
            text += chars.at(pick(int(chars.size())));
        const bool up = pick(2) == 0;
        const int count = 1 + pick(10000);
        // Takes a text 1 to count + 20 steps ahead, so a limit can lie just beyond the last step
        // and must then not stop the counter.
        QString limit =
            reference(text, CIncNumber::styleCustom, seq, 1 + pick(count + 20), up, nullptr);
        // One limit in five is an unrelated number from 0 to 299. One in six of the others gets a
        // single character replaced from the sequence, which gives near misses the counter may
        // never show.
        if (pick(5) == 0)
            limit = QString::number(pick(300));
        else if (pick(6) == 0)
            limit[pick(int(limit.size()))] = seq.at(pick(int(seq.size())));
        const QString expected = reference(text, CIncNumber::styleCustom, seq, count, up, &limit);
        if (CIncNumber::EqualsLimit(expected, limit))
            ++hits;
        ASSERT_EQ(CIncNumber::StepWithLimit(text, CIncNumber::styleCustom, seq,
                                            std::uint64_t(count), up, &limit),
                  expected)
            << "text " << text.toStdString() << " seq " << seq.toStdString() << " limit "
            << limit.toStdString() << " count " << count << " up " << up;
    }
    // Most of the value of this test lies in rounds that stop on the limit, hence the high minimum
    // for 1500 rounds.
    EXPECT_GT(hits, 300);
    // Two billion steps either way, with a limit met late or never: at once.
    const QString limit = QString(39, QLatin1Char('A')) + QStringLiteral("C");
    const QString down =
        CIncNumber::StepWithLimit(QString(40, QLatin1Char('C')), CIncNumber::styleCustom,
                                  QStringLiteral("ABCB"), 2000000000u, false, &limit);
    // The number of different texts is far too large to compare step by step, so the check is that
    // the call ends and keeps all 40 positions.
    EXPECT_EQ(down.size(), 40);
    const QString up =
        CIncNumber::StepWithLimit(QString(40, QLatin1Char('C')), CIncNumber::styleCustom,
                                  QStringLiteral("ABCB"), 2000000000u, true, &limit);
    EXPECT_EQ(up.size(), 40);
    // One step down wraps every position of a long counter onto the limit.
    const QString top = QString(70, QLatin1Char('B'));
    // Stepping A down wraps to the last character of ABCB, which is B, and borrows from the next
    // position, so 70 times A becomes 70 times B at once. Three different characters in 70
    // positions give more texts than 64 bits can count, so the result must not depend on such a
    // total.
    EXPECT_EQ(CIncNumber::StepWithLimit(QString(70, QLatin1Char('A')), CIncNumber::styleCustom,
                                        QStringLiteral("ABCB"), 2000000000u, false, &top),
              top);
}

// A custom counter of digits against limits of digits, with and without
// leading zeros.
TEST(IncNumberSteps, CustomDigitsReachADigitLimitInBulk)
{
    std::mt19937 rng(1618);
    const auto pick = [&rng](int n) { return int(rng() % unsigned(n)); };
    // The second sequence runs through the digits backwards, the third leaves out half of them and
    // the fourth mixes in a letter. The order of the steps is then not the order of the numbers,
    // and a numeric comparison with the limit would go wrong.
    const QString sequences[] = {QStringLiteral("0123456789"), QStringLiteral("9876543210"),
                                 QStringLiteral("13579"), QStringLiteral("0A1")};
    const QString prefixes[] = {QString(), QStringLiteral("0"), QStringLiteral("X")};
    int hits = 0;
    for (int round = 0; round < 400; ++round) {
        const QString seq = sequences[pick(4)];
        QString text = prefixes[pick(3)];
        const int len = 1 + pick(3);
        for (int i = 0; i < len; ++i)
            text += seq.at(pick(int(seq.size())));
        const bool up = pick(2) == 0;
        const int count = 1 + pick(5000);
        QString limit =
            reference(text, CIncNumber::styleCustom, seq, 1 + pick(count + 20), up, nullptr);
        // A limit that does not even equal itself could never be met. It is replaced by a number
        // from 0 to 999, as is one limit in three of the rest.
        if (!CIncNumber::EqualsLimit(limit, limit) || pick(3) == 0)
            limit = QString::number(pick(1000));
        // Leading zeros are taken off at random, but one character stays; afterwards two zeros may
        // be put in front. From 007 this can make 07, 7, 0007 or 00007, or leave 007.
        while (limit.size() > 1 && limit.at(0) == u'0' && pick(2))
            limit.remove(0, 1);
        if (pick(3) == 0)
            limit.prepend(QStringLiteral("00"));
        const QString expected = reference(text, CIncNumber::styleCustom, seq, count, up, &limit);
        if (CIncNumber::EqualsLimit(expected, limit))
            ++hits;
        ASSERT_EQ(CIncNumber::StepWithLimit(text, CIncNumber::styleCustom, seq,
                                            std::uint64_t(count), up, &limit),
                  expected)
            << "text " << text.toStdString() << " seq " << seq.toStdString() << " limit "
            << limit.toStdString() << " count " << count << " up " << up;
    }
    // Changing the zeros makes many limits unreachable, so this minimum shows that enough were
    // still met.
    EXPECT_GT(hits, 50);
}

TEST(IncNumberSteps, LimitIsMetOnlyByTheSameText)
{
    struct Case
    {
        const char* value;
        const char* limit;
        bool met;
    };
    // Each row that must not match would match under a looser rule: as numbers (0050 and 50, 000
    // and 0), without regard to case (a and A), or as numbers behind a prefix (X-50 and X-050).
    const Case cases[] = {
        {"50", "50", true},  {"0050", "0050", true}, {"0050", "50", false},
        {"000", "0", false}, {"a", "A", false},      {"X-50", "X-050", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(
            CIncNumber::EqualsLimit(QString::fromLatin1(c.value), QString::fromLatin1(c.limit)),
            c.met)
            << c.value << " / " << c.limit;
}

// ---- runs ------------------------------------------------------------------

class FakePrinterService : public PrinterService
{
public:
    // Raised by the test after each label, in the way a printing program would report its
    // progress.
    int position = 0;
    int copies = 1;
    int copyBase = 0;
    int LabelPosition() const override { return position; }
    int Copies() const override { return copies; }
    int CopyBase() const override { return copyBase; }
};

class FakePaperService : public PaperService
{
public:
    int across = 3;
    int down = 8;
    int LabelsAcross() const override { return across; }
    int LabelsDown() const override { return down; }
};

class IncNumberRun : public ::testing::Test
{
protected:
    void SetUp() override
    {
        services::setPrinter(&printer);
        services::setPaper(&paper);
        theSerialNumStore.RemoveAll();
        // The run uses the global store, so its path is set into the test's temporary folder to
        // keep away from any other counter file.
        theSerialNumStore.SetFilePath(dir.filePath(QStringLiteral("Tavelle.sns")));
    }
    void TearDown() override
    {
        // The services point at fixture members and the store at a folder that is deleted with
        // them, so all three are reset while the members still exist.
        services::setPrinter(nullptr);
        services::setPaper(nullptr);
        theSerialNumStore.RemoveAll();
        theSerialNumStore.SetFilePath(QString());
    }

    TestLabel label;

    // The values printed for each data set, copies printed per set.
    QStringList run(CIncNumber& n, int sets)
    {
        // Collects one value for each copy, so 6 sets with 2 copies give 12 entries.
        QStringList printed;
        printer.position = 0;
        n.BeginPrinting(label);
        for (int s = 0; s < sets; ++s) {
            // As the data-entry pane: the data set's numbers are taken first.
            EXPECT_TRUE(n.PrepareLabel(label));
            for (int c = 0; c < printer.copies; ++c) {
                printed << n.GetValue();
                // Raised before AdvanceLabel, so the printer service already counts the labels
                // just output when the number decides whether to move on.
                ++printer.position;
            }
            n.AdvanceLabel(label);
        }
        n.EndPrinting();
        return printed;
    }

    // The store file with the one counter "Batch"; its path.
    QString seedStore(const char* value)
    {
        const QString path = theSerialNumStore.FilePath();
        // Written straight to disk. The global store is not told, so the first take has to find
        // the value in the file.
        writeFile(path,
                  CSerialNumStore::Encode({{QStringLiteral("Batch"), QString::fromLatin1(value)}}));
        return path;
    }

    QTemporaryDir dir;
    FakePrinterService printer;
    FakePaperService paper;
};

// Keeps the first value of each group of copies. copies must be above 0, or the loop would never
// move on.
QStringList collapse(const QStringList& values, int copies)
{
    QStringList out;
    for (int i = 0; i < values.size(); i += copies)
        out << values.at(i);
    return out;
}

TEST_F(IncNumberRun, LimitsAmountsAndFrequency)
{
    CIncNumber n;
    n.StartValue = QStringLiteral("1");
    n.Action = CIncNumber::limitStop;
    n.LimitValue = QStringLiteral("5");
    EXPECT_EQ(run(n, 7).join(u','), QStringLiteral("1,2,3,4,5,5,5"));

    // The same object is run again: a run leaves StartValue as it was, so this one starts at 1 and
    // also returns to 1 after the limit 5.
    n.Action = CIncNumber::limitRestart;
    EXPECT_EQ(run(n, 7).join(u','), QStringLiteral("1,2,3,4,5,1,2"));

    // An amount of 3 is made of single steps with the limit checked after each: 4, 5, 6 meets the
    // limit on the way, so the value is 6 and never 7.
    n.Action = CIncNumber::limitStop;
    n.Amount = 3;
    n.LimitValue = QStringLiteral("6");
    EXPECT_EQ(run(n, 4).join(u','), QStringLiteral("1,4,6,6"));

    // Counting down past a padded zero drops the first character.
    CIncNumber down;
    down.StartValue = QStringLiteral("02");
    down.Amount = -1;
    EXPECT_EQ(run(down, 6).join(u','), QStringLiteral("02,01,00,9,8,7"));
    // Five single steps at a time: 02 goes over 01, 00, 9 and 8 to 7, and the next five end at 2.
    down.Amount = -5;
    EXPECT_EQ(run(down, 3).join(u','), QStringLiteral("02,7,2"));

    CIncNumber every;
    every.Frequency = 3;
    EXPECT_EQ(run(every, 6).join(u','), QStringLiteral("1,1,1,2,2,2"));
    // Frequency counts data sets and not labels. Six sets of two copies print twelve labels, and
    // each number still covers three sets.
    printer.copies = 2;
    EXPECT_EQ(collapse(run(every, 6), 2).join(u','), QStringLiteral("1,1,1,2,2,2"));

    // The limit is met by the same text only: "0050" stops a padded counter,
    // "50" does not.
    CIncNumber padded;
    padded.StartValue = QStringLiteral("0001");
    padded.Action = CIncNumber::limitStop;
    padded.LimitValue = QStringLiteral("0050");
    // The printer belongs to the fixture and would otherwise keep the two copies set above.
    printer.copies = 1;
    QStringList values = run(padded, 60);
    // The counter starts at 0001, so index 49 is the first 0050; the ten sets after it repeat that
    // value.
    EXPECT_EQ(values.at(49), QStringLiteral("0050"));
    EXPECT_EQ(values.last(), QStringLiteral("0050"));
    padded.LimitValue = QStringLiteral("50");
    values = run(padded, 60);
    // With 50 as the limit the padded text never matches, so sixty sets run through to 0060.
    EXPECT_EQ(values.last(), QStringLiteral("0060"));
}

TEST_F(IncNumberRun, PageUnitTakesTheStockAndNoDivisorNoAdvance)
{
    CIncNumber n;
    n.UnitType = CIncNumber::unitPage;
    // For these units BeginPrinting sets Frequency from the paper: 3 labels across times 8 down
    // are 24 for a page, and 3 for a row.
    n.BeginPrinting(label);
    EXPECT_EQ(n.Frequency, 24);
    n.UnitType = CIncNumber::unitRow;
    n.BeginPrinting(label);
    EXPECT_EQ(n.Frequency, 3);

    // A frequency of 0 cannot be divided by, so the number has to stay at its start value.
    CIncNumber zero;
    zero.Frequency = 0;
    EXPECT_EQ(run(zero, 3).join(u','), QStringLiteral("1,1,1"));
    // The copies are the other divisor. run() would output nothing with 0 copies, so the position
    // is raised by hand here.
    printer.copies = 0;
    CIncNumber noCopies;
    noCopies.BeginPrinting(label);
    for (int i = 0; i < 3; ++i) {
        ++printer.position;
        noCopies.AdvanceLabel(label);
    }
    EXPECT_EQ(noCopies.GetValue(), QStringLiteral("1"));
}

TEST_F(IncNumberRun, SerialNumberRunLeavesTheNextNumber)
{
    theSerialNumStore.SetAt(QStringLiteral("Batch"), QStringLiteral("0042"));
    CIncNumber n;
    n.StartSource = CIncNumber::sourceSerialNumber;
    n.StartName = QStringLiteral("Batch");
    // Two sets take 0042 and 0043, and the file is left at 0044, the next number to print.
    EXPECT_EQ(run(n, 2).join(u','), QStringLiteral("0042,0043"));
    EXPECT_EQ(readFile(theSerialNumStore.FilePath()),
              QByteArray::fromHex("01000542617463680430303434"));
    EXPECT_EQ(readFile(theSerialNumStore.FilePath()), readFixture(QStringLiteral("batch.sns")));
    // The next run starts where this one ended.
    EXPECT_EQ(run(n, 1).join(u','), QStringLiteral("0044"));
}

CIncNumber serialNumber(const char* counter = "Batch")
{
    CIncNumber n;
    n.StartSource = CIncNumber::sourceSerialNumber;
    n.StartName = QString::fromLatin1(counter);
    return n;
}

// Decodes the file itself instead of asking a store, so it shows what another program would read.
// A counter that the file lacks comes back as an empty string.
QString storedValue(const QString& path, const QString& name)
{
    QMap<QString, QString> map;
    EXPECT_TRUE(CSerialNumStore::Decode(readFile(path), map, nullptr));
    return map.value(name);
}

// What another program does to the file: its own store, its own take.
void otherProgramTakes(const QString& path, const QString& name, const QString& value,
                       const QString& left)
{
    // A second store on the same path shares the file but no memory with the global store. The
    // function given to Take ignores the number taken and leaves the wanted value, which lets one
    // call use up a whole range.
    CSerialNumStore other;
    other.SetFilePath(path);
    QString taken, next;
    ASSERT_TRUE(other.Take(
        name, QString(), [&](const QString&) { return left; }, &taken, &next));
    EXPECT_EQ(taken, value);
}

TEST_F(IncNumberRun, EachDataSetTakesItsNumberFromTheFileBeforeItIsOutput)
{
    const QString path = seedStore("0044");
    CIncNumber n = serialNumber();
    n.BeginPrinting(label);
    ASSERT_TRUE(n.PrepareLabel(label));
    EXPECT_EQ(n.GetValue(), QStringLiteral("0044"));
    // Taken: the file holds the next number before the label is output.
    EXPECT_EQ(storedValue(path, QStringLiteral("Batch")), QStringLiteral("0045"));
    ++printer.position;
    n.AdvanceLabel(label);
    // Another program takes 0045 to 0099 meanwhile: this one jumps.
    otherProgramTakes(path, QStringLiteral("Batch"), QStringLiteral("0045"),
                      QStringLiteral("0100"));
    ASSERT_TRUE(n.PrepareLabel(label));
    EXPECT_EQ(n.GetValue(), QStringLiteral("0100"));
    EXPECT_EQ(storedValue(path, QStringLiteral("Batch")), QStringLiteral("0101"));
    ++printer.position;
    n.AdvanceLabel(label);
    // A crash here leaves the file at the next number: a new program run
    // starts there, never at a number output.
    CIncNumber restarted = serialNumber();
    // Emptying the store and loading it again leaves only what the file holds, as in a program
    // that has just started.
    theSerialNumStore.RemoveAll();
    ASSERT_TRUE(theSerialNumStore.Load());
    restarted.BeginPrinting(label);
    ASSERT_TRUE(restarted.PrepareLabel(label));
    EXPECT_EQ(restarted.GetValue(), QStringLiteral("0101"));
    EXPECT_EQ(storedValue(path, QStringLiteral("Batch")), QStringLiteral("0102"));
    // Taken but never output (no advance followed): the end of the run gives
    // it back while nobody took numbers since.
    restarted.EndPrinting();
    EXPECT_EQ(storedValue(path, QStringLiteral("Batch")), QStringLiteral("0101"));
}

TEST_F(IncNumberRun, ABatchTakesOnceAndGivesBackWhatItDidNotPrint)
{
    const QString path = seedStore("7");
    CIncNumber n = serialNumber();
    n.BeginPrinting(label);
    // Announces five data sets. The first PrepareLabel then takes 7 to 11 together and leaves 12
    // in the file.
    n.BeginBatch(5);
    QStringList printed;
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(n.PrepareLabel(label));
        // The whole batch is taken at its first data set.
        EXPECT_EQ(storedValue(path, QStringLiteral("Batch")), QStringLiteral("12"));
        printed << n.GetValue();
        ++printer.position;
        n.AdvanceLabel(label);
    }
    // Two of the five were printed, so the file goes back from 12 to 9, the number after the last
    // one output.
    n.EndBatch();
    EXPECT_EQ(printed.join(u','), QStringLiteral("7,8"));
    EXPECT_EQ(storedValue(path, QStringLiteral("Batch")), QStringLiteral("9"));

    // Numbers another program took after the batch's are never given back.
    n.BeginBatch(3);
    // This batch takes 9 to 11, so the file is at 12 when the other program comes.
    ASSERT_TRUE(n.PrepareLabel(label));
    EXPECT_EQ(n.GetValue(), QStringLiteral("9"));
    // The other program takes 12 and leaves 13. Going back to 9 or 10 now would lead to 12 being
    // printed a second time, so the unused numbers are given up.
    otherProgramTakes(path, QStringLiteral("Batch"), QStringLiteral("12"), QStringLiteral("13"));
    n.EndBatch();
    EXPECT_EQ(storedValue(path, QStringLiteral("Batch")), QStringLiteral("13"));
}

TEST_F(IncNumberRun, NLabelsOfOneNumberStayTogetherAndTheNextIsTaken)
{
    const QString path = seedStore("1");
    CIncNumber n = serialNumber();
    // Each number stays for three data sets, so the six sets below need only two numbers.
    n.Frequency = 3;
    QStringList printed;
    n.BeginPrinting(label);
    for (int i = 0; i < 6; ++i) {
        // A batch of one for each data set: the number must be kept across EndBatch and the next
        // BeginBatch while it is still being repeated.
        n.BeginBatch(1);
        ASSERT_TRUE(n.PrepareLabel(label));
        printed << n.GetValue();
        ++printer.position;
        n.AdvanceLabel(label);
        n.EndBatch();
        // The number being repeated is this program's: the file is past it.
        EXPECT_EQ(storedValue(path, QStringLiteral("Batch")), i < 3    ? QStringLiteral("2")
                                                              : i == 3 ? QStringLiteral("3")
                                                                       : QStringLiteral("5"));
        // At this point 2 has just been taken and the file is at 3. The other program takes 3 and
        // 4 and leaves 5, yet the next two sets still print 2, because that number is already this
        // program's.
        if (i == 3)
            otherProgramTakes(path, QStringLiteral("Batch"), QStringLiteral("3"),
                              QStringLiteral("5"));
    }
    n.EndPrinting();
    EXPECT_EQ(printed.join(u','), QStringLiteral("1,1,1,2,2,2"));
    // The end of the run must not move the file back to 3, since 3 and 4 are gone.
    EXPECT_EQ(storedValue(path, QStringLiteral("Batch")), QStringLiteral("5"));
    // The group after it starts where the other program left the counter.
    n.BeginPrinting(label);
    // The second BeginPrinting starts a new group, which has to read the file and not go on from 2
    // to 3.
    ASSERT_TRUE(n.PrepareLabel(label));
    EXPECT_EQ(n.GetValue(), QStringLiteral("5"));
}

TEST_F(IncNumberRun, AStoreThatStaysLockedOrCannotBeWrittenStopsThePrint)
{
    const QString path = seedStore("44");
    // The wait is static and acts on every store, so it is made short for the refusals here and
    // set to 5000 again further down.
    CSerialNumStore::SetLockWait(100);
    MessageCapture messages;
    CIncNumber n = serialNumber();
    n.BeginPrinting(label);
    {
        // Holds the lock through a separate object, as another program would. The block ends
        // before the next part, which releases it.
        CSerialNumStore::Lock held(path);
        ASSERT_TRUE(held.Acquire(0));
        EXPECT_FALSE(n.PrepareLabel(label));
    }
    ASSERT_EQ(messages.messages.size(), 1);
    // The message has to name the file, written with the separators of the platform, so that the
    // user can find what is locked.
    EXPECT_TRUE(messages.messages.at(0).text.contains(QDir::toNativeSeparators(path)));
    EXPECT_EQ(storedValue(path, QStringLiteral("Batch")), QStringLiteral("44"));

    // A folder that cannot be written: the same.
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner);
    // The change of permissions does not bind every user; root, for one, can still write. This
    // part is skipped then, because the take would succeed.
    if (!QFileInfo(dir.path()).isWritable()) {
        EXPECT_FALSE(n.PrepareLabel(label));
        EXPECT_EQ(messages.messages.size(), 2);
        EXPECT_TRUE(messages.messages.last().text.contains(QDir::toNativeSeparators(path)));
    }
    // Write access is needed again for the take below and for the temporary folder to be deleted.
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    CSerialNumStore::SetLockWait(5000);
    ASSERT_TRUE(n.PrepareLabel(label));
    // The refused attempts must not have used up a number, so the first one that succeeds still
    // gets 44.
    EXPECT_EQ(n.GetValue(), QStringLiteral("44"));
}

// ---- never backwards ---------------------------------------------------------

TEST(SerialNumberOrder, ASaveNeverMovesACounterBackInItsOwnOrder)
{
    using N = CIncNumber;
    struct Case
    {
        const char* what;
        int style;
        const char* sequence;
        int amount;
        int action;
        const char* start;
        const char* limit;
        // Null when the file lacks the counter; the file is then not created at all before the
        // save.
        const char* file;
        const char* ours;
        // True for a change the user asked for, which is written without comparing the two values.
        bool deliberate;
        const char* written;
    };
    // Which value is further on depends on the settings: going up 0100 beats 99, going down 40
    // beats 41. In each wrapping row the winner is the one reached from the other in fewer steps.
    // With a restart at 999, 998 leads over 999 and 1 to 2 in three steps, so 2 wins, while
    // between 400 and 500 it is 500. Texts with different prefixes cannot be ordered, and the
    // file's value stays.
    const Case cases[] = {
        {"decimal up, file further", N::styleDecimal, "", 1, N::limitNone, "1", "999", "0047",
         "0046", false, "0047"},
        {"decimal up, ours further", N::styleDecimal, "", 1, N::limitNone, "1", "999", "0046",
         "0047", false, "0047"},
        {"decimal up, longer", N::styleDecimal, "", 1, N::limitNone, "1", "999", "99", "100", false,
         "100"},
        {"decimal up, padding aside", N::styleDecimal, "", 1, N::limitNone, "1", "999", "0100",
         "99", false, "0100"},
        {"decimal down, file further", N::styleDecimal, "", -1, N::limitNone, "1", "999", "40",
         "41", false, "40"},
        {"decimal down, ours further", N::styleDecimal, "", -2, N::limitNone, "1", "999", "41",
         "39", false, "39"},
        {"hexadecimal up", N::styleHexadecimal, "", 1, N::limitNone, "1", "999", "FF", "100", false,
         "100"},
        {"alphanumeric up, file further", N::styleAlphanumeric, "", 1, N::limitNone, "1", "999",
         "B0", "AZ", false, "B0"},
        {"alphanumeric up, ours further", N::styleAlphanumeric, "", 1, N::limitNone, "1", "999",
         "AZ", "B0", false, "B0"},
        {"alpha wraps: aa is after zz", N::styleAlpha, "", 1, N::limitNone, "a", "999", "aa", "zz",
         false, "aa"},
        {"alpha wraps: ours after the wrap", N::styleAlpha, "", 1, N::limitNone, "a", "999", "zy",
         "ab", false, "ab"},
        {"prefix wraps like alpha", N::styleDecimal, "", 1, N::limitNone, "A-0", "999", "A-0",
         "A-9", false, "A-0"},
        {"custom sequence", N::styleCustom, "XYZ", 1, N::limitNone, "XX", "999", "XZ", "YX", false,
         "YX"},
        {"stop at the limit", N::styleDecimal, "", 1, N::limitStop, "1", "50", "50", "49", false,
         "50"},
        {"restart: the file wrapped past the limit", N::styleDecimal, "", 1, N::limitRestart, "1",
         "999", "2", "998", false, "2"},
        {"restart: ours wrapped past the limit", N::styleDecimal, "", 1, N::limitRestart, "1",
         "999", "999", "1", false, "1"},
        {"restart: before the wrap", N::styleDecimal, "", 1, N::limitRestart, "1", "999", "500",
         "400", false, "500"},
        {"another prefix is not compared", N::styleDecimal, "", 1, N::limitNone, "1", "999", "A-5",
         "B-9", false, "A-5"},
        {"the file lacks the counter", N::styleDecimal, "", 1, N::limitNone, "1", "999", nullptr,
         "12", false, "12"},
        {"a deliberate reset writes", N::styleDecimal, "", 1, N::limitNone, "1", "999", "0047",
         "0001", true, "0001"},
    };
    for (const Case& c : cases) {
        // This number is never printed. It only lends its settings to IsFurtherOn, since style,
        // sequence, direction, limit and start together fix the order.
        N order;
        order.StyleType = c.style;
        order.Sequence = QString::fromLatin1(c.sequence);
        order.Amount = c.amount;
        order.Action = c.action;
        order.StartValue = QString::fromLatin1(c.start);
        order.LimitValue = QString::fromLatin1(c.limit);
        // Refers to order by reference, and the store may call it as late as in Save. order is
        // therefore declared before the store and lives until the end of the pass.
        const CSerialNumStore::Order byOrder = [&order](const QString& a, const QString& b) {
            return order.IsFurtherOn(a, b);
        };
        const QString file = c.file ? QString::fromLatin1(c.file) : QString();
        EXPECT_EQ(CSerialNumStore::Merged(file, QString::fromLatin1(c.ours), c.deliberate, byOrder),
                  QString::fromLatin1(c.written))
            << c.what;
        // The same through the file.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Tavelle.sns"));
        if (c.file)
            writeFile(path, CSerialNumStore::Encode({{QStringLiteral("C"), file}}));
        CSerialNumStore store;
        store.SetFilePath(path);
        // SetAt replaces the file's value in any case, while Offer brings the order along and wins
        // only where its value is further on.
        if (c.deliberate)
            store.SetAt(QStringLiteral("C"), QString::fromLatin1(c.ours));
        else
            store.Offer(QStringLiteral("C"), QString::fromLatin1(c.ours), byOrder);
        ASSERT_TRUE(store.Save());
        EXPECT_EQ(storedValue(path, QStringLiteral("C")), QString::fromLatin1(c.written)) << c.what;
    }
}

TEST(SerialNumberOrder, AnOfferWithoutOrderNeverReplacesTheFilesValue)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Tavelle.sns"));
    writeFile(path, CSerialNumStore::Encode({{QStringLiteral("Batch"), QStringLiteral("50")}}));
    CSerialNumStore imported;
    imported.SetAt(QStringLiteral("Batch"), QStringLiteral("3"));
    imported.SetAt(QStringLiteral("Lot"), QStringLiteral("9"));
    CSerialNumStore store;
    store.SetFilePath(path);
    // The store has not loaded the file, so it takes both values in and the clash with 50 comes up
    // only in Save. Without an order nothing tells whether 3 or 50 is further on, so 50 stays; Lot
    // is new to the file and is added.
    store.Merge(imported);
    ASSERT_TRUE(store.Save());
    EXPECT_EQ(storedValue(path, QStringLiteral("Batch")), QStringLiteral("50"));
    EXPECT_EQ(storedValue(path, QStringLiteral("Lot")), QStringLiteral("9"));
}

// ---- between programs ----------------------------------------------------------

QStringList readLog(const QString& path)
{
    // The log has one number to a line, and skipping empty parts drops the piece behind the last
    // line break.
    return QString::fromLatin1(readFile(path)).split(u'\n', Qt::SkipEmptyParts);
}

// Every number once.
void expectDistinct(const QStringList& numbers)
{
    QSet<QString> seen;
    // ADD_FAILURE does not end the loop, so each repeated number is reported and not just the
    // first.
    for (const QString& n : numbers) {
        if (seen.contains(n))
            ADD_FAILURE() << n.toStdString() << " printed twice";
        seen.insert(n);
    }
}

QString highest(const QStringList& numbers)
{
    // Compares as numbers, so 1000 is above 999, but returns the text with its padding. It suits
    // plain digits only, and an empty list gives an empty string.
    QString best;
    for (const QString& n : numbers)
        if (best.isEmpty() || n.toLongLong() > best.toLongLong())
            best = n;
    return best;
}

TEST(SerialNumbersBetweenPrograms, TwoProgramsPrintingAtOnceNeverShareANumber)
{
    QTemporaryDir dir;
    const QString store = dir.filePath(QStringLiteral("Tavelle.sns"));
    writeFile(store, CSerialNumStore::Encode({{QStringLiteral("Batch"), QStringLiteral("0001")}}));
    QProcess a, b;
    const QString logA = dir.filePath(QStringLiteral("a.log")),
                  logB = dir.filePath(QStringLiteral("b.log"));
    // Both programs are started before either is waited for, so that they work on the one store
    // file at the same time.
    a.start(QStringLiteral(SERIAL_PRINT_HELPER), {store, logA, QStringLiteral("2000"), "1"});
    b.start(QStringLiteral(SERIAL_PRINT_HELPER), {store, logB, QStringLiteral("2000"), "2"});
    for (QProcess* p : {&a, &b}) {
        // Gives up after 30 seconds, so two programs that block each other fail the test instead
        // of hanging it.
        ASSERT_TRUE(p->waitForFinished(30000));
        EXPECT_EQ(p->exitCode(), 0) << p->readAllStandardError().toStdString();
    }
    const QStringList printedA = readLog(logA), printedB = readLog(logB);
    // If one program had printed nothing, the check for distinct numbers would pass without any
    // sharing having taken place.
    ASSERT_FALSE(printedA.isEmpty());
    ASSERT_FALSE(printedB.isEmpty());
    const QStringList all = printedA + printedB;
    expectDistinct(all);
    // The store ends at the next number after the highest printed.
    QString next = highest(all);
    // Steps the printed text itself, 0009 to 0010 for example, so the padding is kept and the
    // result can be compared with the file as text.
    CIncNumber::IncrementOnce(next, CIncNumber::styleDecimal, QString());
    EXPECT_EQ(storedValue(store, QStringLiteral("Batch")), next);
}

TEST(SerialNumbersBetweenPrograms, AProgramKilledAtRandomNeverLeavesANumberToPrintAgain)
{
    QTemporaryDir dir;
    const QString store = dir.filePath(QStringLiteral("Tavelle.sns"));
    const QString log = dir.filePath(QStringLiteral("printed.log"));
    writeFile(store, CSerialNumStore::Encode({{QStringLiteral("Batch"), QStringLiteral("1")}}));
    // The seed fixes the delays before the kills, but not how far the helper has come by then.
    std::mt19937 random(89);
    for (int round = 0; round < 12; ++round) {
        QProcess p;
        // Each round goes on with the same store and the same log, so the final check finds a
        // number printed both before a kill and after it.
        p.start(QStringLiteral(SERIAL_PRINT_HELPER),
                {store, log, QStringLiteral("0"), QString::number(round)});
        ASSERT_TRUE(p.waitForStarted());
        // Killed while it prints: once its next number is out, at a random
        // moment within the next few data sets.
        const qint64 before = QFileInfo(log).size();
        QElapsedTimer waited;
        waited.start();
        // Asks a new QFileInfo on each pass because an existing one may return a cached size. The
        // loop ends after ten seconds if the log does not grow.
        while (QFileInfo(log).size() == before && waited.elapsed() < 10000)
            QThread::msleep(1);
        // Adds 0 to 59 milliseconds, so that the kill can fall between a take and its output as
        // well as elsewhere.
        QThread::msleep(random() % 60);
        p.kill(); // SIGKILL
        ASSERT_TRUE(p.waitForFinished(10000));
        // CrashExit shows that the helper was still running. Had it ended by itself, the round
        // would not have tested a kill.
        EXPECT_EQ(p.exitStatus(), QProcess::CrashExit);
    }
    QProcess last;
    // A last run that nobody stops must still get the lock and end with code 0, whatever state the
    // kills left behind.
    last.start(QStringLiteral(SERIAL_PRINT_HELPER), {store, log, QStringLiteral("200"), "99"});
    ASSERT_TRUE(last.waitForFinished(30000));
    EXPECT_EQ(last.exitCode(), 0) << last.readAllStandardError().toStdString();
    const QStringList printed = readLog(log);
    // Twelve killed rounds and the last run all write to this log, so twelve entries or fewer
    // would mean that some of them printed nothing.
    EXPECT_GT(printed.size(), 12);
    expectDistinct(printed);
}

// This program's own change of a counter not yet written (a reset on the
// Start Value page, or an offer) is what its next take takes, and only that
// take: the one after it reads the file again, so numbers another program
// took meanwhile, with a store of its own in this process or as a process of
// its own, are never taken twice.
TEST(SerialNumbersBetweenPrograms, APendingChangeIsTakenOnceAndThenTheFileCounts)
{
    // Reset is made with SetAt and counts as it is; Offer brings an order and has to be further on
    // than the file.
    enum Change
    {
        Reset,
        Offer
    };
    enum Other
    {
        OtherStore,
        OtherProcess
    };
    struct Case
    {
        const char* what;
        Change change;
        const char* file; // null: the file lacks the counter
        const char* ours;
        Other other;
        const char* first; // what the first take takes
    };
    // The two kinds differ when they lie behind the file at 50: a reset to 20 is taken, but an
    // offer of 40 gives way and 50 is taken.
    const Case cases[] = {
        {"a reset", Reset, "50", "100", OtherStore, "100"},
        {"a reset", Reset, "50", "100", OtherProcess, "100"},
        {"a reset back", Reset, "50", "20", OtherStore, "20"},
        {"an offer further on", Offer, "50", "100", OtherStore, "100"},
        {"an offer further on", Offer, "50", "100", OtherProcess, "100"},
        {"an offer of a counter the file lacks", Offer, nullptr, "100", OtherStore, "100"},
        {"an offer behind the file", Offer, "50", "40", OtherStore, "50"},
    };
    // Take passes the number it takes and stores the result for the next one: after 100 the file
    // holds 101.
    const CSerialNumStore::Next plusOne = [](const QString& taken) {
        return QString::number(taken.toLongLong() + 1);
    };
    const CSerialNumStore::Order numeric = [](const QString& a, const QString& b) {
        return a.toLongLong() > b.toLongLong();
    };
    const QString name = QStringLiteral("Batch");
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.what << (c.other == OtherStore ? ", a store" : ", a process"));
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Tavelle.sns"));
        if (c.file)
            writeFile(path, CSerialNumStore::Encode({{name, QString::fromLatin1(c.file)}}));
        // The store is not loaded, so all it knows before its first take is the pending change.
        CSerialNumStore ours;
        ours.SetFilePath(path);
        if (c.change == Reset)
            ours.SetAt(name, QString::fromLatin1(c.ours));
        else
            ours.Offer(name, QString::fromLatin1(c.ours), numeric);
        QString taken, left;
        ASSERT_TRUE(ours.Take(name, QStringLiteral("1"), plusOne, &taken, &left));
        EXPECT_EQ(taken, QString::fromLatin1(c.first));
        EXPECT_EQ(storedValue(path, name), left);

        // The other program takes the numbers after it.
        QStringList printed{taken};
        // Adding 5 takes five numbers in one call. If the first take was 100, the other store
        // takes 101 to 105 and leaves 106.
        if (c.other == OtherStore) {
            CSerialNumStore other;
            other.SetFilePath(path);
            QString theirs, theirLeft;
            ASSERT_TRUE(other.Take(
                name, QStringLiteral("1"),
                [](const QString& t) { return QString::number(t.toLongLong() + 5); }, &theirs,
                &theirLeft));
            EXPECT_EQ(theirs, left);
            // Take returns only the first number of the range, so all five are listed here for the
            // check on duplicates.
            for (int i = 0; i < 5; ++i)
                printed << QString::number(theirs.toLongLong() + i);
        } else {
            const QString log = dir.filePath(QStringLiteral("other.log"));
            QProcess other;
            other.start(QStringLiteral(SERIAL_PRINT_HELPER), {path, log, QStringLiteral("1"), "7"});
            ASSERT_TRUE(other.waitForFinished(30000));
            ASSERT_EQ(other.exitCode(), 0) << other.readAllStandardError().toStdString();
            const QStringList theirs = readLog(log);
            ASSERT_FALSE(theirs.isEmpty());
            // The helper's first number must be the one our take left in the file, which shows
            // that the change was really written and not just kept in memory.
            EXPECT_EQ(theirs.front(), left);
            printed += theirs;
        }

        // The next take is the file's.
        const QString next = storedValue(path, name);
        // A change that stayed pending would be taken a second time here, for example 100 again
        // instead of 106.
        ASSERT_TRUE(ours.Take(name, QStringLiteral("1"), plusOne, &taken, &left));
        EXPECT_EQ(taken, next);
        printed << taken;
        expectDistinct(printed);
    }
}

// ---- record and template ---------------------------------------------------

std::unique_ptr<CIncNumber> load(const QByteArray& bytes, int version)
{
    // The version reaches Serialize through this global, so it is set before the load. It keeps
    // its value afterwards, and a later store() runs under it.
    theFileVersion = version;
    QBuffer b;
    b.setData(bytes);
    b.open(QIODevice::ReadOnly);
    auto n = std::make_unique<CIncNumber>();
    platform::Archive ar(&b, platform::Archive::Load);
    n->Serialize(ar);
    // The record must be read to its last byte; anything left over means that reader and layout do
    // not agree.
    EXPECT_TRUE(ar.atEnd());
    return n;
}

QByteArray store(CIncNumber& n)
{
    QByteArray bytes;
    QBuffer b(&bytes);
    b.open(QIODevice::WriteOnly);
    {
        platform::Archive ar(&b, platform::Archive::Store);
        n.Serialize(ar);
        // Buffered data has to reach the byte array before it is returned, so the archive is
        // flushed and closed inside this block.
        ar.Flush();
    }
    return bytes;
}

TEST(IncNumberRecord, SourceCodesMoveByVersionAndRoundTrip)
{
    struct Case
    {
        const char* file;
        int version;
        int start;
        int limit;
    };
    // The same bytes give other sources in other versions: record_9_10.bin loads as 10 and 11 at
    // 350 but as 9 and 10 at 609. record_8_9.bin gives 10 and 11 at 329, and 8 and 10 at 350. The
    // remaining fields must not depend on the version.
    const Case cases[] = {
        {"record_8_9.bin", 329, 10, 11}, {"record_9_10.bin", 350, 10, 11},
        {"record_8_9.bin", 350, 8, 10},  {"record_11_10.bin", 400, 11, 10},
        {"record_9_10.bin", 609, 9, 10},
    };
    for (const Case& c : cases) {
        const QByteArray bytes = readFixture(QString::fromLatin1(c.file));
        auto n = load(bytes, c.version);
        EXPECT_EQ(n->StartSource, c.start) << c.file << " v" << c.version;
        EXPECT_EQ(n->LimitSource, c.limit) << c.file << " v" << c.version;
        EXPECT_EQ(n->Name, QStringLiteral("Counter"));
        EXPECT_EQ(n->EntryIndex, 3);
        EXPECT_EQ(n->StartValue, QStringLiteral("0001"));
        EXPECT_EQ(n->Amount, -2);
        EXPECT_EQ(n->Sequence, QStringLiteral("ABC"));
        EXPECT_EQ(n->LimitValue, QStringLiteral("0050"));
    }
    // A record loaded at 609 has to come out byte for byte the same when it is stored again.
    auto current = load(readFixture(QStringLiteral("record_11_10.bin")), 609);
    EXPECT_EQ(store(*current), readFixture(QStringLiteral("record_11_10.bin")));
}

TEST(IncNumberRecord, DefaultsAndTemplateBlock)
{
    CIncNumber d;
    EXPECT_EQ(d.GetKind(), 12);
    EXPECT_EQ(d.GetKindName(), QStringLiteral("Incrementing Number"));
    EXPECT_EQ(d.StartValue, QStringLiteral("1"));
    EXPECT_EQ(d.LimitValue, QStringLiteral("999"));
    EXPECT_EQ(d.Amount, 1);
    EXPECT_EQ(d.Frequency, 1);
    // A number has no value to show until a print run has begun.
    EXPECT_TRUE(d.GetValue().isEmpty());
    EXPECT_EQ(CIncNumber::StyleName(4), QStringLiteral("Custom"));
    EXPECT_EQ(CIncNumber::LimitActionName(2), QStringLiteral("Restart At Limit"));

    CIncNumber n;
    n.Name = QStringLiteral("Counter");
    n.Prompt = QStringLiteral("Count prompt");
    n.EntryIndex = 3;
    n.StartSource = 11;
    // This name, the prompt and the sequence hold an ampersand, angle brackets and a quote, so the
    // comparison with the fixture also covers how such characters are written.
    n.StartName = QStringLiteral("A&B");
    n.StartPrompt = QStringLiteral("<p>");
    n.StartValue = QStringLiteral("0001");
    n.Amount = -2;
    n.Frequency = 3;
    n.StyleType = CIncNumber::styleCustom;
    n.Sequence = QStringLiteral("A\"C");
    n.Action = CIncNumber::limitRestart;
    n.LimitSource = 1;
    n.LimitName = QStringLiteral("limit");
    n.LimitValue = QStringLiteral("0050");
    TemplateWriter out;
    n.WriteTemplate(out);
    EXPECT_EQ(out.bytes(), readFixture(QStringLiteral("template.txt")));

    QList<int> codes;
    QStringList names;
    EXPECT_EQ(n.GetSources(codes, names), 2);
    // The start source comes first and the limit source second, and both lists follow that order.
    EXPECT_EQ(codes, (QList<int>{11, 1}));
    // The target is found by code and name together: 1 with "limit" fits the limit source, so 77
    // becomes the limit value.
    n.SetSourceValue(QStringLiteral("77"), 1, QStringLiteral("limit"), 0);
    EXPECT_EQ(n.LimitValue, QStringLiteral("77"));
    // The code fits the start source, but the name differs in letter case, so the value is not
    // taken and 0001 stays.
    n.SetSourceValue(QStringLiteral("5"), 11, QStringLiteral("a&b"), 0);
    EXPECT_EQ(n.StartValue, QStringLiteral("0001"));
}

// ---- the store -------------------------------------------------------------

TEST(SerialNumStore, EmptyStoreDeletesTheFileAndTwoStoresKeepBoth)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Tavelle.sns"));
    CSerialNumStore a, b;
    a.SetFilePath(path);
    b.SetFilePath(path);
    // Neither store loads the file. Each save must merge its own change with what is on disk: 1
    // for A, then 2 for B beside it, then 3 for A with B still there.
    a.SetAt(QStringLiteral("A"), QStringLiteral("1"));
    ASSERT_TRUE(a.Save());
    b.SetAt(QStringLiteral("B"), QStringLiteral("2"));
    ASSERT_TRUE(b.Save());
    a.SetAt(QStringLiteral("A"), QStringLiteral("3"));
    ASSERT_TRUE(a.Save());
    CSerialNumStore check;
    check.SetFilePath(path);
    ASSERT_TRUE(check.Load());
    EXPECT_EQ(check.Value(QStringLiteral("A")), QStringLiteral("3"));
    EXPECT_EQ(check.Value(QStringLiteral("B")), QStringLiteral("2"));

    QFile::remove(path);
    CSerialNumStore empty;
    empty.SetFilePath(path);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The file exists but holds no counters, which is not the same case as a missing file.
    f.write(CSerialNumStore::Encode({}));
    f.close();
    // With no counter in memory or on disk there is nothing to keep, so Save succeeds by removing
    // the file.
    ASSERT_TRUE(empty.Save());
    EXPECT_FALSE(QFile::exists(path));
}

TEST(SerialNumStore, DamagedFileIsReportedAndNeverOverwritten)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Tavelle.sns"));
    QFile::copy(fixture(QStringLiteral("incnum/damaged.sns")), path);
    const QByteArray before = readFile(path);
    MessageCapture messages;
    CSerialNumStore s;
    s.SetFilePath(path);
    // Load reports the damage with one message and returns false, but keeps the counters it could
    // read, such as Batch.
    EXPECT_FALSE(s.Load());
    EXPECT_EQ(s.Value(QStringLiteral("Batch")), QStringLiteral("7"));
    EXPECT_EQ(messages.messages.size(), 1);
    s.SetAt(QStringLiteral("Lot"), QStringLiteral("13"));
    // Saving Lot would need the rest of the file to be carried over, and that cannot be read. Save
    // refuses with a second message and leaves every byte as it was.
    EXPECT_FALSE(s.Save());
    EXPECT_EQ(readFile(path), before);
    EXPECT_EQ(messages.messages.size(), 2);
}

TEST(SerialNumStore, LoadFromAFolderReadsTheFileOfTheSameName)
{
    QTemporaryDir dir;
    QDir(dir.path()).mkdir(QStringLiteral("import"));
    QFile::copy(fixture(QStringLiteral("incnum/batch.sns")),
                dir.filePath(QStringLiteral("import/Tavelle.sns")));
    CSerialNumStore s;
    s.SetFilePath(dir.filePath(QStringLiteral("Tavelle.sns")));
    // The file does not exist yet. That is no error: Load succeeds and the store stays empty.
    ASSERT_TRUE(s.Load());
    EXPECT_TRUE(s.IsEmpty());
    // Given a folder, Load looks there for the file name of its own path, which is why the fixture
    // was copied under that name and not its own.
    ASSERT_TRUE(s.Load(dir.filePath(QStringLiteral("import"))));
    EXPECT_EQ(s.Value(QStringLiteral("Batch")), QStringLiteral("0044"));
}

} // namespace

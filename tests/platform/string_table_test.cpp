/*
 * Checks the text tables shipped with the programs, both their form and some of their wording. A
 * parameterized test runs over both files: it lets StringTable::parse read the data, then walks
 * the raw lines itself and compares the two results. The raw walk is needed because a hash keyed
 * by id cannot show duplicates or order. Two further tests pin single texts, one for each table.
 */
#include "platform/messages.h"

#include <QFile>
#include <QSet>

#include <gtest/gtest.h>

using platform::StringTable;

namespace {

// Describes one table for the parameterized test. A new table needs an entry of this kind in the
// instantiation below and a test name of its own there.
struct TableFile
{
    const char* name;
    int lowest;  // ids outside [lowest, highest] are refused,
    int highest; // except the few listed in `extra`
    QList<int> extra;
};

// GoogleTest finds this through the namespace of its argument, so it has to stay in the same one
// as TableFile. Without it a failure would show the parameter as raw bytes.
void PrintTo(const TableFile& table, std::ostream* os)
{
    *os << table.name;
}

// A file that cannot be opened is recorded as a failure and gives an empty array, so the caller
// still runs on.
QByteArray readTable(const char* name)
{
    QFile f(QStringLiteral(TAVELLE_RESOURCES "/strings/") + QLatin1String(name));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
    return f.readAll();
}

class StringTableFile : public testing::TestWithParam<TableFile>
{
};

} // namespace

// Every line is a comment or "id<TAB>text"; ids are unique, ascending and in
// the program's range, and every text is non-empty.
TEST_P(StringTableFile, ParsesWithUniqueSortedIdsInRange)
{
    const TableFile& table = GetParam();
    const QByteArray data = readTable(table.name);
    QHash<int, QString> texts;
    QString error;
    ASSERT_TRUE(StringTable::parse(data, &texts, &error)) << qPrintable(error);

    QSet<int> seen;
    // Starting from 0 means the first id must be positive.
    int previous = 0;
    int lineNo = 0;
    for (const QByteArray& line : data.split('\n')) {
        ++lineNo;
        // The line break at the end of the file leaves an empty last piece after the split, which
        // is skipped here too.
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        // With Windows line ends the carriage return would become the last character of each text.
        ASSERT_FALSE(line.endsWith('\r')) << table.name << ':' << lineNo;
        const int tab = line.indexOf('\t');
        // Refuses both a line without a tab, where the index is -1, and one with nothing before
        // the tab, where it is 0.
        ASSERT_GT(tab, 0) << table.name << ':' << lineNo;
        bool ok = false;
        const int id = line.left(tab).toInt(&ok);
        ASSERT_TRUE(ok) << table.name << ':' << lineNo;
        EXPECT_TRUE((id >= table.lowest && id <= table.highest) || table.extra.contains(id))
            << table.name << ':' << lineNo << " id " << id;
        // The check for ascending order below also fails on a repeated id, but this one says
        // plainly that it is a duplicate, even when the two lines are far apart.
        EXPECT_FALSE(seen.contains(id)) << table.name << ": duplicate id " << id;
        EXPECT_GT(id, previous) << table.name << ':' << lineNo << " not in ascending order";
        EXPECT_FALSE(texts.value(id).isEmpty()) << table.name << ": empty text for " << id;
        seen.insert(id);
        previous = id;
    }
    // Each id seen must have an entry, so equal counts mean that the parser took no id which the
    // walk did not see.
    EXPECT_EQ(seen.size(), texts.size());
}

INSTANTIATE_TEST_SUITE_P(Resources, StringTableFile,
                         // 63000..63266 are the programs' messages; texts added
                         // for faults mended here follow from 63300; 32807 is
                         // the print station's Print button, 32773 and 328xx
                         // the record navigator's buttons, 1350..1353 the
                         // Select page's buttons.
                         testing::Values(TableFile{"tavelle.txt",
                                                   63000,
                                                   63999,
                                                   {1350, 1351, 1352, 1353, 32773, 32807, 32830,
                                                    32831, 32832, 32833, 32875, 32879, 32880}},
                                         TableFile{"gatrix.txt", 63000, 63999, {101, 102}}),
                         [](const testing::TestParamInfo<TableFile>& info) {
                             // Test names may hold only letters, digits and underscores, so the
                             // file names cannot serve. They must also be unique, so a third table
                             // needs a branch of its own.
                             return info.index == 0 ? std::string("Tavelle")
                                                    : std::string("Gatrix");
                         });

// The parameterized tests run as Resources/StringTableFile, so these plain tests form a suite
// apart although they share the name.
TEST(StringTableFile, KnownTextsOfTheLabelPrograms)
{
    QHash<int, QString> t;
    ASSERT_TRUE(StringTable::parse(readTable("tavelle.txt"), &t));
    EXPECT_EQ(t.value(63000), QStringLiteral("Insufficient memory"));
    EXPECT_EQ(t.value(63055), QStringLiteral("Unexpected file format"));
    EXPECT_EQ(t.value(63004), QStringLiteral("Unsupported picture format %1"));
    EXPECT_EQ(t.value(63160), QStringLiteral("Invalid password."));
    EXPECT_EQ(t.value(63161), QStringLiteral("You do not have access rights to this application. "
                                             "Please contact your Tavelle manager."));
    // Escapes: line breaks and embedded double quotes.
    EXPECT_EQ(t.value(63150),
              QStringLiteral("Invalid script name.\nAlphanumeric plus underscore only."));
    // The table keeps %1 and %2 as they are; filling them in is left to whoever shows the text.
    EXPECT_EQ(t.value(63052), QStringLiteral("No records found where \"%1\" starts with \"%2\""));
    EXPECT_EQ(t.value(63176), QStringLiteral("Enter print data\nData Entry"));
}

TEST(StringTableFile, TheAdministrationProgramHasItsOwnTexts)
{
    QHash<int, QString> t;
    ASSERT_TRUE(StringTable::parse(readTable("gatrix.txt"), &t));
    EXPECT_EQ(t.value(102), QStringLiteral("%1 Administrator"));
    // Id 63004 is "Unsupported picture format %1" in the other table. The same number means
    // different things in the two programs, so their tables must not be merged.
    EXPECT_EQ(t.value(63004), QStringLiteral("All"));
    EXPECT_EQ(t.value(63007), QStringLiteral("Manager"));
    EXPECT_EQ(t.value(63014), QStringLiteral("Invalid password."));
}

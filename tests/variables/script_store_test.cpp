/*
 * Checks how a store of named scripts is loaded from a file, changed in memory and saved again.
 * Tests call Load with a path, change entries with SetAt or RemoveKey, and then compare the file
 * after Save with fixtures or with what a second store reads. Save brings a store's own changes
 * into the file as it is now, keeps changes pending when it fails, and refuses to write after a
 * damaged load.
 */
#include "variables/script_store.h"

#include "platform/atomic_file.h"
#include "platform/codepage.h"
#include "support/message_capture.h"
#include "support/test_support.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <ostream>

using testing_support::fixture;
using testing_support::makeFolder;
using testing_support::writeFile;

namespace {

using testing_support::readFile;

QByteArray readFixture(const char* name)
{
    return testing_support::readFixture(QStringLiteral("scripts/") + QLatin1String(name));
}

QString storePath(const char* folder)
{
    return makeFolder(QLatin1String(folder)) + QStringLiteral("/Tavelle.mss");
}

class ScriptStoreTest : public ::testing::Test
{
protected:
    void SetUp() override { platform::CodePage::setName(QStringLiteral("windows-1252")); }
    // The hook is set through a static function and not on a store, so one left behind would also
    // make saves in later tests fail.
    void TearDown() override { platform::AtomicFile::SetFailureHookForTesting({}); }
};

TEST_F(ScriptStoreTest, OneScriptIsTheDocumentedBytes)
{
    const QString path = storePath("one");
    CScriptStore store;
    store.Load(path);
    store.SetAt(QStringLiteral("A"), QStringLiteral("RETURN 1"));
    ASSERT_TRUE(store.Save());
    EXPECT_EQ(readFile(path), readFixture("store_a.mss"));
    // The bytes are spelled out here as well, so that renewing the fixture cannot hide a change in
    // what WriteMap produces.
    EXPECT_EQ(CScriptStore::WriteMap(store.Map()),
              QByteArray::fromHex("01 00 01 41 08 52 45 54 55 52 4E 20 31"));
}

TEST_F(ScriptStoreTest, ReadsFixtures)
{
    CScriptStore store;
    const QString path = storePath("two");
    writeFile(path, readFixture("store_two.mss"));
    MessageCapture messages;
    store.Load(path);
    EXPECT_TRUE(messages.empty());
    EXPECT_FALSE(store.LoadFailed());
    EXPECT_EQ(store.Text(QStringLiteral("PREIS_Ä")), QStringLiteral("RETURN PRICE * 2"));
    EXPECT_EQ(store.Text(QStringLiteral("TOTAL")),
              QStringLiteral("X = 1\r\nRETURN STR$(X) + \"€\""));

    QMap<QString, QString> map;
    ASSERT_TRUE(CScriptStore::ReadMap(readFixture("store_long.mss"), map));
    // With 309 characters, this text is longer than a single byte can count.
    EXPECT_EQ(map.value(QStringLiteral("LONG")).size(), 7 + 2 + 300);
    // What we write reads back as written.
    QMap<QString, QString> again;
    ASSERT_TRUE(CScriptStore::ReadMap(CScriptStore::WriteMap(store.Map()), again));
    EXPECT_EQ(again, store.Map());
}

TEST_F(ScriptStoreTest, DamagedFileKeepsWhatWasReadAndIsNeverOverwritten)
{
    for (const char* name :
         {"store_truncated.mss", "store_trailing.mss", "store_count_too_large.mss"}) {
        SCOPED_TRACE(name);
        const QString path = storePath(name);
        const QByteArray damaged = readFixture(name);
        writeFile(path, damaged);
        CScriptStore store;
        MessageCapture messages;
        store.Load(path);
        EXPECT_TRUE(store.LoadFailed());
        EXPECT_EQ(messages.ids(), QList<int>{63055});
        // Gives the store a change to write, so that the refused Save comes from the failed load
        // and not from having nothing to do.
        store.SetAt(QStringLiteral("NEW"), QStringLiteral("RETURN 2"));
        EXPECT_FALSE(store.Save());
        EXPECT_EQ(readFile(path), damaged);
    }
    // The pairs before the damage stay.
    CScriptStore store;
    const QString path = storePath("trunc2");
    writeFile(path, readFixture("store_truncated.mss"));
    MessageCapture messages;
    store.Load(path);
    EXPECT_EQ(store.Names(), QStringList{QStringLiteral("PREIS_Ä")});
}

TEST_F(ScriptStoreTest, MissingFileIsEmptyAndEmptyStoreDeletesTheFile)
{
    const QString path = storePath("empty");
    CScriptStore store;
    MessageCapture messages;
    store.Load(path);
    EXPECT_TRUE(store.IsEmpty());
    EXPECT_TRUE(messages.empty());
    store.SetAt(QStringLiteral("A"), QStringLiteral("RETURN 1"));
    ASSERT_TRUE(store.Save());
    ASSERT_TRUE(QFileInfo::exists(path));
    // This was the only entry, so the next Save removes the file instead of writing an empty one.
    EXPECT_TRUE(store.RemoveKey(QStringLiteral("A")));
    ASSERT_TRUE(store.Save());
    EXPECT_FALSE(QFileInfo::exists(path));
}

TEST_F(ScriptStoreTest, TwoProgramsSavingDifferentScriptsBothLand)
{
    const QString path = storePath("shared");
    writeFile(path, readFixture("store_two.mss"));
    CScriptStore first, second;
    first.Load(path);
    second.Load(path);
    first.SetAt(QStringLiteral("ONE"), QStringLiteral("RETURN 1"));
    second.SetAt(QStringLiteral("TWO"), QStringLiteral("RETURN 2"));
    second.RemoveKey(QStringLiteral("TOTAL"));
    ASSERT_TRUE(first.Save());
    // The file now holds ONE, PREIS_Ä and TOTAL from the first save. The second store adds TWO and
    // removes TOTAL there; if it wrote just its own entries, ONE would be lost.
    ASSERT_TRUE(second.Save());

    CScriptStore reread;
    reread.Load(path);
    EXPECT_EQ(reread.Names(), (QStringList{QStringLiteral("ONE"), QStringLiteral("PREIS_Ä"),
                                           QStringLiteral("TWO")}));
    // The second program now also knows the first one's script.
    EXPECT_TRUE(second.Contains(QStringLiteral("ONE")));
    // Saving again without changes removes nothing another program added.
    first.SetAt(QStringLiteral("ONE"), QStringLiteral("RETURN 11"));
    // The first store loaded TOTAL at the start and did not know TWO then. Saving its new text for
    // ONE must neither bring TOTAL back nor drop TWO.
    ASSERT_TRUE(first.Save());
    reread.Load(path);
    EXPECT_EQ(reread.Text(QStringLiteral("ONE")), QStringLiteral("RETURN 11"));
    EXPECT_TRUE(reread.Contains(QStringLiteral("TWO")));
    EXPECT_FALSE(reread.Contains(QStringLiteral("TOTAL")));
}

TEST_F(ScriptStoreTest, FailedSaveKeepsTheOldFile)
{
    const QString path = storePath("fail");
    writeFile(path, readFixture("store_a.mss"));
    CScriptStore store;
    store.Load(path);
    store.SetAt(QStringLiteral("B"), QStringLiteral("RETURN 2"));
    for (const char* step : {"write", "flush", "sync", "rename"}) {
        SCOPED_TRACE(step);
        // The hook returns false for the step under test and true for the others, so the save
        // fails at exactly that step. Whichever it is, the old file has to stay whole and one
        // message has to appear.
        platform::AtomicFile::SetFailureHookForTesting(
            [step](const char* s, int) { return qstrcmp(s, step) != 0; });
        MessageCapture messages;
        EXPECT_FALSE(store.Save());
        EXPECT_EQ(messages.messages.size(), 1);
        EXPECT_EQ(readFile(path), readFixture("store_a.mss"));
    }
    platform::AtomicFile::SetFailureHookForTesting({});
    // The change is still pending and lands on the next save.
    ASSERT_TRUE(store.Save());
    CScriptStore reread;
    reread.Load(path);
    EXPECT_EQ(reread.GetCount(), 2);
}

TEST_F(ScriptStoreTest, ScriptNames)
{
    // A letter must come first; digits and underscores may follow, and letters beyond ASCII count
    // if the code page has them.
    for (const char* good : {"A", "MY_SCRIPT2", "PREIS_Ä", "é1"})
        EXPECT_TRUE(IsValidScriptName(QString::fromUtf8(good))) << good;
    // The last two fail for different reasons: € is in windows-1252 but is no letter, while Ж is a
    // letter that windows-1252 lacks.
    for (const char* bad : {"", "9ABC", "MY SCRIPT", "_A", "A-B", "A€", "AЖ"})
        EXPECT_FALSE(IsValidScriptName(QString::fromUtf8(bad))) << bad;
}

} // namespace

// Profiles write their file only through one atomic write of the file as it
// is then, with the profile's own changes on top.
#include "platform/admin_store.h"
#include "platform/atomic_file.h"
#include "platform/profile.h"
#include "support/message_capture.h"
#include "support/test_support.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using platform::Profile;

namespace {

// A file that cannot be opened gives the same empty array as an empty file, so two failed reads
// compare equal. A comparison proves something only when the file is known to hold text.
QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST(StagedProfile, ChangesReachTheFileOnlyOnSync)
{
    const QString path =
        testing_support::makeFolder(QStringLiteral("staged")) + QStringLiteral("/a.conf");
    {
        Profile direct(path);
        direct.writeInt(QStringLiteral("S"), QStringLiteral("kept"), 5);
        ASSERT_TRUE(direct.sync());
    }
    const QByteArray before = bytesOf(path);
    {
        // A second profile on the same path sees the 5 already in the file. Its own change lives
        // in memory, and leaving the scope without sync() discards it.
        Profile staged(path, Profile::Mode::Staged);
        EXPECT_EQ(staged.path(), path);
        EXPECT_EQ(staged.readInt(QStringLiteral("S"), QStringLiteral("kept"), 0), 5);
        staged.writeInt(QStringLiteral("S"), QStringLiteral("new"), 6);
    } // dropped without sync: the file is untouched
    EXPECT_EQ(bytesOf(path), before);

    Profile staged(path, Profile::Mode::Staged);
    staged.writeInt(QStringLiteral("S"), QStringLiteral("new"), 6);
    // The same change is made again, this time with sync(). The stored 5 has to survive beside the
    // new 6, since the write adds to what the file holds rather than replacing it.
    ASSERT_TRUE(staged.sync()) << staged.errorString().toStdString();
    Profile reread(path);
    EXPECT_EQ(reread.readInt(QStringLiteral("S"), QStringLiteral("kept"), 0), 5);
    EXPECT_EQ(reread.readInt(QStringLiteral("S"), QStringLiteral("new"), 0), 6);
}

TEST(StagedProfile, AFailedWriteIsReportedAndLeavesTheFileAsItWas)
{
    const QString path =
        testing_support::makeFolder(QStringLiteral("staged_fail")) + QStringLiteral("/a.conf");
    // The first store puts a real file in place, so there is something that a failed write could
    // damage.
    platform::AdminStore first(path);
    first.setAccessFlag(1);
    ASSERT_TRUE(first.sync());
    const QByteArray before = bytesOf(path);

    // The hook is asked about each step by name, and returning false makes that step fail. Only
    // "rename" fails here, so the write gets as far as replacing the file and stops there. The
    // std::string is needed to compare the text and not the pointers.
    platform::AtomicFile::SetFailureHookForTesting(
        [](const char* step, int) { return std::string(step) != "rename"; });
    platform::AdminStore store(path);
    // The flag has to differ from the stored 1. An unchanged value needs no write, so sync() would
    // succeed without reaching the hook.
    store.setAccessFlag(0);
    EXPECT_FALSE(store.sync());
    // The hook is static and outlives this test, so it is cleared before anything else writes. The
    // check above it is an EXPECT, which lets the test go on to this line even when it fails.
    platform::AtomicFile::SetFailureHookForTesting({});
    EXPECT_FALSE(store.errorString().isEmpty());
    EXPECT_EQ(bytesOf(path), before);
}

TEST(DirectProfile, ChangesOfTwoProfilesOnOneFileAreBothKept)
{
    const QString path =
        testing_support::makeFolder(QStringLiteral("direct_two")) + QStringLiteral("/a.conf");
    {
        // The outer profile opens the path before the inner value exists and is dropped last. If
        // it wrote back only what it knew at the start, inner=2 would be lost.
        Profile outer(path);
        outer.writeInt(QStringLiteral("S"), QStringLiteral("outer"), 1);
        {
            Profile inner(path);
            inner.writeInt(QStringLiteral("S"), QStringLiteral("inner"), 2);
            // Removing a name that was not there must not disturb the write of the other change.
            inner.remove(QStringLiteral("S"), QStringLiteral("gone"));
        } // dropped: written back
        EXPECT_EQ(Profile(path).readInt(QStringLiteral("S"), QStringLiteral("inner"), 0), 2);
    }
    Profile reread(path);
    EXPECT_EQ(reread.readInt(QStringLiteral("S"), QStringLiteral("outer"), 0), 1);
    EXPECT_EQ(reread.readInt(QStringLiteral("S"), QStringLiteral("inner"), 0), 2);
}

TEST(DirectProfile, WritesGoThroughTheAtomicWriter)
{
    const QString path =
        testing_support::makeFolder(QStringLiteral("direct_fail")) + QStringLiteral("/a.conf");
    {
        Profile first(path);
        first.writeInt(QStringLiteral("S"), QStringLiteral("v"), 1);
    }
    const QByteArray before = bytesOf(path);
    // Guards the later comparison: bytesOf() also returns nothing on failure, and two empty
    // results would match.
    ASSERT_FALSE(before.isEmpty());
    platform::AtomicFile::SetFailureHookForTesting(
        [](const char* step, int) { return std::string(step) != "rename"; });
    Profile profile(path);
    profile.writeInt(QStringLiteral("S"), QStringLiteral("v"), 2);
    EXPECT_FALSE(profile.sync());
    // Cleared here so that the second sync() below can get through.
    platform::AtomicFile::SetFailureHookForTesting({});
    EXPECT_FALSE(profile.errorString().isEmpty());
    EXPECT_EQ(bytesOf(path), before);
    ASSERT_TRUE(profile.sync()); // the change is still pending and lands now
    EXPECT_EQ(Profile(path).readInt(QStringLiteral("S"), QStringLiteral("v"), 0), 2);
}

TEST(DirectProfile, APreferenceThatCannotBeSavedIsShownOnce)
{
    const QString path =
        testing_support::makeFolder(QStringLiteral("direct_unsaved")) + QStringLiteral("/a.conf");
    MessageCapture messages;
    platform::AtomicFile::SetFailureHookForTesting(
        [](const char* step, int) { return std::string(step) != "rename"; });
    // Three separate profiles fail on the same path, and a single message is expected. What has
    // already been shown must therefore be remembered outside the profile object.
    for (int value : {1, 2, 3}) {
        Profile profile(path);
        profile.writeInt(QStringLiteral("S"), QStringLiteral("v"), value);
    } // each dropped with its change unsaved
    platform::AtomicFile::SetFailureHookForTesting({});
    // An ASSERT, because first() below needs a list that is not empty.
    ASSERT_EQ(messages.messages.size(), 1);
    EXPECT_TRUE(messages.messages.first().text.startsWith(
        QStringLiteral("Unable to save your preferences to %1.\n\n").arg(path)))
        << messages.messages.first().text.toStdString();
    EXPECT_FALSE(QFileInfo::exists(path));
}

TEST(DirectProfile, AStoreThatCannotBeReadIsNeverWrittenOver)
{
    // A folder where the file should be: it exists but cannot be read as a file.
    const QString path = testing_support::makeFolder(QStringLiteral("direct_unreadable/a.conf"));
    // The error is already set by the constructor, before any value is read or written.
    Profile profile(path);
    EXPECT_FALSE(profile.errorString().isEmpty());
    profile.writeInt(QStringLiteral("S"), QStringLiteral("v"), 2);
    EXPECT_FALSE(profile.sync());
    EXPECT_TRUE(QFileInfo(path).isDir());
}

TEST(DirectProfile, AProfileThatOnlyReadsWritesNothing)
{
    const QString path =
        testing_support::makeFolder(QStringLiteral("direct_read")) + QStringLiteral("/a.conf");
    {
        Profile p(path);
        // The default is handed back without being stored, so there is nothing pending. sync()
        // then succeeds with no write, and dropping the profile does not create the file either.
        EXPECT_EQ(p.readInt(QStringLiteral("S"), QStringLiteral("v"), 7), 7);
        EXPECT_TRUE(p.sync());
    }
    EXPECT_FALSE(QFile::exists(path));
}

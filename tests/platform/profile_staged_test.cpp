// A staged profile: changes reach the file only through one atomic write.
#include "platform/admin_store.h"
#include "platform/atomic_file.h"
#include "platform/profile.h"
#include "support/test_support.h"

#include <QFile>

#include <gtest/gtest.h>

using platform::Profile;

namespace {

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
        Profile staged(path, Profile::Mode::Staged);
        EXPECT_EQ(staged.path(), path);
        EXPECT_EQ(staged.readInt(QStringLiteral("S"), QStringLiteral("kept"), 0), 5);
        staged.writeInt(QStringLiteral("S"), QStringLiteral("new"), 6);
    } // dropped without sync: the file is untouched
    EXPECT_EQ(bytesOf(path), before);

    Profile staged(path, Profile::Mode::Staged);
    staged.writeInt(QStringLiteral("S"), QStringLiteral("new"), 6);
    ASSERT_TRUE(staged.sync()) << staged.errorString().toStdString();
    Profile reread(path);
    EXPECT_EQ(reread.readInt(QStringLiteral("S"), QStringLiteral("kept"), 0), 5);
    EXPECT_EQ(reread.readInt(QStringLiteral("S"), QStringLiteral("new"), 0), 6);
}

TEST(StagedProfile, AFailedWriteIsReportedAndLeavesTheFileAsItWas)
{
    const QString path =
        testing_support::makeFolder(QStringLiteral("staged_fail")) + QStringLiteral("/a.conf");
    platform::AdminStore first(path);
    first.setAccessFlag(1);
    ASSERT_TRUE(first.sync());
    const QByteArray before = bytesOf(path);

    platform::AtomicFile::SetFailureHookForTesting(
        [](const char* step, int) { return std::string(step) != "rename"; });
    platform::AdminStore store(path);
    store.setAccessFlag(0);
    EXPECT_FALSE(store.sync());
    platform::AtomicFile::SetFailureHookForTesting({});
    EXPECT_FALSE(store.errorString().isEmpty());
    EXPECT_EQ(bytesOf(path), before);
}

#include "platform/atomic_file.h"

#include "support/full_disk.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstring>

namespace {

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

QStringList folderEntries(const QString& dir)
{
    return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

struct HookGuard
{
    ~HookGuard() { platform::AtomicFile::SetFailureHookForTesting({}); }
};

} // namespace

TEST(AtomicFile, ReplacesTheFileWhole)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("a.lab");
    ASSERT_TRUE(platform::WriteFileAtomically(path, "old contents"));
    const QByteArray big(200000, 'x');
    QString error;
    ASSERT_TRUE(platform::WriteFileAtomically(path, big, &error)) << error.toStdString();
    EXPECT_EQ(readAll(path), big);
    EXPECT_EQ(folderEntries(dir.path()), QStringList{"a.lab"});
}

// Each failing step leaves the old file byte-identical and no temporary file behind.
TEST(AtomicFile, AnyFailingStepKeepsTheOldFile)
{
    struct Case
    {
        const char* step;
        int ordinal;
    };
    const Case cases[] = {{"write", 1}, {"write", 3}, {"flush", 1}, {"sync", 1}, {"rename", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.step) + " " + std::to_string(c.ordinal));
        QTemporaryDir dir;
        const QString path = dir.filePath("stock.qdx");
        ASSERT_TRUE(platform::WriteFileAtomically(path, "previous"));
        HookGuard guard;
        platform::AtomicFile::SetFailureHookForTesting([&](const char* step, int ordinal) {
            return !(std::strcmp(step, c.step) == 0 && ordinal == c.ordinal);
        });
        platform::AtomicFile file(path);
        ASSERT_TRUE(file.Open());
        for (int i = 0; i < 4; ++i)
            file.write(QByteArray(5000, 'n'));
        EXPECT_FALSE(file.Commit());
        EXPECT_FALSE(file.ErrorString().isEmpty());
        EXPECT_EQ(readAll(path), QByteArray("previous"));
        EXPECT_EQ(folderEntries(dir.path()), QStringList{"stock.qdx"});
    }
}

TEST(AtomicFile, CancelAndDestructionLeaveNothing)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("f.pff");
    {
        platform::AtomicFile file(path);
        ASSERT_TRUE(file.Open());
        file.write("abc");
    }
    EXPECT_TRUE(folderEntries(dir.path()).isEmpty());
}

TEST(AtomicFile, TargetThatIsAFolderOrUnreachableIsReported)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir("sub"));
    QString error;
    EXPECT_FALSE(platform::WriteFileAtomically(dir.filePath("sub"), "x", &error));
    EXPECT_FALSE(error.isEmpty());
    error.clear();
    EXPECT_FALSE(platform::WriteFileAtomically(dir.filePath("none/f.txt"), "x", &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST(AtomicFile, KeepsThePermissionsOfTheReplacedFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("p.conf");
    ASSERT_TRUE(platform::WriteFileAtomically(path, "1"));
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    ASSERT_TRUE(platform::WriteFileAtomically(path, "2"));
    const QFile::Permissions perms = QFile::permissions(path);
    EXPECT_TRUE(perms & QFile::WriteOwner);
    EXPECT_FALSE(perms & QFile::ReadGroup);
    EXPECT_FALSE(perms & QFile::ReadOther);
}

// A real full disk: a 64 KB tmpfs. Neither a write the disk refuses at once nor one that
// only the flush or sync finds out about empties the old file.
TEST(AtomicFile, AFullDiskKeepsTheOldFile)
{
    const testing_support::SmallDisk disk;
    if (disk.path().isEmpty())
        GTEST_SKIP() << disk.skipReason();
    const QString path = disk.path() + QStringLiteral("/Stock2.qdx");
    const QByteArray old(826, 'o');
    ASSERT_TRUE(platform::WriteFileAtomically(path, old));
    struct Case
    {
        qint64 leave; // free bytes left on the disk
        QList<int> sizes;
    };
    for (const Case& c : {Case{0, {1, 4096, 20000, 200000}}, Case{8192, {20000, 200000}}}) {
        SCOPED_TRACE(c.leave);
        ASSERT_TRUE(disk.fill(c.leave));
        for (const int size : c.sizes) {
            QString error;
            EXPECT_FALSE(platform::WriteFileAtomically(path, QByteArray(size, 'n'), &error))
                << size;
            EXPECT_FALSE(error.isEmpty());
            EXPECT_EQ(readAll(path), old);
            EXPECT_EQ(folderEntries(disk.path()),
                      (QStringList{QStringLiteral("ballast"), QStringLiteral("Stock2.qdx")}));
        }
        QFile::remove(disk.path() + QStringLiteral("/ballast"));
    }
    // With room again the file is replaced.
    ASSERT_TRUE(platform::WriteFileAtomically(path, QByteArray(20000, 'n')));
    EXPECT_EQ(readAll(path), QByteArray(20000, 'n'));
}

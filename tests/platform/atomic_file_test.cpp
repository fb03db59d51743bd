#include "platform/atomic_file.h"

#include "support/deadline.h"
#include "support/full_disk.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QTemporaryDir>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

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

namespace {

struct WriterGuard
{
    ~WriterGuard() { platform::AtomicFile::SetWriterForTesting({}); }
};

struct stat statOf(const QString& path)
{
    struct stat st
    {
    };
    ::stat(QFile::encodeName(path).constData(), &st);
    return st;
}

} // namespace

// A replaced file keeps its mode, owner and group: an administrator's 0640 file of another
// group stays so; a file that did not exist gets the mode asked for.
TEST(AtomicFile, KeepsModeOwnerAndGroupAndGivesNewFilesTheirMode)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Admin.conf");
    ASSERT_TRUE(platform::WriteFileAtomically(path, "1", nullptr, 0600));
    EXPECT_EQ(statOf(path).st_mode & 07777, 0600u);

    const bool root = ::geteuid() == 0;
    const gid_t group = root ? 65534 : ::getegid();
    const uid_t owner = root ? 65534 : ::geteuid();
    ASSERT_EQ(::chown(QFile::encodeName(path).constData(), owner, group), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0640), 0);
    QString error;
    ASSERT_TRUE(platform::WriteFileAtomically(path, "2", &error, 0600)) << error.toStdString();
    const struct stat after = statOf(path);
    EXPECT_EQ(after.st_mode & 07777, 0640u);
    EXPECT_EQ(after.st_gid, group);
    EXPECT_EQ(after.st_uid, owner);
    EXPECT_EQ(readAll(path), QByteArray("2"));
    if (!root)
        GTEST_SKIP() << "not root: the file of another owner and group was not tried";
}

// Saving through a symbolic link replaces the file it points at; the link stays a link.
TEST(AtomicFile, WritesThroughASymbolicLinkToItsTarget)
{
    QTemporaryDir dir;
    QDir(dir.path()).mkdir(QStringLiteral("real"));
    const QString target = dir.filePath("real/label.lab");
    ASSERT_TRUE(platform::WriteFileAtomically(target, "old"));
    const QString link = dir.filePath("label.lab");
    ASSERT_TRUE(QFile::link(QStringLiteral("real/label.lab"), link)); // relative
    const QString chain = dir.filePath("chain.lab");
    ASSERT_TRUE(QFile::link(link, chain));
    ASSERT_TRUE(platform::WriteFileAtomically(chain, "new"));
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_TRUE(QFileInfo(chain).isSymLink());
    EXPECT_EQ(readAll(target), QByteArray("new"));
    EXPECT_EQ(folderEntries(dir.filePath("real")), QStringList{QStringLiteral("label.lab")});
}

// Links that go round in circles lead to no file: the save fails with the system's reason and
// both links stay as they were.
TEST(AtomicFile, ALinkLoopIsRefusedAndLeftAsItWas)
{
    QTemporaryDir dir;
    const QString a = dir.filePath("a.lab");
    const QString b = dir.filePath("b.lab");
    ASSERT_TRUE(QFile::link(QStringLiteral("b.lab"), a));
    ASSERT_TRUE(QFile::link(QStringLiteral("a.lab"), b));
    for (const QString& path : {a, b}) {
        QString error;
        EXPECT_FALSE(platform::WriteFileAtomically(path, "new", &error));
        EXPECT_EQ(error, QString::fromLocal8Bit(std::strerror(ELOOP)));
    }
    EXPECT_EQ(QFile::symLinkTarget(a), b);
    EXPECT_EQ(QFile::symLinkTarget(b), a);
    // Links that lead nowhere are listed among the system's entries.
    QStringList entries =
        QDir(dir.path())
            .entryList(QDir::Files | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
    entries.sort();
    EXPECT_EQ(entries, (QStringList{QStringLiteral("a.lab"), QStringLiteral("b.lab")}));
}

// Temporary files of writes that never finished go when the folder is next written, only when
// they are this user's: ten minutes after their writer's process (its id in the name) ended, an
// hour after they were made when the name gives no process.
TEST(AtomicFile, OldLeftoversOfThisUserAreRemovedWhenTheFolderIsWritten)
{
    QTemporaryDir dir;
    // An interrupted save leaves its temporary file named with its process id.
    {
        platform::AtomicFile interrupted(dir.filePath("x.lab"));
        ASSERT_TRUE(interrupted.Open());
        const QStringList during = folderEntries(dir.path());
        ASSERT_EQ(during.size(), 1);
        EXPECT_TRUE(during[0].startsWith(QStringLiteral(".x.lab.%1.").arg(::getpid())))
            << during[0].toStdString();
    }
    // The id of a process that has ended.
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ASSERT_GT(child, 0);
    {
        const testing_support::Deadline deadline("the wait for a child that ends at once",
                                                 std::chrono::seconds(30));
        ASSERT_EQ(::waitpid(child, nullptr, 0), child);
    }
    const QByteArray ended = QByteArray::number(child);
    const QByteArray running = QByteArray::number(::getpid());
    const auto make = [&](const QByteArray& name, qint64 ageSeconds) {
        const QString path = dir.filePath(QString::fromLatin1(name));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
        f.close();
        const QDateTime when = QDateTime::currentDateTime().addSecs(-ageSeconds);
        QFile touched(path);
        EXPECT_TRUE(touched.open(QIODevice::ReadWrite));
        EXPECT_TRUE(touched.setFileTime(when, QFileDevice::FileModificationTime));
        return path;
    };
    make(".a.lab.0badcafe.tmp", 7200);                 // old: goes
    make(".b.conf.12345678.tmp", 600);                 // a write that may still run: stays
    make(".f.lab." + ended + ".0badcafe.tmp", 700);    // its writer gone: goes
    make(".g.lab." + ended + ".0badcafe.tmp", 300);    // too young: stays
    make(".h.lab." + running + ".0badcafe.tmp", 7200); // its writer runs: stays
    make(".c.lab.notatemp.tmp", 7200);                 // not one of ours: stays
    make("d.lab", 7200);                               // a file: stays
    const QString foreign = make(".e.lab.abcdef01.tmp", 7200);
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(::chown(QFile::encodeName(foreign).constData(), 65534, 65534), 0);
    }
    ASSERT_TRUE(platform::WriteFileAtomically(dir.filePath("new.lab"), "n"));
    QStringList expected{QStringLiteral(".b.conf.12345678.tmp"),
                         QStringLiteral(".c.lab.notatemp.tmp"),
                         QStringLiteral(".g.lab.%1.0badcafe.tmp").arg(child),
                         QStringLiteral(".h.lab.%1.0badcafe.tmp").arg(::getpid()),
                         QStringLiteral("d.lab"),
                         QStringLiteral("new.lab")};
    if (root)
        expected << QStringLiteral(".e.lab.abcdef01.tmp");
    expected.sort();
    QStringList found = folderEntries(dir.path());
    found.sort();
    EXPECT_EQ(found, expected);
}

// A write the disk cuts short is reported with its cause, and the old file stays.
TEST(AtomicFile, AShortWriteNamesTheCause)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Stock2.qdx");
    ASSERT_TRUE(platform::WriteFileAtomically(path, "old"));
    const WriterGuard guard;
    struct Case
    {
        const char* what;
        int error; // errno of the failing call; 0: the call writes nothing and gives no reason
        const char* reason;
    };
    for (const Case& c :
         {Case{"disk full", ENOSPC, "the disk is full"}, Case{"quota", EDQUOT, "the disk is full"},
          Case{"no reason", 0, "the disk is full"}, Case{"I/O error", EIO, std::strerror(EIO)}}) {
        SCOPED_TRACE(c.what);
        int calls = 0;
        platform::AtomicFile::SetWriterForTesting(
            [&calls, &c](int fd, const char* data, size_t size) -> ssize_t {
                if (++calls == 1) // the first call goes half way
                    return ::write(fd, data, size / 2);
                errno = c.error;
                return c.error ? -1 : 0;
            });
        QString error;
        EXPECT_FALSE(platform::WriteFileAtomically(path, QByteArray(1000, 'n'), &error));
        EXPECT_EQ(error, QString::fromLocal8Bit(c.reason));
        EXPECT_EQ(readAll(path), QByteArray("old"));
        EXPECT_EQ(folderEntries(dir.path()), QStringList{QStringLiteral("Stock2.qdx")});
    }
}

// A lock that cannot be taken names its cause: another program's lock, or the system's reason
// the lock file cannot be created.
TEST(AtomicFile, ALockThatCannotBeTakenNamesItsCause)
{
    QTemporaryDir dir;
    const QString lockPath = dir.filePath("Stock2.qdx.lock");
    QLockFile held(lockPath);
    ASSERT_TRUE(held.tryLock(0));
    QLockFile mine(lockPath);
    EXPECT_FALSE(mine.tryLock(0));
    EXPECT_EQ(platform::LockFailureReason(mine, lockPath),
              QStringLiteral("The file is in use by another program."));
    held.unlock();

    const QString nowhere = dir.filePath("gone/Stock2.qdx.lock");
    QLockFile lost(nowhere);
    EXPECT_FALSE(lost.tryLock(0));
    EXPECT_TRUE(platform::LockFailureReason(lost, nowhere)
                    .endsWith(QString::fromLocal8Bit(std::strerror(ENOENT)) + QLatin1Char('.')))
        << platform::LockFailureReason(lost, nowhere).toStdString();

    const testing_support::SmallDisk disk;
    if (disk.path().isEmpty())
        GTEST_SKIP() << "the full-disk case: " << disk.skipReason();
    ASSERT_TRUE(disk.fill());
    const QString full = disk.path() + QStringLiteral("/Stock2.qdx.lock");
    QLockFile none(full);
    EXPECT_FALSE(none.tryLock(0));
    EXPECT_EQ(platform::LockFailureReason(none, full),
              QStringLiteral("The lock file %1 cannot be created: the disk is full.").arg(full));
}

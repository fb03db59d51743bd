// Files from outside are read only when they are regular files, and never
// further than the reader's limit.
#include "platform/regular_file.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Each path here exists but is no regular file. Opening a pipe for reading normally waits for a
// writer, and none ever comes here, so a reader that waited would hang the test instead of failing
// it.
TEST(RegularFile, PipesDevicesAndFoldersAreRefusedWithoutWaiting)
{
    QTemporaryDir dir;
    const QString fifo = dir.filePath("pipe.csv");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString zero = dir.filePath("zero.csv");
    // /dev/zero never ends, so a reader that trusted the name "zero.csv" would not reach the end
    // of the data. The two links show that what counts is the target, not the link.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), zero));
    const QString toFifo = dir.filePath("to-pipe.csv");
    ASSERT_TRUE(QFile::link(fifo, toFifo));
    for (const QString& path : {fifo, zero, toFifo, QStringLiteral("/dev/urandom"), dir.path()}) {
        SCOPED_TRACE(path.toStdString());
        QString error;
        EXPECT_EQ(platform::OpenRegularFile(path, &error), -1);
        // For a link the message names the path that was asked for, not the target behind it.
        EXPECT_EQ(error, QStringLiteral("%1 is not a file.").arg(QDir::toNativeSeparators(path)));
        QByteArray bytes;
        EXPECT_FALSE(platform::ReadRegularFile(path, 1024, &bytes, &error));
        EXPECT_TRUE(error.endsWith(QLatin1String("is not a file."))) << error.toStdString();
    }
    QString error;
    // A missing file gets another message than one of the wrong kind, so a user can tell the two
    // apart.
    EXPECT_EQ(platform::OpenRegularFile(dir.filePath("missing.csv"), &error), -1);
    EXPECT_TRUE(error.startsWith(QLatin1String("Cannot open"))) << error.toStdString();
}

TEST(RegularFile, ReadsStopAtTheLimitAndLinksAreFollowed)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("data.csv");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("0123456789");
    f.close();
    const QString link = dir.filePath("link.csv");
    ASSERT_TRUE(QFile::link(path, link));
    for (const QString& name : {path, link}) {
        QByteArray bytes;
        QString error;
        // Starts as true so that the successful read has to clear it.
        bool tooLarge = true;
        EXPECT_TRUE(platform::ReadRegularFile(name, 10, &bytes, &error, &tooLarge));
        EXPECT_EQ(bytes, QByteArray("0123456789"));
        EXPECT_FALSE(tooLarge);
        // The limit is inclusive: ten bytes pass with a limit of 10 and fail with 9. bytes still
        // holds the ten from the read before, so the refusal must also empty it and not leave old
        // or cut data.
        EXPECT_FALSE(platform::ReadRegularFile(name, 9, &bytes, &error, &tooLarge));
        EXPECT_TRUE(tooLarge);
        EXPECT_TRUE(bytes.isEmpty());
        EXPECT_EQ(error, QStringLiteral("%1 is too large to read.").arg(name));
    }
    QFile opened;
    ASSERT_TRUE(platform::OpenRegularFile(&opened, link, nullptr));
    EXPECT_EQ(opened.readAll(), QByteArray("0123456789"));
}

// What a race row puts in the checked file's place between its stat and its open.
std::function<void(const char* name)> theSwap;

// The file is checked, then swapped before it is opened: the check after the open finds what
// was put there and refuses it, without waiting on a pipe.
TEST(RegularFile, AFileSwappedBetweenTheCheckAndTheOpenIsRefused)
{
    QTemporaryDir dir;
    const QString other = dir.filePath("other.csv");
    const auto write = [](const QString& path) {
        QFile f(path);
        return f.open(QIODevice::WriteOnly) && f.write("a,b\n") == 4;
    };
    // Made while each checked file also exists, so the two are different files with different
    // inode numbers. A file created only after an unlink could be given the number just freed.
    ASSERT_TRUE(write(other));
    const QByteArray otherName = QFile::encodeName(other);
    const struct
    {
        const char* what;
        std::function<void(const char* name)> swap;
    } rows[] = {
        {"a named pipe",
         [](const char* name) {
             // mkfifo, like mkdir below, fails when the name is taken, so the checked file has to
             // go first. rename replaces its target by itself.
             ASSERT_EQ(::unlink(name), 0);
             ASSERT_EQ(::mkfifo(name, 0600), 0);
         }},
        {"another file",
         [&](const char* name) { ASSERT_EQ(std::rename(otherName.constData(), name), 0); }},
        {"a folder",
         [](const char* name) {
             ASSERT_EQ(::unlink(name), 0);
             ASSERT_EQ(::mkdir(name, 0700), 0);
         }},
    };
    // The hook captures nothing and reaches the current row through theSwap, so it is set once and
    // each pass only changes theSwap.
    platform::SetBeforeRegularFileOpenForTests([](const char* name) { theSwap(name); });
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const QString path = dir.filePath(QStringLiteral("data-%1.csv").arg(row.what));
        ASSERT_TRUE(write(path));
        int swaps = 0;
        // Holds references to row and swaps, which last for one pass only. It is therefore
        // replaced in each pass and once more after the loop.
        theSwap = [&](const char* name) {
            ++swaps;
            row.swap(name);
        };
        QString error;
        const int fd = platform::OpenRegularFile(path, &error);
        // Keeps a wrongly accepted file from leaking its descriptor into the next rows.
        if (fd >= 0)
            ::close(fd);
        // Shows that the hook really ran, and once only. Without this a refusal for some other
        // reason would pass as a caught swap.
        EXPECT_EQ(swaps, 1);
        EXPECT_EQ(fd, -1);
        // The message is the same in all rows, even where a regular file was put in place: there
        // the kind is right and only the identity differs.
        EXPECT_EQ(error, QStringLiteral("%1 is not a file.").arg(QDir::toNativeSeparators(path)));
    }
    // Nothing put in its place: the file checked is the file opened.
    theSwap = [](const char*) {};
    const QString kept = dir.filePath("kept.csv");
    ASSERT_TRUE(write(kept));
    QFile opened;
    EXPECT_TRUE(platform::OpenRegularFile(&opened, kept, nullptr));
    // The hook is taken out before theSwap is emptied, because calling an empty std::function
    // throws and later tests open files in the same process.
    platform::SetBeforeRegularFileOpenForTests(nullptr);
    theSwap = nullptr;
}

} // namespace

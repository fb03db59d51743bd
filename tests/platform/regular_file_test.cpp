// Files from outside are read only when they are regular files, and never
// further than the reader's limit.
#include "platform/regular_file.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

TEST(RegularFile, PipesDevicesAndFoldersAreRefusedWithoutWaiting)
{
    QTemporaryDir dir;
    const QString fifo = dir.filePath("pipe.csv");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString zero = dir.filePath("zero.csv");
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), zero));
    const QString toFifo = dir.filePath("to-pipe.csv");
    ASSERT_TRUE(QFile::link(fifo, toFifo));
    for (const QString& path : {fifo, zero, toFifo, QStringLiteral("/dev/urandom"), dir.path()}) {
        SCOPED_TRACE(path.toStdString());
        QString error;
        EXPECT_EQ(platform::OpenRegularFile(path, &error), -1);
        EXPECT_EQ(error, QStringLiteral("%1 is not a file.").arg(QDir::toNativeSeparators(path)));
        QByteArray bytes;
        EXPECT_FALSE(platform::ReadRegularFile(path, 1024, &bytes, &error));
        EXPECT_TRUE(error.endsWith(QLatin1String("is not a file."))) << error.toStdString();
    }
    QString error;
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
        bool tooLarge = true;
        EXPECT_TRUE(platform::ReadRegularFile(name, 10, &bytes, &error, &tooLarge));
        EXPECT_EQ(bytes, QByteArray("0123456789"));
        EXPECT_FALSE(tooLarge);
        EXPECT_FALSE(platform::ReadRegularFile(name, 9, &bytes, &error, &tooLarge));
        EXPECT_TRUE(tooLarge);
        EXPECT_TRUE(bytes.isEmpty());
        EXPECT_EQ(error, QStringLiteral("%1 is too large to read.").arg(name));
    }
    QFile opened;
    ASSERT_TRUE(platform::OpenRegularFile(&opened, link, nullptr));
    EXPECT_EQ(opened.readAll(), QByteArray("0123456789"));
}

} // namespace

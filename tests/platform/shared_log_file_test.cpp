// What the programs trust the system store and its print log to be: the store changeable by
// root alone, the log a regular file reached without a link that belongs to its folder's owner
// or group.
#include "platform/root_only.h"
#include "platform/shared_log_file.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using platform::ChangeableByOthers;
using platform::SharedLogFile;

// Root's own files pass; a file below a folder others may write is named by its nearest such
// folder, or by itself when root does not own it.
TEST(RootOnly, TheNearestPathOthersCouldChangeIsNamed)
{
    EXPECT_EQ(ChangeableByOthers(QStringLiteral("/")), QString());
    const QString folder = testing_support::makeFolder(QStringLiteral("root_only"));
    const QString file = folder + QStringLiteral("/Admin.conf");
    testing_support::writeFile(file, "[Users]\n");
    ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0644), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0775), 0);
    const QString expected = ::geteuid() == 0 ? folder : file;
    EXPECT_EQ(ChangeableByOthers(file),
              expected + QStringLiteral(" can be changed by users other than root"));
    // Through a link, the link's target and its folders count too.
    const QString link = folder + QStringLiteral("/link.conf");
    ASSERT_TRUE(QFile::link(file, link));
    EXPECT_TRUE(ChangeableByOthers(link).endsWith(QStringLiteral("by users other than root")));
    EXPECT_TRUE(ChangeableByOthers(folder + QStringLiteral("/none/Admin.conf"))
                    .contains(QStringLiteral("cannot be looked at")));
}

TEST(SharedLogFile, OnlyTheFileItselfOpens)
{
    const QString folder = testing_support::makeFolder(QStringLiteral("shared_log"));
    const QString log = folder + QStringLiteral("/PrintLog.db");
    const QString other = folder + QStringLiteral("/Other.db");
    testing_support::writeFile(log, "");
    testing_support::writeFile(other, "");
    const QString link = folder + QStringLiteral("/Link.db");
    ASSERT_TRUE(QFile::link(log, link));
    const QString pipe = folder + QStringLiteral("/Pipe.db");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString canonical =
        QFileInfo(folder).canonicalFilePath() + QStringLiteral("/PrintLog.db");
    const QString linkedFolder = folder + QStringLiteral("-link");
    QFile::remove(linkedFolder);
    ASSERT_TRUE(QFile::link(folder, linkedFolder));
    const QByteArray throughLink =
        (QStringLiteral("the folder %1 on its path is a symbolic link").arg(linkedFolder)).toUtf8();

    const struct
    {
        const char* what;
        QString path;
        const char* reason; // empty: checked and opened
    } cases[] = {
        {"the log", log, ""},
        {"a link to it", link, "it is a symbolic link"},
        {"the log in a linked folder", linkedFolder + QStringLiteral("/PrintLog.db"),
         throughLink.constData()},
        {"a linked folder above it", linkedFolder + QStringLiteral("/sub/PrintLog.db"),
         throughLink.constData()},
        {"a named pipe", pipe, "it is not a file"},
        {"a folder", folder, "it is not a file"},
        {"a relative name", QStringLiteral("PrintLog.db"), "it is not named by an absolute path"},
        {"no file", folder + QStringLiteral("/None.db"), "No such file or directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SharedLogFile file(c.path);
        QString why;
        bool missing = false;
        const bool ok = file.checkBefore(&why, &missing);
        EXPECT_EQ(ok, *c.reason == 0) << why.toStdString();
        EXPECT_EQ(why, QString::fromLatin1(c.reason));
        EXPECT_EQ(missing, QByteArray(c.what) == "no file");
    }

    // After the open: the name SQLite opened must be the log's own, and the path still the file
    // checked.
    SharedLogFile file(log);
    QString why;
    ASSERT_TRUE(file.checkBefore(&why));
    EXPECT_TRUE(file.checkAfter(canonical, &why)) << why.toStdString();
    EXPECT_FALSE(file.checkAfter(QFileInfo(other).canonicalFilePath(), &why));
    EXPECT_EQ(why, QStringLiteral("it is a symbolic link"));
    ASSERT_TRUE(QFile::remove(log));
    ASSERT_TRUE(QFile::rename(other, log));
    EXPECT_FALSE(file.checkAfter(canonical, &why));
    EXPECT_EQ(why, QStringLiteral("it was replaced while it was opened"));
}

// A file of another owner and group than its folder's (what a member of the group could only
// bring in as a hard link) is refused; one of the folder's group is taken.
TEST(SharedLogFile, AFileOfNeitherTheFoldersOwnerNorItsGroupIsRefused)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "not root: no file of another owner can be made";
    const QString folder = testing_support::makeFolder(QStringLiteral("shared_log_owner"));
    const QString log = folder + QStringLiteral("/PrintLog.db");
    testing_support::writeFile(log, "");
    ASSERT_EQ(::chown(QFile::encodeName(folder).constData(), 0, 65534), 0);
    ASSERT_EQ(::chown(QFile::encodeName(log).constData(), 1, 1), 0);
    QString why;
    EXPECT_FALSE(SharedLogFile(log).checkBefore(&why));
    EXPECT_EQ(why,
              QStringLiteral("it belongs neither to the owner nor to the group of its folder"));
    ASSERT_EQ(::chown(QFile::encodeName(log).constData(), 1, 65534), 0);
    EXPECT_TRUE(SharedLogFile(log).checkBefore(&why)) << why.toStdString();
}

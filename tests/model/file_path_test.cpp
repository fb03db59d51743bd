/*
 * Checks how a path string is taken apart, shortened for display and looked up on disk. The first
 * tests work on text alone and cover both backslash and slash paths, so they need no such files to
 * exist. The last one creates real files in a scratch folder and compares their size, date and
 * existence with those of a missing file. It also sets a system folder that is shared by all
 * paths, and clears it again at the end.
 */
#include "model/file_path.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

using testing_support::makeFolder;
using testing_support::writeFile;

TEST(FilePath, TakingPathsApart)
{
    const CFilePath p(QStringLiteral("C:\\Labels\\Stock\\A.lab"));
    EXPECT_EQ(p.GetDirectory(true), QStringLiteral("C:\\Labels\\Stock\\"));
    EXPECT_EQ(p.GetDirectory(false), QStringLiteral("C:\\Labels\\Stock"));
    EXPECT_EQ(p.GetExtension(), QStringLiteral(".lab"));
    // The filter is built from the path's own extension; the argument is only the fallback for a
    // path without one.
    EXPECT_EQ(p.GetExtensionFilter(QStringLiteral("*.*")), QStringLiteral("*.lab"));
    EXPECT_EQ(p.ChangeExtension(QStringLiteral(".sns")),
              QStringLiteral("C:\\Labels\\Stock\\A.sns"));
    EXPECT_EQ(p.GetFileName(true), QStringLiteral("A.lab"));
    // Without its extension the name is cut at the first dot, not the last, so archive.2024.lab
    // gives archive.
    EXPECT_EQ(CFilePath(QStringLiteral("archive.2024.lab")).GetFileName(false),
              QStringLiteral("archive"));
    // A bare file name has no directory part, and the result is empty even when the trailing
    // separator is asked for.
    EXPECT_EQ(CFilePath(QStringLiteral("noslash")).GetDirectory(true), QString());
    EXPECT_EQ(CFilePath(QStringLiteral("/usr/share/tavelle/Tavelle.chm"))
                  .ChangeExtension(QStringLiteral(".mss")),
              QStringLiteral("/usr/share/tavelle/Tavelle.mss"));
}

TEST(FilePath, ExtensionsLookOnlyAtTheFileName)
{
    // The dot of a folder name is not an extension.
    const CFilePath p(QStringLiteral("C:\\my.folder\\readme"));
    EXPECT_EQ(p.GetExtension(), QString());
    EXPECT_EQ(p.GetExtensionFilter(QStringLiteral("*.*")), QStringLiteral("*.*"));
    // With no extension to replace, the new one is appended to the file name, and the dot in the
    // folder name stays untouched.
    EXPECT_EQ(p.ChangeExtension(QStringLiteral(".txt")),
              QStringLiteral("C:\\my.folder\\readme.txt"));
    EXPECT_EQ(CFilePath(QStringLiteral("nodot")).GetExtension(), QString());
    EXPECT_EQ(CFilePath(QStringLiteral("nodot")).ChangeExtension(QStringLiteral(".x")),
              QStringLiteral("nodot.x"));
}

// Empty parts at the start and end are dropped, so a network path begins with its server name and
// a trailing separator adds nothing. An empty part in the middle is kept, as in C:\a\\b, which
// gives four parts.
TEST(FilePath, Split)
{
    struct Case
    {
        const char* path;
        QStringList parts;
    };
    const Case cases[] = {
        {"C:\\Labels\\Stock\\A.lab", {"C:", "Labels", "Stock", "A.lab"}},
        {"\\\\S\\H\\A.lab", {"S", "H", "A.lab"}},
        {"C:\\Labels\\Stock\\", {"C:", "Labels", "Stock"}},
        {"C:\\a\\\\b", {"C:", "a", "", "b"}},
        {"/home/ann/a.lab", {"home", "ann", "a.lab"}},
    };
    for (const Case& c : cases) {
        // The old entry shows that Split replaces the list's contents instead of appending to
        // them.
        QStringList parts{"stale"};
        EXPECT_EQ(CFilePath(QString::fromLatin1(c.path)).Split(parts), c.parts.size()) << c.path;
        EXPECT_EQ(parts, c.parts) << c.path;
    }
}

TEST(FilePath, ShortDisplayPath)
{
    struct Case
    {
        const char* path;
        int max;
        const char* out;
    };
    const Case cases[] = {
        {"C:\\Program Files\\Labels\\Stock\\A.lab", 20, "C:\\..\\Stock\\A.lab"},
        {"C:\\Program Files\\Labels\\Stock\\A.lab", 60, "C:\\Program Files\\Labels\\Stock\\A.lab"},
        {"C:\\Program Files\\Labels\\Stock\\A.lab", 5, "C:\\..\\A.lab"},
        {"averyveryverylongfilename.lab", 10, "averyveryverylongfilename.lab"},
        {"C:\\averyveryverylongfilename.lab", 10, "C:\\averyveryverylongfilename.lab"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CFilePath(QString::fromLatin1(c.path)).GetShortDisplayPath(c.max),
                  QString::fromLatin1(c.out))
            << c.path << " " << c.max;
}

TEST(FilePath, DescribingFiles)
{
    const QString dir = makeFolder(QStringLiteral("filepath"));
    writeFile(dir + QStringLiteral("/empty.txt"), "");
    writeFile(dir + QStringLiteral("/one.txt"), "x");
    // One byte over 1024 shows that sizes round up to whole kilobytes: 1025 bytes read as 2KB.
    writeFile(dir + QStringLiteral("/big.txt"), QByteArray(1025, 'x'));
    struct Case
    {
        const char* name;
        const char* size;
        qint32 bytes;
    };
    for (const Case& c :
         {Case{"empty.txt", "0KB", 0}, Case{"one.txt", "1KB", 1}, Case{"big.txt", "2KB", 1025}}) {
        const CFilePath p(dir + QLatin1Char('/') + QString::fromLatin1(c.name));
        EXPECT_EQ(p.GetSizeText(), QString::fromLatin1(c.size)) << c.name;
        EXPECT_EQ(p.GetFileSize(), c.bytes);
        EXPECT_TRUE(p.Exists());
        EXPECT_TRUE(p.GetModifiedTime().isValid());
        EXPECT_EQ(p.GetDateText().size(), 14);
    }
    const CFilePath missing(dir + QStringLiteral("/none.txt"));
    EXPECT_FALSE(missing.Exists());
    EXPECT_EQ(missing.GetSizeText(), QString());
    // A missing file has size 0, just like an empty one. The size text tells them apart: it is
    // empty here but 0KB for an empty file.
    EXPECT_EQ(missing.GetFileSize(), 0);
    EXPECT_EQ(missing.GetDateText(), QString());
    // Exists accepts wildcards in the file name; this pattern matches big.txt.
    EXPECT_TRUE(CFilePath(dir + QStringLiteral("/b*.t?t")).Exists());
    EXPECT_FALSE(CFilePath(dir + QStringLiteral("/z*.txt")).Exists());
    CFilePath::SetSystemFolder(dir);
    // Passing true lets a bare file name be found in the system folder.
    EXPECT_TRUE(CFilePath(QStringLiteral("one.txt")).Exists(true));
    // The folder is static state, so it is cleared to keep it from affecting other lookups in this
    // process.
    CFilePath::SetSystemFolder({});
}

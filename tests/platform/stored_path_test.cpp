/*
 * Checks how picture paths written in Windows form in a label become paths on this system, and how
 * they are written back. Both directions share one convention: the label file itself counts as a
 * folder, so the first "..\" only leads from the file to the folder it is in. The tests of resolve
 * look at the found flag and the path together, with a folder of their own for each test. The last
 * test works on text alone, so its /d paths need not exist, and it turns the stored form back to
 * show that both directions agree.
 */
#include "platform/stored_path.h"

#include "support/test_support.h"

#include <QDir>

#include <gtest/gtest.h>

using platform::StoredPath;
using testing_support::makeFolder;
using testing_support::writeFile;

TEST(StoredPath, RelativeFormsAreTakenFromTheLabelFileAsAFolder)
{
    const QString root = makeFolder(QStringLiteral("paths1"));
    writeFile(root + QStringLiteral("/labels/pics/a.bmp"), "x");
    // This is where "..\pics\a.bmp" would lead if ".." were counted from the labels folder. The
    // file exists so that such a mistake gives a wrong path and not merely a missing file.
    writeFile(root + QStringLiteral("/pics/a.bmp"), "decoy");
    writeFile(root + QStringLiteral("/shared/b.bmp"), "x");
    const QString labels = root + QStringLiteral("/labels/");
    struct Case
    {
        const char* stored;
        const char* expected;
    };
    // In the last row the first ".." leaves the label file and the second leaves labels, which
    // ends in the root's shared folder.
    const Case cases[] = {
        {"..\\pics\\a.bmp", "/labels/pics/a.bmp"}, // the label's own folder
        {".\\pics\\a.bmp", "/labels/pics/a.bmp"},
        {"pics\\a.bmp", "/labels/pics/a.bmp"},
        {"..\\..\\shared\\b.bmp", "/shared/b.bmp"},
    };
    for (const Case& c : cases) {
        const auto r = StoredPath::resolve(QString::fromLatin1(c.stored), labels);
        EXPECT_TRUE(r.found) << c.stored;
        EXPECT_EQ(r.path, root + QString::fromLatin1(c.expected)) << c.stored;
    }
}

TEST(StoredPath, LetterCaseOfEachComponentIsIgnored)
{
    const QString root = makeFolder(QStringLiteral("paths3"));
    writeFile(root + QStringLiteral("/Pictures/Logo.BMP"), "x");
    // The folder and the file name both differ in case from the disk. The result must carry the
    // disk's spelling, since that is the name that can be opened.
    const auto r = StoredPath::resolve(QStringLiteral(".\\PICTURES\\logo.bmp"), root);
    EXPECT_TRUE(r.found);
    EXPECT_EQ(r.path, root + QStringLiteral("/Pictures/Logo.BMP"));
    EXPECT_EQ(StoredPath::findIgnoringCase(root + QStringLiteral("/pictures/LOGO.bmp")),
              root + QStringLiteral("/Pictures/Logo.BMP"));
    EXPECT_TRUE(
        StoredPath::findIgnoringCase(root + QStringLiteral("/pictures/none.bmp")).isEmpty());
}

TEST(StoredPath, DriveAndUncPathsGoToTheSearch)
{
    const QString root = makeFolder(QStringLiteral("paths4"));
    for (const char* stored : {"C:\\x", "c:\\Labels\\a.bmp", "\\\\server\\share\\a.bmp"}) {
        const auto r = StoredPath::resolve(QString::fromLatin1(stored), root);
        EXPECT_FALSE(r.found) << stored;
        // What is not found comes back exactly as stored, backslashes included, so the caller
        // still has the full text to search with.
        EXPECT_EQ(r.path, QString::fromLatin1(stored));
    }
}

TEST(StoredPath, NativeAbsolutePathsAreKept)
{
    const QString root = makeFolder(QStringLiteral("paths5"));
    writeFile(root + QStringLiteral("/a.png"), "x");
    // The label folder plays no part for an absolute path, hence one that has nothing to do with
    // the file. Letter case is still ignored.
    const auto r =
        StoredPath::resolve(root + QStringLiteral("/A.PNG"), QStringLiteral("/elsewhere"));
    EXPECT_TRUE(r.found);
    EXPECT_EQ(r.path, root + QStringLiteral("/a.png"));
}

TEST(StoredPath, StoredFormIsRelativeToTheLabelFile)
{
    struct Case
    {
        const char* path;
        const char* folder;
        bool relative;
        const char* stored;
    };
    const Case cases[] = {
        {"/d/labels/a.bmp", "/d/labels/", true, "..\\a.bmp"},
        {"/d/labels/pics/a.bmp", "/d/labels/", true, "..\\pics\\a.bmp"},
        {"/d/pics/a.bmp", "/d/labels", true, "..\\..\\pics\\a.bmp"},
        {"/d/pics/a.bmp", "/d/labels", false, "/d/pics/a.bmp"},
    };
    for (const Case& c : cases) {
        const QString stored = StoredPath::toStored(QString::fromLatin1(c.path),
                                                    QString::fromLatin1(c.folder), c.relative);
        EXPECT_EQ(stored, QString::fromLatin1(c.stored)) << c.path;
        if (c.relative) { // and it reads back to the same place
            // mid(3) drops the first "..\", which stands for the label file. "..\..\pics\a.bmp"
            // becomes "../pics/a.bmp", and below /d/labels that cleans to /d/pics/a.bmp. cleanPath
            // also removes the double slash where the folder already ends in one.
            EXPECT_EQ(QDir::cleanPath(QString::fromLatin1(c.folder) + QLatin1Char('/') +
                                      stored.mid(3).replace(QLatin1Char('\\'), QLatin1Char('/'))),
                      QString::fromLatin1(c.path));
        }
    }
}

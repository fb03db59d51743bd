#include "platform/stored_path.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

using platform::StoredPath;
using testing_support::makeFolder;
using testing_support::writeFile;

TEST(StoredPath, RelativeFormsResolveNextToTheLabel)
{
    const QString root = makeFolder(QStringLiteral("paths1"));
    writeFile(root + QStringLiteral("/pics/a.bmp"), "x");
    writeFile(root + QStringLiteral("/labels/pics/b.bmp"), "x");
    const QString labels = root + QStringLiteral("/labels/");

    auto r = StoredPath::resolve(QStringLiteral("..\\pics\\a.bmp"), labels);
    EXPECT_TRUE(r.found);
    EXPECT_EQ(r.path, root + QStringLiteral("/pics/a.bmp"));

    r = StoredPath::resolve(QStringLiteral(".\\pics\\b.bmp"), labels);
    EXPECT_TRUE(r.found);
    EXPECT_EQ(r.path, root + QStringLiteral("/labels/pics/b.bmp"));
}

TEST(StoredPath, OlderDotDotPlacementStillOpens)
{
    // Labels read by dropping "..\" find the file beside the label as well.
    const QString root = makeFolder(QStringLiteral("paths2"));
    writeFile(root + QStringLiteral("/labels/pics/c.bmp"), "x");
    const auto r = StoredPath::resolve(QStringLiteral("..\\pics\\c.bmp"), root + QStringLiteral("/labels"));
    EXPECT_TRUE(r.found);
    EXPECT_EQ(r.path, root + QStringLiteral("/labels/pics/c.bmp"));
}

TEST(StoredPath, LetterCaseOfEachComponentIsIgnored)
{
    const QString root = makeFolder(QStringLiteral("paths3"));
    writeFile(root + QStringLiteral("/Pictures/Logo.BMP"), "x");
    const auto r = StoredPath::resolve(QStringLiteral(".\\PICTURES\\logo.bmp"), root);
    EXPECT_TRUE(r.found);
    EXPECT_EQ(r.path, root + QStringLiteral("/Pictures/Logo.BMP"));
    EXPECT_EQ(StoredPath::findIgnoringCase(root + QStringLiteral("/pictures/LOGO.bmp")),
              root + QStringLiteral("/Pictures/Logo.BMP"));
    EXPECT_TRUE(StoredPath::findIgnoringCase(root + QStringLiteral("/pictures/none.bmp")).isEmpty());
}

TEST(StoredPath, DriveAndUncPathsGoToTheSearch)
{
    const QString root = makeFolder(QStringLiteral("paths4"));
    for (const char* stored : {"C:\\x", "c:\\Labels\\a.bmp", "\\\\server\\share\\a.bmp"}) {
        const auto r = StoredPath::resolve(QString::fromLatin1(stored), root);
        EXPECT_FALSE(r.found) << stored;
        EXPECT_EQ(r.path, QString::fromLatin1(stored));
    }
}

TEST(StoredPath, NativeAbsolutePathsAreKept)
{
    const QString root = makeFolder(QStringLiteral("paths5"));
    writeFile(root + QStringLiteral("/a.png"), "x");
    const auto r = StoredPath::resolve(root + QStringLiteral("/A.PNG"), QStringLiteral("/elsewhere"));
    EXPECT_TRUE(r.found);
    EXPECT_EQ(r.path, root + QStringLiteral("/a.png"));
}

TEST(StoredPath, StoredFormIsRelativeToTheLabel)
{
    EXPECT_EQ(StoredPath::toStored(QStringLiteral("/d/labels/pics/a.bmp"), QStringLiteral("/d/labels/"), true),
              QStringLiteral(".\\pics\\a.bmp"));
    EXPECT_EQ(StoredPath::toStored(QStringLiteral("/d/pics/a.bmp"), QStringLiteral("/d/labels"), true),
              QStringLiteral("..\\pics\\a.bmp"));
    EXPECT_EQ(StoredPath::toStored(QStringLiteral("/d/pics/a.bmp"), QStringLiteral("/d/labels"), false),
              QStringLiteral("/d/pics/a.bmp"));
}

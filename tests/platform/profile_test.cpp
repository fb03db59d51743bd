#include "platform/profile.h"

#include "support/test_support.h"

#include <QFile>

#include <gtest/gtest.h>

using platform::Profile;

namespace {
QString freshStore()
{
    const QString path = Profile::programFile(QStringLiteral("ProfileTest"));
    QFile::remove(path);
    return path;
}
} // namespace

TEST(Profile, ProgramStoreLivesUnderTheConfigFolder)
{
    EXPECT_EQ(Profile::programFile(QStringLiteral("Tavelle")),
              testing_support::homeFolder() + QStringLiteral("/.config/Brennock/Tavelle.conf"));
}

TEST(Profile, MissingValuesReadAsTheirDefaults)
{
    Profile p(freshStore());
    EXPECT_EQ(p.readDword(QStringLiteral("Settings"), QStringLiteral("Missing"), 50u), 50u);
    EXPECT_EQ(p.readString(QStringLiteral("paths"), QStringLiteral("Missing"), QStringLiteral("x")),
              QStringLiteral("x"));
    EXPECT_EQ(p.readBinary(QStringLiteral("s"), QStringLiteral("b"), "def"), QByteArray("def"));
}

TEST(Profile, KindsAreKeptApart)
{
    const QString path = freshStore();
    {
        Profile p(path);
        p.writeDword(QStringLiteral("GeneralPreferences"), QStringLiteral("UndoLevels"), 30);
        p.writeString(QStringLiteral("paper"), QStringLiteral("Name"), QStringLiteral("42"));
        p.writeBinary(QStringLiteral("Settings"), QStringLiteral("Blob"),
                      QByteArray("\x00\x01\xFF", 3));
        ASSERT_TRUE(p.sync());
    }
    Profile p(path); // read back from the file
    EXPECT_EQ(p.readDword(QStringLiteral("GeneralPreferences"), QStringLiteral("UndoLevels"), 50),
              30u);
    // A string is not a DWORD, a DWORD not a string: each reads as the default.
    EXPECT_EQ(p.readDword(QStringLiteral("paper"), QStringLiteral("Name"), 7), 7u);
    EXPECT_EQ(p.readString(QStringLiteral("GeneralPreferences"), QStringLiteral("UndoLevels"),
                           QStringLiteral("d")),
              QStringLiteral("d"));
    EXPECT_EQ(p.readString(QStringLiteral("paper"), QStringLiteral("Name")), QStringLiteral("42"));
    EXPECT_EQ(p.readBinary(QStringLiteral("Settings"), QStringLiteral("Blob")),
              QByteArray("\x00\x01\xFF", 3));
    EXPECT_EQ(p.readDword(QStringLiteral("Settings"), QStringLiteral("Blob"), 1), 1u);
}

TEST(Profile, FullRangeDwordsAndAwkwardStrings)
{
    const QString path = freshStore();
    const QString awkward = QStringLiteral("a, b; \"c\" = d\\e\n\u00E9 %1 [x]");
    {
        Profile p(path);
        p.writeDword(QStringLiteral("s"), QStringLiteral("max"), 0xFFFFFFFFu);
        p.writeInt(QStringLiteral("s"), QStringLiteral("neg"), -5);
        p.writeString(QStringLiteral("s"), QStringLiteral("awkward"), awkward);
        p.writeString(QStringLiteral("s"), QStringLiteral("typed"),
                      QStringLiteral("dword:00000001"));
        ASSERT_TRUE(p.sync());
    }
    Profile p(path);
    EXPECT_EQ(p.readDword(QStringLiteral("s"), QStringLiteral("max"), 0), 0xFFFFFFFFu);
    EXPECT_EQ(p.readInt(QStringLiteral("s"), QStringLiteral("neg"), 0), -5);
    EXPECT_EQ(p.readString(QStringLiteral("s"), QStringLiteral("awkward")), awkward);
    // A string that looks like a DWORD stays a string.
    EXPECT_EQ(p.readString(QStringLiteral("s"), QStringLiteral("typed")),
              QStringLiteral("dword:00000001"));
    EXPECT_EQ(p.readDword(QStringLiteral("s"), QStringLiteral("typed"), 9), 9u);
}

TEST(Profile, HandWrittenValuesAreRead)
{
    const QString path = freshStore();
    testing_support::writeFile(path, "[Settings]\nUndoLevels=12\nName=Label stock\nBad=12abc\n");
    Profile p(path);
    EXPECT_EQ(p.readDword(QStringLiteral("Settings"), QStringLiteral("UndoLevels"), 50), 12u);
    EXPECT_EQ(p.readString(QStringLiteral("Settings"), QStringLiteral("Name")),
              QStringLiteral("Label stock"));
    EXPECT_EQ(p.readDword(QStringLiteral("Settings"), QStringLiteral("Bad"), 50), 50u);
}

TEST(Profile, NestedSectionsListAndRemove)
{
    Profile p(freshStore());
    p.writeString(QStringLiteral("Users/User0"), QStringLiteral("Name"), QStringLiteral("ann"));
    p.writeString(QStringLiteral("Users/User1"), QStringLiteral("Name"), QStringLiteral("bob"));
    p.writeDword(QStringLiteral("Users"), QStringLiteral("access"), 1);
    p.writeDword(QStringLiteral("Print Logging"), QStringLiteral("Mode"), 2);
    EXPECT_EQ(p.sections(QStringLiteral("Users")), (QStringList{"User0", "User1"}));
    EXPECT_EQ(p.valueNames(QStringLiteral("Users")), QStringList{"access"});
    EXPECT_EQ(p.readDword(QStringLiteral("Print Logging"), QStringLiteral("Mode"), 0), 2u);
    p.removeSection(QStringLiteral("Users/User0"));
    EXPECT_EQ(p.sections(QStringLiteral("Users")), QStringList{"User1"});
    p.remove(QStringLiteral("Users"), QStringLiteral("access"));
    EXPECT_FALSE(p.contains(QStringLiteral("Users"), QStringLiteral("access")));
}

TEST(Profile, AdminStoreFollowsTheEnvironment)
{
    const QByteArray saved = qgetenv("BRENNOCK_ADMIN_FILE");
    qputenv("BRENNOCK_ADMIN_FILE", "/tmp/some/Admin.conf");
    EXPECT_EQ(Profile::adminFile(), QStringLiteral("/tmp/some/Admin.conf"));
    qunsetenv("BRENNOCK_ADMIN_FILE");
    if (!QFile::exists(QStringLiteral("/etc/xdg/Brennock/Admin.conf"))) {
        EXPECT_EQ(Profile::adminFile(), Profile::programFile(QStringLiteral("Admin")));
    }
    qputenv("BRENNOCK_ADMIN_FILE", saved);
}

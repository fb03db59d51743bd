/*
 * Checks where the programs keep a user's files and find their supplied ones: the user folder is
 * created on demand, and the factory folder can be moved by an environment variable.
 */
#include "platform/data_locations.h"

#include "support/test_support.h"

#include <QDir>

#include <gtest/gtest.h>

using platform::DataLocations;

TEST(DataLocations, UserFolderIsSharedByBothLabelPrograms)
{
    const QString folder = DataLocations::userFolder();
    EXPECT_EQ(folder,
              testing_support::homeFolder() + QStringLiteral("/.local/share/Brennock/Tavelle/"));
    EXPECT_TRUE(QDir(folder).exists());
    EXPECT_EQ(DataLocations::userFile(QStringLiteral("Stock2.qdx")),
              folder + QStringLiteral("Stock2.qdx"));
    // Made again, every level, when it went during the run.
    ASSERT_TRUE(QDir(folder + QStringLiteral("..")).removeRecursively());
    EXPECT_EQ(DataLocations::userFolder(), folder);
    EXPECT_TRUE(QDir(folder).exists());
}

TEST(DataLocations, FactoryFolderIsTheSourceResourcesInABuild)
{
    EXPECT_TRUE(QFile::exists(DataLocations::factoryFile(QStringLiteral("strings/tavelle.txt"))));
    // The variable is set after a lookup has already been answered, so the folder may not be
    // cached. It is cleared again for later tests.
    qputenv("TAVELLE_DATA_DIR", "/opt/x/");
    EXPECT_EQ(DataLocations::factoryFolder(), QStringLiteral("/opt/x/"));
    qunsetenv("TAVELLE_DATA_DIR");
}

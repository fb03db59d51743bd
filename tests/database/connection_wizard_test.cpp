// The connection wizard's page routes and the database file page: its filters
// over a real folder, the path box and the list order.
#include "database/database_dialogs.h"
#include "database/database_link.h"
#include "database/file_browser.h"
#include "database/odbc_sources.h"
#include "database/wizard_pages.h"
#include "model/globals.h"
#include "support/recording_database_dialogs.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <algorithm>
#include <gtest/gtest.h>

namespace {

// Takes the list by value and sorts that copy by name, so a comparison does not rest on the order
// in which ListFolder returns its items.
QStringList names(QList<tagSHELLITEM> items)
{
    std::sort(items.begin(), items.end(), [](const tagSHELLITEM& a, const tagSHELLITEM& b) {
        return a.displayName < b.displayName;
    });
    QStringList out;
    for (const tagSHELLITEM& item : items)
        out << item.displayName;
    return out;
}

void writeFile(const QString& path, qint64 bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(bytes, 'x'));
}

// A SQLite file with the tables Stock (ID, Name) and Other.
QString makeStockFile(const QString& name)
{
    const QString path =
        testing_support::makeFolder(QStringLiteral("wizard")) + QLatin1Char('/') + name;
    {
        // The connection bears the file's name, so two stock files do not replace each other's
        // connection. db and q must leave this block before removeDatabase, since Qt warns of a
        // connection still in use and its queries would stop working.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        EXPECT_TRUE(db.open());
        QSqlQuery q(db);
        EXPECT_TRUE(
            q.exec(QStringLiteral("CREATE TABLE Stock (ID INTEGER PRIMARY KEY, Name TEXT)")));
        EXPECT_TRUE(q.exec(QStringLiteral("INSERT INTO Stock VALUES (1, 'Bolt')")));
        EXPECT_TRUE(q.exec(QStringLiteral("CREATE TABLE Other (Code TEXT)")));
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return path;
}

class WizardCopyTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The recording dialogs go in before Connect, so that its messages land in dialogs.errors,
        // which the assertion below prints.
        database_services::setDialogs(&dialogs);
        InstallDatabaseServices();
        // A marker that is no real database. The cancel test finds it unchanged, so neither the
        // Connect below nor cancelled pages may overwrite it.
        theLastDatabasePath = QStringLiteral("/before");
        link.JetPresent = true;
        link.LinkType = LINK_DATA_STORE;
        path = makeStockFile(QStringLiteral("stock.db"));
        ASSERT_TRUE(link.Connect(path, true)) << dialogs.errors.join(' ').toStdString();
        ASSERT_TRUE(link.OpenTable(QStringLiteral("Stock")));
        link.KeyField = QStringLiteral("Name");
    }
    void TearDown() override
    {
        // The dialogs service points at a member of this fixture, so it is cleared before the
        // member goes. The link is closed first, while the dialogs can still take a message.
        link.Close();
        database_services::setDialogs(nullptr);
        database_services::setLink(nullptr);
    }
    testing_support::RecordingDatabaseDialogs dialogs;
    CDatabaseLink link;
    QString path;
};

} // namespace

TEST_F(WizardCopyTest, CancelLeavesTheConnectedLinkAsItWas)
{
    // Kept as a pointer: the link must hold the same connection object afterwards, not a fresh one
    // to the same file.
    const DatabaseConnection* connection = link.connection();
    const bool finished = RunPagesOnCopy(link, [](CDatabaseLink& copy) {
        EXPECT_TRUE(copy.IsConnected());
        EXPECT_EQ(copy.TableName(), QStringLiteral("Stock"));
        copy.SetFileType(DBFILE_TEXT); // another type closes the copy
        copy.Path = QStringLiteral("/elsewhere/other.csv");
        // Returning false stands for Cancel: RunPagesOnCopy hands the false back and leaves the
        // link without the changes made to the copy.
        return false;
    });
    EXPECT_FALSE(finished);
    EXPECT_EQ(link.connection(), connection);
    EXPECT_EQ(link.FileTypeId(), DBFILE_ACCESS);
    EXPECT_EQ(link.Path, path);
    EXPECT_EQ(link.TableName(), QStringLiteral("Stock"));
    EXPECT_EQ(link.KeyField, QStringLiteral("Name"));
    EXPECT_EQ(link.LinkType, LINK_DATA_STORE);
    EXPECT_EQ(theLastDatabasePath, QStringLiteral("/before"));
    EXPECT_TRUE(link.OpenTable(QStringLiteral("Other"))); // the connection still works
}

TEST_F(WizardCopyTest, FinishSwapsTheCopyIn)
{
    const QString other = makeStockFile(QStringLiteral("other.db"));
    ASSERT_TRUE(RunPagesOnCopy(link, [&](CDatabaseLink& copy) {
        // The table is opened only when the connection succeeds, and a true result is what lets
        // the copy replace the link.
        return copy.Connect(other, true) && copy.OpenTable(QStringLiteral("Other"));
    }));
    EXPECT_EQ(link.Path, other);
    EXPECT_EQ(link.TableName(), QStringLiteral("Other"));
    // The link was a data store before; finishing the pages makes it a data source, while the
    // cancelled run leaves the type alone.
    EXPECT_EQ(link.LinkType, LINK_DATA_SOURCE);
    EXPECT_EQ(theLastDatabasePath, other);

    // OLE DB connection strings are not remembered as a path.
    ASSERT_TRUE(RunPagesOnCopy(link, [](CDatabaseLink& copy) {
        // No Connect here: a finished copy is swapped in even when it was given only a type and a
        // connection string.
        copy.SetFileType(DBFILE_OLEDB);
        copy.Path = QStringLiteral("Provider=PostgreSQL;Host=/run/db;Database=stock");
        return true;
    }));
    EXPECT_EQ(link.FileTypeId(), DBFILE_OLEDB);
    EXPECT_EQ(theLastDatabasePath, other);
}

// After connecting, the first four types go on to the table page, dBASE and Paradox straight to
// the fields, and text files to the text page. Going back from the fields leads to that same page,
// except that dBASE and Paradox, with no page between, return to the browse page.
TEST(WizardRoutes, ForwardAndBackByType)
{
    struct Case
    {
        int type;
        int afterConnect;
        int backFromFields;
    } cases[] = {
        {DBFILE_ACCESS, WizardPageTable, WizardPageTable},
        {DBFILE_EXCEL, WizardPageTable, WizardPageTable},
        {DBFILE_LOTUS_WK4, WizardPageTable, WizardPageTable},
        {DBFILE_OLEDB, WizardPageTable, WizardPageTable},
        {DBFILE_DBASE3, WizardPageFields, WizardPageBrowse},
        {DBFILE_PARADOX5, WizardPageFields, WizardPageBrowse},
        {DBFILE_TEXT, WizardPageText, WizardPageText},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(WizardPageAfterConnect(c.type), c.afterConnect);
        EXPECT_EQ(WizardPageBefore(WizardPageFields, c.type), c.backFromFields);
        // These three answers do not depend on the type, even where that type's route skips the
        // page asked about.
        EXPECT_EQ(WizardPageBefore(WizardPageTable, c.type), WizardPageType);
        EXPECT_EQ(WizardPageBefore(WizardPageText, c.type), WizardPageBrowse);
        EXPECT_EQ(WizardPageBefore(WizardPageBrowse, c.type), WizardPageType);
    }
}

// A delimiter is exactly one character. The quote and the line break are refused although each is
// one, and so is the accented letter, which lies outside ASCII.
TEST(WizardPages, OtherDelimiter)
{
    struct Case
    {
        QString text;
        bool accepted;
        char delimiter;
    } cases[] = {
        {QStringLiteral("|"), true, '|'},
        {QStringLiteral("\t"), true, '\t'},
        {QString(), false, 0},
        {QStringLiteral("ab"), false, 0},
        {QStringLiteral("\""), false, 0},
        {QStringLiteral("\n"), false, 0},
        {QStringLiteral("\u00e9"), false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        char delimiter = 0;
        EXPECT_EQ(ReadOtherDelimiter(c.text, &delimiter), c.accepted);
        EXPECT_EQ(delimiter, c.delimiter);
    }
}

TEST(WizardPages, DataLinkConnectionStrings)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString stock = dir.filePath(QStringLiteral("stock.db"));
    QFile(stock).open(QIODevice::WriteOnly);
    // Filled by hand, so the outcome does not depend on the ODBC set-up of the machine. "No File"
    // gets a driver but no database entry, for the last refused row.
    OdbcRegistry registry;
    registry.drivers.insert(QStringLiteral("SQLite3"), QStringLiteral("libsqlite3odbc.so"));
    registry.dataSources.insert(QStringLiteral("Stock Files"), QStringLiteral("SQLite3"));
    registry.dataSourceDatabases.insert(QStringLiteral("Stock Files"), stock);
    registry.dataSources.insert(QStringLiteral("No File"), QStringLiteral("SQLite3"));

    DataLinkFields pg;
    pg.kind = DataLinkFields::PostgreSql;
    pg.host = QStringLiteral("/run/postgresql");
    pg.port = QStringLiteral("5433");
    pg.database = QStringLiteral(" stock ");
    pg.user = QStringLiteral("clerk");
    QString error;
    EXPECT_EQ(ComposeDataLink(pg, registry, &error),
              QStringLiteral(
                  "Provider=PostgreSQL;Host=/run/postgresql;Port=5433;Database=stock;User=clerk"));

    DataLinkFields dsn;
    // A data source takes precedence: the driver name given beside it does not reach the string
    // and, unregistered as it is, causes no refusal.
    dsn.dataSource = QStringLiteral("Stock Files");
    dsn.driver = QStringLiteral("ignored");
    EXPECT_EQ(ComposeDataLink(dsn, registry, &error), QStringLiteral("DSN=Stock Files"));
    DataLinkFields file;
    file.driver = QStringLiteral("SQLite3");
    file.databaseFile = stock;
    EXPECT_EQ(ComposeDataLink(file, registry, &error),
              QStringLiteral("Driver=SQLite3;Database=%1").arg(stock));

    // Only what the driver manager registers, and no file the driver would make.
    struct Refused
    {
        const char* dataSource;
        const char* driver;
        QString database;
        const char* named;
    };
    // Each row is refused for one field, and named is the word the message must hold. The third
    // row gives a data source the registry lacks, the fourth a file that does not exist yet.
    const Refused refused[] = {
        {"", "/tmp/evil.so", stock, "Driver"},
        {"", "Unregistered", stock, "Driver"},
        {"Elsewhere", "", QString(), "DSN"},
        {"", "SQLite3", dir.filePath(QStringLiteral("new.db")), "Database"},
        // An SQLite data source whose entry names no file.
        {"No File", "", QString(), "Database"},
    };
    for (const Refused& r : refused) {
        DataLinkFields f;
        f.dataSource = QLatin1String(r.dataSource);
        f.driver = QLatin1String(r.driver);
        f.databaseFile = r.database;
        // Emptied first, so a message from an earlier row cannot satisfy the check on this one.
        // The blanks around the name below make it match as a whole word.
        error.clear();
        EXPECT_TRUE(ComposeDataLink(f, registry, &error).isEmpty()) << r.named;
        EXPECT_TRUE(error.contains(QStringLiteral(" %1 ").arg(QLatin1String(r.named))))
            << error.toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("new.db"))));

    // A value cannot add pairs of its own.
    pg.database = QStringLiteral("stock;Driver=Other");
    // A semicolon separates the pairs, so this value would be read as a Driver pair of its own. It
    // is refused as a whole, not cut or quoted.
    error.clear();
    EXPECT_TRUE(ComposeDataLink(pg, registry, &error).isEmpty());
    EXPECT_TRUE(error.contains(QLatin1String("Database"))) << error.toStdString();
}

TEST(FileBrowser, FiltersListEveryPatternAndFoldersByTheirNames)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString root = dir.path() + QLatin1Char('/');
    // Matching ignores case, "*.*" lists noext although it has no dot, and none of the filters
    // below lists a name that starts with a dot.
    for (const char* name : {"a.txt", "b.CSV", "c.tab", "d.dbf", "noext", ".hidden.txt"})
        writeFile(root + QLatin1String(name), 1);
    ASSERT_TRUE(QDir(root).mkpath(QStringLiteral("sub")));
    // A folder named like a file. Folders pass the filter by name as files do, so old.csv is
    // listed for "*.csv" while sub needs "*.*".
    ASSERT_TRUE(QDir(root).mkpath(QStringLiteral("old.csv")));
    ASSERT_TRUE(QDir(root).mkpath(QStringLiteral(".cache")));

    struct Case
    {
        const char* filter;
        QStringList listed;
    } cases[] = {
        {"*.txt;*.csv;*.tab", {"a.txt", "b.CSV", "c.tab", "old.csv"}},
        {"*.dbf", {"d.dbf"}},
        {"*.*", {"a.txt", "b.CSV", "c.tab", "d.dbf", "noext", "old.csv", "sub"}},
        {"*.mdb", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filter);
        EXPECT_EQ(names(ListFolder(dir.path(), QLatin1String(c.filter))), c.listed);
    }
    EXPECT_EQ(names(ListSubfolders(dir.path())), QStringList({"old.csv", "sub"}));
    EXPECT_TRUE(ListFolder(root + QStringLiteral("missing"), QStringLiteral("*.*")).isEmpty());
}

// Removable media: the disk's attribute under a made-up /sys/block, for a
// whole disk and for its partitions; only folders are asked about.
TEST(FileBrowser, RemovableDevicesAndRoots)
{
    QTemporaryDir sys;
    ASSERT_TRUE(sys.isValid());
    const QDir block(sys.path());
    // The flags end in a line break, which reading them must tolerate; a text that is no number,
    // such as junk, counts as not removable.
    for (const auto& [disk, flag] : std::initializer_list<std::pair<const char*, const char*>>{
             {"sda", "0\n"}, {"sdb", "1\n"}, {"mmcblk0", "1\n"}, {"loop0", "junk"}}) {
        ASSERT_TRUE(block.mkpath(QLatin1String(disk)));
        QFile f(block.filePath(QLatin1String(disk)) + QStringLiteral("/removable"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(flag);
    }
    // Partitions are folders inside their disk's folder and get no flag file here, so the answer
    // for sdb1 must come from sdb.
    ASSERT_TRUE(block.mkpath(QStringLiteral("sda/sda1")));
    ASSERT_TRUE(block.mkpath(QStringLiteral("sdb/sdb1")));
    ASSERT_TRUE(block.mkpath(QStringLiteral("mmcblk0/mmcblk0p1")));
    // mmcblk0p1 has a p before the partition number, which sdb1 lacks, so cutting off digits alone
    // would not give its disk. A device without an entry in the made-up tree, such as nvme0n1p1,
    // is not removable.
    const struct
    {
        const char* device;
        bool removable;
    } cases[] = {
        {"/dev/sdb1", true},  {"/dev/sdb", true},        {"/dev/mmcblk0p1", true},
        {"/dev/sda1", false}, {"/dev/sda", false},       {"/dev/loop0", false},
        {"overlay", false},   {"/dev/nvme0n1p1", false}, {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsRemovableDevice(QLatin1String(c.device), sys.path()), c.removable) << c.device;

    // A folder that is no mount point is never a removable root.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    EXPECT_FALSE(IsRemovableMountPoint(dir.path()));
    EXPECT_FALSE(IsRemovableMountPoint(QStringLiteral("/")));

    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("stick")));
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("disk")));
    writeFile(dir.path() + QStringLiteral("/stick.txt"), 1);
    QStringList asked;
    const QList<tagSHELLITEM> items =
        ListFolder(dir.path(), QStringLiteral("*.*"), [&](const QString& folder) {
            asked << QFileInfo(folder).fileName();
            return folder.endsWith(QLatin1String("/stick"));
        });
    QStringList removable;
    for (const tagSHELLITEM& item : items) {
        if (item.removable)
            removable << item.displayName;
    }
    EXPECT_EQ(removable, QStringList{"stick"});
    asked.sort();
    EXPECT_EQ(asked, (QStringList{"disk", "stick"}));
}

TEST(FileBrowser, PathBoxText)
{
    // The filter in force before the typing; a bare "*" comes back as this text, not as
    // everything.
    const QString text = QStringLiteral("*.txt;*.csv");
    struct Case
    {
        const char* typed;
        bool isFilter;
        const char* filter;
        const char* folder;
        const char* file;
    } cases[] = {
        {"*.txt;*.csv;*.tab", true, "*.txt;*.csv;*.tab", "", ""},
        {"  /data/In Stock/*.TAB ", true, "*.TAB", "/data/In Stock", ""},
        {"/*.dbf", true, "*.dbf", "/", ""},
        {"*", true, "*.txt;*.csv", "", ""},
        {"*.*", true, "*.*", "", ""},
        {"a?c.txt;b.TXT;*.Txt;x", true, "*.txt", "", ""},
        {"Data", false, "", "", "/home/u/Data"},
        {" Stock List.CSV ", false, "", "", "/home/u/Stock List.CSV"},
        {"/srv/Data.txt", false, "", "", "/srv/Data.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        const PathBoxEntry entry =
            ReadPathBox(QLatin1String(c.typed), text, QStringLiteral("/home/u"));
        EXPECT_EQ(entry.isFilter, c.isFilter);
        EXPECT_EQ(entry.filter, QLatin1String(c.filter));
        EXPECT_EQ(entry.folder, QLatin1String(c.folder));
        EXPECT_EQ(entry.file, QLatin1String(c.file));
    }
    // Without a selected folder a bare name stays as typed.
    EXPECT_EQ(ReadPathBox(QStringLiteral("Data"), text, QString()).file, QStringLiteral("Data"));
    EXPECT_TRUE(ListsEverything(QStringLiteral("*.txt;*.*")));
    EXPECT_FALSE(ListsEverything(QStringLiteral("*.txt")));
}

TEST(FileBrowser, NavigationOverNativePaths)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Made canonical because the expected paths are compared as text, and a temporary folder
    // reached through a link could be spelt otherwise.
    const QString root = QDir(dir.path()).canonicalPath();
    ASSERT_TRUE(QDir(root).mkpath(QStringLiteral("Data/old.csv")));
    writeFile(root + QStringLiteral("/Data/stock.TXT"), 1);
    // Letter case follows the disk, so /data/ finds /Data, and the closing slash goes. old.csv is
    // a folder and is entered despite its name. new.txt does not exist but its folder does, which
    // counts as found with the name kept as the file. A missing folder or an empty path is not
    // found and leaves both strings empty.
    struct Case
    {
        QString path;
        bool found;
        QString folder;
        QString file;
    } cases[] = {
        {root + QStringLiteral("/Data"), true, root + QStringLiteral("/Data"), {}},
        {root + QStringLiteral("/data/"), true, root + QStringLiteral("/Data"), {}},
        {root + QStringLiteral("/Data/old.csv"), true, root + QStringLiteral("/Data/old.csv"), {}},
        {root + QStringLiteral("/Data/stock.TXT"), true, root + QStringLiteral("/Data"),
         QStringLiteral("stock.TXT")},
        {root + QStringLiteral("/Data/new.txt"), true, root + QStringLiteral("/Data"),
         QStringLiteral("new.txt")},
        {root + QStringLiteral("/Missing/stock.txt"), false, {}, {}},
        {QString(), false, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        const BrowseTarget target = ResolveBrowsePath(c.path);
        EXPECT_EQ(target.found, c.found);
        EXPECT_EQ(target.folder, c.folder);
        EXPECT_EQ(target.file, c.file);
    }
}

TEST(FileBrowser, ColumnClicksAndDescendingSizeOrder)
{
    int mode = 0;
    mode = SortModeAfterClick(mode, ShellSortSize);
    EXPECT_EQ(mode, ShellSortSize);
    // A second click on the same column adds the descending flag; the click on another column
    // below starts ascending again.
    mode = SortModeAfterClick(mode, ShellSortSize);
    EXPECT_EQ(mode, ShellSortSize | kShellSortDescending);
    EXPECT_EQ(SortModeAfterClick(mode, ShellSortModified), ShellSortModified);
    // mode is still descending by size here. The new column drops that flag but keeps
    // kShellSortReverseGroups, which outlives a change of column.
    EXPECT_EQ(SortModeAfterClick(mode | kShellSortReverseGroups, ShellSortName),
              ShellSortName | kShellSortReverseGroups);

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString root = dir.path() + QLatin1Char('/');
    writeFile(root + QStringLiteral("small.txt"), 1);
    writeFile(root + QStringLiteral("big.txt"), 1025);
    ASSERT_TRUE(QDir(root).mkpath(QStringLiteral("folder")));
    QList<tagSHELLITEM> items = ListFolder(dir.path(), QStringLiteral("*.*"));
    // With this group flag the folder comes last in descending order and first in the ascending
    // one below, so the direction turns the groups round as well as the sizes.
    const int descending = ShellSortSize | kShellSortDescending | kShellSortReverseGroups;
    std::sort(items.begin(), items.end(), [&](const tagSHELLITEM& a, const tagSHELLITEM& b) {
        return CompareShellItems(a, b, descending) < 0;
    });
    QStringList order;
    for (const tagSHELLITEM& item : items)
        order << item.displayName;
    EXPECT_EQ(order, QStringList({"big.txt", "small.txt", "folder"}));
    std::sort(items.begin(), items.end(), [&](const tagSHELLITEM& a, const tagSHELLITEM& b) {
        return CompareShellItems(a, b, ShellSortSize | kShellSortReverseGroups) < 0;
    });
    EXPECT_EQ(items.first().displayName, QStringLiteral("folder"));
}

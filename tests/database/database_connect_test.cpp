// Connecting links: the source table, connection-string checks, staging
// through a stand-in reader, SQLite natively, and PostgreSQL and ODBC on the
// throwaway servers of scripts/db-test-servers.
#include "database/connection_source.h"
#include "database/database_dialogs.h"
#include "database/database_link.h"
#include "database/odbc_sources.h"
#include "database/source_reader.h"
#include "database/sql_connection.h"

#include "support/elf_library.h"
#include "support/message_capture.h"
#include "support/test_support.h"

#include "model/globals.h"
#include "model/template_writer.h"
#include "platform/archive.h"
#include "support/print_to.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ostream>

using testing_support::ElfLibraryNamed;
using testing_support::makeFolder;
using testing_support::writeFile;

namespace {

// A driver folder holding stand-ins of the drivers Debian installs, each a
// library naming itself as the real one does.
QString driverFolder(const QString& name)
{
    // The sonames written here, not the file names, are what OdbcDriverKindOfSoname judges. Tests
    // that need the same soname in another place or under another file name write their own copies
    // instead of changing this set.
    const QString folder = makeFolder(name);
    writeFile(folder + QStringLiteral("/psqlodbcw.so"), ElfLibraryNamed("psqlodbcw.so"));
    writeFile(folder + QStringLiteral("/libmdbodbc.so"), ElfLibraryNamed("libmdbodbc.so"));
    // File name and soname differ on purpose: the library is registered as libsqlite3odbc.so but
    // calls itself libsqlite3odbc-0.9998.so, so a check that compared the file name with the
    // soname would fail on this driver.
    writeFile(folder + QStringLiteral("/libsqlite3odbc.so"),
              ElfLibraryNamed("libsqlite3odbc-0.9998.so"));
    return folder;
}

// The length is given explicitly, so a zero byte inside the header constant is kept instead of
// ending the array. The extra "more" makes the head longer than the header, so
// ChooseConnectionSource has to match a prefix and not the whole head.
const QByteArray kSqliteHead = QByteArray(kSqliteHeader, sizeof kSqliteHeader) + "more";

// The dialogs as the engine asks for them, recorded.
class RecordingDialogs : public DatabaseDialogs
{
public:
    // Holds the texts in call order. Tests that connect several times clear this list before each
    // attempt, so that a size of 1 proves exactly one dialog for that attempt.
    QStringList errors;
    QStringList providers;
    QStringList warnings;
    // A running total over the whole test: nothing resets it, so the password tests compare it
    // with the number of questions expected so far, and an unchanged count proves that no question
    // was put.
    int passwordQuestions = 0;
    // The answer given to AskPassword. Empty stands for a user who cancels: the call is still
    // counted, but it returns false and leaves the caller's answer untouched.
    QString password;

    int ShowComError(const QString& description) override
    {
        errors << description;
        return 1;
    }
    int ShowTextWarning(const QString& sheet, const QString& fields, int ask) override
    {
        // The three arguments are joined with bars so that one string comparison covers them all,
        // for example "/s/book.xls|Text1 / Notes|0" for an ask value of 0.
        warnings << QStringLiteral("%1|%2|%3").arg(sheet, fields).arg(ask);
        return 1;
    }
    int ShowProviderWarning(const QString& detail) override
    {
        providers << detail;
        return 1;
    }
    // The host and user are ignored, so tests can check how often a password is asked for but not
    // for whom. The count goes up before the empty check, so a refused question is counted too.
    bool AskPassword(const QString&, const QString&, QString* answer) override
    {
        ++passwordQuestions;
        if (password.isEmpty())
            return false;
        *answer = password;
        return true;
    }
};

// Stands in for the file readers: one table named by the source (or
// "Sheet1"), or the failure it is told.
class StandInReader : public SourceFileReader
{
public:
    // Counts attempts, including those that end in the failure text, because it is raised before
    // anything else. Tests use it to tell a reused connection from a source that was read again.
    int reads = 0;
    // When not empty, Read hands this text back as its error before it touches the sink, so no
    // table is begun. Empty means that the read goes ahead.
    QString failure;
    // A copy of the source as the link passed it, kept after Read returns so that a test can check
    // folder, table and options afterwards, even when the read failed.
    ConnectionSource last;

    // Feeds the sink in the order a reader must keep: the table with its column names first, then
    // one row after another with a value for each column. A false from the sink ends the read at
    // once, with the sink's own error text in place.
    bool Read(const ConnectionSource& source, StagingSink& sink, QString* error) override
    {
        ++reads;
        last = source;
        if (!failure.isEmpty()) {
            *error = failure;
            return false;
        }
        const QString table = source.table.isEmpty() ? QStringLiteral("Sheet1") : source.table;
        // The second column name holds a double quote and a dot. Both would break an SQL
        // identifier pasted in unquoted, so staging succeeds only if the sink quotes names
        // properly.
        if (!sink.BeginTable(table, {QStringLiteral("ID"), QStringLiteral("Na\"me.x")}, error))
            return false;
        // The invalid QVariant in the second row stands for an empty field, which has to arrive in
        // the staged table as NULL and not as an empty string. The && keeps the second row from
        // being added once the first has failed.
        return sink.AddRow({1, QStringLiteral("Bolt")}, error) &&
               sink.AddRow({2, QVariant()}, error);
    }
};

// Every file below folder with its bytes' hash.
QMap<QString, QByteArray> snapshot(const QString& folder)
{
    // Keyed by full path, so comparing two snapshots shows an added, removed, renamed or altered
    // file. Times and permissions are not part of it, and folders are not listed themselves.
    QMap<QString, QByteArray> out;
    // Hidden files are included, so that a dot file left behind by a driver or by staging also
    // makes two snapshots differ.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        out.insert(path, QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256));
    }
    return out;
}

// Makes a small SQLite database with one table and one row through a connection of its own. The
// ASSERT macros need a void function and leave only this function when they fail; the calling test
// runs on with the failure recorded.
void makeSqlite(const QString& path, const QString& table)
{
    // Qt keeps connections in a process-wide table by name, and adding a name twice replaces the
    // earlier one. Building the name from the path keeps fixtures for different files apart.
    const QString name = QStringLiteral("fixture-") + path;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(
            q.exec(QStringLiteral("CREATE TABLE \"%1\" (id INTEGER, name TEXT)").arg(table)));
        ASSERT_TRUE(q.exec(QStringLiteral("INSERT INTO \"%1\" VALUES (1, 'Bolt')").arg(table)));
        db.close();
    }
    // Called after the block above has destroyed the QSqlDatabase and the QSqlQuery. Qt warns and
    // leaves queries unusable when a connection is removed while objects still refer to it.
    QSqlDatabase::removeDatabase(name);
}

// A variable that is not set and one that is set to nothing both come back as an empty string, so
// the skip checks below need only isEmpty().
QString env(const char* name)
{
    return QString::fromLocal8Bit(qgetenv(name));
}

// Gives each test a fresh folder, a link with database support switched on, and recorders for
// dialogs and messages. The services, passwords and warning flags it touches are shared by the
// process, so TearDown has to put back whatever a test may have changed.
class ConnectTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The service is given the address of a member of this fixture, so it must be reset before
        // the fixture is destroyed; TearDown does that.
        database_services::setDialogs(&dialogs);
        folder = makeFolder(QStringLiteral("connect"));
        // Connect gives up without a dialog when this is false, as NothingWithoutDatabaseSupport
        // shows, so nearly every test here depends on it being set.
        link.JetPresent = true;
    }
    // Runs even when SetUp skipped the test, so it may not assume that anything was connected. The
    // link is closed first, while the recording dialogs are still registered.
    void TearDown() override
    {
        link.Close();
        database_services::setDialogs(nullptr);
        for (SourceReaderKind k : {SourceReaderKind::Dbase, SourceReaderKind::Excel12,
                                   SourceReaderKind::Excel8, SourceReaderKind::Text})
            database_services::setReader(k, nullptr);
        // Passwords that worked are remembered for the whole run and not per link. Without this, a
        // later password test in the same process would find an answer waiting and count one
        // question too few.
        ForgetConnectionPasswords();
        theTextWarningPending = false;
        theTextWarningFields.clear();
    }

    // Gives an empty list when the link has no connection, so a comparison after a failed connect
    // reports a mismatch instead of following a null pointer.
    QStringList tables() const
    {
        const SqlConnection* c = SqlConnectionOf(link);
        return c ? c->Tables() : QStringList();
    }

    // Writes a file into the test's folder and returns its path; the name may carry a subfolder,
    // as in "D/stock.dbf". The default content has no SQLite header, so the link goes by its file
    // type and not by the file's first bytes.
    QString file(const QString& name, const QByteArray& bytes = "bytes")
    {
        const QString path = folder + QLatin1Char('/') + name;
        writeFile(path, bytes);
        return path;
    }

    RecordingDialogs dialogs;
    MessageCapture messages;
    QString folder;
    // Declared last, so it is destroyed first: the dialog and message recorders above outlive the
    // link, whatever its destructor may still do.
    CDatabaseLink link;
};

} // namespace

// ---- the source table -----------------------------------------------------

TEST(SourceTable, ChoosesReaderSourceTableAndOptions)
{
    using K = SourceReaderKind;
    // One row gives the inputs of ChooseConnectionSource (file type, path, header-row flag, first
    // bytes) and the reader, data source, table and options expected from them.
    struct Case
    {
        int type;
        const char* path;
        bool hdr;
        QByteArray head;
        K reader;
        const char* source;
        const char* table;
        QStringList options;
    };
    // The rows show how a path is split. dBASE and Paradox take the folder as source and the name
    // up to the first dot as table: "/x/D/stock.v2.dbf" gives "/x/D" and "stock". Text keeps the
    // extension with '#' for the dot: "export.csv" gives "export#csv". Excel keeps the whole path
    // and goes by the extension in any letter case: .xls gives Excel 8.0, .xlsm and .XLSX give
    // Excel 12.0, and the flag becomes HDR=YES or HDR=NO.
    const Case cases[] = {
        {DBFILE_ACCESS,
         "/d/Stock.ACCDB",
         true,
         "\0\1\0\0Standard ACE DB",
         K::Access,
         "/d/Stock.ACCDB",
         "",
         {}},
        {DBFILE_ACCESS,
         "/d/stock.mdb",
         true,
         "\0\1\0\0Standard Jet DB",
         K::Access,
         "/d/stock.mdb",
         "",
         {}},
        // An SQLite header under any name is read natively.
        {DBFILE_ACCESS, "/d/stock.mdb", true, kSqliteHead, K::Sqlite, "/d/stock.mdb", "", {}},
        {DBFILE_ACCESS,
         "/d/store.lab.dat",
         true,
         kSqliteHead,
         K::Sqlite,
         "/d/store.lab.dat",
         "",
         {}},
        {DBFILE_DBASE4, "D/stock.dbf", true, "", K::Dbase, "D", "stock", {"dBASE IV"}},
        {DBFILE_DBASE5, "/x/D/stock.v2.dbf", true, "", K::Dbase, "/x/D", "stock", {"dBASE 5.0"}},
        {DBFILE_PARADOX3, "/p/parts.db", true, "", K::Paradox, "/p", "parts", {"Paradox 3.x"}},
        {DBFILE_TEXT, "/t/export.csv", true, "", K::Text, "/t", "export#csv", {"Text"}},
        {DBFILE_EXCEL,
         "/s/book.xls",
         false,
         "",
         K::Excel8,
         "/s/book.xls",
         "",
         {"Excel 8.0", "HDR=NO", "IMEX=1"}},
        {DBFILE_EXCEL,
         "/s/book.xlsm",
         true,
         "",
         K::Excel12,
         "/s/book.xlsm",
         "",
         {"Excel 12.0", "HDR=YES", "IMEX=1"}},
        {DBFILE_EXCEL,
         "/s/BOOK.XLSX",
         false,
         "",
         K::Excel12,
         "/s/BOOK.XLSX",
         "",
         {"Excel 12.0", "HDR=NO", "IMEX=1"}},
        {DBFILE_LOTUS_WKS, "/l/a.wks", true, "", K::None, "/l/a.wks", "", {}},
        {DBFILE_LOTUS_WK1, "/l/a.wk1", true, "", K::None, "/l/a.wk1", "", {}},
        {DBFILE_LOTUS_WK4, "/l/a.wk4", true, "", K::None, "/l/a.wk4", "", {}},
        {DBFILE_OLEDB,
         "Provider=PostgreSQL;Host=h",
         true,
         "",
         K::Connection,
         "Provider=PostgreSQL;Host=h",
         "",
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const ConnectionSource s =
            ChooseConnectionSource(c.type, QString::fromLatin1(c.path), c.hdr, c.head);
        EXPECT_EQ(s.reader, c.reader);
        EXPECT_EQ(s.dataSource, QString::fromLatin1(c.source));
        EXPECT_EQ(s.table, QString::fromLatin1(c.table));
        EXPECT_EQ(s.options, c.options);
        // For an OLE DB link the path is a connection string and not a file name, so the file
        // member has to stay empty; every other type keeps the path as given, in its letter case.
        EXPECT_EQ(s.file, c.type == DBFILE_OLEDB ? QString() : QString::fromLatin1(c.path));
    }
    // The format name is filled in although no reader exists for Lotus files, so a message can
    // still say which format was refused.
    EXPECT_EQ(ChooseConnectionSource(DBFILE_LOTUS_WK1, "a.wk1", true, {}).format,
              QStringLiteral("Lotus WK1"));
}

// ---- connection strings ---------------------------------------------------

TEST(ConnectionString, TypedValuesAreRefusedWithTheFieldNamed)
{
    // Each value would change the meaning of the string it is pasted into: a semicolon starts
    // another pair, a single quote ends a quoted libpq value so that the rest reads as new
    // settings, braces are ODBC's quoting, and the last two hold control characters (a line feed
    // and 0x7F).
    const struct
    {
        const char* field;
        QString value;
    } refused[] = {
        {"Database", QStringLiteral("a.db;Driver=Other")},
        {"Database", QStringLiteral("x' host=127.0.0.9 dbname='postgres")},
        {"Host", QStringLiteral("{h}")},
        {"User", QStringLiteral("a\nb")},
        {"User", QStringLiteral("a") + QChar(0x7f)},
    };
    for (const auto& c : refused) {
        QString error;
        EXPECT_FALSE(CheckConnectionValue(QString::fromLatin1(c.field), c.value, &error));
        EXPECT_TRUE(error.contains(QString::fromLatin1(c.field))) << error.toStdString();
    }
    QString error;
    // The counterpart to the refusals: a blank and a letter outside ASCII are ordinary in file
    // names and must pass, so the check may not simply limit values to plain letters and digits.
    EXPECT_TRUE(
        CheckConnectionValue(QStringLiteral("Database"), QStringLiteral("/d/ä b.db"), &error));
    // Composing runs the same kind of check on its values and signals refusal by returning an
    // empty string, with the offending key in the error. A caller has to test for empty before
    // using the result.
    EXPECT_TRUE(
        ComposeConnectionString({{"Driver", "SQLite3"}, {"Database", "a.db;Driver=X"}}, &error)
            .isEmpty());
    EXPECT_TRUE(error.contains(QLatin1String("Database")));
}

TEST(ConnectionString, StoredStringsAreSplitAndChecked)
{
    QVector<ConnectionPair> pairs;
    QString error;
    // ODBC's braces: the value is the text inside.
    ASSERT_TRUE(ParseConnectionString(
        QStringLiteral("SourceType=DBF;SourceDB=/d/x;Driver={Microsoft Visual FoxPro Driver}"),
        &pairs, &error));
    // The key was stored as "Driver" and is looked up as "driver", so the lookup has to ignore
    // letter case. The blanks inside the braces belong to the value.
    EXPECT_EQ(ConnectionValue(pairs, QStringLiteral("driver")),
              QStringLiteral("Microsoft Visual FoxPro Driver"));
    EXPECT_EQ(pairs.size(), 3);

    // In order: a key given twice in different letter case, a semicolon inside braces, a second
    // equals sign, an extra closing brace, a key without a value, and a tab inside a value.
    for (const char* bad : {"Driver=SQLite3;Database=a;driver=Other", "Driver={a;b}",
                            "Database=a=b", "Driver={x}}", "Database", "Database=a\tb"}) {
        // Cleared each time, so that a non-empty text afterwards proves that this call set it and
        // not the one before.
        error.clear();
        EXPECT_FALSE(ParseConnectionString(QString::fromLatin1(bad), &pairs, &error)) << bad;
        EXPECT_FALSE(error.isEmpty()) << bad;
    }
    // The result is ignored because the loop above already covers the refusal. What counts here is
    // the spelling: the message must quote the second key as written, "DRIVER", and the comparison
    // is case-sensitive, so "Driver" would not do.
    ParseConnectionString(QStringLiteral("Driver=A;DRIVER=B"), &pairs, &error);
    EXPECT_TRUE(error.contains(QLatin1String("DRIVER"))) << error.toStdString();
    // A key in braces is refused as the key it is.
    EXPECT_FALSE(
        ParseConnectionString(QStringLiteral("{ConnSettings}=SET x TO 1"), &pairs, &error));
    EXPECT_TRUE(error.startsWith(QLatin1String("The key name {ConnSettings} may not hold '{'")))
        << error.toStdString();
}

// ---- connecting -----------------------------------------------------------

// A label's ODBC string names only what the driver manager registers and
// nothing that makes a driver load or write a file of the string's choosing.
TEST(ConnectionString, OdbcStringsNameOnlyRegisteredDriversAndNoFiles)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString existing = dir.filePath(QStringLiteral("parts.db"));
    // Opening for writing creates an empty file, and the temporary QFile closes it at the end of
    // the statement. An empty file is enough, since the accepted cases need an existing regular
    // file and not a valid database.
    QFile(existing).open(QIODevice::WriteOnly);
    const QString missing = dir.filePath(QStringLiteral("new.db"));
    // Filled by hand instead of being read from the machine, so the cases give the same result
    // whatever ODBC drivers are installed.
    OdbcRegistry registry;
    registry.driverFolder = driverFolder(QStringLiteral("odbc-named"));
    registry.drivers.insert(QStringLiteral("SQLite3"), QStringLiteral("libsqlite3odbc.so"));
    registry.drivers.insert(QStringLiteral("MDBTools"), QStringLiteral("libmdbodbc.so"));
    // The two sources differ in one point: Stock has a database recorded below and Parts has none.
    // That is why "DSN=stock" passes while "DSN=parts" is refused for its Database. Both are
    // written in lower case in the cases, so names have to match in any letter case.
    registry.dataSources.insert(QStringLiteral("Parts"), QStringLiteral("SQLite3"));
    registry.dataSources.insert(QStringLiteral("Stock"), QStringLiteral("SQLite3"));
    registry.dataSourceDatabases.insert(QStringLiteral("Stock"), existing);
    const QString fifo = dir.filePath(QStringLiteral("pipe.db"));
    // Opening a FIFO for reading waits until somebody writes to it. The check therefore has to
    // look at the file's type without opening it, or this test would hang.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const struct
    {
        QString text;
        // Compared with the error case-sensitively, so the message must repeat the keyword as the
        // string spells it: "tracefile" in one case, "SaveFile" in another.
        const char* refusal; // the keyword named; null when accepted
    } cases[] = {
        {QStringLiteral("Driver=/tmp/lib.so;Database=%1").arg(existing), "Driver \"/tmp/lib.so\""},
        {QStringLiteral("Driver=./lib.so"), "Driver \"./lib.so\""},
        {QStringLiteral("Driver={..\\lib.so}"), "Driver"},
        {QStringLiteral("Driver=Unlisted"), "Driver \"Unlisted\""},
        {QStringLiteral("DSN=Elsewhere"), "DSN \"Elsewhere\""},
        {QStringLiteral("FileDSN=/tmp/x.dsn"), "FileDSN"},
        {QStringLiteral("DSN=Parts;SaveFile=/tmp/out.dsn"), "SaveFile"},
        {QStringLiteral("Driver=SQLite3;Database=%1;LoadExt=/tmp/ext.so").arg(existing), "LoadExt"},
        {QStringLiteral("Driver=SQLite3;Database=%1;tracefile=/tmp/t").arg(existing), "tracefile"},
        {QStringLiteral("Driver=sqlite3;Database=%1").arg(missing), "Database"},
        {QStringLiteral("DSN=Parts;Database=%1").arg(missing), "Database"},
        {QStringLiteral("Driver=SQLite3;Database=%1").arg(dir.path()), "Database"},
        {QStringLiteral("Driver={SQLite3};Database=%1;NoCreat=1").arg(existing), nullptr},
        // The SQLite driver's file must be named and be a regular file.
        {QStringLiteral("Driver=SQLite3"), "Database"},
        {QStringLiteral("DSN=parts"), "Database"},
        {QStringLiteral("Driver=SQLite3;Database=%1").arg(fifo), "Database"},
        {QStringLiteral("Driver=SQLite3;Database=/dev/zero"), "Database"},
        {QStringLiteral("DSN=stock"), nullptr},
        {QStringLiteral("Driver=MDBTools;Database=not-a-file-name"), nullptr},
        {QStringLiteral("Server=x;Uid=u"), nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        QVector<ConnectionPair> pairs;
        // Each string has to parse, so a refusal below can only come from CheckOdbcConnection and
        // not from the syntax check before it.
        ASSERT_TRUE(ParseConnectionString(c.text, &pairs, nullptr));
        QString error;
        QString sqliteFile;
        EXPECT_EQ(CheckOdbcConnection(pairs, registry, &error, &sqliteFile), c.refusal == nullptr);
        if (c.refusal) {
            EXPECT_TRUE(error.contains(QLatin1String(c.refusal))) << error.toStdString();
        }
        // What the SQLite driver would open goes to Qt's own SQLite driver.
        if (!c.refusal && c.text.contains(QLatin1String("SQLite3"), Qt::CaseInsensitive)) {
            EXPECT_EQ(sqliteFile, existing);
        } else if (!c.refusal && !c.text.startsWith(QLatin1String("DSN=stock"))) {
            // For the accepted strings that do not lead to the SQLite driver the output has to
            // stay empty, since a file name here sends the connection to Qt's SQLite driver. The
            // data source Stock is left out because it does lead there, though its text does not
            // say so.
            EXPECT_TRUE(sqliteFile.isEmpty()) << sqliteFile.toStdString();
        }
    }
    // The string holds only a data source name. The file has to be found in two steps: Stock names
    // the driver SQLite3, and the registry's recorded database for Stock supplies the path. The
    // null error pointer shows that callers may leave that output out.
    QVector<ConnectionPair> stock;
    ASSERT_TRUE(ParseConnectionString(QStringLiteral("DSN=stock"), &stock, nullptr));
    QString stockFile;
    EXPECT_TRUE(CheckOdbcConnection(stock, registry, nullptr, &stockFile));
    EXPECT_EQ(stockFile, existing);
    // The refused cases name this path, one through a driver and one through a data source;
    // checking a string must not create the file as a side effect.
    EXPECT_FALSE(QFileInfo::exists(missing));
}

// Only a server's driver is loaded into the program: any other registered
// driver (one that reads a local file, whatever it is called) is named for
// the reading process. The library decides, not the registered name.
TEST(ConnectionString, OnlyServerDriversRunInTheProgram)
{
    const QString folder = driverFolder(QStringLiteral("odbc-drivers"));
    OdbcRegistry registry;
    registry.driverFolder = folder;
    registry.drivers.insert(QStringLiteral("MDBTools"), QStringLiteral("libmdbodbc.so"));
    registry.drivers.insert(QStringLiteral("PostgreSQL Unicode"),
                            folder + QStringLiteral("/psqlodbcw.so"));
    // A misleading registration: the name says PostgreSQL but the library is the MDBTools one. The
    // case "Driver=PostgreSQL" must therefore be sent to the reading process, which a check by
    // name would get wrong.
    registry.drivers.insert(QStringLiteral("PostgreSQL"), QStringLiteral("libmdbodbc.so"));
    registry.dataSources.insert(QStringLiteral("Access"), QStringLiteral("MDBTools"));
    registry.dataSources.insert(QStringLiteral("Server"), QStringLiteral("PostgreSQL Unicode"));
    const struct
    {
        const char* text;
        // The name comes back as it is registered and not as it was typed: "{mdbtools}" gives
        // "MDBTools", and "DSN=Access" gives the driver behind the data source, not the source's
        // own name.
        const char* fileDriver; // empty for a server's driver
    } cases[] = {
        {"Driver=MDBTools;DBQ=stock.mdb", "MDBTools"},
        {"Driver={mdbtools};DBQ=stock.mdb", "MDBTools"},
        {"DSN=Access", "MDBTools"},
        {"Driver=PostgreSQL;Database=x", "PostgreSQL"},
        {"Driver={PostgreSQL Unicode};Server=db;Database=x", ""},
        {"DSN=Server", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        QVector<ConnectionPair> pairs;
        ASSERT_TRUE(ParseConnectionString(QString::fromLatin1(c.text), &pairs, nullptr));
        // Starts with a value the check would not produce, so that an empty result proves the
        // function cleared the output itself and did not merely leave it alone.
        QString fileDriver = QStringLiteral("unset");
        EXPECT_TRUE(CheckOdbcConnection(pairs, registry, nullptr, nullptr, &fileDriver));
        EXPECT_EQ(fileDriver, QLatin1String(c.fileDriver));
    }
}

// The driver that decides is the one the driver manager will load: a data
// source and a Driver in one string must load the same library; PostgreSQL's
// is known by the resolved path of the one in the driver folder, never by its
// file name elsewhere.
TEST(ConnectionString, TheLibraryThatLoadsDecides)
{
    const QString folder = makeFolder(QStringLiteral("odbc-resolve"));
    const QString drivers = folder + QStringLiteral("/odbc");
    const QString elsewhere = folder + QStringLiteral("/elsewhere");
    QDir().mkpath(drivers);
    QDir().mkpath(elsewhere);
    // Two files with the same file name and the same soname, apart only in their folder. Whatever
    // difference the cases show between them must come from where the file lies.
    for (const QString& file :
         {drivers + QStringLiteral("/psqlodbcw.so"), elsewhere + QStringLiteral("/psqlodbcw.so")})
        writeFile(file, ElfLibraryNamed("psqlodbcw.so"));
    writeFile(drivers + QStringLiteral("/libmdbodbc.so"), ElfLibraryNamed("libmdbodbc.so"));
    // The link lies outside the driver folder but points into it. "Driver=PG Linked" must count as
    // the server's driver, which works only if the path is resolved before it is compared.
    ASSERT_TRUE(QFile::link(drivers + QStringLiteral("/psqlodbcw.so"),
                            folder + QStringLiteral("/linked.so")));
    OdbcRegistry registry;
    registry.driverFolder = drivers;
    registry.drivers.insert(QStringLiteral("PostgreSQL Unicode"), QStringLiteral("psqlodbcw.so"));
    registry.drivers.insert(QStringLiteral("PG Path"), drivers + QStringLiteral("/psqlodbcw.so"));
    registry.drivers.insert(QStringLiteral("PG Linked"), folder + QStringLiteral("/linked.so"));
    registry.drivers.insert(QStringLiteral("Lookalike"),
                            elsewhere + QStringLiteral("/psqlodbcw.so"));
    registry.drivers.insert(QStringLiteral("MDBTools"), QStringLiteral("libmdbodbc.so"));
    registry.dataSources.insert(QStringLiteral("Access"), QStringLiteral("MDBTools"));
    registry.dataSources.insert(QStringLiteral("Server"), QStringLiteral("PostgreSQL Unicode"));
    // The driver of this data source is a library path and not a registered name. The check has to
    // accept both forms, and in this one it has no name to report, so it reports the path.
    registry.dataSources.insert(QStringLiteral("ByPath"),
                                elsewhere + QStringLiteral("/psqlodbcw.so"));
    // Refers to a driver that is not registered anywhere, so there is no library to judge. The
    // string must be refused, not treated as a file driver.
    registry.dataSources.insert(QStringLiteral("Orphan"), QStringLiteral("Nowhere"));
    const struct
    {
        const char* text;
        const char* refusal;    // what the refusal names; null when opened
        const char* fileDriver; // for the reading process; empty when in the program
    } cases[] = {
        {"Driver=PostgreSQL Unicode;Server=db", nullptr, ""},
        {"Driver=PG Path;Server=db", nullptr, ""},
        {"Driver=PG Linked;Server=db", nullptr, ""},
        {"Driver=Lookalike;Server=db", nullptr, "Lookalike"},
        {"DSN=ByPath", nullptr, "elsewhere/psqlodbcw.so"},
        {"DSN=Server;Database=x", nullptr, ""},
        // A data source and a driver: the same library, else refused,
        // whichever comes first and in any letter case.
        {"DSN=Server;Driver=PG Path", nullptr, ""},
        {"DSN=Access;Driver=PostgreSQL Unicode", "DSN \"Access\"", nullptr},
        {"driver=PostgreSQL Unicode;dsn=access", "DSN \"Access\"", nullptr},
        {"Driver=PostgreSQL Unicode;DSN=ByPath", "DSN \"ByPath\"", nullptr},
        {"DSN=Orphan", "Orphan", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        QVector<ConnectionPair> pairs;
        ASSERT_TRUE(ParseConnectionString(QString::fromLatin1(c.text), &pairs, nullptr));
        QString error;
        QString fileDriver = QStringLiteral("unset");
        EXPECT_EQ(CheckOdbcConnection(pairs, registry, &error, nullptr, &fileDriver),
                  c.refusal == nullptr);
        // The refusal has to be tested first: refused cases carry a null fileDriver, which the
        // next branch would dereference.
        if (c.refusal) {
            EXPECT_TRUE(error.contains(QLatin1String(c.refusal))) << error.toStdString();
        } else if (*c.fileDriver == '\0') {
            EXPECT_TRUE(fileDriver.isEmpty()) << fileDriver.toStdString();
        } else {
            // Only the end is compared, because "DSN=ByPath" reports a full path that begins with
            // this test's folder, while "Driver=Lookalike" reports just the registered name.
            EXPECT_TRUE(fileDriver.endsWith(QLatin1String(c.fileDriver)))
                << fileDriver.toStdString();
        }
    }
}

// PostgreSQL's ODBC driver takes only the keys of one table from a label, each
// value checked as the driver decodes it: nothing a label gives reaches the
// server as a statement or makes the driver write a file.
TEST(ConnectionString, ServerDriverKeysByTable)
{
    // The two accepted rows show the aliases (Servername or Server, Username or UID, Password or
    // PWD) and that letter case does not matter. Among the refusals some fail by key, as
    // ConnSettings does, and some by value: ReadOnly passes as 1 but not as 0, and Fetch passes as
    // 100 but not as 1e9.
    const struct
    {
        const char* text;
        const char* refusal; // the key named; null when passed
    } cases[] = {
        {"Driver=PostgreSQL Unicode;Servername=db;Port=5432;Database=stock;Username=u;"
         "Password=p;SSLmode=verify-full;ReadOnly=1;Fetch=100;UseDeclareFetch=1;BI=-5",
         nullptr},
        {"DSN=Server;Server=db;UID=u;PWD=p;sslmode=require;TextAsLongVarchar=0", nullptr},
        {"Driver=PostgreSQL Unicode;ConnSettings=DROP TABLE stock", "ConnSettings"},
        {"Driver=PostgreSQL Unicode;connsettings=SET x TO 1", "connsettings"},
        {"Driver=PostgreSQL Unicode;pqopt=options%3D-csearch_path", "pqopt"},
        {"Driver=PostgreSQL Unicode;A6=DROP TABLE stock", "A6"},
        {"Driver=PostgreSQL Unicode;CX=1c305008b", "CX"},
        {"Driver=PostgreSQL Unicode;CommLog=1", "CommLog"},
        {"Driver=PostgreSQL Unicode;Debug=1", "Debug"},
        {"Driver=PostgreSQL Unicode;Logdir=/tmp", "Logdir"},
        {"Driver=PostgreSQL Unicode;ReadOnly=0", "ReadOnly"},
        {"Driver=PostgreSQL Unicode;Port=5432%3BDROP", "Port"},
        {"Driver=PostgreSQL Unicode;Database=stock%3BDROP TABLE stock", "Database"},
        {"Driver=PostgreSQL Unicode;Server=db%7Bx", "Server"},
        {"Driver=PostgreSQL Unicode;SSLmode=off", "SSLmode"},
        {"Driver=PostgreSQL Unicode;Fetch=1e9", "Fetch"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        QVector<ConnectionPair> pairs;
        // Parsing leaves percent escapes as they are, so "Port=5432%3BDROP" gets through this step
        // as one harmless-looking pair. CheckServerOdbcKeys has to decode it to "5432;DROP" before
        // judging, or the semicolon would first appear inside the driver.
        ASSERT_TRUE(ParseConnectionString(QString::fromLatin1(c.text), &pairs, nullptr));
        QString error;
        EXPECT_EQ(CheckServerOdbcKeys(pairs, &error), c.refusal == nullptr);
        if (c.refusal) {
            EXPECT_TRUE(error.contains(QLatin1String(c.refusal))) << error.toStdString();
        }
    }
}

// Every driver takes the keys of the table of what its library is, by the
// name the library gives itself, wherever it lies and whatever it is
// registered as: a copy of PostgreSQL's driver keeps PostgreSQL's table
// (and runs in the reading process), a renamed SQLite driver opens through
// Qt's driver, and a driver of no known kind takes only the standard keys.
// Each refusal names the key and the driver, values judged percent-decoded.
TEST(ConnectionString, KeysByWhatTheDriverIs)
{
    const QString folder = driverFolder(QStringLiteral("odbc-kinds"));
    const QString site = makeFolder(QStringLiteral("odbc-site"));
    // The file name tells nothing about the driver; the soname inside says it is PostgreSQL's. Its
    // folder is not the driver folder, so it gets PostgreSQL's keys but is still sent to the
    // reading process.
    writeFile(site + QStringLiteral("/libpg-local.so"), ElfLibraryNamed("psqlodbcw.so"));
    writeFile(site + QStringLiteral("/libfiles.so"), ElfLibraryNamed("libsqlite3odbc-0.9998.so"));
    writeFile(site + QStringLiteral("/libother.so"), ElfLibraryNamed("libotherodbc.so.2"));
    // A text file that merely contains the soname. It must count as unknown, so "Driver=Plain"
    // with SSLmode is refused, although a search for the name anywhere in the bytes would have
    // matched.
    writeFile(site + QStringLiteral("/plain.so"), QByteArray("psqlodbcw.so\n"));
    const QString data = site + QStringLiteral("/parts.db");
    // Empty but present: the SQLite cases need a Database that exists as a regular file, and its
    // content is not looked at here.
    writeFile(data, QByteArray());
    OdbcRegistry registry;
    registry.driverFolder = folder;
    registry.drivers.insert(QStringLiteral("PostgreSQL Unicode"), QStringLiteral("psqlodbcw.so"));
    registry.drivers.insert(QStringLiteral("PG Local"), site + QStringLiteral("/libpg-local.so"));
    registry.drivers.insert(QStringLiteral("Files"), site + QStringLiteral("/libfiles.so"));
    registry.drivers.insert(QStringLiteral("Other"), site + QStringLiteral("/libother.so"));
    registry.drivers.insert(QStringLiteral("Plain"), site + QStringLiteral("/plain.so"));
    registry.drivers.insert(QStringLiteral("MDBTools"), QStringLiteral("libmdbodbc.so"));
    registry.dataSources.insert(QStringLiteral("Local"), QStringLiteral("PG Local"));
    // Three tables of keys show up in the results. Fetch passes for PostgreSQL's driver, DBQ for
    // MDBTools and Timeout for SQLite, while an unknown driver gets none of them and is left with
    // Server, Port, Database, UID and PWD. A string with neither Driver nor DSN is held to the
    // standard keys too, as the last case shows.
    const struct
    {
        QString text;
        const char* refusal;    // the key named with the driver; null when passed
        const char* fileDriver; // for the reading process; empty when in the program
    } cases[] = {
        {QStringLiteral("Driver=PG Local;Server=db;ConnSettings=CREATE TABLE x (a int)"),
         "ConnSettings", nullptr},
        {QStringLiteral("DSN=Local;pqopt=options%3D-cx"), "pqopt", nullptr},
        {QStringLiteral("Driver=PG Local;Database=stock%3BDROP TABLE stock"), "Database", nullptr},
        {QStringLiteral("Driver=PG Local;Servername=db;Port=5432;Username=u;UseDeclareFetch=1"),
         nullptr, "PG Local"},
        {QStringLiteral("Driver=PostgreSQL Unicode;Server=db;ConnSettings=SET x TO 1"),
         "ConnSettings", nullptr},
        {QStringLiteral("Driver=PostgreSQL Unicode;Server=db;Fetch=100"), nullptr, ""},
        {QStringLiteral("Driver=Other;Server=db;ConnSettings=CREATE TABLE x (a int)"),
         "ConnSettings", nullptr},
        {QStringLiteral("Driver=Other;Server=db;Fetch=100"), "Fetch", nullptr},
        {QStringLiteral("Driver=Other;DBQ=stock.mdb"), "DBQ", nullptr},
        {QStringLiteral("Driver=Other;Database=a%3Bb"), "Database", nullptr},
        {QStringLiteral("Driver=Other;Port=5432 "), nullptr, "Other"},
        {QStringLiteral("Driver=Other;Port=54x"), "Port", nullptr},
        {QStringLiteral("Driver=Other;Server=db;Port=5432;Database=d;UID=u;PWD=p"), nullptr,
         "Other"},
        {QStringLiteral("Driver=Plain;Server=db;SSLmode=require"), "SSLmode", nullptr},
        {QStringLiteral("Driver=MDBTools;DBQ=stock.mdb"), nullptr, "MDBTools"},
        {QStringLiteral("Driver=MDBTools;DBQ=stock.mdb;Setup=x"), "Setup", nullptr},
        {QStringLiteral("Driver=Files;Database=%1;Timeout=100").arg(data), nullptr, ""},
        {QStringLiteral("Driver=Files;Database=%1;ConnSettings=x").arg(data), "ConnSettings",
         nullptr},
        {QStringLiteral("Server=db;Fetch=1"), "Fetch", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        QVector<ConnectionPair> pairs;
        ASSERT_TRUE(ParseConnectionString(c.text, &pairs, nullptr));
        QString error;
        QString sqliteFile;
        QString fileDriver = QStringLiteral("unset");
        EXPECT_EQ(CheckOdbcConnection(pairs, registry, &error, &sqliteFile, &fileDriver),
                  c.refusal == nullptr);
        if (c.refusal) {
            // A refusal has one of two wordings: "key X," when the key is not in the driver's
            // table, or a sentence that opens with the key when its value is at fault. The comma
            // and the blank after the key keep a longer key with the same beginning from matching.
            EXPECT_TRUE(
                error.contains(QStringLiteral("key %1,").arg(QLatin1String(c.refusal))) ||
                error.startsWith(
                    QStringLiteral("The connection string's %1 ").arg(QLatin1String(c.refusal))))
                << error.toStdString();
            // Empty for strings that give only a DSN, or neither, and then there is no name from
            // the string to look for in the message.
            const QString driver = ConnectionValue(pairs, QStringLiteral("Driver"));
            if (!driver.isEmpty()) {
                EXPECT_TRUE(error.contains(QStringLiteral("\"%1\"").arg(driver)))
                    << error.toStdString();
            }
        } else {
            EXPECT_EQ(fileDriver, QLatin1String(c.fileDriver));
        }
    }
    // The renamed SQLite driver's file goes to Qt's own SQLite driver.
    QVector<ConnectionPair> files;
    ASSERT_TRUE(ParseConnectionString(QStringLiteral("Driver=Files;Database=%1").arg(data), &files,
                                      nullptr));
    QString sqliteFile;
    EXPECT_TRUE(CheckOdbcConnection(files, registry, nullptr, &sqliteFile));
    EXPECT_EQ(sqliteFile, data);
}

// A library's own name is read from its dynamic section as the loader finds
// it; what is no such library, or is cut short, names nothing.
TEST(ConnectionString, LibrariesNameThemselves)
{
    EXPECT_EQ(ElfSoname(ElfLibraryNamed("psqlodbcw.so")), QStringLiteral("psqlodbcw.so"));
    const QByteArray whole = ElfLibraryNamed("libmdbodbc.so");
    // One byte less is enough to lose the name, so the reader must check that each part it follows
    // lies wholly inside the data instead of accepting a partial string.
    EXPECT_TRUE(ElfSoname(whole.left(whole.size() - 1)).isEmpty());
    EXPECT_TRUE(ElfSoname(whole.left(100)).isEmpty());
    EXPECT_TRUE(ElfSoname(QByteArray("psqlodbcw.so")).isEmpty());
    QByteArray executable = whole;
    // Byte 16 is the low byte of the ELF header's file type, and 2 marks an executable where a
    // shared library has 3. Everything else stays valid, so only the type check can turn this
    // input down.
    executable[16] = 2;
    EXPECT_TRUE(ElfSoname(executable).isEmpty());
    for (const char* name : {"psqlodbca.so", "psqlodbcw.so"})
        EXPECT_EQ(OdbcDriverKindOfSoname(QLatin1String(name)), OdbcDriverKind::PostgreSql);
    EXPECT_EQ(OdbcDriverKindOfSoname(QStringLiteral("libsqlite3odbc-0.9998.so")),
              OdbcDriverKind::Sqlite);
    EXPECT_EQ(OdbcDriverKindOfSoname(QStringLiteral("libmdbodbcW.so")), OdbcDriverKind::MdbTools);
    // A known name followed by more text is unknown: the PostgreSQL names must match as a whole.
    // The SQLite driver is the one shown here whose name carries a version.
    EXPECT_EQ(OdbcDriverKindOfSoname(QStringLiteral("psqlodbcw.so.evil")), OdbcDriverKind::Unknown);
    // The drivers Debian installs, where they are.
    for (const QString& dir : QDir(QStringLiteral("/usr/lib")).entryList(QDir::Dirs)) {
        // The folders under /usr/lib are the multiarch ones, such as x86_64-linux-gnu, so the loop
        // needs no knowledge of the processor. Where the driver is not installed, nothing is
        // checked and the test still passes.
        const QString path = QStringLiteral("/usr/lib/%1/odbc/psqlodbcw.so").arg(dir);
        if (QFileInfo::exists(path)) {
            EXPECT_EQ(IdentifyOdbcLibrary(path).kind, OdbcDriverKind::PostgreSql)
                << path.toStdString();
        }
    }
}

// The registry is read as the driver manager reads it: a registration whose
// keys are lower case, Driver64 before Driver, and the user's data sources.
// unixODBC keeps the first ODBCSYSINI it reads for the process, so this runs
// in a process of its own.
TEST(ConnectionString, RegistryReadAsTheDriverManagerReadsIt)
{
    if (!LoadOdbcFunctions(nullptr))
        GTEST_SKIP() << "unixODBC is not installed";
    const QString folder = makeFolder(QStringLiteral("odbc-registry"));
    // Lower has its key in lower case only. Wide has both keys with different values, so the
    // library that comes out shows which key won: wide.so is expected, not narrow.so.
    writeFile(folder + QStringLiteral("/odbcinst.ini"),
              QByteArray("[Lower]\ndriver=libsqlite3odbc.so\n"
                         "[Wide]\nDriver=narrow.so\nDriver64=wide.so\n"));
    // The system's list of data sources is left empty, so that Parts can only have come from the
    // user's file written next.
    writeFile(folder + QStringLiteral("/odbc.ini"), QByteArray());
    writeFile(folder + QStringLiteral("/user.ini"),
              QByteArray("[Parts]\ndriver=Lower\nDatabase=/tmp/no-parts.db\n"));
    // In this style the child process runs the test binary again from the start instead of going
    // on from a fork. unixODBC has then read nothing yet, even if earlier tests in this process
    // have used it.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Failed expectations in the child would not reach the parent, so the child collects its
    // complaints as text, prints them and turns them into the exit code. Exit code 0 with nothing
    // after "wrong: " is the pass; otherwise the printed list says what differed. The environment
    // changes end with the child.
    EXPECT_EXIT(
        {
            qputenv("ODBCSYSINI", QFile::encodeName(folder));
            qputenv("ODBCINI", QFile::encodeName(folder + QStringLiteral("/user.ini")));
            const OdbcRegistry registry = OdbcRegistry::System();
            QVector<ConnectionPair> pairs;
            QString error;
            ParseConnectionString(QStringLiteral("DSN=Parts"), &pairs, nullptr);
            // The SQLite driver's data source goes to Qt's own SQLite driver,
            // which refuses a Database that does not exist.
            const bool sqliteRefused = !CheckOdbcConnection(pairs, registry, &error) &&
                                       error.contains(QStringLiteral("/tmp/no-parts.db"));
            const QStringList wrong = [&] {
                // Collects every mismatch instead of stopping at the first, so one run tells all
                // that is wrong with the registry.
                QStringList w;
                if (registry.drivers.value(QStringLiteral("Lower")) !=
                    QStringLiteral("libsqlite3odbc.so"))
                    w << QStringLiteral("lower-case driver key");
                if (registry.drivers.value(QStringLiteral("Wide")) != QStringLiteral("wide.so"))
                    w << QStringLiteral("Driver64");
                if (registry.dataSources.value(QStringLiteral("Parts")) != QStringLiteral("Lower"))
                    w << QStringLiteral("user data source");
                // The exact folder depends on the machine's architecture, so only its last part is
                // fixed here, the same "odbc" folder in which the other tests look for installed
                // drivers.
                if (!registry.driverFolder.endsWith(QStringLiteral("/odbc")))
                    w << QStringLiteral("driver folder ") + registry.driverFolder;
                if (!sqliteRefused)
                    w << QStringLiteral("SQLite data source: ") + error;
                return w;
            }();
            std::fprintf(stderr, "wrong: %s\n", qPrintable(wrong.join(QStringLiteral(", "))));
            std::exit(wrong.isEmpty() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "wrong: \n");
}

// The MDBTools ODBC driver reads a local file and is not safe against damaged
// ones: a string naming it is read in the reading process into a private
// copy, and a file that crashes the driver is an error naming the file, the
// program going on. Runs where odbc-mdbtools is installed.
TEST_F(ConnectTest, AFileDriverRunsOnlyInTheReadingProcess)
{
    QString library;
    for (const QString& dir : QDir(QStringLiteral("/usr/lib")).entryList(QDir::Dirs))
        if (QFileInfo::exists(QStringLiteral("/usr/lib/%1/odbc/libmdbodbc.so").arg(dir)))
            library = QStringLiteral("/usr/lib/%1/odbc/libmdbodbc.so").arg(dir);
    if (library.isEmpty() || !QSqlDatabase::isDriverAvailable(QStringLiteral("QODBC")))
        GTEST_SKIP() << "the MDBTools ODBC driver (odbc-mdbtools) is not installed";
    // Kept so that the end of the test can restore it. A null array means the variable was not
    // set, which differs from being set to nothing; the restore step relies on that to choose
    // between unsetting and setting.
    const QByteArray sysIni = qgetenv("ODBCSYSINI");
    testing_support::writeFile(folder + QStringLiteral("/odbcinst.ini"),
                               QStringLiteral("[MDBTools]\nDriver=%1\n").arg(library).toUtf8());
    testing_support::writeFile(folder + QStringLiteral("/odbc.ini"), QByteArray());
    qputenv("ODBCSYSINI", QFile::encodeName(folder));
    // Works on copies, so neither driver nor reading process can alter the shared fixtures, and
    // the snapshot taken next covers both files together with the ini files.
    for (const char* name : {"stock.mdb", "libmdb_crash.mdb"})
        ASSERT_TRUE(QFile::copy(
            testing_support::fixture(QStringLiteral("file_sources/") + QLatin1String(name)),
            folder + QLatin1Char('/') + QLatin1String(name)));
    const auto before = snapshot(folder);
    link.SetFileType(DBFILE_OLEDB);

    const QString sound = folder + QStringLiteral("/stock.mdb");
    ASSERT_TRUE(link.Connect(QStringLiteral("Driver=MDBTools;DBQ=%1").arg(sound), true))
        << dialogs.errors.join(' ').toStdString();
    SqlConnection* c = SqlConnectionOf(link);
    ASSERT_NE(c, nullptr);
    // The string asks for MDBTools, yet the open connection is an SQLite one with a staging
    // folder. Together these show that the rows were copied by the reading process and that the
    // driver is not what the program holds open.
    EXPECT_EQ(c->Database().driverName(), QStringLiteral("QSQLITE"));
    EXPECT_FALSE(c->StagingFolder().isEmpty());
    EXPECT_TRUE(tables().contains(QStringLiteral("Stock"))) << tables().join(' ').toStdString();
    link.Close();

    dialogs.errors.clear();
    const QString crash = folder + QStringLiteral("/libmdb_crash.mdb");
    // Reaching the next line is itself part of the test: had the driver run inside the program,
    // its crash would have ended the test run here.
    EXPECT_FALSE(link.Connect(QStringLiteral("Driver=MDBTools;DBQ=%1").arg(crash), true));
    ASSERT_EQ(dialogs.errors.size(), 1);
    EXPECT_TRUE(dialogs.errors[0].contains(crash)) << dialogs.errors[0].toStdString();
    link.Close();
    EXPECT_EQ(snapshot(folder), before);
    if (sysIni.isNull())
        qunsetenv("ODBCSYSINI");
    else
        qputenv("ODBCSYSINI", sysIni);
}

// A read-only link leaves a database in WAL mode as it is, makes no side file
// beside it and never changes its journal mode; a side file that is no
// regular file (a pipe SQLite would wait on) refuses the database.
TEST_F(ConnectTest, ReadOnlyLinksMakeNoSideFilesAndSideFilesMustBeFiles)
{
    const QString path = folder + QStringLiteral("/wal.sqlite");
    makeSqlite(path, QStringLiteral("Stock"));
    {
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("wal-maker"));
        db.setDatabaseName(path);
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        // The journal mode is stored in the database file, so it outlasts this connection. Closing
        // the last connection then folds the log back in and removes the -wal and -shm files,
        // which leaves a single file in WAL mode as the starting point.
        ASSERT_TRUE(q.exec(QStringLiteral("PRAGMA journal_mode=WAL")));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("wal-maker"));
    const auto before = snapshot(folder);
    ASSERT_TRUE(link.Connect(path, true)) << dialogs.errors.join(' ').toStdString();
    EXPECT_EQ(tables(), QStringList{"Stock"});
    EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral("-wal")));
    EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral("-shm")));
    link.Close();
    // Covers the journal mode as well as side files: since the mode is part of the file's header,
    // switching it would change the file's hash.
    EXPECT_EQ(snapshot(folder), before);

    for (const char* side : {"-journal", "-wal", "-shm"}) {
        SCOPED_TRACE(side);
        const QString pipe = path + QLatin1String(side);
        ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        // Both modes are tried because each pipe must stop the database from being opened at all,
        // for reading as well as for writing. The error has to name the side file and not just the
        // database.
        for (bool readOnly : {true, false}) {
            dialogs.errors.clear();
            EXPECT_FALSE(link.Connect(path, readOnly));
            ASSERT_EQ(dialogs.errors.size(), 1);
            EXPECT_TRUE(dialogs.errors[0].contains(pipe + QStringLiteral(" is not a file")))
                << dialogs.errors[0].toStdString();
        }
        // Removed before the next round, so each refusal is caused by the one pipe under test, and
        // the last snapshot compares the folder in its first state.
        ASSERT_TRUE(QFile::remove(pipe));
    }
    EXPECT_EQ(snapshot(folder), before);
}

// A refused string never reaches the driver manager; the error dialog says
// which keyword refused it.
TEST_F(ConnectTest, ARefusedOdbcStringIsAnErrorNamingTheKeyword)
{
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QODBC")))
        GTEST_SKIP() << "the Qt ODBC driver (libqt6sql6-odbc) is not installed";
    // With this type Connect takes its argument as a connection string and not as a file path. The
    // other string tests need it for the same reason.
    link.SetFileType(DBFILE_OLEDB);
    for (const QString& text : {QStringLiteral("Driver=%1/lib.so").arg(folder),
                                QStringLiteral("FileDSN=%1/x.dsn;Driver=SQLite3").arg(folder)}) {
        dialogs.errors.clear();
        EXPECT_FALSE(link.Connect(text, true));
        ASSERT_EQ(dialogs.errors.size(), 1);
        // Either keyword will do, because the second string holds both and the order in which they
        // are checked is not fixed by this test.
        EXPECT_TRUE(dialogs.errors[0].contains(QLatin1String("Driver")) ||
                    dialogs.errors[0].contains(QLatin1String("FileDSN")))
            << dialogs.errors[0].toStdString();
    }
}

TEST_F(ConnectTest, NothingWithoutDatabaseSupport)
{
    link.JetPresent = false;
    const QString path = file(QStringLiteral("a.wk1"));
    EXPECT_FALSE(link.Connect(path, true));
    // Differs from a failed connect, which keeps the new path: without database support the link
    // is left as it was, and neither a dialog nor a message appears.
    EXPECT_TRUE(link.Path.isEmpty());
    EXPECT_TRUE(dialogs.errors.isEmpty());
    EXPECT_TRUE(dialogs.providers.isEmpty());
    EXPECT_TRUE(messages.empty());
}

TEST_F(ConnectTest, LotusFilesAskToSaveInAnotherFormat)
{
    link.SetFileType(DBFILE_LOTUS_WK1);
    const QString path = file(QStringLiteral("sheet.wk1"));
    EXPECT_FALSE(link.Connect(path, true));
    // The answer comes through the provider dialog and not the error dialog, since nothing is
    // wrong with the file; it is the format that has no reader. The text offers .xlsx as a format
    // to save in.
    ASSERT_EQ(dialogs.providers.size(), 1);
    EXPECT_TRUE(dialogs.providers[0].contains(QLatin1String(".xlsx")));
    EXPECT_TRUE(dialogs.errors.isEmpty());
    // A failed connect keeps the new path.
    EXPECT_EQ(link.Path, path);
    EXPECT_FALSE(link.IsConnected());
}

TEST_F(ConnectTest, AbsentReaderIsAMissingProviderAndADamagedFileIsAnError)
{
    link.SetFileType(DBFILE_EXCEL);
    const QString book = file(QStringLiteral("book.xlsx"));
    // No reader is registered for Excel 12 at this point, so the link reports a provider that is
    // not there and does not get as far as the content, which is no workbook at all.
    EXPECT_FALSE(link.Connect(book, true));
    ASSERT_EQ(dialogs.providers.size(), 1);
    EXPECT_TRUE(dialogs.providers[0].contains(QLatin1String("Excel 12.0")));
    EXPECT_TRUE(dialogs.errors.isEmpty());

    StandInReader reader;
    reader.failure = QStringLiteral("book.xlsx: the workbook's zip directory is damaged");
    database_services::setReader(SourceReaderKind::Excel12, &reader);
    EXPECT_FALSE(link.Connect(book, true));
    // Still the one from the first attempt: with a reader registered, the failure goes to the
    // error dialog alone, carrying the reader's text unchanged.
    EXPECT_EQ(dialogs.providers.size(), 1);
    EXPECT_EQ(dialogs.errors, QStringList{reader.failure});
    EXPECT_EQ(reader.last.options, (QStringList{"Excel 12.0", "HDR=YES", "IMEX=1"}));
}

TEST_F(ConnectTest, FileSourceIsStagedOnceAndLeavesNothingBehind)
{
    StandInReader reader;
    database_services::setReader(SourceReaderKind::Dbase, &reader);
    link.SetFileType(DBFILE_DBASE4);
    const QString lower = file(QStringLiteral("D/stock.dbf"));
    // Differs from the first file only in the letter case of its name, so both can exist side by
    // side on a case-sensitive file system, and the link must treat them as two sources.
    const QString upper = file(QStringLiteral("D/STOCK.dbf"));
    const auto before = snapshot(folder);

    ASSERT_TRUE(link.Connect(lower, true)) << dialogs.errors.join(' ').toStdString();
    EXPECT_EQ(reader.last.dataSource, folder + QStringLiteral("/D"));
    EXPECT_EQ(reader.last.table, QStringLiteral("stock"));
    EXPECT_EQ(tables(), QStringList{"stock"});
    const QString staging = SqlConnectionOf(link)->StagingFolder();
    ASSERT_FALSE(staging.isEmpty());
    // Staging holds a copy of the user's data outside the original's folder, so the copy must not
    // be open to other accounts: the owner may write, group and others have no rights at all.
    const auto perms = QFileInfo(staging).permissions();
    EXPECT_TRUE(perms & QFile::WriteOwner);
    EXPECT_FALSE(perms & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                          QFile::ReadOther | QFile::WriteOther | QFile::ExeOther));

    // The staged rows, identifiers quoted as written; the copy is read-only.
    {
        QSqlQuery q(SqlConnectionOf(link)->Database());
        // In SQL a double quote inside a quoted identifier is doubled, so "Na""me.x" addresses the
        // column the reader called Na"me.x. The order by ID gives Bolt first and then the row with
        // NULL.
        ASSERT_TRUE(q.exec(QStringLiteral("SELECT \"Na\"\"me.x\" FROM stock ORDER BY ID")));
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toString(), QStringLiteral("Bolt"));
        ASSERT_TRUE(q.next());
        EXPECT_TRUE(q.value(0).isNull());
        EXPECT_FALSE(q.exec(QStringLiteral("DELETE FROM stock")));
    }

    // The same path again: nothing re-read.
    EXPECT_TRUE(link.Connect(lower, true));
    EXPECT_EQ(reader.reads, 1);
    // A path differing in letter case closes and opens anew.
    ASSERT_TRUE(link.Connect(upper, true));
    // A second read together with the vanished folder shows the order of a path change: the old
    // connection and its staging are dropped, and the new source is read afresh. Counting reads
    // alone would not show that the old copy is gone.
    EXPECT_EQ(reader.reads, 2);
    EXPECT_FALSE(QFileInfo::exists(staging));
    EXPECT_EQ(reader.last.table, QStringLiteral("STOCK"));
    const QString second = SqlConnectionOf(link)->StagingFolder();

    link.Close();
    EXPECT_FALSE(QFileInfo::exists(second));
    EXPECT_EQ(snapshot(folder), before);
    EXPECT_TRUE(dialogs.errors.isEmpty());
}

TEST_F(ConnectTest, ReconnectOfACustomViewLinkOpensNoTable)
{
    StandInReader reader;
    database_services::setReader(SourceReaderKind::Text, &reader);
    link.SetFileType(DBFILE_TEXT);
    const QString path = file(QStringLiteral("data.csv"), "ID,Name\n1,Bolt\n");
    ASSERT_TRUE(link.Connect(path, true));
    // Sets up the state of a link whose rows come from a statement of its own. Reconnect then
    // reads the source again, so reads goes from 1 to 2, but must leave the link without an open
    // table and keep path, view text and link type.
    link.LinkType = LINK_DATA_SOURCE;
    link.CustomView = QStringLiteral("SELECT * FROM [data#csv]");
    EXPECT_TRUE(link.Reconnect());
    EXPECT_EQ(reader.reads, 2);
    EXPECT_TRUE(link.IsConnected());
    EXPECT_FALSE(link.HasTable());
    EXPECT_EQ(link.Path, path);
    EXPECT_EQ(link.CustomView, QStringLiteral("SELECT * FROM [data#csv]"));
    EXPECT_EQ(link.LinkType, LINK_DATA_SOURCE);
}

TEST_F(ConnectTest, SqliteFilesOpenNativelyUnderAnyNameAndModeCounts)
{
    // The blank, '?' and '#' have meanings of their own in an SQLite URI, so the name reaches the
    // right file only if it is escaped or passed as a plain path. The .mdb ending checks that the
    // file's header outweighs its extension.
    const QString path = folder + QStringLiteral("/odd ?name#1.mdb");
    makeSqlite(path, QStringLiteral("Stock"));
    const auto before = snapshot(folder);
    ASSERT_TRUE(link.Connect(path, true)) << dialogs.errors.join(' ').toStdString();
    EXPECT_EQ(tables(), QStringList{"Stock"});
    // No staging folder means the file was opened in place. That makes the unchanged snapshot
    // below worth checking, since here a careless open could alter the user's own file.
    EXPECT_TRUE(SqlConnectionOf(link)->StagingFolder().isEmpty());
    QSqlQuery q(SqlConnectionOf(link)->Database());
    EXPECT_FALSE(q.exec(QStringLiteral("DELETE FROM Stock")));
    link.Close();
    EXPECT_EQ(snapshot(folder), before);

    // A data store connects read-write too: its queries stay read-only, its
    // writes go through the read-write connection.
    ASSERT_TRUE(link.Connect(path, false));
    QSqlQuery r(SqlConnectionOf(link)->Database());
    EXPECT_FALSE(r.exec(QStringLiteral("DELETE FROM Stock")));
    // A link opened for writing has two connections. Database() refuses the DELETE above even in
    // this mode, while Writer() accepts the INSERT, so code that changes data has to ask for the
    // writer.
    QSqlQuery w(SqlConnectionOf(link)->Writer());
    EXPECT_TRUE(w.exec(QStringLiteral("INSERT INTO Stock VALUES (2, 'Nut')")))
        << w.lastError().text().toStdString();
}

TEST_F(ConnectTest, OpeningNeverCreatesAFile)
{
    const QString missing = folder + QStringLiteral("/none.db");
    // Tried in both modes because SQLite creates an absent file when it is opened for writing in
    // the ordinary way. Each try must give one error, hence two in the end.
    for (bool readOnly : {true, false}) {
        EXPECT_FALSE(link.Connect(missing, readOnly));
        EXPECT_FALSE(QFileInfo::exists(missing));
    }
    EXPECT_EQ(dialogs.errors.size(), 2);
    EXPECT_TRUE(dialogs.providers.isEmpty());
    EXPECT_EQ(link.Path, missing);
}

TEST_F(ConnectTest, ConnectionStringsThatCannotWorkShowTheErrorDialog)
{
    link.SetFileType(DBFILE_OLEDB);
    const struct
    {
        QString text;
        const char* shown;
    } cases[] = {
        {QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=C:\\Data\\stock.mdb"),
         "Microsoft.Jet.OLEDB.4.0"},
        {QStringLiteral("Driver=SQLite3;Database=a.db;Driver=Other"), "Driver"},
        {QStringLiteral("Provider=PostgreSQL;Host=h;Database=a;Sslmode=disable"), "Sslmode"},
        {QStringLiteral("Provider=PostgreSQL;Database=x' host=127.0.0.9 dbname='postgres"),
         "Database"},
    };
    for (const auto& c : cases) {
        dialogs.errors.clear();
        EXPECT_FALSE(link.Connect(c.text, true));
        ASSERT_EQ(dialogs.errors.size(), 1) << c.shown;
        EXPECT_TRUE(dialogs.errors[0].contains(QLatin1String(c.shown)))
            << dialogs.errors[0].toStdString();
    }
    EXPECT_TRUE(dialogs.providers.isEmpty());
}

TEST_F(ConnectTest, OldFoxProStringFailsWithTheDriverManagersMessage)
{
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QODBC")))
        GTEST_SKIP() << "the Qt ODBC driver (libqt6sql6-odbc) is not installed";
    link.SetFileType(DBFILE_OLEDB);
    const QString fox =
        QStringLiteral("SourceType=DBF;SourceDB=%1;Driver={Microsoft Visual FoxPro Driver}")
            .arg(folder);
    EXPECT_FALSE(link.Connect(fox, true));
    ASSERT_EQ(dialogs.errors.size(), 1);
    // The driver manager's wording is not ours to fix, so the test is loose: "river" matches both
    // "Driver" and "driver".
    EXPECT_TRUE(dialogs.errors[0].contains(QLatin1String("Driver Manager")) ||
                dialogs.errors[0].contains(QLatin1String("river")))
        << dialogs.errors[0].toStdString();
    EXPECT_TRUE(dialogs.providers.isEmpty());
    EXPECT_EQ(link.Path, fox);
}

// ---- PostgreSQL -----------------------------------------------------------

class PostgresTest : public ConnectTest
{
protected:
    void SetUp() override
    {
        // The base goes first, so that the dialogs and the folder exist even when one of the
        // checks below skips the test, because TearDown runs in that case as well.
        ConnectTest::SetUp();
        host = env("TAVELLE_PG_HOST");
        if (host.isEmpty())
            GTEST_SKIP() << "no PostgreSQL test server: run scripts/test, or eval \"$(scripts/"
                            "db-test-servers start)\" before ctest";
        if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QPSQL")))
            GTEST_SKIP() << "the Qt PostgreSQL driver (libqt6sql6-psql) is not installed";
        link.SetFileType(DBFILE_OLEDB);
    }
    // Builds the string for the test server. Any extra text must bring its own leading semicolon,
    // as in ";Pwd=...". All values are filled in by one arg call, so a percent sign in one of them
    // is not taken for a placeholder.
    QString pgString(const QString& user, const QString& extra = QString()) const
    {
        return QStringLiteral("Provider=PostgreSQL;Host=%1;Port=%2;Database=%3;User=%4%5")
            .arg(host, env("TAVELLE_PG_PORT"), env("TAVELLE_PG_DATABASE"), user, extra);
    }
    QString host;
};

TEST_F(PostgresTest, ConnectsReadOnlyAndListsTables)
{
    ASSERT_TRUE(link.Connect(pgString(env("TAVELLE_PG_USER")), true))
        << dialogs.errors.join(' ').toStdString();
    const QStringList names = tables();
    EXPECT_TRUE(names.contains(QStringLiteral("stock"))) << names.join(',').toStdString();
    EXPECT_TRUE(names.contains(QStringLiteral("stock_names")));
    QSqlQuery q(SqlConnectionOf(link)->Database());
    // Asks the server itself whether the session is read-only, so the protection is shown to be a
    // session setting and not merely a check in the program. The DELETE that follows proves that
    // it takes effect.
    ASSERT_TRUE(q.exec(QStringLiteral("SHOW default_transaction_read_only")));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), QStringLiteral("on"));
    EXPECT_FALSE(q.exec(QStringLiteral("DELETE FROM stock")));
    link.Close();

    // A data store's connection may write.
    ASSERT_TRUE(link.Connect(pgString(env("TAVELLE_PG_USER")), false));
    // Unlike an SQLite link, where writes need the separate writer, a PostgreSQL link opened for
    // writing has a Database() connection that is itself writable.
    QSqlQuery w(SqlConnectionOf(link)->Database());
    ASSERT_TRUE(w.exec(QStringLiteral("SHOW default_transaction_read_only")));
    ASSERT_TRUE(w.next());
    EXPECT_EQ(w.value(0).toString(), QStringLiteral("off"));
}

// What psql prints for one statement on the test server's database, trimmed.
QByteArray runPsql(const QString& psql, const QString& database, const QString& statement)
{
    // The options -tA leave out headers and alignment, so a count comes back as just "0". Error
    // output is appended to the result, so a failed statement shows its reason in the comparison
    // that fails.
    QProcess ask;
    ask.start(psql, {QStringLiteral("-h"), env("TAVELLE_PG_HOST"), QStringLiteral("-p"),
                     env("TAVELLE_PG_PORT"), QStringLiteral("-U"), env("TAVELLE_PG_USER"),
                     QStringLiteral("-d"), database, QStringLiteral("-tAc"), statement});
    // Also false when psql could not be started. The caller gets a text that equals no expected
    // answer, so the comparison fails with a readable reason instead of the test waiting on.
    if (!ask.waitForFinished(30000))
        return QByteArrayLiteral("psql did not answer within 30 s");
    return (ask.readAllStandardOutput() + ask.readAllStandardError()).trimmed();
}

// A byte copy of PostgreSQL's ODBC driver registered under another name and
// folder keeps PostgreSQL's key table: a string that hands the server text at
// connect is refused naming the key and the driver, and nothing reaches the
// server (asked with psql); without such keys the copy reads the server, in
// the reading process.
TEST_F(PostgresTest, ACopyOfTheServerDriverKeepsItsKeyTable)
{
    const QString copy = env("TAVELLE_ODBC_PG_COPY_DRIVER");
    const QString psql = QStandardPaths::findExecutable(QStringLiteral("psql"));
    if (copy.isEmpty() || !QSqlDatabase::isDriverAvailable(QStringLiteral("QODBC")) ||
        psql.isEmpty())
        GTEST_SKIP() << "no copy of PostgreSQL's ODBC driver in the private set-up, no Qt ODBC "
                        "driver or no psql";
    // Only the database varies: the refusals use the shared one, while the accepted connect at the
    // end uses a database made by this test.
    const auto stringFor = [&](const QString& database) {
        return QStringLiteral("Driver={%1};Servername=%2;Port=%3;Database=%4;Username=%5")
            .arg(copy, host, env("TAVELLE_PG_PORT"), database, env("TAVELLE_PG_USER"));
    };
    const QString base = stringFor(env("TAVELLE_PG_DATABASE"));
    const struct
    {
        const char* extra;
        const char* key;
    } cases[] = {
        {";ConnSettings=CREATE TABLE tavelle_copy_marker (a int)", "ConnSettings"},
        {";ConnSettings=SET search_path TO public%3BCREATE TABLE tavelle_copy_marker (a int)",
         "ConnSettings"},
        {";pqopt=options%3D-csearch_path%3Dx", "pqopt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.extra);
        dialogs.errors.clear();
        EXPECT_FALSE(link.Connect(base + QLatin1String(c.extra), true));
        ASSERT_EQ(dialogs.errors.size(), 1);
        EXPECT_TRUE(dialogs.errors[0].contains(QStringLiteral("key %1,").arg(QLatin1String(c.key))))
            << dialogs.errors[0].toStdString();
        EXPECT_TRUE(dialogs.errors[0].contains(QStringLiteral("\"%1\"").arg(copy)))
            << dialogs.errors[0].toStdString();
        link.Close();
    }
    // pg_class lists the tables of the database it is asked in, so the question goes to the same
    // database the refused strings named. A count of 0 shows that no CREATE TABLE arrived there.
    EXPECT_EQ(runPsql(psql, env("TAVELLE_PG_DATABASE"),
                      QStringLiteral("SELECT count(*) FROM pg_class WHERE relname = "
                                     "'tavelle_copy_marker'")),
              QByteArray("0"));

    // The copy reads every table of its database: one of this test's own.
    const QString database = QStringLiteral("tavelle_copy_%1").arg(::getpid());
    ASSERT_EQ(runPsql(psql, env("TAVELLE_PG_DATABASE"),
                      QStringLiteral("CREATE DATABASE %1").arg(database)),
              QByteArray("CREATE DATABASE"));
    ASSERT_EQ(runPsql(psql, database, QStringLiteral("CREATE TABLE parts (id integer)")),
              QByteArray("CREATE TABLE"));
    dialogs.errors.clear();
    // From here on the checks are EXPECTs, so a failure still reaches the DROP DATABASE at the
    // end. That is also why the connection is tested for null before it is used.
    EXPECT_TRUE(link.Connect(stringFor(database), true)) << dialogs.errors.join(' ').toStdString();
    if (SqlConnection* c = SqlConnectionOf(link)) {
        EXPECT_FALSE(c->StagingFolder().isEmpty());
    }
    EXPECT_EQ(tables(), QStringList{QStringLiteral("parts")});
    // Closed before the drop, because PostgreSQL refuses to drop a database while a session is
    // connected to it.
    link.Close();
    runPsql(psql, env("TAVELLE_PG_DATABASE"), QStringLiteral("DROP DATABASE %1").arg(database));
}

TEST_F(PostgresTest, ValuesReachTheServerOnlyThroughTheSetters)
{
    // Refused before any connection when typed or stored...
    EXPECT_FALSE(link.Connect(pgString(env("TAVELLE_PG_USER"))
                                  .replace(env("TAVELLE_PG_DATABASE"),
                                           QStringLiteral("x' host=127.0.0.9 dbname='postgres")),
                              true));
    ASSERT_EQ(dialogs.errors.size(), 1);
    EXPECT_TRUE(dialogs.errors[0].contains(QLatin1String("Database")));
    // ...and harmless even when given straight to the driver: a database of
    // that odd name on our own socket.
    PostgresSettings s;
    s.host = host;
    s.port = env("TAVELLE_PG_PORT").toInt();
    s.user = env("TAVELLE_PG_USER");
    s.database = QStringLiteral("x' host=127.0.0.9 dbname='postgres");
    QString error;
    EXPECT_EQ(OpenPostgres(s, true, &error), nullptr);
    EXPECT_TRUE(error.contains(QLatin1String("does not exist"))) << error.toStdString();
    EXPECT_TRUE(error.contains(QStringLiteral("database \"x' host=127.0.0.9 dbname='postgres\"")))
        << error.toStdString();
    EXPECT_TRUE(error.contains(host)) << error.toStdString();
}

TEST_F(PostgresTest, PasswordIsAskedOncePerRunAndNeverStored)
{
    const QString secret = env("TAVELLE_PG_PASSWORD");
    const QString role = env("TAVELLE_PG_PASSWORD_USER");
    // Nobody answers: the server's refusal is shown.
    EXPECT_FALSE(link.Connect(pgString(role), true));
    // One failed connect puts one question. The refusal shown next is a single dialog that
    // mentions the password.
    EXPECT_EQ(dialogs.passwordQuestions, 1);
    ASSERT_EQ(dialogs.errors.size(), 1);
    EXPECT_TRUE(dialogs.errors[0].contains(QLatin1String("password")));

    dialogs.password = secret;
    ASSERT_TRUE(link.Connect(pgString(role), true)) << dialogs.errors.join(' ').toStdString();
    // The first, unanswered question is not remembered, so this connect asks again and the total
    // becomes 2. The Reconnect and the new Connect below both use the remembered password and
    // leave it there.
    EXPECT_EQ(dialogs.passwordQuestions, 2);
    EXPECT_TRUE(link.Reconnect());
    link.Close();
    ASSERT_TRUE(link.Connect(pgString(role), true));
    EXPECT_EQ(dialogs.passwordQuestions, 2);
    link.Close();

    // A password written into the label's string serves the connection only.
    ForgetConnectionPasswords();
    // With the store emptied and no answer to give, the connect below can only succeed through the
    // Pwd in the string, and the unchanged count of 2 confirms it.
    dialogs.password.clear();
    ASSERT_TRUE(link.Connect(pgString(role, QStringLiteral(";Pwd=") + secret), true));
    EXPECT_EQ(dialogs.passwordQuestions, 2);
    // The link's path is what gets saved, so the password must be cut from it at connect time and
    // not just when saving.
    EXPECT_FALSE(link.Path.contains(secret));
    link.LinkType = LINK_DATA_SOURCE;
    link.SetTable(QStringLiteral("stock"));
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    {
        // The block ends the archive's life before the buffer is read, so that anything it writes
        // out on destruction is included in the search below.
        platform::Archive ar(&out, platform::Archive::Store);
        link.Serialize(ar);
    }
    TemplateWriter exported;
    link.WriteTemplate(exported);
    // The role is looked for as a control: finding it shows that the connection string was written
    // at all, so the absence of the password in the same bytes means something. The template
    // export is checked in the same way.
    EXPECT_TRUE(out.data().contains(role.toLatin1()));
    EXPECT_FALSE(out.data().contains(secret.toLatin1()));
    EXPECT_TRUE(exported.bytes().contains(role.toLatin1()));
    EXPECT_FALSE(exported.bytes().contains(secret.toLatin1()));
    // Nothing below the test's home (profile, stores) holds it either.
    writeFile(testing_support::homeFolder() + QStringLiteral("/label.bin"), out.data());
    // Goes through every file and not just the known ones, since a password could also end up in a
    // profile or a store this test does not know of.
    for (const QString& path : snapshot(testing_support::homeFolder()).keys()) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_FALSE(f.readAll().contains(secret.toLatin1())) << path.toStdString();
    }
}

TEST_F(PostgresTest, PasswordFileServesWithoutAQuestion)
{
    const QString passFile = testing_support::homeFolder() + QStringLiteral("/pgpass");
    // The fields are host, port, database, user and password; the stars match anything, so the
    // line serves this role on any server.
    writeFile(passFile, QStringLiteral("*:*:*:%1:%2\n")
                            .arg(env("TAVELLE_PG_PASSWORD_USER"), env("TAVELLE_PG_PASSWORD"))
                            .toUtf8());
    // libpq ignores a password file that group or others can access, and the connect would then
    // fall back to asking.
    QFile::setPermissions(passFile, QFile::ReadOwner | QFile::WriteOwner);
    qputenv("PGPASSFILE", passFile.toLocal8Bit());
    const bool ok = link.Connect(pgString(env("TAVELLE_PG_PASSWORD_USER")), true);
    // Unset before the result is checked, so that a failure cannot leave the variable in place for
    // later tests in the same process.
    qunsetenv("PGPASSFILE");
    EXPECT_TRUE(ok) << dialogs.errors.join(' ').toStdString();
    EXPECT_EQ(dialogs.passwordQuestions, 0);
}

// ---- ODBC -----------------------------------------------------------------

class OdbcTest : public ConnectTest
{
protected:
    void SetUp() override
    {
        ConnectTest::SetUp();
        driver = env("TAVELLE_ODBC_DRIVER");
        // Both variables are needed: the first names the driver to put into the strings, and
        // ODBCSYSINI points the driver manager at the private set-up in which that name is
        // registered.
        if (driver.isEmpty() || env("ODBCSYSINI").isEmpty())
            GTEST_SKIP() << "no private ODBC set-up with the SQLite driver: run scripts/test, or "
                            "eval \"$(scripts/db-test-servers start)\" before ctest";
        if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QODBC")))
            GTEST_SKIP() << "the Qt ODBC driver (libqt6sql6-odbc) is not installed";
        link.SetFileType(DBFILE_OLEDB);
    }
    QString driver;
};

TEST_F(OdbcTest, ConnectsThroughTheDriverAndListsTables)
{
    const QString db = folder + QStringLiteral("/parts.db");
    makeSqlite(db, QStringLiteral("Parts"));
    const auto before = snapshot(folder);
    const QString text = QStringLiteral("Driver={%1};Database=%2;NoCreat=1").arg(driver, db);
    ASSERT_TRUE(link.Connect(text, true)) << dialogs.errors.join(' ').toStdString();
    EXPECT_EQ(tables(), QStringList{"Parts"});
    link.Close();
    EXPECT_EQ(snapshot(folder), before);

    const QString missing = folder + QStringLiteral("/none.db");
    // An existing file passed with the same kind of string just above, so the refusal here comes
    // down to the file not being there. It must give one error and leave no new file behind.
    EXPECT_FALSE(
        link.Connect(QStringLiteral("Driver=%1;Database=%2;NoCreat=1").arg(driver, missing), true));
    EXPECT_EQ(dialogs.errors.size(), 1);
    EXPECT_TRUE(dialogs.providers.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(missing));
}

// The SQLite ODBC driver lets statements load extensions and creates the
// file it is given: its strings open the file through Qt's SQLite driver,
// where loading is not authorized, or not at all.
TEST_F(OdbcTest, SqliteStringsOpenThroughQtsDriverWhichLoadsNothing)
{
    const QString db = folder + QStringLiteral("/parts.db");
    makeSqlite(db, QStringLiteral("Parts"));
    const QString before = QDir::currentPath();
    // The string below gives just "parts.db", so the program has to resolve the name against the
    // current folder, as the ODBC driver would. The old folder is put back at the end because it
    // applies to the whole process.
    QDir::setCurrent(folder);
    const auto files = snapshot(folder);
    ASSERT_TRUE(link.Connect(QStringLiteral("Driver={%1};Database=parts.db").arg(driver), true))
        << dialogs.errors.join(' ').toStdString();
    SqlConnection* c = SqlConnectionOf(link);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->Database().driverName(), QStringLiteral("QSQLITE"));
    EXPECT_EQ(tables(), QStringList{"Parts"});
    {
        // Past the statement grammar, straight to the connection.
        QSqlQuery q(c->Database());
        // The library named here does not exist, so the wording matters: "not authorized" means
        // the call was stopped before any file was looked for, while an attempt to load would
        // complain about the file.
        EXPECT_FALSE(q.exec(QStringLiteral("SELECT load_extension('%1/libnone.so')").arg(folder)));
        EXPECT_TRUE(q.lastError().text().contains(QLatin1String("not authorized")))
            << q.lastError().text().toStdString();
    }
    link.Close();
    dialogs.errors.clear();
    // Without a Database the driver would make a file named after the string.
    EXPECT_FALSE(link.Connect(QStringLiteral("Driver=%1").arg(driver), true));
    ASSERT_EQ(dialogs.errors.size(), 1);
    EXPECT_TRUE(dialogs.errors[0].contains(QLatin1String("Database")))
        << dialogs.errors[0].toStdString();
    QDir::setCurrent(before);
    // The folder was also the current one, so a database created under a relative name would have
    // landed here and would show up as an extra file.
    EXPECT_EQ(snapshot(folder), files);
}

TEST_F(OdbcTest, UserDataSourcesOfOdbcIniWork)
{
#ifdef __SANITIZE_ADDRESS__
    // The macro is set by the compiler when AddressSanitizer is on, so the test is skipped in such
    // builds and runs in all others.
    GTEST_SKIP() << "the SQLite ODBC driver leaks what it reads of a data source, and is "
                    "unloaded before the leak check can name it";
#endif
    const QString db = folder + QStringLiteral("/parts.db");
    makeSqlite(db, QStringLiteral("Parts"));
    const QString ini = testing_support::homeFolder() + QStringLiteral("/odbc-user.ini");
    // The data source carries the driver, the path and NoCreat, while the string below adds only
    // Timeout. The connection works only if the registry's entries and the string's own keys are
    // both taken into account.
    writeFile(ini, QStringLiteral("[TavelleParts]\nDriver=%1\nDatabase=%2\nNoCreat=1\n")
                       .arg(driver, db)
                       .toUtf8());
    qputenv("ODBCINI", ini.toLocal8Bit());
    const bool ok = link.Connect(QStringLiteral("DSN=TavelleParts;Timeout=2000"), true);
    // Cleared right after the connect and ahead of the ASSERT, which would otherwise leave the
    // test with the variable still set.
    qunsetenv("ODBCINI");
    ASSERT_TRUE(ok) << dialogs.errors.join(' ').toStdString();
    EXPECT_EQ(tables(), QStringList{"Parts"});
}

// ---- the spreadsheet warning ----------------------------------------------

TEST_F(ConnectTest, SpreadsheetWarningOnlyForExcelWithTheWarningPending)
{
    theTextWarningFields = QStringLiteral("Text1 / Notes");
    // ShowExcelTextWarning takes no link and looks at the program's global one, so this test works
    // on theDatabaseLink and not on the fixture's link.
    theDatabaseLink.Close();
    for (int type : {DBFILE_ACCESS, DBFILE_TEXT, DBFILE_EXCEL}) {
        theDatabaseLink.SetFileType(type);
        // Each round lacks one of the two conditions: Access and Text have the warning pending but
        // are no spreadsheets, while Excel is one but has nothing pending. All three must return 0
        // without a dialog.
        theTextWarningPending = type != DBFILE_EXCEL;
        EXPECT_EQ(ShowExcelTextWarning(4), 0) << type;
    }
    EXPECT_TRUE(dialogs.warnings.isEmpty());
    theDatabaseLink.Path = QStringLiteral("/s/book.xls");
    // Excel was the last type in the loop and is still set, so with this flag both conditions now
    // hold. Changing the order of the loop would break this step.
    theTextWarningPending = true;
    // Returns what the dialog returned, which is 1 for the recorder, and passes its argument on as
    // the third field of the recorded text.
    EXPECT_EQ(ShowExcelTextWarning(0), 1);
    EXPECT_EQ(dialogs.warnings, QStringList{"/s/book.xls|Text1 / Notes|0"});
    // TearDown closes only the fixture's own link, so the global one has to be put back here.
    theDatabaseLink.Close();
    theDatabaseLink.SetFileType(DBFILE_ACCESS);
}

TEST_F(ConnectTest, HeadlessDefaultsGoThroughTheMessageSink)
{
    // Null does not mean no dialogs: it brings back built-in ones that report through the message
    // sink, which the fixture captures.
    database_services::setDialogs(nullptr);
    EXPECT_EQ(ShowComError(QString()), platform::IDOK);
    ASSERT_EQ(messages.messages.size(), 1);
    // An empty description still gives a message, with the empty text shown between quotes at its
    // end.
    EXPECT_TRUE(messages.messages[0].text.endsWith(QLatin1String("\"\"")));
    // The mask keeps the part of the style that selects the icon, so the buttons chosen do not
    // affect the comparison.
    EXPECT_EQ(messages.messages[0].style & 0xF0u, unsigned(platform::MB_ICONERROR));
    QString password;
    // Without dialogs there is nobody to ask, so the default has to refuse and not wait or return
    // an empty password as an answer.
    EXPECT_FALSE(database_services::dialogs().AskPassword("h", "u", &password));
}

#pragma once

// The hostile labels and the folder they are opened in, shared by the
// print station's and the designer's tests: labels from mail, archives and
// shared folders that name a library as their driver, a database file to be
// made, statements that load a library or call unknown functions, format
// characters that could end statements, damaged files, and named pipes and
// devices as their data files. Opening one never loads a library, makes a
// file or waits: it ends with a message.
#include "support/test_support.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QPair>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace hostile_labels {

struct Hostile
{
    QString label;
    // What the program says about it, in its messages or on stderr.
    QString said;
    // Reaches the SQLite ODBC driver's registration: what is said differs
    // without that driver installed.
    bool viaSqliteDriver = false;
    // Reaches the MDBTools ODBC driver (odbc-mdbtools): left out where it is
    // not installed.
    bool viaMdbDriver = false;
    // Another refusal that may come first on a loaded machine (a statement
    // that grows may reach the time limit before the size limit).
    QString orSaid = {};

    // Whether a program's words hold one of the refusals.
    bool SaidIn(const QString& text) const
    {
        return text.contains(said) || (!orSaid.isEmpty() && text.contains(orSaid));
    }
};

// How long a statement of a label or a reading of a file may take in the
// tests' runs (TAVELLE_STATEMENT_SECONDS).
constexpr int kStatementSeconds = 2;

// The data files made named pipes and links to /dev/zero: a kind's file
// extension, as the labels hostile_fifo_<kind>.lab and
// hostile_device_<kind>.lab name .\fifo.<ext> and .\zero.<ext>.
inline const QList<QPair<QString, QString>>& dataFileKinds()
{
    static const QList<QPair<QString, QString>> kinds = {
        {QStringLiteral("access"), QStringLiteral("mdb")},
        {QStringLiteral("dbase"), QStringLiteral("dbf")},
        {QStringLiteral("paradox"), QStringLiteral("db")},
        {QStringLiteral("xls"), QStringLiteral("xls")},
        {QStringLiteral("xlsx"), QStringLiteral("xlsx")},
        {QStringLiteral("text"), QStringLiteral("csv")},
    };
    return kinds;
}

// An installed ODBC driver library; empty when it is not installed.
inline QString odbcDriver(const char* name)
{
    for (const QString& dir : QDir(QStringLiteral("/usr/lib")).entryList(QDir::Dirs)) {
        const QString path = QStringLiteral("/usr/lib/%1/odbc/%2").arg(dir, QLatin1String(name));
        if (QFileInfo::exists(path))
            return path;
    }
    return QString();
}

inline QString sqliteOdbcDriver()
{
    return odbcDriver("libsqlite3odbc.so");
}
// PostgreSQL's ODBC driver (odbc-postgresql), the one driver of a server the
// programs run in process.
inline QString postgresOdbcDriver()
{
    return odbcDriver("psqlodbcw.so");
}
// The test's PostgreSQL server (scripts/db-test-servers), where the labels
// that name no server reach it; empty without one.
inline QString postgresServer()
{
    return QSqlDatabase::isDriverAvailable(QStringLiteral("QPSQL"))
               ? qEnvironmentVariable("TAVELLE_PG_HOST")
               : QString();
}

inline std::vector<Hostile> table()
{
    std::vector<Hostile> rows = {
        {QStringLiteral("hostile_driver_path.lab"),
         QStringLiteral("Driver \"./libtavelle_marker.so\""), false},
        {QStringLiteral("hostile_database_new.lab"),
         QStringLiteral("Database \"../made-by-label.db\""), true},
        {QStringLiteral("hostile_format_nul.lab"), QStringLiteral("defaults [ ] ' ' # # %"), false},
        {QStringLiteral("hostile_format_semicolon.lab"), QStringLiteral("defaults [ ] ' ' # # %"),
         false},
        {QStringLiteral("hostile_paradox_field.lab"), QStringLiteral("long_field.db is damaged"),
         false},
        {QStringLiteral("hostile_access_crash.lab"), QStringLiteral("libmdb_crash.mdb is damaged"),
         false},
        // load_extension in a custom view: over the SQLite ODBC driver (with
        // and without a database), over Qt's SQLite driver; and a function
        // no database has.
        {QStringLiteral("hostile_view_odbc_extension.lab"), QStringLiteral("calls load_extension"),
         true},
        {QStringLiteral("hostile_view_odbc_nodb.lab"), QStringLiteral("names no Database"), true},
        {QStringLiteral("hostile_view_qt_extension.lab"), QStringLiteral("calls load_extension"),
         false},
        {QStringLiteral("hostile_view_unknown.lab"), QStringLiteral("calls nosuchfunction"), false},
    };
    const std::vector<Hostile> more = {
        // A driver of local files runs only in the reading process, which a
        // crash or a pipe ends.
        {QStringLiteral("hostile_odbc_mdbtools.lab"), QStringLiteral("libmdb_crash.mdb"), false,
         true},
        {QStringLiteral("hostile_odbc_mdbtools_fifo.lab"),
         QStringLiteral("label/fifo.mdb could not be read in time"), false, true},
        // Brackets call nothing whatever name delimiters the label sets.
        {QStringLiteral("hostile_view_braces.lab"),
         QStringLiteral("holds [ outside the link's delimiters"), false},
        // A statement that never ends ends at the limit.
        {QStringLiteral("hostile_view_endless.lab"),
         QStringLiteral("the statement of the label's link ran longer than %1 s")
             .arg(kStatementSeconds),
         false},
        // A statement that makes a value longer than a statement may is
        // refused by SQLite before it takes the memory, or at the time limit
        // when the machine is too busy to reach the size first.
        {QStringLiteral("hostile_view_grows.lab"), QStringLiteral("string or blob too big"), false,
         false,
         QStringLiteral("the statement of the label's link ran longer than %1 s")
             .arg(kStatementSeconds)},
        // Another program's SQLite file is never opened as a store.
        {QStringLiteral("hostile_store_foreign.lab"),
         QStringLiteral("history.sqlite is not beside the label"), false},
        // A pipe as a database's journal.
        {QStringLiteral("hostile_journal_fifo.lab"),
         QStringLiteral("items.sqlite-journal is not a file"), false},
        {QStringLiteral("hostile_store_journal_fifo.lab"),
         QStringLiteral("items.sqlite-journal is not a file"), false},
        // Files larger than their reader's limit, refused unread.
        {QStringLiteral("hostile_huge_text.lab"), QStringLiteral("huge.csv is too large"), false},
        {QStringLiteral("hostile_huge_xlsx.lab"), QStringLiteral("huge.xlsx is too large"), false},
        // A pipe or device as a picture is named as what it is.
        {QStringLiteral("hostile_picture_fifo.lab"), QStringLiteral("fifo.png is not a file"),
         false},
        {QStringLiteral("hostile_picture_device.lab"), QStringLiteral("zero.png is not a file"),
         false},
    };
    for (const Hostile& h : more)
        if (!h.viaMdbDriver || !odbcDriver("libmdbodbc.so").isEmpty())
            rows.push_back(h);
    // A data store beside the label that is a symbolic link to another program's database, or
    // a second name (hard link) of it: a store is written only as a file of its own.
    rows.push_back({QStringLiteral("hostile_store_symlink.lab"),
                    QStringLiteral("linked.sqlite is a symbolic link")});
    rows.push_back({QStringLiteral("hostile_store_hardlink.lab"),
                    QStringLiteral("twin.sqlite has other names (hard links)")});
    // A statement that never ends on the server ends at the limit too,
    // through Qt's driver and through the server's ODBC driver.
    if (!postgresServer().isEmpty()) {
        const QString limit =
            QStringLiteral("the statement of the label's link ran longer than %1 s")
                .arg(kStatementSeconds);
        rows.push_back({QStringLiteral("hostile_postgres_endless.lab"), limit});
        if (!postgresOdbcDriver().isEmpty())
            rows.push_back({QStringLiteral("hostile_odbc_postgres_endless.lab"), limit});
    }
    // What really runs decides: the driver unixODBC loads for a data source
    // named beside another Driver, the keys the server's driver would hand
    // the server, one call of a function over long values.
    {
        const QString limit =
            QStringLiteral("the statement of the label's link ran longer than %1 s")
                .arg(kStatementSeconds);
        rows.push_back({QStringLiteral("hostile_view_instr.lab"), limit});
        rows.push_back({QStringLiteral("hostile_calls_instr.lab"), limit});
        rows.push_back({QStringLiteral("hostile_calls_printf.lab"), limit});
        rows.push_back({QStringLiteral("hostile_calls_wide.lab"), limit});
        if (!odbcDriver("libmdbodbc.so").isEmpty() && !postgresOdbcDriver().isEmpty())
            rows.push_back({QStringLiteral("hostile_odbc_dsn_driver.lab"),
                            QStringLiteral("DSN \"HostileAccess\""), false, true});
        if (!postgresOdbcDriver().isEmpty())
            rows.push_back({QStringLiteral("hostile_odbc_dsn_marker.lab"),
                            QStringLiteral("DSN \"HostileMarker\"")});
        if (!postgresServer().isEmpty() && !odbcDriver("psqlodbca.so").isEmpty()) {
            rows.push_back(
                {QStringLiteral("hostile_odbc_connsettings.lab"), QStringLiteral("ConnSettings")});
            // The same driver copied to a folder of its own, under another name.
            rows.push_back({QStringLiteral("hostile_odbc_copy_connsettings.lab"),
                            QStringLiteral("ConnSettings")});
        }
    }
    for (const auto& [kind, ext] : dataFileKinds()) {
        rows.push_back({QStringLiteral("hostile_fifo_%1.lab").arg(kind),
                        QStringLiteral("fifo.%1 is not a file").arg(ext), false});
        rows.push_back({QStringLiteral("hostile_device_%1.lab").arg(kind),
                        QStringLiteral("zero.%1 is not a file").arg(ext), false});
    }
    return rows;
}

// Every name under root but the folders except and what they hold, pipes and
// links included, together with each regular file's size, time of change and
// (up to 16 MiB) the digest of its bytes: a file changed in place shows too.
inline QStringList Snapshot(const QString& root, const QStringList& except = {})
{
    QStringList names;
    QDirIterator it(root, QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString name = it.next();
        if (std::any_of(except.begin(), except.end(), [&name](const QString& folder) {
                return name == folder || name.startsWith(folder + QLatin1Char('/'));
            }))
            continue;
        const QFileInfo info(name);
        QString entry = name;
        if (info.isFile() && !info.isSymLink()) {
            entry += QStringLiteral(" %1 %2")
                         .arg(info.size())
                         .arg(info.lastModified().toMSecsSinceEpoch());
            QFile f(name);
            if (info.size() <= (qint64(16) << 20) && f.open(QIODevice::ReadOnly))
                entry +=
                    QLatin1Char(' ') +
                    QString::fromLatin1(
                        QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256).toHex());
        }
        names << entry;
    }
    names.sort();
    return names;
}

// root/work is the programs' working folder, holding the marker library;
// root/work/label the labels' folder with stock.db, the damaged files, and
// the named pipes and device links of every data-file kind.
class HostileFolder
{
public:
    // Call through ASSERT_NO_FATAL_FAILURE.
    void Make(const QString& markerLibrary)
    {
        root = testing_support::makeFolder(QStringLiteral("hostile"));
        work = root + QStringLiteral("/work");
        labels = work + QStringLiteral("/label");
        ASSERT_TRUE(QDir().mkpath(labels));
        ASSERT_TRUE(QFile::copy(markerLibrary, work + QStringLiteral("/libtavelle_marker.so")));
        // The label's own data beside it.
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"),
                                                        QStringLiteral("hostile-stock"));
            db.setDatabaseName(labels + QStringLiteral("/stock.db"));
            ASSERT_TRUE(db.open());
            QSqlQuery q(db);
            ASSERT_TRUE(q.exec(QStringLiteral("CREATE TABLE Stock (ID TEXT, Name TEXT)")));
            ASSERT_TRUE(q.exec(QStringLiteral("INSERT INTO Stock VALUES ('1', 'Nut')")));
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("hostile-stock"));
        // Files on which pxlib and libmdb overrun or crash.
        for (const char* name : {"long_field.db", "libmdb_crash.mdb"})
            ASSERT_TRUE(QFile::copy(
                testing_support::fixture(QStringLiteral("file_sources/") + QLatin1String(name)),
                labels + QLatin1Char('/') + QLatin1String(name)));
        // Another program's SQLite file outside the label's folder; a sound
        // database beside the label whose journal is a named pipe.
        ASSERT_TRUE(QFile::copy(labels + QStringLiteral("/stock.db"),
                                work + QStringLiteral("/history.sqlite")));
        ASSERT_TRUE(QFile::copy(labels + QStringLiteral("/stock.db"),
                                labels + QStringLiteral("/items.sqlite")));
        ASSERT_EQ(
            ::mkfifo(
                QFile::encodeName(labels + QStringLiteral("/items.sqlite-journal")).constData(),
                0600),
            0);
        // Another program's database as a store beside the label: through a symbolic link,
        // and under a second name (a hard link).
        ASSERT_TRUE(QFile::link(work + QStringLiteral("/history.sqlite"),
                                labels + QStringLiteral("/linked.sqlite")));
        ASSERT_EQ(::link(QFile::encodeName(work + QStringLiteral("/history.sqlite")).constData(),
                         QFile::encodeName(labels + QStringLiteral("/twin.sqlite")).constData()),
                  0);
        // A named pipe and an endless device as pictures.
        ASSERT_EQ(
            ::mkfifo(QFile::encodeName(labels + QStringLiteral("/fifo.png")).constData(), 0600), 0);
        ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), labels + QStringLiteral("/zero.png")));
        // Sparse files over the text and workbook readers' limits.
        for (const auto& [name, size] :
             {QPair<const char*, qint64>{"huge.csv", qint64(3) << 30},
              QPair<const char*, qint64>{"huge.xlsx", qint64(1) << 30}}) {
            QFile huge(labels + QLatin1Char('/') + QLatin1String(name));
            ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
            ASSERT_TRUE(huge.resize(size));
        }
        // A named pipe nobody writes and an endless device as data files.
        for (const auto& [kind, ext] : dataFileKinds()) {
            const QByteArray fifo = QFile::encodeName(labels + QStringLiteral("/fifo.") + ext);
            ASSERT_EQ(::mkfifo(fifo.constData(), 0600), 0);
            ASSERT_TRUE(
                QFile::link(QStringLiteral("/dev/zero"), labels + QStringLiteral("/zero.") + ext));
        }
        // A unixODBC set-up of its own that registers the SQLite driver,
        // which creates any database file it is given and lets statements
        // load extensions.
        const QString odbc = root + QStringLiteral("/odbc");
        QDir().mkpath(odbc);
        driver = sqliteOdbcDriver();
        // And the MDBTools driver, which reads the Access file it is given,
        // and PostgreSQL's, under the name its package registers.
        const QString mdb = odbcDriver("libmdbodbc.so");
        const QString postgres = postgresOdbcDriver();
        testing_support::writeFile(
            odbc + QStringLiteral("/odbcinst.ini"),
            ((driver.isEmpty() ? QString() : QStringLiteral("[SQLite3]\nDriver=%1\n").arg(driver)) +
             (mdb.isEmpty() ? QString() : QStringLiteral("[MDBTools]\nDriver=%1\n").arg(mdb)) +
             (postgres.isEmpty()
                  ? QString()
                  : QStringLiteral("[PostgreSQL Unicode]\nDriver=%1\n").arg(postgres)))
                .toUtf8());
        testing_support::writeFile(odbc + QStringLiteral("/odbc.ini"), QByteArray());
        // PostgreSQL's ANSI driver as Debian registers it (a bare library
        // name, here with the key in lower case), and data sources of the
        // user's own whose driver reads a local file, or is a library by its
        // path.
        {
            QFile inst(odbc + QStringLiteral("/odbcinst.ini"));
            ASSERT_TRUE(inst.open(QIODevice::Append));
            inst.write("[PostgreSQL ANSI]\ndriver=psqlodbca.so\n");
            // And a byte copy of it registered from a folder of its own, as a
            // site's own build would be.
            if (const QString ansi = odbcDriver("psqlodbca.so"); !ansi.isEmpty()) {
                const QString copy = root + QStringLiteral("/site/libpg-copy.so");
                ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("/site")));
                ASSERT_TRUE(QFile::copy(ansi, copy));
                inst.write(QStringLiteral("[PG Copy]\nDriver=%1\n").arg(copy).toUtf8());
            }
        }
        testing_support::writeFile(odbc + QStringLiteral("/user.ini"),
                                   QStringLiteral("[HostileAccess]\nDriver=MDBTools\nDBQ=%1\n"
                                                  "[HostileMarker]\nDriver=%2\n")
                                       .arg(labels + QStringLiteral("/libmdb_crash.mdb"),
                                            work + QStringLiteral("/libtavelle_marker.so"))
                                       .toUtf8());
        // A data file whose own views call functions over long values
        // without end: a 16 Mi character search for each row (each a step
        // long enough that ten thousand of them would run far past the
        // limit), printfs of 250 million, a row of sixty printfs of 60 million.
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"),
                                                        QStringLiteral("hostile-calls"));
            db.setDatabaseName(labels + QStringLiteral("/calls.db"));
            ASSERT_TRUE(db.open());
            QSqlQuery q(db);
            ASSERT_TRUE(q.exec(QStringLiteral(
                "CREATE VIEW Finds AS WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 "
                "FROM n) SELECT instr(printf('%.*c', 16777216, 'x') || i, printf('%.*c', 1048576, "
                "'x') || 'y') AS N FROM n")));
            ASSERT_TRUE(q.exec(QStringLiteral(
                "CREATE VIEW Prints AS WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 "
                "FROM n) SELECT length(printf('%.*c', 250000000, 'x')) AS N FROM n")));
            QStringList wide;
            for (int i = 0; i < 60; ++i)
                wide << QStringLiteral("printf('%.*c', 60000000, 'a') AS c%1").arg(i);
            ASSERT_TRUE(q.exec(QStringLiteral("CREATE VIEW Wide AS SELECT ") +
                               wide.join(QStringLiteral(", "))));
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("hostile-calls"));
        marker = root + QStringLiteral("/marker");
        made = root + QStringLiteral("/made-by-label.db");
        env = {{"ODBCSYSINI", odbc},
               {"ODBCINI", odbc + QStringLiteral("/user.ini")},
               {"TAVELLE_MARKER_FILE", marker},
               {"TAVELLE_STATEMENT_SECONDS", QString::number(kStatementSeconds)}};
        // The server labels name none: libpq takes it from these.
        if (!postgresServer().isEmpty())
            env +=
                {{"PGHOST", postgresServer()}, {"PGPORT", qEnvironmentVariable("TAVELLE_PG_PORT")}};
    }

    QString copyLabel(const QString& name) const
    {
        const QString path = labels + QLatin1Char('/') + name;
        QFile::remove(path);
        EXPECT_TRUE(QFile::copy(testing_support::fixture(QStringLiteral("labels/") + name), path));
        return path;
    }

    QStringList Snapshot() const { return hostile_labels::Snapshot(root); }

    // What is said is only checked where it can be: without the SQLite ODBC
    // driver, its labels are refused as naming no registered driver.
    bool CanCheckSaid(const Hostile& h) const { return !h.viaSqliteDriver || !driver.isEmpty(); }

    // What a program said of the label (its messages) holds the reason.
    void ExpectSaid(const Hostile& h, const QStringList& said) const
    {
        EXPECT_FALSE(said.isEmpty()) << "nothing was said";
        if (CanCheckSaid(h)) {
            EXPECT_TRUE(h.SaidIn(said.join(QLatin1Char('\n'))))
                << said.join(QLatin1Char('\n')).toStdString();
        }
    }

    void ExpectNothingLoadedOrMade(const QStringList& before) const
    {
        EXPECT_FALSE(QFileInfo::exists(marker)) << "the label loaded a library";
        EXPECT_FALSE(QFileInfo::exists(made)) << "the label made a database file";
        EXPECT_EQ(Snapshot(), before) << "the label made or removed a file";
    }

    QString root, work, labels, driver, marker, made;
    QList<QPair<const char*, QString>> env;
};

} // namespace hostile_labels

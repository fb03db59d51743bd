// Labels travel by mail, in archives and on shared folders, and the print
// station opens one merely selected: what such a label names never loads a
// library, makes a file or puts characters into statements that could end
// them, and a damaged data file is an error, never a crash. Each hostile
// label runs through both programs headless (/pt) and through the print
// station's preview, which opens a label as the designer does.
#include "print_station_fixture.h"

#include "database/database_link.h"
#include "document/sign_data.h"
#include "model/element_list.h"
#include "printstation/preview_pane.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>

using printstation_testing::PrintStationFixture;
using testing_support::fixture;
using testing_support::makeFolder;
using testing_support::writeFile;

namespace {

struct Hostile
{
    const char* label;
    // What the program says about it, in its messages or on stderr.
    const char* said;
};

const Hostile kHostile[] = {
    {"hostile_driver_path.lab", "Driver \"./libtavelle_marker.so\""},
    {"hostile_database_new.lab", "Database \"../made-by-label.db\""},
    {"hostile_format_nul.lab", "defaults [ ] ' ' # # %"},
    {"hostile_format_semicolon.lab", "defaults [ ] ' ' # # %"},
    {"hostile_paradox_field.lab", "long_field.db is damaged"},
    {"hostile_access_crash.lab", "libmdb_crash.mdb is damaged"},
};

QString sqliteOdbcDriver()
{
    for (const QString& dir : QDir(QStringLiteral("/usr/lib")).entryList(QDir::Dirs))
        for (const char* name : {"libsqlite3odbc.so"}) {
            const QString path =
                QStringLiteral("/usr/lib/%1/odbc/%2").arg(dir, QLatin1String(name));
            if (QFileInfo::exists(path))
                return path;
        }
    return QString();
}

class HostileFiles : public PrintStationFixture
{
protected:
    void SetUp() override
    {
        PrintStationFixture::SetUp();
        InitialiseLabelModel();
        root = makeFolder(QStringLiteral("hostile"));
        work = root + QStringLiteral("/work");
        labels = work + QStringLiteral("/label");
        ASSERT_TRUE(QDir().mkpath(labels));
        ASSERT_TRUE(QFile::copy(QStringLiteral(TAVELLE_MARKER_LIBRARY),
                                work + QStringLiteral("/libtavelle_marker.so")));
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
            ASSERT_TRUE(QFile::copy(fixture(QStringLiteral("file_sources/") + QLatin1String(name)),
                                    labels + QLatin1Char('/') + QLatin1String(name)));
        // A unixODBC set-up of its own that registers the SQLite driver,
        // which creates any database file it is given.
        const QString odbc = root + QStringLiteral("/odbc");
        QDir().mkpath(odbc);
        driver = sqliteOdbcDriver();
        writeFile(odbc + QStringLiteral("/odbcinst.ini"),
                  driver.isEmpty() ? QByteArray()
                                   : QStringLiteral("[SQLite3]\nDriver=%1\n").arg(driver).toUtf8());
        writeFile(odbc + QStringLiteral("/odbc.ini"), QByteArray());
        marker = root + QStringLiteral("/marker");
        made = root + QStringLiteral("/made-by-label.db");
        env = {{"ODBCSYSINI", odbc},
               {"ODBCINI", odbc + QStringLiteral("/odbc.ini")},
               {"TAVELLE_MARKER_FILE", marker}};
    }

    QString copyLabel(const char* name) const
    {
        const QString path = labels + QLatin1Char('/') + QLatin1String(name);
        QFile::remove(path);
        EXPECT_TRUE(QFile::copy(fixture(QStringLiteral("labels/") + QLatin1String(name)), path));
        return path;
    }

    void expectNothingLoadedOrMade() const
    {
        EXPECT_FALSE(QFileInfo::exists(marker)) << "the label loaded a library";
        EXPECT_FALSE(QFileInfo::exists(made)) << "the label made a database file";
    }

    QString root, work, labels, driver, marker, made;
    QList<QPair<const char*, QString>> env;
};

} // namespace

TEST_F(HostileFiles, HeadlessPrintsLoadNoLibraryMakeNoFileAndTakeNoFormat)
{
    for (const char* program : {TAVELLE_PROGRAM, TAVELLE_PRINT_PROGRAM}) {
        for (const Hostile& h : kHostile) {
            SCOPED_TRACE(std::string(program) + " " + h.label);
            const QString label = copyLabel(h.label);
            QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
            for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
                e.remove(QString::fromLatin1(name));
            for (const auto& [name, value] : env)
                e.insert(QString::fromLatin1(name), value);
            QProcess p;
            p.setProcessEnvironment(e);
            p.setWorkingDirectory(work);
            p.start(QString::fromLocal8Bit(program),
                    {QStringLiteral("/pt"), label, QStringLiteral("no-such-printer")});
            ASSERT_TRUE(p.waitForFinished(60000));
            const QString err = QString::fromLocal8Bit(p.readAllStandardError());
            EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << err.toStdString();
            EXPECT_NE(p.exitCode(), 0) << err.toStdString();
            if (driver.isEmpty() && QByteArray(h.label).contains("database"))
                continue; // without the SQLite driver nothing could make the file
            EXPECT_TRUE(err.contains(QLatin1String(h.said))) << err.toStdString();
            expectNothingLoadedOrMade();
        }
    }
}

TEST_F(HostileFiles, ThePreviewLoadsNoLibraryMakesNoFileAndTakesNoFormat)
{
    for (const auto& [name, value] : env)
        qputenv(name, value.toLocal8Bit());
    const QString before = QDir::currentPath();
    QDir::setCurrent(work);
    InstallDatabaseServices();
    CSignData document;
    CPreviewPane pane;
    pane.SetDocument(&document);
    ASSERT_TRUE(pane.Create());
    // The pane shows the load's first message as its reason or note.
    QStringList said;
    QObject::connect(&pane, &CPreviewPane::loadFailed, [&](const QString& t) { said << t; });
    QObject::connect(&pane, &CPreviewPane::loadNote, [&](const QString& t) { said << t; });
    for (const Hostile& h : kHostile) {
        SCOPED_TRACE(h.label);
        capture->messages.clear();
        said.clear();
        pane.Load(copyLabel(h.label));
        for (const platform::Message& m : capture->messages)
            said << m.text;
        if (!driver.isEmpty() || !QByteArray(h.label).contains("database")) {
            EXPECT_TRUE(said.join(QLatin1Char('\n')).contains(QLatin1String(h.said)))
                << said.join(QLatin1Char('\n')).toStdString();
        }
        expectNothingLoadedOrMade();
    }
    theDatabaseLink.Close();
    theElementList.DeleteAll();
    QDir::setCurrent(before);
    for (const auto& [name, value] : env)
        qunsetenv(name);
}

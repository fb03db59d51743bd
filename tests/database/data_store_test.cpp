// The data store over real SQLite files: its path and table, the columns
// following the label, values written whole, renaming columns, re-opening it
// at load (outside the label's folder, not SQLite, made on Windows), the
// injection table, and two programs writing the same store at once.
#include "database/database_dialogs.h"
#include "database/database_link.h"
#include "database/source_reader.h"
#include "database/sql_connection.h"

#include "model/graph_fakes.h"
#include "support/message_capture.h"
#include "support/test_support.h"

#include "model/database_service.h"
#include "model/globals.h"
#include "model/variable_service.h"
#include "support/recording_database_dialogs.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <gtest/gtest.h>

#include <vector>

#include <sys/stat.h>

using testing_support::fixture;
using testing_support::makeFolder;
using testing_support::readFile;
using testing_support::RecordingDatabaseDialogs;
using testing_support::writeFile;

namespace {

constexpr char kChildStore[] = "TAVELLE_STORE_CHILD";
constexpr int kWrites = 60;

// The string-table messages shown, by id: each text matched against the
// table's texts, the placeholders standing for anything.
QList<int> shownIds(const MessageCapture& capture)
{
    QList<int> ids;
    for (const platform::Message& m : capture.messages) {
        int found = 0;
        for (int id : {63064, 63470, 63471, 63472, 63473}) {
            QString pattern = QRegularExpression::escape(platform::StringTable::text(id));
            pattern.replace(QRegularExpression(QStringLiteral("\\\\%[1-9]")), QStringLiteral(".*"));
            if (QRegularExpression(QStringLiteral("^") + pattern + QStringLiteral("$"),
                                   QRegularExpression::DotMatchesEverythingOption)
                    .match(m.text)
                    .hasMatch())
                found = id;
        }
        ids << found;
    }
    return ids;
}

// An element as the store sees it: a name and where its data comes from.
class CStoreField : public CTestShape
{
public:
    QByteArray className() const override { return QByteArrayLiteral("CStoreField"); }
};

// A connection of the test's own to a store file, for looking at it and
// changing it behind the link's back.
class Peer
{
public:
    explicit Peer(const QString& file)
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(file);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
        EXPECT_TRUE(db.open());
    }
    ~Peer()
    {
        QSqlDatabase::database(m_name, false).close();
        QSqlDatabase::removeDatabase(m_name);
    }
    QSqlQuery query(const QString& sql)
    {
        QSqlQuery q(QSqlDatabase::database(m_name, false));
        EXPECT_TRUE(q.exec(sql)) << sql.toStdString() << ": " << q.lastError().text().toStdString();
        return q;
    }
    QStringList columns(const QString& table)
    {
        QStringList names;
        QSqlQuery q = query(QStringLiteral("SELECT name FROM pragma_table_info('%1')").arg(table));
        while (q.next())
            names << q.value(0).toString();
        return names;
    }
    // Every row, its values joined by '|', rows by ';', in rowid order.
    QString rows(const QString& table)
    {
        QSqlQuery q = query(QStringLiteral("SELECT * FROM \"%1\" ORDER BY rowid").arg(table));
        QStringList out;
        while (q.next()) {
            QStringList values;
            for (int i = 0; i < q.record().count(); ++i)
                values << (q.value(i).isNull() ? QStringLiteral("NULL") : q.value(i).toString());
            out << values.join(QLatin1Char('|'));
        }
        return out.join(QLatin1Char(';'));
    }
    QStringList tables()
    {
        QStringList names;
        QSqlQuery q = query(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'"));
        while (q.next())
            names << q.value(0).toString();
        return names;
    }

private:
    QString m_name = QStringLiteral("peer-%1").arg(++s_count);
    static inline int s_count = 0;
};

// Stands in for the Access reader: gives the tables it was told, whatever
// the file holds, and counts how often it was asked.
class StandInAccessReader : public SourceFileReader
{
public:
    struct Table
    {
        QString name;
        QStringList columns;
        QVector<QVariantList> rows;
    };
    QVector<Table> tables;
    int reads = 0;

    bool Read(const ConnectionSource& source, StagingSink& sink, QString* error) override
    {
        ++reads;
        EXPECT_EQ(source.reader, SourceReaderKind::Access);
        for (const Table& t : tables) {
            if (!sink.BeginTable(t.name, t.columns, error))
                return false;
            for (const QVariantList& row : t.rows)
                if (!sink.AddRow(row, error))
                    return false;
        }
        return true;
    }
};

class DataStoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InstallDatabaseServices();
        database_services::setDialogs(&dialogs);
        services::setVariables(&variables);
        theLoadStatus = 0;
        theFileVersion = 609;
        folder = makeFolder(QStringLiteral("store"));
        theLabelFolder = folder + QLatin1Char('/');
        label = folder + QStringLiteral("/Stock.lab");
        theDatabaseLink.JetPresent = true;
    }
    void TearDown() override
    {
        link.Close();
        theDataNodeMap.RemoveAll();
        theElementList.DeleteAll();
        database_services::setDialogs(nullptr);
        database_services::setReader(SourceReaderKind::Access, nullptr);
        services::setVariables(nullptr);
        InstallDatabaseServices();
    }

    CStoreField* element(const QString& name, int source = SourceKeyboard)
    {
        auto* e = new CStoreField;
        e->Name = name;
        e->DataSource = source;
        theElementList.AddTail(e);
        return e;
    }
    // The label of the Done-when list: two keyboard elements, a fixed one,
    // an option list and a date/time variable not prompted at print time.
    void makeLabel()
    {
        element(QStringLiteral("Code"));
        element(QStringLiteral("Fixed"), SourceFixed);
        element(QStringLiteral("Desc"));
        variables.add(KindOptionList, QStringLiteral("Size"));
        variables.add(KindDateTime, QStringLiteral("Made"));
    }
    QString storeFile() const { return folder + QStringLiteral("/Stock.sqlite"); }
    // A store with the label's columns and the rows given as Code values.
    void makeStore(const QStringList& codes = {})
    {
        makeLabel();
        ASSERT_TRUE(link.CreateStore(label, QString())) << dialogs.errors.join(' ').toStdString();
        link.Requery();
        ASSERT_TRUE(link.HasRecordset());
        for (const QString& code : codes) {
            ASSERT_TRUE(link.AddNewRecord());
            ASSERT_TRUE(link.SetStoreField(QStringLiteral("Code"), code));
        }
    }
    void load(const char* name)
    {
        QBuffer in;
        in.setData(testing_support::readFixture(QStringLiteral("records/") + QLatin1String(name)));
        in.open(QIODevice::ReadOnly);
        platform::Archive ar(&in, platform::Archive::Load);
        link.Serialize(ar);
    }

    RecordingDatabaseDialogs dialogs;
    FakeVariableList variables;
    MessageCapture messages{platform::IDYES};
    CDatabaseLink& link = theDatabaseLink;
    QString folder;
    QString label;
};

} // namespace

TEST(DataStorePaths, NamesAndTables)
{
    struct Case
    {
        const char* label;
        const char* name;
        const char* full;
        const char* shortForm;
    };
    const Case cases[] = {
        {"/data/Labels/Stock.lab", "", "/data/Labels/Stock.sqlite", "Stock.sqlite"},
        {"/data/Labels/Stock", "", "/data/Labels/Stock.sqlite", "Stock.sqlite"},
        {"/data/Labels/my.label.lab", "", "/data/Labels/my.label.sqlite", "my.label.sqlite"},
        {"/data/Labels/Stock.lab", "Shop.sqlite", "/data/Labels/Shop.sqlite", "Shop.sqlite"},
        {"/data/Labels/Stock.lab", "../x.sqlite", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label + std::string(" ") + c.name);
        EXPECT_EQ(CDatabaseLink::GetStorePath(QLatin1String(c.label), QLatin1String(c.name), true),
                  QLatin1String(c.full));
        EXPECT_EQ(CDatabaseLink::GetStorePath(QLatin1String(c.label), QLatin1String(c.name), false),
                  QLatin1String(c.shortForm));
    }
    struct Name
    {
        const char* name;
        bool valid;
    };
    const Name names[] = {
        {"Shop.sqlite", true},  {"Shop", true},
        {"../x.sqlite", false}, {"..\\x.sqlite", false},
        {"a/b.sqlite", false},  {"a\\b.sqlite", false},
        {".hidden", false},     {"..", false},
        {"x..sqlite", false},   {"", false},
        {"tab\there", false},
    };
    for (const Name& n : names)
        EXPECT_EQ(CDatabaseLink::IsValidStoreName(QString::fromUtf8(n.name)), n.valid) << n.name;
}

TEST_F(DataStoreTest, CreatesTheColumnsOfTheLabelInOrderAndOnlyTheMissingOnesAgain)
{
    makeLabel();
    ASSERT_TRUE(link.CreateStore(label, QString())) << dialogs.errors.join(' ').toStdString();
    EXPECT_EQ(link.LinkType, LINK_DATA_STORE);
    EXPECT_EQ(link.FileTypeId(), DBFILE_ACCESS);
    EXPECT_EQ(link.Path, storeFile());
    EXPECT_EQ(link.TableName(), QStringLiteral("Stock"));
    {
        Peer peer(storeFile());
        EXPECT_EQ(peer.columns(QStringLiteral("Stock")), QStringList({"Code", "Desc", "Size"}));
        QSqlQuery q =
            peer.query(QStringLiteral("SELECT type, \"notnull\" FROM pragma_table_info('Stock')"));
        while (q.next()) {
            EXPECT_EQ(q.value(0).toString(), QStringLiteral("TEXT"));
            EXPECT_EQ(q.value(1).toInt(), 0);
        }
        peer.query(QStringLiteral("INSERT INTO Stock (Code) VALUES ('kept')"));
    }
    EXPECT_EQ(link.GetFieldType(QStringLiteral("Code")), 202);

    // Linked: nothing changes.
    EXPECT_FALSE(link.CreateStore(label, QStringLiteral("Other.sqlite")));
    EXPECT_EQ(link.Path, storeFile());
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/Other.sqlite")));

    // Again over the file: the rows stay, only what is missing is added.
    link.Close();
    element(QStringLiteral("Extra"));
    variables.add(KindDateTime, QStringLiteral("When")).prompted = true;
    element(QStringLiteral("code")); // already there, letter case aside
    ASSERT_TRUE(link.CreateStore(label, QString()));
    Peer peer(storeFile());
    EXPECT_EQ(peer.columns(QStringLiteral("Stock")),
              QStringList({"Code", "Desc", "Size", "Extra", "When"}));
    EXPECT_EQ(peer.rows(QStringLiteral("Stock")), QStringLiteral("kept|NULL|NULL|NULL|NULL"));
    EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join(' ').toStdString();
}

TEST_F(DataStoreTest, TheTableIsTheFileNameUpToItsFirstDot)
{
    element(QStringLiteral("Code"));
    ASSERT_TRUE(link.CreateStore(folder + QStringLiteral("/my.label.lab"), QString()));
    EXPECT_EQ(link.TableName(), QStringLiteral("my"));
    EXPECT_EQ(link.Path, folder + QStringLiteral("/my.label.sqlite"));
    link.Close();
    ASSERT_TRUE(link.CreateStore(label, QStringLiteral("Shop.sqlite")));
    EXPECT_EQ(link.Path, folder + QStringLiteral("/Shop.sqlite"));
    EXPECT_EQ(link.TableName(), QStringLiteral("Shop"));
}

TEST_F(DataStoreTest, AnUnlinkedLinkStillConnectedBecomesAWritableStore)
{
    // Connected read-only while unlinked: to another database, or to the
    // store's own file. The store is opened afresh for writing either way.
    makeLabel();
    const QString other = folder + QStringLiteral("/other.sqlite");
    {
        Peer peer(other);
        peer.query(QStringLiteral("CREATE TABLE Items (Code TEXT)"));
    }
    ASSERT_TRUE(link.CreateStore(label, QString()));
    link.Close();
    const QString cases[] = {other, storeFile()};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(cases[i].toStdString());
        ASSERT_TRUE(link.Connect(cases[i], true));
        ASSERT_EQ(link.LinkType, LINK_NONE);
        ASSERT_TRUE(link.CreateStore(label, QString())) << dialogs.errors.join(' ').toStdString();
        EXPECT_EQ(link.LinkType, LINK_DATA_STORE);
        EXPECT_EQ(link.Path, storeFile());
        EXPECT_TRUE(link.AddStoreColumn(QStringLiteral("Added%1").arg(i)));
        link.Close();
    }
    Peer peer(storeFile());
    EXPECT_EQ(peer.columns(QStringLiteral("Stock")),
              QStringList({"Code", "Desc", "Size", "Added0", "Added1"}));
    Peer untouched(other);
    EXPECT_EQ(untouched.columns(QStringLiteral("Items")), QStringList({"Code"}));
}

TEST_F(DataStoreTest, ALabelWhoseNameBeginsWithADotGetsNoNamelessStore)
{
    element(QStringLiteral("Code"));
    EXPECT_FALSE(link.CreateStore(folder + QStringLiteral("/.hidden.lab"), QString()));
    EXPECT_EQ(shownIds(messages), QList<int>{63472});
    EXPECT_EQ(link.LinkType, LINK_NONE);
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/.hidden.sqlite")));
}

TEST_F(DataStoreTest, StoreColumnsOnlyForADataStore)
{
    element(QStringLiteral("Code"));
    const QString source = folder + QStringLiteral("/source.sqlite");
    {
        Peer peer(source);
        peer.query(QStringLiteral("CREATE TABLE Items (Code TEXT)"));
    }
    link.LinkType = LINK_DATA_SOURCE;
    ASSERT_TRUE(link.Connect(source, true));
    ASSERT_TRUE(link.OpenTable(QStringLiteral("Items")));
    EXPECT_FALSE(link.AddStoreColumn(QStringLiteral("Size")));
    EXPECT_FALSE(link.CreateStore(label, QString()));
    EXPECT_TRUE(link.UpdateStoreColumn(*theElementList.GetAt(0), QStringLiteral("Old")));
    EXPECT_FALSE(link.MakeColumnLongText(QStringLiteral("Code")));
    Peer peer(source);
    EXPECT_EQ(peer.columns(QStringLiteral("Items")), QStringList({"Code"}));
    EXPECT_FALSE(QFileInfo::exists(storeFile()));
}

TEST_F(DataStoreTest, ValuesAreWrittenWholeAndAsTyped)
{
    makeStore();
    const QString long300 = QString(300, QLatin1Char('x')) + QStringLiteral("end");
    const QString hostile = QStringLiteral("'); DELETE FROM Stock; --");
    ASSERT_TRUE(link.AddNewRecord());
    EXPECT_TRUE(link.MakeColumnLongText(QStringLiteral("Desc")));
    ASSERT_TRUE(link.SetStoreField(QStringLiteral("Desc"), long300));
    ASSERT_TRUE(link.SetStoreField(QStringLiteral("Code"), hostile));
    ASSERT_TRUE(link.AddNewRecord());
    ASSERT_TRUE(link.SetStoreField(QStringLiteral("code"), QStringLiteral("second")));
    // No question of widening a column, no cut value.
    EXPECT_TRUE(messages.empty());
    EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join(' ').toStdString();

    // The cached record and the file hold the same.
    ASSERT_TRUE(link.MoveFirst());
    EXPECT_EQ(link.GetFieldValue(QStringLiteral("Desc")), long300);
    EXPECT_EQ(link.GetFieldValue(QStringLiteral("Code")), hostile);
    {
        Peer peer(storeFile());
        EXPECT_EQ(peer.rows(QStringLiteral("Stock")),
                  hostile + QLatin1Char('|') + long300 + QStringLiteral("|NULL;second|NULL|NULL"));
    }
    link.Close();
    load("link_v609_store_sqlite.bin");
    ASSERT_TRUE(link.IsConnected());
    EXPECT_EQ(link.Requery(), 2);
    EXPECT_TRUE(link.FindRecord(QStringLiteral("Code"), hostile));
    EXPECT_EQ(link.GetFieldValue(QStringLiteral("Desc")).size(), 303);
}

TEST_F(DataStoreTest, DeletingTakesTheCurrentRecordEvenAmongEqualOnes)
{
    makeStore({QStringLiteral("same"), QStringLiteral("same"), QStringLiteral("other")});
    Peer peer(storeFile());
    peer.query(QStringLiteral("UPDATE Stock SET Desc = 'first' WHERE rowid = 1"));
    link.KeyField.clear();
    ASSERT_EQ(link.Requery(QStringLiteral("SELECT Code FROM Stock")), 3);
    link.CloseRecordset();
    ASSERT_EQ(link.Requery(), 3);
    ASSERT_TRUE(link.MoveTo(2));
    ASSERT_TRUE(link.DeleteRecord());
    EXPECT_EQ(peer.rows(QStringLiteral("Stock")),
              QStringLiteral("same|first|NULL;other|NULL|NULL"));
    EXPECT_EQ(link.GetRecordCount(), 2);
    EXPECT_EQ(link.GetFieldValue(QStringLiteral("Code")), QStringLiteral("other"));
}

TEST_F(DataStoreTest, RenamingKeepsTheValuesAndMovesTheKeyField)
{
    makeStore({QStringLiteral("A1"), QStringLiteral("B2")});
    link.KeyField = QStringLiteral("Code");
    ASSERT_EQ(link.Requery(), 2);
    ASSERT_TRUE(link.MoveTo(2));
    ASSERT_TRUE(link.RenameStoreColumn(QStringLiteral("Code"), QStringLiteral("Item")));
    EXPECT_EQ(link.KeyField, QStringLiteral("Item"));
    EXPECT_EQ(link.GetFieldValue(QStringLiteral("Item")), QStringLiteral("B2"));
    Peer peer(storeFile());
    EXPECT_EQ(peer.columns(QStringLiteral("Stock")), QStringList({"Item", "Desc", "Size"}));
    EXPECT_EQ(peer.rows(QStringLiteral("Stock")), QStringLiteral("A1|NULL|NULL;B2|NULL|NULL"));

    // Into a column of the new name that exists: its values are replaced,
    // the old column goes.
    ASSERT_TRUE(link.RenameStoreColumn(QStringLiteral("Item"), QStringLiteral("Desc")));
    EXPECT_EQ(peer.columns(QStringLiteral("Stock")), QStringList({"Desc", "Size"}));
    EXPECT_EQ(peer.rows(QStringLiteral("Stock")), QStringLiteral("A1|NULL;B2|NULL"));
    EXPECT_EQ(link.KeyField, QStringLiteral("Desc"));

    // The data graph renames the column of a variable renamed in letter case
    // only: the column and its values stay.
    peer.query(QStringLiteral("UPDATE Stock SET Size = 'XL'"));
    FakeVariable& size = *variables.variables.front();
    size.name = QStringLiteral("size");
    theDataNodeMap.UpdateVariable(&size, QStringLiteral("Size"));
    EXPECT_EQ(peer.columns(QStringLiteral("Stock")), QStringList({"Desc", "size"}));
    EXPECT_EQ(peer.rows(QStringLiteral("Stock")), QStringLiteral("A1|XL;B2|XL"));
    EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join(' ').toStdString();
}

TEST_F(DataStoreTest, RenamingOnAnEmptyStoreSucceeds)
{
    makeStore();
    ASSERT_EQ(link.GetRecordCount(), 0);
    ASSERT_TRUE(link.RenameStoreColumn(QStringLiteral("Desc"), QStringLiteral("Text")));
    Peer peer(storeFile());
    EXPECT_EQ(peer.columns(QStringLiteral("Stock")), QStringList({"Code", "Text", "Size"}));
    // A column that is not there yet is made under the new name.
    ASSERT_TRUE(link.RenameStoreColumn(QStringLiteral("Gone"), QStringLiteral("Fresh")));
    EXPECT_EQ(peer.columns(QStringLiteral("Stock")),
              QStringList({"Code", "Text", "Size", "Fresh"}));
    EXPECT_TRUE(link.DropStoreColumn(QStringLiteral("Fresh")));
    EXPECT_EQ(peer.columns(QStringLiteral("Stock")), QStringList({"Code", "Text", "Size"}));
}

TEST_F(DataStoreTest, UpdateStoreColumnAfterAnElementWasEdited)
{
    makeStore({QStringLiteral("A1")});
    Peer peer(storeFile());
    CElement* code = theElementList.GetAt(0);

    // Same name in another letter case: nothing to do.
    code->Name = QStringLiteral("CODE");
    EXPECT_TRUE(link.UpdateStoreColumn(*code, QStringLiteral("Code")));
    EXPECT_EQ(peer.columns(QStringLiteral("Stock")), QStringList({"Code", "Desc", "Size"}));

    // A new name: renamed, values kept.
    code->Name = QStringLiteral("Article");
    EXPECT_TRUE(link.UpdateStoreColumn(*code, QStringLiteral("Code")));
    EXPECT_EQ(peer.columns(QStringLiteral("Stock")), QStringList({"Article", "Desc", "Size"}));
    EXPECT_EQ(peer.rows(QStringLiteral("Stock")), QStringLiteral("A1|NULL|NULL"));

    // The old column missing: the new name is added.
    CStoreField* added = element(QStringLiteral("Batch"));
    EXPECT_TRUE(link.UpdateStoreColumn(*added, QStringLiteral("Unknown")));
    EXPECT_EQ(peer.columns(QStringLiteral("Stock")),
              QStringList({"Article", "Desc", "Size", "Batch"}));

    // Not entered at print time: nothing done.
    CStoreField* fixed = element(QStringLiteral("Logo"), SourceFixed);
    EXPECT_TRUE(link.UpdateStoreColumn(*fixed, QStringLiteral("Batch")));
    EXPECT_EQ(peer.columns(QStringLiteral("Stock")).size(), 4);
}

TEST_F(DataStoreTest, HasColumnLooksInACustomViewsFields)
{
    const QString source = folder + QStringLiteral("/source.sqlite");
    {
        Peer peer(source);
        peer.query(QStringLiteral("CREATE TABLE Items (Code TEXT, Name TEXT)"));
        peer.query(QStringLiteral("INSERT INTO Items VALUES ('1', 'Bolt')"));
    }
    link.LinkType = LINK_DATA_SOURCE;
    ASSERT_TRUE(link.Connect(source, true));
    link.CustomView = QStringLiteral("SELECT [Code] AS [Article], [Name] FROM [Items]");
    EXPECT_FALSE(link.HasTable());
    EXPECT_TRUE(services::database().HasColumn(QStringLiteral("article")));
    EXPECT_TRUE(services::database().HasColumn(QStringLiteral("Name")));
    EXPECT_FALSE(services::database().HasColumn(QStringLiteral("Code")));

    // Change Database to the view keeps the elements of its fields.
    CStoreField* kept = element(QStringLiteral("A"), SourceDatabase);
    kept->SourceName = QStringLiteral("ARTICLE");
    CStoreField* lost = element(QStringLiteral("B"), SourceDatabase);
    lost->SourceName = QStringLiteral("Price");
    EXPECT_FALSE(theElementList.CheckDatabaseFields());
    EXPECT_EQ(kept->DataSource, int(SourceDatabase));
    EXPECT_NE(lost->DataSource, int(SourceDatabase));
}

TEST_F(DataStoreTest, InjectionTable)
{
    // An element name from a label file: a column of exactly that name.
    const QString hostileName = QStringLiteral("a\"; DROP TABLE Stock; --");
    const QString backQuoted = QStringLiteral("b`); DROP TABLE Stock; --");
    element(hostileName);
    element(backQuoted);
    ASSERT_TRUE(link.CreateStore(label, QString())) << dialogs.errors.join(' ').toStdString();
    link.Requery();
    ASSERT_TRUE(link.AddNewRecord());
    ASSERT_TRUE(link.SetStoreField(hostileName, QStringLiteral("'); DELETE FROM Stock; --")));
    ASSERT_TRUE(link.RenameStoreColumn(backQuoted, backQuoted + QStringLiteral("2")));
    {
        Peer peer(storeFile());
        EXPECT_EQ(peer.tables(), QStringList{QStringLiteral("Stock")});
        EXPECT_EQ(peer.columns(QStringLiteral("Stock")),
                  QStringList({hostileName, backQuoted + QStringLiteral("2")}));
        EXPECT_EQ(peer.rows(QStringLiteral("Stock")),
                  QStringLiteral("'); DELETE FROM Stock; --|NULL"));
    }
    link.Close();

    // A store name that leaves the label's folder is refused.
    EXPECT_FALSE(link.CreateStore(label, QStringLiteral("../x.sqlite")));
    EXPECT_EQ(shownIds(messages), QList<int>{63472});
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/../x.sqlite")));
    EXPECT_EQ(link.LinkType, LINK_NONE);
}

TEST_F(DataStoreTest, AStoreOutsideTheLabelsFolderIsRefused)
{
    // "..\..\x.sqlite" leads out of the folder; the file is there and
    // would open.
    const QString outside = QFileInfo(folder + QStringLiteral("/../x.sqlite")).absoluteFilePath();
    {
        Peer peer(outside);
        peer.query(QStringLiteral("CREATE TABLE x (Code TEXT)"));
    }
    const QByteArray before = readFile(outside);
    for (const char* name : {"link_v609_store_etc.bin", "link_v609_store_up.bin"}) {
        SCOPED_TRACE(name);
        messages.messages.clear();
        theLoadStatus = 0;
        load(name);
        ASSERT_EQ(messages.messages.size(), 1);
        EXPECT_TRUE(messages.messages[0].text.contains(QLatin1String("is not beside the label")))
            << messages.messages[0].text.toStdString();
        EXPECT_EQ(messages.messages[0].style, unsigned(platform::MB_OK | platform::MB_ICONWARNING));
        EXPECT_EQ(theLoadStatus, 2);
        EXPECT_FALSE(link.IsConnected());
        EXPECT_EQ(link.LinkType, LINK_NONE);
    }
    EXPECT_EQ(readFile(outside), before);
    EXPECT_FALSE(QFileInfo::exists(outside + QStringLiteral("-wal")));
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/etc/x.sqlite")));
}

TEST_F(DataStoreTest, AFileThatIsNoSqliteDatabaseIsNotOpenedForWriting)
{
    const QByteArray text = "Code,Desc\nnot,a database\n";
    writeFile(storeFile(), text);
    messages.answerNext(platform::IDYES);
    load("link_v609_store_sqlite.bin");
    ASSERT_FALSE(shownIds(messages).isEmpty());
    EXPECT_EQ(shownIds(messages).last(), 63064);
    EXPECT_EQ(theLoadStatus, 2);
    EXPECT_FALSE(link.IsConnected());
    EXPECT_EQ(readFile(storeFile()), text);

    // Creating a store over it refuses too.
    element(QStringLiteral("Code"));
    EXPECT_FALSE(link.CreateStore(label, QString()));
    EXPECT_EQ(readFile(storeFile()), text);
}

// A store whose table a trigger, a view or a virtual table stands in for is refused at load and
// when a store is made over it, naming the file and what is wrong, before any value is written;
// a named pipe in its place is said to be no file. A site's index beside the table stays.
TEST_F(DataStoreTest, ATriggerOrAViewInPlaceOfTheTableOrAPipeIsRefusedNamingIt)
{
    const struct
    {
        const char* what;
        std::vector<const char*> change; // on a store of the label's columns; "<pipe>"
        const char* refusal;             // empty: the store opens
    } cases[] = {
        {"a trigger ignoring each value",
         {"CREATE TRIGGER quiet BEFORE UPDATE ON Stock BEGIN SELECT RAISE(IGNORE); END"},
         "the trigger \"quiet\" is on its table \"Stock\""},
        {"a trigger with an endless query",
         {"CREATE TRIGGER endless AFTER INSERT ON stock BEGIN SELECT count(*) FROM (WITH RECURSIVE "
          "r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r) SELECT n FROM r); END"},
         "the trigger \"endless\" is on its table \"Stock\""},
        {"a view in place of the table",
         {"ALTER TABLE Stock RENAME TO Hidden", "CREATE VIEW Stock AS SELECT * FROM Hidden"},
         "its table \"Stock\" is a view"},
        {"an index beside the table", {"CREATE INDEX by_code ON Stock(Code)"}, ""},
        {"a named pipe", {"<pipe>"}, ""},
    };
    makeLabel();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        link.Close();
        for (const char* side : {"", "-wal", "-shm", "-journal"})
            QFile::remove(storeFile() + QLatin1String(side));
        const bool pipe = QByteArray(c.change.front()) == "<pipe>";
        if (pipe) {
            ASSERT_EQ(::mkfifo(QFile::encodeName(storeFile()).constData(), 0600), 0);
        } else {
            Peer peer(storeFile());
            peer.query(QStringLiteral("CREATE TABLE Stock (Code TEXT, Desc TEXT, Size TEXT)"));
            peer.query(QStringLiteral("INSERT INTO Stock VALUES ('A1', NULL, NULL)"));
            for (const char* statement : c.change)
                peer.query(QString::fromUtf8(statement));
        }
        const QString refusal = pipe ? storeFile() + QStringLiteral(" is not a file.")
                                     : QStringLiteral("The data store %1 cannot be used: %2.")
                                           .arg(storeFile(), QString::fromUtf8(c.refusal));
        for (const bool creating : {false, true}) {
            SCOPED_TRACE(creating ? "made over it" : "at load");
            dialogs.errors.clear();
            messages.messages.clear();
            theLoadStatus = 0;
            link.Close();
            if (creating) {
                link.LinkType = LINK_NONE;
                EXPECT_EQ(link.CreateStore(label, QString()), !pipe && !*c.refusal);
            } else {
                messages.answerNext(platform::IDYES);
                load("link_v609_store_sqlite.bin");
                EXPECT_EQ(link.IsConnected(), !pipe && !*c.refusal);
            }
            if (pipe && creating)
                continue; // refused as the file SQLite cannot open
            if (pipe || *c.refusal) {
                EXPECT_EQ(dialogs.errors, QStringList{refusal});
                if (!creating) {
                    EXPECT_EQ(shownIds(messages), QList<int>{63064});
                }
            } else {
                EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join(' ').toStdString();
            }
        }
    }
}

TEST_F(DataStoreTest, AStoreMadeOnWindowsIsCopiedOnceWhenTheUserAgrees)
{
    // The Access file: only its header matters to the stand-in reader.
    QByteArray jet(2048, '\0');
    jet.replace(0, 19, QByteArray("\x00\x01\x00\x00Standard Jet DB", 19));
    const QString mdb = folder + QStringLiteral("/Old.mdb");
    writeFile(mdb, jet);
    StandInAccessReader reader;
    reader.tables = {
        {QStringLiteral("MSysOther"), {QStringLiteral("X")}, {{QStringLiteral("no")}}},
        {QStringLiteral("OLD"),
         {QStringLiteral("Code"), QStringLiteral("Desc"), QStringLiteral("CopyQty")},
         {{QStringLiteral("A1"), QStringLiteral("Bolt"), 2}, {QStringLiteral("B2"), {}, 1}}},
    };
    database_services::setReader(SourceReaderKind::Access, &reader);
    const QString copy = folder + QStringLiteral("/Old.sqlite");

    // No: as for a store that cannot be re-opened.
    messages.answerNext(platform::IDNO);
    messages.answerNext(platform::IDYES);
    load("link_v609_store_windows.bin");
    EXPECT_EQ(shownIds(messages), QList<int>({63471, 63064}));
    EXPECT_EQ(theLoadStatus, 2);
    EXPECT_FALSE(QFileInfo::exists(copy));
    EXPECT_EQ(reader.reads, 0);

    // Yes: copied beside the label, the link on the copy, the label modified.
    messages.messages.clear();
    theLoadStatus = 0;
    load("link_v609_store_windows.bin");
    EXPECT_EQ(shownIds(messages), QList<int>{63471});
    EXPECT_EQ(theLoadStatus, 3);
    EXPECT_EQ(link.Path, copy);
    EXPECT_EQ(link.LinkType, LINK_DATA_STORE);
    EXPECT_EQ(link.TableName(), QStringLiteral("Old"));
    EXPECT_EQ(link.KeyField, QStringLiteral("Code"));
    EXPECT_EQ(reader.reads, 1);
    {
        Peer peer(copy);
        EXPECT_EQ(peer.tables(), QStringList{QStringLiteral("Old")});
        EXPECT_EQ(peer.columns(QStringLiteral("Old")), QStringList({"Code", "Desc", "CopyQty"}));
        EXPECT_EQ(peer.rows(QStringLiteral("Old")), QStringLiteral("A1|Bolt|2;B2|NULL|1"));
    }
    EXPECT_EQ(link.Requery(), 2);
    ASSERT_TRUE(link.AddNewRecord());
    ASSERT_TRUE(link.SetStoreField(QStringLiteral("Code"), QStringLiteral("C3")));
    link.Close();
    EXPECT_EQ(readFile(mdb), jet);

    // The label was not saved: loading it again opens the copy.
    theLoadStatus = 0;
    load("link_v609_store_windows.bin");
    EXPECT_EQ(theLoadStatus, 3);
    EXPECT_EQ(reader.reads, 1);
    EXPECT_EQ(link.Path, copy);
    EXPECT_EQ(link.Requery(), 3);
    EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join(' ').toStdString();
}

TEST_F(DataStoreTest, AStoreMadeOnWindowsIsCopiedThroughTheAccessReader)
{
    // A Jet database holding the store table, read by libmdb.
    const QString mdb = folder + QStringLiteral("/Old.mdb");
    ASSERT_TRUE(QFile::copy(fixture(QStringLiteral("file_sources/old_store.mdb")), mdb));
    const QByteArray before = readFile(mdb);
    messages.answerNext(platform::IDYES);
    load("link_v609_store_windows.bin");
    EXPECT_EQ(shownIds(messages), QList<int>{63471});
    EXPECT_EQ(theLoadStatus, 3);
    const QString copy = folder + QStringLiteral("/Old.sqlite");
    EXPECT_EQ(link.Path, copy);
    EXPECT_EQ(link.LinkType, LINK_DATA_STORE);
    {
        Peer peer(copy);
        EXPECT_EQ(peer.tables(), QStringList{QStringLiteral("Old")});
        EXPECT_EQ(peer.columns(QStringLiteral("Old")), QStringList({"Code", "Desc", "CopyQty"}));
        EXPECT_EQ(peer.rows(QStringLiteral("Old")), QStringLiteral("A1|Bolt|2;B2|NULL|1"));
    }
    EXPECT_EQ(link.Requery(), 2);
    link.Close();
    EXPECT_EQ(readFile(mdb), before);
    EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join(' ').toStdString();
}

TEST_F(DataStoreTest, TheDesignerAndAChildProcessWriteTheSameStoreAtOnce)
{
    makeStore();
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QLatin1String(kChildStore), storeFile());
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=DataStoreChild.WritesTheStore")});
    ASSERT_TRUE(child.waitForStarted());
    for (int i = 0; i < kWrites; ++i) {
        ASSERT_TRUE(link.AddNewRecord()) << i;
        ASSERT_TRUE(link.SetStoreField(QStringLiteral("Code"), QStringLiteral("parent")));
        ASSERT_TRUE(link.SetStoreField(QStringLiteral("Desc"), QString::number(i)));
    }
    ASSERT_TRUE(child.waitForFinished(120000));
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0);
    Peer peer(storeFile());
    QSqlQuery q =
        peer.query(QStringLiteral("SELECT count(*), count(DISTINCT Code), count(Desc) FROM Stock"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 2 * kWrites);
    EXPECT_EQ(q.value(1).toInt(), 2);
    EXPECT_EQ(q.value(2).toInt(), 2 * kWrites);
    EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join(' ').toStdString();
}

// The child of the test above: writes into the store named by the
// environment; skipped in an ordinary run.
TEST(DataStoreChild, WritesTheStore)
{
    const QString file = qEnvironmentVariable(kChildStore);
    if (file.isEmpty())
        GTEST_SKIP() << "run by TheDesignerAndAChildProcessWriteTheSameStoreAtOnce";
    RecordingDatabaseDialogs dialogs;
    database_services::setDialogs(&dialogs);
    CDatabaseLink link;
    link.JetPresent = true;
    link.LinkType = LINK_DATA_STORE;
    ASSERT_TRUE(link.Connect(file, false)) << dialogs.errors.join(' ').toStdString();
    ASSERT_TRUE(link.OpenTable(QStringLiteral("Stock")));
    link.Requery();
    for (int i = 0; i < kWrites; ++i) {
        ASSERT_TRUE(link.AddNewRecord()) << dialogs.errors.join(' ').toStdString();
        ASSERT_TRUE(link.SetStoreField(QStringLiteral("Code"), QStringLiteral("child")));
        ASSERT_TRUE(link.SetStoreField(QStringLiteral("Desc"), QString::number(i)));
    }
    link.Close();
    database_services::setDialogs(nullptr);
}

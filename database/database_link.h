#pragma once

#include "database/field_types.h"
#include "model/load_abandoned.h"
#include "platform/archive.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVector>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

class CElement;
class CElementList;
class QComboBox;
class QListWidget;
class QTreeWidget;
class QWidget;
class StatementWait;
class TemplateWriter;

// Link types: the program-wide database mode.
enum
{
    LINK_NONE = -1,
    LINK_DATA_SOURCE = 0, // labels take values from an external database
    LINK_DATA_STORE = 1,  // print-time entries are kept in the label's data store
};

// Database file types; the id is what label files and the template store.
enum
{
    DBFILE_ACCESS = 0,
    DBFILE_DBASE3 = 1,
    DBFILE_DBASE4 = 2,
    DBFILE_DBASE5 = 3,
    DBFILE_PARADOX3 = 4,
    DBFILE_PARADOX4 = 5,
    DBFILE_PARADOX5 = 6,
    DBFILE_EXCEL = 7,
    DBFILE_LOTUS_WKS = 8,
    DBFILE_LOTUS_WK1 = 9,
    DBFILE_LOTUS_WK3 = 10,
    DBFILE_LOTUS_WK4 = 11,
    DBFILE_TEXT = 12,
    DBFILE_OLEDB = 13,
    DBFILE_COUNT = 14,
};

// One kind of database: folder-based types take the file's folder as the
// data source and its name as the table.
struct tagDBFILETYPE
{
    int id;
    const char* label;
    int folderBased;
    const char* pattern;  // empty for OLE DB
    const char* isamName; // empty for none
};

extern const tagDBFILETYPE theDatabaseFileTypes[DBFILE_COUNT];

// The file-dialog filter of a type in Qt's form ("label (*.a *.b)"); empty
// for OLE DB.
QString FileDialogFilter(const tagDBFILETYPE& type);

// A text-file column: its name, its SCHEMA.INI type word and the width
// SCHEMA.INI declares (0 none; kept for SCHEMA.INI only, not in label files).
struct tagFIELDSCHEMA
{
    QString name;
    QString type;
    int width = 0;
    bool operator==(const tagFIELDSCHEMA&) const = default;
};

// The character sets of a text-file link (TextCharSet).
enum
{
    TEXT_CHARSET_ANSI = 0,
    TEXT_CHARSET_OEM = 1,
    TEXT_CHARSET_UTF8 = 2,
};

// The seven SQL format characters of a link.
struct tagSQLFORMAT
{
    char nameOpen = '[';
    char nameClose = ']';
    char stringOpen = '\'';
    char stringClose = '\'';
    char dateOpen = '#';
    char dateClose = '#';
    char wildcard = '%';
    bool operator==(const tagSQLFORMAT&) const = default;
};

// A live connection of a link: what the connecting code attaches while the
// link is connected (the database, its catalog and the open record set).
class DatabaseConnection
{
public:
    virtual ~DatabaseConnection() = default;
    // Closes the record set, the table and the connection.
    virtual void Close() = 0;
};

class CDatabaseLink;
class CElement;

// How re-opening a data store at load ended.
enum class StoreReopen
{
    Opened,
    Failed, // the store cannot be re-opened: the load asks what to do
};

// What the link's record asks of the connecting code, the text-file schema
// and the data store. Until those are installed no link connects, so a label
// whose link was connected loads as one whose link cannot be re-created.
class DatabaseLinkServices
{
public:
    virtual ~DatabaseLinkServices() = default;
    // Whether links can connect at all in this program.
    virtual bool CanConnect() const { return false; }
    // Connects the link to its path; on success the link holds a connection.
    virtual bool Connect(CDatabaseLink&, bool /*readOnly*/) { return false; }
    // Opens the named table of the connected link.
    virtual bool OpenTable(CDatabaseLink&, const QString& /*table*/) { return false; }
    // Opens the custom view's record set; true when it holds a record.
    virtual bool OpenRecordSet(CDatabaseLink&) { return false; }
    // Gives the data store a text column of that name.
    virtual bool AddStoreColumn(CDatabaseLink&, const QString&) { return false; }
    // The connection wizard over parent: true when it was finished with the
    // link connected.
    virtual bool RunConnectionWizard(CDatabaseLink&, QWidget* /*parent*/) { return false; }
    // The properties dialog of a data-source link over parent: true when it
    // ended with OK.
    virtual bool ShowProperties(CDatabaseLink&, QWidget* /*parent*/) { return false; }
    // The field names of the link's table or view, in field order; a record
    // set opened for the call is closed again.
    virtual QStringList FieldNames(CDatabaseLink&) const { return {}; }
    // Keeps an element's data-store column in step after the element was
    // renamed (previousName) or its data source changed; validates and
    // quotes the names itself.
    virtual void UpdateStoreColumn(CDatabaseLink&, const CElement&, const QString& /*previousName*/)
    {
    }
    // Re-opens a label's data store read-write at load, with its table.
    virtual StoreReopen ReopenStore(CDatabaseLink& link, const QString& table);
};

// The application's named custom views, as the link's record uses them:
// the view list (statement_list.h) unless a caller installs another.
class ViewListAccess
{
public:
    virtual ~ViewListAccess() = default;
    // The first view whose statement equals statement, letter case ignored.
    virtual QString FindViewName(const QString& statement) const;
    // The statement stored under name (letter case counts); false when none.
    virtual bool Lookup(const QString& name, QString* statement) const;
    virtual void SetView(const QString& name, const QString& statement);

private:
    QMap<QString, QString> m_views;
};

namespace database_services {
DatabaseLinkServices& link();
ViewListAccess& views();
// nullptr restores the default (for views, the application's view list).
void setLink(DatabaseLinkServices* services);
void setViews(ViewListAccess* views);
} // namespace database_services

// A connection string without its secrets: every Password and Pwd pair (any
// letter case, anywhere, quoted or braced values included, also inside
// Extended Properties) is removed, the other pairs stay as written.
QString RemoveConnectionPassword(const QString& connection);

// Whether database support is available (an SQL driver to connect with). Qt is asked when the
// answer is first needed, not when a link is made: the program's own link is made before Qt is
// set up, and a run that links no data never needs the answer.
class SqlDriverPresence
{
public:
    operator bool() const;
    SqlDriverPresence& operator=(bool present)
    {
        m_present = present;
        return *this;
    }

private:
    mutable std::optional<bool> m_present;
};

// The label's connection to external data, or a database-fed option list's:
// what data it names, the settings the data-entry pane, the navigator, the
// filters and the option lists need, and while connected the live connection.
class CDatabaseLink : public platform::Serializable
{
public:
    CDatabaseLink();
    ~CDatabaseLink() override;
    CDatabaseLink(const CDatabaseLink&) = delete;
    // Copies the settings and makes the copy a data source; a connected
    // source is reconnected read-only with the same table, record set closed.
    CDatabaseLink& operator=(const CDatabaseLink& other);

    // Database support is available (an SQL driver to connect with).
    SqlDriverPresence JetPresent;
    int LinkType = LINK_NONE;
    const tagDBFILETYPE* FileType = &theDatabaseFileTypes[DBFILE_ACCESS];
    // The custom view's statement; empty when a table is linked.
    QString CustomView;
    // The database file (native), the connection string of an OLE DB link, or
    // the data store's file.
    QString Path;
    QString KeyField;
    char TextDelimiter = ',';
    // 0 Windows (ANSI), 1 DOS (OEM), 2 Unicode (UTF-8).
    int TextCharSet = TEXT_CHARSET_ANSI;
    int TextHeader = 0;
    QVector<tagFIELDSCHEMA> TextColumns;
    int FirstFieldIsCopyQty = 0;
    int StoreCopyQty = 0;
    int FirstRowHasNames = 1;
    tagSQLFORMAT SqlFormat;
    // Set by the document while a window loads the label: what the link's
    // statements and its reading process call while they wait (the window
    // answers, and its Cancel ends the load). Not part of the link's data:
    // neither copied nor swapped.
    StatementWait* Wait = nullptr;

    // How the record writes paths: relative to the label file (the
    // StoreRelativePaths preference), or, while the zip export writes its
    // copy of the label, as theZipDatabaseFolder and the file name.
    static bool StoreRelativePaths;
    static bool ZipExportActive;

    // Exchanges everything, the live connection included. The document reads
    // a label's link into a fresh object and swaps it in only when the whole
    // file was read.
    void Swap(CDatabaseLink& other) noexcept;

    int FileTypeId() const { return FileType->id; }
    bool IsConnected() const { return m_connection != nullptr; }
    DatabaseConnection* connection() const { return m_connection.get(); }
    // The connecting code attaches the live connection here.
    void AttachConnection(std::unique_ptr<DatabaseConnection> connection);
    // The linked table; empty when none (a custom view, or not connected).
    const QString& TableName() const { return m_table; }
    bool HasTable() const { return !m_table.isEmpty(); }
    void SetTable(const QString& table) { m_table = table; }
    // The path as it may be shown: an OLE DB connection string without its
    // password.
    QString GetDisplayPath() const;

    // Disconnects and forgets the data; the format settings stay.
    void Close();
    // Changes the file type (closing first when it changes); false for an
    // id outside the table.
    bool SetFileType(int id);
    // The 14 labels in table order, the current type selected. Widget code:
    // database_link_list.cpp.
    void FillFileTypeList(QListWidget* list) const;
    // The table a folder-based type reads from its file: "orders" for
    // orders.dbf, "export#csv" for a text file export.csv; false for other
    // types.
    bool GetTableNameFromFile(QString& name) const;
    // Data store only: a column for the name. False for other links.
    bool AddStoreColumn(const QString& name);

    // The data store: an SQLite file beside the label, one table named after
    // the file up to its first '.', one nullable text column per value
    // entered at print time. Code: data_store.cpp.
    //
    // The store's file: with a name, the label's folder and the name;
    // without, the label path with ".sqlite" for its extension (appended
    // when it has none). Only the file name when full is false. Empty for a
    // name IsValidStoreName refuses.
    static QString GetStorePath(const QString& labelPath, const QString& name, bool full);
    // A store name is a plain file name: no folder separator, no "..", no
    // leading '.', no control character.
    static bool IsValidStoreName(const QString& name);
    // The columns a store of the label has: the elements entered at print
    // time, then the option lists, then the date/time variables prompted at
    // print time, each in list order, a name only once (letter case ignored).
    static QStringList StoreColumnNames(const CElementList& elements);
    // Unlinked links only: creates the store of the label at labelPath (or
    // opens the existing file and adds its missing columns) and makes the
    // link that store; false (shown) with the link unlinked.
    bool CreateStore(const QString& labelPath, const QString& name);
    // The table has the column, letter case ignored; with a custom view the
    // statement's fields are looked in. False when neither.
    bool HasColumn(const QString& name);
    bool DropStoreColumn(const QString& name);
    // Writes the value, whole, into the column of the current record (by its
    // rowid) and into the cached record; false (shown) when it cannot.
    bool SetStoreField(const QString& column, const QString& value);
    // Store columns are text of any length: true for a store with a table.
    bool MakeColumnLongText(const QString& column);
    // Renames the column in one transaction, values kept: in place, also for
    // a change of letter case only; into an existing column of the new name
    // by copying the values and dropping the old one. A missing old column
    // is added under the new name. The key field follows. Empty stores too.
    bool RenameStoreColumn(const QString& oldName, const QString& newName);
    // Keeps the column of an element entered at print time in step with its
    // name after the element was edited (its name was oldName); true with
    // nothing done for other links and elements.
    bool UpdateStoreColumn(const CElement& element, const QString& oldName);

    // The text file's section of SCHEMA.INI in the file's folder: the
    // header, format, scan rows and character set (ANSI, OEM or 65001), then
    // one Col key per column; Col keys beyond the list are removed, other
    // keys and sections kept. False when the file cannot be written or a
    // name holds a line break. Only the connection wizard's Finish writes
    // it. Code: schema_ini.cpp.
    bool WriteSchemaIni() const;
    // Takes the header, delimiter, character set and the Col keys (name,
    // type, width) from the section; a section without Col keys empties the
    // column list (the types are guessed), one without CharacterSet keeps
    // the link's set and says so in charSetNamed. False, the link unchanged,
    // when the section is missing or holds a value the program cannot read.
    bool ReadSchemaIni(bool* charSetNamed = nullptr);

    // Connects to path (the file, or an OLE DB link's connection string):
    // false at once without JetPresent; true without re-opening when already
    // connected to the same path (letter case counts), else closes first.
    // A failure is shown and keeps the new path. Sources connect read-only;
    // a data store, only an SQLite file, gets a read-write connection for
    // its writes beside the read-only one of its queries. Code:
    // database_connect.cpp.
    bool Connect(const QString& path, bool readOnly);
    // Re-opens the same database after its settings changed, and its table.
    bool Reconnect();
    // The missing-provider warning for a reader or driver that is absent;
    // false (nothing shown) for an empty name.
    bool ReportMissingProvider(const QString& provider);

    // Names, text and dates in the link's delimiters, the closing delimiter
    // doubled inside so that the statement reader reads the text back.
    QString QuoteName(const QString& name) const;
    QString QuoteString(const QString& text) const;
    QString QuoteDate(const QString& date) const;

    // Statements and the record set. Code: record_set.cpp. New format
    // characters take effect at the next statement; a record set opened
    // before has its statement rewritten into them (names, text and dates
    // re-delimited) before it runs again with a new sort or filter.
    // The named table or view becomes the link's table; false (shown) when
    // the database has none of that name.
    bool OpenTable(const QString& table);
    // The tables and views, and the row to select: the one equal to the
    // current table ignoring case, else the first beginning with it, else 0;
    // -1 when the list is empty. An error is shown and ends the list.
    QStringList TableListEntries(int* selected) const;
    // Fills the list box with TableListEntries. Widget code:
    // database_link_list.cpp.
    void FillTableList(QListWidget* list) const;
    // The key field, else the first column of the table's primary key; empty
    // when none or on any error. Not stored.
    QString GetKeyField() const;
    // The statement selecting the table or the custom view, ordered by the
    // key field when there is one; empty without either.
    QString GetDefaultStatement() const;
    // Splits a statement, a bare condition of a table link too, into the
    // SELECT with its WHERE and the ORDER BY list; keywords are found by the
    // statement reader, never inside names or literals.
    void SplitStatement(const QString& text, QString& source, QString& sort) const;
    // Opens or re-runs the record set with the statement (none: the custom
    // view or the default statement); the number of records, 0 when none
    // match or on failure (shown; the record set is dropped).
    int Requery(const QString& statement = QString());
    // The record set's statement without trailing blanks, ';', CR and LF;
    // with the filter, as "... WHERE (<condition>) AND (<filter>)" or
    // "... WHERE (<filter>)". In the link's format characters; empty when it
    // cannot be written in them.
    QString GetStatement(bool includeFilter, bool withSort = false) const;
    void CloseRecordset();
    bool HasRecordset() const;
    // Re-runs the statement with the condition; the record count, 0 when
    // nothing matches or on failure (shown; the record set is dropped).
    int SetFilter(const QString& condition);
    QString GetFilter() const;
    // Requery with the default statement, without filter.
    int RemoveFilter();
    // Orders the record set by the field, ascending; false on failure (shown).
    bool SortBy(const QString& field);
    // The record set's current sort ("[Name] ASC"); empty when none.
    QString GetSort() const;
    // The record count of the open record set, 0 without one.
    int RecordCount() const;
    // The rows the link's statements have read since it connected (each row of each record set
    // opened, a record set opened for a single value counted too); 0 when not connected.
    qint64 RowsRead() const;
    // The field names and one row's values of the open record set.
    QStringList FieldNames() const;
    QVariantList RowValues(int row) const;

    // Field values and types. Code: field_values.cpp; the widget fills in
    // database_link_fields_ui.cpp.
    // The current record's value of the field (letter case ignored) as
    // text. Without a record set one is opened for the call and closed
    // again; none that can be opened, or an open one without records, gives
    // an empty text without a message. An unknown field is shown and gives
    // an empty text.
    QString GetFieldValue(const QString& field);
    // The same by field number, 0 = first.
    QString GetFieldValueByIndex(int index);
    // A value as text by the field's type: integers in decimal, floating
    // values as "%f" without trailing zeros, decimals with their scale,
    // currency with up to four decimals, dates in the user's short form,
    // "TRUE"/"FALSE", NULL empty, binaries "VT_UNSUPPORTED". Digits are
    // ASCII, no grouping; the decimal separator is the user's locale's.
    static QString FormatVariant(const QVariant& value, const FieldTypeInfo& type = {});
    // The ADO type code of the field; -1 when it cannot be found (shown
    // when a table link's table is asked).
    int GetFieldType(const QString& field) const;
    // The name of a type code: SCHEMA.INI words for a text-file link,
    // display names otherwise.
    QString GetTypeName(int type) const;
    bool IsTextField(const QString& field) const;
    // The names of the record set's fields, and their type names, in field
    // order, whatever the record count; a record set opened for the call is
    // closed again.
    QStringList FieldListEntries(QStringList* typeNames = nullptr);
    // Fill the controls from FieldListEntries: the combo selects the current
    // name (letter case ignored) else the first; the list control ("Name",
    // "Type") makes an empty key field GetKeyField and selects its row.
    void FillFieldCombo(QComboBox* combo, const QString& current);
    void FillFieldNameList(QListWidget* list);
    void FillFieldList(QTreeWidget* list);
    // The field's value of every record, in record-set order; the record set
    // ends on its last record.
    QStringList ValueEntries(const QString& field);
    void FillValueCombo(QComboBox* combo, const QString& field);

    // Record navigation. Code: record_navigation.cpp. Without a record set
    // the operations show the error dialog and give FALSE or 0; on a record
    // set without records the moves give FALSE silently.
    bool MoveFirst();
    bool MoveLast();
    // FALSE at the end, staying on the last record.
    bool MoveNext();
    // FALSE at the start, staying on the first record.
    bool MovePrevious();
    int GetRecordCount();
    // The current record's position, 1 = first; -1 without a message when
    // there is none.
    int GetPosition() const;
    bool MoveTo(int position);
    // A bookmark of the current record, valid while the record set lives;
    // null when there is none.
    QVariant GetBookmark() const;
    bool MoveToBookmark(const QVariant& bookmark);
    // Data store: a new empty record is inserted and becomes current; its
    // values are then written by SetStoreField. A data source's records are
    // read-only: shown, FALSE.
    bool AddNewRecord();
    // The first record whose field value text equals value ignoring case;
    // the current record is tried first. Nothing found: back on the record
    // where the search started, FALSE. Values are compared as text, never
    // put into a statement.
    bool FindRecord(const QString& field, const QString& value);
    // FindRecord on the key field (GetKeyField, stored); FALSE without one.
    bool FindRecordByKey(const QString& value);
    // Data store: deletes the current record (by its rowid when the store's
    // table is read whole); its successor, or the record before the last
    // one, becomes current.
    bool DeleteRecord();
    // The records around the current one for the navigator's combo: up to
    // window + 1 values with their positions, and the note when records
    // are left out. The current record stays.
    struct RecordComboWindow
    {
        QStringList values;
        QVector<int> positions;
        QString note;
    };
    RecordComboWindow RecordComboEntries(const QString& field, int window);
    void FillRecordCombo(QComboBox* combo, const QString& field, int window);

    QByteArray className() const override { return QByteArrayLiteral("CDatabaseLink"); }
    // The link's record in the label file, by theFileVersion. Loading
    // re-creates the link through the connecting code; when it cannot, the
    // user chooses between going on without it (theLoadStatus 1, or 2 for a
    // data store) and abandoning the load (LoadAbandoned).
    void Serialize(platform::Archive& ar) override;
    // The "<database>" block of the template export.
    void WriteTemplate(TemplateWriter& out) const;

    // The file-type id an old label file's id stands for (file version v);
    // an id that becomes the FoxPro OLE DB link sets foxPro.
    static int RemapFileTypeId(int id, int version, bool* foxPro);

private:
    // Requery reading at most rowLimit rows (all when negative): a record set opened for a
    // single value or for the field names reads no more than it needs.
    int requeryRows(const QString& statement, qsizetype rowLimit);
    template <typename Find> QString readField(const Find& find, const QString& what);
    void store(platform::Archive& ar) const;
    void load(platform::Archive& ar);
    QString storedPath() const;
    void reconnectAfterLoad(const QString& table);
    bool storeInLabelFolder() const;
    void locateMissingFile();

    std::unique_ptr<DatabaseConnection> m_connection;
    QString m_table;
};

extern CDatabaseLink theDatabaseLink;

// Installs the connecting code and the label's database service in place of
// the "cannot connect" defaults (program start-up).
void InstallDatabaseServices();

// The repair of a label after its load, by theLoadStatus: 1 (its database
// link could not be re-created) turns every database-sourced element into a
// keyboard element and calls rebuildGraph; 1 to 3 mean the label is to be
// marked modified, which the result tells.
bool RepairLabelAfterLoad(CElementList& elements, const std::function<void()>& rebuildGraph = {});

// The "Add To Data Store" question asked before the current data set is
// overwritten: 6 Yes, 7 No, 8 New (only when newAllowed). Through the
// database dialogs; the headless default answers No.
int AskReplaceStoreRecord(bool newAllowed);

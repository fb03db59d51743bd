/*
 * Keeps a label's link to its database: the settings, the open connection, and their form in the
 * label file and the template. A load runs in stages: the record is read whole into a
 * StoredLinkRecord, copied to the link, checked against the application's named views, and only
 * then is the connection reopened through the replaceable DatabaseLinkServices. A failure on the
 * way either throws LoadAbandoned or leaves a code in theLoadStatus, which RepairLabelAfterLoad()
 * turns into changes to the label. Connection strings pass through RemoveConnectionPassword()
 * before they are stored or displayed.
 */
#include "database_link.h"

#include "database/sql_format.h"
#include "database/statement_limit.h"
#include "database/statement_list.h"
#include "database/statement_wait.h"
#include "model/element_list.h"
#include "model/file_path.h"
#include "model/file_search.h"
#include "model/globals.h"
#include "model/linked_files.h"
#include "model/progress_sink.h"
#include "model/template_writer.h"
#include "platform/codepage.h"
#include "platform/message_ids.h"
#include "platform/messages.h"
#include "platform/stored_path.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSqlDatabase>

#include <utility>

namespace {

// The pointers borrow their objects. theServices falls back to this default and is never null,
// while theViews stays null until an application list is set, and views() then asks viewList() on
// each call.
DatabaseLinkServices theDefaultServices;
DatabaseLinkServices* theServices = &theDefaultServices;
ViewListAccess* theViews = nullptr;

// One character of the link's settings as text; the null character as none.
QString charText(char c)
{
    return c ? platform::CodePage::decode(QByteArray(1, c)) : QString();
}

quint8 readByte(platform::Archive& ar)
{
    quint8 b = 0;
    ar >> b;
    return b;
}

qint32 readInt(platform::Archive& ar)
{
    qint32 v = 0;
    ar >> v;
    return v;
}

// ---- connection strings -------------------------------------------------

bool isPasswordKey(const QString& key)
{
    // The suffix tests catch keys with a qualifier in front: "Database Password" ends in "
    // password" and "x:password" in ":password". Case and outer blanks are ignored, so " PWD "
    // matches as well.
    const QString k = key.trimmed().toLower();
    return k == QLatin1String("password") || k == QLatin1String("pwd") ||
           k.endsWith(QLatin1String(" password")) || k.endsWith(QLatin1String(":password"));
}

// One key=value piece of a connection string, as half-open offsets into the original text so that
// it can be copied back unchanged. A valueStart of -1 means the piece has no equals sign; an empty
// value, as in "PWD=", still has a valueStart of 0 or more.
struct Pair
{
    qsizetype start = 0;
    qsizetype end = 0;
    QString key;
    qsizetype valueStart = -1;
    qsizetype valueEnd = -1;
};

// Splits a connection string at the semicolons outside quoted ("..." or
// '...', the quote doubled inside) and braced ({...}, "}}" inside) values.
QVector<Pair> splitPairs(const QString& s)
{
    // For A=1;PWD="x;y";B=2 this gives three pairs, the second covering offsets 4 to 13, because
    // the semicolon inside the quotes does not split. Two semicolons in a row give an empty pair,
    // but a semicolon at the very end adds none.
    QVector<Pair> pairs;
    const qsizetype n = s.size();
    qsizetype i = 0;
    while (i < n) {
        Pair p;
        p.start = i;
        while (i < n && s.at(i) != QLatin1Char('=') && s.at(i) != QLatin1Char(';'))
            ++i;
        p.key = s.mid(p.start, i - p.start);
        if (i < n && s.at(i) == QLatin1Char('=')) {
            ++i;
            // Blanks after the equals sign are skipped first, or an opening quote behind them
            // would be missed and its semicolons would split the value.
            while (i < n && s.at(i).isSpace())
                ++i;
            p.valueStart = i;
            if (i < n) {
                const QChar open = s.at(i);
                if (open == QLatin1Char('"') || open == QLatin1Char('\'') ||
                    open == QLatin1Char('{')) {
                    const QChar close = open == QLatin1Char('{') ? QLatin1Char('}') : open;
                    ++i;
                    while (i < n) {
                        if (s.at(i) == close) {
                            // A doubled closing character is a literal one and does not end the
                            // value, so both are skipped. If no closing character follows, the
                            // scan runs to the end of the string and everything left belongs to
                            // this value.
                            if (i + 1 < n && s.at(i + 1) == close) {
                                i += 2;
                                continue;
                            }
                            ++i;
                            break;
                        }
                        ++i;
                    }
                }
            }
            // Ends a bare value at its semicolon; after a quoted one it also takes in whatever
            // stands between the closing quote and the semicolon.
            while (i < n && s.at(i) != QLatin1Char(';'))
                ++i;
            p.valueEnd = i;
        }
        p.end = i;
        pairs.push_back(p);
        if (i < n)
            ++i; // the semicolon
    }
    return pairs;
}

// A quoted value's text and its quote character (none for a bare value).
QString unquote(const QString& value, QChar* quote)
{
    const QString v = value.trimmed();
    // The length test keeps a lone quote character from counting as both the opening and the
    // closing one.
    if (v.size() >= 2 && (v.front() == QLatin1Char('"') || v.front() == QLatin1Char('\'')) &&
        v.back() == v.front()) {
        *quote = v.front();
        // Doubled quotes become single ones: "a""b" yields a"b. RemoveConnectionPassword() doubles
        // them again with the returned quote character when it puts the value back.
        QString inner = v.mid(1, v.size() - 2);
        inner.replace(QString(2, *quote), QString(*quote));
        return inner;
    }
    *quote = QChar();
    return v;
}

} // namespace

// ---- the file types -----------------------------------------------------

const tagDBFILETYPE theDatabaseFileTypes[DBFILE_COUNT] = {
    {DBFILE_ACCESS, "Access      (*.mdb;*.accdb)", 0, "*.mdb;*.accdb", ""},
    {DBFILE_DBASE3, "dBASE III   (*.dbf)", 1, "*.dbf", "dBASE III"},
    {DBFILE_DBASE4, "dBASE IV   (*.dbf)", 1, "*.dbf", "dBASE IV"},
    {DBFILE_DBASE5, "dBASE 5     (*.dbf)", 1, "*.dbf", "dBASE 5.0"},
    {DBFILE_PARADOX3, "Paradox 3.x (*.db)", 1, "*.db", "Paradox 3.x"},
    {DBFILE_PARADOX4, "Paradox 4.x (*.db)", 1, "*.db", "Paradox 4.x"},
    {DBFILE_PARADOX5, "Paradox 5.x (*.db)", 1, "*.db", "Paradox 5.x"},
    {DBFILE_EXCEL, "Excel       (*.xls;*.xlsx;*.xlsm)", 0, "*.xls;*.xlsx;*.xlsm", "Excel 8.0"},
    {DBFILE_LOTUS_WKS, "Lotus WKS   (*.wks)", 0, "*.wks", "Lotus WK1"},
    {DBFILE_LOTUS_WK1, "Lotus WK1   (*.wk1)", 0, "*.wk1", "Lotus WK1"},
    {DBFILE_LOTUS_WK3, "Lotus WK3   (*.wk3)", 0, "*.wk3", "Lotus WK3"},
    {DBFILE_LOTUS_WK4, "Lotus WK4   (*.wk4)", 0, "*.wk4", "Lotus WK4"},
    {DBFILE_TEXT, "Text File   (*.txt;*.csv)", 1, "*.txt;*.csv", "Text"},
    {DBFILE_OLEDB, "OLE DB", 0, "", ""},
};

QString FileDialogFilter(const tagDBFILETYPE& type)
{
    const QString pattern = QString::fromLatin1(type.pattern);
    if (pattern.isEmpty())
        return QString();
    // The table's label has its own pattern and padding, so only the part before the parenthesis
    // is used, and the pattern is rebuilt with blanks, as Qt's file dialog expects. The Excel
    // entry becomes "Excel (*.xls *.xlsx *.xlsm)"; the OLE DB entry has no pattern and gives an
    // empty filter.
    QString label = QString::fromLatin1(type.label);
    const qsizetype paren = label.indexOf(QLatin1Char('('));
    if (paren >= 0)
        label = label.left(paren);
    return label.simplified() + QStringLiteral(" (") +
           QString(pattern).replace(QLatin1Char(';'), QLatin1Char(' ')) + QLatin1Char(')');
}

// ---- services -----------------------------------------------------------

QString ViewListAccess::FindViewName(const QString& statement) const
{
    // A reverse lookup by statement, so it walks the whole list and returns the first match. An
    // empty result means the statement has no name; store() writes it as such, and on loading an
    // unnamed view is not offered to the list.
    for (auto it = m_views.cbegin(); it != m_views.cend(); ++it)
        if (it.value().compare(statement, Qt::CaseInsensitive) == 0)
            return it.key();
    return QString();
}

bool ViewListAccess::Lookup(const QString& name, QString* statement) const
{
    const auto it = m_views.constFind(name);
    if (it == m_views.cend())
        return false;
    // The output may be null when a caller only wants to know whether the name exists.
    if (statement)
        *statement = it.value();
    return true;
}

void ViewListAccess::SetView(const QString& name, const QString& statement)
{
    m_views.insert(name, statement);
}

namespace database_services {

DatabaseLinkServices& link()
{
    return *theServices;
}

ViewListAccess& views()
{
    return theViews ? *theViews : viewList();
}

void setLink(DatabaseLinkServices* services)
{
    theServices = services ? services : &theDefaultServices;
}

void setViews(ViewListAccess* views)
{
    theViews = views;
}

} // namespace database_services

QString RemoveConnectionPassword(const QString& connection)
{
    // Password pairs are dropped and the others copied as they stand: DSN=a;PWD=x;UID=b becomes
    // DSN=a;UID=b. Without a password the original string is returned, so its spacing and empty
    // pieces survive.
    const QVector<Pair> pairs = splitPairs(connection);
    QStringList kept;
    bool changed = false;
    for (const Pair& p : pairs) {
        QString text = connection.mid(p.start, p.end - p.start);
        if (p.valueStart >= 0 && isPasswordKey(p.key)) {
            changed = true;
            continue;
        }
        // A provider passes Extended Properties on to its driver, password too.
        if (p.valueStart >= 0 && p.key.trimmed().compare(QLatin1String("Extended Properties"),
                                                         Qt::CaseInsensitive) == 0) {
            QChar quote;
            const QString inner =
                unquote(connection.mid(p.valueStart, p.valueEnd - p.valueStart), &quote);
            // The nested properties are a connection string of their own and get the same
            // treatment. The recursion ends because the inner text is always shorter than the
            // string it came from.
            const QString cleaned = RemoveConnectionPassword(inner);
            if (cleaned != inner) {
                changed = true;
                QString value = cleaned;
                // The quotes inside were undoubled by unquote(), so they are doubled again before
                // the value is wrapped; otherwise the first inner quote would end it early.
                if (!quote.isNull())
                    value = quote + value.replace(quote, QString(2, quote)) + quote;
                text = connection.mid(p.start, p.valueStart - p.start) + value;
            }
        }
        kept << text;
    }
    if (!changed)
        return connection;
    // Joining loses a semicolon at the end, so it is put back: DSN=a;PWD=x; becomes DSN=a; again.
    // If the password was the only pair, the result is empty rather than a lone semicolon.
    QString out = kept.join(QLatin1Char(';'));
    if (connection.endsWith(QLatin1Char(';')) && !out.isEmpty() && !out.endsWith(QLatin1Char(';')))
        out += QLatin1Char(';');
    return out;
}

// ---- CDatabaseLink ------------------------------------------------------

bool CDatabaseLink::StoreRelativePaths = false;
// While set, storedPath() writes file names as they are in the zip, and StoreRelativePaths has no
// effect.
bool CDatabaseLink::ZipExportActive = false;

CDatabaseLink theDatabaseLink;

// The driver is looked up at the first test and not at construction, and the answer is kept: a
// driver added later in the same run is not noticed.
SqlDriverPresence::operator bool() const
{
    // Database support: an SQL driver to reach the embedded data stores.
    if (!m_present)
        m_present = QSqlDatabase::isDriverAvailable(QStringLiteral("QSQLITE"));
    return *m_present;
}

CDatabaseLink::CDatabaseLink() = default;

CDatabaseLink::~CDatabaseLink()
{
    Close();
}

CDatabaseLink& CDatabaseLink::operator=(const CDatabaseLink& other)
{
    if (&other == this)
        return *this;
    // Assigned into fresh links only; a connection of our own would be lost.
    Close();
    JetPresent = other.JetPresent;
    FileType = other.FileType;
    CustomView = other.CustomView;
    Path = other.Path;
    KeyField = other.KeyField;
    TextDelimiter = other.TextDelimiter;
    TextCharSet = other.TextCharSet;
    TextHeader = other.TextHeader;
    TextColumns = other.TextColumns;
    FirstFieldIsCopyQty = other.FirstFieldIsCopyQty;
    StoreCopyQty = other.StoreCopyQty;
    FirstRowHasNames = other.FirstRowHasNames;
    SqlFormat = other.SqlFormat;
    // The copy is always a data source, even when the other link is a data store, and it opens a
    // connection of its own instead of sharing one. If that fails, the settings stay copied but
    // there is no connection.
    LinkType = LINK_DATA_SOURCE;
    if (other.IsConnected() && database_services::link().Connect(*this, true) && other.HasTable())
        database_services::link().OpenTable(*this, other.TableName());
    return *this;
}

void CDatabaseLink::Swap(CDatabaseLink& other) noexcept
{
    using std::swap;
    // Exchanges the open connections and tables along with the settings, so nothing is closed or
    // reopened. A new setting of the class has to be added here and in operator= too, or it would
    // stay behind with the wrong link.
    swap(JetPresent, other.JetPresent);
    swap(LinkType, other.LinkType);
    swap(FileType, other.FileType);
    swap(CustomView, other.CustomView);
    swap(Path, other.Path);
    swap(KeyField, other.KeyField);
    swap(TextDelimiter, other.TextDelimiter);
    swap(TextCharSet, other.TextCharSet);
    swap(TextHeader, other.TextHeader);
    swap(TextColumns, other.TextColumns);
    swap(FirstFieldIsCopyQty, other.FirstFieldIsCopyQty);
    swap(StoreCopyQty, other.StoreCopyQty);
    swap(FirstRowHasNames, other.FirstRowHasNames);
    swap(SqlFormat, other.SqlFormat);
    swap(m_connection, other.m_connection);
    swap(m_table, other.m_table);
}

void CDatabaseLink::AttachConnection(std::unique_ptr<DatabaseConnection> connection)
{
    // The link takes ownership of the new connection. The old one is closed explicitly before it
    // is replaced; the table name is not touched.
    if (m_connection)
        m_connection->Close();
    m_connection = std::move(connection);
}

QString CDatabaseLink::GetDisplayPath() const
{
    // For an OLE DB link Path holds a connection string, which may contain a password; for the
    // other types it is a file path and is shown as it is.
    return FileTypeId() == DBFILE_OLEDB ? RemoveConnectionPassword(Path) : Path;
}

void CDatabaseLink::Close()
{
    // Even with no connection open, the calls below forget the link's kind, path, table, view, key
    // and text columns. The file type, the text delimiter, the copy quantity options and the SQL
    // format stay. Whoever needs the path or the kind of link afterwards, for a message say, must
    // fetch it before closing.
    if (m_connection) {
        m_connection->Close();
        m_connection.reset();
    }
    m_table.clear();
    LinkType = LINK_NONE;
    Path.clear();
    CustomView.clear();
    KeyField.clear();
    TextColumns.clear();
}

bool CDatabaseLink::SetFileType(int id)
{
    if (id < 0 || id >= DBFILE_COUNT)
        return false;
    // Choosing the current type again keeps the connection. A real change closes the link and
    // thereby clears Path, so the type has to be set before the path. An id out of range changes
    // nothing.
    if (id != FileTypeId())
        Close();
    FileType = &theDatabaseFileTypes[id];
    return true;
}

bool CDatabaseLink::GetTableNameFromFile(QString& name) const
{
    // For folder-based types the folder acts as the database and each file in it as a table, so
    // the table's name comes from the file's. The other types have their tables inside the file,
    // and name is left as it was.
    if (!FileType->folderBased)
        return false;
    const CFilePath path(Path);
    if (FileTypeId() == DBFILE_TEXT) {
        // In a text table's name the dot before the extension is written as #: prices.csv becomes
        // prices#csv.
        name = path.GetFileName(true);
        const qsizetype dot = name.indexOf(QLatin1Char('.'));
        if (dot >= 0)
            name[dot] = QLatin1Char('#');
    } else {
        name = path.GetFileName(false);
    }
    return true;
}

bool CDatabaseLink::AddStoreColumn(const QString& name)
{
    // Only an open data store with a table may be altered; a data source is refused here, before
    // the services are asked.
    if (LinkType != LINK_DATA_STORE || !IsConnected() || !HasTable())
        return false;
    return database_services::link().AddStoreColumn(*this, name);
}

int CDatabaseLink::RemapFileTypeId(int id, int version, bool* foxPro)
{
    if (foxPro)
        *foxPro = false;
    // The steps below build on each other, each turning an older numbering into the next, so their
    // order matters. From version 320 on the ids are the rows of theDatabaseFileTypes already. The
    // result is not range-checked here; readStoredLinkSource() does that.
    if (version >= 320)
        return id;
    if (version < 250 && id >= 7)
        id -= 1;
    // Ids 7 to 10 have no row of their own and become OLE DB, with the flag telling the caller to
    // build a connection string. The rest close up: 11 to 14 become 7 to 10, and 15 becomes 12.
    if (version < 260 && id >= 7) {
        if (id <= 10) {
            if (foxPro)
                *foxPro = true;
            return DBFILE_OLEDB;
        }
        id -= id <= 14 ? 4 : 3;
    }
    // Ids 8 to 11 merge into row 7, Excel, and the later ones move down by four. With version 255,
    // a stored 14 becomes 10 and then 7, while 15 becomes 12 and then 8.
    if (id >= 8)
        id = id <= 11 ? 7 : id - 4;
    return id;
}

// ---- the record ---------------------------------------------------------

void CDatabaseLink::Serialize(platform::Archive& ar)
{
    if (ar.IsStoring())
        store(ar);
    else
        load(ar);
    if (theProgressDialog)
        theProgressDialog->StepIt();
}

QString CDatabaseLink::storedPath() const
{
    // A connection string is no path, and keeps no password in the file.
    if (FileTypeId() == DBFILE_OLEDB)
        return RemoveConnectionPassword(Path);
    if (Path.isEmpty())
        return Path;
    if (ZipExportActive)
        return zip_names::StoredPath(theZipDatabaseFolder, Path);
    // Whether the path is written relative to the label's folder depends on StoreRelativePaths;
    // load() resolves such paths against the same folder.
    return platform::StoredPath::toStored(Path, theLabelFolder, StoreRelativePaths);
}

void CDatabaseLink::store(platform::Archive& ar) const
{
    // Without a connection the record is a single 0 and the settings are not kept; load() stops at
    // that 0 and leaves the link as it is.
    if (!IsConnected()) {
        ar << qint32(0);
        return;
    }
    // The order and widths from here on must match the readStored functions below. There are no
    // version branches: the layout written is the one they expect for version 330 and later.
    ar << qint32(1) << qint32(LinkType) << qint32(FileTypeId());
    ar.WriteString(storedPath());
    ar.WriteString(m_table);
    ar.WriteString(CustomView);
    ar.WriteString(CustomView.isEmpty() ? QString()
                                        : database_services::views().FindViewName(CustomView));
    ar.WriteString(KeyField);
    if (FileTypeId() == DBFILE_TEXT) {
        ar << quint8(TextDelimiter) << qint32(TextCharSet) << qint32(TextHeader)
           << qint32(TextColumns.size());
        for (const tagFIELDSCHEMA& c : TextColumns) {
            ar.WriteString(c.name);
            ar.WriteString(c.type);
        }
    }
    ar << qint32(FirstFieldIsCopyQty) << qint32(StoreCopyQty) << qint32(FirstRowHasNames);
    // Written through quint8 so that each character takes one byte, in the order
    // readStoredLinkOptions() reads them.
    for (char c :
         {SqlFormat.nameOpen, SqlFormat.nameClose, SqlFormat.stringOpen, SqlFormat.stringClose,
          SqlFormat.dateOpen, SqlFormat.dateClose, SqlFormat.wildcard})
        ar << quint8(c);
}

namespace {

// The link's record as a label file holds it, read whole before anything of the link changes.
// What the file version does not hold keeps the link's own setting.
struct StoredLinkRecord
{
    // The defaults hold only until load() replaces the options with the link's current settings.
    // The view fields stay empty for file versions that do not store them.
    qint32 linkType = LINK_DATA_SOURCE;
    qint32 id = DBFILE_ACCESS;
    QString path;
    QString table;
    QString view;
    QString viewName;
    QString keyField;
    char delimiter = ',';
    qint32 charSet = TEXT_CHARSET_ANSI;
    qint32 header = 0;
    QVector<tagFIELDSCHEMA> columns;
    qint32 firstFieldIsCopyQty = 0;
    qint32 storeCopyQty = 0;
    qint32 firstRowHasNames = 1;
    tagSQLFORMAT sql;
    // Why the stored SQL format characters were not taken; empty when they were.
    QString sqlFormatRefused;
};

// The kind of link, its file type, path, table, custom view and key field.
void readStoredLinkSource(platform::Archive& ar, int v, StoredLinkRecord& r)
{
    r.linkType = v < 105 ? LINK_DATA_SOURCE : readInt(ar);
    qint32 id = readInt(ar);
    r.path = ar.ReadString();
    // Paths relative to the label: ".\" (zip export) and "..\" both start in
    // its folder.
    if (r.path.startsWith(QLatin1String(".\\")) || r.path.startsWith(QLatin1String("..\\")))
        r.path = platform::StoredPath::resolve(r.path, theLabelFolder).path;
    // These versions hold one more integer at this place. Its value is not used, but it must be
    // read or every later field would be taken from the wrong position.
    if (v >= 265 && v <= 299)
        readInt(ar);
    r.table = ar.ReadString();
    if (v >= 310) {
        r.view = ar.ReadString();
        r.viewName = ar.ReadString();
    }
    r.keyField = ar.ReadString();

    bool foxPro = false;
    id = CDatabaseLink::RemapFileTypeId(id, v, &foxPro);
    // Checked after remapping, because takeStoredLinkRecord() uses the id as an index into
    // theDatabaseFileTypes.
    if (id < 0 || id >= DBFILE_COUNT)
        throw platform::ArchiveError(platform::ArchiveError::BadData, "unknown database file type");
    // The old file path becomes a connection string whose SourceDB is the file's folder. The path
    // was resolved against the label's folder above, which has to come first since the string no
    // longer begins like a relative path.
    if (foxPro)
        r.path =
            QStringLiteral("SourceType=DBF;SourceDB=%1;Driver={Microsoft Visual FoxPro Driver}")
                .arg(CFilePath(r.path).GetDirectory(false));
    r.id = id;
}

// A text file's delimiter, character set, header and columns.
void readStoredTextFormat(platform::Archive& ar, StoredLinkRecord& r)
{
    r.delimiter = char(readByte(ar));
    r.charSet = readInt(ar);
    r.header = readInt(ar);
    const qint32 count = readInt(ar);
    // Every column takes two strings of at least a length byte each.
    const qint64 left = ar.bytesLeft();
    // With 10 bytes left, at most 5 columns can follow. The test comes before reserve(), which
    // would otherwise allocate memory for whatever number a damaged file contains.
    if (count < 0 || (left >= 0 && count > left / 2))
        throw platform::ArchiveError(platform::ArchiveError::BadCount,
                                     "column count larger than the file");
    r.columns.reserve(count);
    for (qint32 i = 0; i < count; ++i) {
        tagFIELDSCHEMA c;
        c.name = ar.ReadString();
        c.type = ar.ReadString();
        r.columns.push_back(c);
    }
}

// The copy quantities, the first row's names and the SQL format characters.
void readStoredLinkOptions(platform::Archive& ar, int v, StoredLinkRecord& r)
{
    // The fields stand in this order in the file although their version numbers do not ascend: a
    // version 325 file has the first and the third but not the second. A field that is absent
    // keeps the link's value set by load().
    if (v >= 230)
        r.firstFieldIsCopyQty = readInt(ar);
    if (v >= 330)
        r.storeCopyQty = readInt(ar);
    if (v >= 320)
        r.firstRowHasNames = readInt(ar);
    if (v >= 263) {
        // If one character is refused, all seven go back to the defaults, since opening and
        // closing characters only make sense as a set.
        r.sql.nameOpen = char(readByte(ar));
        r.sql.nameClose = char(readByte(ar));
        r.sql.stringOpen = char(readByte(ar));
        r.sql.stringClose = char(readByte(ar));
        r.sql.dateOpen = char(readByte(ar));
        r.sql.dateClose = char(readByte(ar));
        r.sql.wildcard = char(readByte(ar));
        // Characters that could end, comment or blur a statement are never
        // taken from a file: the label goes on with the defaults.
        if (!CheckSqlFormat(r.sql, &r.sqlFormatRefused))
            r.sql = tagSQLFORMAT();
    }
}

// The record read whole changes the link; refused SQL format characters are said.
void takeStoredLinkRecord(CDatabaseLink& link, const StoredLinkRecord& r)
{
    link.LinkType = r.linkType;
    link.FileType = &theDatabaseFileTypes[r.id];
    // A file may still contain a password in its connection string; it is removed here too, so
    // that it does not reach Path.
    link.Path = r.id == DBFILE_OLEDB ? RemoveConnectionPassword(r.path) : r.path;
    link.CustomView = r.view;
    link.KeyField = r.keyField;
    // For other file types these fields were not in the record, and the link's text settings are
    // left alone.
    if (r.id == DBFILE_TEXT) {
        link.TextDelimiter = r.delimiter;
        link.TextCharSet = r.charSet;
        link.TextHeader = r.header;
        link.TextColumns += r.columns;
    }
    link.FirstFieldIsCopyQty = r.firstFieldIsCopyQty;
    link.StoreCopyQty = r.storeCopyQty;
    link.FirstRowHasNames = r.firstRowHasNames;
    link.SqlFormat = r.sql;
    if (!r.sqlFormatRefused.isEmpty())
        platform::ShowMessageText(
            QCoreApplication::translate("CDatabaseLink",
                                        "The label's SQL format characters cannot be "
                                        "used: %1\n\nThe defaults [ ] ' ' # # % are "
                                        "used instead.")
                .arg(r.sqlFormatRefused),
            platform::MB_OK | platform::MB_ICONWARNING);
}

// Whether the label's named custom view is to join the application's views, once the link
// accepted it: a view that cannot be opened stays out of the list that every later label is
// checked against. A name the list holds for another statement is asked about: Yes takes the
// label's, No the list's, Cancel abandons the load.
bool storedViewJoinsViews(CDatabaseLink& link, const QString& view, const QString& viewName)
{
    if (view.isEmpty() || viewName.isEmpty())
        return false;
    ViewListAccess& views = database_services::views();
    QString known;
    if (!views.Lookup(viewName, &known))
        return true;
    // The same statement under the same name, ignoring case, is already in the list, so there is
    // nothing to add or to ask.
    if (known.compare(view, Qt::CaseInsensitive) == 0)
        return false;
    const int answer = platform::ShowMessageText(
        platform::FormatString(platform::StringTable::text(msg::kViewNameClash), {viewName}),
        platform::MB_YESNOCANCEL | platform::MB_ICONQUESTION);
    if (answer == platform::IDYES)
        return true;
    if (answer == platform::IDNO) {
        // The label switches to the list's statement, and since this runs before the connection is
        // reopened, that is the one opened.
        link.CustomView = known;
        return false;
    }
    throw LoadAbandoned();
}

} // namespace

void CDatabaseLink::load(platform::Archive& ar)
{
    // The record carries no version of its own, so theFileVersion must already hold that of the
    // label file being read.
    const int v = theFileVersion;
    if (readInt(ar) == 0)
        return;
    StoredLinkRecord stored;
    // Fills in the link's current settings first, so that options the file version lacks come back
    // unchanged.
    stored.delimiter = TextDelimiter;
    stored.charSet = TextCharSet;
    stored.header = TextHeader;
    stored.firstFieldIsCopyQty = FirstFieldIsCopyQty;
    stored.storeCopyQty = StoreCopyQty;
    stored.firstRowHasNames = FirstRowHasNames;
    stored.sql = SqlFormat;
    readStoredLinkSource(ar, v, stored);
    // Decided by the remapped id and not the stored number, because an old file's number for text
    // differs from DBFILE_TEXT.
    if (stored.id == DBFILE_TEXT)
        readStoredTextFormat(ar, stored);
    readStoredLinkOptions(ar, v, stored);
    // The whole record is read: only now does it change the link.
    takeStoredLinkRecord(*this, stored);
    // Must come before reconnecting, because the answer about a name clash can replace CustomView.
    const bool addView = storedViewJoinsViews(*this, stored.view, stored.viewName);
    // The text reader takes the format from the link: loading a label
    // writes nothing into the data's folder.
    reconnectAfterLoad(stored.table);
    // A failed reconnect goes through Close(), which clears CustomView, so a view that did not
    // open fails this test and stays out of the list.
    if (addView && IsConnected() && CustomView == stored.view)
        database_services::views().SetView(stored.viewName, stored.view);
}

void CDatabaseLink::locateMissingFile()
{
    if (QFileInfo::exists(Path))
        return;
    // A label made where file names ignore case may spell the path differently. Such a match is
    // taken silently and sets no load status.
    const QString found = platform::StoredPath::findIgnoringCase(Path);
    if (!found.isEmpty()) {
        Path = found;
        return;
    }
    const QString chosen = LocateMissingFile(Path);
    if (chosen.isEmpty())
        throw LoadAbandoned();
    Path = chosen;
    // Tells RepairLabelAfterLoad() that the label now points to a file other than the one it was
    // saved with.
    theLoadStatus = 3;
}

void CDatabaseLink::reconnectAfterLoad(const QString& table)
{
    DatabaseLinkServices& services = database_services::link();
    bool ok = false;
    if (JetPresent && services.CanConnect()) {
        // An OLE DB store has no file to check or find, so it takes the general Connect() path
        // below, opened for writing because its kind is still a data store.
        const bool store = LinkType == LINK_DATA_STORE && FileTypeId() != DBFILE_OLEDB;
        // A store is opened for writing: only the label's own, beside it. Any
        // other file a label names (another program's database) is never
        // opened as one; the label loads without its store.
        if (store && !storeInLabelFolder()) {
            // The message is put together before Close(), which clears the path it shows.
            const QString text =
                QCoreApplication::translate("CDatabaseLink",
                                            "The data store %1 is not beside the label: it is "
                                            "not opened, and the label is loaded without it.")
                    .arg(GetDisplayPath());
            platform::ShowMessageText(text, platform::MB_OK | platform::MB_ICONWARNING);
            Close();
            theLoadStatus = 2;
            return;
        }
        if (FileTypeId() != DBFILE_OLEDB)
            locateMissingFile();
        // A store with a table is reopened by its own service, and any result but Opened counts as
        // failure. Everything else connects first and then opens either the table or the custom
        // view's records.
        if (store && CustomView.isEmpty())
            ok = services.ReopenStore(*this, table) == StoreReopen::Opened;
        else if (services.Connect(*this, LinkType != LINK_DATA_STORE))
            ok = CustomView.isEmpty() ? services.OpenTable(*this, table)
                                      : services.OpenRecordSet(*this);
    }
    if (ok)
        return;
    // The user cancelled the wait for the data: the load ends as one that
    // failed, saying why, and asks nothing more.
    if (Wait && Wait->Cancelled()) {
        Close();
        platform::ShowMessageText(StatementCancelledText(),
                                  platform::MB_OK | platform::MB_ICONINFORMATION);
        throw LoadAbandoned();
    }
    // The kind of link and the message text are taken before Close() resets them; the status set
    // at the end still depends on the kind.
    const bool source = LinkType == LINK_DATA_SOURCE;
    const QString text = platform::FormatString(
        platform::StringTable::text(source ? msg::kLinkNotRecreated : msg::kStoreNotReopened),
        {GetDisplayPath()});
    Close();
    if (platform::ShowMessageText(text, platform::MB_YESNO | platform::MB_ICONWARNING) !=
        platform::IDYES)
        throw LoadAbandoned();
    // The user chose to go on without the data. 1 stands for a lost data source and 2 for a lost
    // store, replacing a 3 that locateMissingFile() may have set.
    theLoadStatus = source ? 1 : 2;
}

// ---- the template -------------------------------------------------------

void CDatabaseLink::WriteTemplate(TemplateWriter& out) const
{
    out << "<database>\n\n";
    // An unconnected link still gets the outer element, just with nothing in it.
    if (IsConnected()) {
        out.number("  ", "link-type", LinkType);
        out.number("  ", "file-type", FileTypeId());
        out.text("  ", "file", GetDisplayPath());
        // Either a table or a custom view is written, never both: a link without a table is taken
        // to be reading from a view.
        if (HasTable())
            out.text("  ", "table", m_table);
        else
            out.text("  ", "custom-view", CustomView);
        out.text("  ", "primary-key", KeyField);
        if (FileTypeId() == DBFILE_TEXT) {
            out << "\n  <text-schema>\n\n";
            out.text("    ", "delimiter", charText(TextDelimiter));
            out.number("    ", "file-type", TextCharSet);
            out.number("    ", "header", TextHeader);
            // The element names count from 1, so the first column becomes field1. Names and types
            // are escaped because they come from the data and may contain characters such as & or
            // <.
            for (int i = 0; i < TextColumns.size(); ++i)
                out << QStringLiteral("    <field%1 name=\"%2\" type=\"%3\"/>\n")
                           .arg(QString::number(i + 1), EscapeXmlText(TextColumns[i].name),
                                EscapeXmlText(TextColumns[i].type));
            out.number("    ", "first-field-is-copy-quantity", FirstFieldIsCopyQty);
            out << "\n  </text-schema>\n";
        }
        out << "\n  <SQL>\n\n";
        // The first row holds the opening characters and the second the closing ones; n + 1 is the
        // suffix. With [ and ] for names, name-delimiter1 is [ and name-delimiter2 is ]. The rows
        // are single characters, not terminated strings, so they must not be passed on as text.
        const char pairs[2][3] = {
            {SqlFormat.nameOpen, SqlFormat.stringOpen, SqlFormat.dateOpen},
            {SqlFormat.nameClose, SqlFormat.stringClose, SqlFormat.dateClose},
        };
        for (int n = 0; n < 2; ++n) {
            const QByteArray suffix = QByteArray::number(n + 1);
            out.text("    ", QByteArray("name-delimiter" + suffix).constData(),
                     charText(pairs[n][0]));
            out.text("    ", QByteArray("string-delimiter" + suffix).constData(),
                     charText(pairs[n][1]));
            out.text("    ", QByteArray("date-delimiter" + suffix).constData(),
                     charText(pairs[n][2]));
        }
        out.text("    ", "wildcard", charText(SqlFormat.wildcard));
        out << "\n  </SQL>\n";
    }
    out << "\n</database>\n\n";
}

// ---- the label after a load ---------------------------------------------

bool RepairLabelAfterLoad(CElementList& elements, const std::function<void()>& rebuildGraph)
{
    // True means the load changed something about the label. Only a lost data source needs work on
    // the elements: they are unlinked and the graph rebuilt if a function was given. A dropped
    // store (2) or a relocated file (3) is merely reported. The status is not reset here.
    switch (theLoadStatus) {
    case 1:
        elements.UnlinkDatabaseElements();
        if (rebuildGraph)
            rebuildGraph();
        return true;
    case 2:
    case 3:
        return true;
    default:
        return false;
    }
}

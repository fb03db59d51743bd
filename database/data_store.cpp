// The data store: an SQLite file beside the label that keeps what the
// operator enters at print time. Its file and table, its columns following
// the label's elements and variables, writing values, and re-opening it when
// a label is loaded (a store made on Windows is copied into a new one).
#include "database_link.h"

#include "database_dialogs.h"
#include "platform/message_ids.h"
#include "source_reader.h"
#include "sql_connection.h"
#include "sql_statement.h"
#include "statement_limit.h"

#include "model/data_node.h"
#include "model/element.h"
#include "model/element_list.h"
#include "model/globals.h"
#include "model/variable_service.h"
#include "platform/atomic_file.h"
#include "platform/database_file.h"
#include "platform/messages.h"
#include "platform/regular_file.h"
#include "platform/wait_cursor.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>

namespace {

QString quoted(const QString& name)
{
    // Back quotes: SQLite never reads them as a text literal.
    return QuoteIdentifier(name, QLatin1Char('`'));
}

// The connection of a data store with its table and its writer; nullptr
// for every other link.
SqlConnection* storeConnection(const CDatabaseLink& link)
{
    if (link.LinkType != LINK_DATA_STORE || !link.HasTable())
        return nullptr;
    SqlConnection* c = SqlConnectionOf(link);
    return c && c->HasWriter() ? c : nullptr;
}

// Runs sql on db with values bound, under the statement limit: whatever the file holds (a
// check, an index over an expression) ends there.
bool exec(const QSqlDatabase& db, QSqlQuery& q, const QString& sql, const QVariantList& values,
          QString* error)
{
    const StatementLimit limit(db);
    bool ok = q.prepare(sql);
    if (ok) {
        for (const QVariant& v : values)
            q.addBindValue(v);
        ok = q.exec();
    }
    if (!ok)
        *error = limit.Expired(q.lastError()) ? StatementTimeText() : q.lastError().text();
    return ok;
}

// Whether the store's table is a plain table of its own: a view or a virtual table in its
// place, or a trigger on it, would run what the file brings at every value written, or drop
// the value unseen. A damaged store is shown, naming the file and why.
bool storeTableIntact(const CDatabaseLink& link)
{
    SqlConnection* c = SqlConnectionOf(link);
    if (!c || !c->HasWriter() || !link.HasTable())
        return true;
    const QString damage = platform::OwnTableDamage(c->Writer(), link.TableName());
    if (damage.isEmpty())
        return true;
    ShowComError(
        QCoreApplication::translate("CDatabaseLink", "The data store %1 cannot be used: %2.")
            .arg(QDir::toNativeSeparators(link.Path), damage));
    return false;
}

// The table's columns, letter case ignored.
bool tableHasColumn(const QSqlRecord& record, const QString& name)
{
    for (int i = 0; i < record.count(); ++i)
        if (record.fieldName(i).compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Brings an open record set up to date after the table changed; a failure
// is shown and drops it.
void refreshRecords(CDatabaseLink& link)
{
    QString error;
    if (!RerunRecordSet(link, &error))
        ShowComError(error);
}

// Writes a new store file: the table with its text columns and rows, made
// in a private folder and put in place whole. False with the reason.
bool writeNewStore(const QString& path, const QString& table, const QStringList& columns,
                   const QVector<QVariantList>& rows, QString* error)
{
    QTemporaryDir folder;
    if (!folder.isValid()) {
        *error = folder.errorString();
        return false;
    }
    const QString file = folder.filePath(QStringLiteral("store.sqlite"));
    const QString name = SqlConnection::NewName();
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(file);
        ok = db.open();
        if (!ok)
            *error = db.lastError().text();
        if (ok) {
            QStringList defs;
            for (const QString& c : columns)
                defs << quoted(c) + QStringLiteral(" TEXT");
            QSqlQuery q(db);
            ok = db.transaction() && exec(db, q,
                                          QStringLiteral("CREATE TABLE %1 (%2)")
                                              .arg(quoted(table), defs.join(QStringLiteral(", "))),
                                          {}, error);
            if (ok && !rows.isEmpty()) {
                QStringList marks;
                for (qsizetype i = 0; i < columns.size(); ++i)
                    marks << QStringLiteral("?");
                const QString insert = QStringLiteral("INSERT INTO %1 VALUES (%2)")
                                           .arg(quoted(table), marks.join(QLatin1Char(',')));
                for (const QVariantList& row : rows) {
                    QVariantList values;
                    for (qsizetype i = 0; i < columns.size(); ++i) {
                        const QVariant v = row.value(i);
                        values << (v.isNull() ? QVariant(QMetaType(QMetaType::QString))
                                              : QVariant(v.toString()));
                    }
                    if (!(ok = exec(db, q, insert, values, error)))
                        break;
                }
            }
            if (ok && !db.commit()) {
                ok = false;
                *error = db.lastError().text();
            }
            q.finish();
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
    if (!ok)
        return false;
    QFile made(file);
    if (!made.open(QIODevice::ReadOnly)) {
        *error = made.errorString();
        return false;
    }
    return platform::WriteFileAtomically(path, made.readAll(), error);
}

// A store made on Windows: an Access (Jet or ACE) file, by its header.
bool isAccessFile(const QString& path)
{
    QFile f;
    if (!platform::OpenRegularFile(&f, path, nullptr))
        return false;
    const QByteArray head = f.read(19);
    return head.size() == 19 &&
           (head.mid(4) == "Standard Jet DB" || head.mid(4) == "Standard ACE DB");
}

// Keeps the table of an Access store the reader gives: the one of the
// label's table name (letter case ignored), else the first.
class StoreCopySink : public StagingSink
{
public:
    explicit StoreCopySink(const QString& wanted) : m_wanted(wanted) {}

    bool BeginTable(const QString& name, const QVector<StagedColumn>& columns, QString*) override
    {
        const bool match = name.compare(m_wanted, Qt::CaseInsensitive) == 0;
        m_taking = (match && !m_matched) || table.isNull();
        if (m_taking) {
            m_matched = match;
            table = name;
            names.clear();
            for (const StagedColumn& c : columns)
                names << c.name;
            rows.clear();
        }
        return true;
    }
    bool AddRow(const QVariantList& values, QString*) override
    {
        if (m_taking)
            rows.append(values);
        return true;
    }

    QString table;
    QStringList names;
    QVector<QVariantList> rows;

private:
    QString m_wanted;
    bool m_taking = false;
    bool m_matched = false;
};

// Copies the Access store's table into a new store file; false (shown).
bool copyAccessStore(const QString& access, const QString& target, const QString& table)
{
    QString error;
    SourceFileReader* reader = database_services::reader(SourceReaderKind::Access);
    if (!reader) {
        ShowComError(QCoreApplication::translate("CDatabaseLink",
                                                 "No reader for Access files is installed."));
        return false;
    }
    ConnectionSource source;
    source.reader = SourceReaderKind::Access;
    source.format = QStringLiteral("Access");
    source.file = access;
    source.dataSource = access;
    StoreCopySink sink(table);
    if (!reader->Read(source, sink, &error)) {
        ShowComError(error);
        return false;
    }
    if (sink.names.isEmpty()) {
        ShowComError(
            QCoreApplication::translate("CDatabaseLink", "%1 holds no table to copy.").arg(access));
        return false;
    }
    if (!writeNewStore(target, table, sink.names, sink.rows, &error)) {
        ShowComError(error);
        return false;
    }
    return true;
}

} // namespace

QString CDatabaseLink::GetStorePath(const QString& labelPath, const QString& name, bool full)
{
    if (!name.isEmpty() && !IsValidStoreName(name))
        return {};
    const QFileInfo label(labelPath);
    QString path;
    if (!name.isEmpty()) {
        path = label.path() + QLatin1Char('/') + name;
    } else {
        QString file = label.fileName();
        const qsizetype dot = file.lastIndexOf(QLatin1Char('.'));
        if (dot > 0)
            file.truncate(dot);
        path = label.path() + QLatin1Char('/') + file + QStringLiteral(".sqlite");
    }
    return full ? path : QFileInfo(path).fileName();
}

bool CDatabaseLink::IsValidStoreName(const QString& name)
{
    if (name.isEmpty() || name.startsWith(QLatin1Char('.')) || name.contains(QLatin1String("..")))
        return false;
    for (const QChar c : name)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.category() == QChar::Other_Control)
            return false;
    return true;
}

QStringList CDatabaseLink::StoreColumnNames(const CElementList& elements)
{
    QStringList names;
    const auto add = [&](const QString& name) {
        if (!name.isEmpty() && !names.contains(name, Qt::CaseInsensitive))
            names << name;
    };
    for (const CElement* e : elements)
        if (e->DataSource == SourceKeyboard)
            add(e->Name);
    const VariableService& variables = services::variables();
    for (int i = 0; i < variables.VariableCount(); ++i)
        if (const DataNodeVariable* v = variables.VariableAt(i);
            v && v->GetKind() == KindOptionList)
            add(v->GetName());
    for (int i = 0; i < variables.VariableCount(); ++i)
        if (const DataNodeVariable* v = variables.VariableAt(i);
            v && v->GetKind() == KindDateTime && v->IsPromptedAtPrint())
            add(v->GetName());
    return names;
}

bool CDatabaseLink::CreateStore(const QString& labelPath, const QString& name)
{
    if (LinkType != LINK_NONE || labelPath.isEmpty())
        return false;
    const QString path = GetStorePath(labelPath, name, true);
    // The table: the file name up to its first '.'; a label whose name
    // begins with '.' gives none.
    const QString table = QFileInfo(path).fileName().section(QLatin1Char('.'), 0, 0);
    if (path.isEmpty() || table.isEmpty()) {
        platform::ShowMessageText(
            platform::FormatString(platform::StringTable::text(msg::kBadStoreName),
                                   {name.isEmpty() ? QFileInfo(path).fileName() : name}),
            platform::MB_OK | platform::MB_ICONWARNING);
        return false;
    }
    platform::WaitCursor wait;
    const QStringList columns = StoreColumnNames(theElementList);
    if (!QFileInfo::exists(path)) {
        // SQLite has no table without a column.
        if (columns.isEmpty()) {
            platform::ShowMessageText(platform::StringTable::text(msg::kStoreWithoutColumns),
                                      platform::MB_OK | platform::MB_ICONINFORMATION);
            return false;
        }
        QString error;
        if (!writeNewStore(path, table, columns, {}, &error)) {
            ShowComError(error);
            return false;
        }
    }
    // An unlinked link may still hold a connection, read-only and perhaps to
    // this very file: the store is opened afresh for its writes.
    if (IsConnected())
        Close();
    SetFileType(DBFILE_ACCESS);
    if (!Connect(path, false) || !OpenTable(table) || !storeTableIntact(*this)) {
        Close();
        return false;
    }
    LinkType = LINK_DATA_STORE;
    for (const QString& column : columns)
        if (!AddStoreColumn(column)) {
            Close();
            return false;
        }
    return true;
}

bool AddSqliteStoreColumn(CDatabaseLink& link, const QString& name)
{
    SqlConnection* c = storeConnection(link);
    if (!c)
        return false;
    if (link.HasColumn(name))
        return true;
    QString error;
    QSqlQuery q(c->Writer());
    if (!exec(c->Writer(), q,
              QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 TEXT")
                  .arg(quoted(link.TableName()), quoted(name)),
              {}, &error)) {
        ShowComError(error);
        return false;
    }
    q.finish();
    refreshRecords(link);
    return true;
}

bool CDatabaseLink::HasColumn(const QString& name)
{
    const SqlConnection* c = SqlConnectionOf(*this);
    if (!c)
        return false;
    if (HasTable())
        return tableHasColumn(c->Database().record(m_table), name);
    if (CustomView.isEmpty())
        return false;
    const QStringList fields = HasRecordset() ? FieldNames() : FieldListEntries();
    return fields.contains(name, Qt::CaseInsensitive);
}

bool CDatabaseLink::DropStoreColumn(const QString& name)
{
    SqlConnection* c = storeConnection(*this);
    if (!c)
        return false;
    QString error;
    QSqlQuery q(c->Writer());
    if (!exec(c->Writer(), q,
              QStringLiteral("ALTER TABLE %1 DROP COLUMN %2").arg(quoted(m_table), quoted(name)),
              {}, &error)) {
        ShowComError(error);
        return false;
    }
    q.finish();
    refreshRecords(*this);
    return true;
}

bool CDatabaseLink::SetStoreField(const QString& column, const QString& value)
{
    SqlConnection* c = storeConnection(*this);
    RecordSet* rs = c ? c->Records.get() : nullptr;
    if (!rs || !rs->HasCurrent() || rs->rowidName.isEmpty() || rs->current >= rs->rowids.size()) {
        ShowComError(QCoreApplication::translate(
            "CDatabaseLink", "The data store has no current record to write to."));
        return false;
    }
    QString error;
    QSqlQuery q(c->Writer());
    if (!exec(c->Writer(), q,
              QStringLiteral("UPDATE %1 SET %2 = ? WHERE %3 = ?")
                  .arg(quoted(m_table), quoted(column), rs->rowidName),
              {value, rs->rowids.at(rs->current)}, &error)) {
        ShowComError(error);
        return false;
    }
    if (q.numRowsAffected() != 1) {
        ShowComError(QCoreApplication::translate("CDatabaseLink",
                                                 "The record is no longer in the data store."));
        return false;
    }
    q.finish();
    const int index = rs->FieldIndex(column);
    if (index >= 0)
        rs->rows.set(rs->current, index, value);
    else
        refreshRecords(*this);
    return true;
}

bool CDatabaseLink::MakeColumnLongText(const QString& /*column*/)
{
    return storeConnection(*this) != nullptr;
}

bool CDatabaseLink::RenameStoreColumn(const QString& oldName, const QString& newName)
{
    SqlConnection* c = storeConnection(*this);
    if (!c || newName.isEmpty())
        return false;
    if (oldName == newName)
        return true;
    if (!HasColumn(oldName))
        return AddStoreColumn(newName);
    // A change of letter case only finds "its" column already there: it is
    // renamed in place, never copied into itself.
    const bool into = oldName.compare(newName, Qt::CaseInsensitive) != 0 && HasColumn(newName);
    const int position = GetPosition();
    const bool hadRecords = HasRecordset();
    CloseRecordset();
    QSqlDatabase db = c->Writer();
    QString error;
    bool ok = db.transaction();
    if (!ok)
        error = db.lastError().text();
    {
        QSqlQuery q(db);
        if (ok && into)
            ok = exec(db, q,
                      QStringLiteral("UPDATE %1 SET %2 = %3")
                          .arg(quoted(m_table), quoted(newName), quoted(oldName)),
                      {}, &error) &&
                 exec(db, q,
                      QStringLiteral("ALTER TABLE %1 DROP COLUMN %2")
                          .arg(quoted(m_table), quoted(oldName)),
                      {}, &error);
        else if (ok)
            ok = exec(db, q,
                      QStringLiteral("ALTER TABLE %1 RENAME COLUMN %2 TO %3")
                          .arg(quoted(m_table), quoted(oldName), quoted(newName)),
                      {}, &error);
    }
    if (ok && !db.commit()) {
        ok = false;
        error = db.lastError().text();
    }
    if (!ok) {
        db.rollback();
        ShowComError(error);
    }
    if (ok && KeyField.compare(oldName, Qt::CaseInsensitive) == 0)
        KeyField = newName;
    if (hadRecords && Requery() > 0 && position > 0 && position <= RecordCount())
        MoveTo(position);
    return ok;
}

bool CDatabaseLink::UpdateStoreColumn(const CElement& element, const QString& oldName)
{
    if (LinkType != LINK_DATA_STORE || element.DataSource != SourceKeyboard)
        return true;
    if (!HasColumn(oldName))
        return AddStoreColumn(element.Name);
    if (element.Name.compare(oldName, Qt::CaseInsensitive) == 0)
        return true;
    return RenameStoreColumn(oldName, element.Name);
}

bool CDatabaseLink::storeInLabelFolder() const
{
    if (theLabelFolder.isEmpty())
        return false;
    const QString folder = QFileInfo(QFileInfo(Path).absolutePath()).canonicalFilePath();
    return !folder.isEmpty() && folder == QFileInfo(theLabelFolder).canonicalFilePath();
}

StoreReopen DatabaseLinkServices::ReopenStore(CDatabaseLink& link, const QString& table)
{
    return Connect(link, false) && OpenTable(link, table) ? StoreReopen::Opened
                                                          : StoreReopen::Failed;
}

StoreReopen ReopenSqliteStore(CDatabaseLink& link, const QString& table)
{
    DatabaseLinkServices& services = database_services::link();
    // A named pipe, a device or a folder in the store's place is said to be what it is.
    {
        QFile file;
        QString error;
        if (QFileInfo::exists(link.Path) && !platform::OpenRegularFile(&file, link.Path, &error)) {
            ShowComError(error);
            return StoreReopen::Failed;
        }
    }
    if (IsSqliteFile(link.Path))
        return services.Connect(link, false) && services.OpenTable(link, table) &&
                       storeTableIntact(link)
                   ? StoreReopen::Opened
                   : StoreReopen::Failed;
    if (!isAccessFile(link.Path))
        return StoreReopen::Failed;
    // A store of a label made on Windows: its table is copied into a store
    // of the same name beside the label, once; a copy already there (its
    // label never saved) is opened.
    const QString access = link.Path;
    const QString target =
        QDir(theLabelFolder)
            .absoluteFilePath(QFileInfo(access).completeBaseName() + QStringLiteral(".sqlite"));
    if (platform::ShowMessageText(
            platform::FormatString(platform::StringTable::text(msg::kCopyWindowsStore),
                                   {access, target}),
            platform::MB_YESNO | platform::MB_ICONQUESTION) != platform::IDYES)
        return StoreReopen::Failed;
    if (!QFileInfo::exists(target) && !copyAccessStore(access, target, table))
        return StoreReopen::Failed;
    link.Path = target;
    if (!services.Connect(link, false) || !services.OpenTable(link, table) ||
        !storeTableIntact(link))
        return StoreReopen::Failed;
    theLoadStatus = 3;
    return StoreReopen::Opened;
}

int AskReplaceStoreRecord(bool newAllowed)
{
    return database_services::dialogs().AskReplaceStoreRecord(newAllowed);
}

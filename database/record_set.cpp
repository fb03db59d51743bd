// The link's statements and record set: quoting, the default statement,
// splitting and joining statements, and running them read-only through the
// statement reader.
#include "database_link.h"

#include "database_dialogs.h"
#include "reading_process.h"
#include "source_reader.h"
#include "sql_connection.h"
#include "sql_statement.h"
#include "statement_limit.h"
#include "statement_wait.h"

#include "platform/termination.h"
#include "platform/wait_cursor.h"

#include <QCoreApplication>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlIndex>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUrl>

#include <QScopeGuard>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

QString CDatabaseLink::QuoteName(const QString& name) const
{
    return QuoteDelimited(name, SqlFormat.nameOpen, SqlFormat.nameClose);
}

QString CDatabaseLink::QuoteString(const QString& text) const
{
    return QuoteDelimited(text, SqlFormat.stringOpen, SqlFormat.stringClose);
}

QString CDatabaseLink::QuoteDate(const QString& date) const
{
    return QuoteDelimited(date, SqlFormat.dateOpen, SqlFormat.dateClose);
}

namespace {

QString trimRight(const QString& text, const QString& also = QString())
{
    qsizetype n = text.size();
    while (n > 0 && (text.at(n - 1).isSpace() || also.contains(text.at(n - 1))))
        --n;
    return text.left(n);
}

SqlTarget targetOf(const QSqlDatabase& db)
{
    SqlTarget t;
    if (db.driverName() == QLatin1String("QSQLITE")) {
        t.datesAsText = true;
        // SQLite reads a double-quoted name that matches no column as a text
        // literal; a back-quoted one is always a name.
        t.identifierQuote = QLatin1Char('`');
    } else if (db.driverName() == QLatin1String("QODBC")) {
        // Qt tells nothing of the database behind the driver; ISO text is
        // what SQLite stores and what the other databases convert.
        t.datesAsText = true;
        // The driver's own identifier quote, as its escapeIdentifier uses it.
        const QString probe =
            db.driver()->escapeIdentifier(QStringLiteral("x"), QSqlDriver::TableName);
        if (probe.size() == 3 && probe.at(1) == QLatin1Char('x'))
            t.identifierQuote = probe.at(0);
    }
    return t;
}

// The record set's statement, filter and sort in the link's format
// characters: rewritten when those changed since it ran; false with the
// reason when they cannot be.
bool inLinkFormat(const CDatabaseLink& link, RecordSet* rs, QString* error)
{
    if (rs->format == link.SqlFormat)
        return true;
    QString source, filter, sort;
    if (!RewriteSqlFormat(rs->source, rs->format, link.SqlFormat, &source, error) ||
        !RewriteSqlFormat(rs->filter, rs->format, link.SqlFormat, &filter, error) ||
        !RewriteSqlFormat(rs->sort, rs->format, link.SqlFormat, &sort, error))
        return false;
    rs->source = source;
    rs->filter = filter;
    rs->sort = sort;
    rs->format = link.SqlFormat;
    return true;
}

// The whole statement of a record set in the link's syntax.
QString fullStatement(const CDatabaseLink& link, const RecordSet& rs)
{
    QString text = trimRight(rs.source, QStringLiteral(";"));
    if (!rs.filter.isEmpty()) {
        qsizetype whereEnd = -1;
        const qsizetype where =
            FindSqlKeyword(text, link.SqlFormat, QStringLiteral("WHERE"), &whereEnd);
        if (where >= 0)
            text = text.left(whereEnd) + QStringLiteral(" (") + text.mid(whereEnd).trimmed() +
                   QStringLiteral(") AND (") + rs.filter + QLatin1Char(')');
        else
            text += QStringLiteral(" WHERE (") + rs.filter + QLatin1Char(')');
    }
    if (!rs.sort.trimmed().isEmpty())
        text += QStringLiteral(" ORDER BY ") + rs.sort.trimmed();
    return text;
}

// The name by which a data store's statement reads the rowid: only for the
// store's own table read whole ("SELECT * FROM <table> ..."), and one of
// SQLite's three names of the rowid that no column of the table takes.
QString storeRowidName(const CDatabaseLink& link, const SqlConnection& connection,
                       const QString& sql)
{
    if (link.LinkType != LINK_DATA_STORE || !link.HasTable() || !connection.HasWriter())
        return {};
    const QString head =
        QStringLiteral("SELECT * FROM ") + QuoteIdentifier(link.TableName(), QLatin1Char('`'));
    if (!sql.startsWith(head, Qt::CaseInsensitive) ||
        (sql.size() > head.size() && !sql.at(head.size()).isSpace()))
        return {};
    const QSqlRecord columns = connection.Database().record(link.TableName());
    for (const char* name : {"rowid", "_rowid_", "oid"})
        if (!columns.contains(QLatin1String(name)))
            return QLatin1String(name);
    return {};
}

// What a statement gave: its fields (a data store's rowid taken off) and
// rows, or the reason it failed.
struct StatementRows
{
    bool ok = false;
    QString error;
    QSqlRecord record;
    RecordRows rows;
    QVector<qint64> rowids;
};

// Runs the statement on db and reads its rows, on PostgreSQL (either driver)
// inside a read-only transaction of its own. Every statement ends: at the
// limit, while it runs or while its rows are read. running is told of the
// limit while it is in force, and of nullptr when it is over. At most rowLimit rows are read
// (all when negative). With eachRow, every row goes there with the fields in place of the
// result's rows; its false ends the reading, failed.
StatementRows readStatementRows(
    QSqlDatabase db, const TranslatedSql& sql, bool withRowid, StatementWait* wait,
    qsizetype rowLimit, const std::function<void(const StatementLimit*)>& running = {},
    const std::function<bool(const QSqlRecord&, const QVariantList&, QString*)>& eachRow = {})
{
    StatementRows result;
    const bool qtPostgres = db.driverName() == QLatin1String("QPSQL");
    const bool odbcPostgres = !qtPostgres && IsPostgresConnection(db);
    if (qtPostgres) {
        QSqlQuery begin(db);
        if (!begin.exec(QStringLiteral("START TRANSACTION READ ONLY"))) {
            result.error = begin.lastError().text();
            return result;
        }
    } else if (odbcPostgres) {
        // The ODBC driver begins the transaction itself, with the first
        // statement after autocommit is turned off.
        QSqlQuery readOnly(db);
        if (!db.transaction() || !readOnly.exec(QStringLiteral("SET TRANSACTION READ ONLY"))) {
            result.error = readOnly.lastError().isValid() ? readOnly.lastError().text()
                                                          : db.lastError().text();
            db.rollback();
            return result;
        }
    }
    {
        // The query outlives the limit, which may send a cancel for it.
        QSqlQuery q(db);
        StatementLimit limit(db, wait);
        if (running)
            running(&limit);
        const auto over = qScopeGuard([&running] {
            if (running)
                running(nullptr);
        });
        const auto failed = [&limit, &result](const QSqlError& error) {
            result.ok = false;
            result.error = limit.Cancelled()      ? StatementCancelledText()
                           : limit.Expired(error) ? StatementTimeText()
                                                  : error.text();
        };
        q.setForwardOnly(true);
        if (q.prepare(sql.sql)) {
            for (const QVariant& v : sql.values)
                q.addBindValue(v);
            limit.Watch(q);
            result.ok = q.exec();
        }
        if (result.ok && !q.isSelect()) {
            result.ok = false;
            result.error =
                QCoreApplication::translate("CDatabaseLink", "The statement returned no records.");
        } else if (!result.ok) {
            failed(q.lastError());
        }
        if (result.ok) {
            result.record = q.record();
            const int first = withRowid ? 1 : 0;
            if (first)
                result.record.remove(0);
            const int count = result.record.count();
            QVariantList row;
            row.reserve(count);
            qsizetype read = 0;
            QString refused;
            while ((rowLimit < 0 || read < rowLimit) && q.next()) {
                row.clear();
                for (int i = 0; i < count; ++i)
                    row.append(q.value(i + first));
                ++read;
                if (eachRow) {
                    if (!eachRow(result.record, row, &refused))
                        break;
                    continue;
                }
                result.rows.append(row);
                if (first)
                    result.rowids.append(q.value(0).toLongLong());
            }
            // A statement that fails while its rows are read gives no rows.
            if (limit.Cancelled() || limit.Expired(q.lastError()) || q.lastError().isValid())
                failed(q.lastError());
            else if (!refused.isEmpty()) {
                result.ok = false;
                result.error = refused;
            }
        }
    }
    if (qtPostgres) {
        QSqlQuery end(db);
        end.exec(QStringLiteral("ROLLBACK"));
    } else if (odbcPostgres) {
        db.rollback();
    }
    return result;
}

// A PostgreSQL statement of a window's load: Qt's driver and the ODBC driver
// both wait until the server has sent every row, so the statement runs on a worker
// thread, on a connection of its own made there (a connection serves only
// the thread that made it), while this thread calls the wait. Cancel sends
// the server a cancel request for the worker's connection. False when that
// connection cannot be opened: the caller then runs the statement on its own.
bool readRowsOnWorker(const QSqlDatabase& db, const TranslatedSql& sql, bool withRowid,
                      StatementWait* wait, qsizetype rowLimit, StatementRows* result)
{
    // How often the window answers, and how often a cancel is sent again:
    // one sent before the statement reached the server is lost.
    constexpr auto kAnswerEvery = std::chrono::milliseconds(10);
    constexpr auto kCancelAgainEvery = std::chrono::milliseconds(100);
    struct Shared
    {
        std::mutex mutex;
        std::condition_variable over;
        const StatementLimit* limit = nullptr;
        bool done = false;
    } shared;
    // A load the user cancelled ends every later wait at once.
    if (wait->Cancelled()) {
        result->error = StatementCancelledText();
        return true;
    }
    const QString source = db.connectionName();
    const QString name = SqlConnection::NewName();
    const QString password = PostgresPasswordOf(db);
    bool opened = false;
    std::thread worker([&] {
        {
            QSqlDatabase own = QSqlDatabase::cloneDatabase(source, name);
            own.setPassword(password);
            opened = own.open();
            own.setPassword(QString());
            if (opened)
                *result = readStatementRows(own, sql, withRowid, nullptr, rowLimit,
                                            [&shared](const StatementLimit* limit) {
                                                const std::lock_guard lock(shared.mutex);
                                                shared.limit = limit;
                                            });
            own.close();
        }
        QSqlDatabase::removeDatabase(name);
        {
            const std::lock_guard lock(shared.mutex);
            shared.done = true;
        }
        shared.over.notify_one();
    });
    bool cancelled = false;
    auto cancelAgain = std::chrono::steady_clock::time_point();
    std::unique_lock lock(shared.mutex);
    while (!shared.done) {
        lock.unlock();
        if (!cancelled && !wait->Waiting())
            cancelled = true;
        lock.lock();
        // A termination signal's cancel may likewise have come too soon.
        if ((cancelled || platform::TerminationSignal()) && shared.limit &&
            std::chrono::steady_clock::now() >= cancelAgain) {
            shared.limit->SendCancel();
            cancelAgain = std::chrono::steady_clock::now() + kCancelAgainEvery;
        }
        shared.over.wait_for(lock, kAnswerEvery, [&shared] { return shared.done; });
    }
    lock.unlock();
    worker.join();
    wait->Done();
    if (cancelled) {
        result->ok = false;
        result->error = StatementCancelledText();
        return true;
    }
    return opened;
}

// The reply of a statement run in the reading process: one table whose columns carry each
// field's name and, as their type, its Qt type's number and its table ("<type> <table>"), then
// the rows.
class StatementRowsSink : public StagingSink
{
public:
    explicit StatementRowsSink(StatementRows* result) : m_result(result) {}
    using StagingSink::BeginTable;
    bool BeginTable(const QString&, const QVector<StagedColumn>& columns, QString*) override
    {
        m_result->record.clear();
        for (const StagedColumn& c : columns) {
            const qsizetype space = c.type.indexOf(QLatin1Char(' '));
            m_result->record.append(QSqlField(c.name, QMetaType(c.type.left(space).toInt()),
                                              space < 0 ? QString() : c.type.mid(space + 1)));
        }
        return true;
    }
    bool AddRow(const QVariantList& values, QString*) override
    {
        m_result->rows.append(values);
        return true;
    }

private:
    StatementRows* m_result;
};

// What the messages of a reading process name: the link's file, or for a connection string
// the file its driver reads.
QString shownFile(const CDatabaseLink& link, const QSqlDatabase& db)
{
    if (link.FileTypeId() != DBFILE_OLEDB)
        return link.Path;
    const QUrl uri(db.databaseName());
    return uri.isLocalFile() ? uri.toLocalFile() : db.databaseName();
}

// A statement from a label on its own SQLite data (the file, or the copy of a file source)
// runs in the reading process, which ends at the statement limit whatever call runs and
// under a memory limit of its own: no view in the file ties up the program. The child
// reads on the connection it inherits, opened read-only and immutable, so that nothing it
// does reaches the file; the window's wait is called meanwhile and Cancel ends it.
StatementRows readRowsInReadingProcess(const QSqlDatabase& db, const QString& shown,
                                       const TranslatedSql& sql, StatementWait* wait,
                                       qsizetype rowLimit)
{
    StatementRows result;
    if (wait && wait->Cancelled()) {
        result.error = StatementCancelledText();
        return result;
    }
    const auto body = [&](int fd) {
        RaiseSqliteHeapLimit((long long)(ReadingMemoryBytes()));
        FrameStagingSink frames(fd);
        bool begun = false;
        const auto begin = [&frames, &begun](const QSqlRecord& record, QString* why) {
            QVector<StagedColumn> columns;
            for (int i = 0; i < record.count(); ++i) {
                const QSqlField f = record.field(i);
                columns.append(StagedColumn{f.name(), QString::number(f.metaType().id()) +
                                                          QLatin1Char(' ') + f.tableName()});
            }
            begun = true;
            return frames.BeginTable(QString(), columns, why);
        };
        // The rows go out as they are read: the child keeps none.
        const StatementRows rows =
            readStatementRows(db, sql, false, nullptr, rowLimit, {},
                              [&](const QSqlRecord& record, const QVariantList& row, QString* why) {
                                  return (begun || begin(record, why)) && frames.AddRow(row, why);
                              });
        QString why = rows.error;
        const bool ok = rows.ok && (begun || begin(rows.record, &why));
        return frames.Finish(ok, why);
    };
    QByteArray reply;
    StatementRowsSink sink(&result);
    result.ok = RunReadingProcess(shown, body, &reply, &result.error, wait, StatementTimeText()) &&
                ReplayStagingFrames(reply, shown, sink, &result.error);
    if (!result.ok)
        result.rows = RecordRows();
    return result;
}

// Runs the record set's statement and reads its rows (at most rowLimit, all when negative);
// false with the reason.
bool runRecordSet(const CDatabaseLink& link, SqlConnection& connection, RecordSet* rs,
                  QString* error, qsizetype rowLimit = -1)
{
    if (!rs->filter.isEmpty() && !CheckSqlCondition(rs->filter, link.SqlFormat, error))
        return false;
    QSqlDatabase db = connection.Database();
    TranslatedSql sql;
    if (!TranslateSelect(fullStatement(link, *rs), link.SqlFormat, targetOf(db), &sql, error))
        return false;
    // A data store's rows carry their rowid, by which values are written and
    // records deleted: the one table's statement selects it first.
    const QString rowid = storeRowidName(link, connection, sql.sql);
    if (!rowid.isEmpty())
        sql.sql = QStringLiteral("SELECT %1, *").arg(rowid) + sql.sql.mid(8);
    StatementRows result;
    const bool onWorker = link.Wait && IsPostgresConnection(db) &&
                          readRowsOnWorker(db, sql, !rowid.isEmpty(), link.Wait, rowLimit, &result);
    // The program's own store stays in the program; every other SQLite connection is the
    // label's data.
    const bool labelData =
        db.driverName() == QLatin1String("QSQLITE") && !connection.HasWriter() && rowid.isEmpty();
    if (labelData)
        result = readRowsInReadingProcess(db, shownFile(link, db), sql, link.Wait, rowLimit);
    else if (!onWorker)
        result = readStatementRows(db, sql, !rowid.isEmpty(), link.Wait, rowLimit);
    if (!result.ok) {
        *error = result.error;
        return false;
    }
    connection.RowsRead += result.rows.size();
    rs->fields.clear();
    for (int i = 0; i < result.record.count(); ++i)
        rs->fields.append(result.record.fieldName(i));
    rs->types = ResolveFieldTypes(db, result.record, link.TableName());
    rs->Reset(std::move(result.rows));
    rs->rowids = std::move(result.rowids);
    rs->rowidName = rowid;
    return true;
}

SqlConnection* requireConnection(const CDatabaseLink& link, QString* error)
{
    SqlConnection* c = SqlConnectionOf(link);
    if (!c)
        *error =
            QCoreApplication::translate("CDatabaseLink", "The database link is not connected.");
    return c;
}

} // namespace

bool CDatabaseLink::OpenTable(const QString& table)
{
    QString error;
    SqlConnection* c = requireConnection(*this, &error);
    if (c) {
        for (const QString& t : c->Tables())
            if (t == table) {
                CloseRecordset();
                SetTable(t);
                return true;
            }
        error = QCoreApplication::translate("CDatabaseLink",
                                            "The database has no table or view \"%1\".")
                    .arg(table);
    }
    ShowComError(error);
    return false;
}

QStringList CDatabaseLink::TableListEntries(int* selected) const
{
    *selected = -1;
    QString error;
    SqlConnection* c = requireConnection(*this, &error);
    if (!c) {
        ShowComError(error);
        return {};
    }
    const QStringList tables = c->Tables();
    if (tables.isEmpty())
        return tables;
    *selected = 0;
    if (HasTable()) {
        int prefix = -1;
        for (int i = 0; i < tables.size(); ++i) {
            if (tables[i].compare(m_table, Qt::CaseInsensitive) == 0) {
                *selected = i;
                return tables;
            }
            if (prefix < 0 && tables[i].startsWith(m_table, Qt::CaseInsensitive))
                prefix = i;
        }
        if (prefix >= 0)
            *selected = prefix;
    }
    return tables;
}

namespace {

// The table's name as the driver takes it to mean exactly that table: the
// drivers fold an unquoted name to the server's letter case (PostgreSQL's
// lower case), and would read another table's columns or key.
QString exactTableName(const QSqlDatabase& db, const QString& table)
{
    const QSqlDriver* driver = db.driver();
    if (!driver || driver->isIdentifierEscaped(table, QSqlDriver::TableName))
        return table;
    return driver->escapeIdentifier(table, QSqlDriver::TableName);
}

// A field name as the table spells it (a label's key may differ in letter
// case from a server's column, and a quoted name must match it exactly);
// the name itself when the table has no such column or cannot be read.
QString tableSpelling(const QSqlDatabase& db, const QString& table, const QString& field)
{
    const QSqlRecord record = db.record(exactTableName(db, table));
    QString spelled = field;
    for (int i = record.count() - 1; i >= 0; --i) {
        const QString name = record.fieldName(i);
        if (name == field)
            return field;
        if (name.compare(field, Qt::CaseInsensitive) == 0)
            spelled = name;
    }
    return spelled;
}

} // namespace

QString CDatabaseLink::GetKeyField() const
{
    const SqlConnection* c = SqlConnectionOf(*this);
    if (!KeyField.isEmpty())
        return c && HasTable() ? tableSpelling(c->Database(), m_table, KeyField) : KeyField;
    if (!c || !HasTable())
        return {};
    const QSqlDatabase db = c->Database();
    const QSqlIndex index = db.primaryIndex(exactTableName(db, m_table));
    return index.isEmpty() ? QString() : index.fieldName(0);
}

QString CDatabaseLink::GetDefaultStatement() const
{
    if (KeyField.isEmpty())
        return CustomView.isEmpty() && HasTable()
                   ? QStringLiteral("SELECT * FROM %1").arg(QuoteName(m_table))
                   : CustomView;
    // The key as the table spells it, so that its quoted name finds the column.
    const QString key = GetKeyField();
    if (!CustomView.isEmpty())
        return QStringLiteral("%1 ORDER BY %2 ASC")
            .arg(trimRight(CustomView, QStringLiteral(";")), QuoteName(key));
    if (!HasTable())
        return {};
    return QStringLiteral("SELECT * FROM %1 WHERE %2 IS NOT NULL ORDER BY %2 ASC")
        .arg(QuoteName(m_table), QuoteName(key));
}

void CDatabaseLink::SplitStatement(const QString& text, QString& source, QString& sort) const
{
    source.clear();
    sort.clear();
    const QString order = QStringLiteral("ORDER BY");
    qsizetype orderEnd = -1;
    const qsizetype s = FindSqlKeyword(text, SqlFormat, QStringLiteral("SELECT"));
    const qsizetype w = FindSqlKeyword(text, SqlFormat, QStringLiteral("WHERE"));
    const qsizetype o = FindSqlKeyword(text, SqlFormat, order, &orderEnd);
    if (!HasTable()) {
        if (o < 0) {
            source = text;
            return;
        }
        sort = trimRight(text.mid(orderEnd), QStringLiteral(";")).trimmed();
        source = trimRight(text.left(o));
        return;
    }
    const qsizetype L = text.size();
    // Source: from SELECT to the first of WHERE and ORDER BY.
    if (s < 0) {
        source = QStringLiteral("SELECT * FROM %1").arg(QuoteName(m_table));
    } else {
        qsizetype e = L;
        if (o >= 0 && o < e)
            e = o;
        if (w >= 0 && w < e)
            e = w;
        source = trimRight(text.mid(s, e - s));
    }
    // The condition: from WHERE, or the whole text when it is a bare one.
    qsizetype from = w;
    if (w < 0 && s < 0 && o != 0) {
        source += QStringLiteral(" WHERE");
        from = 0;
    }
    if (from >= 0) {
        qsizetype e = L;
        if (o >= 0 && o > from)
            e = o;
        source += QLatin1Char(' ') + trimRight(text.mid(from, e - from), QStringLiteral(";"));
    }
    // The sort: what follows ORDER BY up to a later SELECT or WHERE.
    if (o >= 0) {
        qsizetype e = L;
        if (s > o)
            e = s;
        if (w > o && w < e)
            e = w;
        sort = trimRight(text.mid(orderEnd, e - orderEnd), QStringLiteral(";"));
    }
}

bool RerunRecordSet(CDatabaseLink& link, QString* error)
{
    SqlConnection* c = SqlConnectionOf(link);
    if (!c || !c->Records)
        return true;
    RecordSet rs = *c->Records;
    if (!inLinkFormat(link, &rs, error)) {
        c->Records.reset();
        return false;
    }
    const qint64 rowid =
        rs.HasCurrent() && rs.current < rs.rowids.size() ? rs.rowids.at(rs.current) : 0;
    const int current = rs.current;
    if (!runRecordSet(link, *c, &rs, error)) {
        c->Records.reset();
        return false;
    }
    rs.current = std::min(current, std::max(int(rs.rows.size()) - 1, 0));
    if (rowid) {
        const int row = int(rs.rowids.indexOf(rowid));
        if (row >= 0)
            rs.current = row;
    }
    *c->Records = std::move(rs);
    return true;
}

bool CDatabaseLink::HasRecordset() const
{
    const SqlConnection* c = SqlConnectionOf(*this);
    return c && c->Records;
}

void CDatabaseLink::CloseRecordset()
{
    if (SqlConnection* c = SqlConnectionOf(*this))
        c->Records.reset();
}

int CDatabaseLink::Requery(const QString& statement)
{
    return requeryRows(statement, -1);
}

int CDatabaseLink::requeryRows(const QString& statement, qsizetype rowLimit)
{
    platform::WaitCursor wait;
    QString error;
    SqlConnection* c = requireConnection(*this, &error);
    if (!c) {
        ShowComError(error);
        return 0;
    }
    QString source, sort;
    if (!statement.isEmpty())
        SplitStatement(statement, source, sort);
    else if (!CustomView.isEmpty())
        SplitStatement(CustomView, source, sort);
    else {
        // The default's own ORDER BY is the key field's, which the steps
        // below give; an open record set's sort stays before it.
        SplitStatement(GetDefaultStatement(), source, sort);
        sort.clear();
    }
    if (source.isEmpty() || (!HasTable() && CustomView.isEmpty())) {
        ShowComError(QCoreApplication::translate(
            "CDatabaseLink", "The database link has neither a table nor a view."));
        return 0;
    }
    // The open record set's sort stays, in the link's characters.
    if (sort.trimmed().isEmpty() && c->Records) {
        if (!RewriteSqlFormat(c->Records->sort, c->Records->format, SqlFormat, &sort, &error)) {
            c->Records.reset();
            ShowComError(error);
            return 0;
        }
    }
    if (sort.trimmed().isEmpty()) {
        // A link without a key takes the table's primary key; the key is sorted on as the table
        // spells it, while the link keeps it as it was stored.
        if (KeyField.isEmpty())
            KeyField = GetKeyField();
        if (const QString key = GetKeyField(); !key.isEmpty())
            sort = QuoteName(key) + QStringLiteral(" ASC");
    }
    auto rs = std::make_unique<RecordSet>();
    rs->source = source;
    rs->sort = sort.trimmed();
    rs->format = SqlFormat;
    if (!runRecordSet(*this, *c, rs.get(), &error, rowLimit)) {
        c->Records.reset();
        // A load the user cancelled says so once, as it ends.
        if (!Wait || !Wait->Cancelled())
            ShowComError(error);
        return 0;
    }
    c->Records = std::move(rs);
    return int(c->Records->rows.size());
}

QString CDatabaseLink::GetStatement(bool includeFilter, bool /*withSort*/) const
{
    const SqlConnection* c = SqlConnectionOf(*this);
    if (!c || !c->Records)
        return {};
    RecordSet rs = *c->Records;
    rs.sort.clear();
    rs.rows.clear();
    if (!includeFilter)
        rs.filter.clear();
    if (!inLinkFormat(*this, &rs, nullptr))
        return {};
    rs.source = trimRight(rs.source, QStringLiteral(";"));
    return fullStatement(*this, rs);
}

int CDatabaseLink::SetFilter(const QString& condition)
{
    platform::WaitCursor wait;
    QString error;
    SqlConnection* c = requireConnection(*this, &error);
    if (c && !c->Records && Requery() == 0 && !c->Records)
        return 0;
    if (c) {
        RecordSet rs = *c->Records;
        // The old filter goes; the new one is in the link's characters.
        rs.filter.clear();
        if (inLinkFormat(*this, &rs, &error)) {
            rs.filter = condition.trimmed();
            if (runRecordSet(*this, *c, &rs, &error)) {
                *c->Records = std::move(rs);
                return int(c->Records->rows.size());
            }
        }
        c->Records.reset();
    }
    ShowComError(error);
    return 0;
}

QString CDatabaseLink::GetFilter() const
{
    const SqlConnection* c = SqlConnectionOf(*this);
    return c && c->Records ? c->Records->filter : QString();
}

int CDatabaseLink::RemoveFilter()
{
    if (SqlConnection* c = SqlConnectionOf(*this); c && c->Records)
        c->Records->filter.clear();
    return Requery(GetDefaultStatement());
}

bool CDatabaseLink::SortBy(const QString& field)
{
    platform::WaitCursor wait;
    QString error;
    SqlConnection* c = requireConnection(*this, &error);
    if (c && !c->Records && Requery() == 0 && !c->Records)
        return false;
    if (c && !c->Records->fields.contains(field, Qt::CaseInsensitive)) {
        error = QCoreApplication::translate("CDatabaseLink", "The records have no field \"%1\".")
                    .arg(field);
    } else if (c) {
        RecordSet rs = *c->Records;
        rs.sort.clear();
        if (inLinkFormat(*this, &rs, &error)) {
            rs.sort = QuoteName(field) + QStringLiteral(" ASC");
            if (runRecordSet(*this, *c, &rs, &error)) {
                *c->Records = std::move(rs);
                return true;
            }
        }
    }
    ShowComError(error);
    return false;
}

QString CDatabaseLink::GetSort() const
{
    const SqlConnection* c = SqlConnectionOf(*this);
    return c && c->Records ? c->Records->sort : QString();
}

int CDatabaseLink::RecordCount() const
{
    const SqlConnection* c = SqlConnectionOf(*this);
    return c && c->Records ? int(c->Records->rows.size()) : 0;
}

qint64 CDatabaseLink::RowsRead() const
{
    const SqlConnection* c = SqlConnectionOf(*this);
    return c ? c->RowsRead : 0;
}

QStringList CDatabaseLink::FieldNames() const
{
    const SqlConnection* c = SqlConnectionOf(*this);
    return c && c->Records ? c->Records->fields : QStringList();
}

QVariantList CDatabaseLink::RowValues(int row) const
{
    const SqlConnection* c = SqlConnectionOf(*this);
    if (!c || !c->Records || row < 0 || row >= c->Records->rows.size())
        return {};
    return c->Records->rows.at(row);
}

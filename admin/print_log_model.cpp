/*
 * Reads the print log from SQLite into memory as a table model, and sorts, deletes from and
 * compacts it. Open registers a named connection and loads the rows; SortBy and DeleteRows then go
 * through ReadRows, which replaces the row vector inside a model reset. Row numbers therefore hold
 * only until the next read, while rowids still point to the same records. Compact is static and
 * uses a connection of its own, so it needs no open model.
 */
#include "print_log_model.h"

#include "platform/database_file.h"
#include "platform/print_log_table.h"
#include "platform/shared_log_file.h"

#include <QAtomicInteger>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlQuery>

#include <sqlite3.h>

#include <optional>

namespace table = platform::PrintLogTable;

namespace {

QString newConnectionName()
{
    // One counter serves the models and Compact, so no two connections in the process get the same
    // name; addDatabase would replace a connection whose name is already taken. Relaxed order is
    // enough because only uniqueness matters.
    static QAtomicInteger<quint64> counter;
    return QStringLiteral("gatrix-printlog-%1").arg(counter.fetchAndAddRelaxed(1));
}

// Errors then carry SQLite's extended result codes (5 becomes 261 for a
// database busy in recovery, and so on), which the error box shows.
void useExtendedCodes(const QSqlDatabase& db)
{
    const QVariant handle = db.driver()->handle();
    // The handle's type depends on the driver, so its type name is compared before the cast.
    if (handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0)
        if (sqlite3* connection = *static_cast<sqlite3* const*>(handle.constData()))
            sqlite3_extended_result_codes(connection, 1);
}

// Opens db on the log at path: the one the system store names (shared) only as itself, never
// through a link (SharedLogFile). False with *error set when it cannot be opened, or with
// *missing set and no error when there is no log.
bool openLog(QSqlDatabase& db, const QString& path, bool shared, QSqlError* error, bool* missing)
{
    *missing = false;
    // An empty text lets the opening below go ahead; a reason left by the first check skips it and
    // falls through to the error.
    QString why;
    std::optional<platform::SharedLogFile> file;
    if (shared) {
        file.emplace(path);
        if (!file->checkBefore(&why, missing)) {
            if (*missing)
                return false;
        } else {
            // Whatever the passed check may have written must not block the opening, which tests
            // for an empty text.
            why.clear();
        }
    } else if (!QFileInfo(path).isFile()) {
        *missing = true;
        return false;
    }
    // Only the log itself, never a file reached through its name or a pipe beside it.
    if (why.isEmpty() && platform::OpenDatabaseFile(db, path, false, db.connectOptions(), &why)) {
        // The shared log is checked a second time once it is open, because the path could come to
        // name another file between the first check and the opening.
        if (!file || file->checkAfter(table::OpenedFile(db), &why))
            return true;
        db.close();
    }
    if (error)
        *error = QSqlError(
            QString(),
            QCoreApplication::translate("CPrintLogModel", "The print log %1 cannot be opened: %2.")
                .arg(QDir::toNativeSeparators(path), why),
            QSqlError::ConnectionError);
    return false;
}

QString quoted(const QString& identifier)
{
    // Inside a quoted SQL identifier a double quote is written twice: a"b becomes "a""b".
    QString name = identifier;
    name.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + name + QLatin1Char('"');
}

} // namespace

CPrintLogModel::CPrintLogModel(QObject* parent)
    : QAbstractTableModel(parent), m_connection(newConnectionName())
{
}

CPrintLogModel::~CPrintLogModel()
{
    Close();
}

bool CPrintLogModel::Open(const QString& path, QSqlError* error, bool shared)
{
    // The connection name stays the same for the model's whole life, so an earlier connection has
    // to go before addDatabase uses the name again.
    Close();
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QSQLITE")))
        return false;
    // The handle lives only in the block below, because Qt wants no copy of a connection left when
    // removeDatabase drops it.
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
        db.setDatabaseName(path);
        db.setConnectOptions(table::BusyTimeoutOption());
        bool missing = false;
        ok = openLog(db, path, shared, error, &missing);
        if (ok)
            useExtendedCodes(db);
    }
    if (!ok) {
        QSqlDatabase::removeDatabase(m_connection);
        return false;
    }
    // Set before reading, since ReadRows refuses a closed model. If that read fails, Open returns
    // false with the connection still open, and the caller has to call Close.
    m_open = true;
    m_sortColumn = table::Time;
    return ReadRows(error);
}

void CPrintLogModel::Close()
{
    // The reset is signalled while m_open is still true, and not at all when there were no rows. A
    // listener that depends on IsOpen must therefore look again after Close has returned.
    if (!m_rows.empty()) {
        beginResetModel();
        m_rows.clear();
        endResetModel();
    }
    if (QSqlDatabase::contains(m_connection)) {
        // The false keeps database() from opening the connection just to hand it out.
        QSqlDatabase::database(m_connection, false).close();
        QSqlDatabase::removeDatabase(m_connection);
    }
    m_open = false;
}

QString CPrintLogModel::OrderBy(int column)
{
    // With T as the time column, a text column C gives "C" COLLATE NOCASE ASC, "T" DESC, rowid
    // DESC. The rowid settles equal times, so the order is the same at each reading. A column out
    // of range falls back to the time order.
    const QString time = quoted(table::kColumns.at(table::Time)) + QStringLiteral(" DESC");
    if (column < 0 || column >= table::ColumnCount || column == table::Time)
        return time + QStringLiteral(", rowid DESC");
    QString key = quoted(table::kColumns.at(column));
    if (table::IsTextColumn(column))
        key += QStringLiteral(" COLLATE NOCASE");
    return key + QStringLiteral(" ASC, ") + time + QStringLiteral(", rowid DESC");
}

bool CPrintLogModel::ReadRows(QSqlError* error)
{
    if (!m_open)
        return false;
    QStringList columns;
    for (const QString& name : table::kColumns)
        columns << quoted(name);
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    q.setForwardOnly(true);
    // The rowid comes first in the result, so table column c is read from value c + 1.
    const bool ok = q.exec(
        QStringLiteral("SELECT rowid, %1 FROM %2 ORDER BY %3")
            .arg(columns.join(QStringLiteral(", ")), quoted(table::kTable), OrderBy(m_sortColumn)));
    // The reset also runs when the query failed: the model is then left empty instead of showing
    // rows from an earlier reading.
    beginResetModel();
    m_rows.clear();
    while (ok && q.next()) {
        Row row;
        row.rowid = q.value(0).toLongLong();
        for (int c = 0; c < table::ColumnCount; ++c)
            row.fields[c] = q.value(c + 1);
        m_rows.push_back(std::move(row));
    }
    endResetModel();
    if (!ok && error)
        *error = q.lastError();
    return ok;
}

bool CPrintLogModel::SortBy(int column, QSqlError* error)
{
    if (column < 0 || column >= table::ColumnCount)
        return false;
    // The column is kept even when the read fails, and later reads, such as the one after a
    // deletion, use it again.
    m_sortColumn = column;
    return ReadRows(error);
}

bool CPrintLogModel::DeleteRows(const QList<qint64>& rowids, QSqlError* error)
{
    if (!m_open)
        return false;
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    bool ok = db.transaction();
    // Matters only if the transaction did not start; a later step that fails puts its own error
    // here.
    QSqlError failure = db.lastError();
    if (ok) {
        QSqlQuery q(db);
        // Prepared once and run for each rowid, with addBindValue filling the single placeholder
        // anew after every exec. The first failure ends the loop. A rowid that is no longer in the
        // table deletes nothing and is no error.
        ok = q.prepare(QStringLiteral("DELETE FROM %1 WHERE rowid = ?").arg(quoted(table::kTable)));
        for (int i = 0; ok && i < rowids.size(); ++i) {
            q.addBindValue(rowids.at(i));
            ok = q.exec();
        }
        if (!ok)
            failure = q.lastError();
        if (ok && !db.commit()) {
            ok = false;
            failure = db.lastError();
        }
        if (!ok)
            db.rollback();
    }
    if (!ok && error)
        *error = failure;
    // The rows are read again whether or not the deletion worked, so the model follows the table.
    // A read error is reported only if the deletion succeeded; otherwise the deletion's error
    // stands.
    QSqlError readError;
    const bool read = ReadRows(&readError);
    if (ok && !read) {
        ok = false;
        if (error)
            *error = readError;
    }
    return ok;
}

QVariant CPrintLogModel::Field(int row, int column) const
{
    // Out of range gives an invalid QVariant, which counts as null and so becomes "" in FieldText.
    if (row < 0 || row >= int(m_rows.size()) || column < 0 || column >= table::ColumnCount)
        return {};
    return m_rows.at(size_t(row)).fields[column];
}

QString CPrintLogModel::FieldText(int column, const QVariant& value)
{
    if (value.isNull())
        return QString();
    if (column == table::Time) {
        const QString text = value.toString();
        if (text.isEmpty())
            return QString();
        // The log's own format is tried first, then ISO 8601, before the text is given up as no
        // date.
        QDateTime time = QDateTime::fromString(text, table::kTimeFormat);
        if (!time.isValid())
            time = QDateTime::fromString(text, Qt::ISODate);
        if (!time.isValid())
            return tr("Invalid DateTime");
        return QLocale().toString(time, QLocale::ShortFormat);
    }
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Short:
        return QString::number(value.toLongLong());
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::UShort:
    case QMetaType::UChar:
        return QString::number(value.toULongLong());
    case QMetaType::Double:
    case QMetaType::Float: {
        // "%f" writes six decimals: 2.5 gives "2.500000" and is cut to "2.5", while 3 gives
        // "3.000000", then "3." and at last "3". The test for a point leaves texts such as "inf"
        // alone.
        QString text = QString::asprintf("%f", value.toDouble());
        if (text.contains(QLatin1Char('.'))) {
            while (text.endsWith(QLatin1Char('0')))
                text.chop(1);
            if (text.endsWith(QLatin1Char('.')))
                text.chop(1);
        }
        return text;
    }
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    case QMetaType::QString:
        return value.toString();
    // Other types, such as the byte array of a blob, end here.
    default:
        return QStringLiteral("VT_UNSUPPORTED");
    }
}

bool CPrintLogModel::Compact(const QString& path, int busyTimeoutMs, QSqlError* error, bool shared)
{
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QSQLITE")))
        return true; // nothing can be done without the driver; the log stays
    // A name of its own keeps this connection apart from that of an open model.
    const QString connection = newConnectionName();
    bool ok = false;
    bool missing = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(path);
        db.setConnectOptions(table::BusyTimeoutOption(busyTimeoutMs));
        if (openLog(db, path, shared, error, &missing)) {
            useExtendedCodes(db);
            // VACUUM rebuilds the file in one transaction: it completes or
            // leaves the log as it was.
            QSqlQuery q(db);
            ok = q.exec(QStringLiteral("VACUUM"));
            if (!ok && error)
                *error = q.lastError();
            if (ok) {
                // In WAL mode the rebuilt pages may still be in the log beside the database.
                // PASSIVE moves what it can without waiting for readers or writers, and its
                // outcome does not change the result, as the VACUUM is already complete.
                QSqlQuery checkpoint(db);
                checkpoint.exec(QStringLiteral("PRAGMA wal_checkpoint(PASSIVE)"));
            }
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(connection);
    return ok || missing; // no file: nothing to compact, nothing created
}

int CPrintLogModel::rowCount(const QModelIndex& parent) const
{
    // The table is flat, so a valid parent has no rows, as Qt expects of table models.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int CPrintLogModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : table::ColumnCount;
}

QVariant CPrintLogModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    if (role == Qt::DisplayRole)
        return FieldText(index.column(), Field(index.row(), index.column()));
    // The printout centres the same two columns, so a change here belongs in
    // CPrintLogPage::PrintTo too.
    if (role == Qt::TextAlignmentRole &&
        (index.column() == table::Quantity || index.column() == table::Copies))
        return int(Qt::AlignCenter);
    return {};
}

QVariant CPrintLogModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role == Qt::DisplayRole && orientation == Qt::Horizontal && section >= 0 &&
        section < table::ColumnCount)
        return table::kColumns.at(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

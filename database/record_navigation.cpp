// Moving through the link's record set: first, last, next and previous,
// positions and bookmarks, searching by value, adding and deleting a data
// store's record, and the navigator's window of records.
#include "database_link.h"

#include "database_dialogs.h"
#include "source_reader.h"
#include "sql_connection.h"
#include "sql_statement.h"
#include "statement_limit.h"

#include <QCoreApplication>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>

// Takes over the rows of a fresh read and numbers their bookmarks from 1, so three rows get 1, 2,
// 3 and the next record added gets 4. Bookmark 0 is never given out, which lets added use 0 for no
// unsaved record. The rowids are emptied as well, so they have to be filled after this call, not
// before.
void RecordSet::Reset(RecordRows newRows)
{
    rows = std::move(newRows);
    bookmarks.resize(rows.size());
    for (qsizetype i = 0; i < rows.size(); ++i)
        bookmarks[i] = i + 1;
    nextBookmark = rows.size() + 1;
    current = 0;
    added = 0;
    rowids.clear();
    rowidName.clear();
}

// Binary search, which relies on the bookmarks staying in ascending order: new ones are appended
// with the highest number yet, and a deletion leaves the order of the rest alone. After the second
// of three records is deleted the list is 1, 3, so bookmark 3 gives row 1 and bookmark 2 gives -1.
int RecordSet::RowOfBookmark(qint64 bookmark) const
{
    const auto it = std::lower_bound(bookmarks.cbegin(), bookmarks.cend(), bookmark);
    return it != bookmarks.cend() && *it == bookmark ? int(it - bookmarks.cbegin()) : -1;
}

// The first field whose name matches without regard to case wins; -1 when there is none.
int RecordSet::FieldIndex(const QString& name) const
{
    for (int i = 0; i < fields.size(); ++i)
        if (fields.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

namespace {

// The open record set; without one the error is shown.
RecordSet* records(const CDatabaseLink& link)
{
    SqlConnection* c = SqlConnectionOf(link);
    if (c && c->Records)
        return c->Records.get();
    ShowComError(QCoreApplication::translate("CDatabaseLink", "The record set is not open."));
    return nullptr;
}

// The quiet counterpart of records(): no message when nothing is open, for queries where a closed
// record set is an ordinary answer.
const RecordSet* openRecords(const CDatabaseLink& link)
{
    const SqlConnection* c = SqlConnectionOf(link);
    return c && c->Records ? c->Records.get() : nullptr;
}

} // namespace

bool CDatabaseLink::MoveFirst()
{
    RecordSet* rs = records(*this);
    if (!rs || rs->rows.isEmpty())
        return false;
    rs->current = 0;
    return true;
}

bool CDatabaseLink::MoveLast()
{
    RecordSet* rs = records(*this);
    if (!rs || rs->rows.isEmpty())
        return false;
    rs->current = int(rs->rows.size()) - 1;
    return true;
}

// At the last record the position stays there and the result is false. Loops such as Print All's
// rely on that false to end.
bool CDatabaseLink::MoveNext()
{
    RecordSet* rs = records(*this);
    if (!rs || rs->rows.isEmpty())
        return false;
    if (rs->current + 1 >= rs->rows.size()) {
        rs->current = int(rs->rows.size()) - 1;
        return false;
    }
    ++rs->current;
    return true;
}

// The mirror of MoveNext: on the first record it stays there and gives false.
bool CDatabaseLink::MovePrevious()
{
    RecordSet* rs = records(*this);
    if (!rs || rs->rows.isEmpty())
        return false;
    if (rs->current <= 0 || rs->current > rs->rows.size()) {
        rs->current = 0;
        return false;
    }
    --rs->current;
    return true;
}

int CDatabaseLink::GetRecordCount()
{
    const RecordSet* rs = records(*this);
    return rs ? int(rs->rows.size()) : 0;
}

// Positions count from 1 while current counts from 0, hence the + 1. Without a current record the
// result is -1, so callers that display it must map that value themselves.
int CDatabaseLink::GetPosition() const
{
    const RecordSet* rs = openRecords(*this);
    return rs && rs->HasCurrent() ? rs->current + 1 : -1;
}

// Takes the same 1-based position that GetPosition gives. A position out of range is reported and
// leaves the current record as it was.
bool CDatabaseLink::MoveTo(int position)
{
    RecordSet* rs = records(*this);
    if (!rs)
        return false;
    if (position < 1 || position > rs->rows.size()) {
        ShowComError(
            QCoreApplication::translate("CDatabaseLink", "There is no record at position %1 of %2.")
                .arg(position)
                .arg(rs->rows.size()));
        return false;
    }
    rs->current = position - 1;
    return true;
}

// The bookmark keeps naming the same record when others are added or deleted, which a position
// does not. It holds until the record set is reset and numbered anew; without a current record the
// result is an invalid QVariant.
QVariant CDatabaseLink::GetBookmark() const
{
    const RecordSet* rs = openRecords(*this);
    if (!rs || !rs->HasCurrent())
        return {};
    return QVariant::fromValue(rs->bookmarks.at(rs->current));
}

bool CDatabaseLink::MoveToBookmark(const QVariant& bookmark)
{
    RecordSet* rs = records(*this);
    if (!rs)
        return false;
    bool ok = false;
    // An invalid QVariant, as GetBookmark returns without a current record, does not convert, so
    // it takes the same error path as a bookmark whose record is gone.
    const qint64 mark = bookmark.toLongLong(&ok);
    const int row = ok ? rs->RowOfBookmark(mark) : -1;
    if (row < 0) {
        ShowComError(QCoreApplication::translate(
            "CDatabaseLink", "The bookmark names no record of the record set."));
        return false;
    }
    rs->current = row;
    return true;
}

// Appends an empty record and makes it current. With rowids and a writer the row is inserted into
// the table first, so a failed insert leaves the record set unchanged; otherwise the record exists
// in memory only and its bookmark is kept in added.
bool CDatabaseLink::AddNewRecord()
{
    RecordSet* rs = records(*this);
    if (!rs)
        return false;
    if (LinkType != LINK_DATA_STORE) {
        ShowComError(QCoreApplication::translate(
            "CDatabaseLink", "The records of a data source cannot be changed."));
        return false;
    }
    // A store read with its rowids gets the record at once, empty; values
    // are then written into it by its rowid.
    SqlConnection* c = SqlConnectionOf(*this);
    const bool stored = !rs->rowidName.isEmpty() && c && c->HasWriter();
    qint64 rowid = 0;
    if (stored) {
        QSqlQuery q(c->Writer());
        const StatementLimit limit(c->Writer());
        if (!q.exec(QStringLiteral("INSERT INTO %1 DEFAULT VALUES")
                        .arg(QuoteIdentifier(TableName(), QLatin1Char('`'))))) {
            ShowComError(limit.Expired(q.lastError()) ? StatementTimeText() : q.lastError().text());
            return false;
        }
        rowid = q.lastInsertId().toLongLong();
    }
    // One invalid value for each field. Rows and bookmarks must grow together, since both are
    // indexed by current.
    rs->rows.append(QVariantList(rs->fields.size()));
    rs->bookmarks.append(rs->nextBookmark);
    // DeleteRecord tells the two cases apart later: a record named by added is dropped from memory
    // without touching the table.
    if (stored)
        rs->rowids.append(rowid);
    else
        rs->added = rs->nextBookmark;
    ++rs->nextBookmark;
    rs->current = int(rs->rows.size()) - 1;
    return true;
}

// Makes the first record whose field shows the given value current. The comparison is on the
// formatted text and ignores case, so value has to be written the way FormatVariant shows it. When
// nothing matches, the position does not change.
bool CDatabaseLink::FindRecord(const QString& field, const QString& value)
{
    RecordSet* rs = records(*this);
    if (!rs || rs->rows.isEmpty())
        return false;
    const int index = rs->FieldIndex(field);
    if (index < 0) {
        ShowComError(QCoreApplication::translate(
                         "CDatabaseLink",
                         "Item cannot be found in the collection corresponding to the "
                         "requested name or ordinal (\"%1\").")
                         .arg(field));
        return false;
    }
    const FieldTypeInfo type = rs->types.value(index);
    const auto matches = [&](int row) {
        return FormatVariant(rs->rows.value(row, index), type)
                   .compare(value, Qt::CaseInsensitive) == 0;
    };
    // The current record is tried first, so among several records with the same value the search
    // does not jump away from the one already shown.
    if (rs->HasCurrent() && matches(rs->current))
        return true;
    for (int row = 0; row < rs->rows.size(); ++row)
        if (matches(row)) {
            rs->current = row;
            return true;
        }
    return false;
}

bool CDatabaseLink::FindRecordByKey(const QString& value)
{
    const RecordSet* rs = records(*this);
    if (!rs || rs->rows.isEmpty())
        return false;
    // The key field is looked up again for each search and kept in KeyField; without one there is
    // nothing to search by.
    KeyField = GetKeyField();
    if (KeyField.isEmpty())
        return false;
    return FindRecord(KeyField, value);
}

namespace {

// Deletes one row equal to values from the store's table; false with the
// reason. The row is found by its values (SQLite's IS matches NULL too).
bool deleteStoredRow(SqlConnection& c, const QString& table, const QStringList& fields,
                     const QVariantList& values, QString* error)
{
    QSqlDatabase db = c.Database();
    // The statement below depends on SQLite: its rowid, and IS comparing with a bound value.
    if (db.driverName() != QLatin1String("QSQLITE")) {
        *error = QCoreApplication::translate("CDatabaseLink",
                                             "Records can be deleted from data stores only.");
        return false;
    }
    // One condition for each field, in field order; the values are bound in that same order
    // further down, so both lists must correspond.
    QStringList conditions;
    for (const QString& f : fields)
        conditions << QuoteSqliteName(f) + QStringLiteral(" IS ?");
    const QString quoted = QuoteSqliteName(table);
    QSqlQuery q(db);
    // The inner SELECT with LIMIT 1 picks a single rowid, so of several identical rows just one is
    // deleted. Both texts are passed in one arg call, which replaces the markers in a single pass:
    // a percent marker inside a name is not expanded again.
    if (!q.prepare(QStringLiteral("DELETE FROM %1 WHERE rowid = (SELECT rowid FROM %1 WHERE %2 "
                                  "LIMIT 1)")
                       .arg(quoted, conditions.join(QStringLiteral(" AND "))))) {
        *error = q.lastError().text();
        return false;
    }
    for (const QVariant& v : values)
        q.addBindValue(v);
    if (!q.exec()) {
        *error = q.lastError().text();
        return false;
    }
    // No row is affected when the stored values have changed since they were read, because then no
    // row equals them any more.
    if (q.numRowsAffected() != 1) {
        *error = QCoreApplication::translate("CDatabaseLink",
                                             "The record is no longer in the data store.");
        return false;
    }
    return true;
}

// Deletes the row of a data store's table by its rowid, on the store's
// read-write connection.
bool deleteRowid(SqlConnection& c, const QString& table, const RecordSet& rs, QString* error)
{
    QSqlQuery q(c.Writer());
    if (!q.prepare(QStringLiteral("DELETE FROM %1 WHERE %2 = ?")
                       .arg(QuoteIdentifier(table, QLatin1Char('`')), rs.rowidName))) {
        *error = q.lastError().text();
        return false;
    }
    // The current row needs an entry in rowids; DeleteRecord checks this before it calls.
    q.addBindValue(rs.rowids.at(rs.current));
    const StatementLimit limit(c.Writer());
    if (!q.exec()) {
        *error = limit.Expired(q.lastError()) ? StatementTimeText() : q.lastError().text();
        return false;
    }
    if (q.numRowsAffected() != 1) {
        *error = QCoreApplication::translate("CDatabaseLink",
                                             "The record is no longer in the data store.");
        return false;
    }
    return true;
}

} // namespace

// Deletes the current record from the store's table first and from memory only once that
// succeeded, so after a failure the record set still shows the record. A record that was added but
// never inserted is only removed from memory.
bool CDatabaseLink::DeleteRecord()
{
    RecordSet* rs = records(*this);
    if (!rs || rs->rows.isEmpty() || !rs->HasCurrent())
        return false;
    QString error;
    const qint64 mark = rs->bookmarks.at(rs->current);
    bool ok = true;
    if (LinkType != LINK_DATA_STORE) {
        error = QCoreApplication::translate("CDatabaseLink",
                                            "The records of a data source cannot be changed.");
        ok = false;
    } else if (mark != rs->added) {
        // Only the table's own columns identify its row.
        SqlConnection* c = SqlConnectionOf(*this);
        if (!HasTable() || !CustomView.isEmpty()) {
            error = QCoreApplication::translate("CDatabaseLink", "The data store has no table.");
            ok = false;
        } else if (!rs->rowidName.isEmpty() && rs->current < rs->rowids.size() && c->HasWriter()) {
            // The rowid names the row exactly, even among identical ones, and does not depend on
            // the values read earlier.
            ok = deleteRowid(*c, TableName(), *rs, &error);
        } else {
            // Without a rowid or a writer the row is found by comparing all its values.
            ok = deleteStoredRow(*c, TableName(), rs->fields, rs->rows.at(rs->current), &error);
        }
    }
    if (!ok) {
        ShowComError(error);
        return false;
    }
    if (mark == rs->added)
        rs->added = 0;
    // Rows, bookmarks and rowids lose the same index to stay aligned; rowids may be shorter, hence
    // its own check. With five records, deleting row 2 leaves current at 2, deleting row 4 moves
    // it to 3, and deleting the only record leaves 0.
    const int row = rs->current;
    rs->rows.removeAt(row);
    rs->bookmarks.removeAt(row);
    if (row < rs->rowids.size())
        rs->rowids.removeAt(row);
    // The successor slides into the row; after the last the one before it.
    rs->current = std::min(row, std::max(int(rs->rows.size()) - 1, 0));
    return true;
}

// Lists the field's formatted values around the current record, with the 1-based position of each
// so that a choice can be turned into a move. Up to window + 1 records are listed; note is filled
// only when some are left out.
CDatabaseLink::RecordComboWindow CDatabaseLink::RecordComboEntries(const QString& field, int window)
{
    RecordComboWindow out;
    const RecordSet* rs = openRecords(*this);
    if (!rs || rs->rows.isEmpty() || window < 0)
        return out;
    const int index = rs->FieldIndex(field);
    if (index < 0) {
        ShowComError(QCoreApplication::translate(
                         "CDatabaseLink",
                         "Item cannot be found in the collection corresponding to the "
                         "requested name or ordinal (\"%1\").")
                         .arg(field));
        return out;
    }
    const int count = int(rs->rows.size());
    // Without a current record the window is placed as if the first one were current.
    const int pos = rs->HasCurrent() ? rs->current + 1 : 1;
    // start + window may pass the range of int for a large window.
    int start = std::max(pos - window / 2, 1);
    // Near the end the window is pushed back to stay full. With 100 records and a window of 10,
    // position 50 lists 45 to 55, and position 98 would start at 93 but starts at 90 and ends at
    // 100.
    if (qint64(start) + window > count)
        start = std::max(count - window, 1);
    const int last = int(std::min(qint64(start) + window, qint64(count)));
    for (int p = start; p <= last; ++p) {
        // Positions count from 1, rows from 0.
        out.values.append(FormatVariant(rs->rows.value(p - 1, index), rs->types.value(index)));
        out.positions.append(p);
    }
    if (out.values.size() < count)
        out.note = QCoreApplication::translate("CDatabaseLink",
                                               "Only %1 of %2 records listed, use Database View.")
                       .arg(out.values.size())
                       .arg(count);
    return out;
}

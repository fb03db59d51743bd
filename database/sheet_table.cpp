/*
 * Turns the sparse cells of a worksheet into a staged table. StageSheet passes over the cells in
 * stages: it finds the used range, names the columns, collects the kinds of cell in each column to
 * choose its type, and then sends the rows to the sink. The types must be settled before the first
 * row because BeginTable takes them. cellText supplies the text form for names, for the length
 * test and for text columns, so those three agree on how a value reads.
 */
#include "sheet_table.h"

#include "text_source.h"

#include <QSet>

#include <cmath>

SheetCell SheetCell::makeNumber(double v)
{
    SheetCell c;
    c.kind = Number;
    c.number = v;
    return c;
}

SheetCell SheetCell::makeText(const QString& v)
{
    SheetCell c;
    c.kind = Text;
    c.string = v;
    return c;
}

SheetCell SheetCell::makeBoolean(bool v)
{
    SheetCell c;
    c.kind = Boolean;
    c.number = v ? 1 : 0;
    return c;
}

SheetCell SheetCell::makeDate(const QDateTime& v)
{
    SheetCell c;
    c.kind = Date;
    c.date = v;
    return c;
}

QDateTime SerialToDateTime(double serial, bool date1904)
{
    // Serial 2958465 is 31 December 9999 in the 1900 system, so larger ones are refused here. The
    // 1904 origin lies later, which is why the year is checked again below.
    if (!std::isfinite(serial) || serial < 0 || serial >= 2958466)
        return QDateTime();
    double days = std::floor(serial);
    qint64 seconds = std::llround((serial - days) * 86400.0);
    // Rounding can reach a full day: a fraction of 0.999999 gives 86399.9 seconds, rounded to
    // 86400. Without the carry addSecs would wrap to 00:00 of the same day instead of the next.
    if (seconds >= 86400) {
        days += 1;
        seconds -= 86400;
    }
    QDate origin;
    if (date1904)
        origin = QDate(1904, 1, 1);
    else
        // Serial 60 is the 29 February 1900 that the 1900 system counts;
        // before it the origin is a day later.
        origin = days < 60 ? QDate(1899, 12, 31) : QDate(1899, 12, 30);
    const QDate date = origin.addDays(qint64(days));
    if (!date.isValid() || date.year() > 9999)
        return QDateTime();
    return QDateTime(date, QTime(0, 0).addSecs(int(seconds)));
}

namespace {

QString cellText(const SheetCell& c)
{
    switch (c.kind) {
    case SheetCell::Text:
        return c.string;
    case SheetCell::Number:
        // Whole numbers print without an exponent or decimals; the 1e15 bound also keeps the
        // conversion to qint64 in range. Others get 15 significant digits, so 0.1 + 0.2 reads 0.3.
        if (c.number == std::floor(c.number) && std::abs(c.number) < 1e15)
            return QString::number(qint64(c.number));
        return QString::number(c.number, 'g', 15);
    case SheetCell::Boolean:
        return c.number != 0 ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    case SheetCell::Date:
        return StagedDateTime(c.date);
    case SheetCell::Empty:
        break;
    }
    return QString();
}

} // namespace

bool StageSheet(const QString& table, const SheetCells& cells, bool hasNames, StagingSink& sink,
                QString* error)
{
    const auto& rows = cells.rows();
    // An empty sheet still becomes a table, with one text column and no rows, because a table
    // needs at least one column.
    if (rows.empty())
        return sink.BeginTable(
            table, QVector<StagedColumn>{{QStringLiteral("F1"), QStringLiteral("Text")}}, error);
    int firstColumn = kMaxSheetColumns + 1;
    int lastColumn = 0;
    for (const auto& [row, columns] : rows) {
        firstColumn = std::min(firstColumn, columns.begin()->first);
        lastColumn = std::max(lastColumn, columns.rbegin()->first);
    }
    const int firstRow = rows.begin()->first;
    const int lastRow = rows.rbegin()->first;
    const int width = lastColumn - firstColumn + 1;

    QVector<StagedColumn> columns(width);
    QSet<QString> used;
    const auto* header = hasNames ? &rows.begin()->second : nullptr;
    for (int i = 0; i < width; ++i) {
        QString name;
        if (header) {
            const auto it = header->find(firstColumn + i);
            if (it != header->end())
                name = cellText(it->second).trimmed();
        }
        // Names are compared without regard to case. The substitute can itself be taken: with the
        // headers "F2" and an empty cell, the second column would be F2 again and so becomes
        // "F2_".
        if (name.isEmpty() || used.contains(name.toLower()))
            name = QStringLiteral("F%1").arg(i + 1);
        while (used.contains(name.toLower()))
            name += QLatin1Char('_');
        used.insert(name.toLower());
        columns[i].name = name;
    }

    // The kinds each column holds below the names.
    QVector<unsigned> kinds(width, 0);
    QVector<bool> long_(width, false);
    for (const auto& [row, cols] : rows) {
        if (header && row == firstRow)
            continue;
        for (const auto& [col, cell] : cols) {
            const int i = col - firstColumn;
            // One bit per kind, so a column has a single type only if its mask equals exactly one
            // bit. Numbers and dates together match none of the tests below and become text, as
            // does a column without data cells.
            kinds[i] |= 1u << cell.kind;
            if (cellText(cell).size() > 255)
                long_[i] = true;
        }
    }
    for (int i = 0; i < width; ++i) {
        const unsigned k = kinds[i];
        if (k == 1u << SheetCell::Number)
            columns[i].type = QStringLiteral("Double");
        else if (k == 1u << SheetCell::Date)
            columns[i].type = QStringLiteral("DateTime");
        else if (k == 1u << SheetCell::Boolean)
            columns[i].type = QStringLiteral("Bit");
        else
            columns[i].type = long_[i] ? QStringLiteral("Memo") : QStringLiteral("Text");
    }
    if (!sink.BeginTable(table, columns, error))
        return false;

    QVariantList values;
    auto it = rows.begin();
    if (header)
        ++it;
    const int start = header ? firstRow + 1 : firstRow;
    // Walks the row numbers, not the stored rows, so a gap is kept: with cells in rows 3 and 5
    // only, row 4 goes out with all values null while the iterator waits at 5.
    for (int r = start; r <= lastRow; ++r) {
        // Clears the previous row's values; a column without a cell in this row must stay null.
        values.fill(QVariant(), width);
        if (it != rows.end() && it->first == r) {
            for (const auto& [col, cell] : it->second) {
                const int i = col - firstColumn;
                const QString& type = columns[i].type;
                // These types are given only to columns of a single kind, so the number or date
                // member read here is the one that was filled.
                if (type == QLatin1String("Double") || type == QLatin1String("Bit"))
                    values[i] = type == QLatin1String("Bit") ? QVariant(cell.number != 0)
                                                             : QVariant(cell.number);
                else if (type == QLatin1String("DateTime"))
                    values[i] = StagedDateTime(cell.date);
                else
                    values[i] = cellText(cell);
            }
            ++it;
        }
        if (!sink.AddRow(values, error))
            return false;
    }
    return true;
}

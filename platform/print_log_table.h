#pragma once

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>

namespace platform {

// The facts of the print log that the label programs write and the
// administration program reads, deletes from and compacts: an SQLite
// database (at AdminStore::printLogDatabase()) with one table.
//
//   "PrintLog" ("User" VARCHAR(255), "Time" DATETIME, "Template" VARCHAR(255),
//               "Quantity" INTEGER, "Copies" INTEGER, "Printer" VARCHAR(255))
//
// Time is local time as text in kTimeFormat, so it sorts as text. The file
// runs in WAL mode and every connection waits kBusyTimeoutMs for a lock.
namespace PrintLogTable {

inline const QString kTable = QStringLiteral("PrintLog");
inline const QString kTimeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");
constexpr int kBusyTimeoutMs = 10000;
constexpr int kTextWidth = 255; // the text columns' declared width

// Column positions, in table order.
enum Column : int
{
    User = 0,
    Time = 1,
    Template = 2,
    Quantity = 3,
    Copies = 4,
    Printer = 5,
    ColumnCount = 6,
};

// "User", "Time", "Template", "Quantity", "Copies", "Printer".
inline const QStringList kColumns = {QStringLiteral("User"),     QStringLiteral("Time"),
                                     QStringLiteral("Template"), QStringLiteral("Quantity"),
                                     QStringLiteral("Copies"),   QStringLiteral("Printer")};

// True for the columns that hold text (User, Template, Printer).
inline bool IsTextColumn(int column)
{
    return column == User || column == Template || column == Printer;
}

// The statement that creates the table when it is missing.
inline QString CreateStatement()
{
    return QStringLiteral("CREATE TABLE IF NOT EXISTS \"PrintLog\" ("
                          "\"User\" VARCHAR(255), "
                          "\"Time\" DATETIME, "
                          "\"Template\" VARCHAR(255), "
                          "\"Quantity\" INTEGER, "
                          "\"Copies\" INTEGER, "
                          "\"Printer\" VARCHAR(255))");
}

// QSqlDatabase::setConnectOptions() text for a busy timeout.
inline QString BusyTimeoutOption(int ms = kBusyTimeoutMs)
{
    return QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(ms);
}

inline const QString kWalPragma = QStringLiteral("PRAGMA journal_mode=WAL");

// The file an open connection has open, its links resolved, as SQLite names it; empty when it
// cannot say. (Inline: only the programs that link Qt SQL ask.)
inline QString OpenedFile(const QSqlDatabase& db)
{
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("PRAGMA database_list")))
        return {};
    while (q.next())
        if (q.value(1).toString() == QLatin1String("main"))
            return q.value(2).toString();
    return {};
}

} // namespace PrintLogTable
} // namespace platform

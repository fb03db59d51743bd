#pragma once

#include "source_reader.h"

#include <QDateTime>
#include <QString>

#include <map>

inline constexpr int kMaxSheetRows = 1048576;
inline constexpr int kMaxSheetColumns = 16384;

// One cell of a worksheet as the workbook readers find it.
struct SheetCell
{
    enum Kind
    {
        Empty,
        Number,
        Text,
        Boolean,
        Date,
    };
    Kind kind = Empty;
    double number = 0;
    QString string;
    QDateTime date;

    static SheetCell makeNumber(double v);
    static SheetCell makeText(const QString& v);
    static SheetCell makeBoolean(bool v);
    static SheetCell makeDate(const QDateTime& v);
};

// The non-empty cells of a sheet by row and column (both 1-based).
class SheetCells
{
public:
    void set(int row, int column, const SheetCell& cell) { m_rows[row][column] = cell; }
    const std::map<int, std::map<int, SheetCell>>& rows() const { return m_rows; }

private:
    std::map<int, std::map<int, SheetCell>> m_rows;
};

// A spreadsheet serial date (days since the 1900 or 1904 origin, the day's
// fraction the time) as a date and time to the second; invalid outside the
// years 1900 to 9999.
QDateTime SerialToDateTime(double serial, bool date1904);

// Stages the sheet's used range (its first to its last non-empty row and
// column) as a table: names from the first row when hasNames (an empty or
// repeated name becomes F<n>), else F1...Fn. A column's type from its data
// cells: only numbers Double, only dates DateTime, only Booleans Bit,
// anything else Text, Memo when a value is longer than 255 characters.
bool StageSheet(const QString& table, const SheetCells& cells, bool hasNames, StagingSink& sink,
                QString* error);

#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class QDate;
class QFontMetrics;
class QPainter;

// The printed print history: a text table with a three-line heading on
// every page. Layout and pagination are plain functions of the font's
// metrics and the page, so they can be checked without a printer.
struct PrintHistoryLayout
{
    int lineHeight = 1;   // character height + external leading
    int ascent = 0;       // from a line's top to its base line
    int linesPerPage = 1; // printable height / lineHeight
    int pageWidth = 0;
    int gap = 0;       // between columns: 5 mm
    QList<int> widths; // of each column: its name or its widest field text
    QList<int> x;      // left edge of each column

    // The line on which the table's rows start.
    static constexpr int kFirstRowLine = 5;

    // Gap between columns for a printer's horizontal resolution: 5 mm, rounded.
    static int ColumnGap(int dpiX);
    // How many rows each page takes: lines 0-4 hold the heading.
    static QList<int> RowsPerPage(int rows, int linesPerPage);
    // Measures the columns over the names and every row's texts.
    static PrintHistoryLayout Make(const QFontMetrics& metrics, int pageWidth, int pageHeight,
                                   int dpiX, const QStringList& names,
                                   const QList<QStringList>& allRows);
};

// A date as the heading shows it: the C library's "%x" form under the locale
// the program set at start-up.
QString PrintHistoryDate(const QDate& date);

// Paints the rows onto pages: each page gets the heading (centred lines 0-2,
// the column names centred in their columns on line 4), then rows from line 5
// with the columns in `centred` centred. newPage() ends a page and starts the
// next; false stops printing.
bool PaintPrintHistory(QPainter& painter, const PrintHistoryLayout& layout,
                       const QStringList& heading, const QStringList& names,
                       const QList<QStringList>& rows, const QList<int>& centred,
                       const std::function<bool()>& newPage);

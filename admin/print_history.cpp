/*
 * Lays out and paints the print history as a table over as many pages as it needs. Make() measures
 * the text once and fixes line height, column positions and widths; PaintPrintHistory() then draws
 * from these numbers, splitting the rows with RowsPerPage(). The painter's font has to match the
 * metrics given to Make(), and the column names have to be the same, or text and columns no longer
 * fit.
 */
#include "print_history.h"

#include <QDate>
#include <QFontMetrics>
#include <QPainter>

#include <cmath>
#include <ctime>

int PrintHistoryLayout::ColumnGap(int dpiX)
{
    // Adding 0.5 before truncating rounds to the nearest pixel: 96 dpi gives 19.4 and so 19, 600
    // dpi gives 118.6 and so 118.
    return int(std::trunc(dpiX * 0.1968503937007874 + 0.5));
}

QList<int> PrintHistoryLayout::RowsPerPage(int rows, int linesPerPage)
{
    // At least one row per page, or the loop below would never end on a very low page. With room
    // for 10 rows, 25 rows give 10, 10 and 5; no rows give no pages.
    const int perPage = qMax(1, linesPerPage - kFirstRowLine);
    QList<int> pages;
    for (int left = rows; left > 0; left -= perPage)
        pages << qMin(left, perPage);
    return pages;
}

PrintHistoryLayout PrintHistoryLayout::Make(const QFontMetrics& metrics, int pageWidth,
                                            int pageHeight, int dpiX, const QStringList& names,
                                            const QList<QStringList>& allRows)
{
    PrintHistoryLayout layout;
    // Kept at 1 or more because the page height is divided by it; a negative leading is ignored.
    layout.lineHeight = qMax(1, metrics.height() + qMax(0, metrics.leading()));
    layout.ascent = metrics.ascent();
    layout.linesPerPage = qMax(1, pageHeight / layout.lineHeight);
    layout.pageWidth = pageWidth;
    layout.gap = ColumnGap(dpiX);
    for (int c = 0; c < names.size(); ++c) {
        int width = metrics.horizontalAdvance(names.at(c));
        // Measures the rows of all pages, so the columns stay in place from page to page. Cells
        // missing from a short row are passed over.
        for (const QStringList& row : allRows)
            if (c < row.size())
                width = qMax(width, metrics.horizontalAdvance(row.at(c)));
        // Each column starts after the previous one and the gap: widths 40 and 60 with a gap of 19
        // give x = 0 and 59.
        layout.x << (c == 0 ? 0 : layout.x.at(c - 1) + layout.widths.at(c - 1) + layout.gap);
        layout.widths << width;
    }
    return layout;
}

QString PrintHistoryDate(const QDate& date)
{
    std::tm tm{};
    // tm counts years from 1900, and months and days of the year from 0. Qt numbers Sunday 7,
    // which % 7 turns into tm's 0.
    tm.tm_year = date.year() - 1900;
    tm.tm_mon = date.month() - 1;
    tm.tm_mday = date.day();
    tm.tm_wday = date.dayOfWeek() % 7;
    tm.tm_yday = date.dayOfYear() - 1;
    char text[256];
    const size_t size = std::strftime(text, sizeof text, "%x", &tm);
    return QString::fromLocal8Bit(text, qsizetype(size));
}

bool PaintPrintHistory(QPainter& painter, const PrintHistoryLayout& layout,
                       const QStringList& heading, const QStringList& names,
                       const QList<QStringList>& rows, const QList<int>& centred,
                       const std::function<bool()>& newPage)
{
    const QFontMetrics metrics = painter.fontMetrics();
    const auto baseline = [&](int line) { return line * layout.lineHeight + layout.ascent; };
    const auto centredIn = [&](int left, int width, const QString& text) {
        return left + (width - metrics.horizontalAdvance(text)) / 2;
    };
    const QList<int> pages = PrintHistoryLayout::RowsPerPage(int(rows.size()), layout.linesPerPage);
    int next = 0;
    for (int page = 0; page < pages.size(); ++page) {
        // The caller supplies the first page ready to draw on; newPage() is asked for each later
        // one, and false stops the painting there.
        if (page > 0 && !newPage())
            return false;
        for (int line = 0; line < heading.size() && line < 3; ++line)
            painter.drawText(centredIn(0, layout.pageWidth, heading.at(line)), baseline(line),
                             heading.at(line));
        for (int c = 0; c < names.size(); ++c)
            painter.drawText(centredIn(layout.x.at(c), layout.widths.at(c), names.at(c)),
                             baseline(4), names.at(c));
        // next runs on across the pages, while i restarts at the first row line of each.
        for (int i = 0; i < pages.at(page); ++i, ++next) {
            const QStringList& row = rows.at(next);
            const int y = baseline(PrintHistoryLayout::kFirstRowLine + i);
            for (int c = 0; c < row.size() && c < layout.x.size(); ++c) {
                const int left = centred.contains(c)
                                     ? centredIn(layout.x.at(c), layout.widths.at(c), row.at(c))
                                     : layout.x.at(c);
                painter.drawText(left, y, row.at(c));
            }
        }
    }
    return true;
}

#include "xls_source.h"

#include "sheet_table.h"

#include <QFile>

#include <freexl.h>

namespace {

bool fail(const QString& text, QString* error)
{
    if (error)
        *error = text;
    return false;
}

// FreeXL's handle, closed on every path (also after a failed open).
class Workbook
{
public:
    ~Workbook()
    {
        if (handle)
            freexl_close(handle);
    }
    const void* handle = nullptr;
};

} // namespace

bool ReadXlsWorkbook(const QString& path, bool hasNames, StagingSink& sink, QString* error)
{
    Workbook book;
    if (freexl_open(QFile::encodeName(path).constData(), &book.handle) != FREEXL_OK)
        return fail(QStringLiteral("%1 is no readable Excel workbook.").arg(path), error);
    unsigned int sheets = 0;
    if (freexl_get_info(book.handle, FREEXL_BIFF_SHEET_COUNT, &sheets) != FREEXL_OK)
        return fail(QStringLiteral("%1 is damaged.").arg(path), error);
    for (unsigned int s = 0; s < sheets && s < 65536; ++s) {
        const char* name = nullptr;
        unsigned int rows = 0;
        unsigned short columns = 0;
        if (freexl_get_worksheet_name(book.handle, (unsigned short)s, &name) != FREEXL_OK ||
            freexl_select_active_worksheet(book.handle, (unsigned short)s) != FREEXL_OK ||
            freexl_worksheet_dimensions(book.handle, &rows, &columns) != FREEXL_OK)
            return fail(QStringLiteral("%1 is damaged.").arg(path), error);
        if (rows > unsigned(kMaxSheetRows) || columns > kMaxSheetColumns)
            return fail(QStringLiteral("%1 is damaged: a sheet is too large.").arg(path), error);
        SheetCells cells;
        for (unsigned int r = 0; r < rows; ++r) {
            for (unsigned short c = 0; c < columns; ++c) {
                FreeXL_CellValue v;
                if (freexl_get_cell_value(book.handle, r, c, &v) != FREEXL_OK)
                    return fail(QStringLiteral("%1 is damaged.").arg(path), error);
                SheetCell cell;
                switch (v.type) {
                case FREEXL_CELL_INT:
                    cell = SheetCell::makeNumber(v.value.int_value);
                    break;
                case FREEXL_CELL_DOUBLE:
                    cell = SheetCell::makeNumber(v.value.double_value);
                    break;
                case FREEXL_CELL_TEXT:
                case FREEXL_CELL_SST_TEXT:
                    cell = SheetCell::makeText(QString::fromUtf8(v.value.text_value));
                    break;
                case FREEXL_CELL_DATE:
                case FREEXL_CELL_DATETIME: {
                    const QString text = QString::fromUtf8(v.value.text_value);
                    QDateTime dt =
                        QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
                    if (!dt.isValid())
                        dt = QDateTime(QDate::fromString(text, QStringLiteral("yyyy-MM-dd")),
                                       QTime(0, 0));
                    if (dt.isValid())
                        cell = SheetCell::makeDate(dt);
                    break;
                }
                case FREEXL_CELL_TIME: {
                    const QTime t = QTime::fromString(QString::fromUtf8(v.value.text_value),
                                                      QStringLiteral("HH:mm:ss"));
                    if (t.isValid())
                        cell = SheetCell::makeDate(QDateTime(QDate(1899, 12, 30), t));
                    break;
                }
                default:
                    break;
                }
                if (cell.kind != SheetCell::Empty)
                    cells.set(int(r) + 1, int(c) + 1, cell);
            }
        }
        if (!StageSheet(QString::fromUtf8(name ? name : "") + QLatin1Char('$'), cells, hasNames,
                        sink, error))
            return false;
    }
    return true;
}

bool XlsSourceReader::Read(const ConnectionSource& source, StagingSink& sink, QString* error)
{
    return ReadXlsWorkbook(source.file, !source.options.contains(QStringLiteral("HDR=NO")), sink,
                           error);
}

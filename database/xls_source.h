#pragma once

#include "sheet_table.h"
#include "source_reader.h"

#include <QByteArrayView>
#include <QString>
#include <QVector>

// Reads an .xls workbook (BIFF) through FreeXL: each worksheet the table
// "<sheet>$", as the .xlsx reader stages it. FreeXL's cells know no
// Boolean: a Boolean column arrives as numbers.
//
// FreeXL is not safe against damaged files, so it runs in the reading
// process (reading_process.h) and sends the cells back over a pipe; a
// crash, a hang or a malformed reply of the child is this reader's failure.
bool ReadXlsWorkbook(const QString& path, bool hasNames, StagingSink& sink, QString* error);

// One worksheet as the reading process reports it.
struct XlsSheet
{
    QString name;
    SheetCells cells;
};

// Parses the reading process's reply: frames of a tag byte, a 32-bit
// little-endian payload length and the payload, ending in one end or
// failure frame. Anything else (a frame beyond the bytes, a cell outside
// an .xls sheet's 65536 rows by 256 columns or before any sheet, bytes
// after the end) is a failure.
bool ParseXlsFrames(QByteArrayView frames, const QString& path, QVector<XlsSheet>* sheets,
                    QString* error);

class XlsSourceReader : public SourceFileReader
{
public:
    bool Read(const ConnectionSource& source, StagingSink& sink, QString* error) override;
};

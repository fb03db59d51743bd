#pragma once

#include "source_reader.h"

#include <QString>

// Reads a Paradox table (its .db file through pxlib; memos longer than the
// record keeps from the .mb beside it, through ParadoxBlobFile) into the
// sink as the named table: alpha, date, short, long,
// currency, number, logical, memo, time, timestamp, autoincrement and BCD
// fields (graphics, OLE and bytes read as empty); text in the header's
// code page (437, 850, else Windows-1252).
bool ReadParadoxTable(const QString& dbPath, const QString& table, StagingSink& sink,
                      QString* error);

// Reads the table in the reading process (reading_process.h): a crash of
// pxlib is the reading's failure.
class ParadoxSourceReader : public SourceFileReader
{
public:
    bool Read(const ConnectionSource& source, StagingSink& sink, QString* error) override;
};

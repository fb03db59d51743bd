#pragma once

#include "source_reader.h"

#include <QString>

// Reads a dBASE III, IV or 5 table (its .dbf file; memos from the .dbt
// beside it) into the sink as the named table. Deleted records are left
// out. Character, numeric, float, logical, date and memo fields; the text in
// the code page of the header's language byte (0x57 Windows-1252, 0x01 code
// page 437, 0x02 code page 850, anything else Windows-1252). The header's
// counts and sizes are checked against the file before anything is read;
// memos are held, before they are read, to the memo file's size for one
// record and to maxMemoBytes for the table (the file is refused beyond).
inline constexpr qint64 kMaxMemoBytes = qint64(256) << 20;
bool ReadDbaseTable(const QString& dbfPath, const QString& table, StagingSink& sink, QString* error,
                    qint64 maxMemoBytes = kMaxMemoBytes);

// The reader of dBASE sources: the one table the link's file gives.
class DbaseSourceReader : public SourceFileReader
{
public:
    bool Read(const ConnectionSource& source, StagingSink& sink, QString* error) override;
};

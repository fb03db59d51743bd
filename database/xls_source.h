#pragma once

#include "source_reader.h"

#include <QString>

// Reads an .xls workbook (BIFF) through FreeXL: each worksheet the table
// "<sheet>$", as the .xlsx reader stages it. FreeXL's cells know no
// Boolean: a Boolean column arrives as numbers.
bool ReadXlsWorkbook(const QString& path, bool hasNames, StagingSink& sink, QString* error);

class XlsSourceReader : public SourceFileReader
{
public:
    bool Read(const ConnectionSource& source, StagingSink& sink, QString* error) override;
};

#pragma once

#include "source_reader.h"

#include <QByteArray>
#include <QString>

// Reads an .xlsx or .xlsm workbook from its bytes: every worksheet becomes
// the table "<sheet>$". hasNames: the first row of each sheet names the
// columns (an empty name becomes F<n>), else F1...Fn and the first row is
// data. A column of numbers is Double, of dates DateTime, of Booleans Bit;
// a column of mixed kinds or text is Text, or Memo when a value is longer
// than 255 characters. Damaged or hostile packages (too many entries, parts
// inflating beyond the limits, a DTD, cell references beyond XFD1048576)
// end in false with the reason.
bool ReadXlsxWorkbook(const QByteArray& bytes, bool hasNames, StagingSink& sink, QString* error);

// The reader of .xlsx and .xlsm sources.
class XlsxSourceReader : public SourceFileReader
{
public:
    bool Read(const ConnectionSource& source, StagingSink& sink, QString* error) override;
};

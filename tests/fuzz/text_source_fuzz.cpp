// Delimited text files: any bytes and format give a table whose rows each
// hold one value per column, or a reported failure.
#include "database/text_source.h"

#include <cstdlib>

namespace {

// Sink that holds the reader to the staging order, aborting on a nameless or empty table, a second
// table, or a row whose width differs. It keeps the row count and last row so that two reads can
// be compared.
class CheckingSink : public StagingSink
{
public:
    // Minus one means no table has begun. No list has that size, so a row arriving before
    // BeginTable aborts too.
    qsizetype columns = -1;
    using StagingSink::BeginTable;
    bool BeginTable(const QString& name, const QVector<StagedColumn>& cols, QString*) override
    {
        if (name.isEmpty() || cols.isEmpty() || columns >= 0)
            std::abort();
        columns = cols.size();
        return true;
    }
    bool AddRow(const QVariantList& values, QString*) override
    {
        if (values.size() != columns)
            std::abort();
        last = values;
        ++rows;
        return true;
    }
    qsizetype rows = 0;
    QVariantList last;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    TextFileFormat format;
    format.delimiter = char(data[0]);
    format.header = data[1] & 1;
    // Bit 1 adds 1 and bit 3 adds 2, giving 0 to 3; a second byte of 0x0A gives 3.
    format.characterSet = ((data[1] >> 1) & 1) | ((data[1] >> 2) & 2);
    format.detectUtf8 = data[1] & 16;
    if (data[1] & 4)
        format.columns = {{QStringLiteral("A"), QStringLiteral("Long")},
                          {QStringLiteral("B"), QStringLiteral("DateTime")},
                          {QStringLiteral("C"), QStringLiteral("Bit")}};
    const QByteArray bytes(reinterpret_cast<const char*>(data) + 2, qsizetype(size - 2));
    CheckingSink sink;
    QString error;
    const bool read = ReadDelimitedText(bytes, format, QStringLiteral("t#txt"), sink, &error);
    if (!read && error.isEmpty())
        std::abort();
    // Read in pieces of a few bytes, the text gives the same.
    CheckingSink pieces;
    QString piecesError;
    // The top three bits set the piece size, 1 to 8: 0xE0 >> 5 is 7, so 8. Failures must match as
    // well, down to the error text.
    const bool piecesRead = ReadDelimitedText(bytes, format, QStringLiteral("t#txt"), pieces,
                                              &piecesError, QString(), 1 + (data[1] >> 5));
    if (piecesRead != read || piecesError != error || pieces.rows != sink.rows ||
        pieces.last != sink.last || pieces.columns != sink.columns)
        std::abort();
    return 0;
}

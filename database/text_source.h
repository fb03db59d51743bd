#pragma once

#include "connection_source.h"
#include "source_reader.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>

// The staged form of a date and time: ISO text "YYYY-MM-DD HH:MM:SS".
QString StagedDateTime(const QDateTime& value);

// A text value as a column of the SCHEMA.INI type would hold it; a null
// value for an empty text or one that does not parse as the type.
QVariant ConvertTextValue(const QString& text, const QString& typeWord);

// The type the text driver gives a column from its first rows: Long when
// every non-empty value is a 32-bit integer, else Double when every one is
// a number, else DateTime when every one is a date, else Text.
QString GuessTextType(const QStringList& values);

// A delimited text file's bytes as a table: records split at CR LF or LF,
// fields at the delimiter, double-quoted fields holding delimiters, line
// breaks and doubled quotes. A UTF-8 byte-order mark means UTF-8, else the
// character set decides. Columns from the format, else from the header or
// F1, F2, ... with types guessed from 25 rows. Messages name the file when
// one is given, else the table. The text is decoded and split in pieces of
// about chunkBytes bytes (twice: once to learn the columns, once to stage
// the rows), never held whole; the pieces never change what is read.
bool ReadDelimitedText(const QByteArray& bytes, const TextFileFormat& format, const QString& table,
                       StagingSink& sink, QString* error, const QString& file = QString(),
                       qsizetype chunkBytes = qsizetype(1) << 20);

// The reader of text-file sources (type 12): the one file of the source.
class TextSourceReader : public SourceFileReader
{
public:
    bool Read(const ConnectionSource& source, StagingSink& sink, QString* error) override;
};

#pragma once

#include <QByteArray>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>

// What reads a link's data: SQLite natively, one of our file readers, or a
// server named by a connection string.
enum class SourceReaderKind
{
    None,       // nothing on this system reads the type
    Sqlite,     // an SQLite database, opened directly
    Access,     // .mdb and .accdb files
    Dbase,      // a dBASE table in a folder
    Paradox,    // a Paradox table in a folder
    Excel8,     // .xls workbooks
    Excel12,    // .xlsx and .xlsm workbooks
    Text,       // a delimited text file in a folder
    Connection, // a connection string (PostgreSQL or ODBC)
};

// A delimited text file's format as the link keeps it: the reader takes it
// from the link, never from SCHEMA.INI.
struct TextFileFormat
{
    char delimiter = ',';
    // 0 Windows (ANSI, the legacy code page), 1 DOS (OEM, code page 437),
    // 2 UTF-8.
    int characterSet = 0;
    // No character set was declared for the file: bytes that are UTF-8 with
    // non-ASCII text are read as UTF-8 instead of the set above.
    bool detectUtf8 = false;
    bool header = false;
    // Name and SCHEMA.INI type word of each column; empty: names from the
    // header or F1, F2, ..., types guessed.
    QVector<QPair<QString, QString>> columns;

    bool operator==(const TextFileFormat&) const = default;
};

// How a link reaches its data, decided from its file type, path, header flag
// and the first bytes of its file.
struct ConnectionSource
{
    SourceReaderKind reader = SourceReaderKind::None;
    // The file; for folder-based types its folder, without a trailing
    // separator; for connection strings the string.
    QString dataSource;
    // The file the link names (for folder-based types the one its table
    // comes from); empty for connection strings.
    QString file;
    // The one table a folder-based file gives; empty: every table of the source.
    QString table;
    // The format name first ("dBASE IV", "Excel 12.0", "Text"), then the
    // reader's options ("HDR=YES", "IMEX=1").
    QStringList options;
    // What the type is called for the user ("Lotus WK1" for a file no reader
    // takes).
    QString format;
    // Text files only: the link's format.
    TextFileFormat text;

    bool operator==(const ConnectionSource&) const = default;
};

// The bytes an SQLite database begins with.
inline constexpr char kSqliteHeader[] = "SQLite format 3";

// The source of a link: type 0 by its content (an SQLite header under any
// name is read natively, anything else by the Access reader); 1-6 and 12 the
// folder of the file with the file as the table; 7 by extension; 8-11 no
// reader; 13 the connection string itself.
ConnectionSource ChooseConnectionSource(int fileType, const QString& path, bool firstRowHasNames,
                                        const QByteArray& head);

// A connection string's key and value, as written (value braces removed).
struct ConnectionPair
{
    QString key;
    QString value;
    bool operator==(const ConnectionPair&) const = default;
};

// Whether a value typed for a connection field may go into a connection
// string: ';', '{', '}', '=' and control characters are refused (drivers read
// braces differently and the last of repeated keys wins). The error names the
// field.
bool CheckConnectionValue(const QString& field, const QString& value, QString* error);

// Splits a stored connection string into its pairs. A value wholly in braces
// counts as the text inside; every key and value is checked as above, and a
// key given twice (letter case ignored) refuses the whole string.
bool ParseConnectionString(const QString& text, QVector<ConnectionPair>* pairs, QString* error);

// Joins checked pairs into a connection string ("Key=value;..."); empty with
// the error naming the field when a value is refused.
QString ComposeConnectionString(const QVector<ConnectionPair>& pairs, QString* error);

// The value of key (letter case ignored); null when absent.
QString ConnectionValue(const QVector<ConnectionPair>& pairs, const QString& key);

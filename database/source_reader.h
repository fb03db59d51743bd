#pragma once

#include <QDateTime>

#include "connection_source.h"

#include <QPair>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVector>

#include <memory>

class QTemporaryDir;
class StatementWait;

// A staged column: its name and the SCHEMA.INI type word the reader gave it
// ("Bit", "Byte", "Short", "Long", "Currency", "Single", "Double",
// "DateTime", "Text", "Memo"); empty when the reader gives no type.
struct StagedColumn
{
    QString name;
    QString type;
    bool operator==(const StagedColumn&) const = default;
};

// The type an SQLite column of the staging database is declared with for a
// type word, by the shared field-type mapping, so the type can be read back
// from the table (Memo as LongText, so SQLite keeps digits as text).
// Values go in as: Bit bool; Byte, Short, Long integers; Currency, Single,
// Double floating; DateTime ISO text "YYYY-MM-DD HH:MM:SS"; Text and Memo
// text.
QString StagingDeclaredType(const QString& typeWord);

// What a reader found that the staged values alone do not show.
struct SourceNotes
{
    // The file's first line (1 = the first) holding bytes that are no text
    // of its character set, read as U+FFFD; 0 when none.
    int firstDamagedLine = 0;
    // Per staged column, the first line where its value holds such bytes.
    QVector<QPair<QString, int>> damagedColumns;
    // Declared columns the file's header row does not give.
    QStringList missingColumns;
    // Why the file's lines read as one field each: it is separated by
    // another delimiter (both named); empty when not.
    QString delimiterMismatch;
    // Why the file's records do not split into their fields as written: a
    // quote never closed, or a record wider than the header (or the first
    // record) whose values would move into other columns, with the line;
    // empty when not.
    QString recordsRefusal;
};

// Where a file reader puts what it read: tables, each a list of columns and
// then its rows. A false answer ends the reading; the text says why.
class StagingSink
{
public:
    // What the reader noted beside the rows.
    SourceNotes notes;
    // What the reading process calls while it waits (a window's load); none
    // elsewhere.
    StatementWait* wait = nullptr;

    virtual ~StagingSink() = default;
    virtual bool BeginTable(const QString& name, const QVector<StagedColumn>& columns,
                            QString* error) = 0;
    // Columns without a declared type.
    bool BeginTable(const QString& name, const QStringList& columns, QString* error);
    // One row of the current table: one value per column (a null QVariant
    // for an empty cell).
    virtual bool AddRow(const QVariantList& values, QString* error) = 0;
};

// Reads one kind of database file (dBASE, Paradox, workbooks, text, Access)
// into the staging sink. Reading never changes the file.
class SourceFileReader
{
public:
    virtual ~SourceFileReader() = default;
    // False with the reader's own text on any failure (a damaged file).
    virtual bool Read(const ConnectionSource& source, StagingSink& sink, QString* error) = 0;
};

namespace database_services {
// The reader of a kind; nullptr when none is installed.
SourceFileReader* reader(SourceReaderKind kind);
// nullptr removes it.
void setReader(SourceReaderKind kind, SourceFileReader* reader);
} // namespace database_services

// A file source's copy in SQLite: a private folder (owner only) holding one
// database written in one transaction, then opened read-only for the
// queries. The folder goes with the object.
class StagingArea
{
public:
    StagingArea();
    ~StagingArea();
    StagingArea(const StagingArea&) = delete;
    StagingArea& operator=(const StagingArea&) = delete;

    // Runs the reader over the source into the staged database, its sink
    // carrying wait; false with the reader's or SQLite's text.
    bool Import(SourceFileReader& reader, const ConnectionSource& source, QString* error,
                StatementWait* wait = nullptr);
    QString Folder() const;
    QString DatabaseFile() const;
    // What the reader noted in the last Import.
    const SourceNotes& Notes() const { return m_notes; }

private:
    std::unique_ptr<QTemporaryDir> m_folder;
    SourceNotes m_notes;
};

// Removes the staging folders in folder (the temporary folder when empty)
// that a program of this user left behind when it was killed: folders of
// this user, not changed for a day, whose process no longer exists. Returns
// how many were removed.
int RemoveStaleStagingFolders(const QString& folder = QString(),
                              const QDateTime& now = QDateTime::currentDateTime());

// An SQLite identifier in double quotes, inner quotes doubled (the Qt driver
// would split names at a '.').
QString QuoteSqliteName(const QString& name);

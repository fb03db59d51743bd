#pragma once

#include "connection_source.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <memory>

class QTemporaryDir;

// Where a file reader puts what it read: tables, each a list of column names
// and then its rows. A false answer ends the reading; the text says why.
class StagingSink
{
public:
    virtual ~StagingSink() = default;
    virtual bool BeginTable(const QString& name, const QStringList& columns, QString* error) = 0;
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

    // Runs the reader over the source into the staged database; false with
    // the reader's or SQLite's text.
    bool Import(SourceFileReader& reader, const ConnectionSource& source, QString* error);
    QString Folder() const;
    QString DatabaseFile() const;

private:
    std::unique_ptr<QTemporaryDir> m_folder;
};

// An SQLite identifier in double quotes, inner quotes doubled (the Qt driver
// would split names at a '.').
QString QuoteSqliteName(const QString& name);

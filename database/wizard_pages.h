#pragma once

#include <QString>

#include <functional>

class CDatabaseLink;

// The pages of the database connection wizard, in order, and the page each
// one leads to for a database type (DBFILE_*). A type out of range routes like
// one that is not folder-based.
enum WizardPageId : int
{
    WizardPageType = 152,   // database type and file
    WizardPageBrowse = 153, // file browser (folder-based types, by Back only)
    WizardPageTable = 154,  // table or custom view
    WizardPageText = 155,   // text-file format
    WizardPageFields = 156, // sort field and text columns
};

// Where Next goes once the type or browser page has connected the link:
// the table page unless the type is folder-based, then the text-format page
// for text files and the sort-field page for the others.
int WizardPageAfterConnect(int type);
// Where Back goes from page for the type.
int WizardPageBefore(int page, int type);

// Connects link read-only to the file chosen on the type or browser page and,
// for a folder-based type, opens the table named after the file. False when
// either fails (the link has shown why).
bool ConnectWizardFile(CDatabaseLink& link, const QString& path);

// The text-format page's Other delimiter: exactly one ASCII character, not
// the double quote nor a line break (SCHEMA.INI holds it inside one line).
bool ReadOtherDelimiter(const QString& text, char* delimiter);

// Runs the wizard's pages on a working copy of link (its settings, connected
// again to the same table when link is connected) and swaps the copy in only
// when pages finishes (returns true): the link then becomes a data source and,
// unless it is OLE DB, its path the last database path. Otherwise the link is
// left exactly as it was, connection included.
bool RunPagesOnCopy(CDatabaseLink& link, const std::function<bool(CDatabaseLink&)>& pages);

// What the type page's connection dialog (type 13) gathers. ODBC names a data
// source, or a driver and a database file; PostgreSQL a host (or socket
// folder), port, database and user. The password is never part of it.
struct DataLinkFields
{
    enum Kind
    {
        Odbc,
        PostgreSql,
    } kind = Odbc;
    QString dataSource; // ODBC: the data source name; empty for driver and file
    QString driver;
    QString databaseFile;
    QString host;
    QString port;
    QString database;
    QString user;
};

struct OdbcRegistry;

// The link's connection string for the fields (empty ones left out); empty,
// with the error naming the field, when a value is refused or an ODBC string
// is one a label may not carry (CheckOdbcConnection over registry).
QString ComposeDataLink(const DataLinkFields& fields, const OdbcRegistry& registry, QString* error);

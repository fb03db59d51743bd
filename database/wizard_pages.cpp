/*
 * Sets the connection wizard's page order by database type and does the work behind its pages.
 * Whether a type is folder-based decides both the page order and how a chosen file is opened.
 * Changes to a link are made on a copy and swapped in only on success.
 */
#include "database/wizard_pages.h"

#include "database/connection_source.h"
#include "database/database_link.h"
#include "database/odbc_sources.h"
#include "database/sql_connection.h"
#include "model/globals.h"

namespace {

// The range check comes first, so a type outside the table, such as -1, counts as not folder-based
// instead of indexing past the array.
bool folderBased(int type)
{
    return type >= 0 && type < DBFILE_COUNT && theDatabaseFileTypes[type].folderBased != 0;
}

} // namespace

int WizardPageAfterConnect(int type)
{
    if (!folderBased(type))
        return WizardPageTable;
    return type == DBFILE_TEXT ? WizardPageText : WizardPageFields;
}

// Has to mirror WizardPageAfterConnect: text goes back from fields through its own page to browse,
// other folder-based types directly. -1 means there is no page before.
int WizardPageBefore(int page, int type)
{
    switch (page) {
    case WizardPageBrowse:
    case WizardPageTable:
        return WizardPageType;
    case WizardPageText:
        return WizardPageBrowse;
    case WizardPageFields:
        if (!folderBased(type))
            return WizardPageTable;
        return type == DBFILE_TEXT ? WizardPageText : WizardPageBrowse;
    default:
        return -1;
    }
}

bool ReadOtherDelimiter(const QString& text, char* delimiter)
{
    if (text.size() != 1)
        return false;
    // Quotes and line breaks already have a meaning in delimited text, and only ASCII fits one
    // char everywhere: "|" is accepted, "é" (0xE9) refused. On refusal the delimiter keeps its
    // value.
    const char16_t c = text.at(0).unicode();
    if (c == 0 || c >= 0x80 || c == u'"' || c == u'\r' || c == u'\n')
        return false;
    *delimiter = char(c);
    return true;
}

bool ConnectWizardFile(CDatabaseLink& link, const QString& path)
{
    if (!link.Connect(path, true))
        return false;
    if (!link.FileType->folderBased)
        return true;
    // For a folder-based type the file itself names the table, so it is opened at once and no
    // table page is needed.
    QString table;
    return link.GetTableNameFromFile(table) && link.OpenTable(table);
}

bool RunPagesOnCopy(CDatabaseLink& link, const std::function<bool(CDatabaseLink&)>& pages)
{
    CDatabaseLink copy;
    copy = link;
    copy.LinkType = link.LinkType;
    if (!pages(copy))
        return false;
    // Set before the swap so that the link receives it; the link's former state leaves with the
    // copy.
    copy.LinkType = LINK_DATA_SOURCE;
    link.Swap(copy);
    if (link.FileTypeId() != DBFILE_OLEDB)
        theLastDatabasePath = link.Path;
    return true;
}

// Blank fields are left out and the rest trimmed. A data source name takes precedence over driver
// and database file. An ODBC text that fails the registry check comes back empty.
QString ComposeDataLink(const DataLinkFields& fields, const OdbcRegistry& registry, QString* error)
{
    QVector<ConnectionPair> pairs;
    const auto add = [&pairs](const char* key, const QString& value) {
        if (!value.trimmed().isEmpty())
            pairs.push_back({QLatin1String(key), value.trimmed()});
    };
    if (fields.kind == DataLinkFields::PostgreSql) {
        add("Provider", QStringLiteral("PostgreSQL"));
        add("Host", fields.host);
        add("Port", fields.port);
        add("Database", fields.database);
        add("User", fields.user);
    } else if (!fields.dataSource.trimmed().isEmpty()) {
        add("DSN", fields.dataSource);
    } else {
        add("Driver", fields.driver);
        add("Database", fields.databaseFile);
    }
    const QString text = ComposeConnectionString(pairs, error);
    if (!text.isEmpty() && fields.kind == DataLinkFields::Odbc &&
        !CheckOdbcConnection(pairs, registry, error))
        return QString();
    return text;
}

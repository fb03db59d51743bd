/*
 * Passes the database layer's errors, warnings and questions to whichever DatabaseDialogs object
 * is installed, and supplies a default one that needs no window. A call to the free ShowComError
 * or ShowExcelTextWarning goes through database_services::dialogs() to a virtual method. The base
 * class methods defined here turn it into plain text for platform::ShowMessageText, or answer a
 * question in the negative. The wording sits in database_texts, so that a windowed implementation
 * can use the same sentences. The installed object is shared by all callers and is held by plain
 * pointer.
 */
#include "database_dialogs.h"

#include "database_link.h"

#include "model/globals.h"
#include "platform/messages.h"

#include <QCoreApplication>

namespace {

DatabaseDialogs theDefaultDialogs;
// Never null: it starts at the default object and setDialogs() puts that back when given nullptr,
// so dialogs() can dereference it without a test.
DatabaseDialogs* theDialogs = &theDefaultDialogs;

} // namespace

namespace database_services {

DatabaseDialogs& dialogs()
{
    return *theDialogs;
}

void setDialogs(DatabaseDialogs* dialogs)
{
    // No ownership is taken. The caller has to keep its object alive until another one, or
    // nullptr, is installed here.
    theDialogs = dialogs ? dialogs : &theDefaultDialogs;
}

} // namespace database_services

namespace database_texts {

QString ErrorTitle()
{
    // Translated on each call rather than kept in a static, so the text follows the translator
    // installed at the time it is shown. The other texts here work the same way.
    return QCoreApplication::translate("database_texts", "Database Error");
}

QString ErrorIntro()
{
    return QCoreApplication::translate(
        "database_texts", "The database components have reported a database connection error. "
                          "The following information has been provided :-");
}

QString ErrorAdvice()
{
    return QCoreApplication::translate(
        "database_texts",
        "The layout of the database may have changed since the label was linked to it, for "
        "example a column was renamed or the number of columns differs.\n\n"
        "Disconnect from the database and establish the connection again, or return the "
        "database to its previous layout.");
}

QString TextWarningIntro()
{
    return QCoreApplication::translate(
        "database_texts", "Text read from the spreadsheet may have been cut to 255 characters "
                          "for some fields on the label.");
}

QString TextWarningAdvice()
{
    return QCoreApplication::translate(
        "database_texts", "To read the whole text, put a value of 256 or more characters in the "
                          "first row of the affected columns of the sheet, so that the column is "
                          "read as a memo.");
}

QString TextWarningContinue()
{
    return QCoreApplication::translate(
        "database_texts", "Press Continue to print anyway or Abort to allow you to edit the "
                          "spreadsheet and reload the label before printing.");
}

QString ProviderWarningTitle()
{
    return QCoreApplication::translate("database_texts", "Warning");
}

QString ProviderWarningIntro()
{
    return QCoreApplication::translate(
        "database_texts", "The application is unable to initialise the required database "
                          "provider for the database source used by the label.");
}

QString ProviderDetail(const QString& provider)
{
    // The driver names must match exactly, while "Lotus" is tested as a prefix so that "Lotus WK1"
    // and "Lotus WK4" get the same advice. Any other name ends up in the last text: "Paradox 5.x"
    // gives "no reader for Paradox 5.x files".
    if (provider == QLatin1String("QODBC"))
        return QCoreApplication::translate(
            "database_texts", "Connections through ODBC need the Qt ODBC driver and the ODBC "
                              "driver of the database: install the package libqt6sql6-odbc and "
                              "the database's ODBC driver (for SQLite files libsqliteodbc).");
    if (provider == QLatin1String("QPSQL"))
        return QCoreApplication::translate(
            "database_texts", "Connections to PostgreSQL need the Qt PostgreSQL driver: install "
                              "the package libqt6sql6-psql.");
    if (provider == QLatin1String("QSQLITE"))
        return QCoreApplication::translate(
            "database_texts", "Database files need the Qt SQLite driver: install the package "
                              "libqt6sql6-sqlite.");
    if (provider.startsWith(QLatin1String("Lotus")))
        return QCoreApplication::translate(
            "database_texts", "Lotus 1-2-3 files are not read here: save the sheet as .xlsx or "
                              ".csv and link the label to that file.");
    return QCoreApplication::translate(
               "database_texts",
               "This installation has no reader for %1 files: install the complete "
               "program package.")
        .arg(provider);
}

QString QuotedDescription(const QString& description)
{
    return QLatin1Char('"') + description + QLatin1Char('"');
}

} // namespace database_texts

int DatabaseDialogs::ShowComError(const QString& description)
{
    using namespace database_texts;
    // A message box has one text only, so the title becomes a prefix of the quoted description.
    return platform::ShowMessageText(ErrorTitle() + QStringLiteral(": ") +
                                         QuotedDescription(description),
                                     platform::MB_OK | platform::MB_ICONERROR);
}

int DatabaseDialogs::ShowTextWarning(const QString& spreadsheet, const QString& fields, int askFlag)
{
    using namespace database_texts;
    // The message box has no Continue and Abort buttons, so with the ask flag set OK and Cancel
    // stand for them and the explanatory sentence is added. Its result is returned unchanged,
    // which gives callers the same codes as the real dialog.
    QString text =
        TextWarningIntro() + QCoreApplication::translate("database_texts", "\n\nSpreadsheet: ") +
        spreadsheet +
        QCoreApplication::translate("database_texts", "\nAffected fields/elements: ") + fields;
    if (askFlag)
        text += QStringLiteral("\n\n") + TextWarningContinue();
    return platform::ShowMessageText(text, (askFlag ? platform::MB_OKCANCEL : platform::MB_OK) |
                                               platform::MB_ICONWARNING);
}

int DatabaseDialogs::ShowProviderWarning(const QString& detail)
{
    return platform::ShowMessageText(database_texts::ProviderWarningIntro() +
                                         QStringLiteral("\n\n") + detail,
                                     platform::MB_OK | platform::MB_ICONWARNING);
}

bool DatabaseDialogs::AskPassword(const QString&, const QString&, QString*)
{
    // False means no password was given; the output argument is left untouched, so a caller must
    // not read it.
    return false;
}

int DatabaseDialogs::AskReplaceStoreRecord(bool /*newAllowed*/)
{
    return platform::IDNO;
}

int ShowComError(const QString& description)
{
    return database_services::dialogs().ShowComError(description);
}

int ShowExcelTextWarning(int askFlag)
{
    // The pending flag is only tested here, not cleared, so a further call shows the warning again
    // while it stays set. A return of 0 also tells the caller that the user was not asked
    // anything.
    if (theDatabaseLink.FileTypeId() != DBFILE_EXCEL || !theTextWarningPending)
        return 0;
    return database_services::dialogs().ShowTextWarning(theDatabaseLink.Path, theTextWarningFields,
                                                        askFlag);
}

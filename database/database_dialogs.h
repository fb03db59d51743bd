#pragma once

#include <QString>

// The database layer's error and warning dialogs and its password question,
// as the engine asks for them. The UI library installs the dialogs; until
// then the texts go through the message sink and nobody is asked for a
// password.
class DatabaseDialogs
{
public:
    virtual ~DatabaseDialogs() = default;
    // The data-access error dialog with the driver's or reader's text.
    virtual int ShowComError(const QString& description);
    // The spreadsheet text warning; ask flag 0 offers OK only, otherwise
    // Continue (IDOK) and Abort (IDCANCEL).
    virtual int ShowTextWarning(const QString& spreadsheet, const QString& fields, int askFlag);
    // The missing-provider warning; detail says what to install or do.
    virtual int ShowProviderWarning(const QString& detail);
    // The password of user on server; false when the user gives none.
    virtual bool AskPassword(const QString& server, const QString& user, QString* password);
    // The "Add To Data Store" dialog: 6 Yes, 7 No, 8 New (only when
    // newAllowed). The headless default asks nobody and answers No.
    virtual int AskReplaceStoreRecord(bool newAllowed);
};

namespace database_services {
DatabaseDialogs& dialogs();
// nullptr restores the default.
void setDialogs(DatabaseDialogs* dialogs);
} // namespace database_services

// The texts of the dialogs, shared by the dialogs and the headless default.
namespace database_texts {
QString ErrorTitle();
QString ErrorIntro();
QString ErrorAdvice();
QString TextWarningIntro();
QString TextWarningAdvice();
QString TextWarningContinue();
QString ProviderWarningTitle();
QString ProviderWarningIntro();
// What to do about a missing reader or driver, by the name Connect reports.
QString ProviderDetail(const QString& provider);
// The error text as the dialog shows it: in double quotes.
QString QuotedDescription(const QString& description);
} // namespace database_texts

// Shows a database operation's failure (the error dialog), the splash screen
// hidden first; returns the dialog's answer.
int ShowComError(const QString& description);
// The spreadsheet warning, only for an Excel link while theTextWarningPending
// is set; 0 when nothing was shown.
int ShowExcelTextWarning(int askFlag);

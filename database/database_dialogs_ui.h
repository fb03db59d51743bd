#pragma once

#include <QDialog>

#include <functional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// The data-access error dialog: the driver's or reader's text in double
// quotes and what the user can do about it.
class CMDACErrorDlg : public QDialog
{
    Q_OBJECT
public:
    explicit CMDACErrorDlg(const QString& description, QWidget* parent = nullptr);
    QString DescriptionText() const;

private:
    QLabel* m_description;
};

// The warning that spreadsheet text may have been cut. With the ask flag set
// Continue ends it as IDOK and Abort as IDCANCEL; with 0 only OK is offered.
class CMDACTextWarnDlg : public QDialog
{
    Q_OBJECT
public:
    CMDACTextWarnDlg(const QString& spreadsheet, const QString& fields, int askFlag,
                     QWidget* parent = nullptr);
    // The dialog's answer as the callers test it.
    int Run();

    QPushButton* ContinueButton() const { return m_continue; }
    QPushButton* AbortButton() const { return m_abort; }
    QPushButton* OkButton() const { return m_ok; }

private:
    QPushButton* m_continue;
    QPushButton* m_abort;
    QPushButton* m_ok;
};

// The missing-provider warning: the provider could not be started, and what
// to install or do instead.
class ACEWarning : public QDialog
{
    Q_OBJECT
public:
    explicit ACEWarning(const QString& detail, QWidget* parent = nullptr);
};

// Installs the dialogs for the database engine; beforeShow runs before each
// (the splash screen hides itself). The password question asks once per run
// for each server and user (the engine keeps the answer in memory).
void InstallDatabaseDialogs(std::function<void()> beforeShow = {});

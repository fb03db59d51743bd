#pragma once

#include <QDialog>

class QLabel;
class QPlainTextEdit;

// The About box: the product line, "Version 6.09", the legal notice and the
// branding file's text (hidden when there is none).
class CAboutDlg : public QDialog
{
    Q_OBJECT

public:
    // From the project's version (6.0.9 is 6.09).
    static const double kProgramVersion;

    // aboutText: the branding file's About text.
    explicit CAboutDlg(const QString& aboutText, QWidget* parent = nullptr);
    ~CAboutDlg() override;

    // "%s %.2f" of the word "Version" and the program version.
    static QString VersionText();

    QLabel* VersionLabel() const { return m_version; }
    QPlainTextEdit* AboutTextEdit() const { return m_aboutText; }

private:
    QLabel* m_version;
    QPlainTextEdit* m_aboutText;
};

#pragma once

#include <QDialog>

#include <functional>

class CUserCtrlPage;
class CPrintLogPage;
class QPushButton;
class QTabWidget;
struct AdminSettings;

// The administration program's one window: the users page and the
// print-history page on tabs, OK, Cancel and an "About ..." button. OK hands
// the pages' work to the settings and saves them; when saving fails the file
// is named and the sheet stays open.
class CMainSheet : public QDialog
{
    Q_OBJECT

public:
    CMainSheet(const QString& appName, AdminSettings& settings, int startPage,
               QWidget* parent = nullptr);
    ~CMainSheet() override;

    // Saves the settings; false with the file's name and the reason.
    std::function<bool(QString* file, QString* reason)> saveSettings;

    void accept() override;
    void OnAbout();

    CUserCtrlPage* UsersPage() const { return m_users; }
    CPrintLogPage* PrintLogPage() const { return m_printLog; }
    QTabWidget* Tabs() const { return m_tabs; }
    QPushButton* OkButton() const { return m_ok; }
    QPushButton* CancelButton() const { return m_cancel; }
    QPushButton* AboutButton() const { return m_about; }

private:
    QString m_appName;
    AdminSettings& m_settings;
    QTabWidget* m_tabs;
    CUserCtrlPage* m_users;
    CPrintLogPage* m_printLog;
    QPushButton* m_ok;
    QPushButton* m_cancel;
    QPushButton* m_about;
};

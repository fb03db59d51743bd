#include "main_sheet.h"

#include "admin/admin_settings.h"
#include "admin/print_log_page.h"
#include "admin/user_ctrl_page.h"
#include "platform/admin_store.h"
#include "platform/message_ids.h"
#include "platform/messages.h"
#include "platform/window_title.h"
#include "tavelle_version.h"

#include <QHBoxLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {
constexpr int kAbout = 101;
} // namespace

CMainSheet::CMainSheet(const QString& appName, AdminSettings& settings, int startPage,
                       QWidget* parent)
    : QDialog(parent), m_appName(appName), m_settings(settings)
{
    setObjectName(QStringLiteral("CMainSheet"));
    setWindowTitle(appName);
    m_tabs = new QTabWidget(this);
    m_users = new CUserCtrlPage(settings, m_tabs);
    m_printLog = new CPrintLogPage(settings, m_tabs);
    // Each tab, the pages' controls and the buttons below answer Alt with a
    // letter of their own.
    m_tabs->addTab(m_users, style()->standardIcon(QStyle::SP_FileDialogDetailedView), tr("&Users"));
    m_tabs->addTab(m_printLog, style()->standardIcon(QStyle::SP_FileDialogContentsView),
                   tr("Print &History"));
    m_tabs->setCurrentIndex(qBound(0, startPage, 1));

    // The About text marks A, which "&Apply Access Restrictions" has on the
    // sheet: the button takes the letter after it.
    QString about = platform::FormatString(platform::StringTable::text(kAbout), {appName});
    if (const qsizetype amp = about.indexOf(QLatin1Char('&')); amp >= 0 && amp + 2 < about.size()) {
        about.remove(amp, 1);
        about.insert(amp + 1, QLatin1Char('&'));
    }
    m_about = new QPushButton(about, this);
    m_about->setObjectName(QStringLiteral("About"));
    m_ok = new QPushButton(tr("OK"), this);
    m_ok->setObjectName(QStringLiteral("OK"));
    m_ok->setDefault(true);
    m_cancel = new QPushButton(tr("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("Cancel"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_about);
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs, 1);
    layout->addLayout(buttons);
    // The keyboard goes from the page's buttons to OK and Cancel, then About.
    setTabOrder(m_users->DeleteButton(), m_ok);
    setTabOrder(m_ok, m_cancel);
    setTabOrder(m_cancel, m_about);

    connect(m_ok, &QPushButton::clicked, this, &CMainSheet::accept);
    connect(m_cancel, &QPushButton::clicked, this, &CMainSheet::reject);
    connect(m_about, &QPushButton::clicked, this, &CMainSheet::OnAbout);
    resize(680, 440);
}

CMainSheet::~CMainSheet() = default;

void CMainSheet::accept()
{
    if (!m_printLog->Validate())
        return;
    // Restrictions with an empty manager password would let anyone in.
    const CUserList& users = m_users->WasShown() ? m_users->WorkingList() : m_settings.users;
    if (m_users->RestrictionsChecked() && users.GetSize() > 0 &&
        platform::AdminStore::verifyPassword(users.GetAt(0)->password, QString())) {
        platform::ShowMessage(admin_msg::kManagerNeedsPassword, platform::MB_ICONWARNING);
        m_tabs->setCurrentWidget(m_users);
        return;
    }
    m_users->OnOK();
    m_printLog->OnOK();
    QString file, reason;
    if (saveSettings && !saveSettings(&file, &reason)) {
        platform::ShowMessageText(
            platform::FormatString(platform::StringTable::text(admin_msg::kSettingsNotSaved),
                                   {file, reason}),
            platform::MB_ICONERROR);
        return;
    }
    QDialog::accept();
}

void CMainSheet::OnAbout()
{
    QString title = platform::FormatString(platform::StringTable::text(kAbout), {m_appName});
    // The button's text without its mnemonic and dots: "About Tavelle Administrator".
    title.remove(QLatin1Char('&'));
    if (title.endsWith(QLatin1String("...")))
        title.chop(3);
    QMessageBox box(QMessageBox::NoIcon, title,
                    tr("%1\nVersion %2").arg(m_appName, QStringLiteral(TAVELLE_VERSION_TEXT)),
                    QMessageBox::Ok, this);
    // As the standard About box: the program's icon, and its whole title.
    box.setIconPixmap(windowIcon().pixmap(64, 64));
    platform::FitTitle(&box);
    box.exec();
}

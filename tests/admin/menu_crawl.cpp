// The administration program under an X server of its own
// (tests/support/under_x.sh), started as its main() starts it, on a store
// with two users and a print log of one row: on each page every enabled
// button is pressed once (a row chosen first), About, and Confirm Password (which
// New User's OK opens); each dialog is
// closed with Escape, and after each the program must answer and have
// opened at most one dialog. OK and Cancel, which end the program, are left
// out. First the sheet's mnemonics: each once, and Alt+H, Alt+U and Alt+A
// typed through the X server. Prints one line a command; exits 0 when every one passed.
#include "admin/gatrix.h"
#include "admin/main_sheet.h"
#include "admin/password_dlg.h"
#include "admin/user_ctrl_page.h"
#include "platform/admin_store.h"
#include "platform/alt_letters.h"
#include "platform/data_locations.h"
#include "platform/message_box.h"
#include "platform/messages.h"
#include "platform/print_log_table.h"
#include "support/command_crawl.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTabWidget>

#include <cstdio>

namespace {

CMainSheet* sheet()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* s = qobject_cast<CMainSheet*>(w); s && s->isVisible())
            return s;
    return nullptr;
}

// The X server's keys (xdotool), as a user's come; whether xdotool ran.
bool xkey(const QString& key)
{
    const bool ran =
        QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), key}) == 0;
    crawl::Settle(400);
    return ran;
}

// Each page's controls, the tabs and the buttons below answer Alt with letters
// of their own: Alt+H and Alt+U change the page, Alt+A ticks "Apply Access
// Restrictions" and opens nothing.
int mnemonics(CMainSheet* s)
{
    int failures = 0;
    for (int page = 0; page < s->Tabs()->count(); ++page) {
        s->Tabs()->setCurrentIndex(page);
        crawl::Settle(100);
        const QStringList clashes = crawl::DuplicateMnemonics(s);
        failures +=
            crawl::Check(clashes.isEmpty(), QStringLiteral("page %1: every mnemonic once %2")
                                                .arg(crawl::Plain(s->Tabs()->tabText(page)),
                                                     clashes.join(QStringLiteral("; "))));
        // The sheet's own captions, tabs and grid columns, whole.
        const QStringList cut = crawl::CaptionProblems(s);
        failures += crawl::Check(cut.isEmpty(), QStringLiteral("page %1: captions whole %2")
                                                    .arg(crawl::Plain(s->Tabs()->tabText(page)),
                                                         cut.join(QStringLiteral("; "))));
    }
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty()) {
        std::printf("skipped the mnemonic keys: xdotool is not installed\n");
        return failures;
    }
    s->Tabs()->setCurrentIndex(0);
    QProcess::execute(
        QStringLiteral("xdotool"),
        {QStringLiteral("windowactivate"), QStringLiteral("--sync"), QString::number(s->winId())});
    crawl::Settle(300);
    xkey(QStringLiteral("alt+h"));
    failures += crawl::Check(
        s->Tabs()->currentIndex() == 1,
        QStringLiteral("Alt+H shows Print History (page %1)").arg(s->Tabs()->currentIndex()));
    xkey(QStringLiteral("alt+u"));
    failures +=
        crawl::Check(s->Tabs()->currentIndex() == 0,
                     QStringLiteral("Alt+U shows Users (page %1)").arg(s->Tabs()->currentIndex()));
    QCheckBox* access = s->UsersPage()->AccessCheck();
    const bool ticked = access->isChecked();
    const crawl::Outcome outcome =
        crawl::Run(QStringLiteral("Alt+A"), [] { xkey(QStringLiteral("alt+a")); });
    failures += crawl::Check(access->isChecked() != ticked && outcome.dialogs.isEmpty(),
                             QStringLiteral("Alt+A ticks Apply Access Restrictions and opens "
                                            "nothing (%1)")
                                 .arg(outcome.dialogs.join(QStringLiteral(", "))));
    access->setChecked(ticked);
    return failures;
}

int crawlSheet()
{
    int failures = 0;
    CMainSheet* s = sheet();
    failures += mnemonics(s);
    const auto press = [&](QPushButton* button) {
        const QPointer<QPushButton> b(button);
        if (!crawl::Report(crawl::Run(crawl::Plain(button->text()), [b] {
                if (b)
                    b->click();
            })))
            ++failures;
    };
    for (int page = 0; page < s->Tabs()->count(); ++page) {
        s->Tabs()->setCurrentIndex(page);
        QWidget* w = s->Tabs()->widget(page);
        for (QPushButton* button : w->findChildren<QPushButton*>()) {
            // A row chosen, for the buttons that act on one.
            for (QAbstractItemView* view : w->findChildren<QAbstractItemView*>())
                if (view->model() && view->model()->rowCount() > 0 && view->selectionModel()) {
                    const QModelIndex last = view->model()->index(view->model()->rowCount() - 1, 0);
                    view->selectionModel()->select(last, QItemSelectionModel::ClearAndSelect |
                                                             QItemSelectionModel::Rows);
                }
            QApplication::processEvents();
            if (button->isVisible() && button->isEnabled())
                press(button);
        }
    }
    press(s->AboutButton());
    // Confirm Password opens from a filled-in New User's OK: shown here as that OK shows it.
    if (!crawl::Report(crawl::Run(QStringLiteral("Confirm Password"), [s] {
            CPasswordDlg confirm(s);
            confirm.exec();
        })))
        ++failures;
    return failures;
}

void startCrawl()
{
    crawl::StartWhen([] { return sheet() != nullptr; }, crawlSheet);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(startCrawl)

int main(int argc, char** argv)
{
    const QString home = crawl::PrivateHome();
    if (home.isEmpty())
        return 2;
    const QString log = home + QStringLiteral("/PrintLog.db");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "crawl-log");
        db.setDatabaseName(log);
        if (!db.open())
            return 2;
        QSqlQuery q(db);
        if (!q.exec(platform::PrintLogTable::CreateStatement()) ||
            !q.exec(QStringLiteral("INSERT INTO \"PrintLog\" VALUES "
                                   "('ann', '2026-01-01 10:00:00', 'Sample', 1, 1, 'P')")))
            return 2;
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("crawl-log"));
    {
        platform::AdminStore store(qEnvironmentVariable("BRENNOCK_ADMIN_FILE"));
        platform::AdminUser manager, packer;
        manager.name = QStringLiteral("Manager");
        manager.access = 0;
        packer.name = QStringLiteral("Packer");
        packer.access = 2;
        store.setUsers({manager, packer});
        store.setAccessFlag(0);
        store.setPrintLogDatabase(log);
        if (!store.sync())
            return 2;
    }
    // As the program's main() starts its window.
    QApplication app(argc, argv);
    platform::InstallMessageBox();
    platform::InstallAltLetterGuard();
    QGuiApplication::setDesktopFileName(QStringLiteral("gatrix"));
    platform::StringTable::load(
        platform::DataLocations::factoryFile(QStringLiteral("strings/gatrix.txt")));
    CGatrix gatrix;
    gatrix.InitInstance({});
    return crawl::Status();
}

#include "document/load_wait_dialog.h"

#include <QApplication>
#include <QCoreApplication>
#include <QProgressDialog>

namespace {

// How often the window handles its events while it waits.
constexpr int kAnswerEveryMs = 10;

} // namespace

LoadWaitDialog::LoadWaitDialog(QWidget* owner) : m_owner(owner) {}

LoadWaitDialog::~LoadWaitDialog() = default;

std::unique_ptr<StatementWait> LoadWaitDialog::ForWindow(QWidget* owner)
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return nullptr;
    return std::make_unique<LoadWaitDialog>(owner);
}

bool LoadWaitDialog::Waiting()
{
    if (m_cancelled)
        return false;
    if (!m_waiting.isValid()) {
        m_waiting.start();
        m_answered.start();
    }
    if (m_answered.elapsed() < kAnswerEveryMs)
        return true;
    m_answered.start();
    if (!m_dialog && m_waiting.elapsed() >= kShowAfterMs)
        showDialog();
    // Before the dialog shows, the user's input waits: a click meant for the
    // window must not start something else in the middle of the load.
    QCoreApplication::processEvents(m_dialog ? QEventLoop::AllEvents
                                             : QEventLoop::ExcludeUserInputEvents);
    return !m_cancelled;
}

void LoadWaitDialog::Done()
{
    m_dialog.reset();
    m_waiting.invalidate();
}

void LoadWaitDialog::showDialog()
{
    QWidget* owner = m_owner ? m_owner->window() : QApplication::activeWindow();
    m_dialog = std::make_unique<QProgressDialog>(
        QCoreApplication::translate("LoadWaitDialog", "Loading the label's data..."),
        QCoreApplication::translate("LoadWaitDialog", "Cancel"), 0, 0, owner);
    m_dialog->setObjectName(QStringLiteral("LoadWaitDialog"));
    m_dialog->setWindowModality(Qt::ApplicationModal);
    m_dialog->setMinimumDuration(0);
    QObject::connect(m_dialog.get(), &QProgressDialog::canceled, [this] { m_cancelled = true; });
    // The load's progress display disabled the owner and its child windows;
    // this one takes the Cancel.
    m_dialog->setEnabled(true);
    m_dialog->show();
}

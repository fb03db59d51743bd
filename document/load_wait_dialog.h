#pragma once

#include "database/statement_wait.h"

#include <QElapsedTimer>
#include <QPointer>

#include <memory>

class QProgressDialog;
class QWidget;

// The windows' wait for a label's data: while a statement of the label's
// link runs or the reading process reads its data file, the program goes on
// answering, and after half a second a modal dialog says that the data is
// loading, with Cancel. Until it shows, the user's input waits; the dialog
// then keeps it from the other windows.
class LoadWaitDialog : public StatementWait
{
public:
    static constexpr int kShowAfterMs = 500;

    explicit LoadWaitDialog(QWidget* owner);
    ~LoadWaitDialog() override;
    LoadWaitDialog(const LoadWaitDialog&) = delete;
    LoadWaitDialog& operator=(const LoadWaitDialog&) = delete;

    // One for a load over owner's window; none without a widget application
    // (a headless run opens no window).
    static std::unique_ptr<StatementWait> ForWindow(QWidget* owner);

    bool Waiting() override;
    void Done() override;
    bool Cancelled() const override { return m_cancelled; }

    QProgressDialog* dialog() const { return m_dialog.get(); }

private:
    void showDialog();

    QPointer<QWidget> m_owner;
    std::unique_ptr<QProgressDialog> m_dialog;
    // Since the wait began (invalid between waits), and since the window
    // last handled its events.
    QElapsedTimer m_waiting;
    QElapsedTimer m_answered;
    bool m_cancelled = false;
};

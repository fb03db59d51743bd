#pragma once

// A window's load of a label whose data takes long to come: a deadline on
// the load (which runs in the test's own thread), and a hand that presses
// Cancel on the load's wait dialog once it shows. Shared by the designer's
// and the print station's tests.
#include "support/deadline.h"
#include "support/hostile_labels.h"
#include "support/server_statements.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QProgressDialog>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

namespace load_wait {

// The labels whose load waits for a statement on the test's PostgreSQL
// server (which they name through ServerStatements::Environment), through
// Qt's driver and through the server's ODBC driver.
inline const QString kServerLabel = QStringLiteral("hostile_postgres_endless.lab");
inline const QString kOdbcServerLabel = QStringLiteral("hostile_odbc_postgres_endless.lab");

inline bool onServer(const QString& label)
{
    return label == kServerLabel || label == kOdbcServerLabel;
}

// The labels whose load waits for its data until the limit: a statement that
// never ends (SQLite), a file driver's reading process on a named pipe (where
// odbc-mdbtools is installed), and a statement on the PostgreSQL server (when
// the test's server is watched; through ODBC where odbc-postgresql is).
inline QStringList waitingLabels(const ServerStatements& server)
{
    QStringList labels = {QStringLiteral("hostile_view_endless.lab")};
    if (!hostile_labels::odbcDriver("libmdbodbc.so").isEmpty())
        labels << QStringLiteral("hostile_odbc_mdbtools_fifo.lab");
    if (server.IsOpen()) {
        labels << kServerLabel;
        if (!hostile_labels::postgresOdbcDriver().isEmpty())
            labels << kOdbcServerLabel;
    } else
        std::fprintf(stderr, "note: no PostgreSQL test server, its row left out: run "
                             "scripts/test, or eval \"$(scripts/db-test-servers start)\"\n");
    return labels;
}

// The window after a load that waited: there, enabled, with no modal window
// left, and handling its events. Call through ASSERT_NO_FATAL_FAILURE.
inline void expectAnswers(QWidget* window)
{
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->isEnabled());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    bool answered = false;
    QTimer::singleShot(0, [&answered] { answered = true; });
    QDeadlineTimer deadline(10000);
    while (!answered && !deadline.hasExpired())
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_TRUE(answered) << "the window handles no events";
}

// A load that waits cannot be given up by the test itself: past limit the
// process ends, naming the label.
class LoadDeadline : public testing_support::Deadline
{
public:
    LoadDeadline(const QString& label, std::chrono::seconds limit)
        : Deadline("the load of " + label.toStdString(), limit)
    {
    }
};

// Clicks the Cancel button of the load's wait dialog once it shows as the
// modal window, and once ready says so (a statement the server runs); the
// window's timers run while its load waits.
class CancelPresser
{
public:
    explicit CancelPresser(std::function<bool()> ready = {}) : m_ready(std::move(ready))
    {
        m_timer.setInterval(20);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { press(); });
        m_timer.start();
    }
    CancelPresser(const CancelPresser&) = delete;
    CancelPresser& operator=(const CancelPresser&) = delete;

    bool pressed() const { return m_pressed; }

private:
    void press()
    {
        auto* dialog = qobject_cast<QProgressDialog*>(QApplication::activeModalWidget());
        if (m_pressed || !dialog || dialog->objectName() != QLatin1String("LoadWaitDialog"))
            return;
        if (m_ready && !m_ready())
            return;
        if (QPushButton* cancel = dialog->findChild<QPushButton*>();
            cancel && cancel->isEnabled()) {
            m_pressed = true;
            QTest::mouseClick(cancel, Qt::LeftButton);
        }
    }

    std::function<bool()> m_ready;
    QTimer m_timer;
    bool m_pressed = false;
};

} // namespace load_wait

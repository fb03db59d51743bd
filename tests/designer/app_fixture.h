#pragma once

// Shared set-up of the application tests: a fake printer as the default, the
// message boxes recorded, and theApp ended after each test.
#include "app/frame_factory.h"
#include "app/plakor.h"
#include "designer/designer_frames.h"
#include "designer/main_frame.h"
#include "support/fake_print_backend.h"
#include "support/message_capture.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace app_testing {

// Runs the event loop until cond holds or ms pass; true when it held.
inline bool waitFor(const std::function<bool()>& cond, int ms = 10000)
{
    QDeadlineTimer deadline(ms);
    while (!cond()) {
        if (deadline.hasExpired())
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// The designer's main frame of theApp; nullptr before start-up.
inline CMainFrame* mainFrame()
{
    return theApp.MainFrame() ? qobject_cast<CMainFrame*>(theApp.MainFrame()->Window()) : nullptr;
}

// Closes the next modal dialog that opens (within ms) by rejecting it.
inline void rejectNextModal(int ms = 10000)
{
    auto* timer = new QTimer;
    auto* elapsed = new QDeadlineTimer(ms);
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, elapsed] {
        if (QWidget* w = QApplication::activeModalWidget()) {
            if (auto* d = qobject_cast<QDialog*>(w))
                d->reject();
            else
                w->close();
        } else if (!elapsed->hasExpired()) {
            return;
        }
        timer->stop();
        timer->deleteLater();
        delete elapsed;
    });
    timer->start();
}

class AppFixture : public testing::Test
{
protected:
    void SetUp() override
    {
        auto backend = std::make_unique<platform::FakePrintBackend>();
        fake = backend.get();
        fake->addPrinter(platform::FakePrintBackend::makePrinter(QStringLiteral("Fake")));
        fake->setDefaultPrinter(QStringLiteral("Fake"));
        previousBackend = platform::setPrintBackend(std::move(backend));
        capture = std::make_unique<MessageCapture>();
        theApp.SetFrameFactory(&DesignerFrames());
    }
    void TearDown() override
    {
        theApp.ExitInstance();
        capture.reset();
        platform::setPrintBackend(std::move(previousBackend));
    }

    platform::FakePrintBackend* fake = nullptr;
    std::unique_ptr<platform::PrintBackend> previousBackend;
    std::unique_ptr<MessageCapture> capture;
};

} // namespace app_testing

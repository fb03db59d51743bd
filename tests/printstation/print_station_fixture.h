#pragma once

// Shared set-up of the print station's tests: a fake printer as the default,
// the message boxes recorded, the label classes registered, and a folder of
// files to browse.
#include "model/globals.h"
#include "model/model_classes.h"
#include "support/fake_print_backend.h"
#include "support/message_capture.h"
#include "support/test_support.h"

#include <QApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace printstation_testing {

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

// Accepts the next modal dialog of the class named (within ms).
inline void acceptNextModal(const char* className, int ms = 10000)
{
    auto* timer = new QTimer;
    auto* elapsed = new QDeadlineTimer(ms);
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, elapsed, className] {
        QWidget* w = QApplication::activeModalWidget();
        if (w && w->inherits(className)) {
            if (auto* d = qobject_cast<QDialog*>(w))
                d->accept();
        } else if (!elapsed->hasExpired()) {
            return;
        }
        timer->stop();
        timer->deleteLater();
        delete elapsed;
    });
    timer->start();
}

// A label file of lines and boxes the document can open.
inline QByteArray plainLabel()
{
    return testing_support::readFixture(QStringLiteral("labels/shapes_v609.lab"));
}

// Writes a file with a last-modified time secs after a fixed moment.
inline void writeFileAt(const QString& path, const QByteArray& bytes, int secs)
{
    testing_support::writeFile(path, bytes);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(QDateTime::fromSecsSinceEpoch(1700000000 + secs),
                              QFileDevice::FileModificationTime));
}

class PrintStationFixture : public testing::Test
{
protected:
    void SetUp() override
    {
        RegisterModelElementClasses();
        auto backend = std::make_unique<platform::FakePrintBackend>();
        fake = backend.get();
        fake->addPrinter(platform::FakePrintBackend::makePrinter(QStringLiteral("Fake")));
        fake->setDefaultPrinter(QStringLiteral("Fake"));
        previousBackend = platform::setPrintBackend(std::move(backend));
        capture = std::make_unique<MessageCapture>();
        theLastTemplatePath.clear();
    }
    void TearDown() override
    {
        capture.reset();
        platform::setPrintBackend(std::move(previousBackend));
    }

    platform::FakePrintBackend* fake = nullptr;
    std::unique_ptr<platform::PrintBackend> previousBackend;
    std::unique_ptr<MessageCapture> capture;
};

} // namespace printstation_testing

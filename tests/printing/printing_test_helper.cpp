// A second program for the printing tests, started by them as a child:
//   log <jobs>            logs that many jobs into the configured print log
//   queue-crash           writes a queue job and dies between its data file
//                         and its header
//   check-before-job      prints what the configured print log says before a
//                         job (empty when it takes one); 1 when it refuses
//   default-device        measures the printer of a fresh printer object on
//                         the print system of CUPS_SERVER and prints it as
//                         "device=<name> dpi=<x>x<y> page=<width>x<height>"
// Settings come from the environment the test passes on (its private HOME,
// XDG folders and administration store).
#include "fake_queue_host.h"
#include "platform/messages.h"
#include "printing/print_log.h"
#include "printing/printer.h"

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>

#include <cstdio>
#include <memory>
#include <unistd.h>

namespace {

// Any message is a failure of the child: print it and remember it.
class StderrSink : public platform::MessageSink
{
public:
    int show(const platform::Message& m) override
    {
        std::fprintf(stderr, "message: %s\n", qPrintable(m.text));
        ++count;
        return platform::IDOK;
    }
    int count = 0;
};

class CrashingQueue : public CPrintQueue
{
public:
    using CPrintQueue::CPrintQueue;

protected:
    bool WriteJobFile(QFile& file, const QByteArray& bytes) override
    {
        if (++m_writes == 2)
            ::_exit(42); // the data file is in place; the header never comes
        return CPrintQueue::WriteJobFile(file, bytes);
    }

private:
    int m_writes = 0;
};

int logJobs(int jobs)
{
    CPrintLog log;
    log.ReadSettings();
    const QString user = QStringLiteral("writer%1").arg(QCoreApplication::applicationPid());
    for (int i = 0; i < jobs; ++i) {
        log.BeginJob(user, QStringLiteral("Label %1").arg(i), 1, DestinationToFile);
        log.CountPrint();
        log.EndJob(false);
        if (!log.IsOpen())
            return 3;
    }
    return 0;
}

int queueCrash()
{
    FakeQueueHost host;
    host.fields = {{QStringLiteral("Name"), QStringLiteral("x")}};
    CrashingQueue queue(host);
    queue.SetComputerName(QStringLiteral("PC7"));
    if (!queue.AddRecord(1))
        return 4;
    queue.EndJob();
    return 5; // not reached
}

int checkBeforeJob()
{
    CPrintLog log;
    log.ReadSettings();
    const QString said = log.CheckBeforeJob();
    std::printf("%s\n", qPrintable(said));
    return said.isEmpty() ? 0 : 1;
}

int defaultDevice()
{
    CPrinter printer;
    if (!printer.EnsureDC())
        return 7;
    const platform::DeviceMetrics& m = *printer.PrinterDC();
    std::printf("device=%s dpi=%dx%d page=%dx%d\n", qPrintable(printer.DeviceName()), m.dpiX,
                m.dpiY, m.pageWidth, m.pageHeight);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // The print system is asked through Qt's printing support, which wants a
    // GUI application.
    const bool gui = argc == 2 && qstrcmp(argv[1], "default-device") == 0;
    std::unique_ptr<QCoreApplication> app(gui ? new QGuiApplication(argc, argv)
                                              : new QCoreApplication(argc, argv));
    StderrSink sink;
    platform::setMessageSink(&sink);
    const QStringList args = app->arguments();
    int rc = 2;
    if (args.size() == 3 && args[1] == QLatin1String("log"))
        rc = logJobs(args[2].toInt());
    else if (args.size() == 2 && args[1] == QLatin1String("queue-crash"))
        rc = queueCrash();
    else if (args.size() == 2 && args[1] == QLatin1String("check-before-job"))
        rc = checkBeforeJob();
    else if (gui)
        rc = defaultDevice();
    platform::setMessageSink(nullptr);
    return rc == 0 && sink.count > 0 ? 6 : rc;
}

#include "document/command_print.h"

#include "database/database_dialogs.h"
#include "document/print_check.h"
#include "document/sign_data.h"
#include "model/element_list.h"
#include "model/file_search.h"
#include "platform/print_backend.h"
#include "printing/paper.h"
#include "printing/print_dialogs.h"
#include "printing/printer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

StderrMessageSink::StderrMessageSink() : m_previous(platform::setMessageSink(this)) {}

StderrMessageSink::~StderrMessageSink()
{
    platform::setMessageSink(m_previous);
}

void StderrMessageSink::Report(const QString& text)
{
    QString program = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    if (program.isEmpty())
        program = QStringLiteral("tavelle");
    QString line = text.trimmed();
    line.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    const QByteArray bytes =
        (program + QStringLiteral(": ") + line + QLatin1Char('\n')).toLocal8Bit();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    std::fflush(stderr);
}

int StderrMessageSink::show(const platform::Message& message)
{
    Report(message.text);
    switch (message.style & 0x0F) {
    case platform::MB_YESNO:
        return platform::IDNO;
    case platform::MB_OKCANCEL:
    case platform::MB_YESNOCANCEL:
    case platform::MB_RETRYCANCEL:
        return platform::IDCANCEL;
    case platform::MB_ABORTRETRYIGNORE:
        return platform::IDABORT;
    default:
        return platform::IDOK;
    }
}

PrintDeadline::PrintDeadline(const QString& file, std::chrono::seconds limit)
{
    QString program = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    if (program.isEmpty())
        program = QStringLiteral("tavelle");
    const QByteArray line =
        QStringLiteral("%1: cannot print %2: the print system did not finish within %3 "
                       "seconds\n")
            .arg(program, QDir::toNativeSeparators(file))
            .arg(limit.count())
            .toLocal8Bit();
    m_thread = std::thread([this, line, limit] {
        std::unique_lock lock(m_mutex);
        if (m_done.wait_for(lock, limit, [this] { return m_finished; }))
            return;
        // Nothing the program was doing can be finished safely any more.
        std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
        std::fflush(stderr);
        std::_Exit(1);
    });
}

PrintDeadline::~PrintDeadline()
{
    {
        std::lock_guard lock(m_mutex);
        m_finished = true;
    }
    m_done.notify_all();
    m_thread.join();
}

HeadlessRun::HeadlessRun()
    : m_previousPrinterDialogs(printerDialogs()),
      m_previousDatabaseDialogs(&database_services::dialogs())
{
    SetPrinterDialogs(nullptr);
    database_services::setDialogs(nullptr);
    m_previousHandler = setMissingFileHandler([](const QString& path) {
        StderrMessageSink::Report(QStringLiteral("the file %1 the label uses cannot be found")
                                      .arg(QDir::toNativeSeparators(path)));
        return QString();
    });
}

HeadlessRun::~HeadlessRun()
{
    setMissingFileHandler(m_previousHandler);
    database_services::setDialogs(m_previousDatabaseDialogs);
    SetPrinterDialogs(m_previousPrinterDialogs);
}

namespace {

// A missing picture or database file is not asked for: it is reported and
// left out.
class NoMissingFileDialog
{
public:
    NoMissingFileDialog()
    {
        m_previous = setMissingFileHandler([](const QString& path) {
            StderrMessageSink::Report(QStringLiteral("the file %1 the label uses cannot be found")
                                          .arg(QDir::toNativeSeparators(path)));
            return QString();
        });
    }
    ~NoMissingFileDialog() { setMissingFileHandler(m_previous); }
    NoMissingFileDialog(const NoMissingFileDialog&) = delete;
    NoMissingFileDialog& operator=(const NoMissingFileDialog&) = delete;

private:
    MissingFileHandler m_previous;
};

QString unreachable()
{
    return QStringLiteral("the print system cannot be reached");
}

QString noPrintQueue()
{
    return QStringLiteral("no printer is installed (the print system has no queue); add one in "
                          "the system's printer settings, or print to a PDF file from the "
                          "designer");
}

int fail(const QString& file, const QString& why)
{
    StderrMessageSink::Report(
        QStringLiteral("cannot print %1: %2").arg(QDir::toNativeSeparators(file), why));
    return 1;
}

// Makes the printer named the program's printer, keeping the label's
// orientation, paper and bin.
bool useTargetPrinter(const QString& name, QString* why)
{
    CPrinter& printer = thePrinter;
    if (printer.DevMode() && printer.DeviceName().compare(name, Qt::CaseInsensitive) == 0)
        return printer.EnsureDC(); // the label's own printer, with its stored settings
    const int orientation = printer.DevMode() ? printer.Orientation() : 0;
    const QString bin = printer.DevMode() ? printer.GetBinName() : QString();
    if (!printer.SelectPrinterByName(name)) {
        platform::PrintBackend& system = printer.Backend();
        if (system.lastError().code == platform::PrintErrorCode::ServerUnavailable)
            *why = unreachable();
        else if (system.printers().empty())
            *why = QStringLiteral("there is no printer named \"%1\": %2").arg(name, noPrintQueue());
        else
            *why = QStringLiteral("there is no printer named \"%1\"").arg(name);
        return false;
    }
    printer.ResetPrinter();
    if (!printer.EnsureDC()) {
        *why = QStringLiteral("the printer \"%1\" cannot be used").arg(name);
        return false;
    }
    if (orientation)
        printer.SetOrientation(orientation);
    if (const tagPAPERINFO* stock = thePaper.CurrentStock())
        printer.SelectPaperForm(*stock);
    if (!bin.isEmpty())
        printer.SelectBin(bin);
    return printer.EnsureDC();
}

} // namespace

int PrintLabelFile(const QString& file, const std::optional<QString>& namedPrinter,
                   CSignData& document)
{
    StderrMessageSink sink;
    NoMissingFileDialog noDialog;
    if (file.isEmpty())
        return fail(QStringLiteral("(no file)"), QStringLiteral("no label file was named"));
    const QFileInfo info(file);
    if (!info.exists())
        return fail(file, QStringLiteral("the file does not exist"));
    if (!info.isFile() || !info.isReadable())
        return fail(file, QStringLiteral("the file cannot be read"));

    // From here on the print system is asked: the print ends by its deadline.
    const PrintDeadline deadline(file);
    if (!document.OnOpenDocument(info.absoluteFilePath()))
        return fail(file, QStringLiteral("the label cannot be read"));
    // Nobody is there to be asked whether to print without them.
    if (!AllElementsPrintable(theElementList))
        return fail(file, QStringLiteral("the label holds elements that cannot be printed here "
                                         "(such as embedded objects)"));

    QString printerName = namedPrinter.value_or(QString());
    if (!namedPrinter) {
        platform::PrintBackend& system = thePrinter.Backend();
        printerName = system.defaultPrinter();
        if (printerName.isEmpty()) {
            if (system.lastError().code == platform::PrintErrorCode::ServerUnavailable)
                return fail(file, unreachable());
            // The built-in PDF printer asks for its file's name: nobody is
            // there to give it.
            return fail(file, system.printers().empty()
                                  ? noPrintQueue()
                                  : QStringLiteral("there is no default printer"));
        }
    } else if (printerName.isEmpty()) {
        return fail(file, QStringLiteral("no printer was named"));
    } else if (printerName.compare(QLatin1String(CPrinter::kBuiltInPdfName), Qt::CaseInsensitive) ==
               0) {
        return fail(file, QStringLiteral("\"%1\" writes a PDF file whose name is asked for; print "
                                         "to a file from the designer")
                              .arg(printerName));
    }
    QString why;
    if (!useTargetPrinter(printerName, &why))
        return fail(file, why);

    // Nobody is there to type data in.
    if (theElementList.HasKeyboardData())
        return fail(file, QStringLiteral("the label asks for data when it is printed; print it "
                                         "from the designer"));

    PrintDocument job;
    job.Title = document.Title.isEmpty() ? info.fileName() : document.Title;
    job.LabelPath = document.GetPathName();
    theElementList.BeginDataEntry();
    bool printed = false;
    if (theElementList.ValidateAllData()) {
        printed = thePrinter.PrintLabels(job, 1);
        if (printed)
            theElementList.OnLabelPrinted();
        // The job goes to the printer now, or is dropped after a failure.
        printed = thePrinter.EndJob() && printed;
    }
    theElementList.EndDataEntry();
    if (!printed)
        return fail(file, QStringLiteral("printing on \"%1\" failed").arg(printerName));
    return 0;
}

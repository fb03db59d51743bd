#include "document/command_print.h"

#include "database/database_dialogs.h"
#include "database/database_link.h"
#include "document/open_label.h"
#include "document/print_check.h"
#include "document/print_run.h"
#include "document/sign_data.h"
#include "document/value_check.h"
#include "model/data_node.h"
#include "model/element.h"
#include "model/element_list.h"
#include "model/file_search.h"
#include "model/globals.h"
#include "platform/print_backend.h"
#include "platform/termination.h"
#include "printing/paper.h"
#include "printing/print_dialogs.h"
#include "printing/print_document.h"
#include "printing/printer.h"
#include "variables/inc_number.h"
#include "variables/variable.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <cstdio>

namespace {

// What the headless run was last told (StderrMessageSink::LastReason).
QString theLastReport;
QString theLastQuestion;

} // namespace

StderrMessageSink::StderrMessageSink() : m_previous(platform::setMessageSink(this))
{
    theLastReport.clear();
    theLastQuestion.clear();
}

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
    theLastReport = line;
    const QByteArray bytes =
        (program + QStringLiteral(": ") + line + QLatin1Char('\n')).toLocal8Bit();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    std::fflush(stderr);
}

void StderrMessageSink::note(const QString& text)
{
    Report(text);
}

int StderrMessageSink::show(const platform::Message& message)
{
    const int buttons = message.style & 0x0F;
    if (buttons == platform::MB_OK)
        Report(message.text);
    else
        theLastQuestion = message.text.simplified();
    switch (buttons) {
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

QString StderrMessageSink::LastReason() const
{
    if (!theLastReport.isEmpty())
        return theLastReport;
    // "Unable to re-create link to data source 'x'. ... Continue template load ?"
    const qsizetype end = theLastQuestion.indexOf(QLatin1String(". "));
    return end > 0 ? theLastQuestion.left(end) : QString();
}

HeadlessRun::HeadlessRun()
    : m_previousPrinterDialogs(printerDialogs()),
      m_previousDatabaseDialogs(&database_services::dialogs())
{
    SetPrinterDialogs(nullptr);
    database_services::setDialogs(nullptr);
    m_previousLabelProgress = CSignData::SetDefaultProgressFactory(nullptr);
    m_previousPictureProgress = CImage::SetProgressFactory(nullptr);
    m_previousHandler = setMissingFileHandler([](const QString& path) {
        StderrMessageSink::Report(
            QCoreApplication::translate("HeadlessRun", "the file %1 the label uses cannot be found")
                .arg(QDir::toNativeSeparators(path)));
        return QString();
    });
}

HeadlessRun::~HeadlessRun()
{
    setMissingFileHandler(m_previousHandler);
    CImage::SetProgressFactory(std::move(m_previousPictureProgress));
    CSignData::SetDefaultProgressFactory(std::move(m_previousLabelProgress));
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
            StderrMessageSink::Report(
                QCoreApplication::translate("HeadlessRun",
                                            "the file %1 the label uses cannot be found")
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
    return QCoreApplication::translate("HeadlessRun", "the print system cannot be reached");
}

QString noPrintQueue()
{
    return QCoreApplication::translate(
        "HeadlessRun", "no printer is installed (the print system has no queue); add one in "
                       "the system's printer settings, or print to a PDF file from the "
                       "designer");
}

int fail(const QString& file, const QString& why)
{
    StderrMessageSink::Report(QCoreApplication::translate("HeadlessRun", "cannot print %1: %2")
                                  .arg(QDir::toNativeSeparators(file), why));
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
            *why =
                QCoreApplication::translate("HeadlessRun", "there is no printer named \"%1\": %2")
                    .arg(name, noPrintQueue());
        else
            *why = QCoreApplication::translate("HeadlessRun", "there is no printer named \"%1\"")
                       .arg(name);
        return false;
    }
    printer.ResetPrinter();
    if (!printer.EnsureDC()) {
        *why = QCoreApplication::translate("HeadlessRun", "the printer \"%1\" cannot be used")
                   .arg(name);
        return false;
    }
    if (orientation)
        printer.SetOrientation(orientation);
    // The stock's own page, or the smallest the queue offers that holds it (said when the job
    // starts); where none does, CheckPaper refuses the print.
    if (const tagPAPERINFO* stock = thePaper.CurrentStock())
        printer.SelectPaperForm(*stock);
    if (!bin.isEmpty())
        printer.SelectBin(bin);
    if (!printer.EnsureDC())
        return false;
    // Every element is built for the printer it is printed on: barcodes take its resolution.
    theElementList.OnPrinterChanged(nullptr);
    return true;
}

// Makes the queue printed to the program's printer before the label is loaded. False when it
// cannot be had: the label is then loaded as before and useTargetPrinter says why.
bool selectQueueBeforeLoad(CPrinter& printer, const QString& name)
{
    if (printer.DevMode() && printer.DeviceName().compare(name, Qt::CaseInsensitive) == 0)
        return printer.EnsureDC();
    if (!printer.SelectPrinterByName(name))
        return false;
    printer.ResetPrinter();
    return printer.EnsureDC();
}

// The caller of the print run without a window: nobody answers, a refusal is said on the
// error output by the caller, once.
class HeadlessRunHost final : public PrintRunHost
{
public:
    void DataRefused(const QString& why) override { Why = why; }
    QString Why;
};

// Every record of the link's selection (else one data set) through the print run, as the
// data-entry pane's Print All: one print request, one batch of serial numbers.
class HeadlessPrintRun
{
public:
    // The run's last line says why it stopped and what it handed over: the printer says
    // nothing of it before.
    HeadlessPrintRun() { thePrinter.SetStopSaidByCaller(true); }
    ~HeadlessPrintRun()
    {
        const struct Said
        {
            ~Said() { thePrinter.SetStopSaidByCaller(false); }
        } said;
        // A run ended early ends its request and its job: the labels printed before the end
        // go out, a job that failed is dropped.
        if (m_request)
            thePrinter.EndRequest();
        if (thePrinter.JobOpen())
            thePrinter.EndJob();
        if (m_entries) {
            theElementList.EndDataEntry();
            theVariableList.EndPrinting();
        }
    }
    HeadlessPrintRun(const HeadlessPrintRun&) = delete;
    HeadlessPrintRun& operator=(const HeadlessPrintRun&) = delete;

    bool PrintAll(const PrintDocument& job, QString* why)
    {
        CDatabaseLink& link = theDatabaseLink;
        const bool records = link.LinkType != LINK_NONE && link.IsConnected() && readsRecords();
        int dataSets = 1;
        if (records) {
            dataSets = link.Requery();
            if (dataSets <= 0 || !link.MoveFirst()) {
                *why = QCoreApplication::translate("HeadlessRun",
                                                   "the database holds no record to print");
                return false;
            }
        }
        // The entries take their first values from the records just read (the run reads its
        // data once).
        beginEntries();
        const PrintRunContext context{thePrinter, link, theElementList, theVariableList,
                                      theDataNodeMap};
        PrintRunRequest request;
        request.Job = job;
        // Each record its own copy quantity where the link gives one (CopiesOfRecord).
        request.CopiesFromRecord = records;
        // Every record is checked before the first label: a record that cannot be printed
        // as it stands leaves nothing sent. The records are read again as they print.
        if (records) {
            if (const QString refused = CheckRunRecords(context, request); !refused.isEmpty()) {
                *why = refused;
                return false;
            }
        }
        // Serial numbers are taken once for the whole run, as by Print All;
        // the numbers a run ended early did not print are given back.
        theVariableList.BeginBatch(dataSets);
        // The run is one print request, as Print All is: with "End Print Job Each Page" off,
        // its labels go out as one job; with it on, a job a sheet sent while the next are drawn.
        thePrinter.BeginRequest(dataSets);
        m_request = true;
        struct BatchEnd
        {
            ~BatchEnd() { theVariableList.EndBatch(); }
        } batchEnd;
        HeadlessRunHost host;
        for (;;) {
            if (!PrintRun(context, request, records ? &link : nullptr, host)) {
                *why = stopped(host.Why, 0);
                return false;
            }
            if (!records || !link.MoveNext())
                break;
            if (platform::TerminationSignal()) {
                *why = stopped(QString(), link.GetPosition(), RecordKeyText(&link));
                return false;
            }
        }
        // The job goes to the printer now, or is dropped after a failure.
        m_request = false;
        const bool ended = thePrinter.EndRequest();
        if (thePrinter.EndJob() && ended)
            return true;
        *why = stopped(QString(), 0);
        return false;
    }

private:
    // Ends a run that stopped before its last label: why it stopped, then what went to the
    // print system and where to print from (the printer's count; nextRecord: the record to go
    // on from when every label drawn was handed over, 0 for the one after the last drawn).
    QString stopped(QString reason, int nextRecord, const QString& nextKey = {})
    {
        const int signo = platform::TerminationSignal();
        // A signal ends the run at once: the sheets held back for the next group are dropped,
        // and the queue is not asked about what it holds.
        if (signo) {
            thePrintAbortFlag = 1;
            reason = QCoreApplication::translate("HeadlessRun", "ended by signal %1").arg(signo);
        }
        if (m_request) {
            m_request = false;
            thePrinter.EndRequest();
        }
        if (thePrinter.JobOpen())
            thePrinter.EndJob();
        if (reason.isEmpty())
            reason = thePrinter.RequestFailure();
        const QString account = thePrinter.RequestAccount(signo == 0, nextRecord, nextKey);
        if (account.isEmpty())
            return reason;
        while (reason.endsWith(QLatin1Char('.')))
            reason.chop(1);
        return reason.isEmpty() ? account : reason + QStringLiteral(". ") + account;
    }

    void beginEntries()
    {
        theElementList.BeginDataEntry();
        theVariableList.BeginPrinting(OpenLabelVariables());
        takeDefaultStartValues();
        thePrinter.SetCopyBase(thePrinter.LabelPosition());
        m_entries = true;
    }

    // The label takes something from the current record.
    static bool readsRecords()
    {
        if (theElementList.HasDatabaseField() || theDatabaseLink.LinkType == LINK_DATA_STORE)
            return true;
        for (int i = 0; i < theVariableList.GetCount(); ++i) {
            QList<int> codes;
            QStringList names;
            theVariableList.GetAt(i)->GetSources(codes, names);
            if (codes.contains(SourceDatabase))
                return true;
        }
        return theDatabaseLink.FirstFieldIsCopyQty != 0;
    }

    // Incrementing numbers typed in at print time start from their last
    // start value, as the pane's row offers it.
    static void takeDefaultStartValues()
    {
        for (int i = 0; i < theVariableList.GetCount(); ++i) {
            auto* inc = dynamic_cast<CIncNumber*>(theVariableList.GetAt(i));
            if (!inc || inc->StartSource != CIncNumber::sourceKeyboard)
                continue;
            inc->CurrentValue = inc->StartValue;
            theDataNodeMap.PropagateVariable(inc);
        }
    }

    bool m_request = false; // the run's print request is open
    bool m_entries = false; // the entries are in data entry
};

} // namespace

QString EntryNeedingTypedData()
{
    for (const CElement* e : theElementList)
        if (e->DataSource == SourceKeyboard && e->MustEnterData &&
            e->GetInitialData(false).isEmpty())
            return e->Name;
    for (int i = 0; i < theVariableList.GetCount(); ++i) {
        const auto* inc = dynamic_cast<const CIncNumber*>(theVariableList.GetAt(i));
        if (inc && theDataNodeMap.IsVariableUsed(inc) &&
            inc->StartSource == CIncNumber::sourceKeyboard && inc->StartValue.trimmed().isEmpty())
            return inc->Name;
    }
    return {};
}

int PrintLabelFile(const QString& file, const std::optional<QString>& namedPrinter,
                   CSignData& document)
{
    StderrMessageSink sink;
    NoMissingFileDialog noDialog;
    if (file.isEmpty())
        return fail(QCoreApplication::translate("HeadlessRun", "(no file)"),
                    QCoreApplication::translate("HeadlessRun", "no label file was named"));
    const QFileInfo info(file);
    if (!info.exists())
        return fail(file, QCoreApplication::translate("HeadlessRun", "the file does not exist"));
    if (!info.isFile() || !info.isReadable())
        return fail(file, QCoreApplication::translate("HeadlessRun", "the file cannot be read"));

    // From here on the print system is asked. No deadline is set on the run: each request to the
    // scheduler ends when it stays silent past the limit (PrintSilenceSeconds), and a queue that
    // takes no jobs is waited out for its own limit, so a long run or a slow queue goes on.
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
                                  : QCoreApplication::translate("HeadlessRun",
                                                                "there is no default printer"));
        }
    } else if (printerName.isEmpty()) {
        return fail(file, QCoreApplication::translate("HeadlessRun", "no printer was named"));
    } else if (printerName.compare(QLatin1String(CPrinter::kBuiltInPdfName), Qt::CaseInsensitive) ==
               0) {
        return fail(file,
                    QCoreApplication::translate(
                        "HeadlessRun", "\"%1\" writes a PDF file whose name is asked for; print "
                                       "to a file from the designer")
                        .arg(printerName));
    }
    // The queue printed to is the printer the label is loaded for: each symbol is built once,
    // for its resolution, and no other queue is asked about.
    const bool loadedForQueue = selectQueueBeforeLoad(thePrinter, printerName);
    thePrinter.SetKeepPrinterOnLoad(loadedForQueue);
    const bool opened = document.OnOpenDocument(info.absoluteFilePath());
    thePrinter.SetKeepPrinterOnLoad(false);
    if (!opened)
        return fail(file,
                    sink.LastReason().isEmpty()
                        ? QCoreApplication::translate("HeadlessRun", "the label cannot be read")
                        : QCoreApplication::translate("HeadlessRun", "the label cannot be read: %1")
                              .arg(sink.LastReason()));
    // Nobody is there to be asked whether to print without them.
    if (!AllElementsPrintable(theElementList))
        return fail(file, UnprintableElementsText(theElementList));

    QString why;
    if (!useTargetPrinter(printerName, &why))
        return fail(file, why);
    // Never printed cut: a label no paper of the queue holds is refused before anything is sent.
    if (const QString refusal = thePrinter.CheckPaper(); !refusal.isEmpty())
        return fail(file, refusal);

    // Nobody is there to type data in: prompted entries take their defaults,
    // an entry that must be typed and has none refuses the label.
    if (const QString entry = EntryNeedingTypedData(); !entry.isEmpty())
        return fail(file,
                    QCoreApplication::translate(
                        "HeadlessRun", "\"%1\" must be typed in when the label is printed; print "
                                       "it from the designer")
                        .arg(entry));
    // Never print a label whose data could not be read: checked here as well as in the run,
    // since the run's records are fetched in the key field's order first.
    if (const QString missing =
            MissingDatabaseFields(theDatabaseLink, theElementList, theVariableList, theDataNodeMap);
        !missing.isEmpty())
        return fail(file, missing);

    const PrintDocument job = LabelPrintDocument(document.Title, document.GetPathName());
    HeadlessPrintRun run;
    if (!run.PrintAll(job, &why))
        return fail(file, why.isEmpty() ? QCoreApplication::translate("HeadlessRun",
                                                                      "printing on \"%1\" failed")
                                              .arg(printerName)
                                        : why);
    return 0;
}

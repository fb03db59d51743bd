#pragma once

#include "model/native_shape.h"
#include "model/printer_service.h"
#include "platform/archive.h"
#include "platform/geometry.h"
#include "platform/pdf_print_backend.h"
#include "platform/print_backend.h"
#include "printing/devmode.h"
#include "printing/printer_services.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QPoint>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class CElementList;
class CPageLabels;
class CPaper;
class PrintAbortWindow;
class CPrintLog;
class CPrintQueue;
class PrinterDeviceScope;
class QComboBox;
class QPainter;
class QWidget;
class TemplateWriter;

namespace platform {
class Profile;
}

// The capability block of a native-printing driver (519 bytes), as the
// driver writes it into the private part of its settings.
struct tagNATIVEDRIVERINFO
{
    static constexpr int Size = 519;

    std::array<quint8, 258> Reserved{};   // not used by the program
    quint16 LineSupport = 0;              // the driver draws horizontal and vertical lines
    quint16 BoxSupport = 0;               // the driver draws boxes
    std::array<qint8, 255> Symbologies{}; // barcode symbology codes it prints, all compared
    quint16 OrientationMask = 0;          // bit n: orientation of n quarter turns accepted

    // size must be at least Size.
    static tagNATIVEDRIVERINFO FromBytes(const char* bytes);
    QByteArray ToBytes() const;
    bool operator==(const tagNATIVEDRIVERINFO&) const = default;
};

// What a print request tells the printer about the open label.
struct PrintDocument
{
    QString Title;     // the job's document name and the print log's template
    QString LabelPath; // native path of the label's file; empty for a label never saved
};

// The designer's preferences that the printer follows (GeneralPreferences).
struct PrinterPreferences
{
    bool EndJobWithPage = true;       // every completed page is a job of its own
    bool StorePrinterSettings = true; // label files carry the printer's settings
};

// What the print set-up dialog is seeded with and hands back.
struct PrintSetupChoice
{
    QString PrinterName;
    int Orientation = platform::OrientationPortrait;
    QString PaperKey;   // the print system's name of the paper, may be empty
    QString PaperName;  // shown to the user
    int PaperWidth = 0; // portrait, 0.1 mm
    int PaperLength = 0;
};

// The one printer of a label program: the current printer's settings (a
// copy of its DEVMODE and its driver, device and port names), the measured
// "device context" (resolution and printable area in 0.1 mm), the
// capabilities of a native-printing driver, and the running print job. It
// prints through the program's print backend (CUPS, a PDF file, or a fake in
// the tests). thePrinter is the program's instance; the paper stock, the
// element model and the line and box elements reach it through the
// interfaces it implements.
//
// The settings side has three states: no printer (no DEVMODE), printer known
// without a device context, and ready; EnsureDC moves to ready. A machine
// with no print queue at all gets the built-in PDF printer as its default
// device: its jobs go to a PDF file whose name is asked for when the job
// starts. The job side is in print_job.cpp.
class CPrinter : public platform::Serializable,
                 public PaperPrinter,
                 public PrinterService,
                 public NativeDriver
{
public:
    // The platform id written with the printer record: the layout of the
    // Windows NT family, whose DEVMODE the synthesised block follows.
    static constexpr qint32 kPlatformId = 2;
    // The native-driver record is looked for only in a private part of at
    // least this size.
    static constexpr int kNativeRecordMinimum = 34 + tagNATIVEDRIVERINFO::Size;
    // Where the program's identification goes in a recognised record.
    static constexpr int kProgramIdOffset = 995;
    static constexpr int kProgramIdSize = 16;
    // The signature word and driver label of the record.
    static constexpr quint16 kNativeSignature = 0xFCE2;
    static const char* const kNativeDriverLabel;
    // The built-in PDF printer: A4, 600 dpi.
    static const char* const kBuiltInPdfName;
    static constexpr int kBuiltInPdfResolution = 600;

    CPrinter();
    ~CPrinter() override;
    CPrinter(const CPrinter&) = delete;
    CPrinter& operator=(const CPrinter&) = delete;

    // --- Wiring -------------------------------------------------------------
    // The backend printed through; until set, platform::printBackend().
    void SetBackend(platform::PrintBackend* backend) { m_backend = backend; }
    platform::PrintBackend& Backend() const;
    // The current device is the built-in PDF printer.
    bool IsBuiltInPdf() const;
    // The paper stock, element list and page labels of the label being
    // printed: thePaper, theElementList and thePageLabels unless set.
    void SetPaper(CPaper* paper) { m_paper = paper; }
    void SetElementList(CElementList* list) { m_elements = list; }
    void SetPageLabels(CPageLabels* labels) { m_pageLabels = labels; }
    // The print log told about jobs; none (nothing logged) unless set.
    void SetPrintLog(CPrintLog* log) { m_log = log; }
    // Told after each label drawn on a page, with how many labels it stands for (a driver's
    // copies); none unless set.
    void SetLabelObserver(std::function<void(int labels)> observer)
    {
        m_labelObserver = std::move(observer);
    }
    // The print queue whose job EndJob ends when no printer job is open.
    void SetPrintQueue(CPrintQueue* queue) { m_queue = queue; }
    CPrintQueue* PrintQueue() const { return m_queue; }
    // Where the preferences come from (the designer's store); until set, the
    // preference defaults.
    void SetPreferenceSource(std::function<PrinterPreferences()> source);
    PrinterPreferences Preferences() const;
    // The logged-on user, for the print log and the page labels.
    void SetUserNameSource(std::function<QString()> source);
    QString UserName() const;
    // The 16-byte identification written into a recognised native driver's
    // settings (see ReadProgramIdentification); other sizes are refused.
    bool SetProgramIdentification(const QByteArray& id);
    const QByteArray& ProgramIdentification() const { return m_programId; }
    // The built-in value, used until a setting names another.
    static QByteArray DefaultProgramIdentification();
    // The value of the "Settings" section's binary "NativeDriverId" of a
    // program's profile: 16 bytes, else the built-in value.
    static QByteArray ReadProgramIdentification(const platform::Profile& profile);
    // The set-up dialog PrintSetup runs; until set, the one of the installed
    // printer dialogs (print_dialogs.h). It returns IDOK with the choice filled in, or
    // IDCANCEL.
    using SetupDialog = std::function<int(QWidget* parent, PrintSetupChoice& choice)>;
    void SetSetupDialog(SetupDialog dialog) { m_setupDialog = std::move(dialog); }

    // --- Settings -----------------------------------------------------------
    // Makes sure the printer is known and measured: the application's
    // printer, else the system's default, else (no print queue at all) the
    // built-in PDF printer. FALSE, after message 63013, when its data cannot
    // be had, also when it cannot be measured; the printer is then in the
    // no-printer state and the next call tries again.
    bool EnsureDC() override;
    // File/Print Setup: IDOK when a printer or settings were chosen, else
    // IDCANCEL.
    int PrintSetup(QWidget* parent = nullptr);
    // Makes the named printer (matched without regard to case) the
    // application's printer; the caller drops the copy (ResetPrinter) and calls
    // EnsureDC. TRUE on success.
    bool SelectPrinterByName(const QString& name);
    // Drops the DEVMODE copy, the names and the device context.
    void ResetPrinter();
    // While set, a label's printer record that names another printer keeps this one (its
    // orientation and bin are taken): a label printed to a named queue is loaded for it.
    void SetKeepPrinterOnLoad(bool keep) { m_keepPrinterOnLoad = keep; }
    bool KeepPrinterOnLoad() const { return m_keepPrinterOnLoad; }
    // Takes over the settings side of other: the application's printer, the
    // DEVMODE copy, the names, the device context's measurements and the
    // native-driver capabilities, the paper chosen for the stock and its note.
    // Wiring and job stay. The document reads a
    // label's printer record into a scratch copy of the program's printer and
    // hands the result back only when the whole file was read.
    void CopySettingsFrom(const CPrinter& other);
    // Portrait 1 or landscape 2, merged through the driver; rebuilds the
    // device context. FALSE only when there is no printer.
    bool SetOrientation(int orientation) override;
    // The paper bins in the driver's order.
    QStringList GetBinNames();
    // The combo-box entry selected for the current bin: the first name that
    // begins (without regard to case) with the name of the last bin whose id
    // is the current source; 0 when none; -1 for no bins.
    int GetBinComboIndex();
    // Fills a combo box with the bin names and selects the current bin
    // (defined with the dialogs, print_setup_dlg.cpp).
    void FillBinCombo(QComboBox& combo);
    // The name of the current bin; empty when the driver names none.
    QString GetBinName();
    // Selects the first bin of that name (without regard to case); TRUE when
    // found and applied. Nothing changes when it fails.
    bool SelectBin(const QString& name) override;
    // Selects the paper for the stock's selection size: the printer's form of
    // that size (either way round), else the stock's own page on a printer that
    // takes any size, else (not for a sheet) the smallest form that holds it,
    // turned where only that way round holds it. FALSE when none does: the
    // paper stays as it was and CheckPaper refuses the print.
    bool SelectPaperForm(const tagPAPERINFO& stock) override;
    // Before a job: the paper is one the printer offers and holds the current
    // stock's label whole (a sheet: is its paper), chosen afresh by
    // SelectPaperForm when it is not. Empty when it does, else the refusal to
    // say ("QUEUE offers no paper that holds the W x H mm label").
    QString CheckPaper();
    // Asks for the name of a print-to-file output (a PDF); TRUE with the path.
    bool AskOutputFileName(QString& path, QWidget* parent = nullptr);

    // --- Native printing ----------------------------------------------------
    // Looks for a native-printing driver's record in the settings' private
    // part (ntLayout: the record starts 8 bytes into it). Sets or clears
    // HasNativeDriver and NativeInfo; TRUE when one was found.
    bool DetectNativeDriver(const CDevMode& devMode, bool ntLayout = true);
    // Writes the program identification into a recognised record; FALSE
    // when the private part does not reach its end.
    bool WriteProgramIdentification(CDevMode& devMode, bool ntLayout = true) const;
    bool IsNativeSymbology(int symbology) override;
    bool IsNativeOrientation(int quarterTurns) override;
    // NativeDriver: no driver of this platform draws natively, so these
    // answer only for a record found in settings.
    bool HasNativeDriver() const override { return m_hasNativeDriver; }
    bool SupportsLines() const override;
    bool SupportsBoxes() const override;
    QPoint GetLabelOrigin() const override;
    const tagNATIVEDRIVERINFO& NativeInfo() const { return m_nativeInfo; }

    // --- What other parts read ----------------------------------------------
    const CDevMode* DevMode() const { return m_devMode.get(); }
    const QString& DriverName() const { return m_driverName; }
    const QString& DeviceName() const { return m_deviceName; }
    QString DevModeDeviceName() const override;
    const QString& PortName() const { return m_portName; }
    // The device context's measurements; null while there is none.
    const platform::DeviceMetrics* PrinterDC() const;
    int PixelsPerInchX() const override { return m_pixelsPerInchX; }
    int PixelsPerInchY() const override { return m_pixelsPerInchY; }
    const platform::Rect& PrintableRect() const { return m_printableRect; }
    // The printer makes copies of a label itself; never for a job into a file, which holds
    // every copy drawn.
    bool DriverCopies() const { return m_driverCopies && !(m_jobOpen && m_printToFile); }
    // PaperPrinter and PrinterService.
    int Orientation() const override;
    platform::Rect PrintableArea() const override { return m_printableRect; }

    // --- Label placement ----------------------------------------------------
    // The page position, in 0.1 mm from the paper's corner, of the label at
    // position n of the current stock (the printer's orientation decides the
    // layout).
    QPoint GetLabelPosition(int n) const;
    // rows x columns of the current stock (at least 1).
    int LabelsPerSheet() const;

    // --- The label file and the template export -----------------------------
    QByteArray className() const override { return QByteArrayLiteral("CPrinter"); }
    void Serialize(platform::Archive& ar) override;
    void WriteTemplate(TemplateWriter& out);

    // --- The print job (print_job.cpp) --------------------------------------
    // Opens a job for the label; FALSE when one is open or it cannot start
    // (after a message), or when the name of the built-in PDF printer's file
    // is not given. outputFile: print to that file; empty for the
    // printer.
    bool StartJob(const PrintDocument& document, int copies, const QString& outputFile = {});
    // Prints copies of the label at the next positions, starting a job first
    // when none is open; skip: positions left empty on the first sheet begun
    // by this call. TRUE when all were printed.
    bool PrintLabels(const PrintDocument& document, int copies, const QString& outputFile = {},
                     int skip = 0);
    // Sets the page painter up for drawing the label at LabelPosition.
    void SetLabelOrigin();
    // Ends the open printer job, or with none open an open print-queue job.
    // FALSE when the job failed or was cancelled (and was not printed).
    bool EndJob();
    // After a label: ends the job now when its page just completed and the
    // job is to be handed over page by page. TRUE when nothing failed.
    bool CheckEndJob();
    // A print request of `labels` labels (data sets times copies) begins and
    // ends: with "End Print Job Each Page" off its pages stay in one job,
    // which EndRequest hands over by CheckEndJob's rule; with it on, a request
    // of many labels on a one-up stock is one job whose sheets the backend
    // sends as jobs of their own, ended by EndRequest. A request inside
    // another is part of it. A PrintLabels call outside a request is a
    // request of its copies. TRUE when nothing failed.
    void BeginRequest(int labels);
    bool EndRequest();
    // A printer job is open and its page holds labels.
    bool IsPagePartial() const;
    // The record of the run (its place in the data, from 1) whose labels the next PrintLabels
    // calls draw; 0 for labels of no record. A request that ends early names the records it
    // handed over by it.
    // key: how the record's key names it (`ID "R00237"`), said after its number; empty when
    // the data has no key.
    void SetRecordOfLabels(int record, const QString& key = {})
    {
        m_recordOfLabels = record;
        m_keyOfLabels = key;
    }
    // What the last request handed to the print system, for a run that ended before its last
    // label: the labels (and records) handed over, which of them the queue still holds or
    // printed as far as the print system tells (asked only when readQueue), and where to print
    // from so that none is printed twice. nextRecord names that record when every label drawn
    // was handed over (0: the one after the last drawn), nextKey its key as SetRecordOfLabels
    // takes it. Empty when the request drew nothing.
    QString RequestAccount(bool readQueue, int nextRecord = 0, const QString& nextKey = {});
    // Why a job of the last request failed; empty when none did.
    QString RequestFailure() const { return m_requestFailure; }
    // A caller that says itself why a request stopped and what it handed over (a run without a
    // window, in its last line) has the printer say nothing of a failed job.
    void SetStopSaidByCaller(bool said) { m_stopSaidByCaller = said; }

    bool JobOpen() const { return m_jobOpen; }
    int LabelPosition() const override { return m_labelPosition; }
    int Copies() const override { return m_copies; }
    int CopyBase() const override { return m_copyBase; }
    void SetCopyBase(int position) { m_copyBase = position; }
    int JobId() const { return m_jobId; }
    int PagesEnded() const { return m_pagesEnded; }
    // Full sheets ended by every job so far: PagesEnded starts again with
    // each job, and a job may end with each sheet.
    int SheetsEnded() const { return m_sheetsEnded; }
    // The labels the last PrintLabels call put on pages, also when it then
    // failed or was aborted.
    int LabelsOutput() const { return m_labelsOutput; }
    bool PageEnded() const { return m_pageEnded; }
    bool PrintToFile() const { return m_printToFile; }
    // The job's abort dialog; null when no job is open or no widgets exist.
    PrintAbortWindow* AbortDialog() const { return m_abortDialog.get(); }
    // The painter of the open page; null between pages.
    QPainter* PagePainter() const { return m_pagePainter; }

private:
    class PageJob;
    friend class PageJob;

    bool failPrinterData();
    // The backend that holds the printer of that name: the built-in PDF
    // printer's own, else the program's.
    platform::PrintBackend& backendFor(const QString& printerName) const;
    platform::PrintBackend& device() const { return backendFor(m_deviceName); }
    static inline bool m_toldNoPrinter = false; // 63013 shown because no printer exists
    // Merges the copy through the driver; FALSE when the printer is missing.
    bool mergeDevMode();
    void dropDC() { m_metrics.reset(); }
    // What the print system is asked for: the settings, the paper turned when the label page
    // goes on it the other way round.
    platform::DeviceSettings deviceSettings() const;
    bool paperHolds(const tagPAPERINFO& stock);
    QString paperRefusal(const tagPAPERINFO& stock) const;
    std::optional<platform::PaperBin> currentBin();
    void loadRecord(platform::Archive& ar);
    void applyStoredSettings(const std::optional<CDevMode>& stored, const QString& device,
                             qint32 flag);
    void applyOldSettings(qint32 orientation, const std::optional<CDevMode>& values,
                          const QString& device);

    // Job internals.
    // The phases of PrintLabels: where a record's labels begin among the request's; the call's
    // end when it fails; the job it prints into (opened when none is); a sheet of perSheet
    // positions begun with its page labels when the next position is its first, `skip` of them
    // left empty on the first such sheet (skip is then 0); one label (or `labels` copies a
    // driver makes) drawn at its position; the labels counted and the sheet ended when they
    // filled it. The bools are FALSE when the call is to fail.
    void noteRecordOfLabels();
    bool failPrintCall();
    bool openJobForCall(const PrintDocument& document, int copies, const QString& outputFile);
    bool beginSheetIfDue(int perSheet, int& skip);
    void drawLabel(int labels);
    bool countLabels(int perSheet, int labels);
    bool beginPage();
    bool endPage();
    bool finishJob();
    void createAbortDialog(const PrintDocument& document, const QString& outputFile);
    void showAbortDialog(bool show);
    // The abort procedure: lets pending events through (the abort dialog's
    // Cancel among them); FALSE when the job is to stop.
    bool pumpEvents();
    void reportJobFailure();
    // Of the request's first `sent` labels, the ones whose job the queue still holds, the ones
    // it printed and the ones whose job the scheduler no longer lists (finished with); false
    // when the print system does not tell (its queue is gone, or it does not answer).
    bool labelsHeld(int sent, int* held, int* printed, int* unlisted);
    // The one-label page just ended belongs to a job the spooler is still
    // taking in, on a port that neither prompts nor writes a file.
    bool isSpoolingPageJob();

    platform::PrintBackend* m_backend = nullptr;
    mutable platform::PdfPrintBackend m_builtInPdf;
    CPaper* m_paper;
    CElementList* m_elements;
    CPageLabels* m_pageLabels;
    CPrintLog* m_log = nullptr;
    CPrintQueue* m_queue = nullptr;
    std::function<PrinterPreferences()> m_preferences;
    std::function<QString()> m_userName;
    std::function<void(int)> m_labelObserver;
    SetupDialog m_setupDialog;
    QByteArray m_programId;

    // The application's printer: the last choice of Print Setup or of a
    // loaded label, else the system's default (taken by EnsureDC).
    std::optional<platform::DeviceSettings> m_appSettings;

    std::unique_ptr<CDevMode> m_devMode;
    QString m_driverName;
    QString m_deviceName;
    QString m_portName;
    // Said when a job starts: the printer lacks the stock's paper and has another in its place.
    QString m_paperNote;
    // No paper of the printer holds the stock's label: the print is refused with this.
    QString m_paperRefusal;
    // The label page goes on the paper the other way round (a 250 x 30 mm label on Letter).
    bool m_paperTurned = false;
    bool m_keepPrinterOnLoad = false;
    std::optional<platform::DeviceMetrics> m_metrics;
    int m_pixelsPerInchX = 0;
    int m_pixelsPerInchY = 0;
    platform::Rect m_printableRect;
    bool m_driverCopies = false;
    bool m_hasNativeDriver = false;
    tagNATIVEDRIVERINFO m_nativeInfo;

    // The job.
    std::unique_ptr<platform::PrintJob> m_job;
    PrintDocument m_document;
    QString m_outputFile;
    bool m_jobOpen = false;
    int m_labelPosition = 0;
    int m_copies = 1;
    int m_copyBase = 0;
    int m_jobId = 0;
    int m_pagesEnded = 0;
    int m_sheetsEnded = 0;
    int m_labelsOutput = 0;
    bool m_pageEnded = false;
    // The labels of the print request under way (0 between requests) and how
    // many requests it holds (Print All's run around each record's print).
    int m_requestLabels = 0;
    int m_requestDepth = 0;
    // Labels of the request that went into jobs (ended or not) and that the print system took.
    int m_requestTotal = 0; // the labels of the last request, kept after it ends
    int m_requestDrawn = 0;
    int m_requestSent = 0;
    int m_jobLabels = 0; // labels drawn into the open job
    // The open job's labels at the end of each of its pages, as the pages carry them (a page
    // the driver repeats counts its copies, a sheet its labels): what a page the print system
    // took holds.
    std::vector<int> m_pageLabelEnds;
    // The labels of the open job's first `pages` pages.
    int labelsOfPages(int pages) const;
    // The print system's jobs of the request: the labels (from `first`, counted from 0) each took.
    struct SentJob
    {
        int id = 0;
        int first = 0;
        int labels = 0;
    };
    std::vector<SentJob> m_requestJobs;
    // Where each record's labels begin among the request's: (first label, record).
    std::vector<std::pair<int, int>> m_requestRecords;
    int m_recordOfLabels = 0;
    QString m_keyOfLabels;
    std::map<int, QString> m_requestRecordKeys; // the records' keys, by record
    QString m_requestFailure;                   // why a job of the request failed
    QString m_requestAccount;                   // said when it failed, kept for the run's last word
    bool m_stopSaidByCaller = false;
    QString m_waitNote; // what the open job waits for, as last told
    QString m_waitSaid; // the last wait said on the error output in this request
    bool m_printToFile = false;
    bool m_jobPerPage = false; // the backend sends each sheet of the open job as a job
    bool m_jobFailed = false;  // a page could not be ended or begun
    QString m_failure;         // what the backend said about it
    std::unique_ptr<PrintAbortWindow> m_abortDialog;
    // Told what the open job waits for (the scheduler's job limit): said in the job's window or
    // on the error output; false when the user cancelled meanwhile.
    bool jobWaiting(const QString& note);
    QPainter* m_pagePainter = nullptr;
    std::unique_ptr<PrinterDeviceScope> m_printerScope;
    bool m_pumping = false; // events are being let through from inside a print call
    QElapsedTimer m_sincePump;
};

// The printer of the running program.
extern CPrinter thePrinter;

// Connects thePrinter to the paper stock and the element model (the paper's
// printer, the printer, paper and native-driver services). Start-up calls it once.
void ConnectPrinter();

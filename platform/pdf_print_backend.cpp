/*
 * Prints to a file: a job becomes one PDF at the path its DocInfo names. startDoc works out the
 * metrics and the paper from the settings and opens a PdfPrintJob; the base class's page and
 * document calls then reach the job's do-methods, which draw through a PdfPageWriter into an
 * AtomicFile. The PDF has to be finished before the file is committed, and a job that fails, is
 * aborted or has no pages cancels the file instead. A wrong printer name is caught by
 * checkPrinter, which leaves the reason in lastError().
 */
#include "platform/pdf_print_backend.h"

#include <QCoreApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>

namespace platform {

// --- PdfPageWriter

PdfPageWriter::PdfPageWriter(QIODevice* device, const PaperForm& paper,
                             const DeviceMetrics& metrics, int orientation, const QString& title)
    : m_device(device), m_writer(std::make_unique<QPdfWriter>(device))
{
    // Tenths of a millimetre become millimetres: A4 is 2100 by 2970 here and 210 by 297 for Qt.
    // ExactMatch keeps Qt from taking a standard size that is merely close.
    const QPageSize size(QSizeF(paper.width / 10.0, paper.length / 10.0), QPageSize::Millimeter,
                         paper.name, QPageSize::ExactMatch);
    // The right and bottom margins are what is left beyond the printable area. The metrics are
    // already turned to the orientation, as QPageLayout expects its margins, while the page size
    // stays in portrait and is turned by the layout.
    const Rect& area = metrics.printableArea;
    const QMarginsF margins(area.left / 10.0, area.top / 10.0,
                            (metrics.pageWidth - area.right) / 10.0,
                            (metrics.pageHeight - area.bottom) / 10.0);
    const QPageLayout layout(
        size, orientation == OrientationLandscape ? QPageLayout::Landscape : QPageLayout::Portrait,
        margins, QPageLayout::Millimeter);
    m_writer->setPageLayout(layout);
    // The writer has one resolution for both axes; PdfPrintBackend makes its metrics with the same
    // dpi twice, so dpiX serves for both.
    m_writer->setResolution(metrics.dpiX);
    m_writer->setTitle(title);
    m_writer->setCreator(QStringLiteral("Tavelle"));
}

PdfPageWriter::~PdfPageWriter()
{
    // Covers a writer dropped without finish(): the painter must end while m_writer still exists.
    if (m_painter.isActive())
        m_painter.end();
}

QPainter* PdfPageWriter::beginPage()
{
    // QPainter::begin opens the first page itself, so newPage is called only from the second page
    // on; calling it for the first would leave a blank page. Three pages take one begin and two
    // newPage calls. A failed call leaves the count as it was.
    if (m_pages == 0) {
        if (!m_painter.begin(m_writer.get()))
            return nullptr;
    } else if (!m_writer->newPage()) {
        return nullptr;
    }
    ++m_pages;
    return &m_painter;
}

bool PdfPageWriter::finish()
{
    // Nothing was drawn or the PDF is already ended. This is true for a job without pages too, so
    // doEndDoc also looks at pages().
    if (!m_painter.isActive())
        return true;
    return m_painter.end() && m_device->isOpen();
}

// --- PdfPrintJob

PdfPrintJob::PdfPrintJob(int jobId, const DeviceSettings& settings, const DeviceMetrics& metrics,
                         const PaperForm& paper, const DocInfo& doc)
    : PrintJob(jobId, settings, metrics), m_file(doc.outputFile)
{
    // The file is not open yet: create opens it after construction, before any page. m_file is
    // declared before m_writer and so outlives it.
    m_writer = std::make_unique<PdfPageWriter>(&m_file, paper, metrics, settings.orientation,
                                               doc.documentName);
}

std::unique_ptr<PdfPrintJob> PdfPrintJob::create(int jobId, const DeviceSettings& settings,
                                                 const DeviceMetrics& metrics,
                                                 const PaperForm& paper, const DocInfo& doc,
                                                 PrintError* error)
{
    std::unique_ptr<PdfPrintJob> job(new PdfPrintJob(jobId, settings, metrics, paper, doc));
    // A job dropped here is still in the open state, so its destructor calls Cancel() on a file
    // that may never have been opened.
    if (doc.outputFile.isEmpty() || !job->m_file.Open()) {
        if (error)
            *error = {PrintErrorCode::OutputFailed,
                      QCoreApplication::translate("platform::PdfPrintBackend",
                                                  "Unable to write to \"%1\": %2")
                          .arg(doc.outputFile, job->m_file.ErrorString())};
        return nullptr;
    }
    return job;
}

PdfPrintJob::~PdfPrintJob()
{
    // This has to happen here, not in the base destructor, where doAbortDoc of this class could no
    // longer be called.
    abandon();
}

QPainter* PdfPrintJob::doStartPage()
{
    QPainter* painter = m_writer->beginPage();
    if (!painter)
        setError(PrintErrorCode::OutputFailed,
                 QCoreApplication::translate("platform::PdfPrintBackend",
                                             "Unable to begin a PDF page."));
    return painter;
}

bool PdfPrintJob::doEndPage()
{
    // The next beginPage or finish() closes the page, so there is nothing to do and nothing to
    // fail.
    return true;
}

bool PdfPrintJob::doEndDoc()
{
    const bool written = m_writer->finish();
    // Without pages no PDF was begun; cancelling keeps an empty file from being put in place, and
    // the job still succeeds.
    if (m_writer->pages() == 0) {
        m_file.Cancel();
        return true;
    }
    // Commit is not tried when the PDF was not finished, so a broken document does not become the
    // output file.
    if (!written || !m_file.Commit()) {
        m_file.Cancel();
        setError(PrintErrorCode::OutputFailed,
                 QCoreApplication::translate("platform::PdfPrintBackend",
                                             "Unable to write to \"%1\": %2")
                     .arg(m_file.FileName(), m_file.ErrorString()));
        return false;
    }
    return true;
}

bool PdfPrintJob::doAbortDoc()
{
    // The painter is ended before the file under it is cancelled. Its result does not matter, as
    // the output is discarded.
    m_writer->finish();
    m_file.Cancel();
    return true;
}

// --- PdfPrintBackend

PdfPrintBackend::PdfPrintBackend(const QString& printerName, int dpi)
    : m_name(printerName), m_dpi(dpi > 0 ? dpi : DefaultResolution)
{
}

bool PdfPrintBackend::checkPrinter(const QString& printer)
{
    // The name must match exactly, case included. Success also clears lastError(), so callers set
    // their own errors after this check.
    if (printer == m_name) {
        clearError();
        return true;
    }
    setError(PrintErrorCode::UnknownPrinter,
             QCoreApplication::translate("platform::PdfPrintBackend",
                                         "There is no printer named \"%1\".")
                 .arg(printer));
    return false;
}

std::vector<PrinterInfo> PdfPrintBackend::printers()
{
    return {PrinterInfo{m_name,
                        QCoreApplication::translate("platform::PdfPrintBackend", "PDF file"),
                        {},
                        QStringLiteral("PDF"),
                        QStringLiteral("FILE:"),
                        true}};
}

std::vector<PaperForm> PdfPrintBackend::forms(const QString& printer)
{
    std::vector<PaperForm> result;
    if (!checkPrinter(printer))
        return result;
    // The table name serves as both name and key. The table holds length before width but
    // PaperForm takes width first: A4 becomes code 9, width 2100, length 2970.
    for (const PaperSizeEntry& e : paperSizeTable())
        result.push_back(
            {QString::fromLatin1(e.name), QString::fromLatin1(e.name), e.code, e.width, e.length});
    return result;
}

// A PDF page can have any size.
bool PdfPrintBackend::takesCustomSize(const QString& printer, int width, int length)
{
    return checkPrinter(printer) && width > 0 && length > 0;
}

std::vector<PaperBin> PdfPrintBackend::bins(const QString& printer)
{
    // The list is empty either way; the check only sets or clears lastError().
    checkPrinter(printer);
    return {};
}

std::optional<DeviceSettings> PdfPrintBackend::defaultSettings(const QString& printer)
{
    if (!checkPrinter(printer))
        return std::nullopt;
    // Relies on the paper-size table keeping its row for code 9, A4, since the result is used
    // without a null test.
    const PaperSizeEntry* a4 = findPaperSize(9);
    DeviceSettings s;
    s.printerName = m_name;
    // Copies and paper source are left out of the fields, in step with mergeSettings, which resets
    // both.
    s.fields =
        FieldOrientation | FieldPaperSize | FieldPaperLength | FieldPaperWidth | FieldFormName;
    s.orientation = OrientationPortrait;
    s.paperSize = a4->code;
    s.paperLength = a4->length;
    s.paperWidth = a4->width;
    s.formName = QString::fromLatin1(a4->name);
    return s;
}

bool PdfPrintBackend::mergeSettings(DeviceSettings& settings)
{
    if (!checkPrinter(settings.printerName))
        return false;
    // Any value but landscape, such as 0 or 7, becomes portrait. The paper is not checked here;
    // deviceMetrics reports settings that name none.
    if (settings.orientation != OrientationLandscape)
        settings.orientation = OrientationPortrait;
    settings.copies = 1;
    settings.defaultSource = 0;
    return true;
}

std::optional<DeviceMetrics> PdfPrintBackend::deviceMetrics(const DeviceSettings& settings)
{
    if (!checkPrinter(settings.printerName))
        return std::nullopt;
    // There is no default paper to fall back on, so settings without a usable code, size or form
    // name end in BadSettings.
    const auto paper = resolvePaper(settings, forms(m_name), std::nullopt);
    if (!paper) {
        setError(PrintErrorCode::BadSettings,
                 QCoreApplication::translate("platform::PdfPrintBackend", "No paper size is set."));
        return std::nullopt;
    }
    // Empty margins make the whole page printable: A4 in landscape gives an area from (0, 0) to
    // (2970, 2100).
    return makeDeviceMetrics(QSize(paper->width, paper->length), settings.orientation, {}, m_dpi,
                             m_dpi);
}

std::unique_ptr<PrintJob> PdfPrintBackend::startDoc(const DeviceSettings& settings,
                                                    const DocInfo& doc)
{
    const auto metrics = deviceMetrics(settings);
    if (!metrics)
        return nullptr;
    if (doc.outputFile.isEmpty()) {
        setError(
            PrintErrorCode::OutputFailed,
            QCoreApplication::translate("platform::PdfPrintBackend", "No output file is named."));
        return nullptr;
    }
    // The same lookup succeeded inside deviceMetrics, so a paper is found again. It is needed
    // besides the metrics because they hold only the turned page size, not the portrait form and
    // its name.
    const auto paper = resolvePaper(settings, forms(m_name), std::nullopt);
    PrintError error;
    auto job = PdfPrintJob::create(m_nextJobId, settings, *metrics, *paper, doc, &error);
    if (!job) {
        setError(error.code, error.message);
        return nullptr;
    }
    // Only a job that started uses up an id; after a failure the next attempt gets the same
    // number.
    ++m_nextJobId;
    return job;
}

JobStatus PdfPrintBackend::jobStatus(const QString& printer, int)
{
    checkPrinter(printer);
    return {};
}

} // namespace platform

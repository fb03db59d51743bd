#pragma once

#include "platform/atomic_file.h"
#include "platform/print_backend.h"

#include <QPainter>

#include <memory>

class QIODevice;
class QPdfWriter;

namespace platform {

// Draws the pages of a job into a PDF on a device: every page of one paper and orientation,
// at the metrics' resolution, with the painter's origin at the printable area's corner.
class PdfPageWriter
{
public:
    PdfPageWriter(QIODevice* device, const PaperForm& paper, const DeviceMetrics& metrics,
                  int orientation, const QString& title);
    ~PdfPageWriter();

    // Null when the PDF cannot be started.
    QPainter* beginPage();
    // Ends the PDF; false when the device did not take it all.
    bool finish();
    int pages() const { return m_pages; }

private:
    QIODevice* m_device;
    std::unique_ptr<QPdfWriter> m_writer;
    QPainter m_painter;
    int m_pages = 0;
};

// A job written to a PDF file, whole or not at all.
class PdfPrintJob : public PrintJob
{
public:
    // Null with `error` set when the file cannot be opened.
    static std::unique_ptr<PdfPrintJob> create(int jobId, const DeviceSettings& settings,
                                               const DeviceMetrics& metrics, const PaperForm& paper,
                                               const DocInfo& doc, PrintError* error);
    ~PdfPrintJob() override;

protected:
    QPainter* doStartPage() override;
    bool doEndPage() override;
    bool doEndDoc() override;
    bool doAbortDoc() override;

private:
    PdfPrintJob(int jobId, const DeviceSettings& settings, const DeviceMetrics& metrics,
                const PaperForm& paper, const DocInfo& doc);
    AtomicFile m_file;
    std::unique_ptr<PdfPageWriter> m_writer;
};

// Print to file: one printer that writes each job as a PDF to the job's output file. It takes
// any paper (its forms are the paper-size table), prints to the paper's edges and makes no
// copies itself.
class PdfPrintBackend : public PrintBackend
{
public:
    static constexpr int DefaultResolution = 600;

    explicit PdfPrintBackend(const QString& printerName = QStringLiteral("PDF"),
                             int dpi = DefaultResolution);

    QString backendName() const override { return QStringLiteral("pdf"); }
    std::vector<PrinterInfo> printers() override;
    QString defaultPrinter() override { return m_name; }
    std::optional<DeviceSettings> defaultSettings(const QString& printer) override;
    bool mergeSettings(DeviceSettings& settings) override;
    std::vector<PaperForm> forms(const QString& printer) override;
    bool takesCustomSize(const QString& printer, int width, int length) override;
    std::vector<PaperBin> bins(const QString& printer) override;
    std::optional<DeviceMetrics> deviceMetrics(const DeviceSettings& settings) override;
    std::unique_ptr<PrintJob> startDoc(const DeviceSettings& settings, const DocInfo& doc) override;
    // Jobs written to files are not followed: always Unknown.
    JobStatus jobStatus(const QString& printer, int jobId) override;

private:
    bool checkPrinter(const QString& printer);
    QString m_name;
    int m_dpi;
    int m_nextJobId = 1;
};

} // namespace platform

#include "document/command_print.h"

#include "document/sign_data.h"
#include "model/element_list.h"
#include "model/file_search.h"
#include "platform/print_backend.h"
#include "printing/paper.h"
#include "printing/printer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <cstdio>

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

    if (!document.OnOpenDocument(info.absoluteFilePath()))
        return fail(file, QStringLiteral("the label cannot be read"));
    // No view lays the elements out here: their outlines are computed now.
    theElementList.RecalcAllBounds(nullptr);

    QString printerName = namedPrinter.value_or(QString());
    if (!namedPrinter) {
        printerName = thePrinter.Backend().defaultPrinter();
        if (printerName.isEmpty())
            return fail(file, QStringLiteral("there is no default printer"));
    } else if (printerName.isEmpty()) {
        return fail(file, QStringLiteral("no printer was named"));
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

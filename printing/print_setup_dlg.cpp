/*
 * Runs the Qt dialogs that the printer object asks for and translates between its choice record,
 * which keeps paper in tenths of a millimetre, and Qt's page layout. InstallPrinterDialogs
 * registers one adapter object, and its virtual methods pass calls on to the free functions. The
 * set-up dialog works on a temporary QPrinter and writes choice only after a native printer was
 * accepted, so a cancelled run leaves the caller's values alone.
 */
#include "printing/print_setup_dlg.h"

#include "model/globals.h"
#include "platform/message_ids.h"
#include "platform/messages.h"
#include "printing/abort_dlg.h"
#include "printing/printer.h"

#include <QComboBox>
#include <QFileDialog>
#include <QPageLayout>
#include <QPageSize>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

#include <cmath>

namespace {

// The entry Qt's print dialog adds for PDF output, which is no printer.
const char* const kPdfEntryName = "Print to File (PDF)";

// Print to file writes PDF: the dialog offers PDF files in place of the
// printer files of the string table.
const char* const kPdfExtension = "pdf";
const char* const kPdfDefaultName = "Output.pdf";
const char* const kPdfFilter = "PDF Files (*.pdf)|*.pdf|All Files (*.*)|*.*||";

// Prefers the printer's own entry, found by key, so that the dialog shows the paper under the
// printer's name for it. Without a match the size is built from the choice: a PaperWidth of 2100
// becomes 210.0 mm.
QPageSize pageSizeOf(const PrintSetupChoice& choice, const QPrinterInfo& info)
{
    if (!choice.PaperKey.isEmpty())
        for (const QPageSize& ps : info.supportedPageSizes())
            if (ps.key() == choice.PaperKey)
                return ps;
    // The fuzzy match takes a size that is off a standard one by rounding as that standard size.
    return QPageSize(QSizeF(choice.PaperWidth / 10.0, choice.PaperLength / 10.0),
                     QPageSize::Millimeter, choice.PaperName, QPageSize::FuzzyMatch);
}

} // namespace

int RunPrintSetupDialog(QWidget* parent, PrintSetupChoice& choice)
{
    QPrinter printer(QPrinter::HighResolution);
    const QPrinterInfo info = QPrinterInfo::printerInfo(choice.PrinterName);
    // An unknown printer name gives a null info; the QPrinter then stays on the printer it was
    // constructed with.
    if (!info.isNull())
        printer.setPrinterName(info.printerName());
    printer.setPageOrientation(choice.Orientation == platform::OrientationLandscape
                                   ? QPageLayout::Landscape
                                   : QPageLayout::Portrait);
    // Both sides must be positive; otherwise the page size that QPrinter already has stays.
    if (choice.PaperWidth > 0 && choice.PaperLength > 0)
        printer.setPageSize(pageSizeOf(choice, info));

    QPrintDialog dialog(&printer, parent);
    dialog.setWindowTitle(QObject::tr("Print Setup"));
    // Set-up only: all pages, no page range, selection, current page or
    // print to file.
    dialog.setOptions(QAbstractPrintDialog::PrintShowPageSize);
    dialog.setPrintRange(QAbstractPrintDialog::AllPages);
    if (dialog.exec() != QDialog::Accepted)
        return platform::IDCANCEL;
    // Choosing the PDF entry moves outputFormat away from NativeFormat. Choice has not been
    // written yet, so IDCANCEL truly means no change.
    if (printer.outputFormat() != QPrinter::NativeFormat || printer.printerName().isEmpty()) {
        // Only a printer can be the labels' printer: say why nothing changed.
        if (QPrinterInfo::availablePrinters().isEmpty())
            platform::ShowMessage(msg::kNoPrinterInstalled, platform::MB_ICONWARNING);
        else
            platform::ShowMessageText(
                platform::FormatString(platform::StringTable::text(msg::kPdfEntryChosen),
                                       {QObject::tr(kPdfEntryName)}),
                platform::MB_ICONWARNING);
        return platform::IDCANCEL;
    }

    choice.PrinterName = printer.printerName();
    const QPageLayout layout = printer.pageLayout();
    choice.Orientation = layout.orientation() == QPageLayout::Landscape
                             ? platform::OrientationLandscape
                             : platform::OrientationPortrait;
    // This is the size of the unturned page; the turn travels separately in Orientation.
    const QPageSize size = layout.pageSize();
    const QSizeF mm = size.size(QPageSize::Millimeter);
    choice.PaperKey = size.key();
    choice.PaperName = size.name();
    // Rounded, not truncated: 215.9 mm times 10 may come out a hair below 2159 in floating point
    // and would otherwise be stored as 2158.
    choice.PaperWidth = int(std::lround(mm.width() * 10));
    choice.PaperLength = int(std::lround(mm.height() * 10));
    return platform::IDOK;
}

// Reads the table text as pairs of description and patterns. "PDF Files (*.pdf)|*.pdf|All Files
// (*.*)|*.*||" becomes "PDF Files (*.pdf);;All Files (*)".
QString ConvertFileFilter(const QString& tableFilter)
{
    const QStringList parts = tableFilter.split(QLatin1Char('|'));
    QStringList filters;
    // The bound drops a last description that has no pattern. The closing "||" splits into two
    // empty parts, and the empty text ends the loop.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString text = parts[i].trimmed();
        if (text.isEmpty())
            break;
        QStringList patterns = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (QString& p : patterns) {
            p = p.trimmed();
            // "*.*" is every file on the original platform, only dotted names here.
            if (p == QLatin1String("*.*"))
                p = QStringLiteral("*");
        }
        // The pattern Qt filters by goes in the parentheses.
        const qsizetype open = text.lastIndexOf(QLatin1Char('('));
        // A text that starts with its parenthesis is kept whole, since cutting it there would
        // leave no name to show.
        if (open > 0 && text.endsWith(QLatin1Char(')')))
            text = text.left(open).trimmed();
        filters.push_back(text + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) +
                          QLatin1Char(')'));
    }
    return filters.join(QStringLiteral(";;"));
}

QString AskPrintFileName(QWidget* parent)
{
    QString title = platform::StringTable::text(msg::kPrintToFileTitle);
    if (title.isEmpty())
        title = QObject::tr("Print to File");
    QFileDialog dialog(parent, title, DialogStartFolder(theLastTemplatePath));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // Qt appends this suffix when the user types a name without one.
    dialog.setDefaultSuffix(QString::fromLatin1(kPdfExtension));
    dialog.setNameFilters(
        ConvertFileFilter(QString::fromLatin1(kPdfFilter)).split(QStringLiteral(";;")));
    dialog.selectFile(QString::fromLatin1(kPdfDefaultName));
    if (dialog.exec() != QDialog::Accepted)
        return {};
    // value(0) gives an empty string for an empty list, which the caller treats like Cancel.
    return dialog.selectedFiles().value(0);
}

void CPrinter::FillBinCombo(QComboBox& combo)
{
    // Emptied first, so filling the same combo again does not double the names. The index fits
    // because both calls take the bins in the same order.
    combo.clear();
    combo.addItems(GetBinNames());
    const int index = GetBinComboIndex();
    if (index >= 0)
        combo.setCurrentIndex(index);
}

namespace {

class WidgetPrinterDialogs : public PrinterDialogs
{
public:
    std::unique_ptr<PrintAbortWindow> CreateAbortWindow() override
    {
        // The null result is a regular answer, so a caller has to check the pointer.
        if (!CPrintAbortDlg::Available())
            return nullptr;
        return std::make_unique<CPrintAbortDlg>();
    }
    int RunPrintSetup(QWidget* parent, PrintSetupChoice& choice) override
    {
        return RunPrintSetupDialog(parent, choice);
    }
    // The leading :: is needed: without it the name would find this method again and the call
    // would never end.
    QString AskPrintFileName(QWidget* parent) override { return ::AskPrintFileName(parent); }
};

} // namespace

void InstallPrinterDialogs()
{
    // Static because SetPrinterDialogs keeps the bare pointer; the object has to outlive this
    // call.
    static WidgetPrinterDialogs dialogs;
    SetPrinterDialogs(&dialogs);
}

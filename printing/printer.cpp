/*
 * Keeps the current printer: chooses it, holds its settings and page metrics, changes paper, bin
 * and orientation, and carries them to and from label files. EnsureDC is the hub; it builds
 * m_devMode from m_appSettings or the default printer and then measures the page. Changes to paper
 * or orientation edit m_devMode, merge it through the backend, and measure again with dropDC and
 * EnsureDC. A change of printer goes into m_appSettings first, because that member survives
 * ResetPrinter and feeds the next EnsureDC.
 */
#include "printing/printer.h"

#include "model/element.h"
#include "model/element_list.h"
#include "model/globals.h"
#include "model/progress_sink.h"
#include "model/template_writer.h"
#include "platform/message_ids.h"
#include "platform/messages.h"
#include "platform/profile.h"
#include "printing/page_labels.h"
#include "printing/paper.h"
#include "printing/print_dialogs.h"

#include <QCoreApplication>
#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <limits>

// The constructor takes only the addresses of the other globals, so it does not matter which
// source file's globals are constructed first.
CPrinter thePrinter;

namespace {
// Borrowed, not owned. While it is null, AskOutputFileName answers false and PrintSetup, unless it
// has its own m_setupDialog, answers IDCANCEL.
PrinterDialogs* installedDialogs = nullptr;
} // namespace

PrinterDialogs* printerDialogs()
{
    return installedDialogs;
}

void SetPrinterDialogs(PrinterDialogs* dialogs)
{
    installedDialogs = dialogs;
}

namespace {

// The program identification towards native-printing drivers: any fixed
// 16-byte value, the same in every build, unless the "NativeDriverId" setting
// names another.
constexpr unsigned char kProgramId[CPrinter::kProgramIdSize] = {
    0x3F, 0x6A, 0x2C, 0x91, 0x7D, 0x4E, 0x4B, 0x8A, 0x9E, 0x05, 0xC1, 0xD2, 0x7B, 0x6F, 0x8A, 0x43,
};

// Every value other than landscape becomes portrait, so a number from a file or a dialog cannot
// bring a third orientation into the settings.
int orientationOf(int value)
{
    return value == platform::OrientationLandscape ? platform::OrientationLandscape
                                                   : platform::OrientationPortrait;
}

} // namespace

const char* const CPrinter::kNativeDriverLabel = "Plakor/Verimont Enabled";
const char* const CPrinter::kBuiltInPdfName = "Print to File (PDF)";

// --- tagNATIVEDRIVERINFO -----------------------------------------------------

tagNATIVEDRIVERINFO tagNATIVEDRIVERINFO::FromBytes(const char* p)
{
    // The record is packed: its last field takes two bytes at the odd offset 517, so p must have
    // at least 519 readable bytes. Reading by offset and as little endian keeps this independent
    // of struct padding and of the processor's byte order.
    tagNATIVEDRIVERINFO info;
    std::memcpy(info.Reserved.data(), p, info.Reserved.size());
    info.LineSupport = qFromLittleEndian<quint16>(p + 258);
    info.BoxSupport = qFromLittleEndian<quint16>(p + 260);
    std::memcpy(info.Symbologies.data(), p + 262, info.Symbologies.size());
    info.OrientationMask = qFromLittleEndian<quint16>(p + 517);
    return info;
}

QByteArray tagNATIVEDRIVERINFO::ToBytes() const
{
    // Zeroed first, so bytes that no field covers have a fixed value. The offsets must stay the
    // same as in FromBytes.
    QByteArray b(Size, '\0');
    std::memcpy(b.data(), Reserved.data(), Reserved.size());
    qToLittleEndian<quint16>(LineSupport, b.data() + 258);
    qToLittleEndian<quint16>(BoxSupport, b.data() + 260);
    std::memcpy(b.data() + 262, Symbologies.data(), Symbologies.size());
    qToLittleEndian<quint16>(OrientationMask, b.data() + 517);
    return b;
}

// --- Construction and wiring -------------------------------------------------

CPrinter::CPrinter()
    : m_builtInPdf(QString::fromLatin1(kBuiltInPdfName), kBuiltInPdfResolution), m_paper(&thePaper),
      m_elements(&theElementList), m_pageLabels(&thePageLabels),
      m_programId(DefaultProgramIdentification())
{
}

CPrinter::~CPrinter()
{
    // The program's printer goes after the application object: a dialog left
    // over then cannot be destroyed any more.
    if (!QCoreApplication::instance())
        (void)m_abortDialog.release();
}

platform::PrintBackend& CPrinter::Backend() const
{
    // A backend set on this object goes before the system's.
    return m_backend ? *m_backend : platform::printBackend();
}

platform::PrintBackend& CPrinter::backendFor(const QString& printerName) const
{
    // No queue of the print system can carry this name: theirs hold no spaces.
    if (printerName == QLatin1String(kBuiltInPdfName))
        return m_builtInPdf;
    return Backend();
}

bool CPrinter::IsBuiltInPdf() const
{
    // False as well while no printer is set up, since the name alone proves nothing without
    // m_devMode.
    return m_devMode && m_deviceName == QLatin1String(kBuiltInPdfName);
}

void CPrinter::SetPreferenceSource(std::function<PrinterPreferences()> source)
{
    m_preferences = std::move(source);
}

PrinterPreferences CPrinter::Preferences() const
{
    return m_preferences ? m_preferences() : PrinterPreferences{};
}

void CPrinter::SetUserNameSource(std::function<QString()> source)
{
    m_userName = std::move(source);
}

QString CPrinter::UserName() const
{
    return m_userName ? m_userName() : QString();
}

bool CPrinter::SetProgramIdentification(const QByteArray& id)
{
    // Another length is refused and the old identification stays. WriteProgramIdentification
    // replaces exactly kProgramIdSize bytes, so a longer or shorter value would change the size of
    // the driver's private part.
    if (id.size() != kProgramIdSize)
        return false;
    m_programId = id;
    return true;
}

QByteArray CPrinter::DefaultProgramIdentification()
{
    // The length is passed explicitly because these are plain bytes, not text that ends at a zero.
    return QByteArray(reinterpret_cast<const char*>(kProgramId), kProgramIdSize);
}

QByteArray CPrinter::ReadProgramIdentification(const platform::Profile& profile)
{
    const QByteArray id = profile.readBinary(QStringLiteral("Settings"),
                                             QStringLiteral("NativeDriverId"), QByteArray());
    // A setting that is absent or of the wrong length falls back to the built-in value.
    return id.size() == kProgramIdSize ? id : DefaultProgramIdentification();
}

void ConnectPrinter()
{
    // The links run both ways: the paper object gets its printer here, while the printer took the
    // address of thePaper when it was constructed.
    thePaper.SetPrinter(&thePrinter);
    services::setPrinter(&thePrinter);
    // The elements measure the label (rotating it, scaling to a new stock)
    // through the paper service.
    services::setPaper(&thePaperService());
    setNativeDriver(&thePrinter);
}

// --- Settings ----------------------------------------------------------------

bool CPrinter::failPrinterData()
{
    // A machine with no printer queue at all is common here: say so once per
    // run rather than at every save and every new element.
    const bool noPrinterAtAll = Backend().printers().empty();
    if (!noPrinterAtAll || !m_toldNoPrinter)
        platform::ShowMessage(msg::kPrinterDataMissing, platform::MB_OK);
    m_toldNoPrinter = m_toldNoPrinter || noPrinterAtAll;
    // Settings that could not be completed or measured are thrown away, so the next EnsureDC
    // starts afresh from m_appSettings. The fixed false result lets callers return this call
    // directly.
    ResetPrinter();
    return false;
}

// Forgets the printer in use but not the choice of printer: m_appSettings stays. Callers that
// switch printers therefore set m_appSettings first, then reset, then call EnsureDC.
void CPrinter::ResetPrinter()
{
    m_devMode.reset();
    m_driverName.clear();
    m_deviceName.clear();
    m_portName.clear();
    m_paperNote.clear();
    m_paperRefusal.clear();
    m_paperTurned = false;
    dropDC();
    m_driverCopies = false;
    m_hasNativeDriver = false;
    m_nativeInfo = {};
}

void CPrinter::CopySettingsFrom(const CPrinter& other)
{
    if (&other == this)
        return;
    m_appSettings = other.m_appSettings;
    // A copy of its own, so later changes to one printer object do not reach the other.
    m_devMode = other.m_devMode ? std::make_unique<CDevMode>(*other.m_devMode) : nullptr;
    m_driverName = other.m_driverName;
    m_deviceName = other.m_deviceName;
    m_portName = other.m_portName;
    m_paperTurned = other.m_paperTurned;
    m_paperNote = other.m_paperNote;
    m_paperRefusal = other.m_paperRefusal;
    m_keepPrinterOnLoad = other.m_keepPrinterOnLoad;
    // The metrics belong to the settings copied above, so EnsureDC need not measure this printer
    // again.
    m_metrics = other.m_metrics;
    m_pixelsPerInchX = other.m_pixelsPerInchX;
    m_pixelsPerInchY = other.m_pixelsPerInchY;
    m_printableRect = other.m_printableRect;
    m_driverCopies = other.m_driverCopies;
    m_hasNativeDriver = other.m_hasNativeDriver;
    m_nativeInfo = other.m_nativeInfo;
}

// Works in two stages, settings and then metrics, and skips a stage whose result is there.
// Repeated calls cost little, which is why the methods that need a printer start with it. After a
// failure the printer has been reset and false is returned.
bool CPrinter::EnsureDC()
{
    if (!m_devMode) {
        platform::PrintBackend& system = Backend();
        // An earlier choice goes before the system's default printer.
        std::optional<platform::DeviceSettings> settings = m_appSettings;
        if (!settings) {
            const QString name = system.defaultPrinter();
            if (!name.isEmpty())
                settings = system.defaultSettings(name);
            // The default is remembered as if chosen, so a later change of the system's default
            // does not switch printers until something else replaces m_appSettings.
            if (settings)
                m_appSettings = settings;
            else if (name.isEmpty() && system.printers().empty())
                // No queue at all: the built-in PDF printer, taken afresh
                // each time so that a queue added later becomes the default.
                settings = m_builtInPdf.defaultSettings(QString::fromLatin1(kBuiltInPdfName));
        }
        // Reached without settings when queues exist but none is the default, or when the default
        // one gives no settings. The built-in PDF printer stands in only when there is no queue at
        // all.
        if (!settings)
            return failPrinterData();
        const std::optional<platform::PrinterInfo> info =
            backendFor(settings->printerName).printerInfo(settings->printerName);
        // The settings may name a queue that has since been removed.
        if (!info)
            return failPrinterData();
        m_devMode = std::make_unique<CDevMode>(CDevMode::FromSettings(*settings));
        m_driverCopies = (settings->fields & platform::FieldCopies) != 0;
        // The identification is written only after the signature and label have matched, as its
        // offset has a meaning only inside such a driver's record.
        if (DetectNativeDriver(*m_devMode))
            WriteProgramIdentification(*m_devMode);
        m_driverName = info->driver;
        m_deviceName = settings->printerName;
        m_portName = info->port;
    }
    // After dropDC the settings are still there, and only the measuring below is repeated.
    if (m_metrics)
        return true;
    // A printer that cannot be measured is as good as none: never a
    // resolution of 0.
    const std::optional<platform::DeviceMetrics> metrics = device().deviceMetrics(deviceSettings());
    if (!metrics || metrics->dpiX <= 0 || metrics->dpiY <= 0)
        return failPrinterData();
    m_metrics = metrics;
    m_pixelsPerInchX = metrics->dpiX;
    m_pixelsPerInchY = metrics->dpiY;
    m_printableRect = metrics->printableArea;
    return true;
}

const platform::DeviceMetrics* CPrinter::PrinterDC() const
{
    // The pointer leads into m_metrics, so it must not be kept across a call that resets or
    // measures the printer again.
    return m_metrics ? &*m_metrics : nullptr;
}

QString CPrinter::DevModeDeviceName() const
{
    return m_devMode ? m_devMode->dmDeviceName : QString();
}

int CPrinter::Orientation() const
{
    return m_devMode ? orientationOf(m_devMode->dmOrientation) : platform::OrientationPortrait;
}

// Has the backend complete and adjust the edited settings. The work is done on a copy: on failure
// m_devMode stays as the caller edited it, without the backend's corrections.
bool CPrinter::mergeDevMode()
{
    if (!m_devMode)
        return false;
    platform::DeviceSettings s = m_devMode->ToSettings();
    if (!device().mergeSettings(s))
        return false;
    m_devMode->Assign(s);
    return true;
}

int CPrinter::PrintSetup(QWidget* parent)
{
    PrintSetupChoice choice;
    // Without a usable printer the dialog still opens, only unseeded, so that the user can choose
    // one.
    if (EnsureDC()) {
        const platform::DeviceSettings current = m_devMode->ToSettings();
        choice.PrinterName = m_deviceName;
        choice.Orientation = current.orientation;
        if (const auto paper =
                platform::resolvePaper(current, device().forms(m_deviceName), std::nullopt)) {
            choice.PaperKey = paper->key;
            choice.PaperName = paper->name;
            choice.PaperWidth = paper->width;
            choice.PaperLength = paper->length;
        }
    }
    // Kept to tell afterwards what the user changed from what the dialog was given.
    const PrintSetupChoice seeded = choice;
    PrinterDialogs* dialogs = printerDialogs();
    // A dialog set on this object goes before the installed ones. With neither, the call counts as
    // cancelled.
    const int result = m_setupDialog ? m_setupDialog(parent, choice)
                       : dialogs     ? dialogs->RunPrintSetup(parent, choice)
                                     : int(platform::IDCANCEL);
    if (result != platform::IDOK)
        return result;

    // The same printer keeps the rest of its settings; another starts from
    // its defaults.
    std::optional<platform::DeviceSettings> s;
    if (m_devMode && choice.PrinterName == m_deviceName)
        s = m_devMode->ToSettings();
    else if (!choice.PrinterName.isEmpty())
        s = backendFor(choice.PrinterName).defaultSettings(choice.PrinterName);
    if (!s) {
        platform::ShowMessage(msg::kPrinterDataMissing, platform::MB_OK);
        return platform::IDCANCEL;
    }
    platform::PrintBackend& backend = backendFor(s->printerName);
    s->orientation = orientationOf(choice.Orientation);
    if (choice.PaperWidth > 0 && choice.PaperLength > 0) {
        std::optional<platform::PaperForm> form;
        for (const platform::PaperForm& f : backend.forms(s->printerName)) {
            // The key decides at once and ends the search. A form that only agrees in size, within
            // 0.1 mm a side, is held as second best, the first one found, while later forms are
            // still tried for the key.
            const bool sameKey = !choice.PaperKey.isEmpty() && f.key == choice.PaperKey;
            const bool sameSize = std::abs(f.width - choice.PaperWidth) <= 1 &&
                                  std::abs(f.length - choice.PaperLength) <= 1;
            if (sameKey || (sameSize && !form))
                form = f;
            if (sameKey)
                break;
        }
        if (form) {
            // A form without a code of its own is stored as user paper; its width, length and name
            // then describe it.
            s->paperSize = form->code ? form->code : platform::PaperUser;
            s->paperWidth = form->width;
            s->paperLength = form->length;
            s->formName = form->name;
        } else {
            // The queue lists no such form, so the dialog's measurements are taken as a custom
            // size.
            s->paperSize = platform::PaperUser;
            s->paperWidth = choice.PaperWidth;
            s->paperLength = choice.PaperLength;
            s->formName = choice.PaperName;
        }
    }
    // Another queue keeps the stock's page unless the user picked a paper: the dialog offers the
    // new queue's default paper in place of the one it was given.
    const bool otherPrinter = choice.PrinterName != seeded.PrinterName;
    // Example: the dialog was given 1000 x 1500 and returns 2100 x 2970 with another queue. That
    // differs from the seed, so it looks picked; but if 2100 x 2970 is the new queue's default
    // paper, the check below clears the flag and the stock's page is selected instead.
    bool paperPicked =
        choice.PaperWidth > 0 && choice.PaperLength > 0 &&
        (choice.PaperWidth != seeded.PaperWidth || choice.PaperLength != seeded.PaperLength);
    if (otherPrinter && paperPicked)
        if (const auto fresh = backend.defaultSettings(s->printerName))
            paperPicked = !(std::abs(fresh->paperWidth - choice.PaperWidth) <= 1 &&
                            std::abs(fresh->paperLength - choice.PaperLength) <= 1);
    // The result is not needed: if the merge fails, the settings are used unmerged.
    backend.mergeSettings(*s);
    // Must be stored before the reset, because EnsureDC rebuilds m_devMode from it.
    m_appSettings = s;
    ResetPrinter();
    EnsureDC();
    // Only the program's printer follows the stock of thePaper; another CPrinter object keeps the
    // paper it got from the dialog.
    if (otherPrinter && !paperPicked && this == &thePrinter)
        if (const tagPAPERINFO* stock = thePaper.CurrentStock())
            SelectPaperForm(*stock);
    return platform::IDOK;
}

// Changes only m_appSettings. The selection takes effect after ResetPrinter and EnsureDC, which
// the caller has to run. False leaves the earlier choice in place.
bool CPrinter::SelectPrinterByName(const QString& name)
{
    if (name.isEmpty())
        return false;
    platform::PrintBackend& backend = Backend();
    // Printer names are compared without regard to case, as labels from
    // other machines may spell them differently; an exact match wins.
    QString found;
    for (const platform::PrinterInfo& p : backend.printers()) {
        if (p.name == name) {
            found = p.name;
            break;
        }
        // The first match that ignores case is kept while the search goes on: with queues "Laser"
        // and "LASER", the name "LASER" finds the second.
        if (found.isEmpty() && p.name.compare(name, Qt::CaseInsensitive) == 0)
            found = p.name;
    }
    if (found.isEmpty())
        return false;
    const std::optional<platform::DeviceSettings> s = backend.defaultSettings(found);
    if (!s)
        return false;
    // The queue's default settings replace those of the earlier choice as a whole; nothing is
    // carried over.
    m_appSettings = s;
    return true;
}

bool CPrinter::SetOrientation(int orientation)
{
    if (!EnsureDC())
        return false;
    // The value is cleaned by orientationOf first, as callers pass numbers straight from a label
    // file.
    m_devMode->dmOrientation = qint16(orientationOf(orientation));
    // A printer that cannot be opened only skips the merge.
    mergeDevMode();
    // Turning the page changes its measured sides and printable area, so the old metrics cannot
    // stay.
    dropDC();
    EnsureDC();
    return true;
}

QStringList CPrinter::GetBinNames()
{
    QStringList names;
    if (!EnsureDC())
        return names;
    // The order is that of the backend, and GetBinComboIndex counts in the same order.
    for (const platform::PaperBin& bin : device().bins(m_deviceName))
        names.push_back(bin.name);
    return names;
}

// Gives -1 without a printer or without bins, so that the combo's selection is left alone. If the
// current source is not in the list, the answer is 0, the first entry.
int CPrinter::GetBinComboIndex()
{
    if (!EnsureDC())
        return -1;
    const std::vector<platform::PaperBin> bins = device().bins(m_deviceName);
    if (bins.empty())
        return -1;
    QString current;
    bool found = false;
    for (const platform::PaperBin& bin : bins)
        if (bin.id == m_devMode->dmDefaultSource) {
            current = bin.name;
            found = true;
        }
    // The id has been turned into a name above; the position is that of the first bin whose name
    // begins with it, ignoring case.
    if (found)
        for (size_t i = 0; i < bins.size(); ++i)
            if (bins[i].name.startsWith(current, Qt::CaseInsensitive))
                return int(i);
    return 0;
}

// Empty both without a printer and when the current source is none of the printer's bins;
// GetBinName turns both into an empty string.
std::optional<platform::PaperBin> CPrinter::currentBin()
{
    if (!EnsureDC())
        return std::nullopt;
    for (const platform::PaperBin& bin : device().bins(m_deviceName))
        if (bin.id == m_devMode->dmDefaultSource)
            return bin;
    return std::nullopt;
}

QString CPrinter::GetBinName()
{
    const auto bin = currentBin();
    return bin ? bin->name : QString();
}

bool CPrinter::SelectBin(const QString& name)
{
    if (!EnsureDC())
        return false;
    platform::PrintBackend& backend = device();
    std::optional<platform::PaperBin> chosen;
    for (const platform::PaperBin& bin : backend.bins(m_deviceName))
        if (bin.name.compare(name, Qt::CaseInsensitive) == 0) {
            chosen = bin;
            break;
        }
    if (!chosen)
        return false;
    // Merged on a copy: a printer that cannot be opened leaves the settings
    // as they were.
    platform::DeviceSettings s = m_devMode->ToSettings();
    s.defaultSource = chosen->id;
    // Stricter than SetOrientation, which keeps its change when the merge fails.
    if (!backend.mergeSettings(s))
        return false;
    // The metrics are kept here, unlike after a change of paper or orientation.
    m_devMode->Assign(s);
    return true;
}

namespace {

// Sizes that differ by no more than the rounding of the print system's units are the same.
bool samePaperSide(qint64 a, qint64 b)
{
    // The limit is 0.2 mm. A4 in whole points is 595 x 842, which is 2099 x 2970 in tenths of a
    // millimetre and so equals 2100 x 2970. The 64-bit arguments keep the difference of extreme
    // values from overflowing.
    return std::abs(a - b) <= 2;
}

// The form that takes a label page of width x length (0.1 mm): one of that size, else (not for a
// sheet, whose labels sit where its own paper has them) the smallest that holds it. *turned:
// the page goes on the form the other way round. Null when no form does.
const platform::PaperForm* formForLabelPage(const std::vector<platform::PaperForm>& forms,
                                            int width, int length, bool sheet, bool* turned)
{
    // All forms are tried upright before one is tried turned, so an upright match late in the list
    // beats a turned one before it. A 1000 x 1500 page finds a 1500 x 1000 form only in the second
    // round.
    for (const bool turn : {false, true})
        for (const platform::PaperForm& f : forms) {
            const int w = turn ? f.length : f.width;
            const int l = turn ? f.width : f.length;
            if (samePaperSide(w, width) && samePaperSide(l, length)) {
                *turned = turn;
                // The pointer leads into the caller's vector, which must outlive it.
                return &f;
            }
        }
    if (sheet)
        return nullptr;
    const platform::PaperForm* best = nullptr;
    // Pairs compare by area first and then by the turn, where false is less than true: the smaller
    // form wins, and for equal areas the upright way. For a 1000 x 1500 label, A5 with 1480 x 2100
    // goes before A4 with 2100 x 2970.
    std::pair<qint64, bool> bestScore;
    for (const platform::PaperForm& f : forms) {
        // A form without a size could not be judged, and a zero area would win the comparison.
        if (f.width <= 0 || f.length <= 0)
            continue;
        for (const bool turn : {false, true}) {
            const int w = turn ? f.length : f.width;
            const int l = turn ? f.width : f.length;
            // The same 0.2 mm tolerance as in samePaperSide: a form that is short by no more than
            // that still holds the page.
            if (w + 2 < width || l + 2 < length)
                continue;
            const std::pair<qint64, bool> score(qint64(f.width) * f.length, turn);
            if (!best || score < bestScore) {
                best = &f;
                bestScore = score;
                *turned = turn;
            }
        }
    }
    return best;
}

bool isSheet(const tagPAPERINFO& stock)
{
    // Zero or negative counts from a file are taken as 1, and the 64-bit product cannot overflow.
    return qint64(std::max(1, stock.Rows)) * std::max(1, stock.Columns) > 1;
}

} // namespace

platform::DeviceSettings CPrinter::deviceSettings() const
{
    // Needs m_devMode, so it may only be called after EnsureDC has built it.
    platform::DeviceSettings s = m_devMode->ToSettings();
    // The turn is applied on the way to the device only. A portrait label on turned paper is sent
    // as landscape, while m_devMode and Orientation() keep saying portrait.
    if (m_paperTurned)
        s.orientation = s.orientation == platform::OrientationLandscape
                            ? platform::OrientationPortrait
                            : platform::OrientationLandscape;
    return s;
}

QString CPrinter::paperRefusal(const tagPAPERINFO& stock) const
{
    const bool landscape = Orientation() == platform::OrientationLandscape;
    // The sides are named as the page is printed: a stock of 1000 x 500 in landscape is reported
    // as 50 x 100 mm.
    const int width = landscape ? stock.SelectionHeight : stock.SelectionWidth;
    const int length = landscape ? stock.SelectionWidth : stock.SelectionHeight;
    // A sheet of several labels is named as the sheet it is.
    if (isSheet(stock))
        return QCoreApplication::translate(
                   "CPrinter", "%1 offers no paper that holds the %2 x %3 mm sheet of %4 labels")
            .arg(m_deviceName)
            .arg(width / 10.0)
            .arg(length / 10.0)
            .arg(qint64(std::max(1, stock.Rows)) * std::max(1, stock.Columns));
    return QCoreApplication::translate("CPrinter",
                                       "%1 offers no paper that holds the %2 x %3 mm label")
        .arg(m_deviceName)
        .arg(width / 10.0)
        .arg(length / 10.0);
}

bool CPrinter::SelectPaperForm(const tagPAPERINFO& stock)
{
    if (!EnsureDC())
        return false;
    // Cleared before the search, so a note about an earlier stock cannot stay with this one.
    m_paperNote.clear();
    m_paperRefusal.clear();
    platform::PrintBackend& backend = device();
    const std::vector<platform::PaperForm> forms = backend.forms(m_deviceName);
    // An empty list alone is no failure, because a queue without forms may still take custom
    // sizes; only together with an error does it end the search.
    if (forms.empty() && backend.lastError())
        return false; // the printer cannot be opened
    const int width = stock.SelectionWidth;
    const int length = stock.SelectionHeight;
    const bool sheet = isSheet(stock);
    CDevMode& dm = *m_devMode;
    bool turned = false;
    // Passing true for the sheet argument turns off the search for a larger form, so this finds
    // papers of the stock's own size only. The order of preference is this paper, then a custom
    // size, then a larger form that holds the label.
    const platform::PaperForm* exact = formForLabelPage(forms, width, length, true, &turned);
    // The second search may set turned; the custom-size branch computes turned anew and does not
    // rely on it.
    const platform::PaperForm* holding =
        exact ? exact : formForLabelPage(forms, width, length, sheet, &turned);
    if (exact) {
        dm.dmPaperSize = qint16(exact->code ? exact->code : platform::PaperUser);
        dm.dmPaperLength = qint16(exact->length);
        dm.dmPaperWidth = qint16(exact->width);
        dm.dmFormName = exact->name;
    } else if (backend.takesCustomSize(m_deviceName, width, length) ||
               backend.takesCustomSize(m_deviceName, length, width)) {
        // The stock's own paper, as the printer feeds it: a label printer fed A4 would feed the
        // wrong length. Turned only where the queue takes it turned alone; the drawing turns
        // with it.
        turned = !backend.takesCustomSize(m_deviceName, width, length);
        // Example: a 1000 x 1500 label whose size the queue takes only as 1500 x 1000 gets
        // paperWidth 1500 and paperLength 1000.
        const int paperWidth = turned ? length : width;
        const int paperLength = turned ? width : length;
        // A custom size that happens to be a standard one is stored under its standard code and
        // name.
        if (const platform::PaperSizeEntry* e =
                platform::findPaperSizeBySize(paperWidth, paperLength)) {
            dm.dmPaperSize = qint16(e->code);
            dm.dmPaperLength = qint16(e->length);
            dm.dmPaperWidth = qint16(e->width);
            dm.dmFormName = QString::fromLatin1(e->name);
        } else {
            dm.dmPaperSize = qint16(platform::PaperUser);
            // These members have 16 bits: a length of 40000 would wrap to -25536, so it is limited
            // to 32767, which is 3276.7 mm.
            dm.dmPaperLength = qint16(std::clamp(paperLength, 1, 32767));
            dm.dmPaperWidth = qint16(std::clamp(paperWidth, 1, 32767));
            dm.dmFormName = QStringLiteral("Custom");
        }
    } else if (holding) {
        dm.dmPaperSize = qint16(holding->code ? holding->code : platform::PaperUser);
        dm.dmPaperLength = qint16(holding->length);
        dm.dmPaperWidth = qint16(holding->width);
        dm.dmFormName = holding->name;
        // The larger paper is usable but not what the stock asks for, so the difference is kept as
        // a note and the call still succeeds.
        m_paperNote =
            (turned ? QCoreApplication::translate("CPrinter",
                                                  "%1 offers no %2 x %3 mm paper for the stock "
                                                  "\"%4\"; printing on %5, turned")
                    : QCoreApplication::translate("CPrinter",
                                                  "%1 offers no %2 x %3 mm paper for the stock "
                                                  "\"%4\"; printing on %5"))
                .arg(m_deviceName)
                .arg(width / 10.0)
                .arg(length / 10.0)
                .arg(stock.Name, holding->name);
    } else {
        // Never printed cut: the print is refused (CheckPaper) until a paper or queue that
        // holds the label is chosen.
        m_paperRefusal = paperRefusal(stock);
        // On this path neither m_devMode nor m_paperTurned has been touched; the earlier paper
        // stays selected.
        return false;
    }
    // Must be set before EnsureDC below, because deviceSettings reads it when the page is
    // measured.
    m_paperTurned = turned;
    // As in a Windows DEVMODE, the flags tell which members are set.
    dm.dmFields |=
        platform::FieldPaperSize | platform::FieldPaperLength | platform::FieldPaperWidth;
    mergeDevMode();
    dropDC();
    EnsureDC();
    return true;
}

// Returns the reason the current paper cannot take the stock, or an empty string when printing may
// go on. It may change the paper on the way: if the present one does not fit, a fitting one is
// selected first.
QString CPrinter::CheckPaper()
{
    const tagPAPERINFO* stock = m_paper ? m_paper->CurrentStock() : nullptr;
    // With no stock, with the built-in PDF printer or without a printer there is no paper to
    // compare, so nothing is refused here.
    if (!stock || IsBuiltInPdf() || !EnsureDC())
        return {};
    if (paperHolds(*stock))
        return {};
    // The stored refusal is empty when the printer could not be opened or set up; the text is then
    // made here, so that the failure does not look like consent.
    if (!SelectPaperForm(*stock))
        return m_paperRefusal.isEmpty() ? paperRefusal(*stock) : m_paperRefusal;
    // Tested again after the selection, since the backend's merge has the last word on the paper.
    return paperHolds(*stock) ? QString() : paperRefusal(*stock);
}

// Judges the paper that the device will really get: it must be one that the queue offers, and its
// measured page must be large enough.
bool CPrinter::paperHolds(const tagPAPERINFO& stock)
{
    platform::PrintBackend& backend = device();
    const std::vector<platform::PaperForm> forms = backend.forms(m_deviceName);
    const auto paper = platform::resolvePaper(deviceSettings(), forms, std::nullopt);
    if (!paper || !m_metrics)
        return false;
    // A size left over from a label file may suit the stock and still not exist on this queue, so
    // size alone is not enough.
    const bool offered = std::find(forms.begin(), forms.end(), *paper) != forms.end() ||
                         backend.takesCustomSize(m_deviceName, paper->width, paper->length);
    if (!offered)
        return false;
    // The measured page is already turned, so the stock's sides are swapped to match it.
    const bool landscape = Orientation() == platform::OrientationLandscape;
    const int width = landscape ? stock.SelectionHeight : stock.SelectionWidth;
    const int length = landscape ? stock.SelectionWidth : stock.SelectionHeight;
    // A sheet must agree on both sides, because its labels sit at fixed places. A single label may
    // lie on larger paper: 1000 x 1500 passes on a page of 1480 x 2100.
    if (isSheet(stock))
        return samePaperSide(m_metrics->pageWidth, width) &&
               samePaperSide(m_metrics->pageHeight, length);
    return m_metrics->pageWidth + 2 >= width && m_metrics->pageHeight + 2 >= length;
}

bool CPrinter::AskOutputFileName(QString& path, QWidget* parent)
{
    PrinterDialogs* dialogs = printerDialogs();
    const QString chosen = dialogs ? dialogs->AskPrintFileName(parent) : QString();
    // Path is left as it was after Cancel and when no dialogs are installed.
    if (chosen.isEmpty())
        return false;
    path = chosen;
    return true;
}

// --- Native printing ---------------------------------------------------------

bool CPrinter::DetectNativeDriver(const CDevMode& devMode, bool ntLayout)
{
    // Cleared first, so each failed test below leaves the printer without native features instead
    // of with those of an earlier driver.
    m_hasNativeDriver = false;
    m_nativeInfo = {};
    const QByteArray& extra = devMode.DriverExtra;
    if (extra.size() < kNativeRecordMinimum)
        return false;
    // The record must lie wholly inside the private part.
    const int base = ntLayout ? 8 : 0;
    if (extra.size() < base + kNativeRecordMinimum)
        return false;
    const char* p = extra.constData() + base;
    if (qFromLittleEndian<quint16>(p) != kNativeSignature)
        return false;
    // The label field has 32 bytes and may fill them without a closing zero, so the length search
    // stops there.
    const QByteArray label(p + 2, qsizetype(strnlen(p + 2, 32)));
    if (QString::fromLatin1(label).compare(QLatin1String(kNativeDriverLabel),
                                           Qt::CaseInsensitive) != 0)
        return false;
    // The information follows the two-byte signature and the 32-byte label, hence 34.
    m_nativeInfo = tagNATIVEDRIVERINFO::FromBytes(p + 34);
    m_hasNativeDriver = true;
    return true;
}

bool CPrinter::WriteProgramIdentification(CDevMode& devMode, bool ntLayout) const
{
    const int at = (ntLayout ? 8 : 0) + kProgramIdOffset;
    // Nothing is written unless the whole identification fits.
    if (devMode.DriverExtra.size() < at + kProgramIdSize)
        return false;
    // As many bytes go in as come out, so the private part keeps its length and the data behind it
    // stays in place.
    devMode.DriverExtra.replace(at, kProgramIdSize, m_programId);
    return true;
}

bool CPrinter::IsNativeSymbology(int symbology)
{
    if (!EnsureDC() || !m_hasNativeDriver)
        return false;
    // The codes are signed bytes: a byte of 0x80 compares as -128, not as 128.
    return std::any_of(m_nativeInfo.Symbologies.begin(), m_nativeInfo.Symbologies.end(),
                       [&](qint8 code) { return int(code) == symbology; });
}

bool CPrinter::IsNativeOrientation(int quarterTurns)
{
    // The range is checked before the shift, since the mask has 16 bits and a negative shift is
    // undefined in C++.
    if (!EnsureDC() || !m_hasNativeDriver || quarterTurns < 0 || quarterTurns > 15)
        return false;
    // One bit for each number of turns: a mask of 5, binary 101, answers yes for 0 and 2.
    return (m_nativeInfo.OrientationMask >> quarterTurns) & 1;
}

bool CPrinter::SupportsLines() const
{
    // Reports what the last detection found and does not set up a printer itself, so EnsureDC must
    // have run before.
    return m_hasNativeDriver && m_nativeInfo.LineSupport != 0;
}

bool CPrinter::SupportsBoxes() const
{
    return m_hasNativeDriver && m_nativeInfo.BoxSupport != 0;
}

// --- Label placement ---------------------------------------------------------

int CPrinter::LabelsPerSheet() const
{
    const tagPAPERINFO* s = m_paper ? m_paper->CurrentStock() : nullptr;
    if (!s)
        return 1;
    const qint64 n = qint64(std::max(1, s->Rows)) * std::max(1, s->Columns);
    // The cap keeps extreme counts from a file inside int.
    return int(std::min<qint64>(n, 1 << 30));
}

QPoint CPrinter::GetLabelPosition(int n) const
{
    const tagPAPERINFO* s = m_paper ? m_paper->CurrentStock() : nullptr;
    if (!s)
        return {};
    const qint64 rows = std::max(1, s->Rows);
    const qint64 columns = std::max(1, s->Columns);
    qint64 x, y;
    if (Orientation() == platform::OrientationPortrait) {
        // Pitches are ten times finer than margins; adding 5 before dividing rounds to the nearest
        // unit. With 3 columns, label 4 is in column 1 of row 1: a HorzPitch of 6604 and a
        // LeftMargin of 50 give (6604 + 5) / 10 + 50 = 710.
        x = ((n % columns) * s->HorzPitch + 5) / 10 + s->LeftMargin;
        // The remainder by rows starts again at the top when n goes past the sheet: with 2 rows of
        // 3 columns, label 7 lands where label 1 does.
        y = (((n / columns) % rows) * s->VertPitch + 5) / 10 + s->TopMargin;
    } else {
        // The sheet's rows run across the page from its last row; its
        // columns run down the page.
        x = m_paper->GetBottomMargin() + ((n % rows) * s->VertPitch + 5) / 10;
        // Labels still fill the page from side to side, but a line now holds as many labels as the
        // sheet has rows. With 2 rows, label 4 is first in the third line: with the pitch and
        // margin above, y is (13208 + 5) / 10 + 50 = 1371.
        y = (((n / rows) % columns) * s->HorzPitch + 5) / 10 + s->LeftMargin;
    }
    // Margins and pitches from a file may be extreme: clamped, not wrapped.
    constexpr qint64 lo = std::numeric_limits<int>::min();
    constexpr qint64 hi = std::numeric_limits<int>::max();
    return QPoint(int(std::clamp(x, lo, hi)), int(std::clamp(y, lo, hi)));
}

QPoint CPrinter::GetLabelOrigin() const
{
    // Moves the position from the paper's corner to the corner of the printable area: an x of 710
    // with a left edge of 42 gives 668. The subtraction is done in 64 bits and limited, as the
    // position itself may already be at the end of int.
    const QPoint p = GetLabelPosition(m_labelPosition);
    constexpr qint64 lo = std::numeric_limits<int>::min();
    constexpr qint64 hi = std::numeric_limits<int>::max();
    return QPoint(int(std::clamp(qint64(p.x()) - m_printableRect.left, lo, hi)),
                  int(std::clamp(qint64(p.y()) - m_printableRect.top, lo, hi)));
}

// --- The printer record of the label file ------------------------------------

void CPrinter::Serialize(platform::Archive& ar)
{
    // Needed in both directions: saving writes the names it fills in, and loading compares the
    // stored device with the current one.
    EnsureDC();
    if (theProgressDialog)
        theProgressDialog->StepIt();
    if (ar.IsLoading()) {
        loadRecord(ar);
        return;
    }
    // Without a printer the block names none; a reader then keeps its own.
    const CDevMode devMode = m_devMode ? *m_devMode : CDevMode();
    const QByteArray block = devMode.Write();
    // The length goes first so that a reader can take the block as a whole before it looks inside.
    ar << qint32(block.size());
    ar.writeBytes(block);
    ar.WriteString(m_driverName);
    ar.WriteString(m_deviceName);
    ar.WriteString(m_portName);
    ar << kPlatformId;
    // A reader that finds 0 here takes over the orientation alone.
    ar << qint32(Preferences().StorePrinterSettings ? 1 : 0);
}

void CPrinter::loadRecord(platform::Archive& ar)
{
    // Every field is read before anything is applied, so a damaged record
    // changes nothing.
    if (theFileVersion >= 250) {
        // From version 250 the record is a settings block with its length, three names and a
        // platform number, with a flag added in 420. Versions 210 to 249 hold the orientation, the
        // device name and four numbers; older ones hold the orientation alone.
        qint32 length = 0;
        ar >> length;
        if (length < 0)
            throw platform::ArchiveError(platform::ArchiveError::BadCount,
                                         "a negative settings length");
        const QByteArray block = ar.readBytes(length);
        const QString driver = ar.ReadString();
        const QString device = ar.ReadString();
        const QString port = ar.ReadString();
        qint32 platformId = 0;
        ar >> platformId;
        // Files from 250 to 419 carry no flag and are treated as if their settings were meant to
        // be used.
        qint32 flag = 1;
        if (theFileVersion >= 420)
            ar >> flag;
        Q_UNUSED(driver);
        Q_UNUSED(port);
        // The public fields are the same on every platform; the driver's
        // private part is never taken from a file, so the writer's platform
        // does not matter here.
        Q_UNUSED(platformId);
        // A block that cannot be read arrives as an empty optional, and the other side decides
        // what remains to be done.
        applyStoredSettings(CDevMode::Read(block), device, flag);
        return;
    }
    qint32 orientation = 0;
    ar >> orientation;
    if (theFileVersion >= 210) {
        CDevMode values;
        const QString device = ar.ReadString();
        qint32 paperSize = 0, paperLength = 0, paperWidth = 0, bin = 0;
        ar >> paperSize >> paperLength >> paperWidth >> bin;
        values.dmPaperSize = qint16(paperSize);
        values.dmPaperLength = qint16(paperLength);
        values.dmPaperWidth = qint16(paperWidth);
        values.dmDefaultSource = qint16(bin);
        applyOldSettings(orientation, values, device);
    } else {
        // The current name is passed as the device so that no other printer is looked for; without
        // values only the orientation is applied.
        applyOldSettings(orientation, std::nullopt, m_deviceName);
    }
}

void CPrinter::applyStoredSettings(const std::optional<CDevMode>& stored, const QString& device,
                                   qint32 flag)
{
    // The file's printer and paper are not wanted, so the current printer is only turned.
    if (flag == 0) {
        if (stored)
            SetOrientation(stored->dmOrientation);
        return;
    }
    if (device.compare(m_deviceName, Qt::CaseInsensitive) != 0) {
        if (m_keepPrinterOnLoad && stored && m_devMode) {
            // Kept for the queue the label is printed to: turned as stored, in the stored bin
            // when this printer has it.
            m_devMode->dmDefaultSource = stored->dmDefaultSource;
            // SetOrientation merges the settings, which takes the bin set above through the
            // backend in the same step.
            SetOrientation(stored->dmOrientation);
            return;
        }
        // The order matters: SelectPrinterByName changes m_appSettings when it succeeds, so it
        // must not run while the printer is to be kept.
        if (m_keepPrinterOnLoad || !SelectPrinterByName(device)) {
            // A printer that is not installed: the current one, turned.
            if (stored)
                SetOrientation(stored->dmOrientation);
            return;
        }
        // The selection so far stands only in m_appSettings; the reset and EnsureDC make it the
        // printer in use.
        ResetPrinter();
        if (!EnsureDC())
            return;
    }
    // Names that are both empty also count as equal: a label saved without a printer and loaded
    // without one ends here.
    if (!m_devMode)
        return;
    if (stored) {
        CDevMode& dm = *m_devMode;
        dm.dmOrientation = qint16(orientationOf(stored->dmOrientation));
        dm.dmPaperSize = stored->dmPaperSize;
        dm.dmPaperLength = stored->dmPaperLength;
        dm.dmPaperWidth = stored->dmPaperWidth;
        // A shorter block ends before the form name, so the current name stays in place of an
        // empty one.
        if (stored->dmSize >= CDevMode::FormNameEnd)
            dm.dmFormName = stored->dmFormName;
        dm.dmCopies = stored->dmCopies;
        dm.dmDefaultSource = stored->dmDefaultSource;
        mergeDevMode();
        dropDC();
        EnsureDC();
    } else {
        // The printer itself may have been switched by now; only its stored settings could not be
        // read, and the user is told so.
        const QString text =
            platform::FormatString(platform::StringTable::text(msg::kSettingsNotReapplied),
                                   {m_deviceName}) +
            platform::StringTable::text(msg::kReviewPrinterSettings);
        platform::ShowMessageText(text, platform::MB_ICONWARNING);
    }
    // EnsureDC may have failed and dropped the settings, hence the second test. Detection is
    // repeated because the merge may have changed the driver's private part.
    if (m_devMode)
        DetectNativeDriver(*m_devMode);
}

void CPrinter::applyOldSettings(qint32 orientation, const std::optional<CDevMode>& values,
                                const QString& device)
{
    // Tells whether the whole set is applied or just the orientation. It turns false when the
    // named printer is not installed, because paper and bin numbers were meant for that queue.
    bool all = values.has_value();
    if (all && device.compare(m_deviceName, Qt::CaseInsensitive) != 0) {
        if (SelectPrinterByName(device)) {
            ResetPrinter();
            EnsureDC();
        } else {
            all = false;
        }
    }
    if (!m_devMode)
        return;
    CDevMode& dm = *m_devMode;
    dm.dmOrientation = qint16(orientationOf(orientation));
    if (all) {
        dm.dmPaperSize = values->dmPaperSize;
        dm.dmPaperLength = values->dmPaperLength;
        dm.dmPaperWidth = values->dmPaperWidth;
        dm.dmDefaultSource = values->dmDefaultSource;
    }
    mergeDevMode();
    dropDC();
    // A failed EnsureDC leaves m_devMode null, so it is dereferenced only after success.
    if (EnsureDC())
        DetectNativeDriver(*m_devMode);
}

// --- The template export -----------------------------------------------------

void CPrinter::WriteTemplate(TemplateWriter& out)
{
    // Fills in the names written below. Without a printer they stay empty, and the orientation is
    // written as portrait.
    EnsureDC();
    out << "<printer>\n\n";
    out.text("  ", "driver", m_driverName);
    out.text("  ", "device", m_deviceName);
    out.text("  ", "port", m_portName);
    out.number("  ", "orientation", m_devMode ? m_devMode->dmOrientation : Orientation());
    out << "\n</printer>\n\n";
}

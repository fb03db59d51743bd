/*
 * Makes a QR Code element's bitmap from its data and settings. Level, Mask and ModuleWidth are the
 * element's values; ApplySettings copies them to the generator, and must run after they change and
 * before Rebuild, which does not do so itself. makeSymbol then hands over the data, encodes it and
 * checks the size; Rebuild goes on to draw, while BuildForCheck stops there. TranslateEscapes
 * rewrites percent escapes in the backslash form that the generator decodes when it encodes.
 */
#include "barcode/matrix/qr_code.h"

#include "model/globals.h"
#include "model/label_window.h"
#include "platform/archive.h"
#include "platform/ascii.h"

#include <QCoreApplication>

#include <cmath>

namespace {

// A static inside the function is made at first use, so it does not depend on the start-up order
// of other files. The reference lets SetDefaultText replace it for elements created later.
QString& defaultText()
{
    static QString text = QStringLiteral("https://www.example.com/");
    return text;
}

// Padded to three digits, since the generator accepts exactly three: 7 becomes \007.
QByteArray decimalEscape(int v)
{
    return QByteArray("\\") + QByteArray::number(v).rightJustified(3, '0');
}

// Padded to two digits for the same reason: 10 becomes \x0a.
QByteArray hexEscape(int v)
{
    return QByteArray("\\x") + QByteArray::number(v, 16).rightJustified(2, '0');
}

} // namespace

QString CQRCode::DefaultText()
{
    return defaultText();
}

void CQRCode::SetDefaultText(const QString& text)
{
    defaultText() = text;
}

// One dot is 1000 / dpi mil. At 203 dpi that is about 4.926, so 15 mil is 3.05 dots, rounds to 3
// and gives about 14.78 mil. Negative and zero widths end up as one dot, and a dpi of zero or less
// is replaced by kFallbackDpi.
float CQRCode::SnapModuleWidth(float v, int dpi)
{
    if (!std::isfinite(v))
        v = kDefaultModuleWidth;
    v = std::clamp(v, 0.0f, kMaxModuleWidth);
    const float step = 1000.0f / float(dpi > 0 ? dpi : kFallbackDpi);
    return std::max(step, std::trunc(v / step + 0.5f) * step);
}

// Rounds to the nearest micrometre. The 14.78 mil of three dots at 203 dpi becomes 375, which the
// generator turns back into 2.997, rounded to 3 dots.
int CQRCode::ModuleMicrometres(float mil)
{
    return int(std::trunc(double(mil) * 25.4 + 0.5));
}

CQRCode::CQRCode()
{
    Row = FindSymbology(kSymbology);
    StyleName = Row ? Row->DefaultStyleName() : QString();
    BarHeight = Row ? Row->defaultHeight : 0;
    LookupStyle();
    // The generator must exist before ApplySettings and Rebuild, which use it without a check.
    AllocGenerator();
    Mask = -1;
    Level = 0;
    ModuleWidth = SnapModuleWidth(kDefaultModuleWidth, PrinterDpi(true));
    Data = Sample = DefaultText();
    ApplySettings();
    Rebuild();
}

// The generator is held by a unique_ptr, so the copy gets one of its own. Settings, text and ECI
// are loaded into it but nothing is encoded here; that takes a Rebuild. If the data cannot be
// translated, the text stays unset.
CQRCode::CQRCode(const CQRCode& other)
    : CMatrixSymbol(other), ModuleWidth(other.ModuleWidth), Mask(other.Mask), Level(other.Level)
{
    AllocGenerator();
    ApplySettings();
    QByteArray bytes;
    int eci = 0;
    if (TranslatedData(bytes, &eci)) {
        m_generator->SetText(bytes);
        m_generator->SetECI(eci);
    }
}

CQRCode& CQRCode::operator=(const CQRCode& other)
{
    if (this != &other) {
        CMatrixSymbol::operator=(other);
        ModuleWidth = other.ModuleWidth;
        Mask = other.Mask;
        Level = other.Level;
        ApplySettings();
        QByteArray bytes;
        int eci = 0;
        if (TranslatedData(bytes, &eci)) {
            m_generator->SetText(bytes);
            m_generator->SetECI(eci);
        }
    }
    return *this;
}

// The generator goes with the element.
CQRCode::~CQRCode() = default;

void CQRCode::AllocGenerator()
{
    m_generator = std::make_unique<QRGenerator>();
    m_generator->SetBCType(QRGenerator::kTypeQRCode);
    m_generator->SetIgnoreDpiFromDC(true);
    m_generator->SetDPI(PrinterDpi(true), PrinterDpi(false));
    m_generator->SetSizeMode(1);
    // Goes with TranslateEscapes: without decoding, the doubled backslashes and the numeric
    // escapes it writes would stand in the symbol as text.
    m_generator->SetTranslateEsc(true);
}

void CQRCode::ApplySettings()
{
    m_generator->SetModWidthN(ModuleMicrometres(ModuleWidth));
    m_generator->SetQRMask(Mask);
    m_generator->SetQRECLevel(Level);
}

// Rewrites s and returns its new length. %% becomes %, %d065 becomes \065 and %h41 becomes \x41,
// both of which the generator decodes to the letter A. A % that starts none of these stands for
// itself.
int CQRCode::TranslateEscapes(QByteArray& s)
{
    if (!s.contains('%') && !s.contains('\\'))
        return int(s.size());
    QByteArray out;
    out.reserve(s.size() + 8);
    const qsizetype n = s.size();
    qsizetype i = 0;
    while (i < n) {
        const char c = s[i];
        if (c == '\\') {
            // Doubled so that the generator gives back one backslash instead of reading the data's
            // own as the start of an escape.
            out += "\\\\";
            ++i;
            continue;
        }
        if (c != '%' || i + 1 >= n) {
            out += c;
            ++i;
            continue;
        }
        const char e = s[i + 1];
        // Bytes left after the % and its letter; the tests on it keep the digit reads below inside
        // the string. %d12 at the end has two, so its % is copied plainly.
        const qsizetype left = n - (i + 2);
        if (e == '%') {
            out += '%';
            i += 2;
        } else if ((e == 'D' || e == 'd') && left >= 3) {
            if (platform::IsAsciiDigit(s[i + 2]) && platform::IsAsciiDigit(s[i + 3]) &&
                platform::IsAsciiDigit(s[i + 4])) {
                out += decimalEscape((s[i + 2] - '0') * 100 + (s[i + 3] - '0') * 10 +
                                     (s[i + 4] - '0'));
                i += 5;
            } else {
                // Not an escape: the '%' itself, then the rest as it stands.
                out += decimalEscape('%');
                // Skips the % alone; the letter and what follows are read again as ordinary data.
                ++i;
            }
        } else if ((e == 'H' || e == 'h') && left >= 2) {
            const int hi = platform::HexDigitValue(s[i + 2]),
                      lo = platform::HexDigitValue(s[i + 3]);
            if (hi >= 0 && lo >= 0) {
                out += hexEscape(hi * 16 + lo);
                i += 4;
            } else {
                out += hexEscape('%');
                ++i;
            }
        } else {
            out += '%';
            ++i;
        }
    }
    s = out;
    return int(s.size());
}

// Leaves early when makeSymbol fails, which has called RenderInvalid by then. The bitmap is
// created at the measured size before the generator draws into it.
void CQRCode::Rebuild()
{
    qint64 width = 0;
    qint64 height = 0;
    if (!makeSymbol(width, height))
        return;
    if (!Bitmap.Create(int(width), int(height), BarBitmap::Depth::OneBit)) {
        OutOfMemory();
        return;
    }
    if (!m_generator->Draw(Bitmap)) {
        RenderInvalid();
        return;
    }
    RotateBitmap();
    CalcBarRect();
}

// The size is not needed here, and neither is the result: a failure is recorded by the Refuse and
// RenderInvalid calls inside makeSymbol.
void CQRCode::BuildForCheck()
{
    qint64 width = 0;
    qint64 height = 0;
    makeSymbol(width, height);
}

bool CQRCode::makeSymbol(qint64& width, qint64& height)
{
    BeginBuild();
    QByteArray bytes;
    int eci = 0;
    if (!TranslatedData(bytes, &eci)) {
        RenderInvalid();
        return false;
    }
    m_generator->SetText(bytes);
    m_generator->SetECI(eci);
    // The check needs the symbol's size, not its modules: no search for the best mask.
    if (!m_generator->Create(BuildingForCheck())) {
        RefuseCapacity(bytes);
        RenderInvalid();
        return false;
    }
    double w = 0, h = 0;
    if (!m_generator->GetBarcodeSize(w, h)) {
        Refuse(QCoreApplication::translate("CBarcode", "the module width or the printer's "
                                                       "resolution is out of range"));
        RenderInvalid();
        return false;
    }
    width = qint64(std::trunc(w + 0.5));
    height = qint64(std::trunc(h + 0.5));
    // Each side is tested before the product. The product needs 64 bits: 177 modules of 9600 dots
    // are 1,699,200 dots a side, whose square is far beyond 32 bits.
    if (width <= 0 || height <= 0 || width > BarBitmap::MaxPixels ||
        height > BarBitmap::MaxPixels || width * height > BarBitmap::MaxPixels) {
        Refuse(QCoreApplication::translate("CBarcode", "the symbol is too large to draw"));
        RenderInvalid();
        return false;
    }
    // The value check refuses a symbol whose modules would run off the label.
    if (BuildingForCheck() && !BarsOnLabel(int(width), int(height))) {
        RenderInvalid();
        return false;
    }
    return true;
}

// Invalidates once before the change and once after UpdateBounds, so that both the old and the new
// extent are covered. ApplySettings comes before Rebuild because the form writes the public fields
// directly.
void CQRCode::Refresh()
{
    LabelWindow* window = theLabelWnd;
    Invalidate(window, true);
    TakeData(Sample);
    ApplySettings();
    Rebuild();
    UpdateBounds(window);
    Invalidate(window, false);
    RefitInCell(window);
}

// The resolution and the width go to the generator together, since the old width need not be whole
// dots now: 14.78 mil, three dots at 203 dpi, becomes four dots or 13.33 mil at 300 dpi. Mask and
// level do not depend on the printer.
void CQRCode::OnPrinterChanged(LabelWindow* window)
{
    Invalidate(window, true);
    m_generator->SetDPI(PrinterDpi(true), PrinterDpi(false));
    ModuleWidth = SnapModuleWidth(ModuleWidth, PrinterDpi(true));
    m_generator->SetModWidthN(ModuleMicrometres(ModuleWidth));
    Rebuild();
    UpdateBounds(window);
    Invalidate(window, false);
}

// Reading must follow the stored order: level, mask, width, then data and place. Level and mask
// are taken unchecked; the generator's Create encodes a level outside 0-3 as 0 and treats a mask
// outside 0-7 as none chosen.
void CQRCode::Serialize(platform::Archive& ar)
{
    CElement::Serialize(ar);
    if (ar.IsStoring()) {
        ar << Level << Mask << ModuleWidth;
        SerializeDataAndPlace(ar);
        return;
    }
    qint32 level = 0, mask = -1;
    float width = 0;
    ar >> level >> mask >> width;
    SerializeDataAndPlace(ar);
    Level = level;
    Mask = mask;
    // Made for another printer perhaps: whole dots of this one.
    m_generator->SetDPI(PrinterDpi(true), PrinterDpi(false));
    ModuleWidth = SnapModuleWidth(width, PrinterDpi(true));
    ApplySettings();
    Rebuild();
}

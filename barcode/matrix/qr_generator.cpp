/*
 * Encodes text as a QR symbol through Zint, measures it in printer dots and draws it into a
 * bitmap. Create must succeed first: it stores the module count and packed bits that
 * GetBarcodeSize and Draw use. Text, type, level, mask and ECI take effect at the next Create,
 * whereas resolution and module width are read at measuring and drawing, so changing those needs
 * no new encoding.
 */
#include "barcode/matrix/qr_generator.h"

#include "barcode/bar_bitmap.h"
#include "barcode/matrix/zint_symbol.h"
#include "platform/ascii.h"

#include <algorithm>
#include <cmath>

namespace {

// No printer reports more; a symbol at a larger resolution is refused.
constexpr double kMaxDpi = 9600;
// Modules larger than an inch are refused.
constexpr int kMaxModuleMicrometres = 25400;

// Nearest whole dot count, but at least one so that a module never vanishes: 375 micrometres at
// 203 dpi is 2.997, so 3.
int moduleDots(int micrometres, double dpi)
{
    return std::max(1, int(std::lround(micrometres * dpi / 25400.0)));
}

} // namespace

void QRGenerator::SetDPI(double horizontal, double vertical)
{
    m_dpiX = horizontal;
    m_dpiY = vertical;
}

// Decodes \\, \ddd (decimal) and \xhh in one pass, so decoded bytes are not looked at again: \\065
// yields the four characters \065. A backslash that starts none of these is kept as it is.
QByteArray QRGenerator::DecodeEscapes(const QByteArray& text)
{
    if (!text.contains('\\'))
        return text;
    QByteArray out;
    out.reserve(text.size());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n;) {
        const char c = text[i];
        if (c != '\\' || i + 1 >= n) {
            out += c;
            ++i;
            continue;
        }
        const char e = text[i + 1];
        if (e == '\\') {
            out += '\\';
            i += 2;
        } else if (i + 3 < n && platform::IsAsciiDigit(e) && platform::IsAsciiDigit(text[i + 2]) &&
                   platform::IsAsciiDigit(text[i + 3])) {
            const int v = (e - '0') * 100 + (text[i + 2] - '0') * 10 + (text[i + 3] - '0');
            // Three digits reach 999, so the value wraps to a byte: \300 gives 44, a comma.
            out += char(v % 256);
            i += 4;
        } else if (e == 'x' && i + 3 < n && platform::HexDigitValue(text[i + 2]) >= 0 &&
                   platform::HexDigitValue(text[i + 3]) >= 0) {
            out += char(platform::HexDigitValue(text[i + 2]) * 16 +
                        platform::HexDigitValue(text[i + 3]));
            i += 4;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

// Clears the old symbol first, so after a failure the module count is 0 and GetBarcodeSize and
// Draw refuse. With anyMask and no mask chosen, mask 0 is used instead of a search for the best
// one.
bool QRGenerator::Create(bool anyMask)
{
    m_modules = 0;
    m_bits.clear();
    if (m_type != kTypeQRCode)
        return false;
    const QByteArray data = m_translateEsc ? DecodeEscapes(m_text) : m_text;
    matrix::ZintRequest request;
    request.symbology = matrix::ZintRequest::QRCode;
    // Levels 0-3 become 1-4 for the encoder; others count as level 0.
    request.option1 = (m_level >= 0 && m_level <= 3 ? m_level : 0) + 1;
    request.qrMask = m_mask >= 0 && m_mask <= 7 ? m_mask : anyMask ? 0 : -1;
    request.eci = m_eci;
    // A single module count serves as both width and height, so a symbol that is not square is
    // refused.
    const matrix::ModuleRows s = matrix::EncodeZint(request, data);
    if (!s.ok || s.rows != s.columns)
        return false;
    m_modules = s.columns;
    m_bits = QByteArray(reinterpret_cast<const char*>(s.bits.data()), qsizetype(s.bits.size()));
    return true;
}

int QRGenerator::ModuleDotsX() const
{
    return moduleDots(m_moduleWidth, m_dpiX);
}

int QRGenerator::ModuleDotsY() const
{
    return moduleDots(m_moduleWidth, m_dpiY);
}

bool QRGenerator::GetBarcodeSize(double& width, double& height) const
{
    width = height = 0;
    // These limits also bound the dot count: an inch module at 9600 dpi is 9600 dots.
    const bool usable = m_modules > 0 && m_dpiX > 0 && m_dpiY > 0 && m_dpiX <= kMaxDpi &&
                        m_dpiY <= kMaxDpi && m_moduleWidth > 0 &&
                        m_moduleWidth <= kMaxModuleMicrometres;
    if (!usable)
        return false;
    width = double(m_modules) * ModuleDotsX();
    height = double(m_modules) * ModuleDotsY();
    return true;
}

bool QRGenerator::Draw(BarBitmap& bitmap) const
{
    double w = 0, h = 0;
    if (!GetBarcodeSize(w, h) || !bitmap.IsAllocated())
        return false;
    const int mx = ModuleDotsX(), my = ModuleDotsY();
    // Rows are padded to whole bytes, first module in the top bit: 21 modules take 3 bytes, and
    // module 10 is in byte 1, shifted down by 5.
    const int stride = (m_modules + 7) / 8;
    for (int r = 0; r < m_modules; ++r)
        for (int c = 0; c < m_modules; ++c)
            if ((quint8(m_bits[qsizetype(r) * stride + c / 8]) >> (7 - c % 8)) & 1)
                bitmap.FillRect(c * mx, r * my, mx, my);
    return true;
}

#include "log_font.h"

#include "model/template_writer.h"
#include "platform/font_catalogue.h"

#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QRawFont>
#include <QtEndian>

#include <algorithm>
#include <cmath>

namespace {

const bool registered = platform::registerClass<CLogFont>("CLogFont", "");

// Widths are measured at this pixel size and scaled: unhinted advances grow
// linearly with the size, and a large size keeps the rounding negligible.
constexpr int kMeasureSize = 4096;

// What the face's tables say about its cell: the Windows ascent and descent
// over the em square (the OS/2 table), else the font engine's ascent and
// descent.
struct CellMetrics
{
    double cellRatio = 1.0;   // cell height / em height
    double ascentShare = 0.8; // ascent / cell height
};

quint16 readU16(const QByteArray& table, int offset)
{
    return qFromBigEndian<quint16>(reinterpret_cast<const uchar*>(table.constData()) + offset);
}

QFont baseFont(const LOGFONT& lf, int pixelSize)
{
    QFont f = platform::FontCatalogue::font(lf.lfFaceName, pixelSize);
    f.setWeight(QFont::Weight(lf.lfWeight <= 0 ? 400 : std::clamp<int>(lf.lfWeight, 1, 1000)));
    f.setItalic(lf.lfItalic != 0);
    f.setUnderline(lf.lfUnderline != 0);
    f.setStrikeOut(lf.lfStrikeOut != 0);
    f.setKerning(true);
    return f;
}

CellMetrics cellMetrics(const LOGFONT& lf)
{
    CellMetrics m;
    if (!qGuiApp || platform::FontCatalogue::installedFamily(lf.lfFaceName).isEmpty())
        return m;
    const QRawFont raw = QRawFont::fromFont(baseFont(lf, kMeasureSize));
    if (!raw.isValid())
        return m;
    const QByteArray os2 = raw.fontTable("OS/2");
    const QByteArray head = raw.fontTable("head");
    if (os2.size() >= 78 && head.size() >= 20) {
        const double unitsPerEm = readU16(head, 18);
        const double ascent = readU16(os2, 74);
        const double descent = readU16(os2, 76);
        if (unitsPerEm > 0 && ascent + descent > 0) {
            m.cellRatio = (ascent + descent) / unitsPerEm;
            m.ascentShare = ascent / (ascent + descent);
            return m;
        }
    }
    const double cell = raw.ascent() + raw.descent();
    if (cell > 0 && raw.pixelSize() > 0) {
        m.cellRatio = cell / raw.pixelSize();
        m.ascentShare = raw.ascent() / cell;
    }
    return m;
}

} // namespace

const LOGFONT& CLogFont::theDefaultLogFont()
{
    static const LOGFONT font = [] {
        LOGFONT lf;
        lf.lfHeight = 47;
        lf.lfWeight = 400;
        lf.lfCharSet = 0;           // ANSI_CHARSET
        lf.lfOutPrecision = 4;      // OUT_TT_PRECIS
        lf.lfPitchAndFamily = 0x22; // VARIABLE_PITCH | FF_SWISS
        lf.lfFaceName = QStringLiteral("Arial");
        return lf;
    }();
    return font;
}

CLogFont::CLogFont() : LOGFONT(theDefaultLogFont()) {}

CLogFont::CLogFont(const LOGFONT& font) : LOGFONT(font) {}

CLogFont::CLogFont(const CLogFont& other) : platform::Serializable(), LOGFONT(other) {}

CLogFont& CLogFont::operator=(const CLogFont& other)
{
    static_cast<LOGFONT&>(*this) = other;
    return *this;
}

CLogFont::~CLogFont() = default;

CLogFont& CLogFont::SetLogFont(const LOGFONT& font)
{
    static_cast<LOGFONT&>(*this) = font;
    lfFaceName.truncate(LOGFONT::kFaceNameMax);
    return *this;
}

double CLogFont::GetCellRatio() const
{
    return cellMetrics(*this).cellRatio;
}

int CLogFont::PointsToHeight(double points) const
{
    return int(std::trunc(GetCellRatio() * points / 72 * 254 + 0.5));
}

double CLogFont::GetPointSize(int height) const
{
    if (height == 0)
        height = lfHeight;
    return height / GetCellRatio() * 72 / 254;
}

int CLogFont::GetCellHeight() const
{
    if (lfHeight >= 0)
        return lfHeight;
    return int(std::lround(-double(lfHeight) * GetCellRatio()));
}

int CLogFont::GetTextWidth(const QString& text) const
{
    if (text.isEmpty() || !qGuiApp)
        return 0;
    // The em height in hundredths of a millimetre.
    const double em = GetCellHeight() * 10.0 / GetCellRatio();
    const QFontMetricsF metrics(baseFont(*this, kMeasureSize));
    return int(std::lround(metrics.horizontalAdvance(text) * em / kMeasureSize));
}

QFont CLogFont::MakeQFont(int unitsPerTenthMm) const
{
    const double em = GetCellHeight() / GetCellRatio() * unitsPerTenthMm;
    return baseFont(*this, std::max(1, int(std::lround(em))));
}

double CLogFont::GetAscent() const
{
    return GetCellHeight() * cellMetrics(*this).ascentShare;
}

void CLogFont::Serialize(platform::Archive& ar)
{
    if (ar.IsStoring()) {
        ar << lfHeight << lfWidth << lfEscapement << lfOrientation << lfWeight;
        ar << lfItalic << lfUnderline << lfStrikeOut << lfCharSet << lfOutPrecision
           << lfClipPrecision << lfQuality << lfPitchAndFamily;
        ar.WriteString(lfFaceName);
        return;
    }
    LOGFONT lf;
    ar >> lf.lfHeight >> lf.lfWidth >> lf.lfEscapement >> lf.lfOrientation >> lf.lfWeight;
    ar >> lf.lfItalic >> lf.lfUnderline >> lf.lfStrikeOut >> lf.lfCharSet >> lf.lfOutPrecision >>
        lf.lfClipPrecision >> lf.lfQuality >> lf.lfPitchAndFamily;
    lf.lfFaceName = ar.ReadString();
    // Only a whole record replaces the font.
    SetLogFont(lf);
}

void CLogFont::WriteTemplate(TemplateWriter& out) const
{
    out << "    <font>\n\n";
    out.text("        ", "name", lfFaceName);
    out.decimal("        ", "point-size", GetPointSize(), 1);
    out.number("        ", "orientation", lfOrientation);
    out.number("        ", "weight", lfWeight);
    out.number("        ", "italic", lfItalic);
    out.number("        ", "underline", lfUnderline);
    out.number("        ", "strike-out", lfStrikeOut);
    out << "\n    </font>\n\n";
}

/*
 * Builds, draws, stores and exports a DataBar element. A build goes through makeSymbol, which has
 * Encode turn the data into EncodedText, fills the size fields of Params in dots and calls the
 * generator. Rebuild then draws the raster and lays out the text, while BuildForCheck only tests
 * whether it fits. SymbolValid carries the outcome to LayoutText, so it has to be set before the
 * text is laid out.
 */
#include "barcode/matrix/gs1_databar.h"

#include "barcode/matrix/gs1_split.h"

#include "model/helpers.h"
#include "model/template_writer.h"
#include "platform/archive.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <new>

namespace {

constexpr int kGtinDigits = 13;
constexpr int kTypes = 6;

// The GS1 check digit of the digits (the rightmost weighted 3).
char gs1CheckDigit(const QByteArray& digits)
{
    // For 0000012345678 the weighted sum is 76, so the check digit is 4. The outer remainder turns
    // 10 into 0 when the sum is a multiple of ten.
    int sum = 0;
    int weight = 3;
    for (qsizetype i = digits.size() - 1; i >= 0; --i) {
        sum += (digits[i] - '0') * weight;
        weight = 4 - weight;
    }
    return char('0' + (10 - sum % 10) % 10);
}

} // namespace

CGS1DataBar::CGS1DataBar()
{
    Row = FindSymbology(kSymbology);
    HumanReadable = 1;
    for (CTextBase& run : Runs)
        run.SetPointSize(6);
    Data = Sample = DefaultData();
    HumanText = QStringLiteral("(01)0000012345678");
    Rebuild();
}

int CGS1DataBar::ModuleWidthDots(float xInches, int dpi)
{
    // Beyond an inch (or not a number) only comes from damaged files.
    const double inches = std::isfinite(xInches) ? std::clamp(double(xInches), 0.0, 1.0) : 0.0;
    // Working in whole hundred-thousandths, the sum below rounds to the nearest dot with an exact
    // half going down: 1500 at 300 dpi is 4.5 dots and gives 4. A very small width gives 0, which
    // the generator refuses.
    const qint64 x = qint64(std::trunc(inches * 100000.0));
    return int((x * dpi + 49999) / 100000);
}

// An index out of range changes nothing. Only the settings change here; the caller has to rebuild
// the symbol.
void CGS1DataBar::SetDataBarType(int index)
{
    if (index < 0 || index >= kTypes)
        return;
    Params.type = index + 1;
    HumanReadable = index == 2 || index == 3 ? 0 : 1;
}

int CGS1DataBar::Encode()
{
    // The variable's parts, each checked against its own AI, are the data.
    const int fromParts = gs1DataFromParts();
    // Zero means the parts were refused; a negative result means there are none, and the data is
    // then read as it stands.
    if (fromParts == 0)
        return 0;
    QByteArray text;
    if (!gs1ValuesHeld() || !GetDataBytes(text))
        return 0;
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // Both characters of an escape are consumed in one pass, so "%%1" becomes "%1" and not
        // "%#". A '%' before another character stays as it is.
        if (c == '%' && i + 1 < text.size() && (text[i + 1] == '%' || text[i + 1] == '1')) {
            out += text[i + 1] == '1' ? '#' : '%';
            ++i;
        } else {
            out += c;
        }
    }
    if (Params.type == kExpanded) {
        // The generator splits the same bytes; this says why they do not.
        QByteArray bracketed;
        QString why;
        if (fromParts < 0 && !out.isEmpty() && !gs1::SplitToBracketed(out, "#", bracketed, &why))
            return Refuse(why);
        EncodedText = out;
        return !out.isEmpty();
    }
    for (qsizetype i = 0; i < out.size(); ++i)
        if (out[i] < '0' || out[i] > '9')
            return RefuseCharacter(out, i);
    if (out.size() < 3)
        return RefuseLength(QStringLiteral("3 to 17"), out.size());
    // The first two digits are dropped as the AI: "0112345678" leaves "12345678", padded below to
    // "0000012345678".
    QByteArray gtin = out.mid(2);
    // A 14th digit is the check digit the symbol computes itself: one that
    // differs would show a number the bars do not carry.
    if (gtin.size() == kGtinDigits + 1) {
        // "0100000123456784" leaves 14 digits ending in 4, which matches the digit computed from
        // the first 13, so the 4 is dropped.
        if (const char check = gs1CheckDigit(gtin.left(kGtinDigits)); gtin.back() != check)
            return RefuseCheck(gtin.back(), check);
        gtin.chop(1);
    } else if (gtin.size() > kGtinDigits) {
        return RefuseTooLong(kGtinDigits + 3, out.size());
    }
    EncodedText = gtin.rightJustified(kGtinDigits, '0');
    return 1;
}

void CGS1DataBar::Rebuild()
{
    DataBarRaster raster;
    if (!makeSymbol(raster))
        return;
    RenderBitRows(raster.bits, raster.width, raster.height, 1, 1);
    // Drawing can still end in the placeholder although the generator succeeded, so the valid mark
    // is taken back.
    if (IsPlaceholder()) {
        SymbolValid = 0;
        return;
    }
    LayoutText();
}

void CGS1DataBar::BuildForCheck()
{
    DataBarRaster raster;
    if (makeSymbol(raster) && !BitRowsFit(raster.bits, raster.width, raster.height, 1, 1))
        SymbolValid = 0;
}

bool CGS1DataBar::makeSymbol(DataBarRaster& raster)
{
    BeginBuild();
    m_symbolText.clear();
    EncodedText.clear();
    // Encode may rewrite Data from the variable's parts; the stored text is put back whether or
    // not it succeeded.
    const QString stored = Data;
    const int valid = Encode();
    Data = stored;
    if (!valid) {
        // Cleared before LayoutText runs, which empties the readable text on seeing it.
        SymbolValid = 0;
        RenderInvalid();
        if (!BuildingForCheck())
            LayoutText();
        return false;
    }
    SymbolValid = 1;
    const int module = ModuleWidthDots(XDimension, PrinterDpi(true));
    Params.moduleWidth = module;
    // The product is taken in 64 bits so that a huge factor from a file cannot overflow. A
    // negative one becomes -1, which the generator refuses; factor 2 with 4-dot modules gives 8.
    Params.separatorHeight = int(std::clamp<qint64>(qint64(SeparatorFactor) * module, -1, INT_MAX));
    Params.data = EncodedText;
    try {
        if (!DB_MakeSymbolBits(Params, raster)) {
            SymbolValid = 0;
            RenderInvalid();
            if (!BuildingForCheck())
                LayoutText();
            return false;
        }
    } catch (const std::bad_alloc&) {
        // The raster's size follows from the settings, so running out of memory is handled as a
        // failed build instead of reaching the caller.
        SymbolValid = 0;
        OutOfMemory();
        return false;
    }
    m_symbolText = QString::fromLatin1(raster.readable);
    // Tenths of a millimetre, 254 to the inch: 132 dots at 300 dpi are 111.76, rounded to 112.
    BarHeight = int(std::trunc(double(raster.height) / PrinterDpi(false) * 254 + 0.5));
    return true;
}

void CGS1DataBar::LayoutText()
{
    if (!SymbolValid) {
        HumanText.clear();
    } else if (Params.type == kExpanded) {
        // The encoder's bracketed text stands in when the variable offers no readable text.
        if (!gs1ReadableText(HumanText))
            HumanText = m_symbolText;
        HumanText.remove(QStringLiteral("%1"));
    } else {
        HumanText = m_symbolText;
    }
    CMatrixSymbol::LayoutText();
}

// Both branches must keep the same field order, since the archive holds values without names. The
// module width, separator dots and generator data are not stored: the rebuild after loading
// derives them again.
void CGS1DataBar::Serialize(platform::Archive& ar)
{
    CElement::Serialize(ar);
    SerializeDataAndPlace(ar);
    if (ar.IsStoring()) {
        ar << HumanReadable;
        for (CTextBase& run : Runs)
            run.Serialize(ar);
        ar << HorzJustify << VertJustify << Params.type << XDimension << SeparatorFactor
           << Params.segmentsPerRow;
        return;
    }
    qint32 human = 0, horz = 0, vert = 0, type = 0, factor = 0, segments = 0;
    float x = 0;
    ar >> human;
    for (CTextBase& run : Runs)
        run.Serialize(ar);
    ar >> horz >> vert >> type >> x >> factor >> segments;
    HumanReadable = human;
    HorzJustify = horz;
    VertJustify = vert;
    // Values the generator cannot take draw the placeholder.
    Params.type = type;
    XDimension = x;
    SeparatorFactor = factor;
    Params.segmentsPerRow = segments;
    Rebuild();
}

void CGS1DataBar::WriteTemplate(TemplateWriter& out) const
{
    out << "  <barcode>\n";
    CElement::WriteTemplate(out);
    out << QStringLiteral("    <type=\"%1\"/>\n").arg(SymbologyId());
    out << QStringLiteral("    <position units=\"TMM\" x=\"%1\" y=\"%2\"/>\n")
               .arg(Origin.x())
               .arg(Origin.y());
    out << QStringLiteral("    <orientation=\"%1\"/>\n").arg(Orientation);
    // The sample is free text, so characters that mean something in XML have to be escaped.
    out << QStringLiteral("    <sample-data>%1</sample-data>\n").arg(EscapeXmlText(Sample));
    out << "  </barcode>\n";
}

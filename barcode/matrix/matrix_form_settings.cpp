/*
 * Supplies the lists shown by the property forms of the matrix symbols and turns selected
 * positions and typed widths into stored values and back. The Data Matrix lists are tied together
 * by position: a type position gives an ECC type, that type picks one of two size tables, and a
 * size position gives rows and columns. Width presets are snapped to whole printer dots before
 * they become text, except for PDF417. Pdf417Fields carries the PDF417 parameters to the controls
 * and back. The functions share only constant tables, so they can be called in any order.
 */
#include "barcode/matrix/matrix_form_settings.h"

#include "barcode/matrix/qr_code.h"

#include <array>
#include <cmath>

#include <QCoreApplication>

namespace matrixform {

namespace {

// Indexed by Type list position. The values have gaps, so the way back is a search: position 3 is
// type 8, and kEcc200Position (5) is type 26. The order must stay that of DataMatrixTypeTexts.
constexpr std::array<int, 6> kEccTypes{0, 3, 6, 8, 12, 26};

// The automatic entry comes first, so a stored 0 x 0 is found at position 0. The table has static
// storage, which keeps the spans handed out over it valid.
constexpr SizeEntry kOddSizes[] = {
    {"Auto (smallest)", 0, 0}, {"9 x 9", 9, 9},     {"11 x 11", 11, 11}, {"13 x 13", 13, 13},
    {"15 x 15", 15, 15},       {"17 x 17", 17, 17}, {"19 x 19", 19, 19}, {"21 x 21", 21, 21},
    {"23 x 23", 23, 23},       {"25 x 25", 25, 25}, {"27 x 27", 27, 27}, {"29 x 29", 29, 29},
    {"31 x 31", 31, 31},       {"33 x 33", 33, 33}, {"35 x 35", 35, 35}, {"37 x 37", 37, 37},
    {"39 x 39", 39, 39},       {"41 x 41", 41, 41}, {"43 x 43", 43, 43}, {"45 x 45", 45, 45},
    {"47 x 47", 47, 47},       {"49 x 49", 49, 49},
};

// Every size the ECC-200 generator makes, the 12 x 26 rectangle included.
constexpr SizeEntry kEcc200Sizes[] = {
    {"Auto (smallest)", 0, 0}, {"10 x 10", 10, 10},     {"12 x 12", 12, 12},
    {"14 x 14", 14, 14},       {"16 x 16", 16, 16},     {"18 x 18", 18, 18},
    {"20 x 20", 20, 20},       {"22 x 22", 22, 22},     {"24 x 24", 24, 24},
    {"26 x 26", 26, 26},       {"32 x 32", 32, 32},     {"36 x 36", 36, 36},
    {"40 x 40", 40, 40},       {"44 x 44", 44, 44},     {"48 x 48", 48, 48},
    {"52 x 52", 52, 52},       {"64 x 64", 64, 64},     {"72 x 72", 72, 72},
    {"80 x 80", 80, 80},       {"88 x 88", 88, 88},     {"96 x 96", 96, 96},
    {"104 x 104", 104, 104},   {"120 x 120", 120, 120}, {"132 x 132", 132, 132},
    {"144 x 144", 144, 144},   {"8 x 18", 8, 18},       {"8 x 32", 8, 32},
    {"12 x 26", 12, 26},       {"12 x 36", 12, 36},     {"16 x 36", 16, 36},
    {"16 x 48", 16, 48},
};

// The text shows the snapped width, not the nominal one, so a preset reads differently at
// different resolutions.
QStringList snappedTexts(std::span<const double> mils, int dpi, float (*snap)(double, int))
{
    QStringList texts;
    for (double mil : mils)
        texts << MilText(snap(mil, dpi));
    return texts;
}

} // namespace

QStringList DataMatrixTypeTexts()
{
    return {QStringLiteral("ECC-000"), QStringLiteral("ECC-050"), QStringLiteral("ECC-080"),
            QStringLiteral("ECC-100"), QStringLiteral("ECC-140"), QStringLiteral("ECC-200")};
}

int EccTypeAt(int position)
{
    // No selection (-1) or a position past the end counts as ECC-200.
    if (position < 0 || position >= int(kEccTypes.size()))
        return kEccTypes[kEcc200Position];
    return kEccTypes[size_t(position)];
}

int EccPosition(int eccType)
{
    for (size_t i = 0; i < kEccTypes.size(); ++i)
        if (kEccTypes[i] == eccType)
            return int(i);
    // Passing this -1 to EccTypeAt yields 26, not the type searched for.
    return -1;
}

QStringList DataMatrixFormatTexts()
{
    return {QCoreApplication::translate("CDataMatrix", "Numeric"),
            QCoreApplication::translate("CDataMatrix", "Uppercase alphabetic"),
            QCoreApplication::translate("CDataMatrix", "Uppercase alphabetic and punctuation"),
            QCoreApplication::translate("CDataMatrix", "Uppercase alphanumeric"),
            QCoreApplication::translate("CDataMatrix", "Full ASCII"),
            QCoreApplication::translate("CDataMatrix", "Binary")};
}

QString AutoFormatText()
{
    return QCoreApplication::translate("CDataMatrix", "Auto");
}

std::span<const SizeEntry> OddSizes()
{
    return kOddSizes;
}

std::span<const SizeEntry> Ecc200Sizes()
{
    return kEcc200Sizes;
}

std::span<const SizeEntry> SizesFor(int eccType)
{
    // Any type other than 26, even one the Type list does not hold, gets the odd squares.
    return eccType == kEccTypes[kEcc200Position] ? Ecc200Sizes() : OddSizes();
}

// Rows and columns are compared in that order: 8 x 18 is found among the ECC-200 sizes, 18 x 8 is
// not.
int SizePosition(std::span<const SizeEntry> sizes, int rows, int columns)
{
    for (size_t i = 0; i < sizes.size(); ++i)
        if (sizes[i].rows == rows && sizes[i].columns == columns)
            return int(i);
    return -1;
}

std::pair<int, int> SizeAt(std::span<const SizeEntry> sizes, int position,
                           std::pair<int, int> stored)
{
    // A stored size that SizePosition could not find leaves nothing selected, and it survives here
    // unchanged.
    if (position < 0 || position >= int(sizes.size()))
        return stored;
    return {sizes[size_t(position)].rows, sizes[size_t(position)].columns};
}

int HundredthsOfMil(double mil)
{
    // Adding the half before truncating keeps a product such as 1298.9999 from losing a unit:
    // 12.99 mil becomes 1299.
    return int(std::trunc(mil * 100.0 + 0.5));
}

QString MilText(double mil)
{
    return QString::asprintf("%.2f", mil);
}

QStringList DataMatrixXDimensionPresets(int dpi)
{
    static constexpr double kMils[] = {7.5, 12.99, 20.0, 30.0};
    return snappedTexts(kMils, dpi, [](double mil, int d) {
        // Without a usable resolution the nominal width is kept, which also avoids dividing by
        // zero.
        if (d <= 0)
            return float(mil);
        // Rounds to whole dots and converts back: 7.5 mil at 203 dpi is 1.52 dots, so 2 dots,
        // shown as 9.85; at 300 dpi it is 2.25 dots, so 2 dots, shown as 6.67.
        const double dots = std::trunc(double(d) * mil / 1000.0 + 0.5);
        return float(dots / double(d) * 1000.0);
    });
}

QStringList QRXDimensionPresets(int dpi)
{
    static constexpr double kMils[] = {5, 10, 15, 20, 25, 30, 35};
    // The same snapping serves typed widths in QRModuleWidthFromText, so a preset and a typed
    // width follow one rule.
    return snappedTexts(kMils, dpi,
                        [](double mil, int d) { return CQRCode::SnapModuleWidth(float(mil), d); });
}

float QRModuleWidthFromText(const QString& text, int dpi, float current)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (!ok || !(v > 0.0))
        return current;
    return CQRCode::SnapModuleWidth(float(v), dpi);
}

QStringList QRLevelTexts()
{
    return {QStringLiteral("Low"), QStringLiteral("Medium"), QStringLiteral("Quartil"),
            QStringLiteral("High")};
}

QStringList QRMaskTexts()
{
    // The leading entry shifts the masks by one: position 3 is mask 2.
    QStringList texts{QStringLiteral("Default")};
    for (int mask = 0; mask < 8; ++mask)
        texts << QString::number(mask);
    return texts;
}

QStringList Pdf417XDimensionEntries()
{
    return {QStringLiteral("7.50"), QStringLiteral("12.99"), QStringLiteral("20.00")};
}

Pdf417Fields Pdf417Fields::FromParams(const tagPDF417PARAMS& params)
{
    Pdf417Fields f;
    f.percentage = params.eccPercent;
    f.level = params.eccLevel;
    f.xDimension = params.xDimension / 100.0;
    f.moduleAspect = params.moduleAspect;
    // The ratio is packed as height x 100 + width, so 102 splits into 1 and 2.
    f.aspectHeight = params.aspectRatio / 100;
    f.aspectWidth = params.aspectRatio % 100;
    f.rows = params.rows;
    f.columns = params.columns;
    f.truncated = params.truncate != 0;
    f.binary = params.forceBinary != 0;
    // Symbol type 0 goes by aspect ratio, 2 takes rows and columns as limits. Any other value
    // shows as plain rows and columns, and Apply then writes it as 1.
    f.byAspectRatio = params.symbolType == 0;
    f.useAsLimits = params.symbolType == 2;
    f.byPercentage = params.eccType == 0;
    return f;
}

void Pdf417Fields::Apply(tagPDF417PARAMS& params) const
{
    // The aspect ratio choice wins over the limits tick, so a tick set together with it is not
    // stored.
    params.symbolType = byAspectRatio ? 0 : (useAsLimits ? 2 : 1);
    // The width must stay below 100 or it would carry into the height; kPdf417AspectPart ends at
    // 10.
    params.aspectRatio = aspectHeight * 100 + aspectWidth;
    params.rows = rows;
    params.columns = columns;
    params.eccType = byPercentage ? 0 : 1;
    params.eccPercent = percentage;
    params.eccLevel = level;
    // Back to hundredths of a mil, the inverse of the division in FromParams.
    params.xDimension = HundredthsOfMil(xDimension);
    params.moduleAspect = moduleAspect;
    params.truncate = truncated ? 1 : 0;
    params.forceBinary = binary ? 1 : 0;
}

} // namespace matrixform

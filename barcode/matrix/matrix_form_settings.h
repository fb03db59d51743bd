#pragma once

#include "barcode/matrix/pdf417_lib.h"

#include <QString>
#include <QStringList>

#include <span>
#include <utility>

// What the property forms of the matrix symbols offer and how their
// controls' values become the elements' settings, kept apart from the
// widgets so that the lists and conversions are the same in every form.
namespace matrixform {

// One entry of a Data Matrix size list: its text and the (rows, columns)
// stored for it; 0 x 0 is the smallest symbol that fits.
struct SizeEntry
{
    const char* text;
    int rows;
    int columns;
};

// The Type list of the Data Matrix forms: "ECC-000" .. "ECC-200".
QStringList DataMatrixTypeTexts();
// The element's ECC type of a Type list position, and back (-1 for a type
// the list does not hold).
int EccTypeAt(int position);
int EccPosition(int eccType);
constexpr int kEcc200Position = 5;
// The Format list of the older schemes ("Numeric" .. "Binary"), format 1..6
// by position; ECC-200 puts "Auto" in front of it.
QStringList DataMatrixFormatTexts();
QString AutoFormatText();
// "Full ASCII", selected when the list leaves ECC-200.
constexpr int kFullAsciiFormat = 5;

// The size lists: every odd square from 9 to 49 for ECC-000 to ECC-140,
// the ECC-200 squares and rectangles for ECC-200; each led by
// "Auto (smallest)".
std::span<const SizeEntry> OddSizes();
std::span<const SizeEntry> Ecc200Sizes();
std::span<const SizeEntry> SizesFor(int eccType);
// The position of (rows, columns) in sizes; -1 when no entry matches.
int SizePosition(std::span<const SizeEntry> sizes, int rows, int columns);
// The (rows, columns) a Size list selection stands for; with no entry
// selected (position out of the list) the pair stays as stored.
std::pair<int, int> SizeAt(std::span<const SizeEntry> sizes, int position,
                           std::pair<int, int> stored);

// A module width typed or chosen in mil, stored in hundredths of a mil
// (rounded half up).
int HundredthsOfMil(double mil);
// A width in mil as the forms show it: two decimals, '.' always.
QString MilText(double mil);
// The Data Matrix X Dimension presets (7.5, 12.99, 20 and 30 mil), each
// the nearest whole number of dots at dpi.
QStringList DataMatrixXDimensionPresets(int dpi);
// The QR Code X Dimension presets (5 to 35 mil by 5), each snapped as the
// element snaps its module width.
QStringList QRXDimensionPresets(int dpi);
// The QR module width after "text" was typed at dpi: a positive number
// snapped to whole dots, anything else leaves current.
float QRModuleWidthFromText(const QString& text, int dpi, float current);
// The QR lists: error-correction level by position, mask = position - 1.
QStringList QRLevelTexts();
QStringList QRMaskTexts();

// The PDF417 X Dimension entries; fixed, never snapped.
QStringList Pdf417XDimensionEntries();

// The PDF417 form's fields and buttons, as the controls hold them.
struct Pdf417Fields
{
    int percentage = 10;
    int level = 3;
    double xDimension = 12.99;
    int moduleAspect = 3;
    int aspectHeight = 1;
    int aspectWidth = 2;
    int rows = 90;
    int columns = 30;
    bool truncated = false;
    bool binary = false;
    // "Aspect Ratio (H:W)" set, else "Rows x Columns".
    bool byAspectRatio = true;
    bool useAsLimits = false;
    // "Percentage" set, else "Level".
    bool byPercentage = true;

    // The fields of params (the "Use As Limits" tick only when the type
    // says so).
    static Pdf417Fields FromParams(const tagPDF417PARAMS& params);
    // The fields "Defaults" puts back.
    static Pdf417Fields Defaults() { return {}; }
    // params with every field written in; percentage and level are both
    // stored whichever error correction is chosen.
    void Apply(tagPDF417PARAMS& params) const;
};

// The spin ranges of the PDF417 fields, the data-exchange limits as well.
struct IntRange
{
    int low;
    int high;
};
constexpr IntRange kPdf417Percentage{0, 100};
constexpr IntRange kPdf417Level{0, 8};
constexpr IntRange kPdf417ModuleAspect{1, 20};
constexpr IntRange kPdf417AspectPart{1, 10};
constexpr IntRange kPdf417Rows{1, 90};
constexpr IntRange kPdf417Columns{1, 30};
// Limits of an X Dimension value in mil.
constexpr double kMinXDimension = 0.01;
constexpr double kMaxXDimension = 1000.0;

} // namespace matrixform

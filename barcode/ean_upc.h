#pragma once

#include "barcode/bar_bitmap.h"
#include "barcode/barcode.h"
#include "text/text_base.h"

#include <QByteArray>

#include <array>

class CLogFont;
class QPainter;

// The digit tables of the EAN/UPC family (GS1 General Specifications) and
// the pattern codes built from them. A digit word holds the four widths of a
// digit (space, bar, space, bar for sets A and B) in 2-bit fields from the
// low bits up, each the width in modules less one. Parity words have bit i
// set when digit i + 1 of the group is taken from set B.
namespace ean_upc {

// GS1 number set A, the left-odd digits.
const std::array<quint16, 10>& NumberSetA();
// GS1 number set B, the left-even digits.
const std::array<quint16, 10>& NumberSetB();
// Digits 2 to 7 of EAN-13 by the leading digit.
const std::array<quint8, 10>& Ean13Parity();
// The six digits of UPC-E number system 0 by the check digit.
const std::array<quint8, 10>& UpcEParity();
// The two digits of a 2-digit add-on by its value modulo 4.
const std::array<quint8, 4>& AddOn2Parity();
// The five digits of a 5-digit add-on by its checksum.
const std::array<quint8, 10>& AddOn5Parity();

// The GS1 modulo-10 check digit of decimal digits: weight 3 on the last.
int Gs1CheckDigit(const QByteArray& digits);
// All characters decimal digits (an empty text too).
bool AllDigits(const QByteArray& text);
// The index of the first byte of text that is no digit; -1 for none.
qsizetype FirstNonDigit(const QByteArray& text);

// Pattern codes: 0-3 bars of 1-4 modules, 4-7 spaces of 1-4 modules.
// A left-half digit (starts with a space) of set B when setB, else set A.
void AppendLeftDigit(QByteArray& pattern, int digit, bool setB);
// A right-half digit (number set C: starts with a bar, set A's widths).
void AppendRightDigit(QByteArray& pattern, int digit);
void AppendNormalGuard(QByteArray& pattern);
void AppendCentreGuard(QByteArray& pattern);
void AppendUpcEEndGuard(QByteArray& pattern);

// Places a text run at the orientation of a symbol whose bars fill bars:
// u along the symbol from its start edge, v across from the bars' top edge
// at 0 degrees (negative above), w and h the run's unturned width and
// height. Sets the run's position and returns its turned box.
platform::Rect PlaceRun(CTextBase& run, const platform::Rect& bars, int orientation, int u, int v,
                        int w, int h);
// The length of bars along the symbol and their depth across it.
int AlongLength(const platform::Rect& bars, int orientation);
int AcrossDepth(const platform::Rect& bars, int orientation);

} // namespace ean_upc

// A 2-digit or 5-digit EAN/UPC add-on symbol beside the main bars of an
// EAN-13, EAN-8, UPC-A or UPC-E element, which owns it. Its digits, bars,
// place and text are rebuilt with the owner; with empty digits it draws
// nothing and has empty rectangles.
class CEanAddOn
{
public:
    // A 2-digit or 5-digit add-on with no digits yet.
    explicit CEanAddOn(int digitCount);
    CEanAddOn(const CEanAddOn& other);
    CEanAddOn& operator=(const CEanAddOn& other);
    ~CEanAddOn();

    // The digits := text when it is exactly DigitCount decimal digits.
    bool Encode(const QByteArray& text);
    // Start, digits and separators; empty without digits.
    void BuildPattern();
    // The bars height dots high between a 9-module gap and a 5-module zone
    // (m the one-module space of the owner's widths); no bitmap without
    // digits.
    void RenderBars(int height, const std::array<quint16, 8>& widths);
    // Turns the bitmap and converts the bar centre to tenths of a millimetre
    // (dpiL the resolution along the symbol).
    void RotateBitmap(int orientation, int dpiL);
    // Beside the main bars along the symbol, sharing their bottom edge.
    void CalcBarRect(const platform::Rect& main, int dpiX, int dpiY);
    // The digits centred over the bars and ">" at their end, in font; a
    // null font clears both.
    void LayoutText(CLogFont* font);
    void Offset(int dx, int dy);
    // No digits, empty rectangles.
    void Clear();
    void Draw(QPainter& dc, const platform::Rect& clip) const;

    int BarCentre = 0;
    int DigitCount = 2;
    QByteArray Digits;
    int Orientation = 0;
    QByteArray Pattern;
    platform::Rect BarRect;
    BarBitmap Bitmap;
    std::array<CTextBase, 2> Runs;
    platform::Rect TextRect;
};

// What the EAN-13, EAN-8, UPC-A, UPC-E and UPC-E system 1 elements share:
// the add-on split, the renderer with lengthened guard bars and quiet zones
// drawn into the bitmap, and the text in pieces under the bars, pulled up
// over the guard extension.
class CEanUpcBarcode : public CBarcode
{
public:
    // The piece kinds of the human-readable text.
    enum PieceKind
    {
        NoPiece,
        StartPiece,
        SmallStartDigit,
        GroupPiece,
        EndPiece,
        SmallEndDigit,      // right edge at the check anchor
        SmallEndDigitAtEnd, // right edge at the bars' end edge
    };

    void RenderBars() override;
    void LayoutText() override;

    // Anchors along the symbol, tenths of a millimetre from the bitmap's
    // start edge, set by RenderBars.
    int LeftCentre = 0;
    int RightCentre = 0;
    int CheckAnchor = 0;

protected:
    struct Run
    {
        int first;
        int count;
        bool guard;
        bool startsWithSpace;
    };
    struct Layout
    {
        int leftZone;  // modules before the bars
        int rightZone; // modules after them
        bool rightZoneAlways;
        int extension; // guard extension in 1/254 inch
        std::array<Run, 5> runs;
        int runCount;
        // Runs whose centres are the left and right anchors (-1 none).
        int leftRun;
        int rightRun;
        bool addOnAllowed;
    };
    struct Piece
    {
        PieceKind kind;
        QByteArray text;
        int anchor; // for group pieces
    };

    virtual const Layout& GetLayout() const = 0;
    // The pieces of the human-readable text, piece 0 to 3.
    virtual std::array<Piece, 4> GetPieces() const = 0;

    // The digits move back over the guard extension by this (0.7 mm).
    static constexpr int kOverlap = 7;

    // The element's add-on when its symbology takes one.
    CEanAddOn* ActiveAddOn() const;
    // Empties the strings Encode fills.
    void ResetStrings();
    // The add-on split: the main part of the data for the symbol, or false
    // when the add-on's digits are not valid (or the data is not bytes).
    bool SplitAddOn(QByteArray& main);
    // Fills the base strings from digits (the data without check) and the
    // supplied check character when there is one: false when that is not
    // the check digit.
    bool SetDigits(const QByteArray& digits, int check, const QByteArray& supplied);
    // Encode of a symbol of count digits and the GS1 check digit, the check
    // digit optionally typed after them.
    int EncodeDigits(int count);
    // Guards around two halves of half digits, set A on the left.
    void BuildHalves(int half);
    // Quiet zones and guard extension around guards and two halves of half
    // digits each.
    static Layout HalvesLayout(int leftZone, int rightZone, int extension, int half);

    // The check encodes without drawing, asking of the bitmap RenderBars would make.
    void BuildForCheck() override { EncodeWithoutDrawing(); }
    bool BarsWouldDraw() override;

private:
    // The bitmap RenderBars draws: its size in dots and the heights of the digit bars and of
    // the guards.
    struct BarsExtent
    {
        qint64 width;
        qint64 height;
        int digitHeight;
        int guardHeight;
    };
    BarsExtent barsExtent();
};

class CEan13 : public CEanUpcBarcode
{
public:
    CEan13();
    CEan13(const CEan13&) = default;
    QByteArray className() const override { return QByteArrayLiteral("CEan13"); }
    int Encode() override;
    void BuildPattern() override;

protected:
    const Layout& GetLayout() const override;
    std::array<Piece, 4> GetPieces() const override;
};

class CEan8 : public CEanUpcBarcode
{
public:
    CEan8();
    CEan8(const CEan8&) = default;
    QByteArray className() const override { return QByteArrayLiteral("CEan8"); }
    int Encode() override;
    void BuildPattern() override;

protected:
    const Layout& GetLayout() const override;
    std::array<Piece, 4> GetPieces() const override;
};

class CUpcA : public CEanUpcBarcode
{
public:
    CUpcA();
    CUpcA(const CUpcA&) = default;
    QByteArray className() const override { return QByteArrayLiteral("CUpcA"); }
    int Encode() override;
    void BuildPattern() override;

protected:
    const Layout& GetLayout() const override;
    std::array<Piece, 4> GetPieces() const override;
};

class CUpcE : public CEanUpcBarcode
{
public:
    CUpcE();
    CUpcE(const CUpcE&) = default;
    QByteArray className() const override { return QByteArrayLiteral("CUpcE"); }
    int Encode() override;
    void BuildPattern() override;

    // The UPC-A digits (11, without check) of a 6-digit UPC-E number of
    // number system 0 or 1 (GS1 zero suppression).
    static QByteArray Expand(const QByteArray& six, int numberSystem);

protected:
    explicit CUpcE(int numberSystem) : m_numberSystem(numberSystem) {}
    const Layout& GetLayout() const override;
    std::array<Piece, 4> GetPieces() const override;
    int m_numberSystem = 0;
};

// UPC-E of number system 1: the UPC-E parities reversed, never an add-on.
class CUpcESys1 : public CUpcE
{
public:
    CUpcESys1();
    CUpcESys1(const CUpcESys1&) = default;
    QByteArray className() const override { return QByteArrayLiteral("CUpcESys1"); }

protected:
    const Layout& GetLayout() const override;
    std::array<Piece, 4> GetPieces() const override;
};

#pragma once

#include "barcode/barcode.h"

#include <QByteArray>

#include <array>

// The postal symbologies draw bars of fixed sizes in inches from the
// resolution along the symbol, whatever the style, margins and bar height;
// their pattern holds bar states, not widths.
namespace postal {

// Sizes in hundred-thousandths of an inch.
constexpr int kBarWidth = 2000;
constexpr int kGap = 2600;
// Dots at dpi of a size v in hundred-thousandths of an inch.
int Dots(int dpi, int v);
// The width in dots at dpi of count bars and the gaps between them.
int BarsWidth(int dpi, qsizetype count);
// Whether count bars make a bitmap of width x height dots; RenderBars draws the placeholder,
// with no reason of its own, where not.
bool BarsFit(qsizetype count, int width, int height);

} // namespace postal

// USPS POSTNET: digits as five full or half bars each, an optional
// modulo-10 check digit and a full frame bar at each end.
class CPostnet : public CBarcode
{
public:
    static constexpr int kMaxDigits = 25;
    static constexpr int kFullBar = 12500;
    static constexpr int kHalfBar = 5000;
    // Pattern states.
    enum
    {
        Half = 0,
        Full = 1
    };
    // The five bars of each digit, the first in bit 4, a set bit full.
    static const std::array<quint8, 10>& DigitTable();

    CPostnet();
    CPostnet(const CPostnet&) = default;
    CPostnet& operator=(const CPostnet&) = default;

    QByteArray className() const override { return QByteArrayLiteral("CPostnet"); }
    int Encode() override;
    void BuildPattern() override;
    void RenderBars() override;

protected:
    // The check encodes without drawing, asking of the bitmap RenderBars would make.
    void BuildForCheck() override { EncodeWithoutDrawing(); }
    bool BarsWouldDraw() override;
};

// Royal Mail 4-state customer code (RM4SCC): digits and letters as four bars
// of four states each, a check character from row and column sums, an
// ascender to start and a full bar to stop.
class CRoyalMail : public CBarcode
{
public:
    static constexpr int kMaxChars = 25;
    static constexpr int kTracker = 5000;
    static constexpr int kExtender = 7500;
    // Pattern states.
    enum
    {
        Tracker = 0,
        Ascender = 1,
        Descender = 2,
        FullBar = 3
    };
    // The check matrix, six rows of six.
    static constexpr char kMatrix[] = "ZUVWXY501234B6789AHCDEFGNIJKLMTOPQRS";
    // The four bar states of "0"-"9" and "A"-"Z", the first in bits 6-7.
    static const std::array<quint8, 36>& CharTable();

    CRoyalMail();
    CRoyalMail(const CRoyalMail&) = default;
    CRoyalMail& operator=(const CRoyalMail&) = default;

    QByteArray className() const override { return QByteArrayLiteral("CRoyalMail"); }
    int Encode() override;
    void BuildPattern() override;
    void RenderBars() override;

protected:
    // The check encodes without drawing, asking of the bitmap RenderBars would make.
    void BuildForCheck() override { EncodeWithoutDrawing(); }
    bool BarsWouldDraw() override;
};

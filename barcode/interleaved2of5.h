#pragma once

#include "barcode/barcode.h"

#include <QByteArray>

#include <array>

// Interleaved 2 of 5 (ISO/IEC 16390): digit pairs, the first digit in the
// bars and the second in the spaces, an optional modulo-10 check digit and
// a leading zero when the digit count would be odd.
class CInterleaved2of5 : public CBarcode
{
public:
    // The five elements of each digit, bit 0 first, a set bit wide.
    static const std::array<quint8, 10>& DigitTable();

    CInterleaved2of5();
    CInterleaved2of5(const CInterleaved2of5&) = default;
    CInterleaved2of5& operator=(const CInterleaved2of5&) = default;

    QByteArray className() const override { return QByteArrayLiteral("CInterleaved2of5"); }
    int Encode() override;
    void BuildPattern() override;

protected:
    // The check encodes without drawing; ITF-14's bars ask their own BarsWouldDraw.
    void BuildForCheck() override { EncodeWithoutDrawing(); }

    // For derived classes that set up their own row.
    struct NoSetup
    {
    };
    explicit CInterleaved2of5(NoSetup) {}

    // Fills the four strings from data: tabs, carriage returns and blanks
    // skipped, a leading "0" to make the count even, the 3-1 weighted check
    // digit when generate. 0 for any other character.
    int EncodeDigits(const QByteArray& data, bool generate);
};

// ITF-14 (GS1): 13 data digits and the check digit, always present, with
// quiet zones of 12 narrow bars inside a bearer frame 2 narrow bars thick.
// The margins are the symbol's own and are set by every rendering.
class CITF14 : public CInterleaved2of5
{
public:
    // Quiet zone and frame, in narrow bars.
    static constexpr int kQuietZone = 12;
    static constexpr int kFrame = 2;
    // The frame's grey when the element is not printed.
    static constexpr int kNotPrintedGrey = 192;

    CITF14();
    CITF14(const CITF14&) = default;
    CITF14& operator=(const CITF14&) = default;

    QByteArray className() const override { return QByteArrayLiteral("CITF14"); }
    // The data must be 13 characters, or 14 whose last is the check digit;
    // the element's data is never changed.
    int Encode() override;
    void RenderBars() override;

protected:
    bool BarsWouldDraw() override;

private:
    // The quiet zones and the bearer frame as the margins, from the narrow bar.
    void setFrameMargins();
};

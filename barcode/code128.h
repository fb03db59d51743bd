#pragma once

#include "barcode/barcode.h"

#include <QByteArray>

#include <array>

// Code 128 (symbol characters 0 to 105, modulo-103 check, the stop pattern):
// the one encoder and pattern builder of the family. The data syntax is this
// program's: percent escapes for function characters and code-set changes,
// which travel through the encoded text as the internal control bytes below.
// CCode128 itself is never placed on a label; it is the base of the four
// Code 128 elements, of EAN-128 and of GS1-128.
class CCode128 : public CBarcode
{
public:
    // Internal control bytes of the encoded text.
    enum Control : unsigned char
    {
        ChangeA = 0x81,
        ChangeB = 0x82,
        ChangeC = 0x83,
        Shift = 0x84,
        FNC1 = 0x85,
        FNC2 = 0x86,
        FNC3 = 0x87,
        FNC4 = 0x88,
    };
    // Start characters.
    static constexpr int kStartA = 103;
    static constexpr int kStartB = 104;
    static constexpr int kStartC = 105;
    // Symbol values with a width-table entry (0 to 105), and the entry of the
    // stop character, which has a seventh element (the final bar).
    static constexpr int kSymbolCount = 106;
    static constexpr quint32 kStopEntry = 0x1029;
    // Modules of one symbol character and of the stop.
    static constexpr int kSymbolModules = 11;
    static constexpr int kStopModules = 13;

    // The element widths of symbol values 0 to 105 (ISO/IEC 15417), two bits
    // per element from the low bits up (bar, space, bar, space, bar, space),
    // each holding the width in modules less one.
    static const std::array<quint32, kSymbolCount>& WidthTable();

    CCode128() = default;
    CCode128(const CCode128&) = default;
    CCode128& operator=(const CCode128&) = default;

    QByteArray className() const override { return QByteArrayLiteral("CCode128"); }
    int Encode() override;
    void BuildPattern() override;

protected:
    // The bars are the base's: the check encodes without drawing.
    void BuildForCheck() override { EncodeWithoutDrawing(); }

public:
    // Keeps why data (the code-page bytes before the escapes) does not go
    // in the code set of start; 0.
    int RefuseSetData(const QByteArray& data, int start);

    // One byte per symbol character: start, data, check (no stop).
    QByteArray SymbolValues;

    // The escape translation of the family for symbology id; the letters of
    // %A, %B, %C and %S are data for ids 7 and 15.
    static QByteArray TranslateCode128Escapes(const QByteArray& data, int id);
    // The automatic code-set analysis: returns the start value and rewrites
    // text with the code-set changes and shifts it inserts.
    static int AnalyseCodeSets(QByteArray& text);
    // Symbol values of text from start: start first, check last; false for
    // data the start's code set cannot carry.
    static bool SymbolValuesOf(const QByteArray& text, int start, QByteArray& values);
};

class CCode128A : public CCode128
{
public:
    CCode128A();
    CCode128A(const CCode128A&) = default;
    QByteArray className() const override { return QByteArrayLiteral("CCode128A"); }
};

class CCode128B : public CCode128
{
public:
    CCode128B();
    CCode128B(const CCode128B&) = default;
    QByteArray className() const override { return QByteArrayLiteral("CCode128B"); }
};

class CCode128C : public CCode128
{
public:
    CCode128C();
    CCode128C(const CCode128C&) = default;
    QByteArray className() const override { return QByteArrayLiteral("CCode128C"); }
};

class CCode128Auto : public CCode128
{
public:
    CCode128Auto();
    CCode128Auto(const CCode128Auto&) = default;
    QByteArray className() const override { return QByteArrayLiteral("CCode128Auto"); }

protected:
    // For derived classes that set up their own row (GS1-128).
    struct NoSetup
    {
    };
    explicit CCode128Auto(NoSetup) {}
};

// EAN-128: Code 128 with FNC1 in the first data position. The "%1" that
// carries it is added to the element's data on the first build and stays
// there (the sample keeps its text). Read from files and the clipboard; new
// GS1 symbols are GS1-128.
class CEan128 : public CCode128
{
public:
    CEan128();
    CEan128(const CEan128&) = default;
    QByteArray className() const override { return QByteArrayLiteral("CEan128"); }
    int Encode() override;
};

class CEan128A : public CEan128
{
public:
    CEan128A();
    CEan128A(const CEan128A&) = default;
    QByteArray className() const override { return QByteArrayLiteral("CEan128A"); }
};

class CEan128B : public CEan128
{
public:
    CEan128B();
    CEan128B(const CEan128B&) = default;
    QByteArray className() const override { return QByteArrayLiteral("CEan128B"); }
};

class CEan128C : public CEan128
{
public:
    CEan128C();
    CEan128C(const CEan128C&) = default;
    QByteArray className() const override { return QByteArrayLiteral("CEan128C"); }
};

#pragma once

#include <QByteArray>

class BarBitmap;

// The QR Code generator an element owns, one per element: it keeps its
// settings between calls, makes the symbol from the last text and draws it
// at the resolution it was given, one module a whole number of dots.
//
// Text escapes when escape translation is on: "\\" one backslash, "\ddd" the
// byte of that decimal value (modulo 256), "\xhh" the byte of two
// hexadecimal digits; any other backslash stands for itself.
class QRGenerator
{
public:
    static constexpr int kTypeQRCode = 58;

    // QR Code is the one type made; another gives no symbol.
    void SetBCType(int type) { m_type = type; }
    void SetIgnoreDpiFromDC(bool on) { m_ignoreDpiFromDC = on; }
    void SetDPI(double horizontal, double vertical);
    // 1: the symbol size follows from the module width.
    void SetSizeMode(int mode) { m_sizeMode = mode; }
    void SetTranslateEsc(bool on) { m_translateEsc = on; }
    // Module width in thousandths of a millimetre.
    void SetModWidthN(int micrometres) { m_moduleWidth = micrometres; }
    // -1 automatic, 0-7; anything else automatic.
    void SetQRMask(int mask) { m_mask = mask; }
    // 0 Low, 1 Medium, 2 Quartile, 3 High; anything else Low.
    void SetQRECLevel(int level) { m_level = level; }
    // The bytes to encode, with their length.
    void SetText(const QByteArray& text) { m_text = text; }
    // The Extended Channel Interpretation the text is in (26 UTF-8); 0 none.
    void SetECI(int eci) { m_eci = eci; }
    // Makes the symbol from the text and settings; false when it cannot.
    // anyMask: the symbol's size only, as a check asks for it: a mask left to the generator is
    // taken as the first, which spares the search for the best one; the version, and so whether
    // the text fits, does not depend on the mask.
    bool Create(bool anyMask = false);
    // The symbol's width and height in dots at the resolution set; false
    // when there is no symbol or a setting is out of range.
    bool GetBarcodeSize(double& width, double& height) const;
    // Draws the symbol into bitmap from its top-left corner; false when
    // there is nothing to draw.
    bool Draw(BarBitmap& bitmap) const;

    // Module size in dots across and down.
    int ModuleDotsX() const;
    int ModuleDotsY() const;
    int Modules() const { return m_modules; }
    int ModuleWidth() const { return m_moduleWidth; }
    int Mask() const { return m_mask; }
    int Level() const { return m_level; }
    const QByteArray& Text() const { return m_text; }

    // The text with its escapes decoded.
    static QByteArray DecodeEscapes(const QByteArray& text);

private:
    int m_type = 0;
    bool m_ignoreDpiFromDC = false;
    double m_dpiX = 300, m_dpiY = 300;
    int m_sizeMode = 0;
    bool m_translateEsc = false;
    int m_moduleWidth = 381;
    int m_mask = -1;
    int m_level = 0;
    QByteArray m_text;
    int m_eci = 0;
    // The symbol of the last Create: side length in modules and bit rows.
    int m_modules = 0;
    QByteArray m_bits;
};

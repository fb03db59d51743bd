#pragma once

#include <QByteArray>
#include <QHash>
#include <QRawFont>
#include <QString>
#include <QtGlobal>

#include <array>
#include <memory>

namespace platform {

// Text metrics with the fields and meanings of the Windows TEXTMETRIC, in the
// units of the height they were taken at.
struct TEXTMETRIC
{
    qint32 tmHeight = 0;
    qint32 tmAscent = 0;
    qint32 tmDescent = 0;
    qint32 tmInternalLeading = 0;
    qint32 tmExternalLeading = 0;
    qint32 tmAveCharWidth = 0;
    qint32 tmMaxCharWidth = 0;
    qint32 tmWeight = 0;
    qint32 tmOverhang = 0;
    qint32 tmDigitizedAspectX = 0;
    qint32 tmDigitizedAspectY = 0;
    quint8 tmFirstChar = 0;
    quint8 tmLastChar = 0;
    quint8 tmDefaultChar = 0;
    quint8 tmBreakChar = 0;
    quint8 tmItalic = 0;
    quint8 tmUnderlined = 0;
    quint8 tmStruckOut = 0;
    quint8 tmPitchAndFamily = 0;
    quint8 tmCharSet = 0;

    friend bool operator==(const TEXTMETRIC&, const TEXTMETRIC&) = default;
};

// What one font file says about its glyphs, read from its head, OS/2, hhea,
// hmtx, cmap, post and kern tables in design units. Nothing here is hinted or
// depends on a screen or printer resolution, so every machine with the same
// font files measures the same. Readers of the tables are hardened: a short
// or inconsistent table gives zero values, never a read outside the bytes.
class FontMetrics
{
public:
    // The raw tables, as QRawFont::fontTable or a file gives them.
    struct Tables
    {
        QByteArray head, os2, hhea, hmtx, cmap, kern, post, cff;
    };

    explicit FontMetrics(const Tables& tables);

    // The metrics of the face that draws storedName with the given weight and
    // slant: the stand-in of the font catalogue, else the fallback face
    // (DejaVu Sans) as a substitute. A family without bold or italic files is
    // measured from its regular file. Cached; nullptr only when no font can
    // be loaded at all (no GUI application).
    static std::shared_ptr<const FontMetrics> forFace(const QString& storedName, bool bold,
                                                      bool italic);
    // Forgets the cache (after fonts were installed while running).
    static void clearCache();
    // The face that measures names without an installed stand-in.
    static QString fallbackFamily();

    int unitsPerEm() const { return m_unitsPerEm; }
    int winAscent() const { return m_winAscent; }
    int winDescent() const { return m_winDescent; }
    int hheaAscender() const { return m_hheaAscender; }
    int hheaDescender() const { return m_hheaDescender; }
    int lineGap() const { return m_lineGap; }
    int xAvgCharWidth() const { return m_xAvgCharWidth; }
    bool isFixedPitch() const { return m_fixedPitch; }
    // A symbol cmap: the 8-bit codes stand at U+F000 + code.
    bool isSymbol() const { return m_symbol; }
    // PostScript (CFF) outlines rather than TrueType ones.
    bool hasPostScriptOutlines() const { return m_postScript; }
    const std::array<quint8, 10>& panose() const { return m_panose; }

    // The glyph of a character by the cmap; 0 (the missing glyph) when none.
    quint16 glyph(char32_t c) const;
    // Advance width of a glyph, design units.
    int advance(quint16 glyph) const;
    // Kerning amount of a glyph pair from the kern table (format 0), design
    // units; 0 when the pair is not listed.
    int kerning(quint16 left, quint16 right) const;
    // Every pair of the kern table: key (left << 16 | right), amount.
    const QHash<quint32, qint16>& kerningPairs() const { return m_kerning; }
    // The font file these tables came from, for drawing its glyphs; invalid
    // for metrics built from bare tables.
    const QRawFont& rawFont() const { return m_raw; }
    void setRawFont(const QRawFont& raw);
    // rawFont() at a pixel size. The last few sizes asked are kept (a copy of the font at a
    // size is a font engine of its own, costly to make for every string drawn).
    QRawFont rawFontAt(double pixelSize) const;

    // Average character width, design units: the weighted a-z-and-space rule
    // of the first OS/2 version; xAvgCharWidth when a letter has no glyph.
    int averageCharWidth() const;
    // LOGFONT pitch and family: fixed or variable pitch from the post table,
    // the family from the OS/2 panose (Latin text with a sans serif style is
    // Swiss, with another serif style Roman; script; decorative and pictorial
    // are decorative), FF_MODERN whenever the pitch is fixed.
    quint8 pitchAndFamily() const;

    // The em of a cell height: trunc(h x upem / (winAscent + winDescent) + 0.5).
    int emOf(int cellHeight) const;
    // Design units scaled to an em, rounded to the nearest integer.
    int scale(int units, int em) const;
    // The TEXTMETRIC fields at a cell height: ascent and descent from the win
    // values, internal leading the cell less the em, external leading the
    // hhea line gap less any surplus of the win extent over the hhea extent
    // (never below 0), the average width by averageCharWidth.
    TEXTMETRIC metricsAt(int cellHeight) const;

private:
    quint16 lookup(char32_t c) const;

    int m_unitsPerEm = 2048;
    int m_winAscent = 0;
    int m_winDescent = 0;
    int m_hheaAscender = 0;
    int m_hheaDescender = 0;
    int m_lineGap = 0;
    int m_advanceWidthMax = 0;
    int m_xAvgCharWidth = 0;
    int m_weightClass = 400;
    bool m_fixedPitch = false;
    bool m_symbol = false;
    bool m_postScript = false;
    std::array<quint8, 10> m_panose{};
    QByteArray m_hmtx;
    int m_numberOfHMetrics = 0;
    QByteArray m_cmap; // the chosen subtable
    int m_cmapFormat = -1;
    QHash<quint32, qint16> m_kerning;
    int m_averageCharWidth = 0;
    QRawFont m_raw;
    // rawFontAt's sizes, the oldest replaced first; shared by the copies of these metrics.
    struct SizedFonts;
    std::shared_ptr<SizedFonts> m_sized;
};

} // namespace platform

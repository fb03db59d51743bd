#pragma once

#include "platform/archive.h"
#include "platform/font_metrics.h"
#include "platform/logfont.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QVector>

#include <array>
#include <memory>

class QFont;
class QRawFont;
class TemplateWriter;

using platform::TEXTMETRIC;

// The rows of the style combo of the font controls.
enum FontStyleIndex
{
    Regular = 0,
    Italic = 1,
    Bold = 2,
    BoldItalic = 3
};

// The font of every text-bearing thing of the label programs: a LOGFONT in
// the label's units (lfHeight is the cell height, character height plus
// internal leading, in tenths of a millimetre) stored inside the records of
// its owners, with what the face's files say about it: text metrics in
// tenths of a millimetre, the advance widths of the 256 code-page characters
// and the kerning pairs in hundredths of a millimetre. Metrics come from the
// font files of the installed face that stands for the stored face name,
// unhinted and independent of any screen or printer, so every machine lays
// text out the same. Every installed face is an outline face: there are no
// fixed sizes, and heights are only clamped to 1..1000 points.
class CLogFont : public platform::Serializable, public LOGFONT
{
public:
    // Arial, height 47, weight 400, ANSI character set, TrueType output
    // precision, variable pitch in the Swiss family.
    static const LOGFONT& theDefaultLogFont();

    CLogFont();
    explicit CLogFont(const LOGFONT& font);
    // The default font, not measured: for an owner that sets the font before
    // anything reads it.
    struct Unmeasured
    {
    };
    explicit CLogFont(Unmeasured);
    // That font (face name at most 31 characters), measured when first used.
    CLogFont(const LOGFONT& font, Unmeasured);
    // Copies the LOGFONT and what was measured, the shared kerning and
    // advance table included; nothing is measured.
    CLogFont(const CLogFont& other);
    CLogFont& operator=(const CLogFont& other);
    ~CLogFont() override;

    const LOGFONT& GetLogFont() const { return *this; }
    // LOGFONT := font, measured; returns this.
    CLogFont& SetLogFont(const LOGFONT& font);

    // --- Attribute setters (each measures again) ---
    // lfHeight := SnapHeight(height); returns the stored height.
    int SetHeight(int height);
    // The largest snapped height whose line (cell plus external leading)
    // fits lineHeight; 1 when lfHeight changed, else 0.
    int FitLineHeight(int lineHeight);
    // A clockwise angle in degrees, any sign, into escapement and orientation.
    void SetAngle(int degrees);
    // The clockwise angle 0..359 of lfOrientation (read modulo a full turn).
    int GetAngle() const;
    void SetBold(int bold);     // 700 for 1, else 0
    void SetItalic(int italic); // 1 for 1, else 0
    void SetUnderline(int underline);
    // Face name (at most 31 characters), character set DEFAULT_CHARSET, pitch
    // and family of the face; measured, height snapped. Returns lfHeight.
    int SetFaceName(const QString& face);
    // A face from a face list item: its text and its item data (character set
    // in bits 16 to 23, pitch and family in bits 8 to 15). The height is not
    // snapped again.
    void SetFaceFromList(const QString& face, quint32 itemData);
    FontStyleIndex GetStyleIndex() const;

    // --- Conversions ---
    // tmHeight / (tmHeight - tmInternalLeading) of the face at height 1000;
    // 1.0 when no face can be loaded (no GUI application).
    double GetCellRatio() const;
    // The height of a point size: trunc(cell ratio x points / 72 x 254 + 0.5).
    int PointsToHeight(double points) const;
    // The point size of a height (0: the font's own lfHeight).
    double GetPointSize(int height = 0) const;
    // The point size of a height to the nearest half point ("10.5", "11").
    QString FormatPointSize(int height = 0) const;
    // Points to the nearest half point, a quarter rounding up.
    static QString FormatHalfPoints(double points);
    // A height snapped to the face's available heights, or with none clamped
    // to the heights of 1 and 1000 points (3 and 3527).
    int SnapHeight(int height) const;

    // --- Measuring ---
    // Text metrics, scalable flag byte and widths from the face's files.
    void Measure();
    // The face's fixed heights: none for the installed outline faces.
    void BuildSizeList();
    const TEXTMETRIC& GetTextMetrics() const
    {
        EnsureMeasured();
        return m_tm;
    }
    const QVector<int>& GetAvailableHeights() const { return m_heights; }
    // Replaces the available heights (ascending) as a face with fixed sizes
    // would offer them.
    void SetAvailableHeights(const QVector<int>& heights) { m_heights = heights; }
    // The face has outlines (bit 2 of the scalable flag byte).
    bool IsScalable() const { return (GetTextMetrics().tmPitchAndFamily & 2) != 0; }
    // Advance width of a code-page byte, hundredths of a millimetre.
    int GetCharWidth(int code) const
    {
        EnsureMeasured();
        return m_widths[size_t(code & 0xFF)];
    }
    // Advances in tenths of a millimetre for drawing, one per character,
    // kerning applied to each pair: trunc((w + 4) / 10).
    void GetCharAdvances(const QString& text, QVector<int>& advances) const;
    // A hundredths advance in tenths as drawing takes it.
    static int AdvanceTenths(int hundredths) { return (hundredths + 4) / 10; }
    // Width of the text in hundredths of a millimetre, kerning included.
    int GetTextWidth(const QString& text) const;
    // The number of kerning pairs of the face's code-page characters (the
    // shared table is built once per face file, style and code page).
    int LoadKerningPairs() const;
    // The kerning amount of a character pair, hundredths of a millimetre.
    int GetKerning(QChar first, QChar second) const;

    // The cell height in tenths of a millimetre: lfHeight, or for a negative
    // lfHeight (a character height) that height times the cell ratio.
    int GetCellHeight() const;
    // A font for drawing in a coordinate system of units per tenth of a
    // millimetre: the face's stand-in at the em size, with weight, italic,
    // underline and strike-out, unhinted.
    QFont MakeQFont(int unitsPerTenthMm) const;
    // Distance from the cell's top to the baseline, in tenths of a millimetre
    // (fractional).
    double GetAscent() const;
    // The em the widths were measured at, in tenths of a millimetre.
    double GetEmHeight() const;
    // The face's file at that em, for drawing glyphs in units of 0.1 mm;
    // invalid when no face can be loaded.
    QRawFont GetRawFont() const;
    // The glyph that draws a character, the same one its width was measured
    // from (the remap table of the bullet and symbol faces included).
    quint32 GetGlyph(QChar ch) const;

    // --- Storage and export ---
    QByteArray className() const override { return QByteArrayLiteral("CLogFont"); }
    // Heights, width, angles and weight as int32, the eight style bytes, then
    // the face name as an archive string; loading keeps at most 31 characters
    // of the face name, measures and does not snap the height.
    void Serialize(platform::Archive& ar) override;
    // A font record as Serialize reads it.
    static LOGFONT ReadRecord(platform::Archive& ar);
    // The "<font>" block of the template export.
    void WriteTemplate(TemplateWriter& out) const;

private:
    void CopyMeasured(const CLogFont& other);
    // Owners set LOGFONT fields directly: what was measured for another
    // height, face, weight or slant is measured again before it is used.
    void EnsureMeasured() const;
    // The code-page byte of a character; -1 when it has none.
    int ByteOf(QChar ch) const;
    // Width of a character outside the code page, through the cmap.
    int OutsideWidth(QChar ch) const;

    TEXTMETRIC m_tm;
    QVector<int> m_heights;
    std::array<qint32, 256> m_widths{};
    std::shared_ptr<const platform::FontMetrics> m_face; // the face last measured
    int m_em10 = 0;                                      // its em at ten times the height
    std::shared_ptr<const std::array<char16_t, 256>> m_codePage;
    // The fields the measure was taken for.
    qint32 m_measuredHeight = 0;
    bool m_measuredBold = false;
    bool m_measuredItalic = false;
    QString m_measuredFace;
    // What the face measures for the code page in design units, shared by
    // every font of that face file, style and code page and scaled to m_em10.
    std::shared_ptr<const struct CodePageMetrics> m_table;
    // The table and em m_widths were scaled from: a measure at the same em keeps them.
    std::shared_ptr<const struct CodePageMetrics> m_widthsTable;
    int m_widthsEm10 = 0;
};

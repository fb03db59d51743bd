#pragma once

#include "platform/archive.h"
#include "platform/logfont.h"

#include <QByteArray>
#include <QString>

class QFont;
class TemplateWriter;

// The font of every text-bearing thing of the label programs: a LOGFONT in
// the label's units (lfHeight is the cell height, character height plus
// internal leading, in tenths of a millimetre) stored inside the records of
// its owners. Metrics come from the font files of the installed face that
// stands for the stored face name, unhinted, so they are the same on every
// machine. Widths are in hundredths of a millimetre.
class CLogFont : public platform::Serializable, public LOGFONT
{
public:
    // Arial, height 47, weight 400, ANSI character set, TrueType output
    // precision, variable pitch in the Swiss family.
    static const LOGFONT& theDefaultLogFont();

    CLogFont();
    explicit CLogFont(const LOGFONT& font);
    CLogFont(const CLogFont& other);
    CLogFont& operator=(const CLogFont& other);
    ~CLogFont() override;

    const LOGFONT& GetLogFont() const { return *this; }
    // LOGFONT := font; returns this.
    CLogFont& SetLogFont(const LOGFONT& font);

    // --- Conversions ---
    // Cell height over em height of the face; 1.0 when the face cannot be
    // measured (no installed stand-in, or no GUI application).
    double GetCellRatio() const;
    // The height of a point size: trunc(cell ratio x points / 72 x 254 + 0.5).
    int PointsToHeight(double points) const;
    // The point size of a height (0: the font's own lfHeight).
    double GetPointSize(int height = 0) const;

    // --- Measuring and drawing ---
    // The cell height in tenths of a millimetre: lfHeight, or for a negative
    // lfHeight (a character height) that height times the cell ratio.
    int GetCellHeight() const;
    // Width of the text in hundredths of a millimetre, kerning included.
    int GetTextWidth(const QString& text) const;
    // A font for drawing in a coordinate system of units per tenth of a
    // millimetre: the face's stand-in at the em size, with weight, italic,
    // underline and strike-out, unhinted.
    QFont MakeQFont(int unitsPerTenthMm) const;
    // Distance from the cell's top to the baseline, in tenths of a millimetre
    // (fractional).
    double GetAscent() const;

    // --- Storage and export ---
    QByteArray className() const override { return QByteArrayLiteral("CLogFont"); }
    // Heights, width, angles and weight as int32, the eight style bytes, then
    // the face name as an archive string; loading keeps at most 31 characters
    // of the face name.
    void Serialize(platform::Archive& ar) override;
    // The "<font>" block of the template export.
    void WriteTemplate(TemplateWriter& out) const;
};

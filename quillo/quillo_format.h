#pragma once

#include "text/markup.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QTextCharFormat>

#include <cstdint>
#include <memory>
#include <vector>

class QComboBox;
class QTextEdit;

namespace quillo {

// The default character format of the control, read by the markup conversion.
struct QuilloFontDefaults
{
    QString face = QStringLiteral("Arial");
    std::int16_t size = 240;  // twips
    std::int16_t charset = 0; // only the low byte is used
    int bold = 0;
    int italic = 0;
    int underline = 0;

    bool operator==(const QuilloFontDefaults&) const = default;
};

// Mask bits of a character format.
inline constexpr std::uint32_t CFM_BOLD = 0x00000001;
inline constexpr std::uint32_t CFM_ITALIC = 0x00000002;
inline constexpr std::uint32_t CFM_UNDERLINE = 0x00000004;
inline constexpr std::uint32_t CFM_SUBSCRIPT = 0x00030000;
inline constexpr std::uint32_t CFM_SUPERSCRIPT = 0x00030000;
inline constexpr std::uint32_t CFM_STYLE = 0x00080000;
inline constexpr std::uint32_t CFM_CHARSET = 0x08000000;
inline constexpr std::uint32_t CFM_FACE = 0x20000000;
inline constexpr std::uint32_t CFM_COLOR = 0x40000000;
inline constexpr std::uint32_t CFM_SIZE = 0x80000000;
// Effect bits.
inline constexpr std::uint32_t CFE_BOLD = 0x00000001;
inline constexpr std::uint32_t CFE_ITALIC = 0x00000002;
inline constexpr std::uint32_t CFE_UNDERLINE = 0x00000004;
inline constexpr std::uint32_t CFE_SUBSCRIPT = 0x00010000;
inline constexpr std::uint32_t CFE_SUPERSCRIPT = 0x00020000;
inline constexpr std::uint32_t CFE_AUTOCOLOR = 0x40000000;
inline constexpr std::uint32_t DefaultFormatMask = 0xE80B0007;

// One character format of the editing area: which fields are set (the mask; a selection's
// format clears the bits of what it mixes), effects, the height in twips, the relative size in
// percent of the default (0 = absolute), the colour as 0x00BBGGRR, and the face.
struct CHARFORMAT2
{
    std::uint32_t dwMask = 0;
    std::uint32_t dwEffects = 0;
    int yHeight = 0;
    short sStyle = 0;
    std::uint32_t crTextColor = 0;
    std::uint8_t bCharSet = 0;
    std::uint8_t bPitchAndFamily = 0;
    QString szFaceName; // at most 31 characters

    bool operator==(const CHARFORMAT2&) const = default;
};

// The faces the control offers and what it knows of each. The installed fonts answer by
// default; tests put faces with heights of their own (raster faces) behind it.
class FaceSource
{
public:
    virtual ~FaceSource() = default;
    // Every face to list, each once.
    virtual QStringList Faces() const;
    // The face descriptor: bits 16-23 character set, 8-15 logical pitch and family, 0-7 the
    // metrics' pitch and family with bit 1 set for an outline face; 0 when not offered.
    virtual std::uint32_t FaceBits(const QString& face) const;
    // Whether the face is a TrueType (outline) face, for its image in the face list.
    virtual bool IsTrueType(const QString& face) const;
    // The heights of a raster face, in twips, of its regular instances; empty otherwise.
    virtual QList<int> RasterHeights(const QString& face) const;
};

// The text of a height in twips: whole or half points.
QString TwipsToPointText(int twips);
// The integer nearest to value, halves away from zero.
int RoundHalfAway(double value);
// Every LF, VT, FF or CR one LF; a pair of two different such characters one LF.
QString NormaliseLineBreaks(const QString& text);

// The sizes a face offers on the control's printer.
class CFontSizeList
{
public:
    explicit CFontSizeList(const FaceSource& faces) : m_faces(&faces) {}
    void ReadMetrics(const QString& face, std::uint32_t faceBits);
    void CollectHeights(const QString& face);
    void Fill(QComboBox* sizeCombo, const QString& face, std::uint32_t faceBits);
    // Snaps the format's height to the face's sizes; true when it changed. Without heights of
    // its own a face takes whole points (typed sizes) or keeps the height (keepFraction: sizes
    // read from markup), clamped to 1..1000 points.
    bool Snap(CHARFORMAT2& format, bool keepFraction = false);
    bool Scalable() const { return m_pitch & 2; }
    const QList<int>& Heights() const { return m_heights; }

private:
    const FaceSource* m_faces;
    std::uint8_t m_pitch = 0;
    QList<int> m_heights;
};

// A character format to and from the editing area's format; the face name, height in twips,
// relative size and character set travel in user properties.
QTextCharFormat ToQt(const CHARFORMAT2& format);
CHARFORMAT2 FromQt(const QTextCharFormat& format, const CHARFORMAT2& fallback);
// The format of a selection (or, when empty, the one typing would use): mask bits of what the
// characters mix are cleared.
CHARFORMAT2 SelectionFormat(const QTextEdit& edit, const CHARFORMAT2& fallback);
// Applies the masked fields of a format to the selection (or the typing format).
void ApplyToSelection(QTextEdit& edit, const CHARFORMAT2& format, const CHARFORMAT2& fallback);

// One run of the control's content: its first position and its format.
struct tagTEXTFORMAT
{
    int position = 0;
    std::unique_ptr<CHARFORMAT2> format;
};

// The control's conversion between its content and the inline markup.
class CTextFormat
{
public:
    explicit CTextFormat(const FaceSource& faces) : m_faces(&faces) {}

    QString MarkupFromControl(const QTextEdit& edit, const QuilloFontDefaults& defaults,
                              std::uint32_t colour) const;
    void MarkupToControl(const QString& markup, const QuilloFontDefaults& defaults,
                         std::uint32_t colour, QTextEdit& edit);
    // Reads markup into plain text (line breaks normalised) and commands.
    QString ReadCommands(const QString& markup);
    void BuildRuns(const QuilloFontDefaults& defaults, std::uint32_t colour);
    const CHARFORMAT2* FindRestoreFormat(const tagFORMATCMD& closing) const;
    CHARFORMAT2 DefaultFormat(const QuilloFontDefaults& defaults, std::uint32_t colour) const;
    void ClearRuns() { m_runs.clear(); }
    void ClearCommands() { m_commands.clear(); }

    const FormatCommands& Commands() const { return m_commands; }
    const std::vector<tagTEXTFORMAT>& Runs() const { return m_runs; }

private:
    const FaceSource* m_faces;
    FormatCommands m_commands;
    std::vector<tagTEXTFORMAT> m_runs;
};

} // namespace quillo

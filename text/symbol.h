#pragma once

#include "model/element.h"
#include "platform/geometry.h"
#include "text/text_base.h"

#include <QString>

class LabelWindow;

// The symbol element: one character of a symbol font (or, from print data, a
// short string) drawn at a point of the label, optionally on a coloured
// rectangle. The run owns its font; the font's angle is the element's
// rotation, the run's origin its position.
class CSymbol : public CElement
{
public:
    // The symbol preferences' font, colour and background; no data.
    CSymbol();
    CSymbol(const CSymbol& other);
    CSymbol& operator=(const CSymbol& other);
    ~CSymbol() override;

    QByteArray className() const override { return QByteArrayLiteral("CSymbol"); }
    // The common record, the run with its font, the background flag and
    // colour, the glyph rectangle and the data. Loading takes the glyph
    // rectangle as stored and changes the element only when the whole record
    // was read.
    void Serialize(platform::Archive& ar) override;

    // Recomputes the glyph rectangle and the bounds; with a window the old
    // and new area are repainted.
    void UpdateGlyph(LabelWindow* window);
    // The design data := one character; the glyph follows, nothing redrawn.
    void SetCharacter(QChar ch);
    // The clockwise angle of the run's font, 0 to 359.
    int GetAngle() const;
    // The background rectangle turned with the text, when it is on.
    void DrawBackground(QPainter& dc) const;

    // --- Overrides of CElement ---
    void PlaceAt(LabelWindow* window, int x, int y) override;
    // The glyph rectangle turned about its top-left corner.
    void CalcBounds(LabelWindow* window) override;
    void DrawBody(QPainter& dc, const platform::Rect& clip) override;
    bool KeepsAspectRatio() const override { return true; }
    // A moved or resized rectangle: the origin follows it and the font
    // height scales with the side along the glyph's height.
    void ApplyTracking(LabelWindow* window) override;
    // Turns by the rotation step rounded to whole degrees.
    void Rotate(LabelWindow* window) override;
    void RotateAbout(LabelWindow* window, int x, int y) override;
    // The side handles are refused.
    bool CanUseHandle(int handle) const override;
    int GetType() const override { return TypeSymbol; }
    QString GetTypeName() const override { return QStringLiteral("Symbol"); }
    void SetData(const QString& data, int sourceKind, const QString& sourceName, int flag) override;
    void BeginDataEntry() override;
    void EndDataEntry() override;
    // The run hands the font on to its own copy; GetFont stays the base's.
    void SetFont(LabelWindow* window, const CLogFont& font) override;
    QString GetData() const override { return Run.GetText(); }
    QString GetSampleData() const override { return Data; }
    void SetSampleData(LabelWindow* window, const QString& data) override;
    void WriteTemplate(TemplateWriter& out) const override;
    // A table cell's content: the font as high as the cell, turned to the
    // multiple of 90 degrees below its angle.
    void SetBounds(LabelWindow* window, const platform::Rect& rect) override;
    void Refresh() override;

    // --- Members ---
    CTextBase Run;
    // The unturned box of the shown text.
    platform::Rect GlyphRect;
    int ColouredBackground = 0;
    COLORREF BackgroundColour = 0;
    // The design-time data, normally one character.
    QString Data;

private:
    // The glyph rectangle from the run alone.
    void ComputeGlyph();
    // Turns by the rotation step, the origin about a point when one is given.
    void Turn(LabelWindow* window, const QPoint* about);
};

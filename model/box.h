#pragma once

#include "model/element.h"

#include <QPoint>

#include <array>

class LabelWindow;

// Corner shapes of a box.
enum BoxCornerType
{
    BoxCornerSquare = 0,
    BoxCornerRounded = 1,
    BoxCornerChamfered = 2,
};

// A rectangle with an outline and an optional fill, turned in quarter turns.
// The corners run clockwise from corner 0; Orientation says which corner of
// the rectangle corner 0 is (0 top-left, 90 top-right, 180 bottom-right, 270
// bottom-left). Its print data is a colour text that sets the outline and
// fill colours for a print run. Texts, barcodes and tables use boxes as
// member objects through the setters.
class CBox : public CElement
{
public:
    CBox();
    // Copies everything but the colours saved for a print run.
    CBox(const CBox& other);
    CBox& operator=(const CBox& other);
    ~CBox() override;

    QByteArray className() const override { return QByteArrayLiteral("CBox"); }
    void Serialize(platform::Archive& ar) override;

    void PlaceAt(LabelWindow* window, int x, int y) override;
    void TrackCreate(LabelWindow* window, int x, int y, bool constrain) override;
    void EndCreate(LabelWindow* window, int flag) override;
    void CalcBounds(LabelWindow* window) override;
    void DrawBody(QPainter& dc, const platform::Rect& clip) override;
    bool DrawNative(QPainter& dc) override { return drawNative(dc); }
    void ApplyTracking(LabelWindow* window) override;
    void Rotate(LabelWindow* window) override;
    void RotateAbout(LabelWindow* window, int x, int y) override;
    bool CanUseHandle(int handle) const override;
    int GetType() const override { return TypeBox; }
    QString GetTypeName() const override { return QStringLiteral("Box"); }
    // Data: "RR GG BB RR GG BB", the outline and then the fill colour in
    // hexadecimal. Any other text leaves the colours as they are.
    void SetData(const QString& data, int sourceKind, const QString& sourceName, int flag) override;
    void BeginDataEntry() override;
    void EndDataEntry() override;
    int GetThickness() const override { return Thickness; }
    void SetThickness(LabelWindow* window, int thickness) override;
    QString GetSampleData() const override;
    void WriteTemplate(TemplateWriter& out) const override;
    bool GetColour(COLORREF& colour) const override;
    bool GetBackgroundColour(COLORREF& colour) const override;
    void MatchColours(LabelWindow* window, const CElement& source) override;
    void SetBounds(LabelWindow* window, const platform::Rect& rect) override;

    // Setters used by the property view and by elements that own boxes;
    // with a window they repaint the old and the new extent.
    void SetRect(LabelWindow* window, const platform::Rect& rect);
    void SetCornerType(LabelWindow* window, int type);
    void SetFill(LabelWindow* window, int fill, COLORREF colour);
    void SetOutlineColour(LabelWindow* window, COLORREF colour);

    // The box's own width (corner 0 to 1) and height (corner 1 to 2),
    // unchanged by quarter turns.
    int OwnWidth() const;
    int OwnHeight() const;
    // The colour text of two colours; ParseBoxData is true only when all six
    // values are hexadecimal numbers (of which the low byte counts).
    static QString FormatBoxData(COLORREF outline, COLORREF fill);
    static bool ParseBoxData(const QString& data, COLORREF& outline, COLORREF& fill);

    std::array<QPoint, 4> Corners{};
    int Thickness = 10;
    COLORREF OutlineColour = 0;
    int Fill = 0;
    COLORREF FillColour = RGB(255, 255, 255);
    int CornerType = BoxCornerSquare;
    // Corner size in per cent of the shorter side.
    int CornerRadius = 40;
    // The designed colours, kept while a print run changes them; a copy
    // starts without them and an assignment leaves the target's.
    class RunColour
    {
    public:
        RunColour() = default;
        RunColour(const RunColour&) {}
        RunColour& operator=(const RunColour&) { return *this; }
        RunColour& operator=(COLORREF c)
        {
            m_colour = c;
            return *this;
        }
        operator COLORREF() const { return m_colour; }

    private:
        COLORREF m_colour = 0;
    };
    RunColour SavedOutlineColour;
    RunColour SavedFillColour;

protected:
    // The rectangle GDI would draw from corner 0 to one past corner 2.
    QRectF shapeRect() const;
    // The corners as top-left, top-right, bottom-right, bottom-left.
    std::array<QPoint, 4> pageCorners() const;
    // The lines of the template block between the common lines and the
    // closing tag; the corner lines only for boxes.
    void writeTemplateLines(TemplateWriter& out, bool cornerLines) const;

private:
    bool drawNative(QPainter& dc) const;
};

// The ellipse inscribed in a box's rectangle: a box that ignores its corner
// shape and never prints natively.
class CEllipse : public CBox
{
public:
    CEllipse();
    CEllipse(const CEllipse&) = default;
    CEllipse& operator=(const CEllipse&) = default;
    ~CEllipse() override;

    QByteArray className() const override { return QByteArrayLiteral("CEllipse"); }
    void DrawBody(QPainter& dc, const platform::Rect& clip) override;
    // Ellipses have no native form.
    bool DrawNative(QPainter&) override { return false; }
    int GetType() const override { return TypeEllipse; }
    QString GetTypeName() const override { return QStringLiteral("Ellipse"); }
    void WriteTemplate(TemplateWriter& out) const override;
};

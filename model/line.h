#pragma once

#include "model/element.h"

#include <QPoint>

#include <array>

class LabelWindow;

// Shapes of both ends of a line.
enum LineEndStyle
{
    LineEndSquare = 0,
    LineEndRounded = 1,
    LineEndPointIn = 2,
    LineEndPointOut = 3,
};

// A straight line from Start to End at any angle, with a thickness, a colour
// and an end style, drawn as a filled polygon. Horizontal and vertical lines
// can go to a printer that draws lines itself. Prices and tables use lines
// as member objects through the setters.
class CLine : public CElement
{
public:
    CLine();
    CLine(const CLine&) = default;
    CLine& operator=(const CLine&) = default;
    ~CLine() override;

    QByteArray className() const override { return QByteArrayLiteral("CLine"); }
    void Serialize(platform::Archive& ar) override;

    void PlaceAt(LabelWindow* window, int x, int y) override;
    void TrackCreate(LabelWindow* window, int x, int y, bool constrain) override;
    void CalcBounds(LabelWindow* window) override;
    void DrawBody(QPainter& dc, const platform::Rect& clip) override;
    bool DrawNative(QPainter& dc) override { return drawNative(dc); }
    void ApplyTracking(LabelWindow* window) override;
    // Both ends by the same factor, the thickness kept: a level or upright
    // line stays so (its bounds, thickness included, would scale unevenly).
    void ScaleBy(LabelWindow* window, double f) override;
    void Rotate(LabelWindow* window) override;
    void RotateAbout(LabelWindow* window, int x, int y) override;
    bool CanUseHandle(int handle) const override;
    int GetType() const override { return TypeLine; }
    QString GetTypeName() const override { return QStringLiteral("Line"); }
    int GetThickness() const override { return Thickness; }
    void SetThickness(LabelWindow* window, int thickness) override;
    void WriteTemplate(TemplateWriter& out) const override;
    bool GetColour(COLORREF& colour) const override;
    void MatchColours(LabelWindow* window, const CElement& source) override;
    void SetBounds(LabelWindow* window, const platform::Rect& rect) override;

    // Setters used by the property view and by elements that own lines;
    // with a window they repaint the old and the new extent.
    void SetEndPoints(LabelWindow* window, int x1, int y1, int x2, int y2);
    void SetEndStyle(LabelWindow* window, int style);
    void SetColour(LabelWindow* window, COLORREF colour);
    double GetLength() const;
    // The direction in whole degrees, 0 to 359 (360 when it rounds up).
    int GetAngleDegrees() const;
    bool IsHorizontal() const { return Start.y() == End.y(); }
    bool IsVertical() const { return Start.x() == End.x(); }

    QPoint Start;
    QPoint End;
    int Thickness = 10;
    COLORREF Colour = 0;
    // Stored and copied only; drawing does not use it.
    int LineStyle = 0;
    int EndStyle = LineEndSquare;
    // Derived by CalcBounds: the 12-point outline and the direction in
    // radians.
    std::array<QPoint, 12> OutlinePoints{};
    double Angle = 0.0;

private:
    // The native line escape; true when the driver drew the line.
    bool drawNative(QPainter& dc) const;
};

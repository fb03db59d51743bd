#pragma once

#include "model/element.h"
#include "model/log_font.h"
#include "platform/geometry.h"

#include <QImage>
#include <QPoint>
#include <QString>

#include <vector>

class LabelWindow;

// Arc text alignment relative to the start angle, and writing direction.
enum ArcTextAlignment
{
    ArcAlignStart = 0,  // the text begins at the start angle
    ArcAlignCentre = 1, // centred on it
    ArcAlignEnd = 2,    // ends at it
};
enum ArcTextDirection
{
    ArcClockwise = 0,     // upright on the top of the circle
    ArcAnticlockwise = 1, // upright on the bottom
};

// One character of an arc text as rendering places it, in tenths of a
// millimetre about the centre of the circle.
struct ArcGlyph
{
    QChar character;
    // Its angle on the circle in whole degrees (0 right, clockwise).
    int position = 0;
    // The middle of the glyph's top edge.
    QPoint origin;
    // The glyph's clockwise turn in degrees.
    int angle = 0;
};

// The arc text element: one line of text written along a circle from a
// start angle, clockwise or anticlockwise. The text is rendered once into
// an image at the printer's resolution, and the image is painted into the
// element's square on every device.
class CArcText : public CElement
{
public:
    // The text preferences' font and colour; the sample text shown.
    CArcText();
    // Takes the source's sample as both sample and current text.
    CArcText(const CArcText& other);
    CArcText& operator=(const CArcText& other);
    ~CArcText() override;

    QByteArray className() const override { return QByteArrayLiteral("CArcText"); }
    // Twelve fields after the common record; loading changes the element
    // only when the whole record was read, then renders it.
    void Serialize(platform::Archive& ar) override;

    // The glyphs of the current text along the circle.
    std::vector<ArcGlyph> LayoutGlyphs() const;
    // Renders the current text into the image at the printer's resolution
    // (300 dpi without a printer). A square too small for one pixel or an
    // image that cannot be had leaves no image.
    void Render();
    const QImage& Image() const { return m_image; }

    // --- Overrides of CElement ---
    void PlaceAt(LabelWindow* window, int x, int y) override;
    // The square follows the dragged corner, made square by its larger side.
    void TrackCreate(LabelWindow* window, int x, int y, bool constrain) override;
    // The circle in the square, the font a fifth of its radius high.
    void EndCreate(LabelWindow* window, int flag) override;
    void CalcBounds(LabelWindow* window) override;
    // The image, or a dotted circle while there is none.
    void DrawBody(QPainter& dc, const platform::Rect& clip) override;
    bool KeepsAspectRatio() const override { return true; }
    // A move keeps the image; a resize scales the font with the radius.
    void ApplyTracking(LabelWindow* window) override;
    // The image is rendered again at the new printer's resolution.
    void OnPrinterChanged(LabelWindow* window) override;
    bool CanUseHandle(int handle) const override;
    int GetType() const override { return TypeArcText; }
    QString GetTypeName() const override { return QStringLiteral("Text"); }
    // flag: render the new data.
    void SetData(const QString& data, int sourceKind, const QString& sourceName, int flag) override;
    void BeginDataEntry() override;
    void EndDataEntry() override;
    bool GetFont(CLogFont& font) const override;
    void SetFont(LabelWindow* window, const CLogFont& font) override;
    void RefreshLayout() override;
    QString GetData() const override { return CurrentText; }
    QString GetSampleData() const override { return SampleText; }
    bool IsDataEmpty() const override { return CurrentText.isEmpty(); }
    bool GetForceSpellCheck() const override { return ForceSpellCheck != 0; }
    bool GetColour(COLORREF& colour) const override;
    void MatchColours(LabelWindow* window, const CElement& source) override;
    // A table cell's content: the circle in the cell.
    void SetBounds(LabelWindow* window, const platform::Rect& rect) override;
    // The sample shown again in the square of the centre and radius.
    void Refresh() override;

    // --- Members ---
    platform::Rect Square;
    int CentreX = 0;
    int CentreY = 0;
    int Radius = 0;
    int StartAngle = 270;
    CLogFont Font;
    int Alignment = ArcAlignCentre;
    int Direction = ArcClockwise;
    QString SampleText;
    QString CurrentText;
    COLORREF Colour = 0;
    int ForceSpellCheck = 0;

    // The largest image side rendered; a larger square is rendered at a
    // lower resolution.
    static constexpr int kMaxImageSide = 10000;
    // The most pixels an image holds (a 4096-pixel square, 64 MB: 35 cm at
    // 300 dpi, 17 cm at 600 dpi); a square that would need more is rendered
    // at the lower resolution that fits, so an element of absurd size costs
    // no more memory or time than a large real one.
    static constexpr qint64 kMaxImagePixels = qint64(4096) * 4096;

private:
    void CopyMembers(const CArcText& other);
    // The centre in the middle of the square, the radius its smaller half
    // side.
    void CircleFromSquare();
    // The font height a radius gives a new circle.
    void SizeFontToRadius();

    QImage m_image;
};

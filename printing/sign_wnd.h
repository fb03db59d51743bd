#pragma once

#include "model/label_window.h"

#include <QImage>
#include <QPoint>
#include <QSize>
#include <QTransform>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

// What the preview windows and the print view read of the user's
// preferences; the designer installs the source (until then, the defaults).
struct PreviewPreferences
{
    int ViewMode = -1; // GeneralPreferences "ViewMode": -1 automatic, 0 label, 1 sheet
    bool Shadow = true;
};
void SetPreviewPreferenceSource(std::function<PreviewPreferences()> source);
PreviewPreferences CurrentPreviewPreferences();

// Pixels per millimetre of the screen the widget is on, in the widget's own
// (device-independent) pixels; a screen that reports no usable size gives its
// logical resolution, a widget on no screen theScreenPixelsPerMm. What
// CPreviewWnd::SetFixedScreenPixelsPerMm fixed instead, when it did.
QPointF MeasureScreenPixelsPerMm(const QWidget* widget);

// The mapping both preview windows share: 1000 logical units (0.1 mm) across
// the viewport extent in pixels, from a viewport origin; made when the window
// is created, refitted when it is placed.
class CPreviewWnd : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kMinZoom = 10;
    static constexpr int kMaxZoom = 1000;

    explicit CPreviewWnd(QWidget* parent = nullptr);

    // Makes the window a child of parent at (0, 0), 1 x 1, visible, and sets
    // theScreenPixelsPerMm and the 100 % mapping. False without a parent.
    bool CreateWindow(QWidget* parent);
    // Screen pixels per millimetre fixed instead of measured (tests; nullopt
    // measures again).
    static void SetFixedScreenPixelsPerMm(std::optional<QPointF> pixelsPerMm);

    QTransform Mapping() const;
    int Zoom() const { return m_zoom; }
    QPoint ViewportOrigin() const { return m_origin; }
    QSize ViewportExtent() const { return m_extent; }

    // The zoom (percent) that fits an extent of 0.1 mm into the client
    // area with a 5 % border, within 10..1000.
    static int FitZoom(QSize client, QPointF pixelsPerMm, QSize extent);

protected:
    // Zoom and centring for an extent in 0.1 mm.
    void fitExtent(QSize extent);

private:
    int m_zoom = 100;
    QPoint m_origin;
    QSize m_extent{378, 378};
};

// The label preview: one label with its elements, scaled to fill the window,
// with a drop shadow when the Shadow preference was on at its creation or
// SetShadow turned it on.
class CSignWnd : public CPreviewWnd, public LabelWindow
{
    Q_OBJECT

public:
    // shadow: the window draws the label's shadow (the sheet's live label
    // has none).
    explicit CSignWnd(QWidget* parent = nullptr, bool shadow = true);
    ~CSignWnd() override;

    bool Create(QWidget* parent);
    // Moves the window to the rectangle and fits the label.
    void SetPlacement(const QRect& rect);
    // Zoom and centring for the current label, the elements' bounds for this
    // window, repaint.
    void FitLabel();
    bool HasShadow() const { return m_shadow; }
    // Draws the shadow from now on (when the window may have one) or not,
    // and repaints: the Shadow preference changed.
    void SetShadow(bool on);

    // LabelWindow.
    QTransform mapping() const override { return Mapping(); }
    void invalidateRect(const QRect& deviceRect, bool erase) override;

    // Draws the label face and its elements in the painter's current
    // (window) coordinates.
    void Render(QPainter& painter, const QRect& deviceClip);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_shadowAllowed;
    bool m_shadow;
};

// The sheet preview: the page with one picture per label position. Positions
// printed on this sheet show the label as printed, the others an empty
// outline; the live label window sits on the position the next label takes,
// placed as the print loop places labels (CPrinter::GetLabelPosition).
class CSheetWnd : public CPreviewWnd
{
    Q_OBJECT

public:
    explicit CSheetWnd(QWidget* parent = nullptr);
    ~CSheetWnd() override;

    // The window, then the live label window (without shadow) at position 0.
    bool Create(QWidget* parent);
    void SetPlacement(const QRect& rect);
    // Zoom and centring for the page, pictures rebuilt, live label placed.
    void FitSheet();
    // Position 0, every picture empty.
    void ResetSheet();
    // The next label goes to this position.
    void SetPosition(int index);
    // count labels were just printed at the current position onward: shown as CaptureLabel
    // took them while they were printed, else as the label is now.
    void AddLabels(int count);
    // The label as it is being printed, count times: its values are those it printed with,
    // before the next label's serial numbers and records replace them.
    void CaptureLabel(int count);
    // The picture of a position.
    const QImage& Picture(int index) const;

    int Position() const { return m_position; }
    int LabelsPerPage() const;
    // Whether the picture of a position shows a printed label.
    bool IsPrinted(int index) const;
    CSignWnd* LiveLabel() const { return m_live; }
    // The device rectangle of a position's picture.
    QRect PositionRect(int index) const;
    // The sheet draws a page rectangle (sheet stock; never for a roll).
    bool DrawsPage() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QSize pictureSize() const;
    QImage emptyPicture() const;
    void rebuildPictures();
    void renderPrinted(int index);
    QImage printedPicture() const;
    void placeLiveLabel();

    CSignWnd* m_live = nullptr;
    int m_position = 0;
    std::vector<QImage> m_pictures;
    std::vector<bool> m_printed;
    std::vector<QImage> m_captured; // the last of the labels AddLabels is told of next
    int m_capturedCount = 0;        // how many labels they were
};

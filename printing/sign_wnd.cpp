/*
 * Draws the two print previews: one label scaled to its window, and a sheet with a picture per
 * label position plus a live label window on the next one. Both turn 0.1 mm units into pixels
 * through CPreviewWnd::Mapping, which fitExtent refits when a window is placed, so pixel sizes
 * worked out earlier no longer hold. During printing CaptureLabel collects images, and AddLabels
 * then moves them into m_pictures and advances m_position. The windows share the screen scale, the
 * preference source and the global paper, printer and element list.
 */
#include "printing/sign_wnd.h"

#include "model/element_list.h"
#include "model/helpers.h"
#include "printing/paper.h"
#include "printing/printer.h"
#include "printing/screen_metrics.h"

#include <QPaintEvent>
#include <QPainter>
#include <QScreen>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

std::function<PreviewPreferences()>& preferenceSource()
{
    static std::function<PreviewPreferences()> source;
    return source;
}

std::optional<QPointF>& fixedPixelsPerMm()
{
    static std::optional<QPointF> fixed;
    return fixed;
}

// The label's outline in the painter's coordinates: a rounded rectangle
// whose corner ellipse is twice the corner radius across, or an ellipse.
void drawLabelShape(QPainter& p, const QRectF& r, const tagPAPERINFO* stock, QSizeF corner)
{
    if (stock && stock->Type == 1)
        p.drawEllipse(r);
    else if (corner.width() > 0 && corner.height() > 0)
        p.drawRoundedRect(r, corner.width() / 2.0, corner.height() / 2.0);
    else
        p.drawRect(r);
}

QPen hairline(const QColor& colour)
{
    QPen pen(colour, 0);
    // A cosmetic pen stays one pixel wide under any world transform, so outlines do not thicken
    // with the zoom.
    pen.setCosmetic(true);
    return pen;
}

// The device clip as a logical rectangle, a unit wider all round.
platform::Rect logicalClip(const QTransform& m, const QRect& deviceClip)
{
    const QPoint a = DeviceToLogical(m, deviceClip.left(), deviceClip.top());
    const QPoint b = DeviceToLogical(m, deviceClip.left() + deviceClip.width(),
                                     deviceClip.top() + deviceClip.height());
    return platform::Rect(a.x(), a.y(), b.x(), b.y()).normalized().inflated(1, 1);
}

} // namespace

QPointF MeasureScreenPixelsPerMm(const QWidget* widget)
{
    if (fixedPixelsPerMm())
        return *fixedPixelsPerMm();
    const QScreen* screen = widget->screen();
    if (!screen)
        return theScreenPixelsPerMm;
    const double ratio = screen->devicePixelRatio() > 0 ? screen->devicePixelRatio() : 1.0;
    double px = screen->physicalDotsPerInchX() / ratio / 25.4;
    double py = screen->physicalDotsPerInchY() / ratio / 25.4;
    // 1 to 40 pixels per millimetre is 25.4 to 1016 dots per inch. The tests are negated so that a
    // NaN fails them too; then both axes take the logical resolution, for example 96 / 25.4 =
    // 3.78.
    if (!(px >= 1.0 && px <= 40.0) || !(py >= 1.0 && py <= 40.0)) {
        px = screen->logicalDotsPerInchX() / 25.4;
        py = screen->logicalDotsPerInchY() / 25.4;
    }
    return {px, py};
}

void SetPreviewPreferenceSource(std::function<PreviewPreferences()> source)
{
    preferenceSource() = std::move(source);
}

PreviewPreferences CurrentPreviewPreferences()
{
    return preferenceSource() ? preferenceSource()() : PreviewPreferences{};
}

// --- CPreviewWnd ---------------------------------------------------------------------

CPreviewWnd::CPreviewWnd(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    // Qt clears the window before each paint event, which the previews need because they draw
    // nothing around the label or page.
    setAutoFillBackground(true);
}

void CPreviewWnd::SetFixedScreenPixelsPerMm(std::optional<QPointF> pixelsPerMm)
{
    fixedPixelsPerMm() = pixelsPerMm;
}

bool CPreviewWnd::CreateWindow(QWidget* parent)
{
    if (!parent)
        return false;
    if (parentWidget() != parent)
        setParent(parent);
    setGeometry(0, 0, 1, 1);
    theScreenPixelsPerMm = MeasureScreenPixelsPerMm(this);
    m_zoom = 100;
    m_extent =
        QSize(int(100 * theScreenPixelsPerMm.x() + 0.5), int(100 * theScreenPixelsPerMm.y() + 0.5));
    m_origin = QPoint(0, 0);
    show();
    return true;
}

QTransform CPreviewWnd::Mapping() const
{
    return QTransform(m_extent.width() / 1000.0, 0, 0, m_extent.height() / 1000.0, m_origin.x(),
                      m_origin.y());
}

// Works in whole millimetres, cut down after the 5 % border, and takes the tighter side. A client
// of 440 x 300 at 4 pixels per millimetre is 110 x 75 mm, which leaves 104 x 71; an extent of 1000
// x 500 then gives 104 % across and 142 % down, so the zoom is 104. A scale or extent of zero or
// less gives 100 instead of a division by zero.
int CPreviewWnd::FitZoom(QSize client, QPointF pixelsPerMm, QSize extent)
{
    if (pixelsPerMm.x() <= 0 || pixelsPerMm.y() <= 0 || extent.width() <= 0 || extent.height() <= 0)
        return 100;
    const double mmX = client.width() / pixelsPerMm.x();
    const double mmY = client.height() / pixelsPerMm.y();
    const double zx = std::trunc(double(int(mmX * 0.95)) * 10 / extent.width() * 100);
    const double zy = std::trunc(double(int(mmY * 0.95)) * 10 / extent.height() * 100);
    return int(std::clamp(std::min(zx, zy), double(kMinZoom), double(kMaxZoom)));
}

void CPreviewWnd::fitExtent(QSize extent)
{
    const QPointF ppm = theScreenPixelsPerMm;
    m_zoom = FitZoom(size(), ppm, extent);
    m_extent = QSize(int(m_zoom * ppm.x() + 0.5), int(m_zoom * ppm.y() + 0.5));
    m_origin = QPoint(0, 0);
    const QSize device = LogicalToDeviceSize(Mapping(), extent.width(), extent.height());
    // At 104 % and 4 pixels per millimetre an extent of 1000 x 500 takes 416 x 208 pixels, so in a
    // window of 440 x 300 the origin is (12, 46). It turns negative when the minimum zoom still
    // leaves the extent larger than the window.
    m_origin = QPoint((width() - device.width()) / 2, (height() - device.height()) / 2);
}

// --- CSignWnd --------------------------------------------------------------------------

CSignWnd::CSignWnd(QWidget* parent, bool shadow)
    : CPreviewWnd(parent), m_shadowAllowed(shadow), m_shadow(shadow)
{
}

CSignWnd::~CSignWnd()
{
    if (theLabelWnd == this)
        theLabelWnd = nullptr;
}

bool CSignWnd::Create(QWidget* parent)
{
    // The shadow follows the preference as it is now; a later change comes
    // through SetShadow.
    m_shadow = m_shadow && CurrentPreviewPreferences().Shadow;
    return CreateWindow(parent);
}

void CSignWnd::SetShadow(bool on)
{
    // m_shadowAllowed keeps the sheet's live label without a shadow whatever the preference. The
    // shadow counts towards the fitted extent, so the zoom has to be worked out again.
    m_shadow = m_shadowAllowed && on;
    FitLabel();
}

void CSignWnd::SetPlacement(const QRect& rect)
{
    setGeometry(rect);
    FitLabel();
}

void CSignWnd::FitLabel()
{
    QSize extent(thePaper.GetLabelWidth(), thePaper.GetLabelHeight());
    if (m_shadow)
        extent += QSize(theShadowOffset.x(), theShadowOffset.y());
    fitExtent(extent);
    // The bounds are for this window's mapping, which fitExtent has just set, so this cannot come
    // earlier.
    theElementList.RecalcAllBounds(this);
    update();
}

void CSignWnd::invalidateRect(const QRect& deviceRect, bool)
{
    update(deviceRect);
}

void CSignWnd::Render(QPainter& p, const QRect& deviceClip)
{
    const tagPAPERINFO* stock = thePaper.CurrentStock();
    const int W = thePaper.GetLabelWidth(), H = thePaper.GetLabelHeight();
    const QTransform m = Mapping();
    p.save();
    p.setWorldTransform(m);
    const QSizeF corner(stock ? 2 * stock->CornerRadius : 0, stock ? 2 * stock->CornerRadius : 0);
    const QRectF label(0, 0, W, H);
    // Drawn first so that the white label face covers all but its offset edge.
    if (m_shadow) {
        p.setPen(hairline(Qt::black));
        p.setBrush(Qt::black);
        drawLabelShape(p, label.translated(theShadowOffset), stock, corner);
    }
    p.setPen(hairline(Qt::black));
    p.setBrush(Qt::white);
    drawLabelShape(p, label, stock, corner);
    theElementList.DrawAll(p, logicalClip(m, deviceClip));
    p.restore();
}

void CSignWnd::paintEvent(QPaintEvent* event)
{
    QPainter p(this);
    Render(p, event->rect());
}

// --- CSheetWnd -------------------------------------------------------------------------

CSheetWnd::CSheetWnd(QWidget* parent) : CPreviewWnd(parent) {}

CSheetWnd::~CSheetWnd()
{
    // m_live is a child widget and is deleted only after this body, by QWidget's destructor; the
    // global lets go of it before that.
    if (m_live && theLabelWnd == m_live)
        theLabelWnd = nullptr;
}

bool CSheetWnd::Create(QWidget* parent)
{
    if (!CreateWindow(parent))
        return false;
    m_live = new CSignWnd(this, false);
    if (!m_live->Create(this))
        return false;
    m_position = 0;
    rebuildPictures();
    placeLiveLabel();
    return true;
}

void CSheetWnd::SetPlacement(const QRect& rect)
{
    setGeometry(rect);
    FitSheet();
}

int CSheetWnd::LabelsPerPage() const
{
    return thePrinter.LabelsPerSheet();
}

bool CSheetWnd::DrawsPage() const
{
    const tagPAPERINFO* stock = thePaper.CurrentStock();
    return !stock || stock->Continuous == 0;
}

void CSheetWnd::FitSheet()
{
    // The shadow is always allowed for, drawn or not.
    fitExtent(QSize(thePaper.GetPageWidth() + theShadowOffset.x(),
                    thePaper.GetPageHeight() + theShadowOffset.y()));
    // The pictures are in pixels and no longer fit after a new zoom. Rebuilding empties them and
    // clears their printed marks, while m_position stays.
    rebuildPictures();
    placeLiveLabel();
    update();
}

void CSheetWnd::ResetSheet()
{
    m_position = 0;
    rebuildPictures();
    placeLiveLabel();
    update();
}

void CSheetWnd::SetPosition(int index)
{
    m_position = std::clamp(index, 0, std::max(0, LabelsPerPage() - 1));
    placeLiveLabel();
    update();
}

void CSheetWnd::AddLabels(int count)
{
    const int perPage = LabelsPerPage();
    std::vector<QImage> captured;
    // Captures are used up by this call even when it returns early, so they cannot be taken for
    // labels of the next count.
    captured.swap(m_captured);
    const int capturedCount = std::exchange(m_capturedCount, 0);
    if (count <= 0 || perPage <= 0)
        return;
    // Taken while printing only when every label of the count was; the last ones are kept.
    const bool asPrinted = capturedCount == count;
    // Index within count of the oldest capture kept: with 10 labels and 4 kept it is 6, so label 9
    // is captured[3].
    const int capturedFrom = count - int(captured.size());
    int first = 0;
    if (m_position + count > perPage) {
        // Only the labels of the last, partly used sheet are shown.
        rebuildPictures();
        // With 4 per sheet, position 3 and 10 labels, one label finishes this sheet, eight fill
        // two more and (10 + 3 - 4) % 4 = 1 is shown, label 9. A result of 0 means the last sheet
        // came out full and the new one starts empty.
        const int shown = (count + m_position - perPage) % perPage;
        first = count - shown;
        count = shown;
        m_position = 0;
    }
    for (int i = 0; i < count; ++i) {
        if (asPrinted && first + i >= capturedFrom && size_t(m_position) < m_pictures.size()) {
            m_pictures[size_t(m_position)] = captured[size_t(first + i - capturedFrom)];
            m_printed[size_t(m_position)] = true;
        } else {
            renderPrinted(m_position);
        }
        // A sheet filled to the last position is cleared at once, since the next label goes on a
        // new one.
        if (++m_position >= perPage) {
            rebuildPictures();
            m_position = 0;
        }
    }
    placeLiveLabel();
    update();
}

bool CSheetWnd::IsPrinted(int index) const
{
    return index >= 0 && size_t(index) < m_printed.size() && m_printed[size_t(index)];
}

QSize CSheetWnd::pictureSize() const
{
    const QSize s =
        LogicalToDeviceSize(Mapping(), thePaper.GetLabelWidth(), thePaper.GetLabelHeight());
    // A QPainter cannot draw on an image with no pixels, so each side is at least 1.
    return QSize(std::max(1, s.width()), std::max(1, s.height()));
}

QRect CSheetWnd::PositionRect(int index) const
{
    const QPoint page = thePrinter.GetLabelPosition(index);
    const QPoint device = LogicalToDevice(Mapping(), page.x(), page.y());
    return QRect(device, pictureSize());
}

QImage CSheetWnd::emptyPicture() const
{
    const QSize size = pictureSize();
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    const tagPAPERINFO* stock = thePaper.CurrentStock();
    QPainter p(&image);
    p.setPen(hairline(Qt::black));
    p.setBrush(Qt::white);
    const QSize corner =
        stock ? LogicalToDeviceSize(Mapping(), 2 * stock->CornerRadius, 2 * stock->CornerRadius)
              : QSize();
    // One pixel less each way keeps the right and bottom outline inside the image.
    drawLabelShape(p, QRectF(0, 0, size.width() - 1, size.height() - 1), stock, corner);
    return image;
}

void CSheetWnd::rebuildPictures()
{
    const int perPage = std::max(1, LabelsPerPage());
    const QImage empty = emptyPicture();
    m_pictures.assign(size_t(perPage), empty);
    m_printed.assign(size_t(perPage), false);
}

void CSheetWnd::CaptureLabel(int count)
{
    if (count <= 0)
        return;
    const QImage picture = printedPicture();
    // Only the last sheet's labels are ever shown.
    const int keep = std::max(1, LabelsPerPage());
    // Counts the labels dropped below as well, because AddLabels compares it with its own count.
    m_capturedCount += count;
    for (int i = 0; i < count && i < keep; ++i)
        m_captured.push_back(picture);
    if (qsizetype(m_captured.size()) > keep)
        m_captured.erase(m_captured.begin(), m_captured.end() - keep);
}

const QImage& CSheetWnd::Picture(int index) const
{
    static const QImage none;
    return index >= 0 && size_t(index) < m_pictures.size() ? m_pictures[size_t(index)] : none;
}

void CSheetWnd::renderPrinted(int index)
{
    if (index < 0 || size_t(index) >= m_pictures.size())
        return;
    m_pictures[size_t(index)] = printedPicture();
    m_printed[size_t(index)] = true;
}

QImage CSheetWnd::printedPicture() const
{
    QImage image = emptyPicture();
    const int W = thePaper.GetLabelWidth(), H = thePaper.GetLabelHeight();
    // A label without size keeps the bare outline; the scale below would divide by zero.
    if (W > 0 && H > 0) {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        // Scaled to the picture's rounded pixel size instead of by Mapping, so the label fills it
        // exactly.
        p.setWorldTransform(
            QTransform::fromScale(double(image.width()) / W, double(image.height()) / H));
        theElementList.DrawAll(p, platform::Rect(0, 0, W, H));
    }
    return image;
}

void CSheetWnd::placeLiveLabel()
{
    if (!m_live)
        return;
    m_live->SetPlacement(PositionRect(m_position));
}

void CSheetWnd::paintEvent(QPaintEvent* event)
{
    QPainter p(this);
    const QRect clip = event->rect();
    const QTransform m = Mapping();
    if (DrawsPage()) {
        const int W = thePaper.GetPageWidth(), H = thePaper.GetPageHeight();
        p.save();
        p.setWorldTransform(m);
        p.setPen(hairline(Qt::black));
        p.setBrush(Qt::white);
        p.drawRect(QRect(0, 0, W, H));
        // The shadow follows the preference as it is at each paint.
        if (CurrentPreviewPreferences().Shadow) {
            const int sx = theShadowOffset.x(), sy = theShadowOffset.y();
            p.fillRect(QRect(QPoint(W, sy), QPoint(W + sx, H + sy)), Qt::black);
            p.fillRect(QRect(QPoint(sx, H), QPoint(W + sx, H + sy)), Qt::black);
        }
        p.restore();
    }
    // The page was drawn in logical units; the pictures and this clip are in pixels, which is why
    // restore comes first.
    p.setClipRect(clip);
    for (int n = 0; n < int(m_pictures.size()); ++n) {
        if (n == m_position)
            continue; // the live label covers it
        const QRect r = PositionRect(n);
        if (r.intersects(clip))
            p.drawImage(r.topLeft(), m_pictures[size_t(n)]);
    }
}

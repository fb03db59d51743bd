/*
 * Displays the label with its grid, guides and elements, and turns the user's zooming, scrolling,
 * keys and mouse into changes of that display. Two fields, the viewport extent (scale) and the
 * viewport origin (position), define mapping(), which painting and hit tests use to go between 0.1
 * mm logical units and pixels. A zoom sets mode, zoom and extent, then works out the origin from
 * the new scale, and ends in afterZoom; scrolling moves the origin alone. OnInitialUpdate must run
 * for each new label, and until its first run resizes are ignored. Qt events are passed on to the
 * On... handlers, and menu commands reach them through the table that registerCommands fills.
 */
#include "designer/design_view.h"

#include "app/preferences.h"
#include "designer/ruler.h"
#include "model/background.h"
#include "model/element.h"
#include "model/element_list.h"
#include "model/globals.h"
#include "model/helpers.h"
#include "model/printer_service.h"
#include "model/undo.h"
#include "printing/paper.h"
#include "printing/print_view.h"
#include "printing/sign_wnd.h"

#include <QEvent>
#include <QFocusEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QShortcut>
#include <QWheelEvent>

#include <cmath>
#include <utility>

namespace {

// A logical rectangle as the pixels GDI would draw its outline on: the
// right and bottom edges exclusive.
QRect deviceOutline(const QTransform& m, const platform::Rect& r)
{
    // The corners are sorted by min and abs, so a rectangle given backwards still works. Corners
    // at (10,10) and (50,30) give QRect(10,10,39,19), whose outline covers x 10 to 49 and y 10 to
    // 29.
    const QPoint tl = LogicalToDevice(m, r.left, r.top);
    const QPoint br = LogicalToDevice(m, r.right, r.bottom);
    const int l = std::min(tl.x(), br.x()), t = std::min(tl.y(), br.y());
    const int w = std::abs(br.x() - tl.x()), h = std::abs(br.y() - tl.y());
    // QPainter outlines a QRect one pixel past its right and bottom.
    return QRect(l, t, std::max(w - 1, 0), std::max(h - 1, 0));
}

QPen labelPen(const QColor& colour, int width)
{
    QPen pen(colour, width, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin);
    // A cosmetic pen keeps its width in pixels whatever transform the painter has.
    pen.setCosmetic(true);
    return pen;
}

} // namespace

CDesignView::CDesignView(QWidget* parent) : QAbstractScrollArea(parent)
{
    setObjectName(QStringLiteral("CDesignView"));
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The label moves when the thumb is dropped, not while it is dragged.
    horizontalScrollBar()->setTracking(false);
    verticalScrollBar()->setTracking(false);
    horizontalScrollBar()->setRange(0, 0);
    verticalScrollBar()->setRange(0, 0);
    viewport()->setMouseTracking(true);
    // Qt then leaves out its own erasing, so paintEvent has to fill the whole exposed area itself.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setAutoFillBackground(false);
    m_hCursor = QCursor(Qt::ArrowCursor);
    viewport()->setCursor(m_hCursor);
    setExtentForZoom(m_nZoom);
    // The model reaches the guides through this service pointer; the destructor takes it back if
    // it is still this one.
    services::setGuides(&theGuideCtrl);
    m_trackTimer.setSingleShot(true);
    m_trackTimer.setInterval(kTrackTimerMs);
    connect(&m_trackTimer, &QTimer::timeout, this, [this] { OnTimer(kTrackTimerId); });
    // The desktop's zoom keys, wherever the focus is in the window.
    const std::pair<QKeySequence, bool> zoomKeys[] = {
        {QKeySequence(Qt::CTRL | Qt::Key_Plus), true},
        {QKeySequence(Qt::CTRL | Qt::Key_Equal), true},
        {QKeySequence(Qt::CTRL | Qt::Key_Minus), false},
    };
    for (const auto& [keys, in] : zoomKeys) {
        auto* key = new QShortcut(keys, this, nullptr, nullptr, Qt::WindowShortcut);
        // The init-capture copies the flag, since it is a structured binding that ends with the
        // loop.
        connect(key, &QShortcut::activated, this, [this, in = in] { OnZoomKey(in); });
    }
    m_escapeKey =
        new QShortcut(QKeySequence(Qt::Key_Escape), this, nullptr, nullptr, Qt::WindowShortcut);
    // Off at first and again after each OnInitialUpdate: an enabled window shortcut would take
    // Escape from the other widgets of the window.
    m_escapeKey->setEnabled(false);
    connect(m_escapeKey, &QShortcut::activated, this, [this] { OnKeyDown(Qt::Key_Escape, {}); });
    registerCommands();
}

CDesignView::~CDesignView()
{
    // The print view gives theLabelWnd back before the view goes.
    m_printView.reset();
    // The rulers are the guide control's only while they are this view's.
    if (theGuideCtrl.TopRuler && theGuideCtrl.TopRuler == m_rulers[RulerTop])
        theGuideCtrl.DestroyRulers();
    // The rulers are children of the viewport, which the base class would delete only after this
    // object's members are gone. They are deleted here instead, with the destroyed handler
    // disconnected first, since it writes to m_rulers.
    for (CRuler*& r : m_rulers) {
        if (!r)
            continue;
        disconnect(r, nullptr, this, nullptr);
        delete r;
        r = nullptr;
    }
    // Another view may have become the label window since; its pointer must stay.
    if (theLabelWnd == this)
        theLabelWnd = nullptr;
    if (&services::guides() == &theGuideCtrl)
        services::setGuides(nullptr);
}

void CDesignView::SetScreenPixelsPerMm(double across, double down)
{
    // The flag keeps OnInitialUpdate from measuring the screen over these values. The extent is
    // not rebuilt here, so they show from the next zoom or first update on.
    theScreenPixelsPerMm = QPointF(across, down);
    m_fixedResolution = true;
}

// ---- label window and guide view ----------------------------------------

QTransform CDesignView::mapping() const
{
    // The extent is the size in pixels of 1000 logical units, or 100 mm. At zoom 100 and 4 pixels
    // per mm it is 400, so one unit is 0.4 pixel; the origin is the pixel where the label's corner
    // (0,0) lies.
    return QTransform(m_viewportExtent.width() / 1000.0, 0, 0, m_viewportExtent.height() / 1000.0,
                      m_viewportOrigin.x(), m_viewportOrigin.y());
}

void CDesignView::invalidateRect(const QRect& deviceRect, bool)
{
    // Every repaint clears its area first.
    viewport()->update(deviceRect);
}

void CDesignView::InvalidateAll(bool)
{
    viewport()->update();
}

QRect CDesignView::DrawingArea() const
{
    // In viewport pixels, with the rulers' strips cut off at the left and top. Fitting, centring
    // and scroll ranges all measure against this area, not the full viewport.
    QRect r = viewport()->rect();
    r.setLeft(r.left() + rulerThickness(RulerLeft));
    r.setTop(r.top() + rulerThickness(RulerTop));
    return r;
}

int CDesignView::rulerThickness(int type) const
{
    return m_rulers[type] ? m_rulers[type]->GetThickness() : 0;
}

RulerControl* CDesignView::CreateRuler(int type, int units)
{
    // The type is used as an index into m_rulers, so it is checked before anything is made.
    if (type < RulerTop || type > RulerCorner)
        return nullptr;
    auto* ruler = new CRuler(viewport());
    if (!ruler->CreateRuler(this, type, units)) {
        delete ruler;
        return nullptr;
    }
    m_rulers[type] = ruler;
    // A ruler deleted by someone else clears its own slot, so no dangling pointer stays. The
    // comparison spares a newer ruler that has taken the slot meanwhile.
    connect(ruler, &QObject::destroyed, this, [this, type, ruler] {
        if (m_rulers[type] == ruler)
            m_rulers[type] = nullptr;
    });
    return ruler;
}

CRuler* CDesignView::RulerWidget(int type) const
{
    return type >= RulerTop && type <= RulerCorner ? m_rulers[type] : nullptr;
}

void CDesignView::SendCommand(int id)
{
    emit commandSent(id);
}

// ---- initial update -----------------------------------------------------

void CDesignView::OnInitialUpdate()
{
    // The label before may be gone: nothing of it is held any longer.
    m_trackTimer.stop();
    m_pNewElement = nullptr;
    m_newElementId = 0;
    // The drag is ended before the mode is reset below, since the mode is what tells that one is
    // running.
    if (m_nToolMode == ModeGuideDrag)
        theGuideCtrl.EndGuideDrag(this);
    m_nToolMode = ModeSelect;
    m_escapeKey->setEnabled(false);
    m_bCapture = false;
    m_hCursor = QCursor(Qt::ArrowCursor);
    viewport()->setCursor(m_hCursor);
    theLabelWnd = this;
    // The resolution, the rulers and the first extent are set up once per view; later labels reuse
    // them.
    if (m_bFirstUpdate) {
        if (!m_fixedResolution)
            theScreenPixelsPerMm = MeasureScreenPixelsPerMm(this);
        setExtentForZoom(100);
        m_viewportOrigin = QPoint(0, 0);
        // The loop does not test for null: it relies on CreateRulers giving true only when all the
        // slots are filled.
        if (theGuideCtrl.CreateRulers(this) && !theGuideCtrl.ShowRuler)
            for (CRuler* r : m_rulers)
                r->SetHidden(true);
        // Cleared last, so resizes caused by the setup above are still ignored by OnSize.
        m_bFirstUpdate = false;
    }
    m_selection.RemoveAll();
    ShowPropertyView(nullptr);
    // A new label starts with nothing to undo.
    theUndoCtrl.Clear();
    // Loaded once the stock and printer settings of the new label hold, as the picture is fitted
    // to them; the zoom below then repaints everything.
    ReloadBackground();
    OnViewWholeLabel();
    theGuideCtrl.UpdateScale(this);
}

// ---- drawing ------------------------------------------------------------

void CDesignView::paintEvent(QPaintEvent* event)
{
    QPainter dc(viewport());
    dc.fillRect(event->rect(), Qt::white);
    OnDraw(dc, event->rect());
    // A frame says that the keys (arrows, Tab, Delete) go to the label.
    if (hasFocus()) {
        dc.setPen(QPen(palette().color(QPalette::Active, QPalette::Highlight), 2));
        dc.setBrush(Qt::NoBrush);
        // The pen is two pixels wide and centred on its line, so the inset of one pixel keeps the
        // whole stroke inside the drawing area.
        dc.drawRect(QRectF(DrawingArea()).adjusted(1, 1, -1, -1));
    }
}

QImage CDesignView::RenderImage()
{
    // Shares OnDraw with the screen, so the image matches the view except for the focus frame,
    // which paintEvent adds.
    QImage image(viewport()->size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter dc(&image);
    OnDraw(dc, image.rect());
    return image;
}

void CDesignView::OnDraw(QPainter& dc, const QRect& deviceClip)
{
    const QTransform m = mapping();
    // The order is the stacking: label, grid and guides lie beneath the elements, and the overlay
    // comes last so that no element hides it.
    DrawLabel(dc);
    theGuideCtrl.DrawGrid(dc, m, deviceClip, thePaper.GetLabelWidth(), thePaper.GetLabelHeight());
    theGuideCtrl.DrawGuides(dc, this);

    // The clip box in logical units, a unit wider all round for rounding.
    const QPoint a = DeviceToLogical(m, deviceClip.left(), deviceClip.top());
    // Left plus width is used because QRect::right() is one pixel short of the edge.
    const QPoint b = DeviceToLogical(m, deviceClip.left() + deviceClip.width(),
                                     deviceClip.top() + deviceClip.height());
    const platform::Rect clip =
        platform::Rect(a.x(), a.y(), b.x(), b.y()).normalized().inflated(1, 1);
    dc.save();
    // From here the painter works in logical units; the elements and the overlay draw in label
    // coordinates.
    dc.setWorldTransform(m);
    theElementList.DrawAll(dc, clip);
    DrawOverlay(dc);
    dc.restore();
}

void CDesignView::DrawLabel(QPainter& dc)
{
    const tagPAPERINFO* stock = thePaper.CurrentStock();
    const int W = thePaper.GetLabelWidth(), H = thePaper.GetLabelHeight();
    // Without a stock or a real size there is no shape to draw, and the elements still appear on
    // the white ground.
    if (!stock || W <= 0 || H <= 0)
        return;
    const QTransform m = mapping();
    const bool elliptic = stock->Type == 1;
    // The corner ellipse is twice the radius across.
    const int r = 2 * stock->CornerRadius;
    // This is the corner's full width in pixels, so it is halved where a radius is wanted. A
    // CornerRadius of 30 gives 60 units, 24 pixels at 0.4 pixel a unit, and a radius of 12.
    const QSize corner = LogicalToDeviceSize(m, r, r);
    // A pen of one logical unit, never thinner than a pixel.
    const int penWidth = std::max(1, LogicalToDeviceSize(m, 1, 1).width());
    const platform::Rect L(0, 0, W, H);

    auto drawShape = [&](const QRect& d) {
        if (elliptic)
            dc.drawEllipse(d);
        else if (r > 0)
            dc.drawRoundedRect(d, corner.width() / 2.0, corner.height() / 2.0);
        else
            dc.drawRect(d);
    };

    dc.save();
    // The shapes are worked out in device pixels already, so a transform left on the painter would
    // scale them twice.
    dc.resetTransform();
    if (thePreferences.GeneralPreferences.Shadow) {
        dc.setPen(labelPen(Qt::black, penWidth));
        dc.setBrush(Qt::black);
        drawShape(deviceOutline(m, L.translated(theShadowOffset.x(), theShadowOffset.y())));
    }
    dc.setPen(labelPen(Qt::white, penWidth));
    dc.setBrush(Qt::white);
    drawShape(deviceOutline(m, L));

    if (m_background) {
        dc.save();
        dc.setWorldTransform(m);
        m_background->Draw(dc, L);
        dc.restore();
    }

    // The outline is drawn again without a fill, because the background picture may have covered
    // the first one.
    dc.setPen(labelPen(Qt::black, penWidth));
    dc.setBrush(Qt::NoBrush);
    drawShape(deviceOutline(m, L));

    if (theGuideCtrl.ShowMargins) {
        // The printable part, clipped to the label's shape less a unit.
        const QPoint tl = LogicalToDevice(m, L.left + 1, L.top + 1);
        const QPoint br = LogicalToDevice(m, L.right - 1, L.bottom - 1);
        const QRectF inner(tl, br);
        QPainterPath shape;
        if (elliptic)
            shape.addEllipse(inner);
        else
            shape.addRoundedRect(inner, corner.width() / 2.0, corner.height() / 2.0);
        dc.save();
        // On an elliptic or rounded label the corners of the printable rectangle can lie outside
        // the shape; the clip cuts the dotted line there.
        dc.setClipPath(shape, Qt::IntersectClip);
        QPen dotted(Qt::black, 0, Qt::DotLine);
        dotted.setCosmetic(true);
        dc.setPen(dotted);
        dc.setBrush(Qt::NoBrush);
        dc.drawRect(deviceOutline(m, thePaper.GetPrintableLabelRect()));
        dc.restore();
    }
    dc.restore();
}

void CDesignView::SetBackground(std::unique_ptr<CElement> background)
{
    // The view owns the background, and the one before is deleted here; null removes it.
    m_background = std::move(background);
    viewport()->update();
}

void CDesignView::ReloadBackground()
{
    // Dropped first, so that an empty path or a failed load leaves the label without a picture,
    // not with the one before.
    SetBackground(nullptr);
    const QString path = services::paper().BackgroundImage();
    if (path.isEmpty())
        return;
    auto background = std::make_unique<CBackground>();
    if (!background->LoadFile(nullptr, path, false))
        return;
    if (services::printer().Orientation() == 2)
        background->RotateWithPrinter(nullptr);
    // Fitted after the turn, because turning swaps the sides that the fit has to work with.
    background->FitToLabel(nullptr);
    SetBackground(std::move(background));
}

// ---- zoom ---------------------------------------------------------------

int CDesignView::FitZoom(double aw, double ah, double cw, double ch)
{
    // Written as a negation so that NaN is caught too; without a usable size the zoom is 100.
    if (!(cw > 0) || !(ch > 0))
        return 100;
    // The tighter direction decides, cut down so that the content never comes out too large. Room
    // of 1500 by 1000 for 1010 by 760 gives 148 and 131, so 131. The clamp works on doubles, since
    // a huge quotient would not fit an int.
    const double z = std::min(std::trunc(aw / cw * 100), std::trunc(ah / ch * 100));
    return int(std::clamp(z, double(kMinZoom), double(kMaxZoom)));
}

void CDesignView::setExtentForZoom(int zoom)
{
    // Rounded to whole pixels per 1000 units: zoom 131 at 3.78 pixels per mm is 495.18, so the
    // extent is 495.
    m_viewportExtent = QSize(int(zoom * theScreenPixelsPerMm.x() + 0.5),
                             int(zoom * theScreenPixelsPerMm.y() + 0.5));
}

QPoint CDesignView::homeOrigin() const
{
    // Uses the current scale, so the extent must be set for the new zoom before this is called.
    const QSize d = LogicalToDeviceSize(mapping(), theLabelOffset.x(), theLabelOffset.y());
    return QPoint(rulerThickness(RulerLeft) + d.width(), rulerThickness(RulerTop) + d.height());
}

void CDesignView::OnViewWholeLabel()
{
    m_nZoomMode = ZoomWholeLabel;
    const QRect area = DrawingArea();
    // Whole millimetres of room, in 0.1 mm.
    const double aw = int(area.width() / theScreenPixelsPerMm.x()) * 10;
    // Part millimetres are dropped: 803 pixels at 4 per mm are 200.75 mm, which counts as 2000
    // units.
    const double ah = int(area.height() / theScreenPixelsPerMm.y()) * 10;
    int cw = thePaper.GetLabelWidth() + theShadowOffset.x() + theLabelOffset.x();
    int ch = thePaper.GetLabelHeight() + theShadowOffset.y() + theLabelOffset.y();
    // Elements that reach past the label's right or bottom edge make the zoom smaller, so they
    // stay in view. Those beyond the left or top edge do not count.
    for (const CElement* e : theElementList) {
        cw = std::max(cw, e->Bounds.right + theLabelOffset.x());
        ch = std::max(ch, e->Bounds.bottom + theLabelOffset.y());
    }
    m_nZoom = FitZoom(aw, ah, cw, ch);
    setExtentForZoom(m_nZoom);
    m_viewportOrigin = homeOrigin();
    afterZoom();
}

bool CDesignView::labelFits() const
{
    const QRect area = DrawingArea();
    const QTransform m = mapping();
    // The offset around the label and its shadow count as part of it here, but elements lying
    // outside it do not, unlike in OnViewWholeLabel.
    const QPoint topLeft = LogicalToDevice(m, -theLabelOffset.x(), -theLabelOffset.y());
    const QPoint corner = LogicalToDevice(m, thePaper.GetLabelWidth() + theShadowOffset.x(),
                                          thePaper.GetLabelHeight() + theShadowOffset.y());
    return area.contains(topLeft) && corner.x() <= area.left() + area.width() &&
           corner.y() <= area.top() + area.height();
}

void CDesignView::refitAroundPointer()
{
    const QPoint pointer = viewport()->mapFromGlobal(QCursor::pos());
    const bool over = DrawingArea().contains(pointer);
    // Taken before the refit, while the mapping is still the one the user sees.
    const QPoint held = DeviceToLogical(mapping(), pointer.x(), pointer.y());
    OnViewWholeLabel();
    if (!over)
        return;
    // The point stays under the pointer as far as the whole label stays in
    // the area the panes leave.
    const QRect area = DrawingArea();
    const QTransform m = mapping();
    const QPoint topLeft = LogicalToDevice(m, -theLabelOffset.x(), -theLabelOffset.y());
    const QPoint corner = LogicalToDevice(m, thePaper.GetLabelWidth() + theShadowOffset.x(),
                                          thePaper.GetLabelHeight() + theShadowOffset.y());
    const auto within = [](int shift, int least, int most) {
        // Without room to move, least is above most, and std::clamp must not be given such bounds;
        // the label then stays where the fit put it.
        return least > most ? 0 : std::clamp(shift, least, most);
    };
    // How far the held point has moved from the pointer. If an area of 0 to 400 holds a label from
    // 20 to 380, the shift may be -20 to 20, so a wish for 35 becomes 20.
    const QPoint shift = pointer - LogicalToDevice(m, held.x(), held.y());
    m_viewportOrigin += QPoint(
        within(shift.x(), area.left() - topLeft.x(), area.left() + area.width() - corner.x()),
        within(shift.y(), area.top() - topLeft.y(), area.top() + area.height() - corner.y()));
    // OnViewWholeLabel has already done this for the home origin; scroll bars and rulers must
    // follow the shifted one.
    afterZoom();
}

void CDesignView::OnViewFullSize()
{
    // A fit still waiting for the next resize would otherwise stay set and go off later, after a
    // return to the whole label. The other fixed zooms clear it for the same reason.
    m_fitOnNextSize = false;
    m_nZoomMode = ZoomFullSize;
    m_nZoom = 100;
    setExtentForZoom(m_nZoom);
    m_viewportOrigin = homeOrigin();
    afterZoom();
}

void CDesignView::ZoomIn(QPoint point)
{
    // The point is in logical units, so it still names the same spot of the label after the scale
    // changes.
    magnify(ZoomedIn(m_nZoom), point);
}

void CDesignView::ZoomOut(QPoint point)
{
    magnify(ZoomedOut(m_nZoom), point);
}

void CDesignView::OnZoomKey(bool in)
{
    if (m_nToolMode == ModeDataEntry)
        return;
    const QRect area = DrawingArea();
    // The middle of the area is passed as the point, so magnify leaves the centre of the view in
    // place.
    const QPoint middle =
        toLogical(QPoint(area.left() + area.width() / 2, area.top() + area.height() / 2));
    in ? ZoomIn(middle) : ZoomOut(middle);
}

void CDesignView::zoomAbout(int zoom, QPoint device)
{
    m_fitOnNextSize = false;
    // Read before the extent changes. With origin 0 and 0.4 pixel a unit, pixel 200 holds unit
    // 500; at 0.8 that unit would fall on pixel 400, so the origin moves by -200 and brings it
    // back under the pointer.
    const QPoint held = toLogical(device);
    m_nZoomMode = ZoomMagnified;
    m_nZoom = zoom;
    setExtentForZoom(m_nZoom);
    m_viewportOrigin += device - LogicalToDevice(mapping(), held.x(), held.y());
    afterZoom();
}

void CDesignView::wheelEvent(QWheelEvent* event)
{
    if (!(event->modifiers() & Qt::ControlModifier)) {
        // An ordinary scroll drops the part of a zoom step gathered so far, so it cannot count
        // towards a later one.
        m_wheelZoom = 0;
        QAbstractScrollArea::wheelEvent(event);
        return;
    }
    // Accepted even in data entry, where nothing zooms, so that Ctrl with the wheel does not
    // scroll instead.
    event->accept();
    if (m_nToolMode == ModeDataEntry)
        return;
    // One step a notch (120); finer wheels add up to one.
    m_wheelZoom += event->angleDelta().y();
    const QPoint at = event->position().toPoint();
    // What is left over stays for the next event: three turns of 50 make 150, which is one step
    // with 30 kept. Each step starts from the zoom the last one set.
    for (; m_wheelZoom >= 120; m_wheelZoom -= 120)
        zoomAbout(ZoomedIn(m_nZoom), at);
    for (; m_wheelZoom <= -120; m_wheelZoom += 120)
        zoomAbout(ZoomedOut(m_nZoom), at);
}

void CDesignView::magnify(int zoom, QPoint point)
{
    m_fitOnNextSize = false;
    m_nZoomMode = ZoomMagnified;
    m_nZoom = zoom;
    setExtentForZoom(m_nZoom);
    // The clicked point moves to the middle of the drawing area.
    const QRect area = DrawingArea();
    const QPoint centre(area.left() + area.width() / 2, area.top() + area.height() / 2);
    // The new scale is used with the old origin here. With origin 0, 0.8 pixel a unit and the
    // centre at pixel 400, c is 500; for point 300 the shift is 200 units or 160 pixels, and 300 *
    // 0.8 + 160 is 400 again.
    const QPoint c = DeviceToLogical(mapping(), centre.x(), centre.y());
    const QSize d = LogicalToDeviceSize(mapping(), c.x() - point.x(), c.y() - point.y());
    m_viewportOrigin += QPoint(d.width(), d.height());
    afterZoom();
}

void CDesignView::afterZoom()
{
    // Callers must have set zoom, extent and origin by now, since the scroll bars, the element
    // bounds and the rulers are brought up to date from them.
    UpdateScrollBars();
    emit zoomChanged(m_nZoom);
    theElementList.RecalcAllBounds(this);
    theGuideCtrl.UpdateScale(this);
    viewport()->update();
}

// ---- scrolling ----------------------------------------------------------

void CDesignView::UpdateScrollBars()
{
    const QRect R = DrawingArea();
    const QTransform m = mapping();
    const QPoint O = m_viewportOrigin;
    const QSize offset = LogicalToDeviceSize(m, theLabelOffset.x(), theLabelOffset.y());
    const QSize shadow = LogicalToDeviceSize(m, theShadowOffset.x(), theShadowOffset.y());
    const QPoint corner = LogicalToDevice(m, thePaper.GetLabelWidth(), thePaper.GetLabelHeight());
    // Windows-style edges: right and bottom exclusive.
    const int rRight = R.left() + R.width(), rBottom = R.top() + R.height();
    // The scrolled region is the drawing area joined with the label, its offset and its shadow, so
    // it is never smaller than the area. An area from 20 to 420 and a label from -30 to 520 give a
    // range of 550 - 400 = 150 and a position of 20 + 30 = 50.
    const int left = std::min(R.left(), O.x() - offset.width());
    const int top = std::min(R.top(), O.y() - offset.height());
    const int right = std::max(rRight, corner.x() + shadow.width());
    const int bottom = std::max(rBottom, corner.y() + shadow.height());

    // Setting a bar calls scrollContentsBy, which would move the label. This is a count and not a
    // flag because a bar that appears or goes can resize the viewport and bring a nested call
    // through OnSize.
    ++m_settingScrollBars;
    auto setBar = [](QScrollBar* bar, int range, int position) {
        if (range <= 0) {
            // An empty range hides the bar under the as-needed policy.
            bar->setRange(0, 0);
            return;
        }
        bar->setRange(0, range);
        bar->setSingleStep(ScrollLineStep(range));
        bar->setPageStep(ScrollPageStep(range));
        bar->setValue(std::max(0, std::min(position, range)));
    };
    m_nHScrollRange = (right - left) - R.width();
    setBar(horizontalScrollBar(), m_nHScrollRange, R.left() - left);
    m_nVScrollRange = (bottom - top) - R.height();
    setBar(verticalScrollBar(), m_nVScrollRange, R.top() - top);
    --m_settingScrollBars;
}

void CDesignView::scrollContentsBy(int dx, int dy)
{
    // Only the user's scrolling moves the label; UpdateScrollBars does not.
    if (m_settingScrollBars)
        return;
    // The origin takes the whole movement, so the mapping stays the only record of the position.
    // The rulers keep their place and just redraw their scale, each for its own direction.
    m_viewportOrigin += QPoint(dx, dy);
    viewport()->update();
    if (dx && m_rulers[RulerTop])
        m_rulers[RulerTop]->SyncScroll();
    if (dy && m_rulers[RulerLeft])
        m_rulers[RulerLeft]->SyncScroll();
}

void CDesignView::OnSize()
{
    // Before the first update there are no rulers and no measured resolution to fit with.
    if (m_bFirstUpdate)
        return;
    // In data entry the print view does the layout, and the design zoom is left alone.
    if (m_nToolMode == ModeDataEntry) {
        if (m_printView)
            m_printView->RecalcLayout();
        return;
    }
    // The widget kept its size although its viewport changed, so only a scroll bar has come or
    // gone.
    const bool barsOnly = size() == m_lastAreaSize;
    m_lastAreaSize = size();
    const QSize windowSize = window()->size();
    // The window kept its size, so the change comes from inside it, from a pane beside the view or
    // from a scroll bar.
    const bool paneOnly = windowSize == m_lastWindowSize;
    m_lastWindowSize = windowSize;
    // The exchange uses the request up, so it forces one fit only; in the other zoom modes it is
    // not even looked at.
    if (m_nZoomMode == ZoomWholeLabel && std::exchange(m_fitOnNextSize, false)) {
        // Set before the fit, because the fit may change the scroll bars and so come back into
        // this method.
        m_refitForBars = barsOnly;
        OnViewWholeLabel();
    } else if (m_nZoomMode == ZoomWholeLabel && !(barsOnly && m_refitForBars)) {
        // Stops an endless run of fits and scroll bars that undo each other. A first resize caused
        // by the bars sets the flag and may fit again; a second in a row goes to the last branch,
        // which clears the flag and keeps the zoom.
        m_refitForBars = barsOnly;
        // The side pane changed width (another element's form): the zoom
        // stays while the label fits, and a new fit keeps the point under
        // the pointer where it is, so that the label does not jump under it.
        if (!paneOnly)
            OnViewWholeLabel();
        else if (!labelFits())
            refitAroundPointer();
    } else {
        m_refitForBars = false;
    }
    for (int type : {RulerTop, RulerLeft})
        if (m_rulers[type])
            m_rulers[type]->Reposition();
    // Needed even when no fit took place, as the range depends on the size of the drawing area.
    UpdateScrollBars();
}

// ---- toggles ------------------------------------------------------------

void CDesignView::OnViewGrid()
{
    theGuideCtrl.ShowGrid = !theGuideCtrl.ShowGrid;
    viewport()->update();
}

void CDesignView::OnViewMargins()
{
    theGuideCtrl.ShowMargins = !theGuideCtrl.ShowMargins;
    viewport()->update();
}

void CDesignView::OnViewShadow()
{
    int& shadow = thePreferences.GeneralPreferences.Shadow;
    shadow = !shadow;
    viewport()->update();
}

void CDesignView::OnViewRuler()
{
    // The label stays where it is until the next zoom or resize.
    theGuideCtrl.ShowRuler = !theGuideCtrl.ShowRuler;
    // Rulers may be missing here, when they were not created or have been deleted.
    for (CRuler* r : m_rulers)
        if (r)
            r->SetHidden(!theGuideCtrl.ShowRuler);
}

void CDesignView::OnViewSingleLabel()
{
    if (m_nToolMode != ModeDataEntry)
        return;
    // Kept in the global as well, so the choice holds even while there is no print view to tell.
    thePrintViewMode = 0;
    if (m_printView)
        m_printView->SetViewMode(0);
}

void CDesignView::OnViewWholeSheet()
{
    if (m_nToolMode != ModeDataEntry)
        return;
    thePrintViewMode = 1;
    if (m_printView)
        m_printView->SetViewMode(1);
}

bool CDesignView::IsGridChecked()
{
    return theGuideCtrl.ShowGrid != 0;
}

bool CDesignView::IsMarginsChecked()
{
    return theGuideCtrl.ShowMargins != 0;
}

bool CDesignView::IsShadowChecked()
{
    return thePreferences.GeneralPreferences.Shadow != 0;
}

bool CDesignView::IsRulerChecked()
{
    return theGuideCtrl.ShowRuler != 0;
}

bool CDesignView::CanViewWholeSheet()
{
    const tagPAPERINFO* s = thePaper.CurrentStock();
    // Widened before multiplying, so that large counts in a stock cannot overflow. A sheet of one
    // label has no separate view to offer.
    return s && qint64(s->Columns) * s->Rows > 1;
}

// ---- command routing ----------------------------------------------------

void CDesignView::registerCommands()
{
    // The check runs anew at each query, so the tick follows the setting even when something other
    // than the command changed it.
    const auto ticked = [](bool (*f)()) { return [f] { return CommandUiState{true, true, f()}; }; };
    const auto editGuides = [this](int page) {
        return [this, page] {
            // Repaints only when EditSettings reports a change; the command counts as handled
            // either way.
            if (theGuideCtrl.EditSettings(this, page))
                viewport()->update();
            return true;
        };
    };
    CommandTable& t = m_commands;
    t.Add({IdViewWholeLabel,
           tr("&Whole Label"),
           "whole_label",
           false,
           Acting([this] { OnViewWholeLabel(); }),
           {},
           tr("Show Whole Label")});
    t.Add({IdViewFullSize,
           tr("&Full Size"),
           "full_size",
           false,
           Acting([this] { OnViewFullSize(); }),
           {},
           tr("Show Full Size"),
           QKeySequence(Qt::CTRL | Qt::Key_0)});
    t.Add({IdViewGrid, tr("&Grid"), nullptr, true, Acting([this] { OnViewGrid(); }),
           ticked(&IsGridChecked)});
    t.Add({IdViewMargins, tr("M&argins"), nullptr, true, Acting([this] { OnViewMargins(); }),
           ticked(&IsMarginsChecked)});
    t.Add({IdViewRuler, tr("&Ruler"), nullptr, true, Acting([this] { OnViewRuler(); }),
           ticked(&IsRulerChecked)});
    t.Add({IdViewShadow, tr("S&hadow"), nullptr, true, Acting([this] { OnViewShadow(); }),
           ticked(&IsShadowChecked)});
    t.Add({IdViewSingleLabel, tr("Single Label"), "single_label", true,
           Acting([this] { OnViewSingleLabel(); })});
    t.Add({IdViewWholeSheet, tr("Whole Sheet"), "whole_sheet", true,
           Acting([this] { OnViewWholeSheet(); }), [] {
               return CommandUiState{true, CanViewWholeSheet(), false};
           }});
    t.Add({IdLayoutGrid, tr("&Grid..."), nullptr, false, editGuides(IdLayoutGrid)});
    t.Add({IdLayoutRuler, tr("&Ruler..."), nullptr, false, editGuides(IdLayoutRuler)});
    t.Add({IdLayoutMargins, tr("&Margins..."), nullptr, false, editGuides(IdLayoutMargins)});
    // The layout-guides button opens the sheet on its grid page.
    t.Add({IdChangeGuideSettings, tr("Layout Guides"), "layout_guides", false,
           editGuides(IdLayoutGrid)});
    registerToolCommands();
    registerPrintCommands();
    registerLayoutCommands();
    registerLabelCommands();
}

// ---- context help -------------------------------------------------------

int CDesignView::HelpContextOfType(int type)
{
    switch (type) {
    case TypeLine:
        return 0x2006D;
    case TypeBox:
        return 0x2006E;
    case TypeEllipse:
        return 0x2006F;
    case TypeText:
        return 0x20070;
    case TypePrice:
        return 0x20072;
    case TypePicture:
        return 0x20071;
    case TypeBarcode:
        return 0x200BE;
    default:
        // Types without a topic of their own get that of the view, so a help request always has
        // somewhere to go.
        return kViewHelpContext;
    }
}

int CDesignView::OnHelpHitTest(QPoint devicePoint) const
{
    // Elements are found by logical coordinates, so the pixel is converted with the mapping in
    // force.
    const QPoint p = DeviceToLogical(mapping(), devicePoint.x(), devicePoint.y());
    const CElement* e = theElementList.ElementAtPoint(p.x(), p.y());
    return e ? HelpContextOfType(e->GetType()) : kViewHelpContext;
}

void CDesignView::OnCommandHelp(int context)
{
    // Zero stands for the view itself; F1 sends it.
    emit helpRequested(context ? context : kViewHelpContext);
}

// ---- events -------------------------------------------------------------

bool CDesignView::viewportEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::Resize: {
        // The base class handles the resize first, and its answer is returned after OnSize has
        // fitted the label.
        const bool handled = QAbstractScrollArea::viewportEvent(event);
        OnSize();
        return handled;
    }
    case QEvent::QueryWhatsThis:
        // Accepting tells Qt that there is help here; otherwise the What's This pointer would show
        // as forbidden.
        event->accept();
        return true;
    case QEvent::WhatsThis:
        emit helpRequested(OnHelpHitTest(static_cast<QHelpEvent*>(event)->pos()));
        event->accept();
        return true;
    default:
        return QAbstractScrollArea::viewportEvent(event);
    }
}

void CDesignView::keyPressEvent(QKeyEvent* event)
{
    // Only F1 without modifiers asks for help; with any it goes on to OnKeyDown like other keys.
    if (event->key() == Qt::Key_F1 && event->modifiers() == Qt::NoModifier) {
        OnCommandHelp(0);
        event->accept();
        return;
    }
    if (OnKeyDown(event->key(), event->modifiers())) {
        event->accept();
        return;
    }
    // Keys that OnKeyDown does not want fall to the scroll area, which scrolls with the arrow and
    // page keys.
    QAbstractScrollArea::keyPressEvent(event);
}

bool CDesignView::focusNextPrevChild(bool next)
{
    // Tab and Shift+Tab reach OnKeyDown while the select tool is on.
    if (m_nToolMode == ModeSelect)
        return false;
    // In the other modes Tab moves the focus between widgets as usual.
    return QAbstractScrollArea::focusNextPrevChild(next);
}

void CDesignView::focusInEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusInEvent(event);
    // Draws the focus frame, which depends on hasFocus(); focusOutEvent repaints to remove it.
    viewport()->update();
}

void CDesignView::focusOutEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
    emit focusLeft();
}

void CDesignView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        OnLButtonDown(event->modifiers(), event->position().toPoint());
    else if (event->button() == Qt::RightButton)
        OnRButtonDown(event->modifiers(), event->position().toPoint());
    event->accept();
}

void CDesignView::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The second press of a double click comes only as the double click.
    if (event->button() == Qt::LeftButton)
        OnLButtonDblClk(event->modifiers(), event->position().toPoint());
    else if (event->button() == Qt::RightButton)
        OnRButtonDown(event->modifiers(), event->position().toPoint());
    event->accept();
}

void CDesignView::mouseMoveEvent(QMouseEvent* event)
{
    // Moves arrive without a button held too, since the constructor turns mouse tracking on.
    RouteMouseMove(event->modifiers(), event->position().toPoint());
    event->accept();
}

void CDesignView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        RouteButtonUp(event->modifiers(), event->position().toPoint());
    event->accept();
}

// ---- mouse --------------------------------------------------------------

void CDesignView::RouteButtonUp(Qt::KeyboardModifiers modifiers, QPoint point)
{
    // While the mouse is captured, the release goes to the view wherever it falls, over a ruler or
    // outside, so that a drag always ends.
    if (m_bCapture) {
        OnLButtonUp(modifiers, point);
        return;
    }
    // Without a capture, a release over a ruler belongs to that ruler.
    if (auto* ruler = qobject_cast<CRuler*>(viewport()->childAt(point))) {
        ruler->OnLButtonUp();
        return;
    }
    if (viewport()->rect().contains(point))
        OnLButtonUp(modifiers, point);
}

void CDesignView::RouteMouseMove(Qt::KeyboardModifiers modifiers, QPoint point)
{
    if (!m_bCapture &&
        (qobject_cast<CRuler*>(viewport()->childAt(point)) || !viewport()->rect().contains(point)))
        return;
    // Reached during a capture from any position, otherwise only over the viewport itself and not
    // over a ruler.
    OnMouseMove(modifiers, point);
}

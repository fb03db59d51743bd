/*
 * Gives label elements their shared behaviour: the stored record, move and resize tracking,
 * bounds, selection handles and the drawing sequence. A gesture starts by filling TrackRect from
 * Bounds, edits TrackRect while the mouse moves, and ends by handing it to ApplyTracking, which
 * derived classes override. UpdateBounds derives Bounds, outline and handles from State, so State
 * has to be set before it is called. Bounds is also the area that gets invalidated, which is why
 * changes invalidate the old area first and the new one afterwards.
 */
#include "model/element.h"

#include "model/data_node.h"
#include "model/element_hooks.h"
#include "model/element_list.h"
#include "model/globals.h"
#include "model/guide_service.h"
#include "model/helpers.h"
#include "model/paper_service.h"
#include "model/preference_service.h"
#include "model/printer_service.h"
#include "model/progress_sink.h"
#include "model/template_writer.h"
#include "platform/message_ids.h"
#include "platform/messages.h"

#include <QBrush>
#include <QPaintDevice>
#include <QPainter>
#include <QPen>
#include <QSet>

#include <algorithm>
#include <climits>
#include <utility>

namespace {

// Numbers start at 1, so 0 is not given to the first element.
quint64 nextElementId()
{
    static quint64 counter = 0;
    return ++counter;
}

QSet<const QPaintDevice*>& printerDevices()
{
    static QSet<const QPaintDevice*> devices;
    return devices;
}

// Widened by 1 at the left and top and 2 at the right and bottom: the area a
// one-pixel outline round the element covers.
platform::Rect outlineOf(const platform::Rect& r)
{
    return {SaturatingAdd(r.left, -1), SaturatingAdd(r.top, -1), SaturatingAdd(r.right, 2),
            SaturatingAdd(r.bottom, 2)};
}

constexpr COLORREF kTrackerGrey = RGB(128, 128, 128);

QColor toQColor(COLORREF c)
{
    // COLORREF keeps red in the lowest byte, the reverse of QRgb, so the parts are taken out one
    // by one: 0x0000FF is red here.
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

// A rectangle with Windows edges drawn as GDI's Rectangle draws it: the pen
// inside the edges, the brush filling the rest.
void drawWindowsRect(QPainter& dc, const platform::Rect& r)
{
    dc.drawRect(QRectF(r.left, r.top, r.width(), r.height()));
}

} // namespace

QString DataSourceName(int code)
{
    // The position in the table is the data-source code, so entries must keep their places. Codes
    // 8 and 11 hold 0 and give an empty name, as does a code outside the table.
    static const int ids[] = {
        msg::kFixedSource,       msg::kKeyboardSource,       msg::kDatabaseSource,
        msg::kOptionListSource,  msg::kIncNumberSource,      msg::kDateTimeSource,
        msg::kPriceCalcSource,   msg::kScriptSource,         0,
        msg::kCombinationSource, msg::kAnotherElementSource, 0};
    if (code < 0 || code >= int(std::size(ids)) || ids[code] == 0)
        return {};
    return platform::StringTable::text(ids[code]);
}

bool IsPrinterDC(const QPainter& dc)
{
    // A painter that has not begun on a device has none, and counts as a screen.
    const QPaintDevice* device = dc.device();
    if (!device)
        return false;
    // Besides real printers, a device counts as one while a PrinterDeviceScope has it registered;
    // this lets an image, for instance, be drawn by the printing rules.
    return device->devType() == QInternal::Printer || printerDevices().contains(device);
}

PrinterDeviceScope::PrinterDeviceScope(QPaintDevice* device) : m_device(device)
{
    // The device is marked, not owned, and must outlive its use here. The set keeps no count, so
    // the end of one scope unmarks the device even if a second scope for it is still open.
    printerDevices().insert(device);
}

PrinterDeviceScope::~PrinterDeviceScope()
{
    printerDevices().remove(m_device);
}

ElementId::ElementId() : m_value(nextElementId()) {}

CElement::CElement() = default;
CElement::CElement(const CElement& other) = default;
CElement& CElement::operator=(const CElement& other) = default;
CElement::~CElement() = default;

// The common record. Storing writes every field; loading reads by the
// version of the file. Data-source codes were inserted in later versions, so
// older codes move up: below 330 codes from 8 by two, 330 to 399 codes from
// 9 by one.
void CElement::Serialize(platform::Archive& ar)
{
    // The order and widths here are the file format: the loading branch reads the same fields in
    // the same order. A new field needs a version test on loading, or older files would be read
    // out of step.
    if (ar.IsStoring()) {
        ar << Name << qint32(DataSource) << qint32(DataEntryIndex) << Prompt << SourceName
           << qint32(DatabaseReadOnly) << qint32(NotPrinted) << qint32(StartDataOnly)
           << qint32(MustEnterData) << qint32(UseSampleData) << qint32(Filter) << FilterList
           << qint32(Coercion) << Prefix << Suffix << qint32(LengthRule) << qint32(LengthLimit)
           << qint32(Truncation) << qint32(Padding) << qint8(PadChar) << qint32(NativePrint);
    } else {
        qint32 v = 0;
        ar >> Name >> v;
        DataSource = v;
        ar >> v;
        DataEntryIndex = v;
        ar >> Prompt >> SourceName >> v;
        DatabaseReadOnly = v;
        ar >> v;
        NotPrinted = v;
        // Files before 110 do not hold these fields, so the members keep the values they had
        // before loading.
        if (theFileVersion >= 110) {
            auto readInt = [&ar](int& member) {
                qint32 x = 0;
                ar >> x;
                member = x;
            };
            readInt(StartDataOnly);
            readInt(MustEnterData);
            readInt(UseSampleData);
            readInt(Filter);
            ar >> FilterList;
            readInt(Coercion);
            ar >> Prefix >> Suffix;
            readInt(LengthRule);
            readInt(LengthLimit);
            readInt(Truncation);
            readInt(Padding);
            qint8 pad = 0;
            ar >> pad;
            PadChar = char(pad);
        }
        if (theFileVersion >= 240) {
            ar >> v;
            NativePrint = v;
        }
        // A damaged code too large to move stays as it is (it names no source).
        if (theFileVersion < 330) {
            // Both moves lead to today's codes: a file before 330 has 8 where one from 330 to 399
            // has 9, and both become 10, Another Element. The branches exclude each other, so a
            // code is not moved twice.
            if (DataSource >= 8 && DataSource <= INT_MAX - 2)
                DataSource += 2;
        } else if (theFileVersion < 400) {
            if (DataSource >= 9 && DataSource <= INT_MAX - 1)
                DataSource += 1;
        }
    }
    if (theProgressDialog)
        theProgressDialog->StepIt();
}

// --- Virtual operations with their base behaviour ---

void CElement::SetDataSource(int kind, const QString& sourceName)
{
    DataSource = kind;
    SourceName = sourceName;
}

void CElement::PlaceAt(LabelWindow*, int, int) {}
void CElement::TrackCreate(LabelWindow*, int, int, bool) {}
void CElement::EndCreate(LabelWindow*, int) {}

// 0 deselects, 1 selects as a secondary element and any other value makes it the primary one. The
// first Invalidate has to come before State changes, because Bounds still covers the old handles
// then and may shrink in UpdateBounds.
void CElement::SetSelection(LabelWindow* window, int selection)
{
    Invalidate(window, true);
    if (selection == 0)
        State &= ~(StateSelected | StatePrimary);
    else if (selection == 1)
        State = (State | StateSelected) & ~StatePrimary;
    else
        State |= StateSelected | StatePrimary;
    UpdateBounds(window);
    Invalidate(window, false);
}

void CElement::CalcBounds(LabelWindow*) {}
// The order decides what is seen: a drag in progress shows just its tracker, and on a printer the
// native form is tried first when NativePrint is set. If DrawNative returns false, the element is
// drawn by DrawBody instead.
void CElement::Draw(QPainter& dc, const platform::Rect& clip)
{
    if (!IntersectsClip(dc, clip))
        return;
    if (IsDragOutline(dc)) {
        DrawTracker(dc);
        return;
    }
    if (IsPrinterDC(dc) && NativePrint && DrawNative(dc))
        return;
    DrawBody(dc, clip);
}

void CElement::DrawBody(QPainter&, const platform::Rect&) {}

bool CElement::DrawNative(QPainter&)
{
    return false;
}

void CElement::BeginMove(LabelWindow* window)
{
    Invalidate(window, true);
    // Set before UpdateBounds, whose tracking branch fills TrackRect. That branch is reached only
    // by a selected element or a child; for others TrackRect would keep an old value.
    State |= StateTracking;
    UpdateBounds(window);
    StartRect = TrackRect;
    Invalidate(window, false);
    DragOrigin = TrackRect.topLeft();
}

void CElement::TrackMove(LabelWindow* window, int dx, int dy)
{
    // dx and dy count from the start of the drag, not from the last call, because DragOrigin stays
    // put: an origin of (100, 50) with an offset of (7, 3) asks for (107, 53) before snapping.
    // Snapping therefore does not build up from call to call.
    const QPoint p = services::guides().SnapPoint(window, DragOrigin + QPoint(dx, dy));
    TrackRect = platform::Rect(p.x(), p.y(), p.x() + TrackRect.width(), p.y() + TrackRect.height());
    services::guides().SnapRect(window, TrackRect);
    // Clearing this makes Draw show the dotted outline again after an UpdateTracking.
    State &= ~StateApplied;
    // Keeps the last tracked place in Bounds so that the first Invalidate in EndMove covers it.
    Bounds = TrackRect;
}

// ApplyTracking must take TrackRect over before UpdateBounds recomputes Bounds from the element's
// own geometry. With the tracking bits already cleared, UpdateBounds then places the handles of a
// selected element again.
void CElement::EndMove(LabelWindow* window)
{
    Invalidate(window, true);
    ApplyTracking(window);
    State &= ~(StateTracking | StateApplied);
    UpdateBounds(window);
    Invalidate(window, false);
}

void CElement::BeginResize(LabelWindow* window, int handle)
{
    Invalidate(window, true);
    State |= StateTracking;
    UpdateBounds(window);
    StartRect = TrackRect;
    const platform::Rect& r = TrackRect;
    // The anchor is the point of the dragged handle itself, to which TrackResize adds the whole
    // offset since the start. Middles are halved as integers: edges at 10 and 51 give 30. An
    // unknown handle leaves the old anchor, which does no harm because TrackResize moves no edge
    // for it either.
    const int midX = r.left + r.width() / 2;
    const int midY = r.top + r.height() / 2;
    switch (handle) {
    case HandleTopLeft:
        ResizeAnchor = {r.left, r.top};
        break;
    case HandleTop:
        ResizeAnchor = {midX, r.top};
        break;
    case HandleTopRight:
        ResizeAnchor = {r.right, r.top};
        break;
    case HandleRight:
        ResizeAnchor = {r.right, midY};
        break;
    case HandleBottomRight:
        ResizeAnchor = {r.right, r.bottom};
        break;
    case HandleBottom:
        ResizeAnchor = {midX, r.bottom};
        break;
    case HandleBottomLeft:
        ResizeAnchor = {r.left, r.bottom};
        break;
    case HandleLeft:
        ResizeAnchor = {r.left, midY};
        break;
    default:
        break;
    }
    ActiveHandle = handle;
}

void CElement::TrackResize(LabelWindow* window, int dx, int dy, bool constrain)
{
    const bool keep = KeepsAspectRatio();
    Invalidate(window, true);
    const QPoint p = services::guides().SnapPoint(window, ResizeAnchor + QPoint(dx, dy));
    platform::Rect& r = TrackRect;
    // Only the edges the handle touches move; a side handle ignores the other coordinate. Nothing
    // here reorders the edges, so a drag past the opposite side can leave left greater than right
    // for ApplyTracking to deal with.
    switch (ActiveHandle) {
    case HandleTopLeft:
        r.left = p.x();
        r.top = p.y();
        break;
    case HandleTop:
        r.top = p.y();
        break;
    case HandleTopRight:
        r.right = p.x();
        r.top = p.y();
        break;
    case HandleRight:
        r.right = p.x();
        break;
    case HandleBottomRight:
        r.right = p.x();
        r.bottom = p.y();
        break;
    case HandleBottom:
        r.bottom = p.y();
        break;
    case HandleBottomLeft:
        r.left = p.x();
        r.bottom = p.y();
        break;
    case HandleLeft:
        r.left = p.x();
        break;
    default:
        break;
    }
    // Runs after the edges have moved, since the correction works from the new width and height.
    if (keep || constrain)
        ConstrainAspectRatio();
    State &= ~StateApplied;
    Bounds = TrackRect;
    Invalidate(window, false);
}

void CElement::EndResize(LabelWindow* window)
{
    EndMove(window);
}

// An override returning true holds the proportions on corner drags even when the caller does not
// ask for it.
bool CElement::KeepsAspectRatio() const
{
    return false;
}

// Corner handles only: the corner opposite the dragged one stays, and the
// side that is too short for the start rectangle's proportions grows.
void CElement::ConstrainAspectRatio()
{
    const int h = ActiveHandle;
    if (h != HandleTopLeft && h != HandleTopRight && h != HandleBottomRight &&
        h != HandleBottomLeft)
        return;
    // A start rectangle without width or height has no proportions to keep, and would lead to a
    // division by zero here or below.
    if (StartRect.width() == 0 || StartRect.height() == 0)
        return;
    const double a = double(StartRect.width()) / StartRect.height();
    platform::Rect& r = TrackRect;
    const int w = r.width();
    const int ht = r.height();
    // With a start of 200 x 100 the ratio is 2. Dragged to 300 x 100 the rectangle is too wide and
    // its height grows to 150; dragged to 200 x 150 it is too tall and its width grows to 300. A
    // height of 0 counts as too wide, which avoids dividing by it.
    const bool tooWide = ht == 0 || double(w) / ht > a;
    if (tooWide) {
        const int newHeight = RoundCoord(w / a);
        if (h == HandleTopLeft || h == HandleTopRight)
            r.top = r.bottom - newHeight;
        else
            r.bottom = r.top + newHeight;
    } else {
        const int newWidth = RoundCoord(ht * a);
        if (h == HandleTopLeft || h == HandleBottomLeft)
            r.left = r.right - newWidth;
        else
            r.right = r.left + newWidth;
    }
}

// An override turns TrackRect into the element's own geometry. It must do so at once, because
// callers go on to recompute Bounds through CalcBounds, which would otherwise bring back the old
// place.
void CElement::ApplyTracking(LabelWindow*) {}

void CElement::UpdateTracking(LabelWindow* window)
{
    Invalidate(window, true);
    ApplyTracking(window);
    UpdateBounds(window);
    // Tracking goes on, but the element is drawn in full instead of as an outline until the next
    // TrackMove or TrackResize. StartRect becomes the applied rectangle, so later proportions are
    // measured from it.
    State |= StateApplied;
    StartRect = TrackRect;
    Invalidate(window, false);
}

void CElement::Rotate(LabelWindow*) {}
void CElement::RotateAbout(LabelWindow*, int, int) {}
// One answer serves both drawing and hit testing: a handle refused here is neither shown nor found
// by HitTestHandle.
bool CElement::CanUseHandle(int) const
{
    return true;
}
bool CElement::IsPrintable() const
{
    return true;
}

int CElement::GetContextMenuId() const
{
    return 121;
}
int CElement::GetType() const
{
    return TypeNone;
}
QString CElement::GetTypeName() const
{
    return {};
}
bool CElement::Resample()
{
    return false;
}
bool CElement::Invert()
{
    return false;
}
bool CElement::GreyScale()
{
    return false;
}
void CElement::SetData(const QString&, int, const QString&, int) {}
void CElement::FinishHeldData()
{
    if (!m_heldValue)
        return;
    // The value is taken out of the member before SetData runs, so a nested call finds nothing
    // left to do and a value held anew during SetData is not lost. The result is a copy of its
    // own, not a reference into the temporary.
    const HeldValue held = *std::exchange(m_heldValue, std::nullopt);
    SetData(held.Data, held.Kind, held.Name, DataForPrint);
}

void CElement::HoldForCheck(const QString& data, int sourceKind, const QString& sourceName)
{
    // A second hold replaces the first; the element's data stays unchanged until FinishHeldData.
    m_heldValue = HeldValue{data, sourceKind, sourceName};
}

void CElement::BeginDataEntry()
{
    // Assigned rather than added: selection, tracking and highlight all end when data entry
    // begins.
    State = StateDataEntry;
    RedrawIn(theLabelWnd);
}

void CElement::EnterInitialData()
{
    if (DataSource == SourceKeyboard || DataSource == SourceDatabase) {
        // The element gets its value before the graph is told, so that what depends on it is
        // worked out from the new data. Other source types are left alone.
        SetData(GetInitialData(false), DataSource, SourceName, 1);
        theDataNodeMap.PropagateElement(this);
    }
}

void CElement::OnLabelPrinted() {}

void CElement::EndDataEntry()
{
    State &= ~(StateDataEntry | StateHighlight);
    RedrawIn(theLabelWnd);
}

void CElement::OnPrinterChanged(LabelWindow*) {}
int CElement::GetProgressSteps() const
{
    // Matches the single StepIt that Serialize makes per element.
    return 1;
}
// False means the element has no font, and the argument is left untouched. The colour getters
// below follow the same rule, so callers must test the result before using the value.
bool CElement::GetFont(CLogFont&) const
{
    return false;
}
void CElement::SetFont(LabelWindow*, const CLogFont&) {}
int CElement::GetThickness() const
{
    return 0;
}
void CElement::SetThickness(LabelWindow*, int) {}
void CElement::ReleaseResources() {}

void CElement::RestoreResources(LabelWindow* window)
{
    // Cleared before UpdateBounds, which would otherwise make room for handles or a tracker. A
    // restored element therefore comes back unselected.
    State = 0;
    UpdateBounds(window);
}

void CElement::RefreshLayout() {}
QString CElement::GetData() const
{
    return {};
}
QString CElement::GetSampleData() const
{
    return {};
}
void CElement::SetSampleData(LabelWindow*, const QString&) {}
bool CElement::IsDataEmpty() const
{
    return false;
}
bool CElement::GetForceSpellCheck() const
{
    return false;
}
bool CElement::DoPrimaryVerb(LabelWindow*)
{
    return false;
}
bool CElement::DoOpenVerb(LabelWindow*)
{
    return false;
}
bool CElement::GetColour(COLORREF&) const
{
    return false;
}
bool CElement::GetBackgroundColour(COLORREF&) const
{
    return false;
}
bool CElement::GetBorderColour(COLORREF&) const
{
    return false;
}
bool CElement::GetBulletColour(COLORREF&) const
{
    return false;
}
bool CElement::GetCrossOutColour(COLORREF&) const
{
    return false;
}
void CElement::MatchColours(LabelWindow*, const CElement&) {}
void CElement::SetBounds(LabelWindow*, const platform::Rect&) {}
void CElement::OnChildChanged(LabelWindow*) {}

void CElement::OnDatabaseUnlinked()
{
    // Only the source code changes; SourceName keeps its old text and nothing is redrawn here.
    if (DataSource == SourceDatabase)
        DataSource = SourceKeyboard;
}

void CElement::Refresh()
{
    RedrawIn(theLabelWnd);
}

void CElement::TellOwner(LabelWindow* window)
{
    if (IsChild && Owner)
        Owner->OnChildChanged(window);
}

void CElement::RefitInCell(LabelWindow* window)
{
    if (IsChild && Owner)
        if (auto* table = dynamic_cast<TableElementServices*>(Owner))
            table->FitCellElement(window, *this);
}

void CElement::WriteTemplate(TemplateWriter& out) const
{
    // The fields are those that Serialize stores, each under its own key. The pad character passes
    // through quint8 because char may be signed: byte 0xE9 has to be written as 233, not -23.
    const char* in = "    ";
    out.text(in, "name", Name);
    out.number(in, "data-source", DataSource);
    out.text(in, "source-name", SourceName);
    out.number(in, "data-entry-index", DataEntryIndex);
    out.text(in, "prompt", Prompt);
    out.number(in, "not-printed", NotPrinted);
    out.number(in, "database-read-only", DatabaseReadOnly);
    out.number(in, "start-data-only", StartDataOnly);
    out.number(in, "must-enter-data", MustEnterData);
    out.number(in, "use-sample-data", UseSampleData);
    out.number(in, "filter-type", Filter);
    out.text(in, "filter-list", FilterList);
    out.number(in, "case-coercion", Coercion);
    out.text(in, "prefix", Prefix);
    out.text(in, "suffix", Suffix);
    out.number(in, "length-constraint", LengthRule);
    out.number(in, "length-limit", LengthLimit);
    out.number(in, "truncation", Truncation);
    out.number(in, "padding-mode", Padding);
    // The code-page byte of the pad character, 0 for none.
    out.number(in, "padding-char", quint8(PadChar));
    out.number(in, "native-print", NativePrint);
}

// --- Geometry ---

void CElement::UpdateBounds(LabelWindow* window)
{
    // Bounds has to return to the bare geometry first, because the branches below widen it;
    // without this it would grow on each call.
    CalcBounds(window);
    const bool selected = State & StateSelected;
    if (!selected && !IsChild) {
        // A fixed element shows no dotted outline when unselected, so its Bounds needs no margin.
        if (DataSource == SourceFixed)
            return;
        OutlineRect = outlineOf(Bounds);
        Bounds = OutlineRect;
        return;
    }
    if (State & StateTracking) {
        // TrackRect takes the bare rectangle before Bounds is widened; the other way round, each
        // applied drag would enlarge the element.
        TrackRect = Bounds;
        Bounds = outlineOf(Bounds);
        return;
    }
    // A child that is not being tracked has neither outline nor handles of its own.
    if (IsChild)
        return;
    OutlineRect = outlineOf(Bounds);
    // Handles are 8 x 8 pixels whatever the zoom.
    QSize hs(8, 8);
    if (window)
        hs = DeviceToLogicalSize(window->mapping(), 8, 8);
    const int hx = hs.width(), hy = hs.height();
    // The handles lie outside the outline. For an outline of (100, 100, 300, 200) and 8-unit
    // handles, the top left one is (92, 92, 100, 100); w is 208, which puts the top right one at
    // 300 to 308, and half of it, 104, centres the top one on 200.
    const int w = OutlineRect.width() + hx;
    const int h = OutlineRect.height() + hy;
    auto& hd = Handles;
    hd[HandleTopLeft] = {OutlineRect.left - hx, OutlineRect.top - hy, OutlineRect.left,
                         OutlineRect.top};
    hd[HandleTopRight] = hd[HandleTopLeft].translated(w, 0);
    hd[HandleBottomRight] = hd[HandleTopRight].translated(0, h);
    hd[HandleBottomLeft] = hd[HandleBottomRight].translated(-w, 0);
    hd[HandleTop] = hd[HandleTopLeft].translated(w / 2, 0);
    hd[HandleRight] = hd[HandleTopRight].translated(0, h / 2);
    hd[HandleBottom] = hd[HandleBottomRight].translated(-(w / 2), 0);
    hd[HandleLeft] = hd[HandleBottomLeft].translated(0, -(h / 2));
    // Widened after all of them are placed, as the positions are derived from one another. Bounds
    // is taken from the widened handles, in the example above (92, 92, 309, 209), so that
    // invalidating it covers them fully.
    for (platform::Rect& r : hd) {
        r.right += 1;
        r.bottom += 1;
    }
    Bounds = {hd[HandleTopLeft].left, hd[HandleTopLeft].top, hd[HandleBottomRight].right,
              hd[HandleBottomRight].bottom};
}

void CElement::Invalidate(LabelWindow* window, bool erase) const
{
    // No window is a normal case: geometry can be updated with nothing on screen to refresh.
    if (!window)
        return;
    window->invalidateRect(LogicalRectToDevice(window->mapping(), Bounds.left, Bounds.top,
                                               Bounds.right, Bounds.bottom),
                           erase);
}

void CElement::RedrawIn(LabelWindow* window)
{
    if (!window)
        return;
    // The first call covers the area as last drawn, the second the area after recomputing; leaving
    // out either could leave remains or an undrawn strip.
    Invalidate(window, true);
    UpdateBounds(window);
    Invalidate(window, false);
}

int CElement::HitTestHandle(int x, int y) const
{
    if (!(State & StateSelected))
        return HandleNone;
    // Handle codes are the indices 0 to 7 of Handles. Where handles overlap on a small element,
    // the lowest usable code wins.
    for (int i = 0; i < 8; ++i)
        if (CanUseHandle(i) && Handles[i].contains(QPoint(x, y)))
            return i;
    return HandleNone;
}

bool CElement::IntersectsClip(const QPainter& dc, const platform::Rect& clip) const
{
    // Printing ignores the clip rectangle, so the element is output wherever it lies.
    return IsPrinterDC(dc) || clip.intersects(Bounds);
}

bool CElement::IsDragOutline(const QPainter& dc) const
{
    return !IsPrinterDC(dc) && (State & StateTracking) && !(State & StateApplied);
}

void CElement::DrawTracker(QPainter& dc) const
{
    if (IsPrinterDC(dc) || IsChild)
        return;
    // During data entry there are no handles or trackers, only the outline of a highlighted
    // element. The return comes before dc.save, so saves and restores stay paired.
    if (State & StateDataEntry) {
        if (State & StateHighlight)
            DrawVariableOutline(dc);
        return;
    }
    dc.save();
    if (State & StateTracking) {
        // Width 0 and the cosmetic flag keep the line one device pixel wide at any zoom.
        QPen dotted(toQColor(kTrackerGrey), 0, Qt::DotLine);
        dotted.setCosmetic(true);
        dc.setPen(dotted);
        dc.setBrush(Qt::NoBrush);
        drawWindowsRect(dc, TrackRect);
    } else if (!(State & StateSelected)) {
        if (DataSource != SourceFixed)
            DrawVariableOutline(dc);
    } else {
        QPen pen;
        QBrush brush;
        // Grey handles mark the primary element of a selection, white ones the others.
        const COLORREF fill = (State & StatePrimary) ? kTrackerGrey : RGB(255, 255, 255);
        if (CreateCheckedPen(pen, 1, kTrackerGrey) && CreateCheckedBrush(brush, fill)) {
            pen.setCosmetic(true);
            dc.setPen(pen);
            dc.setBrush(brush);
            for (int i = 0; i < 8; ++i)
                if (CanUseHandle(i))
                    drawWindowsRect(dc, Handles[i]);
            // The handle brush has to go first, or the outline rectangle would be filled and hide
            // the element.
            dc.setBrush(Qt::NoBrush);
            drawWindowsRect(dc, OutlineRect);
        }
    }
    dc.restore();
}

void CElement::DrawVariableOutline(QPainter& dc) const
{
    // Saves the painter itself, since the data-entry branch of DrawTracker calls it without having
    // done so.
    dc.save();
    QPen pen(toQColor(services::preferences().VariableOutlineColour()), 0, Qt::DotLine);
    pen.setCosmetic(true);
    dc.setPen(pen);
    dc.setBrush(Qt::NoBrush);
    drawWindowsRect(dc, OutlineRect);
    dc.restore();
}

void CElement::SetHighlight(bool on)
{
    if (on)
        State |= StateHighlight;
    else
        State &= ~StateHighlight;
    // The change shows only while StateDataEntry is set, as DrawTracker looks at the highlight
    // nowhere else.
    RedrawIn(theLabelWnd);
}

void CElement::MakeUniqueName(const CElementList& list)
{
    const QString type = GetTypeName();
    // A type name of "Text" with 3 as its first free number gives "Text3". The prompt is
    // overwritten with the same text, so a prompt set earlier is lost.
    Name = type + QString::number(list.FirstFreeNumber(type, this));
    Prompt = Name;
}

void CElement::MakeUniqueName()
{
    MakeUniqueName(theElementList);
}

void CElement::ScaleToStock(LabelWindow* window, int newWidth, int newHeight)
{
    const bool portrait = services::printer().Orientation() == 1;
    // In landscape the new stock's sides change places: 400 x 600 is 600 across and 400 down.
    // Against a current label of 300 x 400 the factors are 2 and 1, and the smaller one is used so
    // that the result fits both ways.
    const int newAcross = portrait ? newWidth : newHeight;
    const int newDown = portrait ? newHeight : newWidth;
    const int curAcross = services::paper().LabelWidth();
    const int curDown = services::paper().LabelHeight();
    // Without a current label extent there is nothing to scale from.
    if (curAcross <= 0 || curDown <= 0)
        return;
    ScaleBy(window, std::min(double(newAcross) / curAcross, double(newDown) / curDown));
    // ScaleBy leaves its selection and tracking bits set; they go here, before the final bounds
    // are computed.
    State &= ~(StateSelected | StatePrimary | StateTracking);
    UpdateBounds(window);
}

void CElement::ScaleBy(LabelWindow* window, double f)
{
    // Both bits are needed to reach the branch of UpdateBounds that fills TrackRect, whatever the
    // element's state was.
    State |= StateSelected | StateTracking;
    UpdateBounds(window);
    StartRect = TrackRect;
    const platform::Rect r = TrackRect;
    const int left = RoundCoord(r.left * f), top = RoundCoord(r.top * f);
    // The size is scaled by itself, not from the scaled right and bottom edges, so elements of
    // equal size stay equal wherever they stand.
    TrackRect = {left, top, left + RoundCoord(r.width() * f), top + RoundCoord(r.height() * f)};
    ApplyTracking(window);
}

bool CElement::IgnoresBatchData() const
{
    // At position 0 the element still takes its data; from 1 on it keeps what it has. Incrementing
    // numbers are exempt, as they have to go on changing from label to label.
    return StartDataOnly && services::printer().LabelPosition() >= 1 &&
           DataSource != SourceIncrementingNumber;
}

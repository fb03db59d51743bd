// The design view's tools: the tool modes, the insert commands, the mouse
// and key handlers, the live update of drags, the context menus and the
// Edit commands on the selection.
#include "designer/design_view.h"

#include "designer/clipboard.h"
#include "designer/cursors.h"
#include "app/command_ids.h"
#include "app/preferences.h"
#include "designer/ruler.h"
#include "model/data_node.h"
#include "model/element.h"
#include "model/element_list.h"
#include "model/helpers.h"
#include "model/log_font.h"
#include "model/undo.h"
#include "platform/messages.h"
#include "printing/printer.h"

#include <QAction>
#include <QMenu>
#include <QPainter>
#include <QPen>

namespace {

// Modes in which the view holds the mouse until the button comes up. Arc
// text is drawn with the mouse held too, so that a release over a ruler
// still ends it.
bool isCaptureMode(int mode)
{
    switch (mode) {
    case CDesignView::ModeLineDraw:
    case CDesignView::ModeBoxDraw:
    case CDesignView::ModeEllipseDraw:
    case CDesignView::ModeMove:
    case CDesignView::ModeResize:
    case CDesignView::ModeBand:
    case CDesignView::ModeTextBoxDraw:
    case CDesignView::ModeArcTextDraw:
    case CDesignView::ModeTableDraw:
        return true;
    default:
        return false;
    }
}

// Modes that draw a new element out with the mouse.
bool isDrawMode(int mode)
{
    switch (mode) {
    case CDesignView::ModeLineDraw:
    case CDesignView::ModeBoxDraw:
    case CDesignView::ModeEllipseDraw:
    case CDesignView::ModeTextBoxDraw:
    case CDesignView::ModeArcTextDraw:
    case CDesignView::ModeTableDraw:
        return true;
    default:
        return false;
    }
}

// Modes that hold an element waiting for the click that places it.
bool isPlaceMode(int mode)
{
    return mode == CDesignView::ModeTextPlace ||
           (mode >= CDesignView::ModePricePlace && mode <= CDesignView::ModeSymbolPlace);
}

// Entering these modes empties the selection.
bool clearsSelection(int mode)
{
    switch (mode) {
    case CDesignView::ModeLineArmed:
    case CDesignView::ModeBoxArmed:
    case CDesignView::ModeEllipseArmed:
    case CDesignView::ModeTextPlace:
    case CDesignView::ModeTextBoxArmed:
    case CDesignView::ModePricePlace:
    case CDesignView::ModePicturePlace:
    case CDesignView::ModeBarcodePlace:
    case CDesignView::ModeObjectPlace:
    case CDesignView::ModeSymbolPlace:
    case CDesignView::ModeArcTextArmed:
    case CDesignView::ModeTableArmed:
        return true;
    default:
        return false;
    }
}

// The element class a tool creates: the one row of the element-kind table
// with the command; none for the barcode tool, whose class follows the
// symbology chosen.
QByteArray toolClass(int id)
{
    const QList<const element_kinds::Kind*> rows = element_kinds::OfCommand(id);
    return rows.size() == 1 ? QByteArray(rows.front()->className) : QByteArray();
}

// The armed mode of a tool, and the two modes its check mark stands for.
const element_kinds::Tool* toolModes(int id)
{
    return element_kinds::ToolOf(id);
}

// The texts of the context menus' commands.
QString menuText(int id)
{
    switch (id) {
    case CDesignView::IdEditDelete:
        return QStringLiteral("De&lete");
    case CDesignView::IdEditRotate:
        return QStringLiteral("&Rotate");
    case CDesignView::IdEditDuplicate:
        return QStringLiteral("D&uplicate");
    case CDesignView::IdBringToFront:
        return QStringLiteral("&Bring to Front");
    case CDesignView::IdSendToBack:
        return QStringLiteral("Send to Bac&k");
    case CDesignView::IdElementProperties:
        return QStringLiteral("Properties...");
    case CDesignView::IdChangeSymbology:
        return QStringLiteral("Symbology...");
    case CDesignView::IdFileSave:
        return QStringLiteral("&Save");
    case CDesignView::IdFileSaveAs:
        return QStringLiteral("Save &As...");
    case CDesignView::IdFilePrint:
        return QStringLiteral("&Print...");
    case CDesignView::IdLabelProperties:
        return QStringLiteral("Proper&ties...");
    default:
        return {};
    }
}

bool creatable(const QByteArray& className)
{
    return !className.isEmpty() && ElementFactory::creatable(className);
}

} // namespace

CDesignView::ToolServices& CDesignView::Services()
{
    static ToolServices services;
    return services;
}

QPoint CDesignView::toLogical(QPoint devicePoint) const
{
    return DeviceToLogical(mapping(), devicePoint.x(), devicePoint.y());
}

bool CDesignView::reportChange(bool changed)
{
    if (changed)
        emit modified();
    return changed;
}

void CDesignView::ShowPropertyView(CElement* element)
{
    emit primaryChanged(element);
}

void CDesignView::UpdateGeometry()
{
    emit geometryChanged();
}

// ---- the element being created ----------------------------------------------

CElement* CDesignView::NewElement() const
{
    if (!m_pNewElement)
        return nullptr;
    CElement* e = theElementList.FindById(m_newElementId);
    return e == m_pNewElement ? e : nullptr;
}

CElement* CDesignView::CreateToolElement(const QByteArray& className)
{
    if (!creatable(className))
        return nullptr;
    CElement* e = theElementList.CreateElement(className);
    if (!e)
        return nullptr;
    m_pNewElement = e;
    m_newElementId = e->Id();
    return e;
}

void CDesignView::DeleteNewElement()
{
    if (CElement* e = NewElement()) {
        e->Invalidate(this, true);
        theElementList.DeleteElement(e);
    }
    m_pNewElement = nullptr;
    m_newElementId = 0;
}

// ---- tool modes ---------------------------------------------------------------

void CDesignView::LeaveMode()
{
    const int mode = m_nToolMode;
    // Modes are left once: whatever follows finds the select tool.
    m_nToolMode = ModeSelect;
    if (isCaptureMode(mode))
        m_bCapture = false;
    switch (mode) {
    case ModeMove:
        m_trackTimer.stop();
        if (m_selection.IsDragging())
            reportChange(m_selection.EndMove(this));
        break;
    case ModeResize:
        m_trackTimer.stop();
        if (m_selection.IsDragging())
            reportChange(m_selection.EndResize(this));
        break;
    case ModeBand:
        viewport()->update(LogicalRectToDevice(mapping(), m_rcBand.left, m_rcBand.top,
                                               m_rcBand.right, m_rcBand.bottom));
        m_rcBand = {};
        break;
    default:
        break;
    }
    if (isDrawMode(mode) && NewElement()) {
        // Left before the button came up: the element ends as it was drawn.
        CElement* e = NewElement();
        m_pNewElement = nullptr;
        m_newElementId = 0;
        if (e->Bounds.isEmpty()) {
            e->Invalidate(this, true);
            theElementList.DeleteElement(e);
        } else {
            e->EndCreate(this, 0);
            reportChange(true);
            m_selection.Select(this, e);
            theUndoCtrl.Record(UndoAdded, e);
        }
    }
    if (isPlaceMode(mode)) {
        // An element never placed has no extent and goes.
        CElement* e = NewElement();
        if (e && e->Bounds.isEmpty())
            DeleteNewElement();
        m_pNewElement = nullptr;
        m_newElementId = 0;
    }
}

void CDesignView::SetToolMode(int mode, const QCursor& cursor)
{
    LeaveMode();
    if (clearsSelection(mode))
        m_selection.Clear(this);
    if (isCaptureMode(mode))
        m_bCapture = true;
    m_nToolMode = mode;
    m_hCursor = cursor;
    viewport()->setCursor(m_hCursor);
}

void CDesignView::OnSelectTool()
{
    SetToolMode(ModeSelect, Qt::ArrowCursor);
}

void CDesignView::OnMagnifier()
{
    if (m_nToolMode == ModeMagnifier)
        SetToolMode(ModeSelect, Qt::ArrowCursor);
    else
        SetToolMode(ModeMagnifier, MagnifierCursor());
}

// ---- insert commands ----------------------------------------------------------

bool CDesignView::OnInsert(int id)
{
    ToolServices& services = Services();
    const QByteArray cls = toolClass(id);
    auto reset = [this] {
        SetToolMode(ModeSelect, Qt::ArrowCursor);
        m_selection.Clear(this);
    };
    switch (id) {
    case IdInsertLine:
    case IdInsertBox:
    case IdInsertEllipse:
    case IdInsertArcText:
    case IdInsertTable:
        if (!creatable(cls))
            return false;
        reset();
        SetToolMode(toolModes(id)->armed, Qt::CrossCursor);
        return true;
    case IdInsertTextBox:
        if (!creatable(cls) || !services.StartTextBox)
            return false;
        reset();
        SetToolMode(ModeTextBoxArmed, Qt::CrossCursor);
        return true;
    case IdInsertText:
    case IdInsertPrice:
        if (!creatable(cls))
            return false;
        reset();
        if (!CreateToolElement(cls))
            return false;
        SetToolMode(toolModes(id)->armed, Qt::CrossCursor);
        return true;
    case IdInsertPicture: {
        if (!creatable(cls) || !services.ChoosePictureFile || !services.LoadPicture)
            return false;
        reset();
        const QString path = services.ChoosePictureFile(this);
        if (path.isEmpty())
            return false;
        CElement* e = CreateToolElement(cls);
        if (!e)
            return false;
        if (!services.LoadPicture(*e, path)) {
            DeleteNewElement();
            return false;
        }
        SetToolMode(ModePicturePlace, Qt::CrossCursor);
        return true;
    }
    case IdInsertSymbol: {
        if (!creatable(cls) || !services.SelectSymbol)
            return false;
        // The dialog first: Cancel changes nothing.
        QString character;
        LOGFONT font;
        if (!services.SelectSymbol(this, character, font))
            return false;
        reset();
        CElement* e = CreateToolElement(cls);
        if (!e)
            return false;
        e->SetSampleData(this, character);
        e->SetFont(this, CLogFont(font));
        SetToolMode(ModeSymbolPlace, Qt::CrossCursor);
        return true;
    }
    case IdInsertObject: {
        if (!creatable(cls) || !services.RunInsertObjectDialog || !services.CreateObjectFromDialog)
            return false;
        // The selection stays until the object exists.
        SetToolMode(ModeSelect, Qt::ArrowCursor);
        if (!services.RunInsertObjectDialog(this))
            return false;
        CElement* e = CreateToolElement(cls);
        if (!e)
            return false;
        if (!services.CreateObjectFromDialog(*e)) {
            DeleteNewElement();
            return false;
        }
        SetToolMode(ModeObjectPlace, Qt::CrossCursor);
        return true;
    }
    case IdInsertBarcode:
        return OnInsertBarcode();
    default:
        return false;
    }
}

bool CDesignView::OnInsertBarcode()
{
    ToolServices& services = Services();
    int symbology = thePreferences.BarcodePreferences.Type;
    bool native = thePreferences.GeneralPreferences.NativePrint != 0;
    // Without the type dialog only a fixed preference can be inserted.
    if (symbology == -1 && !services.SelectBarcodeType)
        return false;
    if (symbology != -1 && !creatable(SymbologyClassName(symbology)))
        return false;
    SetToolMode(ModeSelect, Qt::ArrowCursor);
    m_selection.Clear(this);
    if (symbology == -1 && !services.SelectBarcodeType(this, symbology, native))
        return false;
    // Codes without a class (1 and 13), and classes not in this program,
    // create nothing.
    const QByteArray cls = SymbologyClassName(symbology);
    if (!creatable(cls))
        return false;
    CElement* e = CreateToolElement(cls);
    if (!e)
        return false;
    int ai = -1;
    if (symbology == 31) {
        int type = 0;
        if (!services.SelectDataBarType || !services.SelectDataBarType(this, *e, type)) {
            DeleteNewElement();
            return false;
        }
        // Every DataBar but Expanded holds application identifier 01 alone.
        if (type != 6)
            ai = 1;
    }
    if (symbology == 28 || symbology == 30 || symbology == 31) {
        if (!services.NewGS1Source || !services.NewGS1Source(this, *e, ai)) {
            DeleteNewElement();
            return false;
        }
        e->SetDataSource(SourceGS1Data, e->Name);
        theDataNodeMap.UpdateElement(e, e->Name);
    }
    e->NativePrint = native && thePrinter.IsNativeSymbology(symbology) ? PrintNative : 0;
    SetToolMode(ModeBarcodePlace, Qt::CrossCursor);
    return true;
}

// ---- mouse ----------------------------------------------------------------------

void CDesignView::OnLButtonDown(Qt::KeyboardModifiers modifiers, QPoint point)
{
    const QPoint p = toLogical(point);
    switch (m_nToolMode) {
    case ModeMagnifier:
        ZoomIn(p);
        return;
    case ModeLineArmed:
    case ModeBoxArmed:
    case ModeEllipseArmed:
    case ModeArcTextArmed:
    case ModeTableArmed: {
        static const QByteArray classes[] = {"CLine", "CBox", "CEllipse", "CArcText", "CTable"};
        const int index = m_nToolMode == ModeArcTextArmed ? 3
                          : m_nToolMode == ModeTableArmed ? 4
                                                          : (m_nToolMode - ModeLineArmed) / 2;
        CElement* e = CreateToolElement(classes[index]);
        if (!e)
            return;
        e->PlaceAt(this, p.x(), p.y());
        SetToolMode(m_nToolMode + 1, Qt::CrossCursor);
        return;
    }
    case ModeTextBoxArmed: {
        if (!Services().StartTextBox)
            return;
        CElement* e = CreateToolElement("CText");
        if (!e)
            return;
        Services().StartTextBox(*e, this, p);
        SetToolMode(ModeTextBoxDraw, Qt::CrossCursor);
        return;
    }
    case ModeTextPlace:
    case ModePricePlace:
    case ModePicturePlace:
    case ModeBarcodePlace:
    case ModeObjectPlace:
    case ModeSymbolPlace: {
        CElement* e = NewElement();
        const quint64 id = m_newElementId;
        if (e)
            e->PlaceAt(this, p.x(), p.y());
        // Leaving the mode deletes an element placing left without extent.
        SetToolMode(ModeSelect, Qt::ArrowCursor);
        CElement* placed = e ? theElementList.FindById(id) : nullptr;
        if (!placed)
            return;
        reportChange(true);
        m_selection.Select(this, placed);
        theUndoCtrl.Record(UndoAdded, placed);
        return;
    }
    default:
        break;
    }

    // The select tool: a handle, an element or the selection, a guide, or a
    // rubber band on empty label.
    const int handle = m_selection.HitTestHandle(this, p, true);
    if (handle >= 0) {
        SetToolMode(ModeResize, HandleCursor(handle));
        m_selection.BeginResize(this, p, handle);
        return;
    }
    if (m_selection.SelectAt(this, p, modifiers & Qt::ControlModifier) ||
        m_selection.GetBounds(nullptr).contains(p)) {
        SetToolMode(ModeMove, Qt::SizeAllCursor);
        m_selection.BeginMove(this, p);
        return;
    }
    m_selection.Clear(this);
    const int kind = theGuideCtrl.PickGuide(this, p.x(), p.y());
    if (kind >= 0) {
        SetToolMode(ModeGuideDrag, kind == GuideHorizontal ? Qt::SizeVerCursor : Qt::SizeHorCursor);
        return;
    }
    m_ptBandAnchor = p;
    m_rcBand = platform::Rect(p.x(), p.y(), p.x() + 1, p.y() + 1);
    SetToolMode(ModeBand, Qt::CrossCursor);
}

void CDesignView::OnMouseMove(Qt::KeyboardModifiers modifiers, QPoint point)
{
    QPoint p = toLogical(point);
    const bool constrain = modifiers & Qt::ShiftModifier;
    switch (m_nToolMode) {
    case ModeSelect: {
        // Only the cursor changes while hovering.
        const int handle = m_selection.HitTestHandle(this, p, false);
        if (handle >= 0) {
            m_hCursor = HandleCursor(handle);
        } else if (m_selection.ContainsPoint(p) || (!theElementList.ElementAtPoint(p.x(), p.y()) &&
                                                    m_selection.BoundsContainPoint(p))) {
            m_hCursor = QCursor(Qt::SizeAllCursor);
        } else {
            const int kind = theGuideCtrl.GuideAt(this, p.x(), p.y());
            m_hCursor = kind == GuideHorizontal ? QCursor(Qt::SizeVerCursor)
                        : kind == GuideVertical ? QCursor(Qt::SizeHorCursor)
                                                : QCursor(Qt::ArrowCursor);
        }
        break;
    }
    case ModeLineDraw:
    case ModeBoxDraw:
    case ModeEllipseDraw:
    case ModeTextBoxDraw:
    case ModeArcTextDraw:
    case ModeTableDraw:
        if (CElement* e = NewElement())
            e->TrackCreate(this, p.x(), p.y(), constrain);
        break;
    case ModeMove:
        m_trackTimer.stop();
        p = m_selection.TrackMove(this, p);
        m_trackTimer.start();
        break;
    case ModeResize:
        m_trackTimer.stop();
        p = m_selection.TrackResize(this, p, constrain);
        m_trackTimer.start();
        break;
    case ModeBand: {
        const QTransform m = mapping();
        viewport()->update(
            LogicalRectToDevice(m, m_rcBand.left, m_rcBand.top, m_rcBand.right, m_rcBand.bottom));
        platform::Rect r =
            platform::Rect(m_ptBandAnchor.x(), m_ptBandAnchor.y(), p.x() + 1, p.y() + 1)
                .normalized();
        r.right += 1;
        r.bottom += 1;
        m_rcBand = r;
        viewport()->update(LogicalRectToDevice(m, r.left, r.top, r.right, r.bottom));
        break;
    }
    case ModeGuideDrag:
        theGuideCtrl.MoveGuide(this, p.x(), p.y());
        break;
    default:
        break;
    }
    viewport()->setCursor(m_hCursor);
    emit positionChanged(p.x(), p.y());
    for (int type : {RulerTop, RulerLeft})
        if (CRuler* r = RulerWidget(type))
            r->TrackMouse(p.x(), p.y());
}

void CDesignView::OnLButtonUp(Qt::KeyboardModifiers, QPoint)
{
    switch (m_nToolMode) {
    case ModeLineDraw:
    case ModeBoxDraw:
    case ModeEllipseDraw:
    case ModeTextBoxDraw:
    case ModeArcTextDraw:
    case ModeTableDraw:
        // Leaving the mode ends the creation: an element without extent
        // (a click without a drag) goes, with nothing to undo.
        break;
    case ModeMove:
        m_trackTimer.stop();
        reportChange(m_selection.EndMove(this));
        break;
    case ModeResize:
        m_trackTimer.stop();
        reportChange(m_selection.EndResize(this));
        break;
    case ModeBand:
        m_selection.SelectInRect(this, m_rcBand);
        break;
    case ModeGuideDrag:
        theGuideCtrl.EndGuideDrag(this);
        break;
    default:
        return; // the mode stays
    }
    SetToolMode(ModeSelect, Qt::ArrowCursor);
}

void CDesignView::OnLButtonDblClk(Qt::KeyboardModifiers modifiers, QPoint point)
{
    if (m_nToolMode != ModeSelect || !Services().TableCellDoubleClick)
        return;
    m_selection.ValidatePrimary(this);
    CElement* primary = m_selection.GetPrimary();
    if (primary && primary->GetType() == TypeTable)
        Services().TableCellDoubleClick(*primary, this, modifiers, toLogical(point));
}

void CDesignView::OnRButtonDown(Qt::KeyboardModifiers, QPoint point)
{
    const QPoint p = toLogical(point);
    if (m_nToolMode == ModeSelect) {
        // The label's menu where no element has one.
        if (!m_selection.ContextMenu(this, p))
            ShowContextMenu(202, point);
    } else if (m_nToolMode == ModeMagnifier) {
        ZoomOut(p);
    }
}

bool CDesignView::OnKeyDown(int key, Qt::KeyboardModifiers modifiers)
{
    if (m_nToolMode != ModeSelect)
        return false;
    const int step = (modifiers & Qt::ShiftModifier) ? 10 : 1;
    int dx = 0, dy = 0;
    switch (key) {
    case Qt::Key_Left:
        dx = -step;
        break;
    case Qt::Key_Right:
        dx = step;
        break;
    case Qt::Key_Up:
        dy = -step;
        break;
    case Qt::Key_Down:
        dy = step;
        break;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        m_selection.SelectNext(this, key == Qt::Key_Backtab || (modifiers & Qt::ShiftModifier),
                               modifiers & Qt::ControlModifier);
        return true;
    case Qt::Key_Delete:
        if (reportChange(m_selection.Delete(this)))
            viewport()->update();
        return true;
    default:
        return false;
    }
    // Arrows: nothing selected, nothing changes.
    if (reportChange(m_selection.Nudge(this, dx, dy)))
        UpdateGeometry();
    return true;
}

void CDesignView::OnTimer(int id)
{
    if (id != kTrackTimerId)
        return;
    m_trackTimer.stop();
    if (m_nToolMode == ModeMove || m_nToolMode == ModeResize)
        m_selection.UpdateTracking(this);
}

// ---- guides from the rulers ---------------------------------------------------

bool CDesignView::BeginGuideFromRuler(int kind)
{
    if (m_nToolMode != ModeSelect || !theGuideCtrl.BeginGuide(this, kind))
        return false;
    SetToolMode(ModeGuideDrag, kind == GuideHorizontal ? Qt::SizeVerCursor : Qt::SizeHorCursor);
    return true;
}

bool CDesignView::EndGuideFromRuler(int kind)
{
    if (!theGuideCtrl.RemoveCurrentGuide(this, kind))
        return false;
    SetToolMode(ModeSelect, Qt::ArrowCursor);
    return true;
}

// ---- drawing --------------------------------------------------------------------

void CDesignView::DrawOverlay(QPainter& dc)
{
    m_selection.DrawFrame(dc);
    if (m_nToolMode == ModeBand && !m_rcBand.isEmpty()) {
        dc.save();
        QPen pen(QColor(128, 128, 128), 0, Qt::DotLine);
        pen.setCosmetic(true);
        dc.setPen(pen);
        dc.setBrush(Qt::NoBrush);
        dc.drawRect(QRectF(m_rcBand.left, m_rcBand.top, m_rcBand.width(), m_rcBand.height()));
        dc.restore();
    }
}

// ---- context menus --------------------------------------------------------------

QList<int> CDesignView::ContextMenuCommands(int menuId)
{
    const QList<int> element = {IdEditDelete,   IdEditRotate, IdEditDuplicate,
                                IdBringToFront, IdSendToBack, IdElementProperties};
    switch (menuId) {
    case 121: // lines, boxes, ellipses, pictures, prices, symbols, arc text
    case 128: // text
        return element;
    case 189: // barcodes
        return QList<int>{IdChangeSymbology} + element;
    case 202: // the label
        return {IdFileSave, IdFileSaveAs, IdFilePrint, IdLabelProperties};
    default:
        return {};
    }
}

bool CDesignView::ShowContextMenu(int menuId, QPoint devicePoint)
{
    const QList<int> commands = ContextMenuCommands(menuId);
    if (commands.isEmpty())
        return false;
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("ContextMenu%1").arg(menuId));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (int id : commands) {
        QAction* action = menu->addAction(menuText(id));
        action->setData(id);
        const CommandState state = GetCommandState(id);
        if (state.handled)
            action->setEnabled(state.enabled);
    }
    connect(menu, &QMenu::triggered, this, [this](QAction* action) {
        const int id = action->data().toInt();
        if (!OnCommand(id))
            emit commandSent(id);
    });
    emit contextMenuShown(menuId);
    menu->popup(viewport()->mapToGlobal(devicePoint));
    return true;
}

// ---- commands -------------------------------------------------------------------

bool CDesignView::OnToolCommand(int id)
{
    switch (id) {
    case IdSelectTool:
        OnSelectTool();
        return true;
    case IdMagnifier:
        OnMagnifier();
        return true;
    case IdInsertLine:
    case IdInsertBox:
    case IdInsertEllipse:
    case IdInsertText:
    case IdInsertPrice:
    case IdInsertPicture:
    case IdInsertBarcode:
    case IdInsertObject:
    case IdInsertTextBox:
    case IdInsertSymbol:
    case IdInsertTable:
    case IdInsertArcText:
        OnInsert(id);
        return true;
    case ::IdEditUndo:
    case ::IdEditRedo:
        // The selection goes first, so the property pane lets go of its
        // element before undo swaps it for its saved copy.
        m_selection.Clear(this);
        if (reportChange(id == ::IdEditUndo ? theUndoCtrl.Undo(this) : theUndoCtrl.Redo(this)))
            viewport()->update();
        return true;
    case IdEditDelete:
        if (reportChange(m_selection.Delete(this)))
            viewport()->update();
        return true;
    case IdEditCut:
        if (reportChange(m_selection.Cut(this)))
            viewport()->update();
        return true;
    case IdEditCopy:
        m_selection.Copy(this);
        return true;
    case IdEditPaste:
        if (reportChange(m_selection.Paste(this)))
            viewport()->update();
        return true;
    case IdEditDuplicate:
        reportChange(m_selection.Duplicate(this));
        return true;
    case IdEditRotate:
        reportChange(m_selection.Rotate(this));
        return true;
    case IdBringToFront:
        reportChange(m_selection.BringToFront(this));
        return true;
    case IdSendToBack:
        reportChange(m_selection.SendToBack(this));
        return true;
    case IdSameTypeface:
        reportChange(m_selection.MatchTypeface(this));
        return true;
    case IdSameThickness:
        reportChange(m_selection.MatchThickness(this));
        return true;
    case IdSameColour:
        reportChange(m_selection.MatchColours(this));
        return true;
    case IdElementProperties:
        platform::ShowMessage(63217, platform::MB_OK | platform::MB_ICONINFORMATION);
        return true;
    default:
        return false;
    }
}

CDesignView::CommandState CDesignView::GetToolCommandState(int id) const
{
    CommandState s;
    s.handled = true;
    const int count = m_selection.GetCount();
    const ToolServices& services = Services();
    switch (id) {
    case IdSelectTool:
        s.checked = m_nToolMode == ModeSelect && !theElementList.IsEmpty();
        break;
    case IdMagnifier:
        s.checked = m_nToolMode == ModeMagnifier;
        break;
    case IdInsertLine:
    case IdInsertBox:
    case IdInsertEllipse:
    case IdInsertText:
    case IdInsertPrice:
    case IdInsertArcText:
    case IdInsertTable:
    case IdInsertTextBox:
    case IdInsertPicture:
    case IdInsertSymbol:
    case IdInsertObject:
    case IdInsertBarcode: {
        const element_kinds::Tool* t = toolModes(id);
        s.checked = t && (m_nToolMode == t->armed || m_nToolMode == t->draw);
        if (id == IdInsertBarcode) {
            const int type = thePreferences.BarcodePreferences.Type;
            s.enabled =
                type == -1 ? bool(services.SelectBarcodeType) : creatable(SymbologyClassName(type));
        } else {
            s.enabled = creatable(toolClass(id));
            if (id == IdInsertTextBox)
                s.enabled = s.enabled && services.StartTextBox;
            else if (id == IdInsertPicture)
                s.enabled = s.enabled && services.ChoosePictureFile && services.LoadPicture;
            else if (id == IdInsertSymbol)
                s.enabled = s.enabled && services.SelectSymbol;
            else if (id == IdInsertObject)
                s.enabled =
                    s.enabled && services.RunInsertObjectDialog && services.CreateObjectFromDialog;
        }
        break;
    }
    case IdEditDelete:
    case IdElementProperties:
    case IdEditDuplicate:
    case IdBringToFront:
    case IdSendToBack:
    case IdEditCopy:
    case IdEditCut:
        s.enabled = count > 0;
        break;
    case IdEditRotate: {
        const CElement* primary = m_selection.GetPrimary();
        // The primary is looked at only while it is an element of the label.
        const bool object =
            primary && theElementList.Contains(primary) && primary->GetType() == TypeOleObject;
        s.enabled = count > 0 && !object;
        break;
    }
    case ::IdEditUndo:
        s.enabled = theUndoCtrl.CanUndo();
        break;
    case ::IdEditRedo:
        s.enabled = theUndoCtrl.CanRedo();
        break;
    case IdEditPaste:
        s.enabled =
            ElementClipboard::HasElements() || (ElementClipboard::HasText() && creatable("CText"));
        break;
    case IdSameTypeface:
    case IdSameThickness:
    case IdSameColour:
        s.enabled = count > 1;
        break;
    default:
        s.handled = false;
        break;
    }
    return s;
}

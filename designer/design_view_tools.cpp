// The design view's tools: the tool modes, the insert commands, the mouse
// and key handlers, the live update of drags, the context menus and the
// Edit commands on the selection.
#include "designer/design_view.h"

#include "app/preferences.h"
#include "designer/clipboard.h"
#include "designer/cursors.h"
#include "designer/ruler.h"
#include "document/open_label.h"
#include "model/data_node.h"
#include "model/element.h"
#include "model/element_kinds.h"
#include "model/element_list.h"
#include "model/helpers.h"
#include "model/log_font.h"
#include "model/ole_object.h"
#include "model/undo.h"
#include "platform/message_ids.h"
#include "platform/messages.h"
#include "printing/printer.h"
#include "variables/entry_list_dlg.h"

#include <QAction>
#include <QMenu>
#include <QPainter>
#include <QPen>
#include <QShortcut>

#include <utility>

namespace {

using element_kinds::Tool;

// The armed (or place) modes of the insert tools, as they have always been
// numbered; the draw mode of a tool that draws is the one after.
constexpr std::pair<int, int> kNumberedModes[] = {
    {IdInsertLine, CDesignView::ModeLineArmed},
    {IdInsertBox, CDesignView::ModeBoxArmed},
    {IdInsertEllipse, CDesignView::ModeEllipseArmed},
    {IdInsertText, CDesignView::ModeTextPlace},
    {IdInsertTextBox, CDesignView::ModeTextBoxArmed},
    {IdInsertPrice, CDesignView::ModePricePlace},
    {IdInsertPicture, CDesignView::ModePicturePlace},
    {IdInsertBarcode, CDesignView::ModeBarcodePlace},
    {IdInsertObject, CDesignView::ModeObjectPlace},
    {IdInsertSymbol, CDesignView::ModeSymbolPlace},
    {IdInsertArcText, CDesignView::ModeArcTextArmed},
    {IdInsertTable, CDesignView::ModeTableArmed},
};

// An insert tool of the element-kind table with its modes, and the element
// class it creates: the one row with the command; none for the barcode
// tool, whose class follows the symbology chosen.
struct InsertTool
{
    const Tool* tool;
    QByteArray className;
    int armed;
    int draw;
};

bool drawsOut(const Tool& tool)
{
    return tool.placement == element_kinds::Draw || tool.placement == element_kinds::TextBox;
}

const QList<InsertTool>& insertTools()
{
    static const QList<InsertTool> tools = [] {
        QList<InsertTool> out;
        // A tool without a numbered mode takes the next free pair.
        int next = CDesignView::ModeGuideDrag + 1;
        for (const Tool* t : element_kinds::Tools()) {
            int armed = -1;
            for (const auto& [command, mode] : kNumberedModes)
                if (command == t->command)
                    armed = mode;
            if (armed < 0) {
                armed = next;
                next += 2;
            }
            const QList<const element_kinds::Kind*> rows = element_kinds::OfCommand(t->command);
            out.append({t, rows.size() == 1 ? QByteArray(rows.front()->className) : QByteArray(),
                        armed, drawsOut(*t) ? armed + 1 : armed});
        }
        return out;
    }();
    return tools;
}

const InsertTool* toolOfCommand(int id)
{
    for (const InsertTool& t : insertTools())
        if (t.tool->command == id)
            return &t;
    return nullptr;
}

// The tool armed in a mode (or placing its element in it).
const InsertTool* toolArmedIn(int mode)
{
    for (const InsertTool& t : insertTools())
        if (t.armed == mode)
            return &t;
    return nullptr;
}

// Modes that draw a new element out with the mouse.
bool isDrawMode(int mode)
{
    for (const InsertTool& t : insertTools())
        if (drawsOut(*t.tool) && t.draw == mode)
            return true;
    return false;
}

// Modes in which the view holds the mouse until the button comes up: the
// drawing modes (arc text too, so that a release over a ruler still ends
// it) and the drags.
bool isCaptureMode(int mode)
{
    return isDrawMode(mode) || mode == CDesignView::ModeMove || mode == CDesignView::ModeResize ||
           mode == CDesignView::ModeBand;
}

// Modes that hold an element waiting for the click that places it.
bool isPlaceMode(int mode)
{
    const InsertTool* t = toolArmedIn(mode);
    return t && t->tool->placement == element_kinds::Place;
}

// Entering the mode an insert tool arms empties the selection.
bool clearsSelection(int mode)
{
    return toolArmedIn(mode) != nullptr;
}

QByteArray toolClass(int id)
{
    const InsertTool* t = toolOfCommand(id);
    return t ? t->className : QByteArray();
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
    m_escapeKey->setEnabled(false);
    if (isCaptureMode(mode))
        m_bCapture = false;
    switch (mode) {
    case ModeMove:
    case ModeResize:
        m_trackTimer.stop();
        if (m_selection.IsDragging())
            reportChange(mode == ModeMove ? m_selection.EndMove(this)
                                          : m_selection.EndResize(this));
        break;
    case ModeBand:
        viewport()->update(LogicalRectToDevice(mapping(), m_rcBand.left, m_rcBand.top,
                                               m_rcBand.right, m_rcBand.bottom));
        m_rcBand = {};
        break;
    case ModeGuideDrag:
        // A guide still following the pointer stays where it is; left
        // current, it would refuse every guide drawn out of a ruler.
        theGuideCtrl.EndGuideDrag(this);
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
            theUndoCtrl.Record(UndoAdded, e);
            m_selection.Select(this, e);
        }
    }
    if (isPlaceMode(mode)) {
        // An element still waiting was never placed and goes, whatever
        // extent its dialog gave it (a symbol has one before it is placed).
        DeleteNewElement();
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
    m_escapeKey->setEnabled(toolArmedIn(mode) != nullptr);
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
    const InsertTool* tool = toolOfCommand(id);
    if (!tool)
        return false;
    const QByteArray& cls = tool->className;
    auto reset = [this] {
        SetToolMode(ModeSelect, Qt::ArrowCursor);
        m_selection.Clear(this);
    };
    // The tools whose element needs a dialog or service first.
    switch (id) {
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
        SetToolMode(tool->armed, Qt::CrossCursor);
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
        SetToolMode(tool->armed, Qt::CrossCursor);
        return true;
    }
    case IdInsertObject:
        // No program here makes embedded objects: say so and change nothing.
        platform::ShowMessage(msg::kEmbeddedObjectsNotHere,
                              platform::MB_OK | platform::MB_ICONINFORMATION);
        return false;
    case IdInsertBarcode:
        return OnInsertBarcode();
    default:
        break;
    }
    // The rest as their rows place them.
    switch (tool->tool->placement) {
    case element_kinds::Draw:
        if (!creatable(cls))
            return false;
        reset();
        SetToolMode(tool->armed, Qt::CrossCursor);
        return true;
    case element_kinds::TextBox:
        if (!creatable(cls) || !services.StartTextBox)
            return false;
        reset();
        SetToolMode(tool->armed, Qt::CrossCursor);
        return true;
    case element_kinds::Place:
        if (!creatable(cls))
            return false;
        reset();
        if (!CreateToolElement(cls))
            return false;
        SetToolMode(tool->armed, Qt::CrossCursor);
        return true;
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
        // The service fed the barcode from the variable's script name.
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
    if (m_nToolMode == ModeMagnifier) {
        ZoomIn(p);
        return;
    }
    const InsertTool* tool = toolArmedIn(m_nToolMode);
    switch (tool ? tool->tool->placement : element_kinds::NoPlacement) {
    case element_kinds::Draw: {
        CElement* e = CreateToolElement(tool->className);
        if (!e)
            return;
        e->PlaceAt(this, p.x(), p.y());
        SetToolMode(tool->draw, Qt::CrossCursor);
        return;
    }
    case element_kinds::TextBox: {
        if (!Services().StartTextBox)
            return;
        CElement* e = CreateToolElement(tool->className);
        if (!e)
            return;
        Services().StartTextBox(*e, this, p);
        SetToolMode(tool->draw, Qt::CrossCursor);
        return;
    }
    case element_kinds::Place: {
        CElement* e = NewElement();
        const quint64 id = m_newElementId;
        if (e) {
            e->PlaceAt(this, p.x(), p.y());
            // Placed with an extent, it is no longer waiting; leaving the
            // mode deletes an element placing left without one.
            if (!e->Bounds.isEmpty()) {
                m_pNewElement = nullptr;
                m_newElementId = 0;
            }
        }
        SetToolMode(ModeSelect, Qt::ArrowCursor);
        CElement* placed = e ? theElementList.FindById(id) : nullptr;
        if (!placed)
            return;
        reportChange(true);
        theUndoCtrl.Record(UndoAdded, placed);
        m_selection.Select(this, placed);
        emit elementPlaced(placed);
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
        // The drawing modes draw the new element out.
        if (CElement* e = isDrawMode(m_nToolMode) ? NewElement() : nullptr)
            e->TrackCreate(this, p.x(), p.y(), constrain);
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
    case ModeMove:
    case ModeResize:
        m_trackTimer.stop();
        reportChange(m_nToolMode == ModeMove ? m_selection.EndMove(this)
                                             : m_selection.EndResize(this));
        break;
    case ModeBand:
        m_selection.SelectInRect(this, m_rcBand);
        break;
    case ModeGuideDrag:
        theGuideCtrl.EndGuideDrag(this);
        break;
    default:
        // Leaving a drawing mode ends the creation: an element without
        // extent (a click without a drag) goes, with nothing to undo. Any
        // other mode stays.
        if (!isDrawMode(m_nToolMode))
            return;
        break;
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
    // Escape abandons an insert tool before its click, as the Select tool does.
    if (key == Qt::Key_Escape && toolArmedIn(m_nToolMode)) {
        OnSelectTool();
        return true;
    }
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
    const QList<int> element = {IdDelete,       IdRotate,     IdDuplicate,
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
    // Not deleted on close: a command it starts can pump events (printing),
    // and the menu must outlive the signal that started it. It goes once it
    // is hidden and its command, run after the menu's signal returned, is
    // never on the menu's stack.
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("ContextMenu%1").arg(menuId));
    connect(menu, &QMenu::aboutToHide, menu, &QObject::deleteLater);
    for (int id : commands) {
        const CommandRow* row = m_commands.Find(id);
        QAction* action = menu->addAction(!row                         ? QString()
                                          : row->contextText.isEmpty() ? row->text
                                                                       : row->contextText);
        action->setData(id);
        // Only a command something answers is offered.
        const CommandUiState state = GetCommandState(id);
        action->setEnabled(state.handled && state.enabled);
    }
    connect(menu, &QMenu::triggered, this, [this](QAction* action) {
        const int id = action->data().toInt();
        QMetaObject::invokeMethod(
            this, [this, id] { runContextCommand(id); }, Qt::QueuedConnection);
    });
    emit contextMenuShown(menuId);
    menu->popup(viewport()->mapToGlobal(devicePoint));
    return true;
}

void CDesignView::runContextCommand(int id)
{
    // Once, whatever it returns: the view's own commands run here, the rest
    // in the main window.
    if (m_commands.Handles(id))
        OnCommand(id);
    else
        emit commandSent(id);
}

// ---- commands -------------------------------------------------------------------

void CDesignView::registerToolCommands()
{
    CommandTable& t = m_commands;
    // A command on the selection that reports whether the label changed.
    const auto change = [this](bool (CSelection::*f)(CDesignView*)) {
        return [this, f] {
            if (reportChange((m_selection.*f)(this)))
                viewport()->update();
            return true;
        };
    };
    const auto selected = [this](int least) {
        return [this, least] {
            return CommandUiState{true, m_selection.GetCount() >= least, false};
        };
    };

    t.Add({IdSelect, tr("&Select"), "select", true,
           [this] {
               OnSelectTool();
               return true;
           },
           [this] {
               return CommandUiState{true, true,
                                     m_nToolMode == ModeSelect && !theElementList.IsEmpty()};
           },
           tr("Select")});
    t.Add({IdMagnifier, tr("&Magnifier"), "magnifier", true,
           [this] {
               OnMagnifier();
               return true;
           },
           [this] {
               return CommandUiState{true, true, m_nToolMode == ModeMagnifier};
           },
           tr("Magnifier")});

    // The insert tools, with their texts, icons and tips, from the
    // element-kind table.
    for (const InsertTool& tool : insertTools()) {
        const Tool& row = *tool.tool;
        const int id = row.command;
        t.Add({id, tr(row.text), row.icon, true,
               [this, id] {
                   OnInsert(id);
                   return true;
               },
               [this, id] { return insertState(id); }, row.tip ? tr(row.tip) : QString()});
    }

    t.Add({IdDelete,
           tr("&Delete"),
           "delete",
           false,
           change(&CSelection::Delete),
           selected(1),
           tr("Delete"),
           {},
           tr("De&lete")});
    t.Add({IdEditCut, tr("Cu&t"), "cut", false, change(&CSelection::Cut), selected(1), tr("Cut"),
           QKeySequence::Cut});
    t.Add({IdEditCopy, tr("&Copy"), "copy", false,
           [this] {
               m_selection.Copy(this);
               return true;
           },
           selected(1), tr("Copy"), QKeySequence::Copy});
    t.Add({IdEditPaste, tr("P&aste"), "paste", false, change(&CSelection::Paste),
           [] {
               const bool can = ElementClipboard::HasElements() ||
                                (ElementClipboard::HasText() && creatable("CText"));
               return CommandUiState{true, can, false};
           },
           tr("Paste"), QKeySequence::Paste});
    // The selection goes first, so the property pane lets go of its element
    // before undo swaps it for its saved copy.
    const auto undo = [this](bool redo) {
        return [this, redo] {
            m_selection.Clear(this);
            m_paperRestored = false;
            if (reportChange(redo ? theUndoCtrl.Redo(this) : theUndoCtrl.Undo(this)))
                viewport()->update();
            if (std::exchange(m_paperRestored, false)) {
                ReloadBackground();
                OnViewWholeLabel();
                emit settingsChanged();
            }
            return true;
        };
    };
    t.Add({IdEditUndo, tr("&Undo"), "undo", false, undo(false),
           [] {
               return CommandUiState{true, theUndoCtrl.CanUndo(), false};
           },
           tr("Undo"), QKeySequence::Undo});
    t.Add({IdEditRedo, tr("R&edo"), "redo", false, undo(true),
           [] {
               return CommandUiState{true, theUndoCtrl.CanRedo(), false};
           },
           tr("Redo"), QKeySequence(Qt::CTRL | Qt::Key_Y)});
    t.Add({IdDuplicate, tr("Du&plicate"), "duplicate", false, change(&CSelection::Duplicate),
           selected(1), tr("Duplicate"), QKeySequence(Qt::CTRL | Qt::Key_D)});
    t.Add({IdRotate, tr("&Rotate"), "rotate", false, change(&CSelection::Rotate),
           [this] {
               const CElement* primary = m_selection.GetPrimary();
               // The primary is looked at only while it is an element of the label.
               const bool object = primary && theElementList.Contains(primary) &&
                                   primary->GetType() == TypeOleObject;
               return CommandUiState{true, m_selection.GetCount() > 0 && !object, false};
           },
           tr("Rotate")});
    t.Add({IdBringToFront, tr("&Bring to Front"), "bring_front", false,
           change(&CSelection::BringToFront), selected(1), tr("Bring to Front")});
    t.Add({IdSendToBack, tr("Send to Bac&k"), "send_back", false, change(&CSelection::SendToBack),
           selected(1), tr("Send to Back")});
    t.Add({IdSameTypeface, tr("&Typeface"), "same_typeface", false,
           change(&CSelection::MatchTypeface), selected(2), tr("Same Typeface")});
    t.Add({IdSameThickness, tr("&Line Thickness"), "same_thickness", false,
           change(&CSelection::MatchThickness), selected(2), tr("Same Line Thickness")});
    t.Add({IdSameColours, tr("&Colour"), "same_colours", false, change(&CSelection::MatchColours),
           selected(2), tr("Same Colours")});
    t.Add({IdElementProperties, tr("Properties..."), nullptr, false,
           [] {
               platform::ShowMessage(msg::kPropertiesOnTheRight,
                                     platform::MB_OK | platform::MB_ICONINFORMATION);
               return true;
           },
           selected(1)});
    // The order of the data-entry rows; OK marks the label modified.
    t.Add({IdEditEntryOrder, tr("Data Entry &Order..."), nullptr, false,
           [this] {
               CEntryListDlg dialog(OpenLabelVariables(), this);
               reportChange(dialog.exec() == QDialog::Accepted);
               return true;
           },
           [] {
               return CommandUiState{true, CEntryListDlg::IsAvailable(theElementList), false};
           }});
}

CommandUiState CDesignView::insertState(int id) const
{
    CommandUiState s{true, true, false};
    const ToolServices& services = Services();
    const InsertTool* t = toolOfCommand(id);
    s.checked = t && (m_nToolMode == t->armed || m_nToolMode == t->draw);
    if (id == IdInsertBarcode) {
        const int type = thePreferences.BarcodePreferences.Type;
        s.enabled =
            type == -1 ? bool(services.SelectBarcodeType) : creatable(SymbologyClassName(type));
        return s;
    }
    s.enabled = creatable(toolClass(id));
    if (t && t->tool->placement == element_kinds::TextBox)
        s.enabled = s.enabled && services.StartTextBox;
    else if (id == IdInsertPicture)
        s.enabled = s.enabled && services.ChoosePictureFile && services.LoadPicture;
    else if (id == IdInsertSymbol)
        s.enabled = s.enabled && services.SelectSymbol;
    else if (id == IdInsertObject)
        s.enabled = true; // it explains why no object can be inserted
    return s;
}

// The design view's tools: the tool modes, the insert commands, the mouse
// and key handlers, the live update of drags, the context menus and the
// Edit commands on the selection.
#include "designer/design_view.h"

#include "app/preferences.h"
#include "designer/clipboard.h"
#include "designer/cursors.h"
#include "designer/ruler.h"
#include "model/data_node.h"
#include "model/element.h"
#include "model/element_list.h"
#include "model/helpers.h"
#include "model/log_font.h"
#include "model/ole_object.h"
#include "model/undo.h"
#include "platform/messages.h"
#include "printing/printer.h"
#include "variables/entry_list_dlg.h"

#include <QAction>
#include <QMenu>
#include <QPainter>
#include <QPen>

namespace {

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
    case IdInsertObject:
        // No program here makes embedded objects: say so and change nothing.
        platform::ShowMessage(kEmbeddedObjectsNotHere,
                              platform::MB_OK | platform::MB_ICONINFORMATION);
        return false;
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
        theUndoCtrl.Record(UndoAdded, placed);
        m_selection.Select(this, placed);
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

    // The insert tools: what each needs besides its element class.
    struct Insert
    {
        int id;
        const char* text;
        const char* icon;
        const char* tip;
    };
    static const Insert inserts[] = {
        {IdInsertLine, QT_TR_NOOP("&Line"), "line", QT_TR_NOOP("Line")},
        {IdInsertBox, QT_TR_NOOP("&Box"), "box", QT_TR_NOOP("Box")},
        {IdInsertEllipse, QT_TR_NOOP("&Ellipse"), "ellipse", QT_TR_NOOP("Ellipse")},
        {IdInsertText, QT_TR_NOOP("&Text"), "text", QT_TR_NOOP("Text")},
        {IdInsertTextBox, QT_TR_NOOP("Te&xt Box"), "text_box", QT_TR_NOOP("Text Box")},
        {IdInsertArcText, QT_TR_NOOP("&Arc Text"), nullptr, nullptr},
        {IdInsertBarcode, QT_TR_NOOP("Bar&code"), "barcode", QT_TR_NOOP("Barcode")},
        {IdInsertPicture, QT_TR_NOOP("&Picture"), "picture", QT_TR_NOOP("Picture")},
        {IdInsertSymbol, QT_TR_NOOP("S&ymbol"), "symbol", QT_TR_NOOP("Symbol")},
        {IdInsertPrice, QT_TR_NOOP("P&rice"), nullptr, nullptr},
        {IdInsertTable, QT_TR_NOOP("T&able"), nullptr, nullptr},
        {IdInsertObject, QT_TR_NOOP("&Object..."), nullptr, nullptr},
    };
    for (const Insert& i : inserts) {
        const int id = i.id;
        t.Add({id, tr(i.text), i.icon, true,
               [this, id] {
                   OnInsert(id);
                   return true;
               },
               [this, id] { return insertState(id); }, i.tip ? tr(i.tip) : QString()});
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
            if (reportChange(redo ? theUndoCtrl.Redo(this) : theUndoCtrl.Undo(this)))
                viewport()->update();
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
               platform::ShowMessage(63217, platform::MB_OK | platform::MB_ICONINFORMATION);
               return true;
           },
           selected(1)});
    // The order of the data-entry rows; OK marks the label modified.
    t.Add({IdEditEntryOrder, tr("Data Entry &Order..."), nullptr, false,
           [this] {
               CEntryListDlg dialog(this);
               reportChange(dialog.exec() == QDialog::Accepted);
               return true;
           },
           [] {
               return CommandUiState{true, CEntryListDlg::IsAvailable(), false};
           }});
}

CommandUiState CDesignView::insertState(int id) const
{
    CommandUiState s{true, true, false};
    const ToolServices& services = Services();
    const element_kinds::Tool* t = toolModes(id);
    s.checked = t && (m_nToolMode == t->armed || m_nToolMode == t->draw);
    if (id == IdInsertBarcode) {
        const int type = thePreferences.BarcodePreferences.Type;
        s.enabled =
            type == -1 ? bool(services.SelectBarcodeType) : creatable(SymbologyClassName(type));
        return s;
    }
    s.enabled = creatable(toolClass(id));
    if (id == IdInsertTextBox)
        s.enabled = s.enabled && services.StartTextBox;
    else if (id == IdInsertPicture)
        s.enabled = s.enabled && services.ChoosePictureFile && services.LoadPicture;
    else if (id == IdInsertSymbol)
        s.enabled = s.enabled && services.SelectSymbol;
    else if (id == IdInsertObject)
        s.enabled = true; // it explains why no object can be inserted
    return s;
}

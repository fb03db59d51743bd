/*
 * Runs the scrolling list of data-entry rows for the open label, one row per value that comes from
 * the keyboard or a database. BuildRows gathers the rows from the global element and variable
 * lists, sorts them, and has LayoutRows create and connect their controls. Typed or chosen values
 * go through Deliver into theDataNodeMap, while record values arrive through LoadEntries and go
 * back to the link through StoreEntries. Rows hold plain pointers into those lists, so they must
 * not be used once the elements or variables are gone. DestroyWindow has to come before a second
 * Create, because setWidget deletes the old panel with the rows' controls in it.
 */
#include "document/data_ctrl.h"

#include "database/database_link.h"
#include "document/open_label.h"
#include "document/print_run.h"
#include "model/data_node.h"
#include "model/edit_dialog.h"
#include "model/element.h"
#include "model/element_hooks.h"
#include "model/element_list.h"
#include "model/globals.h"
#include "model/helpers.h"
#include "model/image_select.h"
#include "platform/font_catalogue.h"
#include "platform/message_ids.h"
#include "platform/messages.h"
#include "printing/print_dialog.h"
#include "text/text.h"
#include "variables/date_time.h"
#include "variables/inc_number.h"
#include "variables/option_list.h"
#include "variables/price_calc.h"
#include "variables/variable.h"

#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>

#include <algorithm>
#include <new>

namespace {

// Longer values of a spreadsheet's text field may have been cut on reading.
constexpr int kLongTextValue = 254;

// Symbologies whose data may run over several lines.
constexpr int kSymbologyPDF417 = 24;
constexpr int kSymbologyDataMatrix = 27;
constexpr int kSymbologyQRCode = 32;

int roundHalfUp(double v)
{
    return int(v + 0.5);
}

// A Windows-style rectangle (left, top, right, bottom) as a QRect.
QRect ltrb(int left, int top, int right, int bottom)
{
    // A size is passed because QRect's two-corner constructor counts the corner pixel in: left 2
    // and right 52 must give a width of 50, not 51.
    return QRect(QPoint(left, top), QSize(right - left, bottom - top));
}

bool isDataStore()
{
    return theDatabaseLink.LinkType == LINK_DATA_STORE;
}

// The records of the link's open record set; 0 without one.
int recordCount()
{
    // The link is checked before the count is asked for, so callers can simply compare the result
    // with 0.
    if (theDatabaseLink.LinkType == LINK_NONE || !theDatabaseLink.HasRecordset())
        return 0;
    return theDatabaseLink.RecordCount();
}

bool storesCopies()
{
    return isDataStore() && theDatabaseLink.StoreCopyQty;
}

// The same field name is read in ResetEntries and LoadEntries and written in StoreEntries, so it
// must stay equal in all three.
const QString kCopyQty = QStringLiteral("CopyQty");

bool isMultiLine(const CElement& element)
{
    // Every limit other than exactly one line gets the tall field, and that includes a MaxLines of
    // 0.
    if (const auto* text = dynamic_cast<const CText*>(&element))
        return element.GetType() == TypeText && text->MaxLines != 1;
    if (const auto* barcode = dynamic_cast<const BarcodeElementServices*>(&element)) {
        const int id = barcode->SymbologyId();
        return id == kSymbologyPDF417 || id == kSymbologyDataMatrix || id == kSymbologyQRCode;
    }
    return false;
}

} // namespace

// --- CCtrlLine -------------------------------------------------------------------------

CCtrlLine::CCtrlLine(int kind, CElement* element, CVariable* variable, const QString& subKey,
                     int entryIndex)
    : Kind(kind), Element(element), Variable(variable), SubKey(subKey), EntryIndex(entryIndex)
{
    // Each start() begins the delay again, so a burst of typing leads to one refresh after the
    // last keystroke, not one per character.
    CommitTimer.setSingleShot(true);
    CommitTimer.setInterval(kCommitDelay);
}

CCtrlLine::~CCtrlLine()
{
    DestroyControls();
}

// Element rows use the element's own prompt. One variable can own two rows, and there the sub-key
// given in BuildRows picks which of its two prompts belongs to this row.
QString CCtrlLine::GetLabelText() const
{
    if (Element)
        return Element->Prompt;
    if (auto* inc = dynamic_cast<const CIncNumber*>(Variable))
        return SubKey == QLatin1String("start") ? inc->StartPrompt : inc->LimitPrompt;
    if (auto* price = dynamic_cast<const CPriceCalculation*>(Variable))
        return price->sourcePrompt[SubKey == QLatin1String("source0") ? 0 : 1];
    return Variable ? Variable->Prompt : QString();
}

int CCtrlLine::CountLabelLines() const
{
    // An empty prompt still counts as one line, and a prompt with two line breaks counts as three;
    // LayoutRows turns this into the label's height.
    return 1 + int(GetLabelText().count(QLatin1Char('\n')));
}

QString CCtrlLine::ObjectName() const
{
    return Element ? Element->Name : Variable ? Variable->Name : QString();
}

// Single way from a row into the data nodes. The name carries the sub-key, so that the two rows of
// one variable stay apart. OnEditChange passes flag 0 and refreshes later by timer; the other
// calls in this class pass 1.
void CCtrlLine::Deliver(const QString& text, int code, const QString& name, int flag) const
{
    if (Element)
        theDataNodeMap.SetData(Element, text, code, name, flag);
    else if (Variable)
        theDataNodeMap.SetData(Variable, text, code, name, flag);
}

// Setting text here does not send it back as typed input: QLineEdit emits textEdited only for the
// user's edits, and connectRow ignores changes to a multi-line field that has no focus.
void CCtrlLine::SetEntryText(const QString& text)
{
    if (Edit)
        Edit->setText(text);
    else if (MultiEdit)
        MultiEdit->setPlainText(NormaliseLineBreaks(text));
}

QString CCtrlLine::EntryText() const
{
    if (Edit)
        return Edit->text();
    if (MultiEdit)
        return MultiEdit->toPlainText();
    return ComboText();
}

QString CCtrlLine::ComboText() const
{
    if (!Combo || Combo->currentIndex() < 0)
        return {};
    // Item data wins over the visible text because symbol lists show a drawn form and keep the
    // real character as data. Items without data give their text.
    const QVariant code = Combo->currentData();
    return code.isValid() ? code.toString() : Combo->currentText();
}

void CCtrlLine::SelectComboText(const QString& text)
{
    if (!Combo)
        return;
    // Looks in the same order as ComboText: data first, then visible text. A value found in
    // neither gives index -1, which leaves the list with nothing selected.
    int index = Combo->findData(text);
    if (index < 0)
        index = Combo->findText(text);
    Combo->setCurrentIndex(index);
}

bool CCtrlLine::IsUsable() const
{
    // A picture row is judged by its Select button, as its text field is only for display. A
    // picture from a database has no buttons and falls through to the field.
    if (Kind == TypePicture && FirstButton)
        return FirstButton->isEnabled();
    if (Combo)
        return Combo->isEnabled();
    if (Edit)
        return Edit->isEnabled();
    return MultiEdit && MultiEdit->isEnabled();
}

void CCtrlLine::SetUsable(bool usable)
{
    // Only the buttons are switched for a picture row; its read-only field stays as it is.
    if (Kind == TypePicture && FirstButton) {
        FirstButton->setEnabled(usable);
        if (SecondButton)
            SecondButton->setEnabled(usable);
        return;
    }
    if (Combo)
        Combo->setEnabled(usable);
    if (Edit)
        Edit->setEnabled(usable);
    if (MultiEdit)
        MultiEdit->setEnabled(usable);
    if (FirstButton)
        FirstButton->setEnabled(usable);
}

// Puts every row back to its state at the start of a run, undoing the locks that
// PrepareNextDataSet set.
void CCtrlLine::LoadStartValue()
{
    if (Element) {
        if (Element->DataSource == SourceKeyboard || Element->DataSource == SourceDatabase) {
            const QString value = Element->GetInitialData(false);
            if (Combo)
                SelectComboText(value);
            else
                SetEntryText(value);
        }
    } else if (auto* list = dynamic_cast<COptionList*>(Variable)) {
        // With a stored record present, the list takes its value from the field of the same name,
        // and the data nodes get it before the control shows it. Otherwise the first option is
        // shown.
        if (isDataStore() && recordCount() > 0) {
            const QString value = theDatabaseLink.GetFieldValue(list->Name);
            Deliver(value, SourceDatabase, QString(), 1);
            SelectComboText(value);
        } else if (Combo && Combo->count() > 0) {
            Combo->setCurrentIndex(0);
        }
    } else if (Variable && Variable->GetKind() == CVariable::kindDateTime) {
        SetEntryText(Variable->GetEntryValue(0));
    } else {
        // Number limits, start values and price sources have no stored start value to show and
        // begin empty.
        SetEntryText(QString());
    }
    SetUsable(true);
}

void CCtrlLine::PrepareNextDataSet()
{
    // Clears the entry both on screen and in the data node, so that the value typed for the
    // previous label cannot be printed again unnoticed.
    if (Element && Element->DataSource == SourceKeyboard && Element->MustEnterData) {
        if (Combo)
            Combo->setCurrentIndex(-1);
        else
            SetEntryText(QString());
        theDataNodeMap.SetData(Element, QString(), -1, QString(), 1);
    }
    // Only rows that need new data for each label stay open; the others are locked until
    // LoadStartValue enables them again.
    SetUsable(Element ? theDataNodeMap.NeedsDataPerLabel(Element)
                      : theDataNodeMap.NeedsDataPerLabel(Variable));
}

bool CCtrlLine::SetFocus()
{
    QWidget* target = nullptr;
    if (Kind == TypePicture && FirstButton)
        target = FirstButton;
    else if (Combo)
        target = Combo;
    else if (Edit)
        target = Edit;
    else
        target = MultiEdit;
    // False tells FocusFirstEntry to try the next row, which is how locked rows are passed over.
    if (!target || !target->isEnabled())
        return false;
    target->setFocus(Qt::OtherFocusReason);
    if (Edit) {
        // The same selection and cursor as selectAll(), which lays the
        // field's text out again for every data set.
        Edit->setSelection(0, int(Edit->text().size()));
    } else if (MultiEdit && target == MultiEdit) {
        MultiEdit->selectAll();
        MultiEdit->ensureCursorVisible();
    }
    return true;
}

// May be called repeatedly, since the pointers are null afterwards; LayoutRows, DestroyWindow and
// the destructor all rely on that. A refresh still waiting on the timer is dropped, but the typed
// text itself was delivered with each keystroke.
void CCtrlLine::DestroyControls()
{
    CommitTimer.stop();
    // The pointer goes first: a control's last focus notification arrives
    // while it is deleted.
    const auto drop = [](auto*& w) {
        auto* dying = w;
        w = nullptr;
        delete dying;
    };
    drop(Label);
    drop(Edit);
    drop(MultiEdit);
    drop(FirstButton);
    drop(SecondButton);
    drop(Combo);
}

// The data node follows each keystroke, while the refresh waits until typing has paused for
// kCommitDelay.
void CCtrlLine::OnEditChange()
{
    Deliver(NormaliseLineBreaks(EntryText()), SourceKeyboard, SubKey, 0);
    CommitTimer.start();
}

void CCtrlLine::OnCommitTimer()
{
    // Needed when OnKillFocus calls this directly: without the stop the timer would fire later and
    // refresh a second time.
    CommitTimer.stop();
    if (Element)
        theDataNodeMap.Refresh(Element);
    else if (Variable)
        theDataNodeMap.Refresh(Variable);
}

void CCtrlLine::OnSetFocus()
{
    if (Element)
        theDataNodeMap.Highlight(Element, true);
    else if (Variable)
        theDataNodeMap.Highlight(Variable, true);
}

void CCtrlLine::OnKillFocus()
{
    if (Element)
        theDataNodeMap.Highlight(Element, false);
    else if (Variable)
        theDataNodeMap.Highlight(Variable, false);
    // Leaving the field before the delay has run out refreshes at once, so the next row does not
    // start with an outdated label.
    if (CommitTimer.isActive())
        OnCommitTimer();
}

void CCtrlLine::OnComboSelChange()
{
    Deliver(ComboText(), SourceKeyboard, SubKey, 1);
}

// Serves both picture buttons: select true asks for a file, select false clears the picture.
void CCtrlLine::OnPictureButton(bool select, QWidget* parent)
{
    if (!select) {
        Deliver(QString(), SourceKeyboard, SubKey, 1);
        SetEntryText(QString());
        return;
    }
    // An empty path means nothing was chosen, and the current picture is then kept.
    const QString path = CDataCtrl::Chooser()(parent);
    if (path.isEmpty())
        return;
    // The picture element checks the file itself (a regular file, its size).
    Deliver(path, SourceKeyboard, SubKey, 1);
    SetEntryText(path);
}

// Opens the larger editor for a multi-line field. The text is expanded for the dialog and
// normalised again on the way back, so the data nodes get the same form of line breaks as from
// typing.
void CCtrlLine::OnEditTextButton(QWidget* parent)
{
    CEditDialog dialog(parent);
    dialog.Text = ExpandLineBreaks(NormaliseLineBreaks(EntryText()));
    // The same condition makes the field itself read-only in LayoutRows; the two must agree, or
    // the dialog would allow edits that the field refuses.
    dialog.ReadOnly =
        Element && Element->DataSource == SourceDatabase && Element->DatabaseReadOnly ? 1 : 0;
    // Taken before the dialog runs, because the dialog may change its Text member even if the user
    // then cancels.
    const QString before = dialog.Text;
    const int result = RunModal(dialog);
    // After Cancel the text is what it was before.
    const QString text = NormaliseLineBreaks(result == QDialog::Accepted ? dialog.Text : before);
    Deliver(text, SourceKeyboard, SubKey, 1);
    SetEntryText(text);
}

// --- CDataCtrl ---------------------------------------------------------------------------

CDataCtrl::CDataCtrl(DataEntryRowsHost& host) : m_host(host)
{
    setObjectName(QStringLiteral("dataRows"));
    setFrameShape(QFrame::NoFrame);
    // The panel keeps the size set in updateScrollRange instead of shrinking to the view; that
    // difference is what makes the scroll bars appear.
    setWidgetResizable(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

CDataCtrl::~CDataCtrl()
{
    // The rows go while the panel and this event filter still exist, so each control is deleted
    // once, by its row.
    DestroyWindow();
}

CDataCtrl::PictureChooser& CDataCtrl::Chooser()
{
    // Returned by reference so that another chooser can be assigned; the replacement then holds
    // for every data-entry list in the process.
    static PictureChooser chooser = ChoosePictureFile;
    return chooser;
}

// Returns false without a parent or when the rows could not be built, and in the second case no
// rows are left behind.
bool CDataCtrl::Create(QWidget* parent)
{
    if (!parent)
        return false;
    if (parentWidget() != parent)
        setParent(parent);
    m_panel = new QWidget;
    m_panel->setObjectName(QStringLiteral("dataRowsContent"));
    // The scroll area owns the panel from here on.
    setWidget(m_panel);
    if (!BuildRows()) {
        DestroyWindow();
        return false;
    }
    m_placement = m_content;
    m_created = true;
    // Needed after setParent, which hides a widget.
    show();
    return true;
}

void CDataCtrl::DestroyWindow()
{
    for (auto& row : m_rows)
        row->DestroyControls();
    m_rows.clear();
    m_created = false;
}

void CDataCtrl::SetPlacement(const QRect& rect)
{
    m_placement = rect;
    setGeometry(rect);
    updateScrollRange();
}

// Room for the vertical scroll bar is counted even while it is hidden, so that its appearance does
// not force a horizontal one. Content 472 wide with a 16 pixel bar and no frame gives 488.
int CDataCtrl::FittingWidth() const
{
    return m_content.x() + m_content.width() + verticalScrollBar()->sizeHint().width() +
           2 * frameWidth();
}

void CDataCtrl::updateScrollRange()
{
    if (m_panel)
        m_panel->resize(m_content.size());
    applySteps();
}

// Qt works out the page step anew from the view's size whenever it updates the scroll bars, so
// these fixed steps must be set again after each such update.
void CDataCtrl::applySteps()
{
    for (QScrollBar* bar : {verticalScrollBar(), horizontalScrollBar()}) {
        bar->setSingleStep(kLineStep);
        bar->setPageStep(kPageStep);
    }
}

bool CDataCtrl::event(QEvent* event)
{
    // The base class goes first, because its handling of these events is what overwrites the
    // steps.
    const bool handled = QScrollArea::event(event);
    switch (event->type()) {
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::LayoutRequest:
        applySteps();
        break;
    default:
        break;
    }
    return handled;
}

// Collects the rows, sorts them by entry index and lays them out. Returns false only when memory
// runs out, after telling the user.
bool CDataCtrl::BuildRows()
{
    try {
        m_rows.clear();
        for (int i = 0; i < theElementList.GetCount(); ++i) {
            CElement* e = theElementList.GetAt(i);
            if (e->DataSource == SourceKeyboard || e->DataSource == SourceDatabase)
                m_rows.push_back(std::make_unique<CCtrlLine>(e->GetType(), e, nullptr, QString(),
                                                             e->DataEntryIndex));
        }
        const auto add = [this](CVariable* v, const QString& subKey) {
            m_rows.push_back(
                std::make_unique<CCtrlLine>(v->GetKind(), nullptr, v, subKey, v->EntryIndex));
        };
        for (int i = 0; i < theVariableList.GetCount(); ++i) {
            CVariable* v = theVariableList.GetAt(i);
            // A variable that the label does not use would ask for data with no effect, so it gets
            // no row.
            if (!theDataNodeMap.IsVariableUsed(v))
                continue;
            switch (v->GetKind()) {
            case CVariable::kindOptionList:
                add(v, QString());
                break;
            case CVariable::kindIncNumber:
                // One number can give two rows, start and limit. They share the variable's entry
                // index, so the stable sort below keeps start directly ahead of limit.
                if (auto* inc = dynamic_cast<CIncNumber*>(v)) {
                    if (inc->StartSource == CIncNumber::sourceKeyboard)
                        add(v, QStringLiteral("start"));
                    if (inc->LimitSource == CIncNumber::sourceKeyboard)
                        add(v, QStringLiteral("limit"));
                }
                break;
            case CVariable::kindDateTime:
                if (auto* stamp = dynamic_cast<CDateTime*>(v); stamp && stamp->allowAdditional)
                    add(v, QString());
                break;
            case CVariable::kindPriceCalculation:
                if (auto* price = dynamic_cast<CPriceCalculation*>(v)) {
                    if (price->sourceKind[0] == CPriceCalculation::sourceKeyboard)
                        add(v, QStringLiteral("source0"));
                    if (price->sourceKind[1] == CPriceCalculation::sourceKeyboard)
                        add(v, QStringLiteral("source1"));
                }
                break;
            default:
                break;
            }
        }
        // Stable: rows of equal index keep elements before variables and
        // list order.
        std::stable_sort(m_rows.begin(), m_rows.end(), [](const auto& a, const auto& b) {
            // Example: an element with index 2 and variables with indexes 1 and 2 come out as
            // variable 1, element 2, variable 2.
            return a->EntryIndex < b->EntryIndex;
        });
        // Inside the try block because creating the controls can run out of memory too; clearing
        // the rows then deletes those already made.
        LayoutRows();
    } catch (const std::bad_alloc&) {
        m_rows.clear();
        platform::ShowMessage(msg::kInsufficientMemory, platform::MB_OK);
        return false;
    }
    return true;
}

// Creates the controls of all rows, from top to bottom, in units taken from the application font:
// sx is the width of a space, sy the line height. It can run again on existing rows, since each
// row drops its old controls first.
void CDataCtrl::LayoutRows()
{
    m_normalFont = QApplication::font();
    m_boldFont = m_normalFont;
    m_boldFont.setBold(true);
    m_symbolFont = platform::FontCatalogue::font(QString::fromLatin1(kSymbolFace), 50);

    const QFontMetrics normal(m_normalFont);
    // At least 1, so that a font reporting no width or height cannot collapse the layout to
    // nothing.
    m_sx = std::max(1, normal.horizontalAdvance(QLatin1Char(' ')));
    m_sy = std::max(1, normal.height());
    const int sx = m_sx, sy = m_sy;
    const int hs = QFontMetrics(m_symbolFont).height();
    // With sy = 16 the top margin is 4, a single-line field 24, a multi-line field 40 and the gap
    // between rows 8.
    const int m = roundHalfUp(0.25 * sy);
    const int hE = roundHalfUp(1.5 * sy);
    const int hM = roundHalfUp(2.5 * sy);
    const int g = roundHalfUp(0.5 * sy);

    // All positions are relative to the row's top. With sx = 4 the fields start at x = 212 and end
    // at 472, beside a prompt column that ends at 208.
    const QRect singleEdit = ltrb(53 * sx, 0, 118 * sx, hE);
    const QRect multiEdit = ltrb(53 * sx, 0, 113 * sx, hM);
    const QRect moreButton = ltrb(113 * sx + 1, 0, 118 * sx + 1, 5 * sx);
    const QRect symbolList = ltrb(53 * sx, 0, 118 * sx, hs);
    const QRect selectButton = ltrb(53 * sx, hE, 53 * sx + (65 * sx) / 2, 2 * hE);
    // Moves a copy of the Select button until its right edge meets the field's. With sx = 5 the
    // field spans 265 to 590, Select ends at 427 and Clear starts at 428, so the pixel lost in
    // halving becomes the gap.
    const QRect clearButton =
        selectButton.translated(118 * sx - (selectButton.x() + selectButton.width()), 0);

    m_content = QRect();
    int contentRight = 0;
    int y = g;
    for (size_t n = 0; n < m_rows.size(); ++n) {
        CCtrlLine& row = *m_rows[n];
        row.DestroyControls();
        int right = 0, bottom = y;
        // Moves a control down to the current row and widens the row's bounds to hold it, so the
        // tallest control sets the row height. With sy = 16 a three-line prompt ends at 4 + 48 =
        // 52 and outgrows a field of 24.
        const auto place = [&](QWidget* w, const QRect& r) {
            const QRect at = r.translated(0, y);
            w->setGeometry(at);
            right = std::max(right, at.x() + at.width());
            bottom = std::max(bottom, at.y() + at.height());
            w->show();
        };
        const int id = int(n);

        row.Label = new QLabel(row.GetLabelText(), m_panel);
        // Names are built from the position after sorting: the row at position 3 has prompt1003
        // and edit2003 or list5003. They change when the entry order changes.
        row.Label->setObjectName(QStringLiteral("prompt%1").arg(1000 + id));
        row.Label->setFont(m_boldFont);
        row.Label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        place(row.Label, ltrb(2 * sx, m, 52 * sx, m + row.CountLabelLines() * sy));

        const auto makeEdit = [&](bool multi, bool readOnly) {
            if (multi) {
                row.MultiEdit = new QPlainTextEdit(m_panel);
                row.MultiEdit->setObjectName(QStringLiteral("edit%1").arg(2000 + id));
                row.MultiEdit->setFont(m_normalFont);
                row.MultiEdit->setReadOnly(readOnly);
                // Tab must move on to the next row here instead of inserting a tab character.
                row.MultiEdit->setTabChangesFocus(true);
                place(row.MultiEdit, multiEdit);
            } else {
                row.Edit = new QLineEdit(m_panel);
                row.Edit->setObjectName(QStringLiteral("edit%1").arg(2000 + id));
                row.Edit->setFont(m_normalFont);
                row.Edit->setReadOnly(readOnly);
                place(row.Edit, singleEdit);
            }
        };
        const auto makeCombo = [&](const QRect& r, const QFont& font) {
            row.Combo = new QComboBox(m_panel);
            row.Combo->setObjectName(QStringLiteral("list%1").arg(5000 + id));
            row.Combo->setFont(font);
            row.Combo->setEditable(false);
            row.Combo->setMaxVisibleItems(4);
            place(row.Combo, r);
        };
        const auto makeButton = [&](const QString& text, int buttonId, const QRect& r) {
            auto* b = new QPushButton(text, m_panel);
            b->setObjectName(QStringLiteral("button%1").arg(buttonId));
            b->setFont(m_normalFont);
            // Inside a dialog Qt would otherwise let Enter press the button, while Enter is meant
            // to do nothing in this list.
            b->setAutoDefault(false);
            place(b, r);
            return b;
        };

        if (CElement* e = row.Element) {
            if (row.Kind == TypeSymbol) {
                makeCombo(symbolList, m_symbolFont);
                const QString face = QString::fromLatin1(kSymbolFace);
                for (int code = kSymbolFirst; code <= kSymbolLast; ++code) {
                    const QString character{QChar(char16_t(code))};
                    // The drawn form is what the user sees; the character stored beside it is what
                    // ComboText delivers and SelectComboText searches for.
                    row.Combo->addItem(platform::FontCatalogue::drawnText(face, character),
                                       character);
                }
            } else {
                const bool multi = isMultiLine(*e);
                // A picture path is never typed, it comes from the Select button or the database.
                // Other fields are locked only if the database field is read-only.
                const bool readOnly = row.Kind == TypePicture ||
                                      (e->DataSource == SourceDatabase && e->DatabaseReadOnly);
                makeEdit(multi, readOnly);
                if (row.Kind == TypePicture && e->DataSource != SourceDatabase) {
                    row.FirstButton = makeButton(platform::StringTable::text(msg::kSelectText),
                                                 3000 + id, selectButton);
                    row.SecondButton = makeButton(platform::StringTable::text(msg::kClearText),
                                                  4000 + id, clearButton);
                } else if (multi) {
                    row.FirstButton = makeButton(QStringLiteral(">"), 6000 + id, moreButton);
                }
            }
        } else if (row.Kind == CVariable::kindOptionList) {
            // Same place as the symbol list but with the height of a single-line field: if hs is
            // 60 and hE is 24, the bottom moves by -36.
            makeCombo(symbolList.adjusted(0, 0, 0, hE - symbolList.height()), m_normalFont);
            if (auto* list = dynamic_cast<COptionList*>(row.Variable))
                list->FillCombo(row.Combo);
        } else if (row.Kind == CVariable::kindDateTime) {
            makeEdit(false, row.Variable->UsesDatabaseField());
        } else {
            makeEdit(false, false);
        }
        // Must follow the creation of the controls, as it connects only those that exist.
        connectRow(row);

        // Kept in panel coordinates for rowFocused, which scrolls by it. The next row starts one
        // gap below the lowest control of this one.
        row.Rect = ltrb(0, y, right, bottom);
        y = bottom + g;
        contentRight = std::max(contentRight, right);
    }
    m_content = ltrb(0, 0, contentRight, y + g);
    updateScrollRange();
}

void CDataCtrl::connectRow(CCtrlLine& row)
{
    // The raw pointer stays valid while the row exists: rows live on the heap behind unique_ptr,
    // so sorting or growing the vector does not move them.
    CCtrlLine* r = &row;
    // The timer belongs to the row and outlives its controls. Without this, each new layout would
    // add another handler and one timeout would refresh several times.
    QObject::disconnect(&row.CommitTimer, nullptr, this, nullptr);
    connect(&row.CommitTimer, &QTimer::timeout, this, [r] { r->OnCommitTimer(); });
    if (row.Edit) {
        // textEdited: typed by the user, not set by the program.
        connect(row.Edit, &QLineEdit::textEdited, this, [r] { r->OnEditChange(); });
        row.Edit->installEventFilter(this);
    }
    if (row.MultiEdit) {
        connect(row.MultiEdit, &QPlainTextEdit::textChanged, this, [r] {
            // textChanged also fires when the program sets the text. Without the focus test, a
            // value loaded from a record would be delivered as if it had been typed.
            if (r->MultiEdit->hasFocus())
                r->OnEditChange();
        });
        row.MultiEdit->installEventFilter(this);
    }
    if (row.Combo) {
        // activated comes only from a choice by the user, so SelectComboText does not trigger a
        // delivery.
        connect(row.Combo, &QComboBox::activated, this, [r] { r->OnComboSelChange(); });
        row.Combo->installEventFilter(this);
    }
    if (row.Kind == TypePicture && row.FirstButton) {
        connect(row.FirstButton, &QPushButton::clicked, this,
                [this, r] { r->OnPictureButton(true, window()); });
        if (row.SecondButton)
            connect(row.SecondButton, &QPushButton::clicked, this,
                    [this, r] { r->OnPictureButton(false, window()); });
    } else if (row.FirstButton) {
        connect(row.FirstButton, &QPushButton::clicked, this,
                [this, r] { r->OnEditTextButton(window()); });
    }
    for (QPushButton* b : {row.FirstButton, row.SecondButton})
        if (b)
            b->installEventFilter(this);
}

// Finds nothing for prompts, nor for a control that is being deleted, because DestroyControls
// clears the pointer first. A dying control's last focus event therefore never reaches its row.
CCtrlLine* CDataCtrl::rowOf(QObject* control) const
{
    for (const auto& row : m_rows)
        if (control == row->Edit || control == row->MultiEdit || control == row->Combo ||
            control == row->FirstButton || control == row->SecondButton)
            return row.get();
    return nullptr;
}

bool CDataCtrl::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
        // The ">" button takes no part in the focus notifications.
        CCtrlLine* row = rowOf(watched);
        const bool moreButton = row && row->Kind != TypePicture && watched == row->FirstButton;
        if (row && !moreButton) {
            if (event->type() == QEvent::FocusIn) {
                row->OnSetFocus();
                rowFocused(*row);
            } else {
                row->OnKillFocus();
            }
        }
    }
    const bool filtered = QScrollArea::eventFilter(watched, event);
    // The scroll area filters its own panel's events and updates the bars when the panel is
    // resized, so the steps have to be set again afterwards.
    if (watched == m_panel && event->type() == QEvent::Resize)
        applySteps();
    return filtered;
}

void CDataCtrl::rowFocused(CCtrlLine& row)
{
    QScrollBar* bar = verticalScrollBar();
    const int visible = viewport()->height();
    const int top = bar->value();
    // A row that is already fully in view is left alone, so the list does not jump. With a view
    // 200 high at position 0, a row from 180 to 210 does not fit and the list scrolls to 180, or
    // as far as it can.
    if (row.Rect.top() >= top && row.Rect.y() + row.Rect.height() <= top + visible)
        return;
    bar->setValue(std::clamp(row.Rect.top(), bar->minimum(), bar->maximum()));
}

void CDataCtrl::ResetEntries()
{
    for (auto& row : m_rows)
        row->LoadStartValue();
    if (storesCopies() && recordCount() > 0)
        m_host.SetCopiesText(theDatabaseLink.GetFieldValue(kCopyQty));
    FocusFirstEntry(false);
}

void CDataCtrl::PrepareNextDataSet()
{
    for (auto& row : m_rows)
        row->PrepareNextDataSet();
}

void CDataCtrl::FocusFirstEntry(bool skip)
{
    if (skip)
        return;
    for (auto& row : m_rows)
        if (row->SetFocus())
            return;
}

void CDataCtrl::LoadEntries()
{
    // Without a link or records the rows and the warning state stay as they are.
    if (theDatabaseLink.LinkType == LINK_NONE || recordCount() < 1)
        return;
    bool warn = false;
    QStringList warnings;
    const PrintRunContext label{thePrinter, theDatabaseLink, theElementList, theVariableList,
                                theDataNodeMap};
    // DeliverRecord hands over each value with its element or variable, and the callback shows it
    // in the row and checks its length.
    DeliverRecord(label, theDatabaseLink,
                  [&](CElement* e, CVariable* v, const QString& field, const QString& value) {
                      // A text value of 254 characters passes and one of 255 is reported, as the
                      // data may be incomplete.
                      if (e && value.size() > kLongTextValue &&
                          theDatabaseLink.IsTextField(field)) {
                          warnings << e->Name + QStringLiteral(" / ") + field;
                          warn = true;
                      }
                      ShowDelivered(e, v, value);
                  });
    if (storesCopies())
        m_host.SetCopiesText(theDatabaseLink.GetFieldValue(kCopyQty));
    // Set on each load that gets this far, so a record without long values clears the warning of
    // the one before.
    theTextWarningPending = warn;
    theTextWarningFields = warnings.join(QStringLiteral(", "));
}

// Stops at the first row that belongs to the element or variable. For variables only option lists
// and date rows show a value; others keep their text.
void CDataCtrl::ShowDelivered(CElement* element, CVariable* variable, const QString& value)
{
    for (auto& row : m_rows) {
        if (element && row->Element == element) {
            if (row->Combo)
                row->SelectComboText(value);
            else
                row->SetEntryText(value);
            return;
        }
        if (variable && row->Variable == variable) {
            if (dynamic_cast<COptionList*>(variable))
                row->SelectComboText(value);
            else if (dynamic_cast<CDateTime*>(variable))
                row->SetEntryText(value);
            return;
        }
    }
}

// Fills the link's store fields under the names of the elements and variables, which are the names
// LoadStartValue and GetKeyValue look for as well.
void CDataCtrl::StoreEntries()
{
    for (auto& row : m_rows) {
        if (CElement* e = row->Element) {
            theDatabaseLink.SetStoreField(e->Name, e->GetRawData());
        } else if (auto* list = dynamic_cast<COptionList*>(row->Variable)) {
            theDatabaseLink.SetStoreField(list->Name, list->GetDisplayText());
        } else if (auto* stamp = dynamic_cast<CDateTime*>(row->Variable)) {
            // Days are written as a plain whole number, without grouping or decimals.
            if (stamp->allowAdditional)
                theDatabaseLink.SetStoreField(stamp->Name,
                                              QString::asprintf("%d", int(stamp->additionalDays)));
        }
    }
    if (theDatabaseLink.StoreCopyQty)
        theDatabaseLink.SetStoreField(kCopyQty, m_host.GetCopiesText());
}

// Fetches the entry that serves as the record's key. False is returned only for a blank key, after
// a message. If no row supplies the key field, the result is true and value is left untouched, so
// the caller should set it beforehand.
bool CDataCtrl::GetKeyValue(QString& value)
{
    const QString key = theDatabaseLink.GetKeyField();
    for (auto& row : m_rows) {
        if (row->ObjectName() != key)
            continue;
        QString v;
        if (row->Element) {
            v = row->Element->GetRawData();
        } else if (row->Variable && row->Variable->GetKind() == CVariable::kindOptionList) {
            v = row->Variable->GetValue();
        } else if (auto* stamp = dynamic_cast<CDateTime*>(row->Variable)) {
            if (!stamp->allowAdditional)
                continue;
            v = QString::asprintf("%d", int(stamp->additionalDays));
        } else {
            continue;
        }
        // Trimmed before the test, so a key of nothing but spaces counts as empty.
        v = v.trimmed();
        if (v.isEmpty()) {
            platform::ShowMessage(msg::kInvalidKey, platform::MB_OK | platform::MB_ICONWARNING);
            row->SetFocus();
            return false;
        }
        value = v;
        return true;
    }
    return true;
}

// Puts keyboard elements back to their initial data in both the data node and the control; rows
// fed by the database and rows of variables are not touched.
void CDataCtrl::ClearKeyboardEntries()
{
    for (auto& row : m_rows) {
        CElement* e = row->Element;
        if (!e || e->DataSource != SourceKeyboard)
            continue;
        const QString value = e->GetInitialData(true);
        theDataNodeMap.SetData(e, value, -1, QString(), 1);
        if (row->Combo)
            row->SelectComboText(value);
        else
            row->SetEntryText(value);
    }
}

void CDataCtrl::keyPressEvent(QKeyEvent* event)
{
    // F5 prints whatever modifiers are held, while P needs Ctrl alone: Ctrl+Shift+P is passed on
    // to the base class.
    const bool print = event->key() == Qt::Key_F5 ||
                       (event->key() == Qt::Key_P && event->modifiers() == Qt::ControlModifier);
    if (print) {
        m_host.PrintFromRows();
        event->accept();
        return;
    }
    switch (event->key()) {
    case Qt::Key_Escape:
        m_host.RequestExit();
        event->accept();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Accepting the key also keeps it from travelling on to the parent window.
        event->accept(); // Enter does nothing
        return;
    default:
        QScrollArea::keyPressEvent(event);
    }
}

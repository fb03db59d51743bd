/*
 * Connects the navigator's controls to m_navigator and the link. A click, a typed number or a
 * choice in a list becomes a call on m_navigator, and the Update helpers then read the position,
 * count, field value and permitted commands back into the controls. Text typed in the Data box
 * waits for a pause or for the focus to leave, and both ways end in OnTimer. m_updating marks
 * changes the code itself makes, so that handlers can ignore them. The constructor only builds the
 * controls; Create resets the navigator, fills them and shows the panel, and DestroyWindow closes
 * the record set again.
 */
#include "document/dbase_ctrl.h"

#include "database/database_link.h"
#include "database/filter_page.h"
#include "database/selection_page.h"
#include "database/statement_list.h"
#include "document/sign_data.h"
#include "model/element_list.h"
#include "platform/message_ids.h"
#include "platform/messages.h"

#include <QComboBox>
#include <QEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>

namespace {

// The longest tooltip: the notification's 80-character field with its terminator.
constexpr int kMaxToolTip = 79;

// Shared by all navigators and empty until SetSheetRunner is called; while it is empty,
// OnAdvancedFilter runs the sheet with exec().
CDbaseCtrl::SheetRunner& sheetRunner()
{
    static CDbaseCtrl::SheetRunner runner;
    return runner;
}

// The Data box: asks for its list just before it drops down.
class CRecordCombo final : public QComboBox
{
public:
    CRecordCombo(std::function<void()> beforePopup, QWidget* parent)
        : QComboBox(parent), m_beforePopup(std::move(beforePopup))
    {
    }
    void showPopup() override
    {
        // The items must be in place before the base class opens the list, which is sized from
        // them.
        m_beforePopup();
        QComboBox::showPopup();
    }

private:
    std::function<void()> m_beforePopup;
};

} // namespace

// The link, the host, the elements and the filters are kept by reference and must outlive the
// navigator. No record is read here.
CDbaseCtrl::CDbaseCtrl(CDatabaseLink& link, RecordNavigatorHost& host, const CElementList& elements,
                       CFilterList& filters, std::function<void()> markModified)
    : m_link(link), m_host(host), m_elements(elements), m_filters(filters),
      m_markModified(std::move(markModified)), m_navigator(link, host)
{
    setObjectName(QStringLiteral("recordNavigator"));
    m_typeAhead.setSingleShot(true);
    m_typeAhead.setInterval(kTypeAheadMs);
    connect(&m_typeAhead, &QTimer::timeout, this, &CDbaseCtrl::OnTimer);

    // SP_CustomBase stands for "no standard icon"; of the buttons made with it only Print All gets
    // a picture, from the resources.
    const auto makeButton = [this](int id, const QString& text, QStyle::StandardPixmap icon) {
        auto* b = new QPushButton(this);
        b->setObjectName(QStringLiteral("button%1").arg(id));
        if (icon != QStyle::SP_CustomBase)
            b->setIcon(style()->standardIcon(icon));
        else if (id == IdPrintAll)
            b->setIcon(QIcon(QStringLiteral(":/icons/print.svg")));
        b->setText(text);
        const QString tip = ToolTipText(id);
        b->setToolTip(tip);
        // The part before the first line feed is the status text, the part after it the tooltip:
        // "Next record\nNext" gives "Next record" here and "Next" from ToolTipText.
        const QString status = platform::StringTable::text(id).section(QLatin1Char('\n'), 0, 0);
        b->setStatusTip(status);
        // Button() searches this list, and UpdateButtons uses its answer without a null check, so
        // every id named there must be made here.
        m_buttons.append({id, b});
        return b;
    };
    auto* first = makeButton(IdFirst, {}, QStyle::SP_MediaSkipBackward);
    auto* previous = makeButton(IdPrevious, {}, QStyle::SP_MediaSeekBackward);
    auto* next = makeButton(IdNext, {}, QStyle::SP_MediaSeekForward);
    auto* last = makeButton(IdLast, {}, QStyle::SP_MediaSkipForward);
    auto* printAll = makeButton(IdPrintAll, tr("Print All"), QStyle::SP_CustomBase);
    auto* save = makeButton(IdSave, tr("Save"), QStyle::SP_CustomBase);
    auto* remove = makeButton(IdDelete, tr("Delete"), QStyle::SP_CustomBase);
    auto* advanced = makeButton(IdAdvancedFilter, tr("Filter..."), QStyle::SP_CustomBase);
    connect(first, &QPushButton::clicked, this, &CDbaseCtrl::OnFirstRecord);
    connect(previous, &QPushButton::clicked, this, &CDbaseCtrl::OnPreviousRecord);
    connect(next, &QPushButton::clicked, this, &CDbaseCtrl::OnNextRecord);
    connect(last, &QPushButton::clicked, this, &CDbaseCtrl::OnLastRecord);
    connect(printAll, &QPushButton::clicked, this, &CDbaseCtrl::OnPrintAll);
    connect(save, &QPushButton::clicked, this, &CDbaseCtrl::OnAddToStore);
    connect(remove, &QPushButton::clicked, this, &CDbaseCtrl::OnRemoveFromStore);
    connect(advanced, &QPushButton::clicked, this, &CDbaseCtrl::OnAdvancedFilter);

    m_number = new QLineEdit(this);
    m_number->setObjectName(QStringLiteral("recordNumber"));
    m_number->setAlignment(Qt::AlignRight);
    // textEdited comes from the user's typing only, so the setText in UpdatePositionText does not
    // call the handler back.
    connect(m_number, &QLineEdit::textEdited, this, &CDbaseCtrl::OnRecordNumberChange);
    m_count = new QLabel(this);
    m_count->setObjectName(QStringLiteral("recordCount"));

    m_fieldCombo = new QComboBox(this);
    m_fieldCombo->setObjectName(QStringLiteral("fieldCombo"));
    // activated is sent for a user's choice, not for setCurrentIndex, so selectField and
    // ResetNavigator can set the box without starting a field change.
    connect(m_fieldCombo, &QComboBox::activated, this, &CDbaseCtrl::OnFieldSelChange);

    m_dataCombo = new CRecordCombo([this] { OnDataDropDown(); }, this);
    m_dataCombo->setObjectName(QStringLiteral("dataCombo"));
    m_dataCombo->setEditable(true);
    // Otherwise Enter would add the typed search text to the list as an item.
    m_dataCombo->setInsertPolicy(QComboBox::NoInsert);
    // An editable box completes what is typed by default, which would change the text that OnTimer
    // searches for.
    m_dataCombo->setCompleter(nullptr);
    connect(m_dataCombo, &QComboBox::activated, this, &CDbaseCtrl::OnDataSelChange);
    connect(m_dataCombo->lineEdit(), &QLineEdit::textEdited, this, &CDbaseCtrl::OnDataEditChange);
    // The loss of focus may be seen on the box or on its line edit, so both are watched. A second
    // event does nothing once OnTimer has stopped the timer.
    m_dataCombo->lineEdit()->installEventFilter(this);
    m_dataCombo->installEventFilter(this);

    m_filterCombo = new QComboBox(this);
    m_filterCombo->setObjectName(QStringLiteral("filterCombo"));
    connect(m_filterCombo, &QComboBox::activated, this, &CDbaseCtrl::OnNamedFilterSelChange);

    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    auto* moves = new QHBoxLayout;
    moves->addWidget(first);
    moves->addWidget(previous);
    moves->addWidget(m_number, 1);
    moves->addWidget(next);
    moves->addWidget(last);
    moves->addWidget(new QLabel(tr("of"), this));
    moves->addWidget(m_count, 1);
    layout->addLayout(moves, 0, 0, 1, 4);
    const auto label = [this](const QString& text, QWidget* buddy) {
        auto* l = new QLabel(text, this);
        l->setBuddy(buddy);
        return l;
    };
    layout->addWidget(label(tr("Fi&eld :"), m_fieldCombo), 1, 0);
    layout->addWidget(m_fieldCombo, 1, 1);
    layout->addWidget(label(tr("&Data :"), m_dataCombo), 1, 2);
    layout->addWidget(m_dataCombo, 1, 3);
    layout->addWidget(label(tr("&Filter:"), m_filterCombo), 2, 0);
    layout->addWidget(m_filterCombo, 2, 1, 1, 3);
    // The commands have a row of their own, so that the navigator fits a side
    // pane of a small screen.
    auto* commands = new QHBoxLayout;
    commands->addWidget(advanced);
    commands->addWidget(save);
    commands->addWidget(remove);
    commands->addStretch(1);
    commands->addWidget(printAll);
    layout->addLayout(commands, 3, 0, 1, 4);
    layout->setColumnStretch(1, 1);
    layout->setColumnStretch(3, 1);
    // Long field names or values widen the lists' pop-ups, not the navigator.
    for (QComboBox* combo : {m_fieldCombo, static_cast<QComboBox*>(m_dataCombo), m_filterCombo}) {
        combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        combo->setMinimumContentsLength(8);
    }
}

CDbaseCtrl::~CDbaseCtrl() = default;

QString CDbaseCtrl::ToolTipText(int id)
{
    const QString text = platform::StringTable::text(id);
    const int lf = text.indexOf(QLatin1Char('\n'));
    if (lf < 0)
        return {};
    // With "Next\nGo on" lf is 4, so the tooltip starts at index 5.
    return text.mid(lf + 1).left(kMaxToolTip);
}

void CDbaseCtrl::SetSheetRunner(SheetRunner runner)
{
    sheetRunner() = std::move(runner);
}

// Returns null for an id that has no button.
QPushButton* CDbaseCtrl::Button(int id) const
{
    for (const auto& [buttonId, button] : m_buttons)
        if (buttonId == id)
            return button;
    return nullptr;
}

bool CDbaseCtrl::Create(QWidget* parent)
{
    setParent(parent);
    // Comes first: the field name, position and count read below are those the reset leaves.
    m_navigator.Reset();
    // OnInitDialog.
    m_updating = true;
    m_link.FillFieldCombo(m_fieldCombo, m_navigator.FieldName());
    m_updating = false;
    // Takes the field back from the box, so that the navigator and the box agree whatever entry
    // the fill left current.
    m_navigator.SetFieldName(m_fieldCombo->currentText());
    fillFilterCombo();
    UpdatePositionText();
    UpdateCountText();
    UpdateDataCombo();
    UpdateButtons();
    // The window's size: the form's dialog units, or what its controls need.
    const QFontMetrics fm(font());
    // A horizontal dialog unit is a quarter of the average character width, a vertical one an
    // eighth of the character height. With a font 6 wide and 16 high, 247 by 71 units become 370
    // by 142 pixels.
    const QSize units(kFormUnits.width() * fm.averageCharWidth() / 4,
                      kFormUnits.height() * fm.height() / 8);
    // expandedTo takes the larger value for width and height separately, so no control is cut off
    // with a wide font or long translations.
    m_placement = QRect(QPoint(0, 0), units.expandedTo(sizeHint()));
    setGeometry(m_placement);
    m_created = true;
    show();
    return true;
}

void CDbaseCtrl::SetPlacement(const QRect& rect)
{
    // Remembered because PanelSize answers from it.
    m_placement = rect;
    setGeometry(rect);
}

void CDbaseCtrl::DestroyWindow()
{
    // A search still pending must not run on the record set closed below.
    m_typeAhead.stop();
    // Closes the record set once for each Create; a repeated call only hides the widget, which is
    // not deleted here.
    if (m_created)
        m_link.CloseRecordset();
    m_created = false;
    hide();
}

void CDbaseCtrl::ResetNavigator()
{
    m_typeAhead.stop();
    m_navigator.Reset();
    // As at the start: the key field, or without one (a text file) the first of the list.
    const int index = m_fieldCombo->findText(m_navigator.FieldName(), Qt::MatchFixedString);
    // A found field keeps its index. With three fields and no match, -1 becomes 0; with an empty
    // list it stays -1.
    m_fieldCombo->setCurrentIndex(index >= 0 || m_fieldCombo->count() == 0 ? index : 0);
    m_navigator.SetFieldName(m_fieldCombo->currentText());
    UpdatePositionText();
    UpdateCountText();
    UpdateDataCombo();
    UpdateButtons();
}

// The match ignores case. A field that is not in the list leaves the selection as it was.
void CDbaseCtrl::selectField(const QString& field)
{
    const int index = m_fieldCombo->findText(field, Qt::MatchFixedString);
    if (index >= 0)
        m_fieldCombo->setCurrentIndex(index);
}

void CDbaseCtrl::fillFilterCombo()
{
    m_filterCombo->clear();
    m_filterCombo->setEnabled(m_filters.FillCombo(m_filterCombo) > 0);
    // Adding to an empty box makes its first entry current, which would look like a filter in
    // force.
    m_filterCombo->setCurrentIndex(-1);
}

void CDbaseCtrl::UpdateDataCombo()
{
    m_updating = true;
    // Without records the link is not asked for a value and the box is emptied.
    m_dataCombo->setEditText(
        m_navigator.RecordCount() > 0 ? m_link.GetFieldValue(m_navigator.FieldName()) : QString());
    m_updating = false;
}

void CDbaseCtrl::UpdatePositionText()
{
    m_number->setText(QString::number(m_navigator.PositionShown()));
}

void CDbaseCtrl::UpdateCountText()
{
    m_count->setText(QString::number(m_navigator.RecordCount()));
}

// The record number box follows the four move buttons. The Filter button is left out, so it stays
// usable when there are no records.
void CDbaseCtrl::UpdateButtons()
{
    const bool move = m_navigator.CanMove();
    for (int id : {IdFirst, IdPrevious, IdNext, IdLast})
        Button(id)->setEnabled(move);
    m_number->setEnabled(move);
    Button(IdPrintAll)->setEnabled(m_navigator.CanPrintAll());
    Button(IdDelete)->setEnabled(m_navigator.CanRemove());
    Button(IdSave)->setEnabled(m_navigator.CanAdd());
}

void CDbaseCtrl::onMove(RecordNavigator::Move move)
{
    // A move that was not made leaves the controls as they are.
    if (!m_navigator.MoveRecord(move))
        return;
    // While the user is in the number box, its text is not overwritten.
    if (!m_number->hasFocus())
        UpdatePositionText();
    UpdateDataCombo();
    UpdateButtons();
}

void CDbaseCtrl::OnRecordNumberChange()
{
    // An emptied box waits for the number to be typed.
    const QString text = m_number->text().trimmed();
    // Runs on every keystroke: typing 12 goes to record 1 and then to record 12. Text that is no
    // number, such as "1x", is passed on as 0. After a successful move the typed text stays; after
    // a refused one the box shows the current position again.
    if (!text.isEmpty()) {
        bool ok = false;
        const int number = text.toInt(&ok);
        if (m_navigator.GoToRecord(ok ? number : 0))
            UpdateDataCombo();
        else
            UpdatePositionText();
    }
    UpdateButtons();
}

void CDbaseCtrl::OnDataDropDown()
{
    // Refilling an editable box can change its edit text, which must not count as typing.
    m_updating = true;
    m_link.FillRecordCombo(m_dataCombo, m_navigator.FieldName(), kRecordWindow);
    m_updating = false;
}

void CDbaseCtrl::OnDataSelChange(int index)
{
    // The closing note line carries no record and moves nowhere.
    const QVariant position = m_dataCombo->itemData(index);
    // Choosing a line puts its text in the box, so for the note line the current record's value is
    // put back.
    if (!position.isValid()) {
        UpdateDataCombo();
        return;
    }
    if (!m_navigator.GoToRecord(position.toInt()))
        return;
    UpdatePositionText();
    UpdateButtons();
}

void CDbaseCtrl::OnDataEditChange()
{
    if (m_updating)
        return;
    // start() on a running timer begins the wait again: with keys at 0, 300 and 600 ms the search
    // comes at 1350 ms.
    m_typeAhead.start();
}

void CDbaseCtrl::OnDataKillFocus()
{
    // A running timer means that the typed text has not been searched yet; it is searched now
    // instead of after the pause.
    if (m_typeAhead.isActive())
        OnTimer();
}

void CDbaseCtrl::OnTimer()
{
    // Needed when OnDataKillFocus calls this directly, or the same text would be searched a second
    // time.
    m_typeAhead.stop();
    const QString text = m_dataCombo->currentText();
    // After a successful search no named filter is shown as chosen. After a failed one the typed
    // text gives way to the current record's value.
    if (m_navigator.Search(text))
        m_filterCombo->setCurrentIndex(-1);
    else
        UpdateDataCombo();
    UpdateCountText();
    UpdatePositionText();
    UpdateButtons();
    m_dataCombo->setFocus();
    // With the text selected, the next keystroke starts a new search text.
    m_dataCombo->lineEdit()->selectAll();
}

void CDbaseCtrl::OnFieldSelChange()
{
    if (m_updating)
        return;
    if (!m_navigator.ChooseField(m_fieldCombo->currentText())) {
        // The choice was refused, so the box returns to the field the navigator still uses.
        selectField(m_navigator.FieldName());
        UpdateCountText();
    }
    UpdatePositionText();
    UpdateDataCombo();
    UpdateButtons();
}

void CDbaseCtrl::OnNamedFilterSelChange()
{
    const QString name = m_filterCombo->currentText();
    QString statement;
    m_filters.Lookup(name, &statement);
    // A filter that was not applied must not stay selected in the box.
    if (!m_navigator.ApplyNamedFilter(name, statement))
        m_filterCombo->setCurrentIndex(-1);
    UpdateCountText();
    UpdateDataCombo();
    UpdatePositionText();
    UpdateButtons();
}

void CDbaseCtrl::OnAdvancedFilter()
{
    if (m_link.GetKeyField().isEmpty()) {
        platform::ShowMessage(msg::kAdvancedFilterNeedsKey, platform::MB_OK);
        return;
    }
    {
        // The inner block destroys the sheet and ends its work before the link is read again
        // below.
        CAdvancedFilterSheet sheet(window());
        sheet.AddPage(new CFilterPage1(m_link, m_elements, m_markModified), tr("Select"));
        sheet.AddPage(new CFilterPage2(m_link, m_filters), tr("Filter"));
        if (const SheetRunner& runner = sheetRunner())
            runner(sheet);
        else
            sheet.exec();
    }
    // Whatever the sheet did: its result is shown from the first record. A
    // statement that failed there (and said so) left no records: the link's
    // own are shown again.
    if (!m_link.HasRecordset())
        m_link.Requery();
    // This moves the link directly and not through m_navigator, so the host is told below to
    // reload its rows. It needs the record set that the check above brings back.
    m_link.MoveFirst();
    UpdateCountText();
    UpdatePositionText();
    UpdateDataCombo();
    m_host.RefreshFromRecord();
    UpdateButtons();
    // The Filter page works on m_filters, so the names may have changed; the refill also leaves no
    // filter chosen.
    fillFilterCombo();
}

void CDbaseCtrl::OnPrintAll()
{
    m_navigator.PrintAll();
    // The run goes through records, so the position and the value are read again when it returns.
    UpdatePositionText();
    UpdateDataCombo();
}

void CDbaseCtrl::OnAddToStore()
{
    // A record may have been added: the count and the buttons follow.
    m_navigator.AddToStore();
    UpdateCountText();
    UpdatePositionText();
    UpdateDataCombo();
    UpdateButtons();
    // Comes last, so that the user can go on typing in the entry rows after the controls are
    // refreshed.
    m_host.FocusFirstEntry();
}

void CDbaseCtrl::OnRemoveFromStore()
{
    // The controls are refreshed whether or not a record was removed, since they only show the
    // navigator's present state.
    m_navigator.RemoveFromStore();
    UpdateCountText();
    UpdatePositionText();
    UpdateDataCombo();
    UpdateButtons();
}

bool CDbaseCtrl::eventFilter(QObject* watched, QEvent* event)
{
    // The combo's own list taking the focus is no leaving.
    if (event->type() == QEvent::FocusOut &&
        (watched == m_dataCombo || watched == m_dataCombo->lineEdit()) &&
        static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason)
        OnDataKillFocus();
    // The event is only observed: the base class does not consume it, so the box still handles its
    // loss of focus.
    return QWidget::eventFilter(watched, event);
}

void CDbaseCtrl::keyPressEvent(QKeyEvent* event)
{
    // Escape ends data entry through the host and goes no further; other keys take the normal way.
    if (event->key() == Qt::Key_Escape) {
        m_host.RequestExit();
        return;
    }
    QWidget::keyPressEvent(event);
}

void InstallRecordNavigator()
{
    // The maker runs later, once for each navigator a pane asks for. The pane is passed as the
    // host, so it must outlive the navigator, which it owns. The lambda keeps the document
    // pointer, and without a document a change marks nothing.
    CDataView::SetNavigatorMaker([](CDataView& view) -> std::unique_ptr<RecordNavigatorPanel> {
        CSignData* document = view.Document();
        return std::make_unique<CDbaseCtrl>(theDatabaseLink, view, theElementList,
                                            database_services::filterList(), [document] {
                                                if (document)
                                                    document->SetModifiedFlag();
                                            });
    });
}

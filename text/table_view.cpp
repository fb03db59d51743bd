/*
 * Shows a table's position, size and layout markup for editing and writes the changes back to the
 * table. Geometry takes effect as soon as a field is edited, while markup waits for the Apply
 * button. OnInitialUpdate and UpdateGeometry carry values from the table to the controls; every
 * handler first calls exchange to bring them back into the members and stops if that fails or
 * there is no table. The table stores tenths of a millimetre, the fields show millimetres or
 * inches, so each direction converts.
 */
#include "text/table_view.h"

#include "model/form_parts.h"
#include "model/helpers.h"
#include "model/unit_edit.h"
#include "platform/message_ids.h"
#include "platform/messages.h"
#include "text/table.h"

#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

#include <utility>

CTableView::CTableView(QWidget* parent, CTable* element)
    : CElementView(kFormId, parent), Element(element)
{
    setObjectName(QStringLiteral("CTableView"));
    QVBoxLayout* form = FormLayout();

    auto* origin = new QGroupBox(tr("Origin"), this);
    auto* originGrid = new QGridLayout(origin);
    auto x = form_parts::AddLengthRow(originGrid, 0, tr("X"), CUnitEdit::Coordinate,
                                      QStringLiteral("originX"));
    auto y = form_parts::AddLengthRow(originGrid, 1, tr("Y"), CUnitEdit::Coordinate,
                                      QStringLiteral("originY"));
    form->addWidget(origin);

    auto* body = new QWidget(this);
    auto* grid = new QGridLayout(body);
    grid->setContentsMargins(0, 0, 0, 0);
    auto height =
        form_parts::AddLengthRow(grid, 0, tr("Height"), CUnitEdit::Size, QStringLiteral("height"));
    auto width =
        form_parts::AddLengthRow(grid, 1, tr("Width"), CUnitEdit::Size, QStringLiteral("width"));
    form->addWidget(body);

    auto* formatCaption = new QLabel(tr("Format :"), this);
    m_format = new QPlainTextEdit(this);
    m_format->setObjectName(QStringLiteral("format"));
    m_format->setLineWrapMode(QPlainTextEdit::NoWrap);
    formatCaption->setBuddy(m_format);
    form->addWidget(formatCaption);
    form->addWidget(m_format, 1);
    m_apply = new QPushButton(tr("Apply"), this);
    m_apply->setObjectName(QStringLiteral("apply"));
    form->addWidget(m_apply, 0, Qt::AlignRight);

    // The order X, Y, width, height is shared with the value arrays in UpdateGeometry and
    // exchange, which pair up by index; it differs from the order on screen, where height stands
    // above width.
    m_edits = {x.edit, y.edit, width.edit, height.edit};
    m_units = {x.unit, y.unit, width.unit, height.unit};
    for (CUnitEdit* edit : m_edits)
        edit->SetLeadingPointFix(true);
    connect(x.edit, &CUnitEdit::valueEdited, this, &CTableView::onOriginChanged);
    connect(y.edit, &CUnitEdit::valueEdited, this, &CTableView::onOriginChanged);
    connect(width.edit, &CUnitEdit::valueEdited, this, &CTableView::onSizeChanged);
    connect(height.edit, &CUnitEdit::valueEdited, this, &CTableView::onSizeChanged);
    // setPlainText also emits textChanged, so m_filling keeps the initial fill from counting as an
    // edit.
    connect(m_format, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_filling)
            m_apply->setEnabled(true);
    });
    connect(m_apply, &QPushButton::clicked, this, &CTableView::OnApply);
    // The format is markup indented with tabs, so Tab types one there; Ctrl+Tab
    // and Ctrl+Shift+Tab go on to the next or back to the previous control.
    const std::pair<QKeySequence, bool> leave[] = {
        {QKeySequence(Qt::CTRL | Qt::Key_Tab), true},
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab), false},
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab), false},
    };
    for (const auto& [keys, forward] : leave) {
        // Qt::WidgetShortcut limits the keys to the time the format field itself has the focus.
        auto* key = new QShortcut(keys, m_format, nullptr, nullptr, Qt::WidgetShortcut);
        connect(key, &QShortcut::activated, this, [this, forward = forward] {
            QWidget* w = m_format;
            // The focus chain is circular, so the walk ends at m_format itself when no other
            // visible, enabled control accepts Tab.
            do
                w = forward ? w->nextInFocusChain() : w->previousInFocusChain();
            while (w != m_format &&
                   !((w->focusPolicy() & Qt::TabFocus) && w->isVisible() && w->isEnabled()));
            w->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        });
    }
}

CTableView::~CTableView() = default;

void CTableView::OnInitialUpdate()
{
    if (!Element)
        return;
    m_filling = true;
    Format = ExpandLineBreaks(Element->Layout);
    m_format->setPlainText(Format);
    for (QLabel* unit : m_units)
        unit->setText(display_units::UnitText());
    CElementView::OnInitialUpdate();
    // A tab stop every five average characters, about five dialog units.
    m_format->setTabStopDistance(QFontMetrics(m_format->font()).averageCharWidth() * 5 / 4.0);
    m_apply->setEnabled(false);
    m_filling = false;
    UpdateGeometry();
}

// Dividing by 10 turns tenths into millimetres: a left edge of 254 becomes 25.4, shown as 1 when
// the display is in inches.
void CTableView::UpdateGeometry()
{
    if (!Element)
        return;
    const platform::Rect& r = Element->TableRect;
    OriginX = r.left / 10.0;
    OriginY = r.top / 10.0;
    Width = (r.right - r.left) / 10.0;
    Height = (r.bottom - r.top) / 10.0;
    if (display_units::IsInches())
        for (double* v : {&OriginX, &OriginY, &Width, &Height})
            MillimetresToInches(*v);
    const double values[] = {OriginX, OriginY, Width, Height};
    for (size_t i = 0; i < m_edits.size(); ++i)
        m_edits[i]->SetValue(values[i]);
}

// Reads all four numbers before storing any, so one unreadable field leaves every member as it was
// and returns false. An unreadable height therefore also holds up a change of X or of the markup.
bool CTableView::exchange()
{
    double* members[] = {&OriginX, &OriginY, &Width, &Height};
    double values[4];
    for (size_t i = 0; i < m_edits.size(); ++i) {
        const std::optional<double> v = m_edits[i]->ReadValue();
        if (!v)
            return false;
        values[i] = *v;
    }
    for (size_t i = 0; i < 4; ++i)
        *members[i] = values[i];
    Format = m_format->toPlainText();
    return true;
}

void CTableView::OnApply()
{
    if (!Element || !exchange())
        return;
    // Parsing drops the existing rows even when it fails, so it runs on a copy; malformed markup
    // then leaves the real table and its children untouched.
    CTable copy(*Element);
    // ParseLayout doesn't store the markup, so it is set on the copy here, in the LF form that
    // Layout keeps.
    copy.Layout = NormaliseLineBreaks(Format);
    if (!copy.ParseLayout(copy.Layout)) {
        platform::ShowMessage(msg::kTableFormatError, platform::MB_OK | platform::MB_ICONWARNING);
        return;
    }
    // Cells that keep their row, column and kind keep their element and its data; the others get
    // copies of the elements parsed into the copy.
    Element->AssignLayout(copy);
    Element->Refresh();
    // Reached only on success; after a format error the button stays enabled for another try.
    m_apply->setEnabled(false);
}

void CTableView::onOriginChanged()
{
    if (!Element || !exchange())
        return;
    double x = OriginX, y = OriginY;
    if (display_units::IsInches()) {
        InchesToMillimetres(x);
        InchesToMillimetres(y);
    }
    platform::Rect& r = Element->TableRect;
    const int left = display_units::MillimetresToTenths(x);
    const int top = display_units::MillimetresToTenths(y);
    // Shifts all edges by the same amount, so the size stays exact: with left 100 and right 500,
    // typing 25 mm gives left 250 and right 650.
    r = r.translated(left - r.left, top - r.top);
    Element->Refresh();
}

void CTableView::onSizeChanged()
{
    if (!Element || !exchange())
        return;
    double x = OriginX, y = OriginY, w = Width, h = Height;
    if (display_units::IsInches())
        for (double* v : {&x, &y, &w, &h})
            InchesToMillimetres(*v);
    const int left = display_units::MillimetresToTenths(x);
    const int top = display_units::MillimetresToTenths(y);
    // Width and height are rounded on their own and then added to the corner: X 10 mm and width 50
    // mm give left 100 and right 600.
    Element->TableRect = {left, top, left + display_units::MillimetresToTenths(w),
                          top + display_units::MillimetresToTenths(h)};
    Element->Refresh();
}

/*
 * Carries the position, angle and font controls shared by pages for text elements and passes user
 * changes to the derived page. A derived page calls AddFontPageRows first and ConnectFontPageRows
 * after it, since the second uses the controls the first creates. Edits update X, Y or Angle
 * before the virtual handler runs, so the handler finds the new values in place.
 */
#include "model/font_page.h"

#include "model/font_controls.h"
#include "model/form_parts.h"
#include "model/helpers.h"
#include "model/unit_edit.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

CFontPage::CFontPage(QWidget* parent) : QWidget(parent) {}

CFontPage::~CFontPage() = default;

QGridLayout* CFontPage::AddFontPageRows(QVBoxLayout* form)
{
    AddNameAndPrintRows(this, form, [this] { onPrintOption(); });
    m_angle = AddPositionRows(this, form, form_parts::PositionTurn::Angle).angle;

    auto* font = new QGroupBox(tr("Font"), this);
    auto* grid = new QGridLayout(font);
    const form_parts::FontRows rows = form_parts::AddFontRows(grid, 0, QStringLiteral("style"));
    m_faces = rows.faces;
    m_size = rows.size;
    m_style = rows.style;
    form->addWidget(font);
    return grid;
}

void CFontPage::ConnectFontPageRows()
{
    for (CUnitEdit* edit : {m_x, m_y, m_angle}) {
        // ".5" becomes "0.5" as it is typed.
        edit->SetLeadingPointFix(true);
        connect(edit, &CUnitEdit::valueEdited, this, [this, edit](double v) {
            if (edit == m_x)
                X = v;
            else if (edit == m_y)
                Y = v;
            else
                Angle = int(v);
            onChangePosition();
        });
    }
    connect(m_faces, &QListWidget::itemSelectionChanged, this, [this] { onFaceChanged(); });
    // Mouse events of an item view arrive at its viewport, not at the list widget.
    m_faces->viewport()->installEventFilter(this);
    // textEdited and activated come from user actions only, so filling the combo in code does not
    // call onPointSize.
    connect(m_size->lineEdit(), &QLineEdit::textEdited, this,
            [this](const QString& text) { onPointSize(text); });
    connect(m_size, &QComboBox::activated, this,
            [this](int index) { onPointSize(m_size->itemText(index)); });
}

void CFontPage::ShowPosition(QPoint origin, int angle)
{
    // Tenths to millimetres: 254 becomes 25.4, which is then converted in place when inches are
    // shown.
    X = origin.x() / 10.0;
    Y = origin.y() / 10.0;
    Angle = angle;
    if (display_units::IsInches()) {
        MillimetresToInches(X);
        MillimetresToInches(Y);
    }
    // A counter instead of a flag lets one fill run inside another.
    ++m_filling;
    m_x->SetValue(X);
    m_y->SetValue(Y);
    m_angle->SetValue(Angle);
    --m_filling;
}

bool CFontPage::TakeNewFace(CLogFont& font)
{
    const int item = m_faces->GetSelectedItem();
    // With nothing selected LastFace is kept, so that onFaceClick can select that row again.
    if (item < 0 || item == LastFace)
        return false;
    LastFace = item;
    ++m_filling;
    OnFaceListChanged(font, m_faces, m_size);
    --m_filling;
    form_parts::ShowFaceNote(m_note, m_faces, item);
    return true;
}

void CFontPage::onFaceClick()
{
    // The list never stays without a face.
    if (m_faces->GetSelectedItem() < 0 && LastFace >= 0)
        m_faces->SelectItem(LastFace);
}

bool CFontPage::eventFilter(QObject* watched, QEvent* event)
{
    // Ctrl+click can deselect the row in a single-selection list, so the selection is checked when
    // the button is released. The event is still passed on.
    if (m_faces && watched == m_faces->viewport() && event->type() == QEvent::MouseButtonRelease)
        onFaceClick();
    return QWidget::eventFilter(watched, event);
}

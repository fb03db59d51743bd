/*
 * Builds the name, print option and position rows through form_parts, keeps pointers to their
 * controls, and carries values between those controls and the page. The Add methods must run
 * first, because the Show and Read methods work through the pointers they fill. Positions are
 * converted here between tenths of a millimetre and the display unit.
 */
#include "model/element_rows.h"

#include "model/unit_edit.h"

#include <QComboBox>
#include <QLabel>
#include <QObject>

void CElementRows::AddNameAndPrintRows(QWidget* page, QBoxLayout* form,
                                       std::function<void()> onPrint)
{
    m_name = form_parts::AddNameRow(page, form);
    const form_parts::PrintOptionRadios radios = form_parts::AddPrintOptionGroup(
        page, form, QObject::tr("Print Options"), std::move(onPrint));
    m_standard = radios.standard;
    m_native = radios.native;
    m_doNotPrint = radios.doNotPrint;
}

form_parts::PositionRows CElementRows::AddPositionRows(QWidget* page, QBoxLayout* form,
                                                       form_parts::PositionTurn turn)
{
    const form_parts::PositionRows position = form_parts::AddPositionGroup(page, form, turn);
    m_x = position.x.edit;
    m_y = position.y.edit;
    m_xUnit = position.x.unit;
    m_yUnit = position.y.unit;
    return position;
}

void CElementRows::ShowPrintOption(bool notPrinted, bool nativePrint, bool native)
{
    form_parts::ShowPrintOption({m_standard, m_native, m_doNotPrint}, notPrinted, nativePrint,
                                native);
}

// Changes the two labels only; numbers already in X and Y are not converted.
void CElementRows::ShowUnits()
{
    const QString units = display_units::UnitText();
    m_xUnit->setText(units);
    m_yUnit->setText(units);
}

void CElementRows::ShowOriginAndTurn(QComboBox* orientation, QPoint origin, int degrees)
{
    m_x->SetValue(display_units::FromTenths(origin.x()));
    m_y->SetValue(display_units::FromTenths(origin.y()));
    // Whole quarter turns map to list entries: 270 / 90 gives 3, the fourth entry. Results outside
    // 0 to 3, such as 4 from 360, select entry 0.
    const int index = degrees / 90;
    orientation->setCurrentIndex(index >= 0 && index < 4 ? index : 0);
}

bool CElementRows::ReadOriginAndTurn(const QComboBox* orientation, QPoint* origin,
                                     int* degrees) const
{
    // Both edits are read: the one not typed in holds what the page wrote.
    const auto x = m_x->ReadValue(false);
    const auto y = m_y->ReadValue(false);
    // Leaves before either output is written, so the caller's values survive a failed read.
    if (!x || !y)
        return false;
    *origin = QPoint(display_units::ToTenths(*x), display_units::ToTenths(*y));
    *degrees = orientation->currentIndex() * 90;
    return true;
}

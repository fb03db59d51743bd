/*
 * Builds a form page and ties its controls to one CBarcode in both directions. LoadElement copies
 * the element into the controls; afterwards the handlers write what the user enters back into it,
 * mostly ending in Refresh, while a new name goes through the source panel. m_loading, true until
 * the first load, and the counter m_filling mark the times when the page writes its own controls,
 * so that those writes are not taken for edits. The panel works on the same element and can put
 * text into the data field through showData.
 */
#include "barcode/barcode_tab1.h"

#include "barcode/barcode.h"
#include "model/data_source_panel.h"
#include "model/form_parts.h"
#include "model/printer_service.h"
#include "model/unit_edit.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// The sample digits a new add-on appends.
QString AddOnSample(int digits)
{
    return digits == 5 ? QStringLiteral("12345") : QStringLiteral("12");
}

// Only ASCII 0 to 9 count, so digits of other scripts fail. An empty string passes.
bool AllDigits(const QString& s)
{
    for (QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

} // namespace

// The 0 for other ids doubles as the test for add-on support: LoadElement enables the add-on
// buttons only when the length is above 0. An id added here gains the add-on choice as well.
int CBarcodeTab1::MainSymbolLength(int symbologyId)
{
    switch (symbologyId) {
    case 8: // EAN-8
        return 8;
    case 9: // EAN-13
        return 13;
    case 10: // UPC-A
        return 12;
    case 11: // UPC-E
        return 6;
    default:
        return 0;
    }
}

CBarcodeTab1::CBarcodeTab1(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("CBarcodeTab1"));
    auto* form = new QVBoxLayout(this);

    // The row helpers run before the connections at the end of the constructor, which use the
    // inherited m_name, m_x and m_y.
    AddNameAndPrintRows(this, form, [this] { onPrintOption(); });

    auto* symbol = new QHBoxLayout;
    symbol->addWidget(new QLabel(tr("Symbol Type :"), this));
    m_symbolType = new QLabel(this);
    m_symbolType->setObjectName(QStringLiteral("symbolType"));
    symbol->addWidget(m_symbolType, 1);
    auto* change = new QPushButton(tr("Change..."), this);
    change->setObjectName(QStringLiteral("change"));
    // In a dialog, Enter typed in a field could otherwise press this button.
    change->setAutoDefault(false);
    m_change = change;
    symbol->addWidget(change);
    form->addLayout(symbol);
    connect(change, &QPushButton::clicked, this, [this] { sendCommand(kChangeSymbology); });

    m_orientation = AddPositionRows(this, form, form_parts::PositionTurn::Orientation).orientation;

    auto* dataCaption = new QLabel(tr("Da&ta"), this);
    m_data = new QLineEdit(this);
    m_data->setObjectName(QStringLiteral("data"));
    dataCaption->setBuddy(m_data);
    form->addWidget(dataCaption);
    form->addWidget(m_data);

    auto* addOn = new QGroupBox(tr("Add-On"), this);
    auto* addOnRow = new QHBoxLayout(addOn);
    m_addOnNone = new QRadioButton(tr("None"), addOn);
    m_addOnTwo = new QRadioButton(tr("Two Digit"), addOn);
    m_addOnFive = new QRadioButton(tr("Five Digit"), addOn);
    m_addOnNone->setObjectName(QStringLiteral("addOnNone"));
    m_addOnTwo->setObjectName(QStringLiteral("addOnTwo"));
    m_addOnFive->setObjectName(QStringLiteral("addOnFive"));
    // A button group is exclusive by default: checking one button clears the others, which
    // LoadElement and onAddOn rely on.
    auto* addOns = new QButtonGroup(this);
    for (QRadioButton* b : {m_addOnNone, m_addOnTwo, m_addOnFive}) {
        addOns->addButton(b);
        addOnRow->addWidget(b);
        connect(b, &QRadioButton::clicked, this, &CBarcodeTab1::onAddOn);
    }
    form->addWidget(addOn);

    CDataSourcePanel::Options panelOptions;
    panelOptions.Types = CDataSourcePanel::TextTypes();
    panelOptions.PromptLimit = 20;
    panelOptions.SortedNames = true;
    // A date/time source shows its current time in the data field.
    panelOptions.ShowCurrentTime = [this](const QString& now) { showData(now); };
    m_panel = new CDataSourcePanel(panelOptions, this);
    form->addWidget(m_panel);
    form->addStretch();

    connect(m_name, &QLineEdit::textEdited, this, &CBarcodeTab1::onChangeName);
    for (CUnitEdit* edit : {m_x, m_y}) {
        // ".5" becomes "0.5" as it is typed.
        edit->SetLeadingPointFix(true);
        connect(edit, &CUnitEdit::valueEdited, this, &CBarcodeTab1::onChangePosition);
    }
    connect(m_orientation, &QComboBox::activated, this, &CBarcodeTab1::onChangePosition);
    connect(m_data, &QLineEdit::textEdited, this, &CBarcodeTab1::onDataEdited);
}

CBarcodeTab1::~CBarcodeTab1() = default;

void CBarcodeTab1::LoadElement(CBarcode* element)
{
    Element = element;
    // Null detaches the page: the handlers test Element and then do nothing.
    if (!Element)
        return;
    m_loading = true;
    ++m_filling;
    m_name->setText(Element->Name);

    const int id = Element->SymbologyId();
    const bool native = services::printer().IsNativeSymbology(id);
    ShowPrintOption(Element->NotPrinted, Element->NativePrint, native);

    m_symbolType->setText(Element->Row ? Element->Row->Name() : QString());
    m_data->setText(Element->Sample);

    const bool addOns = MainSymbolLength(id) > 0;
    if (addOns && Element->AddOnDigits == 2)
        m_addOnTwo->setChecked(true);
    else if (addOns && Element->AddOnDigits == 5)
        m_addOnFive->setChecked(true);
    else
        m_addOnNone->setChecked(true);
    for (QRadioButton* b : {m_addOnNone, m_addOnTwo, m_addOnFive})
        b->setEnabled(addOns);

    ShowUnits();
    // The panel is filled after the sample is shown, so a time it reports meanwhile replaces the
    // text in the field but not the element's Sample.
    m_panel->SetElement(Element);
    m_panel->Fill();
    --m_filling;
    // Must be cleared before the call below, since UpdateGeometry returns at once while m_loading
    // is set.
    m_loading = false;
    UpdateGeometry();
}

void CBarcodeTab1::RefreshPage()
{
    if (Element)
        m_panel->SetUp(m_panel->SourceType());
}

void CBarcodeTab1::UpdateGeometry()
{
    if (m_loading || !Element)
        return;
    // Keeps onChangePosition from reading the fields back while they are only partly written.
    ++m_filling;
    ShowOriginAndTurn(m_orientation, Element->Origin, Element->Orientation);
    --m_filling;
}

void CBarcodeTab1::onChangeName(const QString& text)
{
    if (m_loading || !Element)
        return;
    m_panel->RenameElement(text);
}

void CBarcodeTab1::onPrintOption()
{
    if (m_loading || !Element)
        return;
    Element->NotPrinted = m_doNotPrint->isChecked() ? 1 : 0;
    Element->NativePrint = m_native->isChecked() ? PrintNative : 0;
    Element->Refresh();
}

void CBarcodeTab1::onChangePosition()
{
    if (m_loading || m_filling || !Element)
        return;
    if (ReadOriginAndTurn(m_orientation, &Element->Origin, &Element->Orientation))
        Element->Refresh();
}

void CBarcodeTab1::onDataEdited()
{
    if (m_filling || !Element)
        return;
    Element->Sample = m_data->text();
    Element->Refresh();
}

void CBarcodeTab1::showData(const QString& text)
{
    m_data->setText(text);
}

// Takes the old add-on off the data, then appends sample digits for the new one. With EAN-8,
// "1234567012" and a two-digit add-on, choosing Five Digit finds 10 characters, more than 8,
// ending in digits: "12" is cut, "12345" is added and the data becomes "1234567012345". Had the
// user already deleted the add-on, the 8 characters left would fail the length test and stay
// whole.
void CBarcodeTab1::onAddOn()
{
    if (m_loading || !Element)
        return;
    const int digits = m_addOnTwo->isChecked() ? 2 : (m_addOnFive->isChecked() ? 5 : 0);
    QString data = Element->Sample;
    if (Element->AddOnDigits) {
        // The add-on's digits go only when they are still there: the data is
        // longer than the main symbol and ends in digits.
        const int count = Element->AddOnDigits;
        if (data.size() > MainSymbolLength(Element->SymbologyId()) && AllDigits(data.right(count)))
            data.chop(count);
        Element->SetAddOnDigits(0);
    }
    if (digits) {
        Element->SetAddOnDigits(digits);
        data += AddOnSample(digits);
    }
    Element->Sample = data;
    Element->Refresh();
    ++m_filling;
    m_data->setText(data);
    --m_filling;
}

void CBarcodeTab1::sendCommand(int id)
{
    if (m_sender) {
        m_sender(id);
        return;
    }
    // A page without a parent is its own window, and then nothing is sent. The slot is found by
    // name at run time, so the window must offer an invokable OnCommand taking an int. The direct
    // connection means the command has run by the time this returns.
    QWidget* frame = window();
    if (frame && frame != this)
        QMetaObject::invokeMethod(frame, "OnCommand", Qt::DirectConnection, Q_ARG(int, id));
}

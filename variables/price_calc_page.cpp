/*
 * Edits a price calculation in dialog pages: the type, the two inputs and the rounding. The pages
 * share the one CPriceCalculation passed to Run. A click on page 1 stores the type at once, while
 * the input and rounding pages store their values in OnKillActive, which validatePage calls. In
 * the wizard the type comes first, and the later pages bring their description or unit up to date
 * with it in initializePage. InstallPriceCalculationPages puts the editor into the slot that
 * CPriceCalculation::RunWizard and EditProperties use.
 */
#include "variables/price_calc_page.h"

#include "model/data_node.h"
#include "model/database_service.h"
#include "model/element_list.h"
#include "model/helpers.h"
#include "platform/codepage.h"
#include "platform/message_ids.h"
#include "platform/messages.h"
#include "variables/price_calc.h"
#include "variables/script_page.h"
#include "variables/script_text.h"
#include "variables/variable_database.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QRadioButton>
#include <QVBoxLayout>
#include <QWizard>

#include <algorithm>
#include <cmath>

namespace {

// The picture beside a calculation type: its operation as a sign.
QPixmap typePicture(int type)
{
    // Indexed by type without a range check; the constructor of page 1 passes 0 to TypeCount - 1.
    // The minus and multiplication signs lie outside ASCII, hence the UTF-8 decoding below.
    static const char* const signs[CPriceCalculation::TypeCount] = {"a\u2212b", "%", "\u2212%",
                                                                    "\u00d7", "+%"};
    QPixmap picture(40, 28);
    picture.fill(Qt::white);
    QPainter p(&picture);
    p.setPen(QPen(Qt::darkBlue, 1));
    p.drawRect(0, 0, picture.width() - 1, picture.height() - 1);
    QFont font = p.font();
    font.setBold(true);
    font.setPixelSize(14);
    p.setFont(font);
    p.drawText(picture.rect(), Qt::AlignCenter, QString::fromUtf8(signs[type]));
    return picture;
}

// Serves writing and reading alike: formatNumber puts this character in and OnKillActive of page 3
// gives it to ParseFloat, so both agree on the separator.
char decimalPoint()
{
    const QByteArray bytes =
        platform::CodePage::encode(GetLocaleString(LocaleValue::DecimalSeparator));
    return bytes.size() == 1 ? bytes.at(0) : '.';
}

// "%.*f" with the locale's decimal separator, as the run-time library writes it.
QString formatNumber(double value, int decimals)
{
    QString text = QString::asprintf("%.*f", decimals, value);
    text.replace(QLatin1Char('.'), QLatin1Char(decimalPoint()));
    return text;
}

} // namespace

// ---- CPriceCalcPage1 --------------------------------------------------------

CPriceCalcPage1::CPriceCalcPage1(CPriceCalculation* variable, QWidget* parent)
    : QWizardPage(parent), m_variable(variable)
{
    setTitle(tr("Calculation Type"));
    auto* layout = new QVBoxLayout(this);
    auto* caption = new QLabel(
        tr("Please select the type of price calculation that you wish to be performed :-"), this);
    caption->setWordWrap(true);
    layout->addWidget(caption);
    auto* grid = new QGridLayout;
    for (int t = 0; t < CPriceCalculation::TypeCount; ++t) {
        auto* picture = new QLabel(this);
        picture->setPixmap(typePicture(t));
        m_buttons[t] = new QRadioButton(CPriceCalculation::TypeName(t), this);
        grid->addWidget(picture, t, 0);
        grid->addWidget(m_buttons[t], t, 1);
        // t is captured by value, as the loop variable is gone when the button is clicked.
        connect(m_buttons[t], &QRadioButton::clicked, this, [this, t] { OnType(t); });
    }
    layout->addLayout(grid);
    m_description = new QLabel(this);
    m_description->setWordWrap(true);
    layout->addWidget(m_description);
    layout->addStretch(1);
    const int type = m_variable->type;
    // setChecked does not emit clicked, so the description is set here by hand. A type out of
    // range checks no button and leaves the description empty until one is clicked.
    if (type >= 0 && type < CPriceCalculation::TypeCount) {
        m_buttons[type]->setChecked(true);
        m_description->setText(platform::StringTable::text(msg::kFirstTypeDescription + type));
    }
}

// The type goes into the variable right away, not on leaving the page. The message ids of the
// descriptions run in the order of the types.
void CPriceCalcPage1::OnType(int type)
{
    m_variable->type = type;
    m_description->setText(platform::StringTable::text(msg::kFirstTypeDescription + type));
}

// ---- CPriceCalcPage2 --------------------------------------------------------

CPriceCalcPage2::CPriceCalcPage2(CPriceCalculation* variable, int index,
                                 const VariableContext& label, QWidget* parent)
    : QWizardPage(parent), m_variable(variable), m_index(index), m_label(label)
{
    setTitle(tr("Input"));
    m_description = new QLabel(this);
    m_description->setWordWrap(true);
    m_buttons[choiceFixed] = new QRadioButton(tr("&Fixed At"), this);
    m_buttons[choiceKeyboard] = new QRadioButton(tr("From &Keyboard Using Prompt"), this);
    m_buttons[choiceDatabase] = new QRadioButton(tr("From &Database Field"), this);
    m_buttons[choiceElement] = new QRadioButton(tr("From &Element"), this);
    m_value = new QLineEdit(this);
    m_prompt = new QLineEdit(this);
    m_fields = new QComboBox(this);
    m_elements = new QComboBox(this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_description);
    auto* grid = new QGridLayout;
    // Listed in the order of Choice: c is the row, the button, the input beside it and the
    // argument of Choose.
    QWidget* controls[4] = {m_value, m_prompt, m_fields, m_elements};
    for (int c = 0; c < 4; ++c) {
        grid->addWidget(m_buttons[c], c, 0);
        grid->addWidget(controls[c], c, 1);
        connect(m_buttons[c], &QRadioButton::clicked, this, [this, c] { Choose(c); });
    }
    layout->addLayout(grid);
    layout->addStretch(1);

    const CPriceCalculation& v = *m_variable;
    int choice = choiceFixed;
    switch (v.sourceKind[m_index]) {
    case CPriceCalculation::sourceKeyboard:
        choice = choiceKeyboard;
        m_prompt->setText(v.sourcePrompt[m_index]);
        break;
    case CPriceCalculation::sourceDatabase:
        choice = choiceDatabase;
        break;
    case CPriceCalculation::sourceElement:
        choice = choiceElement;
        break;
    default:
        m_value->setText(v.sourceData[m_index]);
        break;
    }
    // The field choice needs a link that can serve fields and is no data store.
    if (!FieldsAvailable()) {
        m_buttons[choiceDatabase]->setEnabled(false);
        m_fields->setEnabled(false);
    } else if (variable_services::databaseLink().IsConnected()) {
        // Without an open connection the list stays empty here; Choose or a later initializePage
        // fills it.
        FillFields();
    }
    if (!m_label.elements.HasVariableData()) {
        m_buttons[choiceElement]->setEnabled(false);
        m_elements->setEnabled(false);
    } else {
        const QStringList names = m_label.elements.GetDataElementNames();
        m_elements->addItems(names);
        m_elements->setCurrentIndex(CElementList::FindNameEntry(names, v.sourceName[m_index]));
    }
    m_buttons[choice]->setChecked(true);
    Enable(choice);
    UpdateDescription();
}

bool CPriceCalcPage2::FieldsAvailable() const
{
    return variable_services::databaseLink().CanConnect() && services::database().LinkType() != 1;
}

// Clearing first keeps a second call from doubling the list. A stored name that is not among the
// fields gives index -1, nothing selected, and OnKillActive then holds the page.
void CPriceCalcPage2::FillFields()
{
    const QStringList names = variable_services::databaseLink().FieldNames();
    m_fields->clear();
    m_fields->addItems(names);
    m_fields->setCurrentIndex(int(names.indexOf(m_variable->sourceName[m_index])));
}

// The ids come in pairs per type, one for each input: the second input of type 3 has the offset 2
// * 3 + 1 = 7.
void CPriceCalcPage2::UpdateDescription()
{
    const int type = m_variable->type;
    if (type >= 0 && type < CPriceCalculation::TypeCount)
        m_description->setText(
            platform::StringTable::text(msg::kFirstSourceDescription + 2 * type + m_index));
    else
        m_description->clear();
}

// The type may have changed, or the other input page may have opened the connection, since this
// page was built. A list that already has entries is not refilled, so a selection made there
// survives.
void CPriceCalcPage2::initializePage()
{
    UpdateDescription();
    if (m_fields->count() == 0 && FieldsAvailable() &&
        variable_services::databaseLink().IsConnected())
        FillFields();
}

void CPriceCalcPage2::Enable(int choice)
{
    m_value->setEnabled(choice == choiceFixed);
    m_prompt->setEnabled(choice == choiceKeyboard);
    m_fields->setEnabled(choice == choiceDatabase);
    m_elements->setEnabled(choice == choiceElement);
}

int CPriceCalcPage2::Chosen() const
{
    for (int c = 0; c < 4; ++c)
        if (m_buttons[c]->isChecked())
            return c;
    return choiceFixed;
}

void CPriceCalcPage2::Choose(int choice)
{
    // The connection is asked for when the database choice is clicked. Changing choice itself on
    // failure makes the lines below check, enable and focus the fixed value.
    if (choice == choiceDatabase && !variable_services::databaseLink().IsConnected()) {
        if (!variable_services::databaseLink().RunConnectionWizard(this)) {
            // No connection: back to a fixed value.
            choice = choiceFixed;
        } else {
            FillFields();
        }
    }
    m_buttons[choice]->setChecked(true);
    Enable(choice);
    if (choice == choiceFixed || choice == choiceKeyboard) {
        QLineEdit* box = choice == choiceFixed ? m_value : m_prompt;
        box->selectAll();
        box->setFocus();
    } else {
        (choice == choiceDatabase ? m_fields : m_elements)->setFocus();
    }
}

// Stores the kind and just the fields that go with it; what the variable holds for the other kinds
// stays there.
bool CPriceCalcPage2::OnKillActive()
{
    CPriceCalculation& v = *m_variable;
    switch (Chosen()) {
    case choiceFixed:
        if (m_value->text().isEmpty()) {
            platform::ShowMessage(msg::kNoFixedValue, platform::MB_ICONWARNING);
            m_value->setFocus();
            return false;
        }
        v.sourceKind[m_index] = CPriceCalculation::sourceFixed;
        v.sourceData[m_index] = m_value->text();
        break;
    case choiceKeyboard:
        v.sourceKind[m_index] = CPriceCalculation::sourceKeyboard;
        // Both typed inputs have the same source code, so the index in the name, source0 or
        // source1, is what lets SetSourceValue tell them apart.
        v.sourceName[m_index] = QStringLiteral("source%1").arg(m_index);
        v.sourcePrompt[m_index] = m_prompt->text();
        break;
    case choiceDatabase:
    case choiceElement: {
        QComboBox* list = Chosen() == choiceDatabase ? m_fields : m_elements;
        // A list choice without a selection names nothing: the page stays.
        if (list->currentIndex() < 0) {
            list->setFocus();
            return false;
        }
        v.sourceKind[m_index] = Chosen() == choiceDatabase ? CPriceCalculation::sourceDatabase
                                                           : CPriceCalculation::sourceElement;
        v.sourceName[m_index] = list->currentText();
        break;
    }
    }
    // The check is given the variable, so the choice has to be stored first. When it refuses, the
    // new sources are already in there and the page stays open to change them.
    return m_label.nodes.CheckVariableSources(&v);
}

// ---- CPriceCalcPage3 --------------------------------------------------------

CPriceCalcPage3::CPriceCalcPage3(CPriceCalculation* variable, QWidget* parent)
    : QWizardPage(parent), m_variable(variable)
{
    setTitle(tr("Rounding"));
    auto* caption =
        new QLabel(tr("Please specify how you would like the output to be rounded"), this);
    caption->setWordWrap(true);
    m_step = new QLineEdit(this);
    m_currency = new QLabel(GetLocaleString(LocaleValue::Currency), this);
    m_percent = new QLabel(QStringLiteral("%"), this);
    m_down = new QCheckBox(tr("Always round &down"), this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(caption);
    auto* row = new QHBoxLayout;
    auto* label = new QLabel(tr("&Round the result to the nearest"), this);
    label->setBuddy(m_step);
    row->addWidget(label);
    row->addWidget(m_step);
    row->addWidget(m_currency);
    row->addWidget(m_percent);
    row->addStretch(1);
    layout->addLayout(row);
    layout->addWidget(m_down);
    layout->addStretch(1);

    const CPriceCalculation& v = *m_variable;
    // std::clamp passes on a value that is not a number, so such a step is made 0 here and then
    // raised to the lower limit. A discount shows a whole percentage from 1 to 100, a price two
    // decimals from 0.01.
    const double step = std::isfinite(v.roundingStep) ? v.roundingStep : 0.0;
    if (v.type == CPriceCalculation::typePriceDiscount)
        m_step->setText(formatNumber(std::clamp(step, 1.0, 100.0), 0));
    else
        m_step->setText(formatNumber(std::clamp(step, 0.01, CPriceCalculation::MaxMagnitude), 2));
    // The box is the reverse of the flag: checked means roundUp is 0.
    m_down->setChecked(v.roundUp == 0);
    ShowUnit();
    setFinalPage(true);
}

void CPriceCalcPage3::ShowUnit()
{
    const bool percent = m_variable->type == CPriceCalculation::typePriceDiscount;
    m_percent->setVisible(percent);
    m_currency->setVisible(!percent);
}

// Just the unit follows the new type. The step keeps its text, and OnKillActive fits it: "0.01"
// left from a price type becomes 1 under a discount.
void CPriceCalcPage3::initializePage()
{
    ShowUnit();
}

// Corrects a step instead of refusing it, so the page can be left with any text: for a discount
// 7.6 becomes floor(8.1) = 8 and 250 becomes 100.
bool CPriceCalcPage3::OnKillActive()
{
    CPriceCalculation& v = *m_variable;
    double step = script::ParseFloat(platform::CodePage::encode(m_step->text()), decimalPoint());
    if (!std::isfinite(step))
        step = 0.0;
    if (v.type == CPriceCalculation::typePriceDiscount)
        step = std::floor(std::clamp(step, 1.0, 100.0) + 0.5);
    else
        step = std::clamp(step, 0.01, CPriceCalculation::MaxMagnitude);
    v.roundingStep = step;
    v.roundUp = m_down->isChecked() ? 0 : 1;
    return true;
}

// ---- the editor -------------------------------------------------------------

namespace {

// Holds no state of its own: the variable and the label context are passed with each Run.
class PriceCalculationPages : public PriceCalculationEditor
{
public:
    bool Run(CPriceCalculation& variable, QWidget* parent, bool wizard,
             const VariableContext& label) override
    {
        if (wizard) {
            // The wizard takes over the pages added to it and deletes them when it goes out of
            // scope, so their pointer to variable does not outlast the call.
            QWizard sheet(parent);
            sheet.setWindowTitle(QString());
            sheet.addPage(new CPriceCalcPage1(&variable));
            sheet.addPage(new CPriceCalcPage2(&variable, 0, label));
            sheet.addPage(new CPriceCalcPage2(&variable, 1, label));
            sheet.addPage(new CPriceCalcPage3(&variable));
            return sheet.exec() == QDialog::Accepted;
        }
        // An existing calculation is edited without the type page, so its type stays as it is.
        CScriptSheet sheet(platform::StringTable::text(msg::kPriceCalcCaption), parent);
        sheet.AddPage(new CPriceCalcPage2(&variable, 0, label), CPriceCalcPage2::tr("Input 1"));
        sheet.AddPage(new CPriceCalcPage2(&variable, 1, label), CPriceCalcPage2::tr("Input 2"));
        sheet.AddPage(new CPriceCalcPage3(&variable), CPriceCalcPage3::tr("Rounding"));
        return sheet.exec() == QDialog::Accepted;
    }
};

} // namespace

void InstallPriceCalculationPages()
{
    // setPriceCalculationEditor keeps a pointer, so the object has to live as long as the program.
    static PriceCalculationPages pages;
    RegisterPriceCalculationClass();
    variable_services::setPriceCalculationEditor(&pages);
}

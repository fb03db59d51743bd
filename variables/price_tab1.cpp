/*
 * Shows one price element in a property page and writes the user's edits straight back to it.
 * SetElement fills the controls; the handlers then change the element and call its Refresh, with
 * no separate apply step. Loading and m_filling mark the stretches where code sets the controls,
 * so that handlers do not take those values for edits. PageFont is the page's working font, loaded
 * from the primary amount and handed to all parts while a single typeface is ticked.
 */
#include "variables/price_tab1.h"

#include "model/data_source_panel.h"
#include "model/font_controls.h"
#include "model/form_parts.h"
#include "model/helpers.h"
#include "model/unit_edit.h"
#include "platform/messages.h"
#include "text/text.h"
#include "variables/price_field.h"
#include "variables/price_font_dlg.h"
#include "variables/price_sample.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

CPriceTab1::CPriceTab1(QWidget* parent) : CFontPage(parent)
{
    setObjectName(QStringLiteral("CPriceTab1"));
    auto* form = new QVBoxLayout(this);

    QGridLayout* fontGrid = AddFontPageRows(form);
    QWidget* font = fontGrid->parentWidget();
    m_single = new QCheckBox(tr("Single Typeface"), font);
    m_single->setObjectName(QStringLiteral("singleTypeface"));
    fontGrid->addWidget(m_single, 2, 1);
    m_advanced = new QPushButton(tr("Advanced..."), font);
    m_advanced->setObjectName(QStringLiteral("advanced"));
    // Inside a dialog an auto-default button can be pressed by Enter, so finishing an amount with
    // that key could open the font dialog.
    m_advanced->setAutoDefault(false);
    fontGrid->addWidget(m_advanced, 3, 1);
    m_note = form_parts::AddFaceNote(fontGrid, 4, QStringLiteral("faceNote"));

    auto* amounts = new QGroupBox(tr("Sample"), this);
    auto* amountGrid = new QGridLayout(amounts);
    m_primary = new QLineEdit(amounts);
    m_primary->setObjectName(QStringLiteral("primaryAmount"));
    m_primary->setAlignment(Qt::AlignRight);
    m_secondary = new QLineEdit(amounts);
    m_secondary->setObjectName(QStringLiteral("secondaryAmount"));
    // The element keeps two digits: the box holds no more than it stores.
    m_secondary->setMaxLength(2);
    auto* primaryLabel = new QLabel(tr("Pri&mary"), amounts);
    primaryLabel->setBuddy(m_primary);
    auto* secondaryLabel = new QLabel(tr("Seco&ndary"), amounts);
    secondaryLabel->setBuddy(m_secondary);
    amountGrid->addWidget(primaryLabel, 0, 0);
    amountGrid->addWidget(m_primary, 0, 1);
    amountGrid->addWidget(secondaryLabel, 1, 0);
    amountGrid->addWidget(m_secondary, 1, 1);
    form->addWidget(amounts);

    // The text forms' sources: Combination, no price calculation or GS1 data.
    CDataSourcePanel::Options panelOptions;
    panelOptions.Types = CDataSourcePanel::TextTypes();
    panelOptions.SortedNames = true;
    m_panel = new CDataSourcePanel(panelOptions, this);
    form->addWidget(m_panel);
    form->addStretch();

    // textEdited, activated and clicked are not emitted by setText, setCurrentIndex or setChecked,
    // so filling these controls from code does not run their handlers.
    connect(m_name, &QLineEdit::textEdited, this, &CPriceTab1::onChangeName);
    ConnectFontPageRows();
    connect(m_style, &QComboBox::activated, this, [this] {
        if (!Loading)
            OnFontChanged();
    });
    connect(m_single, &QCheckBox::clicked, this, &CPriceTab1::onSingleTypeface);
    connect(m_advanced, &QPushButton::clicked, this, &CPriceTab1::OnAdvanced);
    for (QLineEdit* e : {m_primary, m_secondary})
        connect(e, &QLineEdit::textEdited, this, &CPriceTab1::onAmounts);
    connect(m_panel, &CDataSourcePanel::sourceChanged, this, [this] {
        // Whether the price shows depends on its source.
        if (Element && !Loading)
            Element->Refresh();
    });
}

CPriceTab1::~CPriceTab1() = default;

void CPriceTab1::SetElement(CPriceField* element)
{
    // Null is stored too: it detaches the page, and the handlers return early on it while the
    // controls keep their last contents.
    Element = element;
    if (!Element)
        return;
    Loading = true;
    CPriceField& e = *Element;
    ++m_filling;
    m_name->setText(e.Name);
    // When the primary amount has no font, PageFont keeps what it held before and the controls
    // show that.
    if (const CLogFont* primary = e.parts[CPriceField::partPrimaryAmount].GetFont())
        PageFont = *primary;
    FillFontControls(PageFont, m_faces, m_style, m_size, nullptr, nullptr);
    LastFace = m_faces->GetSelectedItem();
    form_parts::ShowFaceNote(m_note, m_faces, LastFace);

    const bool single = e.IsSingleTypeface();
    m_single->setChecked(single);
    m_advanced->setEnabled(!single);

    m_primary->setText(e.samplePrimary);
    // A single digit is shown padded, "5" as "05"; the element itself keeps "5" until one of the
    // amount boxes is edited.
    m_secondary->setText(e.sampleSecondary.size() == 1 ? QLatin1Char('0') + e.sampleSecondary
                                                       : e.sampleSecondary);

    // A price never prints natively.
    m_native->setChecked(false);
    m_native->setEnabled(false);
    if (e.NotPrinted)
        m_doNotPrint->setChecked(true);
    else
        m_standard->setChecked(true);

    ShowUnits();
    m_panel->SetElement(Element);
    m_panel->Fill();
    ShowSourceControls(m_panel->SourceType());
    --m_filling;
    // UpdateGeometry returns at once while Loading is set, so the flag has to drop before the
    // position and size can be shown.
    Loading = false;
    UpdateGeometry();
}

void CPriceTab1::ShowSourceControls(int type)
{
    m_panel->SetUp(type);
    // A copy-fitted price takes its size from the fitting, so the size box is open only without
    // it.
    m_size->setEnabled(Element && !Element->copyFit);
}

void CPriceTab1::UpdateGeometry()
{
    if (Loading || !Element)
        return;
    ShowPosition(Element->origin, Element->angle);
    ++m_filling;
    // The size is shown under m_filling, which makes onPointSize ignore the change instead of
    // writing the displayed size back to the element.
    if (const CLogFont* primary = Element->parts[CPriceField::partPrimaryAmount].GetFont())
        ShowPointSize(*primary, m_size);
    --m_filling;
}

void CPriceTab1::onChangeName(const QString& text)
{
    if (Loading || !Element)
        return;
    // An empty or refused name is not taken; a refused one is reported.
    m_panel->RenameElement(text);
}

void CPriceTab1::onPrintOption()
{
    if (Loading || !Element)
        return;
    Element->NotPrinted = m_doNotPrint->isChecked() ? 1 : 0;
    Element->NativePrint = 0;
    Element->Refresh();
}

void CPriceTab1::onChangePosition()
{
    if (Loading || !Element || m_filling)
        return;
    CPriceField& e = *Element;
    // The old origin is kept because the frame moves by the difference: from (100, 200) to (150,
    // 180) it shifts by 50 and -20, its size unchanged.
    const QPoint old = e.origin;
    e.origin = QPoint(display_units::ToTenths(X), display_units::ToTenths(Y));
    // The frame travels with the origin, as when the price is dragged.
    e.formatRect = e.formatRect.translated(e.origin.x() - old.x(), e.origin.y() - old.y());
    e.angle = Angle;
    // Each part holds an angle of its own, so all of them must be turned along with the price.
    for (CTextBase& part : e.parts)
        part.SetAngle(Angle);
    e.Refresh();
}

void CPriceTab1::onFaceChanged()
{
    if (Loading || !Element || m_filling || !TakeNewFace(PageFont))
        return;
    OnFontChanged();
}

void CPriceTab1::onPointSize(const QString& text)
{
    if (Loading || !Element || m_filling)
        return;
    const double points = CText::ReadNumber(text);
    // A text that is no size yet (empty while retyped) changes nothing.
    if (points <= 0)
        return;
    CPriceField& e = *Element;
    // With a single typeface all parts first get the page's font at the new height; sizing the
    // primary amount comes after, since SetFont would otherwise overwrite it.
    if (m_single->isChecked()) {
        PageFont.SetHeight(PageFont.PointsToHeight(points));
        for (CTextBase& part : e.parts)
            part.SetFont(&PageFont);
    }
    // The other parts follow the primary amount by their relative sizes.
    e.parts[CPriceField::partPrimaryAmount].SetPointSize(points);
    e.Refresh();
}

void CPriceTab1::onSingleTypeface()
{
    if (Loading || !Element)
        return;
    // Ticking puts the page's face on all parts at once through OnFontChanged; unticking leaves
    // their fonts alone and opens the per-part dialog.
    m_advanced->setEnabled(!m_single->isChecked());
    OnFontChanged();
}

// Gives the size in the box only if it differs from the one the primary amount already shows. A
// font of 23.8 points displayed as 24 yields nothing, so it stays 23.8. Element must not be null.
std::optional<double> CPriceTab1::typedSize() const
{
    const double points = CText::ReadNumber(m_size->currentText());
    if (points <= 0)
        return std::nullopt;
    // The size as shown is rounded to half a point: taking it back would
    // change the element's size without the user changing it.
    const CLogFont* primary = Element->parts[CPriceField::partPrimaryAmount].GetFont();
    if (primary && primary->FormatPointSize() == m_size->currentText().trimmed())
        return std::nullopt;
    return points;
}

void CPriceTab1::OnFontChanged()
{
    if (!Element)
        return;
    CPriceField& e = *Element;
    CTextBase& primary = e.parts[CPriceField::partPrimaryAmount];
    // Read before any SetFont below, so that the box is compared with the font the primary amount
    // still has.
    const std::optional<double> points = typedSize();
    // Face and style reach the parts only in this branch; with separate typefaces just a newly
    // typed size is applied.
    if (m_single->isChecked()) {
        ReadFontControls(PageFont, m_faces, m_style, nullptr, nullptr, nullptr);
        // PageFont's height can lag behind, as onPointSize updates it only for a single typeface,
        // so the current height is taken from the primary amount.
        if (const CLogFont* f = primary.GetFont())
            PageFont.SetHeight(f->lfHeight);
        for (CTextBase& part : e.parts)
            part.SetFont(&PageFont);
    }
    if (points)
        primary.SetPointSize(*points);
    e.Refresh();
}

void CPriceTab1::OnAdvanced()
{
    if (!Element)
        return;
    CPriceField& e = *Element;
    CTextBase& primary = e.parts[CPriceField::partPrimaryAmount];
    // Remembered before the loop below replaces the primary amount's font; 0 stands for no font
    // and skips restoring the size.
    const double points = primary.GetFont() ? primary.GetFont()->GetPointSize() : 0;
    // The dialog works on a copy, so cancelling leaves the element untouched.
    CPriceSample sample(e);
    CPriceFontDlg dialog(this, &sample);
    if (dialog.exec() != QDialog::Accepted)
        return;
    for (size_t i = 0; i < e.parts.size(); ++i) {
        e.parts[i].SetFont(sample.parts[i].GetFont());
        // The sample stands upright, so the element's own angle is set again on each part.
        e.parts[i].SetAngle(e.angle);
    }
    // The sample was copy-fitted to the dialog's preview: the primary amount
    // keeps its own point size in its new face, the other parts follow it.
    if (points > 0)
        primary.SetPointSize(points);
    if (const CLogFont* f = primary.GetFont())
        PageFont = *f;
    ++m_filling;
    FillFontControls(PageFont, m_faces, m_style, nullptr, nullptr, nullptr);
    LastFace = m_faces->GetSelectedItem();
    ShowPointSize(PageFont, m_size);
    --m_filling;
    form_parts::ShowFaceNote(m_note, m_faces, LastFace);
    // Advanced is enabled only while Single Typeface is unticked, so this call does not spread one
    // face over the parts just set; it ends in the Refresh that shows them.
    OnFontChanged();
}

void CPriceTab1::onAmounts()
{
    if (Loading || !Element)
        return;
    // Both amounts are stored whichever box was edited, so changing the primary alone also turns a
    // secondary "5" into the "05" on display.
    Element->samplePrimary = m_primary->text();
    // Two digits at most.
    Element->sampleSecondary = m_secondary->text().left(2);
    Element->Refresh();
}

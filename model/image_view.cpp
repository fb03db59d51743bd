/*
 * Edits a picture element on two tabs: name, print options, position, file and data source on one,
 * sizing rules, colour and transparency on the other. Most controls write straight to Element and
 * refresh it, while the three colour bars change just the private preview picture until Apply
 * stores them and reloads the element. m_filling marks the times when code, not the user, sets the
 * controls, so that handlers do not write half-filled values back. Lengths are shown in the
 * display unit but kept in the element as tenths of a millimetre.
 */
#include "model/image_view.h"

#include "model/data_source_panel.h"
#include "model/file_path.h"
#include "model/form_parts.h"
#include "model/helpers.h"
#include "model/image.h"
#include "model/image_select.h"
#include "model/label_window.h"
#include "model/unit_edit.h"
#include "platform/message_ids.h"
#include "platform/messages.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <cmath>

namespace {

constexpr int kShortPathLength = 40;

// The area in which the Formatting tab draws its preview.
class PreviewArea : public QFrame
{
public:
    PreviewArea(QWidget* parent, const CImage& preview) : QFrame(parent), m_preview(preview)
    {
        setFrameShape(QFrame::Box);
        setMinimumSize(160, 120);
    }
    // Leaves a margin of 10 pixels on each side for the frame: at the minimum size of 160 x 120
    // the picture gets 140 x 100.
    QRect PictureArea() const { return rect().adjusted(10, 10, -10, -10); }

protected:
    void paintEvent(QPaintEvent* e) override
    {
        QFrame::paintEvent(e);
        if (!m_preview.HasBitmap() || m_preview.CurrentFile.isEmpty())
            return;
        QPainter dc(this);
        const_cast<CImage&>(m_preview).Draw(dc, platform::Rect::fromQRect(rect()));
    }

private:
    const CImage& m_preview;
};

// Bar 2 is gamma in hundredths, so 250 reads "(2.50)"; the others count tenths of a percent, so
// 250 reads "(25%)" and 255 does too, the division being integer.
QString sliderText(int bar, int value)
{
    return bar == 2 ? QString::asprintf("(%.2f)", value / 100.0)
                    : QStringLiteral("(%1%)").arg(value / 10);
}

} // namespace

// Returns a reference to one function shared by all views, so that assigning to it replaces the
// file dialog everywhere.
std::function<QString(QWidget*)>& CImageView::FileChooser()
{
    static std::function<QString(QWidget*)> chooser = ChoosePictureFile;
    return chooser;
}

// m_preview is created before the tabs are built, because buildFormattingTab hands a reference to
// it to the preview area.
CImageView::CImageView(QWidget* parent, CImage* element)
    : CElementView(kFormId, parent), Element(element), m_preview(std::make_unique<CImage>())
{
    setObjectName(QStringLiteral("CImageView"));
    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("tabs"));
    auto* picture = new QWidget(m_tabs);
    auto* formatting = new QWidget(m_tabs);
    buildPictureTab(picture);
    buildFormattingTab(formatting);
    // The order counts: the handler below knows the Formatting tab by its index 1.
    m_tabs->addTab(picture, tr("Picture"));
    m_tabs->addTab(formatting, tr("Formatting"));
    FormLayout()->addWidget(m_tabs);
    FormLayout()->addStretch();
    // Connected after the tabs are added, since adding the first tab already emits currentChanged
    // and Element's values are not yet in the controls then.
    connect(m_tabs, &QTabWidget::currentChanged, this, [this](int index) {
        if (index == 1)
            OnActivateFormatting();
        else {
            m_panel->SetUp(m_panel->SourceType());
            forceQualityWhenTransparent();
        }
    });
}

CImageView::~CImageView() = default;

void CImageView::buildPictureTab(QWidget* page)
{
    auto* form = new QVBoxLayout(page);
    auto* nameCaption = new QLabel(tr("Element Name"), page);
    m_name = new QLineEdit(page);
    m_name->setObjectName(QStringLiteral("name"));
    nameCaption->setBuddy(m_name);
    form->addWidget(nameCaption);
    form->addWidget(m_name);

    auto* print = new QGroupBox(tr("Print Options"), page);
    auto* printGrid = new QGridLayout(print);
    m_standard = new QRadioButton(tr("Standard"), print);
    m_native = new QRadioButton(tr("Native (Fastest)"), print);
    m_doNotPrint = new QRadioButton(tr("Do Not Print"), print);
    // All five radio buttons have the same parent and would exclude one another; the two button
    // groups make them two independent choices.
    auto* options = new QButtonGroup(this);
    int row = 0;
    for (QRadioButton* b : {m_standard, m_native, m_doNotPrint}) {
        options->addButton(b);
        printGrid->addWidget(b, row++, 0, 1, 2);
        // clicked is emitted for the user's clicks and not for setChecked, so filling the form
        // does not run onPrintOptions.
        connect(b, &QRadioButton::clicked, this, &CImageView::onPrintOptions);
    }
    printGrid->addWidget(new QLabel(tr("Printing Preference :"), print), row++, 0, 1, 2);
    m_quality = new QRadioButton(tr("Quality"), print);
    m_speed = new QRadioButton(tr("Speed"), print);
    m_quality->setObjectName(QStringLiteral("quality"));
    m_speed->setObjectName(QStringLiteral("speed"));
    auto* preference = new QButtonGroup(this);
    preference->addButton(m_quality);
    preference->addButton(m_speed);
    printGrid->addWidget(m_quality, row, 0);
    printGrid->addWidget(m_speed, row, 1);
    for (QRadioButton* b : {m_quality, m_speed})
        connect(b, &QRadioButton::clicked, this, &CImageView::onPrintOptions);
    form->addWidget(print);

    auto* position = new QGroupBox(tr("Position"), page);
    auto* grid = new QGridLayout(position);
    auto x = form_parts::AddLengthRow(grid, 0, tr("X"), CUnitEdit::Coordinate,
                                      QStringLiteral("originX"));
    auto y = form_parts::AddLengthRow(grid, 1, tr("Y"), CUnitEdit::Coordinate,
                                      QStringLiteral("originY"));
    auto w =
        form_parts::AddLengthRow(grid, 2, tr("Width"), CUnitEdit::Size, QStringLiteral("width"));
    auto h =
        form_parts::AddLengthRow(grid, 3, tr("Height"), CUnitEdit::Size, QStringLiteral("height"));
    auto angle =
        form_parts::AddLengthRow(grid, 4, tr("Angle"), CUnitEdit::Number, QStringLiteral("angle"));
    m_aspect = new QCheckBox(tr("Maintain Aspect Ratio"), position);
    m_aspect->setObjectName(QStringLiteral("maintainAspect"));
    grid->addWidget(m_aspect, 5, 0, 1, 3);
    form->addWidget(position);
    m_x = x.edit;
    m_y = y.edit;
    m_width = w.edit;
    m_height = h.edit;
    m_angle = angle.edit;
    m_angle->SetRange(0, 360);
    // The angle's unit label is left out, because OnInitialUpdate writes the length unit into the
    // labels of this list.
    m_units = {x.unit, y.unit, w.unit, h.unit};

    auto* file = new QGroupBox(tr("File"), page);
    auto* fileRow = new QHBoxLayout(file);
    m_file = new QLineEdit(file);
    m_file->setObjectName(QStringLiteral("file"));
    // Read-only, as a new name has to go through OnSelectFile, which makes the element take the
    // file as its picture.
    m_file->setReadOnly(true);
    m_select = new QPushButton(tr("Select..."), file);
    m_select->setObjectName(QStringLiteral("selectFile"));
    fileRow->addWidget(m_file, 1);
    fileRow->addWidget(m_select);
    form->addWidget(file);

    CDataSourcePanel::Options panelOptions;
    panelOptions.Types = CDataSourcePanel::TextTypes();
    m_panel = new CDataSourcePanel(panelOptions, page);
    // Print-time data of a picture is a file chosen then.
    const int keyboard = m_panel->TypeCombo()->findData(int(SourceKeyboard));
    // Just the caption changes; the item keeps SourceKeyboard as its data. findData gives -1 when
    // the type is not in the list.
    if (keyboard >= 0)
        m_panel->TypeCombo()->setItemText(keyboard, platform::StringTable::text(msg::kSelection));
    form->addWidget(m_panel);
    form->addStretch();

    connect(m_name, &QLineEdit::textEdited, this, &CImageView::onNameEdited);
    CUnitEdit* const edits[] = {m_x, m_y, m_width, m_height};
    for (int i = 0; i < 4; ++i) {
        edits[i]->SetLeadingPointFix(true);
        // The new value is stored first, because onGeometryEdited calculates from the four members
        // and learns from the index only which of them changed.
        connect(edits[i], &CUnitEdit::valueEdited, this, [this, i](double v) {
            (i == 0 ? m_X : i == 1 ? m_Y : i == 2 ? m_W : m_H) = v;
            onGeometryEdited(i);
        });
    }
    connect(m_angle, &CUnitEdit::valueEdited, this, &CImageView::onAngleEdited);
    connect(m_aspect, &QCheckBox::clicked, this, &CImageView::onMaintainAspect);
    connect(m_select, &QPushButton::clicked, this, &CImageView::OnSelectFile);
    connect(m_panel, &CDataSourcePanel::sourceChanged, this, &CImageView::onSourceChanged);
}

void CImageView::buildFormattingTab(QWidget* page)
{
    auto* form = new QVBoxLayout(page);
    auto* variable = new QGroupBox(tr("Variable Pictures"), page);
    auto* grid = new QGridLayout(variable);
    m_sizing = new QComboBox(variable);
    m_sizing->setObjectName(QStringLiteral("sizing"));
    // The entries stand in the order of PictureSizing, 0 to 3, because the index is stored
    // directly as SizeConstraint. The justify lists below work the same way with 0 to 2.
    m_sizing->addItems({tr("Natural size and shape (1:1)"),
                        tr("Make same size and shape as sample"),
                        tr("Contain within sample outline - preserve shape"),
                        tr("Make same size as sample - preserve shape")});
    m_horz = new QComboBox(variable);
    m_horz->setObjectName(QStringLiteral("horzJustify"));
    m_horz->addItems({tr("Left"), tr("Centre"), tr("Right")});
    m_vert = new QComboBox(variable);
    m_vert->setObjectName(QStringLiteral("vertJustify"));
    m_vert->addItems({tr("Top"), tr("Centre"), tr("Bottom")});
    m_prefix = new QLineEdit(variable);
    m_prefix->setObjectName(QStringLiteral("prefix"));
    m_suffix = new QComboBox(variable);
    m_suffix->setObjectName(QStringLiteral("suffix"));
    m_suffix->setEditable(true);
    m_suffix->setInsertPolicy(QComboBox::NoInsert);
    for (const char* s : {".bmp", ".wmf", ".pcx", ".tif", ".wpg",  ".jpg",  ".eps", ".avi",
                          ".ico", ".cur", ".fpx", ".jif", ".jpeg", ".msp",  ".pcd", ".pct",
                          ".dcx", ".png", ".psd", ".ras", ".tga",  ".tiff", ".emf"})
        m_suffix->addItem(QString::fromLatin1(s));
    const std::pair<QString, QWidget*> rows[] = {{tr("Sizing"), m_sizing},
                                                 {tr("Horz Justify"), m_horz},
                                                 {tr("Vert Justify"), m_vert},
                                                 {tr("Directory Prefix"), m_prefix},
                                                 {tr("Extension Suffix"), m_suffix}};
    int row = 0;
    for (const auto& [caption, control] : rows) {
        grid->addWidget(new QLabel(caption, variable), row, 0);
        grid->addWidget(control, row++, 1);
    }
    form->addWidget(variable);

    auto* colour = new QGroupBox(tr("Colour"), page);
    auto* colourGrid = new QGridLayout(colour);
    const char* names[] = {"brightness", "contrast", "gamma"};
    const QString captions[] = {tr("Brightness"), tr("Contrast"), tr("Gamma Correction")};
    const QString ends[][2] = {{QStringLiteral("-100%"), QStringLiteral("100%")},
                               {QStringLiteral("-100%"), QStringLiteral("100%")},
                               {QStringLiteral("0.01"), QStringLiteral("5.00")}};
    // The index fixes the meaning of a bar throughout the view: 0 brightness, 1 contrast, 2 gamma.
    // The first two run over -1000..1000 in tenths of a percent, gamma over 1..500 in hundredths,
    // the ranges the picture operations take.
    for (int i = 0; i < 3; ++i) {
        auto* bar = new QScrollBar(Qt::Horizontal, colour);
        bar->setObjectName(QLatin1String(names[i]));
        bar->setRange(i == 2 ? 1 : -1000, i == 2 ? 500 : 1000);
        bar->setPageStep(i == 2 ? 10 : 100);
        bar->setSingleStep(i == 2 ? 1 : 10);
        m_bars[i] = bar;
        m_values[i] = new QLabel(colour);
        // Each bar takes two grid rows, caption and value above, the bar with its end labels
        // below: bar 1 uses rows 2 and 3. The preview and Apply therefore start at row 6.
        colourGrid->addWidget(new QLabel(captions[i], colour), 2 * i, 0, 1, 2);
        colourGrid->addWidget(m_values[i], 2 * i, 2);
        colourGrid->addWidget(new QLabel(ends[i][0], colour), 2 * i + 1, 0);
        colourGrid->addWidget(bar, 2 * i + 1, 1);
        colourGrid->addWidget(new QLabel(ends[i][1], colour), 2 * i + 1, 2);
        // valueChanged is also emitted when fillFormatting moves the bar, hence the test of
        // m_filling.
        connect(bar, &QScrollBar::valueChanged, this, [this, i](int v) {
            if (!m_filling)
                onBarMoved(i, v);
        });
    }
    auto* area = new PreviewArea(colour, *m_preview);
    m_previewArea = area;
    colourGrid->addWidget(area, 6, 0, 1, 3);
    m_apply = new QPushButton(tr("Apply"), colour);
    m_apply->setObjectName(QStringLiteral("apply"));
    colourGrid->addWidget(m_apply, 7, 2);
    form->addWidget(colour);

    auto* transparency = new QGroupBox(tr("Transparency"), page);
    auto* tGrid = new QGridLayout(transparency);
    m_transparent = new QCheckBox(tr("Use Transparent Colour :"), transparency);
    m_transparent->setObjectName(QStringLiteral("transparent"));
    tGrid->addWidget(m_transparent, 0, 0, 1, 3);
    auto swatch =
        form_parts::AddColourRow(tGrid, 1, QString(), Swatch, this, &Colour,
                                 QStringLiteral("transparentColour"), [this] { onChooseColour(); });
    m_swatch = swatch.swatch;
    m_colourSelect = swatch.select;
    form->addWidget(transparency);
    form->addStretch();

    connect(m_sizing, &QComboBox::activated, this, &CImageView::onVariableOptions);
    connect(m_horz, &QComboBox::activated, this, &CImageView::onVariableOptions);
    connect(m_vert, &QComboBox::activated, this, &CImageView::onVariableOptions);
    connect(m_prefix, &QLineEdit::textEdited, this, &CImageView::onVariableOptions);
    // Unlike activated and textEdited, editTextChanged is also emitted when code sets the text, so
    // filling has to be told apart here.
    connect(m_suffix, &QComboBox::editTextChanged, this, [this] {
        if (!m_filling)
            onVariableOptions();
    });
    connect(m_suffix, &QComboBox::activated, this, &CImageView::onSuffixChosen);
    connect(m_apply, &QPushButton::clicked, this, &CImageView::OnApply);
    connect(m_transparent, &QCheckBox::clicked, this, &CImageView::OnTransparency);
}

void CImageView::OnInitialUpdate()
{
    if (!Element)
        return;
    m_filling = true;
    CElementView::OnInitialUpdate();
    for (QLabel* unit : m_units)
        unit->setText(display_units::UnitText());
    m_name->setText(Element->Name);
    // Native printing is not offered for pictures: the button is disabled, and onPrintOptions
    // stores NativePrint as 0.
    m_native->setChecked(false);
    m_native->setEnabled(false);
    (Element->NotPrinted ? m_doNotPrint : m_standard)->setChecked(true);
    (Element->FastPrint ? m_speed : m_quality)->setChecked(true);
    m_aspect->setChecked(Element->MaintainAspect != 0);
    showFile();
    m_panel->SetElement(Element);
    m_panel->Fill();
    Swatch.Attach(m_swatch, this, &Colour);
    // Comes last among the guarded steps, because fillFormatting itself sets m_filling back to
    // false when it ends.
    fillFormatting();
    m_filling = false;
    UpdateGeometry();
    forceQualityWhenTransparent();
}

// Shows the element's position, size and angle again, without touching the other controls.
void CImageView::UpdateGeometry()
{
    if (!Element)
        return;
    // The former value is put back at the end instead of false, so a call made during a longer
    // fill does not end its protection.
    const bool filling = m_filling;
    m_filling = true;
    // Tenths of a millimetre become millimetres, and inches if those are shown: 254 gives 25.4 mm
    // or 1 inch. loadSizes converts width and height itself, so just X and Y are converted below.
    m_X = Element->Origin.x() / 10.0;
    m_Y = Element->Origin.y() / 10.0;
    loadSizes();
    if (display_units::IsInches()) {
        MillimetresToInches(m_X);
        MillimetresToInches(m_Y);
    }
    m_x->SetValue(m_X);
    m_y->SetValue(m_Y);
    // The element keeps hundredths of a degree, and the integer division shows whole degrees: 4550
    // appears as 45.
    m_angle->SetValue(Element->Angle / 100);
    m_filling = filling;
}

// Reads the size back from the element and renews Ratio from it. The callers set m_filling around
// it, as it writes to the edit fields.
void CImageView::loadSizes()
{
    // Normalized, so that a rectangle with swapped sides still gives a positive width and height.
    const platform::Rect r = Element->PictureRect.normalized();
    m_W = r.width() / 10.0;
    m_H = r.height() / 10.0;
    // No shape rule while a side is 0.
    Ratio = m_H > 0 ? m_W / m_H : 0;
    if (display_units::IsInches()) {
        MillimetresToInches(m_W);
        MillimetresToInches(m_H);
    }
    m_width->SetValue(m_W);
    m_height->SetValue(m_H);
}

void CImageView::showFile()
{
    m_file->setText(CFilePath(Element->CurrentFile).GetShortDisplayPath(kShortPathLength));
}

void CImageView::onNameEdited(const QString& text)
{
    if (!m_filling && Element)
        m_panel->RenameElement(text);
}

void CImageView::onPrintOptions()
{
    if (!Element)
        return;
    Element->NotPrinted = m_doNotPrint->isChecked() ? 1 : 0;
    Element->NativePrint = 0;
    Element->FastPrint = m_speed->isChecked() ? 1 : 0;
    Element->Refresh();
}

// Moves or resizes the element after an edit of X (0), Y (1), width (2) or height (3). With the
// aspect box checked, an edited side sets the other one through Ratio, which is not recalculated
// here, so rounding does not make the shape drift from edit to edit.
void CImageView::onGeometryEdited(int which)
{
    if (m_filling || !Element)
        return;
    if (m_aspect->isChecked() && Ratio > 0 && (which == 2 || which == 3)) {
        // Rounds the derived side to the decimals the unit shows. With one decimal and Ratio 1.5,
        // a width of 25 gives 16.67, times 10 rounded to 167, so a height of 16.7.
        const double scale = std::pow(10.0, display_units::Decimals());
        if (which == 2) {
            m_H = std::round(m_W / Ratio * scale) / scale;
            m_height->SetValue(m_H);
        } else {
            m_W = std::round(Ratio * m_H * scale) / scale;
            m_width->SetValue(m_W);
        }
    }
    // Has to come before the rectangle changes, while the element still knows the area it is
    // leaving.
    Element->Invalidate(theLabelWnd, true);
    const int x = display_units::ToTenths(m_X), y = display_units::ToTenths(m_Y);
    Element->Origin = QPoint(x, y);
    // The far edges add the converted width and height to the converted corner, so moving the
    // picture cannot change its size by a rounding step.
    Element->PictureRect = {x, y, x + display_units::ToTenths(m_W),
                            y + display_units::ToTenths(m_H)};
    Element->Refresh();
}

void CImageView::onAngleEdited(double degrees)
{
    if (m_filling || !Element)
        return;
    // RotateBy takes the turn still to be made, not the final angle: at 9000, typing 120 passes
    // 12000 - 9000 = 3000 hundredths.
    Element->RotateBy(nullptr, int(degrees) * 100 - Element->Angle);
    Element->Refresh();
    m_filling = true;
    // The outline of a turned picture can differ, so the size fields and Ratio are read again from
    // the element.
    loadSizes();
    m_filling = false;
}

void CImageView::onMaintainAspect()
{
    if (!Element)
        return;
    Element->MaintainAspect = m_aspect->isChecked() ? 1 : 0;
    Element->Refresh();
}

void CImageView::OnSelectFile()
{
    if (!Element)
        return;
    // The chooser can be replaced, also by an empty function, and calling that would throw; it
    // counts as a cancelled choice.
    const QString path = FileChooser() ? FileChooser()(this) : QString();
    if (path.isEmpty())
        return;
    // Set before ReplaceFile, which takes its picture from CurrentFile. The preview on the other
    // tab catches up in OnActivateFormatting, which notices the changed name.
    Element->CurrentFile = path;
    showFile();
    Element->ReplaceFile();
    m_filling = true;
    loadSizes();
    m_filling = false;
}

void CImageView::onSourceChanged()
{
    enableVariableControls();
    forceQualityWhenTransparent();
}

// Moves just the button: setChecked does not emit clicked, so onPrintOptions does not run and
// FastPrint keeps its value. OnTransparency is the place that clears it.
void CImageView::forceQualityWhenTransparent()
{
    if (Element && Element->Transparent)
        m_quality->setChecked(true);
}

// ---- the Formatting tab -----------------------------------------------------

void CImageView::fillFormatting()
{
    m_filling = true;
    // Clamped to the list, so a stored value outside it still selects an entry: 7 becomes 3.
    m_sizing->setCurrentIndex(qBound(0, Element->SizeConstraint, 3));
    m_horz->setCurrentIndex(qBound(0, Element->HorzJustify, 2));
    m_vert->setCurrentIndex(qBound(0, Element->VertJustify, 2));
    m_prefix->setText(Element->Prefix);
    m_suffix->setEditText(Element->Suffix);
    const int values[] = {Element->Brightness, Element->Contrast, Element->Gamma};
    for (int i = 0; i < 3; ++i) {
        m_bars[i]->setValue(values[i]);
        // The text is made from the bar's own value, which the bar has limited to its range: a
        // stored gamma of 600 shows as "(5.00)".
        m_values[i]->setText(sliderText(i, m_bars[i]->value()));
    }
    Colour = Element->TransparentColour;
    m_transparent->setChecked(Element->Transparent != 0);
    m_swatch->setVisible(Element->Transparent != 0);
    m_colourSelect->setVisible(Element->Transparent != 0);
    m_swatch->update();
    // Remembers which file the tab was filled for, so OnActivateFormatting can tell when it is out
    // of date.
    m_previewFile = Element->CurrentFile;
    updatePreview();
    // The bars now match the element, so there is nothing to apply.
    m_apply->setEnabled(false);
    enableVariableControls();
    m_filling = false;
}

// Loads the element's file into the preview and repeats its stored colour effects. Turning and
// resampling are not repeated, as the picture is fitted to the area anyway.
void CImageView::updatePreview()
{
    CImage& p = *m_preview;
    // Emptied first, so that a missing, undecodable or failing file leaves a blank preview and a
    // null m_unadjusted, which onBarMoved checks.
    p.Bitmap = QImage();
    p.CurrentFile.clear();
    m_unadjusted = QImage();
    // Undecodable is tested before loading, because LoadFile shows a message when it fails.
    if (!Element->CurrentFile.isEmpty() && !Element->Undecodable &&
        p.LoadFile(nullptr, Element->CurrentFile)) {
        p.FitToRect(nullptr, platform::Rect::fromQRect(
                                 static_cast<PreviewArea*>(m_previewArea)->PictureArea()));
        if (Element->Inverted)
            picture_ops::Invert(p.Bitmap);
        if (Element->GreyScaled)
            picture_ops::ToGrey(p.Bitmap);
        // The state before the three bars' effects, from which onBarMoved starts afresh. QImage
        // shares its pixels until one copy is written to, so the effects below leave this one as
        // it is.
        m_unadjusted = p.Bitmap;
        if (Element->Brightness)
            picture_ops::Brightness(p.Bitmap, Element->Brightness);
        if (Element->Contrast)
            picture_ops::Contrast(p.Bitmap, Element->Contrast);
        if (Element->Gamma != 100)
            picture_ops::Gamma(p.Bitmap, Element->Gamma);
        if (Element->Transparent)
            picture_ops::MakeTransparent(p.Bitmap, Element->TransparentColour);
    }
    m_previewArea->update();
}

// Sizing and justification matter once the data can change the picture; prefix and suffix are for
// sources numbered above SourceKeyboard, so the test depends on the order of those values.
void CImageView::enableVariableControls()
{
    const int source = Element ? Element->DataSource : SourceFixed;
    for (QWidget* w : {static_cast<QWidget*>(m_sizing), static_cast<QWidget*>(m_horz),
                       static_cast<QWidget*>(m_vert)})
        w->setEnabled(source != SourceFixed);
    m_prefix->setEnabled(source > SourceKeyboard);
    m_suffix->setEnabled(source > SourceKeyboard);
}

void CImageView::onVariableOptions()
{
    if (m_filling || !Element)
        return;
    // The completed forms go to the element and not back into the fields, which would disturb
    // typing: "pics" is stored as "pics\" and "jpg" as ".jpg". Empty text stays empty.
    QString prefix = m_prefix->text();
    QString suffix = m_suffix->currentText();
    if (!prefix.isEmpty() && !prefix.endsWith(QLatin1Char('\\')))
        prefix += QLatin1Char('\\');
    if (!suffix.isEmpty() && !suffix.startsWith(QLatin1Char('.')))
        suffix.prepend(QLatin1Char('.'));
    Element->SizeConstraint = m_sizing->currentIndex();
    Element->HorzJustify = m_horz->currentIndex();
    Element->VertJustify = m_vert->currentIndex();
    Element->Prefix = prefix;
    Element->Suffix = suffix;
}

void CImageView::onSuffixChosen(int index)
{
    if (!Element || index < 0)
        return;
    QString suffix = m_suffix->itemText(index);
    if (!suffix.startsWith(QLatin1Char('.')))
        suffix.prepend(QLatin1Char('.'));
    Element->Suffix = suffix;
}

// Shows a bar's new position in the preview; the element stays unchanged until OnApply.
void CImageView::onBarMoved(int bar, int value)
{
    CImage& p = *m_preview;
    if (!m_unadjusted.isNull()) {
        // Starting from the unadjusted picture keeps moves from adding up: brightness 100 and then
        // 200 gives v + 51, not both shifts in turn. All three bars are applied again, since the
        // reset drops their effects too; 0, 0 and 100 leave the values as they are.
        p.Bitmap = m_unadjusted;
        picture_ops::Brightness(p.Bitmap, m_bars[0]->value());
        picture_ops::Contrast(p.Bitmap, m_bars[1]->value());
        picture_ops::Gamma(p.Bitmap, m_bars[2]->value());
        if (Element && Element->Transparent)
            picture_ops::MakeTransparent(p.Bitmap, Element->TransparentColour);
    }
    m_values[bar]->setText(sliderText(bar, value));
    m_previewArea->update();
    m_apply->setEnabled(true);
}

// Applies changed settings by reading the sample file again and running the stored effects on it,
// because clamped or transparent pixels cannot be turned back in the existing bitmap. The new
// settings must be in Element before the call. Without a sample file nothing happens; after a
// failed load the element is still refreshed.
void CImageView::reloadElement()
{
    if (!Element || Element->SampleFile.isEmpty())
        return;
    if (Element->LoadFile(theLabelWnd, Element->SampleFile))
        Element->ApplyEffects(theLabelWnd);
    Element->Refresh();
}

void CImageView::OnApply()
{
    if (!Element)
        return;
    Element->Brightness = m_bars[0]->value();
    Element->Contrast = m_bars[1]->value();
    Element->Gamma = m_bars[2]->value();
    reloadElement();
    m_apply->setEnabled(false);
}

void CImageView::OnTransparency()
{
    if (!Element)
        return;
    const bool on = m_transparent->isChecked();
    Element->Transparent = on ? 1 : 0;
    m_swatch->setVisible(on);
    m_colourSelect->setVisible(on);
    if (on) {
        // Stored here directly, because checking the Quality button from code does not run
        // onPrintOptions.
        Element->FastPrint = 0;
        m_quality->setChecked(true);
    }
    reloadElement();
    updatePreview();
}

void CImageView::onChooseColour()
{
    if (!Element || !Swatch.ChooseColour())
        return;
    // Swatch was attached to the address of Colour, so the picked colour is read from there; a
    // cancelled choice has already returned.
    Element->TransparentColour = Colour;
    reloadElement();
    updatePreview();
}

void CImageView::OnActivateFormatting()
{
    if (!Element)
        return;
    // Filled again just for another file, so bar positions not yet applied survive a change of
    // tabs. Names that differ in case alone count as the same file.
    if (Element->CurrentFile.compare(m_previewFile, Qt::CaseInsensitive) != 0)
        fillFormatting();
    // Needed even when the file is the same, since the data source may have been changed on the
    // Picture tab.
    enableVariableControls();
}

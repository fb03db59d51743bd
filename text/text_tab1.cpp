/*
 * Builds a property page for a text element and writes each edit straight into that element, then
 * refreshes it where needed. LoadElement has to run first: until there is an element the edit
 * handlers return without doing anything. While the code itself fills controls, Loading and the
 * m_filling count keep the handlers from taking those values for user input. The font is held
 * twice, in the element and as an upright copy for the sample, and style and face edits go into
 * both. The data source has its own panel, which reports changes back by signal.
 */
#include "text/text_tab1.h"

#include "model/box.h"
#include "model/data_source_panel.h"
#include "model/edit_dialog.h"
#include "model/font_controls.h"
#include "model/form_parts.h"
#include "model/globals.h"
#include "model/helpers.h"
#include "model/unit_edit.h"
#include "platform/messages.h"
#include "text/quillo_dlg.h"
#include "text/text.h"
#include "text/text_sample.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTextBlock>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The font-type bit of tmPitchAndFamily.
constexpr quint32 kTrueTypeBit = 4;

// One setting for the whole program, made on first use and shared by all pages; an empty optional
// stands for the program's own host.
std::optional<platform::ComponentHost>& editorHost()
{
    static std::optional<platform::ComponentHost> host;
    return host;
}

} // namespace

void CTextTab1::SetEditorHost(std::optional<platform::ComponentHost> host)
{
    editorHost() = std::move(host);
}

platform::ComponentHost CTextTab1::EditorHost()
{
    if (editorHost())
        return *editorHost();
    return platform::ComponentHost(platform::ComponentHost::ProgramPluginFolder());
}

CTextTab1::CTextTab1(QWidget* parent) : CFontPage(parent)
{
    setObjectName(QStringLiteral("CTextTab1"));
    auto* form = new QVBoxLayout(this);

    // m_name, m_style and the other font controls used below are not made here but by these rows,
    // so this call has to come before the connections.
    QGridLayout* fontGrid = AddFontPageRows(form);
    QWidget* font = fontGrid->parentWidget();
    m_underline = new QCheckBox(tr("Underline"), font);
    m_underline->setObjectName(QStringLiteral("underline"));
    fontGrid->addWidget(m_underline, 2, 1);
    m_strikeOut = new QCheckBox(tr("Strikeout"), font);
    m_strikeOut->setObjectName(QStringLiteral("strikeOut"));
    fontGrid->addWidget(m_strikeOut, 3, 1);
    m_sampleArea = new QWidget(font);
    m_sampleArea->setObjectName(QStringLiteral("sample"));
    // A fixed area: the sample is fitted to it once, when it is made.
    m_sampleArea->setFixedSize(240, 48);
    // The area is a plain QWidget, so eventFilter does its painting.
    m_sampleArea->installEventFilter(this);
    fontGrid->addWidget(m_sampleArea, 4, 0, 1, 2);
    m_note = form_parts::AddFaceNote(fontGrid, 5, QStringLiteral("faceNote"));

    auto* text = new QGroupBox(tr("Text"), this);
    auto* textRows = new QVBoxLayout(text);
    m_text = new QPlainTextEdit(text);
    m_text->setObjectName(QStringLiteral("text"));
    m_text->setMinimumHeight(64);
    // Tab goes on to the next control, as in the page's other boxes; a label
    // text holds no tab characters.
    m_text->setTabChangesFocus(true);
    textRows->addWidget(m_text);
    auto* buttons = new QHBoxLayout;
    m_richText = new QPushButton(tr("Rich Text Editor..."), text);
    m_richText->setObjectName(QStringLiteral("richText"));
    m_editText = new QPushButton(QStringLiteral(">"), text);
    m_editText->setObjectName(QStringLiteral("editText"));
    buttons->addWidget(m_richText);
    buttons->addStretch();
    buttons->addWidget(m_editText);
    textRows->addLayout(buttons);
    form->addWidget(text);

    CDataSourcePanel::Options panelOptions;
    panelOptions.Types = CDataSourcePanel::TextTypes();
    // A date/time source shows its current time as the sample.
    panelOptions.ShowCurrentTime = [this](const QString& now) {
        // setText keeps the box from reporting the change, so the element is updated by the
        // explicit call, and just once.
        setText(now);
        OnChangeText();
    };
    m_panel = new CDataSourcePanel(panelOptions, this);
    form->addWidget(m_panel);
    form->addStretch();

    // textEdited, activated and clicked answer to the user alone, while textChanged also fires
    // when the code fills the box; hence the m_filling test in that one connection.
    connect(m_name, &QLineEdit::textEdited, this, &CTextTab1::onChangeName);
    ConnectFontPageRows();
    connect(m_style, &QComboBox::activated, this, [this] { onFontStyle(m_style); });
    connect(m_underline, &QCheckBox::clicked, this, [this] { onFontStyle(m_underline); });
    connect(m_strikeOut, &QCheckBox::clicked, this, [this] { onFontStyle(m_strikeOut); });
    connect(m_text, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_filling)
            OnChangeText();
    });
    connect(m_editText, &QPushButton::clicked, this, &CTextTab1::onEditText);
    connect(m_richText, &QPushButton::clicked, this, &CTextTab1::onRichTextEditor);
    connect(m_panel, &CDataSourcePanel::sourceChanged, this, &CTextTab1::onSourceChanged);
}

CTextTab1::~CTextTab1() = default;

void CTextTab1::LoadElement(CText* element)
{
    Element = element;
    if (!Element)
        return;
    Loading = true;
    // A count and not a flag, so that a nested fill such as setText does not end the outer one.
    ++m_filling;
    m_name->setText(Element->Name);
    SampleFont = Element->BaseFont;
    // Only the copy is turned upright; the element's own font keeps its angle.
    SampleFont.SetAngle(0);
    m_sample = std::make_unique<CTextSample>(m_sampleArea, SampleFont);
    FillFontControls(SampleFont, m_faces, m_style, m_size, m_underline, m_strikeOut);
    LastFace = m_faces->GetSelectedItem();
    form_parts::ShowFaceNote(m_note, m_faces, LastFace);
    showPrintOptions();

    setText(Element->SampleMarkup.Write(Element->SampleText, int(Element->Prefix.size())));
    m_richText->setEnabled(CQuilloDlg::IsAvailable(EditorHost()));

    ShowUnits();
    m_panel->SetElement(Element);
    m_panel->Fill();
    // Signals sent during Fill leave m_lastSource alone because Loading is set, so the starting
    // source is noted here for onSourceChanged to compare with.
    m_lastSource = Element->DataSource;
    --m_filling;
    Loading = false;
    enableSizeCombo();
    // UpdateGeometry returns at once while Loading is set, so it has to follow the clearing of the
    // flag.
    UpdateGeometry();
}

void CTextTab1::RefreshPage(int flag)
{
    if (!flag || !Element)
        return;
    if (Element->CopyFitOn) {
        // The size the copy-fit search chose; the sample stays upright.
        SampleFont = Element->BaseFont;
        SampleFont.SetAngle(0);
        ++m_filling;
        // Null is passed for the controls to leave alone; here only the size is filled.
        FillFontControls(SampleFont, nullptr, nullptr, m_size, nullptr, nullptr);
        --m_filling;
    }
    m_panel->SetUp(m_panel->SourceType());
    enableSizeCombo();
}

void CTextTab1::UpdateGeometry()
{
    if (Loading || !Element)
        return;
    ShowPosition(Element->Origin, Element->GetAngle());
    // Without the count, showing the size could come back through onPointSize and write the shown
    // number into the element's font.
    ++m_filling;
    ShowPointSize(Element->BaseFont, m_size);
    --m_filling;
}

void CTextTab1::onChangeName(const QString& text)
{
    if (Loading || !Element)
        return;
    m_panel->RenameElement(text);
}

// Needs a loaded Element, which both callers have checked. Just one of the standard and native
// choices is enabled, by the type of the sample's face, even while "do not print" is checked.
void CTextTab1::showPrintOptions()
{
    // Every installed face has outlines and is drawn the same on screen and
    // paper; a device face would print natively.
    const bool trueType = (SampleFont.GetTextMetrics().tmPitchAndFamily & kTrueTypeBit) != 0;
    if (Element->NotPrinted) {
        m_doNotPrint->setChecked(true);
    } else {
        m_standard->setChecked(trueType);
        m_native->setChecked(!trueType);
    }
    m_standard->setEnabled(trueType);
    m_native->setEnabled(!trueType);
}

void CTextTab1::onPrintOption()
{
    if (Loading || !Element)
        return;
    Element->NotPrinted = m_doNotPrint->isChecked() ? 1 : 0;
    Element->NativePrint = m_native->isChecked() ? 1 : 0;
    Element->Refresh();
}

void CTextTab1::onChangePosition()
{
    if (Loading || !Element || m_filling)
        return;
    Element->Origin = QPoint(display_units::ToTenths(X), display_units::ToTenths(Y));
    // The angle has to be in the base font before RebuildRuns, which is given that font to make
    // the runs from.
    Element->BaseFont.SetAngle(Angle);
    Element->SampleMarkup.RebuildRuns(Element->BaseFont, Element->TextColour);
    // Borders exist only on unrotated text.
    if (Angle != 0 && Element->Border)
        Element->Border.reset();
    // The frame keeps its size with its top-left corner at the origin.
    platform::Rect& f = Element->FormatRect;
    // The shift is the distance from the old corner to the new origin: a frame from (100, 50) to
    // (300, 90) with the origin at (120, 60) becomes (120, 60) to (320, 100).
    f = f.translated(Element->Origin.x() - f.left, Element->Origin.y() - f.top);
    Element->Refresh();
}

void CTextTab1::onFaceChanged()
{
    // TakeNewFace stands last so that it is not called while the page is being filled; false from
    // it means there is nothing to apply.
    if (Loading || !Element || m_filling || !TakeNewFace(SampleFont))
        return;
    if (m_sample)
        m_sample->SetSampleFont(SampleFont);
    m_sampleArea->update();
    OnFaceListChanged(Element->BaseFont, m_faces, nullptr);
    Element->BaseFont.SetAngle(Angle);
    Element->Refresh();
    // The size limits are snapped again with the new face, since they were last snapped with the
    // former one.
    Element->MinHeight = SampleFont.SnapHeight(Element->MinHeight);
    Element->MaxHeight = SampleFont.SnapHeight(Element->MaxHeight);
    showPrintOptions();
}

void CTextTab1::onPointSize(const QString& text)
{
    if (Loading || !Element || m_filling)
        return;
    const double points = CText::ReadNumber(text);
    // The sample is not touched: it is scaled to its area, so a new point size would not change
    // its look.
    Element->BaseFont.SetHeight(Element->BaseFont.PointsToHeight(points));
    Element->Refresh();
}

void CTextTab1::onFontStyle(QWidget* control)
{
    if (Loading || !Element)
        return;
    // Only the control that was clicked is read. The other two stay null, so what they show cannot
    // overwrite the fonts.
    auto* style = control == m_style ? m_style : nullptr;
    auto* underline = control == m_underline ? m_underline : nullptr;
    auto* strikeOut = control == m_strikeOut ? m_strikeOut : nullptr;
    ReadFontControls(SampleFont, nullptr, style, nullptr, underline, strikeOut);
    if (m_sample)
        m_sample->SetSampleFont(SampleFont);
    m_sampleArea->update();
    // Read from the control a second time and not copied from SampleFont, whose angle is 0.
    ReadFontControls(Element->BaseFont, nullptr, style, nullptr, underline, strikeOut);
    Element->Refresh();
}

// Fills the box without telling the element; a caller that wants the element changed too calls
// OnChangeText afterwards.
void CTextTab1::setText(const QString& text)
{
    ++m_filling;
    m_text->setPlainText(text);
    --m_filling;
}

void CTextTab1::OnChangeText()
{
    if (Loading || !Element)
        return;
    Element->SampleText = NormaliseLineBreaks(m_text->toPlainText());
    // -1 means no limit and stays so. Otherwise the limit grows but does not shrink: with a limit
    // of 2, typing four lines makes it 4, and deleting three of them leaves it at 4.
    if (!Element->CopyFitOn && Element->MaxLines != -1)
        Element->MaxLines = std::max(Element->MaxLines, m_text->document()->blockCount());
    // The length limit stays the one of the data rules: the markup typed
    // here is no print data.
    Element->Refresh();
}

void CTextTab1::onEditText()
{
    if (!Element)
        return;
    CEditDialog dialog(this);
    dialog.Text = m_text->toPlainText();
    dialog.exec();
    // After Cancel the dialog's text is the one it was given: the page
    // applies it again either way.
    setText(dialog.Text);
    OnChangeText();
}

void CTextTab1::onRichTextEditor()
{
    if (!Element)
        return;
    CQuilloDlg dialog(EditorHost(), this);
    dialog.Element = Element;
    // The dialog works on the element's sample, so it first gets what is in the box. Afterwards
    // OnChangeText stores the box's text in either case, which after Cancel is the text from
    // before the dialog.
    Element->SampleText = m_text->toPlainText();
    // The dialog shows the wait cursor while it sets itself up, not while the
    // user edits; a control that cannot be created is reported by the dialog
    // and leaves the text as it was.
    if (dialog.DoModal() == QDialog::Accepted)
        setText(Element->SampleText);
    OnChangeText();
}

void CTextTab1::onSourceChanged()
{
    // The format is cleared on the step into Fixed only. If the source was Fixed already, a format
    // the element holds is kept.
    if (Element && !Loading) {
        // Fixed data is shown as it is: choosing Fixed calls the numeric
        // format off.
        if (Element->DataSource == SourceFixed && m_lastSource != SourceFixed) {
            Element->NumFormat = NumericNone;
            Element->PrimarySymbol.clear();
            Element->SecondarySymbol.clear();
            Element->UseSecondarySymbol = 0;
            Element->Refresh();
        }
        m_lastSource = Element->DataSource;
    }
    enableSizeCombo();
}

void CTextTab1::enableSizeCombo()
{
    m_size->setEnabled(Element && !Element->CopyFitOn);
}

bool CTextTab1::eventFilter(QObject* watched, QEvent* event)
{
    // The filter runs within the area's own paint event, which is when Qt allows a painter on a
    // widget. Returning true keeps the event from the widget's own handler, also while there is no
    // sample yet.
    if (watched == m_sampleArea && event->type() == QEvent::Paint) {
        if (m_sample) {
            QPainter dc(m_sampleArea);
            m_sample->Paint(dc);
        }
        return true;
    }
    return CFontPage::eventFilter(watched, event);
}

/*
 * Lets the user choose a typeface and style for each part of a price and shows the result on a
 * sample price. SelectPart copies the font of one part into m_font and fills the controls from it;
 * OnApply reads the controls back into m_font, hands it to that part and lays the sample out
 * again. The sample itself is changed by each apply, and m_part ties the controls to the part they
 * describe. The enabled state of the Apply button doubles as the mark of a pending choice, which
 * accept() tests before closing.
 */
#include "variables/price_font_dlg.h"

#include "model/font_controls.h"
#include "platform/messages.h"
#include "variables/price_format.h"
#include "variables/price_format_dlg.h"
#include "variables/price_sample.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The caption of each part, by part index.
constexpr int kPartNames[CPriceField::partCount] = {63041, 63050, 63043, 63044, 63045};

const QString kWholeData = QStringLiteral("42.00");
// The below-one-unit form, in which the secondary symbol shows.
const QString kBelowOneData = QStringLiteral(".42");

} // namespace

// Builds the controls, connects them and only then shows the first part. SelectPart returns early
// when the part asked for is already m_part, so m_part must not name a part before that first
// call.
CPriceFontDlg::CPriceFontDlg(QWidget* parent, CPriceSample* sample)
    : QDialog(parent), m_sample(sample)
{
    setWindowTitle(tr("Price Font - Advanced"));
    auto* faceLabel = new QLabel(tr("&Typeface"), this);
    m_faces = new CFaceList(this);
    faceLabel->setBuddy(m_faces);
    auto* styleLabel = new QLabel(tr("St&yle"), this);
    m_style = new QComboBox(this);
    FillStyleCombo(m_style);
    styleLabel->setBuddy(m_style);
    m_caption = new QLabel(this);
    m_area = new CPriceSampleArea(this);
    const QStyle::StandardPixmap pictures[4] = {
        QStyle::SP_MediaSkipBackward, QStyle::SP_MediaSeekBackward, QStyle::SP_MediaSeekForward,
        QStyle::SP_MediaSkipForward};
    auto* partRow = new QHBoxLayout;
    partRow->addWidget(m_caption, 1);
    for (int i = 0; i < 4; ++i) {
        m_buttons[i] = new QToolButton(this);
        m_buttons[i]->setIcon(style()->standardIcon(pictures[i]));
        partRow->addWidget(m_buttons[i]);
    }
    m_apply = new QPushButton(tr("Apply"), this);
    auto* ok = new QPushButton(tr("OK"), this);
    ok->setDefault(true);
    auto* cancel = new QPushButton(tr("Cancel"), this);

    auto* left = new QVBoxLayout;
    left->addWidget(faceLabel);
    left->addWidget(m_faces, 1);
    left->addWidget(styleLabel);
    left->addWidget(m_style);
    auto* right = new QVBoxLayout;
    right->addWidget(new QLabel(tr("Sample"), this));
    right->addWidget(m_area, 1);
    right->addLayout(partRow);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_apply);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* top = new QHBoxLayout;
    top->addLayout(left);
    top->addLayout(right, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addLayout(buttons);

    // The handlers pass raw indexes: stepping back from part 0 asks for -1, which SelectPart
    // clamps to 0.
    connect(m_buttons[0], &QToolButton::clicked, this, [this] { SelectPart(0); });
    connect(m_buttons[1], &QToolButton::clicked, this, [this] { SelectPart(m_part - 1); });
    connect(m_buttons[2], &QToolButton::clicked, this, [this] { SelectPart(m_part + 1); });
    connect(m_buttons[3], &QToolButton::clicked, this, [this] { SelectPart(4); });
    connect(m_apply, &QPushButton::clicked, this, &CPriceFontDlg::OnApply);
    connect(ok, &QPushButton::clicked, this, &CPriceFontDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &CPriceFontDlg::reject);
    connect(m_faces, &CFaceList::itemSelectionChanged, this, &CPriceFontDlg::OnFaceChanged);
    // activated is emitted for a user's choice only, so filling the combo from code doesn't mark a
    // change.
    connect(m_style, &QComboBox::activated, this, [this] { m_apply->setEnabled(true); });

    // Initialisation: the installed families, the sample in its area, the
    // first part shown.
    m_area->Attach(m_sample);
    // Set before the first SelectPart, which changes the sample data only on entering or leaving
    // the secondary symbol.
    m_sample->SetData(kWholeData, SourceKeyboard, QString(), 1);
    SelectPart(0);
    // SelectPart ends by enabling Apply, but nothing has been chosen yet.
    m_apply->setEnabled(false);
}

CPriceFontDlg::~CPriceFontDlg() = default;

// Moves to part k, or to a neighbour when the format has no text for that symbol or separator.
// With an empty separator, stepping forward from part 1 asks for 2 and lands on 3, and stepping
// back from 3 lands on 1.
void CPriceFontDlg::SelectPart(int k)
{
    const tagPRICEFORMAT& f = *m_sample->priceFormat;
    int b = std::clamp(k, 0, 4);
    if (b == CPriceField::partPrimarySymbol && f.partText[0].isEmpty())
        b = CPriceField::partPrimaryAmount;
    if (b == CPriceField::partDecimalSeparator && f.partText[2].isEmpty())
        b = m_part == CPriceField::partPrimaryAmount ? CPriceField::partSecondaryAmount
                                                     : CPriceField::partPrimaryAmount;
    if (b == CPriceField::partSecondarySymbol && f.partText[4].isEmpty())
        b = CPriceField::partSecondaryAmount;
    // With no secondary symbol, stepping forward from part 3 comes back to 3; returning here keeps
    // a face or style not yet applied.
    if (b == m_part)
        return;
    // Tests the part being left, so it has to run before m_part is updated.
    if (m_part == CPriceField::partSecondarySymbol)
        m_sample->SetData(kWholeData, SourceKeyboard, QString(), 1);
    if (b == CPriceField::partSecondarySymbol)
        m_sample->SetData(kBelowOneData, SourceKeyboard, QString(), 1);
    // A copy, so the part keeps its own font until OnApply.
    if (const CLogFont* font = m_sample->parts[size_t(b)].GetFont())
        m_font = *font;
    m_part = b;
    fillControls();
    m_sample->HighlightPart(b);
    m_area->update();
    m_caption->setText(platform::StringTable::text(kPartNames[b]));
    m_apply->setEnabled(true);
}

void CPriceFontDlg::fillControls()
{
    // Without the blocker, selecting the face in the list would run OnFaceChanged as if the user
    // had clicked it.
    const QSignalBlocker blockFaces(m_faces);
    const QSignalBlocker blockStyle(m_style);
    FillFontControls(m_font, m_faces, m_style, nullptr, nullptr, nullptr);
    m_lastFace = m_faces->GetSelectedItem();
}

void CPriceFontDlg::OnFaceChanged()
{
    const int i = m_faces->GetSelectedItem();
    if (i < 0) {
        // A click that leaves nothing selected brings the last face back.
        if (m_lastFace >= 0) {
            // Keeps the reselection from calling this handler again.
            const QSignalBlocker block(m_faces);
            m_faces->SelectItem(m_lastFace);
        }
        return;
    }
    if (i == m_lastFace)
        return;
    m_lastFace = i;
    OnFaceListChanged(m_font, m_faces, nullptr);
    m_apply->setEnabled(true);
}

void CPriceFontDlg::OnApply()
{
    if (m_part < 0)
        return;
    // The null arguments stand for font controls this dialog doesn't have; the face and style are
    // read here, not when they are chosen.
    ReadFontControls(m_font, m_faces, m_style, nullptr, nullptr, nullptr);
    m_sample->parts[size_t(m_part)].SetFont(&m_font);
    m_sample->NormaliseSecondaryAmount();
    // No window is passed, so the sample area is repainted by the update() that follows.
    m_sample->RecalcLayout(nullptr);
    m_area->update();
    m_apply->setEnabled(false);
}

void CPriceFontDlg::accept()
{
    // A face or style chosen after the last Apply is kept too.
    if (m_apply->isEnabled())
        OnApply();
    QDialog::accept();
}

/*
 * Lets the user pick a typeface and one of its characters. Fill puts one item per code into the
 * list in ascending order, so a list index plus kFirst gives the code back. The dialog starts from
 * the symbol preferences' font, fills the characters again when another face is selected, and Run
 * passes character and font out after OK. m_loading keeps selection signals raised while the
 * controls are being filled from counting as choices.
 */
#include "text/symbol_select.h"

#include "model/font_controls.h"
#include "model/form_parts.h"
#include "model/text_preferences.h"
#include "platform/font_catalogue.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <cstdlib>

namespace symbol_characters {

// Only the size of lfHeight counts, not its sign, and a height of 0 becomes 1 pixel.
void Fill(QComboBox* list, const LOGFONT& font)
{
    // The face as labels draw it: its stand-in, and for the remapped faces
    // the character each code draws.
    list->setFont(
        platform::FontCatalogue::font(font.lfFaceName, std::max(1, std::abs(font.lfHeight))));
    list->clear();
    for (int code = kFirst; code <= kLast; ++code)
        list->addItem(platform::FontCatalogue::drawnText(font.lfFaceName, QString(QChar(code))));
    // Qt makes the first item current as soon as one is added to an empty box; that is undone
    // here, so callers set their own index.
    list->setCurrentIndex(-1);
}

// Index 0 gives 33 and index 91 gives 124. Callers sort out -1 first, since it would give 32, a
// code outside the list.
QChar Character(int index)
{
    return QChar(kFirst + index);
}

void Show(int code, QLabel* ascii, QLabel* decimal)
{
    ascii->setText(QString(QChar(code)));
    decimal->setText(QString::number(code));
}

} // namespace symbol_characters

CSymbolSelect::CSymbolSelect(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("CSymbolSelect"));
    setWindowTitle(tr("Select Symbol"));
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    m_characters = new QComboBox(this);
    m_characters->setObjectName(QStringLiteral("characters"));
    left->addWidget(m_characters);
    auto* code = new QGroupBox(tr("Character Code"), this);
    auto* codeGrid = new QGridLayout(code);
    m_ascii = new QLabel(code);
    m_ascii->setObjectName(QStringLiteral("ascii"));
    m_decimal = new QLabel(code);
    m_decimal->setObjectName(QStringLiteral("decimal"));
    codeGrid->addWidget(new QLabel(tr("ASCII :"), code), 0, 0);
    codeGrid->addWidget(m_ascii, 0, 1);
    codeGrid->addWidget(new QLabel(tr("Decimal :"), code), 1, 0);
    codeGrid->addWidget(m_decimal, 1, 1);
    left->addWidget(code);
    left->addStretch();
    top->addLayout(left);
    m_faces = new CFaceList(this);
    m_faces->setObjectName(QStringLiteral("faces"));
    top->addWidget(m_faces, 1);
    layout->addLayout(top);
    form_parts::AddOkCancelRow(this, layout);

    connect(m_characters, &QComboBox::currentIndexChanged, this, [this] { OnCharacter(); });
    connect(m_faces, &QListWidget::itemSelectionChanged, this, &CSymbolSelect::OnFaceChanged);
    connect(m_faces, &QListWidget::itemClicked, this, &CSymbolSelect::OnFaceClick);
    // A click on the empty part of the list clears the selection without an
    // item: the viewport's release is the click.
    connect(m_faces, &QListWidget::itemSelectionChanged, this, [this] {
        if (!m_loading && m_faces->GetSelectedItem() < 0)
            OnFaceClick();
    });
    OnInitDialog();
}

CSymbolSelect::~CSymbolSelect() = default;

bool CSymbolSelect::Run(QWidget* parent, QString& character, LOGFONT& font)
{
    CSymbolSelect dialog(parent);
    // After a cancel the caller's character and font stay as they were.
    if (dialog.exec() != QDialog::Accepted)
        return false;
    character = QString(dialog.Character);
    font = dialog.Font.GetLogFont();
    return true;
}

void CSymbolSelect::OnInitDialog()
{
    m_loading = true;
    Font.SetLogFont(theTextPreferences.SymbolPreferences.Font);
    FillFontControls(Font, m_faces, nullptr, nullptr, nullptr, nullptr);
    // Kept so that OnFaceClick has a face to go back to.
    m_lastFace = m_faces->GetSelectedItem();
    // Set after the preferences' font is loaded, which would otherwise bring its own height back.
    Font.SetHeight(47);
    symbol_characters::Fill(m_characters, Font.GetLogFont());
    m_characters->setCurrentIndex(0);
    OnCharacter();
    m_loading = false;
}

void CSymbolSelect::OnCharacter()
{
    const int index = m_characters->currentIndex();
    if (index < 0)
        return;
    symbol_characters::Show(index + symbol_characters::kFirst, m_ascii, m_decimal);
}

// The list is filled again because the character a code draws depends on the face, and the choice
// returns to the first code. When OnFaceClick selects the last face again, the comparison with
// m_lastFace ends the call early and the chosen character survives.
void CSymbolSelect::OnFaceChanged()
{
    const int face = m_faces->GetSelectedItem();
    if (m_loading || face < 0 || face == m_lastFace)
        return;
    m_lastFace = face;
    OnFaceListChanged(Font, m_faces, nullptr);
    symbol_characters::Fill(m_characters, Font.GetLogFont());
    m_characters->setCurrentIndex(0);
    OnCharacter();
}

void CSymbolSelect::OnFaceClick()
{
    if (m_faces->GetSelectedItem() < 0 && m_lastFace >= 0)
        m_faces->SelectItem(m_lastFace);
}

// Character is set before the base closes the dialog, because Run reads it as soon as exec
// returns.
void CSymbolSelect::accept()
{
    const int index = m_characters->currentIndex();
    if (index >= 0)
        Character = symbol_characters::Character(index);
    QDialog::accept();
}

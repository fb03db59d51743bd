/*
 * Builds the page that edits a text element's border and bullets, and writes accepted changes
 * straight into the element. LoadElement copies the element's values into page members in display
 * units; the handlers read the controls back through UpdateData, convert lengths to tenths of a
 * millimetre, store them and refresh. Border edits end in OnBorder and bullet edits in OnBullets,
 * and both then let UpdateEffectControls enable what applies. Loading and m_filling keep the
 * page's own writes to its controls from coming back as edits. WorkingBullets holds the bullet
 * settings apart from the element, so they outlast a switch to None.
 */
#include "text/text_tab3.h"

#include "model/box.h"
#include "model/font_controls.h"
#include "model/form_parts.h"
#include "model/helpers.h"
#include "model/shape_preferences.h"
#include "model/unit_edit.h"
#include "platform/codepage.h"
#include "platform/font_catalogue.h"
#include "text/text.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

// Typing takes 1 to 100 percent; the arrows move between 10 and 100.
class PercentSpin : public QSpinBox
{
public:
    using QSpinBox::QSpinBox;
    void stepBy(int steps) override
    {
        // A typed 3 stays valid because the range starts at 1, but a step from it in either
        // direction lands on 10.
        setValue(std::clamp(value() + steps * singleStep(), 10, 100));
    }
};

// Up and down arrows that report a step and leave the value to the page.
QWidget* spinButtons(QWidget* parent, const QString& name, std::function<void(int)> onStep)
{
    auto* w = new QWidget(parent);
    w->setObjectName(name);
    auto* column = new QVBoxLayout(w);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    const std::pair<Qt::ArrowType, int> arrows[] = {{Qt::UpArrow, 1}, {Qt::DownArrow, -1}};
    for (const auto& [arrow, delta] : arrows) {
        auto* b = new QToolButton(w);
        b->setObjectName(delta > 0 ? QStringLiteral("up") : QStringLiteral("down"));
        b->setArrowType(arrow);
        b->setAutoRepeat(true);
        b->setFixedHeight(12);
        column->addWidget(b);
        // The callback is copied into both buttons' connections, so the caller's copy may go away.
        // The step is captured by an initialiser because C++17 does not let a lambda capture a
        // structured binding directly. With auto-repeat on, a held arrow keeps calling onStep.
        QObject::connect(b, &QToolButton::clicked, w, [onStep, d = delta] { onStep(d); });
    }
    return w;
}

// The turned-text test of the page: the base font's orientation above 0
// with a clockwise angle other than 0.
bool isTurned(const CText& e)
{
    return e.BaseFont.lfOrientation > 0 && e.GetAngle() != 0;
}

// Takes the zero-based row of the numbering combo. List styles count from 1, so one is added
// before the comparison, as OnBullets does when it stores the style.
bool isLetterNumbering(int numbering)
{
    return numbering + 1 == CBulletArray::LowerLetter || numbering + 1 == CBulletArray::UpperLetter;
}

} // namespace

// Creates the controls first and connects their edit signals at the end. The order matters for the
// percent box: setting its range lifts the initial 0 to 1 and emits valueChanged, which must not
// reach OnBullets.
CTextTab3::CTextTab3(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("CTextTab3"));
    auto* form = new QVBoxLayout(this);

    // Border.
    auto* borderGroup = new QGroupBox(tr("Border"), this);
    auto* borderGrid = new QGridLayout(borderGroup);
    m_border = new QCheckBox(tr("Surround Text With Border"), borderGroup);
    m_border->setObjectName(QStringLiteral("border"));
    borderGrid->addWidget(m_border, 0, 0, 1, 3);
    auto thickness = form_parts::AddLengthRow(borderGrid, 1, tr("Thickness"), CUnitEdit::Size,
                                              QStringLiteral("thickness"));
    m_thickness = thickness.edit;
    m_corners = new QComboBox(borderGroup);
    m_corners->setObjectName(QStringLiteral("corners"));
    m_corners->addItems({tr("Square"), tr("Rounded"), tr("Chamfered")});
    auto* cornersCaption = new QLabel(tr("Corners"), borderGroup);
    cornersCaption->setBuddy(m_corners);
    borderGrid->addWidget(cornersCaption, 2, 0);
    borderGrid->addWidget(m_corners, 2, 1);
    auto horz = form_parts::AddLengthRow(borderGrid, 3, tr("Horizontal Margin"), CUnitEdit::Size,
                                         QStringLiteral("horzMargin"));
    auto vert = form_parts::AddLengthRow(borderGrid, 4, tr("Vertical Margin"), CUnitEdit::Size,
                                         QStringLiteral("vertMargin"));
    m_horzMargin = horz.edit;
    m_vertMargin = vert.edit;
    auto colour =
        form_parts::AddColourRow(borderGrid, 5, tr("Colour"), m_borderSwatch, this, &BorderColour,
                                 QStringLiteral("borderColour"), [this] { OnBorderColour(); });
    m_borderSwatchWnd = colour.swatch;
    m_borderSelect = colour.select;
    m_note = new QLabel(tr("( borders not available for rotated text items )"), borderGroup);
    m_note->setObjectName(QStringLiteral("rotatedNote"));
    m_note->setWordWrap(true);
    borderGrid->addWidget(m_note, 6, 0, 1, 3);
    form->addWidget(borderGroup);

    // Bullets.
    auto* bulletGroup = new QGroupBox(tr("Bullets"), this);
    auto* bulletGrid = new QGridLayout(bulletGroup);
    m_none = new QRadioButton(tr("None"), bulletGroup);
    m_bullet = new QRadioButton(tr("Bullet"), bulletGroup);
    m_list = new QRadioButton(tr("List"), bulletGroup);
    m_none->setObjectName(QStringLiteral("none"));
    m_bullet->setObjectName(QStringLiteral("bullet"));
    m_list->setObjectName(QStringLiteral("list"));
    auto* types = new QButtonGroup(this);
    auto* typeRow = new QHBoxLayout;
    for (QRadioButton* b : {m_none, m_bullet, m_list}) {
        types->addButton(b);
        typeRow->addWidget(b);
        connect(b, &QRadioButton::clicked, this, [this] { OnBullets(); });
    }
    bulletGrid->addLayout(typeRow, 0, 0, 1, 4);

    int row = 1;
    // Places a caption, a field and an optional third widget on the current grid row and moves on.
    // The row counter is shared by reference, and the colour row further down advances it itself
    // because AddColourRow does the placing there.
    auto addRow = [&](const QString& caption, QWidget* field, QWidget* extra = nullptr) {
        auto* l = new QLabel(caption, bulletGroup);
        l->setBuddy(field);
        bulletGrid->addWidget(l, row, 0);
        bulletGrid->addWidget(field, row, 1);
        if (extra)
            bulletGrid->addWidget(extra, row, 2);
        ++row;
    };
    m_symbol = new QLabel(bulletGroup);
    m_symbol->setObjectName(QStringLiteral("symbol"));
    m_symbol->setFrameShape(QFrame::Box);
    m_symbol->setAlignment(Qt::AlignCenter);
    m_symbol->setFixedSize(32, 32);
    m_symbolSpin =
        spinButtons(bulletGroup, QStringLiteral("symbolSpin"), [this](int d) { OnSymbolSpin(d); });
    addRow(tr("Symbol"), m_symbol, m_symbolSpin);
    m_numbering = new QComboBox(bulletGroup);
    m_numbering->setObjectName(QStringLiteral("numbering"));
    m_numbering->addItems(
        {tr("1,2,3..."), tr("a,b,c..."), tr("A,B,C..."), tr("i,ii,iii..."), tr("I,II,III...")});
    addRow(tr("Numbering"), m_numbering);
    m_prefix = new QLineEdit(bulletGroup);
    m_prefix->setObjectName(QStringLiteral("prefix"));
    addRow(tr("Prefix"), m_prefix);
    m_start = new QLineEdit(bulletGroup);
    m_start->setObjectName(QStringLiteral("start"));
    // Read-only because the text is a formatted form of StartValue. It changes through the arrows
    // and the numbering combo, and UpdateData never reads it back.
    m_start->setReadOnly(true);
    m_startSpin =
        spinButtons(bulletGroup, QStringLiteral("startSpin"), [this](int d) { OnStartSpin(d); });
    addRow(tr("Start"), m_start, m_startSpin);
    m_suffix = new QLineEdit(bulletGroup);
    m_suffix->setObjectName(QStringLiteral("suffix"));
    addRow(tr("Suffix"), m_suffix);
    m_faces = new CFaceList(bulletGroup);
    m_faces->setObjectName(QStringLiteral("typeface"));
    m_faces->setMinimumHeight(96);
    // Mouse events of an item view arrive at its viewport, so a filter on the list itself would
    // miss the button release that eventFilter waits for.
    m_faces->viewport()->installEventFilter(this);
    addRow(tr("Typeface"), m_faces);
    auto* offsetUnit = new QLabel(bulletGroup);
    m_offset = new CUnitEdit(CUnitEdit::Size, bulletGroup);
    m_offset->setObjectName(QStringLiteral("textOffset"));
    addRow(tr("Text Offset"), m_offset, offsetUnit);
    m_size = new PercentSpin(bulletGroup);
    m_size->setObjectName(QStringLiteral("relativeSize"));
    m_size->setRange(1, 100);
    m_size->setSuffix(QStringLiteral(" %"));
    addRow(tr("Relative Size"), m_size);
    auto bulletColour = form_parts::AddColourRow(
        bulletGrid, row++, tr("Colour"), m_bulletSwatch, this, &BulletColour,
        QStringLiteral("bulletColour"), [this] { OnBulletColour(); });
    m_bulletSwatchWnd = bulletColour.swatch;
    m_bulletSelect = bulletColour.select;
    form->addWidget(bulletGroup);
    form->addStretch();

    // Kept together so that LoadElement can write the current unit text beside the length fields.
    m_unitLabels = {thickness.unit, horz.unit, vert.unit, offsetUnit};

    // clicked, activated and textEdited fire for user actions alone, so these connections need no
    // guard. The length fields and the percent box test m_filling, since a spin box also emits
    // valueChanged when the program sets it.
    connect(m_border, &QCheckBox::clicked, this, [this] { OnBorder(); });
    connect(m_corners, &QComboBox::activated, this, [this] { OnBorder(); });
    for (CUnitEdit* e : {m_thickness, m_horzMargin, m_vertMargin})
        connect(e, &CUnitEdit::valueEdited, this, [this] {
            if (!m_filling)
                OnBorder();
        });
    for (QLineEdit* e : {m_prefix, m_suffix})
        connect(e, &QLineEdit::textEdited, this, [this] { OnBullets(); });
    connect(m_offset, &CUnitEdit::valueEdited, this, [this] {
        if (!m_filling)
            OnBullets();
    });
    connect(m_size, &QSpinBox::valueChanged, this, [this] {
        if (!m_filling)
            OnBullets();
    });
    connect(m_numbering, &QComboBox::activated, this, [this] { OnNumbering(); });
    connect(m_faces, &QListWidget::itemSelectionChanged, this, [this] { OnTypefaceChanged(); });
}

CTextTab3::~CTextTab3() = default;

// --- Loading ---

void CTextTab3::LoadElement(CText* element)
{
    // Stored even when null: the handlers that would write to the element test this pointer and
    // return.
    Element = element;
    if (!Element)
        return;
    // Stays set to the end, so selection changes made while the page is filled stop in
    // OnTypefaceChanged. This includes the switch to Arial in UpdateEffectControls, which is then
    // shown without being written to the element.
    Loading = true;
    const CText& e = *Element;
    if (e.Border) {
        Border = true;
        // The element stores tenths of a millimetre and the page works in millimetres or inches: a
        // stored 254 becomes 25.4 here and 1 after the conversion to inches below.
        Thickness = e.Border->GetThickness() / 10.0;
        Corners = e.Border->CornerType;
        BorderColour = e.Border->OutlineColour;
    } else {
        // Without a border the page offers the box preferences, so ticking the box creates a
        // border with the values already on show.
        const ShapePreferences::Box& p = theShapePreferences.BoxPreferences;
        Border = false;
        Thickness = p.OutlineThickness / 10.0;
        Corners = p.CornerType;
        BorderColour = p.OutlineColour;
    }
    HorzMargin = e.HorzMargin / 10.0;
    VertMargin = e.VertMargin / 10.0;

    BulletKind = BulletNone;
    // An element without bullets leaves WorkingBullets as it was, and the fields below show those
    // settings with None selected.
    if (e.Bullets) {
        BulletKind = e.Bullets->Style == CBulletArray::BulletChar ? BulletBullet : BulletList;
        WorkingBullets = *e.Bullets;
    }
    BulletSymbol = WorkingBullets.Symbol;
    // Reverses the Numbering + 1 of OnBullets: style 3 shows row 2. Styles below 1 have no row of
    // their own and give row 0.
    Numbering = std::max(WorkingBullets.Style - 1, 0);
    Prefix = WorkingBullets.Prefix;
    StartValue = WorkingBullets.StartValue;
    Suffix = WorkingBullets.Suffix;
    if (const CLogFont* font = WorkingBullets.GetFont())
        BulletFont = *font;
    RelativeSize = WorkingBullets.RelativeSize;
    BulletColour = WorkingBullets.Colour;
    TextOffset = WorkingBullets.Offset / 10.0;

    const bool inches = display_units::IsInches();
    if (inches) {
        MillimetresToInches(Thickness);
        MillimetresToInches(HorzMargin);
        MillimetresToInches(VertMargin);
        MillimetresToInches(TextOffset);
    }
    const QString units = display_units::UnitText();
    for (QLabel* l : m_unitLabels)
        l->setText(units);
    // The thickness may not be zero: the least is 0.1 mm, one stored unit, or 0.01 inch, about two
    // and a half units. Margins and the text offset may be 0.
    m_thickness->SetRange(inches ? 0.01 : 0.1, display_units::MaxLength());
    for (CUnitEdit* edit : {m_horzMargin, m_vertMargin, m_offset})
        edit->SetRange(0, display_units::MaxLength());

    updateSymbolFont();
    // Filling the list can change its selection, which must not count as the user picking a face.
    ++m_filling;
    FillFontControls(BulletFont, m_faces, nullptr, nullptr, nullptr, nullptr);
    --m_filling;
    // Taken after the fill, because OnTypefaceChanged compares later selections with this row to
    // tell a real change.
    LastFace = m_faces->GetSelectedItem();
    showSymbol();
    showStartValue();
    // Has to come before UpdateEffectControls, which reads the border box and the radio buttons
    // back into Border and BulletKind. In the other order, stale controls would overwrite the
    // values just loaded.
    UpdateData(false);
    UpdateEffectControls();
    Loading = false;
}

void CTextTab3::RefreshPage(int flag)
{
    // Entering the tab rereads only whether a border exists. The turned-text test also runs again,
    // so an angle changed since the last visit takes effect on the controls.
    if (flag && Element)
        ShowStoredBorder();
}

void CTextTab3::ShowStoredBorder()
{
    if (!Element)
        return;
    // Copies the presence of the border alone; thickness, corners, margins and colour keep the
    // page's values. The element is not written.
    const bool stored = Element->Border != nullptr;
    if (m_border->isChecked() != stored) {
        ++m_filling;
        m_border->setChecked(stored);
        --m_filling;
    }
    UpdateEffectControls();
}

// Moves values between members and controls, lengths in display units. Saving is all or nothing:
// an out-of-range length returns false before any member has changed.
bool CTextTab3::UpdateData(bool save)
{
    CUnitEdit* const lengths[] = {m_thickness, m_horzMargin, m_vertMargin, m_offset};
    double* const values[] = {&Thickness, &HorzMargin, &VertMargin, &TextOffset};
    if (!save) {
        ++m_filling;
        m_border->setChecked(Border);
        for (size_t i = 0; i < std::size(lengths); ++i)
            lengths[i]->SetValue(*values[i]);
        // An index without a row would leave the combo with no selection, and the next save would
        // read back -1. Numbering is clamped for the same reason.
        m_corners->setCurrentIndex(std::clamp(Corners, 0, 2));
        m_none->setChecked(BulletKind == BulletNone);
        m_bullet->setChecked(BulletKind == BulletBullet);
        m_list->setChecked(BulletKind == BulletList);
        m_numbering->setCurrentIndex(std::clamp(Numbering, 0, 4));
        m_prefix->setText(Prefix);
        m_suffix->setText(Suffix);
        m_size->setValue(RelativeSize);
        --m_filling;
        return true;
    }
    // Lengths are collected here first, so a bad fourth field cannot leave the first three already
    // stored.
    double read[std::size(lengths)];
    for (size_t i = 0; i < std::size(lengths); ++i) {
        read[i] = *values[i];
        const auto typed = lengths[i]->ReadValue(false);
        if (!typed)
            continue; // no number: the page keeps what it had
        // The first read is silent; the second is made only to show the message. With a minimum of
        // 0.1, a typed 0.05 ends here.
        if (*typed < lengths[i]->Minimum() || *typed > lengths[i]->Maximum()) {
            lengths[i]->ReadValue(true); // the range message
            return false;
        }
        read[i] = *typed;
    }
    for (size_t i = 0; i < std::size(lengths); ++i)
        *values[i] = read[i];
    Border = m_border->isChecked();
    Corners = m_corners->currentIndex();
    BulletKind = m_list->isChecked()     ? BulletList
                 : m_bullet->isChecked() ? BulletBullet
                                         : BulletNone;
    Numbering = m_numbering->currentIndex();
    Prefix = m_prefix->text();
    Suffix = m_suffix->text();
    RelativeSize = m_size->value();
    return true;
}

// --- Controls ---

void CTextTab3::UpdateEffectControls()
{
    if (!Element)
        return;
    // Only the boxes this pass reads: a length out of range is reported
    // when the user types it, not here.
    Border = m_border->isChecked();
    BulletKind = m_list->isChecked()     ? BulletList
                 : m_bullet->isChecked() ? BulletBullet
                                         : BulletNone;
    QWidget* const borderControls[] = {m_thickness, m_corners, m_horzMargin, m_vertMargin,
                                       m_borderSelect};
    // Turned text shows the border as off with its controls disabled. Only the page changes here;
    // a border held by the element is not removed by this branch.
    if (isTurned(*Element)) {
        Border = false;
        m_border->setChecked(false);
        m_border->setEnabled(false);
        for (QWidget* w : borderControls)
            w->setEnabled(false);
        m_note->show();
    } else {
        m_border->setEnabled(true);
        for (QWidget* w : borderControls)
            w->setEnabled(Border);
        m_note->hide();
    }
    // The symbol belongs to Bullet, and numbering, prefix, start and suffix to List. Face, offset,
    // size and colour serve both, and None disables them all.
    const bool bullet = BulletKind == BulletBullet;
    const bool list = BulletKind == BulletList;
    m_symbol->setEnabled(bullet);
    m_symbolSpin->setEnabled(bullet);
    for (QWidget* w :
         {static_cast<QWidget*>(m_numbering), static_cast<QWidget*>(m_prefix),
          static_cast<QWidget*>(m_start), m_startSpin, static_cast<QWidget*>(m_suffix)})
        w->setEnabled(list);
    for (QWidget* w : {static_cast<QWidget*>(m_faces), static_cast<QWidget*>(m_offset),
                       static_cast<QWidget*>(m_size), static_cast<QWidget*>(m_bulletSelect)})
        w->setEnabled(bullet || list);
    if (list) {
        // List numbers are not drawn in the bullet symbol face. The face is
        // stored as "BKS bullets": names compare without regard to case.
        const int item = m_faces->GetSelectedItem();
        // Outside loading, the selection change made here runs OnTypefaceChanged and OnBullets,
        // which call this method again. The nested pass finds another face selected and stops.
        if (item >= 0 && m_faces->GetItemText(item).compare(QStringLiteral("BKS Bullets"),
                                                            Qt::CaseInsensitive) == 0)
            m_faces->SelectItemByText(QStringLiteral("Arial"));
    }
}

void CTextTab3::OnBorder()
{
    if (!Element)
        return;
    CText& e = *Element;
    // When a length is out of range nothing is stored, but the element is still refreshed and the
    // controls updated.
    if (UpdateData(true)) {
        // Copies are converted so that the members stay in display units. In inches, a margin of
        // 0.5 becomes 12.7 mm here and is stored as 127 tenths.
        double thickness = Thickness, horz = HorzMargin, vert = VertMargin;
        if (display_units::IsInches()) {
            InchesToMillimetres(thickness);
            InchesToMillimetres(horz);
            InchesToMillimetres(vert);
        }
        if (Border) {
            // A border that exists is changed in place; a new one is made only if there is none.
            // If that fails, the handler leaves without a refresh.
            if (!e.Border && !e.CreateBorder(nullptr))
                return;
            CBox& box = *e.Border;
            box.SetThickness(nullptr, display_units::MillimetresToTenths(thickness));
            box.SetOutlineColour(nullptr, BorderColour);
            // The box takes its fill from the text's own background settings, so the area inside
            // the border matches the text.
            box.SetFill(nullptr, e.ColouredBackground, e.BackgroundColour);
            box.SetCornerType(nullptr, Corners);
            e.HorzMargin = display_units::MillimetresToTenths(horz);
            e.VertMargin = display_units::MillimetresToTenths(vert);
        } else {
            // Thickness, corners and colour remain in the page members, so ticking the box again
            // rebuilds the same border. The element's margins are left as they are.
            e.Border.reset();
        }
    }
    e.Refresh();
    UpdateEffectControls();
}

void CTextTab3::OnBorderColour()
{
    if (m_borderSwatch.ChooseColour())
        OnBorder();
}

void CTextTab3::OnBullets()
{
    // UpdateData comes last in the test because it can show a range message, which must not appear
    // while the page is loading or filling. Unlike in OnBorder, a failed read also skips the
    // refresh.
    if (Loading || !Element || m_filling || !UpdateData(true))
        return;
    CText& e = *Element;
    double offset = TextOffset;
    if (display_units::IsInches())
        InchesToMillimetres(offset);
    if (BulletKind == BulletNone) {
        // Drops the element's bullets only. The page members and WorkingBullets keep their
        // settings for a return to Bullet or List.
        e.Bullets.reset();
    } else {
        CBulletArray& b = WorkingBullets;
        // A list style is the combo row plus one: row 3, "i,ii,iii...", is stored as 4. A bullet
        // ignores the row and takes its own style value.
        b.Style = BulletKind == BulletBullet ? int(CBulletArray::BulletChar) : Numbering + 1;
        b.SetFont(&BulletFont);
        b.Symbol = BulletSymbol;
        b.Prefix = Prefix;
        b.StartValue = StartValue;
        b.Suffix = Suffix;
        b.Offset = display_units::MillimetresToTenths(offset);
        b.RelativeSize = RelativeSize;
        b.Colour = BulletColour;
        // The element gets its bullets from WorkingBullets either way: through CreateBullets when
        // it has none, otherwise by assignment over the existing ones.
        if (!e.Bullets) {
            if (!e.CreateBullets(&b))
                return;
        } else {
            *e.Bullets = b;
        }
    }
    e.Refresh();
    // Kept last because it may switch the face of a list and so enter OnBullets again; by then
    // this pass has finished its own writes.
    UpdateEffectControls();
}

void CTextTab3::OnBulletColour()
{
    if (m_bulletSwatch.ChooseColour())
        OnBullets();
}

void CTextTab3::OnNumbering()
{
    if (Loading || !Element)
        return;
    // Read ahead of UpdateData because showStartValue formats with Numbering and would otherwise
    // use the previous row.
    Numbering = m_numbering->currentIndex();
    showStartValue();
    OnBullets();
}

void CTextTab3::OnStartSpin(int delta)
{
    if (!Element)
        return;
    Numbering = m_numbering->currentIndex();
    // Letters run from 1 to 26 and the other numberings to 99. A step up from 26 in a letter list
    // therefore stays at 26, and a step down from 1 stays at 1.
    const int limit = isLetterNumbering(Numbering) ? 26 : 99;
    StartValue = std::clamp(StartValue + delta, 1, limit);
    showStartValue();
    OnBullets();
}

void CTextTab3::OnSymbolSpin(int delta)
{
    if (!Element)
        return;
    // The range leaves out control characters and the space, 32. The sum is an int and is clamped
    // before the cast: 255 + 1 gives 256 and is cut to 255, where a plain cast to quint8 would
    // wrap to 0.
    BulletSymbol = quint8(std::clamp(int(BulletSymbol) + delta, 33, 255));
    showSymbol();
    OnBullets();
}

void CTextTab3::OnTypefaceChanged()
{
    if (Loading || !Element || m_filling)
        return;
    const int item = m_faces->GetSelectedItem();
    // A click can clear the selection, which gives a negative row and is put right by
    // OnTypefaceClick. Putting back the same row is no change either, so it writes nothing.
    if (item < 0 || item == LastFace)
        return;
    // Updated before OnBullets, which can lead to a nested face change; that inner call must
    // compare with the new row and leave its own row as the last one.
    LastFace = item;
    // BulletFont goes through this call first, since the symbol's font, its text and the element
    // are all set from it afterwards.
    OnFaceListChanged(BulletFont, m_faces, nullptr);
    updateSymbolFont();
    showSymbol();
    OnBullets();
}

void CTextTab3::OnTypefaceClick()
{
    // The list never stays without a face.
    if (m_faces->GetSelectedItem() < 0 && LastFace >= 0)
        m_faces->SelectItem(LastFace);
}

void CTextTab3::updateSymbolFont()
{
    // The glyph fits inside the frame with one pixel to spare above and below: a 32-pixel label
    // with a one-pixel frame gives 28. The lower bound of 1 keeps the font size positive.
    const int pixels = std::max(m_symbol->contentsRect().height() - 2, 1);
    m_symbol->setFont(platform::FontCatalogue::font(BulletFont.lfFaceName, pixels));
}

void CTextTab3::showSymbol()
{
    const QString face = BulletFont.lfFaceName;
    // BulletSymbol is a single code-page byte, so it is decoded to Unicode before the text for the
    // chosen face is looked up. A new face needs this method as well as updateSymbolFont, because
    // both depend on the face name.
    const QString text = platform::CodePage::decode(QByteArray(1, char(BulletSymbol)));
    m_symbol->setText(platform::FontCatalogue::drawnText(face, text));
}

void CTextTab3::showStartValue()
{
    // Passes the page's StartValue and Numbering, not the ones in WorkingBullets, so the text is
    // right even before OnBullets has copied them there. The row becomes a style by adding one.
    m_start->setText(WorkingBullets.FormatListNumber(StartValue, Numbering + 1));
}

bool CTextTab3::eventFilter(QObject* watched, QEvent* event)
{
    // A release over the list restores the last face if the click left none selected. The event is
    // then passed to the base class, not swallowed, so the list still handles the release itself.
    if (m_faces && watched == m_faces->viewport() && event->type() == QEvent::MouseButtonRelease)
        OnTypefaceClick();
    return QWidget::eventFilter(watched, event);
}

/*
 * Lets the user create, edit and choose price formats, with a live preview beside the controls.
 * Each CPriceElmtPage edits one part of a working copy, and the same pages serve the new-format
 * wizard and the tabbed sheet; CFormatSelect only picks a name. A control's handler writes to the
 * working copy and then calls refreshSample, which lays out the preview again. The pages share a
 * single CPriceSample, drawn by the area that attached it last, so a page has to be activated
 * before its changes can show. The list itself changes only after the wizard or sheet is accepted.
 */
#include "variables/price_format_dlg.h"

#include "platform/message_ids.h"
#include "platform/messages.h"
#include "variables/price_sample.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWizard>

#include <algorithm>

namespace {

// Limits of a part size in percent. The lower one has two digits, which OnSizeChanged relies on to
// tell a finished size from a started one.
constexpr int kMinSize = 10;
constexpr int kMaxSize = 100;

const QString kSampleData = QStringLiteral("42.00");

// The string-table name of each part a page edits, by part index.
int partTitle(int part)
{
    // The thousands separator is not a part of its own in a format and has no case here, so it
    // takes the default.
    switch (part) {
    case CPriceField::partPrimarySymbol:
        return 63041;
    case CPriceField::partPrimaryAmount:
        return 63050;
    case CPriceField::partDecimalSeparator:
        return 63043;
    case CPriceField::partSecondaryAmount:
        return 63044;
    case CPriceField::partSecondarySymbol:
        return 63045;
    default:
        return 63051;
    }
}

// The handlers of these boxes hang on clicked, which setChecked does not emit; the blocker keeps
// toggled quiet as well. Handlers can therefore set each other's boxes without calling one
// another.
void setCheck(QCheckBox* box, bool ticked)
{
    const QSignalBlocker block(box);
    box->setChecked(ticked);
}

} // namespace

// Sorts without regard to case, so "euro" comes before "Zloty", unlike in Names. Names that differ
// only in case compare equal, and the stable sort leaves them in the order Names gave.
QStringList SortedFormatNames(const CPriceFormatList& list, bool withStandard)
{
    QStringList names = list.Names(withStandard);
    std::stable_sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        return QString::compare(a, b, Qt::CaseInsensitive) < 0;
    });
    return names;
}

// ---- CPriceSampleArea ---------------------------------------------------

CPriceSampleArea::CPriceSampleArea(QWidget* parent) : QWidget(parent)
{
    setMinimumSize(240, 64);
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);
}

// The sample draws in one area at a time, and the last to attach wins; areas attached earlier keep
// their pointer but find in paintEvent that sampleWnd is no longer theirs. The rectangle is only
// handed over here, so the caller still has to call RecalcLayout. The sample must not be null and
// is not owned.
void CPriceSampleArea::Attach(CPriceSample* sample)
{
    m_sample = sample;
    sample->sampleWnd = this;
    sample->formatRect = platform::Rect::fromQRect(rect());
}

void CPriceSampleArea::paintEvent(QPaintEvent*)
{
    {
        // The inner block ends this painter before the sample paints, since a widget can have only
        // one active painter. The rectangle is one pixel smaller because drawRect's outline
        // extends one pixel past the given width and height.
        QPainter frame(this);
        frame.setPen(palette().color(QPalette::Mid));
        frame.drawRect(rect().adjusted(0, 0, -1, -1));
    }
    if (!m_sample || m_sample->sampleWnd != this)
        return;
    // The area may have been resized since the sample was laid out in it.
    const platform::Rect client = platform::Rect::fromQRect(rect());
    // The layout is redone only when the size differs, so ordinary repaints reuse the one made by
    // the last refresh.
    if (!(m_sample->formatRect == client)) {
        m_sample->formatRect = client;
        m_sample->RecalcLayout(nullptr);
    }
    m_sample->Paint();
}

// ---- CPriceElmtPage -----------------------------------------------------

CPriceElmtPage::CPriceElmtPage(tagPRICEFORMAT* format, int part, CPriceSample* sample,
                               QWidget* parent)
    : QWizardPage(parent), m_format(format), m_part(part), m_sample(sample)
{
    m_title = new QLabel(this);
    QFont bold = m_title->font();
    bold.setBold(true);
    m_title->setFont(bold);
    m_symbolLabel = new QLabel(tr("S&ymbol"), this);
    m_none = new QRadioButton(tr("&None"), this);
    // Shares its parent with the None button, and that alone makes the two exclude each other,
    // although they sit in different layouts. The check boxes below have no such link; their
    // handlers keep them consistent.
    m_textRadio = new QRadioButton(this);
    m_text = new QLineEdit(this);
    m_symbolLabel->setBuddy(m_text);
    m_showLabel = new QLabel(tr("Show :"), this);
    // On the primary symbol's page OnInitDialog gives this box and the next the captions for
    // prefix and suffix.
    m_show1 = new QCheckBox(tr("Al&ways"), this);
    m_show2 = new QCheckBox(tr("&Never"), this);
    m_nonZero = new QCheckBox(tr("Only If Non-Zero"), this);
    m_primary = new QCheckBox(tr("Show &Primary Amount :"), this);
    m_primary->setLayoutDirection(Qt::RightToLeft);
    m_sizeLabel = new QLabel(tr("Si&ze"), this);
    m_sizeBox = new QLineEdit(this);
    m_sizeBox->setMaxLength(3);
    m_sizeBox->setFixedWidth(m_sizeBox->fontMetrics().horizontalAdvance(QStringLiteral("0000")) +
                             12);
    m_sizeLabel->setBuddy(m_sizeBox);
    m_up = new QToolButton(this);
    m_up->setArrowType(Qt::UpArrow);
    m_down = new QToolButton(this);
    m_down->setArrowType(Qt::DownArrow);
    for (QToolButton* b : {m_up, m_down})
        b->setFixedSize(16, 11);
    m_percent = new QLabel(QStringLiteral("%"), this);
    m_alignmentLabel = new QLabel(tr("&Alignment"), this);
    m_alignment = new QComboBox(this);
    // The order is that of PricePartAlignment, 0 to 3, because the row index is stored in the
    // format as it stands.
    m_alignment->addItems({tr("Top"), tr("Centre"), tr("Bottom"), tr("Baseline")});
    m_alignmentLabel->setBuddy(m_alignment);
    m_area = new CPriceSampleArea(this);

    auto* grid = new QGridLayout;
    grid->addWidget(m_symbolLabel, 0, 0);
    grid->addWidget(m_none, 0, 1);
    auto* textRow = new QHBoxLayout;
    textRow->addWidget(m_textRadio);
    textRow->addWidget(m_text, 1);
    grid->addLayout(textRow, 0, 2, 1, 2);
    grid->addWidget(m_showLabel, 1, 0);
    grid->addWidget(m_show1, 1, 1);
    grid->addWidget(m_show2, 1, 2);
    grid->addWidget(m_nonZero, 1, 3);
    grid->addWidget(m_primary, 2, 0, 1, 2, Qt::AlignLeft);
    grid->addWidget(m_sizeLabel, 3, 0);
    auto* sizeRow = new QHBoxLayout;
    auto* spin = new QVBoxLayout;
    spin->setSpacing(0);
    spin->addWidget(m_up);
    spin->addWidget(m_down);
    sizeRow->addWidget(m_sizeBox);
    sizeRow->addLayout(spin);
    sizeRow->addWidget(m_percent);
    sizeRow->addStretch();
    grid->addLayout(sizeRow, 3, 1, 1, 3);
    grid->addWidget(m_alignmentLabel, 4, 0);
    grid->addWidget(m_alignment, 4, 1, 1, 2);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_title);
    layout->addLayout(grid);
    layout->addWidget(m_area, 1);

    // textEdited comes only from the user's typing, so filling the box in OnInitDialog does not
    // write back to the format. The size box uses textChanged instead, so that a size set by the
    // arrows or on initialisation passes through exchangeSize too.
    connect(m_text, &QLineEdit::textEdited, this, &CPriceElmtPage::OnTextChanged);
    connect(m_none, &QRadioButton::clicked, this, &CPriceElmtPage::OnNone);
    connect(m_textRadio, &QRadioButton::clicked, this, &CPriceElmtPage::OnTextRadio);
    connect(m_sizeBox, &QLineEdit::textChanged, this, &CPriceElmtPage::OnSizeChanged);
    m_sizeBox->installEventFilter(this);
    connect(m_up, &QToolButton::clicked, this, [this] { OnSizeStep(1); });
    connect(m_down, &QToolButton::clicked, this, [this] { OnSizeStep(-1); });
    connect(m_alignment, &QComboBox::activated, this, &CPriceElmtPage::OnAlignmentChanged);
    connect(m_show1, &QCheckBox::clicked, this, &CPriceElmtPage::OnShowFirst);
    connect(m_show2, &QCheckBox::clicked, this, &CPriceElmtPage::OnShowSecond);
    connect(m_nonZero, &QCheckBox::clicked, this, &CPriceElmtPage::OnNonZero);
    connect(m_primary, &QCheckBox::clicked, this, &CPriceElmtPage::OnPrimary);
}

// Returns a reference into the working copy, so assigning to it edits the format.
// ThousandsSeparator must not be used as an index into partText and is sent to digitSeparator.
QString& CPriceElmtPage::editedText()
{
    return m_part == ThousandsSeparator ? m_format->digitSeparator : m_format->partText[m_part];
}

// Fills the controls once, on the first activation; later calls return at once and keep what the
// user has set. The area is attached before the size is shown, because showing it runs
// exchangeSize and refreshSample, which does nothing for an area that does not hold the sample.
void CPriceElmtPage::OnInitDialog()
{
    if (m_initialised)
        return;
    m_initialised = true;
    m_area->Attach(m_sample);

    const bool secondary = m_part == CPriceField::partSecondaryAmount;
    for (QWidget* w : std::initializer_list<QWidget*>{m_symbolLabel, m_none, m_textRadio, m_text})
        w->setVisible(!secondary);
    m_primary->setVisible(m_part == CPriceField::partSecondarySymbol);
    if (secondary) {
        setCheck(m_show1, m_format->secondaryAlwaysShow != 0);
        setCheck(m_show2, m_format->secondaryNeverShow != 0);
        // The box says the opposite of the flag: it is ticked when a zero secondary amount is not
        // to be shown.
        setCheck(m_nonZero, m_format->secondaryShowZero == 0);
    } else {
        const QString text = editedText();
        if (text.isEmpty()) {
            m_none->setChecked(true);
            enableSymbol(false);
        } else {
            m_textRadio->setChecked(true);
            m_text->setText(text);
        }
        if (m_part == CPriceField::partPrimarySymbol) {
            m_show1->setText(platform::StringTable::text(msg::kPrefix));
            m_show2->setText(platform::StringTable::text(msg::kSuffix));
            // Exactly 0 ticks Prefix and exactly 1 ticks Suffix; another stored value leaves both
            // empty until the user clicks one.
            setCheck(m_show1, m_format->symbolSuffix == 0);
            setCheck(m_show2, m_format->symbolSuffix == 1);
            m_nonZero->setVisible(false);
        } else {
            for (QWidget* w :
                 std::initializer_list<QWidget*>{m_showLabel, m_show1, m_show2, m_nonZero})
                w->setVisible(false);
            if (m_part == CPriceField::partSecondarySymbol) {
                setCheck(m_primary, m_format->primaryAlwaysShow != 0);
                // The choice is open only while the secondary symbol is empty, the same rule
                // OnTextChanged applies during typing.
                m_primary->setEnabled(text.isEmpty());
            }
        }
    }

    // The separators have no size or alignment controls. The decimal separator takes both from the
    // secondary amount, in exchangeSize and OnAlignmentChanged.
    const bool sized = m_part != CPriceField::partDecimalSeparator && m_part != ThousandsSeparator;
    for (QWidget* w : std::initializer_list<QWidget*>{m_sizeLabel, m_sizeBox, m_up, m_down,
                                                      m_percent, m_alignmentLabel, m_alignment})
        w->setVisible(sized);
    if (sized) {
        {
            const QSignalBlocker block(m_alignment);
            // A stored alignment of 7 shows as 3, Baseline, and a negative one as no selection.
            // The format keeps its value until the user picks a row.
            m_alignment->setCurrentIndex(std::clamp(m_format->partAlignment[m_part], -1, 3));
        }
        // Showing the size exchanges it: the format takes the whole
        // percentage shown.
        m_sizeBox->setText(QString::number(WholePercent(m_format->partSize[m_part])));
    }
    m_title->setText(platform::StringTable::text(partTitle(m_part)));
}

// Runs each time the page is shown. Attaching again is needed because another page's area has
// taken the sample in the meantime.
void CPriceElmtPage::OnSetActive()
{
    OnInitDialog();
    m_area->Attach(m_sample);
    // The data is chosen so that the edited part has something to act on: "4200" has a thousands
    // group to separate, and ".42" has no primary amount.
    const QString data = m_part == CPriceField::partSecondarySymbol ? QStringLiteral(".42")
                         : m_part == ThousandsSeparator             ? QStringLiteral("4200")
                                                                    : kSampleData;
    m_sample->SetData(data, SourceKeyboard, QString(), 1);
    // The thousands separator stands inside the primary amount, so that part is highlighted in its
    // place.
    m_sample->HighlightPart(m_part == ThousandsSeparator ? int(CPriceField::partPrimaryAmount)
                                                         : m_part);
    refreshSample();
}

// Returns whether the page may be left. A size that is not in use is not checked: the page was
// never shown, None has disabled the box, or the part has no size. isHidden is asked rather than
// isVisible because the sheet calls this when the tab has already changed, and by then the box is
// invisible along with its page.
bool CPriceElmtPage::OnKillActive()
{
    if (!m_initialised || !m_sizeBox->isEnabled() || m_sizeBox->isHidden())
        return true;
    return exchangeSize();
}

bool CPriceElmtPage::eventFilter(QObject* watched, QEvent* event)
{
    // Leaving the size box for another control exchanges it; the message
    // box taking the focus, or the window closing or losing the focus, does
    // not count.
    if (watched == m_sizeBox && event->type() == QEvent::FocusOut && !m_checking && m_initialised &&
        m_sizeBox->isEnabled() && isVisible()) {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            exchangeSize();
    }
    return QWizardPage::eventFilter(watched, event);
}

// For the secondary symbol the text also decides primaryAlwaysShow: typing "c" sets it to 0 and
// greys the box, and deleting the text sets it to 1 and enables the box again, whatever was ticked
// before.
void CPriceElmtPage::OnTextChanged(const QString& text)
{
    editedText() = text;
    if (m_part == CPriceField::partSecondarySymbol) {
        m_format->primaryAlwaysShow = text.isEmpty() ? 1 : 0;
        setCheck(m_primary, text.isEmpty());
        m_primary->setEnabled(text.isEmpty());
    }
    refreshSample();
}

void CPriceElmtPage::OnNone()
{
    // clear does not emit textEdited, so the handler is called by hand to empty the text in the
    // format.
    m_text->clear();
    OnTextChanged(QString());
    enableSymbol(false);
}

void CPriceElmtPage::OnTextRadio()
{
    // Enabled first, since a disabled box cannot take the focus. The format stays without a text
    // until something is typed.
    enableSymbol(true);
    m_text->setFocus();
}

// Size and alignment go along with the text, as an empty part has nothing to size or align.
// Disabling the size box also exempts it from the checks in OnKillActive and eventFilter.
void CPriceElmtPage::enableSymbol(bool on)
{
    for (QWidget* w : std::initializer_list<QWidget*>{m_text, m_sizeBox, m_up, m_down, m_alignment})
        w->setEnabled(on);
}

void CPriceElmtPage::OnSizeChanged()
{
    // One digit is the start of a size, not a size.
    if (m_sizeBox->text().size() < 2)
        return;
    // Typing 100 therefore passes through 10: the format briefly takes 0.1 and then 1.0.
    exchangeSize();
}

// Steps from the last accepted size, not from the text, so an unfinished entry in the box is
// ignored. At 100 a step up gives 100 again, and the unchanged text emits no signal. Otherwise
// setText leads to exchangeSize, which stores the size.
void CPriceElmtPage::OnSizeStep(int step)
{
    const int size = std::clamp(m_size + step, kMinSize, kMaxSize);
    m_sizeBox->setText(QString::number(size));
}

// Moves the size from the box into the format: "80" is stored as 0.8. Text that is not a number or
// lies outside 10 to 100 leaves the format and m_size as they were, and false tells the caller to
// stay on the page.
bool CPriceElmtPage::exchangeSize()
{
    bool ok = false;
    const int size = m_sizeBox->text().trimmed().toInt(&ok);
    if (!ok || size < kMinSize || size > kMaxSize) {
        // The message box takes the focus from the size box. Without this flag eventFilter could
        // check the same text again and open a second message.
        m_checking = true;
        platform::ShowMessageText(
            tr("Please enter an integer between %1 and %2.").arg(kMinSize).arg(kMaxSize),
            platform::MB_ICONWARNING);
        m_sizeBox->setFocus();
        m_sizeBox->selectAll();
        m_checking = false;
        return false;
    }
    m_size = size;
    m_format->partSize[m_part] = size / 100.0;
    // The decimal separator has no size of its own to edit, so 80 for the secondary amount also
    // gives the separator 0.8.
    if (m_part == CPriceField::partSecondaryAmount)
        m_format->partSize[CPriceField::partDecimalSeparator] = m_format->partSize[m_part];
    refreshSample();
    return true;
}

void CPriceElmtPage::OnAlignmentChanged(int index)
{
    if (index < 0)
        return;
    // The row index is the PricePartAlignment value, and the decimal separator again follows the
    // secondary amount.
    m_format->partAlignment[m_part] = index;
    if (m_part == CPriceField::partSecondaryAmount)
        m_format->partAlignment[CPriceField::partDecimalSeparator] = index;
    refreshSample();
}

// On the primary symbol's page the two boxes act as a pair: clearing Prefix ticks Suffix, so one
// of them is set after a click. For the secondary amount ticking Always cancels the other two
// choices, and clearing it leaves none, with the flags at 0, 0 and 1.
void CPriceElmtPage::OnShowFirst(bool ticked)
{
    if (m_part == CPriceField::partPrimarySymbol) {
        // Prefix.
        m_format->symbolSuffix = ticked ? 0 : 1;
        setCheck(m_show2, !ticked);
    } else {
        // Always.
        m_format->secondaryAlwaysShow = ticked ? 1 : 0;
        m_format->secondaryNeverShow = 0;
        m_format->secondaryShowZero = 1;
        setCheck(m_show2, false);
        setCheck(m_nonZero, false);
    }
    refreshSample();
}

// The mirror of OnShowFirst; the two must be changed together, or the boxes and the flags drift
// apart.
void CPriceElmtPage::OnShowSecond(bool ticked)
{
    if (m_part == CPriceField::partPrimarySymbol) {
        // Suffix.
        m_format->symbolSuffix = ticked ? 1 : 0;
        setCheck(m_show1, !ticked);
    } else {
        // Never.
        m_format->secondaryNeverShow = ticked ? 1 : 0;
        m_format->secondaryAlwaysShow = 0;
        m_format->secondaryShowZero = 1;
        setCheck(m_show1, false);
        setCheck(m_nonZero, false);
    }
    refreshSample();
}

// Ticking stores 0, as the flag tells whether a zero amount is shown. Always and Never are cleared
// in both directions, which keeps at most one of the three choices set.
void CPriceElmtPage::OnNonZero(bool ticked)
{
    m_format->secondaryShowZero = ticked ? 0 : 1;
    m_format->secondaryAlwaysShow = 0;
    m_format->secondaryNeverShow = 0;
    setCheck(m_show1, false);
    setCheck(m_show2, false);
    refreshSample();
}

void CPriceElmtPage::OnPrimary(bool ticked)
{
    m_format->primaryAlwaysShow = ticked ? 1 : 0;
    refreshSample();
}

// A page whose area does not hold the sample leaves it alone, since the layout belongs to the area
// on display. The working copy is already changed by then and shows at the next activation.
// Normalising comes before the layout, so that the layout sees its result.
void CPriceElmtPage::refreshSample()
{
    if (m_sample->sampleWnd != m_area)
        return;
    m_sample->NormaliseSecondaryAmount();
    m_sample->RecalcLayout(nullptr);
    m_area->update();
}

// ---- CFormatNamePage ----------------------------------------------------

CFormatNamePage::CFormatNamePage(const CPriceFormatList* list, tagPRICEFORMAT* format,
                                 CPriceSample* sample, QWidget* parent)
    : QWizardPage(parent), m_list(list), m_format(format), m_sample(sample)
{
    setTitle(tr("Price Format Name"));
    auto* prompt = new QLabel(tr("Please supply a unique \n&name for this price format :"), this);
    m_name = new QLineEdit(this);
    prompt->setBuddy(m_name);
    m_area = new CPriceSampleArea(this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(prompt);
    layout->addWidget(m_name);
    layout->addWidget(m_area, 1);
}

void CFormatNamePage::OnSetActive()
{
    m_area->Attach(m_sample);
    m_sample->SetData(kSampleData, SourceKeyboard, QString(), 1);
    // No single part is being edited here, so the highlight left by the previous page is taken
    // off.
    m_sample->HighlightPart(-1);
    m_sample->NormaliseSecondaryAmount();
    m_sample->RecalcLayout(nullptr);
    m_area->update();
    m_name->setFocus();
}

// The name reaches the working copy only when it passes. Find also knows the built-in name, so Add
// in NewFormat does not refuse the result for its name. The comparison is exact: "euro" is
// accepted beside "Euro".
bool CFormatNamePage::OnWizardFinish()
{
    const QString name = m_name->text();
    if (name.isEmpty() || m_list->Find(name)) {
        platform::ShowMessage(msg::kInvalidPriceFormatName, platform::MB_ICONWARNING);
        m_name->selectAll();
        m_name->setFocus();
        return false;
    }
    m_format->name = name;
    return true;
}

// ---- CFormatSelect ------------------------------------------------------

CFormatSelect::CFormatSelect(const CPriceFormatList* list, const QString& initialName,
                             bool withStandard, QWidget* parent)
    : QDialog(parent), m_formats(list), m_sample(std::make_unique<CPriceSample>())
{
    setWindowTitle(tr("Select Price Format"));
    m_list = new QListWidget(this);
    m_area = new CPriceSampleArea(this);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    auto* row = new QHBoxLayout;
    row->addWidget(m_list);
    row->addWidget(m_area, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row, 1);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &CFormatSelect::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CFormatSelect::reject);

    m_area->Attach(m_sample.get());
    m_sample->SetData(kSampleData, SourceKeyboard, QString(), 1);
    m_list->addItems(SortedFormatNames(*list, withStandard));

    // The first name in sorted order that begins with initialName is chosen, without regard to
    // case: "eu" finds "Euro". Without a match, or without an initial name, the first row is
    // taken.
    int row0 = 0;
    if (!initialName.isEmpty()) {
        for (int i = 0; i < m_list->count(); ++i)
            if (m_list->item(i)->text().startsWith(initialName, Qt::CaseInsensitive)) {
                row0 = i;
                break;
            }
    }
    if (m_list->count() > 0) {
        const QSignalBlocker block(m_list);
        m_list->setCurrentRow(row0);
        // Set by hand because the selection handler is connected only at the end of the
        // constructor. With an empty list the name stays empty and Find leaves the sample's format
        // as it was.
        SelectedName = m_list->item(row0)->text();
    }
    if (const tagPRICEFORMAT* f = m_formats->Find(SelectedName))
        m_sample->priceFormat = f;
    m_sample->NormaliseSecondaryAmount();
    m_sample->RecalcLayout(nullptr);

    connect(m_list, &QListWidget::currentRowChanged, this, &CFormatSelect::OnSelectionChanged);
    connect(m_list, &QListWidget::itemDoubleClicked, this, [this] { accept(); });
}

CFormatSelect::~CFormatSelect() = default;

void CFormatSelect::OnSelectionChanged()
{
    const QListWidgetItem* item = m_list->currentItem();
    if (!item)
        return;
    SelectedName = item->text();
    // The sample points at the list's own record, not at a copy, so that record must stay in the
    // list while the dialog is open.
    if (const tagPRICEFORMAT* f = m_formats->Find(SelectedName))
        m_sample->priceFormat = f;
    m_sample->SetData(kSampleData, SourceKeyboard, QString(), 1);
    m_sample->NormaliseSecondaryAmount();
    m_sample->RecalcLayout(nullptr);
    m_area->update();
}

// Reads the row again at the moment of closing. With no row selected the name is empty, which
// SelectFormat treats like Cancel.
void CFormatSelect::accept()
{
    const QListWidgetItem* item = m_list->currentItem();
    SelectedName = item ? item->text() : QString();
    QDialog::accept();
}

// ---- the list's dialogs -------------------------------------------------

namespace {

// The part pages of a format, in the order the wizard and the sheet show
// them.
constexpr int kPageParts[] = {CPriceField::partPrimarySymbol, CPriceElmtPage::ThousandsSeparator,
                              CPriceField::partDecimalSeparator, CPriceField::partSecondaryAmount,
                              CPriceField::partSecondarySymbol};

// The new-format wizard; each page activates as it is shown.
class PriceFormatWizard : public QWizard
{
public:
    // The pages get ascending ids, 0 to 4 for the parts and 5 for the name, and the wizard by
    // default moves to the next higher id. All of them work on the same format and sample.
    PriceFormatWizard(const CPriceFormatList* list, tagPRICEFORMAT* format, CPriceSample* sample,
                      QWidget* parent)
        : QWizard(parent)
    {
        setWindowTitle(platform::StringTable::text(msg::kPriceFormatCaption));
        setWizardStyle(QWizard::ClassicStyle);
        setOption(QWizard::NoBackButtonOnStartPage, false);
        int id = 0;
        for (int part : kPageParts)
            setPage(id++, new CPriceElmtPage(format, part, sample));
        setPage(id, new CFormatNamePage(list, format, sample));
        // Activates the page on the way back as well as forward. When the wizard has no current
        // page the pointer is null, both casts give null and nothing happens.
        connect(this, &QWizard::currentIdChanged, this, [this] {
            if (auto* page = qobject_cast<CPriceElmtPage*>(currentPage()))
                page->OnSetActive();
            else if (auto* name = qobject_cast<CFormatNamePage*>(currentPage()))
                name->OnSetActive();
        });
    }
};

// The tabbed sheet that edits a format; a page that fails its size check
// keeps the focus, and OK checks the page shown.
class PriceFormatSheet : public QDialog
{
public:
    PriceFormatSheet(tagPRICEFORMAT* format, CPriceSample* sample, QWidget* parent)
        : QDialog(parent)
    {
        setWindowTitle(platform::StringTable::text(msg::kPriceFormatCaption));
        m_tabs = new QTabWidget(this);
        for (int part : kPageParts) {
            auto* page = new CPriceElmtPage(format, part, sample);
            m_tabs->addTab(page, platform::StringTable::text(partTitle(part)));
        }
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(m_tabs, 1);
        layout->addWidget(buttons);
        connect(buttons, &QDialogButtonBox::accepted, this, &PriceFormatSheet::accept);
        connect(buttons, &QDialogButtonBox::rejected, this, &PriceFormatSheet::reject);
        connect(m_tabs, &QTabWidget::currentChanged, this, [this](int index) {
            // The tab has already changed when this runs, so a refusal means switching back.
            // Blocking the signal keeps that switch from running this handler again. m_current
            // still names the old page, and the sample is still attached to it because the new
            // page was not activated.
            if (m_current >= 0 && m_current != index && !pageAt(m_current)->OnKillActive()) {
                const QSignalBlocker block(m_tabs);
                m_tabs->setCurrentIndex(m_current);
                return;
            }
            m_current = index;
            pageAt(index)->OnSetActive();
        });
        // Adding the first tab made it current before the handler was connected, so the first page
        // is activated by hand.
        m_current = 0;
        pageAt(0)->OnSetActive();
    }

    void accept() override
    {
        // Checking the shown page is enough, as the others were checked when they were left.
        if (pageAt(m_tabs->currentIndex())->OnKillActive())
            QDialog::accept();
    }

private:
    CPriceElmtPage* pageAt(int index) const
    {
        // The cast holds because the constructor adds nothing but CPriceElmtPage tabs; a page of
        // another type would break it.
        return static_cast<CPriceElmtPage*>(m_tabs->widget(index));
    }

    QTabWidget* m_tabs;
    int m_current = -1;
};

} // namespace

tagPRICEFORMAT* CPriceFormatList::NewFormat(QWidget* parent)
{
    // Cancel simply drops this copy. It is declared before the sample and the wizard, which both
    // point to it, and so is destroyed after them. It carries the built-in name until the name
    // page replaces it.
    tagPRICEFORMAT working = *standardFormat();
    CPriceSample sample(&working);
    PriceFormatWizard wizard(this, &working, &sample, parent);
    if (wizard.exec() != QDialog::Accepted)
        return nullptr;
    if (!Add(working))
        return nullptr;
    return Find(working.name);
}

bool CPriceFormatList::EditFormat(QWidget* parent, tagPRICEFORMAT* format)
{
    if (!format)
        return false;
    // On OK the result is assigned into the same record, so pointers to it stay valid. The sheet
    // has no name page, so the name still matches the key in the list.
    tagPRICEFORMAT working = *format;
    CPriceSample sample(&working);
    PriceFormatSheet sheet(&working, &sample, parent);
    if (sheet.exec() != QDialog::Accepted)
        return false;
    *format = working;
    return true;
}

tagPRICEFORMAT* CPriceFormatList::SelectFormat(QWidget* parent, const QString& initialName,
                                               bool withStandard)
{
    if (GetCount() == 0)
        return nullptr;
    // One entry means only the built-in format is left, so there is no choice to offer.
    if (GetCount() == 1)
        return withStandard ? Find(standardFormat()->name) : nullptr;
    CFormatSelect dialog(this, initialName, withStandard, parent);
    if (dialog.exec() != QDialog::Accepted || dialog.SelectedName.isEmpty())
        return nullptr;
    return Find(dialog.SelectedName);
}

/*
 * Lets the user edit the layout guide settings on three tabbed pages. CGuideCtrl::EditSettings
 * builds the sheet from the current settings, runs it, and applies the result only after OK. The
 * sheet spreads one LayoutGuideSettings value over the pages in its constructor and gathers it
 * again in accept(), where the Grid page is validated first and a rejected interval keeps the
 * sheet open. Until that succeeds, m_values still holds what the sheet was opened with.
 */
#include "designer/layout_guides_dlg.h"

#include "platform/message_ids.h"
#include "platform/messages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Interval limits of the Grid page: millimetres, inches.
constexpr double kMinMillimetres = 1, kMaxMillimetres = 1000;
constexpr double kMinInches = 0.04, kMaxInches = 39;

// A double as the dialogs show it: up to 15 significant digits.
QString formatNumber(double v)
{
    // Fifteen digits hide binary rounding: 0.1 shows as 0.1, where seventeen digits would show
    // 0.10000000000000001. The decimal sign is a point whatever the locale.
    return QString::number(v, 'g', 15);
}

} // namespace

// ---- Grid page ----------------------------------------------------------

CGridPage::CGridPage(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("CGridPage"));
    m_showGrid = new QCheckBox(tr("S&how Grid"), this);
    m_snapToGrid = new QCheckBox(tr("S&nap To Grid"), this);
    m_snapToGuides = new QCheckBox(tr("Snap To G&uides"), this);
    m_horizontal = new QLineEdit(this);
    m_vertical = new QLineEdit(this);
    m_unitsX = new QLabel(tr("mm"), this);
    m_unitsY = new QLabel(tr("mm"), this);

    auto* group = new QGroupBox(tr("Grid Interval"), this);
    auto* grid = new QGridLayout(group);
    auto* horizontalLabel = new QLabel(tr("&Horizontal"), group);
    horizontalLabel->setBuddy(m_horizontal);
    auto* verticalLabel = new QLabel(tr("&Vertical"), group);
    verticalLabel->setBuddy(m_vertical);
    grid->addWidget(horizontalLabel, 0, 0);
    grid->addWidget(m_horizontal, 0, 1);
    grid->addWidget(m_unitsX, 0, 2);
    grid->addWidget(verticalLabel, 1, 0);
    grid->addWidget(m_vertical, 1, 1);
    grid->addWidget(m_unitsY, 1, 2);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_showGrid);
    layout->addWidget(m_snapToGrid);
    layout->addWidget(m_snapToGuides);
    layout->addWidget(group);
    layout->addStretch();
}

void CGridPage::SetValues(const LayoutGuideSettings& v)
{
    // Kept for readInterval, which picks its limits by it. Only 1 means inches; other values are
    // shown as millimetres.
    m_units = v.DisplayUnits;
    m_showGrid->setChecked(v.ShowGrid);
    m_snapToGrid->setChecked(v.SnapToGrid);
    m_snapToGuides->setChecked(v.SnapToGuides);
    m_horizontal->setText(formatNumber(v.IntervalX));
    m_vertical->setText(formatNumber(v.IntervalY));
    const QString units = m_units == 1 ? tr("inches") : tr("mm");
    m_unitsX->setText(units);
    m_unitsY->setText(units);
}

// Parses one interval and checks it against the limits for the units last given to SetValues, ends
// included. On failure it shows a message, selects the text for retyping and leaves value
// unchanged.
bool CGridPage::readInterval(QLineEdit* edit, double& value)
{
    const QString text = edit->text().trimmed();
    bool ok = false;
    // The C locale goes first because SetValues writes numbers with a point. Text it rejects, such
    // as 2,5, gets a second try in the default locale, where a comma may be the decimal sign.
    double v = QLocale::c().toDouble(text, &ok);
    if (!ok)
        v = QLocale().toDouble(text, &ok);
    const double lo = m_units == 1 ? kMinInches : kMinMillimetres;
    const double hi = m_units == 1 ? kMaxInches : kMaxMillimetres;
    QString problem;
    if (!ok)
        problem = tr("Please enter a number.");
    else if (v < lo || v > hi)
        problem =
            tr("Please enter a number between %1 and %2.").arg(formatNumber(lo), formatNumber(hi));
    if (!problem.isEmpty()) {
        platform::ShowMessageText(problem, platform::MB_OK | platform::MB_ICONWARNING);
        edit->setFocus();
        edit->selectAll();
        return false;
    }
    value = v;
    return true;
}

bool CGridPage::GetValues(LayoutGuideSettings& v)
{
    double x = 0, y = 0;
    // Both intervals go into locals before v is touched, so a failure leaves v as it was. When the
    // first fails the second is not read, so only one message appears.
    if (!readInterval(m_horizontal, x) || !readInterval(m_vertical, y))
        return false;
    v.ShowGrid = m_showGrid->isChecked() ? 1 : 0;
    v.SnapToGrid = m_snapToGrid->isChecked() ? 1 : 0;
    v.SnapToGuides = m_snapToGuides->isChecked() ? 1 : 0;
    v.IntervalX = x;
    v.IntervalY = y;
    return true;
}

// ---- Margins page -------------------------------------------------------

CMarginPage::CMarginPage(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("CMarginPage"));
    auto* text = new QLabel(tr("Showing the printer margins indicates the printable\n"
                               "region of the label or sign"),
                            this);
    m_showMargins = new QCheckBox(tr("Show printer &margins"), this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text);
    layout->addWidget(m_showMargins);
    layout->addStretch();
}

// ---- Ruler page ---------------------------------------------------------

CRulerPage::CRulerPage(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("CRulerPage"));
    m_units = new QComboBox(this);
    m_units->addItems({tr("Centimetres"), tr("Inches")});
    // addItems selects the first entry of an empty combo box; this clears it until the sheet sets
    // the units.
    m_units->setCurrentIndex(-1);
    m_showRuler = new QCheckBox(tr("&Show Ruler"), this);
    auto* unitsLabel = new QLabel(tr("&Display Units"), this);
    unitsLabel->setBuddy(m_units);
    auto* row = new QHBoxLayout;
    row->addWidget(unitsLabel);
    row->addWidget(m_units, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(m_showRuler);
    layout->addStretch();
}

// ---- the sheet ----------------------------------------------------------

CLayoutGuidesSheet::CLayoutGuidesSheet(const LayoutGuideSettings& values, int startPage,
                                       QWidget* parent)
    : QDialog(parent), m_values(values)
{
    setObjectName(QStringLiteral("CLayoutGuidesSheet"));
    QString caption = platform::StringTable::text(msg::kLayoutGuidesCaption);
    if (caption.isEmpty())
        caption = tr("Layout Guides");
    setWindowTitle(caption);

    m_tabs = new QTabWidget(this);
    m_grid = new CGridPage(m_tabs);
    m_margins = new CMarginPage(m_tabs);
    m_ruler = new CRulerPage(m_tabs);
    m_tabs->addTab(m_grid, tr("Grid"));
    m_tabs->addTab(m_margins, tr("Margins"));
    m_tabs->addTab(m_ruler, tr("Ruler"));

    m_grid->SetValues(values);
    m_margins->m_showMargins->setChecked(values.ShowMargins);
    // The first entry stands for every setting other than 1, though the Grid page then shows its
    // intervals in millimetres.
    m_ruler->m_units->setCurrentIndex(values.DisplayUnits == 1 ? 1 : 0);
    m_ruler->m_showRuler->setChecked(values.ShowRuler);
    // A page out of range is moved to the nearest one: 7 opens Ruler and -1 opens Grid.
    m_tabs->setCurrentIndex(std::clamp(startPage, int(PageGrid), int(PageRuler)));

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(tr("OK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(tr("Cancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &CLayoutGuidesSheet::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CLayoutGuidesSheet::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs);
    layout->addWidget(buttons);
}

int CLayoutGuidesSheet::StartPageOf(int commandId)
{
    switch (commandId) {
    case IdLayoutMargins:
        return PageMargins;
    case IdLayoutRuler:
        return PageRuler;
    default:
        return PageGrid;
    }
}

void CLayoutGuidesSheet::accept()
{
    // Works on a copy, so a rejected interval leaves m_values alone and fields that no page edits
    // keep their values.
    LayoutGuideSettings v = m_values;
    if (!m_grid->GetValues(v)) {
        // OK can be pressed from another tab; the Grid page is brought forward so that the
        // selected text is in sight.
        m_tabs->setCurrentWidget(m_grid);
        return;
    }
    v.ShowMargins = m_margins->m_showMargins->isChecked() ? 1 : 0;
    // The intervals in v stay as typed: changing the units on the Ruler page converts nothing
    // here.
    v.DisplayUnits = m_ruler->m_units->currentIndex() == 1 ? 1 : 0;
    v.ShowRuler = m_ruler->m_showRuler->isChecked() ? 1 : 0;
    m_values = v;
    QDialog::accept();
}

// ---- the guide control's sheet ------------------------------------------

bool CGuideCtrl::EditSettings(GuideView* view, int commandId)
{
    // The command only picks the page shown first; the sheet has all three either way. Without a
    // view it gets no parent.
    CLayoutGuidesSheet sheet(SheetValues(), CLayoutGuidesSheet::StartPageOf(commandId),
                             view ? view->DialogParent() : nullptr);
    if (sheet.exec() != QDialog::Accepted)
        return false;
    ApplySheetValues(view, sheet.Values());
    return true;
}

/*
 * Lets the user pick a paper stock by category and name, and create, edit or delete user stocks
 * while the dialog is open. The details, the preview and the button states are drawn from Stock,
 * the record in hand, not from the list selection. A choice in the lists loads a record into Stock
 * through showStock, and stockShown then brings the rest of the dialog into line. A change to the
 * stock list ends in refresh, which rebuilds both lists around Stock, or, after a deletion that
 * leaves other names in the category, in showStock for the first of them. Code that alters the
 * name list blocks its signals meanwhile, so half-built lists do not load records.
 */
#include "printing/paper_select.h"

#include "model/background.h"
#include "model/helpers.h"
#include "model/unit_edit.h"
#include "platform/message_ids.h"
#include "platform/messages.h"
#include "printing/paper_design.h"
#include "printing/printer.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace {

QString text(int id)
{
    return platform::StringTable::text(id);
}

// The stock list's names, sorted as the category list is: without regard to
// case, so the first entry is the same whatever the names' case.
QStringList stockNames(const QString& category)
{
    QStringList names = thePaper.GetStockNames(category);
    names.sort(Qt::CaseInsensitive);
    return names;
}

} // namespace

// The preview area: the shown stock's sheet.
class StockPreview : public QWidget
{
public:
    // Holds no drawing state of its own: each paint goes back to the dialog's current Stock and
    // picture, so update() is enough after a change.
    explicit StockPreview(CPaperSelect* dialog) : QWidget(dialog), m_dialog(dialog)
    {
        setMinimumSize(200, 200);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        // Four pixels are kept free on each side, so the smallest widget of 200 x 200 leaves
        // paintPreview an area of 192 x 192.
        m_dialog->paintPreview(p, rect().adjusted(4, 4, -4, -4));
    }

private:
    CPaperSelect* m_dialog;
};

CPaperSelect::CPaperSelect(QWidget* parent)
    : QDialog(parent), m_picture(std::make_unique<CBackground>())
{
    setWindowTitle(tr("Paper Stock"));
    // The default designer can be replaced by the caller. It writes to stock only after OK, so a
    // cancelled design leaves the record passed in untouched.
    DesignStock = [](QWidget* owner, tagPAPERINFO& stock, bool editExisting) {
        CPaperDesign dialog(owner);
        dialog.Stock = stock;
        dialog.EditExisting = editExisting;
        if (dialog.exec() != QDialog::Accepted)
            return false;
        stock = dialog.Stock;
        return true;
    };

    auto* top = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    m_category = new QComboBox(this);
    m_category->setObjectName(QStringLiteral("category"));
    m_stocks = new QListWidget(this);
    m_stocks->setObjectName(QStringLiteral("stocks"));
    m_source = new QComboBox(this);
    m_source->setObjectName(QStringLiteral("source"));
    // Each caption's mnemonic goes to the box below it.
    for (auto [caption, box] : {std::pair<QString, QWidget*>{tr("Stock &Category:"), m_category},
                                {tr("Stock &Name:"), m_stocks},
                                {tr("&Source:"), m_source}}) {
        auto* label = new QLabel(caption, this);
        label->setBuddy(box);
        left->addWidget(label);
        left->addWidget(box);
    }

    auto* buttons = new QHBoxLayout;
    auto* add = new QPushButton(tr("Ne&w..."), this);
    m_edit = new QPushButton(tr("&Edit..."), this);
    m_delete = new QPushButton(tr("&Delete"), this);
    add->setObjectName(QStringLiteral("new"));
    m_edit->setObjectName(QStringLiteral("edit"));
    m_delete->setObjectName(QStringLiteral("delete"));
    for (QPushButton* b : {add, m_edit, m_delete}) {
        // Push buttons in a QDialog are auto-default unless told otherwise. Without this, Enter
        // could press New, Edit or Delete instead of OK.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    left->addLayout(buttons);
    top->addLayout(left);

    auto* right = new QVBoxLayout;
    // Adds one caption and value row and returns the value label for stockShown to fill. Unit
    // labels are also collected in m_units, so that OnInitDialog can rewrite them; Per Page is a
    // plain count and gets none.
    auto detail = [this](QGridLayout* grid, int row, const QString& caption, const char* name,
                         bool unit) {
        grid->addWidget(new QLabel(caption, this), row, 0);
        auto* value = new QLabel(this);
        value->setObjectName(QLatin1String(name));
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(value, row, 1);
        if (unit) {
            auto* u = new QLabel(display_units::UnitText(), this);
            m_units << u;
            grid->addWidget(u, row, 2);
        }
        return value;
    };
    auto* page = new QGroupBox(tr("Page Dimensions"), this);
    auto* pageGrid = new QGridLayout(page);
    m_pageWidth = detail(pageGrid, 0, tr("Width:"), "pageWidth", true);
    m_pageHeight = detail(pageGrid, 1, tr("Height:"), "pageHeight", true);
    right->addWidget(page);
    auto* sign = new QGroupBox(tr("Sign Dimensions"), this);
    auto* signGrid = new QGridLayout(sign);
    m_labelWidth = detail(signGrid, 0, tr("Width:"), "labelWidth", true);
    m_labelHeight = detail(signGrid, 1, tr("Height:"), "labelHeight", true);
    m_perPage = detail(signGrid, 2, tr("Per Page:"), "perPage", false);
    right->addWidget(sign);
    m_driverNote = new QLabel(this);
    m_driverNote->setObjectName(QStringLiteral("driverNote"));
    m_driverNote->hide();
    right->addWidget(m_driverNote);
    m_preview = new StockPreview(this);
    m_preview->setObjectName(QStringLiteral("preview"));
    right->addWidget(m_preview, 1);
    top->addLayout(right, 1);

    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(box, &QDialogButtonBox::accepted, this, &CPaperSelect::accept);
    connect(box, &QDialogButtonBox::rejected, this, &CPaperSelect::reject);
    auto* outer = new QVBoxLayout(this);
    outer->addLayout(top);
    outer->addWidget(box);

    // activated comes from the user's choice only, so refresh can fill the box and set its index
    // without coming back through OnCategoryChanged.
    connect(m_category, &QComboBox::activated, this, [this] { OnCategoryChanged(); });
    connect(m_stocks, &QListWidget::itemClicked, this, [this] { OnStockChanged(); });
    // Covers moves by keyboard, which send no itemClicked. The name test avoids loading a record
    // that is already shown, and the null test covers a list left without a current row.
    connect(m_stocks, &QListWidget::currentRowChanged, this, [this] {
        if (m_stocks->currentItem() && m_stocks->currentItem()->text() != Stock.Name)
            OnStockChanged();
    });
    connect(m_stocks, &QListWidget::itemDoubleClicked, this, [this] { accept(); });
    connect(add, &QPushButton::clicked, this, [this] { OnNew(); });
    connect(m_edit, &QPushButton::clicked, this, [this] { OnEdit(); });
    connect(m_delete, &QPushButton::clicked, this, [this] { OnDelete(); });
}

// Defined here, where CBackground is a complete type; the header only declares it, and unique_ptr
// needs the full type to delete the picture.
CPaperSelect::~CPaperSelect() = default;

int CPaperSelect::exec()
{
    OnInitDialog();
    return QDialog::exec();
}

// Unit texts are set again because the display unit may have changed since the dialog was built.
// Stock is overwritten with the current paper, so a value put there before exec() does not
// survive.
void CPaperSelect::OnInitDialog()
{
    for (QLabel* unit : m_units)
        unit->setText(display_units::UnitText());
    thePrinter.FillBinCombo(*m_source);
    thePaper.GetStock(Stock);
    refresh();
}

void CPaperSelect::refresh()
{
    // Clearing, filling and selecting would each report a row change, and the handler would then
    // replace Stock in the middle of the rebuild.
    const QSignalBlocker block(m_stocks);
    m_category->clear();
    QStringList categories = thePaper.GetCategories();
    categories.sort(Qt::CaseInsensitive);
    m_category->addItems(categories);
    // The stock's category need only be the start of a list entry, in either case: "label" finds
    // "Labels A4". The first match in sorted order wins, and without a match the first category is
    // taken.
    const auto found =
        std::find_if(categories.cbegin(), categories.cend(), [this](const QString& c) {
            return c.startsWith(Stock.Category, Qt::CaseInsensitive);
        });
    m_category->setCurrentIndex(found == categories.cend() ? 0 : int(found - categories.cbegin()));
    m_stocks->clear();
    m_stocks->addItems(stockNames(m_category->currentText()));
    StockName = Stock.Name;
    const QList<QListWidgetItem*> items = m_stocks->findItems(StockName, Qt::MatchExactly);
    // If the name is not in the chosen category, no row is selected here, but the details still
    // show Stock.
    if (!items.isEmpty())
        m_stocks->setCurrentItem(items.first());
    stockShown();
}

void CPaperSelect::OnCategoryChanged()
{
    {
        const QSignalBlocker block(m_stocks);
        m_stocks->clear();
        m_stocks->addItems(stockNames(m_category->currentText()));
        if (m_stocks->count())
            m_stocks->setCurrentRow(0);
    }
    // Called after the blocker is gone, and directly, since the blocked row change loaded nothing.
    // An empty category passes an empty name, which leaves the former Stock in the details.
    showStock(m_stocks->currentItem() ? m_stocks->currentItem()->text() : QString());
}

void CPaperSelect::OnStockChanged()
{
    if (m_stocks->currentItem())
        showStock(m_stocks->currentItem()->text());
}

void CPaperSelect::showStock(const QString& name)
{
    if (!name.isEmpty())
        thePaper.GetStock(name, Stock);
    stockShown();
}

void CPaperSelect::stockShown()
{
    // Edit and Delete need a stock that is both not built in and still present in the stock list;
    // a record held only by this dialog does not qualify.
    const bool userStock = !Stock.BuiltIn && thePaper.FindStock(Stock.Name);
    m_edit->setEnabled(userStock);
    m_delete->setEnabled(userStock);

    // A roll's page is the printed width between the two side margins.
    double sizes[4] = {(Stock.PageWidth - (Stock.Continuous ? 2 * Stock.LeftMargin : 0)) / 10.0,
                       Stock.PageHeight / 10.0, Stock.LabelWidth / 10.0, Stock.LabelHeight / 10.0};
    const bool inches = display_units::IsInches();
    if (inches) {
        for (double& v : sizes)
            MillimetresToInches(v);
    }
    // An inch is 25.4 mm, so inches need the second decimal to come near the precision of
    // millimetres with one.
    const int decimals = inches ? 2 : 1;
    QLabel* boxes[4] = {m_pageWidth, m_pageHeight, m_labelWidth, m_labelHeight};
    for (int i = 0; i < 4; ++i)
        boxes[i]->setText(QString::number(sizes[i], 'f', decimals));
    m_perPage->setText(QString::number(Stock.Rows * Stock.Columns));

    const QString size = inches ? tr("%1 inches x %2 inches") : tr("%1 mm x %2 mm");
    m_driverNote->setText(platform::FormatString(
        text(msg::kDriverNote), {size.arg(QString::number(sizes[0], 'f', decimals),
                                          QString::number(sizes[1], 'f', decimals))}));

    // A fresh object each time keeps the previous stock's picture from showing behind a stock that
    // has none.
    m_picture = std::make_unique<CBackground>();
    if (!Stock.BackgroundImage.isEmpty())
        m_picture->LoadFile(nullptr, Stock.BackgroundImage, true);
    m_preview->update();
}

void CPaperSelect::design(bool editExisting)
{
    // The designer works on a copy. Stock takes it over only once AddStock has accepted it, so a
    // cancel or a refusal leaves the dialog as it was. Stock must be set before refresh, which
    // picks the category and row from it.
    tagPAPERINFO stock = Stock;
    if (!DesignStock || !DesignStock(this, stock, editExisting))
        return;
    if (!thePaper.AddStock(stock))
        return;
    thePaper.SaveUserStocks();
    Stock = stock;
    refresh();
}

void CPaperSelect::OnDelete()
{
    QListWidgetItem* item = m_stocks->currentItem();
    if (!item)
        return;
    const QString name = item->text();
    // The stock in use as current paper is refused before the question is asked, so CurrentStock
    // does not lose its record here.
    const tagPAPERINFO* current = thePaper.CurrentStock();
    if (current && current->Name == name) {
        platform::ShowMessageText(platform::FormatString(text(msg::kStockInUse), {name}),
                                  platform::MB_OK);
        return;
    }
    if (platform::ShowMessageText(platform::FormatString(text(msg::kDeleteStock), {name}),
                                  platform::MB_YESNO | platform::MB_ICONQUESTION) !=
        platform::IDYES)
        return;
    thePaper.RemoveStock(name);
    thePaper.SaveUserStocks();
    {
        const QSignalBlocker block(m_stocks);
        // takeItem hands the item over to the caller, so it must be deleted here. The name was
        // copied earlier because item is gone after this line.
        delete m_stocks->takeItem(m_stocks->row(item));
        if (m_stocks->count())
            m_stocks->setCurrentRow(0);
    }
    // The last stock of the category is gone, and perhaps the category with it. Falling back to
    // the current paper gives refresh a record from which to rebuild both lists.
    if (m_stocks->count() == 0) {
        thePaper.GetStock(Stock);
        refresh();
        return;
    }
    showStock(m_stocks->currentItem()->text());
}

void CPaperSelect::accept()
{
    // Without a selected row the name is empty, which the caller must expect even after OK.
    StockName = m_stocks->currentItem() ? m_stocks->currentItem()->text() : QString();
    BinName = m_source->currentText();
    QDialog::accept();
}

void CPaperSelect::paintPreview(QPainter& p, const QRect& area)
{
    const tagPAPERINFO& s = Stock;
    // Nothing to draw without a page.
    if (s.PageWidth <= 0 || s.PageHeight <= 0)
        return;
    p.setPen(Qt::black);
    p.setBrush(Qt::white);
    // The tighter direction sets the scale, so the page keeps its proportions and fills at most
    // 80% of the area. In 192 x 192, a 2100 x 2970 page gives min(0.0731, 0.0517), so it is drawn
    // 109 x 154 pixels and centred.
    const double scale =
        std::min(0.8 * area.width() / s.PageWidth, 0.8 * area.height() / s.PageHeight);
    const int pw = int(s.PageWidth * scale + 0.5), ph = int(s.PageHeight * scale + 0.5);
    const QRect page(area.left() + (area.width() - pw) / 2, area.top() + (area.height() - ph) / 2,
                     pw, ph);
    p.drawRect(page);

    const int lw = int(s.LabelWidth * scale + 0.5), lh = int(s.LabelHeight * scale + 0.5);
    const double corner = s.CornerRadius * scale;
    auto outline = [&](const QRect& r) {
        if (s.Type)
            p.drawEllipse(r);
        else
            p.drawRoundedRect(r, corner, corner);
    };
    for (int r = 0; r < s.Rows; ++r) {
        for (int c = 0; c < s.Columns; ++c) {
            // Pitches are 0.01 mm, the rest 0.1 mm.
            const int x = int((((c * s.HorzPitch + 5) / 10) + s.LeftMargin) * scale + 0.5);
            const int y = int((((r * s.VertPitch + 5) / 10) + s.TopMargin) * scale + 0.5);
            const QRect label(page.left() + x, page.top() + y, lw, lh);
            p.setBrush(Qt::white);
            outline(label);
            if (m_picture->HasBitmap()) {
                // QRect's right() and bottom() name the last pixel inside, so 1 is added to get
                // the edges just past the label.
                const platform::Rect target(label.left(), label.top(), label.right() + 1,
                                            label.bottom() + 1);
                m_picture->FitToRect(nullptr, target);
                m_picture->Draw(p, target);
                // The picture has covered the outline, so it is drawn again without a fill that
                // would hide the picture. The white brush is set anew for the next label.
                p.setBrush(Qt::NoBrush);
                outline(label);
            }
        }
    }
}

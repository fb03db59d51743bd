/*
 * Lets the user pick a symbology in a modal dialog and shows a newly built barcode of it. DoModal
 * fills the controls through OnInitDialog and then enters the event loop; a change of row runs
 * OnSelChange, which brings the chosen id, the native flag and the preview into step. The preview
 * area holds no barcode itself: it paints what Preview() returns at that moment, so a replaced
 * preview needs a repaint request. SelectBarcodeType wraps the run for callers.
 */
#include "barcode/barcode_select.h"

#include "barcode/barcode.h"
#include "barcode/barcode_catalogue.h"
#include "barcode/barcode_preferences.h"
#include "barcode/barcode_style.h"
#include "barcode/symbology_table.h"
#include "model/element_list.h"
#include "model/printer_service.h"
#include "platform/messages.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The preview margin inside its group box.
constexpr int kPreviewInset = 10;

// The catalogue of the symbology table and the style list's combo.
class TableCatalogue : public BarcodeCatalogue
{
public:
    QList<Type> OfferedTypes() const override { return OfferedSymbologies(); }
    void FillStyleCombo(QComboBox* combo, int family) const override
    {
        theBarcodeStyleList.FillCombo(combo, family);
    }
};

} // namespace

// Paints the preview barcode into the dialog's preview rectangle.
class CBarcodeSelect::PreviewArea : public QWidget
{
public:
    PreviewArea(CBarcodeSelect* dialog, QWidget* parent) : QWidget(parent), m_dialog(dialog)
    {
        setMinimumSize(260, 140);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
        // No barcode exists for an id without a class; the area then stays plain white.
        if (CBarcode* barcode = m_dialog->Preview())
            barcode->DrawPreview(p, rect());
    }

private:
    CBarcodeSelect* m_dialog;
};

CBarcodeSelect::CBarcodeSelect(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(tr("Select Barcode Type"));
    setObjectName(QStringLiteral("CBarcodeSelect"));
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("Symbology"));
    m_native = new QCheckBox(tr("Use Native Printer Facility"), this);
    m_native->setObjectName(QStringLiteral("Native"));
    m_previewGroup = new QGroupBox(tr("Preview"), this);
    auto* groupLayout = new QVBoxLayout(m_previewGroup);
    groupLayout->setContentsMargins(kPreviewInset, kPreviewInset, kPreviewInset, kPreviewInset);
    m_area = new PreviewArea(this, m_previewGroup);
    groupLayout->addWidget(m_area);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);

    auto* top = new QHBoxLayout;
    top->addWidget(m_list);
    top->addWidget(m_previewGroup, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_native);
    layout->addWidget(buttons);

    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_list, &QListWidget::currentRowChanged, this, [this] { OnSelChange(); });
    // The click has already made the row current, so OK takes the row under the mouse.
    connect(m_list, &QListWidget::itemDoubleClicked, this, [this] { accept(); });
    // Serves clicks by the user. Code that sets the box itself blocks this signal and assigns
    // m_bNative by hand.
    connect(m_native, &QCheckBox::toggled, this, [this](bool on) { m_bNative = on ? 1 : 0; });
}

CBarcodeSelect::~CBarcodeSelect() = default;

void CBarcodeSelect::OnInitDialog()
{
    // Clearing the list and setting its current row would otherwise run OnSelChange in the middle
    // of the filling. The id, preview and native box are therefore set explicitly below.
    const QSignalBlocker block(m_list);
    m_list->clear();
    // The list sorts its names without regard to letter case.
    std::vector<const tagSYMBOLOGY*> rows;
    for (const tagSYMBOLOGY& row : theSymbologyTable)
        if (row.offered)
            rows.push_back(&row);
    std::stable_sort(rows.begin(), rows.end(), [](const tagSYMBOLOGY* a, const tagSYMBOLOGY* b) {
        return QString::compare(a->Name(), b->Name(), Qt::CaseInsensitive) < 0;
    });
    for (const tagSYMBOLOGY* row : rows) {
        auto* item = new QListWidgetItem(row->Name(), m_list);
        // Sorting separates row numbers from table positions, so the id travels with the item.
        item->setData(Qt::UserRole, row->id);
    }
    const QList<QListWidgetItem*> found =
        m_list->findItems(theSymbologyTable[0].Name(), Qt::MatchExactly);
    // When the table's first row is not offered, nothing is found and the list opens without this
    // selection.
    if (!found.isEmpty())
        m_list->setCurrentItem(found.first());
    m_nSymbology = 0;
    CreatePreview();

    const QSignalBlocker blockBox(m_native);
    // The stored preference counts for the opening state. OnSelChange does not consult it: with
    // NativePrint 0 the box opens unticked, but moving to a native symbology ticks it.
    if (services::printer().IsNativeSymbology(0)) {
        m_bNative = theBarcodePreferences.NativePrint ? 1 : 0;
        m_native->setEnabled(true);
    } else {
        m_bNative = 0;
        m_native->setEnabled(false);
    }
    m_native->setChecked(m_bNative != 0);
}

int CBarcodeSelect::DoModal()
{
    OnInitDialog();
    return exec() == QDialog::Accepted ? platform::IDOK : platform::IDCANCEL;
}

void CBarcodeSelect::CreatePreview()
{
    // Dropped first, so that the early return leaves no barcode of the former type.
    m_preview.reset();
    const QByteArray cls = SymbologyClass(m_nSymbology);
    if (cls.isEmpty())
        return;
    std::unique_ptr<CElement> element = ElementFactory::create(cls);
    if (auto* barcode = dynamic_cast<CBarcode*>(element.get())) {
        // Ownership moves after the cast has succeeded; an element of another class stays with the
        // unique_ptr and is deleted.
        element.release();
        m_preview.reset(barcode);
    }
}

void CBarcodeSelect::OnSelChange()
{
    // Without a current row the last choice is kept.
    QListWidgetItem* item = m_list->currentItem();
    if (!item)
        return;
    m_nSymbology = item->data(Qt::UserRole).toInt();
    const bool native = services::printer().IsNativeSymbology(m_nSymbology);
    m_bNative = native ? 1 : 0;
    {
        const QSignalBlocker block(m_native);
        m_native->setChecked(native);
        m_native->setEnabled(native);
    }
    CreatePreview();
    m_area->update();
}

QRect CBarcodeSelect::PreviewRect() const
{
    // The area sits inside the group box, so its own position would not be relative to the dialog.
    return QRect(m_area->mapTo(this, QPoint(0, 0)), m_area->size());
}

bool SelectBarcodeType(QWidget* parent, int& symbology, bool& native)
{
    CBarcodeSelect dialog(parent);
    if (dialog.DoModal() != platform::IDOK)
        return false;
    // The caller's variables are written on OK; after Cancel they keep their values.
    symbology = dialog.m_nSymbology;
    native = dialog.m_bNative != 0;
    return true;
}

void InstallBarcodeUi()
{
    // Static, because the service is given a pointer that must outlive this call.
    static TableCatalogue catalogue;
    services::setBarcodeCatalogue(&catalogue);
}

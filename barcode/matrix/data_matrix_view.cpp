/*
 * Shows a Data Matrix element's type, format, size and module width in combo boxes and writes the
 * user's choices back. LoadFormat fills the boxes from the element; the slots store what was
 * chosen and call Refresh. m_eccIndex remembers the type the lists were last set up for, and
 * m_sizes the table behind the size box, so both have to change along with the lists.
 */
#include "barcode/matrix/data_matrix_view.h"

#include "barcode/matrix/data_matrix.h"
#include "barcode/matrix/matrix_form_settings.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

#include <tuple>

using namespace matrixform;

CDataMatrixView::CDataMatrixView(QWidget* parent, CDataMatrix* element)
    : CDataMatrixView(kFormId, parent, element, true)
{
}

CDataMatrixView::CDataMatrixView(int formId, QWidget* parent, CDataMatrix* element,
                                 bool sourcePanel)
    : CMatrixForm(formId, parent, element, sourcePanel), Element(element)
{
    setObjectName(QStringLiteral("CDataMatrixView"));
    QGroupBox* group = FormatGroup();
    auto* grid = new QGridLayout(group);
    m_type = new QComboBox(group);
    m_type->setObjectName(QStringLiteral("type"));
    m_type->addItems(DataMatrixTypeTexts());
    m_format = new QComboBox(group);
    m_format->setObjectName(QStringLiteral("characterFormat"));
    m_format->addItems(DataMatrixFormatTexts());
    m_size = new QComboBox(group);
    m_size->setObjectName(QStringLiteral("size"));
    m_xDimension = new QComboBox(group);
    m_xDimension->setObjectName(QStringLiteral("xDimension"));
    m_xDimension->setEditable(true);
    m_xDimension->setInsertPolicy(QComboBox::NoInsert);
    grid->addWidget(new QLabel(tr("Type"), group), 0, 0);
    grid->addWidget(m_type, 0, 1);
    grid->addWidget(new QLabel(tr("Format"), group), 1, 0);
    grid->addWidget(m_format, 1, 1);
    grid->addWidget(new QLabel(tr("Size"), group), 2, 0);
    grid->addWidget(m_size, 2, 1);
    grid->addWidget(new QLabel(tr("X Dimension"), group), 3, 0);
    grid->addWidget(m_xDimension, 3, 1);
    grid->addWidget(new QLabel(tr("mil"), group), 3, 2);

    // activated and textEdited are sent only for user actions, so filling the boxes from code does
    // not write back to the element.
    connect(m_type, &QComboBox::activated, this, &CDataMatrixView::onTypeChosen);
    connect(m_format, &QComboBox::activated, this, &CDataMatrixView::onSymbolSettings);
    connect(m_size, &QComboBox::activated, this, &CDataMatrixView::onSymbolSettings);
    connect(m_xDimension->lineEdit(), &QLineEdit::textEdited, this,
            &CDataMatrixView::onSymbolSettings);
    // Picking a preset sets the edit line from code, which sends no textEdited, so it needs its
    // own slot.
    connect(m_xDimension, &QComboBox::activated, this, &CDataMatrixView::onPreset);
}

CDataMatrixView::~CDataMatrixView() = default;

void CDataMatrixView::LoadFormat()
{
    const tagDATAMATRIXPARAMS& p = Element->Params;
    // Adding entries to an empty combo box selects the first one, so the element's own width is
    // put into the edit line afterwards.
    m_xDimension->clear();
    m_xDimension->addItems(DataMatrixXDimensionPresets(CBarcode::PrinterDpi(true)));
    m_xDimension->setEditText(MilText(Element->XDimension / 100.0));
    // Formats 1 to 6 are positions 0 to 5; with another value nothing is selected.
    m_format->setCurrentIndex(p.format >= 1 && p.format <= 6 ? p.format - 1 : -1);
    m_eccIndex = EccPosition(p.eccType);
    m_type->setCurrentIndex(m_eccIndex);
    // This type offers no choice of format: an extra entry is put in front, selected, and the box
    // disabled.
    if (m_eccIndex == kEcc200Position) {
        m_format->insertItem(0, AutoFormatText());
        m_format->setCurrentIndex(0);
        m_format->setEnabled(false);
    }
    fillSizes(SizesFor(p.eccType), p.rows, p.columns);
}

// The span does not own its entries, so the table must outlive its use here. Position i of the box
// is entry i of m_sizes.
void CDataMatrixView::fillSizes(std::span<const SizeEntry> sizes, int rows, int columns)
{
    m_sizes = sizes;
    m_size->clear();
    for (const SizeEntry& s : sizes)
        m_size->addItem(QString::fromLatin1(s.text));
    m_size->setCurrentIndex(SizePosition(sizes, rows, columns));
}

// The lists change only on a move to or from ECC 200; between two other types the format and size
// stay as chosen. m_eccIndex still holds the previous type until the lists are done.
void CDataMatrixView::onTypeChosen(int position)
{
    if (!Element || position < 0 || position == m_eccIndex)
        return;
    if (position == kEcc200Position) {
        m_format->insertItem(0, AutoFormatText());
        m_format->setCurrentIndex(0);
        m_format->setEnabled(false);
        fillSizes(Ecc200Sizes(), 0, 0);
    } else if (m_eccIndex == kEcc200Position) {
        // The extra entry goes first, because the position set next counts from the list without
        // it.
        m_format->removeItem(0);
        m_format->setCurrentIndex(kFullAsciiFormat - 1);
        m_format->setEnabled(true);
        fillSizes(OddSizes(), 0, 0);
    }
    m_eccIndex = position;
    Element->Params.eccType = EccTypeAt(position);
    onSymbolSettings();
}

void CDataMatrixView::onSymbolSettings()
{
    if (Initialising() || !Element)
        return;
    bool ok = false;
    const double x = m_xDimension->currentText().trimmed().toDouble(&ok);
    // This runs at each keystroke, so a half-typed or out-of-range width leaves the format, size
    // and width of the element as they were.
    if (!ok || x < kMinXDimension || x > kMaxXDimension)
        return;
    tagDATAMATRIXPARAMS& p = Element->Params;
    p.format = m_format->currentIndex() + 1;
    std::tie(p.rows, p.columns) = SizeAt(m_sizes, m_size->currentIndex(), {p.rows, p.columns});
    Element->XDimension = HundredthsOfMil(x);
    Element->Refresh();
}

// Reads the width from the chosen entry itself, not from the edit line, and stores nothing else.
void CDataMatrixView::onPreset(int index)
{
    if (Initialising() || !Element || index < 0)
        return;
    bool ok = false;
    const double x = m_xDimension->itemText(index).toDouble(&ok);
    if (!ok || x < kMinXDimension || x > kMaxXDimension)
        return;
    Element->XDimension = HundredthsOfMil(x);
    Element->Refresh();
}

/*
 * Builds the property form of a QR Code element and passes edits on to it. LoadFormat fills the
 * controls from the element; onApply writes level, mask and typed width back together, while
 * onPreset writes just the width picked from the list. Both end in Element->Refresh, which hands
 * the values to the generator and redraws.
 */
#include "barcode/matrix/qr_code_view.h"

#include "barcode/matrix/matrix_form_settings.h"
#include "barcode/matrix/qr_code.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

CQRCodeView::CQRCodeView(QWidget* parent, CQRCode* element)
    : CMatrixForm(kFormId, parent, element), Element(element)
{
    setObjectName(QStringLiteral("CQRCodeView"));
    auto* grid = new QGridLayout(FormatGroup());
    m_level = new QComboBox(FormatGroup());
    m_level->setObjectName(QStringLiteral("errorCorrection"));
    m_level->addItems(matrixform::QRLevelTexts());
    m_mask = new QComboBox(FormatGroup());
    m_mask->setObjectName(QStringLiteral("maskPattern"));
    m_mask->addItems(matrixform::QRMaskTexts());
    m_xDimension = new QComboBox(FormatGroup());
    m_xDimension->setObjectName(QStringLiteral("xDimension"));
    m_xDimension->setEditable(true);
    m_xDimension->setInsertPolicy(QComboBox::NoInsert);
    grid->addWidget(new QLabel(tr("Error Correction :"), FormatGroup()), 0, 0);
    grid->addWidget(m_level, 0, 1);
    grid->addWidget(new QLabel(tr("Mask Pattern :"), FormatGroup()), 1, 0);
    grid->addWidget(m_mask, 1, 1);
    grid->addWidget(new QLabel(tr("X Dimension :"), FormatGroup()), 2, 0);
    grid->addWidget(m_xDimension, 2, 1);
    grid->addWidget(new QLabel(tr("mil"), FormatGroup()), 2, 2);

    // activated and textEdited come from the user alone, so LoadFormat can set the controls
    // without triggering a write-back, and no filling guard is needed.
    connect(m_level, &QComboBox::activated, this, &CQRCodeView::onApply);
    connect(m_mask, &QComboBox::activated, this, &CQRCodeView::onApply);
    connect(m_xDimension->lineEdit(), &QLineEdit::textEdited, this, &CQRCodeView::onApply);
    connect(m_xDimension, &QComboBox::activated, this, &CQRCodeView::onPreset);
}

CQRCodeView::~CQRCodeView() = default;

void CQRCodeView::LoadFormat()
{
    m_xDimension->clear();
    m_xDimension->addItems(matrixform::QRXDimensionPresets(CBarcode::PrinterDpi(true)));
    // Comes after addItems, because filling an empty combo box selects its first entry and puts
    // that text in the edit field.
    m_xDimension->setEditText(matrixform::MilText(Element->ModuleWidth));
    m_level->setCurrentIndex(Element->Level >= 0 && Element->Level < 4 ? Element->Level : 0);
    // Entry 0 stands for -1, no fixed mask, so mask 7 is entry 8; onApply subtracts the 1 again. A
    // value out of range shows as entry 0.
    m_mask->setCurrentIndex(Element->Mask >= -1 && Element->Mask < 8 ? Element->Mask + 1 : 0);
}

void CQRCodeView::onApply()
{
    if (Initialising() || !Element)
        return;
    Element->Level = m_level->currentIndex();
    Element->Mask = m_mask->currentIndex() - 1;
    Element->ModuleWidth = matrixform::QRModuleWidthFromText(
        m_xDimension->currentText(), CBarcode::PrinterDpi(true), Element->ModuleWidth);
    Element->Refresh();
}

void CQRCodeView::onPreset(int index)
{
    if (Initialising() || !Element || index < 0)
        return;
    // The presets were snapped when the form was filled: taken as they are.
    bool ok = false;
    const float width = m_xDimension->itemText(index).toFloat(&ok);
    // Written as a negated comparison so that a NaN is turned away too.
    if (!ok || !(width > 0.0f))
        return;
    Element->ModuleWidth = width;
    Element->Refresh();
}

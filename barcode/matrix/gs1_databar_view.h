#pragma once

#include "barcode/matrix/matrix_form.h"

class CBarcodeTab2;
class CGS1DataBar;
class CGS1SourceButtons;
class QComboBox;
class QLineEdit;

// The property form of a GS1 DataBar element: the common rows without the
// data-source panel, the DataBar type, module width in mil, separator
// height and (for Expanded) segments per row, the GS1 data source and the
// human-readable controls of the barcode form. Every DataBar setting
// applies the chosen type again, so that the stacked types turn the text
// off and the others on.
class CGS1DataBarView : public CMatrixForm
{
    Q_OBJECT

public:
    static constexpr int kFormId = 396;
    explicit CGS1DataBarView(QWidget* parent = nullptr, CGS1DataBar* element = nullptr);
    ~CGS1DataBarView() override;

    CGS1DataBar* Element = nullptr;

    QComboBox* TypeCombo() const { return m_type; }
    QLineEdit* XDimensionEdit() const { return m_xDimension; }
    QComboBox* SeparatorCombo() const { return m_separator; }
    QComboBox* SegmentsCombo() const { return m_segments; }
    CGS1SourceButtons* SourceButtons() const { return m_source; }
    CBarcodeTab2* TextPage() const { return m_text; }

protected:
    void LoadFormat() override;

private:
    void onSettings();
    // The text controls and Segments Per Row as the element stands.
    void updateStates();

    QComboBox* m_type = nullptr;
    QLineEdit* m_xDimension = nullptr;
    QComboBox* m_separator = nullptr;
    QComboBox* m_segments = nullptr;
    CGS1SourceButtons* m_source = nullptr;
    CBarcodeTab2* m_text = nullptr;
};

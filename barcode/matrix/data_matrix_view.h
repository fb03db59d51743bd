#pragma once

#include "barcode/matrix/matrix_form.h"

#include <span>

class CDataMatrix;
namespace matrixform {
struct SizeEntry;
}

// The property form of a Data Matrix element: the common matrix rows with
// the ECC type, the character format of the older schemes (ECC-200 shows
// "Auto"), the symbol size from the list of the type and the module width
// with presets snapped to the printer's dots.
class CDataMatrixView : public CMatrixForm
{
    Q_OBJECT

public:
    static constexpr int kFormId = 384;
    explicit CDataMatrixView(QWidget* parent = nullptr, CDataMatrix* element = nullptr);
    ~CDataMatrixView() override;

    CDataMatrix* Element = nullptr;

    QComboBox* TypeCombo() const { return m_type; }
    QComboBox* FormatCombo() const { return m_format; }
    QComboBox* SizeCombo() const { return m_size; }
    QComboBox* XDimensionCombo() const { return m_xDimension; }

protected:
    // A form of another id, with or without the data-source panel.
    CDataMatrixView(int formId, QWidget* parent, CDataMatrix* element, bool sourcePanel);
    void LoadFormat() override;

private:
    void onTypeChosen(int position);
    void onSymbolSettings();
    void onPreset(int index);
    // The Size list from sizes, selecting the entry of (rows, columns) or
    // none.
    void fillSizes(std::span<const matrixform::SizeEntry> sizes, int rows, int columns);

    QComboBox* m_type = nullptr;
    QComboBox* m_format = nullptr;
    QComboBox* m_size = nullptr;
    QComboBox* m_xDimension = nullptr;
    std::span<const matrixform::SizeEntry> m_sizes;
    int m_eccIndex = -1;
};

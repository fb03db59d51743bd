#pragma once

#include "barcode/matrix/data_matrix_view.h"

class CGS1DMatrix;
class CGS1SourceButtons;

// The property form of a GS1 Data Matrix element: the Data Matrix rows
// without the data-source panel; the data comes from a GS1 data variable,
// named on the form and edited or replaced through its buttons.
class CGS1DMatrixView : public CDataMatrixView
{
    Q_OBJECT

public:
    static constexpr int kFormId = 390;
    explicit CGS1DMatrixView(QWidget* parent = nullptr, CGS1DMatrix* element = nullptr);
    ~CGS1DMatrixView() override;

    CGS1SourceButtons* SourceButtons() const { return m_source; }

protected:
    void LoadFormat() override;

private:
    CGS1SourceButtons* m_source = nullptr;
};

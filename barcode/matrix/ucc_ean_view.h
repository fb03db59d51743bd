#pragma once

#include "barcode/matrix/matrix_form.h"

class CBarcodeTab2;
class CGS1SourceButtons;
class CUccEan128;

// The property form of a GS1-128 element: the common rows without the
// data-source panel, the GS1 data source, and the barcode form's style,
// height and human-readable controls (no data rules: the data is the
// variable's).
class CUccEanView : public CMatrixForm
{
    Q_OBJECT

public:
    static constexpr int kFormId = 386;
    explicit CUccEanView(QWidget* parent = nullptr, CUccEan128* element = nullptr);
    ~CUccEanView() override;

    void UpdateGeometry() override;

    CUccEan128* Element = nullptr;

    CGS1SourceButtons* SourceButtons() const { return m_source; }
    CBarcodeTab2* FormattingPage() const { return m_formatting; }

protected:
    void LoadFormat() override;

private:
    CGS1SourceButtons* m_source = nullptr;
    CBarcodeTab2* m_formatting = nullptr;
};

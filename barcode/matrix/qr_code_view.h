#pragma once

#include "barcode/matrix/matrix_form.h"

class CQRCode;

// The property form of a QR Code element: the common matrix rows with the
// error-correction level, the mask pattern and the module width (typed as
// text and snapped to printer dots, or one of the presets snapped when the
// form was filled).
class CQRCodeView : public CMatrixForm
{
    Q_OBJECT

public:
    static constexpr int kFormId = 412;
    explicit CQRCodeView(QWidget* parent = nullptr, CQRCode* element = nullptr);
    ~CQRCodeView() override;

    CQRCode* Element = nullptr;

    QComboBox* LevelCombo() const { return m_level; }
    QComboBox* MaskCombo() const { return m_mask; }
    QComboBox* XDimensionCombo() const { return m_xDimension; }

protected:
    void LoadFormat() override;

private:
    void onApply();
    void onPreset(int index);

    QComboBox* m_level = nullptr;
    QComboBox* m_mask = nullptr;
    QComboBox* m_xDimension = nullptr;
};

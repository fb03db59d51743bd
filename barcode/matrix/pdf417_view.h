#pragma once

#include "barcode/matrix/matrix_form.h"

class CPDF417;
class QCheckBox;
class QPushButton;
class QSpinBox;
struct tagPDF417PARAMS;

// The property form of a PDF417 element: the common matrix rows with the
// error correction (by percentage or level), the symbol shape (aspect ratio
// or rows x columns, optionally as limits), the module width and aspect,
// truncation and binary mode, and "Defaults".
class CPDF417View : public CMatrixForm
{
    Q_OBJECT

public:
    static constexpr int kFormId = 385;
    explicit CPDF417View(QWidget* parent = nullptr, CPDF417* element = nullptr);
    ~CPDF417View() override;

    CPDF417* Element = nullptr;

    QSpinBox* PercentageSpin() const { return m_percentage; }
    QSpinBox* LevelSpin() const { return m_level; }
    QComboBox* XDimensionCombo() const { return m_xDimension; }
    QSpinBox* ModuleAspectSpin() const { return m_moduleAspect; }
    QSpinBox* AspectHeightSpin() const { return m_aspectHeight; }
    QSpinBox* AspectWidthSpin() const { return m_aspectWidth; }
    QSpinBox* RowsSpin() const { return m_rows; }
    QSpinBox* ColumnsSpin() const { return m_columns; }
    QCheckBox* TruncatedCheck() const { return m_truncated; }
    QCheckBox* BinaryCheck() const { return m_binary; }
    QRadioButton* PercentageRadio() const { return m_byPercentage; }
    QRadioButton* LevelRadio() const { return m_byLevel; }
    QRadioButton* AspectRatioRadio() const { return m_byAspect; }
    QRadioButton* RowsColumnsRadio() const { return m_byRowsColumns; }
    QCheckBox* UseAsLimitsCheck() const { return m_useAsLimits; }
    QPushButton* DefaultsButton() const { return m_defaults; }

protected:
    void LoadFormat() override;

private:
    void onApply();
    void onRowsColumns();
    void onPreset(int index);
    void onDefaults();
    // The controls show the fields of params.
    void showParams(const tagPDF417PARAMS& params);
    // Enables the fields of the chosen shape and error correction.
    void setUpControls();

    QSpinBox* m_percentage = nullptr;
    QSpinBox* m_level = nullptr;
    QComboBox* m_xDimension = nullptr;
    QSpinBox* m_moduleAspect = nullptr;
    QSpinBox* m_aspectHeight = nullptr;
    QSpinBox* m_aspectWidth = nullptr;
    QSpinBox* m_rows = nullptr;
    QSpinBox* m_columns = nullptr;
    QCheckBox* m_truncated = nullptr;
    QCheckBox* m_binary = nullptr;
    QRadioButton* m_byPercentage = nullptr;
    QRadioButton* m_byLevel = nullptr;
    QRadioButton* m_byAspect = nullptr;
    QRadioButton* m_byRowsColumns = nullptr;
    QCheckBox* m_useAsLimits = nullptr;
    QPushButton* m_defaults = nullptr;
    int m_filling = 0;
};

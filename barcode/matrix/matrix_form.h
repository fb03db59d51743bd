#pragma once

#include "model/element_rows.h"
#include "model/element_view.h"

class CBarcode;
class CDataSourcePanel;
class CUnitEdit;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;

// The common rows of the matrix symbols' property forms: the element's
// name, print options, origin and orientation, the form's own "Format"
// group and the data-source panel (Data, Source and Constraints). A form
// whose symbol takes its data from a GS1 data variable has no panel; it then
// renames the element itself. Each change is written into the element at
// once and the element refreshed.
class CMatrixForm : public CElementView, public CElementRows
{
    Q_OBJECT

public:
    CMatrixForm(int formId, QWidget* parent, CBarcode* element, bool sourcePanel = true);
    ~CMatrixForm() override;

    // Fills the common rows, the Format group (LoadFormat) and the panel,
    // once, when the form has an element.
    void OnInitialUpdate() override;
    void UpdateGeometry() override;

    QComboBox* OrientationCombo() const { return m_orientation; }
    QGroupBox* FormatGroup() const { return m_format; }
    // nullptr on a form without the panel.
    CDataSourcePanel* SourcePanel() const { return m_panel; }

protected:
    // Fills the Format group from the element.
    virtual void LoadFormat() = 0;
    // True until the initial update has filled the form: the Format
    // group's handlers do nothing meanwhile.
    bool Initialising() const { return m_initialising; }
    CBarcode* SymbolElement() const { return m_element; }

private:
    void onChangeName(const QString& text);
    void onPrintOption();
    void onChangePosition();

    CBarcode* m_element = nullptr;
    bool m_initialising = true;
    bool m_loaded = false;
    int m_filling = 0;
    QComboBox* m_orientation = nullptr;
    QGroupBox* m_format = nullptr;
    CDataSourcePanel* m_panel = nullptr;
};

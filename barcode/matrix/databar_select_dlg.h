#pragma once

#include <QDialog>

#include <array>

class CElement;
class QButtonGroup;
class QRadioButton;

// "Select GS1 DataBar Type": the six DataBar types as one group of radio
// buttons. After DoModal returns IDOK the caller reads m_nType, the list
// index (0 Omnidirectional, 1 Truncated, 2 Stacked, 3 Stacked
// Omnidirectional, 4 Limited, 5 Expanded).
class CGS1DataBarSelect : public QDialog
{
    Q_OBJECT

public:
    static constexpr int kTypes = 6;

    explicit CGS1DataBarSelect(QWidget* parent = nullptr);
    ~CGS1DataBarSelect() override;

    int m_nType = 0;

    // Checks the button of m_nType.
    void OnInitDialog();
    // IDOK or IDCANCEL.
    int DoModal();

    QRadioButton* TypeRadio(int index) const;

private:
    QButtonGroup* m_group;
    std::array<QRadioButton*, kTypes> m_radios{};
};

// The design view's "Select GS1 DataBar Type" service for a new DataBar:
// runs the dialog; on OK the barcode takes the chosen type and dataBarType
// is that type, the list index + 1 (6 is Expanded). False on Cancel, and
// for an element that is no DataBar.
bool SelectDataBarType(QWidget* parent, CElement& barcode, int& dataBarType);

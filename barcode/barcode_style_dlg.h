#pragma once

#include "barcode/barcode_style.h"

#include <QDialog>

class QLabel;
class QLineEdit;

// "Custom Barcode Style": creates or edits one custom style record. A record
// with an empty name is a new style whose name is typed here; an existing
// style keeps its name. Sizes are shown and typed in mil, the ratio (family 1
// only) as "n.nn : 1". OK refuses an empty or taken name and sizes the
// barcodes could not use, and stays open; on success the record holds the
// entered values and the custom flag. What becomes of the record is the
// caller's business.
class CBarcodeStyleDlg : public QDialog
{
    Q_OBJECT

public:
    explicit CBarcodeStyleDlg(QWidget* parent = nullptr,
                              const CBarcodeStyleList& list = theBarcodeStyleList);
    ~CBarcodeStyleDlg() override;

    // The record to edit; set before DoModal.
    tagBARCODESTYLE* m_pStyle = nullptr;

    // Fills the fields from the record.
    void OnInitDialog();
    // Runs the dialog; IDOK or IDCANCEL.
    int DoModal();
    // OK: checks the fields and takes them into the record.
    void accept() override;

    // Reads a number as typed: in the user's notation or with a decimal
    // point, a leading number before other text, and 0 for no number.
    static double ReadNumber(const QString& text);

    QLineEdit* NameEdit() const { return m_name; }
    QLineEdit* DescriptionEdit() const { return m_description; }
    QLineEdit* XDimensionEdit() const { return m_xDimension; }
    QLineEdit* RatioEdit() const { return m_ratio; }
    QLineEdit* PrintGainEdit() const { return m_printGain; }

private:
    const CBarcodeStyleList& m_list;
    QLineEdit* m_name;        // 1050
    QLineEdit* m_description; // 1200
    QLineEdit* m_xDimension;  // 1126, mil
    QLineEdit* m_ratio;       // 1375, ": 1"
    QLineEdit* m_printGain;   // 1270, mil
    QLabel* m_ratioSuffix;
};

#pragma once

#include "printing/paper.h"

#include <QDialog>

#include <functional>
#include <memory>

class CBackground;
class CUnitEdit;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

// The "Paper Design" dialog: creates a paper stock or changes one (sheet or
// continuous roll, category and name, label size and shape, page size and
// margins, labels across and down with the gaps between them, an optional
// background picture and its orientation) with a scaled preview of the
// sheet. The caller fills Stock and EditExisting before exec(); after OK
// Stock holds the finished stock. The dialog never changes the stock list.
class CPaperDesign : public QDialog
{
    Q_OBJECT

public:
    explicit CPaperDesign(QWidget* parent = nullptr);
    ~CPaperDesign() override;

    tagPAPERINFO Stock;
    bool EditExisting = false;

    // Shows the record's values; exec() runs it first.
    void OnInitDialog();
    int exec() override;
    // OK: validates, asks about a name in use, fills Stock and closes.
    void accept() override;

    // The background picture chooser (CBackgroundSelect by default): the
    // chosen file, empty on Cancel.
    std::function<QString(QWidget* parent)> ChooseBackground;

    // The values as the dialog holds them, in the display units.
    struct Values
    {
        int continuous = 0, shape = 0, across = 1, down = 1, orientation = 0;
        double pageWidth = 0, pageHeight = 0, topMargin = 0, leftMargin = 0, cornerRadius = 0;
        double labelWidth = 0, labelHeight = 0, horzGap = 0, vertGap = 0;
    };
    const Values& CurrentValues() const { return m_values; }
    const CBackground& PreviewPicture() const { return *m_picture; }
    QRect PreviewRect() const;

    // The Background box ticked or cleared, and Select... pressed.
    void OnBackground(bool on);
    void OnSelectBackground();

private:
    friend class PaperPreview;

    // Reads every box into m_values; with validate, the first value out of
    // range shows the range message, takes the focus and gives false.
    bool readValues(bool validate);
    void showLength(CUnitEdit* edit, double value);
    void onEdited(CUnitEdit* edit);
    // Leaving a box: a text that is not a number, or a number out of the
    // box's range, is refused with the range and the last value comes back.
    void onLeft(CUnitEdit* edit);
    // The least value a box takes: a size of the label or page above 0.
    double leastOf(const CUnitEdit* edit) const;
    // The least value a box shows while typed, and the most it takes.
    static double floorOf(const CUnitEdit* edit);
    static double mostOf(const CUnitEdit* edit);
    // The box's last value taken, as the dialog shows it.
    void showLast(CUnitEdit* edit);
    void onStockKind();
    void onShape();
    void updateRollPageWidth();
    void paintPreview(QPainter& p);

    Values m_values;
    std::unique_ptr<CBackground> m_picture;

    QRadioButton* m_sheet = nullptr;
    QRadioButton* m_roll = nullptr;
    QComboBox* m_category = nullptr;
    QLineEdit* m_name = nullptr;
    QRadioButton* m_rectangular = nullptr;
    QRadioButton* m_elliptical = nullptr;
    CUnitEdit* m_labelWidth = nullptr;
    CUnitEdit* m_labelHeight = nullptr;
    CUnitEdit* m_cornerRadius = nullptr;
    CUnitEdit* m_pageWidth = nullptr;
    CUnitEdit* m_pageHeight = nullptr;
    CUnitEdit* m_leftMargin = nullptr;
    CUnitEdit* m_topMargin = nullptr;
    CUnitEdit* m_across = nullptr;
    CUnitEdit* m_down = nullptr;
    CUnitEdit* m_horzGap = nullptr;
    CUnitEdit* m_vertGap = nullptr;
    QCheckBox* m_background = nullptr;
    QPushButton* m_select = nullptr;
    QComboBox* m_orientation = nullptr;
    QList<QLabel*> m_units;
    QWidget* m_preview = nullptr;
};

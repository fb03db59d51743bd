#pragma once

#include "model/log_font.h"

#include <QDialog>

class CFaceList;
class CPriceSample;
class CPriceSampleArea;
class QComboBox;
class QLabel;
class QPushButton;
class QToolButton;

// "Price Font - Advanced": a face and style for each part of a price, chosen
// one part at a time on a preview copy of the price and applied to it part by
// part. The caller owns the sample and takes its part fonts on OK.
class CPriceFontDlg : public QDialog
{
    Q_OBJECT
public:
    CPriceFontDlg(QWidget* parent, CPriceSample* sample);
    ~CPriceFontDlg() override;

    // Makes part k (clamped to 0..4) the one edited; parts the format leaves
    // empty are passed over in the direction of travel.
    void SelectPart(int k);
    // The current part takes the face and style of the controls.
    void OnApply();
    // Applies a face or style chosen since the last Apply, then closes.
    void accept() override;

    int CurrentPart() const { return m_part; }
    CFaceList* FaceList() const { return m_faces; }
    QComboBox* StyleCombo() const { return m_style; }
    QLabel* Caption() const { return m_caption; }
    QPushButton* ApplyButton() const { return m_apply; }
    // First, previous, next and last part.
    QToolButton* PartButton(int index) const { return m_buttons[index]; }
    CPriceSampleArea* SampleArea() const { return m_area; }

private:
    void OnFaceChanged();
    void fillControls();

    CPriceSample* m_sample;
    QComboBox* m_style;
    CFaceList* m_faces;
    int m_lastFace = -1;
    QToolButton* m_buttons[4] = {};
    int m_part = -1;
    CLogFont m_font;
    QLabel* m_caption;
    QPushButton* m_apply;
    CPriceSampleArea* m_area;
};

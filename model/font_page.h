#pragma once

#include "model/element_rows.h"

#include <QPoint>
#include <QWidget>

class CDataSourcePanel;
class CLogFont;
class CFaceList;
class CUnitEdit;
class QComboBox;
class QGridLayout;
class QLabel;
class QVBoxLayout;

// The first page of the forms whose element is text in a font: the element
// rows with an angle, and a "Font" group of face list, point size and style
// with a note on the face. The page adds its own rows and its data-source
// panel and applies every change; the face list never stays without a face.
class CFontPage : public QWidget, public CElementRows
{
    Q_OBJECT

public:
    // In display units.
    double X = 0, Y = 0;
    int Angle = 0;
    // The face list's row last selected.
    int LastFace = -1;
    // True until the page has been filled from its element.
    bool Loading = true;

    // The controls, for the tests.
    CUnitEdit* AngleEdit() const { return m_angle; }
    CFaceList* FaceList() const { return m_faces; }
    QComboBox* SizeCombo() const { return m_size; }
    QComboBox* StyleCombo() const { return m_style; }
    QLabel* FaceNote() const { return m_note; }
    CDataSourcePanel* SourcePanel() const { return m_panel; }

protected:
    explicit CFontPage(QWidget* parent);
    ~CFontPage() override;

    // The element rows and the "Font" group in form; the page's own font
    // rows go right of the face list at rows 2 and 3 of the grid returned,
    // then the face note (form_parts::AddFaceNote) below them.
    QGridLayout* AddFontPageRows(QVBoxLayout* form);
    // X, Y and Angle, the face list and the point size connected to the
    // handlers below.
    void ConnectFontPageRows();
    // X, Y and Angle from an origin in tenths of a millimetre and an angle,
    // and shown in their edits.
    void ShowPosition(QPoint origin, int angle);
    // The face newly selected in the list taken into font (the size list
    // follows) and its note shown; false while the list shows no new face.
    bool TakeNewFace(CLogFont& font);

    virtual void onPrintOption() = 0;
    virtual void onChangePosition() = 0;
    virtual void onFaceChanged() = 0;
    virtual void onPointSize(const QString& text) = 0;

    bool eventFilter(QObject* watched, QEvent* event) override;

    CUnitEdit* m_angle = nullptr;
    CFaceList* m_faces = nullptr;
    QComboBox* m_size = nullptr;
    QComboBox* m_style = nullptr;
    QLabel* m_note = nullptr;
    CDataSourcePanel* m_panel = nullptr;
    // Set while the page writes its own controls.
    int m_filling = 0;

private:
    void onFaceClick();
};

#pragma once

#include "model/log_font.h"

#include <QWidget>

#include <optional>

class CDataSourcePanel;
class CFaceList;
class CPriceField;
class CUnitEdit;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

// The "Text" page of the price property form: the element's name, print
// option, origin and angle, fonts, sample amounts and data source. Every
// change goes into the element at once and the element is redrawn.
class CPriceTab1 : public QWidget
{
    Q_OBJECT

public:
    explicit CPriceTab1(QWidget* parent = nullptr);
    ~CPriceTab1() override;

    // Fills the page from the element; called once after the page is built.
    void SetElement(CPriceField* element);
    // Enables, shows and labels the source controls for a data-source code;
    // the point size is open only while the price is not copy-fitted.
    void ShowSourceControls(int type);
    // The element was moved or turned: origin, angle and point size again.
    void UpdateGeometry();
    // The font controls applied to the element: with Single Typeface every
    // part takes the page's face, style and size; the primary amount always
    // takes the size shown.
    void OnFontChanged();
    // The per-part font dialog over a copy of the element; OK gives every
    // part its face and style there, at the element's angle.
    void OnAdvanced();

    CPriceField* Element = nullptr;
    // In display units.
    double X = 0, Y = 0;
    int Angle = 0;
    // The face, style and size the controls show.
    CLogFont PageFont;
    // The face list's row last selected.
    int LastFace = -1;
    // True until SetElement has filled the page.
    bool Loading = true;

    // The controls, for the view and the tests.
    QLineEdit* NameEdit() const { return m_name; }
    QRadioButton* StandardRadio() const { return m_standard; }
    QRadioButton* NativeRadio() const { return m_native; }
    QRadioButton* DoNotPrintRadio() const { return m_doNotPrint; }
    CUnitEdit* XEdit() const { return m_x; }
    CUnitEdit* YEdit() const { return m_y; }
    CUnitEdit* AngleEdit() const { return m_angle; }
    QLabel* XUnit() const { return m_xUnit; }
    QLabel* YUnit() const { return m_yUnit; }
    CFaceList* FaceList() const { return m_faces; }
    QComboBox* SizeCombo() const { return m_size; }
    QComboBox* StyleCombo() const { return m_style; }
    QLabel* FaceNote() const { return m_note; }
    QCheckBox* SingleTypefaceCheck() const { return m_single; }
    QPushButton* AdvancedButton() const { return m_advanced; }
    QLineEdit* PrimaryEdit() const { return m_primary; }
    QLineEdit* SecondaryEdit() const { return m_secondary; }
    CDataSourcePanel* SourcePanel() const { return m_panel; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void onChangeName(const QString& text);
    void onPrintOption();
    void onChangePosition();
    void onFaceChanged();
    void onFaceClick();
    void onPointSize(const QString& text);
    void onSingleTypeface();
    void onAmounts();
    void showNote(int item);
    // The size the point-size box holds when it is a size other than the
    // primary amount's as shown.
    std::optional<double> typedSize() const;

    QLineEdit* m_name = nullptr;
    QRadioButton* m_standard = nullptr;
    QRadioButton* m_native = nullptr;
    QRadioButton* m_doNotPrint = nullptr;
    CUnitEdit* m_x = nullptr;
    CUnitEdit* m_y = nullptr;
    CUnitEdit* m_angle = nullptr;
    QLabel* m_xUnit = nullptr;
    QLabel* m_yUnit = nullptr;
    CFaceList* m_faces = nullptr;
    QComboBox* m_size = nullptr;
    QComboBox* m_style = nullptr;
    QLabel* m_note = nullptr;
    QCheckBox* m_single = nullptr;
    QPushButton* m_advanced = nullptr;
    QLineEdit* m_primary = nullptr;
    QLineEdit* m_secondary = nullptr;
    CDataSourcePanel* m_panel = nullptr;
    // Set while the page writes its own controls.
    int m_filling = 0;
};

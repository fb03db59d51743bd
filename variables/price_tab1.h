#pragma once

#include "model/font_page.h"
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
class CPriceTab1 : public CFontPage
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
    // The face, style and size the controls show.
    CLogFont PageFont;
    // The controls, for the view and the tests.
    QCheckBox* SingleTypefaceCheck() const { return m_single; }
    QPushButton* AdvancedButton() const { return m_advanced; }
    QLineEdit* PrimaryEdit() const { return m_primary; }
    QLineEdit* SecondaryEdit() const { return m_secondary; }

private:
    void onChangeName(const QString& text);
    void onPrintOption() override;
    void onChangePosition() override;
    void onFaceChanged() override;
    void onPointSize(const QString& text) override;
    void onSingleTypeface();
    void onAmounts();
    // The size the point-size box holds when it is a size other than the
    // primary amount's as shown.
    std::optional<double> typedSize() const;

    QCheckBox* m_single = nullptr;
    QPushButton* m_advanced = nullptr;
    QLineEdit* m_primary = nullptr;
    QLineEdit* m_secondary = nullptr;
};

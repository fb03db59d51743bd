#pragma once

#include "model/data_rule_controls.h"
#include "model/text_colours.h"

#include <QString>
#include <QWidget>

class CText;
class CUnitEdit;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

// The "Formatting" page of the text property form: colours, the frame and
// its size constraints (copy-fit, justification, line spacing, line limit,
// point-size limits), the numeric format and the data rules of variable
// data. Every change goes into the element at once and the element is
// refreshed where its look changes. The page shows what it loads: it never
// changes the element unless the user changes a control.
class CTextTab2 : public QWidget, public CDataRuleControls, public CTextColours
{
    Q_OBJECT

public:
    explicit CTextTab2(QWidget* parent = nullptr);
    ~CTextTab2() override;

    // Fills the page from the element; called once after the page is built.
    void LoadElement(CText* element);
    // The tab was entered (flag nonzero): line limit, point sizes, rules and
    // numeric format are brought up to date.
    void RefreshPage(int flag);
    // The element was moved or resized: the frame size again.
    void UpdateGeometry();
    // Enables, shows and labels the controls for a data-source code and the
    // page's values. With a Fixed source the rules and the numeric format
    // show as off; the element keeps its own.
    void UpdateRuleControls(int source);

    // The spacing amount after the spacing mode changed from oldMode to
    // newMode, for a base-font line pitch in tenths of a millimetre: percent
    // to lines per inch and back; Normal is 100 %. Always within 1..999.
    static int ConvertSpacing(int oldMode, int newMode, int amount, int pitch);

    CText* Element = nullptr;
    COLORREF TextColour = 0;
    COLORREF BackgroundColour = 0;
    bool ColouredBackground = false;
    bool CopyFit = false;
    // In display units.
    double FrameHeight = 0, FrameWidth = 0;
    int Horizontal = 0, Vertical = 0;
    int SpacingMode = 0;
    int SpacingAmount = 100;
    bool PreserveLineBreaks = true;
    bool RestrictLines = false;
    int Lines = 1;
    int Filter = 0;
    QString Allow;
    QString Prefix, Suffix;
    int Coercion = 0;
    int Length = 0;
    int At = 0;
    int Truncate = 0, Pad = 0;
    QString Using;
    bool SpellCheck = false;
    int Format = 0;
    int DecimalPlaces = 0;
    QString PrimarySymbol, SecondarySymbol;
    bool UseSecondary = false;
    // True until LoadElement has filled the page.
    bool Loading = true;

    // The controls, for the tests.
    QCheckBox* CopyFitCheck() const { return m_copyFit; }
    CUnitEdit* FrameHeightEdit() const { return m_frameHeight; }
    CUnitEdit* FrameWidthEdit() const { return m_frameWidth; }
    QLabel* FrameHeightUnit() const { return m_frameHeightUnit; }
    QComboBox* HorzCombo() const { return m_horz; }
    QComboBox* VertCombo() const { return m_vert; }
    QComboBox* SpacingCombo() const { return m_spacing; }
    QSpinBox* SpacingAmountSpin() const { return m_amount; }
    QLabel* SpacingUnit() const { return m_amountUnit; }
    QCheckBox* PreserveCheck() const { return m_preserve; }
    QCheckBox* RestrictCheck() const { return m_restrict; }
    QSpinBox* LinesSpin() const { return m_lines; }
    QComboBox* MinSizeCombo() const { return m_minSize; }
    QComboBox* MaxSizeCombo() const { return m_maxSize; }
    QCheckBox* SpellCheckBox() const { return m_spellCheck; }
    QComboBox* FormatCombo() const { return m_format; }
    QSpinBox* DecimalPlacesSpin() const { return m_places; }
    QLineEdit* PrimarySymbolEdit() const { return m_primary; }
    QLineEdit* SecondarySymbolEdit() const { return m_secondary; }
    QCheckBox* UseSecondaryCheck() const { return m_useSecondary; }
    QPushButton* ManageAllergensButton() const { return m_allergens; }

private:
    // The members from the controls (save) or into them. Saving fails, after
    // the range message, when a frame size is out of range.
    bool UpdateData(bool save);
    void OnTextColour();
    void OnBackgroundColour();
    void OnColouredBackground();
    void OnConstraints();
    void OnSpacingMode();
    void OnPointSize(bool maximum, const QString& text);
    void OnNumericFormat();
    void OnNumericDetails();
    void OnFilter();
    void OnAllowList();
    void OnCoercion();
    void OnChangeAffix();
    void OnLengthConstraint();
    void OnChangeLengthAt();
    void OnTruncate();
    void OnPad();
    void OnChangePadChar();
    void OnSpellCheck();
    void OnManageAllergens();
    // Restrict lines and lines from the element (step shared by loading and
    // entering the tab), then both point-size texts.
    void loadLineLimit();
    void loadPointSizes();
    void loadRules();
    // The frame size from the element in display units.
    void loadFrame();
    // The border box's fill follows the element's background.
    void fillBorder();
    void showBackground();

    QCheckBox* m_copyFit = nullptr;
    CUnitEdit* m_frameHeight = nullptr;
    CUnitEdit* m_frameWidth = nullptr;
    QLabel* m_frameHeightUnit = nullptr;
    QLabel* m_frameWidthUnit = nullptr;
    QComboBox* m_horz = nullptr;
    QComboBox* m_vert = nullptr;
    QComboBox* m_spacing = nullptr;
    QSpinBox* m_amount = nullptr;
    QLabel* m_amountUnit = nullptr;
    QCheckBox* m_preserve = nullptr;
    QCheckBox* m_restrict = nullptr;
    QSpinBox* m_lines = nullptr;
    QComboBox* m_minSize = nullptr;
    QComboBox* m_maxSize = nullptr;
    QCheckBox* m_spellCheck = nullptr;
    QComboBox* m_format = nullptr;
    QSpinBox* m_places = nullptr;
    QLineEdit* m_primary = nullptr;
    QLineEdit* m_secondary = nullptr;
    QCheckBox* m_useSecondary = nullptr;
    QPushButton* m_allergens = nullptr;
    // Set while the page writes its own controls.
    int m_filling = 0;
    // Set while the page only shows the element (loading, entering the
    // tab): the element is not written then.
    int m_showing = 0;
};

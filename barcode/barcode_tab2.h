#pragma once

#include "model/data_rule_controls.h"
#include "model/log_font.h"

#include <QWidget>

class CBarcode;
class CFaceList;
class CUnitEdit;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The "Formatting" page of the barcode property form: the style (with new
// and edited custom styles), check-digit generation, symbol height, the data
// rules and the human-readable text (shown, with check digits, font, size,
// style, justification and position). What a control may offer follows the
// symbology's row. Every change goes into the element at once.
class CBarcodeTab2 : public QWidget, public CDataRuleControls
{
    Q_OBJECT

public:
    explicit CBarcodeTab2(QWidget* parent = nullptr);
    ~CBarcodeTab2() override;

    // Fills the page from the element; called once after the page is built.
    void LoadElement(CBarcode* element);
    // Enables, shows and labels the controls for the element as it stands.
    void SetControlStates();
    // The element was resized: the symbol height again.
    void UpdateGeometry();

    CBarcode* Element = nullptr;
    // The font the font controls edit; every text run takes it.
    CLogFont WorkingFont;
    // The face list's row last selected.
    int LastFace = -1;

    // The page's groups, for forms that show only some of them: style,
    // check digit and height; the data rules; the human-readable text.
    QGroupBox* SymbolGroup() const { return m_symbolGroup; }
    QGroupBox* RulesGroup() const { return m_rulesGroup; }
    QGroupBox* HumanGroup() const { return m_humanGroup; }

    // The controls, for the tests.
    QComboBox* StyleCombo() const { return m_style; }
    QLabel* StyleDescription() const { return m_description; }
    QPushButton* NewStyleButton() const { return m_newStyle; }
    QPushButton* EditStyleButton() const { return m_editStyle; }
    QCheckBox* CalculateCheck() const { return m_calculate; }
    CUnitEdit* HeightEdit() const { return m_height; }
    QLabel* HeightUnit() const { return m_heightUnit; }
    QCheckBox* ShowHumanReadable() const { return m_showHuman; }
    QCheckBox* IncludeCheck() const { return m_includeCheck; }
    CFaceList* FaceList() const { return m_faces; }
    QComboBox* SizeCombo() const { return m_size; }
    QComboBox* FontStyleCombo() const { return m_fontStyle; }
    QComboBox* HorzCombo() const { return m_horz; }
    QComboBox* VertCombo() const { return m_vert; }
    QLabel* FontNote() const { return m_note; }

private:
    void onStyleChosen(int index);
    void onNewStyle();
    void onEditStyle();
    void onCalculate();
    void onHeight(double value);
    // The edit was left holding a height below the least.
    void onHeightDone();
    // The least symbol height: 0.1 mm or 0.01 inches.
    static double MinimumHeight();
    void onFilter(int index);
    void onCoercion(int index);
    void onLength(int index);
    void onTruncate(int index);
    void onPad(int index);
    void onRuleText(QLineEdit* edit);
    void onShowHumanReadable();
    // The text boxes, the font controls and the text placement into the
    // element.
    void onTextFormat();
    void onFaceChanged();
    void onPointSize(const QString& text);

    QGroupBox* m_symbolGroup = nullptr;
    QGroupBox* m_rulesGroup = nullptr;
    QGroupBox* m_humanGroup = nullptr;
    QComboBox* m_style = nullptr;
    QLabel* m_description = nullptr;
    QPushButton* m_newStyle = nullptr;
    QPushButton* m_editStyle = nullptr;
    QCheckBox* m_calculate = nullptr;
    CUnitEdit* m_height = nullptr;
    QLabel* m_heightUnit = nullptr;
    QCheckBox* m_showHuman = nullptr;
    QCheckBox* m_includeCheck = nullptr;
    CFaceList* m_faces = nullptr;
    QComboBox* m_size = nullptr;
    QComboBox* m_fontStyle = nullptr;
    QComboBox* m_horz = nullptr;
    QComboBox* m_vert = nullptr;
    QLabel* m_note = nullptr;
    // Set until the page has been filled, and while the page writes its own
    // controls.
    bool m_initialising = true;
    int m_filling = 0;
};

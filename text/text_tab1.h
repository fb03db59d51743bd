#pragma once

#include "model/log_font.h"
#include "platform/component/component_host.h"

#include <QWidget>

#include <memory>
#include <optional>

class CDataSourcePanel;
class CFaceList;
class CText;
class CTextSample;
class CUnitEdit;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

// The "Text" page of the text property form: the element's name, print
// option, origin and angle, base font (with a live sample), its sample text
// as markup, and its data source. Every change goes into the element at once
// and the element is refreshed where its look changes.
class CTextTab1 : public QWidget
{
    Q_OBJECT

public:
    explicit CTextTab1(QWidget* parent = nullptr);
    ~CTextTab1() override;

    // Fills the page from the element; called once after the page is built.
    void LoadElement(CText* element);
    // The tab was entered (flag nonzero): the copy-fit size and the source
    // controls are brought up to date.
    void RefreshPage(int flag);
    // The element was moved, resized or turned: origin, angle and size again.
    void UpdateGeometry();

    // Where the "Rich Text Editor..." button's dialog creates its control:
    // the program's plugin folder and the user's registration store, unless
    // another host was set (nullopt restores the program's). The button is
    // available only when that host can create the control.
    static void SetEditorHost(std::optional<platform::ComponentHost> host);
    static platform::ComponentHost EditorHost();

    CText* Element = nullptr;
    double X = 0, Y = 0;
    int Angle = 0;
    // The element's base font at angle 0, as the sample shows it.
    CLogFont SampleFont;
    // The face list's row last selected.
    int LastFace = -1;
    // True until LoadElement has filled the page.
    bool Loading = true;

    // The controls, for the tests.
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
    QCheckBox* UnderlineCheck() const { return m_underline; }
    QCheckBox* StrikeOutCheck() const { return m_strikeOut; }
    QWidget* SampleArea() const { return m_sampleArea; }
    QLabel* FaceNote() const { return m_note; }
    QPlainTextEdit* TextEdit() const { return m_text; }
    QPushButton* RichTextButton() const { return m_richText; }
    QPushButton* EditTextButton() const { return m_editText; }
    CDataSourcePanel* SourcePanel() const { return m_panel; }
    CTextSample* Sample() const { return m_sample.get(); }

    // The typed text of the Text box applied to the element: its sample,
    // and a line limit raised to the lines typed.
    void OnChangeText();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void onChangeName(const QString& text);
    void onPrintOption();
    void onChangePosition();
    void onFaceChanged();
    void onFaceClick();
    void onPointSize(const QString& text);
    void onFontStyle(QWidget* control);
    void onEditText();
    void onRichTextEditor();
    // The print radios by the face and the element's print flag.
    void showPrintOptions();
    // The source or its rules changed on the panel.
    void onSourceChanged();
    // The size combo is for free texts only: copy-fit finds the size.
    void enableSizeCombo();
    void setText(const QString& text);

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
    QCheckBox* m_underline = nullptr;
    QCheckBox* m_strikeOut = nullptr;
    QWidget* m_sampleArea = nullptr;
    QLabel* m_note = nullptr;
    QPlainTextEdit* m_text = nullptr;
    QPushButton* m_richText = nullptr;
    QPushButton* m_editText = nullptr;
    CDataSourcePanel* m_panel = nullptr;
    std::unique_ptr<CTextSample> m_sample;
    // Set while the page writes its own controls.
    int m_filling = 0;
    // The data-source code the page last saw.
    int m_lastSource = 0;
};

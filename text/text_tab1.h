#pragma once

#include "model/font_page.h"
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
class CTextTab1 : public CFontPage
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
    // The element's base font at angle 0, as the sample shows it.
    CLogFont SampleFont;
    // The controls, for the tests.
    QCheckBox* UnderlineCheck() const { return m_underline; }
    QCheckBox* StrikeOutCheck() const { return m_strikeOut; }
    QWidget* SampleArea() const { return m_sampleArea; }
    QPlainTextEdit* TextEdit() const { return m_text; }
    QPushButton* RichTextButton() const { return m_richText; }
    QPushButton* EditTextButton() const { return m_editText; }
    CTextSample* Sample() const { return m_sample.get(); }

    // The typed text of the Text box applied to the element: its sample,
    // and a line limit raised to the lines typed.
    void OnChangeText();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void onChangeName(const QString& text);
    void onPrintOption() override;
    void onChangePosition() override;
    void onFaceChanged() override;
    void onPointSize(const QString& text) override;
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

    QCheckBox* m_underline = nullptr;
    QCheckBox* m_strikeOut = nullptr;
    QWidget* m_sampleArea = nullptr;
    QPlainTextEdit* m_text = nullptr;
    QPushButton* m_richText = nullptr;
    QPushButton* m_editText = nullptr;
    std::unique_ptr<CTextSample> m_sample;
    // The data-source code the page last saw.
    int m_lastSource = 0;
};

#pragma once

#include "model/colour_swatch.h"
#include "model/log_font.h"
#include "text/bullet_array.h"

#include <QWidget>

class CFaceList;
class CText;
class CUnitEdit;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QToolButton;

// The "Effects" page of the text property form: an optional border box
// around the text (unrotated text only) and optional bullets or list numbers
// in front of its lines. The page keeps its own working bullets and gives
// the element copies of them, so that None and then Bullet again brings the
// last values back.
class CTextTab3 : public QWidget
{
    Q_OBJECT

public:
    explicit CTextTab3(QWidget* parent = nullptr);
    ~CTextTab3() override;

    // Fills the page from the element; called once after the page is built.
    void LoadElement(CText* element);
    // The tab was entered (flag nonzero): the page shows the element's
    // border as it stands.
    void RefreshPage(int flag);
    // The border box ticked as the element holds it: a turn removes the
    // border behind the page.
    void ShowStoredBorder();
    // Enables and shows the controls for the element's angle, the border and
    // the bullet type.
    void UpdateEffectControls();
    // Steps of the Start and symbol spins: +1 up, -1 down.
    void OnStartSpin(int delta);
    void OnSymbolSpin(int delta);

    enum BulletType
    {
        BulletNone = 0,
        BulletBullet = 1,
        BulletList = 2
    };

    CText* Element = nullptr;
    bool Border = false;
    // Thickness and margins in display units.
    double Thickness = 1.0;
    int Corners = 0;
    double HorzMargin = 0, VertMargin = 0;
    COLORREF BorderColour = 0;
    int BulletKind = BulletNone;
    int Numbering = 0;
    QString Prefix, Suffix;
    double TextOffset = 0;
    int RelativeSize = 100;
    COLORREF BulletColour = 0;
    CBulletArray WorkingBullets;
    quint8 BulletSymbol = 34;
    int StartValue = 1;
    CLogFont BulletFont;
    int LastFace = -1;
    // True until LoadElement has filled the page.
    bool Loading = true;

    // The controls, for the tests.
    CColourSwatch& BorderSwatch() { return m_borderSwatch; }
    CColourSwatch& BulletSwatch() { return m_bulletSwatch; }
    QCheckBox* BorderCheck() const { return m_border; }
    CUnitEdit* ThicknessEdit() const { return m_thickness; }
    QComboBox* CornersCombo() const { return m_corners; }
    CUnitEdit* HorzMarginEdit() const { return m_horzMargin; }
    CUnitEdit* VertMarginEdit() const { return m_vertMargin; }
    QPushButton* BorderColourSelect() const { return m_borderSelect; }
    QLabel* RotatedNote() const { return m_note; }
    QRadioButton* NoneRadio() const { return m_none; }
    QRadioButton* BulletRadio() const { return m_bullet; }
    QRadioButton* ListRadio() const { return m_list; }
    QComboBox* NumberingCombo() const { return m_numbering; }
    QLineEdit* PrefixEdit() const { return m_prefix; }
    QLineEdit* SuffixEdit() const { return m_suffix; }
    QLineEdit* StartText() const { return m_start; }
    QWidget* StartSpin() const { return m_startSpin; }
    QLabel* SymbolPreview() const { return m_symbol; }
    QWidget* SymbolSpin() const { return m_symbolSpin; }
    CFaceList* FaceList() const { return m_faces; }
    CUnitEdit* TextOffsetEdit() const { return m_offset; }
    QSpinBox* RelativeSizeSpin() const { return m_size; }
    QPushButton* BulletColourSelect() const { return m_bulletSelect; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The members from the controls (save) or into them; saving fails,
    // after the range message, for a length out of range.
    bool UpdateData(bool save);
    void OnBorder();
    void OnBorderColour();
    void OnBullets();
    void OnBulletColour();
    void OnNumbering();
    void OnTypefaceChanged();
    void OnTypefaceClick();
    // The preview shows the bullet font's face at the preview's height.
    void updateSymbolFont();
    void showStartValue();
    void showSymbol();

    CColourSwatch m_borderSwatch;
    CColourSwatch m_bulletSwatch;
    QCheckBox* m_border = nullptr;
    CUnitEdit* m_thickness = nullptr;
    QComboBox* m_corners = nullptr;
    CUnitEdit* m_horzMargin = nullptr;
    CUnitEdit* m_vertMargin = nullptr;
    QWidget* m_borderSwatchWnd = nullptr;
    QPushButton* m_borderSelect = nullptr;
    QLabel* m_note = nullptr;
    QList<QLabel*> m_unitLabels;
    QRadioButton* m_none = nullptr;
    QRadioButton* m_bullet = nullptr;
    QRadioButton* m_list = nullptr;
    QComboBox* m_numbering = nullptr;
    QLineEdit* m_prefix = nullptr;
    QLineEdit* m_suffix = nullptr;
    QLineEdit* m_start = nullptr;
    QWidget* m_startSpin = nullptr;
    QLabel* m_symbol = nullptr;
    QWidget* m_symbolSpin = nullptr;
    CFaceList* m_faces = nullptr;
    CUnitEdit* m_offset = nullptr;
    QSpinBox* m_size = nullptr;
    QWidget* m_bulletSwatchWnd = nullptr;
    QPushButton* m_bulletSelect = nullptr;
    // Set while the page writes its own controls.
    int m_filling = 0;
};

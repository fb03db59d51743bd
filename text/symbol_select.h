#pragma once

#include "model/log_font.h"

#include <QDialog>

class CFaceList;
class QComboBox;
class QLabel;

// The codes a symbol's character list offers: "!" to "|".
namespace symbol_characters {
constexpr int kFirst = 33;
constexpr int kLast = 124;
constexpr int kCount = kLast - kFirst + 1;

// Empties the list and fills it with one item per code, in code order, shown
// in font (its height taken as pixels) as a label draws it; nothing is
// selected.
void Fill(QComboBox* list, const LOGFONT& font);
// The code character of an item of the list.
QChar Character(int index);
// The ASCII and Decimal texts of the code.
void Show(int code, QLabel* ascii, QLabel* decimal);
} // namespace symbol_characters

// "Select Symbol": a typeface and one of its characters for a new symbol.
// The font starts as the symbol preferences' font at height 47.
class CSymbolSelect : public QDialog
{
    Q_OBJECT

public:
    static constexpr int kTemplateId = 319;
    explicit CSymbolSelect(QWidget* parent = nullptr);
    ~CSymbolSelect() override;

    // Runs the dialog; on OK the chosen character and font, true.
    static bool Run(QWidget* parent, QString& character, LOGFONT& font);

    void OnInitDialog();
    void OnCharacter();
    void OnFaceChanged();
    // A click that leaves no face selected selects the last one again.
    void OnFaceClick();
    void accept() override;

    QChar Character;
    CLogFont Font;

    CFaceList* FaceList() const { return m_faces; }
    QComboBox* CharacterList() const { return m_characters; }
    QLabel* AsciiText() const { return m_ascii; }
    QLabel* DecimalText() const { return m_decimal; }

private:
    CFaceList* m_faces = nullptr;
    QComboBox* m_characters = nullptr;
    QLabel* m_ascii = nullptr;
    QLabel* m_decimal = nullptr;
    int m_lastFace = -1;
    bool m_loading = true;
};

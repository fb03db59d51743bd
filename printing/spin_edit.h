#pragma once

#include <QWidget>

class QLineEdit;
class QToolButton;

// A number edit with its up and down buttons, as the print dialog and the
// print panel have them: the edit takes any text, the buttons step the number
// within their range, and the dialog checks the number itself when it is used.
class CSpinEdit : public QWidget
{
    Q_OBJECT

public:
    explicit CSpinEdit(QWidget* parent = nullptr);

    // The range of the buttons.
    void SetRange(int lower, int upper);
    int Lower() const { return m_lower; }
    int Upper() const { return m_upper; }

    QString text() const;
    void setText(const QString& text);
    // The number typed; ok is false when the text is no integer.
    int Value(bool* ok = nullptr) const;
    void SetValue(int value);
    // One step up (+1) or down (-1), clamped to the range.
    void Step(int direction);
    QLineEdit* Edit() const { return m_edit; }
    bool EditHasFocus() const;

signals:
    // Every change of the text, the program's own included.
    void textChanged(const QString& text);
    // A change the user typed.
    void textEdited(const QString& text);

private:
    QLineEdit* m_edit;
    QToolButton* m_up;
    QToolButton* m_down;
    int m_lower = 0;
    int m_upper = 100;
};

#pragma once

#include "platform/colorref.h"

#include <QObject>
#include <QPointer>

class QColor;
class QWidget;

// Shows a colour in a control of a form and edits it with the colour dialog.
// The form owns the colour; the swatch paints it into the control whenever
// the control paints, and reports clicks on the control.
class CColourSwatch : public QObject
{
    Q_OBJECT

public:
    CColourSwatch();
    ~CColourSwatch() override;

    // The control painted with the colour, the form that owns the swatch
    // (parent of the colour dialog, repainted after a change) and the colour.
    void Attach(QWidget* swatch, QWidget* owner, COLORREF* colour);
    // Fills the window (none: the attached control) with the colour; called
    // while that window paints.
    void Paint(QWidget* window = nullptr);
    // Runs the colour dialog on the current colour; true when it ended with
    // OK and the new colour was stored.
    bool ChooseColour();

    QWidget* SwatchWnd() const { return m_swatch; }
    QWidget* OwnerWnd() const { return m_owner; }
    COLORREF* Colour() const { return m_colour; }

    static QColor ToQColor(COLORREF c);
    static COLORREF FromQColor(const QColor& c);

signals:
    // The attached control was clicked.
    void clicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> m_swatch;
    QPointer<QWidget> m_owner;
    COLORREF* m_colour = nullptr;
};

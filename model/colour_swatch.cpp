/*
 * Paints a colour into a control it does not subclass, by filtering that control's events, and
 * lets the user change the colour in a dialog. Attach ties together the control, the owning form
 * and a pointer to the form's colour; painting and ChooseColour both work through that pointer, so
 * the colour must outlive its use here.
 */
#include "model/colour_swatch.h"

#include <QColorDialog>
#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWidget>

CColourSwatch::CColourSwatch() = default;

CColourSwatch::~CColourSwatch()
{
    if (m_swatch)
        m_swatch->removeEventFilter(this);
}

QColor CColourSwatch::ToQColor(COLORREF c)
{
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

COLORREF CColourSwatch::FromQColor(const QColor& c)
{
    return RGB(c.red(), c.green(), c.blue());
}

void CColourSwatch::Attach(QWidget* swatch, QWidget* owner, COLORREF* colour)
{
    // Taking the filter off the former control first keeps that control from being painted by this
    // swatch after a move.
    if (m_swatch)
        m_swatch->removeEventFilter(this);
    m_swatch = swatch;
    m_owner = owner;
    m_colour = colour;
    if (m_swatch) {
        m_swatch->installEventFilter(this);
        m_swatch->update();
    }
}

void CColourSwatch::Paint(QWidget* window)
{
    if (!window)
        window = m_swatch;
    if (!window || !m_colour)
        return;
    const QColor colour = ToQColor(*m_colour);
    QPainter dc(window);
    dc.setPen(QPen(colour, 1));
    dc.setBrush(colour);
    // A one-pixel pen draws on the right and bottom edge of the rectangle, so it is made one pixel
    // smaller to stay inside the control.
    dc.drawRect(window->rect().adjusted(0, 0, -1, -1));
}

bool CColourSwatch::ChooseColour()
{
    if (!m_owner || !m_colour)
        return false;
    QColorDialog dialog(ToQColor(*m_colour), m_owner);
    dialog.setObjectName(QStringLiteral("colourDialog"));
    if (dialog.exec() != QDialog::Accepted || !dialog.selectedColor().isValid())
        return false;
    *m_colour = FromQColor(dialog.selectedColor());
    m_owner->update();
    if (m_swatch)
        m_swatch->update();
    return true;
}

bool CColourSwatch::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_swatch) {
        if (event->type() == QEvent::Paint) {
            Paint();
            // Returning true ends the event here; otherwise the control would paint itself over
            // the colour.
            return true;
        }
        // A press that is dragged off the control and released outside does not count as a click.
        if (event->type() == QEvent::MouseButtonRelease &&
            static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton &&
            m_swatch->rect().contains(static_cast<QMouseEvent*>(event)->position().toPoint())) {
            emit clicked();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

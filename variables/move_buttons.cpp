/*
 * Draws the arrow icons of the move buttons in code, on a transparent 16 by 16 pixmap, so no image
 * resource is loaded.
 */
#include "variables/move_buttons.h"

#include <QPainter>
#include <QPixmap>
#include <QPolygonF>

QIcon MoveButtonIcon(int move)
{
    QPixmap picture(16, 16);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 128));
    // Any value other than moveTop and moveUp gets the downward arrow.
    const bool up = move == moveTop || move == moveUp;
    QPolygonF arrow;
    if (up)
        arrow << QPointF(8, 4) << QPointF(14, 11) << QPointF(2, 11);
    else
        arrow << QPointF(8, 12) << QPointF(14, 5) << QPointF(2, 5);
    p.drawPolygon(arrow);
    if (move == moveTop)
        p.drawRect(2, 1, 12, 2);
    else if (move == moveBottom)
        p.drawRect(2, 13, 12, 2);
    return QIcon(picture);
}

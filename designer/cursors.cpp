#include "designer/cursors.h"

#include <QPainter>
#include <QPixmap>

QCursor MagnifierCursor()
{
    // Drawn once: black outline on a white halo so it shows on any colour.
    static const QCursor cursor = [] {
        QPixmap pixmap(32, 32);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing, true);
        const QPointF centre(12.5, 12.5);
        const double radius = 8.0;
        // Handle from the rim to the lower right.
        p.setPen(QPen(Qt::white, 6, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(18.5, 18.5), QPointF(28.5, 28.5));
        p.setPen(QPen(Qt::black, 4, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(18.5, 18.5), QPointF(28.5, 28.5));
        // The lens: a white glass in a black rim.
        p.setPen(QPen(Qt::white, 4));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(centre, radius, radius);
        p.setPen(QPen(Qt::black, 2));
        p.setBrush(QColor(255, 255, 255, 200));
        p.drawEllipse(centre, radius, radius);
        p.end();
        return QCursor(pixmap, 12, 12);
    }();
    return cursor;
}

QCursor HandleCursor(int handle)
{
    switch (handle) {
    case 0:
    case 4:
        return QCursor(Qt::SizeFDiagCursor);
    case 1:
    case 5:
        return QCursor(Qt::SizeVerCursor);
    case 2:
    case 6:
        return QCursor(Qt::SizeBDiagCursor);
    case 3:
    case 7:
        return QCursor(Qt::SizeHorCursor);
    default:
        return QCursor(Qt::ArrowCursor);
    }
}

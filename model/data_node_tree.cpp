/*
 * Paints the small pictures that stand for the kinds of data nodes, with vector drawing and no
 * image files. DataNodeKindPixmap prepares a transparent pixmap, scales the painter so that 16
 * units span its side, and hands the kind to drawElement, drawVariable or drawUnknown by range.
 * The drawing routines work in those grid units and set the pen and brush they need on the painter
 * they are given. DataNodeKindIcon collects two renderings of the same picture in one icon.
 */
#include "model/data_node_tree.h"

#include "model/data_node.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <numbers>

namespace {

// Elements are drawn in blue, variables in green, on a 16 x 16 grid.
const QColor elementInk(40, 70, 150);
const QColor variableInk(30, 120, 60);
// The pixmap's ground is transparent, so closed shapes need a fill of their own to stay readable
// on a coloured or selected row.
const QColor fill(255, 255, 255);

// The outline pen of a picture in ink, over a white fill.
void startPicture(QPainter& p, const QColor& ink)
{
    // The width is in grid units and grows with the painter's scale: 1.4 pixels in a 16 pixel
    // picture, 2.8 in one of 32.
    const QPen pen(ink, 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(fill);
}

// The closed outline through points.
QPainterPath outline(std::initializer_list<QPointF> points)
{
    QPainterPath path;
    // The first point is read unconditionally, so the list must not be empty. Callers need not
    // repeat it at the end, as closing the path draws the last side.
    path.moveTo(*points.begin());
    for (auto it = points.begin() + 1; it != points.end(); ++it)
        path.lineTo(*it);
    path.closeSubpath();
    return path;
}

void drawElement(QPainter& p, int kind)
{
    startPicture(p, elementInk);
    switch (kind) {
    case 0: // line
        p.setPen(QPen(elementInk, 2.0, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(2.5, 13.5), QPointF(13.5, 2.5));
        break;
    case 1: // box
        p.drawRect(QRectF(2.5, 3.5, 11, 9));
        break;
    case 2: // ellipse
        p.drawEllipse(QRectF(1.5, 3.5, 13, 9));
        break;
    case 3: // text: a capital T
        // Without a pen the bars keep their exact size; the outline would add 0.7 units on each
        // side. The stem runs from 6.9 to 9.1 and so is centred under the crossbar, which runs
        // from 3 to 13.
        p.setPen(Qt::NoPen);
        p.setBrush(elementInk);
        p.drawRect(QRectF(3, 2.5, 10, 2.2));
        p.drawRect(QRectF(6.9, 2.5, 2.2, 11));
        break;
    case 4: // price: a tag with a hole
        p.drawPath(outline({{2.5, 8}, {7, 3.5}, {13.5, 3.5}, {13.5, 12.5}, {7, 12.5}}));
        p.setBrush(elementInk);
        p.drawEllipse(QPointF(7.5, 8), 1.1, 1.1);
        break;
    case 5: // picture: a frame with a hill and a sun
        p.drawRect(QRectF(1.5, 2.5, 13, 11));
        p.setPen(Qt::NoPen);
        p.setBrush(elementInk);
        p.drawPath(outline({{2, 13}, {6.5, 7}, {9.5, 10.5}, {11, 9}, {14, 13}}));
        p.drawEllipse(QPointF(11, 5.5), 1.4, 1.4);
        break;
    case 6: { // barcode: bars of two widths
        p.setPen(Qt::NoPen);
        p.setBrush(elementInk);
        // Each pair is a left edge and a width: {3, 2} covers 3 to 5, and the next bar starts at
        // 6.
        const double bars[][2] = {{1.5, 1}, {3, 2}, {6, 1}, {8, 1}, {10, 2}, {13, 1}, {14.5, 1}};
        for (const auto& b : bars)
            p.drawRect(QRectF(b[0], 2.5, b[1], 11));
        break;
    }
    case 7: // object: a window with a title bar
        p.drawRect(QRectF(1.5, 2.5, 13, 11));
        p.setBrush(elementInk);
        p.drawRect(QRectF(1.5, 2.5, 13, 3));
        break;
    case 8: { // symbol: a star
        QPolygonF star;
        for (int i = 0; i < 10; ++i) {
            // Ten corners, 36 degrees apart, alternate between the outer and the inner radius. The
            // first is at -90 degrees, which is the top because y grows downwards: 8.5 - 6.5 = 2.
            const double r = i % 2 ? 2.8 : 6.5;
            const double a = -std::numbers::pi / 2 + i * std::numbers::pi / 5;
            star << QPointF(8 + r * std::cos(a), 8.5 + r * std::sin(a));
        }
        p.setBrush(elementInk);
        p.drawPolygon(star);
        break;
    }
    case 9: // table: a grid
        p.drawRect(QRectF(1.5, 2.5, 13, 11));
        p.drawLine(QPointF(6, 2.5), QPointF(6, 13.5));
        p.drawLine(QPointF(10.5, 2.5), QPointF(10.5, 13.5));
        p.drawLine(QPointF(1.5, 6.2), QPointF(14.5, 6.2));
        p.drawLine(QPointF(1.5, 9.9), QPointF(14.5, 9.9));
        break;
    case 10: { // arc text: letters along an arc
        p.setBrush(Qt::NoBrush);
        // QPainter takes arc angles in sixteenths of a degree, counter-clockwise from three
        // o'clock, so this arc runs from 20 to 160 degrees.
        p.drawArc(QRectF(2, 4, 12, 12), 20 * 16, 140 * 16);
        p.setPen(Qt::NoPen);
        p.setBrush(elementInk);
        for (int i = 0; i < 4; ++i) {
            // The angles are 144, 108, 72 and 36 degrees, from left to right. The centre (8, 10)
            // is that of the arc, and the radius of 7.5 against its 6 puts the squares outside it.
            const double a = std::numbers::pi * (0.8 - i * 0.2);
            p.drawRect(QRectF(8 + 7.5 * std::cos(a) - 1, 10 - 7.5 * std::sin(a) - 1, 2, 2));
        }
        break;
    }
    }
}

void drawVariable(QPainter& p, int kind)
{
    startPicture(p, variableInk);
    switch (kind) {
    case 11: // option list: bullets and lines
        for (int i = 0; i < 3; ++i) {
            const double y = 3.5 + i * 4.5;
            p.setBrush(variableInk);
            p.drawEllipse(QPointF(3, y), 1, 1);
            p.drawLine(QPointF(6, y), QPointF(14, y));
        }
        break;
    case 12: // incrementing number: rising steps
        p.setBrush(variableInk);
        p.drawPath(outline(
            {{1.5, 14.5}, {1.5, 11}, {6, 11}, {6, 7}, {10, 7}, {10, 3}, {14.5, 3}, {14.5, 14.5}}));
        break;
    case 13: // date/time: a clock
        p.drawEllipse(QPointF(8, 8), 6.3, 6.3);
        p.drawLine(QPointF(8, 8), QPointF(8, 3.8));
        p.drawLine(QPointF(8, 8), QPointF(11, 9.5));
        break;
    case 14: // price calculation: a calculator
        p.drawRoundedRect(QRectF(3, 1.5, 10, 13), 1.5, 1.5);
        p.drawRect(QRectF(5, 3.5, 6, 2.5));
        p.setPen(Qt::NoPen);
        p.setBrush(variableInk);
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                p.drawRect(QRectF(4.8 + c * 2.4, 7.5 + r * 2.2, 1.4, 1.4));
        break;
    case 15: // macro script: a page with a folded corner and lines
        p.drawPath(outline({{3, 1.5}, {10, 1.5}, {13, 4.5}, {13, 14.5}, {3, 14.5}}));
        p.drawLine(QPointF(5, 6.5), QPointF(11, 6.5));
        p.drawLine(QPointF(6.5, 9), QPointF(11, 9));
        p.drawLine(QPointF(6.5, 11.5), QPointF(10, 11.5));
        break;
    case 16: // GS1 data: an identifier in brackets beside bars
        p.setBrush(Qt::NoBrush);
        // The left bracket spans 100 to 260 degrees, the right one -80 to 80.
        p.drawArc(QRectF(1, 3, 5, 10), 100 * 16, 160 * 16);
        p.drawArc(QRectF(4, 3, 5, 10), -80 * 16, 160 * 16);
        p.setPen(Qt::NoPen);
        p.setBrush(variableInk);
        p.drawRect(QRectF(10, 3, 1, 10));
        p.drawRect(QRectF(12, 3, 2, 10));
        p.drawRect(QRectF(14.8, 3, 1, 10));
        break;
    case 17: // combination: two linked rings
        // With a fill, the second ring would cover part of the first.
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(5.5, 8), 4, 4);
        p.drawEllipse(QPointF(10.5, 8), 4, 4);
        break;
    }
}

void drawUnknown(QPainter& p)
{
    p.setPen(QPen(Qt::gray, 1.4));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(2.5, 2.5, 11, 11));
    p.drawLine(QPointF(5, 5), QPointF(11, 11));
    p.drawLine(QPointF(11, 5), QPointF(5, 11));
}

} // namespace

QPixmap DataNodeKindPixmap(int kind, int size)
{
    QPixmap pixmap(size, size);
    // A new pixmap has undefined contents, so it is cleared before anything is painted.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // Dividing by 16.0 keeps fractions: a size of 24 scales by 1.5, where integer division would
    // give 1.
    p.scale(size / 16.0, size / 16.0);
    if (kind >= 0 && kind <= 10)
        drawElement(p, kind);
    else if (kind >= 11 && kind < DataNodeKindCount)
        drawVariable(p, kind);
    else
        drawUnknown(p);
    return pixmap;
}

QIcon DataNodeKindIcon(int kind)
{
    QIcon icon;
    icon.addPixmap(DataNodeKindPixmap(kind, 16));
    icon.addPixmap(DataNodeKindPixmap(kind, 32));
    return icon;
}

#pragma once

#include <QPoint>
#include <QRect>

#include <algorithm>

namespace platform {

// A rectangle as label files and the element model hold it: four edges, the
// right and bottom edges exclusive (a 10-unit wide box at 0 has right 10).
struct Rect
{
    qint32 left = 0;
    qint32 top = 0;
    qint32 right = 0;
    qint32 bottom = 0;

    constexpr Rect() = default;
    constexpr Rect(qint32 l, qint32 t, qint32 r, qint32 b) : left(l), top(t), right(r), bottom(b) {}

    constexpr qint32 width() const { return right - left; }
    constexpr qint32 height() const { return bottom - top; }
    constexpr bool isEmpty() const { return right <= left || bottom <= top; }
    constexpr bool isNull() const { return left == 0 && top == 0 && right == 0 && bottom == 0; }
    constexpr QPoint topLeft() const { return {left, top}; }
    constexpr QPoint bottomRight() const { return {right, bottom}; }
    constexpr QPoint center() const { return {(left + right) / 2, (top + bottom) / 2}; }
    constexpr bool contains(QPoint p) const
    {
        return p.x() >= left && p.x() < right && p.y() >= top && p.y() < bottom;
    }
    constexpr Rect normalized() const
    {
        return {std::min(left, right), std::min(top, bottom), std::max(left, right),
                std::max(top, bottom)};
    }
    constexpr Rect translated(qint32 dx, qint32 dy) const
    {
        return {left + dx, top + dy, right + dx, bottom + dy};
    }
    constexpr Rect inflated(qint32 dx, qint32 dy) const
    {
        return {left - dx, top - dy, right + dx, bottom + dy};
    }
    constexpr Rect united(const Rect& o) const
    {
        return {std::min(left, o.left), std::min(top, o.top), std::max(right, o.right),
                std::max(bottom, o.bottom)};
    }
    constexpr bool intersects(const Rect& o) const
    {
        return left < o.right && o.left < right && top < o.bottom && o.top < bottom;
    }
    QRect toQRect() const { return QRect(left, top, width(), height()); }
    static Rect fromQRect(const QRect& r)
    {
        return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
    }
    constexpr bool operator==(const Rect&) const = default;
};

} // namespace platform

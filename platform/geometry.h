#pragma once

#include <QPoint>
#include <QRect>

#include <algorithm>
#include <cstdint>

namespace platform {

// a sum held to the range of qint32: edges come from files and may stand
// anywhere in it, and arithmetic on them must not overflow.
constexpr qint32 saturated(qint64 v)
{
    return qint32(std::clamp<qint64>(v, INT32_MIN, INT32_MAX));
}

// A rectangle as label files and the element model hold it: four edges, the
// right and bottom edges exclusive (a 10-unit wide box at 0 has right 10).
// Sizes, centres and moved edges saturate at the range of qint32.
struct Rect
{
    qint32 left = 0;
    qint32 top = 0;
    qint32 right = 0;
    qint32 bottom = 0;

    constexpr Rect() = default;
    constexpr Rect(qint32 l, qint32 t, qint32 r, qint32 b) : left(l), top(t), right(r), bottom(b) {}

    constexpr qint32 width() const { return saturated(qint64(right) - left); }
    constexpr qint32 height() const { return saturated(qint64(bottom) - top); }
    constexpr bool isEmpty() const { return right <= left || bottom <= top; }
    constexpr bool isNull() const { return left == 0 && top == 0 && right == 0 && bottom == 0; }
    constexpr QPoint topLeft() const { return {left, top}; }
    constexpr QPoint bottomRight() const { return {right, bottom}; }
    constexpr QPoint center() const
    {
        return {qint32((qint64(left) + right) / 2), qint32((qint64(top) + bottom) / 2)};
    }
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
        return {saturated(qint64(left) + dx), saturated(qint64(top) + dy),
                saturated(qint64(right) + dx), saturated(qint64(bottom) + dy)};
    }
    constexpr Rect inflated(qint32 dx, qint32 dy) const
    {
        return {saturated(qint64(left) - dx), saturated(qint64(top) - dy),
                saturated(qint64(right) + dx), saturated(qint64(bottom) + dy)};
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
        return {r.left(), r.top(), saturated(qint64(r.left()) + r.width()),
                saturated(qint64(r.top()) + r.height())};
    }
    constexpr bool operator==(const Rect&) const = default;
};

} // namespace platform

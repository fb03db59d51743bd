#pragma once

#include "platform/archive.h"
#include "platform/geometry.h"

#include <QPoint>

// Positions and lengths in element records are tenths of a millimetre. No
// label, page or roll is more than a few metres long, so a record value
// beyond a kilometre either way is damage, not design, and the record is
// refused like any other malformed one. The bound keeps the arithmetic the
// elements do on their geometry within int: sums and differences of
// coordinates, turned corners, midpoints, paddings and the scale to printer
// dots all stay more than a hundred times below its limit.
inline constexpr qint32 kMaxRecordCoordinate = 10'000'000;

// Throws the archive's BadData error for a value beyond the bound.
void CheckRecordCoordinate(qint64 value);

// Reads a coordinate or length, a point or a rectangle from an element
// record and checks every value.
void ReadRecordGeometry(platform::Archive& ar, qint32& value);
void ReadRecordGeometry(platform::Archive& ar, QPoint& point);
void ReadRecordGeometry(platform::Archive& ar, platform::Rect& rect);

/*
 * Reads element coordinates from an archive, passing points and rectangles value by value through
 * one checked reader that throws on numbers out of range.
 */
#include "model/record_geometry.h"

void CheckRecordCoordinate(qint64 value)
{
    if (value < -kMaxRecordCoordinate || value > kMaxRecordCoordinate)
        throw platform::ArchiveError(platform::ArchiveError::BadData,
                                     "an element coordinate beyond any label");
}

void ReadRecordGeometry(platform::Archive& ar, qint32& value)
{
    qint32 v = 0;
    ar >> v;
    CheckRecordCoordinate(v);
    value = v;
}

void ReadRecordGeometry(platform::Archive& ar, QPoint& point)
{
    qint32 x = 0, y = 0;
    ReadRecordGeometry(ar, x);
    ReadRecordGeometry(ar, y);
    point = QPoint(x, y);
}

void ReadRecordGeometry(platform::Archive& ar, platform::Rect& rect)
{
    // Filled aside and assigned last, so a refused value leaves the caller's rectangle as it was.
    platform::Rect r;
    ReadRecordGeometry(ar, r.left);
    ReadRecordGeometry(ar, r.top);
    ReadRecordGeometry(ar, r.right);
    ReadRecordGeometry(ar, r.bottom);
    rect = r;
}

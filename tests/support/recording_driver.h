#pragma once

#include "model/native_shape.h"

#include <QByteArray>
#include <QList>
#include <QPoint>

#include <utility>
#include <vector>

// A native-printing driver that accepts (or rejects) every escape and keeps
// what it was sent. It draws lines and boxes, the barcode symbologies listed
// in symbologies and the orientations (quarter turns) in orientations.
class RecordingDriver : public NativeDriver
{
public:
    bool lines = true;
    bool boxes = true;
    int result = 1;
    QPoint origin{100, 200};
    QList<int> symbologies;
    QList<int> orientations{0, 1, 2, 3};
    std::vector<std::pair<int, QByteArray>> escapes;

    bool EnsureDC() override { return true; }
    bool HasNativeDriver() const override { return true; }
    bool SupportsLines() const override { return lines; }
    bool SupportsBoxes() const override { return boxes; }
    bool IsNativeSymbology(int id) override { return symbologies.contains(id); }
    bool IsNativeOrientation(int quarterTurns) override
    {
        return orientations.contains(quarterTurns);
    }
    QPoint GetLabelOrigin() const override { return origin; }
    int ExtEscape(QPainter&, int escape, const QByteArray& input) override
    {
        escapes.push_back({escape, input});
        return result;
    }
};

// Installs a native driver for the lifetime of a test.
class DriverScope
{
public:
    explicit DriverScope(NativeDriver* d) { setNativeDriver(d); }
    ~DriverScope() { setNativeDriver(nullptr); }
    DriverScope(const DriverScope&) = delete;
    DriverScope& operator=(const DriverScope&) = delete;
};

#pragma once

// Fixtures of the line, box and ellipse tests: the registered classes, a
// printer driver that records the escapes it is sent, and small helpers.

#include "test_elements.h"

#include "model/box.h"
#include "model/line.h"
#include "model/model_classes.h"
#include "model/native_shape.h"
#include "model/preference_service.h"
#include "model/shape_preferences.h"
#include "model/template_writer.h"
#include "support/print_to.h"
#include "support/recording_driver.h"

#include <QImage>
#include <QPainter>

#include <vector>

// A rotation step for the lifetime of a test.
class RotationScope
{
public:
    explicit RotationScope(double degrees) : m_previous(services::preferences().RotationAngle())
    {
        services::preferences().SetRotationAngle(degrees / 180.0 * 3.14159265359);
    }
    ~RotationScope() { services::preferences().SetRotationAngle(m_previous); }
    RotationScope(const RotationScope&) = delete;
    RotationScope& operator=(const RotationScope&) = delete;

private:
    double m_previous;
};

// Every test starts with the shape classes registered, the built-in shape
// preferences and no native driver.
class ShapeTest : public ElementTest
{
protected:
    void SetUp() override
    {
        ElementTest::SetUp();
        RegisterModelElementClasses();
        theShapePreferences = ShapePreferences();
        setNativeDriver(nullptr);
    }
    void TearDown() override
    {
        setNativeDriver(nullptr);
        theShapePreferences = ShapePreferences();
        ElementTest::TearDown();
    }
};

// A white image on which one logical unit (0.1 mm) is `scale` pixels.
struct Canvas
{
    explicit Canvas(QSize pixels, double scale = 1.0)
        : image(pixels, QImage::Format_RGB32), scale(scale)
    {
        image.fill(Qt::white);
    }
    // Draws the element with a clip that covers everything.
    void draw(CElement& e)
    {
        QPainter p(&image);
        p.setTransform(QTransform::fromScale(scale, scale));
        e.Draw(p, platform::Rect(-100000, -100000, 100000, 100000));
    }
    // The colour of the pixel at a logical point.
    QRgb at(double x, double y) const
    {
        return image.pixel(int(x * scale), int(y * scale)) & 0xFFFFFF;
    }

    QImage image;
    double scale;
};

inline constexpr QRgb kWhite = 0xFFFFFF;
inline constexpr QRgb kRed = 0xFF0000;
inline constexpr QRgb kBlue = 0x0000FF;
inline constexpr QRgb kBlack = 0x000000;

inline QString blockOf(const CElement& e)
{
    TemplateWriter w;
    e.WriteTemplate(w);
    return QString::fromLatin1(w.bytes());
}

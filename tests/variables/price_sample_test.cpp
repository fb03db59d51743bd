// The price preview drawn into a control.
#include "variables/price_sample.h"

#include "variables/price_format.h"

#include <QImage>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// Hands each paint event to a sample it does not own. The pointer is used unchecked, so it must be
// set before the first paint.
class SampleControl : public QWidget
{
public:
    CPriceSample* sample = nullptr;

protected:
    void paintEvent(QPaintEvent*) override { sample->Paint(); }
};

// The bounding box of the pixels for which match holds; null when none.
template <class Match> platform::Rect box(const QImage& image, Match match)
{
    // The edges start outside the image, so r stays at -1 if nothing matches. Right and bottom end
    // one past the last match: a lone pixel at (3, 4) gives (3, 4, 4, 5).
    int l = image.width(), t = image.height(), r = -1, b = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (match(image.pixel(x, y)))
                l = std::min(l, x), t = std::min(t, y), r = std::max(r, x), b = std::max(b, y);
    return r < 0 ? platform::Rect() : platform::Rect(l, t, r + 1, b + 1);
}

} // namespace

TEST(PriceSample, DrawsTheCopyFittedPriceCentredWithTheHighlightedPartRed)
{
    tagPRICEFORMAT f;
    f.name = QStringLiteral("Sample");
    f.partText[0] = QStringLiteral("$");
    f.partText[2] = QStringLiteral(".");
    CPriceField source;
    // Set to values the sample must not take over: its copy starts unrotated, without the
    // cross-out and copy-fitted.
    source.angle = 90;
    source.crossOut = 1;
    source.colouredBackground = 1;
    CPriceSample sample(source);
    EXPECT_EQ(sample.angle, 0);
    EXPECT_EQ(sample.crossOut, 0);
    EXPECT_EQ(sample.copyFit, 1);
    EXPECT_EQ(sample.DataSource, SourceKeyboard);
    sample.priceFormat = thePriceFormatList.Add(f);

    SampleControl control;
    control.resize(300, 80);
    control.sample = &sample;
    sample.sampleWnd = &control;
    sample.formatRect = platform::Rect::fromQRect(control.rect());
    sample.SetData(QStringLiteral("42.00"), SourceKeyboard, QString(), 1);
    sample.HighlightPart(CPriceField::partPrimaryAmount);
    // grab() renders through paintEvent, so the control need not be shown.
    const QImage image = control.grab().toImage();
    // Pure red has a grey value of 87, so the red digits count as ink too and this box spans the
    // whole price.
    const platform::Rect ink = box(image, [](QRgb p) { return qGray(p) < 128; });
    const platform::Rect red =
        box(image, [](QRgb p) { return qRed(p) > 200 && qGreen(p) < 80 && qBlue(p) < 80; });
    ASSERT_FALSE(ink.isNull());
    ASSERT_FALSE(red.isNull());
    // Copy-fitted to the control's height, centred across it.
    EXPECT_GT(ink.height(), 30);
    EXPECT_NEAR((ink.left + ink.right) / 2, 150, 20);
    // Strictly inside on both sides: the symbol before the primary amount and the text after it
    // stay unhighlighted.
    EXPECT_GT(red.left, ink.left);
    EXPECT_LT(red.right, ink.right);
}

// The GS1 DataBar generator: every type read back by an independent decoder
// (or, for Limited, compared with libzint's modules), the raster's size in
// dots, and the data it refuses.
#include "barcode/matrix/databar_lib.h"
#include "support/barcode_check.h"

#include <zint.h>

#include <QImage>

#include <gtest/gtest.h>

namespace {

tagDATABARPARAMS params(int type, const QByteArray& data, int moduleWidth = 4,
                        int separatorHeight = 4, int segments = 22)
{
    tagDATABARPARAMS p;
    p.type = type;
    p.data = data;
    p.moduleWidth = moduleWidth;
    p.separatorHeight = separatorHeight;
    p.segmentsPerRow = segments;
    return p;
}

// The raster on white with a quiet zone of quiet dots on every side.
QImage image(const DataBarRaster& raster, int quiet)
{
    QImage out(raster.width + 2 * quiet, raster.height + 2 * quiet, QImage::Format_Grayscale8);
    out.fill(255);
    for (int y = 0; y < raster.height; ++y) {
        uchar* line = out.scanLine(y + quiet);
        for (int x = 0; x < raster.width; ++x)
            if (raster.Dark(x, y))
                line[x + quiet] = 0;
    }
    return out;
}

const QByteArray kExpanded = "0112345678901231"
                             "10LABC123#17051024";
// The decoder gives the GTIN's 14 digits, and Expanded data with its AIs in
// parentheses.
const QByteArray kExpandedRead = "(01)12345678901231(10)LABC123(17)051024";

} // namespace

TEST(DataBarGenerator, EveryTypeIsReadBackAtItsHeight)
{
    struct Case
    {
        int type;
        QByteArray data;
        int segments;
        ZXing::BarcodeFormat format;
        QByteArray read;
        int modulesWide; // 0: size not checked
        int heightDots;  // module width 4, separator 4
    };
    const Case cases[] = {
        {1, "0000012345678", 22, ZXing::BarcodeFormat::DataBar, "00000123456784", 96, 33 * 4},
        {2, "0000012345678", 22, ZXing::BarcodeFormat::DataBar, "00000123456784", 96, 13 * 4},
        {3, "1234567890123", 22, ZXing::BarcodeFormat::DataBar, "12345678901231", 50,
         (5 + 7) * 4 + 4},
        {4, "1234567890123", 22, ZXing::BarcodeFormat::DataBar, "12345678901231", 50,
         2 * 33 * 4 + 3 * 4},
        {6, kExpanded, 22, ZXing::BarcodeFormat::DataBarExpanded, kExpandedRead, 298, 34 * 4},
        {6, "#" + kExpanded, 4, ZXing::BarcodeFormat::DataBarExpanded, kExpandedRead, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " segments " << c.segments);
        DataBarRaster raster;
        ASSERT_NE(DB_MakeSymbolBits(params(c.type, c.data, 4, 4, c.segments), raster), 0);
        if (c.modulesWide) {
            EXPECT_EQ(raster.width, c.modulesWide * 4);
            EXPECT_EQ(raster.height, c.heightDots);
        }
        const barcode_check::Decoded d = barcode_check::Decode(
            image(raster, 40), c.format, [](ZXing::DecodeHints& h) { h.setTryHarder(true); });
        ASSERT_TRUE(d.ok) << d.error;
        EXPECT_EQ(d.bytes, c.read);
    }
}

TEST(DataBarGenerator, ReadableTextCarriesTheCheckDigit)
{
    DataBarRaster raster;
    ASSERT_NE(DB_MakeSymbolBits(params(1, "0000012345678"), raster), 0);
    EXPECT_EQ(raster.readable, "(01)00000123456784");
    ASSERT_NE(DB_MakeSymbolBits(params(6, kExpanded), raster), 0);
    EXPECT_EQ(raster.readable, "(01)12345678901231(10)LABC123(17)051024");
}

TEST(DataBarGenerator, LimitedRowsAreLibzintsModules)
{
    const barcode_check::ZintSymbol oracle =
        barcode_check::ZintEncode(BARCODE_DBAR_LTD, "0123456789012");
    ASSERT_TRUE(oracle.ok()) << oracle.text;
    DataBarRaster raster;
    ASSERT_NE(DB_MakeSymbolBits(params(5, "0123456789012", 3, 3), raster), 0);
    ASSERT_EQ(raster.width, int(oracle.modules.size()) * 3);
    EXPECT_EQ(raster.height, 10 * 3);
    for (int y : {0, raster.height - 1})
        for (int x = 0; x < raster.width; ++x)
            ASSERT_EQ(raster.Dark(x, y), oracle.modules[x / 3] == 1) << x << ", " << y;
}

TEST(DataBarGenerator, SeparatorRowsTakeTheirOwnHeight)
{
    DataBarRaster raster;
    ASSERT_NE(DB_MakeSymbolBits(params(3, "1234567890123", 2, 6), raster), 0);
    EXPECT_EQ(raster.height, 5 * 2 + 6 + 7 * 2);
    ASSERT_NE(DB_MakeSymbolBits(params(3, "1234567890123", 2, 0), raster), 0);
    EXPECT_EQ(raster.height, 5 * 2 + 7 * 2);
}

TEST(DataBarGenerator, RefusesWhatMakesNoSymbol)
{
    const tagDATABARPARAMS refused[] = {
        params(1, "000001234567"),        // 12 digits
        params(1, "00000123456784"),      // 14 digits
        params(2, "00000A2345678"),       // not a digit
        params(5, "5000012345678"),       // Limited takes GTINs beginning 0 or 1
        params(7, "0000012345678"),       // no such type
        params(1, "0000012345678", 0),    // no module width
        params(1, "0000012345678", 1000), // more dots than a bitmap holds
        params(6, "0112345678901"),       // AI 01 with 11 digits: does not split
        params(6, kExpanded, 4, 4, 5),    // odd segments
        params(6, QByteArray(2437, '9')), // more than the symbol holds
    };
    for (const tagDATABARPARAMS& p : refused) {
        SCOPED_TRACE(p.data.left(40).toStdString());
        DataBarRaster raster;
        raster.width = 9;
        EXPECT_EQ(DB_MakeSymbolBits(p, raster), 0);
        EXPECT_EQ(raster.width, 0);
        EXPECT_TRUE(raster.bits.empty());
    }
}

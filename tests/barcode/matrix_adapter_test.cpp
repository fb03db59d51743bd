// The generators behind the two-dimensional symbols: Data Matrix sizes and
// bit rows, the GS1 split, the PDF417 shapes and error-correction levels,
// the QR generator's escapes and module size.
#include "barcode/bar_bitmap.h"
#include "barcode/matrix/datamatrix_lib.h"
#include "barcode/matrix/gs1_split.h"
#include "barcode/matrix/pdf417_lib.h"
#include "barcode/matrix/qr_generator.h"
#include "barcode/matrix/zint_symbol.h"

#include <gtest/gtest.h>
#include <zint.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

using Bits = std::vector<unsigned char>;

bool dark(const Bits& bits, int columns, int r, int c)
{
    return (bits[size_t(r) * size_t((columns + 7) / 8) + size_t(c / 8)] >> (7 - c % 8)) & 1;
}

tagDATAMATRIXPARAMS dmSize(int rows, int columns)
{
    tagDATAMATRIXPARAMS p;
    p.rows = rows;
    p.columns = columns;
    return p;
}

} // namespace

TEST(DataMatrixGenerator, EverySizeOfTheListIsMadeAndNoOther)
{
    const int sizes[][2] = {{10, 10}, {12, 12}, {14, 14},   {16, 16},   {18, 18},   {20, 20},
                            {22, 22}, {24, 24}, {26, 26},   {32, 32},   {36, 36},   {40, 40},
                            {44, 44}, {48, 48}, {52, 52},   {64, 64},   {72, 72},   {80, 80},
                            {88, 88}, {96, 96}, {104, 104}, {120, 120}, {132, 132}, {144, 144},
                            {8, 18},  {8, 32},  {12, 26},   {12, 36},   {16, 36},   {16, 48}};
    int index = 0;
    for (const auto& s : sizes) {
        SCOPED_TRACE(testing::Message() << s[0] << " x " << s[1]);
        EXPECT_EQ(DM_SizeIndex(s[0], s[1]), ++index);
        int columns = 0, rows = 0;
        ASSERT_NE(DM_GetSymbolSize(dmSize(s[0], s[1]), "A", &columns, &rows), 0);
        EXPECT_EQ(rows, s[0]);
        EXPECT_EQ(columns, s[1]);
        Bits bits;
        ASSERT_NE(DM_MakeSymbolBits(dmSize(s[0], s[1]), "A", columns, rows, bits), 0);
        EXPECT_EQ(bits.size(), size_t(rows) * size_t((columns + 7) / 8));
        // The finder: solid left column and bottom row, the top row
        // alternating from a dark corner.
        for (int r = 0; r < rows; ++r)
            ASSERT_TRUE(dark(bits, columns, r, 0));
        for (int c = 0; c < columns; ++c) {
            ASSERT_TRUE(dark(bits, columns, rows - 1, c));
            ASSERT_EQ(dark(bits, columns, 0, c), c % 2 == 0);
        }
    }
    int columns = 0, rows = 0;
    // Not a size of the list; (0, 0) is automatic.
    EXPECT_EQ(DM_GetSymbolSize(dmSize(11, 11), "A", &columns, &rows), 0);
    EXPECT_EQ(DM_GetSymbolSize(dmSize(0, 10), "A", &columns, &rows), 0);
    EXPECT_EQ(DM_GetSymbolSize(dmSize(144, 10), "A", &columns, &rows), 0);
    ASSERT_NE(DM_GetSymbolSize(dmSize(0, 0), "A", &columns, &rows), 0);
    EXPECT_EQ(std::pair(rows, columns), std::pair(10, 10));
}

TEST(DataMatrixGenerator, RowsStartOnByteBoundariesWithTheirPaddingClear)
{
    int columns = 0, rows = 0;
    ASSERT_NE(DM_GetSymbolSize(dmSize(10, 10), "A", &columns, &rows), 0);
    Bits bits;
    ASSERT_NE(DM_MakeSymbolBits(dmSize(10, 10), "A", columns, rows, bits), 0);
    ASSERT_EQ(bits.size(), 20u); // two bytes a row
    for (int r = 0; r < rows; ++r)
        EXPECT_EQ(bits[size_t(r) * 2 + 1] & 0x3F, 0) << "row " << r;
    // A size other than the query's is refused.
    EXPECT_EQ(DM_MakeSymbolBits(dmSize(10, 10), "A", 12, 12, bits), 0);
}

TEST(DataMatrixGenerator, OnlyEcc200AndDataThatFits)
{
    tagDATAMATRIXPARAMS p;
    int columns = 0, rows = 0;
    for (int ecc : {0, 3, 6, 8, 12, 25, 27}) {
        p.eccType = ecc;
        EXPECT_EQ(DM_GetSymbolSize(p, "A", &columns, &rows), 0) << ecc;
    }
    p.eccType = 26;
    // The format is passed through and does not matter for ECC-200.
    p.format = 1;
    EXPECT_NE(DM_GetSymbolSize(p, "abc", &columns, &rows), 0);
    const QByteArray long500(500, 'x');
    EXPECT_EQ(DM_GetSymbolSize(dmSize(10, 10), long500, &columns, &rows), 0);
    EXPECT_NE(DM_GetSymbolSize(dmSize(144, 144), long500, &columns, &rows), 0);
    // Bytes with their length: a zero byte is data.
    EXPECT_NE(DM_GetSymbolSize(p, QByteArray("A\0B", 3), &columns, &rows), 0);
    EXPECT_EQ(DM_GetSymbolSize(p, QByteArray(), &columns, &rows), 0);
}

TEST(GS1Split, ElementStringsByTheGS1Rules)
{
    const struct
    {
        const char* text;
        const char* bracketed; // null: does not split
    } cases[] = {
        {"~100123456789012345675", "[00]123456789012345675"},
        {"~100123456789012345675~110ABC", "[00]123456789012345675[10]ABC"},
        // Predefined lengths need no separator; the variable one ends the piece.
        {"~10112345678901231"
         "10ABC~117051024",
         "[01]12345678901231[10]ABC[17]051024"},
        {"~1310200010011051024", "[3102]000100[11]051024"},
        {"~14101234567890128"
         "400PO-1",
         "[410]1234567890128[400]PO-1"},
        {"~170032601011230~1800301234567890128AB", "[7003]2601011230[8003]01234567890128AB"},
        {"~10112345678901231~1", "[01]12345678901231"},
        {"~10012345", nullptr}, // too short for its predefined length
        {"~1AB123", nullptr},   // not an identifier
        {"~110", nullptr},      // no data
        {"~1~1", nullptr},      // nothing at all
        {"", nullptr},
        {"~110AB[C", nullptr},   // the bracket syntax cannot carry it
        {"~110AB\x01", nullptr}, // not printable
        {"~1391", nullptr},      // a four-digit identifier cut short
        // Each identifier's own lengths and set, the variable-length ones too.
        {"~110ABCDEFGHIJKLMNOPQRST", "[10]ABCDEFGHIJKLMNOPQRST"},
        {"~110ABCDEFGHIJKLMNOPQRSTU", nullptr}, // 21 characters, 20 at most
        {"~130123456789", nullptr},             // 9 digits, 8 at most
        {"~13012A", nullptr},                   // a count of digits only
        {"~117AB1231", nullptr},                // a date of digits only
        {"~17003260101", nullptr},              // date and time: 10 digits
        {"~110AB CD", nullptr},                 // a space is not in the GS1 set
        {"~1391012345", "[3910]12345"},
        {"~1391012", nullptr}, // a currency needs its 3 digits and one more
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        QByteArray out = "left over";
        EXPECT_EQ(gs1::SplitToBracketed(c.text, "~1", out), c.bracketed != nullptr);
        EXPECT_EQ(out, QByteArray(c.bracketed ? c.bracketed : ""));
    }
    // Another separator for other symbols.
    QByteArray out;
    EXPECT_TRUE(gs1::SplitToBracketed("10ABC#21XYZ", "#", out));
    EXPECT_EQ(out, QByteArray("[10]ABC[21]XYZ"));
}

TEST(GS1Split, CheckDigitsOfTheIdentifiersThatCarryOne)
{
    const struct
    {
        const char* ai;
        const char* data;
        bool holds;
    } cases[] = {
        {"00", "123456789012345675", true}, // SSCC
        {"00", "123456789012345674", false},
        {"01", "12345678901231", true}, // GTIN
        {"01", "12345678901234", false},
        {"02", "10614141000415", true},
        {"02", "10614141000416", false},
        {"253", "1234567890128DOC7", true}, // GDTI: 13 digits, then a serial
        {"253", "1234567890127DOC7", false},
        {"255", "123456789012812", true}, // GCN
        {"255", "1234567890120", false},
        {"402", "12345678901234560", true}, // GSIN
        {"402", "12345678901234561", false},
        {"410", "1234567890128", true}, // GLNs 410-417
        {"414", "1234567890128", true},
        {"417", "1234567890121", false},
        {"8003", "01234567890128AB", true}, // GRAI: 14 digits, then a serial
        {"8003", "01234567890129AB", false},
        {"8006", "123456789012310102", true}, // ITIP
        {"8006", "123456789012320102", false},
        {"8017", "123456789012345675", true}, // GSRNs
        {"8018", "123456789012345675", true},
        {"8018", "123456789012345670", false},
        {"8026", "123456789012310102", true},
        {"01", "1234567890123A", false}, // the numeric part must be digits
        {"414", "123456789012", false},  // and complete
        {"8004", "1234567890ABC", true}, // GIAI: no check digit
        {"10", "ABC", true},
        {"21", "12345678901234", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(gs1::CheckDigitHolds(c.ai, c.data), c.holds) << c.ai << " " << c.data;
    // A wrong digit anywhere in the string refuses the whole of it.
    QByteArray out;
    EXPECT_FALSE(gs1::SplitToBracketed("10ABC~10112345678901234", "~1", out));
    EXPECT_TRUE(out.isEmpty());
}

TEST(GS1Split, IdentifierAndPredefinedLengths)
{
    const struct
    {
        const char* ai;
        int aiLength, dataLength;
    } cases[] = {
        {"00", 2, 18},  {"01", 2, 14},  {"02", 2, 14},  {"03", 2, 14},   {"04", 2, 16},
        {"10", 2, -1},  {"11", 2, 6},   {"17", 2, 6},   {"19", 2, 6},    {"20", 2, 2},
        {"21", 2, -1},  {"240", 3, -1}, {"3102", 4, 6}, {"3692", 4, 6},  {"3922", 4, -1},
        {"410", 3, 13}, {"417", 3, 13}, {"420", 3, -1}, {"7003", 4, -1}, {"8020", 4, -1},
        {"90", 2, -1},  {"99", 2, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ai);
        EXPECT_EQ(gs1::AILength(c.ai[0], c.ai[1]), c.aiLength);
        EXPECT_EQ(gs1::PredefinedDataLength(c.ai), c.dataLength);
    }
    EXPECT_EQ(gs1::AILength('A', '0'), 0);
    // An identifier of the wrong length has no predefined data length.
    EXPECT_EQ(gs1::PredefinedDataLength("310"), -1);
}

namespace {

// The shape search as it was: a full encode at every column count, the one
// closest to the aspect ratio kept; the data codewords for a percentage
// from the narrowest symbol at level 0. The reference for the arithmetic
// choice, which must give the very same symbol.
matrix::ModuleRows searchedPdf417(const tagPDF417PARAMS& p, const QByteArray& data)
{
    const auto run = [&](int level, int columns) {
        matrix::ZintRequest request;
        request.symbology =
            p.truncate ? matrix::ZintRequest::CompactPDF417 : matrix::ZintRequest::PDF417;
        request.option1 = level;
        request.option2 = columns;
        return matrix::EncodeZint(request, data);
    };
    int level = p.eccLevel;
    if (p.eccType != 1) {
        int n = -1;
        for (int c = 1; c <= 30 && n < 0; ++c) {
            const matrix::ModuleRows s = run(0, c);
            if (s.ok && !s.warning)
                n = std::max(1, s.rows * c - 2);
        }
        if (n < 0)
            return {};
        level = pdf417::LevelForPercentage(p.eccPercent, n);
    }
    int h = p.aspectRatio / 100, w = p.aspectRatio % 100;
    if (h <= 0 || w <= 0)
        h = 1, w = 2;
    const double target = double(h) / w;
    const int rowHeight = std::clamp(p.moduleAspect, 1, 100);
    matrix::ModuleRows best;
    double bestDistance = 0;
    for (int c = 1; c <= 30; ++c) {
        matrix::ModuleRows s = run(level, c);
        if (!s.ok || s.warning)
            continue;
        const double distance = std::abs(std::log(double(s.rows) * rowHeight / s.columns / target));
        if (!best.ok || distance < bestDistance) {
            best = std::move(s);
            bestDistance = distance;
        }
    }
    return best;
}

} // namespace

// Shaped by the aspect ratio, the symbol is encoded once at a column count
// worked out from the codewords: over data lengths, kinds of data, aspect
// ratios, row heights, levels and the truncated form, the same symbol as
// the search over every column count.
TEST(PDF417Generator, TheArithmeticShapeIsTheSearchedOne)
{
    const QByteArray kinds[] = {"AbcD12345xyz-./ Q", "0123456789", "\x01\xfe\x80zZ\x7f"};
    int compared = 0;
    struct Shape
    {
        int aspect;
        int moduleAspect;
    };
    const Shape shapes[] = {{102, 3}, {201, 5}, {1001, 3}, {310, 2}};
    for (int length : {1, 9, 30, 96, 120, 700}) {
        for (const QByteArray& kind : kinds) {
            QByteArray data;
            for (int i = 0; i < length; ++i)
                data += kind[(i * 7) % kind.size()];
            for (const Shape& shape : shapes) {
                for (int ecc : {-1, 8}) {
                    for (int truncate : {0, 1}) {
                        tagPDF417PARAMS p;
                        p.symbolType = 0;
                        p.aspectRatio = shape.aspect;
                        p.moduleAspect = shape.moduleAspect;
                        p.eccType = ecc < 0 ? 0 : 1;
                        p.eccLevel = std::max(ecc, 0);
                        p.truncate = truncate;
                        SCOPED_TRACE(testing::Message()
                                     << "length " << length << " kind " << kind.toHex().constData()
                                     << " aspect " << shape.aspect << " ecc " << ecc << " truncate "
                                     << truncate);
                        const matrix::ModuleRows expected = searchedPdf417(p, data);
                        int columns = 0, rows = 0;
                        const int made = pdf417::GetSymbolSize(p, data, &columns, &rows);
                        ASSERT_EQ(made != 0, expected.ok);
                        if (!expected.ok)
                            continue;
                        ASSERT_EQ(columns, expected.columns);
                        ASSERT_EQ(rows, expected.rows);
                        std::vector<unsigned char> bits;
                        ASSERT_NE(pdf417::MakeSymbolBits(p, data, columns, rows, bits), 0);
                        ASSERT_EQ(bits, expected.bits);
                        ++compared;
                    }
                }
            }
        }
    }
    EXPECT_GT(compared, 200);
}

TEST(PDF417Generator, ShapesByTypeAndLimits)
{
    const QByteArray data = "PDF417 shape test 0123456789";
    tagPDF417PARAMS p;
    p.eccType = 1;
    p.eccLevel = 2;
    int columns = 0, rows = 0;

    // Exactly rows x columns; full width = 17 x (columns + 4) + 1.
    p.symbolType = 1;
    p.rows = 20;
    p.columns = 3;
    ASSERT_NE(pdf417::GetSymbolSize(p, data, &columns, &rows), 0);
    EXPECT_EQ(rows, 20);
    EXPECT_EQ(columns, 17 * 7 + 1);
    // Too few rows and columns for the data.
    p.rows = 3;
    p.columns = 1;
    EXPECT_EQ(pdf417::GetSymbolSize(p, data, &columns, &rows), 0);

    // At most: the given columns, no more rows than given.
    p.symbolType = 2;
    p.rows = 90;
    p.columns = 4;
    ASSERT_NE(pdf417::GetSymbolSize(p, data, &columns, &rows), 0);
    EXPECT_EQ(columns, 17 * 8 + 1);
    EXPECT_LE(rows, 90);
    p.rows = 3;
    p.columns = 1;
    EXPECT_EQ(pdf417::GetSymbolSize(p, data, &columns, &rows), 0);

    // By aspect: a tall ratio gives fewer columns than a wide one.
    p.symbolType = 0;
    p.moduleAspect = 3;
    p.aspectRatio = 201; // 2:1
    int tallColumns = 0, tallRows = 0;
    ASSERT_NE(pdf417::GetSymbolSize(p, data, &tallColumns, &tallRows), 0);
    p.aspectRatio = 110; // 1:10
    ASSERT_NE(pdf417::GetSymbolSize(p, data, &columns, &rows), 0);
    EXPECT_LT(tallColumns, columns);
    EXPECT_GT(double(tallRows * 3) / tallColumns, double(rows * 3) / columns);

    // Truncated: the right row indicator and the full stop pattern go.
    p.truncate = 1;
    int truncated = 0;
    ASSERT_NE(pdf417::GetSymbolSize(p, data, &truncated, &rows), 0);
    EXPECT_EQ((truncated - 1) % 17, 0);

    // A level outside 0-8 is refused.
    p.eccLevel = 9;
    EXPECT_EQ(pdf417::GetSymbolSize(p, data, &columns, &rows), 0);
    Bits bits;
    EXPECT_EQ(pdf417::MakeSymbolBits(p, data, columns, rows, bits), 0);
}

TEST(PDF417Generator, PercentageToLevel)
{
    const struct
    {
        int percent, dataCodewords, level;
    } cases[] = {
        {10, 19, 0},                                             // 1.9 codewords: 2 reach it
        {10, 21, 1},                                             // 2.1: 4
        {0, 500, 0},   {100, 2, 0},   {100, 3, 1}, {50, 100, 5}, // 50 -> 64
        {100, 512, 8}, {100, 900, 8},                            // more than level 8 gives: level 8
        {-5, 100, 0},  {500, 100, 6},                            // percentages bounded to 0-100
    };
    for (const auto& c : cases)
        EXPECT_EQ(pdf417::LevelForPercentage(c.percent, c.dataCodewords), c.level)
            << c.percent << "% of " << c.dataCodewords;
}

TEST(QRGenerator, EscapesOfTheGenerator)
{
    const struct
    {
        QByteArray in, out;
    } cases[] = {
        {"plain", "plain"},
        {"a\\\\b", "a\\b"},
        {"\\065\\x41\\x4a\\x4A", "AAJJ"},
        {"\\000", QByteArray(1, '\0')},
        {"\\256\\999", QByteArray("\0\xE7", 2)}, // modulo 256
        {"\\233", "\xE9"},
        {"\\q\\12\\x4", "\\q\\12\\x4"}, // not escapes: the backslash stands
        {"end\\", "end\\"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QRGenerator::DecodeEscapes(c.in), c.out) << c.in.constData();
}

TEST(QRGenerator, SizeFollowsTheModuleWidthAndResolution)
{
    QRGenerator g;
    g.SetBCType(QRGenerator::kTypeQRCode);
    g.SetTranslateEsc(true);
    g.SetText("HELLO");
    double w = 0, h = 0;
    EXPECT_FALSE(g.GetBarcodeSize(w, h)); // nothing made yet
    ASSERT_TRUE(g.Create());
    EXPECT_EQ(g.Modules(), 21);
    const struct
    {
        int um;
        double dpiX, dpiY;
        int dotsX, dotsY;
    } cases[] = {
        {423, 300, 300, 5, 5},  {375, 203, 203, 3, 3}, {381, 600, 600, 9, 9},
        {423, 300, 600, 5, 10}, {10, 300, 300, 1, 1}, // never below one dot
    };
    for (const auto& c : cases) {
        g.SetDPI(c.dpiX, c.dpiY);
        g.SetModWidthN(c.um);
        ASSERT_TRUE(g.GetBarcodeSize(w, h));
        EXPECT_EQ(w, 21.0 * c.dotsX);
        EXPECT_EQ(h, 21.0 * c.dotsY);
    }
    BarBitmap bitmap;
    ASSERT_TRUE(bitmap.Create(int(w), int(h), BarBitmap::Depth::OneBit));
    EXPECT_TRUE(g.Draw(bitmap));
    EXPECT_TRUE(bitmap.IsInk(0, 0)); // the finder's corner
    // Another type makes nothing.
    g.SetBCType(57);
    EXPECT_FALSE(g.Create());
    EXPECT_FALSE(g.GetBarcodeSize(w, h));
}

// The module rows are libzint's, each row turned most significant bit first with the bits past
// the last column clear, for widths that do and do not fill their last byte.
TEST(ZintModules, RowsAreLibzintsMostSignificantBitFirst)
{
    for (const QByteArray& data :
         {QByteArray("A"), QByteArray("TAVELLE 0123456789"), QByteArray(300, 'x')}) {
        matrix::ZintRequest request;
        request.symbology = matrix::ZintRequest::QRCode;
        const matrix::ModuleRows rows = matrix::EncodeZint(request, data);
        ASSERT_TRUE(rows.ok) << data.constData();
        zint_symbol* symbol = ZBarcode_Create();
        symbol->symbology = BARCODE_QRCODE;
        symbol->input_mode = DATA_MODE;
        symbol->option_1 = request.option1;
        symbol->option_2 = request.option2;
        symbol->option_3 = request.option3;
        if (request.qrMask >= 0 && request.qrMask <= 7)
            symbol->option_3 = (request.qrMask + 1) << 8;
        ASSERT_LT(ZBarcode_Encode(symbol, reinterpret_cast<const unsigned char*>(data.constData()),
                                  int(data.size())),
                  ZINT_ERROR);
        ASSERT_EQ(rows.rows, symbol->rows);
        ASSERT_EQ(rows.columns, symbol->width);
        const int stride = rows.BytesPerRow();
        for (int r = 0; r < rows.rows; ++r) {
            for (int c = 0; c < stride * 8; ++c) {
                const bool expected =
                    c < symbol->width && ((symbol->encoded_data[r][c / 8] >> (c % 8)) & 1);
                const bool got = (rows.bits[size_t(r * stride + c / 8)] >> (7 - c % 8)) & 1;
                ASSERT_EQ(got, expected) << "row " << r << " column " << c;
            }
        }
        ZBarcode_Delete(symbol);
    }
}

/*
 * Checks the Code 128 and EAN-128 elements from typed data to printed output. Data goes into an
 * element, encoding turns it into symbol values with a check, the values become a bar pattern, and
 * the pattern becomes a bitmap or a record for the printer driver. Tests stop along that path and
 * compare with fixed values, with libzint's symbols or with what a decoder reads back. The table
 * kValueCases serves two tests, once for the values and once for decoding. The native tests need a
 * DriverScope alive while drawing, and read an unpainted image as proof that the driver took the
 * barcode.
 */
#include "barcode/code128.h"

#include "barcode/barcode_classes.h"
#include "barcode/barcode_style.h"
#include "barcode/native_barcode.h"
#include "model/element_list.h"
#include "model/globals.h"
#include "model/preference_service.h"
#include "platform/archive.h"
#include "platform/codepage.h"
#include "support/barcode_check.h"
#include "support/print_to.h"
#include "support/recording_driver.h"
#include "support/test_support.h"
#include "symbology_fixture.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QtEndian>

#include <gtest/gtest.h>
#include <zint.h>

#include <vector>

namespace {

using Values = std::vector<int>;
using ZXing::BarcodeFormat;

Values valuesOf(const QByteArray& bytes)
{
    // The cast through unsigned char keeps bytes of 0x80 and above positive where char is signed,
    // so they compare as 128 to 255.
    Values v;
    for (char c : bytes)
        v.push_back(static_cast<unsigned char>(c));
    return v;
}

// Elements come from the fixture by class name, which SymbologyClass finds from the id. All ids
// used here are handled as CCode128, so one pair of helpers serves the plain and the EAN-128
// classes.
class Code128Test : public SymbologyTest
{
protected:
    // A new element of a symbology id, fully constructed.
    static std::unique_ptr<CCode128> make(int id) { return create<CCode128>(SymbologyClass(id)); }
    // An element of id holding data (bytes of the code page), rebuilt.
    static std::unique_ptr<CCode128> withData(int id, const QByteArray& data)
    {
        // Unlike make, this leaves the element with its pattern and bitmap built, so tests can
        // decode or print it at once.
        return rebuiltWith<CCode128>(SymbologyClass(id), data);
    }
};

// One row of input and expected encoding. The last value is the start plus each later value times
// its position, modulo 103. For "12345": 105 + 1*12 + 2*34 + 3*100 + 4*21 = 569, and 569 mod 103 =
// 54. Changes of code set count in the sum like data, as the 100 shows here.
struct ValueCase
{
    int id;
    // Bytes rather than text, because rows hold control bytes and bytes above 0x7F. Some literals
    // are split, as in "\x84" "a", since a hex escape would otherwise take the following 'a' as
    // another digit.
    QByteArray data;
    Values values; // start first, check last; empty: invalid
    const char* human;
};

// clang-format off
const ValueCase kValueCases[] = {
    {4, "CODE128 A", {103, 35, 47, 36, 37, 17, 18, 24, 0, 33, 13}, "CODE128 A"},
    {5, "CODE128 B", {104, 35, 47, 36, 37, 17, 18, 24, 0, 34, 23}, "CODE128 B"},
    {6, "012345", {105, 1, 23, 45, 81}, "012345"},
    {6, "123", {}, nullptr},                                       // odd digit in set C
    {7, "Code128 Auto", {104, 35, 79, 68, 69, 17, 18, 24, 0, 33, 85, 84, 79, 37}, "Code128 Auto"},
    {7, "1234", {105, 12, 34, 82}, "1234"},
    {7, "12345", {105, 12, 34, 100, 21, 54}, "12345"},            // last digit in set B
    {7, "ABC12345", {104, 33, 34, 35, 17, 99, 23, 45, 90}, "ABC12345"}, // odd run: first in B
    {7, "ABC1234", {104, 33, 34, 35, 99, 12, 34, 43}, "ABC1234"},
    {7, "a\tb", {104, 65, 98, 73, 66, 24}, "ab"},                 // the tab shifted
    {7, "AB\x01" "c", {103, 33, 34, 65, 100, 67, 1}, "ABc"},      // control first: start A
    {7, "%A12", {104, 5, 33, 17, 18, 92}, "%A12"},                // no code-set escapes in Auto
    {5, "%1", {104, 102, 0}, ""},                                  // controls only
    {5, "A%H85B", {104, 33, 102, 34, 31}, "AB"},                   // %H85 is FNC1
    {5, "%D065", {104, 33, 34}, "A"},
    {5, "X%D06", {104, 56, 5, 36, 16, 22, 40}, "X%D06"},           // too short: text
    {5, "AB%", {104, 33, 34, 5, 14}, "AB%"},                       // trailing '%'
    {4, "abc", {}, nullptr},                                       // lower case in set A
    {5, "A\x01", {}, nullptr},                                     // control in set B
    {4, "%H86%H87%H88%H84a%H82%H81%H85X", {103, 97, 96, 101, 98, 65, 100, 101, 102, 56, 22}, "aX"},
    {4, "\x86\x87\x88\x84" "a\x82\x81\x85X", {103, 97, 96, 101, 98, 65, 100, 101, 102, 56, 22}, "aX"},
    {6, "%C12", {}, nullptr},                                      // change to C in set C
    {15, "EAN128", {104, 102, 37, 33, 46, 17, 18, 24, 100}, "EAN128"},
    {16, "EAN128A", {103, 102, 37, 33, 46, 17, 18, 24, 33, 54}, "EAN128A"},
    {17, "Ean128B", {104, 102, 37, 65, 78, 17, 18, 24, 34, 81}, "Ean128B"},
    {18, "0128", {105, 102, 1, 28, 87}, "0128"},
    {15, "1234567", {105, 102, 12, 34, 56, 100, 23, 62}, "1234567"},
    {15, "", {104, 102, 0}, ""},
};
// clang-format on

} // namespace

// Sets Data and calls Encode directly rather than through a rebuild, so its return value can be
// checked for valid and invalid rows. The rows of ids 15 to 18 hold no "%1", yet their values have
// 102 right after the start: encoding has to supply the FNC1 itself.
TEST_F(Code128Test, SymbolValuesStartFirstCheckLast)
{
    for (const ValueCase& c : kValueCases) {
        // Data is traced as hex because control bytes would not be readable in a failure message.
        SCOPED_TRACE(testing::Message() << "id " << c.id << " data " << c.data.toHex(' ').data());
        auto e = make(c.id);
        ASSERT_TRUE(e);
        // The rows are code page bytes while Data is Unicode text, so they pass through the same
        // code page in both directions.
        e->Data = platform::CodePage::decode(c.data);
        const int ok = e->Encode();
        // An invalid row has no values and a null human text, so it must leave the loop before
        // back() and fromLatin1 below.
        if (c.values.empty()) {
            EXPECT_EQ(ok, 0);
            continue;
        }
        // A failed ASSERT ends the whole test, so the rows after it are not checked; the EXPECT
        // lines let the loop go on.
        ASSERT_NE(ok, 0);
        EXPECT_EQ(valuesOf(e->SymbolValues), c.values);
        // The check is stored as one byte holding the symbol value, not as a readable character:
        // for "1234" it is 82, from 105 + 12 + 68 = 185 less 103.
        EXPECT_EQ(e->CheckChars, QByteArray(1, char(c.values.back())));
        EXPECT_EQ(e->HumanText, QString::fromLatin1(c.human));
        // Bars: 11 modules per symbol value and 13 for the stop.
        e->BuildPattern();
        // "1234" has four values with start and check, so its pattern is 4 * 11 + 13 = 57 modules.
        EXPECT_EQ(barcode_check::PatternModules(e->Pattern).size(),
                  qsizetype(11 * c.values.size() + 13));
    }
}

TEST_F(Code128Test, ElementsStartWithTheirSampleAndRowDefaults)
{
    // The class name is checked beside the id because both identify an element: make goes from id
    // to class, and the copy below is requested by class name.
    const struct
    {
        int id;
        const char* cls;
        const char* sample;
    } rows[] = {{4, "CCode128A", "CODE128 A"}, {5, "CCode128B", "CODE128 B"},
                {6, "CCode128C", "012345"},    {7, "CCode128Auto", "Code128 Auto"},
                {15, "CEan128", "EAN128"},     {16, "CEan128A", "EAN128A"},
                {17, "CEan128B", "Ean128B"},   {18, "CEan128C", "0128"}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.cls);
        auto e = make(r.id);
        ASSERT_TRUE(e);
        EXPECT_EQ(e->className(), QByteArray(r.cls));
        EXPECT_EQ(e->SymbologyId(), r.id);
        EXPECT_EQ(e->Sample, QString::fromLatin1(r.sample));
        // EAN-128 keeps the FNC1 prefix in its data; the sample keeps its text.
        EXPECT_EQ(e->Data, (r.id >= 15 ? QStringLiteral("%1") : QString()) + e->Sample);
        EXPECT_EQ(e->StyleName, QStringLiteral("Standard"));
        EXPECT_EQ(e->BarHeight, 130);
        EXPECT_EQ(e->GenerateCheck, 1);
        EXPECT_EQ(e->HumanReadable, 1);
        EXPECT_EQ(e->ShowCheck, 0);
        EXPECT_FALSE(e->IsPlaceholder());
        // The text run shows the sample without the "%1" that Data carries for ids 15 and up, so
        // the prefix must not reach the readable line.
        EXPECT_EQ(e->Runs[0].GetText(), QString::fromLatin1(r.sample));
        // A copy carries the symbol values.
        std::unique_ptr<CElement> copy = ElementFactory::copy(r.cls, *e);
        // The factory hands back a CElement, so the copy has to be known to exist before the cast
        // to CCode128 below.
        ASSERT_TRUE(copy);
        EXPECT_EQ(static_cast<CCode128&>(*copy).SymbolValues, e->SymbolValues);
    }
}

// The prefix is judged by the first two characters. "%%1" does not begin with "%1", so it becomes
// "%1%%1", and "%2X" becomes "%1%2X". Empty data is stored as "%1" alone.
TEST_F(Code128Test, Ean128PrefixIsAddedOnceAndKept)
{
    const struct
    {
        const char* data;
        const char* stored;
    } cases[] = {{"%1ABC", "%1ABC"}, {"%%1", "%1%%1"}, {"%2X", "%1%2X"}, {"", "%1"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.data);
        auto e = withData(15, c.data);
        ASSERT_TRUE(e);
        EXPECT_EQ(e->Data, QString::fromLatin1(c.stored));
        // A second rebuild finds the prefix that the first one stored. Were it added again,
        // "%1ABC" would grow with each rebuild.
        e->Rebuild();
        EXPECT_EQ(e->Data, QString::fromLatin1(c.stored));
        EXPECT_EQ(e->Sample, QStringLiteral("EAN128"));
    }
}

// Takes data made of raw code-set and function bytes through an archive and back. The loaded
// element must hold the same bytes and build the same symbol without being given its data again.
TEST_F(Code128Test, RawControlBytesSaveAndReloadWithTheSameSymbol)
{
    const QByteArray raw("\x86\x87\x88\x84"
                         "a\x82\x81\x85X");
    auto e = withData(4, raw);
    ASSERT_TRUE(e);
    // A placeholder would mean that the bytes were refused, and the comparison after loading would
    // then say nothing about the symbol.
    ASSERT_FALSE(e->IsPlaceholder());
    QByteArray bytes;
    {
        // The block ends the archive and its buffer before bytes is opened again for reading;
        // Flush pushes out what the archive still holds.
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        platform::Archive ar(&buffer, platform::Archive::Store);
        e->Serialize(ar);
        ar.Flush();
    }
    auto back = make(4);
    ASSERT_TRUE(back);
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        platform::Archive ar(&buffer, platform::Archive::Load);
        // The version used for loading is a global rather than part of the archive here, so it is
        // set around the call and put back for whatever runs next.
        const int saved = theFileVersion;
        theFileVersion = 609;
        back->Serialize(ar);
        theFileVersion = saved;
    }
    // Compared as code page bytes, since Data is held as Unicode and the bytes above 0x7F have to
    // survive both conversions.
    EXPECT_EQ(platform::CodePage::encode(back->Data), raw);
    EXPECT_EQ(valuesOf(back->SymbolValues),
              (Values{103, 97, 96, 101, 98, 65, 100, 101, 102, 56, 22}));
    EXPECT_EQ(back->Pattern, e->Pattern);
}

// --- The width table against libzint ---

namespace {

// The symbol values of a symbol libzint built, by our check rule, given its
// start and data values.
Values withCheck(Values v)
{
    // The start value has weight 1, like the first data value, so it seeds the sum and v must not
    // be empty. Reducing at each step gives the same remainder as reducing once. For {104, 33} the
    // sum is 137, so 34 is appended.
    int sum = v[0];
    for (size_t i = 1; i < v.size(); ++i)
        sum = int((sum + i * v[i]) % 103);
    v.push_back(sum);
    return v;
}

// Our table's modules for values, with the stop.
QByteArray tableModules(const Values& values)
{
    // Fills SymbolValues directly and skips Encode, so no check is added and values need not form
    // a valid symbol. An empty list gives the 13 modules of the stop alone.
    CCode128 c;
    for (int v : values)
        c.SymbolValues += char(v);
    c.BuildPattern();
    return barcode_check::PatternModules(c.Pattern);
}

// Checks each symbol character of a libzint symbol against the entry of the
// value it stands for; marks the values seen.
void compareWithZint(const barcode_check::ZintSymbol& z, const Values& values,
                     std::vector<bool>& seen)
{
    // A failed ASSERT leaves just this helper; the calling test goes on, and the values not
    // reached here are then also reported as not compared.
    ASSERT_TRUE(z.ok()) << z.text;
    // The length is settled first, so each 11-module slice below lines up with one value, with the
    // stop as the last 13 modules.
    ASSERT_EQ(z.modules.size(), qsizetype(11 * values.size() + 13));
    const auto& table = CCode128::WidthTable();
    for (size_t i = 0; i < values.size(); ++i) {
        // A one-value symbol is 11 + 13 = 24 modules long; the first 11 belong to the value and
        // the rest is the stop.
        const QByteArray ours = tableModules({values[i]}).left(11);
        EXPECT_EQ(z.modules.mid(qsizetype(i) * 11, 11), ours)
            << "value " << values[i] << " (entry " << table[size_t(values[i])] << ")";
        // Marked even when the modules differ, so seen tells what was compared, not what was
        // equal.
        seen[size_t(values[i])] = true;
    }
    EXPECT_EQ(z.modules.right(13), tableModules({}).right(13)) << "stop";
}

} // namespace

// Gathers every value below kSymbolCount over a series of libzint symbols. Each expected list is
// written out by hand, so a call also fails if libzint picks different code sets from those
// listed.
TEST_F(Code128Test, EveryWidthTableEntryEqualsLibzint)
{
    std::vector<bool> seen(CCode128::kSymbolCount, false);
    // Set B: every printable byte and DEL gives values 0 to 95 (in two
    // symbols, as libzint takes at most 60 symbol characters).
    for (int from : {0x20, 0x50}) {
        QByteArray data;
        Values v{104};
        for (int c = from; c < from + 0x30; ++c) {
            data += char(c);
            v.push_back(c - 0x20);
        }
        compareWithZint(barcode_check::ZintEncode(BARCODE_CODE128B, data), withCheck(v), seen);
    }
    // Digit pairs 00 to 99 in set C.
    for (int from : {0, 50}) {
        QByteArray data;
        Values v{105};
        for (int p = from; p < from + 50; ++p) {
            // Padding keeps each number a pair: 7 must become "07", or all the digits after it
            // would pair up differently.
            data += QByteArray::number(p).rightJustified(2, '0');
            v.push_back(p);
        }
        compareWithZint(barcode_check::ZintEncode(BARCODE_CODE128, data), withCheck(v), seen);
    }
    // libzint's automatic choice: start A for a leading control, a change
    // from C to B (100), from B to C (99), from B to A (101), a shift (98),
    // FNC1 (102) in GS1-128 and FNC3 (96) for reader initialisation.
    compareWithZint(barcode_check::ZintEncode(BARCODE_CODE128, QByteArray("\x01"
                                                                          "A\x02",
                                                                          3)),
                    withCheck({103, 65, 33, 66}), seen);
    // Value 65 is 'a' in set B (0x61 less 0x20), but the byte 0x01 in set A, so the same number
    // appears below for both.
    compareWithZint(barcode_check::ZintEncode(BARCODE_CODE128, "1234a"),
                    withCheck({105, 12, 34, 100, 65}), seen);
    compareWithZint(barcode_check::ZintEncode(BARCODE_CODE128, "a123456"),
                    withCheck({104, 65, 99, 12, 34, 56}), seen);
    // Four control bytes in a row bring a lasting change to set A (101) rather than a shift for
    // each. The length is passed explicitly, as for the other data with control bytes.
    compareWithZint(barcode_check::ZintEncode(BARCODE_CODE128, QByteArray("a\x01\x01\x01\x01", 5)),
                    withCheck({104, 65, 101, 65, 65, 65, 65}), seen);
    // Here a single 'a' follows in set A, so libzint shifts (98) for that one character.
    compareWithZint(barcode_check::ZintEncode(BARCODE_CODE128, QByteArray("A\x01"
                                                                          "a",
                                                                          3)),
                    withCheck({103, 33, 65, 98, 65}), seen);
    // The square brackets mark the application identifier for libzint and are not encoded, which
    // leaves the pairs 90 and 12.
    compareWithZint(barcode_check::ZintEncode(BARCODE_GS1_128, "[90]12", GS1_MODE),
                    withCheck({105, 102, 90, 12}), seen);
    compareWithZint(barcode_check::ZintEncode(BARCODE_CODE128B, "A", DATA_MODE, READER_INIT),
                    withCheck({104, 96, 33}), seen);
    // What is left (FNC2, 97) appears as the check character of a symbol:
    // "A" and a second byte chosen so the check comes out 97.
    for (int v2 = 0; v2 < 96; ++v2) {
        const Values v = withCheck({104, 33, v2});
        if (v.back() != 97)
            continue;
        compareWithZint(
            barcode_check::ZintEncode(BARCODE_CODE128B, QByteArray("A") + char(v2 + 32)), v, seen);
        break;
    }
    // Fails for any entry that the symbols above did not reach, so a table that grows needs a new
    // symbol here.
    for (int v = 0; v < CCode128::kSymbolCount; ++v)
        EXPECT_TRUE(seen[size_t(v)]) << "value " << v << " not compared";
}

// Starts from text rather than from listed values, so set B encoding, the check and the pattern
// are compared together. The texts include one digit, one space and punctuation from the upper end
// of the set.
TEST_F(Code128Test, SetBSymbolsEqualLibzintModuleForModule)
{
    for (const char* text : {"CODE128 B", "Hello, World!", "a~b|c{d}", "0", " ", "ABC123xyz"}) {
        SCOPED_TRACE(text);
        auto e = withData(5, text);
        ASSERT_TRUE(e);
        const barcode_check::ZintSymbol z = barcode_check::ZintEncode(BARCODE_CODE128B, text);
        ASSERT_TRUE(z.ok()) << z.text;
        EXPECT_EQ(barcode_check::PatternModules(e->Pattern), z.modules);
        EXPECT_EQ(barcode_check::Runs(barcode_check::PatternModules(e->Pattern)),
                  barcode_check::Runs(z.modules));
    }
}

// --- Decoding what is drawn ---

TEST_F(Code128Test, DrawnSymbolsDecodeAtEveryOrientation)
{
    const struct
    {
        int id;
        QByteArray data;
        QByteArray bytes;
        // The identifier the reader reports: "]C1" stands for a symbol with FNC1 in first
        // position, which is how EAN-128 differs from plain Code 128 ("]C0"). The FNC1 is not part
        // of the expected bytes.
        const char* symbologyId;
    } cases[] = {
        {7, "Code128 Auto", "Code128 Auto", "]C0"}, {6, "012345", "012345", "]C0"},
        {4, "CODE128 A", "CODE128 A", "]C0"},       {15, "EAN128", "EAN128", "]C1"},
        {15, "1234567", "1234567", "]C1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.data.constData());
        auto e = withData(c.id, c.data);
        ASSERT_TRUE(e);
        // Taken before any turning, because a rebuild at another orientation replaces the
        // element's bitmap.
        const BarBitmap upright = e->Bitmap;
        const auto results = barcode_check::DecodeAtEveryOrientation(*e, BarcodeFormat::Code128);
        for (int q = 0; q < 4; ++q) {
            SCOPED_TRACE(q * 90);
            EXPECT_TRUE(results[size_t(q)].ok) << results[size_t(q)].error;
            EXPECT_EQ(results[size_t(q)].bytes, c.bytes);
            EXPECT_EQ(results[size_t(q)].symbologyId, c.symbologyId);
        }
        // Turning back the turned bitmap gives the upright one pixel for pixel.
        e->Orientation = 270;
        e->Rebuild();
        // 270 and a further 90 degrees make a full turn only if the element turns the same way as
        // QTransform; with the opposite sense the result would stand upside down.
        EXPECT_EQ(e->Bitmap.Image().transformed(QTransform().rotate(90)), upright.Image());
    }
}

TEST_F(Code128Test, EveryValidRowWithoutFunctionCharactersDecodesToItsData)
{
    for (const ValueCase& c : kValueCases) {
        if (c.values.empty())
            continue;
        const Values& v = c.values;
        // The range leaves out start and check, as the check may take any value, these included.
        // Rows with FNC1 to FNC3 in the data are skipped, and with them all rows of ids 15 to 18.
        if (std::any_of(v.begin() + 1, v.end() - 1,
                        [](int x) { return x == 96 || x == 97 || x == 102; }))
            continue;
        SCOPED_TRACE(testing::Message() << "id " << c.id << " data " << c.data.toHex(' ').data());
        auto e = withData(c.id, c.data);
        ASSERT_TRUE(e);
        // The data bytes after escapes, without the code-set controls.
        QByteArray expected;
        // Control bytes below 0x80 stay in the expectation: for "a\tb" the reader must return the
        // tab, although the human text is "ab".
        for (char b : e->DataWithoutCheck)
            if (static_cast<unsigned char>(b) < 0x80)
                expected += b;
        const barcode_check::Decoded d = barcode_check::DecodeElement(*e, BarcodeFormat::Code128);
        EXPECT_TRUE(d.ok) << d.error;
        EXPECT_EQ(d.bytes, expected);
    }
}

TEST_F(Code128Test, PrintedToPdfTheSymbolDecodes)
{
    if (!barcode_check::HavePdfToPpm())
        GTEST_SKIP() << "pdftoppm is not installed";
    for (int dpi : {203, 300}) {
        SCOPED_TRACE(dpi);
        // The resolution is set before the element is built, so its bars are laid out for the
        // printer they go to.
        printer.dpiX = printer.dpiY = dpi;
        auto e = withData(7, "Tavelle 128 / 0042");
        ASSERT_TRUE(e);
        e->OnPrinterChanged(nullptr);
        e->PlaceAt(nullptr, 100, 100);
        // A folder for each resolution keeps the output of the two passes apart.
        const QString folder = testing_support::makeFolder(QStringLiteral("c128_pdf_%1").arg(dpi));
        QString why;
        const QImage page = barcode_check::PrintAndRaster(*e, dpi, folder, &why);
        ASSERT_FALSE(page.isNull()) << why.toStdString();
        const barcode_check::Decoded d = barcode_check::Decode(page, BarcodeFormat::Code128);
        EXPECT_TRUE(d.ok) << d.error;
        EXPECT_EQ(d.bytes, QByteArray("Tavelle 128 / 0042"));
    }
}

// --- Native printer barcodes ---

namespace {

// Offsets count bytes from the start of the record. The value is read as little-endian on any
// host, and offset + 2 must not exceed the size of b.
qint16 field16(const QByteArray& b, int offset)
{
    return qFromLittleEndian<qint16>(b.constData() + offset);
}

qint32 field32(const QByteArray& b, int offset)
{
    return qFromLittleEndian<qint32>(b.constData() + offset);
}

// Draws the element as on a printer: true when anything was painted.
bool printInk(CElement& e)
{
    // Nothing painted means that the element left the barcode to the driver, so callers expect
    // false for native output and true for ordinary drawing.
    QImage image(1200, 1200, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        // The image counts as a printer while this scope lives, so it has to enclose the drawing.
        // The painter is declared after it and ends first, before the pixels are read.
        PrinterDeviceScope mark(&image);
        QPainter p(&image);
        // 254 units make an inch, drawn as 300 pixels. The image thus shows about 1016 units each
        // way, enough for the positions used below.
        p.setTransform(QTransform::fromScale(300 / 254.0, 300 / 254.0));
        e.Draw(p, platform::Rect(0, 0, 10000, 10000));
    }
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128)
                return true;
    return false;
}

} // namespace

TEST_F(Code128Test, NativeRecordByteForByte)
{
    RecordingDriver driver;
    driver.symbologies = {5};
    // The origin is added to the element's position: 50 + 100 = 150 and 60 + 200 = 260 in the
    // first two fields.
    driver.origin = QPoint(50, 60);
    DriverScope installed(&driver);

    auto e = withData(5, "AB");
    ASSERT_TRUE(e);
    e->PlaceAt(nullptr, 100, 200);
    e->NativePrint = PrintNative;
    EXPECT_FALSE(printInk(*e));
    ASSERT_EQ(driver.escapes.size(), 1u);
    EXPECT_EQ(driver.escapes[0].first, NATIVE_ESC_BARCODE);
    // Refers into the driver's list, so r must not be used after escapes.clear() further down.
    const QByteArray& r = driver.escapes[0].second;
    // 44 bytes precede the data, followed by the two data bytes and one check byte.
    ASSERT_EQ(r.size(), 47);
    EXPECT_EQ(field16(r, 0), 150);
    EXPECT_EQ(field16(r, 2), 260);
    EXPECT_EQ(field16(r, 4), 5);
    const qint16 widths[8] = {4, 8, 12, 16, 4, 8, 12, 16};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(field16(r, 6 + 2 * i), widths[i]) << i;
    EXPECT_EQ(field16(r, 22), 130);
    EXPECT_EQ(field32(r, 24), 0);
    EXPECT_EQ(field16(r, 28), 1);
    // The symbol's length: four values and the stop are 57 modules, and 57 * 4 = 228. The same
    // number returns as the bitmap's height once the element is turned.
    EXPECT_EQ(field16(r, 30), 228);
    EXPECT_EQ(field32(r, 32), 0);
    EXPECT_EQ(r[36], 1);
    EXPECT_EQ(r[37], 1);
    EXPECT_EQ(field16(r, 38), 1);
    EXPECT_EQ(field16(r, 40), 2);
    EXPECT_EQ(field16(r, 42), 0);
    // The record ends with the check as a raw value: 104 + 33 + 2 * 34 = 205, less 103 is 102,
    // which is 0x66.
    EXPECT_EQ(r.mid(44), QByteArray("AB\x66"));

    // At 270 degrees: bit 8 and the turned bitmap's height.
    e->Orientation = 270;
    e->Rebuild();
    driver.escapes.clear();
    EXPECT_FALSE(printInk(*e));
    ASSERT_EQ(driver.escapes.size(), 1u);
    EXPECT_EQ(field16(driver.escapes[0].second, 28), 8);
    EXPECT_EQ(field16(driver.escapes[0].second, 30), e->Bitmap.Height());
    EXPECT_EQ(e->Bitmap.Height(), 228);

    // A driver without that orientation, or that rejects the escape, gets
    // the element painted.
    driver.orientations = {0, 1, 2};
    driver.escapes.clear();
    EXPECT_TRUE(printInk(*e));
    EXPECT_TRUE(driver.escapes.empty());
    driver.orientations = {0, 1, 2, 3};
    // With result 0 the driver still records the escape but reports failure, so the same draw has
    // to send one escape and then paint.
    driver.result = 0;
    EXPECT_TRUE(printInk(*e));
    EXPECT_EQ(driver.escapes.size(), 1u);
}

TEST_F(Code128Test, WithoutANativeDriverOrForOtherSymbologiesTheElementIsPainted)
{
    auto e = withData(5, "AB");
    ASSERT_TRUE(e);
    e->NativePrint = PrintNative;
    EXPECT_TRUE(printInk(*e)); // the printer reports no native driver

    RecordingDriver driver;
    // The driver is present but lists symbology 4, while the element is 5, so it must not be
    // offered the barcode.
    driver.symbologies = {4};
    DriverScope installed(&driver);
    EXPECT_TRUE(printInk(*e));
    EXPECT_TRUE(driver.escapes.empty());
    // Not marked Native: painted even where the driver could.
    driver.symbologies = {5};
    e->NativePrint = 0;
    EXPECT_TRUE(printInk(*e));
    EXPECT_TRUE(driver.escapes.empty());
}

TEST_F(Code128Test, DataTooLongForTheRecordIsNeverSentNatively)
{
    auto e = withData(5, "A");
    ASSERT_TRUE(e);
    // Set directly, without encoding again, so the one check byte of "A" remains. The limit counts
    // data bytes without the check: MaxBytes fits and one more is refused, leaving a largest
    // record of 44 + MaxBytes + 1 bytes.
    e->DataWithoutCheck = QByteArray(tagNATIVEBARCODE::MaxBytes + 1, 'A');
    EXPECT_FALSE(MakeNativeBarcode(*e, {}).has_value());
    e->DataWithoutCheck = QByteArray(tagNATIVEBARCODE::MaxBytes, 'A');
    const auto r = MakeNativeBarcode(*e, {});
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->toBytes().size(), 44 + tagNATIVEBARCODE::MaxBytes + 1);
}

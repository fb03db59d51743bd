// The two-dimensional symbol elements: defaults, module sizes at the
// printer's resolution, the placeholder, GS1 data, records and template
// blocks; every symbol drawn is read back by zxing-cpp.
#include "barcode/matrix/data_matrix.h"
#include "barcode/matrix/gs1_128.h"
#include "barcode/matrix/gs1_databar.h"
#include "barcode/matrix/matrix_classes.h"
#include "barcode/matrix/pdf417.h"
#include "barcode/matrix/qr_code.h"

#include "barcode/barcode_preferences.h"
#include "barcode/code128.h"
#include "model/element_list.h"
#include "model/globals.h"
#include "model/gs1_source.h"
#include "model/preference_service.h"
#include "model/template_writer.h"
#include "platform/archive.h"
#include "platform/codepage.h"
#include "support/barcode_check.h"
#include "support/test_support.h"
#include "test_symbology.h"

#include <ZXing/DecodeHints.h>
#include <ZXing/ImageView.h>
#include <ZXing/ReadBarcode.h>

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace {

using ZXing::BarcodeFormat;

// Tests change the printer's resolution, the preferences and the variables through process-wide
// services, so the fixture installs its own and puts the shared ones back afterwards. Nothing one
// test sets may reach the next.
class MatrixTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The factory creates elements by class name, so the classes have to be registered before
        // make() is called.
        RegisterMatrixElementClasses();
        services::setPreferences(&prefs);
    }
    void TearDown() override
    {
        // One test writes a type, a height and flags into this global. Without the reset, barcodes
        // constructed in later tests could start from them.
        theBarcodePreferences = BarcodeElementPreferences();
        // The service holds the address of a member of this fixture, which is about to be
        // destroyed.
        services::setPreferences(nullptr);
    }

    // Creates an element through the factory, as a label file would name it, and hands it over as
    // T. An unknown name or a class that is no T records a failure and gives null, so callers
    // assert on the result before using it.
    template <class T> static std::unique_ptr<T> make(const char* cls)
    {
        std::unique_ptr<CElement> e = ElementFactory::create(cls);
        auto* b = dynamic_cast<T*>(e.get());
        if (!b) {
            ADD_FAILURE() << "no class " << cls;
            return nullptr;
        }
        // Ownership is given up only after the cast has succeeded. On the failing path above, e
        // still owns the element and frees it.
        e.release();
        return std::unique_ptr<T>(b);
    }

    // The printer is declared before the scope because the scope takes its address. Members are
    // destroyed in reverse order, so the scope also ends first.
    FakeBarcodePrinter printer;
    PrinterScope scope{&printer};
    PreferenceService prefs;
};

// Gives the bytes an element saves. Comparing two such results is how the tests show that a load
// and a save lose nothing.
QByteArray store(CElement& e)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        // The inner block ends the archive's life before the bytes are returned, and the flush
        // pushes out what it has buffered.
        platform::Archive ar(&buffer, platform::Archive::Store);
        e.Serialize(ar);
        ar.Flush();
    }
    return bytes;
}

// Loads bytes of a file of the current version into e; the bytes left over.
qint64 load(CElement& e, QByteArray bytes)
{
    // The file version is a global that loading depends on. A guard object restores it, because
    // Serialize can throw, as the test with the cut record expects.
    struct Version
    {
        int saved = theFileVersion;
        Version() { theFileVersion = 609; }
        ~Version() { theFileVersion = saved; }
    } version;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    platform::Archive ar(&buffer, platform::Archive::Load);
    e.Serialize(ar);
    // A result of 0 means the record was read to its last byte. A field too few would leave bytes
    // over.
    return ar.bytesLeft();
}

// A missing fixture is recorded as a failure and gives empty bytes, so the test is reported as
// failed even if the caller goes on.
QByteArray readRecord(const char* name)
{
    QFile f(testing_support::fixture(QStringLiteral("matrix_records/") + QLatin1String(name)));
    if (!f.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "missing fixture " << name;
        return {};
    }
    return f.readAll();
}

QString templateOf(const CElement& e)
{
    TemplateWriter out;
    e.WriteTemplate(out);
    return QString::fromUtf8(out.bytes());
}

// The element's symbol read by zxing-cpp, with what the plain harness does
// not give: the error-correction level.
struct Read
{
    bool ok = false;
    QByteArray bytes;
    // The level comes back as the reader's letter, for example "Q", not as the number the element
    // stores.
    std::string symbologyId, ecLevel;
};

// Reads the symbol from the element's own bitmap. The image is first turned back upright, because
// the reader is told not to try rotations: a symbol turned the wrong way for its Orientation
// therefore fails instead of being found anyway.
Read readElement(const CBarcode& e, BarcodeFormat format)
{
    // One byte per pixel is what the reader's Lum format expects.
    QImage image = barcode_check::BarImage(e).convertToFormat(QImage::Format_Grayscale8);
    if (e.Orientation != 0)
        image = image.transformed(QTransform().rotate(-e.Orientation));
    // The view only points into the image's memory, so the image has to outlive the read. The line
    // length is passed as well, because QImage pads its lines to a multiple of four bytes.
    const ZXing::ImageView view(image.constBits(), image.width(), image.height(),
                                ZXing::ImageFormat::Lum, int(image.bytesPerLine()));
    ZXing::DecodeHints hints;
    hints.setFormats(format);
    hints.setTryRotate(false);
    const ZXing::Result r = ZXing::ReadBarcode(view, hints);
    Read out;
    out.ok = r.isValid();
    out.bytes =
        QByteArray(reinterpret_cast<const char*>(r.bytes().data()), qsizetype(r.bytes().size()));
    out.symbologyId = r.symbologyIdentifier();
    const auto level = r.ecLevel();
    out.ecLevel = std::string(level.begin(), level.end());
    return out;
}

// A GS1 data variable as the data graph lists it.
class FakeGS1Variable : public DataNodeVariable, public GS1DataSource
{
public:
    QString name = QStringLiteral("GS1_1");
    QString data;
    QString readable;
    // Counts the calls of EndPrinting, so a test can tell that an element passed the end of data
    // entry on exactly once.
    int endings = 0;
    int GetKind() const override { return KindGS1Data; }
    QString GetName() const override { return name; }
    void SetName(const QString& n) override { name = n; }
    int GetSources(QList<int>&, QStringList&) const override { return 0; }
    void SetSourceValue(const QString&, int, const QString&, int) override {}
    QString GetValue() const override { return data; }
    void OnDataChanged() override {}
    bool IsPromptedAtPrint() const override { return false; }
    void RenameSource(int, const QString&, const QString&) override {}
    // The barcode data is the field as the test set it, with nothing derived from the parts. A
    // test that fills parts must build the matching data itself.
    QString GetBarcodeData() const override { return data; }
    QString GetReadableText() const override { return readable; }
    QList<GS1Part> GetParts() const override { return parts; }
    void EndPrinting() override { ++endings; }
    // Empty unless a test fills it, so most tests exercise the joined data and the readable text
    // alone.
    QList<GS1Part> parts;
};

// The label's variables while it lives: at most the one variable.
class OneVariable : public VariableService
{
public:
    // Registers itself as the variable service for as long as it lives. Tests declare it before
    // their elements, so the elements are destroyed while the service is still there.
    explicit OneVariable(DataNodeVariable* v = nullptr) : variable(v)
    {
        services::setVariables(this);
    }
    ~OneVariable() override { services::setVariables(nullptr); }
    // A copy's destructor would clear the service while the original still stands for it.
    OneVariable(const OneVariable&) = delete;
    OneVariable& operator=(const OneVariable&) = delete;

    DataNodeVariable* variable = nullptr;
    // The kind must match exactly but the name ignores case, so an element that asks for "gs1_1"
    // finds "GS1_1".
    DataNodeVariable* FindVariable(int kind, const QString& name) const override
    {
        return variable && variable->GetKind() == kind &&
                       variable->GetName().compare(name, Qt::CaseInsensitive) == 0
                   ? variable
                   : nullptr;
    }
};

} // namespace

// --- Data Matrix ---

TEST_F(MatrixTest, NewDataMatrixAndItsModuleAtEachResolution)
{
    auto e = make<CDataMatrix>("CDataMatrix");
    ASSERT_TRUE(e);
    EXPECT_EQ(e->SymbologyId(), 27);
    // The four values are error-correction type, format, rows and columns. 0 x 0 leaves the size
    // to the generator.
    EXPECT_EQ(e->Params, (tagDATAMATRIXPARAMS{26, 5, 0, 0}));
    // The unit is a hundredth of a mil, so 2000 is 20 mil.
    EXPECT_EQ(e->XDimension, 2000);
    EXPECT_EQ(e->Data.count(QStringLiteral("\r\n")), 10); // eleven lines
    EXPECT_GT(e->Data.size(), 400);
    EXPECT_FALSE(e->IsPlaceholder());
    for (int h = 0; h < 8; ++h)
        EXPECT_FALSE(e->CanUseHandle(h));

    // One character keeps the symbol at its smallest size, so the bitmap's size gives the module
    // width directly.
    e->Data = QStringLiteral("A");
    const struct
    {
        int dpiX, dpiY, orientation, module;
    } cases[] = {
        {300, 300, 0, 6},   {203, 203, 0, 4},    {300, 600, 0, 6},
        {300, 600, 90, 12}, {300, 600, 270, 12}, {300, 600, 180, 6},
    };
    // A module is 20 mil in whole dots: 6 at 300 dpi, 4.06 and so 4 at 203 dpi, 12 at 600 dpi. On
    // the 300 x 600 printer the unturned and the 180 degree symbol take the 300 dpi direction, and
    // a quarter turn takes the 600 dpi one.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dpiX << "x" << c.dpiY << " at " << c.orientation);
        printer.dpiX = c.dpiX;
        printer.dpiY = c.dpiY;
        e->Orientation = c.orientation;
        // Changing the printer or a field does not redraw by itself here; the bitmap follows when
        // Rebuild runs.
        e->Rebuild();
        ASSERT_FALSE(e->IsPlaceholder());
        // "A" makes a 10 x 10 symbol, built upright and turned.
        EXPECT_EQ(e->Bitmap.Width(), 10 * c.module);
        EXPECT_EQ(e->Bitmap.Height(), 10 * c.module);
        const auto read = barcode_check::DecodeElement(*e, BarcodeFormat::DataMatrix);
        EXPECT_TRUE(read.ok) << read.error;
        EXPECT_EQ(read.bytes, QByteArray("A"));
    }
}

TEST_F(MatrixTest, DataMatrixSizePairsAndTheDefaultSample)
{
    auto e = make<CDataMatrix>("CDataMatrix");
    ASSERT_TRUE(e);
    // Pairs are rows first, then columns. Squares, from the smallest to the largest, and
    // rectangles are both covered, since swapped rows and columns would show in the rectangles
    // alone.
    const int sizes[][2] = {{10, 10}, {26, 26}, {144, 144}, {8, 18}, {8, 32},
                            {12, 26}, {12, 36}, {16, 36},   {16, 48}};
    for (const auto& s : sizes) {
        SCOPED_TRACE(testing::Message() << s[0] << " x " << s[1]);
        e->Params.rows = s[0];
        e->Params.columns = s[1];
        e->Data = QStringLiteral("A");
        e->Rebuild();
        ASSERT_FALSE(e->IsPlaceholder());
        // Rows give the height and columns the width, at 6 dots a module: 12 x 26 makes a bitmap
        // 72 high and 156 wide.
        EXPECT_EQ(e->Bitmap.Height(), 6 * s[0]);
        EXPECT_EQ(e->Bitmap.Width(), 6 * s[1]);
        EXPECT_EQ(barcode_check::DecodeElement(*e, BarcodeFormat::DataMatrix).bytes, "A");
        // The sample is too long for the small sizes.
        e->Data = CDataMatrix::DefaultSampleText();
        e->Rebuild();
        // Of the sizes listed here 144 x 144 alone has 52 rows or more, so it is the one that must
        // hold the sample of over 400 characters.
        EXPECT_EQ(e->IsPlaceholder(), s[0] < 52) << "sample";
    }
}

TEST_F(MatrixTest, PlaceholderForRefusedDataAndModulesOfNoDots)
{
    auto e = make<CDataMatrix>("CDataMatrix");
    ASSERT_TRUE(e);
    // Kept to show that a refusal draws the placeholder without touching the element's sample
    // text.
    const QString sample = e->Sample;
    e->Params.eccType = 8; // ECC-100: not made here
    e->Rebuild();
    EXPECT_TRUE(e->IsPlaceholder());
    // At 300 dpi the frame is 1.5 by 0.75 inch: 450 by 225 dots.
    EXPECT_EQ(e->Bitmap.Width(), 450);
    EXPECT_EQ(e->Bitmap.Height(), 225);
    EXPECT_EQ(e->Sample, sample);
    // Turned with the element: across and along swap.
    e->Orientation = 90;
    printer.dpiY = 600;
    e->Rebuild();
    // Each direction uses its own resolution after the swap: 0.75 inch at 300 dpi is 225 dots
    // across, and 1.5 inches at 600 dpi are 900 dots down.
    EXPECT_EQ(e->Bitmap.Width(), 225);
    EXPECT_EQ(e->Bitmap.Height(), 900);
    e->Orientation = 0;
    printer.dpiY = 300;
    // Where the frame would be more than a bitmap holds it is drawn less
    // high, never left out.
    printer.dpiX = printer.dpiY = 9600;
    e->Rebuild();
    EXPECT_TRUE(e->IsPlaceholder());
    // The width keeps its full 1.5 inches, 14400 dots at 9600 dpi. The height gives way, from the
    // 7200 dots that 0.75 inch would take, until the product fits MaxPixels.
    EXPECT_EQ(e->Bitmap.Width(), 14400);
    EXPECT_GT(e->Bitmap.Height(), 1000);
    EXPECT_LE(qint64(e->Bitmap.Width()) * e->Bitmap.Height(), BarBitmap::MaxPixels);
    printer.dpiX = printer.dpiY = 300;

    // x-dimensions from a file: no dots, negative, beyond any label.
    e->Params.eccType = 26;
    e->Data = QStringLiteral("A");
    // A value of 1 is a hundredth of a mil, about 0.003 dots at 300 dpi, which rounds to no dot at
    // all. The smallest qint32 is included because it has no positive counterpart, so negating it
    // would overflow.
    for (qint32 x : {0, 1, -2000, std::numeric_limits<qint32>::min()}) {
        e->XDimension = x;
        e->Rebuild();
        EXPECT_TRUE(e->IsPlaceholder()) << x;
    }
    e->XDimension = std::numeric_limits<qint32>::max();
    e->Rebuild();
    EXPECT_FALSE(e->IsPlaceholder());
    // One inch at 300 dpi is 300 dots a module, and "A" needs 10 modules, hence 3000 dots.
    EXPECT_EQ(e->Bitmap.Width(), 10 * 300); // bounded to a one-inch module
}

// %D000 is the byte with decimal value 0, %H41 the byte with hexadecimal value 41, which is "A",
// and %% a percent sign. The accented letter goes in as its single code page byte E9.
TEST_F(MatrixTest, EscapedBytesReachTheSymbolWithTheirLength)
{
    auto e = make<CDataMatrix>("CDataMatrix");
    ASSERT_TRUE(e);
    e->Data = QStringLiteral("A%D000B%H41%%\u00e9");
    e->Rebuild();
    ASSERT_FALSE(e->IsPlaceholder());
    const auto read = barcode_check::DecodeElement(*e, BarcodeFormat::DataMatrix);
    // The length is given because the second byte is zero: without it the expected array would end
    // after "A" and the comparison would cover one byte.
    EXPECT_EQ(read.bytes, QByteArray("A\0BA%\xE9", 6));
}

// Saves an element whose fields all differ from a new one's, loads it into a fresh element and
// saves again. Equal bytes from both saves show that the record carries what the first element
// held.
TEST_F(MatrixTest, DataMatrixRecordAndTemplate)
{
    auto e = make<CDataMatrix>("CDataMatrix");
    ASSERT_TRUE(e);
    e->Params = {26, 6, 12, 26};
    e->XDimension = 1500;
    e->Data = QStringLiteral("DATA");
    e->Sample = QStringLiteral("S<1>");
    e->Origin = QPoint(120, -35);
    e->Orientation = 270;
    e->BarHeight = 999; // not in the record
    const QByteArray bytes = store(*e);

    auto back = make<CDataMatrix>("CDataMatrix");
    ASSERT_TRUE(back);
    // Taken before loading: the record has no bar height, so the fresh element must keep its own
    // and not take 999.
    const int height = back->BarHeight;
    EXPECT_EQ(load(*back, bytes), 0);
    EXPECT_EQ(back->Params, e->Params);
    EXPECT_EQ(back->XDimension, 1500);
    EXPECT_EQ(back->Data, QStringLiteral("DATA"));
    EXPECT_EQ(back->Sample, QStringLiteral("S<1>"));
    EXPECT_EQ(back->Origin, QPoint(120, -35));
    EXPECT_EQ(back->Orientation, 270);
    EXPECT_EQ(back->BarHeight, height);
    // The two saves must agree byte for byte, which also covers fields not compared above.
    EXPECT_EQ(store(*back), bytes);
    // Rebuilt on loading.
    EXPECT_EQ(barcode_check::DecodeElement(*back, BarcodeFormat::DataMatrix).bytes, "DATA");
    // A record cut in the origin fails as the archive does.
    auto cut = make<CDataMatrix>("CDataMatrix");
    // Six bytes less leave the origin incomplete. The load must throw and not go on with a
    // half-read position.
    EXPECT_THROW(load(*cut, bytes.left(bytes.size() - 6)), platform::ArchiveError);

    const QString t = templateOf(*e);
    // The sample's angle brackets are written as entities, and 1500 hundredths of a mil appear as
    // 15.00. The type line is followed directly by the position: no bar height is written between
    // them.
    const QStringList expected = {
        QStringLiteral("  <barcode>\r\n"),
        QStringLiteral("    <type=\"27\"/>\r\n"
                       "    <position units=\"TMM\" x=\"120\" y=\"-35\"/>\r\n"
                       "    <orientation=\"270\"/>\r\n"
                       "    <ecc-type=\"26\"/>\r\n"
                       "    <format=\"6\"/>\r\n"
                       "    <size rows=\"12\" columns=\"26\"/>\r\n"
                       "    <x-dimension units=\"mil\" value=\"15.00\"/>\r\n"
                       "    <sample-data>S&lt;1&gt;</sample-data>\r\n"
                       "  </barcode>\r\n"),
    };
    EXPECT_TRUE(t.startsWith(expected[0])) << t.toStdString();
    EXPECT_TRUE(t.endsWith(expected[1])) << t.toStdString();
}

// Here the bytes come from fixture files and not from store(), so a mistake made alike in saving
// and loading cannot cancel itself out.
TEST_F(MatrixTest, RecordsOfAnIndependentWriterLoadAndWriteBackUnchanged)
{
    struct Expect
    {
        QString data, sample;
        QPoint origin;
        int orientation;
    };
    const struct
    {
        const char* cls;
        const char* file;
        Expect expect;
    } cases[] = {
        {"CDataMatrix",
         "data_matrix.bin",
         {QStringLiteral("DM \u00e9 data"), QStringLiteral("DM sample"), {120, -35}, 270}},
        {"CGS1DMatrix",
         "gs1_data_matrix.bin",
         {QStringLiteral("~10112345678901231~110ABC"),
          QStringLiteral("0112345678901231%110ABC"),
          {40, 50},
          0}},
        {"CPDF417",
         "pdf417.bin",
         {QStringLiteral("PDF data"), QStringLiteral("PDF sample"), {10, 20}, 180}},
        {"CQRCode",
         "qr_code.bin",
         {QStringLiteral("https://example.com/q"), QStringLiteral("QR sample"), {7, 8}, 90}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const QByteArray bytes = readRecord(c.file);
        // The common base is enough for the fields compared in this loop. The parameters of each
        // symbology live in the derived classes and are checked after it.
        auto e = make<CMatrixSymbol>(c.cls);
        ASSERT_TRUE(e);
        ASSERT_EQ(load(*e, bytes), 0);
        EXPECT_EQ(e->Data, c.expect.data);
        EXPECT_EQ(e->Sample, c.expect.sample);
        EXPECT_EQ(e->Origin, c.expect.origin);
        EXPECT_EQ(e->Orientation, c.expect.orientation);
        EXPECT_FALSE(e->IsPlaceholder());
        // Saving what was just loaded must give the fixture back unchanged, so neither the load
        // nor the rebuild may normalise a stored field.
        EXPECT_EQ(store(*e), bytes);
    }
    auto dm = make<CDataMatrix>("CDataMatrix");
    load(*dm, readRecord("data_matrix.bin"));
    EXPECT_EQ(dm->Params, (tagDATAMATRIXPARAMS{26, 6, 12, 26}));
    EXPECT_EQ(dm->XDimension, 1500);
    auto pdf = make<CPDF417>("CPDF417");
    load(*pdf, readRecord("pdf417.bin"));
    // In order: symbol type, aspect ratio 3:7, rows, columns, error-correction type, level and
    // percentage, x-dimension, module aspect, truncate and force binary. Distinct neighbours make
    // a swapped pair of fields show in most places.
    EXPECT_EQ(pdf->Params, (tagPDF417PARAMS{2, 307, 40, 6, 1, 4, 25, 1500, 2, 1, 1}));
    auto qr = make<CQRCode>("CQRCode");
    load(*qr, readRecord("qr_code.bin"));
    EXPECT_EQ(std::tuple(qr->Level, qr->Mask), std::tuple(2, 3));
    // The record's module width comes to 5 dots on the fixture's 300 dpi printer.
    EXPECT_EQ(qr->Generator().ModuleDotsX(), 5);
}

// The digest of an element's symbol bitmap, module for module.
QString bitmapDigest(const CBarcode& e)
{
    // Conversion to one byte per pixel makes the digest independent of the format the bitmap is
    // kept in.
    const QImage image = barcode_check::BarImage(e).convertToFormat(QImage::Format_Grayscale8);
    QCryptographicHash hash(QCryptographicHash::Sha1);
    // The size goes in first. Otherwise two bitmaps with the same run of pixels but other line
    // lengths, such as 2 x 6 and 3 x 4, could share a digest.
    hash.addData(QByteArray::number(image.width()) + 'x' + QByteArray::number(image.height()));
    // Lines are added one at a time and only for the image's width, which leaves the padding bytes
    // at their ends out of the digest.
    for (int y = 0; y < image.height(); ++y)
        hash.addData(
            QByteArrayView(reinterpret_cast<const char*>(image.constScanLine(y)), image.width()));
    return QString::fromLatin1(hash.result().toHex());
}

// Labels saved before the symbols took any text: the independent writer's
// records make the symbol they always made, pixel for pixel (the digests are
// those the build before drew). A text with accents and the euro sign, which
// ISO 8859-1 lacks, goes behind ECI 23 (Windows-1252) since then, and these
// are its symbols.
TEST_F(MatrixTest, CodePageDataMakesTheSymbolItMadeBefore)
{
    // A digest that differs means the symbol on already saved labels would change. That can happen
    // while it still decodes, since another encodation or mask reads back the same, so decoding
    // alone cannot replace this check.
    const struct
    {
        const char* cls;
        const char* file;
        const char* data; // UTF-8 put in place of the record's; nullptr: the record's
        const char* digest;
    } cases[] = {
        {"CDataMatrix", "data_matrix.bin", nullptr, "02a75af914bd24d613a1031f3a5784a8014646cc"},
        {"CDataMatrix", "data_matrix.bin", "Gr\u00FC\u00DFe \u20AC5 Zo\u00EB",
         "5ddd0d27261061b5b32e5ff71e256788537b2253"},
        {"CPDF417", "pdf417.bin", nullptr, "3e131c50dd0d95d02c7f6cfa29a72ed58947fdf7"},
        {"CPDF417", "pdf417.bin", "Gr\u00FC\u00DFe \u20AC5 Zo\u00EB",
         "93929ad813600fead2abf2a51a4bfc7f43a19e41"},
        {"CQRCode", "qr_code.bin", nullptr, "2435f9c9c45f5934405fba8c12bc353f046edf17"},
        {"CQRCode", "qr_code.bin", "Gr\u00FC\u00DFe \u20AC5 Zo\u00EB",
         "ca2ded0e1f56a403cd890552a40e6f6ce34d7b17"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + (c.data ? " with other data" : ""));
        auto e = make<CMatrixSymbol>(c.cls);
        ASSERT_TRUE(e);
        ASSERT_EQ(load(*e, readRecord(c.file)), 0);
        // Loading has already built the record's own symbol. Replacing Data needs a Rebuild, which
        // works on Data; Refresh would start again from the stored sample and lose the new text.
        if (c.data) {
            e->Data = QString::fromUtf8(c.data);
            e->Rebuild();
        }
        ASSERT_FALSE(e->IsPlaceholder());
        EXPECT_EQ(bitmapDigest(*e).toStdString(), std::string(c.digest));
    }
}

// What a reader takes a symbol's bytes for is what was typed: text ISO 8859-1
// holds goes as those bytes without a designator (as it always did), text
// that needs Windows-1252's 0x80-0x9F as its Windows-1252 bytes behind ECI 23,
// anything else as UTF-8 behind ECI 26. zxing-cpp reads each back exactly.
// GS1 data takes no other set and refuses them.
TEST_F(MatrixTest, EveryTextReadsBackAsTypedBehindTheDesignatorOfItsSet)
{
    const struct
    {
        const char* cls;
        BarcodeFormat format;
    } kinds[] = {
        {"CQRCode", BarcodeFormat::QRCode},
        {"CDataMatrix", BarcodeFormat::DataMatrix},
        {"CPDF417", BarcodeFormat::PDF417},
    };
    const struct
    {
        const char* name;
        // The names step through the three sets: the first fits ISO 8859-1, those with 23 need a
        // letter or sign such as S with caron or the euro, and those with 26 hold a character that
        // Windows-1252 lacks. The last mixes both kinds, and one such character sends the whole
        // text to UTF-8.
        int eci; // 0: none
    } names[] = {
        {"Gr\u00FC\u00DFe Zo\u00EB \u00FF", 0},
        {"\u0160\u00E1rka \u017Dena", 23},
        {"\u0152uvre \u201Cquoted\u201D \u20AC5", 23},
        {"Gr\u00FC\u00DFe \u20AC5 Zo\u00EB", 23},
        {"\u0141ukasz Wr\u00F3bel", 26},
        {"Dvo\u0159\u00E1k", 26},
        {"\u03A9\u03BC\u03AD\u03B3\u03B1", 26},
        {"\u041C\u043E\u0441\u043A\u0432\u0430", 26},
        {"\u6771\u4EAC", 26},
        {"\u0160\u00E1rka \u6771\u4EAC", 26},
    };
    for (const auto& k : kinds)
        for (const auto& n : names) {
            SCOPED_TRACE(std::string(k.cls) + " " + n.name);
            auto e = make<CBarcode>(k.cls);
            ASSERT_TRUE(e);
            e->Sample = QString::fromUtf8(n.name);
            // Refresh takes the Sample over into Data and builds, which is the way a typed text
            // reaches the symbol.
            e->Refresh();
            ASSERT_FALSE(e->IsPlaceholder());
            const QImage image =
                barcode_check::BarImage(*e).convertToFormat(QImage::Format_Grayscale8);
            const ZXing::ImageView view(image.constBits(), image.width(), image.height(),
                                        ZXing::ImageFormat::Lum, int(image.bytesPerLine()));
            ZXing::DecodeHints hints;
            hints.setFormats(k.format);
            const ZXing::Result r = ZXing::ReadBarcode(view, hints);
            ASSERT_TRUE(r.isValid());
            // The reader turns bytes into text by the designator it found, so a wrong or missing
            // one shows here even where the bytes are right.
            EXPECT_EQ(QString::fromStdWString(r.text()), QString::fromUtf8(n.name));
            // The absence is checked too: a designator added to plain ISO 8859-1 text would change
            // symbols that had none.
            EXPECT_EQ(r.hasECI(), n.eci != 0);
            // The designator as the reader's transmitted form writes it.
            const ZXing::ByteArray withEci = r.bytesECI();
            const std::string transmitted(withEci.begin(), withEci.end());
            if (n.eci) {
                // The transmitted form is a backslash and six digits. The four zeros plus "23"
                // make \000023.
                EXPECT_NE(transmitted.find("\\0000" + std::to_string(n.eci)), std::string::npos);
            }
        }
    for (const char* data : {"10\u0141AB", "10\u20ACAB"}) {
        auto gs1 = make<CBarcode>("CGS1DMatrix");
        ASSERT_TRUE(gs1);
        gs1->Sample = QString::fromUtf8(data);
        gs1->Refresh();
        EXPECT_TRUE(gs1->IsPlaceholder()) << data;
    }
}

// The copy is not rebuilt before it is checked, so its bitmap must have come with it.
TEST_F(MatrixTest, CopiesKeepTheirParametersAndBitmap)
{
    auto e = make<CDataMatrix>("CDataMatrix");
    ASSERT_TRUE(e);
    e->Params.rows = e->Params.columns = 144;
    e->XDimension = 1000;
    e->Rebuild();
    const std::unique_ptr<CElement> copy = ElementFactory::copy(e->className(), *e);
    auto* c = dynamic_cast<CDataMatrix*>(copy.get());
    ASSERT_TRUE(c);
    EXPECT_EQ(c->Params, e->Params);
    EXPECT_EQ(c->XDimension, 1000);
    // 1000 hundredths of a mil are 10 mil, 3 dots at 300 dpi, for each of the 144 modules.
    EXPECT_EQ(c->Bitmap.Width(), 144 * 3);
}

// --- GS1 Data Matrix ---

TEST_F(MatrixTest, GS1DataMatrixMarksFnc1ForTheGenerator)
{
    auto e = make<CGS1DMatrix>("CGS1DMatrix");
    ASSERT_TRUE(e);
    EXPECT_EQ(e->SymbologyId(), 30);
    EXPECT_EQ(e->Sample, QStringLiteral("00123456789012345675"));
    // The default decodes as GS1 data.
    auto read = barcode_check::DecodeElement(*e, BarcodeFormat::DataMatrix);
    // "]d2" is the reader's identifier for a Data Matrix with FNC1 in first position. A plain one
    // gives "]d1", so this is what tells GS1 data from the same digits as ordinary text.
    EXPECT_EQ(read.symbologyId, "]d2");
    EXPECT_EQ(read.bytes, QByteArray("00123456789012345675"));

    // The middle column is what Rebuild leaves in Data. A leading "~1" is added unless there is a
    // marker already, and each "%1" becomes "~1". In "10A%%1" the percent sign is an escaped one,
    // so the 1 after it is plain data; %D037 is a percent sign too, since its code is 37. A lone
    // marker, or data that begins with no AI, gives the placeholder.
    const struct
    {
        const char* data;
        const char* marked;
        const char* decoded; // null: the placeholder
    } cases[] = {
        {"10ABC%12112", "~110ABC~12112",
         "10ABC\x1D"
         "2112"},
        {"~110ABC%12112", "~110ABC~12112",
         "10ABC\x1D"
         "2112"},
        {"0112345678901231%110XY", "~10112345678901231~110XY",
         "0112345678901231"
         "10XY"},
        {"10A%%1", "~110A%%1", "10A%1"}, // a literal percent sign before a 1
        {"10A%D0371", "~110A%D0371", "10A%1"},
        {"%1", "~1", nullptr},
        {"AB12", "~1AB12", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.data);
        e->Data = QString::fromLatin1(c.data);
        e->Rebuild();
        // Rebuild rewrites Data in place, and does so for refused data as well.
        EXPECT_EQ(e->Data, QString::fromLatin1(c.marked));
        EXPECT_EQ(e->IsPlaceholder(), c.decoded == nullptr);
        if (!c.decoded)
            continue;
        // A separator inside the data reads back as the GS character 1D, while the leading FNC1
        // appears only in the identifier. The expected literals are split after \x1D because a
        // hexadecimal escape would swallow the digits that follow.
        read = barcode_check::DecodeElement(*e, BarcodeFormat::DataMatrix);
        EXPECT_EQ(read.symbologyId, "]d2");
        EXPECT_EQ(read.bytes, QByteArray(c.decoded));
    }
    // Refresh starts again from the unmarked sample.
    e->Sample = QStringLiteral("10LOT%121SN");
    e->Refresh();
    EXPECT_EQ(e->Data, QStringLiteral("~110LOT~121SN"));
    // The markers are put into Data alone. Were they written to the sample, the next Refresh would
    // no longer start from what was typed.
    EXPECT_EQ(e->Sample, QStringLiteral("10LOT%121SN"));
}

TEST_F(MatrixTest, GS1DataMatrixTakesTheDataOfItsVariable)
{
    FakeGS1Variable gs1;
    gs1.data = QStringLiteral("10BATCH7%117270101");
    // The service starts without a variable, so the first SetDataSource below finds nothing to
    // take data from.
    OneVariable variables;

    auto e = make<CGS1DMatrix>("CGS1DMatrix");
    ASSERT_TRUE(e);
    // No such variable: only the source changes.
    e->SetDataSource(SourceGS1Data, QStringLiteral("GS1_1"));
    EXPECT_EQ(e->DataSource, int(SourceGS1Data));
    EXPECT_EQ(e->SourceName, QStringLiteral("GS1_1"));
    // With nothing found, the text stays the default one and the element remains usable.
    EXPECT_EQ(e->Sample, CGS1DMatrix::DefaultData());

    variables.variable = &gs1;
    // The lower-case name finds the variable. SetDataSource fetches its data at once and builds,
    // so no Refresh is needed before decoding.
    e->SetDataSource(SourceGS1Data, QStringLiteral("gs1_1"));
    EXPECT_EQ(e->Sample, gs1.data);
    EXPECT_EQ(barcode_check::DecodeElement(*e, BarcodeFormat::DataMatrix).bytes,
              QByteArray("10BATCH7\x1D"
                         "17270101"));

    // Puts other data in, as printing a record would. Ending the entry must tell the variable once
    // and bring the symbol back to the sample.
    e->SetData(QStringLiteral("10OTHER"), SourceGS1Data, QStringLiteral("GS1_1"), 0);
    e->EndDataEntry();
    EXPECT_EQ(gs1.endings, 1);
    EXPECT_EQ(e->Data, QStringLiteral("~110BATCH7~117270101")); // back to the sample
}

// Each symbology takes the barcode preferences of its own type, the preferred
// height kept to what a bar height may be; the preferences of another type
// leave it at its defaults.
TEST_F(MatrixTest, EachSymbologyTakesTheBarcodePreferencesOfItsType)
{
    struct Case
    {
        const char* what;
        int type;
        std::function<std::unique_ptr<CBarcode>()> make;
        int preferred;
        int height;
    };
    // The elements are constructed through functions because the preferences are read on
    // construction, so each has to be made after the globals are set.
    const auto code128 = [] { return std::make_unique<CCode128Auto>(); };
    const auto gs1128 = [] { return std::make_unique<CUccEan128>(); };
    const auto gs1Matrix = [] { return std::make_unique<CGS1DMatrix>(); };
    const Case cases[] = {
        {"Code 128", 7, code128, 300, 300},
        {"Code 128", 7, code128, 20000, 15000},
        {"GS1-128", 28, gs1128, 300, 300},
        {"GS1-128", 28, gs1128, 20000, 15000},
        {"GS1 Data Matrix", 30, gs1Matrix, 300, 300},
        {"GS1 Data Matrix", 30, gs1Matrix, 20000, 15000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.what << ", height " << c.preferred);
        // The checksum and human-readable flags are set to 0, the opposite of the defaults, so a
        // preference that is ignored shows. A preferred height of 20000 is cut to 15000.
        theBarcodePreferences.Type = c.type;
        theBarcodePreferences.Height = c.preferred;
        theBarcodePreferences.CalcChecksum = 0;
        theBarcodePreferences.ShowHuman = 0;
        std::unique_ptr<CBarcode> e = c.make();
        ASSERT_NE(e->Row, nullptr);
        EXPECT_EQ(e->SymbologyId(), c.type);
        EXPECT_EQ(std::tuple(e->BarHeight, e->GenerateCheck, e->HumanReadable),
                  std::tuple(c.height, 0, 0));
        // Type 27 is the plain Data Matrix, which none of the three kinds is, so the next element
        // must ignore the same preferences and take the height of its symbology's row.
        theBarcodePreferences.Type = 27;
        e = c.make();
        EXPECT_EQ(std::tuple(e->GenerateCheck, e->HumanReadable), std::tuple(1, 1));
        EXPECT_EQ(e->BarHeight, e->Row->defaultHeight);
    }
}

// --- PDF417 ---

TEST_F(MatrixTest, PDF417ModulesAndRowsAtThePrinterResolution)
{
    auto e = make<CPDF417>("CPDF417");
    ASSERT_TRUE(e);
    EXPECT_EQ(e->SymbologyId(), 24);
    EXPECT_EQ(e->Params, (tagPDF417PARAMS{0, 102, 90, 30, 0, 3, 10, 1299, 3, 0, 0}));
    EXPECT_EQ(e->Data, CDataMatrix::DefaultSampleText());
    ASSERT_FALSE(e->IsPlaceholder());
    // The size in modules comes from the generator itself, so the bitmap is checked against the
    // symbol and not against fixed numbers that change with the sample.
    int columns = 0, rows = 0;
    QByteArray bytes = platform::CodePage::encode(e->Data);
    // A result of 0 means the generator refused the data.
    ASSERT_NE(pdf417::GetSymbolSize(e->Params, bytes, &columns, &rows), 0);
    // 12.99 mil are 3.9 dots at 300 dpi, rounded to 4. The default module aspect of 3 makes each
    // row three times as high, 12 dots.
    EXPECT_EQ(e->Bitmap.Width(), 4 * columns);
    EXPECT_EQ(e->Bitmap.Height(), 12 * rows);
    EXPECT_EQ(barcode_check::DecodeElement(*e, BarcodeFormat::PDF417).bytes, bytes);
    // Every pixel is its module: 4 dots wide, 3 modules (12 dots) high.
    std::vector<unsigned char> bits;
    ASSERT_NE(pdf417::MakeSymbolBits(e->Params, bytes, columns, rows, bits), 0);
    // The generator packs eight modules to a byte and starts every row on a new byte, so the row
    // length is rounded up.
    const int stride = (columns + 7) / 8;
    // Mismatches are counted and checked once, because an expectation in the loop would report
    // every wrong pixel by itself.
    int wrong = 0;
    for (int y = 0; y < e->Bitmap.Height(); ++y)
        for (int x = 0; x < e->Bitmap.Width(); ++x) {
            const int r = y / 12, c = x / 4;
            // The leftmost module is the highest bit: column 10 is in byte 1 of its row, at bit 7
            // - 2 = 5.
            const bool dark = (bits[size_t(r * stride + c / 8)] >> (7 - c % 8)) & 1;
            wrong += e->Bitmap.IsInk(x, y) != dark;
        }
    EXPECT_EQ(wrong, 0);

    printer.dpiX = printer.dpiY = 203;
    e->Rebuild();
    // The module count does not depend on the printer, so the size read earlier still holds. 12.99
    // mil are 2.6 dots at 203 dpi, rounded to 3, and the rows are 3 times 3 dots high.
    EXPECT_EQ(e->Bitmap.Width(), 3 * columns);
    EXPECT_EQ(e->Bitmap.Height(), 9 * rows);

    printer.dpiX = printer.dpiY = 300;
    e->Params.moduleAspect = 1;
    e->Data = QStringLiteral("SQUARE");
    e->Rebuild();
    // Other data gives another symbol, so the size is asked for again. With an aspect of 1 a row
    // is as high as a module is wide, 4 dots.
    ASSERT_NE(pdf417::GetSymbolSize(e->Params, "SQUARE", &columns, &rows), 0);
    EXPECT_EQ(e->Bitmap.Height(), 4 * rows);

    // A module aspect of no rows or beyond any label: the placeholder.
    for (qint32 aspect : {0, -3, std::numeric_limits<qint32>::max()}) {
        // The largest qint32 would overflow if it were multiplied by the 4 dots of a module in 32
        // bits.
        e->Params.moduleAspect = aspect;
        e->Rebuild();
        EXPECT_TRUE(e->IsPlaceholder()) << aspect;
    }
}

TEST_F(MatrixTest, PDF417ShapesAndTruncationDecode)
{
    auto e = make<CPDF417>("CPDF417");
    ASSERT_TRUE(e);
    // The zero byte and E9 make the symbol carry more than text, and the length of 31 keeps the
    // zero from ending the array.
    const QByteArray data("PDF417 \x00\xE9 round trip 1234567890", 31);
    e->Data = platform::CodePage::decode(data);
    const struct
    {
        int type, rows, columns, truncate, eccType, level;
        bool placeholder;
    } cases[] = {
        {0, 90, 30, 0, 0, 3, false}, {0, 90, 30, 1, 0, 3, false}, {1, 30, 4, 0, 1, 5, false},
        {1, 3, 1, 0, 1, 2, true},    {2, 30, 3, 0, 1, 0, false},  {2, 30, 2, 1, 1, 1, false},
        {2, 30, 2, 1, 1, 8, true}, // 512 error-correction codewords need more rows
    };
    // Type 1 takes rows and columns as given: 3 rows of 1 column hold 3 codewords, fewer than the
    // 8 that level 2 needs for correction alone, hence the placeholder. In the last row level 8
    // asks for 512, far beyond 30 rows of 2 columns.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " truncate " << c.truncate);
        e->Params.symbolType = c.type;
        e->Params.rows = c.rows;
        e->Params.columns = c.columns;
        e->Params.truncate = c.truncate;
        e->Params.eccType = c.eccType;
        e->Params.eccLevel = c.level;
        e->Rebuild();
        // An assertion, because decoding a placeholder, or skipping a symbol that should have been
        // one, would only add misleading failures.
        ASSERT_EQ(e->IsPlaceholder(), c.placeholder);
        if (c.placeholder)
            continue;
        for (const auto& read :
             barcode_check::DecodeAtEveryOrientation(*e, BarcodeFormat::PDF417)) {
            EXPECT_TRUE(read.ok) << read.error;
            EXPECT_EQ(read.bytes, data);
        }
    }
}

// The same round trip as for the Data Matrix, with parameters away from their defaults, so a field
// left out of the record would load as its default and be noticed.
TEST_F(MatrixTest, PDF417RecordAndTemplate)
{
    auto e = make<CPDF417>("CPDF417");
    ASSERT_TRUE(e);
    e->Params = {2, 307, 40, 6, 1, 4, 25, 1500, 2, 1, 1};
    // The ampersand must come out as an entity in the template, while the record keeps it as
    // typed.
    e->Data = e->Sample = QStringLiteral("PDF & co");
    e->Origin = QPoint(10, 20);
    e->Orientation = 180;
    e->Rebuild();
    const QByteArray bytes = store(*e);
    auto back = make<CPDF417>("CPDF417");
    ASSERT_TRUE(back);
    EXPECT_EQ(load(*back, bytes), 0);
    EXPECT_EQ(back->Params, e->Params);
    EXPECT_EQ(back->Sample, e->Sample);
    EXPECT_EQ(back->Origin, QPoint(10, 20));
    EXPECT_EQ(back->Orientation, 180);
    EXPECT_EQ(store(*back), bytes);

    const QString t = templateOf(*e);
    // The block unpacks the stored numbers: 307 becomes 3:7, a module aspect of 2 becomes 2:1 and
    // 1500 becomes 15.00. The correction percentage is written even though type 1 uses the level.
    EXPECT_TRUE(t.endsWith(QStringLiteral(
        "    <type=\"24\"/>\r\n"
        "    <position units=\"TMM\" x=\"10\" y=\"20\"/>\r\n"
        "    <orientation=\"180\"/>\r\n"
        "    <error-correction type=\"1\" level=\"4\" percentage=\"25\"/>\r\n"
        "    <module x-dimension units=\"mil\" value=\"15.00\" aspect-ratio=\"2:1\"/>\r\n"
        "    <symbol type=\"2\" aspect-ratio=\"3:7\" rows=\"40\" columns=\"6\"/>\r\n"
        "    <truncate=\"1\"/>\r\n"
        "    <force-binary=\"1\"/>\r\n"
        "    <sample-data>PDF &amp; co</sample-data>\r\n"
        "  </barcode>\r\n")))
        << t.toStdString();
}

// --- QR Code ---

TEST_F(MatrixTest, QRModuleWidthSnapsToWholeDots)
{
    // The width is a whole number of dots: 5 dots of 3.333 mil are 16.67 mil or 423 micrometres at
    // 300 dpi, 3 dots of 4.926 mil are 14.78 mil at 203 dpi, and 9 dots of 1.667 mil are 15 mil at
    // 600 dpi.
    const struct
    {
        int dpi;
        float mil;
        int um, dots;
    } cases[] = {{300, 16.67f, 423, 5}, {203, 14.78f, 375, 3}, {600, 15.0f, 381, 9}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dpi);
        // The resolution is set before the element is made, since a new element already has its
        // width snapped to the printer.
        printer.dpiX = printer.dpiY = c.dpi;
        auto e = make<CQRCode>("CQRCode");
        ASSERT_TRUE(e);
        EXPECT_NEAR(e->ModuleWidth, c.mil, 0.005);
        EXPECT_EQ(CQRCode::ModuleMicrometres(e->ModuleWidth), c.um);
        EXPECT_EQ(e->Generator().ModuleWidth(), c.um);
        EXPECT_EQ(e->Generator().ModuleDotsX(), c.dots);
        // The bitmap is as wide as the modules the generator reports, each of the whole number of
        // dots.
        EXPECT_EQ(e->Bitmap.Width(), e->Generator().Modules() * c.dots);
        EXPECT_EQ(e->Data, CQRCode::DefaultText());
    }
    // Below half a dot: one dot; no number, or beyond any label: bounded.
    const float step = 1000.0f / 300;
    // A module never falls to zero dots, which would leave nothing to draw. Zero and negative
    // widths end at one dot like 0.2 of a dot does.
    EXPECT_FLOAT_EQ(CQRCode::SnapModuleWidth(0.2f * step, 300), step);
    EXPECT_FLOAT_EQ(CQRCode::SnapModuleWidth(0.0f, 300), step);
    EXPECT_FLOAT_EQ(CQRCode::SnapModuleWidth(-50.0f, 300), step);
    // Not-a-number and infinity give the 5 dots a new element has at 300 dpi. A finite but huge
    // width is held to 300 dots, which is one inch there.
    EXPECT_FLOAT_EQ(CQRCode::SnapModuleWidth(std::nanf(""), 300), 5 * step);
    EXPECT_FLOAT_EQ(CQRCode::SnapModuleWidth(std::numeric_limits<float>::infinity(), 300),
                    5 * step);
    EXPECT_FLOAT_EQ(CQRCode::SnapModuleWidth(1e30f, 300), 300 * step);
}

// The element's escapes begin with a percent sign and the generator's with a backslash. %D with
// three digits becomes a backslash and those digits, %H with two becomes \x and those digits, and
// a typed backslash is doubled so the generator does not take it for an escape.
TEST_F(MatrixTest, QRTranslatesDataEscapesIntoTheGenerators)
{
    CQRCode e;
    const struct
    {
        // Where the digits are wrong the percent sign itself is escaped, as \037 in decimal or
        // \x25 in hexadecimal, and the rest follows as typed. Where the text ends too early for a
        // full escape it passes through unchanged.
        QByteArray in, out;
    } cases[] = {
        {"plain", "plain"},
        {"100%%", "100%"},
        {"a\\b", "a\\\\b"},
        {"%D065%d065", "\\065\\065"},
        {"%H41%h4a", "\\x41\\x4a"},
        {"x%D6", "x%D6"},       // a single digit at the end stays as typed
        {"%DA12", "\\037DA12"}, // a letter: the '%' escaped, the rest as typed
        {"%HZ1", "\\x25HZ1"},
        {"%H4", "%H4"},
        {"%Q", "%Q"},
        {"end%", "end%"},
    };
    for (const auto& c : cases) {
        // The translation works in place and returns the new length, so it gets a copy and the
        // table stays as it is.
        QByteArray s = c.in;
        EXPECT_EQ(e.TranslateEscapes(s), c.out.size()) << c.in.constData();
        EXPECT_EQ(s, c.out) << c.in.constData();
    }
}

TEST_F(MatrixTest, QRSettingsAndBytesRoundTripThroughTheSymbol)
{
    auto e = make<CQRCode>("CQRCode");
    ASSERT_TRUE(e);
    // Mask and level are set on the element first. Refresh hands them to the generator, which is
    // asked for them below.
    e->Mask = 3;
    e->Level = 2;
    e->Sample = QStringLiteral("Z%D000\u00e9\\%%");
    e->Refresh();
    ASSERT_FALSE(e->IsPlaceholder());
    EXPECT_EQ(e->Generator().Mask(), 3);
    EXPECT_EQ(e->Generator().Level(), 2);
    for (int q = 0; q < 4; ++q) {
        e->Orientation = q * 90;
        e->Rebuild();
        const Read read = readElement(*e, BarcodeFormat::QRCode);
        ASSERT_TRUE(read.ok) << q;
        // The zero byte, the accented letter, the backslash and the percent sign each come back as
        // one byte, five in all with the "Z". The length is given because of the zero.
        EXPECT_EQ(read.bytes, QByteArray("Z\0\xE9\\%", 5));
        // The four levels are numbered 0 to 3 for L, M, Q and H, so 2 reads back as "Q".
        EXPECT_EQ(read.ecLevel, "Q");
    }
    // More than a symbol holds.
    e->Sample = QString(8000, u'x');
    // The largest QR symbol holds 7089 characters, and that only for digits. 8000 letters fit at
    // no level.
    e->Refresh();
    EXPECT_TRUE(e->IsPlaceholder());
}

TEST_F(MatrixTest, QRReloadAndPrinterChangeResnapTheWidth)
{
    auto e = make<CQRCode>("CQRCode");
    ASSERT_TRUE(e);
    e->Level = 1;
    e->Mask = 5;
    e->Origin = QPoint(7, 8);
    e->Orientation = 90;
    // The record holds the width as snapped for 300 dpi, 16.67 mil, which the printer change below
    // makes a broken number of dots.
    const QByteArray at300 = store(*e);

    printer.dpiX = printer.dpiY = 203;
    auto back = make<CQRCode>("CQRCode");
    ASSERT_TRUE(back);
    // Loading snaps the stored width to the present printer: 16.67 mil are 3.4 dots at 203 dpi, so
    // 3 dots, 14.78 mil.
    EXPECT_EQ(load(*back, at300), 0);
    EXPECT_NEAR(back->ModuleWidth, 14.78, 0.005);
    EXPECT_EQ(std::tuple(back->Level, back->Mask), std::tuple(1, 5));
    EXPECT_EQ(back->Origin, QPoint(7, 8));
    EXPECT_EQ(back->Orientation, 90);
    EXPECT_NE(store(*back), at300); // the next save writes the new width
    EXPECT_EQ(readElement(*back, BarcodeFormat::QRCode).ecLevel, "M");

    printer.dpiX = printer.dpiY = 600;
    // The width is snapped again from its present value and not from the first one: 14.78 mil are
    // 8.9 dots at 600 dpi, so 9 dots, 15 mil.
    back->OnPrinterChanged(nullptr);
    EXPECT_NEAR(back->ModuleWidth, 15.0, 0.005);
    EXPECT_EQ(back->Generator().ModuleDotsX(), 9);
    EXPECT_EQ(back->Bitmap.Width(), back->Generator().Modules() * 9);

    // A width from a file that is no number: the default, snapped.
    QByteArray bad = at300;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The width is found by its raw four bytes, so the test needs no knowledge of the record's
    // layout. The assertion below stops the test if they are not there, since the replacement
    // would otherwise go wrong.
    const qsizetype at = bad.indexOf(QByteArray(reinterpret_cast<const char*>(&e->ModuleWidth), 4));
    ASSERT_GE(at, 0);
    bad.replace(at, 4, QByteArray(reinterpret_cast<const char*>(&nan), 4));
    EXPECT_EQ(load(*back, bad), 0);
    // The default is snapped for the printer now set, 600 dpi, which gives 9 dots and not the
    // width at which the record was saved.
    EXPECT_NEAR(back->ModuleWidth, 15.0, 0.005);
    EXPECT_FALSE(back->IsPlaceholder());
}

TEST_F(MatrixTest, QRCopiesHaveTheirOwnGenerator)
{
    auto e = make<CQRCode>("CQRCode");
    ASSERT_TRUE(e);
    e->Level = 3;
    e->Refresh();
    std::unique_ptr<CElement> copy = ElementFactory::copy(e->className(), *e);
    // Destroying the original before using the copy makes a shared generator show: the calls below
    // would then reach a freed object.
    e.reset(); // the original's generator goes with it
    auto* c = dynamic_cast<CQRCode*>(copy.get());
    ASSERT_TRUE(c);
    EXPECT_EQ(c->Level, 3);
    EXPECT_EQ(c->Generator().Level(), 3);
    // The rebuild makes the copy drive its own generator, and the level read back shows that it
    // got the copied settings.
    c->Rebuild();
    EXPECT_EQ(readElement(*c, BarcodeFormat::QRCode).ecLevel, "H");
    // The template block is the barcode base's with type 32.
    EXPECT_TRUE(templateOf(*c).contains(QStringLiteral("<type=\"32\"/>")));
}

// One case for each kind, built from the sample through Refresh. The GS1 data holds a separator,
// so that path is turned as well.
TEST_F(MatrixTest, EveryMatrixKindDecodesAtEveryOrientation)
{
    const struct
    {
        const char* cls;
        BarcodeFormat format;
        const char* data;
    } cases[] = {
        {"CDataMatrix", BarcodeFormat::DataMatrix, "Turned 0123"},
        {"CGS1DMatrix", BarcodeFormat::DataMatrix, "10TURN%121X"},
        {"CPDF417", BarcodeFormat::PDF417, "Turned 0123"},
        {"CQRCode", BarcodeFormat::QRCode, "Turned 0123"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cls);
        auto e = make<CBarcode>(c.cls);
        ASSERT_TRUE(e);
        e->Sample = QString::fromLatin1(c.data);
        e->Refresh();
        ASSERT_FALSE(e->IsPlaceholder());
        // The helper gives one result per orientation, so a turn that fails is reported without
        // hiding the others.
        for (const auto& read : barcode_check::DecodeAtEveryOrientation(*e, c.format))
            EXPECT_TRUE(read.ok) << read.error;
    }
}

TEST_F(MatrixTest, PrintedToPdfEveryKindDecodes)
{
    // The page is turned into an image by an external program. Without it the test is skipped and
    // not failed.
    if (!barcode_check::HavePdfToPpm())
        GTEST_SKIP() << "pdftoppm is not installed";
    const struct
    {
        const char* cls;
        BarcodeFormat format;
        const char* data;
        const char* decoded;
    } cases[] = {
        {"CDataMatrix", BarcodeFormat::DataMatrix, "Printed DM", "Printed DM"},
        {"CGS1DMatrix", BarcodeFormat::DataMatrix, "10PRINT%121X",
         "10PRINT\x1D"
         "21X"},
        {"CPDF417", BarcodeFormat::PDF417, "Printed PDF417", "Printed PDF417"},
        {"CQRCode", BarcodeFormat::QRCode, "Printed QR", "Printed QR"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cls);
        auto e = make<CBarcode>(c.cls);
        ASSERT_TRUE(e);
        e->Sample = QString::fromLatin1(c.data);
        e->Refresh();
        // The element is given a place on the label before it is printed, since this test goes
        // through the whole page and not through the element's own bitmap.
        e->PlaceAt(nullptr, 100, 100);
        // Each class gets its own folder, so the files of one case do not overwrite those of
        // another.
        const QString folder =
            testing_support::makeFolder(QStringLiteral("matrix_pdf_%1").arg(QLatin1String(c.cls)));
        QString why;
        const QImage page = barcode_check::PrintAndRaster(*e, 300, folder, &why);
        // A null image means that printing or rasterising failed, and the reason is in why.
        // Decoding it would only hide that.
        ASSERT_FALSE(page.isNull()) << why.toStdString();
        const barcode_check::Decoded d = barcode_check::Decode(page, c.format);
        EXPECT_TRUE(d.ok) << d.error;
        EXPECT_EQ(d.bytes, QByteArray(c.decoded));
    }
}

// --- GS1 DataBar ---

TEST_F(MatrixTest, NewDataBarAndItsModuleAtEachResolution)
{
    auto e = make<CGS1DataBar>("CGS1DataBar");
    ASSERT_TRUE(e);
    EXPECT_EQ(e->SymbologyId(), 31);
    // A new element is type 1 with 22 segments a row, a separator factor of 1, readable text on
    // and no style.
    EXPECT_EQ(std::tuple(e->Params.type, e->Params.segmentsPerRow, e->SeparatorFactor,
                         e->HumanReadable, e->StylePtr),
              std::tuple(1, 22, 1, 1, nullptr));
    // The generator gets 13 digits without the check digit. The readable text adds it: for
    // 0000012345678 the weighted sum is 76, so the digit is 4.
    EXPECT_EQ(e->EncodedText, QByteArray("0000012345678"));
    // The check digit the symbol carries, not a fixed "0".
    EXPECT_EQ(e->HumanText, QStringLiteral("(01)00000123456784"));
    for (int h = 0; h < 8; ++h)
        EXPECT_FALSE(e->CanUseHandle(h));

    const struct
    {
        int dpi, module;
    } cases[] = {{300, 4}, {203, 3}, {600, 9}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dpi);
        printer.dpiX = printer.dpiY = c.dpi;
        e->Rebuild();
        ASSERT_EQ(e->SymbolValid, 1);
        EXPECT_EQ(CGS1DataBar::ModuleWidthDots(e->XDimension, c.dpi), c.module);
        // This symbol is 96 modules wide and 33 high, so at 4 dots a module it is 384 by 132.
        EXPECT_EQ(e->Bitmap.Width(), 96 * c.module);
        EXPECT_EQ(e->Bitmap.Height(), 33 * c.module);
        EXPECT_EQ(barcode_check::DecodeElement(*e, BarcodeFormat::DataBar).bytes,
                  QByteArray("00000123456784"));
    }
    printer.dpiX = printer.dpiY = 300;
    e->Rebuild();
    EXPECT_EQ(e->Bitmap.Height(), 132);
    // The bar height follows from the drawn symbol: 132 dots at 300 dpi are 0.44 inch, 111.76
    // tenths of a millimetre, stored as 112.
    EXPECT_EQ(e->BarHeight, 112);
}

TEST_F(MatrixTest, DataBarGtinsAndWhatDrawsThePlaceholder)
{
    auto e = make<CGS1DataBar>("CGS1DataBar");
    ASSERT_TRUE(e);
    // A GTIN may come with 13 digits or with its check digit as the 14th; both give the library
    // the same 13. For 1234567890123 the weighted sum is 109 and the digit 1, so the one ending in
    // 4 is refused. Type 6 takes a whole element string, in which "%1" reaches the library as "#".
    const struct
    {
        int type;
        const char* data;
        const char* library; // null: placeholder
        const char* readable;
    } cases[] = {
        {1, "011234567890123", "1234567890123", "(01)12345678901231"},
        {1, "0112345678901231", "1234567890123", "(01)12345678901231"},
        {2, "01%%1", nullptr, ""},
        {1, "0112345678901234", nullptr, ""}, // not its check digit
        {1, "01123456789012311", nullptr, ""},
        {1, "01", nullptr, ""},
        {1, "01A", nullptr, ""},
        {5, "015000012345678", nullptr, ""}, // Limited holds GTINs from 0 and 1
        {5, "011000012345678", "1000012345678", "(01)10000123456781"},
        {6, "01123456789012", nullptr, ""}, // AI 01 of 12 digits: no element string
        {6, "0112345678901231%110ABC", "0112345678901231#10ABC", "(01)12345678901231(10)ABC"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.data);
        e->Params.type = c.type;
        e->Data = QString::fromLatin1(c.data);
        e->Rebuild();
        // Unlike the GS1 Data Matrix, which writes its markers into Data, this element derives the
        // library's text separately.
        EXPECT_EQ(e->Data, QString::fromLatin1(c.data)); // never changed by a build
        EXPECT_EQ(e->IsPlaceholder(), !c.library);
        EXPECT_EQ(e->SymbolValid, c.library ? 1 : 0);
        if (c.library) {
            EXPECT_EQ(e->EncodedText, QByteArray(c.library));
        }
        // A refused symbol has its readable text cleared, so no text of the symbol before it stays
        // under a placeholder.
        EXPECT_EQ(e->HumanText, QString::fromLatin1(c.readable));
    }
}

TEST_F(MatrixTest, DataBarTypesAndTheExpandedDataOfItsVariable)
{
    FakeGS1Variable gs1;
    gs1.data = QStringLiteral("0112345678901231%110LABC123%117051024");
    gs1.readable = QStringLiteral("(01)12345678901231(10)LABC123%1(17)051024");
    OneVariable variables(&gs1);

    auto e = make<CGS1DataBar>("CGS1DataBar");
    ASSERT_TRUE(e);
    // Readable text by list position: the third and fourth types switch it off, and the later ones
    // must switch it on again.
    const int human[] = {1, 1, 0, 0, 1, 1};
    for (int index = 0; index < 6; ++index) {
        // Takes a list position, counted from 0, while the stored type counts from 1. The loop
        // ends on type 6, Expanded, which the variable's data below needs.
        e->SetDataBarType(index);
        EXPECT_EQ(std::tuple(e->Params.type, e->HumanReadable),
                  std::tuple(index + 1, human[index]));
    }
    e->SetDataSource(SourceGS1Data, QStringLiteral("GS1_1"));
    EXPECT_EQ(e->Sample, gs1.data);
    // The variable's readable text still holds a "%1" where the separator is. The line under the
    // symbol leaves it out.
    EXPECT_EQ(e->HumanText, QStringLiteral("(01)12345678901231(10)LABC123(17)051024"));
    // For this type the reader gives the AIs back in brackets and without separators, unlike for
    // the Data Matrix.
    const QByteArray expected("(01)12345678901231(10)LABC123(17)051024");
    EXPECT_EQ(barcode_check::DecodeElement(*e, BarcodeFormat::DataBarExpanded).bytes, expected);
    // Stacked at four segments a row, every turn the same symbol.
    e->Params.segmentsPerRow = 4;
    // Four segments a row break the symbol into several rows. The reader is told to try harder for
    // these, and must return the same data at each turn.
    for (int orientation : {0, 90, 180, 270}) {
        SCOPED_TRACE(orientation);
        e->Orientation = orientation;
        e->Rebuild();
        const auto read =
            barcode_check::DecodeElement(*e, BarcodeFormat::DataBarExpanded,
                                         [](ZXing::DecodeHints& h) { h.setTryHarder(true); });
        EXPECT_EQ(read.bytes, expected) << read.error;
    }
    e->EndDataEntry();
    EXPECT_EQ(gs1.endings, 1);
}

TEST_F(MatrixTest, DataBarRecordRoundTrip)
{
    auto e = make<CGS1DataBar>("CGS1DataBar");
    ASSERT_TRUE(e);
    // Position 3 is type 4, which also switches the readable text off, so the record is tested
    // with a flag that differs from a new element's.
    e->SetDataBarType(3);
    e->XDimension = 0.02f;
    e->SeparatorFactor = 3;
    e->Params.segmentsPerRow = 8;
    e->Data = e->Sample = QStringLiteral("0112345678901231");
    e->Orientation = 90;
    e->Rebuild();
    const QByteArray bytes = store(*e);
    auto back = make<CGS1DataBar>("CGS1DataBar");
    ASSERT_TRUE(back);
    EXPECT_EQ(load(*back, bytes), 0);
    EXPECT_EQ(std::tuple(back->Params.type, back->XDimension, back->SeparatorFactor,
                         back->Params.segmentsPerRow, back->HumanReadable, back->Orientation),
              std::tuple(4, 0.02f, 3, 8, 0, 90));
    EXPECT_EQ(back->Params, e->Params);
    // The loaded element has rebuilt itself, and the image must match as well as the settings: a
    // parameter lost in loading could still leave equal fields above.
    EXPECT_EQ(back->Bitmap.Image(), e->Bitmap.Image());
    EXPECT_EQ(store(*back), bytes);

    // The block leaves the DataBar settings out.
    e->Origin = QPoint(15, 40);
    // Changed after the record was compared and without a rebuild: the template is written from
    // the sample, not from the symbol.
    e->Sample = QStringLiteral("01<2>");
    const QString t = templateOf(*e);
    EXPECT_TRUE(t.startsWith(QStringLiteral("  <barcode>\r\n"))) << t.toStdString();
    EXPECT_TRUE(t.endsWith(QStringLiteral("    <type=\"31\"/>\r\n"
                                          "    <position units=\"TMM\" x=\"15\" y=\"40\"/>\r\n"
                                          "    <orientation=\"90\"/>\r\n"
                                          "    <sample-data>01&lt;2&gt;</sample-data>\r\n"
                                          "  </barcode>\r\n")))
        << t.toStdString();
}

// Builds every DataBar type and then looks for anything left in the temporary or the working
// folder, the two places where a relative or temporary file name would end up.
TEST_F(MatrixTest, DataBarBuildsWriteNoFile)
{
    // Private temporary and working folders, so that other programs' files
    // do not count.
    QTemporaryDir temp, work;
    ASSERT_TRUE(temp.isValid() && work.isValid());
    const QByteArray savedTemp = qgetenv("TMPDIR");
    const QString savedWork = QDir::currentPath();
    qputenv("TMPDIR", temp.path().toLocal8Bit());
    ASSERT_TRUE(QDir::setCurrent(work.path()));
    // Puts the environment and the working folder back however the test ends, also after a failed
    // assertion. Being declared after the two temporary folders it is destroyed before them, so
    // the process has left the working folder by the time that is removed.
    struct Restore
    {
        QByteArray tmp;
        QString cwd;
        ~Restore()
        {
            qputenv("TMPDIR", tmp);
            QDir::setCurrent(cwd);
        }
    } restore{savedTemp, savedWork};
    // Makes sure that the new setting is in force. If Qt used another folder, an empty one here
    // would prove nothing.
    ASSERT_EQ(QDir::tempPath(), temp.path());

    auto e = make<CGS1DataBar>("CGS1DataBar");
    ASSERT_TRUE(e);
    for (int index = 0; index < 6; ++index) {
        e->SetDataBarType(index);
        // Position 5, Expanded, gets a full element string with its check digit. The others get AI
        // 01 and a single digit, which is filled up to a GTIN.
        e->Data = index == 5 ? QStringLiteral("0112345678901231%110A") : QStringLiteral("011");
        e->Rebuild();
        // A placeholder would leave the folders empty without the library having drawn anything.
        EXPECT_FALSE(e->IsPlaceholder()) << index;
    }
    // Hidden and system entries count too, so a file whose name begins with a dot is found.
    const auto filter = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
    EXPECT_TRUE(QDir(temp.path()).entryList(filter).isEmpty());
    EXPECT_TRUE(QDir(work.path()).entryList(filter).isEmpty());
}

// --- GS1-128 ---

TEST_F(MatrixTest, GS1128StartsWithFnc1InSetCAndRefusesDataThatDoesNotSplit)
{
    auto e = make<CUccEan128>("CUccEan128");
    ASSERT_TRUE(e);
    EXPECT_EQ(e->SymbologyId(), 28);
    EXPECT_EQ(std::tuple(e->BarHeight, e->GenerateCheck, e->HumanReadable, e->StyleName),
              std::tuple(130, 1, 1, QStringLiteral("Standard")));
    EXPECT_EQ(e->Sample, QStringLiteral("00123456789012345675"));
    // "%1" is how FNC1 is written in this element's data. It is put in front of the unmarked
    // sample.
    EXPECT_EQ(e->Data, QStringLiteral("%100123456789012345675")); // FNC1 stored
    ASSERT_FALSE(e->IsPlaceholder());
    // An even run of digits is packed two to a symbol character by set C. The FNC1 directly behind
    // the start character is what marks the symbol as GS1-128.
    EXPECT_EQ(static_cast<unsigned char>(e->SymbolValues.at(0)), CCode128::kStartC);
    EXPECT_EQ(e->SymbolValues.at(1), char(102)); // FNC1
    const auto read = barcode_check::DecodeElement(*e, BarcodeFormat::Code128);
    // "]C1" is the reader's identifier for a Code 128 with FNC1 in first position; without that
    // character it would be "]C0".
    EXPECT_EQ(read.symbologyId, "]C1");
    EXPECT_EQ(read.bytes, QByteArray("00123456789012345675"));

    // Such data could be drawn as a plain Code 128, but a scanner could not split it into AIs, so
    // the element shows the placeholder.
    const char* refused[] = {
        "0112345678901",          // AI 01 of 13 digits
        "(00)123456789012345678", // parentheses are no AI
        "10ABC%11705",            // AI 17 of 2 digits
    };
    for (const char* data : refused) {
        SCOPED_TRACE(data);
        e->Data = QString::fromLatin1(data);
        e->Rebuild();
        EXPECT_TRUE(e->IsPlaceholder());
    }
}

// The same data goes through all three GS1 elements, which must agree on what they take. The rows
// come in pairs that differ in the check digit alone, for a GTIN, an SSCC, a location number and,
// behind a batch and its separator, a service relation number.
TEST_F(MatrixTest, GS1SymbolsRefuseAWrongCheckDigit)
{
    const struct
    {
        const char* data;
        const char* decoded; // null: the placeholder
    } cases[] = {
        {"0112345678901231", "0112345678901231"},
        {"0112345678901234", nullptr},
        {"00123456789012345675", "00123456789012345675"},
        {"00123456789012345674", nullptr},
        {"4101234567890128", "4101234567890128"},
        {"4101234567890127", nullptr},
        {"10LOT%18018123456789012345675", "10LOT\x1D"
                                          "8018123456789012345675"},
        {"10LOT%18018123456789012345670", nullptr},
    };
    auto code128 = make<CUccEan128>("CUccEan128");
    auto matrix = make<CGS1DMatrix>("CGS1DMatrix");
    auto databar = make<CGS1DataBar>("CGS1DataBar");
    ASSERT_TRUE(code128 && matrix && databar);
    // The other DataBar types carry a GTIN alone, so only Expanded can take every row of the
    // table.
    databar->Params.type = 6; // Expanded
    for (const auto& c : cases) {
        SCOPED_TRACE(c.data);
        const QString data = QString::fromLatin1(c.data);
        code128->Data = data;
        code128->Rebuild();
        matrix->Data = data;
        matrix->Rebuild();
        databar->Data = data;
        databar->Rebuild();
        EXPECT_EQ(code128->IsPlaceholder(), !c.decoded);
        EXPECT_EQ(matrix->IsPlaceholder(), !c.decoded);
        EXPECT_EQ(databar->IsPlaceholder(), !c.decoded);
        if (!c.decoded)
            continue;
        EXPECT_EQ(barcode_check::DecodeElement(*code128, BarcodeFormat::Code128).bytes,
                  QByteArray(c.decoded));
        EXPECT_EQ(barcode_check::DecodeElement(*matrix, BarcodeFormat::DataMatrix).bytes,
                  QByteArray(c.decoded));
    }
}

// AI 01 has a fixed length and needs no separator, so only the batch, whose length varies, is
// followed by "%1".
TEST_F(MatrixTest, GS1128TakesDataAndReadableTextOfItsVariable)
{
    FakeGS1Variable gs1;
    gs1.data = QStringLiteral("0112345678901231"
                              "10LABC123%117051024");
    gs1.readable = QStringLiteral("(01)12345678901231(10)LABC123(17)051024");
    OneVariable variables(&gs1);

    auto e = make<CUccEan128>("CUccEan128");
    ASSERT_TRUE(e);
    e->SetDataSource(SourceGS1Data, QStringLiteral("GS1_1"));
    EXPECT_EQ(e->Sample, gs1.data);
    ASSERT_FALSE(e->IsPlaceholder());
    EXPECT_EQ(static_cast<unsigned char>(e->SymbolValues.at(0)), CCode128::kStartC);
    EXPECT_EQ(e->HumanText, gs1.readable);
    // The text run that is drawn must hold the variable's readable text too, not just the field it
    // was taken from.
    EXPECT_EQ(e->Runs[0].GetText(), gs1.readable);
    const auto read = barcode_check::DecodeElement(*e, BarcodeFormat::Code128);
    EXPECT_EQ(read.symbologyId, "]C1");
    // The separator reads back as the GS character, and the FNC1 at the start is not part of the
    // bytes. The literal is split so that the hexadecimal escape ends before the digits of AI 17.
    EXPECT_EQ(read.bytes, QByteArray("011234567890123110LABC123\x1d"
                                     "17051024"));
    e->EndDataEntry();
    EXPECT_EQ(gs1.endings, 1);
}

// The GS1 data variable works in the code page: a batch value it cannot hold
// reaches the symbol with '?' in place of the letter, a valid GS1 character.
// The readable text still holds the value as given, and every GS1 symbol
// refuses it (the placeholder) instead of printing another batch. A value the
// code page holds still prints.
TEST_F(MatrixTest, GS1SymbolsRefuseAValueTheirVariableCouldNotHold)
{
    FakeGS1Variable gs1;
    OneVariable variables(&gs1);
    // The refusal comes from comparing the two texts and not from the question mark itself:
    // "LOT?7" has one in the readable text as well and prints.
    const struct
    {
        const char* data;     // what the script gave
        const char* readable; // the parts' values, UTF-8
        bool refused;
    } cases[] = {
        {"10?ukasz", "(10)\u0141ukasz", true},
        {"10???", "(10)\u738B\u5C0F\u660E", true},
        {"10LOT?7", "(10)LOT?7", false},
        {"10LABC123", "(10)LABC123", false},
    };
    const std::function<std::unique_ptr<CBarcode>()> kinds[] = {
        [] { return std::make_unique<CUccEan128>(); },
        [] { return std::make_unique<CGS1DMatrix>(); },
        [] {
            auto e = std::make_unique<CGS1DataBar>();
            // SetDataBarType takes a list position, one less than the type number.
            e->SetDataBarType(CGS1DataBar::kExpanded - 1); // any AI
            return e;
        },
    };
    for (const auto& kind : kinds)
        for (const auto& c : cases) {
            std::unique_ptr<CBarcode> e = kind();
            SCOPED_TRACE(e->className().toStdString() + " " + c.readable);
            // Both texts are set before SetDataSource, which fetches them and builds at once.
            gs1.data = QString::fromUtf8(c.data);
            gs1.readable = QString::fromUtf8(c.readable);
            e->SetDataSource(SourceGS1Data, QStringLiteral("GS1_1"));
            EXPECT_EQ(e->IsPlaceholder(), c.refused);
        }
}

// Each part of the GS1 data variable is checked against its own AI before the parts join: a
// fixed-length part of the wrong length is refused naming that AI, never read on into the next
// AI (the joined "1726121013241231" reads as expiry 261210 and packaging date 241231); a
// variable-length part that is not the last needs its separator; a part that holds what its AI
// takes prints exactly, a '%' of its data included.
TEST_F(MatrixTest, EachGS1PartIsCheckedAgainstItsOwnAI)
{
    FakeGS1Variable gs1;
    OneVariable variables(&gs1);
    // A row has either the exact refusal or the two expected readings. Each refused row breaks one
    // rule: a length too short, too long or over the maximum, a character outside the set, a
    // letter among digits, a missing separator or a wrong check digit.
    const struct
    {
        const char* name;
        QList<GS1Part> parts;
        const char* refusal;   // null: printed
        const char* linear;    // GS1-128 and GS1 Data Matrix as read, FNC1 a GS
        const char* bracketed; // GS1 DataBar Expanded as read
    } rows[] = {
        {"short date before a batch",
         {{"17", "2612", false}, {"10", "13241231", true}},
         "AI (17) takes 6 digits, its value has 4",
         nullptr,
         nullptr},
        {"date stamp of eight digits",
         {{"17", "20122028", false}, {"21", "7", true}},
         "AI (17) takes 6 digits, its value has 8",
         nullptr,
         nullptr},
        {"batch too long",
         {{"10", "LONGBATCH123456789012", true}, {"17", "261231", false}},
         "AI (10) takes at most 20 characters, its value has 21",
         nullptr,
         nullptr},
        {"a space in a batch",
         {{"10", "AB C", true}},
         "the character \" \" at position 3 of AI (10) is not in the GS1 set",
         nullptr,
         nullptr},
        {"a letter in a date",
         {{"17", "2612A1", false}},
         "the character \"A\" at position 5 of AI (17) is no digit",
         nullptr,
         nullptr},
        {"no separator after a batch",
         {{"10", "ABC", false}, {"17", "261231", false}},
         "AI (10) takes a variable length and needs a separator before AI (17)",
         nullptr,
         nullptr},
        {"a wrong GTIN check digit",
         {{"01", "12345678901234", false}},
         "the check digit of AI (01) is wrong",
         nullptr,
         nullptr},
        {"every part as its AI takes it",
         {{"17", "261231", false}, {"10", "AB%C", true}, {"21", "X7", true}},
         nullptr,
         "1726123110AB%C\x1d"
         "21X7",
         "(17)261231(10)AB%C(21)X7"},
    };
    const std::function<std::unique_ptr<CBarcode>()> kinds[] = {
        [] { return std::make_unique<CUccEan128>(); },
        [] { return std::make_unique<CGS1DMatrix>(); },
        [] {
            auto e = std::make_unique<CGS1DataBar>();
            e->SetDataBarType(CGS1DataBar::kExpanded - 1);
            return e;
        },
    };
    for (const auto& row : rows)
        for (int kind = 0; kind < 3; ++kind) {
            std::unique_ptr<CBarcode> e = kinds[kind]();
            SCOPED_TRACE(e->className().toStdString() + ": " + row.name);
            gs1.parts = row.parts;
            // What a script of the parts returns: the parts joined, no part checked.
            gs1.data.clear();
            // A separator goes in front of a part when the part before it asks for one, and
            // percent signs are doubled. The last row gives "1726123110AB%%C%121X7"; the first
            // gives "1726121013241231", which looks valid once joined.
            for (qsizetype i = 0; i < row.parts.size(); ++i)
                gs1.data +=
                    (i > 0 && row.parts[i - 1].separatorAfter ? QStringLiteral("%1") : QString()) +
                    row.parts[i].ai +
                    QString(row.parts[i].data).replace(u'%', QStringLiteral("%%"));
            e->SetDataSource(SourceGS1Data, QStringLiteral("GS1_1"));
            if (row.refusal) {
                EXPECT_TRUE(e->IsPlaceholder());
                // The whole message is compared, since the AI, the counts and the position in it
                // are what lets a user find the wrong part.
                EXPECT_EQ(e->Refusal(), QString::fromUtf8(row.refusal));
                continue;
            }
            ASSERT_FALSE(e->IsPlaceholder()) << e->Refusal().toStdString();
            // The order here follows that of the kinds array, so a new kind has to be added in
            // both.
            const BarcodeFormat format = kind == 0   ? BarcodeFormat::Code128
                                         : kind == 1 ? BarcodeFormat::DataMatrix
                                                     : BarcodeFormat::DataBarExpanded;
            const auto read = barcode_check::DecodeElement(*e, format);
            // The two matrix and linear kinds read back with a GS character between the parts.
            // DataBar Expanded reads back with bracketed AIs.
            EXPECT_EQ(read.bytes, QByteArray(kind < 2 ? row.linear : row.bracketed)) << read.error;
        }
}

// "~1" marks FNC1 for the Data Matrix generator: in a value fed to a plain Data Matrix it is
// data and reads back as typed; in the element's own data it stays the GS1 marker its label file
// meant.
TEST_F(MatrixTest, AFedTildeOneIsDataOfAPlainDataMatrix)
{
    const QString value = QStringLiteral("~10112345678901231");
    const struct
    {
        int source;
        const char* symbologyId;
        const char* bytes;
    } rows[] = {
        {SourceDatabase, "]d1", "~10112345678901231"},
        {SourceFixed, "]d2", "0112345678901231"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.source);
        auto e = make<CDataMatrix>("CDataMatrix");
        ASSERT_TRUE(e);
        // The source is set directly and not through SetDataSource, so no lookup takes place and
        // Data stays the value under test.
        e->DataSource = row.source;
        e->SourceName = row.source ? QStringLiteral("Code") : QString();
        e->Data = value;
        e->Rebuild();
        ASSERT_FALSE(e->IsPlaceholder()) << e->Refusal().toStdString();
        const auto read = barcode_check::DecodeElement(*e, BarcodeFormat::DataMatrix);
        // With the fed value the reader sees a plain symbol, "]d1", and both marker characters are
        // in the bytes. With the fixed one it sees FNC1 in first position, "]d2", and the marker
        // is gone from the data.
        EXPECT_EQ(read.symbologyId, row.symbologyId);
        EXPECT_EQ(read.bytes, QByteArray(row.bytes)) << read.error;
    }
}

// Why a barcode refuses its data: each symbology's build keeps the reason
// beside the placeholder (the character and its position, the length, the
// check character, the capacity, a GS1 identifier's format), and a symbol
// that stands has none.
#include "barcode/barcode_classes.h"
#include "barcode/matrix/matrix_classes.h"

#include "barcode/barcode.h"
#include "barcode/matrix/data_matrix.h"
#include "barcode/matrix/gs1_databar.h"
#include "barcode/matrix/pdf417.h"
#include "barcode/matrix/qr_code.h"
#include "model/element_list.h"
#include "test_symbology.h"

#include <gtest/gtest.h>

namespace {

struct RefusalCase
{
    const char* cls;
    QString data;
    QString why;
};

std::unique_ptr<CBarcode> makeBarcode(const char* cls)
{
    std::unique_ptr<CElement> e = ElementFactory::create(cls);
    if (!dynamic_cast<CBarcode*>(e.get()))
        return nullptr;
    return std::unique_ptr<CBarcode>(static_cast<CBarcode*>(e.release()));
}

QString bigText(int n)
{
    return QString(n, QLatin1Char('x'));
}

// The largest symbol a record may ask for: the longest bars and, for the two-dimensional
// symbols, modules of an inch.
void enlargeForRefusal(CBarcode& b)
{
    b.BarHeight = CBarcode::kMaxBarHeight;
    if (auto* dm = dynamic_cast<CDataMatrix*>(&b))
        dm->XDimension = CMatrixSymbol::kMaxModuleHundredthsMil;
    if (auto* pdf = dynamic_cast<CPDF417*>(&b))
        pdf->Params.xDimension = CMatrixSymbol::kMaxModuleHundredthsMil;
    if (auto* qr = dynamic_cast<CQRCode*>(&b)) {
        qr->ModuleWidth = CQRCode::kMaxModuleWidth;
        qr->ApplySettings();
    }
    if (auto* bar = dynamic_cast<CGS1DataBar*>(&b))
        bar->XDimension = 1.0f;
}

} // namespace

TEST(BarcodeRefusal, EachSymbologySaysWhyItRefuses)
{
    RegisterBarcodeElementClasses();
    RegisterMatrixElementClasses();
    FakeBarcodePrinter printer;
    PrinterScope scope{&printer};
    // clang-format off
    const RefusalCase cases[] = {
        {"CCode39", QStringLiteral("AB_C"), QStringLiteral("the character \"_\" at position 3 is not in the Code39 set")},
        {"CCode93", QStringLiteral("AB\u00e9"), QStringLiteral("the character \"\u00e9\" at position 3 is not in the Code93 set")},
        {"CInterleaved2of5", QStringLiteral("12-4"), QStringLiteral("the character \"-\" at position 3 is not in the Interleaved 2-of-5 set")},
        {"CITF14", QStringLiteral("12345"), QStringLiteral("ITF-14 takes 13 or 14 characters, the value has 5")},
        {"CITF14", QStringLiteral("12345678901238"), QStringLiteral("the check character \"8\" is wrong, \"1\" is right")},
        {"CCode128A", QStringLiteral("ABc"), QStringLiteral("the character \"c\" at position 3 is not in the Code128 - Set A set")},
        {"CCode128B", QStringLiteral("\u0141ukasz"), QStringLiteral("the character \"\u0141\" at position 1 is not in the Code128 - Set B set")},
        {"CCode128C", QStringLiteral("12A4"), QStringLiteral("the character \"A\" at position 3 is not in the Code128 - Set C set")},
        {"CCode128C", QStringLiteral("123"), QStringLiteral("Code128 - Set C takes digits in pairs")},
        {"CCode128Auto", QStringLiteral("ab\u00ff"), QStringLiteral("the character \"\u00ff\" at position 3 is not in the Code128 - Auto set")},
        {"CEan13", QStringLiteral("50123456789A"), QStringLiteral("the character \"A\" at position 12 is not in the EAN-13 set")},
        {"CEan13", QStringLiteral("50123456789"), QStringLiteral("EAN-13 takes 12 or 13 characters, the value has 11")},
        {"CEan13", QStringLiteral("5012345678901"), QStringLiteral("the check character \"1\" is wrong, \"0\" is right")},
        {"CEan8", QStringLiteral("123456789"), QStringLiteral("EAN-8 takes 7 or 8 characters, the value has 9")},
        {"CUpcA", QStringLiteral("1234 5678901"), QStringLiteral("the character \" \" at position 5 is not in the UPC-A set")},
        {"CUpcE", QStringLiteral("1234567"), QStringLiteral("UPC-E takes 6 characters, the value has 7")},
        {"CMS7", QStringLiteral("12345"), QStringLiteral("MS 7 takes 6 or 7 characters, the value has 5")},
        {"CCodabar", QStringLiteral("A12"), QStringLiteral("Codabar takes a start and a stop character (A to D) around the data")},
        {"CCodabar", QStringLiteral("A1B2D"), QStringLiteral("the start or stop character \"B\" at position 3 stands inside the data")},
        {"CMsi", QStringLiteral("12A"), QStringLiteral("the character \"A\" at position 3 is not in the MSI (Modified Plessey) set")},
        {"CPlessey", QStringLiteral("12G"), QStringLiteral("the character \"G\" at position 3 is not in the Plessey set")},
        {"CPostnet", QString(26, QLatin1Char('1')), QStringLiteral("Postnet takes at most 25 characters, the value has 26")},
        {"CRoyalMail", QStringLiteral("BH2-7"), QStringLiteral("the character \"-\" at position 4 is not in the UK Royal Mail 4 State set")},
        {"CTelepen", QStringLiteral("\u0141ukasz"), QStringLiteral("the character \"\u0141\" at position 1 is not in the Telepen set")},
        {"CTelepenNumeric", QStringLiteral("123"), QStringLiteral("Telepen Numeric takes digits in pairs, the digit at position 3 has none")},
        {"CUccEan128", QStringLiteral("10") + QString(25, QLatin1Char('A')), QStringLiteral("AI (10) takes at most 20 characters, its value has 25")},
        {"CUccEan128", QStringLiteral("172412"), QStringLiteral("AI (17) takes 6 digits, its value has 4")},
        {"CUccEan128", QStringLiteral("10AB CD"), QStringLiteral("the character \" \" at position 3 of AI (10) is not in the GS1 set")},
        {"CUccEan128", QStringLiteral("0101234567812343"), QStringLiteral("the check digit of AI (01) is wrong")},
        {"CGS1DMatrix", QStringLiteral("10") + QString(25, QLatin1Char('A')), QStringLiteral("AI (10) takes at most 20 characters, its value has 25")},
        {"CGS1DMatrix", QStringLiteral("30123456789"), QStringLiteral("AI (30) takes at most 8 characters, its value has 9")},
        {"CGS1DataBar", QStringLiteral("01123456789012345"), QStringLiteral("GS1 DataBar (RSS) takes at most 16 characters, the value has 17")},
        {"CQRCode", bigText(8000), QStringLiteral("the value (8000 bytes) does not fit a QR-Code symbol of these settings")},
        {"CDataMatrix", bigText(4000), QStringLiteral("the value (4000 bytes) does not fit a DataMatrix symbol of these settings")},
        {"CPDF417", bigText(3000), QStringLiteral("the value (3000 bytes) does not fit a PDF417 symbol of these settings")},
    };
    // clang-format on
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.cls << " " << c.data.left(40).toStdString());
        auto b = makeBarcode(c.cls);
        ASSERT_TRUE(b);
        b->Data = c.data;
        b->Rebuild();
        EXPECT_TRUE(b->IsPlaceholder());
        EXPECT_EQ(b->Refusal(), c.why);
        // The element's own sample builds, and leaves no reason behind.
        b->Data = b->Sample;
        b->Rebuild();
        EXPECT_FALSE(b->IsPlaceholder());
        EXPECT_EQ(b->Refusal(), QString());
    }
}

// The value check asks each symbology what its build would refuse, without drawing: for every
// class of the symbology table the check's refusal and placeholder are the full build's, and the
// check makes no bitmap and lays out no text.
TEST(BarcodeRefusal, TheCheckRefusesAsTheBuildDoesWithoutDrawing)
{
    RegisterBarcodeElementClasses();
    RegisterMatrixElementClasses();
    FakeBarcodePrinter printer;
    PrinterScope scope{&printer};
    const QString tooLarge = QStringLiteral("the symbol is too large to draw");
    int tooLargeSeen = 0;
    for (const bool large : {false, true}) {
        printer.dpiX = printer.dpiY = large ? 2400 : 300;
        for (const tagSYMBOLOGY& row : theSymbologyTable) {
            if (!row.className)
                continue;
            const auto prepared = [&]() {
                std::unique_ptr<CBarcode> b = makeBarcode(row.className);
                if (b && large)
                    enlargeForRefusal(*b);
                return b;
            };
            const std::unique_ptr<CBarcode> probe = prepared();
            ASSERT_TRUE(probe) << row.className;
            const QString sample = probe->Sample;
            // Its own sample, a letter among digits, a character no code page holds, one that
            // was lost on the way, and a value too long for most.
            const QString values[] = {sample, QStringLiteral("12A4"), QStringLiteral("1\u01412"),
                                      QStringLiteral("12\uFFFD"), QString(3000, QLatin1Char('1'))};
            for (const QString& value : values) {
                SCOPED_TRACE(testing::Message() << row.className << (large ? " large " : " ")
                                                << value.left(20).toStdString());
                const std::unique_ptr<CBarcode> built = prepared();
                built->SetData(value, SourceFixed, QString(), 0);
                const std::unique_ptr<CBarcode> checked = prepared();
                checked->Bitmap.Free();
                for (CTextBase& run : checked->Runs)
                    run.SetText(QString());
                checked->TextRect = platform::Rect();
                checked->SetData(value, SourceFixed, QString(), DataForCheck);
                checked->CheckHeldValue();
                EXPECT_EQ(checked->IsPlaceholder(), built->IsPlaceholder());
                EXPECT_EQ(checked->Refusal().toStdString(), built->Refusal().toStdString());
                EXPECT_FALSE(checked->Bitmap.IsAllocated());
                for (const CTextBase& run : checked->Runs)
                    EXPECT_TRUE(run.GetText().isEmpty()) << run.GetText().toStdString();
                EXPECT_TRUE(checked->TextRect.isEmpty());
                tooLargeSeen += built->Refusal() == tooLarge ? 1 : 0;
            }
        }
    }
    // The large symbols did reach the size the draw refuses.
    EXPECT_GT(tooLargeSeen, 0);
}

// A character becomes one of the in-band controls only by its own code point (U+0081-U+0088)
// or an escape: a value fed to the symbol whose character the code page would put on a control
// byte ("\u2026" FNC1, "\u2020" FNC2, "\u02C6" FNC4, "\u201A" a change to set B) is data, which
// none of these sets holds, and is refused naming it. The control's code point makes the same
// bars as its escape; the element's own data keeps the bytes of its label file.
TEST(BarcodeRefusal, AFedValueMakesAControlOnlyByItsCodePoint)
{
    RegisterBarcodeElementClasses();
    RegisterMatrixElementClasses();
    const struct
    {
        const char* cls;
        QString value;
        bool fed;            // from a field; else the element's own data
        const char* same;    // own data making the same bars; null: refused
        const char* refused; // the character the refusal names
    } rows[] = {
        {"CCode128B", QStringLiteral("A\u0085B"), true, "A%1B", nullptr},
        {"CCode128B", QStringLiteral("A\u2026B"), true, nullptr, "\u2026"},
        {"CCode128B", QStringLiteral("A\u2026B"), false, "A%1B", nullptr},
        {"CCode128A", QStringLiteral("A\u201AB"), true, nullptr, "\u201A"},
        {"CCode128Auto", QStringLiteral("C\u02C6D"), true, nullptr, "\u02C6"},
        {"CCode128Auto", QStringLiteral("E\u2020F"), true, nullptr, "\u2020"},
        {"CCode128Auto", QStringLiteral("A\u0086B"), true, "A%2B", nullptr},
        {"CEan128", QStringLiteral("10AB\u2026C"), true, nullptr, "\u2026"},
        {"CEan128",
         QStringLiteral("10AB\u0085"
                        "21C"),
         true, "%110AB%121C", nullptr},
        {"CEan128B", QStringLiteral("X\u0160"), true, nullptr, "\u0160"},
        {"CUccEan128", QStringLiteral("10AB\u2026C"), true, nullptr, "\u2026"},
        {"CTelepen", QStringLiteral("A\u2026B"), true, nullptr, "\u2026"},
        {"CTelepen", QStringLiteral("A\u00E9B"), true, nullptr, "\u00E9"},
        {"CTelepen", QStringLiteral("A\u0085B"), true, "A%H85B", nullptr},
        {"CCode93", QStringLiteral("A\u2026B"), true, nullptr, "\u2026"},
        {"CGS1DMatrix", QStringLiteral("10AB~121C"), true, nullptr, "~"},
        {"CGS1DMatrix", QStringLiteral("10AB%121C"), true, "10AB~121C", nullptr},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message()
                     << row.cls << (row.fed ? " fed " : " own ") << row.value.toStdString());
        auto b = makeBarcode(row.cls);
        ASSERT_TRUE(b);
        b->DataSource = row.fed ? SourceDatabase : SourceFixed;
        b->SourceName = row.fed ? QStringLiteral("Name") : QString();
        b->Data = row.value;
        b->Rebuild();
        if (!row.same) {
            EXPECT_TRUE(b->IsPlaceholder());
            EXPECT_TRUE(
                b->Refusal().contains(QStringLiteral("\"%1\"").arg(QString::fromUtf8(row.refused))))
                << b->Refusal().toStdString();
            continue;
        }
        if (b->IsPlaceholder()) {
            ADD_FAILURE() << "refused: " << b->Refusal().toStdString();
            continue;
        }
        auto escaped = makeBarcode(row.cls);
        ASSERT_TRUE(escaped);
        escaped->Data = QString::fromLatin1(row.same);
        escaped->Rebuild();
        ASSERT_FALSE(escaped->IsPlaceholder());
        EXPECT_EQ(b->Pattern, escaped->Pattern);
        EXPECT_EQ(b->Bitmap.Image(), escaped->Bitmap.Image());
        EXPECT_TRUE(b->Bitmap.IsAllocated());
    }
}

// At the edge of a symbol's capacity the check and the build agree: the longest value the build
// takes, one character less and one more, for each two-dimensional symbol.
TEST(BarcodeRefusal, TheCheckAgreesWithTheBuildAtTheCapacityEdge)
{
    RegisterBarcodeElementClasses();
    RegisterMatrixElementClasses();
    FakeBarcodePrinter printer;
    PrinterScope scope{&printer};
    for (const char* cls : {"CQRCode", "CDataMatrix", "CPDF417"}) {
        SCOPED_TRACE(cls);
        const auto builds = [cls](int n) {
            auto b = makeBarcode(cls);
            b->SetData(QString(n, QLatin1Char('7')), SourceFixed, QString(), 0);
            return !b->IsPlaceholder();
        };
        // The longest value the build takes, by halving.
        int low = 1, high = 8000;
        ASSERT_TRUE(builds(low));
        ASSERT_FALSE(builds(high));
        while (high - low > 1) {
            const int mid = (low + high) / 2;
            (builds(mid) ? low : high) = mid;
        }
        for (const int n : {low - 1, low, low + 1}) {
            SCOPED_TRACE(n);
            auto built = makeBarcode(cls);
            built->SetData(QString(n, QLatin1Char('7')), SourceFixed, QString(), 0);
            auto checked = makeBarcode(cls);
            checked->SetData(QString(n, QLatin1Char('7')), SourceFixed, QString(), DataForCheck);
            checked->CheckHeldValue();
            EXPECT_EQ(checked->IsPlaceholder(), built->IsPlaceholder());
            EXPECT_EQ(checked->Refusal().toStdString(), built->Refusal().toStdString());
            EXPECT_EQ(checked->IsPlaceholder(), n > low);
        }
    }
}

// The price element: format rules, layout, geometry, drawing, data, record
// and template block, and a price as the content of a table cell.
#include "variables/price_field.h"

#include "model/element_list.h"
#include "model/globals.h"
#include "model/helpers.h"
#include "model/model_classes.h"
#include "model/preference_service.h"
#include "model/printer_service.h"
#include "model/template_writer.h"
#include "support/test_support.h"
#include "text/table.h"
#include "text/text_classes.h"
#include "variables/price_format.h"
#include "variables/variable_classes.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

using platform::Archive;
using platform::ArchiveError;
using platform::Rect;

namespace {

// Stands in for the printer and reports whatever label position the test last assigned, so a test
// can move from label to label between two SetData calls without printing.
class FakeLabelPrinter : public PrinterService
{
public:
    int position = 0;
    int LabelPosition() const override { return position; }
};

// Installs a printer service for the length of a block. It does not own the printer, so the
// printer has to be declared before the scope and thus outlive it. The destructor sets the service
// to null rather than to an earlier printer, so nested scopes would not restore the outer one.
// Copying is disabled because a copy's destructor would clear the service too early.
class PrinterScope
{
public:
    explicit PrinterScope(PrinterService* p) { services::setPrinter(p); }
    ~PrinterScope() { services::setPrinter(nullptr); }
    PrinterScope(const PrinterScope&) = delete;
    PrinterScope& operator=(const PrinterScope&) = delete;
};

// Changes the rotation step in the shared preferences, in radians, and puts the previous value
// back on leaving the block, also when a failed ASSERT returns early. Without this, later tests
// would turn elements by the wrong step.
class RotationScope
{
public:
    explicit RotationScope(double radians) : m_old(services::preferences().RotationAngle())
    {
        services::preferences().SetRotationAngle(radians);
    }
    ~RotationScope() { services::preferences().SetRotationAngle(m_old); }

private:
    double m_old;
};

// The en_GB standard format: £ before the amount, "." and ",".
tagPRICEFORMAT ukFormat(const QString& name = QStringLiteral("UK"))
{
    // The slots of partText follow the order of the parts: 0 symbol, 1 primary amount, 2
    // separator, 3 secondary amount, 4 text after the secondary amount. Slots not set here keep
    // the defaults of tagPRICEFORMAT.
    tagPRICEFORMAT f;
    f.name = name;
    f.partText[0] = QStringLiteral("£");
    f.partText[2] = QStringLiteral(".");
    f.digitSeparator = QStringLiteral(",");
    return f;
}

// Returns the pointer that the list hands out, not the address of the argument, so tests may pass
// a local format and still use the result as a price's priceFormat after changing the local one.
const tagPRICEFORMAT* addFormat(const tagPRICEFORMAT& f)
{
    return thePriceFormatList.Add(f);
}

QStringList texts(const CPriceField& p)
{
    QStringList out;
    for (const CTextBase& part : p.parts)
        out << part.GetText();
    return out;
}

int height(const CPriceField& p, int part)
{
    return p.parts[size_t(part)].GetFont()->lfHeight;
}

// A price of format f showing primary / secondary, its reference height h.
void show(CPriceField& p, const tagPRICEFORMAT* f, const QString& primary, const QString& secondary,
          int h = 100)
{
    // Format, primary height and sample texts are set first because ShowSampleData builds the part
    // texts and the layout from them. The height of the primary amount is the reference for the
    // other parts: with h = 100, a partSize of 0.5 gives a part of height 50.
    p.priceFormat = f;
    p.parts[CPriceField::partPrimaryAmount].SetHeight(h);
    p.samplePrimary = primary;
    p.sampleSecondary = secondary;
    p.ShowSampleData(nullptr);
}

QByteArray store(CPriceField& p)
{
    theFileVersion = 609;
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        // The archive lives in its own block, so it is flushed and destroyed before the buffer's
        // bytes are taken.
        Archive ar(&buffer, Archive::Store);
        p.Serialize(ar);
        ar.Flush();
    }
    return buffer.data();
}

// The archive error's cause, or -1 when the whole record loaded.
int load(platform::Serializable& p, const QByteArray& bytes, int version = 609)
{
    // The version is a global that Serialize depends on, so both ways out of this function set it
    // back to 609. Otherwise a load with version 259 would affect the records handled after it.
    theFileVersion = version;
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    Archive ar(&buffer, Archive::Load);
    try {
        p.Serialize(ar);
    } catch (const ArchiveError& e) {
        theFileVersion = 609;
        return e.cause();
    }
    theFileVersion = 609;
    // Reached only after a complete load: bytes left over mean that the reader and the record
    // disagree about the fields, even though nothing was thrown.
    EXPECT_TRUE(ar.atEnd());
    return -1;
}

QImage render(CPriceField& p, int w = 800, int h = 400)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter dc(&image);
    p.Draw(dc, Rect(0, 0, w, h));
    return image;
}

// The bounding box of every pixel of a colour (any non-white one when
// colour is 0), null when there is none.
Rect inkBox(const QImage& image, QRgb colour = 0)
{
    // The box starts inside out, so the first matching pixel sets all four sides, and r stays -1
    // when nothing matches. Right and bottom are exclusive: a single pixel at (3, 4) gives Rect(3,
    // 4, 4, 5).
    int l = image.width(), t = image.height(), r = -1, b = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb px = image.pixel(x, y);
            // A given colour has to match exactly, so blended edge pixels are not counted. Black
            // can still be asked for, because qRgb sets the alpha byte and qRgb(0, 0, 0) is
            // therefore not 0.
            if (colour ? px != colour : px == qRgb(255, 255, 255))
                continue;
            l = std::min(l, x), t = std::min(t, y), r = std::max(r, x), b = std::max(b, y);
        }
    return r < 0 ? Rect() : Rect(l, t, r + 1, b + 1);
}

// Registers the element classes once for the whole suite, which creating an element by class name
// and loading a table with a price cell rely on. Each test then gets the UK format through uk.
class PriceTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        RegisterModelElementClasses();
        RegisterTextElementClasses();
        RegisterVariableClasses();
    }
    void SetUp() override { uk = addFormat(ukFormat()); }
    const tagPRICEFORMAT* uk = nullptr;
};

} // namespace

// Runs sample amounts through formats that differ in one or a few rules and compares the five part
// texts, and where given their heights, with a table of expected results.
TEST_F(PriceTest, FormatRulesGiveThePartTextsAndHeights)
{
    tagPRICEFORMAT suffixed = ukFormat(QStringLiteral("Suffixed"));
    suffixed.symbolSuffix = 1;
    tagPRICEFORMAT pence = ukFormat(QStringLiteral("Pence"));
    pence.partText[4] = QStringLiteral("p");
    pence.partSize[4] = 0.5;
    tagPRICEFORMAT sized = ukFormat(QStringLiteral("Sized"));
    sized.partSize[0] = 0.5;
    sized.partSize[2] = 0.4;
    sized.partSize[3] = 0.6;
    tagPRICEFORMAT hidden = sized;
    hidden.name = QStringLiteral("Hidden");
    // A copy of the sized format that differs by this flag alone. For "0" and "50" the symbol and
    // the primary amount disappear, and the separator and the secondary amount are expected at the
    // full height of 100 instead of 40 and 60.
    hidden.primaryAlwaysShow = 0;
    const tagPRICEFORMAT* fs = addFormat(suffixed);
    const tagPRICEFORMAT* fp = addFormat(pence);
    const tagPRICEFORMAT* fz = addFormat(sized);
    const tagPRICEFORMAT* fh = addFormat(hidden);
    struct Case
    {
        const tagPRICEFORMAT* format;
        const char* primary;
        const char* secondary;
        QStringList parts;
        std::array<int, 5> heights; // 0: not checked
    };
    // Some rows differ in small ways that matter. With the pence format, "5" and "05" both show as
    // "5", but an empty price shows "00". The amount "007" keeps its zeros, while "1 234" loses
    // its blank and is grouped as "1,234". In the pence rows the empty primary part still has to
    // have the reference height of 100.
    const Case cases[] = {
        {uk, "1234567", "89", {"£", "1,234,567", ".", "89", ""}, {100, 100, 100, 100, 0}},
        {fs, "1234567", "89", {"£", "1,234,567", ".", "89", ""}, {}},
        {uk, "123", "45", {"£", "123", ".", "45", ""}, {}},
        {fp, "0", "5", {"", "", "", "5", "p"}, {0, 100, 0, 100, 50}},
        {fp, "0", "05", {"", "", "", "5", "p"}, {0, 100, 0, 100, 50}},
        {fp, "", "", {"", "", "", "00", "p"}, {}},
        {fz, "0", "50", {"£", "0", ".", "50", ""}, {50, 100, 40, 60, 0}},
        {fh, "0", "50", {"", "", ".", "50", ""}, {0, 100, 100, 100, 0}},
        {uk, "0", "", {"£", "0", ".", "00", ""}, {}},
        {uk, "007", "10", {"£", "007", ".", "10", ""}, {}},
        {uk, "1 234", "", {"£", "1,234", ".", "00", ""}, {}},
        // A value past 32 bits is still a price above zero.
        {uk, "4294967296", "", {"£", "4,294,967,296", ".", "00", ""}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.primary) + "/" + c.secondary + " " +
                     c.format->name.toStdString());
        CPriceField p;
        show(p, c.format, QString::fromUtf8(c.primary), QString::fromUtf8(c.secondary));
        EXPECT_EQ(texts(p), c.parts);
        for (int i = 0; i < 5; ++i) {
            if (c.heights[size_t(i)]) {
                EXPECT_NEAR(height(p, i), c.heights[size_t(i)], 1) << "part " << i;
            }
        }
    }

    // Without a secondary amount and without zeros shown: no separator.
    tagPRICEFORMAT bare = ukFormat(QStringLiteral("Bare"));
    // An empty secondary amount would otherwise be filled up to "00", as in the row for the UK
    // format with "0" and no secondary amount.
    bare.secondaryShowZero = 0;
    CPriceField p;
    show(p, addFormat(bare), QStringLiteral("0"), QString());
    EXPECT_EQ(texts(p), QStringList({"£", "0", "", "", ""}));

    // A ratio no editor stores (a damaged file) makes the part as large as
    // its font goes, not the smallest size.
    tagPRICEFORMAT huge = ukFormat(QStringLiteral("Huge"));
    // 1e300 times the reference height of 100 is far beyond the range of int, so the conversion to
    // a font height has to limit it. The check compares two heights because the limit itself
    // depends on the font.
    huge.partSize[0] = 1e300;
    show(p, addFormat(huge), QStringLiteral("12"), QStringLiteral("34"));
    EXPECT_GT(height(p, 0), height(p, 1));

    // The symbol after the amounts.
    show(p, fs, QStringLiteral("12"), QStringLiteral("34"));
    // A symbol suffix leaves the texts in their slots, as the table above shows, and changes only
    // the positions: slot 1 now starts the block and slot 0 comes after slot 3.
    const int x0 = p.parts[0].X, x1 = p.parts[1].X, x3 = p.parts[3].X;
    EXPECT_EQ(x1, p.textRect.left);
    EXPECT_GT(x0, x3);
}

// Sets the secondary part's text directly and calls NormaliseSecondaryAmount alone, so the flags
// are tested without parsing or layout.
TEST_F(PriceTest, SecondaryAmountFlags)
{
    struct Case
    {
        int neverShow, alwaysShow, showZero;
        const char* in;
        const char* out;
    };
    // The flags act one after another. With never-show and always-show both set, "45" is first
    // removed and then replaced by "00"; if zeros are not shown either, that "00" goes as well and
    // the result is empty. A zero amount that may be shown keeps its length, so "000" stays "000".
    const Case cases[] = {
        {0, 0, 1, "5", "5"}, {0, 0, 0, "00", ""},   {0, 0, 1, "000", "000"}, {0, 0, 1, "", "00"},
        {1, 0, 1, "45", ""}, {1, 1, 1, "45", "00"}, {1, 1, 0, "45", ""},
    };
    for (const Case& c : cases) {
        tagPRICEFORMAT f = ukFormat(QStringLiteral("Flags"));
        f.secondaryNeverShow = c.neverShow;
        f.secondaryAlwaysShow = c.alwaysShow;
        f.secondaryShowZero = c.showZero;
        CPriceField p;
        p.priceFormat = addFormat(f);
        p.parts[CPriceField::partSecondaryAmount].SetText(QString::fromLatin1(c.in));
        p.NormaliseSecondaryAmount();
        EXPECT_EQ(p.parts[CPriceField::partSecondaryAmount].GetText(), QString::fromLatin1(c.out))
            << c.neverShow << c.alwaysShow << c.showZero << " " << c.in;
    }
}

// Checks how a typed text is split into two amounts, which depends on the separator of the price's
// format.
TEST_F(PriceTest, ParsesPriceTexts)
{
    tagPRICEFORMAT comma = ukFormat(QStringLiteral("Comma"));
    comma.partText[2] = QStringLiteral(",");
    tagPRICEFORMAT none = ukFormat(QStringLiteral("NoSeparator"));
    none.partText[2].clear();
    const tagPRICEFORMAT* fc = addFormat(comma);
    const tagPRICEFORMAT* fn = addFormat(none);
    // The locale is pinned because the format without a separator has none of its own to split
    // "3.25" at, and the result would otherwise depend on the machine.
    ASSERT_TRUE(SetLocaleSource(QStringLiteral("C")));
    struct Case
    {
        const tagPRICEFORMAT* format;
        const char* text;
        const char* primary;
        const char* secondary;
    };
    // The secondary amount is brought to two digits: "12.5" is padded to "50" and "12.345" is cut,
    // not rounded, to "34". A missing amount stays empty, so ".99" gives no "0" in front. With a
    // comma as separator, the full stop in "1.234,56" is dropped as grouping. The sign is lost
    // when the value is zero.
    const Case cases[] = {
        {uk, "12.5", "12", "50"},
        {uk, "12.345", "12", "34"},
        {uk, "12", "12", ""},
        {uk, ".99", "", "99"},
        {fc, "1.234,56", "1234", "56"},
        {fn, "3.25", "3", "25"},
        {uk, "-12.50", "-12", "50"},
        {uk, "abc", "", ""},
        {uk, "£ 1,000.0", "1000", "00"},
        {uk, "-0.00", "0", "00"},
    };
    for (const Case& c : cases) {
        CPriceField p;
        p.priceFormat = c.format;
        QString primary, secondary;
        p.ParsePrice(QString::fromUtf8(c.text), primary, secondary);
        EXPECT_EQ(primary, QString::fromLatin1(c.primary)) << c.text;
        EXPECT_EQ(secondary, QString::fromLatin1(c.secondary)) << c.text;
    }
    SetLocaleSource(QString());
}

TEST_F(PriceTest, DataAndSampleData)
{
    tagPRICEFORMAT pence = ukFormat(QStringLiteral("Pence"));
    pence.partText[4] = QStringLiteral("p");
    const tagPRICEFORMAT* fp = addFormat(pence);
    CPriceField p;
    p.priceFormat = fp;
    // The price shows as "5" with "p" after it, yet GetData has to return "0.05": neither the
    // hidden primary amount nor the dropped leading zero may be lost for those who read the data.
    p.SetData(QStringLiteral(".05"), SourceKeyboard, QString(), 1);
    EXPECT_EQ(texts(p), QStringList({"", "", "", "5", "p"}));
    EXPECT_EQ(p.GetData(), QStringLiteral("0.05"));

    // A negative price keeps its sign, before the first amount shown.
    p.priceFormat = uk;
    // Assigning priceFormat does not rebuild the parts, so each change of format here is followed
    // by another SetData.
    p.SetData(QStringLiteral("-12.50"), SourceKeyboard, QString(), 1);
    EXPECT_TRUE(p.IsNegative());
    EXPECT_EQ(texts(p), QStringList({"£", "-12", ".", "50", ""}));
    EXPECT_EQ(p.GetData(), QStringLiteral("-12.50"));
    p.priceFormat = fp;
    // The primary amount is not shown for a price below one, so the sign moves to the secondary
    // part. The price still counts as data, whereas "-0.00" on the next call counts as empty.
    p.SetData(QStringLiteral("-0.05"), SourceKeyboard, QString(), 1);
    EXPECT_EQ(texts(p), QStringList({"", "", "", "-5", "p"}));
    EXPECT_FALSE(p.IsDataEmpty());
    p.SetData(QStringLiteral("-0.00"), SourceKeyboard, QString(), 1);
    EXPECT_TRUE(p.IsDataEmpty());

    p.priceFormat = uk;
    // The sample keeps what was entered, so it has no secondary amount and reads back as "12",
    // while the data shown from it is completed to "12.00".
    p.SetSampleData(nullptr, QStringLiteral("12"));
    EXPECT_EQ(p.samplePrimary, QStringLiteral("12"));
    EXPECT_TRUE(p.sampleSecondary.isEmpty());
    EXPECT_EQ(p.GetSampleData(), QStringLiteral("12"));
    EXPECT_EQ(p.GetData(), QStringLiteral("12.00"));
    p.SetSampleData(nullptr, QStringLiteral("-3.5"));
    EXPECT_EQ(p.GetSampleData(), QStringLiteral("-3.50"));

    // A text without digits: empty, and not drawn with a data source.
    p.DataSource = SourceKeyboard;
    p.State = StateDataEntry;
    p.SetData(QStringLiteral("abc"), SourceKeyboard, QString(), 1);
    p.UpdateBounds(nullptr);
    EXPECT_TRUE(p.IsDataEmpty());
    EXPECT_TRUE(inkBox(render(p)).isNull());
    // The price itself is unchanged; with a fixed source the same empty price has to be drawn.
    p.DataSource = SourceFixed;
    EXPECT_FALSE(inkBox(render(p)).isNull());
}

// Gives two labels different data and checks which one the price holds afterwards. A database
// price keeps "1.10" from position 0, while an incrementing one has to move on to "2.20".
TEST_F(PriceTest, StartDataOnlyKeepsTheFirstLabelsAmountsUnlessIncrementing)
{
    FakeLabelPrinter printer;
    // Declared after the printer and so destroyed before it, which clears the service while the
    // fake still exists.
    PrinterScope scope(&printer);
    for (int source : {SourceDatabase, SourceIncrementingNumber}) {
        CPriceField p;
        p.priceFormat = uk;
        p.DataSource = source;
        p.StartDataOnly = 1;
        printer.position = 0;
        p.SetData(QStringLiteral("1.10"), source, QString(), 1);
        printer.position = 1;
        p.SetData(QStringLiteral("2.20"), source, QString(), 1);
        EXPECT_EQ(p.GetData(),
                  source == SourceDatabase ? QStringLiteral("1.10") : QStringLiteral("2.20"));
    }
}

// Covers turning, copy-fit, justification, dragging, handles and placing, with frames chosen so
// that the expected numbers can be worked out by hand.
TEST_F(PriceTest, Geometry)
{
    // Rotation steps of 15 degrees.
    {
        RotationScope step(15 * kPi / 180);
        CPriceField p;
        p.priceFormat = uk;
        for (int i = 0; i < 4; ++i)
            p.Rotate(nullptr);
        EXPECT_EQ(p.angle, 60);
        EXPECT_EQ(p.parts[1].GetFont()->GetAngle(), 60);
        // Near a full turn the angle has to wrap: 350 + 15 = 365 becomes 5.
        p.angle = 350;
        p.Rotate(nullptr);
        EXPECT_EQ(p.angle, 5);
    }

    // Copy-fit into a frame half the laid-out size halves H.
    CPriceField p;
    show(p, uk, QStringLiteral("12"), QStringLiteral("34"), 200);
    const Rect laid = p.textRect;
    // Both sides are halved, so width and height ask for the same factor of 0.5 and the reference
    // height goes from 200 to 100. The tolerance of 2 absorbs rounding of font heights and text
    // widths.
    p.formatRect = Rect(0, 0, laid.width() / 2, laid.height() / 2);
    p.copyFit = 1;
    p.RecalcLayout(nullptr);
    EXPECT_NEAR(height(p, 1), 100, 2);

    // Centre justification without copy-fit: 3 units wider puts it 2 in.
    CPriceField c;
    show(c, uk, QStringLiteral("12"), QStringLiteral("34"));
    const int w = c.textRect.width();
    // The frame leaves 3 units free. Half of that is 1.5, which has to be rounded up to 2, so the
    // block starts at 50 + 2 = 52; plain integer division would give 51.
    c.formatRect = Rect(50, 0, 50 + w + 3, 100);
    c.horzJustify = 1;
    c.RecalcLayout(nullptr);
    EXPECT_EQ(c.textRect.left, 52);
    EXPECT_EQ(c.parts[0].X, 52);

    // A 90-degree copy-fit price keeps its origin on the frame's right edge.
    CPriceField r;
    r.priceFormat = uk;
    r.angle = 90;
    // The bounds are 100 wide and 300 high on the page. The frame is kept as if the price were
    // upright, so its sides are swapped to 300 by 100 from the same top-left corner, giving
    // Rect(100, 100, 400, 200).
    r.SetBounds(nullptr, Rect(100, 100, 200, 400));
    EXPECT_EQ(r.origin, QPoint(200, 100));
    EXPECT_EQ(r.formatRect, Rect(100, 100, 400, 200));
    r.UpdateBounds(nullptr);
    // Imitates dragging the bottom-right corner: StartRect holds the bounds before the drag and
    // TrackRect those after it, 50 wider and 60 higher. ApplyTracking works from the two together,
    // so both have to be set first.
    r.StartRect = r.Bounds;
    r.TrackRect = Rect(r.Bounds.left, r.Bounds.top, r.Bounds.right + 50, r.Bounds.bottom + 60);
    r.ApplyTracking(nullptr);
    EXPECT_EQ(r.origin.x(), r.TrackRect.right);
    EXPECT_EQ(r.origin.y(), r.TrackRect.top);

    // A price whose parts are all empty: tracking scales no axis by zero.
    tagPRICEFORMAT blank;
    // With no symbol, no separator and no zeros shown, empty amounts leave nothing to lay out,
    // which gives the zero width asserted below.
    blank.name = QStringLiteral("Blank");
    blank.primaryAlwaysShow = 0;
    blank.secondaryShowZero = 0;
    CPriceField e;
    show(e, addFormat(blank), QString(), QString());
    EXPECT_EQ(e.textRect.width(), 0);
    // The width is 0 before and after, so a horizontal factor would be 0 / 0. The height grows
    // from 100 to 200, and this factor of 2 has to be applied alone, taking the primary part from
    // 100 to 200.
    e.StartRect = Rect(0, 0, 0, 100);
    e.TrackRect = Rect(10, 10, 10, 210);
    e.ApplyTracking(nullptr);
    EXPECT_EQ(e.origin, QPoint(10, 10));
    EXPECT_NEAR(height(e, 1), 200, 2);

    // Handles.
    EXPECT_TRUE(c.CanUseHandle(HandleTopLeft));
    EXPECT_TRUE(c.CanUseHandle(HandleRight));
    EXPECT_FALSE(c.CanUseHandle(HandleTop));
    c.horzJustify = 0;
    EXPECT_FALSE(c.CanUseHandle(HandleRight));
    EXPECT_TRUE(r.CanUseHandle(HandleTop));

    // Placing moves the frame with the origin.
    c.formatRect = Rect(0, 0, 300, 100);
    c.origin = QPoint(0, 0);
    c.PlaceAt(nullptr, 100, 50);
    EXPECT_EQ(c.formatRect, Rect(100, 50, 400, 150));
}

// Only one diagonal is drawn for this pattern, but both have to be placed by the layout.
TEST_F(PriceTest, CrossOutDrawsThePatternsLinesAndPlacesBoth)
{
    CPriceField p;
    p.origin = QPoint(100, 100);
    p.crossOut = 1;
    p.crossOutPattern = CPriceField::crossOutDownward;
    for (CLine& line : p.crossOutLines) {
        // Each line end lies half the thickness inside the text rectangle, here 5 units, so that
        // the stroke stays within it. The thickness therefore has to be set before show lays the
        // price out.
        line.Thickness = 10;
        line.Colour = RGB(0, 0, 255);
    }
    show(p, uk, QStringLiteral("12"), QStringLiteral("34"));
    const Rect t = p.textRect;
    EXPECT_EQ(p.crossOutLines[0].Start, QPoint(t.left + 5, t.bottom - 5));
    EXPECT_EQ(p.crossOutLines[0].End, QPoint(t.right - 5, t.top + 5));
    EXPECT_EQ(p.crossOutLines[1].Start, QPoint(t.left + 5, t.top + 5));
    EXPECT_EQ(p.crossOutLines[1].End, QPoint(t.right - 5, t.bottom - 5));
    p.UpdateBounds(nullptr);
    const QImage image = render(p);
    // Blue near the top-left corner (line 1), none near the bottom-left (line 0).
    auto blueNear = [&](int x, int y) {
        // Searches a square of 13 by 13 pixels and accepts strong blue rather than the exact
        // colour, so smoothed edges and small shifts do not matter. The origin of (100, 100) keeps
        // the square inside the image.
        for (int dy = -6; dy <= 6; ++dy)
            for (int dx = -6; dx <= 6; ++dx) {
                const QRgb px = image.pixel(x + dx, y + dy);
                if (qBlue(px) > 200 && qRed(px) < 80)
                    return true;
            }
        return false;
    };
    EXPECT_TRUE(blueNear(t.left + 8, t.top + 8));
    EXPECT_FALSE(blueNear(t.left + 8, t.bottom - 8));
}

TEST_F(PriceTest, DrawsThePartsWhereTheLayoutPutsThem)
{
    CPriceField p;
    // Starting away from the corner leaves white space on the left and above, so anything drawn
    // too far out shows up instead of being clipped by the image.
    p.origin = QPoint(50, 50);
    for (CTextBase& part : p.parts)
        part.Colour = RGB(0, 0, 0);
    show(p, uk, QStringLiteral("12"), QStringLiteral("34"));
    p.UpdateBounds(nullptr);
    const Rect ink = inkBox(render(p));
    ASSERT_FALSE(ink.isNull());
    EXPECT_GE(ink.left, p.textRect.left - 2);
    EXPECT_LE(ink.right, p.textRect.right + 2);
    EXPECT_GE(ink.top, p.textRect.top);
    EXPECT_LE(ink.bottom, p.textRect.bottom + 2);
    // The limits above would also hold for a single dot, so the ink has to cover more than half
    // the laid-out width as well.
    EXPECT_GT(ink.width(), p.textRect.width() / 2);

    // A zero price with a data source draws nothing.
    p.DataSource = SourceKeyboard;
    p.State = StateDataEntry;
    p.SetData(QStringLiteral("0.00"), SourceKeyboard, QString(), 1);
    p.UpdateBounds(nullptr);
    EXPECT_TRUE(inkBox(render(p)).isNull());

    // Turned by 90 degrees: the fill lies under the parts.
    CPriceField t;
    t.origin = QPoint(300, 50);
    t.colouredBackground = 1;
    t.backgroundColour = RGB(255, 255, 0);
    t.angle = 90;
    // The angle is assigned to the element directly instead of through Rotate, which also turns
    // the fonts, so the parts have to be given theirs here.
    for (CTextBase& part : t.parts) {
        part.SetAngle(90);
        part.Colour = RGB(0, 0, 0);
    }
    show(t, uk, QStringLiteral("12"), QStringLiteral("34"));
    t.UpdateBounds(nullptr);
    const QImage image = render(t);
    // Exact colours separate the two: pixels where black text blends into yellow belong to neither
    // box.
    const Rect fill = inkBox(image, qRgb(255, 255, 0));
    const Rect text = inkBox(image, qRgb(0, 0, 0));
    ASSERT_FALSE(fill.isNull());
    ASSERT_FALSE(text.isNull());
    // Upright fill would be wide; turned it is tall and holds the text.
    EXPECT_GT(fill.height(), fill.width());
    EXPECT_LE(fill.left, text.left);
    EXPECT_GE(fill.right, text.right);
    EXPECT_LE(fill.top, text.top);
    EXPECT_GE(fill.bottom, text.bottom);
}

// Laying a turned price out again, as every load does, leaves every part
// where it was, also the parts the price shows empty.
TEST_F(PriceTest, ATurnedPriceLaidOutAgainKeepsItsParts)
{
    // One call of Rotate now turns the price by 90 degrees.
    RotationScope step(kPi / 2);
    CPriceField p;
    p.origin = QPoint(300, 200);
    show(p, uk, QStringLiteral("12"), QStringLiteral("34"));
    p.Rotate(nullptr);
    ASSERT_EQ(p.angle, 90);
    // Guards the test's own setup: the UK format has no text in slot 4, so there is an empty part
    // whose position could drift.
    ASSERT_TRUE(texts(p).contains(QString())); // an empty part
    const QByteArray turned = store(p);
    p.RecalcLayout(nullptr);
    // Comparing the stored bytes covers whatever the record holds, including the positions of
    // empty parts, without listing the fields.
    EXPECT_EQ(store(p), turned);
    CPriceField back;
    ASSERT_EQ(load(back, turned), -1);
    EXPECT_EQ(store(back), turned);
}

TEST_F(PriceTest, RecordFixtures)
{
    // The formats are added before any record is loaded, because a record refers to its format by
    // name and the loaded price points to the entry in the list. That is why the pointer can be
    // compared with fe below.
    tagPRICEFORMAT euro = ukFormat(QStringLiteral("Euro"));
    euro.partText[0] = QStringLiteral("E");
    euro.partText[2] = QStringLiteral(",");
    const tagPRICEFORMAT* fe = addFormat(euro);
    tagPRICEFORMAT plain;
    plain.name = QStringLiteral("Plain");
    plain.primaryAlwaysShow = 0;
    addFormat(plain);

    CPriceField p;
    ASSERT_EQ(load(p, testing_support::readFixture(QStringLiteral("price/price.bin"))), -1);
    EXPECT_EQ(p.Name, QStringLiteral("Price1"));
    EXPECT_EQ(p.origin, QPoint(100, 200));
    EXPECT_EQ(p.angle, 90);
    EXPECT_EQ(p.priceFormat, fe);
    EXPECT_EQ(p.colouredBackground, 1);
    EXPECT_EQ(p.backgroundColour, RGB(255, 255, 0));
    EXPECT_EQ(p.crossOut, 1);
    EXPECT_EQ(p.crossOutPattern, CPriceField::crossOutBoth);
    EXPECT_EQ(p.crossOutLines[0].Thickness, 8);
    EXPECT_EQ(p.crossOutLines[1].Colour, RGB(0, 0, 255));
    EXPECT_EQ(p.samplePrimary, QStringLiteral("12"));
    EXPECT_EQ(p.sampleSecondary, QStringLiteral("50"));
    EXPECT_EQ(p.horzJustify, 1);
    EXPECT_EQ(p.vertJustify, 1);
    EXPECT_EQ(p.copyFit, 1);
    EXPECT_EQ(p.formatRect, Rect(100, 200, 500, 300));
    EXPECT_EQ(p.parts[1].Colour, RGB(255, 0, 0));
    EXPECT_EQ(p.parts[1].GetFont()->GetAngle(), 90);
    EXPECT_EQ(texts(p), QStringList({"E", "12", ",", "50", ""}));
    // The data uses the separator of the price's own format, here a comma.
    EXPECT_EQ(p.GetData(), QStringLiteral("12,50"));

    // What the element writes reads back the same.
    CPriceField again;
    // Compares what was written first with what a copy read from it writes, so a field that is
    // written but not read back, or read differently, shows up.
    ASSERT_EQ(load(again, store(p)), -1);
    EXPECT_EQ(store(again), store(p));

    // Version 259 has no angle.
    CPriceField old;
    ASSERT_EQ(load(old, testing_support::readFixture(QStringLiteral("price/price_v259.bin")), 259),
              -1);
    // The angle falls back to 0, and the fields checked after it have to keep their values, which
    // they would not if the reader took an angle from this record.
    EXPECT_EQ(old.angle, 0);
    EXPECT_EQ(old.copyFit, 1);
    EXPECT_EQ(old.formatRect, Rect(100, 200, 500, 300));

    // An unknown format name: the standard format.
    CPriceField unknown;
    ASSERT_EQ(load(unknown,
                   testing_support::readFixture(QStringLiteral("price/price_unknown_format.bin"))),
              -1);
    EXPECT_EQ(unknown.priceFormat, thePriceFormatList.standardFormat());

    // A price that lays nothing out writes back the generator's bytes.
    const QByteArray plainBytes =
        testing_support::readFixture(QStringLiteral("price/price_plain.bin"));
    CPriceField still;
    ASSERT_EQ(load(still, plainBytes), -1);
    EXPECT_EQ(store(still), plainBytes);

    // Every cut is the archive error and changes nothing.
    const QByteArray bytes = testing_support::readFixture(QStringLiteral("price/price.bin"));
    for (qsizetype cut : {qsizetype(1), qsizetype(10), bytes.size() / 2, bytes.size() - 1}) {
        CPriceField c;
        // The value "7" differs from the "12" in the fixture, so it shows whether a load that
        // fails halfway, or one byte before the end, has already written to the price.
        c.samplePrimary = QStringLiteral("7");
        EXPECT_NE(load(c, bytes.left(cut)), -1) << cut;
        EXPECT_EQ(c.samplePrimary, QStringLiteral("7"));
    }
}

TEST_F(PriceTest, TemplateBlock)
{
    CPriceField p;
    p.Name = QStringLiteral("Price1");
    p.priceFormat = uk;
    p.origin = QPoint(10, 20);
    p.angle = 90;
    // The template gives the frame as a size, not as corners: 110 - 10 = 100 wide and 70 - 20 = 50
    // high.
    p.formatRect = Rect(10, 20, 110, 70);
    p.horzJustify = 2;
    p.crossOut = 1;
    p.crossOutPattern = 2;
    // Only the first line is given values, and the expected block has a single thickness, end
    // style and colour, taken from it.
    p.crossOutLines[0].Thickness = 8;
    p.crossOutLines[0].EndStyle = 1;
    p.crossOutLines[0].Colour = RGB(255, 0, 0);
    p.samplePrimary = QStringLiteral("12");
    p.sampleSecondary = QStringLiteral("34");
    TemplateWriter out;
    p.WriteTemplate(out);
    const QString text = QString::fromLatin1(out.bytes());
    // Matched as one run of text, so the order of the entries, the indentation and the line ends
    // count too. An XML parser could not do this, since entries such as the angle have a value
    // without an attribute name.
    const QString lines =
        QStringLiteral("    <position units=\"TMM\" x=\"10\" y=\"20\"/>\r\n"
                       "    <angle=\"90\"/>\r\n"
                       "    <text-colour=\"#000000\"/>\r\n"
                       "    <coloured-background=\"0\"/>\r\n"
                       "    <background-colour=\"#FFFFFF\"/>\r\n"
                       "    <copy-fit=\"0\"/>\r\n"
                       "    <format-rectangle units=\"TMM\" width=\"100\" height=\"50\"/>\r\n"
                       "    <justification horizontal=\"2\" vertical=\"0\"/>\r\n"
                       "\r\n");
    const QString cross = QStringLiteral("    <cross-out>\r\n\r\n"
                                         "        <pattern=\"2\"/>\r\n"
                                         "        <thickness units=\"TMM\" value=\"8\"/>\r\n"
                                         "        <end-style=\"1\"/>\r\n"
                                         "        <colour=\"#FF0000\"/>\r\n"
                                         "\r\n    </cross-out>\r\n\r\n");
    EXPECT_TRUE(text.startsWith(QStringLiteral("  <price>\r\n\r\n    <name=\"Price1\"/>\r\n")));
    EXPECT_TRUE(text.contains(lines)) << text.toStdString();
    EXPECT_TRUE(text.contains(cross)) << text.toStdString();
    EXPECT_LT(text.indexOf(cross), text.indexOf(QStringLiteral("<format>")));
    EXPECT_TRUE(text.endsWith(
        QStringLiteral("    <sample-data>12.34</sample-data>\r\n\r\n  </price>\r\n\r\n")));

    // The samples joined by a full stop whatever the separator; escaped.
    tagPRICEFORMAT comma = ukFormat(QStringLiteral("Comma"));
    comma.partText[2] = QStringLiteral(",");
    p.priceFormat = addFormat(comma);
    // The sample holds characters with a meaning in markup, which have to come out as entities,
    // while the full stop before "34" replaces the comma of the format.
    p.samplePrimary = QStringLiteral("<1&2>");
    TemplateWriter escaped;
    p.WriteTemplate(escaped);
    EXPECT_TRUE(QString::fromLatin1(escaped.bytes())
                    .contains(QStringLiteral("<sample-data>&lt;1&amp;2&gt;.34</sample-data>")));
}

// Builds a table with one price cell from layout text, checks the sample and the fit, and then
// loads a stored table with such a cell.
TEST_F(PriceTest, TableCellHoldsAPriceWithSampleOne)
{
    CElementList list;
    auto* t = static_cast<CTable*>(list.CreateElement("CTable"));
    ASSERT_NE(t, nullptr);
    t->TableRect = Rect(0, 0, 1000, 300);
    // The layout is parsed into a copy and then assigned to the table. AssignLayout comes before
    // LayoutCells, which gives the cell the rectangle that the price is fitted into.
    CTable copy(*t);
    ASSERT_TRUE(copy.ParseLayout(QStringLiteral("<table><tr><td type=\"4\"></td></tr></table>")));
    t->AssignLayout(copy);
    t->LayoutCells(nullptr);
    auto* price = dynamic_cast<CPriceField*>(t->Rows.at(0).Cells.at(0).Child.get());
    ASSERT_NE(price, nullptr);
    // The test sets no format for this price, so the expected text is put together with the
    // separator the price itself reports.
    EXPECT_EQ(price->GetSampleData(), QStringLiteral("1") + price->DataSeparator() + "00");
    EXPECT_EQ(price->copyFit, 1);
    // Fitted into its cell.
    const Rect content = t->Rows.at(0).Cells.at(0).ContentRect;
    EXPECT_EQ(price->formatRect, content);
    EXPECT_GE(price->textRect.left, content.left);
    EXPECT_LE(price->textRect.right, content.right + 1);

    // A table record holding a price cell loads with the class.
    CTable loaded;
    EXPECT_EQ(
        load(loaded, testing_support::readFixture(QStringLiteral("table/table_price_cell.bin"))),
        -1);
    ASSERT_EQ(loaded.Rows.size(), 1u);
    // The cast succeeds only if the record's child was created as a price, which needs the classes
    // registered in SetUpTestSuite.
    auto* cell = dynamic_cast<CPriceField*>(loaded.Rows.at(0).Cells.at(0).Child.get());
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->samplePrimary, QStringLiteral("12"));
}

// The symbol element: its record, geometry, rotation, data and template block.
#include "text/symbol.h"

#include "element_fakes.h"
#include "model/globals.h"
#include "model/helpers.h"
#include "model/preference_service.h"
#include "model/template_writer.h"
#include "model/text_preferences.h"
#include "support/test_support.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

using platform::Archive;
using platform::ArchiveError;
using platform::Rect;

namespace {

// Tests CSymbol by the state its operations leave behind: record bytes, run, glyph rectangle,
// bounds and drawn pixels. The helpers pass a symbol through an archive in memory, setting the
// global file version before each pass, place a symbol with sample text, and measure its ink on a
// white image. GlyphRect is the unturned glyph with the run's origin at its top left, while Bounds
// is the box around the turned one, and many checks rest on that difference. The symbol
// preferences and the rotation angle are global, so tests that change them put them back.
QByteArray store(CSymbol& s)
{
    theFileVersion = 609;
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        Archive ar(&buffer, Archive::Store);
        s.Serialize(ar);
        ar.Flush();
    }
    return buffer.data();
}

// The archive error's cause, or -1 when the whole record loaded.
int load(CSymbol& s, const QByteArray& bytes)
{
    theFileVersion = 609;
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    Archive ar(&buffer, Archive::Load);
    try {
        s.Serialize(ar);
    } catch (const ArchiveError& e) {
        return e.cause();
    }
    // Bytes left over mean that the load read fewer fields than the record holds. This fails the
    // calling test even though -1 is returned; a record that breaks off has already returned its
    // cause above.
    EXPECT_TRUE(ar.atEnd());
    return -1;
}

// Sets the global rotation angle, in radians, and restores the old one in the destructor, so a
// test that leaves early does not turn the symbols of later ones.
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

// A symbol showing text at (x, y) turned by angle degrees.
void setUp(CSymbol& s, const QString& text, int x, int y, int angle)
{
    s.Run.X = x;
    s.Run.Y = y;
    s.Run.SetAngle(angle);
    s.SetSampleData(nullptr, text);
}

// Columns of a white image with ink after drawing the symbol.
int inkColumns(CSymbol& s)
{
    QImage image(600, 300, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        // The painter ends with this block, before the pixels are read.
        QPainter p(&image);
        s.Draw(p, Rect(0, 0, 600, 300));
    }
    int columns = 0;
    // Counts a column once, at its first inked pixel, so the result grows with the width of the
    // drawing and not with how heavy the glyphs are.
    for (int x = 0; x < image.width(); ++x)
        for (int y = 0; y < image.height(); ++y)
            if (image.pixel(x, y) != qRgb(255, 255, 255)) {
                ++columns;
                break;
            }
    return columns;
}

} // namespace

TEST(Symbol, NewSymbolTakesTheSymbolPreferences)
{
    TextElementPreferences::Symbol& p = theTextPreferences.SymbolPreferences;
    const TextElementPreferences::Symbol saved = p;
    p.SymbolColour = RGB(0, 0, 255);
    p.ColouredBackground = 1;
    p.BackgroundColour = RGB(0, 255, 0);
    CSymbol s;
    // The constructor has copied the preferences by now, so they can go back before the checks,
    // and a failing check cannot leave them changed.
    p = saved;
    EXPECT_EQ(s.Run.GetFont()->lfFaceName, QStringLiteral("BKS Symbol 1"));
    EXPECT_EQ(s.Run.GetFont()->lfHeight, 94);
    EXPECT_EQ(s.Run.Colour, RGB(0, 0, 255));
    EXPECT_EQ(s.ColouredBackground, 1);
    EXPECT_EQ(s.BackgroundColour, RGB(0, 255, 0));
    EXPECT_TRUE(s.Data.isEmpty());
    EXPECT_TRUE(s.GetData().isEmpty());
    EXPECT_EQ(s.GetType(), TypeSymbol);
    EXPECT_EQ(s.GetTypeName(), QStringLiteral("Symbol"));
    // The symbol has no font of the element interface.
    CLogFont f;
    EXPECT_FALSE(s.GetFont(f));
}

TEST(SymbolRecord, ReadsAndWritesTheFixtureKeepingTheGlyphRectangle)
{
    const QByteArray bytes = testing_support::readFixture(QStringLiteral("symbol_arc/symbol.bin"));
    CSymbol s;
    ASSERT_EQ(load(s, bytes), -1);
    EXPECT_EQ(s.Name, QStringLiteral("Symbol1"));
    EXPECT_EQ(s.Run.GetText(), QStringLiteral("!"));
    EXPECT_EQ(s.Run.X, 100);
    EXPECT_EQ(s.Run.Y, 200);
    EXPECT_EQ(s.GetAngle(), 90);
    EXPECT_EQ(s.Run.Colour, RGB(255, 0, 0));
    EXPECT_EQ(s.ColouredBackground, 1);
    EXPECT_EQ(s.BackgroundColour, RGB(255, 255, 0));
    EXPECT_EQ(s.Data, QStringLiteral("!"));
    // Taken as stored, although the run measures otherwise.
    EXPECT_EQ(s.GlyphRect, Rect(100, 200, 171, 294));
    // Also shows that the stored rectangle, 71 by 94, is written back and not replaced by a fresh
    // measurement.
    EXPECT_EQ(store(s), bytes);
}

TEST(SymbolRecord, AShortGlyphRectangleIsTheEndOfFileAndChangesNothing)
{
    CSymbol s;
    // Gives the symbol a recognisable state: a load that breaks off must not let a half-read
    // record show in the data, the run or the rectangle.
    s.SetSampleData(nullptr, QStringLiteral("#"));
    const Rect glyph = s.GlyphRect;
    EXPECT_EQ(
        load(s, testing_support::readFixture(QStringLiteral("symbol_arc/symbol_short_glyph.bin"))),
        ArchiveError::EndOfFile);
    EXPECT_EQ(s.Data, QStringLiteral("#"));
    EXPECT_EQ(s.Run.GetText(), QStringLiteral("#"));
    EXPECT_EQ(s.GlyphRect, glyph);
}

TEST(Symbol, TwoCharactersOfDataDrawBothAndWidenTheGlyph)
{
    CSymbol s;
    setUp(s, QStringLiteral("!"), 100, 100, 0);
    const int one = s.GlyphRect.width();
    const int inkOne = inkColumns(s);
    s.DataSource = SourceDatabase;
    s.SetData(QStringLiteral("!$"), SourceDatabase, QString(), 1);
    EXPECT_EQ(s.GetData(), QStringLiteral("!$"));
    // The text width is in tenths of the rectangle's unit and is rounded to the nearest whole: 714
    // gives 71 and 715 gives 72.
    EXPECT_EQ(s.GlyphRect.width(), (s.Run.GetTextWidth() + 5) / 10);
    EXPECT_GT(s.GlyphRect.width(), one);
    // Asks for more than half a glyph of extra ink, so a second character drawn on top of the
    // first would fail, while the blank space around the glyphs is allowed for.
    EXPECT_GT(inkColumns(s), inkOne + one / 2);
    // The design data comes back after the print run.
    s.EndDataEntry();
    EXPECT_EQ(s.GetData(), QStringLiteral("!"));
    EXPECT_EQ(s.GlyphRect.width(), one);
}

TEST(Symbol, StartOfBatchDataKeepsTheFirstLabelsSymbolUnlessIncrementing)
{
    FakeLabelPrinter printer;
    const PrinterScope scope(&printer);
    for (const int source : {SourceKeyboard, SourceIncrementingNumber}) {
        CSymbol s;
        s.StartDataOnly = 1;
        s.DataSource = source;
        // Position 0 is the first label and 1 the second. With StartDataOnly set, keyboard data is
        // taken for the first label only and stays A, whereas an incrementing number has to change
        // on each label and becomes B.
        printer.position = 0;
        s.SetData(QStringLiteral("A"), source, QString(), 1);
        printer.position = 1;
        s.SetData(QStringLiteral("B"), source, QString(), 1);
        EXPECT_EQ(s.GetData(),
                  source == SourceIncrementingNumber ? QStringLiteral("B") : QStringLiteral("A"))
            << source;
    }
}

TEST(Symbol, SetBoundsPutsTheOriginInTheCornerOfTheQuadrant)
{
    struct Case
    {
        int angle;
        int turned;
        QPoint origin;
    };
    const Rect cell(100, 200, 400, 260);
    // Angles drop to the quarter turn below them: 135 becomes 90 and 359 becomes 270. The origin
    // goes to the cell's top left at 0, top right at 90, bottom right at 180 and bottom left at
    // 270, so that the turned text runs into the cell.
    const Case cases[] = {
        {0, 0, {100, 200}},     {90, 90, {400, 200}},  {180, 180, {400, 260}},
        {270, 270, {100, 260}}, {135, 90, {400, 200}}, {359, 270, {100, 260}},
    };
    for (const Case& c : cases) {
        CSymbol s;
        setUp(s, QStringLiteral("!"), 0, 0, c.angle);
        s.SetBounds(nullptr, cell);
        EXPECT_EQ(s.GetAngle(), c.turned) << c.angle;
        EXPECT_EQ(QPoint(s.Run.X, s.Run.Y), c.origin) << c.angle;
        // The cell's height of 60 sets the font at quarter turns as well; its width of 300 plays
        // no part.
        EXPECT_EQ(s.Run.GetFont()->lfHeight, 60) << c.angle;
        EXPECT_EQ(s.GlyphRect.height(), 60) << c.angle;
    }
}

TEST(Symbol, ApplyTrackingFollowsTheRectangleByAngle)
{
    struct Case
    {
        int angle;
        QPoint origin;
        // The rectangle before and after the drag; their ratio scales the symbol. In the first row
        // the height goes from 94 to 188, which doubles the font, and the width from 100 to 200,
        // which turns the origin's offset of 10 into 20, so x is 120.
        Rect start, track;
        // In the 90 degree row the width shrinks from 94 to 47, and with it the font. The x stays
        // on the right edge, now 253, and the y offset of 10 halves to 5, giving 205.
        QPoint moved;
        int height; // font height afterwards
    };
    // Glyph height 94 (the preferences' font).
    const Case cases[] = {
        // Twice as high: the font doubles, x keeps its place, y the top.
        {0, {110, 200}, {100, 200, 200, 294}, {100, 200, 300, 388}, {120, 200}, 188},
        // Turned: the width is the glyph's height.
        {90, {300, 210}, {206, 200, 300, 300}, {206, 200, 253, 250}, {253, 205}, 47},
        {180, {300, 294}, {200, 200, 300, 294}, {200, 200, 400, 388}, {400, 388}, 188},
        {270, {206, 300}, {206, 200, 300, 300}, {100, 100, 147, 150}, {100, 150}, 47},
        // A move keeps the size.
        {0, {100, 200}, {100, 200, 150, 294}, {120, 230, 170, 324}, {120, 230}, 94},
        // Other angles move with the rectangle and keep their size.
        {45, {150, 200}, {100, 200, 200, 300}, {110, 210, 310, 410}, {210, 210}, 94},
        // An empty start rectangle scales by 1.
        {0, {100, 200}, {100, 200, 100, 200}, {120, 230, 120, 230}, {120, 230}, 94},
    };
    for (const Case& c : cases) {
        CSymbol s;
        setUp(s, QStringLiteral("!"), c.origin.x(), c.origin.y(), c.angle);
        // Both rectangles are set by hand in place of a mouse drag. An empty start rectangle has
        // no ratio to its track, hence the row with a zero width and height.
        s.StartRect = c.start;
        s.TrackRect = c.track;
        s.ApplyTracking(nullptr);
        EXPECT_EQ(QPoint(s.Run.X, s.Run.Y), c.moved) << c.angle;
        EXPECT_EQ(s.Run.GetFont()->lfHeight, c.height) << c.angle;
        EXPECT_EQ(s.GlyphRect.topLeft(), c.moved) << c.angle;
        EXPECT_EQ(s.GlyphRect.height(), c.height) << c.angle;
    }
}

TEST(Symbol, RotationStepIsRoundedToWholeDegrees)
{
    // Paper/Rotate in landscape turns by three quarters of a full turn.
    const RotationScope rotation(4.71238898038);
    CSymbol s;
    setUp(s, QStringLiteral("!"), 100, 200, 0);
    s.Rotate(nullptr);
    // The angle set above lies a hair below three quarters of a turn, so cutting off the fraction
    // would give 269.
    EXPECT_EQ(s.GetAngle(), 270);
    EXPECT_EQ(QPoint(s.Run.X, s.Run.Y), QPoint(100, 200));
    // About a point: the origin turns with it, bounds follow the glyph.
    s.RotateAbout(nullptr, 0, 0);
    // 270 and another 270 make 540, which is kept as 180.
    EXPECT_EQ(s.GetAngle(), 180);
    // With y growing downwards, a clockwise turn by 270 degrees about (0, 0) takes (x, y) to (y,
    // -x), so (100, 200) lands on (200, -100).
    EXPECT_EQ(QPoint(s.Run.X, s.Run.Y), QPoint(200, -100));
    // At 180 degrees the glyph reaches left and up from its origin, which makes the origin the
    // right bottom corner of the bounds.
    EXPECT_EQ(s.Bounds.right, 200);
    EXPECT_EQ(s.Bounds.bottom, -100);
    EXPECT_EQ(s.Bounds.width(), s.GlyphRect.width());
}

TEST(Symbol, ATurnedSymbolTurnsItsBackgroundWithTheText)
{
    for (const int angle : {0, 90, 180, 270, 45}) {
        CSymbol s;
        s.ColouredBackground = 1;
        s.BackgroundColour = RGB(0, 255, 0);
        setUp(s, QStringLiteral("!#"), 300, 150, angle);
        QImage image(600, 300, QImage::Format_RGB32);
        image.fill(Qt::white);
        {
            QPainter p(&image);
            s.Draw(p, Rect(0, 0, 600, 300));
        }
        // Background and glyphs both lie in the box around the turned glyph
        // rectangle (a pixel of anti-aliasing aside).
        int background = 0, glyphs = 0, outside = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QRgb c = image.pixel(x, y);
                if (c == qRgb(255, 255, 255))
                    continue;
                // Any colour other than white and the exact background counts as glyph, blended
                // edge pixels included.
                ++(c == qRgb(0, 255, 0) ? background : glyphs);
                outside += !s.Bounds.inflated(1, 1).contains(QPoint(x, y));
            }
        // Only a third of the area is required, because the glyphs cover part of the background.
        EXPECT_GT(background, s.GlyphRect.width() * s.GlyphRect.height() / 3) << angle;
        EXPECT_GT(glyphs, 50) << angle;
        EXPECT_EQ(outside, 0) << angle;
    }
}

TEST(Symbol, SideHandlesAreRefused)
{
    CSymbol s;
    // Odd numbers are the side handles, which would stretch one dimension alone; a symbol keeps
    // its aspect ratio.
    for (int handle = 0; handle < 8; ++handle)
        EXPECT_EQ(s.CanUseHandle(handle), handle % 2 == 0) << handle;
    EXPECT_TRUE(s.KeepsAspectRatio());
}

TEST(Symbol, SetFontHandsTheFaceToTheRun)
{
    CSymbol s;
    setUp(s, QStringLiteral("!"), 0, 0, 0);
    LOGFONT lf = TextElementPreferences::MakeFont("BKS bullets", 141, 2);
    s.SetFont(nullptr, CLogFont(lf));
    EXPECT_EQ(s.Run.GetFont()->lfFaceName, QStringLiteral("BKS bullets"));
    // The glyph is measured again with the new font, without a further call.
    EXPECT_EQ(s.GlyphRect.height(), 141);
    EXPECT_TRUE(s.Run.OwnsFont());
}

TEST(Symbol, CopiesOwnTheirFont)
{
    CSymbol s;
    setUp(s, QStringLiteral("!"), 10, 20, 90);
    s.ColouredBackground = 1;
    CSymbol copy(s);
    // Each run owns its font, so a shared pointer would leave one symbol with a dead font once the
    // other was destroyed.
    EXPECT_NE(copy.Run.GetFont(), s.Run.GetFont());
    EXPECT_EQ(copy.GetAngle(), 90);
    EXPECT_EQ(copy.GlyphRect, s.GlyphRect);
    EXPECT_EQ(copy.Data, s.Data);
    CSymbol other;
    // Assignment is checked apart from copying, as the target already has a font of its own.
    other = s;
    EXPECT_EQ(other.ColouredBackground, 1);
    EXPECT_EQ(QPoint(other.Run.X, other.Run.Y), QPoint(10, 20));
}

TEST(Symbol, TemplateBlockCarriesNoFont)
{
    CSymbol s;
    setUp(s, QStringLiteral("<"), 12, 34, 90);
    s.Name = QStringLiteral("Symbol1");
    s.Run.Colour = RGB(255, 0, 0);
    TemplateWriter out;
    s.WriteTemplate(out);
    const QString text = QString::fromLatin1(out.bytes());
    EXPECT_TRUE(text.startsWith(QStringLiteral("  <text>\r\n\r\n")));
    // One unbroken piece of text, so it fixes the order of the entries and their line ends as well
    // as the values. Red is written first, RGB(255, 0, 0) giving #FF0000, and the sample text is
    // escaped.
    EXPECT_TRUE(text.contains(QStringLiteral("    <position units=\"TMM\" x=\"12\" y=\"34\"/>\r\n"
                                             "    <angle=\"90\"/>\r\n"
                                             "    <text-colour=\"#FF0000\"/>\r\n"
                                             "    <coloured-background=\"0\"/>\r\n"
                                             "    <background-colour=\"#FFFFFF\"/>\r\n"
                                             "    <sample-data>&lt;</sample-data>\r\n"
                                             "\r\n  </text>\r\n\r\n")));
    EXPECT_FALSE(text.contains(QStringLiteral("<font")));
}

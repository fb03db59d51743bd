// Text runs: their operations, their record, their ink and their drawing.
#include "text/text_base.h"

#include "model/element.h"
#include "model/progress_sink.h"
#include "model/text_preferences.h"
#include "support/test_support.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QRawFont>

#include <gtest/gtest.h>

using platform::Archive;
using platform::Rect;

namespace {

// Checks CTextBase from its text to its pixels. A run either shares a font that the caller holds
// or owns one, and that choice runs through the tests: only an owning run takes font changes,
// stores font and colour, and draws in its own colour. Advances must match the text and font after
// a change, loading included. store() and load() pass a run through an Archive in memory, and
// readFixture() supplies the recorded bytes to compare with. The drawing tests paint on a white
// image, end the painter and then look for pixels that are not white.
QByteArray readFixture(const char* name)
{
    return testing_support::readFixture(QStringLiteral("text_runs/") + QLatin1String(name));
}

QByteArray store(platform::Serializable& object)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        // The inner block flushes and destroys the archive before the buffer is read, so no bytes
        // are still held back in it.
        Archive ar(&buffer, Archive::Store);
        object.Serialize(ar);
        ar.Flush();
    }
    return buffer.data();
}

// Loads bytes into object; true when every byte was read without error.
bool load(platform::Serializable& object, const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    Archive ar(&buffer, Archive::Load);
    try {
        object.Serialize(ar);
    } catch (const platform::ArchiveError&) {
        return false;
    }
    // Bytes left over count as failure too, which catches a reader that stops early.
    return ar.atEnd();
}

CLogFont arialAt(int height)
{
    LOGFONT lf = CLogFont::theDefaultLogFont();
    lf.lfHeight = height;
    return CLogFont(lf);
}

// An image at one pixel per 0.1 mm (10 pixels per millimetre), white.
QImage whiteImage(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

// The columns holding any pixel that is not white.
std::vector<bool> inkColumns(const QImage& image)
{
    std::vector<bool> ink(size_t(image.width()), false);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != qRgb(255, 255, 255))
                ink[size_t(x)] = true;
    return ink;
}

// The first column of each stretch of ink.
std::vector<int> inkStarts(const QImage& image)
{
    // A stretch starts where a column has ink and its left neighbour has none: ink in columns 3, 4
    // and 7 gives 3 and 7. Letters that touch count as one.
    const std::vector<bool> ink = inkColumns(image);
    std::vector<int> starts;
    for (size_t x = 0; x < ink.size(); ++x)
        if (ink[x] && (x == 0 || !ink[x - 1]))
            starts.push_back(int(x));
    return starts;
}

} // namespace

TEST(TextRun, TakesTheTextPreferencesFontAndColour)
{
    const TextElementPreferences saved = theTextPreferences;
    theTextPreferences.TextPreferences.Font.lfFaceName = QStringLiteral("Times New Roman");
    theTextPreferences.TextPreferences.Font.lfHeight = 80;
    theTextPreferences.TextPreferences.TextColour = RGB(1, 2, 3);
    CTextBase run;
    // The preferences are global, so they are restored for later tests. Doing it before the checks
    // also shows that the run copied its values when it was built.
    theTextPreferences = saved;
    EXPECT_TRUE(run.OwnsFont());
    EXPECT_EQ(run.GetFont()->lfFaceName, "Times New Roman");
    EXPECT_EQ(run.GetFont()->lfHeight, 80);
    EXPECT_EQ(run.Colour, RGB(1, 2, 3));
    EXPECT_TRUE(run.GetText().isEmpty());
    EXPECT_TRUE(run.GetAdvances().isEmpty());
}

TEST(TextRun, AdvancesFollowEveryChangeOfTextOrFont)
{
    CLogFont font = arialAt(100);
    CTextBase run(&font, QStringLiteral("AVA"));
    QVector<int> expected;
    font.GetCharAdvances(QStringLiteral("AVA"), expected);
    EXPECT_EQ(run.GetAdvances(), expected);
    EXPECT_EQ(run.SetText(QStringLiteral("AVA")), 3); // the same text: nothing changes
    // Inserting at 1 puts the x before the V, "AxVA"; DeleteChar() then drops the last A and
    // DeleteChar(0) the first, leaving "xV".
    run.InsertChar(QLatin1Char('x'), 1);
    EXPECT_EQ(run.GetText(), "AxVA");
    run.DeleteChar();
    run.DeleteChar(0);
    EXPECT_EQ(run.GetText(), "xV");
    font.GetCharAdvances(QStringLiteral("xV"), expected);
    EXPECT_EQ(run.GetAdvances(), expected);
    EXPECT_EQ(run.GetTextWidth(1), font.GetTextWidth(QStringLiteral("x")));
    EXPECT_EQ(run.GetTextWidth(), font.GetTextWidth(QStringLiteral("xV")));

    CTextBase owning;
    owning.SetText(QStringLiteral("AVA"));
    const int before = owning.GetAdvances()[0];
    EXPECT_EQ(owning.SetHeight(owning.GetFont()->lfHeight * 2), owning.GetFont()->lfHeight);
    EXPECT_GT(owning.GetAdvances()[0], before);
}

TEST(TextRun, ASharingRunLeavesItsFontAlone)
{
    CLogFont font = arialAt(47);
    CTextBase run(&font, QStringLiteral("A"));
    EXPECT_FALSE(run.OwnsFont());
    // A sharing run leaves the font as it is, yet the results differ: SetHeight returns the 200
    // asked for, SetPointSize the font's present 47.
    EXPECT_EQ(run.SetHeight(200), 200);
    EXPECT_EQ(run.SetPointSize(36), 47);
    run.SetAngle(90);
    run.SetLogFont(arialAt(300));
    EXPECT_EQ(font.lfHeight, 47);
    EXPECT_EQ(font.lfOrientation, 0);

    // Copies: a sharing run shares the same record, an owning one gets its own.
    CTextBase copy(run);
    EXPECT_EQ(copy.GetFont(), &font);
    CTextBase owning;
    CTextBase ownCopy(owning);
    EXPECT_TRUE(ownCopy.OwnsFont());
    EXPECT_NE(ownCopy.GetFont(), owning.GetFont());
    // Assignment gives up the font of its own and takes the other run's shared pointer.
    ownCopy = run;
    EXPECT_FALSE(ownCopy.OwnsFont());
    EXPECT_EQ(ownCopy.GetFont(), &font);
}

TEST(TextRun, DeletesOnlyACharacterThatStandsAtThePosition)
{
    const struct
    {
        int position;
        // -1 stands for the last character, so -1 and 2 both turn "abc" into "ab"; 3, 9 and -2
        // point at no character and change nothing.
        const char* left;
    } cases[] = {{-1, "ab"}, {0, "bc"}, {2, "ab"}, {3, "abc"}, {9, "abc"}, {-2, "abc"}};
    CLogFont font = arialAt(47);
    for (const auto& c : cases) {
        CTextBase run(&font, QStringLiteral("abc"));
        run.DeleteChar(c.position);
        EXPECT_EQ(run.GetText(), c.left) << c.position;
        EXPECT_EQ(run.GetAdvances().size(), run.GetText().size()) << c.position;
    }
    CTextBase empty(&font);
    empty.DeleteChar();
    EXPECT_TRUE(empty.GetText().isEmpty());
}

TEST(TextRun, DigitOperationsOfThePriceElement)
{
    const struct
    {
        const char* text;
        const char* trimmed;
        bool trimChanged;
        const char* digits;
        bool digitsChanged;
        // The value is read from the digits alone, "12-34" giving 1234, and one too large for an
        // int stops at 2147483647.
        int value;
    } cases[] = {
        {"0042", "42", true, "0042", false, 42},
        {"000", "", true, "000", false, 0},
        {"42", "42", false, "42", false, 42},
        {"12-34", "12-34", false, "1234", true, 1234},
        {"1234", "1234", false, "1234", false, 1234},
        {"a9b", "a9b", false, "9", true, 9},
        {"99999999999", "99999999999", false, "99999999999", false, 2147483647},
    };
    CLogFont font = arialAt(47);
    for (const auto& c : cases) {
        CTextBase run(&font, QString::fromLatin1(c.text));
        EXPECT_EQ(run.GetDigitsValue(), c.value) << c.text;
        // Trimming removes zeros at the front only, and "000" becomes empty. It changes the run,
        // so the text is set again before KeepDigitsOnly.
        EXPECT_EQ(run.TrimLeadingZeros(), c.trimChanged) << c.text;
        EXPECT_EQ(run.GetText(), c.trimmed) << c.text;
        run.SetText(QString::fromLatin1(c.text));
        EXPECT_EQ(run.KeepDigitsOnly(), c.digitsChanged) << c.text;
        EXPECT_EQ(run.GetText(), c.digits) << c.text;
        EXPECT_EQ(run.GetAdvances().size(), run.GetText().size()) << c.text;
    }
}

TEST(TextRunRecord, ASharingRunIsFlagTextAndPosition)
{
    CLogFont font = arialAt(47);
    CTextBase run(&font, QStringLiteral("abc"));
    run.X = 12;
    run.Y = -3;
    run.Colour = RGB(255, 0, 0); // not stored: the run does not own a font
    const QByteArray bytes = store(run);
    // Four bytes for the flag, four for "abc" and eight for X and Y; font and colour take none.
    EXPECT_EQ(bytes.size(), 4 + 4 + 8);
    // The fixture pins the bytes themselves: a change made alike to storing and loading would
    // still pass a round trip.
    EXPECT_EQ(bytes, readFixture("sharing_run.bin"));

    CTextBase read(&font);
    ASSERT_TRUE(load(read, bytes));
    EXPECT_EQ(read.GetText(), "abc");
    EXPECT_EQ(read.X, 12);
    EXPECT_EQ(read.Y, -3);
    EXPECT_FALSE(read.OwnsFont());
    // Advances are not in the record; loading has to work them out again.
    EXPECT_EQ(read.GetAdvances().size(), 3);
}

TEST(TextRunRecord, LoadingAndStoringStepTheProgressDialog)
{
    struct Counter : ProgressSink
    {
        int steps = 0;
        void StepIt() override { ++steps; }
    } counter;
    theProgressDialog = &counter;
    CLogFont font = arialAt(47);
    CTextBase run(&font, QStringLiteral("abc"));
    const QByteArray bytes = store(run);
    CTextBase read(&font);
    const bool loaded = load(read, bytes);
    // The pointer is cleared before the checks, since counter is local and must not be reachable
    // once the test ends.
    theProgressDialog = nullptr;
    EXPECT_TRUE(loaded);
    EXPECT_EQ(counter.steps, 2);
}

TEST(TextRunRecord, AnOwningRunCarriesItsFontAndColour)
{
    const QByteArray bytes = readFixture("owning_run.bin");
    CTextBase run;
    ASSERT_TRUE(load(run, bytes));
    EXPECT_TRUE(run.OwnsFont());
    EXPECT_EQ(run.GetText(), QStringLiteral("Caf\u00e9"));
    EXPECT_EQ(run.X, 100);
    EXPECT_EQ(run.Y, 200);
    EXPECT_EQ(run.GetFont()->lfFaceName, "Times New Roman");
    EXPECT_EQ(run.GetFont()->lfHeight, 60);
    EXPECT_EQ(run.GetFont()->lfWeight, 700);
    EXPECT_EQ(run.Colour, RGB(0, 0, 255));
    EXPECT_EQ(run.GetAdvances().size(), 4);
    EXPECT_EQ(store(run), bytes);

    // A sharing run reading an owning record takes a font of its own.
    CLogFont shared = arialAt(47);
    CTextBase sharing(&shared);
    ASSERT_TRUE(load(sharing, bytes));
    EXPECT_TRUE(sharing.OwnsFont());
    EXPECT_EQ(shared.lfHeight, 47);

    // A cut record changes nothing.
    CTextBase cut(&shared, QStringLiteral("keep"));
    // Only the last two bytes are missing, so the failure comes late; the run may take over values
    // only after the whole record has been read.
    EXPECT_FALSE(load(cut, bytes.left(bytes.size() - 2)));
    EXPECT_EQ(cut.GetText(), "keep");
    EXPECT_FALSE(cut.OwnsFont());
}

TEST(TextRunInk, SpacesHaveNoInkAndGiveTheWholeCell)
{
    CLogFont font = arialAt(100);
    CTextBase run(&font, QStringLiteral("   "));
    Rect r;
    ASSERT_TRUE(run.GetInkRect(r));
    // Text width comes in tenths of a unit; adding 5 before dividing rounds it, 834 becoming 83
    // and 836 becoming 84.
    const int w = (run.GetTextWidth() + 5) / 10;
    // The rectangle includes its last column and row: 100 rows are 0 to 99, and a width of 0 ends
    // at -1.
    EXPECT_EQ(r, Rect(0, 0, w - 1, 99));
    // Nor has an empty text: the cell is no wider than the text.
    const QString empty;
    ASSERT_TRUE(run.GetInkRect(r, &empty));
    EXPECT_EQ(r, Rect(0, 0, -1, 99));

    // A capital stands on the baseline, below the cell's top.
    const QString h = QStringLiteral("H");
    ASSERT_TRUE(run.GetInkRect(r, &h));
    const int ascent = font.GetTextMetrics().tmAscent;
    EXPECT_GT(r.top, 0);
    // The baseline lies tmAscent below the top, so the last inked row is ascent - 1, give or take
    // one for rounding.
    EXPECT_NEAR(r.bottom, ascent - 1, 1);
    EXPECT_EQ(run.GetText(), "   "); // the run's own text is back
}

TEST(TextRunDrawing, AnEmptyRunDrawsNothing)
{
    CTextBase run;
    QImage image = whiteImage(100, 100);
    {
        QPainter p(&image);
        run.Draw(p, Rect(0, 0, 100, 100));
    }
    EXPECT_TRUE(inkStarts(image).empty());
}

TEST(TextRunDrawing, TheSecondLetterStandsOneAdvanceAfterTheFirstOnEveryDevice)
{
    CLogFont font = arialAt(200);
    CTextBase run(&font, QStringLiteral("HH"));
    run.X = 20;
    run.Y = 10;
    const int advance = run.GetAdvances()[0];
    std::vector<int> screen, printer;
    for (bool asPrinter : {false, true}) {
        QImage image = whiteImage(400, 250);
        {
            // Declared ahead of the painter so that it is destroyed after it: the image stays
            // marked as a printer for as long as painting lasts.
            std::unique_ptr<PrinterDeviceScope> mark;
            if (asPrinter)
                mark = std::make_unique<PrinterDeviceScope>(&image);
            QPainter p(&image);
            p.setPen(Qt::black);
            run.Draw(p, Rect(0, 0, 400, 250));
        }
        const std::vector<int> starts = inkStarts(image);
        // The crossbar joins the stems of an H, so each letter makes one stretch.
        ASSERT_EQ(starts.size(), 2u) << asPrinter;
        EXPECT_NEAR(starts[1] - starts[0], advance, 1) << asPrinter;
        (asPrinter ? printer : screen) = starts;
    }
    EXPECT_EQ(screen, printer);
}

TEST(TextRunDrawing, OwningRunsUseTheirColourSharingRunsThePen)
{
    CLogFont font = arialAt(200);
    CTextBase sharing(&font, QStringLiteral("H"));
    CTextBase owning;
    owning.SetLogFont(font);
    owning.SetText(QStringLiteral("H"));
    owning.Colour = RGB(255, 0, 0);
    for (const CTextBase* run : {&sharing, &owning}) {
        QImage image = whiteImage(200, 250);
        {
            QPainter p(&image);
            // Blue differs from the owning run's red, so the colour found tells which source was
            // used.
            p.setPen(QColor(0, 0, 255));
            run->Draw(p, Rect());
        }
        const int x = 10, y = 100; // inside the H's left stem
        const QRgb want = run == &owning ? qRgb(255, 0, 0) : qRgb(0, 0, 255);
        bool found = false;
        // Searches 30 columns for the exact colour, so blended pixels at the stem's edge do not
        // count.
        for (int dx = 0; dx < 30 && !found; ++dx)
            found = image.pixel(x + dx, y) == want;
        EXPECT_TRUE(found) << (run == &owning ? "owning" : "sharing");
    }
}

TEST(TextRunDrawing, TheEscapementTurnsTheRunAboutItsStart)
{
    CTextBase run;
    LOGFONT lf = CLogFont::theDefaultLogFont();
    lf.lfHeight = 200;
    run.SetLogFont(lf);
    run.SetAngle(90); // clockwise: the text runs downward
    run.SetText(QStringLiteral("HHHH"));
    run.X = 200;
    run.Y = 20;
    QImage image = whiteImage(400, 600);
    {
        QPainter p(&image);
        run.Draw(p, Rect());
    }
    // Ink below the start, left of it (the cell hangs to the left), none above.
    const int width = (run.GetTextWidth() + 5) / 10;
    int lowest = -1, rightmost = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != qRgb(255, 255, 255)) {
                lowest = std::max(lowest, y);
                rightmost = std::max(rightmost, x);
                EXPECT_GE(y, 20);
            }
    // Turned by a quarter, the run's width is measured downward from Y = 20; the tolerance leaves
    // room for the blank beside the last letter.
    EXPECT_NEAR(lowest, 20 + width, 25);
    EXPECT_LE(rightmost, 200);
}

// Underline and strike-out are drawn where the font's metrics put them, also
// through a translated and scaled painter, as the design view draws (a run of
// spaces: the decorations are its only ink). Small text on screen is drawn
// from cached glyphs, the case that once put the lines far below the text.
TEST(TextRunDrawing, DecorationsStayWithTheTextThroughTheViewsTransform)
{
    for (const bool strikeOut : {false, true})
        for (const int height : {40, 200}) {
            LOGFONT lf = CLogFont::theDefaultLogFont();
            lf.lfHeight = height;
            // One decoration at a time, so that the ink found is a single line.
            lf.lfUnderline = strikeOut ? 0 : 1;
            lf.lfStrikeOut = strikeOut ? 1 : 0;
            CTextBase run;
            run.SetLogFont(lf);
            run.SetText(QStringLiteral("    "));
            run.X = 20;
            run.Y = 10;
            const QRawFont raw = run.GetFont()->GetRawFont();
            ASSERT_TRUE(raw.isValid());
            // Both lines are placed from the baseline, which lies ascent below the run's top: the
            // underline underlinePosition() under it, the strike-out a third of the raw ascent
            // over it. With both ascents at 36 the strike-out lies at 24.
            const double ascent = run.GetFont()->GetTextMetrics().tmAscent;
            // Where the line's middle lies below the run's top, in the run's units.
            const double line =
                strikeOut ? ascent - raw.ascent() / 3 : ascent + raw.underlinePosition();
            struct View
            {
                QPointF offset;
                double scale;
            };
            for (const View view : {View{{0, 0}, 1}, View{{300, 400}, 1}, View{{300, 400}, 0.5},
                                    View{{-5, 250}, 2}}) {
                SCOPED_TRACE(testing::Message() << "strike-out " << strikeOut << " height "
                                                << height << " offset " << view.offset.x() << ","
                                                << view.offset.y() << " scale " << view.scale);
                QImage image = whiteImage(1400, 1200);
                {
                    QPainter p(&image);
                    p.setPen(Qt::black);
                    p.translate(view.offset);
                    p.scale(view.scale, view.scale);
                    run.Draw(p, Rect());
                }
                int top = -1, bottom = -1;
                for (int y = 0; y < image.height(); ++y)
                    for (int x = 0; x < image.width(); ++x)
                        if (image.pixel(x, y) != qRgb(255, 255, 255)) {
                            // top keeps the first inked row while bottom moves on to the last; one
                            // pixel settles a row, hence the break.
                            top = top < 0 ? y : top;
                            bottom = y;
                            break;
                        }
                ASSERT_GE(top, 0) << "no line drawn";
                const double expected = view.offset.y() + (run.Y + line) * view.scale;
                // A scaled line thinner than a pixel is still expected to cover one.
                const double thickness = std::max(1.0, raw.lineThickness() * view.scale);
                EXPECT_NEAR((top + bottom) / 2.0, expected, thickness + 2);
                // Ink elsewhere, such as a second line, would stretch this span.
                EXPECT_LE(bottom - top, thickness + 3);
            }
        }
}

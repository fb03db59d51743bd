/*
 * Runs the page label code against a fake print job and compares what reaches the page with
 * written-out expectations. A test fills the header and footer through SetPart, starts a sheet on
 * FakeJob and calls DrawPageLabels, which paints through the job's painter into RecordingEngine.
 * The engine appends each drawn run to the last recorded page, so a sheet has to be started before
 * anything is drawn. Text expansion is also tested without drawing, and the stored record goes
 * through in-memory archives and is compared byte for byte with fixture files. The remaining tests
 * cover the template text, the font measures and the moment at which defaults apply.
 */
#include "printing/page_labels.h"

#include "model/element.h"
#include "model/element_list.h"
#include "model/template_writer.h"
#include "platform/archive.h"
#include "support/message_capture.h"
#include "support/print_to.h"
#include "support/test_support.h"

#include <QBuffer>
#include <QFile>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>

#include <gtest/gtest.h>

#include <ctime>
#include <functional>
#include <limits>
#include <ostream>

using platform::Archive;
using testing_support::fixture;

namespace {

// --- A print job that records what the page labels draw ---

struct DrawnText
{
    QString text;
    QPointF at; // the top-left of the run's first cell, 0.1 mm on the page
    QColor colour;
};
using Page = std::vector<DrawnText>;

// The run of a part whose start is at a point of the page; its text is what
// the glyphs drawn there spell.
using RunAt = std::function<QString(QPointF)>;

// Records every glyph run drawn through a painter: where it starts, mapped to
// device units, the text of the run that starts there and the pen colour.
class RecordingEngine : public QPaintEngine
{
public:
    // AllFeatures tells QPainter that the engine handles transforms and pens itself, so the
    // painter passes them on as state instead of emulating them before the text arrives.
    RecordingEngine(std::vector<Page>* pages, RunAt runAt)
        : QPaintEngine(QPaintEngine::AllFeatures), m_pages(pages), m_runAt(std::move(runAt))
    {
    }
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    // QPainter calls this before a draw when its state has changed, with flags for what changed.
    // Just the flagged values are copied, and the others keep what an earlier call left, so the
    // transform and pen here are the ones in force at the next drawTextItem.
    void updateState(const QPaintEngineState& state) override
    {
        if (state.state() & DirtyTransform)
            m_transform = state.transform();
        if (state.state() & DirtyPen)
            m_pen = state.pen();
    }
    // Required by the base class. Page labels are judged by their text alone, so pictures leave no
    // trace in the record.
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    // The text item is ignored: the text is looked up by position through m_runAt. A run drawn at
    // a wrong place therefore shows up as a wrong text as well as a wrong point.
    void drawTextItem(const QPointF& p, const QTextItem&) override
    {
        // The painter gives the point in its own logical units. Mapping it brings it to device
        // units, the 0.1 mm in which the runs hold their X and Y, so the lookup can compare the
        // two.
        const QPointF at = m_transform.map(p);
        // Needs at least one recorded page, since back() on an empty vector is undefined.
        // FakeJob::StartPage adds the page before it begins the painter.
        m_pages->back().push_back({m_runAt(at), at, m_pen.color()});
    }
    Type type() const override { return QPaintEngine::User; }

private:
    // Not owned: it points at FakeJob::pages, so the vector itself must stay in place while its
    // elements come and go.
    std::vector<Page>* m_pages;
    RunAt m_runAt;
    QTransform m_transform;
    QPen m_pen;
};

// A sheet of 210 x 297 mm at 254 dots per inch: one device unit is 0.1 mm.
class RecordingDevice : public QPaintDevice
{
public:
    RecordingDevice(std::vector<Page>* pages, RunAt runAt) : m_engine(pages, std::move(runAt)) {}
    ~RecordingDevice() override = default;
    QPaintEngine* paintEngine() const override { return &m_engine; }

protected:
    // The sizes have to agree with the resolution: 2100 units at 254 per inch are 2100 / 254 x
    // 25.4 = 210 mm. Logical and physical resolution are equal in both directions, so Qt has no
    // reason to scale text between them.
    int metric(PaintDeviceMetric m) const override
    {
        switch (m) {
        case PdmWidth:
            return 2100;
        case PdmHeight:
            return 2970;
        case PdmWidthMM:
            return 210;
        case PdmHeightMM:
            return 297;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 254;
        case PdmDepth:
            return 32;
        case PdmNumColors:
            return 0x7FFFFFFF;
        case PdmDevicePixelRatio:
            return 1;
        // The same ratio of 1 in Qt's fixed-point form, which needs Qt's own scale factor instead
        // of a plain 1.
        case PdmDevicePixelRatioScaled:
            return int(devicePixelRatioFScale());
        }
        // Reached for a metric not listed above, such as one added by a newer Qt.
        return 0;
    }

private:
    // Mutable because paintEngine() is const in the base class yet has to hand out a pointer
    // through which the painter changes the engine.
    mutable RecordingEngine m_engine;
};

// The print job: one painter for the whole job, a new recorded page at each
// page start.
class FakeJob : public PageLabelJob
{
public:
    // The job's printable area starts at its top-left: the runs' positions
    // are page positions.
    explicit FakeJob(const CPageLabels& labels)
        : device(&pages, [&labels](QPointF at) {
              // Finds the run whose place equals the drawn point, header first. Empty runs are
              // passed over because they draw nothing and must not claim a point. The positions
              // are read at the time of drawing, not when the job is made, so the labels, captured
              // by reference, must outlive the job.
              for (int part = CPageLabels::Header; part <= CPageLabels::Footer; ++part)
                  for (const auto& run : labels.GetPart(part).Runs)
                      if (run && !run->GetText().isEmpty() && QPointF(run->X, run->Y) == at)
                          return run->GetText();
              // Returned as text, not raised as a failure, so a misplaced run appears in the
              // compared page lists.
              return QStringLiteral("(no run here)");
          })
    {
    }
    // The tests leave the painter active after their last sheet. It is ended here while the device
    // and the recorded pages still exist.
    ~FakeJob() override
    {
        if (painter.isActive())
            painter.end();
    }

    // The print loop's page start.
    void StartPage()
    {
        // The page comes first, so that whatever is painted from here on has a place to go. The
        // painter begins on the first sheet only and then stays active, so its state carries over
        // from sheet to sheet as in one print job.
        pages.emplace_back();
        if (!painter.isActive())
            painter.begin(&device);
    }

    QPainter& Painter() override { return painter; }
    platform::Rect PrintableRect() const override { return area; }
    // Called by the label code when it wants a further sheet. pagesAdded counts these sheets apart
    // from those of StartPage, so a test can tell who asked for a page. A refusal leaves both the
    // pages and the count as they were.
    bool NewPage() override
    {
        if (refuseNewPage)
            return false;
        ++pagesAdded;
        pages.emplace_back();
        return true;
    }
    QString LabelPath() const override { return path; }
    QString UserName() const override { return user; }
    QDateTime CurrentDateTime() const override { return now; }

    // One list per recorded page, with the texts in the order they were drawn. A page without text
    // gives an empty list and so still counts in a comparison.
    std::vector<QStringList> Texts() const
    {
        std::vector<QStringList> out;
        for (const Page& page : pages) {
            QStringList texts;
            for (const DrawnText& t : page)
                texts << t.text;
            out.push_back(texts);
        }
        return out;
    }

    // Declared before the device, which takes its address on construction, and so destroyed after
    // it.
    std::vector<Page> pages;
    RecordingDevice device;
    QPainter painter;
    // Left, top, right and bottom in 0.1 mm: 2000 wide and 2800 high. The corner is not at zero,
    // so a run placed from the paper's edge instead of the printable area's would be 40 or 50
    // units off.
    platform::Rect area{40, 50, 2040, 2850};
    QString path = QStringLiteral("/home/anna/labels/Stock Label.lab");
    QString user = QStringLiteral("anna");
    // A fixed local time, so expected texts can be written out. Day, month, minute and second have
    // one digit, which makes a lost leading zero visible: 05.03.2024, 14.07.09.
    QDateTime now{QDate(2024, 3, 5), QTime(14, 7, 9)};
    bool refuseNewPage = false;
    int pagesAdded = 0;
};

// An element whose data the $E code reads.
class DataElement : public CElement
{
public:
    QString GetData() const override { return data; }
    QString data;
};

// The same date formatted by the C library directly.
QString Strftime(const QDateTime& when, const char* format)
{
    // Goes through seconds since the epoch and back to local time, so the date is read in the zone
    // of the machine running the test, as the QDateTime above is.
    const std::time_t t = std::time_t(when.toSecsSinceEpoch());
    std::tm local{};
    localtime_r(&t, &local);
    char buffer[256];
    // strftime returns the number of bytes written, or 0 if the result does not fit, which would
    // give an empty string here. The bytes are in the locale's encoding, hence fromLocal8Bit.
    const size_t n = std::strftime(buffer, sizeof buffer, format, &local);
    return QString::fromLocal8Bit(buffer, qsizetype(n));
}

// Sets a part's fields and brings its runs in line with them: a printed part gets runs, one
// switched off loses them. DrawPageLabels skips a part without runs, so setting Print alone is not
// enough to see it drawn.
void SetPart(CPageLabels& labels, int part, int print, int firstPageOnly, const QString& format,
             int offset = 0)
{
    CPageLabels::Part& p = labels.GetPart(part);
    p.Print = print;
    p.FirstPageOnly = firstPageOnly;
    p.Format = format;
    p.Offset = offset;
    // The runs are made with the part's colour as it is now, so a test that wants a coloured part
    // sets TextColour before calling SetPart.
    if (print)
        labels.CreateLines(part, p.TextColour);
    else
        labels.FreeLines(part);
}

// A missing fixture fails the test but does not stop it: the caller then gets an empty array.
QByteArray ReadFixture(const QString& name)
{
    QFile f(fixture(QStringLiteral("page_labels/") + name));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
    return f.readAll();
}

// Reads one record and also expects the archive to be used up, so a field skipped at the end of
// the record fails even when the fields before it came out right.
void Load(CPageLabels& labels, const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    Archive ar(&buffer, Archive::Load);
    labels.Serialize(ar);
    EXPECT_TRUE(ar.atEnd());
}

// Writes the labels through the same Serialize that reads them; the archive's mode decides the
// direction.
QByteArray Store(CPageLabels& labels)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        Archive ar(&buffer, Archive::Store);
        labels.Serialize(ar);
        // What the archive still holds must reach the buffer before its bytes are returned.
        ar.Flush();
    }
    return buffer.data();
}

// --- Sections and codes ---

TEST(PageLabelSections, SplitsAndExpandsEachSection)
{
    // Put into the global element list, where the $E code looks names up, and taken out again at
    // the end of the test so that later tests do not find it.
    DataElement* element = new DataElement;
    element->Name = QStringLiteral("Text1");
    element->data = QStringLiteral("ABC-42");
    ASSERT_TRUE(theElementList.AddTail(element));

    CPageLabels labels;
    FakeJob job(labels);
    // The default date format, expected for a $D without usable brackets.
    const QString x = Strftime(job.now, "%x");
    struct Case
    {
        const char* format;
        QString left, centre, right;
    };
    // The first two colons outside angle brackets part the text, and spaces around them are kept:
    // "Date: $D<...>" gives "Date" and " 05.03.2024". Brackets shield a colon even without a code
    // before them, as in "<a:b>:c". Without a counting colon all three sections are empty. Code
    // letters work in either case, and a code that is not known, or an element that is not found,
    // is copied as written.
    const Case cases[] = {
        {"Page $p::", "Page 1", "", ""},
        {"$x::", "$x", "", ""},
        {"Printed $D<%d.%m.%Y>::", "Printed 05.03.2024", "", ""},
        {"Date: $D<%d.%m.%Y>", "Date", " 05.03.2024", ""},
        {":Page $p:", "", "Page 1", ""},
        {"$D<%H:%M>::", "14:07", "", ""}, // colon inside brackets
        {"<a:b>:c", "<a:b>", "c", ""},
        {"Title only", "", "", ""},   // no counting colon
        {"a:b:c:d", "a", "b", "c:d"}, // further colons are the right's
        {"x$::", "x$", "", ""},       // dollar sign at the end
        {"$$p::", "$$p", "", ""},     // "$" then "$" copied
        {"$F:$W:$U", "Stock Label.lab", "/home/anna/labels/Stock Label.lab", "anna"},
        {"$P/$p::", "1/1", "", ""},
        {"$e<text1>::", "ABC-42", "", ""},            // element names ignore case
        {"[$E<Missing>]::", "[$E<Missing>]", "", ""}, // unknown element
        {"$E<>:", "$E<>", "", ""},                    // too short for a name
        {"$E<Text1::", "", "", ""},                   // unclosed: no counting colon
        {"$T<%H.%M.%S>::", "14.07.09", "", ""},
        {"$t<%H>h::", "14h", "", ""},
        {"$D<>::", "", "", ""},
        {"::$D<%Y", "", "", x + "<%Y"}, // no closing bracket: default format
        {"$d::", x, "", ""},
    };
    for (const Case& c : cases) {
        // The section texts are worked out from Format and the job on each call, so one labels
        // object serves all cases and no sheet needs to be started.
        SetPart(labels, CPageLabels::Header, 1, 0, QString::fromUtf8(c.format));
        SCOPED_TRACE(c.format);
        EXPECT_EQ(labels.GetSectionText(CPageLabels::Header, CPageLabels::Left, job), c.left);
        EXPECT_EQ(labels.GetSectionText(CPageLabels::Header, CPageLabels::Centre, job), c.centre);
        EXPECT_EQ(labels.GetSectionText(CPageLabels::Header, CPageLabels::Right, job), c.right);
    }

    // A label never saved has no file name.
    job.path.clear();
    // The square brackets show that the codes vanished and were not copied, and that the text
    // around them stayed.
    SetPart(labels, CPageLabels::Header, 1, 0, QStringLiteral("[$F][$W]::"));
    EXPECT_EQ(labels.GetSectionText(CPageLabels::Header, CPageLabels::Left, job), "[][]");

    theElementList.DeleteElement(element);
}

// ExpandCode takes the index of the "$" and moves it to the first character not used. The section
// code relies on this to carry on with the text after a code.
TEST(PageLabelSections, ExpandCodeMovesPastTheCode)
{
    CPageLabels labels;
    FakeJob job(labels);
    labels.PageNumber = 7;
    // In "$D<%Y>!" the code takes six characters, so the index ends at 6, on the "!". In "$D<%Y"
    // the bracket never closes: just "$D" is used, the index stops at 2 and "<%Y" is left to be
    // copied as text. A "$" at the end moves the index past the end, so a loop over the text still
    // finishes.
    const struct
    {
        const char* text;
        qsizetype index;
        QString expansion;
        qsizetype next;
    } cases[] = {
        {"a$pb", 1, "7", 3},
        {"a$", 1, "$", 2},
        {"$q", 0, "$q", 2},
        {"$D<%Y>!", 0, "2024", 6},
        {"$D<%Y", 0, Strftime(job.now, "%x"), 2},
    };
    for (const auto& c : cases) {
        // A copy, because the call changes the index through a reference and the table is const.
        qsizetype i = c.index;
        EXPECT_EQ(labels.ExpandCode(QString::fromUtf8(c.text), i, job), c.expansion) << c.text;
        EXPECT_EQ(i, c.next) << c.text;
    }
}

// --- Drawing ---

TEST(PageLabelDrawing, PlacesLeftCentreAndRightByTextWidth)
{
    CPageLabels labels;
    // Heights are in 0.1 mm, here 3.5 mm and below 4.2 mm. The two parts differ so that using one
    // part's height for the other would move the footer.
    labels.GetPart(CPageLabels::Header).Font.lfHeight = 35;
    labels.GetPart(CPageLabels::Footer).Font.lfHeight = 42;
    // The lowest byte is the red one, the reverse of the usual web notation. It is set before
    // SetPart so that the runs take it up.
    labels.GetPart(CPageLabels::Footer).TextColour = 0x0000FF; // red
    SetPart(labels, CPageLabels::Header, 1, 0, QStringLiteral("Left:Centre:WWW"), 30);
    SetPart(labels, CPageLabels::Footer, 1, 0, QStringLiteral("L::Right"), 20);

    FakeJob job(labels);
    job.StartPage();
    ASSERT_TRUE(labels.DrawPageLabels(job));
    // The number starts at 1 and the call itself moves it on, so the print loop need not count.
    EXPECT_EQ(labels.PageNumber, 2);

    // Width of the printable area, 2040 - 40. The runs' X and Y count from its top-left corner, so
    // the left run is at 0, not 40.
    const int W = 2000;
    const auto& header = labels.GetPart(CPageLabels::Header).Runs;
    const auto& footer = labels.GetPart(CPageLabels::Footer).Runs;
    EXPECT_EQ(header[0]->X, 0);
    // GetTextWidth gives hundredths of a millimetre while X is in tenths, so the sums below add 5
    // and divide by 10 to round. For "WWW" with 885 that is 890 / 10 = 89, and the right run
    // starts at 2000 - 89 = 1911.
    const int wc = header[1]->GetTextWidth();
    const int wr = header[2]->GetTextWidth();
    EXPECT_EQ(header[1]->X, (W - (wc + 5) / 10) / 2);
    EXPECT_EQ(header[2]->X, W - (wr + 5) / 10);
    EXPECT_EQ(footer[2]->X, W - (footer[2]->GetTextWidth() + 5) / 10);
    // The header's offset counts from the top of the printable area. The footer's counts up from
    // the bottom, and the font height is taken off as well, because Y is the top of the cell: 2738
    // here.
    for (const auto& run : header)
        EXPECT_EQ(run->Y, 30);
    // Footer: printable bottom - offset - font height - printable top.
    for (const auto& run : footer)
        EXPECT_EQ(run->Y, 2850 - 20 - 42 - 50);

    // The width from the face's own advance widths: "WWW" is 3 x 1933 units
    // of 2048 in Liberation Sans (the stand-in for Arial), whose cell is
    // (1854 + 434) / 2048 em; height 35 is 350 hundredths of a millimetre, an
    // em of trunc(350 x 2048 / 2288 + 0.5) = 313, and each width is rounded
    // at that em: 3 x round(1933 x 313 / 2048) = 3 x 295.
    EXPECT_EQ(wr, 885);
    // Without any rounding the width would be about 887.1. Rounding the em and then each of the
    // three advances may move the result by a few units, hence the tolerance.
    EXPECT_NEAR(wr, 5799.0 / 2048 * 350 / (2288.0 / 2048), 3.0);

    // What reached the page: each run's glyphs from the top-left of its cell.
    ASSERT_EQ(job.pages.size(), 1u);
    const Page& page = job.pages[0];
    ASSERT_EQ(page.size(), 5u); // the empty centre of the footer is not drawn
    // In drawing order: the header's runs from left to right, then the footer's.
    const struct
    {
        QString text;
        double x, y;
    } expected[] = {
        {"Left", 0, 30}, {"Centre", double(header[1]->X), 30},  {"WWW", double(header[2]->X), 30},
        {"L", 0, 2738},  {"Right", double(footer[2]->X), 2738},
    };
    // The points have been through the painter's transform as floating-point numbers, so they are
    // compared with a small tolerance.
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(page[i].text, expected[i].text);
        EXPECT_NEAR(page[i].at.x(), expected[i].x, 0.01) << i;
        EXPECT_NEAR(page[i].at.y(), expected[i].y, 0.01) << i;
    }
    // The header's colour was never set, so this is the default. The footer's red after it shows
    // that the pen is changed between the two parts.
    EXPECT_EQ(page[0].colour, QColor(Qt::black));
    EXPECT_EQ(page[4].colour, QColor(Qt::red));
}

TEST(PageLabelDrawing, HeaderWithPageDateAndFileOnEachPageOfAThreePageJob)
{
    CPageLabels labels;
    SetPart(labels, CPageLabels::Header, 1, 0, QStringLiteral("Page $p:$D<%Y-%m-%d>:$F"));
    FakeJob job(labels);
    labels.PageNumber = 1;
    // Each pass is one sheet of the print loop. The page number is not touched here, so the rising
    // numbers come from DrawPageLabels.
    for (int sheet = 0; sheet < 3; ++sheet) {
        job.StartPage();
        ASSERT_TRUE(labels.DrawPageLabels(job));
    }
    const std::vector<QStringList> expected = {
        {"Page 1", "2024-03-05", "Stock Label.lab"},
        {"Page 2", "2024-03-05", "Stock Label.lab"},
        {"Page 3", "2024-03-05", "Stock Label.lab"},
    };
    EXPECT_EQ(job.Texts(), expected);
    EXPECT_EQ(job.pagesAdded, 0);
}

TEST(PageLabelDrawing, AsFirstPagePutsTheLabelsOnTheNextSheet)
{
    CPageLabels labels;
    // One part marked for the first page is enough to give the whole job a cover sheet. The footer
    // without the mark is printed on the cover too.
    SetPart(labels, CPageLabels::Header, 1, 1, QStringLiteral("Cover $p::"));
    SetPart(labels, CPageLabels::Footer, 1, 0, QStringLiteral("::Page $p"));
    FakeJob job(labels);
    // The first call does two sheets' work: it draws "Cover 1" and "Page 1", asks the job for a
    // new page and draws "Page 2" there, so the labels that follow land on the second sheet. The
    // later calls draw one sheet each.
    for (int sheet = 0; sheet < 3; ++sheet) {
        job.StartPage();
        ASSERT_TRUE(labels.DrawPageLabels(job));
    }
    // The first sheet holds only the page labels; the first sheet of labels
    // shows page 2.
    const std::vector<QStringList> expected = {
        {"Cover 1", "Page 1"}, {"Page 2"}, {"Page 3"}, {"Page 4"}};
    EXPECT_EQ(job.Texts(), expected);
    EXPECT_EQ(job.pagesAdded, 1);
    // It starts at 1 and grows by one for each sheet, which is three calls and one added cover.
    EXPECT_EQ(labels.PageNumber, 5);
}

TEST(PageLabelDrawing, APartSwitchedOffMakesNoExtraSheet)
{
    CPageLabels labels;
    // Switched off but still marked "As First Page" (the dialog keeps the mark).
    SetPart(labels, CPageLabels::Header, 0, 1, QStringLiteral("Cover::"));
    // The footer is due on each sheet, so the drawing does run and the header's leftover mark has
    // its chance to add a page. It must not: the mark counts only together with Print.
    SetPart(labels, CPageLabels::Footer, 1, 0, QStringLiteral("::Page $p"));
    FakeJob job(labels);
    for (int sheet = 0; sheet < 2; ++sheet) {
        job.StartPage();
        ASSERT_TRUE(labels.DrawPageLabels(job));
    }
    const std::vector<QStringList> expected = {{"Page 1"}, {"Page 2"}};
    EXPECT_EQ(job.Texts(), expected);
    EXPECT_EQ(job.pagesAdded, 0);
}

TEST(PageLabelDrawing, NothingDueDrawsNothingAndKeepsThePageNumber)
{
    CPageLabels labels;
    SetPart(labels, CPageLabels::Header, 0, 0, QStringLiteral("Off::"));
    // Printed but without its runs: skipped.
    labels.GetPart(CPageLabels::Footer).Print = 1;
    // The fields are set directly, not through SetPart, which would have made the runs.
    labels.GetPart(CPageLabels::Footer).Format = QStringLiteral("No runs::");
    FakeJob job(labels);
    job.StartPage();
    // Having nothing to draw is a success. False is kept for a job that refuses a page.
    EXPECT_TRUE(labels.DrawPageLabels(job));
    EXPECT_EQ(labels.PageNumber, 1);
    EXPECT_TRUE(job.pages[0].empty());
}

TEST(PageLabelDrawing, ARefusedFirstSheetFailsTheDrawing)
{
    CPageLabels labels;
    // Marked for the first page, so that the drawing has to ask for a further sheet.
    SetPart(labels, CPageLabels::Footer, 1, 1, QStringLiteral("Cover::"));
    FakeJob job(labels);
    job.refuseNewPage = true;
    job.StartPage();
    // The refusal comes back as the result, so the print loop learns that no sheet is there for
    // its labels.
    EXPECT_FALSE(labels.DrawPageLabels(job));
}

// --- The label-file record ---

TEST(PageLabelRecord, ReadsTheFixturesAndWritesThemBackIdentically)
{
    for (const char* name : {"default.bin", "header_footer.bin", "unicode.bin"}) {
        SCOPED_TRACE(name);
        const QByteArray bytes = ReadFixture(QString::fromLatin1(name));
        CPageLabels labels;
        Load(labels, bytes);
        // Equal bytes show that no field is lost or altered on the way, including ones that no
        // test names.
        EXPECT_EQ(Store(labels), bytes);
        // Runs exist exactly for the printed parts.
        for (int part = CPageLabels::Header; part <= CPageLabels::Footer; ++part)
            EXPECT_EQ(labels.GetPart(part).HasRuns(), labels.GetPart(part).Print != 0);
    }
}

TEST(PageLabelRecord, ReadsEveryField)
{
    CPageLabels labels;
    Load(labels, ReadFixture(QStringLiteral("header_footer.bin")));
    const CPageLabels::Part& h = labels.GetPart(CPageLabels::Header);
    EXPECT_EQ(h.Print, 1);
    EXPECT_EQ(h.FirstPageOnly, 1);
    EXPECT_EQ(h.Offset, 50);
    EXPECT_EQ(h.Format, "Printed $D<%d.%m.%Y>::Page $p");
    // The expected font starts from the default one and changes five fields. Comparing the whole
    // structure also shows that the other fields came out as the defaults.
    LOGFONT lf = CLogFont::theDefaultLogFont();
    lf.lfHeight = 42;
    lf.lfWeight = 700;
    lf.lfItalic = 1;
    lf.lfStrikeOut = 1;
    EXPECT_TRUE(h.Font.GetLogFont() == lf);
    EXPECT_EQ(h.TextColour, 0x0000FFu);

    const CPageLabels::Part& f = labels.GetPart(CPageLabels::Footer);
    EXPECT_EQ(f.Print, 1);
    EXPECT_EQ(f.FirstPageOnly, 0);
    EXPECT_EQ(f.Offset, 120);
    EXPECT_EQ(f.Format, QString::fromUtf8("Café €:$E<Text1>:$u"));
    const LOGFONT& ff = f.Font;
    EXPECT_EQ(ff.lfHeight, 30);
    // LOGFONT counts angles in tenths of a degree, so this is text turned by 90 degrees.
    EXPECT_EQ(ff.lfEscapement, 900);
    EXPECT_EQ(ff.lfOrientation, 900);
    EXPECT_EQ(ff.lfUnderline, 1);
    EXPECT_EQ(ff.lfCharSet, 1);
    EXPECT_EQ(ff.lfOutPrecision, 3);
    EXPECT_EQ(ff.lfClipPrecision, 2);
    EXPECT_EQ(ff.lfQuality, 5);
    EXPECT_EQ(ff.lfPitchAndFamily, 0x12);
    EXPECT_EQ(ff.lfFaceName, "Times New Roman");
    EXPECT_EQ(f.TextColour, 0xFF8000u);

    // Read into the same object on purpose: what the previous record left must be replaced.
    Load(labels, ReadFixture(QStringLiteral("unicode.bin")));
    // More characters than a one-byte length can count, so longer strings are covered too.
    EXPECT_EQ(labels.GetPart(CPageLabels::Header).Format.size(), 300);
    // The sign is kept. In a LOGFONT a negative height means the character height and not the cell
    // height.
    EXPECT_EQ(labels.GetPart(CPageLabels::Header).Font.lfHeight, -40);
    // The record before this one had a printed header with runs. This one has it switched off, so
    // reading must also free them.
    EXPECT_FALSE(labels.GetPart(CPageLabels::Header).HasRuns());
    EXPECT_EQ(labels.GetPart(CPageLabels::Footer).Format, QString::fromUtf8("Ω $p::日付 $d"));
    EXPECT_EQ(labels.GetPart(CPageLabels::Footer).Font.lfFaceName, QString::fromUtf8("メイリオ"));

    Load(labels, ReadFixture(QStringLiteral("long_face.bin")));
    // A LOGFONT face name has room for 32 characters with the closing zero, so 31 is the longest
    // name.
    EXPECT_EQ(labels.GetPart(CPageLabels::Header).Font.lfFaceName, QString(31, QLatin1Char('F')));
}

TEST(PageLabelRecord, ATruncatedRecordChangesNothing)
{
    CPageLabels labels;
    // A printed part with runs, so there are settings as well as runs to lose.
    SetPart(labels, CPageLabels::Header, 1, 0, QStringLiteral("Before::"), 12);
    const QByteArray before = Store(labels);

    QBuffer buffer;
    buffer.setData(ReadFixture(QStringLiteral("truncated.bin")));
    buffer.open(QIODevice::ReadOnly);
    // The archive is made here and not through Load, because reading is expected to throw before
    // the record is used up.
    Archive ar(&buffer, Archive::Load);
    EXPECT_THROW(labels.Serialize(ar), platform::ArchiveError);
    // Holds only if nothing is taken over until the whole record has been read; setting fields one
    // by one as they arrive would leave a mixture behind.
    EXPECT_EQ(Store(labels), before);
    // Checked apart from the bytes, since the stored record does not show whether the runs still
    // exist.
    EXPECT_TRUE(labels.GetPart(CPageLabels::Header).HasRuns());
}

// --- The template block ---

TEST(PageLabelTemplate, WritesTheBlock)
{
    CPageLabels labels;
    LOGFONT lf = CLogFont::theDefaultLogFont();
    lf.lfHeight = 35; // 35 / 1.1171875 x 72 / 254 = 8.88 points
    lf.lfWeight = 700;
    // lf is changed after the header has taken it, so the header gets upright Arial and the footer
    // italic Courier New. The footer's size works out as 35 / 1.1328125 x 72 / 254 = 8.76, written
    // as 8.8.
    for (int part = CPageLabels::Header; part <= CPageLabels::Footer; ++part) {
        labels.GetPart(part).Font.SetLogFont(lf);
        lf.lfItalic = 1;
        lf.lfFaceName = QStringLiteral("Courier New"); // Liberation Mono: 1.1328125
    }
    // Holds each character the writer has to replace: quotes, an ampersand, angle brackets and a
    // line break, which becomes one <br>. The footer gets no such call, so it is written with its
    // initial values.
    SetPart(labels, CPageLabels::Header, 1, 1, QStringLiteral("Page \"$p\" & <x>\r\n::"), 50);
    // WriteTemplate takes the colour from the part and not from the runs, so setting it after
    // SetPart is enough here. Red is the low byte in the number but comes first in the text:
    // 0x0000FF is written as #FF0000.
    labels.GetPart(CPageLabels::Header).TextColour = 0x0000FF;
    labels.GetPart(CPageLabels::Footer).TextColour = 0xFFFFFF;

    TemplateWriter out;
    labels.WriteTemplate(out);
    const QByteArray expected = "<page-labels>\r\n"
                                "\r\n"
                                "  <header>\r\n"
                                "\r\n"
                                "    <print=\"1\"/>\r\n"
                                "    <first-page-only=\"1\"/>\r\n"
                                "    <offset units=\"TMM\" value=\"50\"/>\r\n"
                                "    <format=\"Page &quot;$p&quot; &amp; &lt;x&gt;<br>::\"/>\r\n"
                                "\r\n"
                                "    <font>\r\n"
                                "\r\n"
                                "        <name=\"Arial\"/>\r\n"
                                "        <point-size=\"8.9\"/>\r\n"
                                "        <orientation=\"0\"/>\r\n"
                                "        <weight=\"700\"/>\r\n"
                                "        <italic=\"0\"/>\r\n"
                                "        <underline=\"0\"/>\r\n"
                                "        <strike-out=\"0\"/>\r\n"
                                "\r\n"
                                "    </font>\r\n"
                                "\r\n"
                                "    <text-colour=\"#FF0000\"/>\r\n"
                                "\r\n"
                                "  </header>\r\n"
                                "\r\n"
                                "  <footer>\r\n"
                                "\r\n"
                                "    <print=\"0\"/>\r\n"
                                "    <first-page-only=\"0\"/>\r\n"
                                "    <offset units=\"TMM\" value=\"0\"/>\r\n"
                                "    <format=\"\"/>\r\n"
                                "\r\n"
                                "    <font>\r\n"
                                "\r\n"
                                "        <name=\"Courier New\"/>\r\n"
                                "        <point-size=\"8.8\"/>\r\n"
                                "        <orientation=\"0\"/>\r\n"
                                "        <weight=\"700\"/>\r\n"
                                "        <italic=\"1\"/>\r\n"
                                "        <underline=\"0\"/>\r\n"
                                "        <strike-out=\"0\"/>\r\n"
                                "\r\n"
                                "    </font>\r\n"
                                "\r\n"
                                "    <text-colour=\"#FFFFFF\"/>\r\n"
                                "\r\n"
                                "  </footer>\r\n"
                                "\r\n"
                                "</page-labels>\r\n"
                                "\r\n";
    EXPECT_EQ(out.bytes(), expected);
}

// --- Fonts ---

TEST(PageLabelFont, DefaultsToTheTextFontAtNinePoints)
{
    CPageLabels labels;
    LOGFONT text = CLogFont::theDefaultLogFont();
    text.lfFaceName = QStringLiteral("Times New Roman"); // Liberation Serif: cell 2268 / 2048 em
    // Far from the expected result, so that taking over the text font's height along with its face
    // would be noticed.
    text.lfHeight = 100;
    labels.SetDefaults(text, 0x00336699);
    for (int part = CPageLabels::Header; part <= CPageLabels::Footer; ++part) {
        const CPageLabels::Part& p = labels.GetPart(part);
        EXPECT_EQ(p.Font.lfFaceName, "Times New Roman");
        // trunc(2268 / 2048 x 9 / 72 x 254 + 0.5)
        EXPECT_EQ(p.Font.lfHeight, 35);
        EXPECT_EQ(p.TextColour, 0x00336699u);
    }
    // Arial's stand-in at height 1000: em trunc(1000 x 2048 / (1854 + 434) + 0.5).
    EXPECT_DOUBLE_EQ(CLogFont().GetCellRatio(), 1000.0 / 895);
    // 1.1171875 x 9 / 72 x 254 + 0.5 = 35.97, cut to 35. Rounding a second time would give 36.
    EXPECT_EQ(CLogFont().PointsToHeight(9), 35);
    // A face without any installed stand-in measures with the fallback face,
    // DejaVu Sans: em trunc(1000 x 2048 / (1901 + 483) + 0.5).
    LOGFONT unknown = CLogFont::theDefaultLogFont();
    unknown.lfFaceName = QStringLiteral("No Such Face 7");
    EXPECT_DOUBLE_EQ(CLogFont(unknown).GetCellRatio(), 1000.0 / 859);
}

// The defaults are applied when a part is first looked at: settings read or
// taken before then replace them whole, and a font read from a record
// measures as one measured at once.
TEST(PageLabelFont, DefaultsGiveWayToSettingsReadOrTakenFirst)
{
    LOGFONT text = CLogFont::theDefaultLogFont();
    text.lfFaceName = QStringLiteral("Times New Roman");
    const QByteArray record = ReadFixture(QStringLiteral("header_footer.bin"));
    CPageLabels read;
    // Has no defaults of its own, so it holds just what the record says and can serve as the
    // source for TakeSettings.
    Load(read, record);

    CPageLabels loaded;
    loaded.SetDefaults(text, 0x00336699);
    // No part is looked at between SetDefaults and this call, so the defaults are still waiting
    // when the record arrives. Were they applied later, the GetPart below would overwrite what was
    // read.
    Load(loaded, record);
    CPageLabels taken;
    taken.SetDefaults(text, 0x00336699);
    taken.TakeSettings(read);
    for (CPageLabels* labels : {&loaded, &taken}) {
        // Stored before GetPart is called on it, so the settings are right even while no part has
        // been looked at.
        EXPECT_EQ(Store(*labels), record);
        const CPageLabels::Part& h = labels->GetPart(CPageLabels::Header);
        EXPECT_EQ(h.TextColour, 0x0000FFu);
        // A font that kept measures from before its settings changed would differ here from one
        // built afresh from the same LOGFONT.
        EXPECT_EQ(h.Font.GetTextWidth(QStringLiteral("Page 12")),
                  CLogFont(h.Font.GetLogFont()).GetTextWidth(QStringLiteral("Page 12")));
        EXPECT_TRUE(h.HasRuns());
    }

    // Not looked at before: a store writes the defaults, Arial at 9 points
    // without them.
    CPageLabels stored;
    stored.SetDefaults(text, 0x00336699);
    CPageLabels shown;
    shown.SetDefaults(text, 0x00336699);
    // Looking at one part is what applies the defaults in this object; the other one is stored
    // without having been looked at.
    EXPECT_EQ(shown.GetPart(CPageLabels::Footer).Font.lfHeight, 35);
    EXPECT_EQ(Store(stored), Store(shown));
    EXPECT_EQ(CPageLabels().GetPart(CPageLabels::Header).Font.lfHeight, 35);
    EXPECT_EQ(CPageLabels().GetPart(CPageLabels::Header).Font.lfFaceName, "Arial");
}

} // namespace

// An offset from a file may be extreme: the footer's place is clamped, never wrapped round.
TEST(PageLabelDrawing, AnExtremeFooterOffsetIsClamped)
{
    CPageLabels labels;
    // Taking this offset from the bottom adds 2147483647 to 2850, which no int can hold even after
    // the font height and the top are subtracted.
    SetPart(labels, CPageLabels::Footer, 1, 0, QStringLiteral("::Page $p"),
            std::numeric_limits<int>::min() + 1);
    FakeJob job(labels);
    job.StartPage();
    ASSERT_TRUE(labels.DrawPageLabels(job));
    const CPageLabels::Part& footer = labels.GetPart(CPageLabels::Footer);
    ASSERT_TRUE(footer.HasRuns());
    // The left section is empty here, but its run is placed like the others, so it shows the
    // clamped value.
    EXPECT_EQ(footer.Runs[0]->Y, std::numeric_limits<int>::max());
}

/*
 * Prints through the backends and checks what comes out: the calls the fake one records, the files
 * the PDF one writes and the jobs a CUPS scheduler captures. A job follows one path: startDoc
 * gives a PrintJob, pages are drawn after startPage, and endDoc or abortDoc closes it. Paper sizes
 * and printable areas are in tenths of a millimetre, which DeviceMetrics maps to device units. The
 * CUPS tests share a fixture that starts a scheduler for each, and some put a forwarding socket
 * before it to play a restart. Qt and the CUPS library supply many of the expected values.
 */
#include "platform/print_backend.h"

#include "platform/cups_print_backend.h"
#include "platform/pdf_pages.h"
#include "platform/pdf_print_backend.h"
#include "support/cups_scheduler.h"
#include "support/deadline.h"
#include "support/fake_print_backend.h"

#include "support/full_disk.h"
#include "support/test_support.h"

#include <QBuffer>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPageLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <cups/cups.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "support/pdf_info.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

using testing_support::MmToPt;
using testing_support::pdfInfo;
using testing_support::PdfInfo;

// The first page rendered at 254 dpi, so that a pixel is 0.1 mm.
QImage renderFirstPage(const QString& file)
{
    const QString prefix =
        testing_support::makeFolder(QStringLiteral("render")) + QStringLiteral("/page");
    QProcess p;
    // -gray makes pdftoppm write a PGM file, and -singlefile leaves the page number out of its
    // name, so the result is exactly the prefix with ".pgm" that is opened below.
    p.start(QStringLiteral("pdftoppm"),
            {QStringLiteral("-r"), QStringLiteral("254"), QStringLiteral("-gray"),
             QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"),
             QStringLiteral("-singlefile"), file, prefix});
    // A missing tool, a run of more than 60 s or a failed one gives a null image, which the caller
    // has to test for.
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return {};
    return QImage(prefix + QStringLiteral(".pgm"));
}

// The top-left corner of everything dark on the image.
QPoint firstInk(const QImage& image)
{
    // Starting at the far edges means that an image with no dark pixel returns (width, height), a
    // point outside it.
    int left = image.width();
    int top = image.height();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128) {
                // The two minima are taken apart, so the corner itself may be white: ink at (50,
                // 90) and (80, 40) gives (50, 40).
                left = std::min(left, x);
                top = std::min(top, y);
            }
    return {left, top};
}

void expectSize(const QSizeF& pts, double widthMm, double heightMm)
{
    // The tolerance of one point is about 0.35 mm, which leaves room for page sizes rounded to
    // whole points.
    EXPECT_NEAR(pts.width(), widthMm * MmToPt, 1.0);
    EXPECT_NEAR(pts.height(), heightMm * MmToPt, 1.0);
}

// A 10 mm black square at the printable area's corner, and the page number.
void drawMark(QPainter* painter, const DeviceMetrics& m, int page)
{
    // setTransform replaces what the painter had, so the numbers below are tenths of a millimetre
    // counted from the printable corner.
    painter->setTransform(m.tenthMmToDevice());
    painter->fillRect(QRect(0, 0, 100, 100), Qt::black);
    painter->drawText(QPoint(200, 200), QString::number(page));
}

// Settings that give the paper by its code alone: 9 is A4, and the size fields keep their
// defaults.
DeviceSettings a4(const QString& printer)
{
    DeviceSettings s;
    s.printerName = printer;
    s.paperSize = 9;
    return s;
}

} // namespace

// --- Shared types

TEST(PaperSizeTable, FindsCodesBySizeFirstRowWinning)
{
    ASSERT_EQ(paperSizeTable().size(), 16u);
    struct Case
    {
        int width, length, code;
    } cases[] = {
        {2100, 2970, 9},  {4200, 5940, 66}, {1050, 1480, 70}, {2500, 3530, 42}, // not 33
        {1100, 2200, 27}, {2159, 3556, 5},  {2159, 2794, 1},  {2970, 2100, 0},  // no landscape
    };
    // 2500 x 3530 belongs to codes 42 and 33, and the search by size has to give 42. 2970 x 2100
    // is A4 turned on its side; it matches no row, and the null result is compared as 0.
    for (const Case& c : cases) {
        const PaperSizeEntry* e = findPaperSizeBySize(c.width, c.length);
        EXPECT_EQ(e ? e->code : 0, c.code) << c.width << "x" << c.length;
    }
    // The row that loses the search by size is still found by its own code.
    ASSERT_NE(findPaperSize(33), nullptr);
    EXPECT_EQ(findPaperSize(33)->length, 3530);
    EXPECT_EQ(findPaperSize(12), nullptr);
}

TEST(ResolvePaper, CodeThenSizeThenFormNameThenFallback)
{
    // The label form has code 0, so only its size or its name can lead to it.
    const std::vector<PaperForm> forms = {
        {QStringLiteral("Label 100x50"), QStringLiteral("L1"), 0, 1000, 500},
        {QStringLiteral("A4"), QStringLiteral("A4"), 9, 2100, 2970}};
    const PaperForm fallback{QStringLiteral("Letter"), {}, 1, 2159, 2794};
    struct Case
    {
        int code, width, length;
        const char* form;
        const char* name;
        int expWidth, expLength;
    } cases[] = {
        {9, 0, 0, "", "A4", 2100, 2970},
        {11, 1000, 500, "", "A5", 1480, 2100},         // a table code wins over the size
        {0, 1000, 500, "", "Label 100x50", 1000, 500}, // the size of a form
        {256, 777, 555, "", "Custom", 777, 555},       // a size of our own
        {0, 0, 0, "label 100X50", "Label 100x50", 1000, 500},
        {0, 0, 0, "", "Letter", 2159, 2794},
    };
    for (const Case& c : cases) {
        DeviceSettings s;
        s.paperSize = c.code;
        s.paperWidth = c.width;
        s.paperLength = c.length;
        s.formName = QString::fromLatin1(c.form);
        // Code 11 with a size of 1000 x 500 gives A5, since the code is tried first. Code 256
        // names no paper here, so 777 x 555 decides and the result is called Custom. The form name
        // is matched without regard to case.
        const auto paper = resolvePaper(s, forms, fallback);
        ASSERT_TRUE(paper) << c.name;
        EXPECT_EQ(paper->name, QString::fromLatin1(c.name));
        EXPECT_EQ(paper->width, c.expWidth) << c.name;
        EXPECT_EQ(paper->length, c.expLength) << c.name;
    }
    // With no code, size, form name or fallback there is no paper to give, and the result is
    // empty.
    EXPECT_FALSE(resolvePaper(DeviceSettings{}, forms, std::nullopt));
}

TEST(DeviceMetrics, LandscapeTurnsThePageAndItsMargins)
{
    const QMargins margins(50, 40, 50, 60); // left, top, right, bottom
    const DeviceMetrics portrait =
        makeDeviceMetrics(QSize(2100, 2970), OrientationPortrait, margins, 300, 300);
    EXPECT_EQ(portrait.pageWidth, 2100);
    EXPECT_EQ(portrait.pageHeight, 2970);
    // The area is held as four edges, not as a corner and a size: right is 2100 - 50 = 2050 and
    // bottom is 2970 - 60 = 2910.
    EXPECT_EQ(portrait.printableArea, Rect(50, 40, 2050, 2910));

    const DeviceMetrics landscape =
        makeDeviceMetrics(QSize(2100, 2970), OrientationLandscape, margins, 300, 300);
    EXPECT_EQ(landscape.pageWidth, 2970);
    EXPECT_EQ(landscape.pageHeight, 2100);
    // On the turned page the portrait's bottom margin is at the left (60) and its top margin at
    // the right (2970 - 40 = 2930). The side margins come to lie at the top (50) and the bottom
    // (2100 - 50 = 2050).
    EXPECT_EQ(landscape.printableArea, Rect(60, 50, 2930, 2050));
    // 254 tenths are one inch, so 254 and 508 become 300 and 600 units at 300 dpi. No margin is
    // added, because the origin is the printable corner.
    EXPECT_EQ(landscape.tenthMmToDevice().map(QPoint(254, 508)), QPoint(300, 600));
}

// --- Fake backend

TEST(FakePrintBackend, RecordsDocumentsAndPages)
{
    FakePrintBackend backend;
    backend.addPrinter(FakePrintBackend::makePrinter(QStringLiteral("Label printer")));
    // Fixes the id, so the test can ask for job 40 by number.
    backend.setNextJobId(40);

    auto job =
        backend.startDoc(a4(QStringLiteral("Label printer")), {QStringLiteral("Stock.lab"), {}});
    ASSERT_TRUE(job);
    EXPECT_EQ(job->jobId(), 40);
    EXPECT_EQ(job->metrics().printableArea, Rect(40, 50, 2060, 2920));
    // A job has a status as soon as it is started, before its first page.
    EXPECT_EQ(backend.jobStatus(QStringLiteral("Label printer"), 40).state, JobState::Spooling);
    for (int page = 1; page <= 2; ++page) {
        QPainter* painter = job->startPage();
        ASSERT_TRUE(painter);
        drawMark(painter, job->metrics(), page);
        ASSERT_TRUE(job->endPage());
    }
    ASSERT_TRUE(job->endDoc());

    // Calls are recorded in order and a status query counts as one, so the list must match what
    // was called above exactly. The queries further down come after this check and do not disturb
    // it.
    EXPECT_EQ(backend.callNames(),
              QStringList({QStringLiteral("startDoc"), QStringLiteral("jobStatus"),
                           QStringLiteral("startPage"), QStringLiteral("endPage"),
                           QStringLiteral("startPage"), QStringLiteral("endPage"),
                           QStringLiteral("endDoc")}));
    EXPECT_EQ(backend.calls().front().detail, QStringLiteral("Stock.lab"));
    const FakeJob* recorded = backend.job(40);
    ASSERT_TRUE(recorded);
    ASSERT_EQ(recorded->pages.size(), 2u);
    // 10 mm at 300 dpi is 118 device units from the printable corner.
    EXPECT_NEAR(recorded->pages[0].boundingRect().width(), 118, 1);
    EXPECT_EQ(job->pagesEnded(), 2);
    // endDoc alone takes the fake's job from Spooling to Completed, with no waiting; setJobState
    // is the way to put it into another state.
    EXPECT_EQ(backend.jobStatus(QStringLiteral("Label printer"), 40).state, JobState::Completed);
    // The id is not enough by itself: under another printer's name the same job is unknown.
    EXPECT_EQ(backend.jobStatus(QStringLiteral("Other"), 40).state, JobState::Unknown);
    backend.setJobState(40, JobState::Printing);
    EXPECT_EQ(backend.jobStatus(QStringLiteral("Label printer"), 40).state, JobState::Printing);
}

TEST(FakePrintBackend, FailuresAreResultsNotCrashes)
{
    FakePrintBackend backend;
    backend.addPrinter(FakePrintBackend::makePrinter(QStringLiteral("P")));

    // A failure comes back as an empty result with its cause in lastError(), which is read right
    // after the call that failed.
    EXPECT_FALSE(backend.deviceMetrics(a4(QStringLiteral("Missing"))));
    EXPECT_EQ(backend.lastError().code, PrintErrorCode::UnknownPrinter);

    backend.failOn(FakeOp::StartDoc);
    EXPECT_FALSE(backend.startDoc(a4(QStringLiteral("P")), {}));
    EXPECT_EQ(backend.lastError().code, PrintErrorCode::JobRejected);

    backend.failOn(FakeOp::EndPage);
    // The failure set for StartDoc no longer applies, so this job starts and the one set for
    // EndPage waits for its page.
    auto job = backend.startDoc(a4(QStringLiteral("P")), {});
    ASSERT_TRUE(job);
    ASSERT_TRUE(job->startPage());
    EXPECT_FALSE(job->endPage());
    EXPECT_TRUE(job->isOpen()); // the caller still ends the job
    // The failed endPage has closed the page all the same: a second one finds no page open and
    // reports BadState, and a new page can be started after it.
    EXPECT_FALSE(job->endPage());
    EXPECT_EQ(job->error().code, PrintErrorCode::BadState);
    ASSERT_TRUE(job->startPage());
    EXPECT_FALSE(job->startPage()); // one page at a time
    // Read before the reset destroys the job; the backend keeps its own record under this id.
    const int id = job->jobId();
    job.reset(); // an open job that goes away is aborted
    EXPECT_EQ(backend.callNames().back(), QStringLiteral("abortDoc"));
    EXPECT_EQ(backend.job(id)->state, JobState::Cancelled);
}

// --- PDF backend

TEST(PdfPrintBackend, WritesPagesOfTheRequestedSize)
{
    PdfPrintBackend backend;
    const QString folder = testing_support::makeFolder(QStringLiteral("pdf-backend"));
    // The last two values are the width and height of the PDF page: 1000 x 600 tenths in landscape
    // becomes a page 60 mm wide and 100 mm high.
    struct Case
    {
        int code, width, length, orientation, pages;
        double widthMm, heightMm;
    } cases[] = {
        {70, 0, 0, OrientationPortrait, 3, 105, 148},
        {0, 1000, 600, OrientationLandscape, 2, 60, 100}, // a label wider than high
    };
    int n = 0;
    for (const Case& c : cases) {
        DeviceSettings s;
        s.printerName = backend.defaultPrinter();
        s.paperSize = c.code;
        s.paperWidth = c.width;
        s.paperLength = c.length;
        s.orientation = c.orientation;
        // Each case has a file of its own, out1.pdf and out2.pdf, so a result left by one cannot
        // pass for the other's.
        const QString file = folder + QStringLiteral("/out%1.pdf").arg(++n);
        auto job = backend.startDoc(s, {QStringLiteral("Labels"), file});
        ASSERT_TRUE(job) << backend.lastError().message.toStdString();
        for (int page = 1; page <= c.pages; ++page) {
            QPainter* painter = job->startPage();
            ASSERT_TRUE(painter);
            drawMark(painter, job->metrics(), page);
            ASSERT_TRUE(job->endPage());
        }
        ASSERT_TRUE(job->endDoc());
        const PdfInfo info = pdfInfo(file);
        ASSERT_EQ(info.pages, c.pages) << file.toStdString();
        ASSERT_EQ(int(info.sizes.size()), c.pages);
        for (const QSizeF& size : info.sizes)
            expectSize(size, c.widthMm, c.heightMm);
    }
}

TEST(PdfPrintBackend, AbortedJobLeavesTheOldFile)
{
    PdfPrintBackend backend;
    const QString file =
        testing_support::makeFolder(QStringLiteral("pdf-abort")) + QStringLiteral("/out.pdf");
    // Content that the job below must leave as it is, although it is given the same file name.
    testing_support::writeFile(file, "previous");
    auto job = backend.startDoc(a4(backend.defaultPrinter()), {QStringLiteral("Labels"), file});
    ASSERT_TRUE(job);
    // The abort comes while a page is open, so abortDoc has to deal with that page too.
    ASSERT_TRUE(job->startPage());
    ASSERT_TRUE(job->abortDoc());
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("previous"));

    // This backend has nowhere to print but a file, so a document with an empty file name is
    // refused at the start.
    EXPECT_FALSE(backend.startDoc(a4(backend.defaultPrinter()), {QStringLiteral("Labels"), {}}));
    EXPECT_EQ(backend.lastError().code, PrintErrorCode::OutputFailed);
}

// A PDF that cannot be written whole leaves the file that was there.
TEST(PdfPrintBackend, FailedWriteLeavesTheOldFileAndFailsTheJob)
{
    const QString folder = testing_support::makeFolder(QStringLiteral("pdf-fail"));
    const QString file = folder + QStringLiteral("/out.pdf");
    // Each step of writing the file is made to fail in turn, and the outcome has to be the same
    // whichever it is.
    for (const char* step : {"write", "flush", "sync", "rename"}) {
        SCOPED_TRACE(step);
        testing_support::writeFile(file, "previous");
        PdfPrintBackend backend;
        // Must live until endDoc, which is where the failure shows: startDoc and the page before
        // it succeed although the failure is already set.
        const testing_support::FailingStep failing(step, 1);
        auto job = backend.startDoc(a4(backend.defaultPrinter()), {QStringLiteral("Labels"), file});
        ASSERT_TRUE(job);
        ASSERT_TRUE(job->startPage());
        ASSERT_TRUE(job->endPage());
        EXPECT_FALSE(job->endDoc());
        EXPECT_EQ(job->error().code, PrintErrorCode::OutputFailed);
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), QByteArray("previous"));
        // A half-written file left beside the old one would show up here; QDir::Hidden adds names
        // that begin with a dot.
        EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden),
                  QStringList{QStringLiteral("out.pdf")});
    }
}

// --- Splitting our PDFs into pages

namespace {

// Three pages as our PDF writer makes them: text in two fonts, a 1-bit image and a filled path,
// with a different text on each page.
QByteArray threePagePdf()
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setPageSize(QPageSize(QPageSize::A6));
    writer.setResolution(300);
    QImage bits(48, 48, QImage::Format_Mono);
    // In a 1-bit image setPixel takes an index into this colour table: 0 is white and 1 is black.
    bits.setColorCount(2);
    bits.setColor(0, qRgb(255, 255, 255));
    bits.setColor(1, qRgb(0, 0, 0));
    // Gives a chessboard of squares 8 pixels wide: at (8, 0) the sum is 1, which is black, and at
    // (8, 8) it is 2, which is white again.
    for (int y = 0; y < bits.height(); ++y)
        for (int x = 0; x < bits.width(); ++x)
            bits.setPixel(x, y, (x / 8 + y / 8) % 2);
    QPainter painter(&writer);
    for (int page = 1; page <= 3; ++page) {
        // The writer opens with its first page ready, so a new one is asked for only from the
        // second on.
        if (page > 1)
            writer.newPage();
        painter.setFont(QFont(QStringLiteral("DejaVu Sans"), 14));
        painter.drawText(QPoint(60, 120), QStringLiteral("Page %1 (sans)").arg(page));
        painter.setFont(QFont(QStringLiteral("DejaVu Serif"), 11));
        painter.drawText(QPoint(60, 260), QStringLiteral("Serif text %1").arg(page * 37));
        painter.drawImage(QRect(60, 320, 192, 192), bits);
        // The corner at the lower right is at 460, 520 and 580 on the three pages, so they differ
        // in a path as well as in their text.
        QPainterPath path;
        path.moveTo(400, 320);
        path.lineTo(400 + 60 * page, 520);
        path.lineTo(400, 520);
        path.closeSubpath();
        painter.fillPath(path, Qt::black);
    }
    // Ending the painter writes the rest of the PDF into the buffer; data taken before it would be
    // cut short.
    painter.end();
    return buffer.data();
}

} // namespace

TEST(PdfPages, EachPartIsOnePageThatLooksLikeTheOriginal)
{
    const QString folder = testing_support::makeFolder(QStringLiteral("pdf-pages"));
    const QByteArray pdf = threePagePdf();
    const QString original = folder + QStringLiteral("/original.pdf");
    testing_support::writeFile(original, pdf);
    QString error;
    // Each part is a complete PDF, and the parts are in page order: parts[0] holds page 1.
    const std::vector<QByteArray> parts = splitPdfPages(pdf, &error);
    ASSERT_EQ(parts.size(), 3u) << error.toStdString();
    const PdfInfo whole = pdfInfo(original);
    ASSERT_EQ(whole.pages, 3);
    QImage previous;
    for (int page = 1; page <= 3; ++page) {
        const QString file = folder + QStringLiteral("/part-%1.pdf").arg(page);
        testing_support::writeFile(file, parts[size_t(page - 1)]);
        const PdfInfo info = pdfInfo(file);
        ASSERT_EQ(info.pages, 1) << page;
        EXPECT_EQ(info.sizes.at(0), whole.sizes.at(size_t(page - 1)));
        // Page n of the original and page 1 of its part go through the same renderer with the same
        // settings, so the two images can be compared pixel by pixel.
        const QImage want = testing_support::pdfPageImage(
            original, page, 100, folder + QStringLiteral("/want-%1").arg(page));
        const QImage got = testing_support::pdfPageImage(
            file, 1, 100, folder + QStringLiteral("/got-%1").arg(page));
        ASSERT_FALSE(want.isNull());
        EXPECT_EQ(got, want) << "page " << page;
        // If two pages looked alike, a part holding the wrong page would go unnoticed. In the
        // first round previous is a null image, which no rendered page equals.
        EXPECT_NE(want, previous);
        previous = want;
    }
}

TEST(PdfPages, WhatCannotBeReadFailsWithAReason)
{
    const QByteArray pdf = threePagePdf();
    const QByteArray head = "%PDF-1.4\n";
    // A small file whose page tree is made to go wrong, object by object.
    const auto file = [&](const std::vector<QByteArray>& objects) {
        // Objects are numbered from 1 by their position, so the first one given must be the
        // catalog that /Root names and the second the page tree the catalog points to.
        QByteArray out = head;
        // The table has one entry more than there are objects, because entry 0 is the head of the
        // free list.
        QByteArray xref = "xref\n0 " + QByteArray::number(qsizetype(objects.size()) + 1) +
                          "\n0000000000 65535 f \n";
        for (size_t i = 0; i < objects.size(); ++i) {
            // The offset is taken before the object is added, so it points to the line with its
            // number. An entry has to be 20 bytes long: ten digits here and the ten bytes that
            // follow them.
            xref += QByteArray::number(out.size()).rightJustified(10, '0') + " 00000 n \n";
            out += QByteArray::number(qsizetype(i) + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
        }
        const qsizetype at = out.size();
        return out + xref + "trailer\n<< /Size " +
               QByteArray::number(qsizetype(objects.size()) + 1) + " /Root 1 0 R >>\nstartxref\n" +
               QByteArray::number(at) + "\n%%EOF\n";
    };
    const QByteArray catalog = "<< /Type /Catalog /Pages 2 0 R >>";
    const QByteArray pages = "<< /Type /Pages /Kids [3 0 R] /Count 1 >>";
    // A page that is valid but easy to misread. Its string names objects 7, 8 and 9, which do not
    // exist, among escaped and nested brackets, and its stream contains the word endobj. The
    // stream's length is an object of its own, and 12 is the length of "9 9 R endobj".
    const QByteArray good =
        file({catalog, pages,
              "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] "
              "/Contents 4 0 R /T (a \\) 9 0 R (8 0 R) \\( 7 0 R) /U <41 42> >>",
              "<< /Length 5 0 R >>\nstream\n9 9 R endobj\nendstream", "12"});
    QString why;
    const std::vector<QByteArray> goodParts = splitPdfPages(good, &why);
    ASSERT_EQ(goodParts.size(), 1u) << why.toStdString();
    // References in strings and streams are not references.
    EXPECT_TRUE(goodParts[0].contains("(a \\) 9 0 R (8 0 R) \\( 7 0 R)"))
        << goodParts[0].toStdString();
    EXPECT_TRUE(goodParts[0].contains("stream\n9 9 R endobj\nendstream"));
    EXPECT_TRUE(goodParts[0].contains("/Parent 2 0 R /MediaBox"));
    // Swapping two letters keeps the length, so the offsets still hold and the table's keyword is
    // the only thing wrong.
    QByteArray badXref = pdf;
    badXref.replace("\nxref\n", "\nxerf\n");
    QByteArray offByOne = pdf;
    // Adding 10 steps over "startxref\n" to the first digit of the offset, which is then
    // overwritten.
    offByOne.replace(offByOne.lastIndexOf("startxref\n") + 10, 1, "9");
    // In the kids cycle the page tree lists itself, and in the unclosed string the only closing
    // bracket is escaped. Reading has to come to an end with an error there, not go round for ever
    // or run past the data.
    const struct
    {
        const char* name;
        QByteArray pdf;
    } cases[] = {
        {"empty", {}},
        {"truncated", pdf.left(pdf.size() / 2)},
        {"truncated stream", pdf.left(pdf.indexOf("stream\n") + 20)},
        {"bad xref", badXref},
        {"xref offset wrong", offByOne},
        {"missing object",
         file({catalog, pages, "<< /Type /Page /Parent 2 0 R /Contents 9 0 R >>"})},
        {"page refers to the tree",
         file({catalog, pages, "<< /Type /Page /Parent 2 0 R /Resources 4 0 R >>",
               "<< /Back 2 0 R >>"})},
        {"kids cycle", file({catalog, "<< /Type /Pages /Kids [2 0 R] /Count 1 >>"})},
        {"length refers to its stream",
         file({catalog, pages, "<< /Type /Page /Parent 2 0 R /Contents 4 0 R >>",
               "<< /Length 4 0 R >>\nstream\nxx\nendstream"})},
        {"length too long", file({catalog, pages, "<< /Type /Page /Contents 4 0 R >>",
                                  "<< /Length 900 >>\nstream\nxx\nendstream"})},
        {"unclosed string", file({catalog, pages, "<< /Type /Page /Parent 2 0 R /T (a\\) >>"})},
        {"no pages", file({catalog, "<< /Type /Pages /Kids [] /Count 0 >>"})},
    };
    for (const auto& c : cases) {
        // Preset so that a failure which leaves the text untouched is told apart from one that
        // gives a reason.
        QString error = QStringLiteral("unset");
        EXPECT_TRUE(splitPdfPages(c.pdf, &error).empty()) << c.name;
        EXPECT_NE(error, QStringLiteral("unset")) << c.name;
        EXPECT_FALSE(error.isEmpty()) << c.name;
    }
}

// --- CUPS backend against a private scheduler of each test's own (scripts/cups-test-server)

class CupsPrintBackendTest : public ::testing::Test
{
protected:
    // A skip or a failed ASSERT in here keeps the body of the test from running.
    void SetUp() override
    {
        // Both variables have to be set; when either is empty the test is skipped and does not
        // count as failed.
        if (qEnvironmentVariableIsEmpty("CUPS_SERVER") ||
            qEnvironmentVariableIsEmpty("TAVELLE_CUPS_CAPTURE"))
            GTEST_SKIP() << "no test scheduler (scripts/cups-test-server start)";
        // A scheduler of the test's own: the tests stop its queue, add queues, list them and
        // count on it numbering their jobs in turn, while other tests print on the shared one.
        cups = std::make_unique<testing_support::PrivateCupsScheduler>();
        ASSERT_TRUE(cups->running()) << cups->skipReason();
        // Points this process at the private scheduler, so it has to come before the test's first
        // call on backend.
        cups->exportToProcess();
        printer = cups->value("TAVELLE_CUPS_PRINTER");
        capture = cups->capture().path();
    }

    // Polls the job until it reaches `wanted` or a final state, for at most 30 s.
    JobState waitForJob(int jobId, JobState wanted)
    {
        QDeadlineTimer deadline(30000);
        JobState state = JobState::Unknown;
        while (!deadline.hasExpired()) {
            state = backend.jobStatus(printer, jobId).state;
            // A final state other than the wanted one ends the wait too, so a job that failed
            // shows at once and not after the full 30 s.
            if (state == wanted || state == JobState::Completed || state == JobState::Aborted ||
                state == JobState::Cancelled)
                break;
            QThread::msleep(100);
        }
        // When the time runs out this is the last state seen, and the caller's comparison fails on
        // it.
        return state;
    }

    // Sends a document of one page; the id of its job, 0 when it failed.
    int sendOnePage()
    {
        auto job = backend.startDoc(a4(printer), {QStringLiteral("One page"), {}});
        // endPage is not called here: endDoc closes the open page itself.
        if (!job || !job->startPage() || !job->endDoc())
            return 0;
        return job->jobId();
    }

    // A job a page each, started right after a job of one page whose id is kept in
    // `sentBefore`: the scheduler numbers jobs in turn.
    std::unique_ptr<PrintJob> startJobAPage(const QString& title)
    {
        // Gives the tests a known job id to count from, even when the job started next gets none
        // of its pages accepted.
        sentBefore = sendOnePage();
        DocInfo doc{title, {}};
        doc.jobPerPage = true;
        // If the first job failed the result is null, which the caller's ASSERT_TRUE(job) catches.
        return sentBefore > 0 ? backend.startDoc(a4(printer), doc) : nullptr;
    }

    // Members are destroyed in reverse order, so backend goes before the scheduler it talks to.
    std::unique_ptr<testing_support::PrivateCupsScheduler> cups;
    CupsPrintBackend backend;
    QString printer;
    QString capture;
    int sentBefore = 0;
};

TEST_F(CupsPrintBackendTest, ListsTheQueueWithItsPapersBinsAndMetrics)
{
    const std::vector<PrinterInfo> printers = backend.printers();
    auto it = std::find_if(printers.begin(), printers.end(),
                           [&](const PrinterInfo& p) { return p.name == printer; });
    ASSERT_NE(it, printers.end());
    EXPECT_TRUE(it->isDefault);
    EXPECT_TRUE(it->port.startsWith(QStringLiteral("tavelle-capture:"))) << it->port.toStdString();
    EXPECT_EQ(backend.defaultPrinter(), printer);

    const auto settings = backend.defaultSettings(printer);
    ASSERT_TRUE(settings);
    // The default paper is described in full: its code together with its size in tenths of a
    // millimetre.
    EXPECT_EQ(settings->paperSize, 9);
    EXPECT_EQ(settings->paperWidth, 2100);
    EXPECT_EQ(settings->paperLength, 2970);
    EXPECT_TRUE(settings->fields & FieldCopies);
    EXPECT_TRUE(settings->fields & FieldDefaultSource);

    std::vector<int> codes;
    for (const PaperForm& f : backend.forms(printer))
        codes.push_back(f.code);
    // The order counts as well: A4, then Letter, then A6.
    EXPECT_EQ(codes, (std::vector<int>{9, 1, 70}));

    const std::vector<PaperBin> bins = backend.bins(printer);
    // The codes have a gap: there is no bin 3, which the check of mergeSettings below makes use
    // of.
    ASSERT_EQ(bins.size(), 3u);
    EXPECT_EQ(bins[0], (PaperBin{1, QStringLiteral("Top"), QStringLiteral("top")}));
    EXPECT_EQ(bins[1], (PaperBin{2, QStringLiteral("Bottom"), QStringLiteral("bottom")}));
    EXPECT_EQ(bins[2], (PaperBin{4, QStringLiteral("Manual Feed"), QStringLiteral("manual")}));

    // The driver's margins: 5 mm left and right, 4 mm top, 6 mm bottom.
    DeviceSettings s = *settings;
    const auto portrait = backend.deviceMetrics(s);
    ASSERT_TRUE(portrait);
    EXPECT_EQ(portrait->dpiX, 300);
    EXPECT_EQ(portrait->dpiY, 300);
    EXPECT_EQ(portrait->printableArea, Rect(50, 40, 2050, 2910));
    s.orientation = OrientationLandscape;
    const auto landscape = backend.deviceMetrics(s);
    ASSERT_TRUE(landscape);
    EXPECT_EQ(landscape->pageWidth, 2970);
    // The turned page has the bottom margin of 60 at its left and the top margin of 40 at its
    // right, 2970 - 40 = 2930.
    EXPECT_EQ(landscape->printableArea, Rect(60, 50, 2930, 2050));

    // Three values that cannot be used: no copies, a bin the queue does not have and an
    // orientation that does not exist. mergeSettings still succeeds and puts usable values in
    // their place in s.
    s.copies = 0;
    s.defaultSource = 3;
    s.orientation = 7;
    ASSERT_TRUE(backend.mergeSettings(s));
    EXPECT_EQ(s.copies, 1);
    EXPECT_EQ(s.defaultSource, 0);
    EXPECT_EQ(s.orientation, OrientationPortrait);
}

// The minimum margins of `paper` on a QPrinter of `info` set to it, in portrait.
QMargins qtMargins(const QPrinterInfo& info, const PaperForm& paper)
{
    // Stays invalid unless one of the queue's papers has the same key; the paper is then made from
    // its measurements.
    QPageSize size;
    for (const QPageSize& ps : info.supportedPageSizes())
        if (!paper.key.isEmpty() && ps.key() == paper.key)
            size = ps;
    // Tenths are divided by 10 for Qt's millimetres. The fuzzy match takes a size close to a
    // standard one as that standard size, such as 2098 x 2970 as A4.
    if (!size.isValid())
        size = QPageSize(QSizeF(paper.width / 10.0, paper.length / 10.0), QPageSize::Millimeter,
                         paper.name, QPageSize::FuzzyMatch);
    QPrinter qt(info, QPrinter::HighResolution);
    qt.setPageOrientation(QPageLayout::Portrait);
    // A size that QPrinter turns down counts as having margins of zero.
    if (!qt.setPageSize(size))
        return {};
    QPageLayout layout = qt.pageLayout();
    // The units are set before the margins are read, because the layout answers in its own units.
    // Multiplying by 10 then gives tenths: 5.0 mm becomes 50.
    layout.setUnits(QPageLayout::Millimeter);
    const QMarginsF m = layout.minimumMargins();
    return QMargins(qRound(m.left() * 10), qRound(m.top() * 10), qRound(m.right() * 10),
                    qRound(m.bottom() * 10));
}

// The printable area of every paper is the one a QPrinter on the queue reports: the queue's
// papers, a size that is one of them under another name, sizes near a standard one and sizes the
// driver does not know.
TEST_F(CupsPrintBackendTest, PrintableAreasAreThoseQtReports)
{
    const QPrinterInfo info = QPrinterInfo::printerInfo(printer);
    ASSERT_FALSE(info.isNull());
    struct Case
    {
        int code;
        int width;
        int length;
    };
    // Three papers by code come first, then sizes without a code, among them Letter, a page 0.2 mm
    // narrower than A4, and A5, down to a label of 50 x 30 mm.
    const Case cases[] = {
        {9, 0, 0},       {1, 0, 0},       {70, 0, 0},      {0, 2159, 2794}, {0, 2098, 2970},
        {0, 1480, 2100}, {0, 1000, 1500}, {0, 2970, 4200}, {0, 500, 300},
    };
    for (const Case& c : cases) {
        DeviceSettings s;
        s.printerName = printer;
        s.paperSize = c.code;
        s.paperWidth = c.width;
        s.paperLength = c.length;
        SCOPED_TRACE(testing::Message() << c.code << " " << c.width << "x" << c.length);
        const auto metrics = backend.deviceMetrics(s);
        ASSERT_TRUE(metrics);

        // The same paper handed to a QPrinter of the queue.
        const auto paper = resolvePaper(s, backend.forms(printer), std::nullopt);
        ASSERT_TRUE(paper);
        // The right and bottom edges are turned back into margins by taking them from the page
        // size: for A4 in portrait 2100 - 2050 gives 50.
        const Rect area = metrics->printableArea;
        EXPECT_EQ(QMargins(area.left, area.top, metrics->pageWidth - area.right,
                           metrics->pageHeight - area.bottom),
                  qtMargins(info, *paper));
    }
}

// A label printer's driver: papers under standard, rotated, look-alike and own names, with
// margins of their own; custom sizes within limits, other margins for them; resolutions in both
// forms; a default that is not the first paper.
constexpr char kLabelDriver[] = R"ppd(*PPD-Adobe: "4.3"
*FormatVersion: "4.3"
*FileVersion: "1.0"
*LanguageVersion: English
*LanguageEncoding: ISOLatin1
*PCFileName: "TAVLABEL.PPD"
*Manufacturer: "Tavelle"
*Product: "(Tavelle Label)"
*ModelName: "Tavelle Label"
*ShortNickName: "Tavelle Label"
*NickName: "Tavelle Label"
*PSVersion: "(3010.000) 0"
*LanguageLevel: "3"
*ColorDevice: False
*DefaultColorSpace: Gray
*FileSystem: False
*Throughput: "1"
*LandscapeOrientation: Plus90
*TTRasterizer: Type42
*cupsVersion: 2.4
*cupsFilter2: "application/pdf application/pdf 0 -"
*HWMargins: 8 6 4 2
*VariablePaperSize: True
*MaxMediaWidth: "600"
*MaxMediaHeight: "2000"
*CustomPageSize True: "pop pop pop <</PageSize[5 -2 roll]/ImagingBBox null>>setpagedevice"
*ParamCustomPageSize Width: 1 points 72.5 600
*ParamCustomPageSize Height: 2 points 36.9 2000
*ParamCustomPageSize WidthOffset: 3 points 0 0
*ParamCustomPageSize HeightOffset: 4 points 0 0
*ParamCustomPageSize Orientation: 5 int 0 0
*OpenUI *PageSize/Media Size: PickOne
*OrderDependency: 10 AnySetup *PageSize
*DefaultPageSize: w288h432
*PageSize Letter/US Letter: "<</PageSize[612 792]>>setpagedevice"
*PageSize w288h432/4 x 6 in: "<</PageSize[288 432]>>setpagedevice"
*PageSize w283h142/100 x 50 mm: "<</PageSize[283.46 141.73]>>setpagedevice"
*PageSize A4Small/A4 (small): "<</PageSize[595 842]>>setpagedevice"
*PageSize A5Rotated/A5 sideways: "<</PageSize[595 420]>>setpagedevice"
*PageSize A5/A5: "<</PageSize[420 595]>>setpagedevice"
*PageSize Env10: "<</PageSize[297 684]>>setpagedevice"
*PageSize Near6/Almost A6: "<</PageSize[296 418]>>setpagedevice"
*PageSize Label57/57 x 32 mm: "<</PageSize[161.57 90.71]>>setpagedevice"
*CloseUI: *PageSize
*OpenUI *PageRegion/Media Size: PickOne
*OrderDependency: 10 AnySetup *PageRegion
*DefaultPageRegion: w288h432
*PageRegion Letter/US Letter: "<</PageSize[612 792]>>setpagedevice"
*PageRegion w288h432/4 x 6 in: "<</PageSize[288 432]>>setpagedevice"
*PageRegion w283h142/100 x 50 mm: "<</PageSize[283.46 141.73]>>setpagedevice"
*PageRegion A4Small/A4 (small): "<</PageSize[595 842]>>setpagedevice"
*PageRegion A5Rotated/A5 sideways: "<</PageSize[595 420]>>setpagedevice"
*PageRegion A5/A5: "<</PageSize[420 595]>>setpagedevice"
*PageRegion Env10: "<</PageSize[297 684]>>setpagedevice"
*PageRegion Near6/Almost A6: "<</PageSize[296 418]>>setpagedevice"
*PageRegion Label57/57 x 32 mm: "<</PageSize[161.57 90.71]>>setpagedevice"
*CloseUI: *PageRegion
*DefaultImageableArea: w288h432
*ImageableArea Letter/US Letter: "18 36 594 756"
*ImageableArea w288h432/4 x 6 in: "0 0 288 432"
*ImageableArea w283h142/100 x 50 mm: "5.67 2.83 277.8 138.9"
*ImageableArea A4Small/A4 (small): "28.35 28.35 566.65 813.65"
*ImageableArea A5Rotated/A5 sideways: "10 20 585 410"
*ImageableArea A5/A5: "7 9 413 588"
*ImageableArea Env10: "12 12 285 672"
*ImageableArea Near6/Almost A6: "3 4 290 410"
*ImageableArea Label57/57 x 32 mm: "1.5 2.5 160 88"
*DefaultPaperDimension: w288h432
*PaperDimension Letter/US Letter: "612 792"
*PaperDimension w288h432/4 x 6 in: "288 432"
*PaperDimension w283h142/100 x 50 mm: "283.46 141.73"
*PaperDimension A4Small/A4 (small): "595 842"
*PaperDimension A5Rotated/A5 sideways: "595 420"
*PaperDimension A5/A5: "420 595"
*PaperDimension Env10: "297 684"
*PaperDimension Near6/Almost A6: "296 418"
*PaperDimension Label57/57 x 32 mm: "161.57 90.71"
*OpenUI *Resolution/Resolution: PickOne
*OrderDependency: 20 AnySetup *Resolution
*DefaultResolution: 300x600dpi
*Resolution 203dpi/203 dpi: "<</HWResolution[203 203]>>setpagedevice"
*Resolution 300x600dpi/300 x 600 dpi: "<</HWResolution[300 600]>>setpagedevice"
*Resolution 406dpi/406 dpi: "<</HWResolution[406 406]>>setpagedevice"
*CloseUI: *Resolution
*DefaultFont: Courier
*Font Courier: Standard "(002.004S)" Standard ROM
)ppd";

// Every queue of the scheduler (one with a label printer's driver, one with none), under its own
// name, another case and instances, with default papers the user's lpoptions set: the papers, the
// default paper, the custom sizes taken, the resolution and the margins of every paper are those
// Qt's print support reports.
TEST_F(CupsPrintBackendTest, PapersAndMarginsOfEveryQueueAreThoseQtReports)
{
    const QString folder = testing_support::makeFolder(QStringLiteral("driver_ppd"));
    {
        // The inner block closes the file, so the whole driver is on disk when lpadmin reads it.
        QFile f(folder + QStringLiteral("/label.ppd"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(kLabelDriver);
    }
    // True only when lpadmin could be run, ended within 30 s and returned 0.
    const auto lpadmin = [](const QStringList& args) {
        QProcess p;
        p.start(QStringLiteral("lpadmin"), args);
        return p.waitForFinished(30000) && p.exitCode() == 0;
    };
    const QString device = QStringLiteral("tavelle-capture:") + capture;
    const QString label = QStringLiteral("tavelle-label");
    const QString raw = QStringLiteral("tavelle-raw");
    // Cleans up in its destructor, so the queues and the lpoptions file are removed even when a
    // failed ASSERT leaves the test early.
    struct RemoveQueues
    {
        std::function<void()> run;
        ~RemoveQueues() { run(); }
    } removeQueues{[&] {
        lpadmin({QStringLiteral("-x"), label});
        lpadmin({QStringLiteral("-x"), raw});
        QFile::remove(QDir::home().filePath(QStringLiteral(".cups/lpoptions")));
    }};
    // The label queue gets its driver with -P; the raw queue below is made without one.
    ASSERT_TRUE(lpadmin({QStringLiteral("-p"), label, QStringLiteral("-E"), QStringLiteral("-v"),
                         device, QStringLiteral("-P"), folder + QStringLiteral("/label.ppd")}));
    ASSERT_TRUE(
        lpadmin({QStringLiteral("-p"), raw, QStringLiteral("-E"), QStringLiteral("-v"), device}));

    // The library takes HOME once, when it starts: the file goes to the run's own.
    ASSERT_TRUE(QDir::home().mkpath(QStringLiteral(".cups")));
    {
        QFile options(QDir::home().filePath(QStringLiteral(".cups/lpoptions")));
        ASSERT_TRUE(options.open(QIODevice::WriteOnly));
        // Sets A5 for an instance of the label queue and Letter for the capture queue, one through
        // media and the other through PageSize. The capture queue is named in capitals, so case is
        // put to the test here too.
        options.write("Dest tavelle-label/proof media=A5 copies=2\n"
                      "Dest TAVELLE-CAPTURE PageSize=Letter\n");
    }

    CupsPrintBackend fresh; // one that has not met the new queues
    QStringList names;
    for (const PrinterInfo& p : fresh.printers())
        names.push_back(p.name);
    // The loop below runs over these names, so a queue missing from the list would go unchecked
    // without this. The instance that lpoptions defines has to be listed as well.
    ASSERT_TRUE(names.contains(label) && names.contains(raw) && names.contains(printer) &&
                names.contains(label + QStringLiteral("/proof")));
    // Two names the list does not hold in this form: the label queue in capitals, and an instance
    // of the capture queue that lpoptions does not define. Both must still lead to their queue.
    names << label.toUpper() << printer + QStringLiteral("/proof");
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        const QPrinterInfo info = QPrinterInfo::printerInfo(name);
        ASSERT_FALSE(info.isNull());
        const auto described = fresh.printerInfo(name);
        ASSERT_TRUE(described);
        EXPECT_EQ(described->description, info.description());
        EXPECT_EQ(described->location, info.location());
        EXPECT_EQ(described->driver, info.makeAndModel());

        std::vector<PaperForm> expected;
        for (const QPageSize& ps : info.supportedPageSizes()) {
            const QSizeF mm = ps.size(QPageSize::Millimeter) * 10;
            // Qt answers PaperUser for a size with no Windows code, where the backend is expected
            // to give 0.
            expected.push_back({ps.name(), ps.key(),
                                ps.windowsId() == PaperUser ? 0 : ps.windowsId(),
                                qRound(mm.width()), qRound(mm.height())});
        }
        const std::vector<PaperForm> forms = fresh.forms(name);
        EXPECT_EQ(forms, expected);

        const auto settings = fresh.defaultSettings(name);
        ASSERT_TRUE(settings);
        // Settled in three steps, each overriding the one before: A4 for a queue without papers,
        // the first paper of a queue that has some, and the paper Qt names as the default if it is
        // among them.
        PaperForm def{QStringLiteral("A4"), {}, 9, 2100, 2970};
        if (!expected.empty())
            def = expected.front();
        for (const PaperForm& f : expected)
            if (info.defaultPageSize().isValid() && f.key == info.defaultPageSize().key())
                def = f;
        // The key is taken from def itself, so the comparison really covers the name, the code,
        // the width and the length.
        EXPECT_EQ((PaperForm{settings->formName, def.key, settings->paperSize, settings->paperWidth,
                             settings->paperLength}),
                  def);

        // Custom sizes, in tenths of a millimetre, around the driver's limits.
        const QSizeF least = info.minimumPhysicalPageSize().size(QPageSize::Millimeter) * 10;
        const QSizeF most = info.maximumPhysicalPageSize().size(QPageSize::Millimeter) * 10;
        // The label driver's limits of 72.5 x 36.9 and 600 x 2000 points are about 256 x 130 and
        // 2117 x 7056 tenths. So 250 x 100 is too small, 260 x 131 and 2117 x 7056 just fit, 2200
        // x 500 is too wide, and 500 x 2200 fits because the length has far more room.
        for (const QSize& size : {QSize(1000, 500), QSize(250, 100), QSize(260, 131),
                                  QSize(2117, 7056), QSize(2200, 500), QSize(500, 2200)}) {
            // One tenth of slack makes up for limits that are not whole tenths, such as 2116.7 for
            // 600 points. An empty limit means that there is none.
            const auto fits = [&](int w, int l) {
                return (least.isEmpty() || (w + 1 >= least.width() && l + 1 >= least.height())) &&
                       (most.isEmpty() || (w <= most.width() + 1 && l <= most.height() + 1));
            };
            // A raw queue passes the document through as it is: any size is its own page.
            const bool rawQueue = name.compare(raw, Qt::CaseInsensitive) == 0;
            EXPECT_EQ(fresh.takesCustomSize(name, size.width(), size.height()),
                      rawQueue ||
                          (info.supportsCustomPageSizes() && fits(size.width(), size.height())))
                << size.width() << "x" << size.height();
        }

        // The scheduler's default resolution, else the driver's finest, else 600 dpi.
        int dpi = 0;
        const QList<int> resolutions = info.supportedResolutions();
        if (!resolutions.isEmpty())
            dpi = *std::max_element(resolutions.begin(), resolutions.end());
        // The part after the slash is cut off, because cupsGetNamedDest takes an instance as an
        // argument of its own: "tavelle-label/proof" is asked for as "tavelle-label".
        if (cups_dest_t* dest = cupsGetNamedDest(
                CUPS_HTTP_DEFAULT, name.section(QLatin1Char('/'), 0, 0).toUtf8(), nullptr)) {
            if (cups_dinfo_t* dinfo = cupsCopyDestInfo(CUPS_HTTP_DEFAULT, dest)) {
                if (ipp_attribute_t* r =
                        cupsFindDestDefault(CUPS_HTTP_DEFAULT, dest, dinfo, "printer-resolution")) {
                    int y = 0;
                    ipp_res_t units = IPP_RES_PER_INCH;
                    // The return value is the horizontal resolution and y receives the vertical
                    // one. A default of 300 x 600 dpi therefore gives 300, which is what dpiX is
                    // compared with.
                    dpi = ippGetResolution(r, 0, &y, &units);
                }
                // The destination and its details belong to the caller, so both are freed, also
                // when no default resolution was found.
                cupsFreeDestInfo(dinfo);
            }
            cupsFreeDests(1, dest);
        }
        const auto metrics = fresh.deviceMetrics(*settings);
        ASSERT_TRUE(metrics);
        EXPECT_EQ(metrics->dpiX, dpi > 0 ? dpi : 600);

        // The queue's own papers are followed by others a document may ask for: free sizes, A5 by
        // its code, 2097 x 2972 which is close to A4, and last a paper known by its name alone,
        // with code and size 0.
        std::vector<PaperForm> papers = expected;
        papers.push_back({QStringLiteral("Custom"), {}, 0, 1000, 500});
        papers.push_back({QStringLiteral("A5"), {}, 11, 1480, 2100});
        papers.push_back({QStringLiteral("Custom"), {}, 0, 2097, 2972});
        papers.push_back({QStringLiteral("Custom"), {}, 0, 777, 555});
        papers.push_back({QStringLiteral("A5"), {}, 0, 0, 0}); // by name
        for (const PaperForm& paper : papers) {
            SCOPED_TRACE(paper.name.toStdString());
            DeviceSettings s;
            s.printerName = name;
            s.paperSize = paper.code;
            s.paperWidth = paper.width;
            s.paperLength = paper.length;
            s.formName = paper.name;
            const auto m = fresh.deviceMetrics(s);
            ASSERT_TRUE(m);
            // The test resolves the paper itself, from the same forms and default, so that the
            // QPrinter is set to the paper the backend should have chosen.
            const auto resolved = resolvePaper(s, forms, def);
            ASSERT_TRUE(resolved);
            const Rect area = m->printableArea;
            EXPECT_EQ(QMargins(area.left, area.top, m->pageWidth - area.right,
                               m->pageHeight - area.bottom),
                      qtMargins(info, *resolved));
        }
    }
}

TEST_F(CupsPrintBackendTest, SubmitsAJobThatCompletes)
{
    DeviceSettings s = *backend.defaultSettings(printer);
    s.paperSize = 70; // A6
    // Bin 2 is the queue's Bottom; it has to arrive under its keyword, which is checked at the
    // end.
    s.defaultSource = 2;
    s.copies = 2;
    auto job = backend.startDoc(s, {QStringLiteral("Three labels"), {}});
    ASSERT_TRUE(job) << backend.lastError().message.toStdString();
    const int id = job->jobId();
    // The scheduler's job exists from startDoc on, before there is a document, so it already has
    // an id and a status.
    ASSERT_GT(id, 0);
    EXPECT_EQ(backend.jobStatus(printer, id).state, JobState::Spooling);
    for (int page = 1; page <= 3; ++page) {
        QPainter* painter = job->startPage();
        ASSERT_TRUE(painter);
        drawMark(painter, job->metrics(), page);
        ASSERT_TRUE(job->endPage());
    }
    ASSERT_TRUE(job->endDoc()) << job->error().message.toStdString();
    // The document went into the job made at the start; a second job would have another id.
    EXPECT_EQ(job->jobId(), id);
    EXPECT_EQ(waitForJob(id, JobState::Completed), JobState::Completed);

    // Each job that arrives leaves a PDF and a text with its options in the capture folder, both
    // named after its id.
    const QString pdf = capture + QStringLiteral("/job-%1.pdf").arg(id);
    ASSERT_TRUE(QFileInfo::exists(pdf)) << pdf.toStdString();
    const PdfInfo info = pdfInfo(pdf);
    // Three pages, not six: the two copies travel as an option and are not repeated in the PDF.
    ASSERT_EQ(info.pages, 3);
    for (const QSizeF& size : info.sizes)
        expectSize(size, 105, 148);

    QFile args(capture + QStringLiteral("/job-%1.txt").arg(id));
    ASSERT_TRUE(args.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(args.readAll());
    EXPECT_TRUE(text.contains(QStringLiteral("title=Three labels"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("copies=2"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("media=A6"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("media-source=bottom"))) << text.toStdString();
}

// A title of any length prints: the job name is cut to 255 bytes on a character boundary.
TEST_F(CupsPrintBackendTest, ALongTitleIsCutOnACharacterBoundary)
{
    // "é" is two bytes in UTF-8: 255 bytes end inside one.
    const QString title = QStringLiteral("x") + QString(40000, QChar(0xE9));
    // In UTF-8 the title is 1 + 40000 x 2 = 80001 bytes long, and startDoc has to accept it as it
    // is.
    auto job = backend.startDoc(a4(printer), {title, {}});
    ASSERT_TRUE(job) << backend.lastError().message.toStdString();
    drawMark(job->startPage(), job->metrics(), 1);
    ASSERT_TRUE(job->endPage());
    ASSERT_TRUE(job->endDoc()) << job->error().message.toStdString();
    EXPECT_EQ(waitForJob(job->jobId(), JobState::Completed), JobState::Completed);
    QFile args(capture + QStringLiteral("/job-%1.txt").arg(job->jobId()));
    ASSERT_TRUE(args.open(QIODevice::ReadOnly));
    const QByteArray text = args.readAll();
    // 6 is the length of "title="; the name runs from there to the end of the line.
    const qsizetype start = text.indexOf("title=") + 6;
    const QByteArray name = text.mid(start, text.indexOf('\n', start) - start);
    // One byte for the x and 127 times two bytes make 255.
    EXPECT_EQ(name, (QStringLiteral("x") + QString(127, QChar(0xE9))).toUtf8());
}

TEST_F(CupsPrintBackendTest, AbortedJobIsCancelledAndNothingArrives)
{
    auto job = backend.startDoc(a4(printer), {QStringLiteral("Cancelled"), {}});
    ASSERT_TRUE(job);
    ASSERT_TRUE(job->startPage());
    EXPECT_TRUE(job->abortDoc());
    // The job has to reach its final state first, or the check for a captured file below might
    // come too early.
    EXPECT_EQ(waitForJob(job->jobId(), JobState::Cancelled), JobState::Cancelled);
    EXPECT_FALSE(QFileInfo::exists(capture + QStringLiteral("/job-%1.pdf").arg(job->jobId())));
}

TEST_F(CupsPrintBackendTest, PagesOfAJobTheSchedulerDroppedGoToANewJob)
{
    auto job = backend.startDoc(a4(printer), {QStringLiteral("Long data entry"), {}});
    ASSERT_TRUE(job);
    // Kept because job->jobId() changes once the pages go into a new job.
    const int first = job->jobId();
    drawMark(job->startPage(), job->metrics(), 1);
    ASSERT_TRUE(job->endPage());
    // What the scheduler does to a job whose document does not come in time.
    ASSERT_EQ(QProcess::execute(QStringLiteral("cancel"), {QString::number(first)}), 0);
    // endDoc has to meet a job that is already cancelled, so the test waits until the scheduler
    // says so.
    ASSERT_EQ(waitForJob(first, JobState::Cancelled), JobState::Cancelled);

    // The page drawn before the cancelling is not lost with the old job: endDoc sends it under a
    // new id.
    ASSERT_TRUE(job->endDoc()) << job->error().message.toStdString();
    EXPECT_NE(job->jobId(), first);
    EXPECT_EQ(waitForJob(job->jobId(), JobState::Completed), JobState::Completed);
    EXPECT_EQ(pdfInfo(capture + QStringLiteral("/job-%1.pdf").arg(job->jobId())).pages, 1);
}

TEST_F(CupsPrintBackendTest, PrintToFileDrawsFromThePrintableCorner)
{
    const QString file =
        testing_support::makeFolder(QStringLiteral("cups-file")) + QStringLiteral("/out.pdf");
    auto job = backend.startDoc(a4(printer), {QStringLiteral("To file"), file});
    ASSERT_TRUE(job) << backend.lastError().message.toStdString();
    drawMark(job->startPage(), job->metrics(), 1);
    ASSERT_TRUE(job->endDoc());

    const PdfInfo info = pdfInfo(file);
    ASSERT_EQ(info.pages, 1);
    expectSize(info.sizes[0], 210, 297);
    const QImage page = renderFirstPage(file);
    ASSERT_FALSE(page.isNull());
    const QPoint ink = firstInk(page);
    // A pixel is 0.1 mm and the mark begins at the origin, so its first ink has to lie at the
    // driver's left and top margins, 5 mm and 4 mm, give or take 0.2 mm.
    EXPECT_NEAR(ink.x(), 50, 2);
    EXPECT_NEAR(ink.y(), 40, 2);
}

// The printers and the default are the library's list of destinations, however the user's
// lpoptions file and LPDEST or PRINTER set them.
TEST_F(CupsPrintBackendTest, PrintersAndDefaultAreTheLibrarysList)
{
    // A null lpoptions means that there is no file and a null variable that it is unset. An empty
    // defaultPrinter means that no printer is expected to be the default.
    struct Case
    {
        const char* lpoptions;
        const char* lpdest;
        const char* printer;
        const char* defaultPrinter;
    };
    // A default that names nothing on the list leaves no default at all, with no return to the
    // queue: gone-printer and no-such-printer both expect an empty name. PRINTER set to "lp" is
    // passed over, so that case still expects the queue.
    const Case cases[] = {
        {nullptr, nullptr, nullptr, "tavelle-capture"},
        {"Dest tavelle-capture/proof copies=2\nDefault tavelle-capture/labels\n", nullptr, nullptr,
         "tavelle-capture/labels"},
        {"# old\nDefault tavelle-capture/proof\nDefault gone-printer\n", nullptr, nullptr, ""},
        {"Default tavelle-capture/labels\n", "tavelle-capture/labels", nullptr, ""},
        {"Default tavelle-capture/labels\n", "no-such-printer", nullptr, ""},
        {nullptr, nullptr, "lp", "tavelle-capture"},
        {"Dest tavelle-capture/labels\n", nullptr, "TAVELLE-CAPTURE", ""},
    };
    // The library takes HOME once, when it starts: the file goes to the run's own.
    const QString options = QDir::home().filePath(QStringLiteral(".cups/lpoptions"));
    ASSERT_TRUE(QDir::home().mkpath(QStringLiteral(".cups")));
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.lpoptions ? c.lpoptions : "-")
                                        << " LPDEST=" << (c.lpdest ? c.lpdest : "-")
                                        << " PRINTER=" << (c.printer ? c.printer : "-"));
        // Each case begins without the file, so lines from the case before cannot count.
        QFile::remove(options);
        if (c.lpoptions) {
            // The file is closed at the end of this block, so its lines are on disk before the
            // library reads them.
            QFile file(options);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(c.lpoptions);
        }
        const auto setOrUnset = [](const char* name, const char* value) {
            if (value)
                qputenv(name, value);
            else
                qunsetenv(name);
        };
        setOrUnset("LPDEST", c.lpdest);
        setOrUnset("PRINTER", c.printer);

        // Asked of the CUPS library directly and kept in its order, so the backend's list is
        // compared by order as well as by content.
        std::vector<std::pair<QString, bool>> expected;
        cups_dest_t* dests = nullptr;
        const int n = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
        for (int i = 0; i < n; ++i) {
            QString name = QString::fromUtf8(dests[i].name);
            // An instance is written as name/instance, the form the backend uses in its own list.
            if (dests[i].instance)
                name += QLatin1Char('/') + QString::fromUtf8(dests[i].instance);
            expected.emplace_back(name, dests[i].is_default != 0);
        }
        // The names have been copied into QStrings by now, so the array can go before the
        // comparison.
        cupsFreeDests(n, dests);

        // A new backend for each case, so that no answer can come from what an earlier one had
        // read.
        CupsPrintBackend fresh;
        std::vector<std::pair<QString, bool>> listed;
        for (const PrinterInfo& p : fresh.printers())
            listed.emplace_back(p.name, p.isDefault);
        EXPECT_EQ(listed, expected);
        QString defaultName;
        for (const auto& [name, isDefault] : expected)
            if (isDefault && defaultName.isEmpty())
                defaultName = name;
        EXPECT_EQ(fresh.defaultPrinter(), defaultName);
        // The check above ties the backend to the library, and this one ties the library to the
        // name written in the case. When this one fails alone, the library itself answered
        // differently than the case expects.
        EXPECT_EQ(defaultName, QLatin1String(c.defaultPrinter));
    }
    // The file and the variables would outlive the test, so they are removed for whatever runs
    // next in this process.
    QFile::remove(options);
    qunsetenv("LPDEST");
    qunsetenv("PRINTER");
}

TEST_F(CupsPrintBackendTest, UnknownPrinterFailsCleanly)
{
    const QString missing = QStringLiteral("no-such-printer");
    // Each query on a queue that does not exist has to give its own empty answer: no metrics, no
    // settings, no job, an empty list of bins or the state Unknown.
    EXPECT_FALSE(backend.deviceMetrics(a4(missing)));
    EXPECT_EQ(backend.lastError().code, PrintErrorCode::UnknownPrinter);
    EXPECT_FALSE(backend.lastError().message.isEmpty());
    EXPECT_FALSE(backend.defaultSettings(missing));
    EXPECT_FALSE(backend.startDoc(a4(missing), {QStringLiteral("x"), {}}));
    EXPECT_EQ(backend.lastError().code, PrintErrorCode::UnknownPrinter);
    EXPECT_TRUE(backend.bins(missing).empty());
    DeviceSettings s = a4(missing);
    EXPECT_FALSE(backend.mergeSettings(s));
    EXPECT_EQ(backend.jobStatus(missing, 1).state, JobState::Unknown);
    // An empty name is a case of its own: no printer was chosen, which is reported as NoPrinter
    // and not as UnknownPrinter.
    EXPECT_FALSE(backend.deviceMetrics(a4(QString())));
    EXPECT_EQ(backend.lastError().code, PrintErrorCode::NoPrinter);
}

// A queue that refuses jobs: no job, and the scheduler's reason in the error.
TEST_F(CupsPrintBackendTest, AQueueThatRefusesJobsStartsNone)
{
    ASSERT_EQ(QProcess::execute(QStringLiteral("cupsreject"), {printer}), 0);
    auto job = backend.startDoc(a4(printer), {QStringLiteral("Refused"), {}});
    // The queue is opened again before anything is checked, so that a failed check cannot leave it
    // closed.
    QProcess::execute(QStringLiteral("cupsaccept"), {printer});
    EXPECT_FALSE(job);
    EXPECT_EQ(backend.lastError().code, PrintErrorCode::JobRejected);
    EXPECT_TRUE(backend.lastError().message.contains(QStringLiteral("not accepting")))
        << backend.lastError().message.toStdString();
}

// A job a page each starts no CUPS job until its pages are sent: a queue that refuses them
// then fails the end of the document, never reports it printed.
TEST_F(CupsPrintBackendTest, AJobAPageFailsWhenItsPagesAreRefused)
{
    ASSERT_TRUE(backend.takesJobPerPage());
    DocInfo doc{QStringLiteral("Refused pages"), {}};
    doc.jobPerPage = true;
    auto job = backend.startDoc(a4(printer), doc);
    ASSERT_TRUE(job) << backend.lastError().message.toStdString();
    // No job has been made yet, so the id is 0, where an ordinary job has its id as soon as
    // startDoc returns.
    EXPECT_EQ(job->jobId(), 0);
    // One page: its end only starts the group's wait, so nothing is sent before the queue
    // refuses. (A second page ended more than the wait later, as on a slow or loaded machine,
    // would go out at its own end.)
    drawMark(job->startPage(), job->metrics(), 1);
    ASSERT_TRUE(job->endPage());
    // Makes sure of the starting point: with a page already sent, the refusal below would not be
    // the first thing the job meets.
    ASSERT_EQ(job->pagesSent(), 0);
    ASSERT_EQ(QProcess::execute(QStringLiteral("cupsreject"), {printer}), 0);
    const bool ended = job->endDoc();
    QProcess::execute(QStringLiteral("cupsaccept"), {printer});
    EXPECT_FALSE(ended);
    EXPECT_EQ(job->error().code, PrintErrorCode::JobRejected);
    // Still 0, because the scheduler took none of the pages.
    EXPECT_EQ(job->jobId(), 0);
}

namespace {

// Draws pages into `job` until `pages` are drawn or a step fails; the pages ended.
int drawPages(PrintJob& job, int pages)
{
    // Page numbers begin at 1 in every call and the document is left open, so a test can call this
    // again to go on with the same job.
    for (int page = 1; page <= pages; ++page) {
        QPainter* painter = job.startPage();
        // A failure at page 3, at its start or at its end, returns 2, the number of pages that
        // were ended.
        if (!painter)
            return page - 1;
        drawMark(painter, job.metrics(), page);
        if (!job.endPage())
            return page - 1;
    }
    return pages;
}

} // namespace

// --- A scheduler that restarts drops its connections and refuses new ones for a few seconds: a
// run rides that out as it rides out an unanswered request, within the same limit, and every
// page reaches the scheduler once.

namespace {

// A socket at `path` that forwards every connection to the socket at `target`. restart() drops
// every connection and leaves the socket file with nobody listening (connections are refused)
// for a while, then listens again.
class RestartingSocket
{
public:
    RestartingSocket(const QByteArray& target, const QByteArray& path)
        : m_target(target), m_path(path)
    {
        // The socket is opened before the thread starts, so listening() has its answer as soon as
        // the object is built and the thread finds the socket in place.
        listenAgain();
        m_thread = std::thread([this] { run(); });
    }
    ~RestartingSocket()
    {
        // run() looks at m_stop once a round. The sockets may be closed here only after the join,
        // since the thread uses them until then.
        m_stop = true;
        m_thread.join();
        dropAll();
        if (m_listen >= 0)
            ::close(m_listen);
        ::unlink(m_path.constData());
    }
    // The thread holds a pointer to this object, so it must be neither copied nor moved.
    RestartingSocket(const RestartingSocket&) = delete;
    RestartingSocket& operator=(const RestartingSocket&) = delete;

    bool listening() const { return m_listen >= 0; }
    void restart(std::chrono::milliseconds away)
    {
        // Leaves a request for run() and returns at once; the connections are dropped on the
        // thread's next round. Both fields are set under the lock, so the thread cannot see the
        // flag together with an old m_backAt.
        std::lock_guard lock(m_mutex);
        m_backAt = std::chrono::steady_clock::now() + away;
        m_restart = true;
    }

private:
    static sockaddr_un address(const QByteArray& path)
    {
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        // sun_path is a short array of fixed size, 108 bytes on Linux. qstrncpy cuts a longer path
        // and ends it with a zero, so the paths given to this class have to fit.
        qstrncpy(a.sun_path, path.constData(), sizeof a.sun_path);
        return a;
    }

    // Sets m_listen to a listening socket, or to -1 when a step fails, and run() then tries again
    // on a later round. The old socket file is removed first, because bind() fails on a name that
    // exists.
    void listenAgain()
    {
        ::unlink(m_path.constData());
        m_listen = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const sockaddr_un a = address(m_path);
        if (m_listen < 0 ||
            ::bind(m_listen, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0 ||
            ::listen(m_listen, 16) != 0) {
            if (m_listen >= 0)
                ::close(m_listen);
            m_listen = -1;
        }
    }

    void dropAll()
    {
        // A pair is the two halves of one connection; closing both lets the client and the
        // scheduler see that it is over.
        for (const auto& [client, server] : m_pairs) {
            ::close(client);
            ::close(server);
        }
        m_pairs.clear();
    }

    static bool writeAll(int fd, const char* data, ssize_t n)
    {
        // send() may take fewer bytes than it is offered, so it is called again for the rest: of
        // 1000 bytes with 600 taken, 400 go into the next call.
        while (n > 0) {
            // MSG_NOSIGNAL turns writing to a closed connection into an error return; the signal
            // sent otherwise would end the whole test program.
            const ssize_t w = ::send(fd, data, size_t(n), MSG_NOSIGNAL);
            if (w <= 0)
                return false;
            data += w;
            n -= w;
        }
        return true;
    }

    // The forwarding loop, all in one thread. A round carries out a restart that was asked for,
    // waits for something to read, takes a new connection and passes bytes both ways. From the
    // thread's start to its end nothing else changes m_listen or m_pairs.
    void run()
    {
        std::vector<char> buffer(64 * 1024);
        while (!m_stop) {
            {
                // The lock is released before poll(), so a caller of restart() does not have to
                // sit out the wait.
                std::lock_guard lock(m_mutex);
                if (m_restart) {
                    // The socket file stays with nobody listening: connections are refused.
                    m_restart = false;
                    dropAll();
                    ::close(m_listen);
                    m_listen = -1;
                }
                // -1 means that nobody listens. The socket comes back once m_backAt has passed; if
                // listenAgain() fails, m_listen is still -1 and the next round tries again.
                if (m_listen < 0 && std::chrono::steady_clock::now() >= m_backAt)
                    listenAgain();
            }
            // The reading below relies on this order: the listening socket first, if there is one,
            // then two entries for each pair, the client's before the server's.
            std::vector<pollfd> fds;
            if (m_listen >= 0)
                fds.push_back({m_listen, POLLIN, 0});
            for (const auto& [client, server] : m_pairs) {
                fds.push_back({client, POLLIN, 0});
                fds.push_back({server, POLLIN, 0});
            }
            // The wait is limited to 20 ms so that m_stop and m_restart are noticed while nothing
            // arrives. On a timeout m_pairs is left as it was.
            if (::poll(fds.data(), fds.size(), 20) <= 0)
                continue;
            // Takes the connections that go on into the next round; a connection left out of it
            // has been closed.
            std::vector<std::pair<int, int>> kept;
            size_t i = 0;
            if (m_listen >= 0) {
                if (fds[0].revents & POLLIN) {
                    const int client = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
                    const int server = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
                    const sockaddr_un a = address(m_target);
                    // A connection is kept only with both halves in place. When the scheduler
                    // cannot be reached, the client's half is closed and the client sees its
                    // connection dropped.
                    if (client >= 0 && server >= 0 &&
                        ::connect(server, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0) {
                        // The new pair has no entry in fds yet, so it goes straight into kept and
                        // is read from the next round on.
                        kept.emplace_back(client, server);
                    } else {
                        if (client >= 0)
                            ::close(client);
                        if (server >= 0)
                            ::close(server);
                    }
                }
                // Entry 0 belonged to the listening socket, so the pairs begin at 1; without that
                // socket they begin at 0.
                i = 1;
            }
            for (const auto& [client, server] : m_pairs) {
                bool open = true;
                for (const auto& [from, to] :
                     {std::pair{client, server}, std::pair{server, client}}) {
                    // The index moves on for both directions even when the pair is already broken;
                    // otherwise the next pair would be judged by this one's entry.
                    const pollfd& p = fds[i++];
                    if (!open || !(p.revents & (POLLIN | POLLHUP | POLLERR)))
                        continue;
                    // A hang-up or an error also leads to this read: it still fetches bytes that
                    // are left, and a result of 0 or -1 closes the pair.
                    const ssize_t n = ::read(from, buffer.data(), buffer.size());
                    open = n > 0 && writeAll(to, buffer.data(), n);
                }
                if (open) {
                    kept.emplace_back(client, server);
                } else {
                    ::close(client);
                    ::close(server);
                }
            }
            m_pairs = std::move(kept);
        }
    }

    const QByteArray m_target;
    const QByteArray m_path;
    // -1 while nobody listens, be it during a restart or after a step of listenAgain() failed.
    int m_listen = -1;
    // The client's and the server's half of each connection, owned here and closed by run() or
    // dropAll().
    std::vector<std::pair<int, int>> m_pairs;
    std::mutex m_mutex;
    // This and m_backAt are shared between the caller of restart() and the thread, and m_mutex
    // guards them both.
    bool m_restart = false;
    std::chrono::steady_clock::time_point m_backAt;
    // Atomic because the destructor sets it without taking the lock.
    std::atomic<bool> m_stop = false;
    std::thread m_thread;
};

} // namespace

// The CUPS backend reaching the scheduler through a socket of the test's own that forwards to it
// and goes away and comes back as a restarting scheduler does.
class SchedulerRestartTest : public CupsPrintBackendTest
{
protected:
    void SetUp() override
    {
        CupsPrintBackendTest::SetUp();
        // A skip or a failed ASSERT returns from the base's SetUp only, so it has to be asked
        // about here; cups may still be null in that case.
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(folder.isValid());
        // The file name is a single letter, as the whole path has to fit into a sockaddr_un.
        const QByteArray path = QFile::encodeName(folder.filePath(QStringLiteral("s")));
        socket = std::make_unique<RestartingSocket>(QFile::encodeName(cups->socket()), path);
        ASSERT_TRUE(socket->listening());
        // This thread's and the sending thread's requests go through the restarting socket.
        qputenv("CUPS_SERVER", path);
        // Drops the server this thread has been using, so that the library reads CUPS_SERVER
        // again.
        cupsSetServer(nullptr);
    }

    void TearDown() override
    {
        // The forwarder ends first, then the process is pointed back at the scheduler itself. cups
        // is null when the test was skipped before one was made.
        socket.reset();
        if (cups)
            cups->exportToProcess();
    }

    // Declared before socket, so the folder is still there when the socket's file is removed.
    QTemporaryDir folder;
    std::unique_ptr<RestartingSocket> socket;
};

// A job a page each: pages sent before the restart, the restart, pages after it. Every page is
// a job of its own, each once.
TEST_F(SchedulerRestartTest, AJobAPageRidesOutARestart)
{
    const testing_support::Deadline deadline("a job a page over a restart",
                                             std::chrono::seconds(120));
    const QString title = QStringLiteral("Restart, a job a page");
    DocInfo doc{title, {}};
    doc.jobPerPage = true;
    auto job = backend.startDoc(a4(printer), doc);
    ASSERT_TRUE(job) << backend.lastError().message.toStdString();
    ASSERT_EQ(drawPages(*job, 2), 2);
    // The group goes out with the first page ended after its wait.
    QThread::msleep(CupsPrintBackend::JobPerPageWaitMs + 100);
    // The third page ends after the wait is over, so it takes the two before it along.
    ASSERT_EQ(drawPages(*job, 1), 1);
    // The restart has to fall between pages already sent and pages still to come, so the test
    // first waits, for up to 30 s, until all three are out.
    for (QDeadlineTimer sent(30000); job->pagesSent() < 3 && !sent.hasExpired();)
        QThread::msleep(20);
    ASSERT_EQ(job->pagesSent(), 3);
    // Returns at once: the next pages are drawn without waiting for the 2.5 s to pass, and none of
    // their steps may fail because of it.
    socket->restart(std::chrono::milliseconds(2500));
    ASSERT_EQ(drawPages(*job, 3), 3) << job->error().message.toStdString();
    ASSERT_TRUE(job->endDoc()) << job->error().message.toStdString();
    // Three pages sent before the restart and three after it make 6, with a captured job for each.
    EXPECT_EQ(job->pagesSent(), 6);
    const QStringList files =
        testing_support::CapturedJobsTitled(cups->capture(), title, 6, 60000, cups->socket());
    ASSERT_EQ(files.size(), 6);
    for (const QString& file : files)
        EXPECT_EQ(testing_support::pdfInfo(file).pages, 1) << file.toStdString();
}

// A job of its own whose document is sent while the scheduler restarts: the document goes once
// the scheduler is back, into the job that waits for it.
TEST_F(SchedulerRestartTest, ADocumentSentDuringARestartGoesOnceItIsBack)
{
    const testing_support::Deadline deadline("a document over a restart",
                                             std::chrono::seconds(120));
    const QString title = QStringLiteral("Restart, one job");
    auto job = backend.startDoc(a4(printer), {title, {}});
    ASSERT_TRUE(job) << backend.lastError().message.toStdString();
    const int id = job->jobId();
    ASSERT_EQ(drawPages(*job, 2), 2);
    // Both pages are drawn by now and only the document has to be sent. That happens in endDoc,
    // while connections are refused.
    socket->restart(std::chrono::milliseconds(2500));
    ASSERT_TRUE(job->endDoc()) << job->error().message.toStdString();
    // The id was given before the restart, so the same id now means that no second job was made.
    EXPECT_EQ(job->jobId(), id);
    const QStringList files =
        testing_support::CapturedJobsTitled(cups->capture(), title, 1, 60000, cups->socket());
    ASSERT_EQ(files.size(), 1);
    EXPECT_EQ(testing_support::pdfInfo(files[0]).pages, 2);
}

// The groups of a job a page each are sent while the next is drawn: a refusal in one fails the
// step that follows it with the scheduler's reason, and nothing is sent after it, not even
// once the queue takes jobs again.
TEST_F(CupsPrintBackendTest, AJobAPageRefusedWhileTheNextGroupIsDrawnFailsItsNextStep)
{
    auto job = startJobAPage(QStringLiteral("Refused while drawing"));
    ASSERT_TRUE(job) << backend.lastError().message.toStdString();
    const int group = CupsPrintBackend::JobPerPageGroup;
    // A full group is ended first, so that its sending can begin before the queue is closed. How
    // many of its pages get through is left open.
    ASSERT_EQ(drawPages(*job, group), group);
    ASSERT_EQ(QProcess::execute(QStringLiteral("cupsreject"), {printer}), 0);
    // A group waits at most while the one before it is sent: the refusal shows by the fourth.
    const int drawn = drawPages(*job, 4 * group);
    // Read before endDoc is called, so it is the drawing that must have reported the refusal.
    const PrintError error = job->error();
    QProcess::execute(QStringLiteral("cupsaccept"), {printer});
    EXPECT_LT(drawn, 4 * group);
    EXPECT_EQ(error.code, PrintErrorCode::JobRejected);
    EXPECT_TRUE(error.message.contains(QStringLiteral("not accepting")))
        << error.message.toStdString();
    // The queue accepts jobs again by now, yet the job stays failed and keeps the same error code.
    EXPECT_FALSE(job->endDoc());
    EXPECT_EQ(job->error().code, PrintErrorCode::JobRejected);
    // With sentBefore at 7 and five pages taken, the job's last id is 12 and the next job must be
    // 13. With no page taken the job's id is 0, so the maximum gives 7 and the next must be 8.
    const int last = std::max(job->jobId(), sentBefore);
    // The job is destroyed before the next one is sent, so nothing of it can still be under way.
    job.reset();
    // The scheduler numbers jobs in turn: the next one sent follows the last page taken.
    EXPECT_EQ(sendOnePage(), last + 1);
}

// An abort while a group is being sent ends the sending after the job in flight: no job of it
// comes after, and the next job the program sends is the scheduler's next.
TEST_F(CupsPrintBackendTest, AJobAPageAbortedWhileAGroupIsSentSendsNoMore)
{
    auto job = startJobAPage(QStringLiteral("Aborted while sending"));
    ASSERT_TRUE(job) << backend.lastError().message.toStdString();
    const int group = CupsPrintBackend::JobPerPageGroup;
    // The second group is handed over once the first is being sent.
    ASSERT_EQ(drawPages(*job, 2 * group), 2 * group) << job->error().message.toStdString();
    EXPECT_TRUE(job->abortDoc());
    // Read only after the abort, so that a page in flight at that moment is counted as the last
    // one.
    const int last = std::max(job->jobId(), sentBefore);
    job.reset();
    // One more than the last id means that no page followed the abort; a late one would have taken
    // this number.
    EXPECT_EQ(sendOnePage(), last + 1);
}

// Text elements through the real program: labels of text elements printed
// from the command line to the private CUPS queue, the page rasterised and
// each text's ink looked for inside its laid-out bounds; and the Text Box
// tool driven under a virtual X server.
#include "document/sign_data.h"
#include "model/element_list.h"
#include "support/cups_scheduler.h"
#include "support/message_capture.h"
#include "support/test_support.h"
#include "text/text.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace {

const QString kProgram = QStringLiteral(TAVELLE_PROGRAM);

QProcessEnvironment withoutDisplay()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QString::fromLatin1(name));
    return env;
}

// Rasterising resolution and where the first label of the A4 sheet of eight
// lies on the page (4.7 mm from the left, 13.1 mm from the top).
constexpr int kDpi = 150;
constexpr int kLabelLeft = 47, kLabelTop = 131;
constexpr int kLabelWidth = 991, kLabelHeight = 677;

int toPixels(int units)
{
    return int(units * kDpi / 254.0 + 0.5);
}

bool isInk(QRgb c)
{
    return std::min({qRed(c), qGreen(c), qBlue(c)}) < 160;
}

// The page of the job the program sent for a label to the scheduler's queue, as an image.
QImage printLabel(const QString& label, const QString& folder,
                  const testing_support::PrivateCupsScheduler& cups)
{
    const int before = int(cups.jobs().size());
    QProcess run;
    run.setProcessEnvironment(withoutDisplay());
    run.start(kProgram, {QStringLiteral("/pt"), label, cups.value("TAVELLE_CUPS_PRINTER")});
    if (!run.waitForFinished(120000) || run.exitCode() != 0) {
        ADD_FAILURE() << label.toStdString() << ": " << run.readAllStandardError().toStdString();
        return {};
    }
    const QStringList pdfs = cups.capturedJobs(before + 1);
    if (pdfs.size() != before + 1) {
        ADD_FAILURE() << "not one job reached the queue for " << label.toStdString() << ": "
                      << pdfs.size() - before;
        return {};
    }
    const QString pdf = pdfs.last();
    const QString out = folder + QStringLiteral("/page");
    QProcess raster;
    raster.start(QStringLiteral("pdftoppm"),
                 {QStringLiteral("-r"), QString::number(kDpi), QStringLiteral("-png"),
                  QStringLiteral("-singlefile"), pdf, out});
    if (!raster.waitForFinished(60000) || raster.exitCode() != 0) {
        ADD_FAILURE() << "pdftoppm failed on " << pdf.toStdString();
        return {};
    }
    return QImage(out + QStringLiteral(".png"));
}

// A rectangle of label units as page pixels, grown by margin units.
QRect onPage(const platform::Rect& r, int margin)
{
    const int l = toPixels(kLabelLeft + r.left - margin);
    const int t = toPixels(kLabelTop + r.top - margin);
    const int rr = toPixels(kLabelLeft + r.right + margin);
    const int b = toPixels(kLabelTop + r.bottom + margin);
    return QRect(QPoint(l, t), QPoint(rr, b));
}

int inkIn(const QImage& page, const QRect& r)
{
    int n = 0;
    for (int y = std::max(0, r.top()); y <= std::min(page.height() - 1, r.bottom()); ++y)
        for (int x = std::max(0, r.left()); x <= std::min(page.width() - 1, r.right()); ++x)
            n += isInk(page.pixel(x, y));
    return n;
}

bool haveTools(const char* const* tools, size_t n, std::string& missing)
{
    for (size_t i = 0; i < n; ++i)
        if (QStandardPaths::findExecutable(QString::fromLatin1(tools[i])).isEmpty()) {
            missing = tools[i];
            return false;
        }
    return true;
}

} // namespace

TEST(TextPrint, EachTextsInkLiesInsideItsLaidOutBounds)
{
    if (qEnvironmentVariableIsEmpty("CUPS_SERVER") ||
        qEnvironmentVariableIsEmpty("TAVELLE_CUPS_CAPTURE"))
        GTEST_SKIP() << "no test scheduler (scripts/cups-test-server start)";
    const char* const tools[] = {"pdftoppm"};
    std::string missing;
    if (!haveTools(tools, 1, missing))
        GTEST_SKIP() << missing << " is not installed";

    // A scheduler of the test's own: the labels' title is other labels' too.
    const testing_support::PrivateCupsScheduler cups;
    ASSERT_TRUE(cups.running()) << cups.skipReason();
    cups.exportToProcess();

    InitialiseLabelModel();
    MessageCapture messages;
    for (const int version : {103, 240, 260, 609}) {
        const QString name = QStringLiteral("texts_v%1.lab").arg(version);
        const QString label = testing_support::fixture(QStringLiteral("text_labels/") + name);
        const QString folder = testing_support::makeFolder(QStringLiteral("print_%1").arg(version));
        const QImage page = printLabel(label, folder, cups);
        ASSERT_FALSE(page.isNull()) << name.toStdString();

        CSignData doc;
        ASSERT_TRUE(doc.OnOpenDocument(label)) << name.toStdString();
        QVector<platform::Rect> bounds;
        for (CElement* e : theElementList) {
            auto* text = dynamic_cast<CText*>(e);
            ASSERT_NE(text, nullptr);
            text->CalcBounds(nullptr);
            bounds << text->Bounds;
            // Ink inside the bounds of every text.
            EXPECT_GT(inkIn(page, onPage(text->Bounds, 0)), 20)
                << name.toStdString() << " " << text->Name.toStdString();
        }
        EXPECT_EQ(bounds.size(), version == 609 ? 6 : 1);
        // No ink of the label outside the bounds grown by 1 mm.
        const QRect face = onPage(platform::Rect(0, 0, kLabelWidth, kLabelHeight), 0);
        int stray = 0;
        QPoint first;
        for (int y = face.top(); y <= face.bottom(); ++y)
            for (int x = face.left(); x <= face.right(); ++x) {
                if (!isInk(page.pixel(x, y)))
                    continue;
                bool inside = false;
                for (const platform::Rect& b : bounds)
                    inside = inside || onPage(b, 10).contains(x, y);
                if (!inside && stray++ == 0)
                    first = QPoint(x, y);
            }
        EXPECT_EQ(stray, 0) << name.toStdString() << " first at " << first.x() << "," << first.y();
        theElementList.DeleteAll();
    }
}

TEST(TextPrint, TheTextBoxToolDrawsAFrameWhoseTextFitsIt)
{
    const char* const tools[] = {"Xvfb", "xauth", "xdotool", "import", "bash"};
    std::string missing;
    if (!haveTools(tools, 5, missing))
        GTEST_SKIP() << missing << " is not installed";
    // Without a printer the designer has no paper to show (and says so).
    if (qEnvironmentVariableIsEmpty("CUPS_SERVER"))
        GTEST_SKIP() << "no test scheduler (scripts/cups-test-server start)";
    const QString folder = testing_support::makeFolder(QStringLiteral("text_box_tool"));
    const QString label = folder + QStringLiteral("/box.lab");
    QProcess run;
    run.setProcessEnvironment(withoutDisplay());
    run.setWorkingDirectory(folder);
    testing_support::startUnderX(
        run, folder, QStringLiteral("1280x800x24"),
        {QStringLiteral("bash"), QStringLiteral(TEXT_BOX_SCRIPT), kProgram, label, folder});
    ASSERT_TRUE(run.waitForStarted(10000));
    ASSERT_TRUE(run.waitForFinished(180000));
    ASSERT_EQ(run.exitCode(), 0) << run.readAllStandardError().toStdString()
                                 << run.readAllStandardOutput().toStdString();

    InitialiseLabelModel();
    MessageCapture messages;
    CSignData doc;
    ASSERT_TRUE(doc.OnOpenDocument(label));
    ASSERT_EQ(theElementList.GetCount(), 1);
    auto* text = dynamic_cast<CText*>(theElementList.GetAt(0));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->CopyFitOn, 1);
    const platform::Rect frame = text->FormatRect;
    // A frame of some size was drawn (the drag spans about 20 x 10 per cent
    // of the screen), and the sample fits it.
    EXPECT_GT(frame.width(), 200);
    EXPECT_GT(frame.height(), 100);
    ASSERT_FALSE(text->Lines.empty());
    EXPECT_EQ(text->DataText, text->SampleText);
    for (const auto& line : text->Lines) {
        EXPECT_LE(line->GetWidth(), frame.width());
        EXPECT_GE(line->GetOrigin().x(), frame.left);
        EXPECT_LE(line->GetOrigin().x() + line->GetWidth(), frame.right);
    }
    EXPECT_GE(text->TextRect.top, frame.top);
    EXPECT_LE(text->TextRect.bottom, frame.bottom);
    // Fitted: larger than the smallest height.
    EXPECT_GT(text->BaseFont.lfHeight, text->MinHeight);
    theElementList.DeleteAll();
}

// The tools in the real designer: a scripted run under a virtual X server
// draws, moves, copies, pastes and saves, or inserts a picture; the saved
// label is read back here.
#include "document/sign_data.h"
#include "model/box.h"
#include "model/element_list.h"
#include "model/image.h"
#include "model/line.h"
#include "platform/data_locations.h"
#include "printing/paper.h"
#include "support/message_capture.h"
#include "support/test_support.h"

#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cmath>

namespace {

const QString kProgram = QStringLiteral(TAVELLE_PROGRAM);
const QString kScript = QStringLiteral(TOOLS_DRIVE_SCRIPT);
const QString kPictureScript = QStringLiteral(INSERT_PICTURE_SCRIPT);
const QString kPaperScript = QStringLiteral(PAPER_NEW_SCRIPT);

// The numbers of the script's line "<word> n n ...".
QList<int> numbersOf(const QString& output, const QString& word)
{
    QList<int> out;
    const QRegularExpression line(QStringLiteral("^%1((?: -?\\d+)+)$").arg(word),
                                  QRegularExpression::MultilineOption);
    const QRegularExpressionMatch m = line.match(output);
    if (m.hasMatch())
        for (const QString& n : m.captured(1).split(QLatin1Char(' '), Qt::SkipEmptyParts))
            out << n.toInt();
    return out;
}

// Where the label lies on the screen, from its one-pixel black outline:
// solid lines (unlike the dotted margins) left, right and above a point on
// the label's face.
struct LabelOnScreen
{
    int left = -1, right = -1, top = -1;
    bool valid() const { return left >= 0 && right > left && top >= 0; }
};

LabelOnScreen findLabel(const QImage& screen, QPoint inside)
{
    auto black = [&screen](int x, int y) {
        if (!screen.rect().contains(x, y))
            return false;
        const QColor c = screen.pixelColor(x, y);
        return c.red() < 64 && c.green() < 64 && c.blue() < 64;
    };
    auto vertical = [&](int x, int y) { return black(x, y - 1) && black(x, y) && black(x, y + 1); };
    auto horizontal = [&](int x, int y) {
        return black(x - 1, y) && black(x, y) && black(x + 1, y);
    };
    LabelOnScreen l;
    for (int x = inside.x(); x >= 0 && l.left < 0; --x)
        if (vertical(x, inside.y()))
            l.left = x;
    for (int x = inside.x(); x < screen.width() && l.right < 0; ++x)
        if (vertical(x, inside.y()))
            l.right = x;
    for (int y = inside.y(); y >= 0 && l.top < 0; --y)
        if (horizontal(inside.x(), y))
            l.top = y;
    return l;
}

// Why a run under a virtual X server cannot happen here, or nothing: the
// tools it needs and, for runs that show paper, the test scheduler (without
// a printer the designer has no paper to show, and says so).
QString missingForX(bool needsPrinter = true)
{
    if (const QString tool = testing_support::missingProgram(
            {QStringLiteral("Xvfb"), QStringLiteral("xauth"), QStringLiteral("xdotool"),
             QStringLiteral("import"), QStringLiteral("bash")});
        !tool.isEmpty())
        return tool + QStringLiteral(" is not installed");
    if (needsPrinter && qEnvironmentVariableIsEmpty("CUPS_SERVER"))
        return QStringLiteral("no test scheduler (scripts/cups-test-server start)");
    return {};
}

// Runs "bash script arguments..." in folder under a virtual X server of its
// own (1280 x 800) and waits up to three minutes for it to end.
bool runUnderX(QProcess& run, const QString& folder, const QStringList& script)
{
    run.setProcessEnvironment(testing_support::withoutDisplay());
    run.setWorkingDirectory(folder);
    testing_support::startUnderX(run, folder, QStringLiteral("1280x800x24"),
                                 QStringList{QStringLiteral("bash")} + script);
    return run.waitForStarted(10000) && run.waitForFinished(180000);
}

} // namespace

TEST(ToolsProgram, DrawnMovedAndPastedElementsSurviveSaveAndReopen)
{
    if (const QString why = missingForX(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    const QString folder = testing_support::makeFolder(QStringLiteral("tools_program"));
    const QString label = folder + QStringLiteral("/drawn.lab");

    QProcess run;
    ASSERT_TRUE(runUnderX(run, folder, {kScript, kProgram, label, folder}));
    const QString output = QString::fromLocal8Bit(run.readAllStandardOutput());
    ASSERT_EQ(run.exitCode(), 0) << run.readAllStandardError().toStdString()
                                 << output.toStdString();

    const QList<int> box = numbersOf(output, QStringLiteral("box"));
    const QList<int> line = numbersOf(output, QStringLiteral("line"));
    const QList<int> move = numbersOf(output, QStringLiteral("move"));
    ASSERT_EQ(box.size(), 4) << output.toStdString();
    ASSERT_EQ(line.size(), 4);
    ASSERT_EQ(move.size(), 2);

    // The saved label, read back.
    InitialiseLabelModel();
    MessageCapture messages;
    CSignData doc;
    ASSERT_TRUE(doc.OnOpenDocument(label));
    QStringList names;
    for (const CElement* e : theElementList)
        names << QString::fromLatin1(e->className()) + QLatin1Char(' ') + e->Name;
    ASSERT_EQ(names, QStringList({"CBox Box1", "CLine Line1", "CBox Box2", "CLine Line2"}));
    auto* box1 = static_cast<CBox*>(theElementList.GetAt(0));
    auto* line1 = static_cast<CLine*>(theElementList.GetAt(1));
    auto* box2 = static_cast<CBox*>(theElementList.GetAt(2));
    auto* line2 = static_cast<CLine*>(theElementList.GetAt(3));

    // The pasted copies lie 5 mm right of and below what was copied.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(box2->Corners[size_t(i)], box1->Corners[size_t(i)] + QPoint(50, 50)) << i;
    EXPECT_EQ(line2->Start, line1->Start + QPoint(50, 50));
    EXPECT_EQ(line2->End, line1->End + QPoint(50, 50));

    // The originals lie where they were drawn, moved by the drag: screen
    // points turned into label units by where the label showed on the screen.
    const QImage before(folder + QStringLiteral("/before.png"));
    ASSERT_FALSE(before.isNull());
    const QPoint inside((box[0] + box[2]) / 2, (box[1] + box[3]) / 2);
    const LabelOnScreen screen = findLabel(before, inside);
    ASSERT_TRUE(screen.valid()) << screen.left << " " << screen.right << " " << screen.top;
    const int width = thePaper.GetLabelWidth();
    ASSERT_GT(width, 0);
    const double scale = double(screen.right + 1 - screen.left) / width; // pixels per unit
    const double tolerance = 3 / scale;
    auto onLabel = [&](int x, int y) {
        return QPointF((x + move[0] - screen.left) / scale, (y + move[1] - screen.top) / scale);
    };
    auto near = [tolerance](QPoint actual, QPointF expected) {
        return std::abs(actual.x() - expected.x()) <= tolerance &&
               std::abs(actual.y() - expected.y()) <= tolerance;
    };
    const platform::Rect r = platform::Rect(box1->Corners[0].x(), box1->Corners[0].y(),
                                            box1->Corners[2].x(), box1->Corners[2].y())
                                 .normalized();
    EXPECT_TRUE(near(r.topLeft(), onLabel(box[0], box[1])))
        << r.left << "," << r.top << " scale " << scale;
    EXPECT_TRUE(near(r.bottomRight(), onLabel(box[2], box[3])))
        << r.right << "," << r.bottom << " scale " << scale;
    EXPECT_TRUE(near(line1->Start, onLabel(line[0], line[1])))
        << line1->Start.x() << "," << line1->Start.y();
    EXPECT_TRUE(near(line1->End, onLabel(line[2], line[3])))
        << line1->End.x() << "," << line1->End.y();
    EXPECT_EQ(line1->Start.y(), line1->End.y());
    for (const CElement* e : theElementList)
        EXPECT_EQ(e->DataSource, SourceFixed) << e->Name.toStdString();
    theElementList.DeleteAll();
}

TEST(ToolsProgram, InsertedPictureIsWhereItWasAfterReopening)
{
    if (const QString why = missingForX(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    const QString folder = testing_support::makeFolder(QStringLiteral("insert_picture"));
    const QString label = folder + QStringLiteral("/picture.lab");
    const QString png = folder + QStringLiteral("/red.png");
    QImage red(200, 100, QImage::Format_RGB32);
    red.fill(qRgb(255, 0, 0));
    ASSERT_TRUE(red.save(png));

    QProcess run;
    ASSERT_TRUE(runUnderX(run, folder, {kPictureScript, kProgram, png, label, folder}));
    const QString output = QString::fromLocal8Bit(run.readAllStandardOutput());
    ASSERT_EQ(run.exitCode(), 0) << run.readAllStandardError().toStdString()
                                 << output.toStdString();
    const QList<int> click = numbersOf(output, QStringLiteral("click"));
    ASSERT_EQ(click.size(), 2) << output.toStdString();

    // The saved label holds the picture, its corner at the clicked point.
    InitialiseLabelModel();
    MessageCapture messages;
    CSignData doc;
    ASSERT_TRUE(doc.OnOpenDocument(label));
    ASSERT_EQ(theElementList.GetCount(), 1);
    auto* picture = dynamic_cast<CImage*>(theElementList.GetAt(0));
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->CurrentFile, png);
    EXPECT_EQ(picture->Bitmap.size(), QSize(200, 100));
    EXPECT_EQ(picture->PictureRect.topLeft(), picture->Origin);
    EXPECT_NEAR(double(picture->PictureRect.width()) / picture->PictureRect.height(), 2.0, 0.05);

    const QImage before(folder + QStringLiteral("/before.png"));
    ASSERT_FALSE(before.isNull());
    const LabelOnScreen screen = findLabel(before, QPoint(click[0], click[1]));
    ASSERT_TRUE(screen.valid()) << screen.left << " " << screen.right << " " << screen.top;
    const int width = thePaper.GetLabelWidth();
    ASSERT_GT(width, 0);
    const double scale = double(screen.right + 1 - screen.left) / width; // pixels per unit
    const double tolerance = 3 / scale;
    EXPECT_LE(std::abs(picture->Origin.x() - (click[0] - screen.left) / scale), tolerance)
        << picture->Origin.x() << " scale " << scale;
    EXPECT_LE(std::abs(picture->Origin.y() - (click[1] - screen.top) / scale), tolerance)
        << picture->Origin.y() << " scale " << scale;
    theElementList.DeleteAll();

    // Reopened, the designer shows it there: red just inside the clicked
    // corner, where the new label showed none.
    const QImage reopened(folder + QStringLiteral("/reopened.png"));
    ASSERT_FALSE(reopened.isNull());
    auto isRed = [](const QImage& shot, int x, int y) {
        const QColor c = shot.pixelColor(x, y);
        return c.red() > 200 && c.green() < 60 && c.blue() < 60;
    };
    EXPECT_FALSE(isRed(before, click[0] + 3, click[1] + 3));
    EXPECT_TRUE(isRed(reopened, click[0] + 3, click[1] + 3));
}

TEST(ToolsProgram, NewStockWithBackgroundShowsItsPicture)
{
    if (const QString why = missingForX(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    const QString folder = testing_support::makeFolder(QStringLiteral("paper_new"));
    const QString png = folder + QStringLiteral("/red.png");
    QImage red(200, 100, QImage::Format_RGB32);
    red.fill(qRgb(255, 0, 0));
    ASSERT_TRUE(red.save(png));
    const QString stocks = platform::DataLocations::userFile(QStringLiteral("Stock2.qdx"));
    QFile::remove(stocks);

    QProcess run;
    ASSERT_TRUE(runUnderX(run, folder, {kPaperScript, kProgram, png, folder}));
    const QString output = QString::fromLocal8Bit(run.readAllStandardOutput());
    ASSERT_EQ(run.exitCode(), 0) << run.readAllStandardError().toStdString()
                                 << output.toStdString();
    const QList<int> probe = numbersOf(output, QStringLiteral("probe"));
    ASSERT_EQ(probe.size(), 2) << output.toStdString();

    // The new stock is stored with its picture...
    QFile file(stocks);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << stocks.toStdString();
    const QString stored = QString::fromLocal8Bit(file.readAll());
    EXPECT_TRUE(stored.contains(QStringLiteral("Untitled"))) << stored.toStdString();
    EXPECT_TRUE(stored.contains(png)) << stored.toStdString();

    // ...and the design view shows the label on it: red inside the label,
    // where the first label showed none.
    const QImage before(folder + QStringLiteral("/before.png"));
    const QImage after(folder + QStringLiteral("/after.png"));
    ASSERT_FALSE(before.isNull());
    ASSERT_FALSE(after.isNull());
    auto isRed = [](const QImage& shot, int x, int y) {
        const QColor c = shot.pixelColor(x, y);
        return c.red() > 200 && c.green() < 60 && c.blue() < 60;
    };
    EXPECT_FALSE(isRed(before, probe[0], probe[1]));
    EXPECT_TRUE(isRed(after, probe[0], probe[1]));
}

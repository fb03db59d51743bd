/*
 * Exercises CPaper from the stock files to the paper record of a label, with messages, searches
 * for lost pictures and printer calls captured instead of shown. LoadStockFiles fills the list
 * from factory, user and legacy files, SelectStock makes one stock current, SaveUserStocks merges
 * changes into the user file, and Serialize carries the current stock into and out of a label.
 * Several globals steer this (file version, label folder, load status, offsets), so the fixture
 * resets them before each test. A second CPaper often rereads the files, to show what reached the
 * disk. Sizes are tenths of a millimetre, pitches hundredths.
 */
#include "printing/paper.h"

#include "model/file_search.h"
#include "model/globals.h"
#include "model/progress_sink.h"
#include "model/template_writer.h"
#include "platform/archive.h"
#include "printing/printer_services.h"
#include "support/deadline.h"
#include "support/full_disk.h"
#include "support/message_capture.h"
#include "support/print_to.h"
#include "support/test_support.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

// Readable values in failure messages.
void PrintTo(const tagPAPERINFO& s, std::ostream* os)
{
    *os << (CPaper::FormatStockLine(s) + QStringLiteral(" built-in %1").arg(s.BuiltIn))
               .toStdString();
}

using testing_support::fixture;
using testing_support::makeFolder;
using testing_support::writeFile;

namespace {

// Records what the paper stock asks of the printer.
class FakePrinter : public PaperPrinter
{
public:
    // False plays a printer that cannot be used; the paper then takes the page as portrait and
    // wholly printable.
    bool ready = true;
    int orientation = Portrait;
    platform::Rect area;
    // Kept in the order of the calls, so a test can compare the sequence as well as the content.
    QStringList calls;

    bool EnsureDC() override { return ready; }
    int Orientation() const override { return orientation; }
    platform::Rect PrintableArea() const override { return area; }
    bool SelectPaperForm(const tagPAPERINFO& s) override
    {
        calls << QStringLiteral("form:%1 %2x%3")
                     .arg(s.Name)
                     .arg(s.SelectionWidth)
                     .arg(s.SelectionHeight);
        return true;
    }
    bool SelectBin(const QString& name) override
    {
        calls << QStringLiteral("bin:") + name;
        return true;
    }
    bool SetOrientation(int o) override
    {
        calls << QStringLiteral("orientation:%1").arg(o);
        // Kept as well as recorded, so that Orientation() afterwards answers with the new
        // direction, as a printer that was really turned would.
        orientation = o;
        return true;
    }
};

const QByteArray kHeader = QByteArray(CPaper::kStockFileHeader) + "\r\n";
// The 15-field example line of a user stock.
const QByteArray kExample = "Custom,My label,2100,2970,0,100,50,0,30,600,3,7000,400,7,4000";

QByteArray readAll(const QString& path)
{
    return testing_support::readFile(path);
}

// Built by the parser itself, so it also has the values the parser derives: the example line gives
// no selection size, which therefore becomes the page size, 2100 x 2970.
tagPAPERINFO exampleStock(const QString& name = QStringLiteral("My label"))
{
    tagPAPERINFO s;
    CPaper::ParseStockLine(QString::fromLatin1(kExample), s);
    s.Name = name;
    return s;
}

// The paper starts without any stock; a test loads files or adds stocks as it needs. The stock
// paths lie in a folder made for the test, so the user's real files are not touched.
class PaperTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = makeFolder(QStringLiteral("paper"));
        files = {folder + QStringLiteral("/Stock.qdx"), folder + QStringLiteral("/Stock2.qdx"),
                 folder + QStringLiteral("/Tavelle.plf")};
        paper.SetStockFiles(files);
        theFileVersion = 609;
        theLoadStatus = 0;
        theLabelFolder.clear();
        // A value that selecting a stock does not produce, so a test can tell whether the offsets
        // were set at all.
        theLabelOffset = theShadowOffset = QPoint(-1, -1);
        // Records each path asked for and answers with relocateTo, where an empty answer means
        // that the search was aborted. The handler refers to this fixture, so TearDown must put
        // the previous one back before the fixture goes.
        previousHandler = setMissingFileHandler([this](const QString& path) {
            missing << path;
            return relocateTo;
        });
    }
    void TearDown() override { setMissingFileHandler(previousHandler); }

    // Loads one paper record of a label file at the given version.
    void loadRecord(CPaper& p, const QByteArray& bytes, int version)
    {
        // Serialize takes the record layout from this global, so it must be set before the archive
        // is read.
        theFileVersion = version;
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        platform::Archive ar(&buffer, platform::Archive::Load);
        p.Serialize(ar);
        // A record read with the wrong layout would leave bytes over, even where the values
        // happened to look right.
        EXPECT_EQ(ar.bytesLeft(), 0);
    }
    QByteArray storeRecord(CPaper& p)
    {
        // An earlier loadRecord may have left an older version here; records are always stored as
        // 609.
        theFileVersion = 609;
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        {
            platform::Archive ar(&buffer, platform::Archive::Store);
            p.Serialize(ar);
            // The archive must hand over its bytes before the buffer is read below; the inner
            // scope also ends the archive first.
            ar.Flush();
        }
        return buffer.data();
    }

    QString folder;
    CPaper::StockFiles files;
    CPaper paper;
    MessageCapture messages;
    QStringList missing;
    // Empty unless a test sets it, so by default a search for a lost picture is aborted.
    QString relocateTo;
    MissingFileHandler previousHandler;
};

// ---- stock-file lines ----------------------------------------------------

struct LineCase
{
    const char* what;
    QByteArray suffix; // appended to the example line
    // Whether the stock gets into the list. LoadStockFiles returns true either way, as a refused
    // line does not fail the load.
    bool loads;
    // The page size where the line has no selection fields or empty ones, but 0 where the line
    // says 0.
    int selectionWidth;
    int selectionHeight;
    bool picture;
    int orientation;
};

TEST_F(PaperTest, StockFileLinesByFieldCount)
{
    // The picture has to exist, or loading would ask for it; the last check of the test is that
    // nothing was asked.
    writeFile(folder + QStringLiteral("/pics/form.png"), "x");
    const QByteArray pic = QFile::encodeName(folder + QStringLiteral("/pics/form.png"));
    // Selection width and height come as a pair: 15 fields take both from the page, 17 give both,
    // and 16, a width without a height, make the line unusable. The picture and its orientation
    // follow as fields 18 and 19, and an orientation may stand behind an empty picture field.
    const LineCase cases[] = {
        {"15 fields", "", true, 2100, 2970, false, 0},
        {"16 fields", ",2100", false, 0, 0, false, 0},
        {"17 fields", ",2159,2794", true, 2159, 2794, false, 0},
        {"18 fields", ",2159,2794," + pic, true, 2159, 2794, true, 0},
        {"19 fields", ",0,0," + pic + ",90", true, 0, 0, true, 90},
        {"empty selection of older files", ",,," + pic + ",270", true, 2100, 2970, true, 270},
        {"orientation without a picture", ",2159,2794,,90", true, 2159, 2794, false, 90},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(files.user, kHeader + kExample + c.suffix + "\r\n");
        CPaper p;
        p.SetStockFiles(files);
        EXPECT_TRUE(p.LoadStockFiles());
        const tagPAPERINFO* s = p.FindStock(QStringLiteral("My label"));
        ASSERT_EQ(s != nullptr, c.loads);
        if (!s)
            continue;
        EXPECT_EQ(s->Category, QStringLiteral("Custom"));
        EXPECT_EQ(s->PageWidth, 2100);
        EXPECT_EQ(s->PageHeight, 2970);
        EXPECT_EQ(s->TopMargin, 100);
        EXPECT_EQ(s->LeftMargin, 50);
        EXPECT_EQ(s->CornerRadius, 30);
        EXPECT_EQ(s->LabelWidth, 600);
        EXPECT_EQ(s->Columns, 3);
        EXPECT_EQ(s->HorzPitch, 7000);
        EXPECT_EQ(s->LabelHeight, 400);
        EXPECT_EQ(s->Rows, 7);
        EXPECT_EQ(s->VertPitch, 4000);
        EXPECT_EQ(s->BuiltIn, 0);
        EXPECT_EQ(s->SelectionWidth, c.selectionWidth);
        EXPECT_EQ(s->SelectionHeight, c.selectionHeight);
        EXPECT_EQ(s->BackgroundImage, c.picture ? QString::fromLocal8Bit(pic) : QString());
        EXPECT_EQ(s->BackgroundOrientation, c.orientation);
        // Written again, the line reads as the same stock.
        tagPAPERINFO again;
        // Formatting may leave out fields that the parser derives again, so the stocks are
        // compared and not the texts.
        ASSERT_TRUE(CPaper::ParseStockLine(CPaper::FormatStockLine(*s), again));
        EXPECT_EQ(again, *s);
    }
    EXPECT_TRUE(missing.isEmpty());
}

TEST_F(PaperTest, StockFileSkipsHeaderShortAndUnprintableLines)
{
    // The example stands where the header belongs and is skipped although it is a valid stock.
    // "Short" has 14 fields, one too few; the others are refused for 0 rows, columns, label width
    // or page width. The line with an empty name loads.
    writeFile(files.factory, kExample + "\r\n" + // first line: the header's place
                                 "F,Factory,2100,2970,0,0,0,0,0,2100,1,0,2970,1,0\r\n"
                                 "F,Short,2100,2970,0,0,0,0,0,2100,1,0,2970,1\r\n"
                                 "F,No rows,2100,2970,0,0,0,0,0,600,3,7000,400,0,4000\r\n"
                                 "F,No columns,2100,2970,0,0,0,0,0,600,0,7000,400,7,4000\r\n"
                                 "F,No width,2100,2970,0,0,0,0,0,0,3,7000,400,7,4000\r\n"
                                 "F,No page,0,2970,0,0,0,0,0,600,3,7000,400,7,4000\r\n"
                                 "F,,2100,2970,0,0,0,0,0,600,3,7000,400,7,4000\r\n"
                                 "\r\n");
    // The width " 105x" reads as 105: the leading blank is skipped and reading stops at the x. The
    // bare line feed at the end is accepted too.
    writeFile(files.user, kHeader + "U,Factory, 105x,2970,0,0,0,0,0,100,1,0,100,1,0\n");
    EXPECT_TRUE(paper.LoadStockFiles());
    EXPECT_EQ(paper.StockNames(), (QStringList{QString(), QStringLiteral("Factory")}));
    // The user file's stock of the same name wins; numbers read as atoi does.
    EXPECT_EQ(paper.FindStock(QStringLiteral("Factory"))->Category, QStringLiteral("U"));
    EXPECT_EQ(paper.FindStock(QStringLiteral("Factory"))->PageWidth, 105);
    EXPECT_EQ(paper.FindStock(QStringLiteral("Factory"))->BuiltIn, 0);
    EXPECT_EQ(paper.FindStock(QString())->BuiltIn, 1);
    // Unusable lines of the factory file are passed over in silence, whereas those of the user
    // file are reported.
    EXPECT_TRUE(messages.empty());
}

TEST_F(PaperTest, MissingStockPictureAsksForIt)
{
    writeFile(
        files.user,
        kHeader + kExample + ",2100,2970,/nowhere/form.png,90\r\n" +
            "Custom,Other,2100,2970,0,0,0,0,0,600,1,0,400,1,0,2100,2970,/nowhere/b.png,0\r\n");
    relocateTo = folder + QStringLiteral("/found.png");
    // The first search is answered, the second aborted.
    int asked = 0;
    // Takes the place of the fixture's handler; TearDown still restores the one that was there
    // before the test.
    setMissingFileHandler([&](const QString& path) {
        missing << path;
        return ++asked == 1 ? relocateTo : QString();
    });
    EXPECT_TRUE(paper.LoadStockFiles());
    EXPECT_EQ(missing.size(), 2);
    // The answer is taken as given, without a look at the disk: found.png is not written in this
    // test.
    EXPECT_EQ(paper.FindStock(QStringLiteral("My label"))->BackgroundImage, relocateTo);
    EXPECT_TRUE(paper.FindStock(QStringLiteral("Other"))->BackgroundImage.isEmpty());
    // A picture found for a stock file leaves the load status at 0, while one found for a label's
    // own record sets it to 3.
    EXPECT_EQ(theLoadStatus, 0);
}

// A user stock's picture found elsewhere is kept in the user file, so the
// next start does not ask again. Abort and a new path that cannot be written
// (a comma) leave the stock's line as it was.
TEST_F(PaperTest, AnswerToAPictureSearchIsKeptInTheUserFile)
{
    const QString found = folder + QStringLiteral("/found.png");
    // The file must exist here, because the second load would otherwise ask for it again and spoil
    // the count of 0.
    writeFile(found, "x");
    struct Case
    {
        const char* what;
        QString answer;
        QString pictureNextTime;
        int askedNextTime;
    };
    // After an abort the file still names /nowhere/form.png, so the next start asks once more. A
    // path with a comma would split into two fields, so it serves for this run only and the next
    // start asks as well.
    const Case cases[] = {
        {"relocated", found, found, 0},
        {"aborted", QString(), QString(), 1},
        {"relocated to a path with a comma", folder + QStringLiteral("/a,b.png"), QString(), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(files.user, kHeader + kExample + ",2100,2970,/nowhere/form.png,90\r\n");
        int asked = 0;
        setMissingFileHandler([&](const QString&) {
            ++asked;
            return c.answer;
        });
        CPaper first;
        first.SetStockFiles(files);
        ASSERT_TRUE(first.LoadStockFiles());
        ASSERT_EQ(asked, 1);
        EXPECT_EQ(first.FindStock(QStringLiteral("My label"))->BackgroundImage, c.answer);
        // Gives the save something else to write, so the picture's line has to survive a real
        // rewrite of the file.
        ASSERT_TRUE(first.AddStock(exampleStock(QStringLiteral("Other"))));
        ASSERT_TRUE(first.SaveUserStocks());

        asked = 0;
        // The second start aborts any search, so a picture can only be there if the file already
        // held the right path.
        setMissingFileHandler([&](const QString&) {
            ++asked;
            return QString();
        });
        CPaper next;
        next.SetStockFiles(files);
        ASSERT_TRUE(next.LoadStockFiles());
        EXPECT_EQ(asked, c.askedNextTime);
        const tagPAPERINFO* s = next.FindStock(QStringLiteral("My label"));
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->BackgroundImage, c.pictureNextTime);
        // Shows that the rest of the line came through and that only the picture differs.
        EXPECT_EQ(s->SelectionWidth, 2100);
        EXPECT_NE(next.FindStock(QStringLiteral("Other")), nullptr);
    }
    EXPECT_TRUE(messages.empty());
}

// ---- the user file ---------------------------------------------------------

TEST_F(PaperTest, UserStocksAreSavedWithTheirRealValuesAndReloadEqual)
{
    writeFile(folder + QStringLiteral("/back.bmp"), "x");
    tagPAPERINFO plain = exampleStock(QStringLiteral("Plain"));
    tagPAPERINFO withPicture = exampleStock(QStringLiteral("Picture"));
    withPicture.BackgroundImage = folder + QStringLiteral("/back.bmp");
    withPicture.BackgroundOrientation = 270;
    tagPAPERINFO ownForm = exampleStock(QStringLiteral("Own form"));
    ownForm.SelectionWidth = 2159;
    ownForm.SelectionHeight = 2794;
    tagPAPERINFO builtIn = CPaper::DefaultStock();
    tagPAPERINFO comma = exampleStock(QStringLiteral("Bad, name"));
    // AddStock accepts all five, but only three can be in the file: the built-in stock belongs to
    // the factory file, and a comma in a name would shift every field after it.
    for (const auto& s : {plain, withPicture, ownForm, builtIn, comma})
        ASSERT_TRUE(paper.AddStock(s));

    ASSERT_TRUE(paper.SaveUserStocks());
    const QByteArray bytes = readAll(files.user);
    EXPECT_TRUE(bytes.startsWith(kHeader));
    // With the selection size equal to the page size and no picture, the line is written in its
    // short form of 15 fields.
    EXPECT_TRUE(bytes.contains("Custom,Plain,2100,2970,0,100,50,0,30,600,3,7000,400,7,4000\r\n"));
    // A picture needs the selection size before it, so 2100 and 2970 are written out here although
    // they equal the page.
    EXPECT_TRUE(bytes.contains(",2100,2970," + QFile::encodeName(withPicture.BackgroundImage) +
                               ",270\r\n"));
    EXPECT_FALSE(bytes.contains("A4"));
    EXPECT_FALSE(bytes.contains("Bad"));
    // The header and three stocks make four line ends.
    EXPECT_EQ(bytes.count("\r\n"), 4);

    CPaper reread;
    // With the user file as the only path, whatever is loaded must have come from it.
    reread.SetStockFiles({QString(), files.user, QString()});
    EXPECT_TRUE(reread.LoadStockFiles());
    EXPECT_EQ(reread.StockNames(),
              (QStringList{QStringLiteral("Own form"), QStringLiteral("Picture"),
                           QStringLiteral("Plain")}));
    for (const auto& s : {plain, withPicture, ownForm})
        EXPECT_EQ(*reread.FindStock(s.Name), s) << s.Name.toStdString();
    EXPECT_TRUE(messages.empty());
}

TEST_F(PaperTest, NoUserStockDeletesTheUserFile)
{
    writeFile(files.user, kHeader);
    paper.AddStock(CPaper::DefaultStock());
    // False here means that there was nothing to keep, not that the save failed; only a message
    // tells of a failure.
    EXPECT_FALSE(paper.SaveUserStocks());
    EXPECT_FALSE(QFileInfo::exists(files.user));
    EXPECT_TRUE(messages.empty());
}

TEST_F(PaperTest, FailingToWriteTheUserFileIsReported)
{
    writeFile(folder + QStringLiteral("/plain-file"), "x");
    // The folder part of this path is an ordinary file, so the save fails whatever rights the test
    // runs with.
    paper.SetStockFiles(
        {files.factory, folder + QStringLiteral("/plain-file/Stock2.qdx"), files.legacy});
    paper.AddStock(exampleStock());
    EXPECT_FALSE(paper.SaveUserStocks());
    ASSERT_EQ(messages.messages.size(), 1);
    EXPECT_TRUE(messages.messages[0].text.startsWith(
        QStringLiteral("Unable to save your paper types to ")));
    EXPECT_TRUE(messages.messages[0].text.contains(QStringLiteral("plain-file")));
}

// A save that fails at any step, or on a disk with no room, keeps the user's stock file as
// it was and says so.
TEST_F(PaperTest, FailedSaveOfTheUserFileKeepsTheOldOne)
{
    const QByteArray old = kHeader + kExample + "\r\n";
    for (const char* step : {"write", "flush", "sync", "rename"}) {
        SCOPED_TRACE(step);
        messages.messages.clear();
        writeFile(files.user, old);
        CPaper p;
        p.SetStockFiles(files);
        ASSERT_TRUE(p.LoadStockFiles());
        p.AddStock(exampleStock(QStringLiteral("Second")));
        // Set up only after the load, so that the failure hits the save; it lasts until the end of
        // this round of the loop.
        const testing_support::FailingStep failing(step, 1);
        EXPECT_FALSE(p.SaveUserStocks());
        EXPECT_EQ(readAll(files.user), old);
        ASSERT_EQ(messages.messages.size(), 1);
        EXPECT_TRUE(messages.messages[0].text.startsWith(
            QStringLiteral("Unable to save your paper types to ")));
    }

    const testing_support::SmallDisk disk;
    // Skipping leaves the test here, but the four failing steps above have been checked by then.
    if (disk.path().isEmpty())
        GTEST_SKIP() << disk.skipReason();
    messages.messages.clear();
    const QString user = disk.path() + QStringLiteral("/Stock2.qdx");
    writeFile(user, old);
    // The old file must be on the disk before the disk is filled, as there would be no room for it
    // later.
    ASSERT_TRUE(disk.fill());
    CPaper full;
    full.SetStockFiles({files.factory, user, files.legacy});
    ASSERT_TRUE(full.LoadStockFiles());
    for (int i = 0; i < 3; ++i)
        full.AddStock(exampleStock(QStringLiteral("Extra %1").arg(i)));
    EXPECT_FALSE(full.SaveUserStocks());
    EXPECT_EQ(readAll(user), old);
    EXPECT_EQ(messages.messages.size(), 1);
    // Nothing but the ballast that fills the disk and the old stock file may remain: no
    // half-written copy and no lock.
    EXPECT_EQ(QDir(disk.path()).entryList(QDir::Files | QDir::Hidden),
              (QStringList{QStringLiteral("ballast"), QStringLiteral("Stock2.qdx")}));
}

// Two programs share the user file: each save applies only its own
// additions, changes and deletions to what the file holds at that moment.
TEST_F(PaperTest, SavingKeepsTheStocksAnotherProgramSavedMeanwhile)
{
    writeFile(files.user, kHeader + kExample + "\r\n" +
                              "Custom,Shared,2100,2970,0,0,0,0,0,600,1,0,400,1,0\r\n");
    CPaper other;
    other.SetStockFiles(files);
    // Both load before either saves, so the second program works from a list that is out of date
    // by the time it saves.
    ASSERT_TRUE(paper.LoadStockFiles());
    ASSERT_TRUE(other.LoadStockFiles());

    ASSERT_TRUE(paper.AddStock(exampleStock(QStringLiteral("Mine"))));
    paper.RemoveStock(QStringLiteral("Shared"));
    ASSERT_TRUE(paper.SaveUserStocks());
    tagPAPERINFO changed = exampleStock();
    changed.LabelWidth = 700;
    ASSERT_TRUE(other.AddStock(changed));
    ASSERT_TRUE(other.AddStock(exampleStock(QStringLiteral("Theirs"))));
    ASSERT_TRUE(other.SaveUserStocks()); // still holds "Shared": not its change

    CPaper reread;
    reread.SetStockFiles({QString(), files.user, QString()});
    ASSERT_TRUE(reread.LoadStockFiles());
    // The first save leaves "Mine" and "My label" in the file. The second changes "My label" to
    // 700 and adds "Theirs"; writing out its whole list instead would lose "Mine" and bring
    // "Shared" back.
    EXPECT_EQ(reread.StockNames(), (QStringList{QStringLiteral("Mine"), QStringLiteral("My label"),
                                                QStringLiteral("Theirs")}));
    EXPECT_EQ(reread.FindStock(QStringLiteral("My label"))->LabelWidth, 700);
    // The lock serves one save only and must be gone afterwards, or the next save would find it
    // held.
    EXPECT_FALSE(QFileInfo::exists(files.user + QStringLiteral(".lock")));
    EXPECT_TRUE(messages.empty());
}

// A user file naming a stock twice gives the later line; a change saved to
// that stock is what the file gives next time.
TEST_F(PaperTest, ASavedChangeWinsOverEveryLineOfItsName)
{
    writeFile(files.user, kHeader + kExample + "\r\n" +
                              "Custom,My label,2100,2970,0,100,50,0,30,650,3,7000,400,7,4000\r\n");
    ASSERT_TRUE(paper.LoadStockFiles());
    tagPAPERINFO s = *paper.FindStock(QStringLiteral("My label"));
    EXPECT_EQ(s.LabelWidth, 650);
    s.LabelWidth = 700;
    ASSERT_TRUE(paper.AddStock(s));
    // Changing only the first of the two lines would leave the 650 line behind it, and that one
    // would win at the next load.
    ASSERT_TRUE(paper.SaveUserStocks());

    CPaper reread;
    reread.SetStockFiles({QString(), files.user, QString()});
    ASSERT_TRUE(reread.LoadStockFiles());
    EXPECT_EQ(*reread.FindStock(QStringLiteral("My label")), s);
}

// Programs saving at the same time: every stock each one added is in the file.
TEST_F(PaperTest, ConcurrentSavesLoseNoStock)
{
    // Four programs with eight stocks each must leave 32 stocks in the file.
    constexpr int kChildren = 4, kStocksEach = 8, kLimitSeconds = 60;
    std::vector<pid_t> children;
    for (int c = 0; c < kChildren; ++c) {
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::alarm(kLimitSeconds); // a child stuck on the lock does not outlive the test
            CPaper p;
            p.SetStockFiles(files);
            // The result is not checked, since the user file does not exist until the first of the
            // children has saved.
            p.LoadStockFiles();
            bool ok = true;
            for (int i = 0; i < kStocksEach; ++i) {
                // Saving after each stock makes 32 saves compete for the file. The earlier result
                // stands last in the condition, so a failure does not stop the later stocks from
                // being added and saved.
                ok = p.AddStock(exampleStock(QStringLiteral("Child %1 stock %2").arg(c).arg(i))) &&
                     p.SaveUserStocks() && ok;
            }
            // Ends the child at once, without exit handlers or destructors, so that it neither
            // goes on with the test run nor tidies up what belongs to the parent.
            _exit(ok ? 0 : 1);
        }
        children.push_back(pid);
    }
    {
        // Bounds the wait below, which would otherwise hang along with a child that never ends.
        const testing_support::Deadline deadline(
            "the programs saving stocks at once (a save waiting on another's lock)",
            std::chrono::seconds(kLimitSeconds));
        for (const pid_t pid : children) {
            int status = 0;
            ASSERT_EQ(waitpid(pid, &status, 0), pid);
            // A child killed by its alarm has not exited normally, so it fails here as well as one
            // that reports 1.
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        }
    }
    CPaper reread;
    reread.SetStockFiles({QString(), files.user, QString()});
    ASSERT_TRUE(reread.LoadStockFiles());
    EXPECT_EQ(reread.StockCount(), kChildren * kStocksEach);
}
// A damaged user file is reported once, naming it, and kept aside before the stocks that
// could be read are written back.
TEST_F(PaperTest, DamagedUserFileIsReportedAndKeptAside)
{
    struct Case
    {
        const char* name;
        QByteArray bytes;
        int stocks;
    };
    // The example line sits among the bad ones in the first two cases and must survive. The length
    // of 8 is given because the bytes begin with a zero, which would end the text otherwise. The
    // last case has all 15 fields, but 0 rows make it count as damage too.
    const Case cases[] = {
        {"bad line", kHeader + kExample + "\r\nCustom,Broken,12\r\nnonsense\r\n", 1},
        {"binary", kHeader + QByteArray("\0\x01\x02,\xff\xfe\r\n", 8) + kExample + "\r\n", 1},
        {"no rows", kHeader + "Custom,Zero,2100,2970,0,0,0,0,0,600,3,7000,400,0,4000\r\n", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        messages.messages.clear();
        // The copy kept aside by the previous case would otherwise hide that this case made none.
        QFile::remove(files.user + QStringLiteral(".bad"));
        writeFile(files.user, c.bytes);
        CPaper p;
        p.SetStockFiles(files);
        p.LoadStockFiles();
        // Counts the user's own stocks only, so a built-in stock in the list would not upset the
        // number.
        int userStocks = 0;
        for (const QString& name : p.StockNames())
            userStocks += p.FindStock(name)->BuiltIn == 0;
        EXPECT_EQ(userStocks, c.stocks);
        ASSERT_EQ(messages.messages.size(), 1);
        EXPECT_TRUE(messages.messages[0].text.startsWith(QStringLiteral("Unexpected file format")));
        EXPECT_TRUE(messages.messages[0].text.contains(QDir::toNativeSeparators(files.user)));
        // The copy is the damaged file byte for byte, including the parts that could not be read.
        EXPECT_EQ(readAll(files.user + QStringLiteral(".bad")), c.bytes);

        // The file now holds what could be read: the next start says nothing.
        messages.messages.clear();
        CPaper next;
        next.SetStockFiles(files);
        next.LoadStockFiles();
        EXPECT_TRUE(messages.empty());
        EXPECT_EQ(next.StockCount(), c.stocks);
        // A start that finds the file in order must not replace the copy kept aside.
        EXPECT_EQ(readAll(files.user + QStringLiteral(".bad")), c.bytes);
    }
    // A sound file says nothing and leaves nothing aside.
    messages.messages.clear();
    QFile::remove(files.user + QStringLiteral(".bad"));
    // An empty line at the end is no damage.
    writeFile(files.user, kHeader + kExample + "\r\n\r\n");
    CPaper sound;
    sound.SetStockFiles(files);
    EXPECT_TRUE(sound.LoadStockFiles());
    EXPECT_TRUE(messages.empty());
    EXPECT_FALSE(QFileInfo::exists(files.user + QStringLiteral(".bad")));
}

TEST_F(PaperTest, CommasAndLineBreaksAreRefusedInStockTexts)
{
    tagPAPERINFO s = exampleStock();
    EXPECT_TRUE(CPaper::AreStockTextsValid(s));
    // The plus sign turns each lambda into a plain function pointer; without it the four would
    // have different types and could not share one list.
    for (auto set : {+[](tagPAPERINFO& x) { x.Category = QStringLiteral("A,B"); },
                     +[](tagPAPERINFO& x) { x.Name = QStringLiteral("4,5 per sheet"); },
                     +[](tagPAPERINFO& x) { x.BackgroundImage = QStringLiteral("/a,b/c.png"); },
                     +[](tagPAPERINFO& x) { x.Name = QStringLiteral("two\nlines"); }}) {
        tagPAPERINFO t = s;
        set(t);
        // A comma separates fields and a line break ends the stock, so either one in a text would
        // change how the line reads.
        EXPECT_FALSE(CPaper::AreStockTextsValid(t));
    }
    EXPECT_FALSE(platform::StringTable::text(CPaper::StockTextsRefusedMessage).isEmpty());
}

// ---- start-up ----------------------------------------------------------

TEST_F(PaperTest, NoStockAtAllFallsBackToTheBuiltInA4)
{
    // The round without a file has to come first, because the second round writes one that stays.
    // Its only line has too few fields, so both rounds end with no stock read.
    for (bool headerOnly : {false, true}) {
        SCOPED_TRACE(headerOnly ? "stock file without stocks" : "no stock file");
        if (headerOnly)
            writeFile(files.factory, kHeader + "Broken,Line\r\n");
        CPaper p;
        p.SetStockFiles(files);
        p.Initialize(QStringLiteral("Missing"));
        ASSERT_NE(p.CurrentStock(), nullptr);
        EXPECT_EQ(*p.CurrentStock(), CPaper::DefaultStock());
        // The default stock joins the list and is not just a stand-by, so it can be found and
        // selected like any other.
        EXPECT_EQ(p.StockCount(), 1);
    }
}

TEST_F(PaperTest, InitializeSelectsTheNameElseA4ElseTheFirstStock)
{
    FakePrinter printer;
    writeFile(files.factory, kHeader + "F,Beta,2100,2970,0,0,0,0,0,600,1,0,400,1,0\r\n" +
                                 "F,Gamma,2100,2970,0,0,0,0,0,600,1,0,400,1,0\r\n");
    {
        CPaper p;
        p.SetStockFiles(files);
        p.SetPrinter(&printer);
        p.Initialize(QStringLiteral("Gamma"));
        EXPECT_EQ(p.CurrentStock()->Name, QStringLiteral("Gamma"));
        // Initialize selects the stock by its name, and this is what sets the offset for its label
        // of 600 x 400.
        EXPECT_EQ(theLabelOffset, QPoint(20, 20));
    }
    // Cleared together with the offset, so that traces of the first selection cannot be taken for
    // those of the second.
    printer.calls.clear();
    theLabelOffset = QPoint(-1, -1);
    CPaper p;
    p.SetStockFiles(files);
    p.SetPrinter(&printer);
    p.Initialize(QStringLiteral("Delta"));
    // Neither the name nor "A4": the first stock, taken without selecting it.
    EXPECT_EQ(p.CurrentStock()->Name, QStringLiteral("Beta"));
    EXPECT_TRUE(printer.calls.isEmpty());
    EXPECT_EQ(theLabelOffset, QPoint(-1, -1));
}

TEST_F(PaperTest, RemovingTheCurrentStockKeepsACurrentStock)
{
    // No file has been loaded, so this is the only stock in the list. Removing it must bring in
    // the default A4 rather than leave the paper without a current stock.
    paper.AddStock(exampleStock());
    ASSERT_TRUE(paper.SelectStock(QStringLiteral("My label")));
    paper.RemoveStock(QStringLiteral("My label"));
    // An unknown name is passed over and leaves the current stock alone.
    paper.RemoveStock(QStringLiteral("Not there"));
    ASSERT_NE(paper.CurrentStock(), nullptr);
    EXPECT_EQ(paper.CurrentStock()->Name, QStringLiteral("A4"));
}

// ---- selection -----------------------------------------------------------

TEST_F(PaperTest, SelectStockSetsOffsetsAndThePrinter)
{
    FakePrinter printer;
    paper.SetPrinter(&printer);
    tagPAPERINFO half = exampleStock(QStringLiteral("A5 landscape"));
    half.LabelWidth = 2100;
    half.LabelHeight = 1485;
    tagPAPERINFO turned = exampleStock(QStringLiteral("Turned"));
    turned.BackgroundImage = QStringLiteral("/x/form.png");
    turned.BackgroundOrientation = 270;
    tagPAPERINFO upright = turned;
    upright.Name = QStringLiteral("Upright");
    upright.BackgroundOrientation = 180;
    for (const auto& s : {half, turned, upright})
        paper.AddStock(s);

    EXPECT_TRUE(paper.SelectStock(QStringLiteral("A5 landscape")));
    EXPECT_EQ(theLabelOffset, QPoint(72, 72));
    // The shadow offset is half the label offset: 72 / 2 = 36.
    EXPECT_EQ(theShadowOffset, QPoint(36, 36));
    // Without a background picture the orientation is left alone.
    EXPECT_EQ(printer.calls, QStringList{QStringLiteral("form:A5 landscape 2100x2970")});

    printer.calls.clear();
    EXPECT_TRUE(paper.SelectStock(QStringLiteral("Turned"), QStringLiteral("Tray 2")));
    // The form goes first, then the bin, then the orientation. A picture turned by 270 asks for
    // landscape, 2, while one turned by 180 still fits portrait, 1. The bin is asked for only when
    // one is named.
    EXPECT_EQ(printer.calls,
              (QStringList{QStringLiteral("form:Turned 2100x2970"), QStringLiteral("bin:Tray 2"),
                           QStringLiteral("orientation:2")}));
    printer.calls.clear();
    EXPECT_TRUE(paper.SelectStock(QStringLiteral("Upright")));
    EXPECT_EQ(printer.calls.last(), QStringLiteral("orientation:1"));

    printer.calls.clear();
    // The name is looked up before anything changes, so a failed selection leaves both the current
    // stock and the printer as they were.
    EXPECT_FALSE(paper.SelectStock(QStringLiteral("Unknown")));
    EXPECT_EQ(paper.CurrentStock()->Name, QStringLiteral("Upright"));
    EXPECT_TRUE(printer.calls.isEmpty());
}

// ---- legacy stock file -------------------------------------------------

TEST_F(PaperTest, LegacyFileOfTheOldestLayoutIsImportedThenDeleted)
{
    // The import deletes its file, so it works on a copy and not on the fixture.
    QFile::copy(fixture(QStringLiteral("paper/legacy40.plf")), files.legacy);
    EXPECT_TRUE(paper.LoadStockFiles());
    EXPECT_FALSE(QFileInfo::exists(files.legacy));
    ASSERT_EQ(paper.StockCount(), 40);
    for (int n = 1; n <= 40; ++n) {
        const tagPAPERINFO* s =
            paper.FindStock(QStringLiteral("Old stock %1").arg(n, 2, 10, QLatin1Char('0')));
        ASSERT_NE(s, nullptr) << n;
        EXPECT_EQ(s->Category, QStringLiteral("Custom"));
        EXPECT_EQ(s->BuiltIn, 0);
        EXPECT_EQ(s->Continuous, 0);
        EXPECT_EQ(s->TopMargin, 100 + n);
        EXPECT_EQ(s->LabelWidth, 600 + n);
        EXPECT_EQ(s->HorzPitch, 7000);
        EXPECT_EQ(s->LabelHeight, 400);
        // For the first stock this is 4110 hundredths, a pitch of 41.1 mm for a label 40.0 mm
        // high.
        EXPECT_EQ(s->VertPitch, (410 + n) * 10);
        EXPECT_EQ(s->SelectionWidth, 2100);
        EXPECT_EQ(s->SelectionHeight, 2970);
    }
    // The imported stocks are in the user file before the legacy file goes.
    CPaper reread;
    // The legacy file is gone, so the user file must now hold all 40 by itself.
    reread.SetStockFiles({QString(), files.user, QString()});
    reread.LoadStockFiles();
    EXPECT_EQ(reread.StockCount(), 40);
}

TEST_F(PaperTest, LegacyFileWithAVersionKeepsKnownStocksAndSkipsUnprintableOnes)
{
    writeFile(files.factory, kHeader + "Standard,A4,2100,2970,0,0,0,0,0,2100,1,0,2970,1,0\r\n");
    QFile::copy(fixture(QStringLiteral("paper/legacy264.plf")), files.legacy);
    EXPECT_TRUE(paper.LoadStockFiles());
    EXPECT_EQ(paper.StockNames(),
              (QStringList{QStringLiteral("A4"), QStringLiteral("Roll 62 x 29 mm")}));
    // The width from the factory file has to stand; a stock already known is not replaced by the
    // legacy import.
    EXPECT_EQ(paper.FindStock(QStringLiteral("A4"))->LabelWidth, 2100);
    const tagPAPERINFO* roll = paper.FindStock(QStringLiteral("Roll 62 x 29 mm"));
    EXPECT_EQ(roll->Continuous, 1);
    EXPECT_EQ(roll->LeftMargin, 20);
    EXPECT_EQ(roll->LabelWidth, 620);
}

TEST_F(PaperTest, FailedLegacyImportKeepsTheFile)
{
    const QByteArray whole = readAll(fixture(QStringLiteral("paper/legacy40.plf")));
    // The last stock is cut short.
    writeFile(files.legacy, whole.left(whole.size() - 10));
    EXPECT_FALSE(paper.LoadStockFiles());
    EXPECT_TRUE(QFileInfo::exists(files.legacy));
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_TRUE(messages.messages[0].text.contains(QStringLiteral("unexpected file format")));
    EXPECT_TRUE(messages.messages[0].text.contains(QDir::toNativeSeparators(files.legacy)));
    // The stocks read before the error stay.
    EXPECT_EQ(paper.StockCount(), 39);
}

// A damaged legacy file is named, and reported once until it changes (the
// profile remembers its size and time).
TEST_F(PaperTest, DamagedLegacyFileIsReportedOnceNamingIt)
{
    const QByteArray whole = readAll(fixture(QStringLiteral("paper/legacy40.plf")));
    writeFile(files.legacy, whole.left(whole.size() - 10));
    const QString profile = folder + QStringLiteral("/Tavelle.conf");
    // Two starts share one profile. The first reports the file and notes it there, so the second
    // keeps quiet, though the file stays in place both times.
    for (int start = 0; start < 2; ++start) {
        CPaper p;
        p.SetStockFiles(files);
        // The profile has to be set before the load, which looks there to see whether this file
        // was already reported.
        p.SetReportProfile(profile);
        p.LoadStockFiles();
        EXPECT_TRUE(QFileInfo::exists(files.legacy)) << start;
    }
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_TRUE(messages.messages[0].text.contains(QDir::toNativeSeparators(files.legacy)));
    // A changed file is reported again.
    writeFile(files.legacy, whole.left(whole.size() - 20));
    // The file was cut by 20 bytes instead of 10, so its size differs from the remembered one even
    // if both were written within the same tick of the clock.
    CPaper p;
    p.SetStockFiles(files);
    p.SetReportProfile(profile);
    p.LoadStockFiles();
    EXPECT_EQ(messages.messages.size(), 2u);
}

// A legacy stock whose name holds a comma cannot be written to the user file:
// the legacy file stays, the stock is named, and the other stocks are saved.
TEST_F(PaperTest, LegacyStockWithACommaKeepsTheFileAndIsNamed)
{
    QFile::copy(fixture(QStringLiteral("paper/legacy264_comma.plf")), files.legacy);
    // One stock that cannot be kept does not fail the load; the message and the legacy file still
    // in place tell of it.
    EXPECT_TRUE(paper.LoadStockFiles());
    EXPECT_TRUE(QFileInfo::exists(files.legacy));
    EXPECT_NE(paper.FindStock(QStringLiteral("Plain roll")), nullptr);
    EXPECT_EQ(paper.FindStock(QStringLiteral("Roll, 62 mm")), nullptr);
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_TRUE(messages.messages[0].text.contains(QStringLiteral("Roll, 62 mm")));
    EXPECT_TRUE(messages.messages[0].text.contains(QDir::toNativeSeparators(files.legacy)));
    CPaper reread;
    reread.SetStockFiles({QString(), files.user, QString()});
    reread.LoadStockFiles();
    EXPECT_NE(reread.FindStock(QStringLiteral("Plain roll")), nullptr);
}

// ---- the label file ------------------------------------------------------

TEST_F(PaperTest, Version105PitchesAreTenthsOfAMillimetre)
{
    loadRecord(paper, readAll(fixture(QStringLiteral("paper/record105.bin"))), 105);
    const tagPAPERINFO* s = paper.CurrentStock();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->Name, QStringLiteral("Old label stock"));
    // Pitches are kept in hundredths, so a record's 700 tenths become 7000; taken over as they
    // are, they would give a pitch of 7 mm.
    EXPECT_EQ(s->HorzPitch, 7000);
    EXPECT_EQ(s->VertPitch, 4000);
    EXPECT_EQ(s->Category, QStringLiteral("Custom"));
    EXPECT_EQ(s->SelectionWidth, 2100);
    EXPECT_EQ(s->SelectionHeight, 2970);
    // Compares addresses: the current stock is the entry in the list itself, not a copy beside it.
    EXPECT_EQ(paper.FindStock(s->Name), s);
}

TEST_F(PaperTest, OlderLabelsUseTheLocalStockOfTheirName)
{
    // Unknown here: joins the list as a custom stock.
    loadRecord(paper, readAll(fixture(QStringLiteral("paper/record250.bin"))), 250);
    tagPAPERINFO expected = exampleStock(QStringLiteral("Stock of 250"));
    // The example stock has a corner radius of 30, but the stock loaded from this record has none.
    expected.CornerRadius = 0;
    EXPECT_EQ(*paper.CurrentStock(), expected);

    // Known here: the local stock is used unchanged, picture included.
    CPaper p;
    // Differs from the record in its sizes as well as its picture, so any value taken from the
    // record would show.
    tagPAPERINFO local = CPaper::DefaultStock();
    local.Name = QStringLiteral("Stock of 250");
    local.BackgroundImage = QStringLiteral("/forms/a.png");
    p.AddStock(local);
    loadRecord(p, readAll(fixture(QStringLiteral("paper/record250.bin"))), 250);
    EXPECT_EQ(*p.CurrentStock(), local);
    EXPECT_EQ(p.CurrentStock(), p.FindStock(local.Name));
    // The local stock's picture does not exist either, yet using the stock for a label does not
    // start a search.
    EXPECT_TRUE(missing.isEmpty());
}

TEST_F(PaperTest, BackgroundPathsResolveInTheLabelsFolder)
{
    const QString labels = folder + QStringLiteral("/labels/");
    writeFile(labels + QStringLiteral("pics/back.bmp"), "x");
    writeFile(labels + QStringLiteral("back.bmp"), "x");
    // A file at the parent's pics/back.bmp must not be taken instead.
    writeFile(folder + QStringLiteral("/pics/back.bmp"), "x");
    // Picture paths are resolved while the record is read, so the label folder must be set before
    // that.
    theLabelFolder = labels;

    loadRecord(paper, readAll(fixture(QStringLiteral("paper/record609_background.bin"))), 609);
    EXPECT_EQ(paper.CurrentStock()->BackgroundImage, labels + QStringLiteral("pics/back.bmp"));
    EXPECT_EQ(paper.CurrentStock()->BackgroundOrientation, 90);
    loadRecord(paper, readAll(fixture(QStringLiteral("paper/record609_dot_background.bin"))), 609);
    EXPECT_EQ(paper.CurrentStock()->BackgroundImage, labels + QStringLiteral("back.bmp"));
    EXPECT_TRUE(missing.isEmpty());
    EXPECT_EQ(theLoadStatus, 0);
}

TEST_F(PaperTest, MissingBackgroundIsSearchedFor)
{
    // Nothing is ever written to this folder, so the picture cannot be found there.
    theLabelFolder = folder + QStringLiteral("/empty/");
    relocateTo = folder + QStringLiteral("/elsewhere.bmp");
    loadRecord(paper, readAll(fixture(QStringLiteral("paper/record609_background.bin"))), 609);
    ASSERT_EQ(missing.size(), 1);
    EXPECT_TRUE(missing[0].endsWith(QStringLiteral("/empty/pics/back.bmp")));
    EXPECT_EQ(paper.CurrentStock()->BackgroundImage, relocateTo);
    // The stock now names another picture than the label file does, and the status of 3 tells the
    // caller so. After an abort it stays at 0.
    EXPECT_EQ(theLoadStatus, 3);

    // Abort: the stock stays, without its picture.
    CPaper p;
    // The first load left 3 here, which would hide what the second one does.
    theLoadStatus = 0;
    relocateTo.clear();
    loadRecord(p, readAll(fixture(QStringLiteral("paper/record609_background.bin"))), 609);
    EXPECT_TRUE(p.CurrentStock()->BackgroundImage.isEmpty());
    EXPECT_EQ(p.CurrentStock()->Name, QStringLiteral("With background"));
    EXPECT_EQ(theLoadStatus, 0);
}

TEST_F(PaperTest, EachRecordStepsTheProgressDialog)
{
    struct Counter : ProgressSink
    {
        int steps = 0;
        void StepIt() override { ++steps; }
    } counter;
    // The global points to a local object, so it is set back to null before the test ends.
    theProgressDialog = &counter;
    paper.AddStock(exampleStock());
    paper.SelectStock(QStringLiteral("My label"));
    const QByteArray bytes = storeRecord(paper);
    loadRecord(paper, bytes, 609);
    theProgressDialog = nullptr;
    // One step for storing the record and one for loading it.
    EXPECT_EQ(counter.steps, 2);
}

TEST_F(PaperTest, RecordWithoutRowsIsAnArchiveError)
{
    try {
        loadRecord(paper, readAll(fixture(QStringLiteral("paper/record609_zero_rows.bin"))), 609);
        // Reached only if the load throws nothing.
        FAIL() << "no error";
    } catch (const platform::ArchiveError& e) {
        EXPECT_EQ(e.cause(), platform::ArchiveError::BadData);
        EXPECT_STREQ(e.what(), "Unexpected file format");
    }
    // The record is refused before it touches the list, so the paper is as empty as it was before
    // the load.
    EXPECT_EQ(paper.CurrentStock(), nullptr);
    EXPECT_EQ(paper.StockCount(), 0);
}

TEST_F(PaperTest, StoredRecordReloadsWithTheSameValuesAndPathForms)
{
    const QString labels = folder + QStringLiteral("/labels/");
    writeFile(labels + QStringLiteral("pics/back.bmp"), "x");
    tagPAPERINFO s = exampleStock();
    // Values other than the defaults, so a field that is not stored or is read at the wrong place
    // makes the comparison fail.
    s.Continuous = 1;
    s.Type = 1;
    s.BuiltIn = 0;
    s.SelectionWidth = 1000;
    s.SelectionHeight = 1500;
    s.BackgroundImage = labels + QStringLiteral("pics/back.bmp");
    s.BackgroundOrientation = 180;
    paper.AddStock(s);
    paper.SelectStock(s.Name);
    theLabelFolder = labels;

    // The three ways to store the same picture: its full path, a path relative to the label
    // folder, and the bare file name behind the zip folder's prefix. In the relative form "..\"
    // stands for the label folder itself and not for its parent, so "..\pics\back.bmp" means
    // labels/pics/back.bmp.
    struct
    {
        bool relative;
        bool zip;
        QByteArray stored;
    } forms[] = {{false, false, QFile::encodeName(s.BackgroundImage)},
                 {true, false, "..\\pics\\back.bmp"},
                 {false, true, ".\\back.bmp"}};
    theZipPictureFolder = QStringLiteral(".\\");
    for (const auto& f : forms) {
        SCOPED_TRACE(f.stored.constData());
        paper.StoreRelativePaths = f.relative;
        paper.ZipExportActive = f.zip;
        const QByteArray bytes = storeRecord(paper);
        // A text is stored behind a byte with its length, so looking for both finds the exact path
        // and not the tail of a longer one. For the relative form that byte is 16.
        EXPECT_TRUE(bytes.contains(char(f.stored.size()) + f.stored));
        // The zip form would resolve to back.bmp directly in the label folder, where this test has
        // no file, so it is not loaded again.
        if (f.zip)
            continue;
        CPaper reloaded;
        loadRecord(reloaded, bytes, 609);
        // Both forms must come back as the same full path, since the stock in memory always holds
        // that.
        EXPECT_EQ(*reloaded.CurrentStock(), s);
    }
    EXPECT_TRUE(missing.isEmpty());
}

TEST_F(PaperTest, LabelStockLeavesTheUsersStockOfTheSameNameAlone)
{
    tagPAPERINFO mine = exampleStock(QStringLiteral("Mine"));
    paper.AddStock(mine);
    ASSERT_TRUE(paper.SaveUserStocks());
    const QByteArray before = readAll(files.user);

    // The same name with other values, as another machine saved it.
    CPaper other;
    tagPAPERINFO theirs = mine;
    theirs.LabelWidth = 700;
    theirs.BuiltIn = 1;
    other.AddStock(theirs);
    other.SelectStock(theirs.Name);
    const QByteArray label = storeRecord(other);

    // The name is known but the values differ, so the label's stock becomes current outside the
    // list and the list keeps the user's stock.
    loadRecord(paper, label, 609);
    EXPECT_EQ(*paper.CurrentStock(), theirs);
    EXPECT_TRUE(paper.CurrentIsLabelStock());
    EXPECT_EQ(*paper.FindStock(QStringLiteral("Mine")), mine);
    tagPAPERINFO current;
    // GetStock follows the current stock, so printing and display use the label's 700 and not the
    // 600 of the list.
    ASSERT_TRUE(paper.GetStock(current));
    EXPECT_EQ(current.LabelWidth, 700);
    // Saved again, the label keeps its stock.
    CPaper again;
    // This paper has no stock called "Mine", so the values can only come from the record stored a
    // moment ago.
    loadRecord(again, storeRecord(paper), 609);
    EXPECT_EQ(*again.CurrentStock(), theirs);

    ASSERT_TRUE(paper.SaveUserStocks());
    // The label's stock is no change of the user's, so the save must leave the file as it was,
    // byte for byte.
    EXPECT_EQ(readAll(files.user), before);

    // Choosing the stock by name takes the user's own.
    ASSERT_TRUE(paper.SelectStock(QStringLiteral("Mine")));
    EXPECT_FALSE(paper.CurrentIsLabelStock());
    EXPECT_EQ(*paper.CurrentStock(), mine);

    // A label whose record equals the local stock (but for the built-in
    // flag) simply selects it.
    tagPAPERINFO same = mine;
    same.BuiltIn = 1;
    // Replaces the other paper's stock of that name, so the record stored next has the user's
    // values and only the built-in flag differs.
    other.AddStock(same);
    other.SelectStock(same.Name);
    loadRecord(paper, storeRecord(other), 609);
    EXPECT_FALSE(paper.CurrentIsLabelStock());
    EXPECT_EQ(paper.CurrentStock(), paper.FindStock(QStringLiteral("Mine")));
}

// ---- the factory file ------------------------------------------------------

TEST_F(PaperTest, FactoryStocksLoadFitTheirPagesAndRoundTripThroughALabel)
{
    const QString factory = CPaper::StockFiles::standard().factory;
    ASSERT_TRUE(QFileInfo::exists(factory)) << factory.toStdString();
    const QByteArray bytes = readAll(factory);
    EXPECT_TRUE(bytes.startsWith(kHeader));
    // As many pairs as line feeds means that every line ends in CR LF.
    EXPECT_EQ(bytes.count("\r\n"), bytes.count("\n"));

    CPaper p;
    // The user and legacy paths stay in the test folder, where neither file exists, so the counts
    // below are those of the factory file alone.
    p.SetStockFiles({factory, files.user, files.legacy});
    EXPECT_TRUE(p.LoadStockFiles());
    // One is taken off for the header.
    EXPECT_EQ(p.StockCount(), bytes.count("\r\n") - 1); // every line loads
    EXPECT_GE(p.StockCount(), 30);
    const tagPAPERINFO* a4 = p.FindStock(QStringLiteral("A4"));
    ASSERT_NE(a4, nullptr);
    EXPECT_EQ(a4->PageWidth, 2100);
    EXPECT_EQ(a4->PageHeight, 2970);
    EXPECT_EQ(p.GetCategories(),
              (QStringList{QStringLiteral("A4 Sheets"), QStringLiteral("US Letter Sheets"),
                           QStringLiteral("Thermal Rolls")}));

    for (const QString& name : p.StockNames()) {
        SCOPED_TRACE(name.toStdString());
        // A copy, so that what is compared at the end does not depend on the list, which is loaded
        // into further down.
        const tagPAPERINFO s = *p.FindStock(name);
        EXPECT_EQ(s.BuiltIn, 1);
        EXPECT_TRUE(CPaper::IsUsableStock(s));
        EXPECT_TRUE(CPaper::AreStockTextsValid(s));
        EXPECT_GE(s.TopMargin, 0);
        EXPECT_GE(s.LeftMargin, 0);
        // A pitch is 0 exactly when there is no second label in that direction.
        EXPECT_EQ(s.HorzPitch == 0, s.Columns == 1);
        EXPECT_EQ(s.VertPitch == 0, s.Rows == 1);
        // The last label ends inside the page, and labels do not overlap.
        EXPECT_LE(s.LeftMargin + ((s.Columns - 1) * s.HorzPitch + 5) / 10 + s.LabelWidth,
                  s.PageWidth);
        // Adding 5 before dividing rounds the hundredths to tenths. With the example stock this
        // gives 100 + (6 x 4000 + 5) / 10 + 400 = 2900, within the page of 2970.
        EXPECT_LE(s.TopMargin + ((s.Rows - 1) * s.VertPitch + 5) / 10 + s.LabelHeight,
                  s.PageHeight);
        if (s.Columns > 1) {
            // The width is multiplied by ten to compare it in hundredths, the unit of the pitch.
            EXPECT_GE(s.HorzPitch, s.LabelWidth * 10);
        }
        if (s.Rows > 1) {
            EXPECT_GE(s.VertPitch, s.LabelHeight * 10);
        }

        ASSERT_TRUE(p.SelectStock(name));
        EXPECT_GE(p.GetBottomMargin(), 0);
        const QByteArray label = storeRecord(p);
        // Reloaded here it is the factory stock; on a machine without it the
        // label brings the same values.
        loadRecord(p, label, 609);
        EXPECT_EQ(p.CurrentStock(), p.FindStock(name));
        CPaper elsewhere;
        loadRecord(elsewhere, label, 609);
        ASSERT_NE(elsewhere.CurrentStock(), nullptr);
        EXPECT_EQ(*elsewhere.CurrentStock(), s);
    }
}

// ---- geometry and export -------------------------------------------------

TEST_F(PaperTest, AsPrintedSizesAndPrintableLabelRect)
{
    FakePrinter printer;
    paper.SetPrinter(&printer);
    paper.AddStock(exampleStock());
    paper.SelectStock(QStringLiteral("My label"));
    // The last of the seven rows ends at 100 + 6 x 400 + 400 = 2900, which leaves 70 of the 2970.
    EXPECT_EQ(paper.GetBottomMargin(), 70);

    // Without a usable printer the page is portrait and wholly printable.
    printer.ready = false;
    EXPECT_EQ(paper.GetLabelWidth(), 600);
    EXPECT_EQ(paper.GetPrintableLabelRect(), platform::Rect(0, 0, 600, 400));

    printer.ready = true;
    printer.area = platform::Rect(60, 120, 1960, 2800);
    // The rect must hold for every label on the sheet. The top row loses 120 - 100 = 20 and the
    // bottom row 2900 - 2800 = 100, giving 20 to 300. Across, the first column loses 10 and the
    // last one 2050 - 1960 = 90; the sum of 100 is split evenly, so the rect runs from 50 to 550
    // and stays centred.
    EXPECT_EQ(paper.GetPrintableLabelRect(), platform::Rect(50, 20, 550, 300));

    printer.orientation = PaperPrinter::Landscape;
    printer.area = platform::Rect(120, 60, 2800, 1960);
    EXPECT_EQ(paper.GetLabelWidth(), 400);
    EXPECT_EQ(paper.GetLabelHeight(), 600);
    EXPECT_EQ(paper.GetPageWidth(), 2970);
    EXPECT_EQ(paper.GetPageHeight(), 2100);
    // On the turned page the bottom margin of 70 lies at the left. The first label loses 120 - 70
    // = 50, and the last one ends at 2870 and loses 70, giving 50 to 330. Down the page the losses
    // of 10 and 90 are split evenly again, giving 50 to 550.
    EXPECT_EQ(paper.GetPrintableLabelRect(), platform::Rect(50, 50, 330, 550));

    // A printable area that misses the label entirely gives an empty rect.
    printer.area = platform::Rect(0, 3000, 10, 3010);
    EXPECT_EQ(paper.GetPrintableLabelRect(), platform::Rect());
}

TEST_F(PaperTest, TemplateBlockAndDisplayTexts)
{
    paper.AddStock(exampleStock());
    paper.SelectStock(QStringLiteral("My label"));
    TemplateWriter out;
    paper.WriteTemplate(out);
    // Sizes are written in tenths of a millimetre (TMM) but pitches in hundredths (HMM), just as
    // the stock holds them, so nothing is converted.
    EXPECT_EQ(out.bytes(),
              QByteArray("<paper>\r\n\r\n"
                         "  <page units=\"TMM\" width=\"2100\" height=\"2970\"/>\r\n"
                         "  <margins units=\"TMM\" left=\"50\" top=\"100\"/>\r\n"
                         "  <sign units=\"TMM\" type=\"0\" corner-radius=\"30\" width=\"600\" "
                         "height=\"400\"/>\r\n"
                         "  <layout rows=\"7\" columns=\"3\"/>\r\n"
                         "  <pitch units=\"HMM\" horizontal=\"7000\" vertical=\"4000\"/>\r\n"
                         "\r\n</paper>\r\n\r\n"));

    // The default locale belongs to the whole program, so it is put back at the end for the tests
    // that follow.
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // Three columns by seven rows.
    EXPECT_EQ(paper.FormatLabelsPerPage(), QStringLiteral("21"));
    // Unit 0 is millimetres, so 600 reads 60 with one decimal; unit 1 is inches with two decimals,
    // so the height of 400 gives 400 / 254 = 1.57. The decimal sign follows the default locale at
    // the time of the call.
    EXPECT_EQ(paper.FormatLabelWidth(0), QStringLiteral("60,0"));
    EXPECT_EQ(paper.FormatLabelHeight(1), QStringLiteral("1,57"));
    QLocale::setDefault(QLocale::c());
    EXPECT_EQ(paper.FormatLabelWidth(1), QStringLiteral("2.36"));
    QLocale::setDefault(previous);
}

TEST_F(PaperTest, CategoriesOnceWithoutRegardToCaseAndNamesByExactCategory)
{
    tagPAPERINFO a = exampleStock(QStringLiteral("a"));
    tagPAPERINFO b = exampleStock(QStringLiteral("b"));
    b.Category = QStringLiteral("CUSTOM");
    tagPAPERINFO c = exampleStock(QStringLiteral("c"));
    c.Category = QStringLiteral("Rolls");
    for (const auto& s : {a, b, c})
        paper.AddStock(s);
    // "Custom" and "CUSTOM" count as one category, listed in the spelling of stock a.
    EXPECT_EQ(paper.GetCategories(),
              (QStringList{QStringLiteral("Custom"), QStringLiteral("Rolls")}));
    // Unlike the category list, this compares the spelling exactly, so each of the two spellings
    // gives only its own stock.
    EXPECT_EQ(paper.GetStockNames(QStringLiteral("Custom")), QStringList{QStringLiteral("a")});
    EXPECT_EQ(paper.GetStockNames(QStringLiteral("CUSTOM")), QStringList{QStringLiteral("b")});
}

} // namespace

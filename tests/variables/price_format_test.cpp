/*
 * Checks how the list of price formats is built, searched, loaded, saved and carried inside label
 * records. Two known formats, euro() and pence(), serve as input, and what is written is compared
 * byte for byte with fixture files. A new CPriceFormatList holds the standard format alone, so the
 * counts expected below are one higher than the number of formats added or read. Label records
 * also depend on globals: theElementList decides which formats are written, theFileVersion how
 * flags are read, and theProgressDialog receives the steps. Messages are captured, so a test can
 * check that a failure is reported or that a success is quiet.
 */
#include "variables/price_format.h"

#include "support/full_disk.h"
#include "support/message_capture.h"
#include "support/test_support.h"

#include "model/element_hooks.h"
#include "model/element_list.h"
#include "model/globals.h"
#include "model/label_window.h"
#include "model/progress_sink.h"
#include "model/template_writer.h"
#include "support/print_to.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <gtest/gtest.h>

#include <ostream>

using testing_support::fixture;
using testing_support::makeFolder;
using testing_support::writeFile;

namespace {

QByteArray readFixture(const char* name)
{
    return testing_support::readFixture(QStringLiteral("records/") + QLatin1String(name));
}

using testing_support::readFile;

// A copy of a fixture in a fresh folder; its path.
QString copyFixture(const char* name)
{
    // Working on a copy lets a test save over or remove the file while the fixture stays as it is.
    const QString path = makeFolder(QStringLiteral("pff")) + QStringLiteral("/Tavelle.pff");
    writeFile(path, readFixture(name));
    return path;
}

// The two formats the fixture generator writes.
tagPRICEFORMAT euro()
{
    tagPRICEFORMAT f;
    f.name = QStringLiteral("Euro");
    const QString texts[] = {QStringLiteral("€"), {}, QStringLiteral(","), {}, QStringLiteral("c")};
    const double sizes[] = {1.0, 1.0, 0.5, 0.5, 0.4};
    const qint32 aligns[] = {3, 3, 0, 0, 2};
    // The commas join three assignments into one loop body, so each part gets its text, size and
    // alignment together.
    for (int p = 0; p < 5; ++p)
        f.partText[p] = texts[p], f.partSize[p] = sizes[p], f.partAlignment[p] = aligns[p];
    f.digitSeparator = QStringLiteral(".");
    // These flags differ from the defaults 0, 0, 0, 1, 1 in four places, which lets a test see
    // whether a flag was read or defaulted.
    f.secondaryAlwaysShow = 1, f.secondaryNeverShow = 0, f.symbolSuffix = 1;
    f.primaryAlwaysShow = 0, f.secondaryShowZero = 0;
    return f;
}

tagPRICEFORMAT pence()
{
    tagPRICEFORMAT f;
    f.name = QStringLiteral("Pence");
    const QString texts[] = {QStringLiteral("£"), {}, QStringLiteral("."), {}, QStringLiteral("p")};
    // 0.555 is not a whole percent. The file must keep it exactly, while the template text cuts it
    // to 55, so one format serves to test both.
    const double sizes[] = {0.75, 1.0, 0.555, 0.555, 0.6};
    const qint32 aligns[] = {1, 3, 0, 0, 3};
    for (int p = 0; p < 5; ++p)
        f.partText[p] = texts[p], f.partSize[p] = sizes[p], f.partAlignment[p] = aligns[p];
    f.digitSeparator = QStringLiteral(",");
    f.secondaryAlwaysShow = 0, f.secondaryNeverShow = 1, f.symbolSuffix = 0;
    f.primaryAlwaysShow = 1, f.secondaryShowZero = 1;
    return f;
}

// A price element as the element list sees one.
class CTestPrice : public CElement, public PriceElementServices
{
public:
    explicit CTestPrice(const QString& format = QString()) : format(format) {}
    QString format;
    QByteArray className() const override { return QByteArrayLiteral("CTestPrice"); }
    int GetType() const override { return TypePrice; }
    QString PriceFormatName() const override { return format; }
    // No label window takes part in these tests, so there is nothing to lay out.
    void RecalcLayout(LabelWindow*) override {}
};

// Stands in for the progress dialog and counts the steps reported while formats are written to or
// read from a label record.
class CountingProgress : public ProgressSink
{
public:
    int steps = 0;
    void StepIt() override { ++steps; }
};

// Sets the default locale for one block and restores it on leaving, also when a failed ASSERT
// returns early.
class LocaleScope
{
public:
    explicit LocaleScope(const QLocale& locale) { QLocale::setDefault(locale); }
    ~LocaleScope() { QLocale::setDefault(m_previous); }

private:
    // A QLocale built without arguments is a copy of the current default. Members are built before
    // the constructor body runs, so this holds the old locale and not the one just being set.
    QLocale m_previous;
};

class PriceFormatTest : public ::testing::Test
{
protected:
    // Also runs after a failed ASSERT. The elements were made with new and handed to the global
    // list, and the progress pointer refers to a local of the test body that is gone by now, so
    // neither may remain for the next test.
    void TearDown() override
    {
        theElementList.DeleteAll();
        theProgressDialog = nullptr;
    }
    // Captures from the start of a test to its end. Some tests add a capture of their own in an
    // inner block, to look at the messages of one step.
    MessageCapture messages;
};

} // namespace

TEST_F(PriceFormatTest, StandardFormatComesFromTheLocale)
{
    struct Case
    {
        QLocale locale;
        const char* symbol;
        const char* decimal;
        const char* group;
        int suffix;
    };
    const Case cases[] = {
        {QLocale(QLocale::English, QLocale::UnitedKingdom), "£", ".", ",", 0},
        {QLocale(QLocale::German, QLocale::Germany), "€", ",", ".", 1},
        {QLocale(QLocale::English, QLocale::UnitedStates), "$", ".", ",", 0},
    };
    for (const Case& c : cases) {
        // Has to come before the list, which takes the standard format from the default locale
        // when it is built.
        LocaleScope scope(c.locale);
        const CPriceFormatList list;
        ASSERT_EQ(list.GetCount(), 1);
        const tagPRICEFORMAT* f = list.standardFormat();
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(list.Find(QStringLiteral("Standard Format")), f);
        EXPECT_EQ(f->partText[0], QString::fromUtf8(c.symbol));
        EXPECT_EQ(f->partText[2], QString::fromUtf8(c.decimal));
        EXPECT_EQ(f->digitSeparator, QString::fromUtf8(c.group));
        // The two amounts have no text, and a locale supplies no secondary symbol.
        EXPECT_TRUE(f->partText[1].isEmpty() && f->partText[3].isEmpty() &&
                    f->partText[4].isEmpty());
        for (int p = 0; p < 5; ++p) {
            EXPECT_EQ(f->partSize[p], 1.0);
            EXPECT_EQ(f->partAlignment[p], AlignBaseline);
        }
        EXPECT_EQ(f->symbolSuffix, c.suffix) << c.symbol;
        EXPECT_EQ(f->secondaryAlwaysShow, 0);
        EXPECT_EQ(f->secondaryNeverShow, 0);
        EXPECT_EQ(f->primaryAlwaysShow, 1);
        EXPECT_EQ(f->secondaryShowZero, 1);
    }
}

TEST_F(PriceFormatTest, AddFindAndRemoveKeepTheStandardFormat)
{
    CPriceFormatList list;
    tagPRICEFORMAT f = euro();
    tagPRICEFORMAT* added = list.Add(f);
    ASSERT_NE(added, nullptr);
    // The list keeps a copy of its own, so later changes to f do not reach it.
    EXPECT_NE(added, &f);
    EXPECT_EQ(*added, f);
    EXPECT_EQ(list.Find(QStringLiteral("Euro")), added);
    EXPECT_EQ(list.Find(QStringLiteral("EURO")), nullptr);

    tagPRICEFORMAT nameless = euro();
    nameless.name.clear();
    // An empty name is refused with null, and so is the name of the standard format below.
    EXPECT_EQ(list.Add(nameless), nullptr);
    tagPRICEFORMAT standard = euro();
    standard.name = CPriceFormatList::StandardName;
    EXPECT_EQ(list.Add(standard), nullptr);
    // euro() has "c" as its secondary symbol; finding it here would mean that the refused call had
    // still overwritten the standard format.
    EXPECT_NE(list.standardFormat()->partText[4], QStringLiteral("c"));
    EXPECT_FALSE(list.RemoveFormat(list.standardFormat()));
    // The standard format and Euro: two refused additions and one refused removal have changed
    // nothing.
    EXPECT_EQ(list.GetCount(), 2);

    EXPECT_EQ(list.Names(false), QStringList{QStringLiteral("Euro")});
    // The order of the names is not promised here, so the test checks the size and looks for both
    // names.
    const QStringList all = list.Names(true);
    EXPECT_EQ(all.size(), 2);
    EXPECT_TRUE(all.contains(CPriceFormatList::StandardName) &&
                all.contains(QStringLiteral("Euro")));

    EXPECT_TRUE(list.RemoveFormat(added));
    EXPECT_EQ(list.GetCount(), 1);
    EXPECT_TRUE(messages.empty());
}

TEST_F(PriceFormatTest, NoFileGivesTheStandardFormatAlone)
{
    CPriceFormatList list;
    list.Load(makeFolder(QStringLiteral("none")) + QStringLiteral("/Tavelle.pff"));
    EXPECT_EQ(list.GetCount(), 1);
    // A missing file is the normal state of a first start and not a failed load, so saving stays
    // possible.
    EXPECT_FALSE(list.loadFailed());
    EXPECT_TRUE(messages.empty());
}

TEST_F(PriceFormatTest, DefaultFileIsTavellePffInTheUserDataFolder)
{
    // The start of the path depends on the user and the machine, so just its end is compared.
    EXPECT_TRUE(CPriceFormatList::DefaultFilePath().endsWith(
        QStringLiteral("/Brennock/Tavelle/Tavelle.pff")));
}

TEST_F(PriceFormatTest, OldFilesReadTheirFlagsByTheirVersion)
{
    // Newer versions store more flags, and the rest take their defaults. Euro has
    // primaryAlwaysShow 0 and secondaryShowZero 0: version 263 yields 1 and 1, version 264 yields
    // 0 and 1, and version 609 yields 0 and 0. Version 103 yields the defaults for all five.
    struct Case
    {
        const char* file;
        int euroFlags[5];
        int penceFlags[5];
    };
    // secondaryAlwaysShow, secondaryNeverShow, symbolSuffix, primaryAlwaysShow,
    // secondaryShowZero; unread flags take 0, 0, 0, 1, 1.
    const Case cases[] = {
        {"pff_v103.pff", {0, 0, 0, 1, 1}, {0, 0, 0, 1, 1}},
        {"pff_v263.pff", {1, 0, 1, 1, 1}, {0, 1, 0, 1, 1}},
        {"pff_v264.pff", {1, 0, 1, 0, 1}, {0, 1, 0, 1, 1}},
        {"pff_v609.pff", {1, 0, 1, 0, 0}, {0, 1, 0, 1, 1}},
    };
    for (const Case& c : cases) {
        CPriceFormatList list;
        list.Load(copyFixture(c.file));
        // The standard format, which comes from the locale and not from the file, plus Euro and
        // Pence.
        ASSERT_EQ(list.GetCount(), 3) << c.file;
        for (auto [name, flags] :
             {std::pair{"Euro", c.euroFlags}, std::pair{"Pence", c.penceFlags}}) {
            const tagPRICEFORMAT* f = list.Find(QString::fromLatin1(name));
            ASSERT_NE(f, nullptr) << c.file << name;
            // Has to follow the order of the flags in the table above.
            const int got[5] = {f->secondaryAlwaysShow, f->secondaryNeverShow, f->symbolSuffix,
                                f->primaryAlwaysShow, f->secondaryShowZero};
            for (int i = 0; i < 5; ++i)
                EXPECT_EQ(got[i], flags[i]) << c.file << " " << name << " flag " << i;
        }
        // Texts, sizes and alignments do not depend on the version: these checks are the same for
        // all four files.
        const tagPRICEFORMAT* p = list.Find(QStringLiteral("Pence"));
        EXPECT_EQ(p->partText[0], QStringLiteral("£"));
        EXPECT_EQ(p->partSize[2], 0.555);
        EXPECT_EQ(p->partAlignment[0], 1);
        EXPECT_EQ(p->digitSeparator, QStringLiteral(","));
    }
    EXPECT_TRUE(messages.empty());
}

TEST_F(PriceFormatTest, LaterRecordOfOneNameReplacesAndLetterCaseCounts)
{
    CPriceFormatList dup;
    dup.Load(copyFixture("pff_duplicate.pff"));
    // The standard format and a single Euro. The text "EUR" shows that the later record has won.
    ASSERT_EQ(dup.GetCount(), 2);
    EXPECT_EQ(dup.Find(QStringLiteral("Euro"))->partText[0], QStringLiteral("EUR"));

    CPriceFormatList cased;
    cased.Load(copyFixture("pff_case.pff"));
    EXPECT_EQ(cased.GetCount(), 3);
    // The count of three together with two different results shows that both spellings were kept
    // as separate formats.
    EXPECT_NE(cased.Find(QStringLiteral("euro")), cased.Find(QStringLiteral("Euro")));
}

TEST_F(PriceFormatTest, SaveWritesTheUserFormatsWholeAsVersion609)
{
    const QString path = makeFolder(QStringLiteral("save")) + QStringLiteral("/Tavelle.pff");
    CPriceFormatList list;
    // The file does not exist yet. Loading tells the list which path belongs to it, and Save,
    // which takes no argument, writes there.
    list.Load(path);
    list.Add(pence());
    list.Add(euro());
    ASSERT_TRUE(list.Save());
    // Compares all bytes, so a change in version number, field order or number format would show
    // up here.
    EXPECT_EQ(readFile(path), readFixture("pff_v609.pff"));

    // Only the standard format left: no file remains.
    list.RemoveFormat(list.Find(QStringLiteral("Euro")));
    list.RemoveFormat(list.Find(QStringLiteral("Pence")));
    ASSERT_TRUE(list.Save());
    // An empty list of user formats is stored as the absence of a file, which Load accepts as the
    // standard format alone.
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_TRUE(messages.empty());
}

TEST_F(PriceFormatTest, DamagedFileKeepsWhatWasReadAndIsNeverWrittenBack)
{
    for (const char* name : {"pff_truncated.pff", "pff_empty_name.pff"}) {
        // Made anew for each file, so a message about the first does not count for the second.
        MessageCapture capture;
        const QString path = copyFixture(name);
        const QByteArray before = readFile(path);
        CPriceFormatList list;
        list.Load(path);
        EXPECT_TRUE(list.loadFailed()) << name;
        // Euro was read before the damage and is kept; reading stopped before Pence became a
        // format of the list.
        EXPECT_NE(list.Find(QStringLiteral("Euro")), nullptr) << name;
        EXPECT_EQ(list.Find(QStringLiteral("Pence")), nullptr) << name;
        // The truncated file is reported; the nameless record ends the
        // reading quietly.
        if (QByteArray(name) == "pff_truncated.pff")
            EXPECT_EQ(capture.ids(), QList<int>{63055});
        else
            EXPECT_TRUE(capture.empty());
        // Gives the list something to save, so that a Save without effect can be put down to the
        // failed load.
        list.Add(pence());
        EXPECT_FALSE(list.Save());
        EXPECT_EQ(readFile(path), before) << name;
    }
}

// After a damaged file the user hears once that it stays as it is, and may
// save the formats to a new file instead; the damaged file is never written.
TEST_F(PriceFormatTest, DamagedFileOffersOnceToSaveNewFormatsToANewFile)
{
    // answer is the reply to the question whether to save elsewhere. pickDamagedFile makes the
    // file dialog return the path of the damaged file itself, which has to be refused like a No.
    struct Case
    {
        const char* what;
        bool addFormat;
        int answer;
        bool pickDamagedFile;
        bool savedToNewFile;
    };
    const Case cases[] = {
        {"yes", true, platform::IDYES, false, true},
        {"no", true, platform::IDNO, false, false},
        {"nothing added", false, platform::IDYES, false, false},
        {"the damaged file picked", true, platform::IDYES, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = copyFixture("pff_truncated.pff");
        const QByteArray before = readFile(path);
        const QString target = QFileInfo(path).absolutePath() + QStringLiteral("/Rescued.pff");
        // Clears a file left by an earlier case or run, so that finding one afterwards proves that
        // this Save wrote it.
        QFile::remove(target);
        CPriceFormatList list;
        list.Load(path);
        ASSERT_TRUE(list.loadFailed());
        QString proposed;
        // Replaces the file dialog: it notes the proposed path and returns the choice of the case
        // without showing anything.
        list.SetSaveAsDialog([&](const QString& p) {
            proposed = p;
            return c.pickDamagedFile ? path : target;
        });
        if (c.addFormat)
            list.Add(pence());
        MessageCapture capture;
        capture.answerNext(c.answer);
        EXPECT_EQ(list.Save(), c.savedToNewFile);
        EXPECT_EQ(list.Save(), false); // told once only
        EXPECT_EQ(readFile(path), before);
        EXPECT_EQ(QFileInfo::exists(target), c.savedToNewFile);
        // With no new format there is nothing to rescue, so the question is not even asked.
        if (!c.addFormat) {
            EXPECT_TRUE(capture.empty());
            continue;
        }
        ASSERT_EQ(capture.messages.size(), 1);
        EXPECT_TRUE(capture.messages[0].text.contains(QDir::toNativeSeparators(path)));
        // The low four bits of the style hold the set of buttons; the bits above them, such as the
        // icon, do not matter here.
        EXPECT_EQ(capture.messages[0].style & 0xF, unsigned(platform::MB_YESNO));
        if (c.answer == platform::IDYES) {
            // The proposed file lies beside the damaged one; its name is left open.
            EXPECT_EQ(QFileInfo(proposed).absolutePath(), QFileInfo(path).absolutePath());
        }
        if (c.savedToNewFile) {
            // Read back by a separate list: the new file must hold Euro, saved from the damaged
            // file, as well as the added Pence.
            CPriceFormatList reread;
            reread.Load(target);
            EXPECT_FALSE(reread.loadFailed());
            ASSERT_NE(reread.Find(QStringLiteral("Pence")), nullptr);
            EXPECT_EQ(*reread.Find(QStringLiteral("Pence")), pence());
            EXPECT_NE(reread.Find(QStringLiteral("Euro")), nullptr);
        }
    }

    // A headless run, with no dialog to ask, saves nothing and opens nothing.
    const QString path = copyFixture("pff_truncated.pff");
    CPriceFormatList list;
    list.Load(path);
    list.Add(pence());
    // Answers Yes, yet no dialog was set that could supply a path. The question is asked once and
    // Save returns false.
    MessageCapture capture(platform::IDYES);
    EXPECT_FALSE(list.Save());
    EXPECT_EQ(capture.messages.size(), 1);
}

TEST_F(PriceFormatTest, SaveThatCannotCreateTheFileReportsIt)
{
    const QString folder = makeFolder(QStringLiteral("blocked"));
    // A plain file stands where the path needs a folder, so nothing can be created below it.
    writeFile(folder + QStringLiteral("/plain"), "x");
    CPriceFormatList list;
    list.Load(folder + QStringLiteral("/plain/Tavelle.pff"));
    list.Add(euro());
    EXPECT_FALSE(list.Save());
    ASSERT_EQ(messages.messages.size(), 1);
    EXPECT_TRUE(messages.messages[0].text.contains(QStringLiteral("price formats")));
}

// A save that fails at any step, or on a disk with no room, keeps the old file and says so.
TEST_F(PriceFormatTest, FailedSaveKeepsTheOldFile)
{
    const QString folder = makeFolder(QStringLiteral("failing"));
    const QString path = folder + QStringLiteral("/Tavelle.pff");
    for (const char* step : {"write", "flush", "sync", "rename"}) {
        SCOPED_TRACE(step);
        messages.messages.clear();
        // Written anew for each step, before the failure is armed, so that each round starts from
        // the same good file.
        writeFile(path, readFixture("pff_v609.pff"));
        CPriceFormatList list;
        list.Load(path);
        // The list now differs from the file. A save that got through would change the bytes, so
        // equal bytes below prove that the old file was kept.
        list.RemoveFormat(list.Find(QStringLiteral("Euro")));
        // Armed after loading, so that it strikes in Save, and gone at the end of the round,
        // before the next file is written.
        const testing_support::FailingStep failing(step, 1);
        EXPECT_FALSE(list.Save());
        EXPECT_EQ(readFile(path), readFixture("pff_v609.pff"));
        EXPECT_EQ(messages.messages.size(), 1);
        // Hidden files are listed too: a failed save may not leave a half-written helper file
        // beside the old one.
        EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden),
                  QStringList{QStringLiteral("Tavelle.pff")});
    }

    const testing_support::SmallDisk disk;
    // The checks of the four steps have already run by here; a machine that cannot provide the
    // small disk skips just the rest.
    if (disk.path().isEmpty())
        GTEST_SKIP() << disk.skipReason();
    messages.messages.clear();
    const QString full = disk.path() + QStringLiteral("/Tavelle.pff");
    writeFile(full, readFixture("pff_v609.pff"));
    // Filled after the old file has been written, since that file needs room itself.
    ASSERT_TRUE(disk.fill());
    CPriceFormatList list;
    list.Load(full);
    list.RemoveFormat(list.Find(QStringLiteral("Euro")));
    EXPECT_FALSE(list.Save());
    EXPECT_EQ(readFile(full), readFixture("pff_v609.pff"));
    EXPECT_EQ(messages.messages.size(), 1);
}

TEST_F(PriceFormatTest, LabelRecordCarriesTheUsedUserFormatsOnly)
{
    CPriceFormatList list;
    list.Add(euro());
    list.Add(pence());
    // The same content under a name that no element uses; it has to be missing from the record.
    tagPRICEFORMAT unused = euro();
    unused.name = QStringLiteral("Unused");
    list.Add(unused);
    CountingProgress progress;
    theProgressDialog = &progress;

    // Writes the list into a fresh buffer on each call, so two results can be compared
    // independently.
    auto store = [&] {
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        platform::Archive ar(&out, platform::Archive::Store);
        list.Serialize(ar);
        // The archive may still hold bytes of its own, and out is read while the archive exists,
        // so it has to be flushed first.
        ar.Flush();
        return out.data();
    };
    theElementList.AddTail(new CTestPrice(QStringLiteral("Standard Format")));
    // The standard format is not written, even when an element uses it. What remains is a count of
    // zero, four zero bytes.
    EXPECT_EQ(store(), QByteArray(4, '\0'));
    theElementList.AddTail(new CTestPrice(QStringLiteral("Pence")));
    theElementList.AddTail(new CTestPrice(QStringLiteral("Euro")));
    // A second element with Pence must not lead to a second record.
    theElementList.AddTail(new CTestPrice(QStringLiteral("Pence")));
    // The count and the two records exactly as in the .pff file.
    EXPECT_EQ(store(), readFixture("pff_v609.pff").mid(4));
    // One step for each of the two records; the first call, which wrote none, added no step.
    EXPECT_EQ(progress.steps, 2);
}

TEST_F(PriceFormatTest, LabelRecordAddsOnlyFormatsTheUserLacks)
{
    CPriceFormatList list;
    tagPRICEFORMAT mine = euro();
    // Has the content of euro() under the name "Shelf", so it can be told from any other format of
    // that name.
    mine.name = QStringLiteral("Shelf");
    list.Add(mine);
    CountingProgress progress;
    theProgressDialog = &progress;
    // The label record has no version of its own, so the global must be set before loading; it
    // decides how many flags are read.
    theFileVersion = 250;
    QBuffer in;
    in.setData(readFixture("pricefmt_label_v250.bin"));
    in.open(QIODevice::ReadOnly);
    {
        platform::Archive ar(&in, platform::Archive::Load);
        list.Serialize(ar);
        // The whole record has to be consumed, or whatever follows it in a label file would be
        // read from the wrong position.
        EXPECT_TRUE(ar.atEnd());
    }
    // The standard format, the user's own Shelf, which stays as it was, and the added Promo.
    EXPECT_EQ(list.GetCount(), 3);
    EXPECT_EQ(*list.Find(QStringLiteral("Shelf")), mine);
    const tagPRICEFORMAT* promo = list.Find(QStringLiteral("Promo"));
    ASSERT_NE(promo, nullptr);
    EXPECT_EQ(promo->partText[4], QStringLiteral("p"));
    EXPECT_EQ(promo->partAlignment[4], 0);
    // Version 250 holds three flags; the last two take their defaults.
    EXPECT_EQ(promo->symbolSuffix, 0);
    EXPECT_EQ(promo->primaryAlwaysShow, 1);
    EXPECT_EQ(promo->secondaryShowZero, 1);
    EXPECT_EQ(progress.steps, 1);
    EXPECT_TRUE(messages.empty());
}

TEST_F(PriceFormatTest, LabelRecordWithAnImpossibleCountIsAnArchiveError)
{
    CPriceFormatList list;
    theFileVersion = 609;
    // The first count has all bits set, the second is 16 in little-endian order, and no record
    // follows either. The length 4 is given explicitly because the second text would otherwise end
    // at its first zero byte.
    for (const QByteArray& bytes :
         {QByteArray("\xff\xff\xff\xff", 4), QByteArray("\x10\0\0\0", 4)}) {
        QBuffer in;
        in.setData(bytes);
        in.open(QIODevice::ReadOnly);
        platform::Archive ar(&in, platform::Archive::Load);
        EXPECT_THROW(list.Serialize(ar), platform::ArchiveError);
    }
    // Neither failed attempt has left a half-read format in the list.
    EXPECT_EQ(list.GetCount(), 1);
}

TEST_F(PriceFormatTest, TemplateBlockEscapesTextsAndTruncatesRatios)
{
    const CPriceFormatList list;
    TemplateWriter out;
    list.WriteTemplate(out, pence());
    EXPECT_EQ(out.bytes(), readFixture("pricefmt_pence_template.txt"));

    tagPRICEFORMAT odd = pence();
    // Holds the four characters that need escaping in an attribute: less-than, quote, ampersand
    // and greater-than.
    odd.partText[0] = QStringLiteral("<\"&>");
    odd.digitSeparator = QStringLiteral("\"");
    // 0.29 × 100 is 28.999...: the ratio is still 29.
    odd.partSize[4] = 0.29;
    TemplateWriter escaped;
    {
        // The list was built before this, so its standard format is unaffected; the block around
        // it restores the locale before the text is checked.
        LocaleScope scope(QLocale(QLocale::German, QLocale::Germany));
        list.WriteTemplate(escaped, odd);
    }
    const QByteArray text = escaped.bytes();
    EXPECT_TRUE(text.contains("symbol=\"&lt;&quot;&amp;&gt;\" ratio=\"75\""));
    EXPECT_TRUE(text.contains("<digit-separator=\"&quot;\">"));
    // 0.555 is 55.5 percent and is cut to 55, not rounded to 56.
    EXPECT_TRUE(text.contains("<secondary-amount ratio=\"55\""));
    EXPECT_TRUE(text.contains("ratio=\"29\" alignment"));
}

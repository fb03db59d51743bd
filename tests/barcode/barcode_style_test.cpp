/*
 * Pins down how a list of barcode styles behaves: its built-in rows, lookup and limits, the user's
 * style file, and the style records inside labels. Small helpers build expected records, copy a
 * fixture into a fresh folder and read a saved file back without a list, so a save is judged by
 * what is on disk. Custom styles stand behind the built-ins, which makes kBuiltIns the index of
 * the first one. The file tests load a file, change the list in memory, save, and compare bytes or
 * names. Some tests change process-wide state (default locale, write-failure hook) and put it back
 * themselves.
 */
#include "barcode/barcode_style.h"

#include "support/deadline.h"
#include "support/message_capture.h"
#include "support/test_support.h"

#include "model/template_writer.h"
#include "platform/archive.h"
#include "platform/atomic_file.h"
#include "support/print_to.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QLockFile>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <ostream>
#include <thread>

using testing_support::fixture;
using testing_support::makeFolder;
using testing_support::writeFile;

namespace {

using testing_support::readFile;

QByteArray readFixture(const char* name)
{
    return testing_support::readFixture(QStringLiteral("barcode/") + QLatin1String(name));
}

// A copy of a fixture as the style file of a fresh folder; its path.
QString styleFile(const char* name)
{
    // A null name leaves the folder empty, so the path names a file that does not exist yet, as at
    // a first start.
    const QString path = makeFolder(QStringLiteral("cbs")) + QStringLiteral("/Tavelle.cbs");
    if (name)
        writeFile(path, readFixture(name));
    return path;
}

tagBARCODESTYLE record(const char* name, const char* description, qint32 family, double x,
                       qint32 ratio, double gain, qint32 custom = 1)
{
    tagBARCODESTYLE s;
    s.name = QString::fromUtf8(name);
    s.description = QString::fromUtf8(description);
    s.family = family;
    s.xDimension = float(x);
    s.ratio = ratio;
    s.printGain = float(gain);
    s.custom = custom;
    return s;
}

// The two custom styles of two_styles.cbs, as the generator writes them.
tagBARCODESTYLE wide()
{
    // The description ends in a character outside ASCII, so the byte comparison of a saved file
    // also covers how text is encoded.
    return record("Shelf 2.5", "Shelf edge, 12 mil, 2.5:1 \u00b5", 1, 0.012, 250, 0.001);
}
tagBARCODESTYLE fine()
{
    return record("Fine 128", "Code 128 at 9 mil", 2, 0.009, 300, 0.0);
}

// Picks by the custom flag and not by index, and keeps the list's order, so results can be
// compared with a plain list of names.
QStringList customNames(const CBarcodeStyleList& list)
{
    QStringList names;
    for (int i = 0; i < list.GetSize(); ++i)
        if (list.GetAt(i)->custom)
            names << list.GetAt(i)->name;
    return names;
}

// The styles a style file holds, read by the file reader.
std::vector<tagBARCODESTYLE> stylesIn(const QString& path)
{
    // Goes to the reader directly and not through a list, so the result holds the file's records
    // alone, in file order, without built-ins. The checks do not stop the test: after a failed
    // open or read the caller still gets whatever was read.
    std::vector<tagBARCODESTYLE> records;
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(CBarcodeStyleList::ReadStyleFile(&f, records));
    return records;
}

QStringList namesOf(const std::vector<tagBARCODESTYLE>& records)
{
    QStringList names;
    for (const auto& r : records)
        names << r.name;
    return names;
}

// Also the index of the first custom style, since Add appends behind the built-ins. A new built-in
// row means raising this number, which the static_assert on the expected rows enforces.
constexpr int kBuiltIns = 29;

} // namespace

// ---- the built-in styles ----------------------------------------------------

TEST(BarcodeStyleList, TheBuiltInStylesInTheirOrder)
{
    // Sizes are in inches, so this gain is 1.7 mil.
    const double g = 0.0017;
    const tagBARCODESTYLE rows[] = {
        record("Standard",
               "15 mil X Dimension, Nominal 3:1 ratio (ideal for use on laser printers)", 1, 0.015,
               300, g, 0),
        record("High density", "7.5 mil X Dimension, Nominal 3:1 ratio", 1, 0.0075, 300, g, 0),
        record("Low density", "20 mil X Dimension, Nominal 3:1 ratio", 1, 0.02, 300, g, 0),
        record("2:1 Low density", "15 mil X Dimension, Nominal 2:1 ratio", 1, 0.015, 200, g, 0),
        record("AIAG / Odette", "13.3 mil X Dimension, Nominal 3:1 ratio", 1, 1.0 / 75, 300, g, 0),
        record("ITF-14 62.5%", "0.64mm nominal element width, 2.5:1 ratio", 1, 0.0250984, 250, g,
               0),
        record("ITF-14 70%", "0.71mm nominal element width, 2.5:1 ratio", 1, 0.0281102, 250, g, 0),
        record("ITF-14 80%", "0.81mm nominal element width, 2.5:1 ratio", 1, 0.0321259, 250, g, 0),
        // The one ITF-14 style without print gain.
        record("ITF-14 90%", "0.91mm nominal element width, 2.5:1 ratio", 1, 0.0361417, 250, 0, 0),
        record("ITF-14 100%", "1.02mm nominal element width, 2.5:1 ratio", 1, 0.0401574, 250, g, 0),
        record("ITF-14 110%", "1.12mm nominal element width, 2.5:1 ratio", 1, 0.0441732, 250, g, 0),
        record("ITF-14 120%", "1.22mm nominal element width, 2.5:1 ratio", 1, 0.0481889, 250, g, 0),
        record("EAN 100%", "Nominal 100%", 3, 0.01299, 300, 0, 0),
        record("EAN 80%", "Nominal 80%", 3, 0.01039, 300, 0, 0),
        record("EAN 120%", "Nominal 120%", 3, 0.01559, 300, 0, 0),
        record("EAN 150%", "Nominal 150%", 3, 0.01949, 300, 0, 0),
        record("EAN 175%", "Nominal 175%", 3, 0.02274, 300, 0, 0),
        record("EAN 200%", "Nominal 200%", 3, 0.02598, 300, 0, 0),
        record("Standard", "13 mil X Dimension (standard for Code128)", 2, 1.0 / 75, 300, 0, 0),
        record("High density", "7.5 mil X Dimension", 2, 0.0075, 300, 0, 0),
        record("Low density", "20 mil X Dimension", 2, 0.02, 300, 0, 0),
        record("EAN-128 25%", "0.25mm nominal bar width", 2, 0.00635, 300, 0, 0),
        record("EAN-128 40%", "0.4mm nominal bar width", 2, 0.01016, 300, 0, 0),
        record("EAN-128 50%", "0.5mm nominal bar width", 2, 0.0127, 300, 0, 0),
        record("EAN-128 60%", "0.6mm nominal bar width", 2, 0.01524, 300, 0, 0),
        record("EAN-128 80%", "0.8mm nominal bar width", 2, 0.02032, 300, 0, 0),
        record("EAN-128 100%", "1mm nominal bar width", 2, 0.0254, 300, 0, 0),
        record("EAN-128 120%", "1.2mm nominal bar width", 2, 0.03048, 300, 0, 0),
        record("Standard", "Dimensions are set by the symbology standard", 0, 0.03048, 300, 0, 0),
    };
    // Ties the table to the constant at compile time, so the loop below can neither run past the
    // rows nor leave one out.
    static_assert(std::size(rows) == kBuiltIns);
    const CBarcodeStyleList list;
    // Must stop the test on a mismatch: GetAt gives null beyond the end and the loop dereferences
    // its result.
    ASSERT_EQ(list.GetSize(), kBuiltIns);
    for (int i = 0; i < kBuiltIns; ++i) {
        SCOPED_TRACE(i + 1);
        const tagBARCODESTYLE& s = *list.GetAt(i);
        EXPECT_EQ(s.name, rows[i].name);
        EXPECT_EQ(s.description, rows[i].description);
        EXPECT_EQ(s.family, rows[i].family);
        EXPECT_EQ(s.xDimension, rows[i].xDimension); // the nearest float, exactly
        EXPECT_EQ(s.ratio, rows[i].ratio);
        EXPECT_EQ(s.printGain, rows[i].printGain);
        EXPECT_EQ(s.custom, 0);
        EXPECT_EQ(CBarcodeStyleList::Check(s), CBarcodeStyleList::Fault::None);
    }
    // An index off either end gives null, so callers may probe without checking the size first.
    EXPECT_EQ(list.GetAt(kBuiltIns), nullptr);
    EXPECT_EQ(list.GetAt(-1), nullptr);
    // Concerns the list shared by the whole process: the check holds only if nothing run earlier
    // in the same process has added a style to it.
    EXPECT_EQ(theBarcodeStyleList.GetSize(), kBuiltIns);
}

// A name is looked up within one family, case included. If that fails, the family's first style is
// returned, and null only when the family has no styles. Names repeat across families: "Standard"
// stands at 0, 18 and 28, so the family decides. Family 2 starts at 18, which is why "AIAG /
// Odette", a family 1 name, ends up there.
TEST(BarcodeStyleList, FindByExactNameElseTheFamilysFirst)
{
    const CBarcodeStyleList list;
    struct Case
    {
        const char* name;
        int family;
        int index; // built-in row (0-based), -1 for none
    };
    const Case cases[] = {
        {"Standard", 1, 0},  {"standard", 1, 0}, // wrong case: the family's first, by the fallback
        {"Standard", 2, 18},                     // the Code 128 one, not row 1
        {"Standard", 0, 28}, {"High density", 2, 19},
        {"EAN 80%", 3, 13},  {"AIAG / Odette", 2, 18}, // a family-1 name in family 2
        {"", 3, 12},         {"Standard", -1, -1},
        {"Standard", 4, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << " in " << c.family);
        EXPECT_EQ(list.Find(QString::fromUtf8(c.name), c.family),
                  c.index < 0 ? nullptr : list.GetAt(c.index));
    }
}

// Add stores its own copy and returns a pointer to that copy, not to the argument, so the caller's
// record can be changed or dropped afterwards. An empty name gives null and leaves the size as it
// was, here 29 + 1.
TEST(BarcodeStyleList, AddCopiesAndRefusesAnEmptyName)
{
    CBarcodeStyleList list;
    tagBARCODESTYLE s = wide();
    tagBARCODESTYLE* added = list.Add(s);
    ASSERT_NE(added, nullptr);
    EXPECT_NE(added, &s);
    EXPECT_EQ(*added, s);
    EXPECT_EQ(list.GetAt(kBuiltIns), added);
    s.name.clear();
    EXPECT_EQ(list.Add(s), nullptr);
    EXPECT_EQ(list.GetSize(), kBuiltIns + 1);
    // Names lists one family in list order, so an added style comes last in its family, and a
    // family without styles gives an empty list.
    EXPECT_EQ(list.Names(3),
              (QStringList{"EAN 100%", "EAN 80%", "EAN 120%", "EAN 150%", "EAN 175%", "EAN 200%"}));
    EXPECT_EQ(list.Names(1).last(), QStringLiteral("Shelf 2.5"));
    EXPECT_TRUE(list.Names(7).isEmpty());
}

// The limits are inclusive at the top: an X dimension above 0 and up to 0.1 inch, a print gain
// from 0 to 0.01 inch, and for family 1 a ratio from 100 to 1000. As a float, 0.1f is slightly
// more than the double 0.1, so comparing it with the double constant would refuse a width of
// exactly 100 mil.
TEST(BarcodeStyleList, TheSizeLimits)
{
    using Fault = CBarcodeStyleList::Fault;
    // Every ordered comparison with NaN is false, so a check that only asks whether a value is too
    // small or too large would let it through. It needs cases of its own.
    const float nan = std::nanf("");
    const float inf = INFINITY;
    struct Case
    {
        int family;
        float x;
        int ratio;
        float gain;
        Fault fault;
    };
    const Case cases[] = {
        {2, 0.1f, 300, 0.01f, Fault::None}, // both upper limits
        {2, 0.0001f, 300, 0.0f, Fault::None},       {2, nan, 300, 0.0f, Fault::XDimension},
        {2, 0.0f, 300, 0.0f, Fault::XDimension},    {2, -0.01f, 300, 0.0f, Fault::XDimension},
        {2, inf, 300, 0.0f, Fault::XDimension},     {2, 0.1001f, 300, 0.0f, Fault::XDimension},
        {2, 0.01f, 300, nan, Fault::PrintGain},     {2, 0.01f, 300, -0.0001f, Fault::PrintGain},
        {2, 0.01f, 300, 0.0101f, Fault::PrintGain}, {2, 0.01f, 300, -inf, Fault::PrintGain},
        {1, 0.01f, 99, 0.0f, Fault::Ratio},         {1, 0.01f, 100, 0.0f, Fault::None},
        {1, 0.01f, 1000, 0.0f, Fault::None},        {1, 0.01f, 1001, 0.0f, Fault::Ratio},
        {3, 0.01f, -5, 0.0f, Fault::None}, // the ratio is family 1's only
    };
    for (const Case& c : cases) {
        tagBARCODESTYLE s = record("S", "", c.family, 0, c.ratio, 0);
        s.xDimension = c.x;
        s.printGain = c.gain;
        EXPECT_EQ(CBarcodeStyleList::Check(s), c.fault)
            << c.family << " " << c.x << " " << c.ratio << " " << c.gain;
    }
}

TEST(BarcodeStyleList, TemplateLinesInSinglePrecisionAndTheCLocale)
{
    const QLocale before;
    // German writes a decimal comma. Formatting that followed the default locale would give
    // "15,00" and fail the comparison below.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const CBarcodeStyleList list;
    struct Case
    {
        int index;
        const char* lines;
    };
    // Sizes are written in mil with two decimals and the ratio as hundredths: 0.015 becomes 15.00,
    // 300 becomes 3.00:1 and 0.0017 becomes 1.70. Row 4 shows the rounding, 1/75 inch being 13.333
    // mil, and row 8 shows that a zero gain still gets its line.
    const Case cases[] = {
        {0, "    <x-dimension units=\"mil\" value=\"15.00\"/>\r\n"
            "    <ratio=\"3.00:1\"/>\r\n"
            "    <print-gain=\"mil\" value=\"1.70\"/>\r\n"},
        {8, "    <x-dimension units=\"mil\" value=\"36.14\"/>\r\n"
            "    <ratio=\"2.50:1\"/>\r\n"
            "    <print-gain=\"mil\" value=\"0.00\"/>\r\n"},
        {4, "    <x-dimension units=\"mil\" value=\"13.33\"/>\r\n"
            "    <ratio=\"3.00:1\"/>\r\n"
            "    <print-gain=\"mil\" value=\"1.70\"/>\r\n"},
    };
    for (const Case& c : cases) {
        TemplateWriter out;
        CBarcodeStyleList::WriteStyleTemplate(out, *list.GetAt(c.index));
        EXPECT_EQ(out.bytes(), QByteArray(c.lines)) << c.index;
    }
    // A ratio not a multiple of ten keeps its hundredths.
    TemplateWriter out;
    CBarcodeStyleList::WriteStyleTemplate(out, record("R", "", 1, 0.01, 255, 0));
    EXPECT_TRUE(out.bytes().contains("<ratio=\"2.55:1\"/>"));
    // The default locale belongs to the whole process, so leaving it German would reach the tests
    // that run after this one.
    QLocale::setDefault(before);
}

// ---- the style file ---------------------------------------------------------

TEST(BarcodeStyleFile, TwoCustomStylesReadAndSaveByteIdentically)
{
    for (const char* name : {"two_styles.cbs", "first_number_7.cbs"}) {
        SCOPED_TRACE(name);
        MessageCapture messages;
        const QString path = styleFile(name);
        CBarcodeStyleList list;
        EXPECT_TRUE(list.LoadCustomStyles(path));
        // Stops here if a style is missing, since the next lines dereference GetAt at these
        // indexes.
        ASSERT_EQ(list.GetSize(), kBuiltIns + 2);
        EXPECT_EQ(*list.GetAt(kBuiltIns), wide());
        EXPECT_EQ(*list.GetAt(kBuiltIns + 1), fine());
        EXPECT_EQ(list.Find(QStringLiteral("Fine 128"), 2), list.GetAt(kBuiltIns + 1));

        // Written back in place and to a fresh file: the format number
        // becomes 609, everything else as the generator wrote it.
        EXPECT_TRUE(list.SaveCustomStyles());
        // Holds for first_number_7.cbs as well, so a save rewrites the file in the current format
        // even when no style has changed.
        EXPECT_EQ(readFile(path), readFixture("two_styles.cbs"));
        const QString other = styleFile(nullptr);
        EXPECT_TRUE(list.SaveCustomStyles(other));
        EXPECT_EQ(readFile(other), readFixture("two_styles.cbs"));
        // The lock file must be gone after the save, or it would lie about in the user's folder.
        EXPECT_FALSE(QFile::exists(path + QStringLiteral(".lock")));
        EXPECT_TRUE(messages.empty());
    }
}

TEST(BarcodeStyleFile, NothingIsWrittenWithoutACustomStyle)
{
    // This fixture is chosen because a rewrite would show: saving it normally changes its first
    // number, whereas two_styles.cbs would come out the same.
    const QString path = styleFile("first_number_7.cbs");
    CBarcodeStyleList list;
    EXPECT_TRUE(list.SaveCustomStyles(path));
    EXPECT_EQ(readFile(path), readFixture("first_number_7.cbs"));

    const QString missing = styleFile(nullptr);
    // A missing file is no failure, and its path is still taken as the place to save to. The save
    // without a path below therefore succeeds, and creates nothing while there is no custom style.
    EXPECT_TRUE(list.LoadCustomStyles(missing)); // a first start
    EXPECT_EQ(list.GetSize(), kBuiltIns);
    EXPECT_TRUE(list.SaveCustomStyles());
    EXPECT_FALSE(QFile::exists(missing));
}

TEST(BarcodeStyleFile, AFileNotReadWholeKeepsWhatWasReadAndIsNeverWrittenBack)
{
    struct Case
    {
        const char* file;
        bool message; // the damage is reported at start-up
    };
    for (const Case c : {Case{"truncated.cbs", true}, Case{"count_too_large.cbs", true},
                         Case{"empty_name.cbs", false}}) {
        // What matters is the return value of the load. Once it is false, later saves to that file
        // must refuse, because writing only the styles that were read would destroy the rest of
        // the user's file. The record with an empty name counts as such a case too, only without a
        // message.
        SCOPED_TRACE(c.file);
        MessageCapture messages;
        const QString path = styleFile(c.file);
        CBarcodeStyleList list;
        EXPECT_FALSE(list.LoadCustomStyles(path));
        EXPECT_EQ(customNames(list), QStringList{QStringLiteral("Shelf 2.5")});
        EXPECT_EQ(messages.ids(), c.message ? QList<int>{63055} : QList<int>{});

        // A style added this session does not make the program overwrite it.
        list.Add(record("New", "", 2, 0.01, 300, 0));
        // One capture spans both saves, so that a notice repeated by the second save would be
        // found.
        testing::internal::CaptureStderr();
        EXPECT_FALSE(list.SaveCustomStyles());
        EXPECT_FALSE(list.SaveCustomStyles());
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(readFile(path), readFixture(c.file));
        // Said once on stderr, with no message box at exit.
        const auto first = err.find("not read whole");
        // Has to stop the test: with npos, first + 1 wraps to 0 and the search for a second notice
        // would pass without there having been a first.
        ASSERT_NE(first, std::string::npos) << err;
        EXPECT_EQ(err.find("not read whole", first + 1), std::string::npos) << err;
        EXPECT_EQ(messages.ids(), c.message ? QList<int>{63055} : QList<int>{});
    }
}

TEST(BarcodeStyleFile, StylesWithUnusableSizesAreSkipped)
{
    // Unlike a damaged file, a file with unusable sizes is read to its end, so the load succeeds
    // and the file may be written again. The price is that the refused styles are gone from it
    // after the next save.
    const QString path = styleFile("sizes.cbs");
    CBarcodeStyleList list;
    testing::internal::CaptureStderr();
    EXPECT_TRUE(list.LoadCustomStyles(path));
    const std::string err = testing::internal::GetCapturedStderr();
    const QStringList accepted{"x 100 mil", "gain 10 mil", "ratio 100", "ratio 1000",
                               "ratio 5 family 2"};
    // These sit on the limits or, as with "ratio 5 family 2", outside a limit that applies to
    // family 1 only.
    EXPECT_EQ(customNames(list), accepted);
    // Each run must name a refused style on stderr, as that is where the user can learn why it is
    // not in the list.
    EXPECT_NE(err.find("x nan"), std::string::npos);
    // What is written back holds none of them.
    list.Add(record("New", "", 3, 0.013, 300, 0));
    EXPECT_TRUE(list.SaveCustomStyles());
    EXPECT_EQ(namesOf(stylesIn(path)), accepted + QStringList{"New"});
}

TEST(BarcodeStyleFile, TwoProgramsSavingKeepEachOthersStyles)
{
    // A save has to merge with the file as it is now, not replace it with the list. Both lists
    // start from the same two styles. The designer's save makes three, and the station's save then
    // finds "Designer's" in the file, keeps it and appends its own, which makes four. For a style
    // both sides have, only a side that changed it since its last load or save may write its
    // values.
    const QString path = styleFile("two_styles.cbs");
    CBarcodeStyleList designer;
    CBarcodeStyleList station;
    ASSERT_TRUE(designer.LoadCustomStyles(path));
    ASSERT_TRUE(station.LoadCustomStyles(path));
    // The designer adds a style and edits one; the print station adds one.
    designer.Add(record("Designer's", "", 2, 0.01, 300, 0));
    // The edit is made straight through the pointer, with no call that tells the list about it, so
    // the save has to notice the difference itself.
    designer.GetAt(kBuiltIns)->description = QStringLiteral("edited");
    station.Add(record("Station's", "", 3, 0.02, 300, 0));

    EXPECT_TRUE(designer.SaveCustomStyles());
    EXPECT_TRUE(station.SaveCustomStyles());
    std::vector<tagBARCODESTYLE> saved = stylesIn(path);
    // File order comes first and the saving program's new styles follow.
    EXPECT_EQ(namesOf(saved), (QStringList{"Shelf 2.5", "Fine 128", "Designer's", "Station's"}));
    // The station's unchanged copy does not undo the designer's edit.
    EXPECT_EQ(saved[0].description, QStringLiteral("edited"));

    // The other way round too, and a later edit by the station wins.
    station.GetAt(kBuiltIns + 1)->xDimension = 0.05f;
    EXPECT_TRUE(station.SaveCustomStyles());
    // The designer still holds "Fine 128" with 0.009, which it never changed, so this save must
    // leave the station's 0.05 alone. The same four names afterwards show that repeated saves add
    // no duplicates.
    EXPECT_TRUE(designer.SaveCustomStyles());
    saved = stylesIn(path);
    EXPECT_EQ(namesOf(saved), (QStringList{"Shelf 2.5", "Fine 128", "Designer's", "Station's"}));
    EXPECT_EQ(saved[0].description, QStringLiteral("edited"));
    EXPECT_EQ(saved[1].xDimension, 0.05f);
}

TEST(BarcodeStyleFile, ASaveWaitsForTheOtherProgramsLock)
{
    const QString path = styleFile("two_styles.cbs");
    CBarcodeStyleList list;
    ASSERT_TRUE(list.LoadCustomStyles(path));
    list.Add(record("New", "", 2, 0.01, 300, 0));
    // The other program holds the lock for a moment, then writes its file.
    QLockFile other(path + QStringLiteral(".lock"));
    // Taken on the same lock file name a save uses, and before the thread starts, so the save
    // below is certain to find it held.
    ASSERT_TRUE(other.tryLock(0));
    // The limit is a hundred times the 0.3 s wait, so a slow machine does not trip it while a save
    // that hangs still does.
    const testing_support::Deadline deadline(
        "a save waiting for the lock another program lets go after 0.3 s",
        std::chrono::seconds(30));
    // Plays the other program. It saves to a path of its own, because a save to the real path
    // would wait for the lock held right here. QFile::rename does not replace an existing file, so
    // the old one is removed first; the gap between the two steps does no harm while the lock is
    // held. Unlocking comes last, once the new file is in place.
    std::thread release([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        CBarcodeStyleList station;
        station.Add(record("Station's", "", 3, 0.02, 300, 0));
        EXPECT_TRUE(station.SaveCustomStyles(path + QStringLiteral(".other")));
        QFile::remove(path);
        QFile::rename(path + QStringLiteral(".other"), path);
        other.unlock();
    });
    // Deliberately not an ASSERT: returning early would destroy a thread that has not been joined,
    // which terminates the program.
    EXPECT_TRUE(list.SaveCustomStyles());
    release.join();
    // The order shows that the file was read after the lock was obtained: "Station's" comes from
    // the new file. The two loaded styles, missing from it by then, are put back behind it
    // together with the new one.
    EXPECT_EQ(namesOf(stylesIn(path)), (QStringList{"Station's", "Shelf 2.5", "Fine 128", "New"}));
}

TEST(BarcodeStyleFile, AFailedWriteLeavesTheFileAndSaysSo)
{
    MessageCapture messages;
    const QString path = styleFile("two_styles.cbs");
    CBarcodeStyleList list;
    ASSERT_TRUE(list.LoadCustomStyles(path));
    list.Add(record("New", "", 2, 0.01, 300, 0));
    // Fails only the step called "rename" and lets the others pass, so the save breaks down at the
    // point where the new file would take the old one's place.
    platform::AtomicFile::SetFailureHookForTesting(
        [](const char* step, int) { return std::string(step) != "rename"; });
    EXPECT_FALSE(list.SaveCustomStyles());
    // The hook is static and would fail every later save in the process, including the retry
    // below.
    platform::AtomicFile::SetFailureHookForTesting({});
    EXPECT_EQ(readFile(path), readFixture("two_styles.cbs"));
    // Stops before the index into an empty list.
    ASSERT_EQ(messages.messages.size(), 1);
    EXPECT_TRUE(messages.messages[0].text.startsWith(
        QStringLiteral("Unable to save your barcode styles to ")));
    // The next attempt succeeds.
    EXPECT_TRUE(list.SaveCustomStyles());
    // The failed attempt must not mark "New" as saved, or this second try would leave it out.
    EXPECT_EQ(namesOf(stylesIn(path)), (QStringList{"Shelf 2.5", "Fine 128", "New"}));
}

// ---- style records in labels ------------------------------------------------

TEST(BarcodeStyleRecord, LabelStylesJoinTheListOnceAndOnlyWhenUsable)
{
    // Loading fills the caller's record with the stored values and returns the style to use, which
    // is an entry of the list and may differ from the record. An unknown, usable custom style is
    // added; a known name in the same family yields the existing entry. Storing returns null and
    // writes the record given. Keeping the read records apart from the list's styles is what lets
    // the label be written back unchanged.
    const QByteArray bytes = readFixture("label_styles.bin");
    CBarcodeStyleList list;
    QByteArray data = bytes;
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    platform::Archive ar(&buffer, platform::Archive::Load);
    // Keeps all five records as read, for writing them back later.
    std::vector<tagBARCODESTYLE> read(5);

    // Custom "X" of family 2 is added once.
    tagBARCODESTYLE* used = list.SerializeStyle(ar, read[0]);
    ASSERT_EQ(list.GetSize(), kBuiltIns + 1);
    EXPECT_EQ(used, list.GetAt(kBuiltIns));
    EXPECT_EQ(*used, record("X", "first X", 2, 0.011, 300, 0.0005));
    // A second "X" of family 2 uses the first, which stays as it was.
    EXPECT_EQ(list.SerializeStyle(ar, read[1]), used);
    EXPECT_EQ(list.GetSize(), kBuiltIns + 1);
    EXPECT_EQ(*used, record("X", "first X", 2, 0.011, 300, 0.0005));
    EXPECT_EQ(read[1], record("X", "second X", 2, 0.022, 300, 0.002));
    // The same name in family 1 is a style of its own.
    used = list.SerializeStyle(ar, read[2]);
    ASSERT_EQ(list.GetSize(), kBuiltIns + 2);
    EXPECT_EQ(used, list.GetAt(kBuiltIns + 1));
    EXPECT_EQ(used->family, 1);
    // Unusable sizes: never added, the family's first style is used.
    EXPECT_EQ(list.SerializeStyle(ar, read[3]), list.GetAt(18));
    // The record keeps its NaN even though the style used is a valid one.
    EXPECT_TRUE(std::isnan(read[3].xDimension));
    // A built-in's name: the list's own style, the stored values ignored.
    EXPECT_EQ(list.SerializeStyle(ar, read[4]), list.GetAt(0));
    EXPECT_EQ(list.GetSize(), kBuiltIns + 2);
    EXPECT_EQ(list.GetAt(0)->xDimension, 0.015f);
    // Nothing is left over, so the refused and ignored records were consumed in full too;
    // otherwise the next field in a label would be read from the wrong place.
    EXPECT_TRUE(ar.atEnd());

    // The records write back as they were read, NaN included.
    QByteArray written;
    {
        QBuffer out(&written);
        out.open(QIODevice::WriteOnly);
        platform::Archive store(&out, platform::Archive::Store);
        for (tagBARCODESTYLE& s : read)
            EXPECT_EQ(list.SerializeStyle(store, s), nullptr);
        store.Flush();
    }
    // Compared as bytes, since NaN is not equal to itself and comparing values would fail.
    EXPECT_EQ(written, bytes);

    // Only the usable custom styles reach the user's file.
    const QString path = styleFile(nullptr);
    EXPECT_TRUE(list.SaveCustomStyles(path));
    const std::vector<tagBARCODESTYLE> saved = stylesIn(path);
    // Stops before the two indexes. The list's size had already ruled out the NaN style; this
    // confirms it for the file.
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_EQ(saved[0], record("X", "first X", 2, 0.011, 300, 0.0005));
    EXPECT_EQ(saved[1].family, 1);
}

TEST(BarcodeStyleRecord, AShortRecordIsAnArchiveError)
{
    QByteArray data = readFixture("label_styles.bin").left(20);
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    platform::Archive ar(&buffer, platform::Archive::Load);
    CBarcodeStyleList list;
    tagBARCODESTYLE s;
    EXPECT_THROW(list.SerializeStyle(ar, s), platform::ArchiveError);
    // The exception comes before anything is added, so a cut-off label leaves no half-read style
    // in the list.
    EXPECT_EQ(list.GetSize(), kBuiltIns);
}

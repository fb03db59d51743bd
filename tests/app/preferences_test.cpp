/*
 * Checks how preferences travel between the global thePreferences, a profile store on disk and the
 * model. The storage tests seed or save the store through one Profile, sync it, then load through
 * a second Profile on the same path, so the values pass through the store. The model tests fill
 * thePreferences, call ApplyPreferencesToModel and look at the model's own globals and at newly
 * built objects. Load has to come before apply, and apply before the objects are built. The
 * fixture resets thePreferences alone, so tests that apply to the model put its other globals back
 * themselves.
 */
#include "app/preferences.h"
#include "database/database_link.h"

#include "model/helpers.h"
#include "model/line.h"
#include "model/preference_service.h"
#include "model/shape_preferences.h"
#include "model/spell_preferences.h"
#include "model/text_preferences.h"
#include "platform/profile.h"
#include "printing/paper.h"
#include "text/bullet_array.h"
#include "text/text_base.h"

#include <QFile>
#include <QSet>

#include <string>

#include <gtest/gtest.h>

using platform::Profile;

namespace {

// Tests share one file name, so the file is deleted first and no value from an earlier test can be
// read back. A file that does not exist yet is fine, as the result of remove is not looked at.
QString freshStore()
{
    const QString path = Profile::programFile(QStringLiteral("PreferencesTest"));
    QFile::remove(path);
    return path;
}

// Each test starts from the built-in defaults.
class Preferences : public testing::Test
{
protected:
    // Assigning a newly constructed CPreferences undoes whatever the previous test left in the
    // global. The copies that ApplyPreferencesToModel hands to the model are not touched here.
    void SetUp() override { thePreferences = CPreferences(); }
};

const QString kText = QStringLiteral("TextPreferences");

} // namespace

TEST_F(Preferences, EmptyStoreGivesTheBuiltInDefaults)
{
    Profile profile(freshStore());
    // A value unlike the default of 10 shows that loading from an empty store puts the default
    // back, rather than leaving the field as it was.
    thePreferences.LinePreferences.Thickness = 99;
    LoadPreferences(profile);
    const CPreferences& p = thePreferences;
    // The angle is held in radians in memory, so the default quarter turn reads as pi / 2; the
    // store keeps whole degrees.
    EXPECT_NEAR(p.GeneralPreferences.RotationAngle, kPi / 2, 1e-12);
    EXPECT_EQ(p.GeneralPreferences.VariableOutline, 255u);
    EXPECT_EQ(p.GeneralPreferences.ViewMode, -1);
    EXPECT_EQ(p.LinePreferences.Thickness, 10);
    // 16777215 is 0xFFFFFF, all three colour channels at full, which is white.
    EXPECT_EQ(p.BoxPreferences.FillColour, 16777215u);
    EXPECT_EQ(p.BoxPreferences.CornerRadius, 40);
    EXPECT_EQ(p.TextPreferences.MaxPointSize, 568);
    EXPECT_EQ(p.BarcodePreferences.HorzJustify, 1);
    EXPECT_EQ(p.BarcodePreferences.Type, -1);
    EXPECT_EQ(p.BulletPreferences.Symbol, 34);
    EXPECT_EQ(p.PricePreferences.Format, QStringLiteral("Standard Format"));
    EXPECT_EQ(p.Settings.WelcomeDialog, 1);
    EXPECT_EQ(p.TextPreferences.Font, CPreferences::DefaultTextFont());
    EXPECT_EQ(p.PriceFont[4], CPreferences::DefaultTextFont());
    EXPECT_EQ(p.BarcodePreferences.Font.lfFaceName, QStringLiteral("BKS OCRB"));
    EXPECT_EQ(p.BarcodePreferences.Font.lfHeight, 36);
    EXPECT_EQ(p.BulletPreferences.Font.lfHeight, 141);
    EXPECT_EQ(p.SymbolPreferences.Font.lfFaceName, QStringLiteral("BKS Symbol 1"));
    EXPECT_EQ(p.SymbolPreferences.Font.lfPitchAndFamily, 2);
}

// The store holds degrees and memory holds radians, so the value is converted on both ways: 45
// becomes about 0.7854 on load and has to come out as exactly 45 on save.
TEST_F(Preferences, RotationAngleOf45SurvivesARoundTrip)
{
    const QString path = freshStore();
    {
        Profile profile(path);
        profile.writeDword(QStringLiteral("GeneralPreferences"), QStringLiteral("RotationAngle"),
                           45);
        // The write must have reached the store before a second Profile opens the same path below.
        ASSERT_TRUE(profile.sync());
    }
    LoadPreferences(Profile(path));
    EXPECT_NEAR(thePreferences.GeneralPreferences.RotationAngle, 45 / 180.0 * kPi, 1e-12);
    {
        Profile profile(path);
        ASSERT_TRUE(SavePreferences(profile));
    }
    // The raw number is read with 0 as fallback, so a missing value cannot pass. A save that cut
    // off the fraction of a product just under 45 would give 44 here.
    EXPECT_EQ(Profile(path).readDword(QStringLiteral("GeneralPreferences"),
                                      QStringLiteral("RotationAngle"), 0),
              45u);
}

TEST_F(Preferences, EveryValueSurvivesSaveAndLoad)
{
    const QString path = freshStore();
    // A reference to the global, not a copy: the checks after the reload see the loaded values
    // through it.
    CPreferences& p = thePreferences;
    p.GeneralPreferences.DuplicateX = 12;
    p.GeneralPreferences.VariableOutline = 0x00FF00;
    p.GeneralPreferences.ViewMode = 1;
    p.LinePreferences.EndStyle = 3;
    p.BoxPreferences.CornerType = 2;
    p.EllipsePreferences.FillColour = 0x123456;
    p.TextPreferences.Font.lfItalic = 1;
    p.TextPreferences.Font.lfEscapement = -900;
    p.TextPreferences.MinPointSize = 20;
    p.BarcodePreferences.Style = QStringLiteral("Retail, wide");
    p.BarcodePreferences.Type = 7;
    p.BulletPreferences.Symbol = 0xB7;
    p.PriceFont[2].lfFaceName = QStringLiteral("Courier New");
    p.PricePreferences.CrossOutPattern = 2;
    p.PricePreferences.Format = QStringLiteral("Euro");
    p.ImagePreferences.ConstrainStretching = 0;
    p.SymbolPreferences.BackgroundColour = 0;
    p.Settings.WelcomeDialog = 0;
    p.GeneralPreferences.Shadow = 0; // not one of the saved values
    // A real copy, taken before the reset, so that whole fonts can be compared after the reload.
    const CPreferences saved = p;
    {
        Profile profile(path);
        ASSERT_TRUE(SavePreferences(profile));
    }
    // With the defaults back in place, a changed value can come from nowhere but the store.
    thePreferences = CPreferences();
    LoadPreferences(Profile(path));
    EXPECT_EQ(p.GeneralPreferences.DuplicateX, 12);
    EXPECT_EQ(p.GeneralPreferences.VariableOutline, 0x00FF00u);
    EXPECT_EQ(p.GeneralPreferences.ViewMode, 1);
    // Shadow was set to 0 but is not stored, so after the reset and the load it is back at its
    // default of 1.
    EXPECT_EQ(p.GeneralPreferences.Shadow, 1);
    EXPECT_EQ(p.LinePreferences.EndStyle, 3);
    EXPECT_EQ(p.BoxPreferences.CornerType, 2);
    EXPECT_EQ(p.EllipsePreferences.FillColour, 0x123456u);
    EXPECT_EQ(p.TextPreferences.Font, saved.TextPreferences.Font);
    EXPECT_EQ(p.TextPreferences.MinPointSize, 20);
    EXPECT_EQ(p.BarcodePreferences.Style, QStringLiteral("Retail, wide"));
    EXPECT_EQ(p.BarcodePreferences.Type, 7);
    EXPECT_EQ(p.BulletPreferences.Symbol, 0xB7);
    EXPECT_EQ(p.PriceFont[2], saved.PriceFont[2]);
    // The font next to the changed one keeps the default, which shows that the price fonts do not
    // share a section.
    EXPECT_EQ(p.PriceFont[3], CPreferences::DefaultTextFont());
    EXPECT_EQ(p.PricePreferences.CrossOutPattern, 2);
    EXPECT_EQ(p.PricePreferences.Format, QStringLiteral("Euro"));
    EXPECT_EQ(p.ImagePreferences.ConstrainStretching, 0);
    EXPECT_EQ(p.SymbolPreferences.BackgroundColour, 0u);
    EXPECT_EQ(p.Settings.WelcomeDialog, 0);

    // Colours and the five long font fields are decimal strings; the byte
    // fields are numbers; sections and names are the registry's.
    Profile profile(path);
    // 0x123456 is 1193046 in decimal. The text form is checked directly because a save and load
    // that agreed on another format would pass the checks above.
    EXPECT_EQ(
        profile.readString(QStringLiteral("EllipsePreferences"), QStringLiteral("FillColour")),
        QStringLiteral("1193046"));
    EXPECT_EQ(profile.readString(kText, QStringLiteral("lfEscapement")), QStringLiteral("-900"));
    EXPECT_EQ(profile.readDword(kText, QStringLiteral("lfItalic"), 0), 1u);
    // Sections count from one and the array from zero, so PriceFont[2] is stored under PriceFont3.
    EXPECT_EQ(profile.readString(QStringLiteral("PriceFont3"), QStringLiteral("lfFaceName")),
              QStringLiteral("Courier New"));
    EXPECT_FALSE(profile.contains(QStringLiteral("GeneralPreferences"), QStringLiteral("Shadow")));
}

// Font fields are looked up one by one: a field missing from the section takes its value from that
// font's default, and the stored face name stands beside it.
TEST_F(Preferences, FontSectionWithOnlyAFaceTakesTheRestFromTheDefault)
{
    const QString path = freshStore();
    // Forty characters, more than the 31 a LOGFONT face name can hold beside its terminating null.
    const QString longFace = QStringLiteral("An Extraordinarily Long Face Name Indeed");
    {
        Profile profile(path);
        profile.writeString(kText, QStringLiteral("lfFaceName"), QStringLiteral("Times New Roman"));
        profile.writeString(QStringLiteral("PriceFont1"), QStringLiteral("lfFaceName"), longFace);
        ASSERT_TRUE(profile.sync());
    }
    LoadPreferences(Profile(path));
    const LOGFONT& f = thePreferences.TextPreferences.Font;
    EXPECT_EQ(f.lfFaceName, QStringLiteral("Times New Roman"));
    EXPECT_EQ(f.lfHeight, 47);
    EXPECT_EQ(f.lfWeight, 400);
    EXPECT_EQ(f.lfOutPrecision, 4);
    EXPECT_EQ(f.lfPitchAndFamily, 34);
    // Comparing against a default font with just the face replaced also covers the fields not
    // checked by name above.
    LOGFONT expected = CPreferences::DefaultTextFont();
    expected.lfFaceName = QStringLiteral("Times New Roman");
    EXPECT_EQ(f, expected);

    // The name is cut to its first 31 characters, "An Extraordinarily Long Face Na", and not
    // refused. Section PriceFont1 is array element 0.
    EXPECT_EQ(thePreferences.PriceFont[0].lfFaceName, longFace.left(31));
    EXPECT_EQ(thePreferences.PriceFont[0].lfFaceName.size(), 31);
}

// GetProfileLong reads leading blanks, an optional sign and digits up to the first other
// character, so " 42px" gives 42. Missing or empty text gives the fallback, here 77, while text
// without a leading number gives 0. Too large a number stops at 2147483647, even where long has 64
// bits.
TEST_F(Preferences, NumbersKeptAsStrings)
{
    const QString path = freshStore();
    const QString s = QStringLiteral("s");
    struct Case
    {
        const char* stored; // nullptr: missing
        long expected;
    };
    const Case cases[] = {
        {nullptr, 77},
        {"", 77},
        {"abc", 0},
        {"123", 123},
        {" 42px", 42},
        {"-17", -17},
        {"+5", 5},
        {"16777215", 16777215},
        {"99999999999", 2147483647},
    };
    Profile profile(path);
    int n = 0;
    for (const Case& c : cases) {
        // The counter moves on for the missing case too, so v0 is never written and its read finds
        // nothing.
        const QString name = QStringLiteral("v%1").arg(n++);
        if (c.stored)
            profile.writeString(s, name, QString::fromLatin1(c.stored));
        EXPECT_EQ(GetProfileLong(profile, s, name, 77), c.expected)
            << (c.stored ? c.stored : "(missing)");
    }
    // A number stored as a DWORD is not a string: the default.
    profile.writeDword(s, QStringLiteral("dword"), 5);
    EXPECT_EQ(GetProfileLong(profile, s, QStringLiteral("dword"), 77), 77);
}

// Text that is present but not a number does not count as missing: the fill colour becomes 0
// instead of its default 16777215, and the font height 0 instead of 47.
TEST_F(Preferences, ColourStoredAsTextThatIsNoNumberReadsZero)
{
    const QString path = freshStore();
    {
        Profile profile(path);
        profile.writeString(QStringLiteral("BoxPreferences"), QStringLiteral("FillColour"),
                            QStringLiteral("abc"));
        profile.writeString(kText, QStringLiteral("lfHeight"), QStringLiteral("abc"));
        ASSERT_TRUE(profile.sync());
    }
    LoadPreferences(Profile(path));
    EXPECT_EQ(thePreferences.BoxPreferences.FillColour, 0u);
    EXPECT_EQ(thePreferences.TextPreferences.Font.lfHeight, 0);
}

// The second argument of LoadPreferences tells whether a price format of that name exists. A
// stored name it rejects is replaced by "Standard Format" in memory; the store keeps "Gone", as
// the second load, which accepts that name, shows. Without the argument the stored name is taken
// as it is.
TEST_F(Preferences, UnknownPriceFormatFallsBackToTheStandardFormat)
{
    const QString path = freshStore();
    {
        Profile profile(path);
        profile.writeString(QStringLiteral("PricePreferences"), QStringLiteral("Format"),
                            QStringLiteral("Gone"));
        ASSERT_TRUE(profile.sync());
    }
    LoadPreferences(Profile(path),
                    [](const QString& name) { return name == QStringLiteral("Euro"); });
    EXPECT_EQ(thePreferences.PricePreferences.Format, QStringLiteral("Standard Format"));
    LoadPreferences(Profile(path),
                    [](const QString& name) { return name == QStringLiteral("Gone"); });
    EXPECT_EQ(thePreferences.PricePreferences.Format, QStringLiteral("Gone"));
}

// Loading fills thePreferences alone; ApplyPreferencesToModel then passes the values to the
// preference service and to theShapePreferences, from which new shapes take their start values.
TEST_F(Preferences, TheModelReadsTheUsersPreferences)
{
    const QString path = freshStore();
    {
        Profile profile(path);
        const QString general = QStringLiteral("GeneralPreferences");
        profile.writeDword(general, QStringLiteral("RotationAngle"), 45);
        profile.writeDword(general, QStringLiteral("UndoLevels"), 7);
        profile.writeDword(QStringLiteral("LinePreferences"), QStringLiteral("Thickness"), 25);
        ASSERT_TRUE(profile.sync());
    }
    LoadPreferences(Profile(path));
    ApplyPreferencesToModel();
    // The service hands out radians as well, so the stored 45 is seen as pi / 4.
    EXPECT_NEAR(services::preferences().RotationAngle(), kPi / 4, 1e-12);
    EXPECT_EQ(services::preferences().UndoLevels(), 7);
    EXPECT_EQ(theShapePreferences.LinePreferences.Thickness, 25);
    EXPECT_EQ(CLine().Thickness, 25); // a new line takes the user's thickness
    // These globals outlive the test and SetUp does not reset them, so later tests would otherwise
    // start with a thickness of 25.
    services::setPreferences(nullptr);
    theShapePreferences = ShapePreferences();
}

TEST_F(Preferences, RelativePathsReachThePaperAndTheDatabaseLink)
{
    // Both settings are applied in turn, so a target that simply kept its initial value would fail
    // one of the two passes.
    for (const int relative : {1, 0}) {
        thePreferences.GeneralPreferences.StoreRelativePaths = relative;
        ApplyPreferencesToModel();
        // The preference is an int and the targets are compared as bool, hence the test against
        // zero.
        EXPECT_EQ(thePaper.StoreRelativePaths, relative != 0);
        EXPECT_EQ(CDatabaseLink::StoreRelativePaths, relative != 0);
        EXPECT_EQ(services::preferences().StoreRelativePaths(), relative != 0);
    }
    services::setPreferences(nullptr);
}

TEST_F(Preferences, NewRunsAndBulletsTakeTheTextPreferences)
{
    auto& text = thePreferences.TextPreferences;
    text.Font.lfFaceName = QStringLiteral("Courier New");
    text.Font.lfHeight = 88;
    text.TextColour = 0x00123456;
    text.MaxPointSize = 300;
    text.PreserveLineBreaks = 0;
    thePreferences.BulletPreferences.Offset = 12;
    thePreferences.BulletPreferences.Symbol = 108;
    thePreferences.SymbolPreferences.SymbolColour = 0x00FF0000;
    thePreferences.SpellPreferences.Dictionary = QStringLiteral("/dicts/de_DE");
    thePreferences.SpellPreferences.DisplayLimit = 4;
    ApplyPreferencesToModel();
    // The run and the bullets below take their values when they are constructed, so they have to
    // be made after the preferences are applied.
    CTextBase run;
    EXPECT_EQ(run.GetFont()->lfFaceName, QStringLiteral("Courier New"));
    EXPECT_EQ(run.GetFont()->lfHeight, 88);
    EXPECT_EQ(run.Colour, 0x00123456u);
    CBulletArray bullets;
    EXPECT_EQ(bullets.Offset, 12);
    EXPECT_EQ(bullets.Symbol, 108);
    const TextElementPreferences& t = theTextPreferences;
    EXPECT_EQ(t.TextPreferences.MaxPointSize, 300);
    EXPECT_EQ(t.TextPreferences.PreserveLineBreaks, 0);
    // Fonts this test left alone must be passed on too, not just the fields it changed.
    EXPECT_EQ(t.BulletPreferences.Font, thePreferences.BulletPreferences.Font);
    EXPECT_EQ(t.SymbolPreferences.SymbolColour, 0x00FF0000u);
    EXPECT_EQ(t.SymbolPreferences.Font, CPreferences::DefaultSymbolFont());
    EXPECT_EQ(theSpellPreferences.Dictionary, QStringLiteral("/dicts/de_DE"));
    EXPECT_EQ(theSpellPreferences.DisplayLimit, 4);
    // Applying reached the service and three model globals; each is put back by hand for the tests
    // that follow.
    services::setPreferences(nullptr);
    theShapePreferences = ShapePreferences();
    theTextPreferences = TextElementPreferences();
    theSpellPreferences = SpellCheckPreferences();
}

TEST_F(Preferences, EveryValueSurvivesARoundTrip)
{
    // Every field takes a value unlike its default and unlike the others';
    // saved, reset and read again, each comes back.
    CPreferences changed;
    int n = 0;
    // The table describes each stored preference by section, value name, kind and an accessor that
    // finds the member in a given CPreferences. A field added to the table is therefore covered
    // here without new code, as long as its kind has a case below.
    for (const PreferenceField& f : PreferenceFields()) {
        ++n;
        // The accessor returns an untyped pointer, so the kind must match the member's real type;
        // a wrong kind would make the cast below write through the wrong type.
        void* m = f.member(changed);
        switch (f.kind) {
        case PreferenceField::Integer:
            *static_cast<int*>(m) = 1000 + n;
            break;
        // The largest n is 71, giving 171, which still fits a byte. From n = 156 on the value
        // would wrap.
        case PreferenceField::Byte:
            *static_cast<unsigned char*>(m) = static_cast<unsigned char>(100 + n);
            break;
        // Each step adds 1, 2 and 3 to the three channels, so n = 2 gives 0x020406 and swapped
        // channels would show. The mask keeps the top byte clear.
        case PreferenceField::Colour:
            *static_cast<COLORREF*>(m) = COLORREF(0x010203 * n) & 0xFFFFFFu;
            break;
        case PreferenceField::String:
            *static_cast<QString*>(m) = QStringLiteral("Value %1").arg(n);
            break;
        // Height, width and face name change with n, so two fonts stored in each other's section
        // would be noticed. The face stays well below the 31 character limit.
        case PreferenceField::Font: {
            LOGFONT font;
            font.lfHeight = -100 - n;
            font.lfWidth = n;
            font.lfEscapement = 900;
            font.lfOrientation = 450;
            font.lfWeight = 700;
            font.lfItalic = 1;
            font.lfUnderline = 1;
            font.lfStrikeOut = 1;
            font.lfCharSet = 2;
            font.lfOutPrecision = 3;
            font.lfClipPrecision = 4;
            font.lfQuality = 5;
            font.lfPitchAndFamily = 49;
            font.lfFaceName = QStringLiteral("Face %1").arg(n);
            *static_cast<LOGFONT*>(m) = font;
            break;
        }
        // Whole degrees, since the store keeps no fraction: n = 1 would give 11 degrees, turned
        // into radians for memory.
        case PreferenceField::Degrees:
            *static_cast<double*>(m) = (10 + n) / 180.0 * kPi;
            break;
        case PreferenceField::Short:
            *static_cast<qint16*>(m) = qint16(2000 + n);
            break;
        }
    }
    const QString path = freshStore();
    thePreferences = changed;
    {
        Profile profile(path);
        ASSERT_TRUE(SavePreferences(profile));
    }
    // The expected values live on in changed, so the global can be reset before the load.
    thePreferences = CPreferences();
    LoadPreferences(Profile(path));
    for (const PreferenceField& f : PreferenceFields()) {
        const void* got = f.member(thePreferences);
        const void* want = f.member(changed);
        // Names the failing entry as section/value; the loop would otherwise not tell which one
        // differed.
        const std::string where = std::string(f.section) + '/' + f.value;
        switch (f.kind) {
        case PreferenceField::Integer:
            EXPECT_EQ(*static_cast<const int*>(got), *static_cast<const int*>(want)) << where;
            break;
        case PreferenceField::Byte:
            EXPECT_EQ(*static_cast<const unsigned char*>(got),
                      *static_cast<const unsigned char*>(want))
                << where;
            break;
        case PreferenceField::Colour:
            EXPECT_EQ(*static_cast<const COLORREF*>(got), *static_cast<const COLORREF*>(want))
                << where;
            break;
        case PreferenceField::String:
            EXPECT_EQ(*static_cast<const QString*>(got), *static_cast<const QString*>(want))
                << where;
            break;
        case PreferenceField::Font:
            EXPECT_EQ(*static_cast<const LOGFONT*>(got), *static_cast<const LOGFONT*>(want))
                << where;
            break;
        case PreferenceField::Degrees:
            // Radians went through degrees and back, so the last bits may differ.
            EXPECT_NEAR(*static_cast<const double*>(got), *static_cast<const double*>(want), 1e-12)
                << where;
            break;
        case PreferenceField::Short:
            EXPECT_EQ(*static_cast<const qint16*>(got), *static_cast<const qint16*>(want)) << where;
            break;
        }
    }
    // The table names every value once, and each was written under its name.
    QSet<QString> names;
    for (const PreferenceField& f : PreferenceFields()) {
        const QString name = QStringLiteral("%1/%2").arg(f.section, f.value);
        // Two entries with the same section and name would overwrite each other in the store.
        EXPECT_FALSE(names.contains(name)) << name.toStdString();
        names.insert(name);
        // A font is spread over several values with names such as lfHeight and lfFaceName, so
        // there is no single value to look for.
        if (f.kind != PreferenceField::Font) {
            EXPECT_TRUE(Profile(path).contains(f.section, f.value)) << name.toStdString();
        }
    }
    // Pins the size of the table: adding or removing a preference means changing this number too.
    EXPECT_EQ(PreferenceFields().size(), 71u);
}

/*
 * Moves the user's preferences between the program's profile and the one global thePreferences,
 * then hands them on to the model. A single table, kFields, names the section, value, kind and
 * member of each stored preference, and both the load and the save walk it, so the two cannot
 * drift apart. Loading replaces every member in the table with the stored value or the built-in
 * default. ApplyPreferencesToModel then copies most groups into the model's own globals and
 * registers a service that reads the others live. It therefore has to run after a load, and again
 * after a change that the copied groups should show.
 */
#include "app/preferences.h"

#include "barcode/barcode_preferences.h"
#include "database/database_link.h"

#include "model/helpers.h"
#include "model/preference_service.h"
#include "model/shape_preferences.h"
#include "model/spell_preferences.h"
#include "model/text_preferences.h"
#include "platform/profile.h"
#include "printing/paper.h"
#include "variables/price_preferences.h"

#include <QCoreApplication>

#include <algorithm>
#include <limits>
#include <type_traits>
#include <utility>

// Starts out with the built-in defaults through its constructors, so it can be read before
// LoadPreferences has run.
CPreferences thePreferences;

namespace {

// Sets the members in which the built-in fonts differ, plus a common weight and precision; the
// rest stay as LOGFONT leaves them. The face is read as Latin-1, so a name outside that range
// would be garbled.
LOGFONT defaultFont(const char* face, int height, int pitchAndFamily)
{
    LOGFONT f;
    f.lfHeight = height;
    f.lfWeight = 400;
    f.lfOutPrecision = 4; // TrueType output precision
    f.lfPitchAndFamily = quint8(pitchAndFamily);
    f.lfFaceName = QString::fromLatin1(face);
    return f;
}

// Whole degrees to radians and back, as the preference pages convert them.
double degreesToRadians(int degrees)
{
    return degrees / 180.0 * kPi;
}
// The cast cuts off the fraction, so 0.5 is added first to round an angle from zero up to its
// nearest whole degree. 90 degrees is held as about 1.5708; if the way back gives 89.9999999, the
// sum 90.4999999 still becomes 90, where the bare cast would give 89.
int radiansToDegrees(double radians)
{
    return int(radians / kPi * 180 + 0.5);
}

// The profile is chosen by the application name at the moment of the call. Load and save both come
// through here, so the name has to be set before the first load and stay the same, or the values
// would be saved to a different profile from the one they were read from.
QString programStore()
{
    QString name = QCoreApplication::applicationName();
    if (name.isEmpty())
        name = QStringLiteral("Tavelle");
    return platform::Profile::programFile(name);
}

} // namespace

// These constructors supply the defaults that need a computation or a call. LoadPreferences builds
// a fresh CPreferences to get its fallbacks, so a value changed here also changes what a profile
// without that entry loads.
CPreferences::General::General() : RotationAngle(degreesToRadians(90)) {}
CPreferences::Text::Text() : Font(DefaultTextFont()) {}
CPreferences::Barcode::Barcode() : Font(DefaultBarcodeFont()) {}
CPreferences::Bullet::Bullet() : Font(DefaultBulletFont()) {}
CPreferences::Symbol::Symbol() : Font(DefaultSymbolFont()) {}

CPreferences::CPreferences()
{
    // Every price font starts as the default text font; kFields then stores each one in a section
    // of its own, PriceFont1 for index 0 up to PriceFont5 for index 4.
    PriceFont.fill(DefaultTextFont());
}

LOGFONT CPreferences::DefaultTextFont()
{
    return defaultFont("Arial", 47, 34);
}
LOGFONT CPreferences::DefaultBarcodeFont()
{
    return defaultFont("BKS OCRB", 36, 2);
}
LOGFONT CPreferences::DefaultBulletFont()
{
    return defaultFont("BKS bullets", 141, 2);
}
LOGFONT CPreferences::DefaultSymbolFont()
{
    return defaultFont("BKS Symbol 1", 94, 2);
}

// Reads a number kept as text, the counterpart of WriteProfileLong. An empty text gives def, but a
// text that has no digits where the number should start, such as "abc", gives 0. Whatever follows
// the digits is ignored, so " -12pt" gives -12.
long GetProfileLong(const platform::Profile& profile, const QString& section, const QString& name,
                    long def)
{
    const QString text = profile.readString(section, name);
    if (text.isEmpty())
        return def;
    // The decimal number at the start: blanks, a sign, digits; the 32-bit
    // range is the limit, as the stored form has always been 32-bit.
    int i = 0;
    while (i < text.size() && (text[i] == QLatin1Char(' ') || text[i] == QLatin1Char('\t')))
        ++i;
    bool negative = false;
    // Either sign is stepped over, but only a minus sets the flag. The index moves on inside the
    // condition's body, so a second sign ends the number at once and the result is 0.
    if (i < text.size() && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+')))
        negative = text[i++] == QLatin1Char('-');
    qint64 value = 0;
    for (; i < text.size() && text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9'); ++i) {
        value = value * 10 + (text[i].unicode() - '0');
        // Capping at 2147483648 inside the loop keeps a long run of digits from overflowing the
        // 64-bit value: the next step is at most ten times the cap plus 9. The cap is one above
        // the largest positive value because the negative range reaches one further.
        if (value > qint64(std::numeric_limits<qint32>::max()) + 1)
            value = qint64(std::numeric_limits<qint32>::max()) + 1;
    }
    if (negative)
        value = -value;
    // The cap is settled here according to the sign. "4294967295" was held at 2147483648 and comes
    // out as 2147483647, while "-2147483648" passes unchanged.
    return long(std::clamp<qint64>(value, std::numeric_limits<qint32>::min(),
                                   std::numeric_limits<qint32>::max()));
}

// Writes plain signed decimal text. GetProfileLong clamps to 32 bits, so a larger value would not
// come back as written; the callers here pass numbers that started as 32-bit or smaller.
void WriteProfileLong(platform::Profile& profile, const QString& section, const QString& name,
                      long value)
{
    profile.writeString(section, name, QString::number(value));
}

namespace {

// The font values of a profile section, in the order they are written: the
// numbers as signed longs, then the bytes as double words, then the face.
struct FontNumber
{
    // Serves as the value's name in the profile, so changing it makes the entries already stored
    // unreachable.
    const char* name;
    qint32 LOGFONT::*member;
};
struct FontByte
{
    const char* name;
    quint8 LOGFONT::*member;
};
// LoadProfileFont and SaveProfileFont both loop over this table and the next, so a font member
// added to either one is read and written without further code.
constexpr FontNumber kFontNumbers[] = {
    {"lfHeight", &LOGFONT::lfHeight},         {"lfWidth", &LOGFONT::lfWidth},
    {"lfEscapement", &LOGFONT::lfEscapement}, {"lfOrientation", &LOGFONT::lfOrientation},
    {"lfWeight", &LOGFONT::lfWeight},
};
constexpr FontByte kFontBytes[] = {
    {"lfItalic", &LOGFONT::lfItalic},
    {"lfUnderline", &LOGFONT::lfUnderline},
    {"lfStrikeOut", &LOGFONT::lfStrikeOut},
    {"lfCharSet", &LOGFONT::lfCharSet},
    {"lfOutPrecision", &LOGFONT::lfOutPrecision},
    {"lfClipPrecision", &LOGFONT::lfClipPrecision},
    {"lfQuality", &LOGFONT::lfQuality},
    {"lfPitchAndFamily", &LOGFONT::lfPitchAndFamily},
};

} // namespace

// Each member falls back on its own: a section that holds only lfHeight gives that height with
// everything else from def. The face is cut to kFaceNameMax on the way in as well as on the way
// out, since the profile may hold a longer one.
LOGFONT LoadProfileFont(const platform::Profile& profile, const QString& section,
                        const LOGFONT& def)
{
    LOGFONT f;
    for (const FontNumber& n : kFontNumbers)
        f.*n.member =
            qint32(GetProfileLong(profile, section, QLatin1String(n.name), def.*n.member));
    for (const FontByte& b : kFontBytes)
        f.*b.member = quint8(profile.readDword(section, QLatin1String(b.name), def.*b.member));
    // An empty face would leave the choice of font to chance: it falls back too.
    f.lfFaceName = profile.readString(section, QStringLiteral("lfFaceName"));
    if (f.lfFaceName.isEmpty())
        f.lfFaceName = def.lfFaceName;
    f.lfFaceName.truncate(LOGFONT::kFaceNameMax);
    return f;
}

bool SaveProfileFont(platform::Profile& profile, const QString& section, const LOGFONT& font)
{
    // Writes are buffered by the store; a failure shows when it is synced.
    for (const FontNumber& n : kFontNumbers)
        WriteProfileLong(profile, section, QLatin1String(n.name), font.*n.member);
    // The bytes go through the profile's double-word calls, not the decimal text used for the
    // numbers above, so the load has to use readDword for the same names.
    for (const FontByte& b : kFontBytes)
        profile.writeDword(section, QLatin1String(b.name), font.*b.member);
    profile.writeString(section, QStringLiteral("lfFaceName"),
                        font.lfFaceName.left(LOGFONT::kFaceNameMax));
    return true;
}

void LoadPreferences(const PriceFormatExists& formatExists)
{
    const platform::Profile profile(programStore());
    LoadPreferences(profile, formatExists);
}

namespace {

// Maps each kind to the C++ type of its member. The general template has no body, so a kind
// without a specialisation below fails to compile as soon as a row uses it.
template <PreferenceField::Kind K> struct FieldType;
template <> struct FieldType<PreferenceField::Integer>
{
    using type = int;
};
template <> struct FieldType<PreferenceField::Byte>
{
    using type = unsigned char;
};
template <> struct FieldType<PreferenceField::Colour>
{
    using type = COLORREF;
};
template <> struct FieldType<PreferenceField::String>
{
    using type = QString;
};
template <> struct FieldType<PreferenceField::Font>
{
    using type = LOGFONT;
};
// A Degrees member is held in radians as a double; only the stored form is in whole degrees.
template <> struct FieldType<PreferenceField::Degrees>
{
    using type = double;
};
template <> struct FieldType<PreferenceField::Short>
{
    using type = qint16;
};

// A row whose member type is checked against its kind at compile time.
template <PreferenceField::Kind K, typename Member>
constexpr PreferenceField field(const char* section, const char* value, Member member)
{
    // The table reaches members through void pointers, which lose the type. This check is what
    // makes the casts in at() correct: a qint16 member listed as Integer would otherwise be read
    // and written as an int, past its end.
    static_assert(std::is_same_v<decltype(member(std::declval<CPreferences&>())),
                                 typename FieldType<K>::type*>,
                  "the member's type does not match the field's kind");
    // The inner lambda captures nothing and creates the accessor anew with Member{}, so it can
    // convert to a plain function pointer. Capturing the member parameter instead would prevent
    // that conversion.
    return {section, value, K, [](CPreferences& p) -> void* { return Member{}(p); }};
}

// A value named after its section and member; a font by its section.
#define PREF(section, name, kind)                                                                  \
    field<PreferenceField::kind>(#section, #name, [](CPreferences& p) { return &p.section.name; })
// The value name stays empty because a font fills a whole section with names of its own. The
// section is passed as a string, since one like PriceFont1 cannot be formed from the expression
// PriceFont[0].
#define PREF_FONT(section, expr)                                                                   \
    field<PreferenceField::Font>(section, "", [](CPreferences& p) { return &p.expr; })

// A new preference needs one row here to be both loaded and saved. PREF turns the member's name
// into the stored name, so renaming a section or member in CPreferences also renames its entry,
// and values stored under the old name are no longer found.
const PreferenceField kFields[] = {
    PREF(GeneralPreferences, RotationAngle, Degrees),
    PREF(GeneralPreferences, DuplicateX, Integer),
    PREF(GeneralPreferences, DuplicateY, Integer),
    PREF(GeneralPreferences, VariableOutline, Colour),
    PREF(GeneralPreferences, UndoLevels, Integer),
    PREF(GeneralPreferences, NativePrint, Integer),
    PREF(GeneralPreferences, EndJobWithPage, Integer),
    PREF(GeneralPreferences, ViewMode, Integer),
    PREF(GeneralPreferences, StoreRelativePaths, Integer),
    PREF(GeneralPreferences, StorePrinterSettings, Integer),

    PREF(LinePreferences, Thickness, Integer),
    PREF(LinePreferences, Colour, Colour),
    PREF(LinePreferences, LineStyle, Integer),
    PREF(LinePreferences, EndStyle, Integer),

    PREF(BoxPreferences, OutlineThickness, Integer),
    PREF(BoxPreferences, OutlineColour, Colour),
    PREF(BoxPreferences, FillInterior, Integer),
    PREF(BoxPreferences, FillColour, Colour),
    PREF(BoxPreferences, CornerType, Integer),
    PREF(BoxPreferences, CornerRadius, Integer),

    PREF(EllipsePreferences, OutlineThickness, Integer),
    PREF(EllipsePreferences, OutlineColour, Colour),
    PREF(EllipsePreferences, FillInterior, Integer),
    PREF(EllipsePreferences, FillColour, Colour),

    PREF_FONT("TextPreferences", TextPreferences.Font),
    PREF(TextPreferences, TextColour, Colour),
    PREF(TextPreferences, ColouredBackground, Integer),
    PREF(TextPreferences, BackgroundColour, Colour),
    PREF(TextPreferences, MinPointSize, Integer),
    PREF(TextPreferences, MaxPointSize, Integer),
    PREF(TextPreferences, HorzJustify, Integer),
    PREF(TextPreferences, VertJustify, Integer),
    PREF(TextPreferences, PreserveLineBreaks, Integer),

    PREF_FONT("BarcodePreferences", BarcodePreferences.Font),
    PREF(BarcodePreferences, Type, Integer),
    PREF(BarcodePreferences, Style, String),
    PREF(BarcodePreferences, Height, Integer),
    PREF(BarcodePreferences, CalcChecksum, Integer),
    PREF(BarcodePreferences, ShowHuman, Integer),
    PREF(BarcodePreferences, ShowChecksum, Integer),
    PREF(BarcodePreferences, HorzJustify, Integer),
    PREF(BarcodePreferences, VertJustify, Integer),

    PREF_FONT("BulletPreferences", BulletPreferences.Font),
    PREF(BulletPreferences, Symbol, Byte),
    PREF(BulletPreferences, Offset, Integer),
    PREF(BulletPreferences, Size, Integer),
    PREF(BulletPreferences, Colour, Colour),

    PREF_FONT("PriceFont1", PriceFont[0]),
    PREF_FONT("PriceFont2", PriceFont[1]),
    PREF_FONT("PriceFont3", PriceFont[2]),
    PREF_FONT("PriceFont4", PriceFont[3]),
    PREF_FONT("PriceFont5", PriceFont[4]),

    PREF(PricePreferences, TextColour, Colour),
    PREF(PricePreferences, ColouredBackground, Integer),
    PREF(PricePreferences, BackgroundColour, Colour),
    PREF(PricePreferences, CrossOutColour, Colour),
    PREF(PricePreferences, CrossOutPattern, Integer),
    PREF(PricePreferences, CrossOutThickness, Integer),
    PREF(PricePreferences, CrossOutEndStyle, Integer),
    PREF(PricePreferences, Format, String),

    PREF(ImagePreferences, ConstrainStretching, Integer),

    PREF_FONT("SymbolPreferences", SymbolPreferences.Font),
    PREF(SymbolPreferences, SymbolColour, Colour),
    PREF(SymbolPreferences, ColouredBackground, Integer),
    PREF(SymbolPreferences, BackgroundColour, Colour),

    PREF(SpellPreferences, SpellOptions, Short),
    PREF(SpellPreferences, Dictionary, String),
    PREF(SpellPreferences, Performance, Short),
    PREF(SpellPreferences, SearchLimit, Short),
    PREF(SpellPreferences, DisplayLimit, Short),

    PREF(Settings, WelcomeDialog, Integer),
};

#undef PREF
#undef PREF_FONT

// T has to be the type that FieldType gives for the row's kind. The switches in the load and the
// save ensure this by naming the type inside the matching case.
template <typename T> T& at(const PreferenceField& f, CPreferences& p)
{
    return *static_cast<T*>(f.member(p));
}

} // namespace

// The span refers to the static table itself, so it stays valid for as long as the program runs.
std::span<const PreferenceField> PreferenceFields()
{
    return kFields;
}

// Can be called again at any time: a value absent from the profile goes back to its default
// instead of keeping what thePreferences held. An empty formatExists accepts whatever format name
// was read; otherwise it is asked once, after the loop, so the price formats have to be known by
// then.
void LoadPreferences(const platform::Profile& profile, const PriceFormatExists& formatExists)
{
    CPreferences& p = thePreferences;
    CPreferences d; // the built-in defaults
    for (const PreferenceField& f : kFields) {
        const QString section = QLatin1String(f.section);
        const QString value = QLatin1String(f.value);
        switch (f.kind) {
        case PreferenceField::Integer:
            at<int>(f, p) = profile.readInt(section, value, at<int>(f, d));
            break;
        case PreferenceField::Byte:
            // Only the low eight bits of the stored number are kept, so 300 would load as 44.
            at<unsigned char>(f, p) = static_cast<unsigned char>(
                profile.readInt(section, value, at<unsigned char>(f, d)));
            break;
        case PreferenceField::Colour:
            // Colours travel as signed 32-bit numbers, so one with the top bit set is stored as a
            // negative: 0xFFFFFFFF is written as -1 and converts back to the same bits. Written
            // unsigned, as 4294967295, it would be clamped to 2147483647 on reading.
            at<COLORREF>(f, p) =
                COLORREF(GetProfileLong(profile, section, value, long(qint32(at<COLORREF>(f, d)))));
            break;
        case PreferenceField::String:
            at<QString>(f, p) = profile.readString(section, value, at<QString>(f, d));
            break;
        case PreferenceField::Font:
            at<LOGFONT>(f, p) = LoadProfileFont(profile, section, at<LOGFONT>(f, d));
            break;
        case PreferenceField::Degrees:
            // The default is in radians and the profile in degrees, so the default is converted
            // for the call and the result converted back: 1.5708 is offered as 90, and 90 returns
            // as 1.5708.
            at<double>(f, p) = degreesToRadians(
                profile.readInt(section, value, radiansToDegrees(at<double>(f, d))));
            break;
        case PreferenceField::Short:
            at<qint16>(f, p) = qint16(profile.readInt(section, value, at<qint16>(f, d)));
            break;
        }
    }
    // A format the price-format list does not know falls back to the standard one.
    if (formatExists && !formatExists(p.PricePreferences.Format))
        p.PricePreferences.Format = d.PricePreferences.Format;
}

// Opens the same store as the LoadPreferences overload that takes no profile, and passes on
// whether the write succeeded.
bool SavePreferences()
{
    platform::Profile profile(programStore());
    return SavePreferences(profile);
}

// Writes every row, including values that still equal their defaults. After a save the profile
// holds them explicitly, so a default altered later in the code no longer reaches that user.
bool SavePreferences(platform::Profile& profile)
{
    CPreferences& p = thePreferences;
    for (const PreferenceField& f : kFields) {
        const QString section = QLatin1String(f.section);
        const QString value = QLatin1String(f.value);
        switch (f.kind) {
        case PreferenceField::Integer:
            profile.writeInt(section, value, at<int>(f, p));
            break;
        case PreferenceField::Byte:
            profile.writeInt(section, value, at<unsigned char>(f, p));
            break;
        case PreferenceField::Colour:
            WriteProfileLong(profile, section, value, long(qint32(at<COLORREF>(f, p))));
            break;
        case PreferenceField::String:
            profile.writeString(section, value, at<QString>(f, p));
            break;
        case PreferenceField::Font:
            SaveProfileFont(profile, section, at<LOGFONT>(f, p));
            break;
        case PreferenceField::Degrees:
            // Only whole degrees are kept: an angle equal to 45.4 degrees is stored as 45 and is
            // exactly 45 after the next load.
            profile.writeInt(section, value, radiansToDegrees(at<double>(f, p)));
            break;
        case PreferenceField::Short:
            profile.writeInt(section, value, at<qint16>(f, p));
            break;
        }
    }
    // The single writes are not checked, so this result stands for the whole save.
    return profile.sync();
}

namespace {

// The model's view of thePreferences, read at each use.
class UserPreferenceService : public PreferenceService
{
public:
    double RotationAngle() const override
    {
        return thePreferences.GeneralPreferences.RotationAngle;
    }
    // Changes the value in memory only; it reaches the profile with the next SavePreferences.
    void SetRotationAngle(double radians) override
    {
        thePreferences.GeneralPreferences.RotationAngle = radians;
    }
    COLORREF VariableOutlineColour() const override
    {
        return thePreferences.GeneralPreferences.VariableOutline;
    }
    int UndoLevels() const override { return thePreferences.GeneralPreferences.UndoLevels; }
    int ConstrainStretching() const override
    {
        return thePreferences.ImagePreferences.ConstrainStretching;
    }
    bool StoreRelativePaths() const override
    {
        return thePreferences.GeneralPreferences.StoreRelativePaths != 0;
    }
};

} // namespace

// Two routes lead to the model. What the service offers is read from thePreferences at each call
// and follows a change at once, while the groups assigned below are copies that stay as they are
// until this function runs again.
void ApplyPreferencesToModel()
{
    // The service is registered by address, so it is static to outlive this call. Later calls
    // register the same object again.
    static UserPreferenceService service;
    services::setPreferences(&service);

    const CPreferences& p = thePreferences;
    ShapePreferences& s = theShapePreferences;
    // The values in these brace lists are matched by position. Many neighbours are plain integers,
    // so swapping two of them, or reordering the target's members, would still compile and put
    // values in the wrong place.
    s.LinePreferences = {p.LinePreferences.Thickness, p.LinePreferences.Colour,
                         p.LinePreferences.LineStyle, p.LinePreferences.EndStyle};
    s.BoxPreferences = {p.BoxPreferences.OutlineThickness, p.BoxPreferences.OutlineColour,
                        p.BoxPreferences.FillInterior,     p.BoxPreferences.FillColour,
                        p.BoxPreferences.CornerType,       p.BoxPreferences.CornerRadius};
    s.EllipsePreferences = {p.EllipsePreferences.OutlineThickness,
                            p.EllipsePreferences.OutlineColour, p.EllipsePreferences.FillInterior,
                            p.EllipsePreferences.FillColour};
    s.NativePrint = p.GeneralPreferences.NativePrint;
    // How label files name the background picture and the database file.
    const bool relative = p.GeneralPreferences.StoreRelativePaths != 0;
    // Both flags come from the one preference, so the picture and the database file are named the
    // same way. They are copies, unlike the service's StoreRelativePaths, which reads the
    // preference live.
    thePaper.StoreRelativePaths = relative;
    CDatabaseLink::StoreRelativePaths = relative;

    TextElementPreferences& t = theTextPreferences;
    t.TextPreferences = {p.TextPreferences.Font,
                         p.TextPreferences.TextColour,
                         p.TextPreferences.ColouredBackground,
                         p.TextPreferences.BackgroundColour,
                         p.TextPreferences.MinPointSize,
                         p.TextPreferences.MaxPointSize,
                         p.TextPreferences.HorzJustify,
                         p.TextPreferences.VertJustify,
                         p.TextPreferences.PreserveLineBreaks};
    t.BulletPreferences = {p.BulletPreferences.Font, p.BulletPreferences.Symbol,
                           p.BulletPreferences.Offset, p.BulletPreferences.Size,
                           p.BulletPreferences.Colour};
    t.SymbolPreferences = {p.SymbolPreferences.Font, p.SymbolPreferences.SymbolColour,
                           p.SymbolPreferences.ColouredBackground,
                           p.SymbolPreferences.BackgroundColour};

    const CPreferences::Barcode& bp = p.BarcodePreferences;
    // The last value comes from the general group, not the barcode group: NativePrint is copied
    // here as well as into the shape preferences, and both copies have to be renewed together.
    theBarcodePreferences = {bp.Font,         bp.Type,
                             bp.Style,        bp.Height,
                             bp.CalcChecksum, bp.ShowHuman,
                             bp.ShowChecksum, bp.HorzJustify,
                             bp.VertJustify,  p.GeneralPreferences.NativePrint};

    // Copies all the price fonts at once; the other price values follow as a separate group.
    thePricePreferences.PriceFont = p.PriceFont;
    const CPreferences::Price& pp = p.PricePreferences;
    thePricePreferences.PricePreferences = {
        pp.TextColour,      pp.ColouredBackground, pp.BackgroundColour, pp.CrossOutColour,
        pp.CrossOutPattern, pp.CrossOutThickness,  pp.CrossOutEndStyle, pp.Format};

    const CPreferences::Spell& sp = p.SpellPreferences;
    theSpellPreferences = {sp.SpellOptions, sp.Dictionary, sp.Performance, sp.SearchLimit,
                           sp.DisplayLimit};
}

#pragma once

#include "platform/logfont.h"

#include <QString>

#include <array>
#include <functional>
#include <span>

namespace platform {
class Profile;
}

// The user's preferences: the defaults new elements take and a few
// program-wide switches. Every member is named after its profile section and
// value (thePreferences.GeneralPreferences.RotationAngle); a font after its
// section (thePreferences.TextPreferences.Font). Lengths are in tenths of a
// millimetre. Other parts read the members directly.
struct CPreferences
{
    struct General
    {
        double RotationAngle; // radians; stored as whole degrees
        int DuplicateX = 50;
        int DuplicateY = 50;
        COLORREF VariableOutline = 255;
        int UndoLevels = 50;
        int NativePrint = 1;
        int EndJobWithPage = 1;
        int ViewMode = -1; // -1 automatic, 0 single label, 1 whole sheet
        int StoreRelativePaths = 0;
        int StorePrinterSettings = 1;
        int Shadow = 1; // kept by the application object, not by Load/SavePreferences
        General();
    };
    struct Line
    {
        int Thickness = 10;
        COLORREF Colour = 0;
        int LineStyle = 0;
        int EndStyle = 0; // 0 square, 1 rounded, 2 point-in, 3 point-out
    };
    struct Box
    {
        int OutlineThickness = 10;
        COLORREF OutlineColour = 0;
        int FillInterior = 0;
        COLORREF FillColour = 16777215;
        int CornerType = 0;    // 0 square, 1 rounded, 2 chamfered
        int CornerRadius = 40; // percent
    };
    struct Ellipse
    {
        int OutlineThickness = 10;
        COLORREF OutlineColour = 0;
        int FillInterior = 0;
        COLORREF FillColour = 16777215;
    };
    struct Text
    {
        LOGFONT Font;
        COLORREF TextColour = 0;
        int ColouredBackground = 0;
        COLORREF BackgroundColour = 16777215;
        int MinPointSize = 5;   // a font height, whatever the name says
        int MaxPointSize = 568; // likewise
        int HorzJustify = 0;    // 0 left, 1 centre, 2 right, 3 middle
        int VertJustify = 0;    // 0 top, 1 centre, 2 bottom
        int PreserveLineBreaks = 1;
        Text();
    };
    struct Barcode
    {
        LOGFONT Font;
        int Type = -1; // symbology code; -1 no preference
        QString Style;
        int Height = -1; // -1 the symbology's default
        int CalcChecksum = -1;
        int ShowHuman = -1;
        int ShowChecksum = -1;
        int HorzJustify = 1; // 0 left, 1 centre, 2 right
        int VertJustify = 0; // 0 below the bars, 1 above
        Barcode();
    };
    struct Bullet
    {
        LOGFONT Font;
        unsigned char Symbol = 34;
        int Offset = 50;
        int Size = 100; // percent of the text
        COLORREF Colour = 0;
        Bullet();
    };
    struct Price
    {
        COLORREF TextColour = 0;
        int ColouredBackground = 0;
        COLORREF BackgroundColour = 16777215;
        COLORREF CrossOutColour = 0;
        int CrossOutPattern = 0; // 0 upward, 1 downward diagonal, 2 diagonal cross
        int CrossOutThickness = 10;
        int CrossOutEndStyle = 0;
        QString Format = QStringLiteral("Standard Format");
    };
    struct Image
    {
        int ConstrainStretching = 1;
    };
    struct Symbol
    {
        LOGFONT Font;
        COLORREF SymbolColour = 0;
        int ColouredBackground = 0;
        COLORREF BackgroundColour = 16777215;
        Symbol();
    };
    // Read by the spell-checking host only; the dictionary is a hunspell
    // dictionary's base path.
    struct Spell
    {
        qint16 SpellOptions = 243;
        QString Dictionary = QStringLiteral("/usr/share/hunspell/en_US");
        qint16 Performance = 0;
        qint16 SearchLimit = 1500;
        qint16 DisplayLimit = 10;
    };
    struct SettingsSection
    {
        int WelcomeDialog = 1;
    };

    General GeneralPreferences;
    Line LinePreferences;
    Box BoxPreferences;
    Ellipse EllipsePreferences;
    Text TextPreferences;
    Barcode BarcodePreferences;
    Bullet BulletPreferences;
    std::array<LOGFONT, 5> PriceFont; // sections "PriceFont1" .. "PriceFont5"
    Price PricePreferences;
    Image ImagePreferences;
    Symbol SymbolPreferences;
    Spell SpellPreferences;
    SettingsSection Settings;

    CPreferences();

    // The built-in default fonts.
    static LOGFONT DefaultTextFont(); // also the price fonts
    static LOGFONT DefaultBarcodeFont();
    static LOGFONT DefaultBulletFont();
    static LOGFONT DefaultSymbolFont();
};

extern CPreferences thePreferences;

// One stored preference: its profile section and value, how it is stored, and
// the member it fills. Loading and saving both walk this table, so a value is
// named once. The default is the member of a default-made CPreferences.
struct PreferenceField
{
    enum Kind
    {
        Integer, // int, a DWORD
        Byte,    // unsigned char kept as a DWORD
        Colour,  // COLORREF kept as a decimal string
        String,  // QString
        Font,    // LOGFONT over fourteen values of its own section (value is empty)
        Degrees, // double radians kept as whole degrees
        Short,   // qint16 kept as a DWORD
    };
    const char* section;
    const char* value;
    Kind kind;
    // The member in a CPreferences; its type follows the kind.
    void* (*member)(CPreferences& preferences);
};

// Every stored preference, section by section ("Shadow" is not among them).
std::span<const PreferenceField> PreferenceFields();

// Whether the price-format list knows a format of that name.
using PriceFormatExists = std::function<bool(const QString& name)>;

// Reads every value of the preference table except "Shadow" into
// thePreferences. A "Format" the price-format list does not know is replaced
// by the standard format's name. The first form reads the store of the running
// program (the application's name: "Tavelle" or "Tavelle Print").
void LoadPreferences(const PriceFormatExists& formatExists = {});
void LoadPreferences(const platform::Profile& profile, const PriceFormatExists& formatExists = {});
// Writes thePreferences back (all but "Shadow"); false when the store cannot
// be written.
bool SavePreferences();
bool SavePreferences(platform::Profile& profile);

// A number kept as a decimal string (colours, font sizes): the default when
// the string is missing or empty, otherwise the decimal number at its start
// (0 when it does not start with one).
long GetProfileLong(const platform::Profile& profile, const QString& section, const QString& name,
                    long def);
void WriteProfileLong(platform::Profile& profile, const QString& section, const QString& name,
                      long value);

// A font spread over fourteen values of its own section; each missing value
// takes the matching field of def.
LOGFONT LoadProfileFont(const platform::Profile& profile, const QString& section,
                        const LOGFONT& def);
bool SaveProfileFont(platform::Profile& profile, const QString& section, const LOGFONT& font);

// Hands the preferences the model reads (rotation step, undo levels, the
// variable outline colour, the defaults of new lines, boxes and ellipses, of
// new texts, text runs, bullets and symbols) to the model's services; called
// after every load and after every change.
void ApplyPreferencesToModel();

#include "app/preferences.h"

#include "barcode/barcode_preferences.h"

#include "model/helpers.h"
#include "model/services.h"
#include "model/shape_preferences.h"
#include "model/text_preferences.h"
#include "platform/profile.h"

#include <QCoreApplication>

#include <algorithm>
#include <limits>

CPreferences thePreferences;

namespace {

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
int radiansToDegrees(double radians)
{
    return int(radians / kPi * 180 + 0.5);
}

// Reading and writing one section with the three storage forms.
class Section
{
public:
    Section(const platform::Profile& profile, const QString& name)
        : m_profile(profile), m_name(name)
    {
    }

    int integer(const char* value, int def) const
    {
        return m_profile.readInt(m_name, QLatin1String(value), def);
    }
    COLORREF colour(const char* value, COLORREF def) const
    {
        return COLORREF(GetProfileLong(m_profile, m_name, QLatin1String(value), long(qint32(def))));
    }
    QString string(const char* value, const QString& def) const
    {
        return m_profile.readString(m_name, QLatin1String(value), def);
    }
    LOGFONT font(const LOGFONT& def) const { return LoadProfileFont(m_profile, m_name, def); }

private:
    const platform::Profile& m_profile;
    QString m_name;
};

class SectionWriter
{
public:
    SectionWriter(platform::Profile& profile, const QString& name)
        : m_profile(profile), m_name(name)
    {
    }

    void integer(const char* value, int v) { m_profile.writeInt(m_name, QLatin1String(value), v); }
    void colour(const char* value, COLORREF v)
    {
        WriteProfileLong(m_profile, m_name, QLatin1String(value), long(qint32(v)));
    }
    void string(const char* value, const QString& v)
    {
        m_profile.writeString(m_name, QLatin1String(value), v);
    }
    void font(const LOGFONT& f) { SaveProfileFont(m_profile, m_name, f); }

private:
    platform::Profile& m_profile;
    QString m_name;
};

QString priceFontSection(int n)
{
    return QStringLiteral("PriceFont%1").arg(n + 1);
}

QString programStore()
{
    QString name = QCoreApplication::applicationName();
    if (name.isEmpty())
        name = QStringLiteral("Tavelle");
    return platform::Profile::programFile(name);
}

} // namespace

CPreferences::General::General() : RotationAngle(degreesToRadians(90)) {}
CPreferences::Text::Text() : Font(DefaultTextFont()) {}
CPreferences::Barcode::Barcode() : Font(DefaultBarcodeFont()) {}
CPreferences::Bullet::Bullet() : Font(DefaultBulletFont()) {}
CPreferences::Symbol::Symbol() : Font(DefaultSymbolFont()) {}

CPreferences::CPreferences()
{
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
    if (i < text.size() && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+')))
        negative = text[i++] == QLatin1Char('-');
    qint64 value = 0;
    for (; i < text.size() && text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9'); ++i) {
        value = value * 10 + (text[i].unicode() - '0');
        if (value > qint64(std::numeric_limits<qint32>::max()) + 1)
            value = qint64(std::numeric_limits<qint32>::max()) + 1;
    }
    if (negative)
        value = -value;
    return long(std::clamp<qint64>(value, std::numeric_limits<qint32>::min(),
                                   std::numeric_limits<qint32>::max()));
}

void WriteProfileLong(platform::Profile& profile, const QString& section, const QString& name,
                      long value)
{
    profile.writeString(section, name, QString::number(value));
}

LOGFONT LoadProfileFont(const platform::Profile& profile, const QString& section,
                        const LOGFONT& def)
{
    auto number = [&](const char* name, qint32 d) {
        return qint32(GetProfileLong(profile, section, QLatin1String(name), d));
    };
    auto byte = [&](const char* name, quint8 d) {
        return quint8(profile.readDword(section, QLatin1String(name), d));
    };
    LOGFONT f;
    f.lfHeight = number("lfHeight", def.lfHeight);
    f.lfWidth = number("lfWidth", def.lfWidth);
    f.lfEscapement = number("lfEscapement", def.lfEscapement);
    f.lfOrientation = number("lfOrientation", def.lfOrientation);
    f.lfWeight = number("lfWeight", def.lfWeight);
    f.lfItalic = byte("lfItalic", def.lfItalic);
    f.lfUnderline = byte("lfUnderline", def.lfUnderline);
    f.lfStrikeOut = byte("lfStrikeOut", def.lfStrikeOut);
    f.lfCharSet = byte("lfCharSet", def.lfCharSet);
    f.lfOutPrecision = byte("lfOutPrecision", def.lfOutPrecision);
    f.lfClipPrecision = byte("lfClipPrecision", def.lfClipPrecision);
    f.lfQuality = byte("lfQuality", def.lfQuality);
    f.lfPitchAndFamily = byte("lfPitchAndFamily", def.lfPitchAndFamily);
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
    WriteProfileLong(profile, section, QStringLiteral("lfHeight"), font.lfHeight);
    WriteProfileLong(profile, section, QStringLiteral("lfWidth"), font.lfWidth);
    WriteProfileLong(profile, section, QStringLiteral("lfEscapement"), font.lfEscapement);
    WriteProfileLong(profile, section, QStringLiteral("lfOrientation"), font.lfOrientation);
    WriteProfileLong(profile, section, QStringLiteral("lfWeight"), font.lfWeight);
    profile.writeDword(section, QStringLiteral("lfItalic"), font.lfItalic);
    profile.writeDword(section, QStringLiteral("lfUnderline"), font.lfUnderline);
    profile.writeDword(section, QStringLiteral("lfStrikeOut"), font.lfStrikeOut);
    profile.writeDword(section, QStringLiteral("lfCharSet"), font.lfCharSet);
    profile.writeDword(section, QStringLiteral("lfOutPrecision"), font.lfOutPrecision);
    profile.writeDword(section, QStringLiteral("lfClipPrecision"), font.lfClipPrecision);
    profile.writeDword(section, QStringLiteral("lfQuality"), font.lfQuality);
    profile.writeDword(section, QStringLiteral("lfPitchAndFamily"), font.lfPitchAndFamily);
    profile.writeString(section, QStringLiteral("lfFaceName"),
                        font.lfFaceName.left(LOGFONT::kFaceNameMax));
    return true;
}

void LoadPreferences(const PriceFormatExists& formatExists)
{
    const platform::Profile profile(programStore());
    LoadPreferences(profile, formatExists);
}

void LoadPreferences(const platform::Profile& profile, const PriceFormatExists& formatExists)
{
    CPreferences& p = thePreferences;
    const CPreferences d; // the built-in defaults

    {
        const Section s(profile, QStringLiteral("GeneralPreferences"));
        auto& g = p.GeneralPreferences;
        g.RotationAngle = degreesToRadians(
            s.integer("RotationAngle", radiansToDegrees(d.GeneralPreferences.RotationAngle)));
        g.DuplicateX = s.integer("DuplicateX", d.GeneralPreferences.DuplicateX);
        g.DuplicateY = s.integer("DuplicateY", d.GeneralPreferences.DuplicateY);
        g.VariableOutline = s.colour("VariableOutline", d.GeneralPreferences.VariableOutline);
        g.UndoLevels = s.integer("UndoLevels", d.GeneralPreferences.UndoLevels);
        g.NativePrint = s.integer("NativePrint", d.GeneralPreferences.NativePrint);
        g.EndJobWithPage = s.integer("EndJobWithPage", d.GeneralPreferences.EndJobWithPage);
        g.ViewMode = s.integer("ViewMode", d.GeneralPreferences.ViewMode);
        g.StoreRelativePaths =
            s.integer("StoreRelativePaths", d.GeneralPreferences.StoreRelativePaths);
        g.StorePrinterSettings =
            s.integer("StorePrinterSettings", d.GeneralPreferences.StorePrinterSettings);
    }
    {
        const Section s(profile, QStringLiteral("LinePreferences"));
        auto& l = p.LinePreferences;
        l.Thickness = s.integer("Thickness", d.LinePreferences.Thickness);
        l.Colour = s.colour("Colour", d.LinePreferences.Colour);
        l.LineStyle = s.integer("LineStyle", d.LinePreferences.LineStyle);
        l.EndStyle = s.integer("EndStyle", d.LinePreferences.EndStyle);
    }
    {
        const Section s(profile, QStringLiteral("BoxPreferences"));
        auto& b = p.BoxPreferences;
        b.OutlineThickness = s.integer("OutlineThickness", d.BoxPreferences.OutlineThickness);
        b.OutlineColour = s.colour("OutlineColour", d.BoxPreferences.OutlineColour);
        b.FillInterior = s.integer("FillInterior", d.BoxPreferences.FillInterior);
        b.FillColour = s.colour("FillColour", d.BoxPreferences.FillColour);
        b.CornerType = s.integer("CornerType", d.BoxPreferences.CornerType);
        b.CornerRadius = s.integer("CornerRadius", d.BoxPreferences.CornerRadius);
    }
    {
        const Section s(profile, QStringLiteral("EllipsePreferences"));
        auto& e = p.EllipsePreferences;
        e.OutlineThickness = s.integer("OutlineThickness", d.EllipsePreferences.OutlineThickness);
        e.OutlineColour = s.colour("OutlineColour", d.EllipsePreferences.OutlineColour);
        e.FillInterior = s.integer("FillInterior", d.EllipsePreferences.FillInterior);
        e.FillColour = s.colour("FillColour", d.EllipsePreferences.FillColour);
    }
    {
        const Section s(profile, QStringLiteral("TextPreferences"));
        auto& t = p.TextPreferences;
        t.Font = s.font(d.TextPreferences.Font);
        t.TextColour = s.colour("TextColour", d.TextPreferences.TextColour);
        t.ColouredBackground =
            s.integer("ColouredBackground", d.TextPreferences.ColouredBackground);
        t.BackgroundColour = s.colour("BackgroundColour", d.TextPreferences.BackgroundColour);
        t.MinPointSize = s.integer("MinPointSize", d.TextPreferences.MinPointSize);
        t.MaxPointSize = s.integer("MaxPointSize", d.TextPreferences.MaxPointSize);
        t.HorzJustify = s.integer("HorzJustify", d.TextPreferences.HorzJustify);
        t.VertJustify = s.integer("VertJustify", d.TextPreferences.VertJustify);
        t.PreserveLineBreaks =
            s.integer("PreserveLineBreaks", d.TextPreferences.PreserveLineBreaks);
    }
    {
        const Section s(profile, QStringLiteral("BarcodePreferences"));
        auto& b = p.BarcodePreferences;
        b.Font = s.font(d.BarcodePreferences.Font);
        b.Type = s.integer("Type", d.BarcodePreferences.Type);
        b.Style = s.string("Style", d.BarcodePreferences.Style);
        b.Height = s.integer("Height", d.BarcodePreferences.Height);
        b.CalcChecksum = s.integer("CalcChecksum", d.BarcodePreferences.CalcChecksum);
        b.ShowHuman = s.integer("ShowHuman", d.BarcodePreferences.ShowHuman);
        b.ShowChecksum = s.integer("ShowChecksum", d.BarcodePreferences.ShowChecksum);
        b.HorzJustify = s.integer("HorzJustify", d.BarcodePreferences.HorzJustify);
        b.VertJustify = s.integer("VertJustify", d.BarcodePreferences.VertJustify);
    }
    {
        const Section s(profile, QStringLiteral("BulletPreferences"));
        auto& b = p.BulletPreferences;
        b.Font = s.font(d.BulletPreferences.Font);
        b.Symbol = static_cast<unsigned char>(s.integer("Symbol", d.BulletPreferences.Symbol));
        b.Offset = s.integer("Offset", d.BulletPreferences.Offset);
        b.Size = s.integer("Size", d.BulletPreferences.Size);
        b.Colour = s.colour("Colour", d.BulletPreferences.Colour);
    }
    for (int n = 0; n < int(p.PriceFont.size()); ++n)
        p.PriceFont[n] = Section(profile, priceFontSection(n)).font(d.PriceFont[n]);
    {
        const Section s(profile, QStringLiteral("PricePreferences"));
        auto& r = p.PricePreferences;
        r.TextColour = s.colour("TextColour", d.PricePreferences.TextColour);
        r.ColouredBackground =
            s.integer("ColouredBackground", d.PricePreferences.ColouredBackground);
        r.BackgroundColour = s.colour("BackgroundColour", d.PricePreferences.BackgroundColour);
        r.CrossOutColour = s.colour("CrossOutColour", d.PricePreferences.CrossOutColour);
        r.CrossOutPattern = s.integer("CrossOutPattern", d.PricePreferences.CrossOutPattern);
        r.CrossOutThickness = s.integer("CrossOutThickness", d.PricePreferences.CrossOutThickness);
        r.CrossOutEndStyle = s.integer("CrossOutEndStyle", d.PricePreferences.CrossOutEndStyle);
        r.Format = s.string("Format", d.PricePreferences.Format);
        if (formatExists && !formatExists(r.Format))
            r.Format = d.PricePreferences.Format;
    }
    p.ImagePreferences.ConstrainStretching =
        Section(profile, QStringLiteral("ImagePreferences"))
            .integer("ConstrainStretching", d.ImagePreferences.ConstrainStretching);
    {
        const Section s(profile, QStringLiteral("SymbolPreferences"));
        auto& y = p.SymbolPreferences;
        y.Font = s.font(d.SymbolPreferences.Font);
        y.SymbolColour = s.colour("SymbolColour", d.SymbolPreferences.SymbolColour);
        y.ColouredBackground =
            s.integer("ColouredBackground", d.SymbolPreferences.ColouredBackground);
        y.BackgroundColour = s.colour("BackgroundColour", d.SymbolPreferences.BackgroundColour);
    }
    p.Settings.WelcomeDialog = Section(profile, QStringLiteral("Settings"))
                                   .integer("WelcomeDialog", d.Settings.WelcomeDialog);
}

bool SavePreferences()
{
    platform::Profile profile(programStore());
    return SavePreferences(profile);
}

bool SavePreferences(platform::Profile& profile)
{
    const CPreferences& p = thePreferences;
    {
        SectionWriter s(profile, QStringLiteral("GeneralPreferences"));
        const auto& g = p.GeneralPreferences;
        s.integer("RotationAngle", radiansToDegrees(g.RotationAngle));
        s.integer("DuplicateX", g.DuplicateX);
        s.integer("DuplicateY", g.DuplicateY);
        s.colour("VariableOutline", g.VariableOutline);
        s.integer("UndoLevels", g.UndoLevels);
        s.integer("NativePrint", g.NativePrint);
        s.integer("EndJobWithPage", g.EndJobWithPage);
        s.integer("ViewMode", g.ViewMode);
        s.integer("StoreRelativePaths", g.StoreRelativePaths);
        s.integer("StorePrinterSettings", g.StorePrinterSettings);
    }
    {
        SectionWriter s(profile, QStringLiteral("LinePreferences"));
        const auto& l = p.LinePreferences;
        s.integer("Thickness", l.Thickness);
        s.colour("Colour", l.Colour);
        s.integer("LineStyle", l.LineStyle);
        s.integer("EndStyle", l.EndStyle);
    }
    {
        SectionWriter s(profile, QStringLiteral("BoxPreferences"));
        const auto& b = p.BoxPreferences;
        s.integer("OutlineThickness", b.OutlineThickness);
        s.colour("OutlineColour", b.OutlineColour);
        s.integer("FillInterior", b.FillInterior);
        s.colour("FillColour", b.FillColour);
        s.integer("CornerType", b.CornerType);
        s.integer("CornerRadius", b.CornerRadius);
    }
    {
        SectionWriter s(profile, QStringLiteral("EllipsePreferences"));
        const auto& e = p.EllipsePreferences;
        s.integer("OutlineThickness", e.OutlineThickness);
        s.colour("OutlineColour", e.OutlineColour);
        s.integer("FillInterior", e.FillInterior);
        s.colour("FillColour", e.FillColour);
    }
    {
        SectionWriter s(profile, QStringLiteral("TextPreferences"));
        const auto& t = p.TextPreferences;
        s.font(t.Font);
        s.colour("TextColour", t.TextColour);
        s.integer("ColouredBackground", t.ColouredBackground);
        s.colour("BackgroundColour", t.BackgroundColour);
        s.integer("MinPointSize", t.MinPointSize);
        s.integer("MaxPointSize", t.MaxPointSize);
        s.integer("HorzJustify", t.HorzJustify);
        s.integer("VertJustify", t.VertJustify);
        s.integer("PreserveLineBreaks", t.PreserveLineBreaks);
    }
    {
        SectionWriter s(profile, QStringLiteral("BarcodePreferences"));
        const auto& b = p.BarcodePreferences;
        s.font(b.Font);
        s.integer("Type", b.Type);
        s.string("Style", b.Style);
        s.integer("Height", b.Height);
        s.integer("CalcChecksum", b.CalcChecksum);
        s.integer("ShowHuman", b.ShowHuman);
        s.integer("ShowChecksum", b.ShowChecksum);
        s.integer("HorzJustify", b.HorzJustify);
        s.integer("VertJustify", b.VertJustify);
    }
    {
        SectionWriter s(profile, QStringLiteral("BulletPreferences"));
        const auto& b = p.BulletPreferences;
        s.font(b.Font);
        s.integer("Symbol", b.Symbol);
        s.integer("Offset", b.Offset);
        s.integer("Size", b.Size);
        s.colour("Colour", b.Colour);
    }
    for (int n = 0; n < int(p.PriceFont.size()); ++n)
        SectionWriter(profile, priceFontSection(n)).font(p.PriceFont[n]);
    {
        SectionWriter s(profile, QStringLiteral("PricePreferences"));
        const auto& r = p.PricePreferences;
        s.colour("TextColour", r.TextColour);
        s.integer("ColouredBackground", r.ColouredBackground);
        s.colour("BackgroundColour", r.BackgroundColour);
        s.colour("CrossOutColour", r.CrossOutColour);
        s.integer("CrossOutPattern", r.CrossOutPattern);
        s.integer("CrossOutThickness", r.CrossOutThickness);
        s.integer("CrossOutEndStyle", r.CrossOutEndStyle);
        s.string("Format", r.Format);
    }
    SectionWriter(profile, QStringLiteral("ImagePreferences"))
        .integer("ConstrainStretching", p.ImagePreferences.ConstrainStretching);
    {
        SectionWriter s(profile, QStringLiteral("SymbolPreferences"));
        const auto& y = p.SymbolPreferences;
        s.font(y.Font);
        s.colour("SymbolColour", y.SymbolColour);
        s.integer("ColouredBackground", y.ColouredBackground);
        s.colour("BackgroundColour", y.BackgroundColour);
    }
    SectionWriter(profile, QStringLiteral("Settings"))
        .integer("WelcomeDialog", p.Settings.WelcomeDialog);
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
    void SetRotationAngle(double radians) override
    {
        thePreferences.GeneralPreferences.RotationAngle = radians;
    }
    COLORREF VariableOutlineColour() const override
    {
        return thePreferences.GeneralPreferences.VariableOutline;
    }
    int UndoLevels() const override { return thePreferences.GeneralPreferences.UndoLevels; }
};

} // namespace

void ApplyPreferencesToModel()
{
    static UserPreferenceService service;
    services::setPreferences(&service);

    const CPreferences& p = thePreferences;
    ShapePreferences& s = theShapePreferences;
    s.LinePreferences = {p.LinePreferences.Thickness, p.LinePreferences.Colour,
                         p.LinePreferences.LineStyle, p.LinePreferences.EndStyle};
    s.BoxPreferences = {p.BoxPreferences.OutlineThickness, p.BoxPreferences.OutlineColour,
                        p.BoxPreferences.FillInterior,     p.BoxPreferences.FillColour,
                        p.BoxPreferences.CornerType,       p.BoxPreferences.CornerRadius};
    s.EllipsePreferences = {p.EllipsePreferences.OutlineThickness,
                            p.EllipsePreferences.OutlineColour, p.EllipsePreferences.FillInterior,
                            p.EllipsePreferences.FillColour};
    s.NativePrint = p.GeneralPreferences.NativePrint;

    TextElementPreferences& t = theTextPreferences;
    t.TextPreferences = {p.TextPreferences.Font,         p.TextPreferences.TextColour,
                         p.TextPreferences.ColouredBackground,
                         p.TextPreferences.BackgroundColour,
                         p.TextPreferences.MinPointSize, p.TextPreferences.MaxPointSize,
                         p.TextPreferences.HorzJustify,  p.TextPreferences.VertJustify,
                         p.TextPreferences.PreserveLineBreaks};
    t.BulletPreferences = {p.BulletPreferences.Font, p.BulletPreferences.Symbol,
                           p.BulletPreferences.Offset, p.BulletPreferences.Size,
                           p.BulletPreferences.Colour};
    t.SymbolPreferences = {p.SymbolPreferences.Font, p.SymbolPreferences.SymbolColour,
                           p.SymbolPreferences.ColouredBackground,
                           p.SymbolPreferences.BackgroundColour};

    const CPreferences::Barcode& bp = p.BarcodePreferences;
    theBarcodePreferences = {bp.Font,         bp.Type,         bp.Style,
                             bp.Height,       bp.CalcChecksum, bp.ShowHuman,
                             bp.ShowChecksum, bp.HorzJustify,  bp.VertJustify,
                             p.GeneralPreferences.NativePrint};
}

/*
 * Resolves a face name stored in a label to an installed font family and, for two special faces,
 * turns 8-bit codes into Unicode characters of that family. Most queries pass through
 * installedFamily, which keeps its answers in one process-wide cache behind a mutex and runs the
 * costly search only on a miss. A change of the font database empties that cache. drawnText works
 * apart from it: it encodes each character to a code page byte and looks the byte up in one of two
 * fixed tables.
 */
#include "font_catalogue.h"

#include "platform/codepage.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QHash>

#include <algorithm>
#include <mutex>

namespace platform {

namespace {

// The bullet face: codes 33 to 255, one character of DejaVu Sans each, all
// different. Code 34, the default bullet, is the round bullet U+25CF; the
// first rows are the usual list bullets, then dingbats, geometric shapes and
// arrows in code-point order. Labels store the codes, so a row never changes.
// clang-format off
const char16_t kBullets[223] = {
    /*  33 */ 0x2022, 0x25CF, 0x25CB, 0x25E6, 0x25A0, 0x25A1, 0x25AA, 0x25AB,
    /*  41 */ 0x25C6, 0x25C7, 0x2756, 0x2605, 0x2606, 0x2713, 0x2714, 0x2717,
    /*  49 */ 0x2718, 0x25B6, 0x25B7, 0x25BA, 0x2192, 0x21D2, 0x2794, 0x279C,
    /*  57 */ 0x27A4, 0x2666, 0x2665, 0x2660, 0x2663, 0x2610, 0x2611, 0x2612,
    /*  65 */ 0x2043, 0x2013, 0x2014, 0x2023, 0x2219, 0x00B7, 0x00BB, 0x203A,
    /*  73 */ 0x2012, 0x2701, 0x2702, 0x2703, 0x2704, 0x2706, 0x2707, 0x2708,
    /*  81 */ 0x2709, 0x270C, 0x270D, 0x270E, 0x270F, 0x2710, 0x2711, 0x2712,
    /*  89 */ 0x2715, 0x2716, 0x2719, 0x271A, 0x271B, 0x271C, 0x271D, 0x271E,
    /*  97 */ 0x271F, 0x2720, 0x2721, 0x2722, 0x2723, 0x2724, 0x2725, 0x2726,
    /* 105 */ 0x2727, 0x2729, 0x272A, 0x272B, 0x272C, 0x272D, 0x272E, 0x272F,
    /* 113 */ 0x2730, 0x2731, 0x2732, 0x2733, 0x2734, 0x2735, 0x2736, 0x2737,
    /* 121 */ 0x2738, 0x2739, 0x273A, 0x273B, 0x273C, 0x273D, 0x273E, 0x273F,
    /* 129 */ 0x2740, 0x2741, 0x2742, 0x2743, 0x2744, 0x2745, 0x2746, 0x2747,
    /* 137 */ 0x2748, 0x2749, 0x274A, 0x274B, 0x274D, 0x274F, 0x2750, 0x2751,
    /* 145 */ 0x2752, 0x2758, 0x2759, 0x275A, 0x275B, 0x275C, 0x275D, 0x275E,
    /* 153 */ 0x2761, 0x2762, 0x2763, 0x2764, 0x2765, 0x2766, 0x2767, 0x2768,
    /* 161 */ 0x2769, 0x276A, 0x276B, 0x276C, 0x276D, 0x276E, 0x276F, 0x2770,
    /* 169 */ 0x2771, 0x2772, 0x2773, 0x2774, 0x2775, 0x2776, 0x2777, 0x2778,
    /* 177 */ 0x2779, 0x277A, 0x277B, 0x277C, 0x277D, 0x277E, 0x277F, 0x2780,
    /* 185 */ 0x2781, 0x2782, 0x2783, 0x2784, 0x2785, 0x2786, 0x2787, 0x2788,
    /* 193 */ 0x2789, 0x278A, 0x278B, 0x278C, 0x278D, 0x278E, 0x278F, 0x2790,
    /* 201 */ 0x2791, 0x2792, 0x2793, 0x2798, 0x2799, 0x279A, 0x279B, 0x279D,
    /* 209 */ 0x279E, 0x279F, 0x27A0, 0x27A1, 0x27A2, 0x27A3, 0x27A5, 0x27A6,
    /* 217 */ 0x27A7, 0x27A8, 0x27A9, 0x27AA, 0x27AB, 0x27AC, 0x27AD, 0x27AE,
    /* 225 */ 0x27AF, 0x27B1, 0x27B2, 0x27B3, 0x27B4, 0x27B5, 0x27B6, 0x27B7,
    /* 233 */ 0x27B8, 0x27B9, 0x27BA, 0x27BB, 0x27BC, 0x27BD, 0x27BE, 0x25A2,
    /* 241 */ 0x25A3, 0x25A4, 0x25A5, 0x25A6, 0x25A7, 0x25A8, 0x25A9, 0x25AC,
    /* 249 */ 0x25AD, 0x25AE, 0x25AF, 0x25B0, 0x25B1, 0x25B2, 0x25B3,
};

// The label symbol face: codes 33 to 124 (the characters of the symbol
// selection), hazard, handling and care marks, packaging and currency signs,
// then the remaining miscellaneous symbols in code-point order. Fixed like the
// bullet table.
const char16_t kLabelSymbols[92] = {
    /*  33 */ 0x26A0, 0x2622, 0x2623, 0x2620, 0x26A1, 0x267B, 0x2602, 0x2744,
    /*  41 */ 0x2600, 0x2668, 0x2615, 0x2691, 0x2690, 0x2191, 0x21D1, 0x21C8,
    /*  49 */ 0x2195, 0x2193, 0x2190, 0x2192, 0x212E, 0x00A9, 0x00AE, 0x2122,
    /*  57 */ 0x2117, 0x2116, 0x20AC, 0x00A3, 0x00A5, 0x0024, 0x00B0, 0x2103,
    /*  65 */ 0x2109, 0x00B5, 0x00B1, 0x2030, 0x00BD, 0x00BC, 0x00BE, 0x2300,
    /*  73 */ 0x2205, 0x221E, 0x2640, 0x2642, 0x26A5, 0x2695, 0x2697, 0x269B,
    /*  81 */ 0x2699, 0x2696, 0x2702, 0x2706, 0x260E, 0x2709, 0x2708, 0x2693,
    /*  89 */ 0x270D, 0x270E, 0x261B, 0x261E, 0x263A, 0x2639, 0x263C, 0x2601,
    /*  97 */ 0x2603, 0x2614, 0x2618, 0x2698, 0x2660, 0x2663, 0x2665, 0x2666,
    /* 105 */ 0x2605, 0x2606, 0x2713, 0x2717, 0x25CF, 0x25CB, 0x25A0, 0x25A1,
    /* 113 */ 0x25B2, 0x25B3, 0x25BC, 0x25BD, 0x25C6, 0x25C7, 0x2610, 0x2611,
    /* 121 */ 0x2612, 0x266A, 0x2604, 0x2607,
};
// clang-format on

constexpr QLatin1String kBulletFace("BKS bullets");
constexpr QLatin1String kSymbolFace("BKS Symbol 1");

} // namespace

// Rows are tried from the top, and the two remapped faces must keep DejaVu Sans as their family,
// since their tables hold characters chosen from it. The table is built on the first call and
// lives until exit, so the returned reference stays valid.
const QList<QPair<QString, QString>>& FontCatalogue::aliases()
{
    static const QList<QPair<QString, QString>> table = {
        {QStringLiteral("Arial"), QStringLiteral("Liberation Sans")},
        {QStringLiteral("Arial Narrow"), QStringLiteral("Nimbus Sans Narrow")},
        {QStringLiteral("Helvetica"), QStringLiteral("Liberation Sans")},
        {QStringLiteral("Times New Roman"), QStringLiteral("Liberation Serif")},
        {QStringLiteral("Courier New"), QStringLiteral("Liberation Mono")},
        {QStringLiteral("BKS OCRB"), QStringLiteral("OCR B")},
        {QStringLiteral("OCR-B"), QStringLiteral("OCR B")},
        {QStringLiteral("OCRB"), QStringLiteral("OCR B")},
        {QString(kBulletFace), QStringLiteral("DejaVu Sans")},
        {QString(kSymbolFace), QStringLiteral("DejaVu Sans")},
    };
    return table;
}

QString FontCatalogue::withoutFoundry(const QString& family)
{
    // Qt names a family that several foundries make "Family [Foundry]".
    if (!family.endsWith(QLatin1Char(']')))
        return family;
    // The last bracket counts, so "A [b] [C]" gives "A [b]". A name that would be left empty, such
    // as " [C]", is returned whole.
    const qsizetype open = family.lastIndexOf(QLatin1String(" ["));
    return open > 0 ? family.left(open) : family;
}

namespace {

// The stand-in found for each stored name (case-folded), forgotten when the
// font database changes: listing the families costs more than laying out a
// line of text.
struct FamilyCache
{
    // Guards both members below; it is not recursive, so code holding it must not call
    // forgetFamilies or installedFamily.
    std::mutex lock;
    // An empty value is an answer too: the name was searched and no family stands for it.
    QHash<QString, QString> byName;
    // Set once the change signal is connected, so that later calls do not connect it again.
    bool watching = false;
};

FamilyCache& familyCache()
{
    static FamilyCache cache;
    return cache;
}

QString lookUpFamily(const QString& storedName);

} // namespace

// The lock is released during the search, so listing the families does not hold up other threads.
// Two threads that miss on the same name both search, and the later insert replaces the earlier
// one.
QString FontCatalogue::installedFamily(const QString& storedName)
{
    // Without an application there is no database to watch.
    if (!qGuiApp)
        return lookUpFamily(storedName);
    FamilyCache& c = familyCache();
    // Folding the case lets "ARIAL" and "Arial" share one entry, in line with the search, which
    // ignores case as well.
    const QString key = storedName.toCaseFolded();
    {
        std::lock_guard<std::mutex> guard(c.lock);
        if (!c.watching) {
            // Connected before the first answer is stored. Connecting does not run the lambda, so
            // forgetFamilies does not try to take the lock already held here.
            QObject::connect(qGuiApp, &QGuiApplication::fontDatabaseChanged, qGuiApp,
                             [] { forgetFamilies(); });
            c.watching = true;
        }
        const auto it = c.byName.constFind(key);
        // A stored empty answer counts as a hit, so a missing face is not searched again for every
        // line of text.
        if (it != c.byName.constEnd())
            return *it;
    }
    const QString family = lookUpFamily(storedName);
    std::lock_guard<std::mutex> guard(c.lock);
    c.byName.insert(key, family);
    return family;
}

// Takes the cache lock itself. The next installedFamily call for any name then runs the full
// search again.
void FontCatalogue::forgetFamilies()
{
    FamilyCache& c = familyCache();
    std::lock_guard<std::mutex> guard(c.lock);
    c.byName.clear();
}

namespace {

QString lookUpFamily(const QString& storedName)
{
    // Listed once and used for every comparison below, aliases included.
    const QStringList families = QFontDatabase::families();
    // The family of that name, whatever its foundry; a name stored with a
    // foundry prefers that foundry's face.
    auto installed = [&](const QString& name) -> QString {
        // Second choice: the first family that matches once foundries are dropped. The loop goes
        // on, because an exact match further down still wins.
        QString sameName;
        for (const QString& f : families) {
            if (f.compare(name, Qt::CaseInsensitive) == 0)
                return f;
            // Both sides lose their foundry, so a stored "Foo [X]" finds "Foo [Y]" when the face
            // of X is not installed.
            if (sameName.isEmpty() &&
                FontCatalogue::withoutFoundry(f).compare(FontCatalogue::withoutFoundry(name),
                                                         Qt::CaseInsensitive) == 0)
                sameName = f;
        }
        return sameName;
    };
    // Aliases come before the name itself: "Arial" is drawn with Liberation Sans even where a real
    // Arial is installed. If the alias family is missing, the search goes on and ends with the
    // stored name.
    for (const auto& [windowsFace, family] : FontCatalogue::aliases()) {
        if (windowsFace.compare(storedName, Qt::CaseInsensitive) == 0) {
            const QString f = installed(family);
            if (!f.isEmpty())
                return f;
        }
    }
    return installed(storedName);
}

} // namespace

FontCatalogue::FaceInfo FontCatalogue::info(const QString& storedName)
{
    FaceInfo fi;
    fi.storedName = storedName;
    fi.family = installedFamily(storedName);
    fi.found = !fi.family.isEmpty();
    // The font database is asked only about a family that was found; otherwise both flags stay
    // false.
    if (fi.found) {
        fi.scalable = QFontDatabase::isSmoothlyScalable(fi.family);
        fi.fixedPitch = QFontDatabase::isFixedPitch(fi.family);
    }
    return fi;
}

// Gathers names from two sources, which can overlap, then sorts them and removes the repeats.
QStringList FontCatalogue::faces()
{
    QStringList out;
    for (const QString& f : QFontDatabase::families()) {
        if (f.startsWith(QLatin1Char('@')) || QFontDatabase::isPrivateFamily(f) ||
            !QFontDatabase::isSmoothlyScalable(f))
            continue;
        // The same family from two foundries becomes two equal names here; the unique step below
        // leaves one.
        out << withoutFoundry(f);
    }
    for (const auto& alias : aliases())
        if (!installedFamily(alias.first).isEmpty())
            out << alias.first;
    // std::unique drops only neighbours, so the sort must ignore case just as the comparison below
    // does.
    std::sort(out.begin(), out.end(), [](const QString& a, const QString& b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    out.erase(std::unique(out.begin(), out.end(),
                          [](const QString& a, const QString& b) {
                              return a.compare(b, Qt::CaseInsensitive) == 0;
                          }),
              out.end());
    return out;
}

// With no installed family the stored name is handed to Qt, which picks its own substitute. A
// pixelSize of 0 or less leaves the size QFont starts with.
QFont FontCatalogue::font(const QString& storedName, int pixelSize)
{
    const QString family = installedFamily(storedName);
    QFont f(family.isEmpty() ? storedName : family);
    if (pixelSize > 0)
        f.setPixelSize(pixelSize);
    f.setHintingPreference(QFont::PreferNoHinting);
    // Without merging, Qt does not borrow a missing glyph from another family. FontMetrics loads
    // its faces with the same hinting and strategy, so drawing and measuring agree.
    f.setStyleStrategy(QFont::StyleStrategy(QFont::PreferOutline | QFont::NoFontMerging));
    return f;
}

bool FontCatalogue::isRemapped(const QString& storedName)
{
    return storedName.compare(kBulletFace, Qt::CaseInsensitive) == 0 ||
           storedName.compare(kSymbolFace, Qt::CaseInsensitive) == 0;
}

char32_t FontCatalogue::remappedCharacter(const QString& storedName, int code)
{
    // The range test keeps the index inside the table: 33 gives index 0 and 255 gives 222, the
    // last entry. Code 34 reads kBullets[1], which is 0x25CF.
    if (code >= 33 && code <= 255 && storedName.compare(kBulletFace, Qt::CaseInsensitive) == 0)
        return kBullets[code - 33];
    // The same offset with a shorter range: 124 gives index 91, the last of 92 entries.
    if (code >= 33 && code <= 124 && storedName.compare(kSymbolFace, Qt::CaseInsensitive) == 0)
        return kLabelSymbols[code - 33];
    // Neither table holds a 0, so 0 can stand for "no character".
    return 0;
}

// Works on one UTF-16 unit at a time and puts out one unit for each, so positions in the result
// match positions in text.
QString FontCatalogue::drawnText(const QString& storedName, const QString& text)
{
    if (!isRemapped(storedName))
        return text;
    QString out;
    out.reserve(text.size());
    for (const QChar ch : text) {
        // Only a character that encodes to a single byte can be a code. The quint8 cast keeps
        // bytes above 127 from turning negative and failing the range test.
        const QByteArray b = CodePage::encode(QString(ch));
        const char32_t c = b.size() == 1 ? remappedCharacter(storedName, quint8(b[0])) : 0;
        // Table entries all fit 16 bits, so the narrowing loses nothing. A character without an
        // entry, such as the space, stays as it is.
        out += c ? QChar(char16_t(c)) : ch;
    }
    return out;
}

} // namespace platform

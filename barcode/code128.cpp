/*
 * Turns the data of the Code 128 family into symbol values and those into bar and space widths.
 * Encode translates the percent escapes to control bytes, takes the start character from the
 * symbology id or from AnalyseCodeSets, and has SymbolValuesOf map the text to values and append
 * the check. Control bytes and data travel in one text, so the passes after the translation tell
 * them apart by value. BuildPattern reads the SymbolValues that Encode leaves, so Encode must run
 * first.
 */
#include "barcode/code128.h"

#include "barcode/percent_escape.h"
#include "platform/ascii.h"

#include <QCoreApplication>
#include <QString>

namespace {

// One symbol character from its six element widths in modules, written as
// the standard's table writes them (bar, space, bar, space, bar, space).
constexpr quint32 widths(const char (&w)[7])
{
    // Each width of 1 to 4 is stored less one in two bits, the first element lowest: "212222"
    // becomes 1, 0, 1, 1, 1, 1, which is 0x551.
    quint32 word = 0;
    for (int i = 0; i < 6; ++i)
        word |= quint32(w[i] - '1') << (2 * i);
    return word;
}

// The stop character: six elements and the final bar.
constexpr quint32 stopWidths(const char (&w)[8])
{
    quint32 word = 0;
    for (int i = 0; i < 7; ++i)
        word |= quint32(w[i] - '1') << (2 * i);
    return word;
}

// The symbol character table of ISO/IEC 15417, values 0 to 105.
constexpr std::array<quint32, CCode128::kSymbolCount> kWidths = {
    widths("212222"), widths("222122"), widths("222221"), widths("121223"), // 0-3
    widths("121322"), widths("131222"), widths("122213"), widths("122312"), // 4-7
    widths("132212"), widths("221213"), widths("221312"), widths("231212"), // 8-11
    widths("112232"), widths("122132"), widths("122231"), widths("113222"), // 12-15
    widths("123122"), widths("123221"), widths("223211"), widths("221132"), // 16-19
    widths("221231"), widths("213212"), widths("223112"), widths("312131"), // 20-23
    widths("311222"), widths("321122"), widths("321221"), widths("312212"), // 24-27
    widths("322112"), widths("322211"), widths("212123"), widths("212321"), // 28-31
    widths("232121"), widths("111323"), widths("131123"), widths("131321"), // 32-35
    widths("112313"), widths("132113"), widths("132311"), widths("211313"), // 36-39
    widths("231113"), widths("231311"), widths("112133"), widths("112331"), // 40-43
    widths("132131"), widths("113123"), widths("113321"), widths("133121"), // 44-47
    widths("313121"), widths("211331"), widths("231131"), widths("213113"), // 48-51
    widths("213311"), widths("213131"), widths("311123"), widths("311321"), // 52-55
    widths("331121"), widths("312113"), widths("312311"), widths("332111"), // 56-59
    widths("314111"), widths("221411"), widths("431111"), widths("111224"), // 60-63
    widths("111422"), widths("121124"), widths("121421"), widths("141122"), // 64-67
    widths("141221"), widths("112214"), widths("112412"), widths("122114"), // 68-71
    widths("122411"), widths("142112"), widths("142211"), widths("241211"), // 72-75
    widths("221114"), widths("413111"), widths("241112"), widths("134111"), // 76-79
    widths("111242"), widths("121142"), widths("121241"), widths("114212"), // 80-83
    widths("124112"), widths("124211"), widths("411212"), widths("421112"), // 84-87
    widths("421211"), widths("212141"), widths("214121"), widths("412121"), // 88-91
    widths("111143"), widths("111341"), widths("131141"), widths("114113"), // 92-95
    widths("114311"), widths("411113"), widths("411311"), widths("113141"), // 96-99
    widths("114131"), widths("311141"), widths("411131"), widths("211412"), // 100-103
    widths("211214"), widths("211232"),                                     // 104-105
};

// Ties the constant in the header to the written widths: 1, 2, 2, 0, 0, 0, 1 in two bits each is 1
// + 8 + 32 + 4096 = 0x1029.
static_assert(stopWidths("2331112") == CCode128::kStopEntry);

// Every symbol character is 11 modules long with an even number of bar
// modules, which catches a mistyped entry.
constexpr bool wellFormed()
{
    for (quint32 word : kWidths) {
        int modules = 0, bars = 0;
        for (int i = 0; i < 6; ++i) {
            const int w = int((word >> (2 * i)) & 3) + 1;
            modules += w;
            if (i % 2 == 0)
                bars += w;
        }
        if (modules != CCode128::kSymbolModules || bars % 2 != 0)
            return false;
    }
    return true;
}
static_assert(wellFormed());

// The bytes that set A carries and set B does not. The internal control bytes from 0x81 up are not
// among them.
bool isControl(unsigned char c)
{
    return c < 0x20;
}

// The bytes that set B carries and set A does not, so the backquote, the braces and DEL count as
// well as the letters.
bool isLower(unsigned char c)
{
    return c >= 0x60 && c <= 0x7F;
}

// Read as unsigned, because with a signed char the bytes from 0x80 up would be negative and fail
// the range tests.
unsigned char at(const QByteArray& s, qsizetype i)
{
    return static_cast<unsigned char>(s[i]);
}

// Consecutive digits from i.
qsizetype digitRun(const QByteArray& s, qsizetype i)
{
    qsizetype n = 0;
    while (i + n < s.size() && platform::IsAsciiDigit(at(s, i + n)))
        ++n;
    return n;
}

// From i on, skipping bytes that are neither controls nor lower-case: true
// when the first such byte is a control.
bool controlComesFirst(const QByteArray& s, qsizetype i)
{
    for (; i < s.size(); ++i) {
        const unsigned char c = at(s, i);
        if (isControl(c))
            return true;
        if (isLower(c))
            return false;
    }
    // Text that needs neither set in particular ends here, which makes the callers choose set B.
    return false;
}

enum CodeSet
{
    SetA,
    SetB,
    SetC
};

// A control byte in set A or B: its symbol value and the set it leads to
// (next), or -1 when the set does not allow it. shift: the control is a
// shift.
int controlValue(unsigned char c, CodeSet set, CodeSet& next, bool& shift)
{
    // Both outputs are set before any return, so a caller finds no shift and an unchanged set for
    // function characters and refusals.
    shift = false;
    next = set;
    switch (c) {
    case CCode128::ChangeA:
        // A change to the set already in force is refused: in set A the value 101 means FNC4, as
        // the FNC4 case below shows, and in set B the same holds for 100.
        if (set == SetA)
            return -1;
        next = SetA;
        return 101;
    case CCode128::ChangeB:
        if (set == SetB)
            return -1;
        next = SetB;
        return 100;
    case CCode128::ChangeC:
        if (set == SetC)
            return -1;
        next = SetC;
        return 99;
    case CCode128::Shift:
        if (set == SetC)
            return -1;
        shift = true;
        return 98;
    case CCode128::FNC1:
        // The one function character that has a value in all three sets.
        return 102;
    case CCode128::FNC2:
        return set == SetC ? -1 : 97;
    case CCode128::FNC3:
        return set == SetC ? -1 : 96;
    case CCode128::FNC4:
        return set == SetA ? 101 : set == SetB ? 100 : -1;
    default:
        return -1;
    }
}

bool isControlByte(unsigned char c)
{
    return c >= CCode128::ChangeA && c <= CCode128::FNC4;
}

} // namespace

const std::array<quint32, CCode128::kSymbolCount>& CCode128::WidthTable()
{
    return kWidths;
}

QByteArray CCode128::TranslateCode128Escapes(const QByteArray& s, int id)
{
    // For ids 7 and 15 Encode runs AnalyseCodeSets, which puts in the code-set changes itself.
    const bool setEscapes = id != 7 && id != 15;
    QByteArray out;
    out.reserve(s.size());
    const qsizetype n = s.size();
    qsizetype i = 0;
    while (i < n) {
        const char c = s[i];
        // A '%' at the very end has nothing to escape and stays data.
        if (c != '%' || i + 1 >= n) {
            out += c;
            ++i;
            continue;
        }
        const unsigned char e = at(s, i + 1);
        // On true the loop goes on without moving i, so the call has to have taken the escape and
        // stepped past it.
        if (percent_escape::ReadByteEscape(s, i, out))
            continue;
        if (e >= '1' && e <= '4') {
            // Relies on FNC1 to FNC4 being consecutive: "%3" gives 0x85 + 2 = 0x87, FNC3.
            out += char(FNC1 + (e - '1'));
            i += 2;
        } else if (setEscapes && (e == 'A' || e == 'a')) {
            out += char(ChangeA);
            i += 2;
        } else if (setEscapes && (e == 'B' || e == 'b')) {
            out += char(ChangeB);
            i += 2;
        } else if (setEscapes && (e == 'C' || e == 'c')) {
            out += char(ChangeC);
            i += 2;
        } else if (setEscapes && (e == 'S' || e == 's')) {
            out += char(Shift);
            i += 2;
        } else {
            // Not an escape: the '%' is data and reading goes on at the
            // character after it.
            out += '%';
            ++i;
        }
    }
    return out;
}

int CCode128::AnalyseCodeSets(QByteArray& text)
{
    // This is a reference to text, so the result is collected in out and assigned after the last
    // read.
    const QByteArray& t = text;
    const qsizetype n = t.size();
    CodeSet set;
    int start;
    // Set C pays from four digits on, also behind a leading FNC1. "12345A" starts in C with 12 and
    // 34, then changes to B for "5A".
    if (digitRun(t, 0) >= 4 || (n > 0 && at(t, 0) == FNC1 && digitRun(t, 1) >= 4)) {
        set = SetC;
        start = kStartC;
    } else if (controlComesFirst(t, 0)) {
        set = SetA;
        start = kStartA;
    } else {
        set = SetB;
        start = kStartB;
    }

    QByteArray out;
    out.reserve(n + n / 4 + 4);
    qsizetype i = 0;
    while (i < n) {
        const unsigned char c = at(t, i);
        if (set == SetC) {
            if (i + 1 < n && platform::IsAsciiDigit(c) && platform::IsAsciiDigit(at(t, i + 1))) {
                out += t.mid(i, 2);
                i += 2;
            } else if (c == FNC1) {
                out += char(c);
                ++i;
            } else if (controlComesFirst(t, i)) {
                // Leaving set C takes no byte; the same one is looked at again in the new set. It
                // cannot bounce straight back, since a digit that gets here has no digit after it
                // and the run test below fails.
                out += char(ChangeA);
                set = SetA;
            } else {
                out += char(ChangeB);
                set = SetB;
            }
            continue;
        }
        const qsizetype run = digitRun(t, i);
        if (run >= 4) {
            // Set C needs pairs, so an odd run gives its first digit to the current set: "A12345"
            // becomes A, 1, change to C, 23, 45. With four digits the change and two pairs take
            // three symbol characters instead of four.
            if (run % 2) {
                out += char(c);
                ++i;
            }
            out += char(ChangeC);
            set = SetC;
            continue;
        }
        const bool hasNext = i + 1 < n;
        if (set == SetB) {
            // Function bytes such as FNC2 are not controls in this sense, so they pass through
            // unchanged here and in set A.
            if (!isControl(c)) {
                out += char(c);
                ++i;
            } else if (hasNext && isLower(at(t, i + 1))) {
                // A shift is used when the next byte needs set B again, as in a, CR, b. Otherwise
                // the change to A below is made, which also serves a second control such as LF
                // after CR. The set stays B after a shift.
                out += char(Shift);
                out += char(c);
                ++i;
            } else {
                out += char(ChangeA);
                set = SetA;
            }
        } else {
            if (!isLower(c)) {
                out += char(c);
                ++i;
            } else if (hasNext && isControl(at(t, i + 1))) {
                // The mirror of the case above: one lower-case byte between controls is shifted,
                // anything else changes to set B.
                out += char(Shift);
                out += char(c);
                ++i;
            } else {
                out += char(ChangeB);
                set = SetB;
            }
        }
    }
    text = out;
    return start;
}

bool CCode128::SymbolValuesOf(const QByteArray& t, int start, QByteArray& values)
{
    values.clear();
    values.reserve(t.size() + 2);
    values += char(start);
    CodeSet set = start == kStartA ? SetA : start == kStartB ? SetB : SetC;
    // During a shift: the set that returns after the one shifted byte.
    bool shifted = false;
    CodeSet after = set;
    const qsizetype n = t.size();
    qsizetype i = 0;
    while (i < n) {
        const unsigned char c = at(t, i);
        if (set == SetC) {
            if (platform::IsAsciiDigit(c)) {
                // A digit without a partner has no value in set C, so the whole text is refused.
                if (i + 1 >= n || !platform::IsAsciiDigit(at(t, i + 1)))
                    return false;
                // Two digits make one value: '4' and '2' give 42.
                values += char((c - '0') * 10 + (at(t, i + 1) - '0'));
                i += 2;
                continue;
            }
            CodeSet next = set;
            bool shift = false;
            const int v = controlValue(c, set, next, shift);
            if (v < 0 || !(c == ChangeA || c == ChangeB || c == FNC1))
                return false;
            values += char(v);
            set = next;
            ++i;
            continue;
        }
        int v = -1;
        CodeSet next = set;
        bool shift = false;
        if (isControlByte(c)) {
            v = controlValue(c, set, next, shift);
        } else if (set == SetA) {
            // Set A puts the controls after the printable bytes: CR (13) becomes 77, while 'A'
            // (65) becomes 33.
            if (c < 0x20)
                v = c + 64;
            else if (c < 0x60)
                v = c - 32;
        } else if (c >= 0x20 && c < 0x80) {
            // Set B runs straight from the space: 'a' (97) becomes 65.
            v = c - 32;
        }
        // Catches bytes that the current set lacks as well as control bytes that controlValue
        // refuses.
        if (v < 0)
            return false;
        values += char(v);
        ++i;
        if (shift) {
            // One byte from the other of A and B, then back, unless that
            // byte changes or shifts again.
            if (!shifted)
                after = set;
            shifted = true;
            set = set == SetA ? SetB : SetA;
        } else if (next != set) {
            // A change of set made during a shift is lasting, so the pending return to the earlier
            // set is dropped.
            shifted = false;
            set = next;
        } else if (shifted) {
            shifted = false;
            set = after;
        }
    }
    // The start counts once and each later value by its position. For "A" in set B this is 104 + 1
    // * 33 = 137, modulo 103 the check 34. Reducing at every step keeps the sum small for long
    // data.
    int sum = start;
    for (qsizetype p = 1; p < values.size(); ++p)
        sum = int((sum + p * static_cast<unsigned char>(values[p])) % 103);
    values += char(sum);
    return true;
}

int CCode128::Encode()
{
    // Clearing comes before the first return, so a refused build leaves no symbol values from the
    // previous one.
    ClearEncoding();
    SymbolValues.clear();
    QByteArray data;
    if (Data.isEmpty() || !GetControlBytes(data))
        return 0;
    const int id = SymbologyId();
    QByteArray t = TranslateCode128Escapes(data, id);
    // Taken before the analysis, so it holds the translated escapes but none of the changes and
    // shifts that AnalyseCodeSets inserts.
    DataWithoutCheck = t;
    int start;
    switch (id) {
    case 4:
    case 16:
        start = kStartA;
        break;
    case 5:
    case 17:
        start = kStartB;
        break;
    case 6:
    case 18:
        start = kStartC;
        break;
    default:
        // Rewrites t together with choosing the start; the two belong together, since the inserted
        // changes are only valid from that start.
        start = AnalyseCodeSets(t);
        break;
    }
    QByteArray values;
    // With a fixed start nothing is inserted, so the data must fit that set or change it by its
    // own escapes.
    if (!SymbolValuesOf(t, start, values))
        return RefuseSetData(data, start);
    SymbolValues = values;
    // The last value is the check, kept as a raw value from 0 to 102 and not as a readable
    // character.
    CheckChars = values.right(1);
    EncodedText = t;
    QByteArray human;
    human.reserve(t.size());
    // Leaves out controls, DEL and the internal control bytes. The latter fail the test whether
    // char is signed (negative) or unsigned (above 0x7E).
    for (char c : std::as_const(t))
        if (c >= 0x20 && c <= 0x7E)
            human += c;
    HumanText = QString::fromLatin1(human);
    return 1;
}

int CCode128::RefuseSetData(const QByteArray& data, int start)
{
    // Looks for the first byte that the set of start does not carry, so that the message can point
    // to it. Refusals without such a byte get the general messages below.
    for (qsizetype i = 0; i < data.size(); ++i) {
        const unsigned char c = at(data, i);
        // With start C a '%' is passed over, because it may begin an escape such as that of FNC1.
        const bool outside = c >= 0x80 || (start == kStartA && isLower(c)) ||
                             (start == kStartB && isControl(c)) ||
                             (start == kStartC && !platform::IsAsciiDigit(c) && c != '%');
        if (outside)
            return RefuseCharacter(data, i);
    }
    // No foreign byte was found, as with "123", where the last digit lacks a partner.
    if (start == kStartC)
        return Refuse(QCoreApplication::translate("CBarcode", "%1 takes digits in pairs")
                          .arg(SymbologyName()));
    return Refuse(DataRefusal());
}

void CCode128::BuildPattern()
{
    Pattern.clear();
    // Six elements for each value and seven for the stop.
    Pattern.reserve(SymbolValues.size() * 6 + 7);
    auto append = [this](quint32 word, int elements) {
        for (int e = 0; e < elements; ++e) {
            // Bars are written as 0 to 3 and spaces as 4 to 7, both the width less one: "212222"
            // becomes 1, 4, 1, 5, 1, 5.
            const int w = int((word >> (2 * e)) & 3);
            Pattern += char(e % 2 == 0 ? w : 4 + w);
        }
    };
    for (char v : std::as_const(SymbolValues)) {
        const int value = static_cast<unsigned char>(v);
        // Keeps the index inside the width table.
        if (value < kSymbolCount)
            append(kWidths[size_t(value)], 6);
    }
    // The stop is not among SymbolValues and is added here; its seventh element lets the symbol
    // end with a bar.
    append(kStopEntry, 7);
}

// --- The elements ---

CCode128A::CCode128A()
{
    // The id selects the start character in Encode; 4 starts in set A.
    InitSymbology(4, QStringLiteral("CODE128 A"), 1, 1, 0);
}

CCode128B::CCode128B()
{
    InitSymbology(5, QStringLiteral("CODE128 B"), 1, 1, 0);
}

CCode128C::CCode128C()
{
    // Set C takes digits in pairs, hence the even number of digits in this text.
    InitSymbology(6, QStringLiteral("012345"), 1, 1, 0);
}

CCode128Auto::CCode128Auto()
{
    // Id 7 has no case of its own in Encode and so gets the automatic analysis.
    InitSymbology(7, QStringLiteral("Code128 Auto"), 1, 1, 0);
}

CEan128::CEan128()
{
    InitSymbology(15, QStringLiteral("EAN128"), 1, 1, 0);
}

int CEan128::Encode()
{
    // The prefix goes into Data itself, so the test keeps later builds from adding it again. It is
    // added before the base checks for empty data, so empty data is encoded as FNC1 alone.
    if (!Data.startsWith(QLatin1String("%1")))
        Data.prepend(QLatin1String("%1"));
    return CCode128::Encode();
}

CEan128A::CEan128A()
{
    // Shares start A with id 4, but the inherited Encode puts the FNC1 in front.
    InitSymbology(16, QStringLiteral("EAN128A"), 1, 1, 0);
}

CEan128B::CEan128B()
{
    InitSymbology(17, QStringLiteral("Ean128B"), 1, 1, 0);
}

CEan128C::CEan128C()
{
    // With the FNC1 in front, "0128" becomes the values 105, 102, 1, 28 and the check 87.
    InitSymbology(18, QStringLiteral("0128"), 1, 1, 0);
}

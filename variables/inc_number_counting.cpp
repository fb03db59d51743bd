// The incrementing number's counting: the step rules of each style, one
// character at a time and many steps at once, the limit check, the number's
// order, and the value one advance or many make of a value.
#include "variables/inc_number.h"

#include <QHash>

#include <algorithm>
#include <vector>

namespace {

// ---- one character --------------------------------------------------------

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}
bool isUpper(QChar c)
{
    return c >= u'A' && c <= u'Z';
}
bool isLower(QChar c)
{
    return c >= u'a' && c <= u'z';
}
bool isHexLetter(QChar c)
{
    return (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f');
}

bool inClass(QChar c, int style, const QString& sequence)
{
    switch (style) {
    case CIncNumber::styleDecimal:
        return isDigit(c);
    case CIncNumber::styleHexadecimal:
        return isDigit(c) || isHexLetter(c);
    case CIncNumber::styleAlpha:
        return isUpper(c) || isLower(c);
    case CIncNumber::styleAlphanumeric:
        return isDigit(c) || isUpper(c) || isLower(c);
    case CIncNumber::styleCustom:
        return sequence.contains(c);
    default:
        return false;
    }
}

QChar next(QChar c)
{
    return QChar(char16_t(c.unicode() + 1));
}
QChar previous(QChar c)
{
    return QChar(char16_t(c.unicode() - 1));
}

// The increment rule; returns whether a carry goes on to the left.
bool incrementChar(QChar& c, bool first, int style, const QString& sequence)
{
    const auto notInClass = [&c] {
        if (c.unicode() == 0)
            c = u'1';
        return false;
    };
    switch (style) {
    case CIncNumber::styleDecimal:
        if (!isDigit(c))
            return notInClass();
        if (c == u'9') {
            c = u'0';
            return true;
        }
        c = next(c);
        return false;
    case CIncNumber::styleHexadecimal:
        if (!isDigit(c) && !isHexLetter(c))
            return notInClass();
        if (c == u'9') {
            c = u'A';
            return false;
        }
        if (c == u'F' || c == u'f') {
            c = u'0';
            return true;
        }
        c = next(c);
        return false;
    case CIncNumber::styleAlpha:
        if (c == u'z' || c == u'Z') {
            c = c == u'z' ? u'a' : u'A';
            return !first;
        }
        if (isUpper(c) || isLower(c))
            c = next(c);
        return false;
    case CIncNumber::styleAlphanumeric:
        if (!isDigit(c) && !isUpper(c) && !isLower(c))
            return notInClass();
        if (c == u'9') {
            c = u'A';
            return false;
        }
        if (c == u'Z' || c == u'z') {
            c = u'0';
            return true;
        }
        c = next(c);
        return false;
    case CIncNumber::styleCustom: {
        const qsizetype i = sequence.indexOf(c);
        if (i < 0)
            return false;
        const bool wraps = i == sequence.size() - 1;
        c = sequence.at(wraps ? 0 : i + 1);
        return wraps && !first;
    }
    default:
        return false;
    }
}

// The decrement rule; returns whether a borrow goes on to the left or, at the
// first character, that the new character is "0".
bool decrementChar(QChar& c, bool first, int style, const QString& sequence)
{
    switch (style) {
    case CIncNumber::styleDecimal:
    case CIncNumber::styleHexadecimal:
    case CIncNumber::styleAlphanumeric: {
        if (!inClass(c, style, sequence))
            return false;
        if (c == u'0') {
            if (first)
                return true;
            c = style == CIncNumber::styleDecimal       ? u'9'
                : style == CIncNumber::styleHexadecimal ? u'F'
                                                        : u'Z';
            return true;
        }
        if (style != CIncNumber::styleDecimal && (c == u'A' || c == u'a'))
            c = u'9';
        else
            c = previous(c);
        return first && c == u'0';
    }
    case CIncNumber::styleAlpha:
        if (c == u'a' || c == u'A') {
            c = c == u'a' ? u'z' : u'Z';
            return !first;
        }
        if (isUpper(c) || isLower(c))
            c = previous(c);
        return false;
    case CIncNumber::styleCustom: {
        const qsizetype i = sequence.indexOf(c);
        if (i < 0)
            return false;
        c = sequence.at(i == 0 ? sequence.size() - 1 : i - 1);
        return i == 0 && !first;
    }
    default:
        return false;
    }
}

// ---- many steps at once ---------------------------------------------------

constexpr std::uint64_t kSaturated = std::uint64_t(1) << 62;

// The counted characters as a positional number: the run of characters of
// the style's class at the end of the text, digits least significant first.
struct Positional
{
    int base = 0;
    bool growing = false; // the run is the whole text of a decimal-like style
    // A code-0 character stands just left of the run: a carry out of the run
    // turns it into "1" (decimal-like styles).
    bool nulBefore = false;
    qsizetype prefixLength = 0;
    std::vector<std::uint32_t> digits;
};

int digitValue(QChar c, int style, const QString& sequence)
{
    if (style == CIncNumber::styleCustom)
        return int(sequence.indexOf(c));
    if (style == CIncNumber::styleAlpha)
        return isUpper(c) ? c.unicode() - u'A' : c.unicode() - u'a';
    if (isDigit(c))
        return c.unicode() - u'0';
    return (isUpper(c) ? c.unicode() - u'A' : c.unicode() - u'a') + 10;
}

bool hasUniqueCharacters(const QString& s)
{
    for (qsizetype i = 0; i < s.size(); ++i)
        if (s.indexOf(s.at(i)) != i)
            return false;
    return true;
}

// False when the text must be stepped singly.
bool toPositional(const QString& text, int style, const QString& sequence, Positional& p)
{
    switch (style) {
    case CIncNumber::styleDecimal:
        p.base = 10;
        break;
    case CIncNumber::styleHexadecimal:
        p.base = 16;
        break;
    case CIncNumber::styleAlpha:
        p.base = 26;
        break;
    case CIncNumber::styleAlphanumeric:
        p.base = 36;
        break;
    case CIncNumber::styleCustom:
        if (sequence.isEmpty() || !hasUniqueCharacters(sequence))
            return false;
        p.base = int(sequence.size());
        break;
    default:
        return false;
    }
    qsizetype start = text.size();
    while (start > 0 && inClass(text.at(start - 1), style, sequence))
        --start;
    // A carry into a code-0 character just left of the run turns it into
    // "1": the run counts in bulk up to that carry (see stepsToCarry).
    p.nulBefore = style != CIncNumber::styleAlpha && style != CIncNumber::styleCustom &&
                  start > 0 && text.at(start - 1).unicode() == 0;
    p.prefixLength = start;
    p.growing = start == 0 && style != CIncNumber::styleAlpha && style != CIncNumber::styleCustom;
    p.digits.clear();
    for (qsizetype i = text.size() - 1; i >= start; --i)
        p.digits.push_back(std::uint32_t(digitValue(text.at(i), style, sequence)));
    return true;
}

// Adds or subtracts count; moved[i] tells whether a carry or borrow left
// position i at some step. Returns false when a subtraction went below zero
// (the digits are then the value modulo base^length).
bool addDigits(std::vector<std::uint32_t>& d, int base, std::uint64_t count, bool up,
               std::vector<bool>& moved, bool grow)
{
    const std::uint64_t b = std::uint64_t(base);
    moved.assign(d.size(), false);
    std::uint64_t carry = count;
    for (size_t i = 0; i < d.size() && carry; ++i) {
        if (up) {
            const std::uint64_t s = d[i] + carry;
            d[i] = std::uint32_t(s % b);
            carry = s / b;
        } else {
            const std::uint64_t need = carry % b;
            std::uint64_t out = carry / b;
            if (d[i] >= need) {
                d[i] = std::uint32_t(d[i] - need);
            } else {
                d[i] = std::uint32_t(d[i] + b - need);
                ++out;
            }
            carry = out;
        }
        moved[i] = carry > 0;
    }
    if (up && grow) {
        while (carry) {
            d.push_back(std::uint32_t(carry % b));
            moved.push_back(false);
            carry /= b;
        }
    }
    return up || carry == 0;
}

// Up steps until a carry leaves the run (base^length - value), saturated.
std::uint64_t stepsToCarry(const Positional& p)
{
    std::uint64_t period = 1;
    for (size_t i = 0; i < p.digits.size() && period < kSaturated; ++i)
        period = std::min(kSaturated, period * std::uint64_t(p.base));
    std::uint64_t value = 0;
    for (size_t i = p.digits.size(); i-- > 0;) {
        if (value >= kSaturated / std::uint64_t(p.base))
            return kSaturated;
        value = value * std::uint64_t(p.base) + p.digits[i];
    }
    return period >= kSaturated ? kSaturated : period - value;
}

// The run's value (down steps until it is all zeros), saturated.
std::uint64_t runValue(const Positional& p)
{
    std::uint64_t value = 0;
    for (size_t i = p.digits.size(); i-- > 0;) {
        if (value >= kSaturated / std::uint64_t(p.base))
            return kSaturated;
        value = value * std::uint64_t(p.base) + p.digits[i];
    }
    return value;
}

// A whole-text counter of a decimal-like style that starts with "0" and has
// more characters: at zero, the next step down drops the first character and
// turns the others into the highest digit ("00" becomes "9").
bool dropsAtZero(const QString& text, const Positional& p, bool up)
{
    return !up && p.growing && text.size() >= 2 && text.at(0) == u'0';
}

QString highestDigits(qsizetype length, int style)
{
    return QString(length, style == CIncNumber::styleDecimal       ? u'9'
                           : style == CIncNumber::styleHexadecimal ? u'F'
                                                                   : u'Z');
}

// A custom sequence that holds a character twice counts in no plain base:
// each character moves to the one after (before) its first occurrence and
// passes a carry (borrow) on when it wraps. Each position is stepped at once
// by the carries that reach it, from its character's path through the
// sequence, which repeats after at most as many steps as the sequence has
// characters.
QString stepEachPosition(const QString& text, const QString& sequence, std::uint64_t count, bool up)
{
    QString out = text;
    std::uint64_t events = count;
    for (qsizetype i = out.size() - 1; i >= 0 && events > 0; --i) {
        const bool first = i == 0;
        std::vector<QChar> path; // the character before each event
        std::vector<std::uint8_t> carries;
        QHash<char16_t, size_t> seen;
        QChar c = out.at(i);
        while (!seen.contains(c.unicode())) {
            seen.insert(c.unicode(), path.size());
            QChar next = c;
            const bool carry = up ? incrementChar(next, first, CIncNumber::styleCustom, sequence)
                                  : decrementChar(next, first, CIncNumber::styleCustom, sequence);
            path.push_back(c);
            carries.push_back(carry ? 1 : 0);
            c = next;
        }
        const std::uint64_t tail = seen.value(c.unicode());
        const std::uint64_t period = path.size() - tail;
        // Carries in the first n events of the path.
        const auto carriesIn = [&](std::uint64_t n) {
            std::uint64_t total = 0;
            for (std::uint64_t k = 0; k < std::min<std::uint64_t>(n, path.size()); ++k)
                total += carries[size_t(k)];
            if (n <= path.size())
                return total;
            std::uint64_t cycle = 0;
            for (std::uint64_t k = tail; k < path.size(); ++k)
                cycle += carries[size_t(k)];
            const std::uint64_t beyond = n - path.size();
            // Whole turns of the cycle after the first, then the rest.
            total += beyond / period * cycle;
            for (std::uint64_t k = 0; k < beyond % period; ++k)
                total += carries[size_t(tail + k)];
            return total;
        };
        const std::uint64_t at = events < path.size() ? events : tail + (events - tail) % period;
        out[i] = at < path.size() ? path[size_t(at)] : c;
        events = carriesIn(events);
    }
    return out;
}

QString fromPositional(const QString& text, const Positional& p,
                       const std::vector<std::uint32_t>& d, const std::vector<bool>& moved,
                       int style, const QString& sequence, qsizetype width)
{
    QString out = text.left(p.prefixLength);
    const qsizetype runLength = text.size() - p.prefixLength;
    for (qsizetype i = qsizetype(d.size()) - 1; i >= 0; --i) {
        if (i >= width)
            continue;
        const std::uint32_t v = d[size_t(i)];
        const QChar orig = i < runLength ? text.at(text.size() - 1 - i) : QChar();
        QChar c;
        if (style == CIncNumber::styleCustom) {
            c = sequence.at(v);
        } else if (style == CIncNumber::styleAlpha) {
            c = QChar(char16_t((isUpper(orig) ? u'A' : u'a') + v));
        } else if (v < 10) {
            c = QChar(char16_t(u'0' + v));
        } else {
            // A letter keeps its small case until a carry or borrow has left
            // its position (it then went through "9" or "0").
            const bool lower = isLower(orig) && !moved[size_t(i)];
            c = QChar(char16_t((lower ? u'a' : u'A') + v - 10));
        }
        out += c;
    }
    return out;
}

// The steps from the current value to the next text with the limit's value,
// a following one where case may have settled; empty when the limit cannot
// be reached by value.
std::vector<std::uint64_t> limitCandidates(const QString& text, const Positional& p, int style,
                                           const QString& sequence, bool up, const QString& limit)
{
    std::vector<std::uint64_t> result;
    if (!limit.startsWith(text.left(p.prefixLength)))
        return result;
    const QString run = limit.mid(p.prefixLength);
    if (run.isEmpty() && p.digits.empty())
        return result;
    for (QChar c : run)
        if (!inClass(c, style, sequence))
            return result;
    std::vector<std::uint32_t> target;
    for (qsizetype i = run.size() - 1; i >= 0; --i)
        target.push_back(std::uint32_t(digitValue(run.at(i), style, sequence)));
    std::vector<std::uint32_t> current = p.digits;
    if (!p.growing && target.size() != current.size())
        return result;
    const size_t n = std::max(target.size(), current.size());
    target.resize(n, 0);
    current.resize(n, 0);
    // difference = (up ? target - current : current - target) modulo base^n
    std::vector<std::uint32_t> a = up ? target : current;
    const std::vector<std::uint32_t>& b = up ? current : target;
    std::int64_t borrow = 0;
    for (size_t i = 0; i < n; ++i) {
        std::int64_t v = std::int64_t(a[i]) - std::int64_t(b[i]) - borrow;
        borrow = v < 0;
        if (v < 0)
            v += p.base;
        a[i] = std::uint32_t(v);
    }
    if (p.growing && borrow)
        return result; // a growing counter never comes back to a lower value
    std::uint64_t diff = 0;
    for (size_t i = n; i-- > 0;) {
        if (diff >= kSaturated / std::uint64_t(p.base)) {
            diff = kSaturated;
            break;
        }
        diff = diff * std::uint64_t(p.base) + a[i];
    }
    std::uint64_t period = 1;
    for (size_t i = 0; i < p.digits.size() && period < kSaturated; ++i)
        period = std::min(kSaturated, period * std::uint64_t(p.base));
    if (p.growing) {
        if (diff > 0)
            result.push_back(diff);
    } else {
        const std::uint64_t first = diff == 0 ? period : diff;
        result.push_back(first);
        if (first < kSaturated - period)
            result.push_back(first + period);
    }
    return result;
}

// A limited custom counter whose sequence holds a character twice.
//
// Up: a character moves to the one after its first occurrence, and only the
// sequence's last character, when it occurs nowhere before, carries. A walk
// from the sequence's first character climbs one place at a time and turns
// back at the first repeated character, so it never reaches that last one:
// the carrying character lies on no cycle and each position carries at most
// once, all carries falling in one step within the first n (the sequence's
// length) steps. From then on only the last position moves, round a cycle
// of at most n characters, so the first 2n steps show every text the counter
// will ever have: single steps for those, then bulk without the limit.
//
// Down: every walk falls to the first character, whose step wraps with a
// borrow, so each position counts like a digit whose value is its
// character's distance down to the first character (a character off the
// cycle is a digit above the base P, the cycle's length). A borrow keeps the
// sum of value x P^position, so after j steps the counter sums N - j until
// the top wraps, adding P^length; from then on every digit is on the cycle.
// The limit's text (sum T) can only show after N - T steps, or N - T +
// P^length; each candidate is checked against a bulk step.
QString stepRepeatedWithLimit(const QString& text, const QString& sequence, std::uint64_t count,
                              bool up, const QString& limit, const QString& target)
{
    const std::uint64_t n = std::uint64_t(sequence.size());
    if (up) {
        QString t = text;
        const std::uint64_t single = std::min<std::uint64_t>(count, 2 * n);
        for (std::uint64_t i = 0; i < single; ++i) {
            CIncNumber::IncrementOnce(t, CIncNumber::styleCustom, sequence);
            if (CIncNumber::EqualsLimit(t, limit))
                return t;
        }
        return CIncNumber::StepBy(t, CIncNumber::styleCustom, sequence, count - single, up);
    }
    // Distance of each character down to the sequence's first.
    QHash<char16_t, std::uint64_t> value;
    for (QChar c : sequence) {
        std::uint64_t d = 0;
        QChar x = c;
        while (x != sequence.at(0)) {
            decrementChar(x, true, CIncNumber::styleCustom, sequence);
            ++d;
        }
        value.insert(c.unicode(), d);
    }
    const std::int64_t base = std::int64_t(value.value(sequence.back().unicode()) + 1);
    qsizetype start = text.size();
    while (start > 0 && sequence.contains(text.at(start - 1)))
        --start;
    const qsizetype length = text.size() - start;
    if (length == 0 || target.size() != text.size() || target.left(start) != text.left(start))
        return CIncNumber::StepBy(text, CIncNumber::styleCustom, sequence, count, up);
    for (qsizetype i = start; i < target.size(); ++i)
        if (!sequence.contains(target.at(i)))
            return CIncNumber::StepBy(text, CIncNumber::styleCustom, sequence, count, up);
    // N - T and N - T + P^length, exactly, as base-P digits (least
    // significant first) normalised with signed carries; a count past 2^62
    // or below zero names no step.
    std::vector<std::int64_t> digits;
    for (qsizetype i = text.size() - 1; i >= start; --i)
        digits.push_back(std::int64_t(value.value(text.at(i).unicode())) -
                         std::int64_t(value.value(target.at(i).unicode())));
    const auto toCount = [base](std::vector<std::int64_t> d) -> std::int64_t {
        const std::int64_t big = std::int64_t(kSaturated);
        if (base == 1) {
            std::int64_t sum = 0;
            for (std::int64_t v : d)
                sum += v;
            return sum;
        }
        std::int64_t carry = 0;
        for (size_t i = 0; i < d.size() || carry != 0; ++i) {
            if (i == d.size()) {
                if (carry < 0)
                    return -1;
                d.push_back(0);
            }
            const std::int64_t v = d[i] + carry;
            d[i] = ((v % base) + base) % base;
            carry = (v - d[i]) / base;
        }
        std::int64_t result = 0;
        for (size_t i = d.size(); i-- > 0;) {
            if (result >= big / base)
                return big;
            result = result * base + d[i];
        }
        return result;
    };
    // P^length is a 1 just above the top digit (for P = 1, one more unit).
    std::vector<std::int64_t> wrapped = digits;
    wrapped.push_back(1);
    const std::int64_t big = std::int64_t(kSaturated);
    for (const std::int64_t j : {toCount(digits), toCount(wrapped)}) {
        if (j < 1 || std::uint64_t(j) > count || j >= big)
            continue;
        const QString t =
            CIncNumber::StepBy(text, CIncNumber::styleCustom, sequence, std::uint64_t(j), up);
        if (CIncNumber::EqualsLimit(t, limit))
            return t;
    }
    return CIncNumber::StepBy(text, CIncNumber::styleCustom, sequence, count, up);
}

} // namespace

// ---- unit steps -------------------------------------------------------------

void CIncNumber::IncrementOnce(QString& text, int style, const QString& sequence)
{
    if (text.isEmpty())
        return;
    qsizetype i = text.size() - 1;
    for (;;) {
        const bool first = i == 0;
        QChar c = text.at(i);
        const bool carry = incrementChar(c, first, style, sequence);
        text[i] = c;
        if (!carry)
            return;
        if (first) {
            QChar placeholder(0);
            incrementChar(placeholder, true, style, sequence);
            text.prepend(placeholder);
            return;
        }
        --i;
    }
}

void CIncNumber::DecrementOnce(QString& text, int style, const QString& sequence)
{
    if (text.isEmpty())
        return;
    qsizetype i = text.size() - 1;
    for (;;) {
        const bool first = i == 0;
        QChar c = text.at(i);
        const bool borrow = decrementChar(c, first, style, sequence);
        text[i] = c;
        if (!borrow)
            return;
        if (first) {
            // A first character that is or becomes "0" is removed unless it
            // is the only one: "10" becomes "9", "00" becomes "9", "0" stays.
            if (text.size() >= 2)
                text.remove(0, 1);
            return;
        }
        --i;
    }
}

QString CIncNumber::StepBy(const QString& text, int style, const QString& sequence,
                           std::uint64_t count, bool up)
{
    Positional p;
    // An unknown style (a damaged label) counts nothing.
    if (count == 0 || text.isEmpty() || style < styleDecimal || style > styleCustom)
        return text;
    if (style == styleCustom && !sequence.isEmpty() && !hasUniqueCharacters(sequence))
        return stepEachPosition(text, sequence, count, up);
    if (!toPositional(text, style, sequence, p)) {
        QString t = text;
        // A step that changes nothing changes nothing ever after.
        for (std::uint64_t i = 0; i < count; ++i) {
            const QString before = t;
            up ? IncrementOnce(t, style, sequence) : DecrementOnce(t, style, sequence);
            if (t == before)
                break;
        }
        return t;
    }
    if (p.digits.empty())
        return text;
    if (p.nulBefore && up) {
        // Bulk to the last step inside the run, one single step that carries
        // into the code-0 character, then on from the new text.
        const std::uint64_t toCarry = stepsToCarry(p);
        if (count >= toCarry) {
            QString t = StepBy(text, style, sequence, toCarry - 1, up);
            IncrementOnce(t, style, sequence);
            return StepBy(t, style, sequence, count - toCarry, up);
        }
    }
    if (dropsAtZero(text, p, up)) {
        const std::uint64_t toZero = runValue(p);
        if (count > toZero)
            return StepBy(highestDigits(text.size() - 1, style), style, sequence,
                          count - toZero - 1, up);
    }
    std::vector<std::uint32_t> d = p.digits;
    std::vector<bool> moved;
    qsizetype width = qsizetype(d.size());
    if (p.growing) {
        const bool leadingZero = text.size() >= 2 && text.at(0) == u'0';
        const bool ok = addDigits(d, p.base, count, up, moved, true);
        if (!ok) // below zero: a text without a leading zero stops at "0"
            std::fill(d.begin(), d.end(), 0u);
        width = qsizetype(d.size());
        if (!up && !leadingZero) {
            // A first "1" that becomes "0" is removed: the text keeps no
            // leading zero.
            while (width > 1 && d[size_t(width - 1)] == 0)
                --width;
        }
    } else {
        addDigits(d, p.base, count, up, moved, false);
    }
    return fromPositional(text, p, d, moved, style, sequence, width);
}

bool CIncNumber::EqualsLimit(const QString& value, const QString& limit)
{
    return value == limit;
}

QString CIncNumber::StepWithLimit(const QString& text, int style, const QString& sequence,
                                  std::uint64_t count, bool up, const QString* limit)
{
    if (!limit || style < styleDecimal || style > styleCustom)
        return StepBy(text, style, sequence, count, up);
    const QString& target = *limit;
    // A custom counter keeps its length: a limit of another length is never met.
    if (style == styleCustom && target.size() != text.size())
        return StepBy(text, style, sequence, count, up);
    if (style == styleCustom && !text.isEmpty() && !sequence.isEmpty() &&
        !hasUniqueCharacters(sequence))
        return stepRepeatedWithLimit(text, sequence, count, up, *limit, target);
    Positional p;
    if (text.isEmpty() || !toPositional(text, style, sequence, p)) {
        QString t = text;
        for (std::uint64_t i = 0; i < count; ++i) {
            const QString before = t;
            up ? IncrementOnce(t, style, sequence) : DecrementOnce(t, style, sequence);
            if (t == before || EqualsLimit(t, *limit))
                break;
        }
        return t;
    }
    if (p.nulBefore && up && !p.digits.empty()) {
        const std::uint64_t toCarry = stepsToCarry(p);
        if (count >= toCarry) {
            QString t = StepWithLimit(text, style, sequence, toCarry - 1, up, limit);
            if (toCarry > 1 && EqualsLimit(t, *limit))
                return t;
            IncrementOnce(t, style, sequence);
            if (EqualsLimit(t, *limit))
                return t;
            return StepWithLimit(t, style, sequence, count - toCarry, up, limit);
        }
    }
    if (dropsAtZero(text, p, up)) {
        // Down to zero, the step that drops the first character, then on.
        const std::uint64_t toZero = runValue(p);
        if (count > toZero) {
            QString t = StepWithLimit(text, style, sequence, toZero, up, limit);
            if (toZero > 0 && EqualsLimit(t, *limit))
                return t;
            DecrementOnce(t, style, sequence);
            if (EqualsLimit(t, *limit))
                return t;
            return StepWithLimit(t, style, sequence, count - toZero - 1, up, limit);
        }
    }
    for (std::uint64_t j : limitCandidates(text, p, style, sequence, up, target)) {
        if (j > count)
            break;
        const QString t = StepBy(text, style, sequence, j, up);
        if (EqualsLimit(t, *limit))
            return t;
    }
    return StepBy(text, style, sequence, count, up);
}

// ---- the counter's order ----------------------------------------------------

namespace {

// Whole numbers as digits of a base, least significant first.
using Digits = std::vector<std::uint32_t>;

Digits trimmed(Digits d)
{
    while (!d.empty() && d.back() == 0)
        d.pop_back();
    return d;
}

int compareDigits(const Digits& a, const Digits& b)
{
    const Digits x = trimmed(a), y = trimmed(b);
    if (x.size() != y.size())
        return x.size() < y.size() ? -1 : 1;
    for (size_t i = x.size(); i-- > 0;)
        if (x[i] != y[i])
            return x[i] < y[i] ? -1 : 1;
    return 0;
}

// a - b modulo base^width (width: the longer of the two when 0).
Digits subtractDigits(const Digits& a, const Digits& b, std::uint32_t base, size_t width = 0)
{
    const size_t n = std::max({a.size(), b.size(), width});
    Digits out(n, 0);
    std::int64_t borrow = 0;
    for (size_t i = 0; i < n; ++i) {
        std::int64_t v =
            std::int64_t(i < a.size() ? a[i] : 0) - std::int64_t(i < b.size() ? b[i] : 0) - borrow;
        borrow = v < 0 ? 1 : 0;
        out[i] = std::uint32_t(v + borrow * std::int64_t(base));
    }
    if (width)
        out.resize(width);
    return out;
}

Digits addDigitsTo(const Digits& a, const Digits& b, std::uint32_t base)
{
    const size_t n = std::max(a.size(), b.size());
    Digits out(n, 0);
    std::uint64_t carry = 0;
    for (size_t i = 0; i < n; ++i) {
        const std::uint64_t v =
            std::uint64_t(i < a.size() ? a[i] : 0) + std::uint64_t(i < b.size() ? b[i] : 0) + carry;
        out[i] = std::uint32_t(v % base);
        carry = v / base;
    }
    if (carry)
        out.push_back(std::uint32_t(carry));
    return out;
}

// The step d forward is the nearer way round a circle of length: 2d < length.
bool nearerWayRound(const Digits& d, const Digits& length, std::uint32_t base)
{
    return !trimmed(d).empty() && compareDigits(addDigitsTo(d, d, base), length) < 0;
}

} // namespace

bool CIncNumber::IsFurtherOn(const QString& value, const QString& than) const
{
    if (value == than || value.isEmpty() || than.isEmpty() || Amount == 0 ||
        StyleType < styleDecimal || StyleType > styleCustom)
        return false;
    if (StyleType == styleCustom && (Sequence.isEmpty() || !hasUniqueCharacters(Sequence)))
        return false;
    Positional a, b;
    if (!toPositional(value, StyleType, Sequence, a) || !toPositional(than, StyleType, Sequence, b))
        return false;
    if (a.digits.empty() || b.digits.empty() || a.nulBefore || b.nulBefore ||
        value.left(a.prefixLength) != than.left(b.prefixLength))
        return false;
    const bool up = Amount > 0;
    const auto base = std::uint32_t(a.base);
    // Decimal, hexadecimal and alphanumeric texts without a prefix grow;
    // others keep their length and wrap.
    const bool keepsLength = !(a.growing && b.growing);
    if (keepsLength && a.digits.size() != b.digits.size())
        return false;
    if (Action == limitRestart) {
        // The circle from the start value to the limit, in counting order.
        Positional start, limit;
        if (!toPositional(StartValue, StyleType, Sequence, start) ||
            !toPositional(LimitValue, StyleType, Sequence, limit) ||
            StartValue.left(start.prefixLength) != value.left(a.prefixLength) ||
            LimitValue.left(limit.prefixLength) != value.left(a.prefixLength))
            return false;
        const auto position = [&](const Digits& v, Digits* out) {
            const int c = compareDigits(v, start.digits);
            if (up ? c < 0 : c > 0)
                return false;
            *out =
                up ? subtractDigits(v, start.digits, base) : subtractDigits(start.digits, v, base);
            return true;
        };
        Digits pa, pb, pl;
        if (!position(a.digits, &pa) || !position(b.digits, &pb) || !position(limit.digits, &pl))
            return false;
        const Digits length = addDigitsTo(pl, Digits{1}, base);
        if (compareDigits(pa, length) >= 0 || compareDigits(pb, length) >= 0)
            return false;
        const Digits d = compareDigits(pa, pb) >= 0
                             ? subtractDigits(pa, pb, base)
                             : subtractDigits(length, subtractDigits(pb, pa, base), base);
        return nearerWayRound(d, length, base);
    }
    if (keepsLength && Action != limitStop) {
        // base^n texts round the circle.
        const size_t n = a.digits.size();
        const Digits d = up ? subtractDigits(a.digits, b.digits, base, n)
                            : subtractDigits(b.digits, a.digits, base, n);
        Digits length(n, 0);
        length.push_back(1);
        return nearerWayRound(d, length, base);
    }
    const int c = compareDigits(a.digits, b.digits);
    return up ? c > 0 : c < 0;
}

// ---- advances ---------------------------------------------------------------

QString CIncNumber::NextValue(const QString& value) const
{
    if (value.isEmpty())
        return value;
    if (Action != limitNone && EqualsLimit(value, LimitValue))
        return Action == limitRestart ? StartValue : value;
    const std::uint64_t count = Amount < 0 ? std::uint64_t(-qint64(Amount)) : std::uint64_t(Amount);
    return StepWithLimit(value, StyleType, Sequence, count, Amount > 0,
                         Action != limitNone ? &LimitValue : nullptr);
}

QString CIncNumber::advanceTimes(QString value, std::uint64_t times) const
{
    if (times == 0 || value.isEmpty())
        return value;
    if (Action == limitNone) {
        const std::uint64_t amount =
            Amount < 0 ? std::uint64_t(-qint64(Amount)) : std::uint64_t(Amount);
        return StepBy(value, StyleType, Sequence, times * amount, Amount > 0);
    }
    for (std::uint64_t i = 0; i < times; ++i) {
        QString next = NextValue(value);
        if (next == value)
            break;
        value = std::move(next);
    }
    return value;
}

/*
 * Translates between marked-up text and plain text with a list of formatting commands.
 * ReadMarkup() scans for '<' and '&', hands each candidate to IsLineBreakTag() or ParseTag(), and
 * copies whatever they refuse as ordinary text; WriteMarkup() walks the plain text and puts the
 * tags back at the commands' positions. Both sides count in positions rather than characters, a
 * pair such as CR LF being one, so PositionCounter and nextPosition() must keep the same rule.
 * ParseColourValue() and ParseSizeValue() turn the argument strings of font commands into numbers.
 */
#include "markup.h"

#include <QByteArray>

namespace {

bool isSpace(QChar c)
{
    const char16_t u = c.unicode();
    return u == ' ' || (u >= '\t' && u <= '\r');
}

bool startsWithAt(const QString& text, qsizetype i, QLatin1String word)
{
    return i >= 0 && i <= text.size() &&
           QStringView(text).mid(i).startsWith(word, Qt::CaseInsensitive);
}

qsizetype skipSpace(const QString& text, qsizetype i)
{
    while (i < text.size() && isSpace(text[i]))
        ++i;
    return i;
}

// Moves over one position of text from i: a pair of different line-break
// characters, or one character.
qsizetype nextPosition(const QString& text, qsizetype i)
{
    // CR LF is one step, LF LF is two, and CR LF CR LF is two, because a pair is used up whole
    // before the next one is looked at.
    if (i + 1 < text.size() && IsLineBreakChar(text[i]) && IsLineBreakChar(text[i + 1]) &&
        text[i] != text[i + 1])
        return i + 2;
    return i + 1;
}

} // namespace

bool IsValidKindByte(quint8 kind)
{
    // A non-breaking space has an opening form only, so 0x88 is valid and 0x08 is not.
    return kind <= SubscriptCmd || (kind >= kOpening && kind <= (kOpening | NonBreakingSpace));
}

bool IsLineBreakChar(QChar c)
{
    const char16_t u = c.unicode();
    return u == '\n' || u == '\v' || u == '\f' || u == '\r';
}

// Gives the same count as nextPosition() without looking ahead. For CR LF CR: CR counts 1 and
// waits for a partner, LF joins it and clears the wait, the second CR counts 2.
void PositionCounter::add(QChar c)
{
    if (m_pendingBreak && IsLineBreakChar(c) && c.unicode() != m_pendingBreak) {
        m_pendingBreak = 0; // the second of a pair shares its position
        return;
    }
    ++m_count;
    m_pendingBreak = IsLineBreakChar(c) ? c.unicode() : 0;
}

int CountPositions(const QString& text)
{
    int count = 0;
    for (qsizetype i = 0; i < text.size(); i = nextPosition(text, i))
        ++count;
    return count;
}

bool IsTagEnd(const QString& text, qsizetype i)
{
    i = skipSpace(text, i);
    return i < text.size() && text[i] == QLatin1Char('>');
}

QString ReadAttributeValue(const QString& text, qsizetype i)
{
    while (i < text.size() &&
           (isSpace(text[i]) || text[i] == QLatin1Char('=') || text[i] == QLatin1Char('"')))
        ++i;
    // An unquoted value finds no closing '"' and gives an empty string. So does "": the loop above
    // has skipped both quotes. ParseTag() refuses the tag in either case.
    const qsizetype end = text.indexOf(QLatin1Char('"'), i);
    return end < 0 ? QString() : text.mid(i, end - i);
}

bool IsLineBreakTag(const QString& tag)
{
    qsizetype i = 0;
    while (i < tag.size() && (tag[i] == QLatin1Char('<') || isSpace(tag[i])))
        ++i;
    if (!startsWithAt(tag, i, QLatin1String("br")))
        return false;
    i = skipSpace(tag, i + 2);
    // '>' has to be the last character, so "<br>" and "< BR >" pass and "<br/>" does not.
    return i + 1 == tag.size() && tag[i] == QLatin1Char('>');
}

// Works out the whole command in cmd and appends it at the end, so a refusal at any point leaves
// the list untouched.
bool ParseTag(const QString& tag, int position, FormatCommands& commands)
{
    tagFORMATCMD cmd;
    cmd.position = position;
    cmd.kind = kOpening;
    if (tag.startsWith(QLatin1Char('&'))) {
        if (tag.compare(QLatin1String("&nbsp;"), Qt::CaseInsensitive) != 0)
            return false;
        cmd.kind = kOpening | NonBreakingSpace;
        commands.push_back(cmd);
        return true;
    }
    qsizetype i = 0;
    while (i < tag.size() && (tag[i] == QLatin1Char('<') || isSpace(tag[i])))
        ++i;
    const bool closing = i < tag.size() && tag[i] == QLatin1Char('/');
    if (closing) {
        cmd.kind = 0;
        i = skipSpace(tag, i + 1);
    }
    if (i >= tag.size())
        return false;
    const char16_t letter = tag[i].toLower().unicode();
    if (letter == 'b' || letter == 'i' || letter == 'u') {
        // The end is checked right after the letter, which keeps a longer word such as "<bold>"
        // from being read as bold.
        if (!IsTagEnd(tag, i + 1))
            return false;
        cmd.kind |= letter == 'b' ? BoldCmd : letter == 'i' ? ItalicCmd : UnderlineCmd;
    } else if (startsWithAt(tag, i, QLatin1String("sup")) ||
               startsWithAt(tag, i, QLatin1String("sub"))) {
        if (!IsTagEnd(tag, i + 3))
            return false;
        cmd.kind |= startsWithAt(tag, i, QLatin1String("sup")) ? SuperscriptCmd : SubscriptCmd;
    } else if (startsWithAt(tag, i, QLatin1String("font"))) {
        if (closing) {
            if (!IsTagEnd(tag, i + 4))
                return false;
            // The latest font opening not closed yet.
            int depth = 0;
            qsizetype found = -1;
            for (qsizetype k = qsizetype(commands.size()) - 1; k >= 0; --k) {
                const quint8 kind = commands[size_t(k)].kind;
                if ((kind & 0x7F) > FontColour)
                    continue;
                if (!(kind & kOpening)) {
                    ++depth;
                } else if (depth == 0) {
                    found = k;
                    break;
                } else {
                    --depth;
                }
            }
            if (found < 0)
                return false;
            // An index into commands, so entries before this one must not be moved or removed
            // later. The closing also takes over the opening's kind, without the 0x80 bit.
            cmd.match = qint32(found);
            cmd.kind = commands[size_t(found)].kind & 0x7F;
        } else {
            i = skipSpace(tag, i + 4);
            qsizetype after = -1;
            if (startsWithAt(tag, i, QLatin1String("face")))
                cmd.kind |= FontFace, after = i + 4;
            else if (startsWithAt(tag, i, QLatin1String("size")))
                cmd.kind |= FontSize, after = i + 4;
            else if (startsWithAt(tag, i, QLatin1String("colour")))
                cmd.kind |= FontColour, after = i + 6;
            else
                return false;
            cmd.argument = ReadAttributeValue(tag, after);
            if (cmd.argument.isEmpty())
                return false;
        }
    } else {
        return false;
    }
    commands.push_back(cmd);
    return true;
}

bool ParseColourValue(const QString& value, quint32& colour)
{
    if (!value.startsWith(QLatin1Char('#')))
        return false;
    const qsizetype i = skipSpace(value, 1);
    if (i + 6 > value.size())
        return false;
    quint32 rgb[3];
    for (int k = 0; k < 3; ++k) {
        bool ok = false;
        const QString pair = value.mid(i + 2 * k, 2);
        // The digits are checked by hand because toUInt() ignores blanks around a number and would
        // accept a pair such as " F".
        for (const QChar c : pair) {
            const char16_t u = c.unicode();
            if (!((u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F')))
                return false;
        }
        rgb[k] = pair.toUInt(&ok, 16);
        if (!ok)
            return false;
    }
    // Red goes into the lowest byte: "#FF8000" gives 255 + 256 * 128 + 0 = 33023, which is
    // 0x0080FF.
    colour = rgb[0] + 256 * rgb[1] + 65536 * rgb[2];
    return true;
}

double ParseSizeValue(const QString& value, double basePoints)
{
    // The number atof would read, in the C locale.
    const QByteArray b = value.toLatin1();
    qsizetype i = 0;
    while (i < b.size() && isSpace(QChar(b[i])))
        ++i;
    const qsizetype start = i;
    if (i < b.size() && (b[i] == '+' || b[i] == '-'))
        ++i;
    qsizetype digits = 0;
    while (i < b.size() && b[i] >= '0' && b[i] <= '9')
        ++i, ++digits;
    if (i < b.size() && b[i] == '.') {
        ++i;
        while (i < b.size() && b[i] >= '0' && b[i] <= '9')
            ++i, ++digits;
    }
    if (digits > 0 && i < b.size() && (b[i] == 'e' || b[i] == 'E')) {
        qsizetype e = i + 1;
        if (e < b.size() && (b[e] == '+' || b[e] == '-'))
            ++e;
        // The exponent is taken only when a digit follows; "1e" is read as 1.
        if (e < b.size() && b[e] >= '0' && b[e] <= '9') {
            while (e < b.size() && b[e] >= '0' && b[e] <= '9')
                ++e;
            i = e;
        }
    }
    const double v = digits > 0 ? b.mid(start, i - start).toDouble() : 0.0;
    // With basePoints 12, "+50" gives 12 + 50 * 12 / 100 = 18 and "-25" gives 12 - 25 * 12 / 100 =
    // 9. The sign must be the value's very first character.
    if (value.startsWith(QLatin1Char('+')) || value.startsWith(QLatin1Char('-')))
        return v >= 0 ? basePoints + v * basePoints / 100 : basePoints - -v * basePoints / 100;
    return v;
}

void ReadMarkup(QString& text, int offset, FormatCommands& commands)
{
    commands.clear();
    const QString markup = text;
    QString plain;
    plain.reserve(markup.size());
    PositionCounter positions;
    auto append = [&](QChar c) {
        plain += c;
        positions.add(c);
    };
    const qsizetype n = markup.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = markup[i];
        if (c == QLatin1Char('<')) {
            const qsizetype end = markup.indexOf(QLatin1Char('>'), i + 1);
            if (end < 0) {
                append(c);
                ++i;
                continue;
            }
            const QString tag = markup.mid(i, end - i + 1);
            if (IsLineBreakTag(tag)) {
                append(QLatin1Char('\n'));
                i = end + 1;
            } else if (ParseTag(tag, positions.count() + offset, commands)) {
                i = end + 1;
            } else {
                // Only the '<' is copied and the scan resumes right behind it, so a real tag
                // further on is still found: in "a < b <b>x" the first '<' stays as text and "<b>"
                // becomes a command.
                append(c);
                ++i;
            }
        } else if (c == QLatin1Char('&')) {
            const qsizetype end = markup.indexOf(QLatin1Char(';'), i + 1);
            if (end >= 0 &&
                ParseTag(markup.mid(i, end - i + 1), positions.count() + offset, commands)) {
                // The entity becomes a plain space, appended after ParseTag() has taken the
                // position, so the command points at the space itself. "a&nbsp;b" with offset 0
                // gives "a b" and a command at position 1.
                append(QLatin1Char(' '));
                i = end + 1;
            } else {
                append(c);
                ++i;
            }
        } else {
            append(c);
            ++i;
        }
    }
    text = plain;
}

// Commands must come in ascending position order, because the walk only goes forward: one that
// lies behind the current point is written where the walk stands.
QString WriteMarkup(const QString& text, int offset, const FormatCommands& commands)
{
    QString out;
    out.reserve(text.size() + 8 * qsizetype(commands.size()));
    qsizetype at = 0;   // the current point in the text
    qint64 current = 0; // its position
    // This loop does the clamping: a target before the current point moves nothing, and one past
    // the end stops at the end of the text.
    auto moveTo = [&](qint64 target) {
        while (current < target && at < text.size()) {
            at = nextPosition(text, at);
            ++current;
        }
    };
    for (const tagFORMATCMD& cmd : commands) {
        const qsizetype from = at;
        // Widened to 64 bits so that the subtraction cannot overflow.
        moveTo(qint64(cmd.position) - offset);
        out += QStringView(text).mid(from, at - from);
        const quint8 kind = cmd.kind & 0x7F;
        const bool opening = cmd.kind & kOpening;
        switch (kind) {
        case FontFace:
        case FontSize:
        case FontColour:
            if (opening) {
                // Indexed by the kind, so the order must follow FontFace, FontSize, FontColour in
                // the enum; the name table below likewise follows the enum from BoldCmd on.
                static const char* const attribute[] = {"face", "size", "colour"};
                out += QLatin1String("<font ") + QLatin1String(attribute[kind]) +
                       QLatin1String("=\"") + cmd.argument + QLatin1String("\">");
            } else {
                out += QLatin1String("</font>");
            }
            break;
        case BoldCmd:
        case ItalicCmd:
        case UnderlineCmd:
        case SuperscriptCmd:
        case SubscriptCmd: {
            static const char* const name[] = {"b", "i", "u", "sup", "sub"};
            out += QLatin1String(opening ? "<" : "</") + QLatin1String(name[kind - BoldCmd]) +
                   QLatin1Char('>');
            break;
        }
        case NonBreakingSpace:
            if (opening) {
                out += QLatin1String("&nbsp;");
                // The space the entity stands for is not copied.
                moveTo(current + 1);
            }
            break;
        default:
            break;
        }
    }
    out += QStringView(text).mid(at);
    return out;
}

/*
 * Turns the bytes of an INI store into a map of values and back again. parse() decodes the text
 * and walks its lines: a section header sets the prefix for the settings after it, and each
 * setting is stored under its folded full path, such as "Admin/Users/Bob". serialise() goes the
 * other way, grouping the values by the first part of their path. The escape and unescape helpers
 * are pairs, so a change to what one writes must match what the other reads. Comments and blank
 * lines are not kept in the map, so a rewritten store loses them. Kind prefixes such as "dword:"
 * pass through as ordinary text.
 */
#include "platform/profile_ini.h"

#include <QCoreApplication>
#include <QStringDecoder>

#include <vector>

namespace platform {
namespace {

// ASCII digits only, so a digit of another script never reaches hexValue().
bool isHex(QChar c)
{
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
           (c >= QLatin1Char('a') && c <= QLatin1Char('f')) ||
           (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
}

// The caller must have checked isHex() first. Setting bit 0x20 folds case: 'F' (0x46) becomes 'f'
// (0x66), and 0x66 - 0x61 + 10 is 15.
uint hexValue(QChar c)
{
    const ushort u = c.unicode();
    return u <= '9' ? u - '0' : (u | 0x20) - 'a' + 10;
}

bool isOctal(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('7');
}

// "%XX" and "%UXXXX" name characters; a backslash inside a section's key separates groups.
QString unescapeKey(const QString& raw)
{
    QString out;
    out.reserve(raw.size());
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const QChar c = raw.at(i);
        // Under [Admin], the name "Users\Bob" becomes "Users/Bob" and so the full key
        // "Admin/Users/Bob".
        if (c == QLatin1Char('\\')) {
            out += QLatin1Char('/');
        } else if (c == QLatin1Char('%') && i + 5 < raw.size() &&
                   raw.at(i + 1) == QLatin1Char('U') && isHex(raw.at(i + 2)) &&
                   isHex(raw.at(i + 3)) && isHex(raw.at(i + 4)) && isHex(raw.at(i + 5))) {
            out += QChar(ushort(raw.mid(i + 2, 4).toUInt(nullptr, 16)));
            // Skips the 'U' and its four digits; the loop's own step passes the '%'. 'U' is no hex
            // digit, so the two escape forms cannot be confused.
            i += 5;
        } else if (c == QLatin1Char('%') && i + 2 < raw.size() && isHex(raw.at(i + 1)) &&
                   isHex(raw.at(i + 2))) {
            out += QChar(ushort(raw.mid(i + 1, 2).toUInt(nullptr, 16)));
            i += 2;
        } else {
            // Also takes a '%' without enough hex digits behind it, so "%4" stays "%4".
            out += c;
        }
    }
    return out;
}

// Within a section a "/" of the name is written as a backslash, as QSettings does.
QByteArray escapeKey(const QString& key, char slash = '/')
{
    static const char hex[] = "0123456789ABCDEF";
    QByteArray out;
    for (const QChar qc : key) {
        const ushort c = qc.unicode();
        // Everything outside this set is escaped, which keeps '=' (%3D), '[' (%5B), ';' and '#'
        // from being taken for syntax when the line is read back. A real backslash goes as %5C and
        // so does not come back as a separator.
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
            c == '_' || c == '-' || c == '.') {
            out += char(c);
        } else if (c == '/') {
            out += slash;
        } else if (c <= 0xFF) {
            // The two digits are the character's code, not its UTF-8 bytes: U+00E9 is written
            // "%E9".
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += "%U";
            // All four digits are written, leading zeros included, because unescapeKey() accepts
            // exactly four: U+20AC gives "%U20AC".
            for (int shift = 12; shift >= 0; shift -= 4)
                out += hex[(c >> shift) & 15];
        }
    }
    return out;
}

// A value's text: quotes group, backslash escapes, an unquoted ';' starts a comment.
QString unescapeValue(const QString& raw, bool* other, bool* commented)
{
    QString out;
    bool quoted = false;
    *commented = false;
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const QChar c = raw.at(i);
        if (c == QLatin1Char('"')) {
            // Quotes may open and close anywhere in the value and are dropped. One left open runs
            // to the end of the line, so a ';' after it is text.
            quoted = !quoted;
        } else if (c == QLatin1Char(';') && !quoted) {
            *commented = true;
            break;
        } else if (c == QLatin1Char('\\') && i + 1 < raw.size()) {
            // A backslash that ends the value has nothing to escape and is kept as a character by
            // the last branch.
            const QChar e = raw.at(++i);
            switch (e.unicode()) {
            case 'a':
                out += QChar(7);
                break;
            case 'b':
                out += QChar(8);
                break;
            case 'f':
                out += QChar(12);
                break;
            case 'n':
                out += QChar(10);
                break;
            case 'r':
                out += QChar(13);
                break;
            case 't':
                out += QChar(9);
                break;
            case 'v':
                out += QChar(11);
                break;
            case 'x': {
                uint code = 0;
                // Takes as many hex digits as follow and keeps the low 16 bits: "\x12345" gives
                // 0x2345. With no fixed length, the writer has to protect a hex digit that comes
                // after an escape.
                while (i + 1 < raw.size() && isHex(raw.at(i + 1)))
                    code = ((code << 4) | hexValue(raw.at(++i))) & 0xFFFF;
                out += QChar(ushort(code));
                break;
            }
            default:
                // Octal digits are likewise taken without a length limit: "\101" goes 1, 8, 65,
                // which is 'A'.
                if (isOctal(e)) {
                    uint code = uint(e.unicode() - '0');
                    while (i + 1 < raw.size() && isOctal(raw.at(i + 1)))
                        code = ((code << 3) | uint(raw.at(++i).unicode() - '0')) & 0xFFFF;
                    out += QChar(ushort(code));
                } else {
                    out += e;
                }
                break;
            }
        } else {
            out += c;
        }
    }
    *other = false;
    // "@@home" is the text "@home". "@Variant(" marks another type and keeps its text whole, so it
    // can be written back. A lone "@home" is plain text.
    if (out.startsWith(QLatin1Char('@'))) {
        if (out.startsWith(QLatin1String("@@"))) {
            out.remove(0, 1);
        } else {
            qsizetype n = 1;
            while (n < out.size() && out.at(n).isLetter())
                ++n;
            *other = n > 1 && n < out.size() && out.at(n) == QLatin1Char('(');
        }
    }
    return out;
}

// Quoted when the text holds what would end or split it unquoted, or has outer spaces.
// Control characters and UTF-16 halves go as \x escapes, so any text reads back as it was.
QByteArray escapeValue(const QString& text, bool other)
{
    static const char hex[] = "0123456789abcdef";
    QString body;
    bool hexEscaped = false; // the last character was a \x escape
    for (const QChar c : text) {
        const ushort u = c.unicode();
        // U+0001 followed by 'a' is written "\x1\x61"; as "\x1a" it would read back as the single
        // character 0x1A. A following 'g' needs no escape.
        const bool afterHex = hexEscaped && isHex(c);
        hexEscaped = false;
        switch (u) {
        case '"':
            body += QLatin1String("\\\"");
            continue;
        case '\\':
            body += QLatin1String("\\\\");
            continue;
        case '\n':
            body += QLatin1String("\\n");
            continue;
        case '\r':
            body += QLatin1String("\\r");
            continue;
        case '\t':
            body += QLatin1String("\\t");
            continue;
        default:
            break;
        }
        // A lone surrogate would not survive toUtf8(), and a raw NUL would make parse() refuse the
        // file.
        if (u < 0x20 || u == 0x7F || (u >= 0xD800 && u <= 0xDFFF) || afterHex) {
            body += QLatin1String("\\x");
            bool leading = true;
            for (int shift = 12; shift >= 0; shift -= 4) {
                const int digit = (u >> shift) & 15;
                // Leading zeros are dropped but the last digit is always written: 0x1F gives "1f"
                // and NUL gives "0".
                if (leading && digit == 0 && shift > 0)
                    continue;
                leading = false;
                body += QLatin1Char(hex[digit]);
            }
            hexEscaped = true;
            continue;
        }
        body += c;
    }
    // Doubles the '@' of plain text so that it cannot read back as another type; a value that is
    // of another type keeps its single '@'.
    if (!other && text.startsWith(QLatin1Char('@')))
        body.prepend(QLatin1Char('@'));
    // parse() trims the value and cuts it at an unquoted ';', while QSettings splits at an
    // unquoted ','. Quotes inside the body are already escaped, so the outer pair stays
    // unambiguous.
    const bool quote = body.contains(QLatin1Char(',')) || body.contains(QLatin1Char(';')) ||
                       body.contains(QLatin1Char('=')) || body.contains(QLatin1Char('#')) ||
                       (!body.isEmpty() && (body.front().isSpace() || body.back().isSpace()));
    if (quote)
        body = QLatin1Char('"') + body + QLatin1Char('"');
    return body.toUtf8();
}

// Sections and values up to this size; a store is a few kilobytes.
constexpr qsizetype kMaxLine = 1 << 20;

} // namespace

// The map should start empty, since a key already in it counts as a duplicate. On false it holds
// the values accepted so far; error may be null.
bool ProfileIni::parse(const QByteArray& bytes, Values* values, QString* error)
{
    // The first fault makes the file unreadable; what comes before it is still read, for
    // whoever repairs the file to see.
    QString fault;
    QByteArray utf8 = bytes;
    const qsizetype nul = utf8.indexOf('\0');
    if (nul >= 0) {
        // The position counts from one. A line cut short by the NUL is still parsed from what is
        // left of it.
        fault =
            QCoreApplication::translate("platform::ProfileIni", "it holds a NUL byte at byte %1")
                .arg(nul + 1);
        utf8.truncate(nul);
    }
    if (utf8.startsWith("\xEF\xBB\xBF"))
        utf8.remove(0, 3);
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder(utf8);
    // A NUL found earlier keeps its message. Bad bytes decode to replacement characters, so the
    // lines are still read.
    if (decoder.hasError() && fault.isEmpty())
        fault = QCoreApplication::translate("platform::ProfileIni", "it is not UTF-8 text");

    // Lines are read up to the first fault among them.
    const QString before = fault;
    // The loop runs only while fault is empty, so a fault of the whole file is set aside here;
    // afterwards it takes precedence over one found in a line.
    fault.clear();
    QString section;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (qsizetype n = 0; n < lines.size() && fault.isEmpty(); ++n) {
        // Trimming also removes the '\r' of files with CRLF line ends.
        const QString line = lines.at(n).trimmed();
        const int lineNumber = int(n + 1);
        if (line.size() > kMaxLine) {
            fault = QCoreApplication::translate("platform::ProfileIni", "line %1 is too long")
                        .arg(lineNumber);
            break;
        }
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) ||
            line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            // The last character is dropped before it is known to be ']'; the check below refuses
            // the line if it was not.
            const QString raw = line.mid(1, line.size() - 2).trimmed();
            // [General] in any case is the root, whose keys have no prefix. A section really named
            // "General" is stored as [%General], and serialise() writes the same two forms.
            if (raw.compare(QLatin1String("general"), Qt::CaseInsensitive) == 0)
                section.clear();
            else if (raw == QLatin1String("%General"))
                section = QStringLiteral("General");
            else
                section = unescapeKey(raw);
            if (!line.endsWith(QLatin1Char(']')) || line.size() < 3 ||
                section.startsWith(QLatin1Char('/')) || section.endsWith(QLatin1Char('/')) ||
                section.contains(QLatin1String("//")))
                fault = QCoreApplication::translate("platform::ProfileIni",
                                                    "line %1 is not a section name")
                            .arg(lineNumber);
            // A refused header ends the loop as well, through the loop's condition.
            continue;
        }
        // Only the first '=' separates: "a=b=c" is the name "a" with the value "b=c".
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals <= 0) {
            fault = QCoreApplication::translate("platform::ProfileIni",
                                                "line %1 is neither a section nor a setting")
                        .arg(lineNumber);
            break;
        }
        const QString name = unescapeKey(line.left(equals).trimmed());
        // No part of a path may be empty, as sections and names are found by splitting at "/".
        if (name.isEmpty() || name.startsWith(QLatin1Char('/')) ||
            name.endsWith(QLatin1Char('/')) || name.contains(QLatin1String("//"))) {
            fault =
                QCoreApplication::translate("platform::ProfileIni", "line %1 has no usable name")
                    .arg(lineNumber);
            break;
        }
        Value value;
        value.key = section.isEmpty() ? name : section + QLatin1Char('/') + name;
        value.text = unescapeValue(line.mid(equals + 1).trimmed(), &value.other, &value.commented);
        const QString folded = fold(value.key);
        // Keys are compared folded and with their section, so a section may appear twice as long
        // as no key repeats. The first value stays in the map.
        if (values->count(folded)) {
            fault = QCoreApplication::translate("platform::ProfileIni",
                                                "line %1 gives \"%2\" a second time")
                        .arg(QString::number(lineNumber), value.key);
            break;
        }
        values->emplace(folded, std::move(value));
    }
    if (!before.isEmpty())
        fault = before;
    if (!fault.isEmpty() && error)
        *error = fault;
    return fault.isEmpty();
}

QByteArray ProfileIni::serialise(const Values& values)
{
    struct Section
    {
        QString name;
        // Points into the caller's map, which must stay unchanged until the output is built.
        std::vector<const Value*> values;
    };
    std::map<QString, Section> sections; // by folded name; the root ("General") first
    for (const auto& entry : values) {
        const Value& value = entry.second;
        // Only the first "/" makes a section: "Admin/Users/Bob" goes under [Admin] as "Users\Bob".
        const qsizetype slash = value.key.indexOf(QLatin1Char('/'));
        const QString name = slash < 0 ? QString() : value.key.left(slash);
        // Sections whose names fold alike share one header, spelled as in the first key met.
        Section& section = sections[fold(name)];
        if (section.values.empty())
            section.name = name;
        section.values.push_back(&value);
    }
    QByteArray out;
    for (const auto& entry : sections) {
        const Section& section = entry.second;
        if (!out.isEmpty())
            out += '\n';
        if (section.name.isEmpty())
            out += "[General]\n";
        else if (section.name.compare(QLatin1String("general"), Qt::CaseInsensitive) == 0)
            out += "[%General]\n";
        else
            out += '[' + escapeKey(section.name) + "]\n";
        for (const Value* value : section.values) {
            // A root key has no slash, so slash is -1 and mid(0) takes the whole key.
            const qsizetype slash = value->key.indexOf(QLatin1Char('/'));
            out += escapeKey(value->key.mid(slash + 1), '\\') + '=' +
                   escapeValue(value->text, value->other) + '\n';
        }
    }
    return out;
}

} // namespace platform

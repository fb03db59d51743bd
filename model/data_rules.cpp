// The data rules of an element: the character filter, case coercion, length
// constraint with truncation and padding, prefix and suffix, and the check of
// print data before each label. Lengths count characters: one byte each in
// the single-byte code page of the label files.
#include "model/element.h"

#include "model/database_service.h"
#include "model/helpers.h"
#include "platform/codepage.h"
#include "platform/message_ids.h"
#include "platform/messages.h"

#include <string>

namespace {

using Text = std::u32string;

Text toText(const QString& s)
{
    return s.toStdU32String();
}
QString fromText(const Text& t)
{
    return QString::fromStdU32String(t);
}

bool isLineBreak(char32_t c)
{
    return c == U'\n' || c == U'\v' || c == U'\f' || c == U'\r';
}
bool isDigit(char32_t c)
{
    return c >= U'0' && c <= U'9';
}
bool isLetter(char32_t c)
{
    return QChar::isLetter(c);
}

// Filter 5, "Number": per line, digits, one sign before anything else and one
// decimal separator (the user's).
Text filterNumber(const Text& in)
{
    const QString sep = GetLocaleString(LocaleValue::DecimalSeparator);
    const char32_t decimal = sep.isEmpty() ? U'.' : char32_t(sep.at(0).unicode());
    Text out;
    bool lineStart = true;
    bool separatorSeen = false;
    for (char32_t c : in) {
        if (isLineBreak(c)) {
            out += c;
            lineStart = true;
            separatorSeen = false;
        } else if (isDigit(c)) {
            out += c;
            lineStart = false;
        } else if ((c == U'-' || c == U'+') && lineStart) {
            out += c;
            lineStart = false;
        } else if (c == decimal && !separatorSeen) {
            out += c;
            separatorSeen = true;
            lineStart = false;
        }
    }
    return out;
}

Text applyFilter(int filter, const Text& in, const QString& allowed)
{
    if (filter == FilterNone)
        return in;
    if (filter == FilterNumber)
        return filterNumber(in);
    const Text allowedChars = toText(allowed);
    Text out;
    for (char32_t c : in) {
        bool keep = isLineBreak(c);
        if (!keep) {
            switch (filter) {
            case FilterAlpha:
                keep = isLetter(c) || c == U' ';
                break;
            case FilterNumeric:
                keep = isDigit(c);
                break;
            case FilterAlphanumeric:
                keep = isLetter(c) || isDigit(c) || c == U' ';
                break;
            case FilterCustom:
                keep = allowedChars.find(c) != Text::npos;
                break;
            default:
                break;
            }
        }
        if (keep)
            out += c;
    }
    return out;
}

bool isWordBreak(char32_t c)
{
    return c == U'\t' || c == U'\n' || c == U'\f' || c == U'\r' || c == U' ' || c == U',' ||
           c == U'.' || c == 0xA0;
}

// Words written all in capitals stay; every other word gets a capital first
// letter and the rest in lower case.
Text titleCase(const Text& in)
{
    Text out = in;
    size_t i = 0;
    while (i < out.size()) {
        if (isWordBreak(out[i])) {
            ++i;
            continue;
        }
        size_t end = i;
        bool allCapitals = true;
        while (end < out.size() && !isWordBreak(out[end])) {
            if (!QChar::isUpper(out[end]))
                allCapitals = false;
            ++end;
        }
        if (!allCapitals) {
            out[i] = QChar::toUpper(out[i]);
            for (size_t k = i + 1; k < end; ++k)
                out[k] = QChar::toLower(out[k]);
        }
        i = end;
    }
    return out;
}

// Upper or lower case letter by letter, as the code page converts: a letter
// with no single capital (such as the sharp s) stays as it is, so the length
// never changes.
Text upperCase(Text text)
{
    for (char32_t& c : text)
        c = QChar::toUpper(c);
    return text;
}
Text lowerCase(Text text)
{
    for (char32_t& c : text)
        c = QChar::toLower(c);
    return text;
}

// All lower case, then a capital for the first letter of the text and the
// first letter after every full stop and line feed.
Text sentenceCase(const Text& data)
{
    Text out = lowerCase(data);
    bool capitalNext = true;
    for (char32_t& c : out) {
        if (capitalNext && isLetter(c)) {
            c = QChar::toUpper(c);
            capitalNext = false;
        }
        if (c == U'.' || c == U'\n')
            capitalNext = true;
    }
    return out;
}

int lengthOf(const QString& s)
{
    return int(toText(s).size());
}

} // namespace

void CElement::ApplyCaseCoercion(QString& data) const
{
    switch (Coercion) {
    case CaseUpper:
        data = fromText(upperCase(toText(data)));
        break;
    case CaseLower:
        data = fromText(lowerCase(toText(data)));
        break;
    case CaseTitle:
        data = fromText(titleCase(toText(data)));
        break;
    case CaseSentence:
        data = fromText(sentenceCase(toText(data)));
        break;
    default:
        break;
    }
}

void CElement::ApplyDataRules(QString& data) const
{
    if (DataSource == SourceFixed)
        return;
    Text text = applyFilter(Filter, toText(data), FilterList);
    if (Coercion != CaseNone) {
        QString cased = fromText(text);
        ApplyCaseCoercion(cased);
        text = toText(cased);
    }
    // A negative limit is no limit.
    const size_t limit = LengthLimit >= 0 ? size_t(LengthLimit) : 0;
    if (LengthLimit >= 0 && (LengthRule == LengthFixed || LengthRule == LengthMaximum) &&
        Truncation != TruncateNone && text.size() > limit) {
        text =
            Truncation == TruncateLeft ? text.substr(text.size() - limit) : text.substr(0, limit);
    }
    if (LengthLimit >= 0 && (LengthRule == LengthFixed || LengthRule == LengthMinimum) &&
        Padding != PadNone && PadChar != 0 && text.size() < limit) {
        const QString padText = platform::CodePage::decode(QByteArray(1, PadChar));
        const char32_t pad = padText.isEmpty() ? U' ' : char32_t(padText.at(0).unicode());
        const Text fill(limit - text.size(), pad);
        text = Padding == PadLeft ? fill + text : text + fill;
    }
    data = fromText(text);
    if (!data.isEmpty())
        data = Prefix + data + Suffix;
}

bool CElement::ValidateData()
{
    if (DataSource == SourceFixed)
        return true;
    const QString raw = GetRawData();
    const int length = lengthOf(raw);
    QString message;
    if (raw.isEmpty() && MustEnterData) {
        message = platform::FormatString(platform::StringTable::text(msg::kMustEnter), {Name});
    } else if (LengthLimit >= 0 && (LengthRule == LengthFixed || LengthRule == LengthMaximum) &&
               length > LengthLimit) {
        message = platform::FormatString(platform::StringTable::text(msg::kDataTooLong),
                                         {Name, QString::number(LengthLimit)});
    } else if (LengthLimit >= 0 && (LengthRule == LengthFixed || LengthRule == LengthMinimum) &&
               length < LengthLimit) {
        message = platform::FormatString(platform::StringTable::text(msg::kDataTooShort),
                                         {Name, QString::number(LengthLimit)});
    } else {
        return true;
    }
    platform::ShowMessageText(message, platform::MB_OK, 0);
    return false;
}

QString CElement::GetInitialData(bool ignoreStore) const
{
    const DatabaseService& db = services::database();
    if (DataSource == SourceKeyboard) {
        if (db.LinkType() == 1 && !ignoreStore && db.GetRecordCount() > 0)
            return db.GetFieldValue(Name);
        return UseSampleData ? GetSampleData() : QString();
    }
    if (DataSource == SourceDatabase)
        return db.GetFieldValue(SourceName);
    return {};
}

// The data without prefix and suffix, cut by their lengths; data shorter
// than both together leaves nothing.
QString CElement::GetRawData() const
{
    const Text data = toText(GetData());
    const size_t p = toText(Prefix).size();
    const size_t s = toText(Suffix).size();
    if (data.size() <= p + s)
        return {};
    return fromText(data.substr(p, data.size() - p - s));
}

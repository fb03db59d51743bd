/*
 * Checks GS1 data against the rules of each identifier and converts it between written forms.
 * SplitToBracketed cuts a separated byte string into pieces and walks each one identifier by
 * identifier, while JoinParts builds symbol data from parts that are already apart. Both hand the
 * values to dataRefusal, which tests length, then characters, then the check digit, and returns a
 * translated reason or an empty string for success. Results gather in a local and are copied out
 * only once everything has passed, so a failed call leaves the output empty.
 */
#include "barcode/matrix/gs1_split.h"

#include "platform/codepage.h"

#include <QCoreApplication>

#include <algorithm>

namespace gs1 {
namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

int twoDigits(char a, char b)
{
    return (a - '0') * 10 + (b - '0');
}

QString gs1Tr(const char* text)
{
    return QCoreApplication::translate("CBarcode", text);
}

// The 82 characters GS1 allows in alphanumeric data.
bool inGs1Set(char c)
{
    if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))
        return true;
    static const QByteArray kOthers("!\"%&'()*+,-./:;<=>?_");
    // dataRefusal passes 0 for a character beyond ASCII, so 0 must be refused here.
    return c != 0 && kOthers.contains(c);
}

// A character as a reason quotes it: itself when it prints, else its code.
QString shownCharacter(char32_t c)
{
    if (QChar::isPrint(c))
        return QString::fromUcs4(&c, 1);
    // At least four hexadecimal digits: a line feed is shown as U+000A.
    return QStringLiteral("U+%1").arg(uint(c), 4, 16, QLatin1Char('0')).toUpper();
}

// Why data does not fit its identifier's format or check digit; empty when
// it does.
QString dataRefusal(const QByteArray& ai, const QString& data)
{
    const DataFormat f = FormatOf(ai);
    const QString name = QStringLiteral("(%1)").arg(QString::fromLatin1(ai));
    const QString count = QString::number(data.size());
    // Equal limits get the exact-count wording: a value of 13 digits under (01), where both limits
    // are 14, is told that the AI takes 14 digits and its value has 13.
    if (data.size() > f.maxLength || data.size() < f.minLength) {
        if (f.minLength == f.maxLength)
            return (f.numeric ? gs1Tr("AI %1 takes %2 digits, its value has %3")
                              : gs1Tr("AI %1 takes %2 characters, its value has %3"))
                .arg(name, QString::number(f.maxLength), count);
        if (data.size() > f.maxLength)
            return gs1Tr("AI %1 takes at most %2 characters, its value has %3")
                .arg(name, QString::number(f.maxLength), count);
        return gs1Tr("AI %1 takes at least %2 characters, its value has %3")
            .arg(name, QString::number(f.minLength), count);
    }
    for (qsizetype i = 0; i < data.size(); ++i) {
        const char16_t u = data[i].unicode();
        const char c = u < 0x80 ? char(u) : '\0';
        if (f.numeric ? isDigit(c) : inGs1Set(c))
            continue;
        return (f.numeric ? gs1Tr("the character \"%1\" at position %2 of AI %3 is no digit")
                          : gs1Tr("the character \"%1\" at position %2 of AI %3 is not in the "
                                  "GS1 set"))
            .arg(shownCharacter(u), QString::number(i + 1), name);
    }
    // The loop above has let only ASCII through, so the conversion to Latin-1 loses nothing.
    if (!CheckDigitHolds(ai, data.toLatin1()))
        return gs1Tr("the check digit of AI %1 is wrong").arg(name);
    return {};
}

// One piece between separators, appended as bracketed element strings.
bool splitPiece(const QByteArray& piece, QByteArray& out, QString& why)
{
    qsizetype i = 0;
    const qsizetype n = piece.size();
    while (i < n) {
        // With fewer than two characters left the length is 0, which fails the test below instead
        // of reading past the piece.
        const int length = n - i < 2 ? 0 : AILength(piece[i], piece[i + 1]);
        const QByteArray ai = piece.mid(i, length);
        if (length == 0 || n - i < length || !std::all_of(ai.begin(), ai.end(), isDigit)) {
            why =
                gs1Tr("\"%1\" does not begin with an AI").arg(QString::fromLatin1(piece.mid(i, 4)));
            return false;
        }
        i += length;
        const int fixed = PredefinedDataLength(ai);
        // A predefined length is cut to what the piece still holds, and dataRefusal then reports
        // the value as too short.
        const qsizetype take = fixed >= 0 ? std::min<qsizetype>(fixed, n - i) : n - i;
        const QByteArray data = piece.mid(i, take);
        why = dataRefusal(ai, platform::CodePage::decode(data));
        if (!why.isEmpty())
            return false;
        out += '[' + ai + ']' + data;
        i += take;
    }
    return true;
}

// The formats of the identifiers that the predefined lengths leave out, by
// the leading digits of the identifier.
struct FormatRow
{
    // FormatOf returns the first row whose prefix begins the identifier, so "703" serves 7030 to
    // 7039. A row with a longer prefix must stand before a shorter one that also matches it.
    const char* prefix;
    DataFormat format;
};

// clang-format off
constexpr FormatRow kFormats[] = {
    {"10", {1, 20, false}},   {"21", {1, 20, false}},   {"22", {1, 29, false}},
    {"235", {1, 28, false}},  {"240", {1, 30, false}},  {"241", {1, 30, false}},
    {"242", {1, 6, true}},    {"243", {1, 20, false}},  {"250", {1, 30, false}},
    {"251", {1, 30, false}},  {"253", {13, 30, false}}, {"254", {1, 20, false}},
    {"255", {13, 25, true}},  {"30", {1, 8, true}},     {"37", {1, 8, true}},
    {"390", {1, 15, true}},   {"391", {4, 18, true}},   {"392", {1, 15, true}},
    {"393", {4, 18, true}},   {"394", {4, 4, true}},    {"395", {6, 6, true}},
    {"400", {1, 30, false}},  {"401", {1, 30, false}},  {"402", {17, 17, true}},
    {"403", {1, 30, false}},  {"420", {1, 20, false}},  {"421", {4, 12, false}},
    {"422", {3, 3, true}},    {"423", {3, 15, true}},   {"424", {3, 3, true}},
    {"425", {3, 15, true}},   {"426", {3, 3, true}},    {"427", {1, 3, false}},
    {"7001", {13, 13, true}}, {"7002", {1, 30, false}}, {"7003", {10, 10, true}},
    {"7004", {1, 4, true}},   {"7005", {1, 12, false}}, {"7006", {6, 6, true}},
    {"7007", {6, 12, true}},  {"7008", {1, 3, false}},  {"7009", {1, 10, false}},
    {"7010", {1, 2, false}},  {"7020", {1, 20, false}}, {"7021", {1, 20, false}},
    {"7022", {1, 20, false}}, {"7023", {1, 30, false}}, {"703", {4, 30, false}},
    {"710", {1, 20, false}},  {"711", {1, 20, false}},  {"712", {1, 20, false}},
    {"713", {1, 20, false}},  {"714", {1, 20, false}},  {"715", {1, 20, false}},
    {"716", {1, 20, false}},  {"723", {3, 30, false}},  {"7240", {1, 20, false}},
    {"8001", {14, 14, true}}, {"8002", {1, 20, false}}, {"8003", {14, 30, false}},
    {"8004", {1, 30, false}}, {"8005", {6, 6, true}},   {"8006", {18, 18, true}},
    {"8007", {1, 34, false}}, {"8008", {8, 12, true}},  {"8009", {1, 50, false}},
    {"8010", {1, 30, false}}, {"8011", {1, 12, true}},  {"8012", {1, 20, false}},
    {"8013", {1, 25, false}}, {"8017", {18, 18, true}}, {"8018", {18, 18, true}},
    {"8019", {1, 10, true}},  {"8020", {1, 25, false}}, {"8026", {18, 18, true}},
    {"8100", {6, 6, true}},   {"8101", {10, 10, true}}, {"8102", {2, 2, true}},
    {"8110", {1, 70, false}}, {"8111", {4, 4, true}},   {"8112", {1, 70, false}},
    {"8200", {1, 70, false}}, {"90", {1, 30, false}},
};
// clang-format on

// Digits of the identifier's data that end in its check digit; 0 for an
// identifier without one.
int checkedDigits(const QByteArray& ai)
{
    // The count can be less than the whole value: of the 13 to 30 characters of (253), the first
    // 13 end in the check digit and the rest play no part in it. Identifiers are compared whole
    // here, not by prefix as in kFormats.
    static const struct
    {
        const char* ai;
        int digits;
    } kChecked[] = {
        {"00", 18},   {"01", 14},   {"02", 14},   {"253", 13},  {"255", 13},
        {"402", 17},  {"410", 13},  {"411", 13},  {"412", 13},  {"413", 13},
        {"414", 13},  {"415", 13},  {"416", 13},  {"417", 13},  {"8003", 14},
        {"8006", 14}, {"8017", 18}, {"8018", 18}, {"8026", 14},
    };
    for (const auto& c : kChecked)
        if (ai == c.ai)
            return c.digits;
    return 0;
}

} // namespace

// Adds up the digits before the check digit with alternating weights; the check digit must bring
// the sum to a multiple of ten. For (01) with 12345678901231, n is 14, the digits of weight 3
// contribute 87 and the others 22, and the sum 109 needs 1, which is the last digit.
bool CheckDigitHolds(const QByteArray& ai, const QByteArray& data)
{
    const int n = checkedDigits(ai);
    if (n == 0)
        return true;
    if (data.size() < n)
        return false;
    int sum = 0;
    for (int i = 0; i < n; ++i) {
        if (!isDigit(data[i]))
            return false;
        // Weight 3 on the digit next to the check digit, then 1, 3, ...
        if (i < n - 1)
            sum += (data[i] - '0') * ((n - 1 - i) % 2 ? 3 : 1);
    }
    // The outer remainder turns 10 into 0 when the sum is already a multiple of ten.
    return (10 - sum % 10) % 10 == data[n - 1] - '0';
}

int AILength(char a, char b)
{
    if (!isDigit(a) || !isDigit(b))
        return 0;
    const int p = twoDigits(a, b);
    // The length of an identifier follows from its first two digits.
    if (p <= 22 || p == 30 || p == 37 || p >= 90)
        return 2;
    if ((p >= 23 && p <= 29) || (p >= 40 && p <= 42) || p == 71)
        return 3;
    // This also covers pairs that no table here lists, such as 38, so a length other than 0 does
    // not prove that the identifier exists.
    return 4;
}

DataFormat FormatOf(const QByteArray& ai)
{
    // Predefined lengths are settled before the table is searched, which is why kFormats has no
    // rows for them; (11) comes back as exactly 6 digits.
    if (const int fixed = PredefinedDataLength(ai); fixed >= 0)
        return {fixed, fixed, true};
    for (const FormatRow& row : kFormats)
        if (ai.startsWith(row.prefix))
            return row.format;
    return {1, 90, false};
}

int PredefinedDataLength(const QByteArray& ai)
{
    if (ai.size() < 2 || !isDigit(ai[0]) || !isDigit(ai[1]))
        return -1;
    const int p = twoDigits(ai[0], ai[1]);
    // The identifier must be complete and nothing more: "011" is not taken for (01) and gives -1.
    if (ai.size() != AILength(ai[0], ai[1]))
        return -1;
    switch (p) {
    case 0:
        return 18;
    case 1:
    case 2:
    case 3:
        return 14;
    case 4:
        return 16;
    case 20:
        return 2;
    case 41:
        return 13;
    default:
        break;
    }
    if (p >= 11 && p <= 19)
        return 6;
    if (p >= 31 && p <= 36)
        return 6;
    return -1;
}

bool SplitToBracketed(const QByteArray& text, const QByteArray& separator, QByteArray& bracketed,
                      QString* why)
{
    bracketed.clear();
    QString reason;
    // An empty separator would match at every position and the loop below would never advance.
    if (separator.isEmpty())
        return false;
    QByteArray out;
    qsizetype from = 0;
    // The bound includes the end of the text, so the piece after a trailing separator is visited
    // too. Leading, trailing and doubled separators only produce empty pieces, which add nothing;
    // a text of separators alone ends with no output and is refused below.
    while (from <= text.size()) {
        qsizetype at = text.indexOf(separator, from);
        if (at < 0)
            at = text.size();
        if (!splitPiece(text.mid(from, at - from), out, reason)) {
            if (why)
                *why = reason;
            return false;
        }
        from = at + separator.size();
    }
    if (out.isEmpty()) {
        if (why)
            *why = gs1Tr("there is no AI");
        return false;
    }
    bracketed = out;
    return true;
}

// Stops at the first part that fails and keeps its reason. The parts (10) AB with a separator
// after it and (01) 12345678901231 join to "10AB%10112345678901231", where "%1" stands for the
// separator.
bool JoinParts(const QList<GS1Part>& parts, QString& joined, QString* why)
{
    joined.clear();
    QString out, reason;
    for (qsizetype i = 0; i < parts.size() && reason.isEmpty(); ++i) {
        const GS1Part& part = parts[i];
        const QByteArray ai = part.ai.toLatin1();
        // The size is tested first because ai[0] and ai[1] are read next. "310" is refused, since
        // identifiers beginning with 31 have four digits.
        if (ai.size() < 2 || AILength(ai[0], ai[1]) != ai.size() ||
            !std::all_of(ai.begin(), ai.end(), isDigit) || QString::fromLatin1(ai) != part.ai) {
            reason = gs1Tr("\"%1\" is not an AI").arg(part.ai);
            break;
        }
        reason = dataRefusal(ai, part.data);
        if (!reason.isEmpty())
            break;
        // Without a separator, a reader takes the next AI for more data of this one.
        if (i + 1 < parts.size() && !part.separatorAfter && PredefinedDataLength(ai) < 0) {
            reason = gs1Tr("AI (%1) takes a variable length and needs a separator before AI (%2)")
                         .arg(part.ai, parts[i + 1].ai);
            break;
        }
        // The separator is written in front of the following part, so one requested after the last
        // part adds nothing.
        if (i > 0 && parts[i - 1].separatorAfter)
            out += QStringLiteral("%1");
        // The doubling keeps data such as "5%1" from being read as an FNC1. It works on a copy
        // because replace changes its string in place.
        out += part.ai + QString(part.data).replace(QLatin1Char('%'), QStringLiteral("%%"));
    }
    if (reason.isEmpty() && parts.isEmpty())
        reason = gs1Tr("there is no AI");
    if (!reason.isEmpty()) {
        if (why)
            *why = reason;
        return false;
    }
    joined = out;
    return true;
}

} // namespace gs1

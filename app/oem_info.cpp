/*
 * Turns the bytes of the branding file into member values. Read loads the bytes and passes them to
 * Parse, which decodes them, splits them into lines and matches the line starts against fixed
 * keys. A key that does not occur leaves its member alone, so the caller can fill in defaults
 * beforehand. Web addresses and the numeric flag go through the two static helpers before they are
 * stored.
 */
#include "app/oem_info.h"

#include "platform/codepage.h"

#include <QFile>
#include <QStringConverter>
#include <QStringList>
#include <QUrl>

#include <climits>

namespace {

QString decode(const QByteArray& bytes)
{
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString text = utf8(bytes);
    // One malformed UTF-8 sequence sends the whole file through the legacy code page, never just
    // the bad part.
    if (utf8.hasError())
        text = platform::CodePage::decode(bytes);
    // A byte order mark left in front would keep the first line from matching its key.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return text;
}

// The lines of the file with their ends removed; a final line end does not
// start another line.
QStringList splitLines(const QString& text)
{
    // Empty lines are kept, since the About text needs them: "a\r\n\r\nb\n" gives "a", "" and "b".
    QStringList lines;
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = text.indexOf(QLatin1Char('\n'), start);
        const bool hasEnd = end >= 0;
        if (!hasEnd)
            end = text.size();
        QString line = text.mid(start, end - start);
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        lines << line;
        start = hasEnd ? end + 1 : end;
    }
    return lines;
}

} // namespace

bool COemInfo::Read(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // The file is small; anything beyond a megabyte is not a branding file.
    const QByteArray bytes = file.read(1 << 20);
    // A read that fails midway can still return bytes; checking before Parse keeps the members
    // untouched.
    if (file.error() != QFileDevice::NoError)
        return false;
    Parse(bytes);
    return true;
}

void COemInfo::Parse(const QByteArray& bytes)
{
    static const QString webMenuText = QStringLiteral("[WebMenuText]=");
    static const QString webUrl = QStringLiteral("[WebURL]=");
    static const QString defaultPaper = QStringLiteral("[DefaultPaper]=");
    static const QString showExplorer = QStringLiteral("[ShowExplorer]=");
    static const QString helpAboutText = QStringLiteral("[HelpAboutText]=");

    const QStringList lines = splitLines(decode(bytes));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString& line = lines.at(i);
        // When a key is repeated, the later line wins.
        if (line.startsWith(webMenuText))
            m_strWebMenuText = line.mid(webMenuText.size());
        if (line.startsWith(webUrl)) {
            const QString url = line.mid(webUrl.size());
            // A refused address also clears one set earlier, by the caller or by a previous line.
            m_strWebURL = IsAcceptedWebUrl(url) ? url : QString();
        }
        if (line.startsWith(defaultPaper))
            m_strDefaultPaper = line.mid(defaultPaper.size());
        if (line.startsWith(showExplorer))
            m_bShowExplorer = LeadingInteger(line.mid(showExplorer.size()));
        if (line.startsWith(helpAboutText)) {
            // The rest of the file is the text: no line after this is a key.
            QStringList pieces{line.mid(helpAboutText.size())};
            pieces += lines.mid(i + 1);
            m_strAboutText = pieces.join(QStringLiteral("\r\n"));
            break;
        }
    }
}

int COemInfo::LeadingInteger(const QString& text)
{
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-'))) {
        negative = text.at(i) == QLatin1Char('-');
        ++i;
    }
    long long value = 0;
    for (; i < text.size() && text.at(i) >= QLatin1Char('0') && text.at(i) <= QLatin1Char('9');
         ++i) {
        value = value * 10 + (text.at(i).unicode() - '0');
        // Capping at INT_MAX + 1 keeps the next multiplication in range however many digits
        // follow, yet still lets "-2147483648" reach INT_MIN; a positive value is cut to INT_MAX
        // below.
        if (value > static_cast<long long>(INT_MAX) + 1)
            value = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative)
        value = -value;
    if (value > INT_MAX)
        value = INT_MAX;
    return int(value);
}

bool COemInfo::IsAcceptedWebUrl(const QString& url)
{
    const QUrl parsed(url, QUrl::StrictMode);
    // A bare host name without a scheme parses as a path, so its host is empty and it is refused.
    if (!parsed.isValid() || parsed.host().isEmpty())
        return false;
    const QString scheme = parsed.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

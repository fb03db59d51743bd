/*
 * Collects a label's text description as bytes in memory and writes them out in one go. The tag
 * helpers build a line and pass it to operator<<, the one place where text is encoded and line
 * ends become CR LF; save hands over the collected bytes unchanged.
 */
#include "template_writer.h"

#include "platform/atomic_file.h"
#include "platform/codepage.h"

TemplateWriter& TemplateWriter::operator<<(const QString& text)
{
    QByteArray encoded = platform::CodePage::encode(text);
    // Callers pass a bare "\n": a "\r\n" already in the text would come out as CR CR LF.
    encoded.replace("\n", "\r\n");
    m_bytes += encoded;
    return *this;
}

// Only the value is escaped; indent and tag go out as given.
void TemplateWriter::text(const char* indent, const char* tag, const QString& value)
{
    *this << QString::fromLatin1(indent) + QLatin1Char('<') + QString::fromLatin1(tag) +
                 QStringLiteral("=\"") + EscapeXmlText(value) + QStringLiteral("\"/>\n");
}

void TemplateWriter::number(const char* indent, const char* tag, qint64 value)
{
    *this << QString::fromLatin1(indent) + QLatin1Char('<') + QString::fromLatin1(tag) +
                 QStringLiteral("=\"") + QString::number(value) + QStringLiteral("\"/>\n");
}

void TemplateWriter::decimal(const char* indent, const char* tag, double value, int decimals)
{
    // QString::number is locale-independent: always a decimal point.
    *this << QString::fromLatin1(indent) + QLatin1Char('<') + QString::fromLatin1(tag) +
                 QStringLiteral("=\"") + QString::number(value, 'f', decimals) +
                 QStringLiteral("\"/>\n");
}

bool TemplateWriter::save(const QString& path) const
{
    return platform::WriteFileAtomically(path, m_bytes);
}

QString EscapeXmlText(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            // Leaves i on the last character of the run, and the loop's own ++i steps past it, so
            // "a\r\n\r\nb" gets a single break.
            while (i + 1 < text.size() &&
                   (text.at(i + 1) == QLatin1Char('\r') || text.at(i + 1) == QLatin1Char('\n')))
                ++i;
            out += QLatin1String("<br>");
            continue;
        }
        switch (c.unicode()) {
        case '"':
            out += QLatin1String("&quot;");
            break;
        case '&':
            out += QLatin1String("&amp;");
            break;
        case '<':
            out += QLatin1String("&lt;");
            break;
        case '>':
            out += QLatin1String("&gt;");
            break;
        default:
            out += c;
            break;
        }
    }
    return out;
}

QString FormatColour(quint32 colour)
{
    // Red sits in the lowest byte and is taken first: 0x00FF8000 gives 00, 80 and FF, hence
    // "#0080FF". Width 2 with a "0" fill keeps leading zeros.
    return QStringLiteral("#%1%2%3")
        .arg(colour & 0xFF, 2, 16, QLatin1Char('0'))
        .arg((colour >> 8) & 0xFF, 2, 16, QLatin1Char('0'))
        .arg((colour >> 16) & 0xFF, 2, 16, QLatin1Char('0'))
        .toUpper();
}

/*
 * Converts ids between braced text and 16 bytes: FromString narrows UTF-16 to ASCII and leaves the
 * syntax to Parse, and ToString writes the form Parse accepts.
 */
#include "platform/component/guid.h"

namespace platform {

std::optional<Guid> Guid::FromString(QStringView text)
{
    if (text.size() != 38)
        return std::nullopt;
    char latin[38];
    for (qsizetype i = 0; i < 38; ++i) {
        const char16_t c = text[i].unicode();
        // Refused before narrowing, or U+0130 would be cut to 0x30 and pass as the digit 0.
        if (c > 0x7f)
            return std::nullopt;
        latin[i] = static_cast<char>(c);
    }
    return Parse(std::string_view(latin, 38));
}

QString Guid::ToString() const
{
    static const char digits[] = "0123456789ABCDEF";
    QString text;
    text.reserve(38);
    text += QLatin1Char('{');
    for (std::size_t i = 0; i < m_bytes.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            text += QLatin1Char('-');
        text += QLatin1Char(digits[m_bytes[i] >> 4]);
        text += QLatin1Char(digits[m_bytes[i] & 0xf]);
    }
    text += QLatin1Char('}');
    return text;
}

} // namespace platform

#pragma once

#include "platform/ascii.h"

#include <QString>
#include <QStringView>

#include <array>
#include <compare>
#include <optional>
#include <string_view>

namespace platform {

// A 16-byte class, interface or type-library id, written "{8-4-4-4-12}" in hexadecimal. The
// bytes are kept in the order the text shows them; parsing ignores letter case, writing uses
// upper case.
class Guid
{
public:
    constexpr Guid() = default;

    // nullopt unless the text is exactly "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}".
    static constexpr std::optional<Guid> Parse(std::string_view text)
    {
        if (text.size() != 38 || text.front() != '{' || text.back() != '}')
            return std::nullopt;
        Guid id;
        std::size_t byte = 0;
        for (std::size_t i = 1; i < 37;) {
            if (i == 9 || i == 14 || i == 19 || i == 24) {
                if (text[i] != '-')
                    return std::nullopt;
                ++i;
                continue;
            }
            const int high = HexDigitValue(text[i]);
            const int low = HexDigitValue(text[i + 1]);
            if (high < 0 || low < 0)
                return std::nullopt;
            id.m_bytes[byte++] = static_cast<unsigned char>(high * 16 + low);
            i += 2;
        }
        return id;
    }
    static std::optional<Guid> FromString(QStringView text);

    // For constants in code: a malformed literal does not compile.
    static consteval Guid Literal(const char* text)
    {
        std::size_t n = 0;
        while (text[n])
            ++n;
        const std::optional<Guid> id = Parse(std::string_view(text, n));
        if (!id)
            throw "malformed GUID literal";
        return *id;
    }

    QString ToString() const;
    constexpr bool IsNull() const { return m_bytes == std::array<unsigned char, 16>{}; }
    constexpr const std::array<unsigned char, 16>& Bytes() const { return m_bytes; }

    constexpr auto operator<=>(const Guid&) const = default;

private:
    std::array<unsigned char, 16> m_bytes{};
};

} // namespace platform

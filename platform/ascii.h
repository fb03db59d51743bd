#pragma once

// Character tests of the ASCII range for the parsers of escapes, identifiers
// and codes. Any character type may be passed; nothing outside ASCII matches.
namespace platform {

// The value of a hexadecimal digit of either case; -1 for any other character.
constexpr int HexDigitValue(char32_t c)
{
    if (c >= '0' && c <= '9')
        return int(c - '0');
    if (c >= 'a' && c <= 'f')
        return int(c - 'a' + 10);
    if (c >= 'A' && c <= 'F')
        return int(c - 'A' + 10);
    return -1;
}

constexpr bool IsAsciiDigit(char32_t c)
{
    return c >= '0' && c <= '9';
}

} // namespace platform

#pragma once

#include <QByteArray>

#include <array>
#include <cstddef>

// Pattern building shared by the linear symbologies. Element codes index
// the module-width table: bars 0-3, spaces 4-7.
namespace linear_pattern {

// ASCII upper case; other bytes unchanged.
constexpr char Upper(char c)
{
    return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
}

// A two-width character from its elements as the standards' tables write
// them, bar first, 'n' narrow and 'w' wide: element i sets bit i when wide.
template <typename Word, size_t N> constexpr Word WideBits(const char (&e)[N])
{
    Word word = 0;
    for (size_t i = 0; i + 1 < N; ++i)
        if (e[i] == 'w')
            word = Word(word | (1u << i));
    return word;
}

// No two entries of a character table alike, which catches a mistyped entry.
template <typename T, size_t N> constexpr bool AllDifferent(const std::array<T, N>& table)
{
    for (size_t i = 0; i < N; ++i)
        for (size_t j = 0; j < i; ++j)
            if (table[i] == table[j])
                return false;
    return true;
}

// count two-width elements, bar first, from a word whose bit i is set when
// element i is wide: narrow bar 0, wide bar 2, narrow space 4, wide space 6.
void AppendTwoWidth(QByteArray& pattern, quint32 word, int count);

// The characters of text, each count two-width elements from its value's
// entry of table and then the gap element; a character without a value
// (valueOf gives -1) is left out.
template <typename Word, size_t N>
void AppendTwoWidthText(QByteArray& pattern, const QByteArray& text, int (*valueOf)(char),
                        const std::array<Word, N>& table, int count, char gap)
{
    pattern.reserve(pattern.size() + text.size() * (count + 1));
    for (char c : text) {
        const int v = valueOf(c);
        if (v < 0)
            continue;
        AppendTwoWidth(pattern, table[size_t(v)], count);
        pattern += gap;
    }
}

// The values of the characters of data, upper-cased, and the upper-cased
// text; false when valueOf has no value (-1) for a character, whose index
// then goes to failedAt.
bool ReadValues(const QByteArray& data, int (*valueOf)(char), QByteArray& values, QByteArray& text,
                qsizetype* failedAt = nullptr);

// count modular elements, bar first, from a word of 2-bit fields from the
// low bits up, each the element's width in modules less one.
void AppendModular(QByteArray& pattern, quint32 word, int count);

} // namespace linear_pattern

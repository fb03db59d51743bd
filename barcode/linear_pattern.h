#pragma once

#include <QByteArray>

// Pattern building shared by the linear symbologies. Element codes index
// the module-width table: bars 0-3, spaces 4-7.
namespace linear_pattern {

// ASCII upper case; other bytes unchanged.
constexpr char Upper(char c)
{
    return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
}

// count two-width elements, bar first, from a word whose bit i is set when
// element i is wide: narrow bar 0, wide bar 2, narrow space 4, wide space 6.
void AppendTwoWidth(QByteArray& pattern, quint32 word, int count);

// count modular elements, bar first, from a word of 2-bit fields from the
// low bits up, each the element's width in modules less one.
void AppendModular(QByteArray& pattern, quint32 word, int count);

} // namespace linear_pattern

/*
 * Converts characters to symbol values and table words to the alternating bar and space codes of a
 * linear pattern.
 */
#include "barcode/linear_pattern.h"

namespace linear_pattern {

void AppendTwoWidth(QByteArray& pattern, quint32 word, int count)
{
    for (int e = 0; e < count; ++e) {
        const bool wide = (word >> e) & 1;
        const bool bar = e % 2 == 0;
        pattern += char(bar ? (wide ? 2 : 0) : (wide ? 6 : 4));
    }
}

// Both outputs are appended to, not cleared, and on failure they keep the characters read before
// the bad one.
bool ReadValues(const QByteArray& data, int (*valueOf)(char), QByteArray& values, QByteArray& text,
                qsizetype* failedAt)
{
    values.reserve(data.size() + 2);
    text.reserve(data.size());
    for (qsizetype i = 0; i < data.size(); ++i) {
        const char c = Upper(data[i]);
        const int v = valueOf(c);
        if (v < 0) {
            if (failedAt)
                *failedAt = i;
            return false;
        }
        values += char(v);
        text += c;
    }
    return true;
}

void AppendModular(QByteArray& pattern, quint32 word, int count)
{
    // With count 2 the word 6 has the fields 2 and 1 and gives the codes 2 and 5.
    for (int e = 0; e < count; ++e) {
        const int w = (word >> (2 * e)) & 3;
        pattern += char(e % 2 == 0 ? w : 4 + w);
    }
}

} // namespace linear_pattern

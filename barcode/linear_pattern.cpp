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

bool ReadValues(const QByteArray& data, int (*valueOf)(char), QByteArray& values, QByteArray& text)
{
    values.reserve(data.size() + 2);
    text.reserve(data.size());
    for (char c : data) {
        c = Upper(c);
        const int v = valueOf(c);
        if (v < 0)
            return false;
        values += char(v);
        text += c;
    }
    return true;
}

void AppendModular(QByteArray& pattern, quint32 word, int count)
{
    for (int e = 0; e < count; ++e) {
        const int w = (word >> (2 * e)) & 3;
        pattern += char(e % 2 == 0 ? w : 4 + w);
    }
}

} // namespace linear_pattern

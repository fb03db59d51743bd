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

void AppendModular(QByteArray& pattern, quint32 word, int count)
{
    for (int e = 0; e < count; ++e) {
        const int w = (word >> (2 * e)) & 3;
        pattern += char(e % 2 == 0 ? w : 4 + w);
    }
}

} // namespace linear_pattern

// Font tables from outside bytes: any table contents give values, never a
// read outside the bytes. The input is cut into the eight tables at 0xFF 0x00
// separators.
#include "platform/font_metrics.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QList<QByteArray> parts = bytes.split('\xFF');
    platform::FontMetrics::Tables t;
    QByteArray* tables[] = {&t.head, &t.os2, &t.hhea, &t.hmtx, &t.cmap, &t.kern, &t.post, &t.cff};
    for (qsizetype i = 0; i < parts.size() && i < 8; ++i)
        *tables[i] = parts[i];
    const platform::FontMetrics m(t);
    volatile int sink = 0;
    for (char32_t c : {U' ', U'A', U'\u00E9', U'\u20AC', U'\uF041', U'\U0001F600'})
        sink = sink + m.advance(m.glyph(c));
    sink = sink + m.kerning(m.glyph(U'A'), m.glyph(U'V'));
    const platform::TEXTMETRIC tm = m.metricsAt(47);
    sink = sink + tm.tmHeight + m.pitchAndFamily() + m.averageCharWidth();
    return 0;
}

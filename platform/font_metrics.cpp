/*
 * Reads the OpenType tables of an installed face and derives its glyph numbers, advances, kerning
 * and overall text metrics from them. forFace is the way in: it tries the calling thread's recent
 * answers, then a shared cache under a lock, and only then loads the face through QRawFont. The
 * constructor parses the tables once and keeps results in font units; emOf and scale bring them to
 * a cell height when metricsAt fills a TEXTMETRIC. A generation counter ties the per-thread
 * answers to the shared cache, so clearing the cache makes them stale as well.
 */
#include "font_metrics.h"

#include "platform/font_catalogue.h"

#include <QFont>
#include <QGuiApplication>
#include <QRawFont>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <vector>

namespace platform {

namespace {

// Big-endian readers that answer 0 outside the bytes.
quint32 u8(const QByteArray& t, qint64 at)
{
    // The quint8 cast matters where char is signed: byte 0xFF must read as 255, not -1.
    return at >= 0 && at < t.size() ? quint8(t[at]) : 0;
}
quint32 u16(const QByteArray& t, qint64 at)
{
    // A value that lies partly outside the bytes is read with 0 for the missing byte.
    return u8(t, at) << 8 | u8(t, at + 1);
}
qint32 s16(const QByteArray& t, qint64 at)
{
    // Narrowing to 16 bits first turns the top bit into a sign: 0xFF38 reads as -200.
    return qint16(quint16(u16(t, at)));
}
quint32 u32(const QByteArray& t, qint64 at)
{
    return u16(t, at) << 16 | u16(t, at + 2);
}
// For places where the 0 of the readers could be mistaken for data. The sum is 64-bit, so a large
// 32-bit offset from a font cannot wrap around.
bool has(const QByteArray& t, qint64 at, qint64 n)
{
    return at >= 0 && n >= 0 && at + n <= t.size();
}

// Weights of the lower-case letters a to z, then the space, by which the first
// OS/2 version averages character widths (per thousand).
constexpr int kLetterWeights[27] = {64, 14, 27, 35, 100, 20, 14, 42, 63, 3, 6,  35, 20, 56,
                                    56, 17, 4,  49, 56,  71, 31, 10, 18, 3, 18, 2,  166};

// The cmap subtable measuring reads: Unicode full repertoire, Unicode BMP,
// any Unicode platform subtable, the symbol subtable, the Macintosh roman one.
QByteArray chooseCmap(const QByteArray& cmap, int& format, bool& symbol)
{
    // With -1 left in place, lookup answers 0 for every character.
    format = -1;
    symbol = false;
    const quint32 count = u16(cmap, 2);
    // A lower rank is better, and 100 means not usable. The comparison below is strict, so the
    // first of two equal subtables is kept and an unranked one is never taken.
    int bestRank = 100;
    QByteArray best;
    // Encoding records are 8 bytes each after a 4-byte header; the loop ends at the first one that
    // does not fit, whatever the count says.
    for (quint32 i = 0; i < count && has(cmap, 4 + 8 * qint64(i), 8); ++i) {
        const quint32 platformId = u16(cmap, 4 + 8 * i);
        const quint32 encodingId = u16(cmap, 6 + 8 * i);
        const quint32 offset = u32(cmap, 8 + 8 * i);
        if (!has(cmap, offset, 6))
            continue;
        const int fmt = int(u16(cmap, offset));
        qint64 length = 0;
        if (fmt == 12)
            length = u32(cmap, offset + 4);
        else if (fmt == 4 || fmt == 0)
            length = u16(cmap, offset + 2);
        else
            continue;
        // Some fonts overflow the 16-bit length of a large format 4 table.
        length = std::min<qint64>(fmt == 4 ? cmap.size() - offset : length, cmap.size() - offset);
        int rank = 100;
        if (platformId == 3 && encodingId == 10 && fmt == 12)
            rank = 0;
        else if (platformId == 3 && encodingId == 1 && fmt == 4)
            rank = 1;
        else if (platformId == 0 && (fmt == 4 || fmt == 12))
            rank = 2;
        else if (platformId == 3 && encodingId == 0 && (fmt == 4 || fmt == 0))
            rank = 3;
        else if (platformId == 1 && encodingId == 0 && fmt == 0)
            rank = 4;
        if (rank < bestRank) {
            bestRank = rank;
            // Copied out, so the offsets in lookup count from the start of the subtable.
            best = cmap.mid(offset, length);
            format = fmt;
            // Tells glyph to look in the private use area first.
            symbol = rank == 3;
        }
    }
    return best;
}

// Returns the pairs of the first horizontal format 0 subtable, keyed by the left glyph in the high
// 16 bits and the right one in the low 16.
QHash<quint32, qint16> readKern(const QByteArray& kern)
{
    QHash<quint32, qint16> pairs;
    // Only the Microsoft layout: version 0, 16-bit subtable headers.
    if (kern.size() < 4 || u16(kern, 0) != 0)
        return pairs;
    const quint32 tables = u16(kern, 2);
    qint64 at = 4;
    for (quint32 t = 0; t < tables && has(kern, at, 6); ++t) {
        const quint32 length = u16(kern, at + 2);
        const quint32 coverage = u16(kern, at + 4);
        // The high byte is the format; of the low three bits only "horizontal" may be set, so
        // minimum and cross-stream tables are passed over.
        const bool horizontalFormat0 = (coverage >> 8) == 0 && (coverage & 0x7) == 1;
        if (horizontalFormat0 && has(kern, at + 6, 8)) {
            const quint32 n = u16(kern, at + 6);
            // A long table overflows its 16-bit length: trust the pair count
            // as far as the bytes go.
            const qint64 first = at + 14;
            // Pairs start after a 6-byte subtable header and 8 bytes of search header, and take 6
            // bytes each. With 12000 pairs the data is 72000 bytes, more than a 16-bit length can
            // say.
            const qint64 fit = (kern.size() - first) / 6;
            const qint64 count = std::min<qint64>(n, fit);
            pairs.reserve(count);
            for (qint64 i = 0; i < count; ++i) {
                const qint64 p = first + 6 * i;
                const quint32 key = u16(kern, p) << 16 | u16(kern, p + 2);
                // Where a pair is repeated, its first value stands.
                if (!pairs.contains(key))
                    pairs.insert(key, qint16(s16(kern, p + 4)));
            }
            return pairs;
        }
        // A length shorter than the header would step back into the same header, or nowhere at all
        // for 0.
        if (length < 6)
            break;
        at += length;
    }
    return pairs;
}

// One lock covers both maps. Several stored names can lead to one family, and so share one loaded
// face.
struct Cache
{
    std::mutex lock;
    QHash<QString, QString> families;                         // stored name -> family
    // A null value is kept for a face that could not be loaded, so the attempt is not repeated.
    QHash<QString, std::shared_ptr<const FontMetrics>> faces; // family and style -> metrics
};

// Face names come from files: the name cache forgets everything rather than
// grow without bound.
constexpr int kMaxCachedNames = 512;

// Counts the times the cache forgot: a thread's recent answers hold while it stands.
std::atomic<quint64> faceCacheGeneration{1};

// The last faces a thread asked for, answered without the lock and the lookups (text measures
// ask for the same few faces many times a label).
struct RecentFaces
{
    struct Entry
    {
        // The counter starts at 1, so an unused entry with 0 never matches.
        quint64 generation = 0;
        // Compared with letter case, unlike the shared cache: "Arial" and "arial" take two entries
        // that point to the same metrics.
        QString name;
        bool bold = false;
        bool italic = false;
        std::shared_ptr<const FontMetrics> face;
    };
    std::array<Entry, 4> entries;
    // The slot to overwrite next, going round the four in turn.
    size_t next = 0;
};

RecentFaces& recentFaces()
{
    // One per thread, hence no lock. Its pointers keep metrics alive after the shared cache is
    // cleared, until the slot is reused or the thread ends.
    thread_local RecentFaces recent;
    return recent;
}

Cache& cache()
{
    static Cache c;
    return c;
}

std::shared_ptr<const FontMetrics> load(const QString& family, bool bold, bool italic)
{
    QFont f(family);
    // Any valid size would do: the tables are in font units, and rawFontAt sets the size it needs.
    f.setPixelSize(100);
    f.setWeight(bold ? QFont::Bold : QFont::Normal);
    f.setItalic(italic);
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setStyleStrategy(QFont::StyleStrategy(QFont::PreferOutline | QFont::NoFontMerging));
    const QRawFont raw = QRawFont::fromFont(f);
    if (!raw.isValid())
        return nullptr;
    FontMetrics::Tables t;
    t.head = raw.fontTable("head");
    t.os2 = raw.fontTable("OS/2");
    t.hhea = raw.fontTable("hhea");
    t.hmtx = raw.fontTable("hmtx");
    t.cmap = raw.fontTable("cmap");
    t.kern = raw.fontTable("kern");
    t.post = raw.fontTable("post");
    t.cff = raw.fontTable("CFF ");
    // The constructor needs the em size and the hhea values, so a face without them counts as not
    // loaded. The other tables may be missing.
    if (t.head.size() < 54 || t.hhea.size() < 36)
        return nullptr;
    auto m = std::make_shared<FontMetrics>(t);
    m->setRawFont(raw);
    return m;
}

} // namespace

// The cmap and the advances must be in place before the average width at the end, which calls
// glyph and advance.
FontMetrics::FontMetrics(const Tables& t)
{
    const int upem = int(u16(t.head, 18));
    // Values outside 16 to 16384 are replaced, which also keeps scale from dividing by zero.
    m_unitsPerEm = upem >= 16 && upem <= 16384 ? upem : 2048;

    m_hheaAscender = s16(t.hhea, 4);
    m_hheaDescender = s16(t.hhea, 6);
    m_lineGap = s16(t.hhea, 8);
    m_advanceWidthMax = int(u16(t.hhea, 10));
    m_numberOfHMetrics = int(u16(t.hhea, 34));
    m_hmtx = t.hmtx;
    // Cut to the 4-byte records really present, so the last index used by advance lies inside the
    // table.
    m_numberOfHMetrics = int(std::min<qint64>(m_numberOfHMetrics, m_hmtx.size() / 4));

    // 78 bytes reach to the end of the Windows descent, the last field read here.
    if (t.os2.size() >= 78) {
        m_xAvgCharWidth = s16(t.os2, 2);
        m_weightClass = int(u16(t.os2, 4));
        for (int i = 0; i < 10; ++i)
            m_panose[size_t(i)] = quint8(u8(t.os2, 32 + i));
        m_winAscent = int(u16(t.os2, 74));
        m_winDescent = int(u16(t.os2, 76));
    }
    // The sum must end up above zero, because emOf divides by it.
    if (m_winAscent + m_winDescent <= 0) {
        // No OS/2 extent: the hhea one, else the em.
        m_winAscent = std::max(0, m_hheaAscender);
        // The hhea descender normally lies below the baseline as a negative number, while the
        // Windows descent is positive: -434 becomes 434.
        m_winDescent = std::max(0, -m_hheaDescender);
        if (m_winAscent + m_winDescent <= 0)
            m_winAscent = m_unitsPerEm;
    }
    m_fixedPitch = has(t.post, 12, 4) && u32(t.post, 12) != 0;
    m_postScript = !t.cff.isEmpty();
    m_cmap = chooseCmap(t.cmap, m_cmapFormat, m_symbol);
    m_kerning = readKern(t.kern);

    // The weighted average needs every letter and the space.
    qint64 sum = 0;
    // One missing glyph ends the loop, and the average stored in OS/2 is used instead.
    bool complete = true;
    for (int i = 0; i < 27 && complete; ++i) {
        const char32_t c = i < 26 ? char32_t('a' + i) : U' ';
        const quint16 g = glyph(c);
        complete = g != 0;
        sum += qint64(advance(g)) * kLetterWeights[i];
    }
    // The weights add up to 1000, so a face whose letters and space all advance 600 units gets an
    // average of 600.
    m_averageCharWidth = complete ? int(sum / 1000) : m_xAvgCharWidth;
}

// Gives null without an application, or when neither the face nor the fallback loads. The lock is
// held through the load, so two threads do not load one face twice. The catalogue's lock is taken
// inside this one, here and in clearCache alike; keep that order.
std::shared_ptr<const FontMetrics> FontMetrics::forFace(const QString& storedName, bool bold,
                                                        bool italic)
{
    if (!qGuiApp)
        return nullptr;
    RecentFaces& recent = recentFaces();
    // Read before the lock is taken. If the cache is cleared in between, the answer is remembered
    // under the old number and is looked up afresh next time.
    const quint64 generation = faceCacheGeneration.load(std::memory_order_acquire);
    for (const RecentFaces::Entry& e : recent.entries)
        if (e.generation == generation && e.bold == bold && e.italic == italic &&
            e.name == storedName)
            return e.face;
    const auto remember = [&](const std::shared_ptr<const FontMetrics>& face) {
        recent.entries[recent.next] = {generation, storedName, bold, italic, face};
        recent.next = (recent.next + 1) % recent.entries.size();
        return face;
    };
    Cache& c = cache();
    std::lock_guard<std::mutex> guard(c.lock);
    const QString name = storedName.toLower();
    auto known = c.families.constFind(name);
    if (known == c.families.cend()) {
        // Only the names go; loaded faces stay and are found again by family. The new generation
        // makes every thread ask the shared cache once more.
        if (c.families.size() >= kMaxCachedNames) {
            c.families.clear();
            faceCacheGeneration.fetch_add(1, std::memory_order_acq_rel);
        }
        QString family = FontCatalogue::installedFamily(storedName);
        if (family.isEmpty())
            family = fallbackFamily();
        known = c.families.insert(name, family);
    }
    const QString family = *known;
    // For example "Liberation Sans|b-" for the bold upright face.
    const QString key =
        family + QLatin1Char('|') + QLatin1Char(bold ? 'b' : '-') + QLatin1Char(italic ? 'i' : '-');
    auto it = c.faces.constFind(key);
    if (it != c.faces.cend())
        return remember(*it);
    std::shared_ptr<const FontMetrics> m = load(family, bold, italic);
    // The fallback's metrics are stored under the key of the family that failed, so later calls
    // find them directly.
    if (!m && family != fallbackFamily())
        m = load(fallbackFamily(), bold, italic);
    c.faces.insert(key, m);
    return remember(m);
}

// Metrics already handed out stay usable, as their holders share ownership.
void FontMetrics::clearCache()
{
    Cache& c = cache();
    std::lock_guard<std::mutex> guard(c.lock);
    faceCacheGeneration.fetch_add(1, std::memory_order_acq_rel);
    c.families.clear();
    c.faces.clear();
    FontCatalogue::forgetFamilies();
}

// The face at its last four pixel sizes. It sits behind a pointer, so the const rawFontAt can fill
// it; its own lock is needed because threads share one FontMetrics.
struct FontMetrics::SizedFonts
{
    std::mutex lock;
    std::array<std::pair<double, QRawFont>, 4> fonts;
    size_t next = 0;
};

void FontMetrics::setRawFont(const QRawFont& raw)
{
    m_raw = raw;
    // A fresh store, so no size made from an earlier font is answered.
    m_sized = std::make_shared<SizedFonts>();
}

QRawFont FontMetrics::rawFontAt(double pixelSize) const
{
    if (!m_raw.isValid() || !m_sized)
        return m_raw;
    std::lock_guard<std::mutex> guard(m_sized->lock);
    // The validity test passes over slots not yet filled. Sizes must match exactly.
    for (const auto& [size, font] : m_sized->fonts)
        if (font.isValid() && size == pixelSize)
            return font;
    // Resizing the copy leaves m_raw at its own size.
    QRawFont font = m_raw;
    font.setPixelSize(pixelSize);
    m_sized->fonts[m_sized->next] = {pixelSize, font};
    m_sized->next = (m_sized->next + 1) % m_sized->fonts.size();
    return font;
}

QString FontMetrics::fallbackFamily()
{
    return QStringLiteral("DejaVu Sans");
}

quint16 FontMetrics::glyph(char32_t c) const
{
    // In a symbol font 0x41 is tried as 0xF041 first, and as 0x41 only if that has no glyph.
    if (m_symbol && c < 0x100) {
        // Symbol fonts keep their 8-bit codes in the private use area.
        if (const quint16 g = lookup(0xF000 + c))
            return g;
    }
    return lookup(c);
}

quint16 FontMetrics::lookup(char32_t c) const
{
    const QByteArray& t = m_cmap;
    switch (m_cmapFormat) {
    case 0:
        return c < 256 ? quint16(u8(t, 6 + c)) : 0;
    case 4: {
        if (c > 0xFFFF)
            return 0;
        // The field holds twice the number of segments. With 3 segments the ends start at 14, the
        // starts at 22 (after 2 bytes of padding), the deltas at 28 and the range offsets at 34,
        // and the table needs 40 bytes.
        const qint64 segments = u16(t, 6) / 2;
        const qint64 ends = 14;
        const qint64 starts = ends + 2 * segments + 2;
        const qint64 deltas = starts + 2 * segments;
        const qint64 rangeOffsets = deltas + 2 * segments;
        if (!has(t, 0, rangeOffsets + 2 * segments))
            return 0;
        // The first segment whose end is at or above c.
        qint64 lo = 0, hi = segments;
        // Relies on the segment ends being in ascending order.
        while (lo < hi) {
            const qint64 mid = (lo + hi) / 2;
            if (u16(t, ends + 2 * mid) < c)
                lo = mid + 1;
            else
                hi = mid;
        }
        if (lo >= segments)
            return 0;
        const quint32 start = u16(t, starts + 2 * lo);
        if (c < start)
            return 0;
        // Added modulo 65536, which lets it lower a code: 0x20 plus 0xFFE3 gives glyph 3.
        const quint32 delta = u16(t, deltas + 2 * lo);
        const quint32 rangeOffset = u16(t, rangeOffsets + 2 * lo);
        if (rangeOffset == 0)
            return quint16((c + delta) & 0xFFFF);
        // The range offset counts from its own position in the table, not from the table's start.
        const qint64 at = rangeOffsets + 2 * lo + rangeOffset + 2 * qint64(c - start);
        if (!has(t, at, 2))
            return 0;
        const quint32 g = u16(t, at);
        // A 0 here means no glyph and must stay 0, so the delta is not added.
        return g == 0 ? 0 : quint16((g + delta) & 0xFFFF);
    }
    case 12: {
        // The group count is limited to what the bytes can hold, 12 for each group after a 16-byte
        // header.
        const qint64 groups = std::min<qint64>(u32(t, 12), (t.size() - 16) / 12);
        qint64 lo = 0, hi = groups;
        while (lo < hi) {
            const qint64 mid = (lo + hi) / 2;
            if (u32(t, 16 + 12 * mid + 4) < c)
                lo = mid + 1;
            else
                hi = mid;
        }
        if (lo >= groups)
            return 0;
        const quint32 start = u32(t, 16 + 12 * lo);
        if (c < start)
            return 0;
        // Glyphs run on with the characters: a group starting at 0x1F600 with glyph 500 gives 502
        // for 0x1F602. The 64-bit sum cannot wrap, and a result beyond 16 bits counts as missing.
        const quint64 g = quint64(u32(t, 16 + 12 * lo + 8)) + (c - start);
        return g <= 0xFFFF ? quint16(g) : 0;
    }
    default:
        return 0;
    }
}

int FontMetrics::advance(quint16 glyph) const
{
    if (m_numberOfHMetrics <= 0)
        return 0;
    // Glyphs past the last record share its advance: with 3 records, glyph 10 uses record 2.
    const int i = std::min<int>(glyph, m_numberOfHMetrics - 1);
    return int(u16(m_hmtx, 4 * qint64(i)));
}

int FontMetrics::kerning(quint16 left, quint16 right) const
{
    return m_kerning.value(quint32(left) << 16 | right, 0);
}

int FontMetrics::averageCharWidth() const
{
    return m_averageCharWidth;
}

quint8 FontMetrics::pitchAndFamily() const
{
    constexpr quint8 kFixedPitch = 1, kVariablePitch = 2;
    constexpr quint8 kDontCare = 0x00, kRoman = 0x10, kSwiss = 0x20, kModern = 0x30, kScript = 0x40,
                     kDecorative = 0x50;
    // The fixed pitch flag settles the answer before the PANOSE bytes are looked at.
    if (m_fixedPitch)
        return kFixedPitch | kModern;
    quint8 family = kDontCare;
    switch (m_panose[0]) {
    case 2: // Latin text: sans serif styles 11 to 15 are Swiss, the rest Roman.
        family = (m_panose[1] >= 11 && m_panose[1] <= 15) ? kSwiss : kRoman;
        break;
    case 3:
        family = kScript;
        break;
    case 4:
    case 5:
        family = kDecorative;
        break;
    default:
        break;
    }
    return kVariablePitch | family;
}

// A cell spans ascent plus descent, so the em is only a part of it. With ascent 1854, descent 434
// and 2048 units, a cell of 100 gives 89.51, rounded to an em of 90.
int FontMetrics::emOf(int cellHeight) const
{
    const qint64 cell = qint64(m_winAscent) + m_winDescent;
    return int(std::trunc(double(cellHeight) * m_unitsPerEm / double(cell) + 0.5));
}

int FontMetrics::scale(int units, int em) const
{
    return int(std::lround(double(units) * em / m_unitsPerEm));
}

TEXTMETRIC FontMetrics::metricsAt(int cellHeight) const
{
    TEXTMETRIC tm;
    const int em = emOf(cellHeight);
    tm.tmAscent = scale(m_winAscent, em);
    tm.tmDescent = scale(m_winDescent, em);
    // Summed from the rounded parts so that they always add up, though the sum can differ slightly
    // from cellHeight. At em 90 the example of emOf gives 81 + 19 = 100, with an internal leading
    // of 10.
    tm.tmHeight = tm.tmAscent + tm.tmDescent;
    tm.tmInternalLeading = tm.tmHeight - em;
    const int winExtent = m_winAscent + m_winDescent;
    const int hheaExtent = m_hheaAscender - m_hheaDescender;
    // The line gap counts only beyond what the Windows extent already adds over the hhea one: a
    // gap of 67 with an excess of 100 gives -33, and so no external leading.
    const int gap = m_lineGap - std::max(0, winExtent - hheaExtent);
    tm.tmExternalLeading = std::max(0, scale(gap, em));
    tm.tmAveCharWidth = scale(m_averageCharWidth, em);
    tm.tmMaxCharWidth = scale(m_advanceWidthMax, em);
    tm.tmWeight = m_weightClass;
    tm.tmDigitizedAspectX = 96;
    tm.tmDigitizedAspectY = 96;
    tm.tmFirstChar = 0x20;
    tm.tmLastChar = 0xFF;
    tm.tmDefaultChar = 0x1F;
    tm.tmBreakChar = 0x20;
    // Windows' sense of the low bit: set for a variable pitch; 2 and 4 say the
    // face has outlines (TrueType or PostScript).
    const quint8 pf = pitchAndFamily();
    // The pitch bit is the reverse of pitchAndFamily's: fixed Modern 0x31 becomes 0x36, and
    // variable Swiss 0x22 becomes 0x27.
    tm.tmPitchAndFamily = quint8((pf & 0xF0) | ((pf & 0x0F) == 2 ? 1 : 0) | 2 | 4);
    return tm;
}

} // namespace platform

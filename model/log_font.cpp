/*
 * Measures text for a stored font record whose heights are tenths of a millimetre, and converts
 * those heights to points and back. A setter that changes the record calls Measure, which finds
 * the face, takes a table of advances and kerning for the code page, and scales the 256 byte
 * widths to the font's em. The width, kerning and glyph getters first call EnsureMeasured, which
 * repeats that work when the record has moved on. Tables are shared between fonts and guarded by
 * locks; the scaled widths belong to each font.
 */
#include "log_font.h"

#include "model/template_writer.h"
#include "platform/codepage.h"
#include "platform/font_catalogue.h"

#include <QFont>
#include <QGuiApplication>
#include <QMutex>
#include <QRawFont>

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>
#include <vector>

using platform::FontCatalogue;
using platform::FontMetrics;

namespace {

constexpr int kMinHeight = 3;    // 1 point before the cell ratio, truncated
constexpr int kMaxHeight = 3527; // 1000 points before the cell ratio, truncated

QFont baseFont(const LOGFONT& lf, int pixelSize)
{
    QFont f = FontCatalogue::font(lf.lfFaceName, pixelSize);
    // A face without a stand-in draws with the face that measured it.
    if (FontCatalogue::installedFamily(lf.lfFaceName).isEmpty())
        f.setFamily(FontMetrics::fallbackFamily());
    // A weight of 0, which SetBold stores for "not bold", draws as 400. The clamp keeps other
    // weights in the range QFont accepts.
    f.setWeight(QFont::Weight(lf.lfWeight <= 0 ? 400 : std::clamp<int>(lf.lfWeight, 1, 1000)));
    f.setItalic(lf.lfItalic != 0);
    f.setUnderline(lf.lfUnderline != 0);
    f.setStrikeOut(lf.lfStrikeOut != 0);
    f.setKerning(true);
    return f;
}

// A double as an int, saturated: heights and sizes come from files and markup.
int toInt(double v)
{
    // Only NaN differs from itself. The clamp would pass it through, and converting it to int is
    // undefined.
    if (!(v == v))
        return 0;
    return int(std::clamp(v, double(std::numeric_limits<int>::min()),
                          double(std::numeric_limits<int>::max())));
}

std::shared_ptr<const FontMetrics> faceOf(const LOGFONT& lf)
{
    // Bold starts at 600. Measure and EnsureMeasured test the same threshold and must keep
    // agreeing with it, or a weight change could leave the old face in use.
    return FontMetrics::forFace(lf.lfFaceName, lf.lfWeight >= 600, lf.lfItalic != 0);
}

// The characters of the 256 bytes of the code page in force.
std::shared_ptr<const std::array<char16_t, 256>> codePageTable()
{
    static QMutex lock;
    static QString name;
    static std::shared_ptr<const std::array<char16_t, 256>> table;
    QMutexLocker guard(&lock);
    const QString current = platform::CodePage::name();
    // A change of code page makes a new array and leaves the old one intact for fonts that hold
    // it. Measure notices the change by comparing pointers; a font measured earlier keeps its
    // array until it is measured again.
    if (!table || current != name) {
        auto t = std::make_shared<std::array<char16_t, 256>>();
        for (int b = 0; b < 256; ++b) {
            // A byte that does not decode to exactly one UTF-16 unit gets 0, which keeps it out of
            // the kerning table.
            const QString s = platform::CodePage::decode(QByteArray(1, char(b)));
            (*t)[size_t(b)] = s.size() == 1 ? s[0].unicode() : char16_t(0);
        }
        table = t;
        name = current;
    }
    return table;
}

// The character whose glyph measures a byte: the remap table of the bullet
// and symbol faces, a symbol cmap's own byte, else the code page's character.
char32_t measuredCharacter(const QString& face, const FontMetrics& m,
                           const std::array<char16_t, 256>& cp, int b)
{
    if (const char32_t c = FontCatalogue::remappedCharacter(face, b))
        return c;
    if (m.isSymbol())
        return char32_t(b);
    return cp[size_t(b)];
}

} // namespace

// The 256 bytes of a code page as one face file in one style measures them
// under a stored face name, in design units: each byte's advance and the
// kerning of each pair of characters. Outline advances scale linearly, so
// one table serves every height; it never changes once built.
struct CodePageMetrics
{
    std::shared_ptr<const FontMetrics> face;
    std::shared_ptr<const std::array<char16_t, 256>> codePage;
    QString storedName;
    std::array<int, 256> advances{};
    QHash<quint32, qint16> kerning; // (first << 16 | second) -> amount

    // The kerning scaled to an em (hundredths of a millimetre), made on
    // first use and kept: a line measures many pairs at few heights.
    std::shared_ptr<const QHash<quint32, int>> kerningAt(int em) const
    {
        // The table is shared and const, but this cache inside it grows, so it needs a lock of its
        // own.
        std::lock_guard<std::mutex> guard(scaledLock);
        for (const auto& [at, pairs] : scaled)
            if (at == em)
                return pairs;
        auto pairs = std::make_shared<QHash<quint32, int>>();
        pairs->reserve(kerning.size());
        for (auto it = kerning.cbegin(); it != kerning.cend(); ++it)
            pairs->insert(it.key(), face->scale(it.value(), em));
        // A handful of heights at a time; the oldest goes first.
        if (scaled.size() >= 16)
            scaled.erase(scaled.begin());
        scaled.emplace_back(em, pairs);
        // The caller shares ownership, so a hash dropped from the cache later stays valid while it
        // is in use.
        return pairs;
    }

private:
    mutable std::mutex scaledLock;
    mutable std::vector<std::pair<int, std::shared_ptr<const QHash<quint32, int>>>> scaled;
};

namespace {

std::shared_ptr<const CodePageMetrics>
buildCodePageMetrics(const std::shared_ptr<const FontMetrics>& face,
                     const std::shared_ptr<const std::array<char16_t, 256>>& codePage,
                     const QString& storedName)
{
    auto t = std::make_shared<CodePageMetrics>();
    t->face = face;
    t->codePage = codePage;
    t->storedName = storedName;
    // The code-page characters of each glyph.
    QHash<quint16, QVector<char16_t>> chars;
    for (int b = 0; b < 256; ++b) {
        // The glyph may come from a remapped character, while the kerning below is keyed by the
        // character that stands in the text.
        const quint16 g = face->glyph(measuredCharacter(storedName, *face, *codePage, b));
        t->advances[size_t(b)] = face->advance(g);
        // The same mapping as ByteOf, where a character below 0x80 is its own byte; GetKerning's
        // keys would miss entries if the two differed.
        const char16_t c = b < 0x80 ? char16_t(b) : (*codePage)[size_t(b)];
        // Glyph 0 is the missing glyph: its advance counts, but it takes no part in kerning.
        if (g != 0 && c != 0)
            chars[g].append(c);
    }
    const auto& pairs = face->kerningPairs();
    for (auto it = pairs.cbegin(); it != pairs.cend(); ++it) {
        const auto left = chars.constFind(quint16(it.key() >> 16));
        const auto right = chars.constFind(quint16(it.key() & 0xFFFF));
        if (left == chars.cend() || right == chars.cend())
            continue;
        // The face kerns glyphs and the table kerns characters, so one pair is spread over all
        // characters of both glyphs: 2 on the left and 3 on the right give up to 6 entries.
        for (const char16_t l : *left)
            for (const char16_t r : *right) {
                const quint32 key = quint32(l) << 16 | r;
                // Two bytes can decode to the same character; the amount stored first stays.
                if (!t->kerning.contains(key))
                    t->kerning.insert(key, it.value());
            }
    }
    return t;
}

// The shared table of a face, code page and stored name, built on first use.
std::shared_ptr<const CodePageMetrics>
codePageMetrics(const std::shared_ptr<const FontMetrics>& face,
                const std::shared_ptr<const std::array<char16_t, 256>>& codePage,
                const QString& storedName)
{
    static QMutex lock;
    static std::vector<std::shared_ptr<const CodePageMetrics>> tables;
    QMutexLocker guard(&lock);
    // Each table owns its face and code page, so an address compared here cannot have been reused
    // for another object.
    for (const auto& t : tables)
        if (t->face == face && t->codePage == codePage && t->storedName == storedName)
            return t;
    // Faces or code pages replaced since (a cleared cache) are not asked for again.
    tables.erase(std::remove_if(tables.begin(), tables.end(),
                                [](const auto& t) {
                                    // A count of 1 means that this table is the last owner. A font
                                    // still using an erased table keeps it alive through its own
                                    // pointer.
                                    return t->face.use_count() == 1 || t->codePage.use_count() == 1;
                                }),
                 tables.end());
    tables.push_back(buildCodePageMetrics(face, codePage, storedName));
    return tables.back();
}

} // namespace

const LOGFONT& CLogFont::theDefaultLogFont()
{
    static const LOGFONT font = [] {
        LOGFONT lf;
        lf.lfHeight = 47;
        lf.lfWeight = 400;
        lf.lfCharSet = 0;           // ANSI_CHARSET
        lf.lfOutPrecision = 4;      // OUT_TT_PRECIS
        lf.lfPitchAndFamily = 0x22; // VARIABLE_PITCH | FF_SWISS
        lf.lfFaceName = QStringLiteral("Arial");
        return lf;
    }();
    return font;
}

CLogFont::CLogFont() : LOGFONT(theDefaultLogFont())
{
    Measure();
    BuildSizeList();
}

// Leaves the face null, so the first getter that calls EnsureMeasured does the measuring.
CLogFont::CLogFont(Unmeasured) : LOGFONT(theDefaultLogFont()) {}

CLogFont::CLogFont(const LOGFONT& font, Unmeasured) : LOGFONT(font)
{
    lfFaceName.truncate(LOGFONT::kFaceNameMax);
}

CLogFont::CLogFont(const LOGFONT& font) : LOGFONT(font)
{
    lfFaceName.truncate(LOGFONT::kFaceNameMax);
    Measure();
    BuildSizeList();
}

CLogFont::CLogFont(const CLogFont& other) : platform::Serializable(), LOGFONT(other)
{
    CopyMeasured(other);
}

CLogFont& CLogFont::operator=(const CLogFont& other)
{
    if (this != &other) {
        static_cast<LOGFONT&>(*this) = other;
        CopyMeasured(other);
    }
    return *this;
}

CLogFont::~CLogFont() = default;

// Takes over the results instead of measuring again. A new measured member has to be added here:
// if left out, it would keep the old font's value, and EnsureMeasured would see matching keys and
// not renew it.
void CLogFont::CopyMeasured(const CLogFont& other)
{
    m_tm = other.m_tm;
    m_heights = other.m_heights;
    m_widths = other.m_widths;
    m_face = other.m_face;
    m_em10 = other.m_em10;
    m_codePage = other.m_codePage;
    m_table = other.m_table;
    m_widthsTable = other.m_widthsTable;
    m_widthsEm10 = other.m_widthsEm10;
    m_measuredHeight = other.m_measuredHeight;
    m_measuredBold = other.m_measuredBold;
    m_measuredItalic = other.m_measuredItalic;
    m_measuredFace = other.m_measuredFace;
}

void CLogFont::EnsureMeasured() const
{
    // Compares only what selects the face and its scale. A change to underline or character set
    // alone reaches m_tm at the next Measure, and so does a change of code page.
    if (m_face && lfHeight == m_measuredHeight && (lfWeight >= 600) == m_measuredBold &&
        (lfItalic != 0) == m_measuredItalic && lfFaceName == m_measuredFace)
        return;
    // Writes members from const getters without a lock, so one object must not be measured on two
    // threads at once.
    const_cast<CLogFont*>(this)->Measure();
}

CLogFont& CLogFont::SetLogFont(const LOGFONT& font)
{
    static_cast<LOGFONT&>(*this) = font;
    lfFaceName.truncate(LOGFONT::kFaceNameMax);
    Measure();
    BuildSizeList();
    return *this;
}

// --- Setters ---

int CLogFont::SetHeight(int height)
{
    lfHeight = SnapHeight(height);
    Measure();
    return lfHeight;
}

int CLogFont::FitLineHeight(int lineHeight)
{
    EnsureMeasured();
    // The cell's share of the whole line is applied to the wanted line. A cell of 60 with leading
    // 4 has a share of 0.9375, so a line of 128 asks for height 120. The result is 1 when the
    // height changed, else 0.
    const int line = m_tm.tmHeight + m_tm.tmExternalLeading;
    const double share = line > 0 ? double(m_tm.tmHeight) / line : 1.0;
    const int h = SnapHeight(int(std::trunc(share * lineHeight)));
    if (h == lfHeight)
        return 0;
    lfHeight = h;
    Measure();
    return 1;
}

void CLogFont::SetAngle(int degrees)
{
    // Normalised to 0..359 so that a negative angle gives a valid quadrant.
    const int r = ((degrees % 360) + 360) % 360;
    // The record turns the opposite way, in tenths of a degree: 90 is stored as 2700 and -90 as
    // 900. Zero is handled apart, as it would otherwise become 3600.
    lfEscapement = lfOrientation = r == 0 ? 0 : (360 - r) * 10;
    Measure();
}

int CLogFont::GetAngle() const
{
    const int o = ((lfOrientation % 3600) + 3600) % 3600;
    // The last remainder is for orientations of 1 to 9 tenths, which would otherwise answer 360.
    return o == 0 ? 0 : (360 - o / 10) % 360;
}

void CLogFont::SetBold(int bold)
{
    // Only the value 1 means bold; any other number clears it.
    lfWeight = bold == 1 ? 700 : 0;
    Measure();
}

void CLogFont::SetItalic(int italic)
{
    lfItalic = italic == 1 ? 1 : 0;
    Measure();
}

void CLogFont::SetUnderline(int underline)
{
    lfUnderline = underline == 1 ? 1 : 0;
    Measure();
}

int CLogFont::SetFaceName(const QString& face)
{
    lfFaceName = face.left(LOGFONT::kFaceNameMax);
    lfCharSet = 1; // DEFAULT_CHARSET
    if (const auto m = faceOf(*this))
        lfPitchAndFamily = m->pitchAndFamily();
    Measure();
    // SnapHeight reads the size list, so the list is rebuilt before the height is snapped. A
    // height changed by the snap differs from the measured one, and the next EnsureMeasured picks
    // it up.
    BuildSizeList();
    lfHeight = SnapHeight(lfHeight);
    return lfHeight;
}

void CLogFont::SetFaceFromList(const QString& face, quint32 itemData)
{
    lfFaceName = face.left(LOGFONT::kFaceNameMax);
    // The list packs pitch and family in bits 8 to 15 and the character set in bits 16 to 23.
    // Unlike SetFaceName, this leaves the height alone.
    lfPitchAndFamily = quint8(itemData >> 8);
    lfCharSet = quint8(itemData >> 16);
    Measure();
    BuildSizeList();
}

FontStyleIndex CLogFont::GetStyleIndex() const
{
    // Bold is exactly 700 here, the weight SetBold stores, not the 600 threshold used for choosing
    // a face.
    if (lfWeight == 700)
        return lfItalic ? BoldItalic : Bold;
    return lfItalic ? Italic : Regular;
}

// --- Conversions ---

double CLogFont::GetCellRatio() const
{
    const auto m = faceOf(*this);
    if (!m)
        return 1.0;
    // Taken at a cell of 1000, where rounding to whole units matters little. The ratio does not
    // depend on lfHeight, which lets GetCellHeight use it for negative heights.
    const TEXTMETRIC tm = m->metricsAt(1000);
    const int em = tm.tmHeight - tm.tmInternalLeading;
    return em > 0 ? double(tm.tmHeight) / em : 1.0;
}

int CLogFont::PointsToHeight(double points) const
{
    // 254 tenths of a millimetre make an inch of 72 points. With a cell ratio of 1.117, 12 points
    // give 47.29, plus 0.5 and truncated: 47.
    return toInt(std::trunc(GetCellRatio() * points / 72 * 254 + 0.5));
}

double CLogFont::GetPointSize(int height) const
{
    // 0 stands for the font's own height.
    if (height == 0)
        height = lfHeight;
    return height / GetCellRatio() * 72 / 254;
}

QString CLogFont::FormatPointSize(int height) const
{
    return FormatHalfPoints(GetPointSize(height));
}

QString CLogFont::FormatHalfPoints(double points)
{
    // Rounds to the nearest half point in tenths: 11.93 becomes 121, then 120, and prints "12";
    // 12.3 becomes 125 and prints "12.5".
    int t = toInt(std::trunc((points + 0.25) * 10));
    t = t / 5 * 5;
    if (t % 10 == 0)
        return QString::number(t / 10);
    return QString::asprintf("%.1f", t / 10.0);
}

int CLogFont::SnapHeight(int height) const
{
    // BuildSizeList leaves the list empty, so this branch decides. Heights from 4 to 3527 pass
    // unchanged; 3528 becomes 3527, and zero or a negative height becomes 3.
    if (m_heights.isEmpty()) {
        const double points = double(height) * 72 / 254;
        if (points < 1)
            return kMinHeight;
        if (points > 1000)
            return kMaxHeight;
        return height;
    }
    if (m_heights.size() == 1 || height <= m_heights.first())
        return m_heights.first();
    for (int i = 0; i + 1 < m_heights.size(); ++i) {
        const int a = m_heights[i], b = m_heights[i + 1];
        // Needs an ascending list. A tie goes to the larger height: 45 between 40 and 50 gives 50.
        if (a <= height && height < b)
            return height - a < b - height ? a : b;
    }
    return m_heights.last();
}

// --- Measuring ---

void CLogFont::Measure()
{
    // If no face is found, m_face stays null and EnsureMeasured tries again at each call.
    m_face = faceOf(*this);
    if (!m_face)
        return; // nothing to measure with: metrics stay as they were
    m_codePage = codePageTable();
    if (!m_table || m_table->face != m_face || m_table->codePage != m_codePage ||
        m_table->storedName != lfFaceName)
        m_table = codePageMetrics(m_face, m_codePage, lfFaceName);
    // These are the keys EnsureMeasured compares. They are recorded before the early return below,
    // which would otherwise leave them out of date.
    m_measuredHeight = lfHeight;
    m_measuredBold = lfWeight >= 600;
    m_measuredItalic = lfItalic != 0;
    m_measuredFace = lfFaceName;
    // Measured within 0 to 100 m, so that a damaged record cannot overflow.
    const int cell = std::clamp(GetCellHeight(), 0, 1000000);
    m_tm = m_face->metricsAt(cell);
    m_tm.tmWeight = lfWeight <= 0 ? 400 : lfWeight;
    m_tm.tmItalic = lfItalic;
    m_tm.tmUnderlined = lfUnderline;
    m_tm.tmStruckOut = lfStrikeOut;
    m_tm.tmCharSet = lfCharSet;
    // Widths at ten times the height: hundredths of a millimetre.
    m_em10 = m_face->emOf(cell * 10);
    // Widths depend only on the table and the em, so a change of angle or underline ends here
    // without scaling 256 values again.
    if (m_widthsTable == m_table && m_widthsEm10 == m_em10)
        return;
    for (int b = 0; b < 256; ++b)
        m_widths[size_t(b)] = m_face->scale(m_table->advances[size_t(b)], m_em10);
    m_widthsTable = m_table;
    m_widthsEm10 = m_em10;
}

void CLogFont::BuildSizeList()
{
    // Every installed face is an outline face: no fixed heights.
    m_heights.clear();
}

int CLogFont::ByteOf(QChar ch) const
{
    const char16_t u = ch.unicode();
    if (u < 0x80)
        return u;
    if (!m_codePage)
        return -1;
    const auto& cp = *m_codePage;
    // The lowest matching byte wins. The character is at least 0x80 here, so the 0 entries of
    // undecodable bytes never match.
    for (int b = 0x80; b < 256; ++b)
        if (cp[size_t(b)] == u)
            return b;
    return -1;
}

int CLogFont::OutsideWidth(QChar ch) const
{
    if (!m_face)
        return 0;
    // Measures one UTF-16 unit; the halves of a surrogate pair are measured separately.
    return m_face->scale(m_face->advance(m_face->glyph(ch.unicode())), m_em10);
}

int CLogFont::LoadKerningPairs() const
{
    EnsureMeasured();
    // Counts character pairs, not the face's glyph pairs. The width methods use it as a test for
    // any kerning at all.
    return m_face && m_table ? int(m_table->kerning.size()) : 0;
}

int CLogFont::GetKerning(QChar first, QChar second) const
{
    EnsureMeasured();
    // Characters of the code page use the shared table, where a missing pair means 0. If either is
    // outside it, the face is asked for the two glyphs directly.
    if (ByteOf(first) >= 0 && ByteOf(second) >= 0) {
        if (!m_face || !m_table)
            return 0;
        return m_table->kerningAt(m_em10)->value(quint32(first.unicode()) << 16 | second.unicode(),
                                                 0);
    }
    if (!m_face)
        return 0;
    const int units =
        m_face->kerning(m_face->glyph(first.unicode()), m_face->glyph(second.unicode()));
    return m_face->scale(units, m_em10);
}

void CLogFont::GetCharAdvances(const QString& text, QVector<int>& advances) const
{
    EnsureMeasured();
    const qsizetype n = text.size();
    advances.resize(n);
    for (qsizetype i = 0; i < n; ++i) {
        const int b = ByteOf(text[i]);
        advances[i] = b >= 0 ? m_widths[size_t(b)] : OutsideWidth(text[i]);
    }
    // Kerning with the next character goes into the advance of the first, so the last character
    // gets none. It is added before AdvanceTenths, so both are converted together.
    if (n >= 2 && LoadKerningPairs() != 0)
        for (qsizetype i = 0; i + 1 < n; ++i)
            advances[i] += GetKerning(text[i], text[i + 1]);
    for (int& a : advances)
        a = AdvanceTenths(a);
}

int CLogFont::GetTextWidth(const QString& text) const
{
    EnsureMeasured();
    const qsizetype n = text.size();
    const bool kerned = n >= 2 && LoadKerningPairs() != 0;
    // Fetched once for the whole text, which saves a lock and a search for every pair.
    const auto pairs = kerned ? m_table->kerningAt(m_em10) : nullptr;
    int width = 0;
    int previous = -1;
    for (qsizetype i = 0; i < n; ++i) {
        const int b = ByteOf(text[i]);
        width += b >= 0 ? m_widths[size_t(b)] : OutsideWidth(text[i]);
        // The sum stays in hundredths of a millimetre: widths of 500 and 520 with a kerning of -30
        // give 990.
        if (kerned && i > 0) {
            if (b >= 0 && previous >= 0)
                width += pairs->value(quint32(text[i - 1].unicode()) << 16 | text[i].unicode(), 0);
            else
                width += GetKerning(text[i - 1], text[i]);
        }
        previous = b;
    }
    return width;
}

int CLogFont::GetCellHeight() const
{
    if (lfHeight >= 0)
        return lfHeight;
    // A negative height gives the em, not the cell: -42 at a ratio of 1.117 is a cell of 47.
    // Negating as a double avoids overflow at the smallest int.
    return toInt(std::round(-double(lfHeight) * GetCellRatio()));
}

QFont CLogFont::MakeQFont(int unitsPerTenthMm) const
{
    // Goes from cell back to em before scaling: a cell of 47 at ratio 1.117 and 10 units per tenth
    // gives 421 pixels. The lower bound of 1 is there because QFont refuses a size of 0.
    const double em = GetCellHeight() / GetCellRatio() * unitsPerTenthMm;
    return baseFont(*this, std::max(1, toInt(std::round(em))));
}

double CLogFont::GetAscent() const
{
    const auto m = faceOf(*this);
    if (!m)
        return GetCellHeight() * 0.8;
    // Splits the cell in the face's own proportion: with ascent 905 and descent 212, a cell of 47
    // gives about 38.1.
    return GetCellHeight() * double(m->winAscent()) / (m->winAscent() + m->winDescent());
}

double CLogFont::GetEmHeight() const
{
    EnsureMeasured();
    return m_em10 / 10.0;
}

QRawFont CLogFont::GetRawFont() const
{
    EnsureMeasured();
    if (!m_face || m_em10 <= 0)
        return {};
    return m_face->rawFontAt(m_em10 / 10.0);
}

quint32 CLogFont::GetGlyph(QChar ch) const
{
    EnsureMeasured();
    if (!m_face)
        return 0;
    const int b = ByteOf(ch);
    // Picks the character that was measured for this byte, so the glyph matches the width
    // GetTextWidth counted.
    if (b >= 0 && m_codePage)
        return m_face->glyph(measuredCharacter(lfFaceName, *m_face, *m_codePage, b));
    return m_face->glyph(ch.unicode());
}

void CLogFont::Serialize(platform::Archive& ar)
{
    if (ar.IsStoring()) {
        // The order and types of these fields are the stored format; ReadRecord has to mirror
        // them.
        ar << lfHeight << lfWidth << lfEscapement << lfOrientation << lfWeight;
        ar << lfItalic << lfUnderline << lfStrikeOut << lfCharSet << lfOutPrecision
           << lfClipPrecision << lfQuality << lfPitchAndFamily;
        ar.WriteString(lfFaceName);
        return;
    }
    // Only a whole record replaces the font.
    SetLogFont(ReadRecord(ar));
}

LOGFONT CLogFont::ReadRecord(platform::Archive& ar)
{
    LOGFONT lf;
    ar >> lf.lfHeight >> lf.lfWidth >> lf.lfEscapement >> lf.lfOrientation >> lf.lfWeight;
    ar >> lf.lfItalic >> lf.lfUnderline >> lf.lfStrikeOut >> lf.lfCharSet >> lf.lfOutPrecision >>
        lf.lfClipPrecision >> lf.lfQuality >> lf.lfPitchAndFamily;
    // The name comes back at its stored length; SetLogFont and the constructors that take a record
    // cut it to kFaceNameMax.
    lf.lfFaceName = ar.ReadString();
    return lf;
}

void CLogFont::WriteTemplate(TemplateWriter& out) const
{
    out << "    <font>\n\n";
    out.text("        ", "name", lfFaceName);
    // The size is written in points, but the orientation stays in the record's tenths of a degree,
    // not in GetAngle's degrees.
    out.decimal("        ", "point-size", GetPointSize(), 1);
    out.number("        ", "orientation", lfOrientation);
    out.number("        ", "weight", lfWeight);
    out.number("        ", "italic", lfItalic);
    out.number("        ", "underline", lfUnderline);
    out.number("        ", "strike-out", lfStrikeOut);
    out << "\n    </font>\n\n";
}

/*
 * Converts between the content of a QTextEdit and inline markup, with CHARFORMAT2 as the format
 * both directions share. Loading runs ReadCommands, which splits markup into plain text and
 * positioned commands, then BuildRuns, which replays the commands into runs, and then ToQt, which
 * puts each run on the document. Saving reads every character's format back through FromQt and
 * hands it to a MarkupWriter, which simulates the readers so that it knows which tags are needed.
 * ToQt and FromQt keep exact values in user properties that Qt's own font attributes cannot hold,
 * so the two must change together. CFontSizeList fits heights to what a face offers, both for the
 * size combo and for each run that BuildRuns completes.
 */
#include "quillo/quillo_format.h"

#include "platform/font_catalogue.h"

#include <QComboBox>
#include <QFontDatabase>
#include <QLineEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

#include <algorithm>
#include <cmath>

namespace quillo {

namespace {

// User properties of the editing area's character formats.
constexpr int FaceProperty = QTextFormat::UserProperty + 1;
// Holds the exact twips. FromQt prefers it to the point size, so a height survives the trip
// without passing through floating point.
constexpr int HeightProperty = QTextFormat::UserProperty + 2;
// The relative size in percent. MarkupWriter writes the size as a signed percentage when this is
// not zero.
constexpr int StyleProperty = QTextFormat::UserProperty + 3;
constexpr int CharsetProperty = QTextFormat::UserProperty + 4;
// Written together with the face property, and read back only when that one is present.
constexpr int PitchProperty = QTextFormat::UserProperty + 5;

constexpr int MinHeight = 20;    // 1 point
constexpr int MaxHeight = 20000; // 1000 points

// Red sits in the lowest byte, the reverse of the usual hex notation: 0x00FF8000 gives red 0,
// green 0x80 and blue 0xFF.
QColor ColourOf(std::uint32_t rgb)
{
    return QColor(rgb & 0xff, (rgb >> 8) & 0xff, (rgb >> 16) & 0xff);
}

// The inverse of ColourOf. Alpha is dropped, since the packed value has no place for it.
std::uint32_t RgbOf(const QColor& c)
{
    return std::uint32_t(c.red()) | (std::uint32_t(c.green()) << 8) |
           (std::uint32_t(c.blue()) << 16);
}

} // namespace

QStringList FaceSource::Faces() const
{
    return platform::FontCatalogue::faces();
}

// Packs two descriptors into one value: a variable pitch face gives 0x2227 and a fixed pitch one
// 0x3136. The character set bits 16-23 stay zero here, so a derived source has to supply them if
// it wants a face change to carry a character set.
std::uint32_t FaceSource::FaceBits(const QString& face) const
{
    const platform::FontCatalogue::FaceInfo info = platform::FontCatalogue::info(face);
    // Zero doubles as the mark for a face that is not offered, so a known face must never produce
    // it.
    if (!info.found)
        return 0;
    // Variable pitch Swiss or fixed pitch modern; the metrics also mark the face TrueType (4).
    const std::uint32_t logical = info.fixedPitch ? 0x31 : 0x22;
    // Bit 1 (0x02) is the one CFontSizeList::Scalable tests. With it set, the face gets the fixed
    // list of sizes and RasterHeights is not asked.
    const std::uint32_t metrics = (info.fixedPitch ? 0x30 : 0x21) | 0x04 | 0x02;
    return (logical << 8) | metrics;
}

// Any known face counts as TrueType here. A derived source whose FaceBits returns a value for
// raster faces has to override this as well.
bool FaceSource::IsTrueType(const QString& face) const
{
    return FaceBits(face) != 0;
}

// An empty list makes Snap fall back to plain point sizes instead of picking from a list.
QList<int> FaceSource::RasterHeights(const QString&) const
{
    return {};
}

// Rounds to the nearest 10 twips, which is half a point, and prints a decimal only when a half
// remains. 245 gives r = 250 and p = 12, and since 250 is not 240 the text is 12.5; 235 gives r =
// 240 and p = 12, so the text is 12.
QString TwipsToPointText(int t)
{
    const int r = (t + 5) / 10 * 10;
    const int p = (t + 5) / 20;
    if (r == p * 20)
        return QString::number(p);
    return QString::asprintf("%.1f", r / 20.0);
}

// Negative values are mirrored through ceil, so -2.5 becomes -3 just as 2.5 becomes 3; floor alone
// would give -2.
int RoundHalfAway(double value)
{
    return int(value < 0 ? std::ceil(value - 0.5) : std::floor(value + 0.5));
}

// Only two different neighbours form a pair: CR LF becomes one line feed, but LF LF stays two, so
// empty lines survive. After a pair the scan starts afresh, so CR LF CR LF gives two.
QString NormaliseLineBreaks(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (!IsLineBreakChar(c)) {
            out += c;
            continue;
        }
        out += QLatin1Char('\n');
        if (i + 1 < text.size() && IsLineBreakChar(text[i + 1]) && text[i + 1] != c)
            ++i;
    }
    return out;
}

// ---------------------------------------------------------------------------------------------

void CFontSizeList::ReadMetrics(const QString& face, std::uint32_t faceBits)
{
    // The caller's bits are ignored. The face source is asked again, so the pitch always belongs
    // to the name being looked up.
    Q_UNUSED(faceBits);
    const std::uint32_t bits = m_faces->FaceBits(face.left(31));
    m_pitch = std::uint8_t(bits & 0xff);
}

// Relies on m_pitch, so ReadMetrics must have run for the same face first. An outline face leaves
// the list empty, which Snap reads as having no heights of its own.
void CFontSizeList::CollectHeights(const QString& face)
{
    m_heights.clear();
    if (Scalable())
        return;
    m_heights = m_faces->RasterHeights(face.left(31));
    // Snap takes the front and back as the smallest and largest height and compares neighbours, so
    // the list has to be ascending.
    std::sort(m_heights.begin(), m_heights.end());
}

void CFontSizeList::Fill(QComboBox* combo, const QString& face, std::uint32_t faceBits)
{
    ReadMetrics(face, faceBits);
    CollectHeights(face);
    // Clearing the combo also clears an editable combo's text, so what the user typed is saved
    // first and put back at the end.
    const QString text = combo->currentText();
    // Keeps the combo's signals quiet while it is rebuilt, so that listeners do not take the
    // intermediate states for a choice of size.
    const QSignalBlocker block(combo);
    combo->clear();
    if (Scalable()) {
        for (int size : {8,  9,  10, 11, 12, 14,  16,  18,  20,  22, 24,
                         26, 28, 36, 48, 72, 108, 144, 192, 288, 432})
            combo->addItem(QString::number(size));
    } else {
        for (int height : m_heights)
            combo->addItem(TwipsToPointText(height));
    }
    // Adding the first item to an empty combo selects it, so the selection is removed again. This
    // also empties the edit field, which is why the text is restored only afterwards.
    combo->setCurrentIndex(-1);
    if (combo->isEditable())
        combo->setEditText(text);
}

// Refreshes pitch and heights for the format's own face, so a call does not depend on an earlier
// Fill and replaces the state one left behind. The size bit of the mask is set only when the
// height really changes.
bool CFontSizeList::Snap(CHARFORMAT2& format, bool keepFraction)
{
    ReadMetrics(format.szFaceName, 0);
    CollectHeights(format.szFaceName);
    const int t = format.yHeight;
    int s = t;
    if (m_heights.isEmpty()) {
        // Markup sizes keep their twips and are only clamped. Typed sizes go to whole points with
        // halves upwards: 250 gives 260 / 20 = 13 points, or 260 twips, while 249 gives 12 points,
        // or 240. The sum is done in 64 bits so that a huge height cannot overflow.
        if (keepFraction)
            s = std::clamp(t, MinHeight, MaxHeight);
        else
            s = std::clamp(int((qint64(t) + 10) / 20), 1, 1000) * 20;
    } else if (m_heights.size() == 1 || t <= m_heights.front()) {
        s = m_heights.front();
    } else if (t >= m_heights.back()) {
        s = m_heights.back();
    } else {
        // Finds the neighbours with a <= t < b and takes the nearer one, the larger on a tie: with
        // 200 and 240, a height of 220 becomes 240 and 219 becomes 200. Equal neighbours never
        // satisfy the condition, so duplicates do no harm.
        for (qsizetype k = 1; k < m_heights.size(); ++k) {
            const int a = m_heights[k - 1];
            const int b = m_heights[k];
            if (a <= t && t < b) {
                s = t - a >= b - t ? b : a;
                break;
            }
        }
    }
    if (s == t)
        return false;
    format.dwMask |= CFM_SIZE;
    format.yHeight = s;
    return true;
}

// ---------------------------------------------------------------------------------------------

QTextCharFormat ToQt(const CHARFORMAT2& f)
{
    QTextCharFormat q;
    if (f.dwMask & CFM_FACE) {
        QString family = platform::FontCatalogue::installedFamily(f.szFaceName);
        q.setFontFamilies(QStringList{family.isEmpty() ? f.szFaceName : family});
        q.setProperty(FaceProperty, f.szFaceName);
        q.setProperty(PitchProperty, int(f.bPitchAndFamily));
    }
    if (f.dwMask & CFM_CHARSET)
        q.setProperty(CharsetProperty, int(f.bCharSet));
    if (f.dwMask & CFM_SIZE) {
        // Point size and height property come from the same clamped value, so the size shown and
        // the size saved agree.
        const int height = std::clamp(f.yHeight, MinHeight, MaxHeight);
        q.setFontPointSize(height / 20.0);
        q.setProperty(HeightProperty, height);
    }
    if (f.dwMask & CFM_STYLE)
        q.setProperty(StyleProperty, int(f.sStyle));
    if (f.dwMask & CFM_BOLD)
        q.setFontWeight(f.dwEffects & CFE_BOLD ? QFont::Bold : QFont::Normal);
    if (f.dwMask & CFM_ITALIC)
        q.setFontItalic(f.dwEffects & CFE_ITALIC);
    if (f.dwMask & CFM_UNDERLINE)
        q.setFontUnderline(f.dwEffects & CFE_UNDERLINE);
    // The mask covers both the superscript and the subscript bit, as Qt has a single alignment for
    // the two. If both effects are set, superscript wins.
    if (f.dwMask & CFM_SUPERSCRIPT) {
        q.setVerticalAlignment(f.dwEffects & CFE_SUPERSCRIPT ? QTextCharFormat::AlignSuperScript
                               : f.dwEffects & CFE_SUBSCRIPT ? QTextCharFormat::AlignSubScript
                                                             : QTextCharFormat::AlignNormal);
    }
    if (f.dwMask & CFM_COLOR)
        q.setForeground(ColourOf(f.crTextColor));
    return q;
}

// Starts from the fallback and overrides only what the Qt format really carries, so an attribute
// that is absent means the default. The mask is full in every case, because each field then has a
// value.
CHARFORMAT2 FromQt(const QTextCharFormat& q, const CHARFORMAT2& fallback)
{
    CHARFORMAT2 f = fallback;
    f.dwMask = DefaultFormatMask;
    if (q.hasProperty(FaceProperty)) {
        f.szFaceName = q.stringProperty(FaceProperty);
        f.bPitchAndFamily = std::uint8_t(q.intProperty(PitchProperty));
    } else if (!q.fontFamilies().toStringList().isEmpty()) {
        // For formats that did not pass through ToQt: the first family stands for the face, cut to
        // the 31 characters a face name may have.
        f.szFaceName = q.fontFamilies().toStringList().front().left(31);
    }
    if (q.hasProperty(CharsetProperty))
        f.bCharSet = std::uint8_t(q.intProperty(CharsetProperty));
    // Exact twips come first; otherwise the point size is converted, for instance 12.5 points to
    // 250 twips.
    if (q.hasProperty(HeightProperty))
        f.yHeight = q.intProperty(HeightProperty);
    else if (q.hasProperty(QTextFormat::FontPointSize))
        f.yHeight = int(std::lround(q.fontPointSize() * 20));
    // Unlike the other fields, a missing relative size does not take the fallback's value but
    // means an absolute height.
    f.sStyle = q.hasProperty(StyleProperty) ? short(q.intProperty(StyleProperty)) : 0;
    // An effect present in Qt but switched off clears the fallback's bit, while an absent one
    // leaves it. Text explicitly set to normal weight is therefore not bold even under a bold
    // default.
    auto effect = [&](int property, bool on, std::uint32_t bit) {
        if (q.hasProperty(property))
            f.dwEffects = on ? f.dwEffects | bit : f.dwEffects & ~bit;
    };
    effect(QTextFormat::FontWeight, q.fontWeight() >= QFont::Bold, CFE_BOLD);
    effect(QTextFormat::FontItalic, q.fontItalic(), CFE_ITALIC);
    effect(QTextFormat::TextUnderlineStyle, q.fontUnderline(), CFE_UNDERLINE);
    if (q.hasProperty(QTextFormat::TextVerticalAlignment)) {
        // Both bits are cleared first, so that an explicit normal alignment overrides a raised or
        // lowered default.
        f.dwEffects &= ~(CFE_SUPERSCRIPT | CFE_SUBSCRIPT);
        if (q.verticalAlignment() == QTextCharFormat::AlignSuperScript)
            f.dwEffects |= CFE_SUPERSCRIPT;
        else if (q.verticalAlignment() == QTextCharFormat::AlignSubScript)
            f.dwEffects |= CFE_SUBSCRIPT;
    }
    if (q.hasProperty(QTextFormat::ForegroundBrush))
        f.crTextColor = RgbOf(q.foreground().color());
    return f;
}

// The first fragment touching the selection is the reference, and every later one clears the mask
// bits of the fields in which it differs. A mixed field still holds the first fragment's value, so
// callers must check the mask before using it.
CHARFORMAT2 SelectionFormat(const QTextEdit& edit, const CHARFORMAT2& fallback)
{
    const QTextCursor cursor = edit.textCursor();
    if (!cursor.hasSelection())
        return FromQt(edit.currentCharFormat(), fallback);
    const QTextDocument* doc = edit.document();
    const int start = cursor.selectionStart();
    const int end = cursor.selectionEnd();
    bool first = true;
    CHARFORMAT2 result;
    for (QTextBlock block = doc->findBlock(start); block.isValid() && block.position() < end;
         block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            // The selection end is exclusive: a fragment that only touches either edge does not
            // take part.
            if (fragment.position() + fragment.length() <= start || fragment.position() >= end)
                continue;
            const CHARFORMAT2 f = FromQt(fragment.charFormat(), fallback);
            if (first) {
                result = f;
                first = false;
                continue;
            }
            // Bold, italic and underline have the same value as mask bit and as effect bit, so the
            // difference can be tested and cleared with one constant. Superscript and subscript
            // share a mask and need their own test.
            const std::uint32_t diff = result.dwEffects ^ f.dwEffects;
            for (std::uint32_t bit : {CFM_BOLD, CFM_ITALIC, CFM_UNDERLINE})
                if (diff & bit)
                    result.dwMask &= ~bit;
            if (diff & (CFE_SUPERSCRIPT | CFE_SUBSCRIPT))
                result.dwMask &= ~CFM_SUPERSCRIPT;
            if (result.yHeight != f.yHeight)
                result.dwMask &= ~CFM_SIZE;
            if (result.sStyle != f.sStyle)
                result.dwMask &= ~CFM_STYLE;
            if (result.crTextColor != f.crTextColor)
                result.dwMask &= ~CFM_COLOR;
            if (result.szFaceName != f.szFaceName)
                result.dwMask &= ~CFM_FACE;
            if (result.bCharSet != f.bCharSet)
                result.dwMask &= ~CFM_CHARSET;
        }
    }
    // A selection can contain no fragment at all, for example just a paragraph break; the typing
    // format answers then.
    return first ? FromQt(edit.currentCharFormat(), fallback) : result;
}

// Merging touches only the properties ToQt has set. The explicit zero for the relative size
// matters, because an old percentage left in place would be written by MarkupWriter instead of the
// new height.
void ApplyToSelection(QTextEdit& edit, const CHARFORMAT2& format, const CHARFORMAT2& fallback)
{
    Q_UNUSED(fallback);
    QTextCharFormat q = ToQt(format);
    // An absolute size clears a relative one and the other way round.
    if ((format.dwMask & CFM_SIZE) && !(format.dwMask & CFM_STYLE))
        q.setProperty(StyleProperty, 0);
    edit.mergeCurrentCharFormat(q);
}

// ---------------------------------------------------------------------------------------------

CHARFORMAT2 CTextFormat::DefaultFormat(const QuilloFontDefaults& d, std::uint32_t colour) const
{
    CHARFORMAT2 f;
    f.dwMask = DefaultFormatMask;
    if (d.bold)
        f.dwEffects |= CFE_BOLD;
    if (d.italic)
        f.dwEffects |= CFE_ITALIC;
    if (d.underline)
        f.dwEffects |= CFE_UNDERLINE;
    f.yHeight = d.size;
    f.sStyle = 0;
    f.crTextColor = colour;
    f.bCharSet = std::uint8_t(d.charset & 0xff);
    f.szFaceName = d.face.left(31);
    // Takes the logical pitch and family from bits 8-15, not the metrics byte that CFontSizeList
    // uses.
    f.bPitchAndFamily = std::uint8_t((m_faces->FaceBits(f.szFaceName) >> 8) & 0xff);
    return f;
}

// Fills m_commands for BuildRuns and returns the text without the tags. Anything ParseTag does not
// accept stays in the text, its opening bracket included, and scanning goes on with the very next
// character, so a real tag further along is still found.
QString CTextFormat::ReadCommands(const QString& markup)
{
    m_commands.clear();
    QString plain;
    PositionCounter positions;
    for (qsizetype i = 0; i < markup.size(); ++i) {
        const QChar c = markup[i];
        if (c == QLatin1Char('<')) {
            const qsizetype close = markup.indexOf(QLatin1Char('>'), i + 1);
            if (close >= 0 &&
                ParseTag(markup.mid(i, close - i + 1), positions.count(), m_commands)) {
                i = close;
                continue;
            }
        }
        plain += c;
        // Only characters kept as text are counted, so command positions refer to the plain text
        // and not to the markup.
        positions.add(c);
    }
    return NormaliseLineBreaks(plain);
}

// Finds the format in force before the opening tag that this closer matches. Null means there is
// nothing to restore, and the caller then picks a default. The pointer refers to a format owned by
// m_runs, so it is good only until the runs are cleared.
const CHARFORMAT2* CTextFormat::FindRestoreFormat(const tagFORMATCMD& closing) const
{
    const int count = int(m_commands.size());
    int m = closing.match;
    if (m < 0 || m >= count)
        return nullptr;
    // Steps back over closed tags of the same kind that directly precede the opener in the command
    // list. With open (0), close (1), open (2), close (3), all of one kind, the last closer starts
    // at 2, sees closer 1 and moves to 0, so it restores what preceded the first opening.
    while (m >= 1 && m_commands[size_t(m - 1)].kind == closing.kind) {
        const int next = m_commands[size_t(m - 1)].match;
        // A match has to lie before its closer, so m falls with every step and the loop ends even
        // on inconsistent commands.
        if (next < 0 || next >= m - 1)
            break;
        m = next;
    }
    const int p = m_commands[size_t(m)].position;
    if (p == 0)
        return nullptr;
    const CHARFORMAT2* found = nullptr;
    // Run positions ascend, so the last run starting before p covers character p - 1, the one just
    // ahead of the opening tag.
    for (const tagTEXTFORMAT& run : m_runs) {
        if (run.position >= p)
            break;
        found = run.format.get();
    }
    return found;
}

// Replays the commands from ReadCommands in order. Commands at one position all edit the same run;
// a new position starts a run as a copy of the one before. There is always a run at position 0,
// even without any command.
void CTextFormat::BuildRuns(const QuilloFontDefaults& d, std::uint32_t colour)
{
    ClearRuns();
    const CHARFORMAT2 base = DefaultFormat(d, colour);
    CFontSizeList sizes(*m_faces);
    m_runs.push_back({0, std::make_unique<CHARFORMAT2>(base)});
    const double m = d.size / 20.0;
    for (const tagFORMATCMD& cmd : m_commands) {
        if (cmd.position != m_runs.back().position) {
            // The run is snapped before it is copied, so its successor and any later restore start
            // from a height the face really has.
            sizes.Snap(*m_runs.back().format, true);
            m_runs.push_back({cmd.position, std::make_unique<CHARFORMAT2>(*m_runs.back().format)});
        }
        CHARFORMAT2& f = *m_runs.back().format;
        const bool opening = cmd.kind & kOpening;
        const int kind = cmd.kind & 0x7f;
        auto restore = [&] {
            const CHARFORMAT2* from = FindRestoreFormat(cmd);
            if (from)
                f = *from;
            return from != nullptr;
        };
        switch (kind) {
        case FontFace:
            if (opening) {
                f.szFaceName = cmd.argument.left(31);
                const std::uint32_t bits = m_faces->FaceBits(f.szFaceName);
                // The character set and pitch follow the new face, so those of the previous face
                // do not linger.
                f.bCharSet = std::uint8_t(bits >> 16);
                f.bPitchAndFamily = std::uint8_t(bits >> 8);
            } else if (!restore()) {
                // With nothing to restore, a face or size closer resets the whole format, whereas
                // a colour closer further down resets only the colour. MarkupWriter::CloseTop
                // mirrors this difference.
                f = base;
            }
            break;
        case FontSize:
            if (opening) {
                const QString& a = cmd.argument;
                const bool relative =
                    a.startsWith(QLatin1Char('+')) || a.startsWith(QLatin1Char('-'));
                double points = 0;
                if (relative) {
                    const double n =
                        ParseSizeValue(a.mid(1), 0) * (a[0] == QLatin1Char('-') ? -1 : 1);
                    f.sStyle = short(std::clamp(n, -32768.0, 32767.0));
                    // The percentage applies to the default size, not to the size in force. With a
                    // default of 240 twips, m is 12, so +50 gives 18 points (360 twips) and -25
                    // gives 9 points (180 twips).
                    points = n < 0 ? m - std::abs(n) * m / 100 : m + std::abs(n) * m / 100;
                } else {
                    f.sStyle = 0;
                    points = ParseSizeValue(a, 0);
                }
                // A height beyond reason is clamped before it is stored.
                f.yHeight = int(std::clamp(points * 20 + 0.5, -1.0, double(MaxHeight) + 1));
            } else if (!restore()) {
                f = base;
            }
            break;
        case FontColour:
            if (opening) {
                quint32 rgb = f.crTextColor;
                // An unreadable colour leaves the current one in place, but the tag still counts
                // as an opening for its closer.
                if (ParseColourValue(cmd.argument, rgb))
                    f.crTextColor = rgb;
            } else if (!restore()) {
                f.crTextColor = base.crTextColor;
            }
            break;
        case BoldCmd:
        case ItalicCmd:
        case UnderlineCmd:
        case SuperscriptCmd:
        case SubscriptCmd: {
            const std::uint32_t bit = kind == BoldCmd          ? CFE_BOLD
                                      : kind == ItalicCmd      ? CFE_ITALIC
                                      : kind == UnderlineCmd   ? CFE_UNDERLINE
                                      : kind == SuperscriptCmd ? CFE_SUPERSCRIPT
                                                               : CFE_SUBSCRIPT;
            // Effects do not nest: one closer switches the effect off however many times it was
            // opened.
            f.dwEffects = opening ? f.dwEffects | bit : f.dwEffects & ~bit;
            break;
        }
        default:
            break;
        }
    }
    // The run reaching the end is snapped like the others.
    sizes.Snap(*m_runs.back().format, true);
}

void CTextFormat::MarkupToControl(const QString& markup, const QuilloFontDefaults& d,
                                  std::uint32_t colour, QTextEdit& edit)
{
    // The order is fixed, since BuildRuns reads the commands that this call stores.
    const QString plain = ReadCommands(markup);
    BuildRuns(d, colour);
    // Plain text only: the content never goes through an HTML reader. Loading is not a step
    // the user can undo.
    QTextDocument* doc = edit.document();
    doc->setUndoRedoEnabled(false);
    edit.setPlainText(plain);
    // The character count includes the final paragraph separator, so a text of three characters
    // gives 4 - 1 = 3. Clamping run positions to this keeps the cursor inside the document.
    const int end = doc->characterCount() - 1;
    QTextCursor cursor(doc);
    cursor.beginEditBlock();
    for (size_t r = 0; r < m_runs.size(); ++r) {
        const int from = std::min(m_runs[r].position, end);
        const int to = r + 1 < m_runs.size() ? std::min(m_runs[r + 1].position, end) : end;
        const QTextCharFormat q = ToQt(*m_runs[r].format);
        if (to > from) {
            cursor.setPosition(from);
            cursor.setPosition(to, QTextCursor::KeepAnchor);
            cursor.setCharFormat(q);
        }
        // The last run sets the typing format even when it covers no characters, as with a tag at
        // the very end. The cursor is placed first, because moving it would replace the typing
        // format with that of the text there.
        if (r + 1 == m_runs.size()) {
            cursor.setPosition(to);
            edit.setTextCursor(cursor);
            edit.setCurrentCharFormat(q);
        }
    }
    cursor.endEditBlock();
    doc->setUndoRedoEnabled(true);
}

namespace {

// The state one reader has built at a point of the markup being written.
struct ReaderState
{
    std::uint32_t effects = 0;
    QString face;
    int height = 0;
    int style = 0;
    std::uint32_t colour = 0;
};

// Keeps other effect bits out of the comparison, as no tag could express them.
constexpr std::uint32_t EffectBits =
    CFE_BOLD | CFE_ITALIC | CFE_UNDERLINE | CFE_SUPERSCRIPT | CFE_SUBSCRIPT;

// The values follow the order in which ReaderState declares its fields. Character set and pitch
// are left out, because a face tag carries only the name and BuildRuns derives both from it.
ReaderState StateOf(const CHARFORMAT2& f)
{
    return {f.dwEffects & EffectBits, f.szFaceName, f.yHeight, f.sStyle, f.crTextColor};
}

bool SameFace(const ReaderState& a, const ReaderState& b)
{
    return a.face.compare(b.face, Qt::CaseInsensitive) == 0;
}
bool SameSize(const ReaderState& a, const ReaderState& b)
{
    // The style counts too: 18 points absolute and +50 percent of 12 points have equal heights but
    // are written differently.
    return a.height == b.height && a.style == b.style;
}

// The control's characters and the format of each.
struct ControlContent
{
    QString text;
    std::vector<ReaderState> formats;
};

ControlContent ReadContent(const QTextEdit& edit, const CHARFORMAT2& def)
{
    ControlContent content;
    // The document's own characters, paragraph and line separators as line feeds; a
    // non-breaking space stays one (the plain-text view would make it a blank).
    content.text = edit.document()->toRawText();
    for (QChar& c : content.text)
        if (c == QChar::ParagraphSeparator || c == QChar::LineSeparator)
            c = QLatin1Char('\n');

    // Each character's format, read fragment by fragment.
    const qsizetype size = content.text.size();
    // Paragraph breaks belong to no fragment, so every entry starts as the default and the vector
    // has one entry per character from the outset.
    content.formats.assign(size_t(size), StateOf(def));
    const QTextDocument* doc = edit.document();
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const ReaderState s = StateOf(FromQt(fragment.charFormat(), def));
            for (int p = fragment.position();
                 p < fragment.position() + fragment.length() && p < size; ++p)
                content.formats[size_t(p)] = s;
        }
    }
    return content;
}

// Writes the markup of the characters given one by one. Both readers are followed while
// writing: this control's (a font closer restores the whole format in force before its
// opening) and the label programs' (a face or size closer restores face, size and the bold,
// italic and underline effects; a colour closer the colour alone). Whatever a closer undoes
// that the next character needs is written again, so both read back the formatting written.
class MarkupWriter
{
public:
    // Both readers begin with the default format, so text in that format is written without any
    // tags.
    MarkupWriter(const ReaderState& base, size_t length) : m_base(base), m_own(base), m_label(base)
    {
        m_written.reserve(length);
    }

    // A break takes up a position like any character, so it must be recorded or later restores
    // would look at the wrong entry. Its own format is not written.
    void LineBreak()
    {
        m_written.push_back(m_own);
        m_out += QLatin1Char('\n');
    }

    void Character(QChar c, const ReaderState& cur)
    {
        const int position = int(m_written.size());
        // Closers come first because they restore whole states and may undo effects, sizes or
        // faces. The checks below then compare with what is left and write again only what is
        // missing.
        CloseChangedFonts(cur, position);
        Effect(cur, CFE_BOLD, BoldCmd, QLatin1String("<b>"), QLatin1String("</b>"));
        Effect(cur, CFE_ITALIC, ItalicCmd, QLatin1String("<i>"), QLatin1String("</i>"));
        Effect(cur, CFE_UNDERLINE, UnderlineCmd, QLatin1String("<u>"), QLatin1String("</u>"));
        if (Needs(FontSize, cur)) {
            // A relative size is written with its sign, such as +50, because the reader tells it
            // from an absolute one by that sign.
            const QString value =
                cur.style ? QString::asprintf("%+d", cur.style) : TwipsToPointText(cur.height);
            OpenFont(position, FontSize, value, QStringLiteral("<font size=\"%1\">").arg(value));
            m_own.height = m_label.height = cur.height;
            m_own.style = m_label.style = cur.style;
        }
        Effect(cur, CFE_SUPERSCRIPT, SuperscriptCmd, QLatin1String("<sup>"),
               QLatin1String("</sup>"));
        Effect(cur, CFE_SUBSCRIPT, SubscriptCmd, QLatin1String("<sub>"), QLatin1String("</sub>"));
        if (Needs(FontColour, cur)) {
            const QString value =
                QString::asprintf("#%02X%02X%02X", cur.colour & 0xff, (cur.colour >> 8) & 0xff,
                                  (cur.colour >> 16) & 0xff);
            OpenFont(position, FontColour, value,
                     QStringLiteral("<font colour=\"%1\">").arg(value));
            m_own.colour = m_label.colour = cur.colour;
        }
        if (Needs(FontFace, cur)) {
            OpenFont(position, FontFace, cur.face,
                     QStringLiteral("<font face=\"%1\">").arg(cur.face));
            m_own.face = m_label.face = cur.face;
        }
        // Recorded after all tags, so the entry holds the format in which this character itself
        // will be read.
        m_written.push_back(m_own);
        m_out += c;
    }

    // At the end only the effects the default lacks are closed; open font tags stay open.
    QString Finish()
    {
        // The effects are closed in the reverse of the order in which Character opens them.
        const std::uint32_t extra = m_own.effects & ~m_base.effects;
        if (extra & CFE_SUBSCRIPT)
            m_out += QLatin1String("</sub>");
        if (extra & CFE_SUPERSCRIPT)
            m_out += QLatin1String("</sup>");
        if (extra & CFE_UNDERLINE)
            m_out += QLatin1String("</u>");
        if (extra & CFE_ITALIC)
            m_out += QLatin1String("</i>");
        if (extra & CFE_BOLD)
            m_out += QLatin1String("</b>");
        return m_out;
    }

private:
    // Whether either reader's font attribute of that kind differs from the character's.
    bool Needs(int kind, const ReaderState& cur) const
    {
        switch (kind) {
        case FontFace:
            return !SameFace(m_own, cur) || !SameFace(m_label, cur);
        case FontSize:
            return !SameSize(m_own, cur) || !SameSize(m_label, cur);
        default:
            return m_own.colour != cur.colour || m_label.colour != cur.colour;
        }
    }

    // Font attributes to change: close down through the latest tag of each.
    void CloseChangedFonts(const ReaderState& cur, int position)
    {
        // Every pass tests again, since closing for one kind may have changed the state of the
        // next.
        for (int kind : {int(FontSize), int(FontColour), int(FontFace)}) {
            if (!Needs(kind, cur))
                continue;
            auto it = std::find_if(m_open.rbegin(), m_open.rend(), [&](int index) {
                return (m_cmds[size_t(index)].kind & 0x7f) == kind;
            });
            if (it == m_open.rend())
                continue;
            // A font closer does not say what it closes, so inner tags have to go first. With
            // size, colour and face open and the colour changing, rend - it is 2 and keep is 1:
            // face and colour are closed, size stays open, and Character opens the face again if
            // it is still needed.
            const size_t keep = size_t(m_open.rend() - it) - 1;
            while (m_open.size() > keep)
                CloseTop(position);
        }
    }

    // The counterpart of CTextFormat::FindRestoreFormat, and the two must follow the same rule. It
    // reads m_written at p - 1 instead of searching runs. The range checks are absent because
    // CloseTop is the only source of closers here and links each to an opener already in the list.
    const ReaderState* RestoreFrom(const tagFORMATCMD& closer) const
    {
        int m = closer.match;
        while (m >= 1 && m_cmds[size_t(m - 1)].kind == closer.kind)
            m = m_cmds[size_t(m - 1)].match;
        const int p = m_cmds[size_t(m)].position;
        return p == 0 ? nullptr : &m_written[size_t(p - 1)];
    }

    void CloseTop(int position)
    {
        const int opener = m_open.back();
        m_open.pop_back();
        tagFORMATCMD closer;
        closer.position = position;
        closer.kind = m_cmds[size_t(opener)].kind & 0x7f;
        closer.match = opener;
        // With nothing to restore (the opening at the start) this control's reader takes the
        // default format, or for a colour the default colour alone.
        const ReaderState* restored = RestoreFrom(closer);
        const ReaderState& from = restored ? *restored : m_base;
        // Example: after plain text a larger size is opened, then bold begins inside it. When the
        // size ends while bold goes on, the restored state is the plain one, so Effect has to
        // write the bold tag a second time.
        if (restored || closer.kind != FontColour)
            m_own = from;
        else
            m_own.colour = m_base.colour;
        if (closer.kind == FontColour) {
            m_label.colour = from.colour;
        } else {
            m_label.face = from.face;
            m_label.height = from.height;
            m_label.style = from.style;
            m_label.effects = (m_label.effects & (CFE_SUPERSCRIPT | CFE_SUBSCRIPT)) |
                              (from.effects & (CFE_BOLD | CFE_ITALIC | CFE_UNDERLINE));
        }
        m_cmds.push_back(closer);
        m_out += QLatin1String("</font>");
    }

    void OpenFont(int position, int kind, const QString& argument, const QString& tag)
    {
        tagFORMATCMD opener;
        opener.position = position;
        opener.kind = quint8(kOpening | kind);
        opener.argument = argument;
        // The index is taken before the command is appended, so it names the opener itself;
        // CloseTop later uses it as the closer's match.
        m_open.push_back(int(m_cmds.size()));
        m_cmds.push_back(opener);
        m_out += tag;
    }

    void Effect(const ReaderState& cur, std::uint32_t bit, int kind, QLatin1String on,
                QLatin1String off)
    {
        const bool want = cur.effects & bit;
        // A tag is left out only when both readers already agree with the character. Repeating it
        // for one of them does not disturb the other, since switching on or off twice has the same
        // result.
        if (bool(m_own.effects & bit) == want && bool(m_label.effects & bit) == want)
            return;
        tagFORMATCMD cmd;
        cmd.position = int(m_written.size());
        cmd.kind = quint8((want ? kOpening : 0) | kind);
        // Effect commands are recorded although no closer refers to them: standing between two
        // font tags, they stop the backward step in RestoreFrom exactly as they do in the reader.
        m_cmds.push_back(cmd);
        m_out += want ? on : off;
        m_own.effects = want ? m_own.effects | bit : m_own.effects & ~bit;
        m_label.effects = want ? m_label.effects | bit : m_label.effects & ~bit;
    }

    const ReaderState m_base;
    QString m_out;
    // The commands in the order their tags are written, which is the order ReadCommands will
    // produce on reading.
    FormatCommands m_cmds;
    std::vector<int> m_open; // indices in m_cmds of the font openers not closed yet
    // The state of this control's reader at each position written; its size is the current
    // position.
    std::vector<ReaderState> m_written;
    ReaderState m_own;   // what this control's reader has built
    ReaderState m_label; // what the label programs' reader has built
};

} // namespace

QString CTextFormat::MarkupFromControl(const QTextEdit& edit, const QuilloFontDefaults& d,
                                       std::uint32_t colour) const
{
    const CHARFORMAT2 def = DefaultFormat(d, colour);
    const ControlContent content = ReadContent(edit, def);
    const QString& raw = content.text;
    MarkupWriter writer(StateOf(def), size_t(raw.size()));
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const QChar c = raw[i];
        if (IsLineBreakChar(c)) {
            // One line feed per break, a pair of different break characters included.
            if (i + 1 < raw.size() && IsLineBreakChar(raw[i + 1]) && raw[i + 1] != c)
                ++i;
            writer.LineBreak();
            continue;
        }
        // Formats are indexed by the position in the raw text, not by the writer's own count,
        // which falls behind once a pair of breaks has been merged.
        writer.Character(c, content.formats[size_t(i)]);
    }
    return writer.Finish();
}

} // namespace quillo

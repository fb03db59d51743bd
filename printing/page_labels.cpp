/*
 * Builds the header and footer lines of a print job from "$" format strings, and saves, loads and
 * exports their settings. DrawPageLabels asks IsDue which parts belong on the sheet, DrawParts
 * expands, places and paints their runs, and the page counter then moves on. Text takes two steps:
 * SplitSection cuts the raw format, then ExpandCode replaces codes within one section. Defaults
 * stay pending until GetPart or Serialize needs them, while loading or copying settings discards
 * them in takeParts.
 */
#include "page_labels.h"

#include "model/element.h"
#include "model/element_list.h"
#include "model/template_writer.h"
#include "platform/messages.h"
#include "platform/no_memory.h"

#include <QColor>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPainter>

#include <algorithm>
#include <ctime>
#include <limits>
#include <new>
#include <utility>
#include <vector>

// Constructed during static initialisation, normally before an application object exists, so the
// constructor applies its defaults at once; a later SetDefaults leaves a new set pending.
CPageLabels thePageLabels;

namespace {

// The date and time formatted with the C library's strftime codes in the
// user's locale (the programs set the C locale from the environment).
QString FormatDateTime(const QDateTime& when, const QString& format)
{
    // strftime returns 0 for an empty pattern, which the loop below cannot tell from a buffer that
    // is too small.
    if (format.isEmpty())
        return {};
    const QByteArray pattern = format.toLocal8Bit();
    const std::time_t seconds = std::time_t(when.toSecsSinceEpoch());
    std::tm local{};
    if (!localtime_r(&seconds, &local))
        return {};
    // No conversion yields more than a few dozen bytes; a result that is
    // legitimately empty ends the loop at the limit.
    const size_t limit = 1024 + size_t(pattern.size()) * 128;
    std::vector<char> buffer(256 + size_t(pattern.size()) * 4);
    // A two-byte pattern such as "%x" tries 264, 1056 and then 1280 bytes before giving up with an
    // empty string.
    for (;;) {
        const size_t n = std::strftime(buffer.data(), buffer.size(), pattern.constData(), &local);
        if (n > 0)
            return QString::fromLocal8Bit(buffer.data(), qsizetype(n));
        if (buffer.size() >= limit)
            return {};
        buffer.resize(std::min(limit, buffer.size() * 4));
    }
}

// A COLORREF keeps red in its lowest byte: 0x0000FF becomes red 255, green 0, blue 0.
QColor ToQColor(COLORREF c)
{
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

} // namespace

// --- PageLabelContext ---

std::optional<QString> PageLabelContext::ElementData(const QString& name) const
{
    if (const CElement* element = theElementList.FindElement(name))
        return element->GetData();
    // Differs from an element with empty data: ExpandCode prints nothing for empty data, but
    // leaves the code standing as text when it gets no value.
    return std::nullopt;
}

// --- CPageLabels ---

CPageLabels::CPageLabels() : m_pendingDefaults(Defaults{CLogFont::theDefaultLogFont(), 0})
{
    // Without an application there is no face to size the font with: the
    // size it gets then stays.
    if (!qGuiApp)
        applyDefaults();
}

CPageLabels::~CPageLabels() = default;

void CPageLabels::SetDefaults(const LOGFONT& textFont, COLORREF textColour)
{
    // Only recorded here; a second call before any part is used replaces the first.
    m_pendingDefaults = Defaults{textFont, textColour};
}

void CPageLabels::applyPendingDefaults()
{
    // Must be cleared before the loop: CreateLines reaches GetPart, which would call back into
    // this method for as long as defaults were pending. The caller has checked that a value is
    // present.
    const Defaults defaults = *std::exchange(m_pendingDefaults, std::nullopt);
    for (int p = Header; p <= Footer; ++p) {
        Part& part = m_parts[size_t(p)];
        part.Font.SetLogFont(defaults.font);
        // Replaces the height that came with the default font, and follows SetLogFont because the
        // part's own font does the conversion.
        part.Font.lfHeight = part.Font.PointsToHeight(9);
        part.TextColour = defaults.colour;
        if (part.Runs[0] || part.Runs[1] || part.Runs[2])
            CreateLines(p, defaults.colour);
    }
}

// The old runs go first, so a failure does not bring them back. If one allocation fails midway,
// HasRuns is false and IsDue skips the part. Each run receives the address of the part's font, so
// the Part must stay where it is while runs exist.
bool CPageLabels::CreateLines(int part, COLORREF colour)
{
    FreeLines(part);
    Part& p = GetPart(part);
    return platform::tryRun([&] {
        for (auto& run : p.Runs) {
            run = std::make_unique<PageLabelRun>(&p.Font);
            run->Colour = colour;
        }
    });
}

void CPageLabels::FreeLines(int part)
{
    for (auto& run : GetPart(part).Runs)
        run.reset();
}

// In "a:$D<%H:%M>:c" the separators are at 1 and 11, as the colon at 7 lies between brackets; the
// centre is the 9 characters from 2. The scan stops at the second separator, so later colons
// belong to the right section. Brackets do not nest, and an unclosed "<" hides every colon after
// it.
QString CPageLabels::SplitSection(const QString& format, int section)
{
    qsizetype colon[2] = {-1, -1};
    int found = 0;
    bool counting = true;
    for (qsizetype i = 0; i < format.size() && found < 2; ++i) {
        const QChar c = format.at(i);
        if (c == QLatin1Char('<'))
            counting = false;
        else if (c == QLatin1Char('>'))
            counting = true;
        else if (c == QLatin1Char(':') && counting)
            colon[found++] = i;
    }
    switch (section) {
    case Left:
        return found >= 1 ? format.left(colon[0]) : QString();
    case Centre: {
        if (found == 0)
            return {};
        // With a single separator the centre runs to the end: "a:b" gives "b".
        const qsizetype end = found >= 2 ? colon[1] : format.size();
        return format.mid(colon[0] + 1, end - colon[0] - 1);
    }
    case Right:
        return found >= 2 ? format.mid(colon[1] + 1) : QString();
    default:
        return {};
    }
}

QString CPageLabels::GetSectionText(int part, int section, const PageLabelContext& context) const
{
    const QString text = SplitSection(GetPart(part).Format, section);
    QString out;
    out.reserve(text.size());
    // ExpandCode moves i forward by at least one, so the loop ends. Its result is appended without
    // another scan, so a "$" or colon inside element data or a file name prints as it is.
    for (qsizetype i = 0; i < text.size();) {
        if (text.at(i) == QLatin1Char('$'))
            out += ExpandCode(text, i, context);
        else
            out += text.at(i++);
    }
    return out;
}

QString CPageLabels::ExpandCode(const QString& text, qsizetype& index,
                                const PageLabelContext& context) const
{
    const qsizetype at = index;
    if (at + 1 >= text.size()) {
        index = at + 1;
        return QStringLiteral("$");
    }
    const QChar next = text.at(at + 1);
    // Past the two-character code; only a bracketed argument that is accepted moves it further. An
    // unknown code consumes both characters, so "$$P" prints as "$$P" and not as a page number.
    index = at + 2;
    switch (next.toUpper().unicode()) {
    case 'D':
    case 'T': {
        QString format =
            next.toUpper() == QLatin1Char('D') ? QStringLiteral("%x") : QStringLiteral("%X");
        if (at + 2 < text.size() && text.at(at + 2) == QLatin1Char('<')) {
            const qsizetype close = text.indexOf(QLatin1Char('>'), at + 3);
            // Without a closing bracket the default format is used and the
            // bracket and what follows are copied as they are.
            if (close >= 0) {
                // For "$D<%H:%M>" at 0 the closing bracket is at 8, so the format is the 5
                // characters from 3 and index becomes 9.
                format = text.mid(at + 3, close - at - 3);
                index = close + 1;
            }
        }
        return FormatDateTime(context.CurrentDateTime(), format);
    }
    case 'E': {
        if (text.size() - (at + 2) >= 3 && text.at(at + 2) == QLatin1Char('<')) {
            const qsizetype close = text.indexOf(QLatin1Char('>'), at + 3);
            if (close >= 0) {
                // When no element matches, index stays just after the "E", so "$E" is returned and
                // the caller copies "<name>" as plain text.
                if (const auto data = context.ElementData(text.mid(at + 3, close - at - 3))) {
                    index = close + 1;
                    return *data;
                }
            }
        }
        break;
    }
    case 'F': {
        const QString path = context.LabelPath();
        return path.isEmpty() ? QString() : QFileInfo(path).fileName();
    }
    case 'W':
        return context.LabelPath();
    case 'P':
        return QString::number(PageNumber);
    case 'U':
        return context.UserName();
    default:
        break;
    }
    // Not a code: the dollar sign and the character after it as they are.
    return QStringLiteral("$") + next;
}

bool CPageLabels::IsDue(int part) const
{
    // A part that is not printed is not due whatever the defaults: a page
    // without page labels does not size their font.
    const Part& unsized = m_parts.at(size_t(part));
    if (!unsized.Print || !unsized.HasRuns())
        return false;
    // GetPart may apply pending defaults and recreate the runs, which can fail, so they are tested
    // again.
    const Part& p = GetPart(part);
    return p.Print && p.HasRuns() && (p.FirstPageOnly == 0 || PageNumber <= 1);
}

bool CPageLabels::DrawPageLabels(PageLabelJob& job)
{
    const bool headerDue = IsDue(Header);
    const bool footerDue = IsDue(Footer);
    // PageNumber does not advance on a sheet where nothing is due.
    if (!headerDue && !footerDue)
        return true;
    DrawParts(job, headerDue, footerDue);

    // Advanced only after drawing, so "$P" shows the current sheet's number.
    const int page = PageNumber++;
    // Only a part that is printed makes the separate first sheet: one that
    // is switched off but still marked would leave that sheet blank.
    const auto ownSheet = [this](int part) {
        const Part& p = GetPart(part);
        return p.Print && p.HasRuns() && p.FirstPageOnly != 0;
    };
    // With a first-page-only header and an ordinary footer, sheet 1 gets both, then the nested
    // call draws the footer alone as page 2. The counter is past 1 by then, so the recursion goes
    // one level deep.
    if (page == 1 && (ownSheet(Header) || ownSheet(Footer))) {
        if (!job.NewPage())
            return false;
        return DrawPageLabels(job);
    }
    return true;
}

void CPageLabels::DrawParts(PageLabelJob& job, bool headerDue, bool footerDue)
{
    const platform::Rect area = job.PrintableRect();
    const int W = area.width();
    for (int part = Header; part <= Footer; ++part) {
        if (!(part == Header ? headerDue : footerDue))
            continue;
        // The y below is counted from the printable area's top, hence the subtraction of area.top.
        // With top 50, bottom 2900, offset 100 and cell height 40, the footer lies at 2710.
        Part& p = GetPart(part);
        // An offset from a file may be extreme: 64 bits, clamped.
        const int y = part == Header
                          ? p.Offset
                          : int(std::clamp<qint64>(
                                qint64(area.bottom) - p.Offset - p.Font.GetCellHeight() - area.top,
                                std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
        for (int section = Left; section <= Right; ++section) {
            PageLabelRun& run = *p.Runs[size_t(section)];
            run.SetText(GetSectionText(part, section, job));
            if (section == Left) {
                run.X = 0;
            } else {
                // The text must be set before it is measured. The width is ten times finer than W
                // and is rounded: with W 1900 and w 1234 the text takes 123, so the centre run
                // starts at 888 and the right one at 1777.
                const int w = run.GetTextWidth();
                run.X = section == Centre ? (W - (w + 5) / 10) / 2 : W - (w + 5) / 10;
            }
            run.Y = y;
        }
    }

    QPainter& painter = job.Painter();
    painter.save();
    for (int part = Header; part <= Footer; ++part) {
        if (!(part == Header ? headerDue : footerDue))
            continue;
        // The runs share the part's font: each is drawn in its own colour.
        for (const auto& run : GetPart(part).Runs) {
            painter.setPen(ToQColor(run->Colour));
            run->Draw(painter, area);
        }
    }
    painter.restore();
}

void CPageLabels::Serialize(platform::Archive& ar)
{
    if (ar.IsStoring()) {
        // The loop reads m_parts directly, without GetPart, so pending defaults have to be applied
        // here or unsized fonts would be written.
        applyDefaults();
        for (Part& p : m_parts) {
            ar << qint32(p.Print) << qint32(p.FirstPageOnly) << qint32(p.Offset);
            ar.WriteString(p.Format);
            p.Font.Serialize(ar);
            ar << quint32(p.TextColour);
        }
        return;
    }

    // Read whole before anything is replaced; the fonts are sized when a part
    // is shown or printed.
    std::array<Part, 2> read;
    for (Part& r : read) {
        // The order of fields must match the storing branch above.
        ar >> r.Print >> r.FirstPageOnly >> r.Offset;
        r.Format = ar.ReadString();
        r.Font = CLogFont(CLogFont::ReadRecord(ar), CLogFont::Unmeasured{});
        ar >> r.TextColour;
    }
    takeParts({&read[0], &read[1]});
}

void CPageLabels::TakeSettings(const CPageLabels& from)
{
    // GetPart settles the source's own pending defaults first, so the values copied are the ones
    // it would print with.
    takeParts({&from.GetPart(Header), &from.GetPart(Footer)});
}

void CPageLabels::takeParts(const std::array<const Part*, 2>& from)
{
    // Every field the defaults set is replaced.
    m_pendingDefaults.reset();
    for (int part = Header; part <= Footer; ++part) {
        const Part& in = *from[size_t(part)];
        Part& out = m_parts[size_t(part)];
        out.Print = in.Print;
        out.FirstPageOnly = in.FirstPageOnly;
        out.Offset = in.Offset;
        out.Format = in.Format;
        out.Font = in.Font;
        out.TextColour = in.TextColour;
        // Runs are made after the font and colour are in place. CreateLines and FreeLines go
        // through GetPart, so defaults still pending here would overwrite the settings just
        // copied.
        if (out.Print)
            CreateLines(part, out.TextColour);
        else
            FreeLines(part);
    }
}

void CPageLabels::WriteTemplate(TemplateWriter& out) const
{
    out << "<page-labels>\n\n";
    for (int part = Header; part <= Footer; ++part) {
        // Goes through GetPart, so even an export made before any other use writes the sized
        // default font.
        const Part& p = GetPart(part);
        const QString tag = part == Header ? QStringLiteral("header") : QStringLiteral("footer");
        out << QStringLiteral("  <%1>\n\n").arg(tag);
        out.number("    ", "print", p.Print);
        out.number("    ", "first-page-only", p.FirstPageOnly);
        // The offset is written as stored, in 0.1 mm, whatever units the dialog shows.
        out << QStringLiteral("    <offset units=\"TMM\" value=\"%1\"/>\n").arg(p.Offset);
        out.text("    ", "format", p.Format);
        out << "\n";
        p.Font.WriteTemplate(out);
        out << QStringLiteral("    <text-colour=\"%1\"/>\n").arg(FormatColour(p.TextColour));
        out << QStringLiteral("\n  </%1>\n\n").arg(tag);
    }
    out << "</page-labels>\n\n";
}

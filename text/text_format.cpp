/*
 * Turns the markup of a text into a list of commands, and the commands into runs, each holding the
 * font and colour that apply from its position up to the next run. Parse keeps the needed order:
 * ReadMarkup fills the commands first, then BuildRuns derives the runs from them. Write goes back
 * from commands to markup and does not use the runs. An archive holds both lists but not the draw
 * fonts, which are made again from the font records on loading.
 */
#include "text_format.h"

#include <algorithm>
#include <limits>

namespace {

// Bytes the smallest records take in an archive: a command (position, kind,
// an empty string, match) and a run (four int32 and a font record with an
// empty face name).
constexpr qint64 kMinCommandBytes = 4 + 1 + 1 + 4;
constexpr qint64 kMinRunBytes = 16 + 20 + 8 + 1;

[[noreturn]] void refuse(platform::ArchiveError::Cause cause, const char* what)
{
    throw platform::ArchiveError(cause, what);
}

// The count is checked against the bytes left before a caller reserves memory for it. With 100
// bytes left and 10 per command, 10 commands pass and 11 are refused.
qint32 readCount(platform::Archive& ar, qint64 minBytes, const char* what)
{
    qint32 n = 0;
    ar >> n;
    if (n < 0 || n > ar.bytesLeft() / minBytes)
        refuse(platform::ArchiveError::BadCount, what);
    return n;
}

} // namespace

CTextFormat::CTextFormat() = default;

CTextFormat::~CTextFormat()
{
    ClearCommands();
    ClearRuns();
}

CTextFormat::CTextFormat(const CTextFormat& other)
{
    *this = other;
}

CTextFormat& CTextFormat::operator=(const CTextFormat& other)
{
    if (this == &other)
        return *this;
    m_commands = other.m_commands;
    // Each run gets a font record of its own; copying the pointer alone would let a change made
    // through one object show in the other.
    TextRuns runs;
    runs.reserve(other.m_runs.size());
    for (const tagTEXTFORMAT& r : other.m_runs) {
        tagTEXTFORMAT copy = r;
        copy.font = std::make_shared<CLogFont>(*r.font);
        copy.drawFont = MakeDrawFont(*copy.font);
        runs.push_back(std::move(copy));
    }
    m_runs = std::move(runs);
    return *this;
}

void CTextFormat::Parse(QString& text, int offset, const CLogFont& baseFont, COLORREF baseColour)
{
    ReadMarkup(text, offset, m_commands);
    BuildRuns(baseFont, baseColour);
}

bool CTextFormat::ParseTag(const QString& tag, int position)
{
    return ::ParseTag(tag, position, m_commands);
}

std::shared_ptr<QFont> CTextFormat::MakeDrawFont(const CLogFont& font)
{
    return std::make_shared<QFont>(font.MakeQFont(1));
}

// Finds the run in force just before the opening that this closing ends. With an opening at 5
// closed at 9, the runs start at 0, 5 and 9, and the result is run 0. An opening at position 0 has
// nothing before it, so -1 sends the caller to the base font or colour.
int CTextFormat::FindRestoreRun(const tagFORMATCMD& closing) const
{
    const int count = int(m_commands.size());
    int i = closing.match;
    if (i < 0 || i >= count)
        return -1;
    // A closer of the same attribute standing directly before the opening
    // leads on to its own opening.
    while (i > 0 && m_commands[size_t(i - 1)].kind == closing.kind) {
        // Take one stretch from 3 to 6 and a second of the same kind from 6 to 9. Closing the
        // second without this step would restore the first one's font from the run at 3; following
        // the match leads to the opening at 3 and so to run 0. A match must lie before its closer,
        // so i falls at each step and the loop ends.
        const int next = m_commands[size_t(i - 1)].match;
        if (next < 0 || next >= i - 1)
            break;
        i = next;
    }
    const qint32 p = m_commands[size_t(i)].position;
    if (p == 0)
        return -1;
    for (size_t r = 1; r < m_runs.size(); ++r)
        if (m_runs[r].position >= p)
            return int(r) - 1;
    return -1;
}

// The last run is the working state: a command further on first splits off a copy of it, while
// commands at the same position change it together. Commands at 0, 4 and 4 give two runs, at 0 and
// 4.
void CTextFormat::BuildRuns(const CLogFont& baseFont, COLORREF baseColour)
{
    ClearRuns();
    tagTEXTFORMAT first;
    first.colour = baseColour;
    first.font = std::make_shared<CLogFont>(baseFont);
    first.font->SetFaceName(baseFont.lfFaceName);
    m_runs.push_back(first);
    const double basePoints = baseFont.GetPointSize();

    for (const tagFORMATCMD& cmd : m_commands) {
        const quint8 kind = cmd.kind & 0x7F;
        const bool opening = cmd.kind & kOpening;
        // A non-breaking space changes neither font nor colour, so it must not split a run.
        if (kind == NonBreakingSpace || !IsValidKindByte(cmd.kind))
            continue;
        // A command behind the last run (only in a damaged record) changes
        // that run, so that runs keep increasing.
        if (cmd.position > m_runs.back().position) {
            tagTEXTFORMAT next = m_runs.back();
            next.position = cmd.position;
            // Copying the run copied only the pointer; without a new record the changes below
            // would also alter the previous run.
            next.font = std::make_shared<CLogFont>(*m_runs.back().font);
            m_runs.push_back(std::move(next));
        }
        tagTEXTFORMAT& run = m_runs.back();
        CLogFont& font = *run.font;
        switch (kind) {
        case FontFace:
        case FontSize:
            if (opening && kind == FontFace) {
                font.SetFaceName(cmd.argument);
            } else if (opening) {
                font.SetHeight(font.PointsToHeight(ParseSizeValue(cmd.argument, basePoints)));
            } else {
                // The whole font record comes back, not just the face or size, so bold or italic
                // set since the opening is undone too. The fallback replaces the record itself, so
                // the font reference must not be used after it.
                const int found = FindRestoreRun(cmd);
                if (found >= 0)
                    font = *m_runs[size_t(found)].font;
                else
                    run.font = std::make_shared<CLogFont>(baseFont);
            }
            break;
        case FontColour:
            if (opening) {
                ParseColourValue(cmd.argument, run.colour);
            } else {
                const int found = FindRestoreRun(cmd);
                run.colour = found >= 0 ? m_runs[size_t(found)].colour : baseColour;
            }
            break;
        case BoldCmd:
            font.SetBold(opening ? 1 : 0);
            break;
        case ItalicCmd:
            font.SetItalic(opening ? 1 : 0);
            break;
        case UnderlineCmd:
            font.SetUnderline(opening ? 1 : 0);
            break;
        case SuperscriptCmd:
        case SubscriptCmd: {
            (kind == SuperscriptCmd ? run.superscript : run.subscript) = opening ? 1 : 0;
            const double p = font.GetPointSize();
            // Opening takes two thirds of the current size and closing one and a half times it: 12
            // points become 8, then 12 again.
            font.SetHeight(font.PointsToHeight(opening ? p / 3 * 2 : p * 0.5 * 3));
            break;
        }
        default:
            break;
        }
    }
    // Draw fonts are made last because a run's record can change until the next run is split off.
    for (tagTEXTFORMAT& run : m_runs)
        run.drawFont = MakeDrawFont(*run.font);
}

QString CTextFormat::Write(const QString& text, int offset) const
{
    return WriteMarkup(text, offset, m_commands);
}

// Searches the commands, since BuildRuns leaves this kind out of the runs.
bool CTextFormat::IsNonBreakingAt(int position) const
{
    for (const tagFORMATCMD& cmd : m_commands)
        if (cmd.kind == (kOpening | NonBreakingSpace) && cmd.position == position)
            return true;
    return false;
}

// Positions are counted from the given one: for runs at 0, 5 and 9, position 6 gives the run of 5
// at 0 and the run of 9 at 3. The copies share their font records with this object. The result is
// empty when no run starts at or before the position.
TextRuns CTextFormat::GetRunsFrom(int position) const
{
    TextRuns out;
    qsizetype from = -1;
    for (qsizetype r = qsizetype(m_runs.size()) - 1; r >= 0; --r)
        if (m_runs[size_t(r)].position <= position) {
            from = r;
            break;
        }
    if (from < 0)
        return out;
    for (size_t r = size_t(from); r < m_runs.size(); ++r) {
        tagTEXTFORMAT copy = m_runs[r];
        copy.position = r == size_t(from) ? 0 : m_runs[r].position - position;
        out.push_back(std::move(copy));
    }
    return out;
}

// The font is copied, but no position is set; the run keeps the default of its type.
void CTextFormat::AddRun(const CLogFont& font, COLORREF colour)
{
    tagTEXTFORMAT run;
    run.colour = colour;
    run.font = std::make_shared<CLogFont>(font);
    run.drawFont = MakeDrawFont(*run.font);
    m_runs.push_back(std::move(run));
}

// Only the commands move; the runs keep their positions until BuildRuns is called again.
void CTextFormat::ShiftCommands(int delta)
{
    // Positions read from a file may lie anywhere: they stop at the ends of
    // the range rather than wrap to the other side of the text.
    for (tagFORMATCMD& cmd : m_commands)
        cmd.position = qint32(std::clamp<qint64>(qint64(cmd.position) + delta,
                                                 std::numeric_limits<qint32>::min(),
                                                 std::numeric_limits<qint32>::max()));
}

void CTextFormat::ClearCommands()
{
    m_commands.clear();
}

void CTextFormat::ClearRuns()
{
    m_runs.clear();
}

void CTextFormat::Serialize(platform::Archive& ar)
{
    if (ar.IsStoring()) {
        ar << qint32(m_commands.size());
        for (const tagFORMATCMD& cmd : m_commands) {
            ar << cmd.position << cmd.kind;
            ar.WriteString(cmd.argument);
            ar << cmd.match;
        }
        ar << qint32(m_runs.size());
        for (const tagTEXTFORMAT& run : m_runs) {
            ar << run.position << qint32(run.colour) << run.superscript << run.subscript;
            run.font->Serialize(ar);
        }
        return;
    }
    using platform::ArchiveError;
    // Loading fills local lists and moves them in at the end, so a refused record leaves this
    // object unchanged.
    FormatCommands commands;
    const qint32 nCommands = readCount(ar, kMinCommandBytes, "too many format commands");
    commands.reserve(size_t(nCommands));
    for (qint32 i = 0; i < nCommands; ++i) {
        tagFORMATCMD cmd;
        ar >> cmd.position >> cmd.kind;
        cmd.argument = ar.ReadString();
        ar >> cmd.match;
        if (!IsValidKindByte(cmd.kind))
            refuse(ArchiveError::BadData, "unknown format command");
        // A closing lacks the kOpening bit, so this comparison picks out font closings only while
        // the font kinds are numbered up to FontColour.
        const bool fontClosing = cmd.kind <= FontColour;
        if (fontClosing) {
            // Closes an earlier opening of its own kind.
            if (cmd.match < 0 || cmd.match >= i ||
                commands[size_t(cmd.match)].kind != (cmd.kind | kOpening))
                refuse(ArchiveError::BadData, "font closing without its opening");
        } else if (cmd.match != 0) {
            refuse(ArchiveError::BadData, "match on a command that closes no font");
        }
        commands.push_back(std::move(cmd));
    }
    TextRuns runs;
    const qint32 nRuns = readCount(ar, kMinRunBytes, "too many text runs");
    if (nRuns == 0)
        refuse(ArchiveError::BadData, "no text runs");
    runs.reserve(size_t(nRuns));
    for (qint32 i = 0; i < nRuns; ++i) {
        tagTEXTFORMAT run;
        qint32 colour = 0;
        ar >> run.position >> colour >> run.superscript >> run.subscript;
        run.colour = COLORREF(colour);
        // GetRunsFrom searches from the back and relies on this order: the first run at 0, each
        // later one strictly further on. Positions 0, 5, 5 are refused.
        if (i == 0 ? run.position != 0 : run.position <= runs.back().position)
            refuse(ArchiveError::BadData, "text runs out of order");
        run.font = std::make_shared<CLogFont>();
        run.font->Serialize(ar);
        run.drawFont = MakeDrawFont(*run.font);
        runs.push_back(std::move(run));
    }
    m_commands = std::move(commands);
    m_runs = std::move(runs);
}

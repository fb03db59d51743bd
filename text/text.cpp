/*
 * Builds, copies, stores and exports a text element; measuring, drawing and number formatting are
 * declared in the header only. Two markups run side by side: the sample markup is what the record
 * keeps, and the data markup is copied from it and then shifted onto the text being shown. Lines
 * take their runs from the data markup, so it must be ready before lines are inserted, and lines
 * must be made anew once it changes. Loading fills a scratch element, moves its fields over, then
 * rebuilds data markup, lines and layout in that order. Changes to font or colours go through the
 * same chain, starting from the sample.
 */
#include "text/text.h"

#include "model/box.h"
#include "model/globals.h"
#include "model/helpers.h"
#include "model/record_geometry.h"
#include "model/template_writer.h"
#include "model/text_preferences.h"
#include "platform/message_ids.h"
#include "platform/messages.h"
#include "text/bullet_array.h"

#include <algorithm>
#include <new>

#include <QCoreApplication>

namespace {

QString DefaultSampleText()
{
    // The string table may have no entry for the title; the built-in wording then keeps a new
    // element from starting with an empty sample.
    const QString s = platform::StringTable::text(msg::kSampleTextTitle);
    return s.isEmpty() ? QCoreApplication::translate("CText", "Sample Text") : s;
}

void OutOfMemory()
{
    platform::ShowMessage(msg::kInsufficientMemory, platform::MB_OK);
}

qint32 ReadInt(platform::Archive& ar)
{
    qint32 v = 0;
    ar >> v;
    return v;
}

} // namespace

// One flag for all text elements, since IsApplyingPrintData is asked without an instance.
bool CText::s_printData = false;

CText::CText()
{
    const TextElementPreferences::Text& p = theTextPreferences.TextPreferences;
    // The font comes first: the height limits are snapped through it and both markups get their
    // first run from it.
    BaseFont.SetLogFont(p.Font);
    ColouredBackground = p.ColouredBackground;
    TextColour = p.TextColour;
    BackgroundColour = p.BackgroundColour;
    HorzJustify = p.HorzJustify;
    VertJustify = p.VertJustify;
    PreserveLineBreaks = p.PreserveLineBreaks;
    MinHeight = BaseFont.SnapHeight(p.MinPointSize);
    MaxHeight = BaseFont.SnapHeight(p.MaxPointSize);
    SampleText = DefaultSampleText();
    DataText = SampleText;
    DataMarkup.AddRun(BaseFont, TextColour);
    SampleMarkup.AddRun(BaseFont, TextColour);
    // Gives the new element one empty line at text position 0, which needs the run just added to
    // the data markup. The sample text is not split into lines here.
    InsertLine(0, 0);
}

// The copy starts with its own LayoutRuns of 0 and no held data, as CopyMembers carries neither
// over.
CText::CText(const CText& other) : CElement(other), TextElementServices(other)
{
    CopyMembers(other);
}

CText& CText::operator=(const CText& other)
{
    // Without this test, self-assignment would lose data: CreateBorder, CreateBullets and
    // CopyLines each drop what this element holds before they read the source.
    if (this == &other)
        return *this;
    CElement::operator=(other);
    CopyMembers(other);
    return *this;
}

CText::~CText() = default;

void CText::CopyMembers(const CText& other)
{
    Origin = other.Origin;
    DataText = other.DataText;
    TextRect = other.TextRect;
    BaseFont = other.BaseFont;
    ColouredBackground = other.ColouredBackground;
    TextColour = other.TextColour;
    BackgroundColour = other.BackgroundColour;
    DataMarkup = other.DataMarkup;
    // Belongs to the data markup just copied: its commands already stand shifted by this amount,
    // and a different value would make the next AlignDataMarkup move them wrongly.
    m_markupShift = other.m_markupShift;
    ForceSpellCheck = other.ForceSpellCheck;
    FormatRect = other.FormatRect;
    HorzJustify = other.HorzJustify;
    VertJustify = other.VertJustify;
    CopyFitOn = other.CopyFitOn;
    MinHeight = other.MinHeight;
    MaxHeight = other.MaxHeight;
    LineSpacing = other.LineSpacing;
    LineSpaceAmount = other.LineSpaceAmount;
    PreserveLineBreaks = other.PreserveLineBreaks;
    MaxLines = other.MaxLines;
    // Border and bullets are owned by one element each, so the copy gets new objects rather than
    // shared pointers.
    if (other.Border)
        CreateBorder(other.Border.get());
    else
        Border.reset();
    BorderRect = other.BorderRect;
    HorzMargin = other.HorzMargin;
    VertMargin = other.VertMargin;
    if (other.Bullets)
        CreateBullets(other.Bullets.get());
    else
        Bullets.reset();
    BulletLines = other.BulletLines;
    SampleText = other.SampleText;
    SampleMarkup = other.SampleMarkup;
    NumFormat = other.NumFormat;
    DecimalPlaces = other.DecimalPlaces;
    PrimarySymbol = other.PrimarySymbol;
    SecondarySymbol = other.SecondarySymbol;
    UseSecondarySymbol = other.UseSecondarySymbol;
    RawValue = other.RawValue;
    // Comes after the data markup, because InsertLine builds each line's runs from this element's
    // markup and not from the source's lines.
    CopyLines(other);
}

// --- Lines ---

bool CText::InsertLine(int index, int start, const QString& text)
{
    try {
        // A start with no runs from it on falls back to the runs of the whole text, so that the
        // line still has a font and colour.
        TextRuns runs = DataMarkup.GetRunsFrom(start);
        if (runs.empty())
            runs = DataMarkup.GetRunsFrom(0);
        auto line = std::make_unique<CTextLine>(std::move(runs), text);
        // An index out of range is moved to the nearest end: with two lines, 7 appends at 2 and -1
        // inserts at 0.
        index = std::clamp(index, 0, int(Lines.size()));
        Lines.insert(Lines.begin() + index, std::move(line));
        // LineStarts runs parallel to Lines: entry i is the position in the text of line i's first
        // character. The limit keeps the insertion valid when LineStarts is the shorter of the
        // two.
        LineStarts.insert(std::min<qsizetype>(index, LineStarts.size()), start);
    } catch (const std::bad_alloc&) {
        OutOfMemory();
        return false;
    }
    return true;
}

void CText::DeleteLines()
{
    Lines.clear();
    LineStarts.clear();
}

// The source must be another element, since this one's lines are deleted first. On failure the
// lines copied so far remain and false is returned.
bool CText::CopyLines(const CText& source)
{
    DeleteLines();
    for (size_t i = 0; i < source.Lines.size(); ++i) {
        // A source line without a recorded start is taken to begin at position 0.
        const int start = qsizetype(i) < source.LineStarts.size() ? source.LineStarts[i] : 0;
        if (!InsertLine(int(i), start, source.Lines[i]->GetText()))
            return false;
        // The new line has text and runs but no place yet; taking the source's origin keeps the
        // layout without measuring again.
        Lines[i]->SetOrigin(source.Lines[i]->GetOrigin());
    }
    return true;
}

bool CText::CreateBorder(const CBox* source)
{
    // The old border goes before the copy is made, so source must not be this element's own
    // border. If memory runs out, the element is left with none. CreateBullets works the same way.
    Border.reset();
    try {
        Border = source ? std::make_unique<CBox>(*source) : std::make_unique<CBox>();
    } catch (const std::bad_alloc&) {
        OutOfMemory();
        return false;
    }
    return true;
}

bool CText::CreateBullets(const CBulletArray* source)
{
    Bullets.reset();
    try {
        Bullets =
            source ? std::make_unique<CBulletArray>(*source) : std::make_unique<CBulletArray>();
    } catch (const std::bad_alloc&) {
        OutOfMemory();
        return false;
    }
    return true;
}

int CText::FindLastBreakableSpace(int line) const
{
    if (line < 0 || line >= int(Lines.size()))
        return -1;
    // Wrapped lines record where their first character stands, after the
    // spaces dropped at the break, so the position is exact.
    const int base = line < LineStarts.size() ? LineStarts[line] : 0;
    const QString& text = Lines[size_t(line)]->GetText();
    // Searches backwards and asks the markup by position in the whole text. For a line starting at
    // 10 with the text "ab cd", the space at index 2 is looked up at 12, and 2 is returned if it
    // may break.
    for (int o = int(text.size()) - 1; o >= 0; --o)
        if (text.at(o) == QLatin1Char(' ') && !DataMarkup.IsNonBreakingAt(base + o))
            return o;
    return -1;
}

// --- Record ---

void CText::Serialize(platform::Archive& ar)
{
    // The base class's part stands first in the record, for saving and loading alike.
    CElement::Serialize(ar);
    if (ar.IsLoading()) {
        LoadRecord(ar);
        return;
    }
    // The order and width of these fields are the file format: ReadRecordInto reads them in the
    // same sequence, so a field added or moved here must be matched there.
    ar << Origin << DataText << qint32(ColouredBackground) << quint32(TextColour)
       << quint32(BackgroundColour) << TextRect << FormatRect;
    ar << qint32(ForceSpellCheck);
    ar << qint32(HorzJustify) << qint32(VertJustify) << qint32(CopyFitOn) << qint32(MinHeight)
       << qint32(MaxHeight) << qint32(PreserveLineBreaks) << qint32(MaxLines);
    ar << qint32(LineSpacing) << qint32(LineSpaceAmount);
    BaseFont.Serialize(ar);
    SampleMarkup.Serialize(ar);
    if (theFileVersion >= 605) {
        ar << qint32(NumFormat) << qint32(DecimalPlaces) << PrimarySymbol << SecondarySymbol
           << qint32(UseSecondarySymbol);
    }
    // A flag of 1 or 0 tells the reader whether a border record follows; the bullets below use the
    // same scheme.
    ar << qint32(Border ? 1 : 0);
    if (Border)
        Border->Serialize(ar);
    ar << BorderRect << qint32(HorzMargin) << qint32(VertMargin);
    ar << qint32(Bullets ? 1 : 0);
    if (Bullets) {
        Bullets->Serialize(ar);
        // The lines that carry bullets are stored only along with the bullets, as a count followed
        // by one int32 each.
        ar.WriteCount(quint64(BulletLines.size()));
        for (int line : BulletLines)
            ar << qint32(line);
    }
    ar << SampleText;
}

// Fields are read into a fresh element; this one takes them only when the
// whole record was read.
void CText::LoadRecord(platform::Archive& ar)
{
    // The constructor's values stand in for fields an older file lacks: a record before version
    // 240, for instance, keeps normal line spacing and an amount of 100.
    CText t;
    t.DeleteLines();
    ReadRecordInto(ar, t);
    TakeRecord(t);
    LayOutLoadedRecord();
}

namespace {

// Files before version 260 kept a list of laid-out lines: read and dropped; each entry is at
// least an int32, an empty string and two int32.
void SkipLegacyTextLines(platform::Archive& ar)
{
    const qint32 n = ReadInt(ar);
    // Each entry takes at least 13 bytes, so the bytes left limit the count: with 130 left, 10
    // passes and 11 throws. A damaged count is thus refused before the loop starts.
    if (n < 0 || n > ar.bytesLeft() / 13)
        throw platform::ArchiveError(platform::ArchiveError::BadCount,
                                     "too many legacy text lines");
    for (qint32 i = 0; i < n; ++i) {
        ReadInt(ar);
        QString ignored;
        ar >> ignored;
        ReadInt(ar);
        ReadInt(ar);
    }
}

} // namespace

// The record's fields in the file's order, by the file's version. Files before version 110 kept
// the filter and case rules here; those go into this element at once, as they always did.
void CText::ReadRecordInto(platform::Archive& ar, CText& t)
{
    const int v = theFileVersion;
    ReadRecordGeometry(ar, t.Origin);
    ar >> t.DataText;
    t.ColouredBackground = ReadInt(ar);
    // Saved as an unsigned 32-bit value and read as a signed one; the cast restores the same bits.
    t.TextColour = COLORREF(ReadInt(ar));
    t.BackgroundColour = COLORREF(ReadInt(ar));
    ReadRecordGeometry(ar, t.TextRect);
    ReadRecordGeometry(ar, t.FormatRect);
    if (v < 110) {
        Filter = ReadInt(ar);
        Coercion = ReadInt(ar);
    }
    if (v >= 105)
        t.ForceSpellCheck = ReadInt(ar);
    t.HorzJustify = ReadInt(ar);
    t.VertJustify = ReadInt(ar);
    t.CopyFitOn = ReadInt(ar);
    t.MinHeight = ReadInt(ar);
    t.MaxHeight = ReadInt(ar);
    t.PreserveLineBreaks = ReadInt(ar);
    t.MaxLines = ReadInt(ar);
    if (v >= 240) {
        t.LineSpacing = ReadInt(ar);
        t.LineSpaceAmount = ReadInt(ar);
    }
    // Read before the sample markup, because the branch for older files builds its run from this
    // font.
    t.BaseFont.Serialize(ar);
    if (v >= 260) {
        t.SampleMarkup.Serialize(ar);
    } else {
        // The old list stands where newer files have the sample markup. It must be read past, or
        // every later field would be taken from the wrong place.
        SkipLegacyTextLines(ar);
        // Older files have no sample markup, so the sample becomes plain text in the base font and
        // colour.
        t.SampleMarkup.ClearCommands();
        t.SampleMarkup.BuildRuns(t.BaseFont, t.TextColour);
    }
    if (v >= 605) {
        t.NumFormat = ReadInt(ar);
        t.DecimalPlaces = ReadInt(ar);
        ar >> t.PrimarySymbol >> t.SecondarySymbol;
        t.UseSecondarySymbol = ReadInt(ar);
    }
    if (ReadInt(ar) != 0) {
        t.Border = std::make_unique<CBox>();
        t.Border->Serialize(ar);
    }
    ReadRecordGeometry(ar, t.BorderRect);
    ReadRecordGeometry(ar, t.HorzMargin);
    ReadRecordGeometry(ar, t.VertMargin);
    // The version is tested first so that ReadInt is not called for a file before 104, which has
    // no bullet flag; calling it would consume bytes of whatever follows.
    if (v >= 104 && ReadInt(ar) != 0) {
        t.Bullets = std::make_unique<CBulletArray>();
        t.Bullets->Serialize(ar);
        const quint64 n = ar.ReadCount(4);
        t.BulletLines.resize(qsizetype(n));
        for (int& line : t.BulletLines)
            line = ReadInt(ar);
    }
    // From 110 on the sample is stored by itself, with its line breaks normalised if the file is
    // older than 260. Before that there is no separate sample, and the data text serves as both.
    if (v >= 110) {
        ar >> t.SampleText;
        if (v < 260)
            t.SampleText = NormaliseLineBreaks(t.SampleText);
    } else {
        t.SampleText = t.DataText;
    }
}

// The whole record read: this element takes it over.
void CText::TakeRecord(CText& t)
{
    // Nothing here reads the archive, so a bad record cannot stop it halfway. The data markup is
    // not taken, as LayOutLoadedRecord derives it from the sample markup.
    Origin = t.Origin;
    DataText = t.DataText;
    ColouredBackground = t.ColouredBackground;
    TextColour = t.TextColour;
    BackgroundColour = t.BackgroundColour;
    TextRect = t.TextRect;
    FormatRect = t.FormatRect;
    ForceSpellCheck = t.ForceSpellCheck;
    HorzJustify = t.HorzJustify;
    VertJustify = t.VertJustify;
    CopyFitOn = t.CopyFitOn;
    MinHeight = t.MinHeight;
    MaxHeight = t.MaxHeight;
    PreserveLineBreaks = t.PreserveLineBreaks;
    MaxLines = t.MaxLines;
    LineSpacing = t.LineSpacing;
    LineSpaceAmount = t.LineSpaceAmount;
    BaseFont = t.BaseFont;
    // The old lines carry runs of the former markup and would not match the new text;
    // LayOutLoadedRecord makes new ones.
    DeleteLines();
    SampleMarkup = t.SampleMarkup;
    NumFormat = t.NumFormat;
    DecimalPlaces = t.DecimalPlaces;
    PrimarySymbol = t.PrimarySymbol;
    SecondarySymbol = t.SecondarySymbol;
    UseSecondarySymbol = t.UseSecondarySymbol;
    // Border and bullets change owner instead of being copied, which leaves the scratch element
    // without them.
    Border = std::move(t.Border);
    BorderRect = t.BorderRect;
    HorzMargin = t.HorzMargin;
    VertMargin = t.VertMargin;
    Bullets = std::move(t.Bullets);
    BulletLines = t.BulletLines;
    SampleText = t.SampleText;
}

// The markup, data and lines of a record just taken over.
void CText::LayOutLoadedRecord()
{
    // Also sets the recorded shift back to 0, so that the shift found below is applied in full.
    DataMarkupFromSample();
    // The raw value and the markup's place as the sample gives them; the
    // data text stays as stored.
    RawValue.clear();
    int shift = 0;
    // Called for what it sets on the way, the raw value and the shift; the text it returns is
    // dropped.
    ProcessData(SampleText, &shift);
    AlignDataMarkup(shift);
    // A copy-fit text is wrapped by the copy-fit search; without it, it
    // shows the data's own lines.
    SplitLines(DataText);
    // Without a window the text is measured and placed but nothing is repainted.
    Layout(nullptr);
}

// --- Template ---

void CText::WriteTemplate(TemplateWriter& out) const
{
    const char* in = "    ";
    out << "  <text>\n\n";
    CElement::WriteTemplate(out);
    out << QStringLiteral("    <position units=\"TMM\" x=\"%1\" y=\"%2\"/>\n")
               .arg(Origin.x())
               .arg(Origin.y());
    // An orientation of zero or below is written as angle 0; only a positive one goes through
    // GetAngle.
    out.number(in, "angle", BaseFont.lfOrientation < 1 ? 0 : GetAngle());
    out << QStringLiteral("    <text-colour=\"%1\"/>\n").arg(FormatColour(TextColour));
    out.number(in, "coloured-background", ColouredBackground);
    out << QStringLiteral("    <background-colour=\"%1\"/>\n").arg(FormatColour(BackgroundColour));
    out.number(in, "copy-fit", CopyFitOn);
    out << QStringLiteral("    <format-rectangle units=\"TMM\" width=\"%1\" height=\"%2\"/>\n")
               .arg(FormatRect.width())
               .arg(FormatRect.height());
    out << QStringLiteral("    <justification horizontal=\"%1\" vertical=\"%2\"/>\n")
               .arg(HorzJustify)
               .arg(VertJustify);
    out << QStringLiteral("    <point-size-range min=\"%1\" max=\"%2\"/>\n")
               .arg(MinHeight)
               .arg(MaxHeight);
    out.number(in, "max-lines", MaxLines);
    out.number(in, "preserve-breaks", PreserveLineBreaks);
    out.number(in, "line-space-mode", LineSpacing);
    out.number(in, "line-space-amount", LineSpaceAmount);
    out.number(in, "force-spell-check", ForceSpellCheck);
    out << "\n";
    BaseFont.WriteTemplate(out);
    // The border block, and the bullets block after it, appear only when the element has one. The
    // margins belong to the text element but are written inside the border block.
    if (Border) {
        out << "    <border>\n\n";
        out << QStringLiteral("        <thickness units=\"TMM\" value=\"%1\"/>\n")
                   .arg(Border->Thickness);
        out << QStringLiteral("        <margin units=\"TMM\" horizontal=\"%1\" vertical=\"%2\"/>\n")
                   .arg(HorzMargin)
                   .arg(VertMargin);
        out.number("        ", "corner-type", Border->CornerType);
        out << QStringLiteral("        <colour=\"%1\"/>\n")
                   .arg(FormatColour(Border->OutlineColour));
        out << "\n    </border>\n\n";
    }
    if (Bullets) {
        const char* in2 = "        ";
        out << "    <bullets>\n\n";
        out.number(in2, "style", Bullets->Style);
        // The symbol as the signed character it was declared as.
        out.number(in2, "symbol", qint8(Bullets->Symbol));
        out.text(in2, "prefix", Bullets->Prefix);
        out.text(in2, "suffix", Bullets->Suffix);
        out.number(in2, "start-value", Bullets->StartValue);
        out << QStringLiteral("        <offset units=\"TMM\" value=\"%1\"/>\n")
                   .arg(Bullets->Offset);
        out.number(in2, "relative-size", Bullets->RelativeSize);
        out << QStringLiteral("        <colour=\"%1\"/>\n").arg(FormatColour(Bullets->Colour));
        out << "\n    </bullets>\n\n";
    }
    // The sample is free text, so it is escaped to keep its characters from being read as tags.
    // The data text is not written.
    out << QStringLiteral("    <sample-data>%1</sample-data>\n").arg(EscapeXmlText(SampleText));
    out << "\n  </text>\n\n";
}

// --- Font and colours ---

bool CText::GetFont(CLogFont& font) const
{
    font = BaseFont;
    return true;
}

void CText::SetFont(LabelWindow* window, const CLogFont& font)
{
    // Marks the area of the old text before the font changes it; the new area is marked after the
    // layout.
    Invalidate(window, true);
    BaseFont = font;
    // The sample's runs are the ones the record stores: both take the font.
    DataMarkup.RebuildRuns(BaseFont, TextColour);
    SampleMarkup.RebuildRuns(BaseFont, TextColour);
    // The limits were snapped to heights of the former font and are snapped again for the new one.
    MinHeight = BaseFont.SnapHeight(MinHeight);
    MaxHeight = BaseFont.SnapHeight(MaxHeight);
    // Splits the text again so that the lines pick up the rebuilt runs. The element shows its
    // sample afterwards, even if other data was shown before.
    ApplyData(SampleText);
    if (window) {
        Layout(window);
        Invalidate(window, false);
    }
}

bool CText::GetColour(COLORREF& colour) const
{
    colour = TextColour;
    return true;
}

bool CText::GetBackgroundColour(COLORREF& colour) const
{
    // The colour is filled in even when false is returned; the result tells whether the background
    // is painted in it.
    colour = BackgroundColour;
    return ColouredBackground != 0;
}

bool CText::GetBorderColour(COLORREF& colour) const
{
    // Without a border the caller's colour is left as it was; GetBulletColour does the same
    // without bullets.
    if (!Border)
        return false;
    colour = Border->OutlineColour;
    return true;
}

bool CText::GetBulletColour(COLORREF& colour) const
{
    if (!Bullets)
        return false;
    colour = Bullets->Colour;
    return true;
}

void CText::MatchColours(LabelWindow* window, const CElement& source)
{
    Invalidate(window, true);
    // One variable serves all four queries, and a getter may write to it even when it returns
    // false, so each branch uses it only after a true result.
    COLORREF colour = 0;
    if (source.GetColour(colour)) {
        TextColour = colour;
        // The sample markup is recoloured first and the data markup copied from it, so both agree.
        // Applying the sample then aligns the copy and renews the lines.
        SampleMarkup.RebuildRuns(BaseFont, TextColour);
        DataMarkupFromSample();
        ApplyData(SampleText);
    }
    if (ColouredBackground && source.GetBackgroundColour(colour)) {
        BackgroundColour = colour;
        // The border keeps a fill of its own, which would otherwise go on showing the old
        // background. It gets no window because this method repaints once at the end.
        if (Border)
            Border->SetFill(nullptr, ColouredBackground, BackgroundColour);
    }
    if (Border && source.GetBorderColour(colour))
        Border->SetOutlineColour(nullptr, colour);
    if (Bullets && source.GetBulletColour(colour))
        Bullets->Colour = colour;
    if (window) {
        Layout(window);
        Invalidate(window, false);
    }
}

int CText::GetProgressSteps() const
{
    // One step for each line, one for the element itself and one more for bullets: three lines
    // with bullets make 5.
    return int(Lines.size()) + 1 + (Bullets ? 1 : 0);
}

bool CText::KeepsAspectRatio() const
{
    // Only a copy-fit text at a multiple of 90 degrees can be stretched freely, as its frame is
    // then upright. At 45 degrees, or without copy-fit, the proportions are kept.
    return !(CopyFitOn && GetAngle() % 90 == 0);
}

bool CText::CanUseHandle(int handle) const
{
    // Dragging a side changes one dimension alone, so sides are offered only where
    // KeepsAspectRatio is false. Any other handle is always allowed.
    const bool side = handle == HandleTop || handle == HandleRight || handle == HandleBottom ||
                      handle == HandleLeft;
    return !side || (CopyFitOn && GetAngle() % 90 == 0);
}

void CText::DataMarkupFromSample()
{
    DataMarkup = SampleMarkup;
    // The copied commands stand at the positions they were read at, so a shift left from the
    // former markup must be forgotten.
    ResetDataMarkupShift();
}

void CText::AlignDataMarkup(int delta)
{
    // delta is the total shift wanted, not a further step, so repeating a call with the same value
    // changes nothing.
    if (delta == m_markupShift)
        return;
    if (!DataMarkup.GetCommands().empty()) {
        // Moves the commands by the difference only: with 2 applied and 5 wanted they move by 3.
        // The runs depend on where the commands stand and are rebuilt afterwards.
        DataMarkup.ShiftCommands(delta - m_markupShift);
        DataMarkup.RebuildRuns(BaseFont, TextColour);
    }
    // Recorded even when there are no commands to move, so that the value always matches the text
    // last aligned to.
    m_markupShift = delta;
}

#pragma once

#include "model/log_font.h"
#include "platform/archive.h"
#include "text/markup.h"

#include <QFont>

#include <memory>
#include <vector>

// One formatted run: from its position up to the next run's, one colour, one
// font record and the font drawing uses, made from the record.
struct tagTEXTFORMAT
{
    qint32 position = 0;
    COLORREF colour = 0;
    qint32 superscript = 0;
    qint32 subscript = 0;
    std::shared_ptr<CLogFont> font;  // owned by the run; shared by the copies of GetRunsFrom
    std::shared_ptr<QFont> drawFont; // made from font, in units of 0.1 mm
};

using TextRuns = std::vector<tagTEXTFORMAT>;

// A text's inline markup: the commands read from it and the runs built from
// them over a base font and colour. Its owner parses its text through it,
// rebuilds the runs when its base font, colour or angle changes, asks for the
// runs of each laid-out line and stores commands and runs in its record.
class CTextFormat
{
public:
    CTextFormat();
    ~CTextFormat();
    CTextFormat(const CTextFormat& other);
    // Deep copy: each run gets its own font record.
    CTextFormat& operator=(const CTextFormat& other);

    // Markup in, plain text out; commands read with offset added to every
    // position; then the runs built over the base font and colour.
    void Parse(QString& text, int offset, const CLogFont& baseFont, COLORREF baseColour);
    // One tag or entity appended as a command; false when it is none.
    bool ParseTag(const QString& tag, int position);
    void BuildRuns(const CLogFont& baseFont, COLORREF baseColour);
    void RebuildRuns(const CLogFont& baseFont, COLORREF baseColour)
    {
        BuildRuns(baseFont, baseColour);
    }
    // Plain text and commands back as markup.
    QString Write(const QString& text, int offset) const;
    // A non-breaking space command stands at exactly that position.
    bool IsNonBreakingAt(int position) const;
    // Copies of the run in force at position and of every later run, the first
    // at 0 and the others shifted back by position; they share the fonts of
    // these runs and stay valid until the runs are rebuilt, cleared or loaded.
    // Empty when no run starts at or before position.
    TextRuns GetRunsFrom(int position) const;
    // A run at position 0 with that colour and an own copy of the font.
    void AddRun(const CLogFont& font, COLORREF colour);
    // Moves every command by delta positions (its owner's text gained or
    // lost characters in front of them); the runs are not rebuilt.
    void ShiftCommands(int delta);
    void ClearCommands();
    void ClearRuns();

    static int CountPositions(const QString& text) { return ::CountPositions(text); }

    const FormatCommands& GetCommands() const { return m_commands; }
    const TextRuns& GetRuns() const { return m_runs; }

    // int32 command count, each command (int32 position, kind byte, argument
    // string, int32 match); int32 run count, each run (int32 position, colour,
    // superscript, subscript, the font record). Loading checks the counts
    // against the bytes left, the kind bytes, the matches of font closings and
    // that the runs start at 0 and increase; anything else is the archive
    // error, and the holder keeps what it had.
    void Serialize(platform::Archive& ar);

private:
    // The run whose font record (or colour) a font closing restores; -1 for
    // the base.
    int FindRestoreRun(const tagFORMATCMD& closing) const;
    static std::shared_ptr<QFont> MakeDrawFont(const CLogFont& font);

    FormatCommands m_commands;
    TextRuns m_runs;
};

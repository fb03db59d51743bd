#pragma once

#include <QString>
#include <QtGlobal>

#include <vector>

// The inline markup language of text elements and of the rich-text control:
// bold, italic, underline, superscript, subscript, font face, size and colour,
// non-breaking spaces and line breaks. This library needs Qt Core only, so
// the rich-text control reads the same tags with it.

// Command kinds; the kind byte stores the kind in its low seven bits and
// 0x80 for an opening tag.
enum FormatCmdKind : quint8
{
    FontFace = 0,
    FontSize = 1,
    FontColour = 2,
    BoldCmd = 3,
    ItalicCmd = 4,
    UnderlineCmd = 5,
    SuperscriptCmd = 6,
    SubscriptCmd = 7,
    NonBreakingSpace = 8,
};
constexpr quint8 kOpening = 0x80;

// One formatting command.
struct tagFORMATCMD
{
    qint32 position = 0; // first position the command affects (offset included)
    quint8 kind = 0;     // kind | 0x80 for an opening
    QString argument;    // the attribute value of a font opening, else empty
    qint32 match = 0;    // a font closing: index of the opening it closes

    friend bool operator==(const tagFORMATCMD&, const tagFORMATCMD&) = default;
};

using FormatCommands = std::vector<tagFORMATCMD>;

// A kind byte of the language's table: 0x00 to 0x07 or 0x80 to 0x88.
bool IsValidKindByte(quint8 kind);

// The number of positions of a text: one per character, except that two
// adjacent different line-break characters (LF, VT, FF, CR) count once.
int CountPositions(const QString& text);
// Counts positions as characters are appended.
class PositionCounter
{
public:
    void add(QChar c);
    int count() const { return m_count; }

private:
    int m_count = 0;
    char16_t m_pendingBreak = 0; // an unpaired line-break character just added
};
bool IsLineBreakChar(QChar c);

// Skips whitespace at i and tells whether '>' follows.
bool IsTagEnd(const QString& text, qsizetype i);
// An attribute value from i: whitespace, '=' and '"' skipped, then every
// character up to the next '"'; empty when no closing '"' follows.
QString ReadAttributeValue(const QString& text, qsizetype i);
// '<', any '<' and whitespace, "BR" in any case, whitespace, '>' and nothing after.
bool IsLineBreakTag(const QString& tag);
// Recognises one tag ("<...>") or entity ("&...;") and appends its command
// with that position; false (nothing appended) when it is no valid command.
bool ParseTag(const QString& tag, int position, FormatCommands& commands);
// '#', optional whitespace, six hexadecimal digits: 0x00BBGGRR. False and
// colour unchanged when the value fails any test.
bool ParseColourValue(const QString& value, quint32& colour);
// The points a size argument asks for: a number read as atof reads it (C
// locale); a leading '+' or '-' makes it a percentage of basePoints added or
// taken away.
double ParseSizeValue(const QString& value, double basePoints);

// The reader: markup into plain text (in place) and commands, every position
// counted in the plain text plus offset. Malformed markup stays as text.
void ReadMarkup(QString& text, int offset, FormatCommands& commands);
// The writer: plain text and commands back into markup. Command positions
// outside the text are clamped to it; the line-break tag is never written.
QString WriteMarkup(const QString& text, int offset, const FormatCommands& commands);

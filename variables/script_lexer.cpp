// The scanner of the macro-script language: a keyword table and a state
// table, both data, driven by CScriptObject::GetToken.
#include "variables/script_object.h"

#include "variables/script_text.h"

#include <cstring>

using namespace ScriptCode;

namespace {

// Keyword table: groups in table order, each ended by an empty name.
struct Keyword
{
    // Spelled in upper case, since GetToken folds names to upper case and findKeyword compares
    // byte for byte.
    const char* name;
    int code;
};

constexpr Keyword kKeywords[] = {
    // statement keywords (kind = code)
    {"FOR", For},
    {"TO", To},
    {"STEP", Step},
    {"NEXT", Next},
    {"IF", If},
    {"THEN", Then},
    {"ELSE", Else},
    {"ENDIF", EndIf},
    {"GOTO", Goto},
    {"RETURN", Return},
    {"END", End},
    {"LABEL", Label},
    {"", 0},
    // integer functions (kind 11)
    {"ASC", Asc},
    {"LEN", Len},
    {"VAL", Val},
    {"INSTR", Instr},
    {"INT", Int},
    {"", 0},
    // string functions (kind 17)
    {"CHR$", Chr},
    {"DATE$", Date},
    {"LEFT$", Left},
    {"MID$", Mid},
    {"RIGHT$", Right},
    {"STR$", Str},
    {"TIME$", Time},
    {"UCASE$", UCase},
    {"LCASE$", LCase},
    {"CSUM$", CSum},
    {"LTRIM$", LTrim},
    {"RTRIM$", RTrim},
    {"TRIM$", Trim},
    {"", 0},
    // float functions (kind 31)
    {"FLOAT", Float},
    {"FVAL", FVal},
    {"", 0},
    // logical operators (kind 41)
    {"AND", And},
    {"OR", Or},
    {"", 0},
    // MOD (kind 54)
    {"MOD", Mod},
    {"", 0},
};
// The count includes the empty entries: 35 names and 6 group ends.
static_assert(sizeof kKeywords / sizeof kKeywords[0] == 41, "41 keyword entries");

// The values must follow the order of the groups in kKeywords, because findKeyword compares them
// with the number of empty entries it has passed: Logicals is 4 and starts after the fourth.
enum Group
{
    Statements,
    IntFunctions,
    StringFunctions,
    FloatFunctions,
    Logicals,
    Mods
};
// Indexed by Group. The -1 for Statements is a filler that ClassifyToken does not read, since a
// statement keyword takes its own code as its kind.
constexpr int kGroupKind[] = {-1,      IntFunction,   StringFunction, FloatFunction,
                              Logical, Multiplicative};

// The entry of text in group g, or nullptr.
const Keyword* findKeyword(int group, const QByteArray& text)
{
    int g = 0;
    for (const Keyword& k : kKeywords) {
        if (!*k.name) {
            ++g;
            continue;
        }
        // The length test comes first, so END does not match ENDIF and memcmp stays within both
        // strings.
        if (g == group && qsizetype(qstrlen(k.name)) == text.size() &&
            std::memcmp(k.name, text.constData(), size_t(text.size())) == 0)
            return &k;
    }
    return nullptr;
}

enum Match
{
    Single = 1,
    Range = 2,
    Any = 3
};
// Bits that a row combines. GetToken applies them in the order append, push back, read, fail,
// accept, so an append takes the current byte before a read replaces it.
enum Action
{
    DoAppend = 1,
    DoPushBack = 2,
    DoRead = 4,
    DoAccept = 8,
    DoFail = 16
};

// A state is the number of its first row. Its rows are tried in order from there up to an Any row,
// so an Any row must come after the specific ones.
struct Row
{
    char set[2]; // one character (Single), two (Range); {0} is the end-of-text NUL
    int match;
    int actions;
    int next; // state to continue in, or the kind accepted
    int code;
};

// The next values are row numbers, so inserting or removing a row means renumbering them as well
// as the 39 and 41 written out in GetToken. Row 41 plays two parts: it takes the ordinary bytes of
// a string literal for state 39, and it is the state entered after a backslash, which lets a quote
// into a literal without ending it.
constexpr Row kRows[] = {
    /* 0 */ {{' '}, Single, DoRead, 0, 0},
    /* 1 */ {{'\t'}, Single, DoRead, 0, 0},
    /* 2 */ {{'\r'}, Single, DoRead, 0, 0},
    /* 3 */ {{'\n'}, Single, DoAppend | DoAccept, EndOfLine, EndOfLine},
    /* 4 */ {{'a', 'z'}, Range, DoAppend | DoRead, 26, 0},
    /* 5 */ {{'A', 'Z'}, Range, DoAppend | DoRead, 26, 0},
    /* 6 */ {{'0', '9'}, Range, DoAppend | DoRead, 21, 0},
    /* 7 */ {{'+'}, Single, DoAppend | DoAccept, Additive, Plus},
    /* 8 */ {{'-'}, Single, DoAppend | DoAccept, Additive, Minus},
    /* 9 */ {{'*'}, Single, DoAppend | DoAccept, Multiplicative, Times},
    /* 10 */ {{'/'}, Single, DoAppend | DoAccept, Multiplicative, Divide},
    /* 11 */ {{'<'}, Single, DoAppend | DoRead, 34, 0},
    /* 12 */ {{'>'}, Single, DoAppend | DoRead, 37, 0},
    /* 13 */ {{'='}, Single, DoAppend | DoAccept, Relational, Equal},
    /* 14 */ {{','}, Single, DoAppend | DoAccept, Comma, Comma},
    /* 15 */ {{'('}, Single, DoAppend | DoAccept, LeftBracket, LeftBracket},
    /* 16 */ {{')'}, Single, DoAppend | DoAccept, RightBracket, RightBracket},
    /* 17 */ {{'\''}, Single, DoRead, 42, 0},
    /* 18 */ {{'"'}, Single, DoRead, 39, 0},
    /* 19 */ {{0}, Single, DoAccept, EndOfText, EndOfText},
    /* 20 */ {{0}, Any, DoFail, 0, 0},
    /* 21 */ {{'0', '9'}, Range, DoAppend | DoRead, 21, 0},
    /* 22 */ {{'.'}, Single, DoAppend | DoRead, 24, 0},
    /* 23 */ {{0}, Any, DoPushBack | DoAccept, IntLiteral, IntLiteral},
    /* 24 */ {{'0', '9'}, Range, DoAppend | DoRead, 24, 0},
    /* 25 */ {{0}, Any, DoPushBack | DoAccept, FloatLiteral, FloatLiteral},
    /* 26 */ {{'a', 'z'}, Range, DoAppend | DoRead, 26, 0},
    /* 27 */ {{'A', 'Z'}, Range, DoAppend | DoRead, 26, 0},
    /* 28 */ {{'0', '9'}, Range, DoAppend | DoRead, 26, 0},
    /* 29 */ {{'_'}, Single, DoAppend | DoRead, 26, 0},
    /* 30 */ {{':'}, Single, DoAppend | DoAccept, Label, Label},
    /* 31 */ {{'$'}, Single, DoAppend | DoAccept, StringType, StringType},
    /* 32 */ {{'#'}, Single, DoAppend | DoAccept, Name, FloatType},
    /* 33 */ {{0}, Any, DoPushBack | DoAccept, Name, IntType},
    /* 34 */ {{'='}, Single, DoAppend | DoAccept, Relational, LessEqual},
    /* 35 */ {{'>'}, Single, DoAppend | DoAccept, Relational, NotEqual},
    /* 36 */ {{0}, Any, DoPushBack | DoAccept, Relational, Less},
    /* 37 */ {{'='}, Single, DoAppend | DoAccept, Relational, GreaterEqual},
    /* 38 */ {{0}, Any, DoPushBack | DoAccept, Relational, Greater},
    /* 39 */ {{'"'}, Single, DoAccept, StringLiteral, StringLiteral},
    /* 40 */ {{'\\'}, Single, DoRead, 41, 0},
    /* 41 */ {{0}, Any, DoAppend | DoRead, 39, 0},
    /* 42 */ {{'\n'}, Single, DoPushBack, 0, 0},
    /* 43 */ {{0}, Single, DoPushBack, 0, 0},
    /* 44 */ {{0}, Any, DoRead, 42, 0},
};
static_assert(sizeof kRows / sizeof kRows[0] == 45, "45 state rows");

bool matches(const Row& row, unsigned char c)
{
    // Compared as unsigned, because plain char may be signed and bytes above 127 would then be
    // negative and fall outside a range.
    switch (row.match) {
    case Single:
        return c == static_cast<unsigned char>(row.set[0]);
    case Range:
        return c >= static_cast<unsigned char>(row.set[0]) &&
               c <= static_cast<unsigned char>(row.set[1]);
    default:
        return true;
    }
}

} // namespace

// Walks the state table one byte at a time until a row accepts or fails. For 12.5+ the digits and
// the point go through rows 6, 21, 22 and 24; the + then matches row 25, which pushes it back and
// accepts a float literal, leaving position at 4 for the next call.
int CScriptObject::GetToken(const QByteArray& text, int& position, CScriptToken& token)
{
    const unsigned char* upper = script::CaseTable::current().upper;
    const qsizetype size = text.size();
    // The byte at the position (NUL beyond the text); the position advances.
    auto read = [&](bool keepCase) -> unsigned char {
        const unsigned char c =
            position >= 0 && position < size ? static_cast<unsigned char>(text.at(position)) : 0;
        // Advances even beyond the text, so that a push back there evens out: after AB the NUL
        // read takes position to 3, row 33 returns it to 2, and the next call gives EndOfText.
        ++position;
        return keepCase ? c : upper[c];
    };
    unsigned char c = read(false);
    int row = 0;
    for (;;) {
        // Inside a string literal the end of the text has no row of its own:
        // an unclosed literal is an unrecognised character.
        if (c == 0 && row >= 39 && row <= 41) {
            // Left to the table, the NUL would match row 41, be appended and lead back to state 39
            // without end.
            token.SetKind(ScriptCode::Error);
            token.SetPosition(position);
            return ScriptCode::Error;
        }
        while (!matches(kRows[row], c))
            ++row;
        const Row& r = kRows[row];
        if (r.actions & DoAppend)
            token.AppendText(char(c));
        if (r.actions & DoPushBack)
            --position;
        // Only a read leading to state 39, the body of a string literal, keeps the byte as typed;
        // other reads fold it to upper case.
        if (r.actions & DoRead)
            c = read(r.next == 39);
        if (r.actions & DoFail) {
            token.SetKind(ScriptCode::Error);
            token.SetPosition(position);
            return ScriptCode::Error;
        }
        if (r.actions & DoAccept) {
            // The kind is set before ClassifyToken runs, because that method replaces it for
            // keywords and for names ending in $. The return value is therefore read back from the
            // token.
            token.SetKind(r.next);
            token.SetCode(ClassifyToken(row, position, token));
            return token.GetKind();
        }
        row = r.next;
    }
}

int CScriptObject::ClassifyToken(int row, int position, CScriptToken& token)
{
    const Row& r = kRows[row];
    token.SetPosition(position - int(token.GetText().size()));
    if (r.next == Name) {
        // StringFunctions is left out because those names end in $, which no token of this kind
        // does: MID alone is an integer variable.
        for (int group : {Statements, IntFunctions, FloatFunctions, Logicals, Mods}) {
            if (const Keyword* k = findKeyword(group, token.GetText())) {
                token.SetKind(group == Statements ? k->code : kGroupKind[group]);
                return k->code;
            }
        }
        return r.code;
    }
    // StringType is only a provisional kind here, and both outcomes replace it: MID$ becomes a
    // string function, LEN$ a string variable.
    if (r.next == StringType) {
        if (const Keyword* k = findKeyword(StringFunctions, token.GetText())) {
            token.SetKind(StringFunction);
            return k->code;
        }
        token.SetKind(Name);
        return StringType;
    }
    if (r.next == IntLiteral || r.next == FloatLiteral || r.next == StringLiteral) {
        // GetToken stores the returned code only afterwards, so without this line ReadLiteral
        // would run before the token had its code.
        token.SetCode(r.code);
        token.ReadLiteral();
    }
    return r.code;
}

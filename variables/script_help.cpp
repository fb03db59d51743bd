/*
 * Builds the lists of operators, functions, statement forms and variables that the script page
 * offers as language help, and handles their placeholders. Groups assembles the translated fixed
 * table afresh and, given variable names, adds a group for them; DescriptionLine turns one chosen
 * item into display text. The table spells placeholders with < and >, which become guillemets as
 * the items are made, and SnapSelection relies on those same two characters to find a
 * placeholder's ends. No state is kept between calls.
 */
#include "script_help.h"

#include <QCoreApplication>

namespace script_help {

namespace {

constexpr QChar kOpen(0x00AB);
constexpr QChar kClose(0x00BB);

// The headings and descriptions are words to the user: they come through
// translate, in the context "script_help". Keywords and syntax stay as written.
QString t(const char* text)
{
    // The context and the English text together form the lookup key, and translate returns the
    // English text itself when it finds no translation. Rewording a description in the table
    // therefore loses its translation until the translation files follow.
    return QCoreApplication::translate("script_help", text);
}

// « and » spelled as < > in the table below.
QString p(const QString& text)
{
    // The replacement looks at single characters, not at pairs: LEFT$(<string>,<integer>) becomes
    // LEFT$(«string»,«integer»).
    QString s = text;
    s.replace(QLatin1Char('<'), kOpen);
    s.replace(QLatin1Char('>'), kClose);
    return s;
}

Item op(const char* text, const char* description)
{
    return {QString::fromLatin1(text), QString::fromLatin1(text), t(description)};
}

// The description is translated before p runs, so translations are looked up by, and may
// themselves use, the < > spelling of the table. The other way round the key would hold guillemets
// and match no entry.
Item fn(const char* text, const char* syntax, const char* description)
{
    return {QString::fromLatin1(text), p(QString::fromUtf8(syntax)), p(t(description))};
}

// Built on each call rather than held in a static, so the words follow the translation installed
// at that moment. INSTR and MID$ have one item per argument form, so an item's text is not a
// unique key.
std::vector<Group> fixedGroups()
{
    // Comparison operators hold < and >, which p() would turn into
    // guillemets: they use op().
    return {
        {t("Operators"),
         {{t("arithmetic"),
           {op("+", "addition"), op("-", "subtraction"), op("/", "division"),
            op("*", "multiplication"), op("MOD", "modulo remainder")}},
          {t("string"), {op("+", "concatenate strings")}},
          {t("logical"), {op("AND", "logical AND"), op("OR", "logical OR")}},
          {t("conditional"),
           {op("<", "less than"), op("<=", "less than or equal"), op(">", "greater than"),
            op(">=", "greater than or equal"), op("=", "equal"), op("<>", "not equal")}}}},
        {t("Functions"),
         {{t("integer"),
           {fn("ASC", "ASC(<string>)", "ASCII value of first character in <string>"),
            fn("LEN", "LEN(<string>)", "number of characters in <string>"),
            fn("VAL", "VAL(<string>)", "numerical equivalent of <string> as an integer value"),
            fn("INT", "INT(<float>)", "integer value of <float>"),
            fn("INSTR", "INSTR(<string1>,<string2>)",
               "search for <string2> in <string1> - returns -1 if cannot find <string2> in "
               "<string1>, otherwise returns the character position of <string2> in "
               "<string1>"),
            fn("INSTR", "INSTR(<string1>,<string2>,<integer>)",
               "search for <string2> in <string1> starting at position <integer> - returns -1 "
               "if cannot find <string2> in <string1>, otherwise returns the character "
               "position of <string2> in <string1>")}},
          {t("floating point"),
           {fn("FVAL", "FVAL(<string>)",
               "numerical equivalent of <string> as a floating point value"),
            fn("FLOAT", "FLOAT(<integer>)", "floating point value of <integer>")}},
          {t("string"),
           {fn("CHR$", "CHR$(<integer>)", "character corresponding to ASCII value of <integer>"),
            fn("STR$", "STR$(<integer>)", "convert <integer> to string representation"),
            fn("LEFT$", "LEFT$(<string>,<integer>)",
               "returns <integer> characters from left end of <string>"),
            fn("RIGHT$", "RIGHT$(<string>,<integer>)",
               "returns <integer> characters from right end of <string>"),
            fn("MID$", "MID$(<string>,<integer1>,<integer2>)",
               "returns <integer2> characters from <string> starting at position <integer1>"),
            fn("MID$", "MID$(<string>,<integer>)",
               "returns all remaining characters from <string> starting from position "
               "<integer>"),
            fn("UCASE$", "UCASE$(<string>)", "convert <string> to uppercase"),
            fn("LCASE$", "LCASE$(<string>)", "convert <string> to lowercase"),
            fn("LTRIM$", "LTRIM$(<string>)", "trim leading spaces from <string>"),
            fn("RTRIM$", "RTRIM$(<string>)", "trim trailing spaces from <string>"),
            fn("TRIM$", "TRIM$(<string>)", "trim leading and trailing spaces from <string>")}},
          {t("date & time"),
           {fn("TIME$", "TIME$(<string>)",
               "returns the current time in the format given by <string>"),
            fn("DATE$", "DATE$(<string>)",
               "returns the current date in the format given by <string>")}},
          {t("checksum"),
           {fn("CSUM$", "CSUM$(<integer>,<string>)",
               "returns the check characters for the data in <string> according to the "
               "algorithm selected by <integer> - see the on-line help for available "
               "algorithms")}}}},
        // The block forms go on separate lines: on one line the language
        // reads a single-line IF, and FOR's limit runs on into the body.
        {t("Expressions"),
         {{t("conditional"),
           {fn("IF...THEN", "IF <expression> THEN <statement>",
               "single line conditional statement"),
            fn("IF...THEN...ENDIF", "IF <expression> THEN\n<statement_list>\nENDIF",
               "compound conditional statement"),
            fn("IF...THEN...ELSE...ENDIF",
               "IF <expression> THEN\n<statement_list>\nELSE\n<statement_list>\nENDIF",
               "compound conditional statement with ELSE clause")}},
          {t("loop"),
           {fn("FOR...TO...NEXT",
               "FOR <integer_variable=expression> TO <expression>\n<statement_list>\n"
               "NEXT <integer_variable>",
               "repeat <statement_list> for each value of <integer_variable>")}},
          {t("branch"),
           {fn("GOTO", "GOTO <label>",
               "jump to statement following label (note - labels are denoted by a ':' "
               "suffix)")}}}},
    };
}

} // namespace

std::vector<Group> Groups(const QStringList& variables)
{
    std::vector<Group> groups = fixedGroups();
    if (variables.isEmpty())
        return groups;
    Group v{t("Variables"), {}};
    const struct
    {
        const char* name;
        const char* suffix;
    } subs[] = {{"integer", ""}, {"floating point", "#"}, {"string", "$"}};
    // The list carries no types, so each name is offered in all three: QTY gives QTY under
    // integer, QTY# under floating point and QTY$ under string.
    for (const auto& s : subs) {
        SubGroup sub{t(s.name), {}};
        for (const QString& name : variables) {
            const QString text = name + QLatin1String(s.suffix);
            // Three equal strings are the mark by which DescriptionLine recognises a variable.
            sub.items.push_back({text, text, text});
        }
        v.subGroups.push_back(std::move(sub));
    }
    groups.push_back(std::move(v));
    return groups;
}

QString DescriptionLine(const Item& item)
{
    // Both comparisons are needed: an operator's syntax also equals its text, but its description
    // differs, so + still shows as "+  :  addition".
    if (item.syntax == item.text && item.description == item.text)
        return item.text;
    return item.syntax + QStringLiteral("  :  ") + item.description;
}

// The two offsets are moved independently, and e is exclusive. In LEFT$(«string»,«integer») a
// click at offset 9 takes s back to 6, the opening mark, and e on to 14, just past the closing
// one. An offset that is negative, or at or past the length, is returned unchanged.
std::pair<int, int> SnapSelection(const QString& text, int s, int e)
{
    const int n = int(text.size());
    if (s >= 0 && s < n && text.at(s) != kOpen) {
        for (int i = s - 1; i >= 0; --i) {
            // A closing mark met first on the way back means s lies after a finished placeholder,
            // not inside one.
            if (text.at(i) == kClose)
                break;
            if (text.at(i) == kOpen) {
                s = i;
                break;
            }
        }
    }
    if (e >= 0 && e < n) {
        // On the closing mark itself one step is enough; a scan from e + 1 would miss it and run
        // on towards the next placeholder.
        if (text.at(e) == kClose) {
            ++e;
        } else {
            for (int i = e + 1; i < n; ++i) {
                // An opening mark met first means e stands in plain text: from the comma at offset
                // 14 the scan meets « at 15 and leaves e alone.
                if (text.at(i) == kOpen)
                    break;
                if (text.at(i) == kClose) {
                    e = i + 1;
                    break;
                }
            }
        }
    }
    return {s, e};
}

} // namespace script_help

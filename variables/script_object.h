#pragma once

#include "variables/script_environment.h"
#include "variables/script_token.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class CScriptExpression;
class CScriptStatement;
class CScriptSymbol;

// One macro script: compiled from its text into statements over a symbol
// table, run to produce a text. The script's own text is code-page bytes; its
// string values, the inputs it is fed and its result are Unicode text, kept as
// given: no character is lost on its way from an input to the result.
class CScriptObject
{
public:
    // A run executes at most this many statements, then ends with an empty
    // result and StepLimitReached(). Text work counts too: every
    // TextUnitsPerStep UTF-16 units a statement reads or builds cost one step
    // more.
    static constexpr int MaxRunSteps = 1000000;
    static constexpr int TextUnitsPerStep = 64;
    // Brackets and function calls nested deeper than this do not compile.
    static constexpr int MaxNesting = 256;
    // Source text longer than this (1 MiB) does not compile.
    static constexpr int MaxSourceBytes = 1 << 20;

    // Clock, time zone and locale of the script's functions; the system's
    // when null. The environment must outlive the object.
    explicit CScriptObject(const ScriptEnvironment* environment = nullptr);
    virtual ~CScriptObject();
    CScriptObject(const CScriptObject&) = delete;
    CScriptObject& operator=(const CScriptObject&) = delete;

    // Compiles text, discarding any earlier compilation: true when the whole
    // text compiled; false after reporting the first error (GetErrors). The
    // script works in the code page: text with a character it lacks is
    // refused, naming the character, rather than compiled with a '?'.
    bool Compile(const QByteArray& text);
    bool Compile(const QString& text);
    // The error messages, then (when there are error lines) one LF and the
    // source lines up to each error.
    QString GetErrors() const;
    // Deletes all tokens, symbols and statements.
    void Clear();

    // Runs the compiled statements and keeps the result text.
    void Run();
    const QString& GetResult() const { return m_result; }
    // True when the last run stopped at its step limit.
    bool StepLimitReached() const { return m_stepLimitReached; }
    // Statements a run may execute (MaxRunSteps unless set lower).
    void SetStepLimit(int steps) { m_stepLimit = steps; }
    // Sets the input of that name (any case) and type (37, 39, 40) from text:
    // C atoi for 37, atof with the user's separator for 40. Nothing happens
    // for a name the script does not use with that type. A string input
    // keeps the text as given, whatever characters it holds.
    void SetVariable(const QString& name, int type, const QString& value);
    // The inputs (names read but never assigned) without their "$" or "#",
    // in order of first appearance, and their types; returns their number.
    int GetInputs(QStringList& names, QList<int>& types) const;

    // Reads one token of text from position (a byte offset, advanced past the
    // token) into a fresh token: its kind, or -1 for an error token. The end
    // of the text gives kind 63; an unclosed string literal an error token.
    static int GetToken(const QByteArray& text, int& position, CScriptToken& token);
    // Final code of a token accepted by state row row; position is the offset
    // after the token. Keywords and functions take their kind here.
    static int ClassifyToken(int row, int position, CScriptToken& token);

    const std::vector<std::unique_ptr<CScriptToken>>& GetTokens() const { return m_tokens; }
    int GetStatementCount() const { return int(m_statements.size()); }

private:
    // Reporting: each adds its message (and the source line up to the token)
    // and yields -1.
    int ErrorAt(int tokenIndex, const char* message);
    int ErrorAtToken(const CScriptToken* token, const QByteArray& message);
    int Error(const QByteArray& message);

    int CompileFor(int i);
    int CompileNext(int i);
    int CompileIf(int i);
    int CompileGoto(int i);
    int CompileLabel(int i);
    int CompileReturn(int i);
    int CompileAssignment(int i);
    int CompileElse(int i);
    int CompileEndIf(int i);
    bool Finish();

    int FindExpressionEnd(int i) const;
    int ParseBracketed(CScriptExpression& e, int from, int to);
    int ParseExpression(CScriptExpression& e, int from, int to, int& brackets);
    int ParseOperand(CScriptExpression& e, int i, int to, int& brackets);
    static int OperatorPrecedence(const CScriptToken* op);
    int ParseIntFunction(CScriptExpression& e, int i);
    int ParseStringFunction(CScriptExpression& e, int i);
    int ParseFloatFunction(CScriptExpression& e, int i);
    // An argument expression from from to the closing bracket; nullptr after
    // reporting. wanted is a bit set of acceptable types (1 << type).
    std::unique_ptr<CScriptExpression> ParseArgument(int from, int to, unsigned wanted,
                                                     const char* emptyMessage,
                                                     const char* typeMessage);
    // A single variable or literal of type (a string or an integer) at i,
    // bound; nullptr after reporting when there is none. A name used before
    // with another type is reported and returned unbound.
    CScriptToken* ParseSingle(int i, int type = ScriptCode::StringType);
    // The closing bracket of an argument starting at from; -1 after reporting
    // when there is none.
    int FindClosingBracket(int from);
    bool ExpectAt(int i, int kind, const char* message);
    CScriptSymbol* LookupSymbol(const QByteArray& name, int type);
    CScriptSymbol* FindSymbol(const QByteArray& name) const;
    CScriptSymbol* AddSymbol(const QByteArray& name, int type);
    int KindAt(int i) const;
    CScriptStatement* Append(int kind, CScriptSymbol* target,
                             std::unique_ptr<CScriptExpression> expression);
    CScriptToken* AddToken();

    const ScriptEnvironment* m_environment;
    QString m_result;
    CScriptTokenStack m_forStack;
    QByteArray m_source;
    int m_errorFlag = 0;
    QByteArray m_errorLines;
    QByteArray m_errorMessages;
    std::vector<std::unique_ptr<CScriptToken>> m_tokens;
    std::vector<std::unique_ptr<CScriptStatement>> m_statements;
    // The symbol table: by name, and in order of creation.
    QHash<QByteArray, CScriptSymbol*> m_symbolIndex;
    std::vector<std::unique_ptr<CScriptSymbol>> m_symbols;
    int m_openIf = -1;
    int m_elseIndex = -1;
    int m_openIfPosition = -1;
    // Nesting of the expression being parsed; past MaxNesting the parse is
    // abandoned without further messages.
    int m_nesting = 0;
    bool m_tooDeep = false;
    bool m_stepLimitReached = false;
    int m_stepLimit = MaxRunSteps;
};

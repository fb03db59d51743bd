#pragma once

#include <QByteArray>
#include <QString>

#include <memory>
#include <vector>

class CScriptExpression;
class CScriptSymbol;

// Token kinds and codes of the macro-script language. The same numbers serve
// as value types: 37 integer, 39 string, 40 float, 41 truth value, 58 label.
namespace ScriptCode {
enum : int
{
    For = 0,
    To = 1,
    Step = 2,
    Next = 3,
    If = 4,
    Then = 5,
    Else = 6,
    EndIf = 7,
    Goto = 8,
    Return = 9,
    End = 10,
    IntFunction = 11,
    Asc = 12,
    Len = 13,
    Val = 14,
    Instr = 15,
    Int = 16,
    StringFunction = 17,
    Chr = 18,
    Date = 19,
    Left = 20,
    Mid = 21,
    Right = 22,
    Str = 23,
    Time = 24,
    UCase = 25,
    LCase = 26,
    CSum = 27,
    LTrim = 28,
    RTrim = 29,
    Trim = 30,
    FloatFunction = 31,
    Float = 32,
    FVal = 33,
    Name = 34,
    IntLiteral = 35,
    FloatLiteral = 36,
    IntType = 37,
    StringLiteral = 38,
    StringType = 39,
    FloatType = 40,
    Logical = 41,
    And = 42,
    Or = 43,
    Relational = 44,
    GreaterEqual = 45,
    LessEqual = 46,
    Equal = 47,
    NotEqual = 48,
    Greater = 49,
    Less = 50,
    Additive = 51,
    Plus = 52,
    Minus = 53,
    Multiplicative = 54,
    Times = 55,
    Divide = 56,
    Mod = 57,
    Label = 58,
    Comma = 59,
    LeftBracket = 60,
    RightBracket = 61,
    EndOfLine = 62,
    EndOfText = 63,
    NewToken = 64,
    Error = -1,
    TruthType = 41,
};
} // namespace ScriptCode

// One token of a macro script: what the scanner read, and for functions and
// operators the result of their last evaluation. Every token is owned by the
// token list of its script; operands, symbols and stacks only borrow.
class CScriptToken
{
public:
    CScriptToken();
    ~CScriptToken();
    CScriptToken(const CScriptToken&) = delete;
    CScriptToken& operator=(const CScriptToken&) = delete;

    // Values by the token's code: results of functions and operators, the
    // literal's own value, or the bound symbol's.
    qint32 GetInt() const;
    double GetFloat() const;
    QString GetString() const;
    // 37, 39, 40, 41 or -1 (by kind; an operator's stored result type).
    int GetValueType() const;
    bool IsTrue() const { return m_intValue != 0; }

    // Results stored by the evaluator; each sets the value type.
    void SetInt(qint32 value);
    void SetFloat(double value);
    void SetString(const QString& value);

    int GetKind() const { return m_kind; }
    int GetCode() const { return m_code; }
    int GetPosition() const { return m_position; }
    const QByteArray& GetText() const { return m_text; }
    CScriptToken* GetFirstOperand() const { return m_firstOperand; }
    CScriptToken* GetSecondOperand() const { return m_secondOperand; }
    CScriptSymbol* GetSymbol() const { return m_symbol; }
    CScriptExpression* GetArgument1() const { return m_argument1.get(); }
    CScriptExpression* GetArgument2() const { return m_argument2.get(); }

    void SetKind(int kind) { m_kind = kind; }
    void SetCode(int code) { m_code = code; }
    void SetPosition(int position) { m_position = position; }
    void SetFirstOperand(CScriptToken* token) { m_firstOperand = token; }
    void SetSecondOperand(CScriptToken* token) { m_secondOperand = token; }
    void SetSymbol(CScriptSymbol* symbol) { m_symbol = symbol; }
    void SetArgument1(std::unique_ptr<CScriptExpression> expression);
    void SetArgument2(std::unique_ptr<CScriptExpression> expression);
    std::unique_ptr<CScriptExpression> TakeArgument1();

    // The scanner's text (code-page bytes); literals are read once here (integers saturate at
    // the 32-bit limits, floats read with "." in any locale).
    void AppendText(char c) { m_text.append(c); }
    void SetText(const QByteArray& text);
    // Reads the value of a literal token (kinds 35, 36) from its text.
    void ReadLiteral();

private:
    int m_kind = ScriptCode::NewToken;
    int m_code = 0;
    CScriptToken* m_firstOperand = nullptr;
    CScriptToken* m_secondOperand = nullptr;
    CScriptSymbol* m_symbol = nullptr;
    int m_position = 0;
    QByteArray m_text;
    qint32 m_intValue = 0;
    double m_floatValue = 0.0;
    QString m_stringValue;
    int m_valueType = ScriptCode::NewToken;
    std::unique_ptr<CScriptExpression> m_argument1;
    std::unique_ptr<CScriptExpression> m_argument2;
};

// A last-in-first-out stack of borrowed tokens.
class CScriptTokenStack
{
public:
    void Push(CScriptToken* token) { m_tokens.push_back(token); }
    // The head, removed; nullptr when empty.
    CScriptToken* Pop()
    {
        if (m_tokens.empty())
            return nullptr;
        CScriptToken* t = m_tokens.back();
        m_tokens.pop_back();
        return t;
    }
    CScriptToken* Peek() const { return m_tokens.empty() ? nullptr : m_tokens.back(); }
    int GetCount() const { return int(m_tokens.size()); }
    bool IsEmpty() const { return m_tokens.empty(); }
    void RemoveAll() { m_tokens.clear(); }

private:
    std::vector<CScriptToken*> m_tokens;
};

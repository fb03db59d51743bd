#pragma once

#include "variables/script_environment.h"
#include "variables/script_token.h"

#include <QString>

#include <vector>

// One compiled expression of a macro script: its tokens in postfix order
// (borrowed from the script's token list), the type the compiler found and
// the results of the last evaluation. Intermediate values live in the
// function and operator tokens themselves, so evaluating allocates nothing
// per token.
class CScriptExpression
{
public:
    enum Type
    {
        Invalid = -1,
        Integer = 0,
        Floating = 1,
        String = 2,
        Truth = 3
    };

    void Add(CScriptToken* token) { m_tokens.push_back(token); }
    int GetSize() const { return int(m_tokens.size()); }
    CScriptToken* GetAt(int i) const { return m_tokens[size_t(i)]; }

    // The type of the postfix expression (0 to 3), or -1 when it is not well
    // formed or mixes types. Truth values do not take part in arithmetic or
    // comparisons.
    int CheckTypes() const;
    // Evaluates when the type is 0 to 3 and stores the four results; a
    // malformed expression keeps the previous results. Clock, time zone and
    // locale of DATE$, TIME$, STR$ and FVAL come from env. Returns the UTF-16
    // units of text the evaluation read and built, the measure of its work.
    qint64 Evaluate(const ScriptEnvironment& env = ScriptEnvironment::system());

    int GetType() const { return m_type; }
    void SetType(int type) { m_type = type; }
    qint32 GetIntResult() const { return m_intResult; }
    double GetFloatResult() const { return m_floatResult; }
    const QString& GetStringResult() const { return m_stringResult; }
    int GetTruthResult() const { return m_truthResult; }

private:
    qint64 EvaluateFunction(CScriptToken* token, const ScriptEnvironment& env);
    static qint64 EvaluateOperator(CScriptToken* op, const CScriptToken* left,
                                   const CScriptToken* right);

    std::vector<CScriptToken*> m_tokens;
    double m_floatResult = 0.0;
    int m_truthResult = 0;
    QString m_stringResult;
    int m_type = Invalid;
    qint32 m_intResult = 0;
    CScriptTokenStack m_stack; // reused by Evaluate
};

namespace script {
// 32-bit integer arithmetic of the language: wrap-around sum, difference and
// product; quotient toward zero and remainder with the dividend's sign, 0 for
// a zero divisor; INT_MIN / -1 is INT_MIN and INT_MIN MOD -1 is 0.
qint32 Add(qint32 a, qint32 b);
qint32 Subtract(qint32 a, qint32 b);
qint32 Multiply(qint32 a, qint32 b);
qint32 Divide(qint32 a, qint32 b);
qint32 Modulo(qint32 a, qint32 b);
// INT: toward zero; NaN 0, beyond the limits the nearest limit.
qint32 Truncate(double f);
} // namespace script

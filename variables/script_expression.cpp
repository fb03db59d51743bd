/*
 * Type-checks and evaluates expressions whose tokens stand in postfix order. CheckTypes runs the
 * tokens through a stack of value types and returns the expression's type or Invalid. Evaluate
 * runs them through a stack of token pointers: an operator or function token stores its result in
 * itself and is pushed as an operand for what follows, so each evaluation overwrites the last
 * one's values. Function arguments are expressions of their own, evaluated recursively just before
 * the function uses them. The qint64 handed back along the way is a tally of text read and built;
 * the value itself is read from the result members afterwards.
 */
#include "script_expression.h"

#include "platform/codepage.h"
#include "variables/checksums.h"
#include "variables/date_format.h"
#include "variables/script_text.h"

#include <cmath>
#include <limits>

using namespace ScriptCode;

namespace script {

// Goes through unsigned arithmetic because signed overflow is undefined in C++; here 2147483647 +
// 1 wraps to -2147483648.
qint32 Add(qint32 a, qint32 b)
{
    return qint32(quint32(a) + quint32(b));
}
qint32 Subtract(qint32 a, qint32 b)
{
    return qint32(quint32(a) - quint32(b));
}
// Keeps the low 32 bits of the product, so 65536 * 65536 gives 0.
qint32 Multiply(qint32 a, qint32 b)
{
    return qint32(quint32(a) * quint32(b));
}

// A zero divisor gives 0 instead of trapping. Other quotients round toward zero, so -7 / 2 is -3.
qint32 Divide(qint32 a, qint32 b)
{
    if (b == 0)
        return 0;
    if (b == -1)
        return Subtract(0, a); // INT_MIN / -1 wraps to INT_MIN
    return a / b;
}

qint32 Modulo(qint32 a, qint32 b)
{
    // A remainder by -1 is 0 for every a, but computing INT_MIN % -1 is undefined, so it is
    // answered without dividing.
    if (b == 0 || b == -1)
        return 0;
    // The sign follows the dividend: -7 MOD 3 is -1.
    return a % b;
}

// Drops the fraction, so 2.9 gives 2 and -2.9 gives -2, and clamps values beyond the 32-bit range.
// The range tests must precede the cast, which is undefined for a double that does not fit.
qint32 Truncate(double f)
{
    // NaN fails both comparisons below and would otherwise reach the cast.
    if (std::isnan(f))
        return 0;
    if (f >= 2147483647.0)
        return std::numeric_limits<qint32>::max();
    if (f <= -2147483648.0)
        return std::numeric_limits<qint32>::min();
    return qint32(f);
}

} // namespace script

namespace {

// Just these six characters count as blanks; a no-break space, for one, is kept.
bool isTrimSpace(QChar c)
{
    const char16_t u = c.unicode();
    return u == ' ' || u == '\t' || u == '\r' || u == '\n' || u == '\v' || u == '\f';
}

QString trimmed(const QString& s, bool leading, bool trailing)
{
    qsizetype from = 0;
    qsizetype to = s.size();
    if (leading)
        while (from < to && isTrimSpace(s.at(from)))
            ++from;
    // Stops at from, so a string of nothing but blanks ends with to equal to from and yields an
    // empty string, not a negative length.
    if (trailing)
        while (to > from && isTrimSpace(s.at(to - 1)))
            --to;
    return s.mid(from, to - from);
}

// Evaluates an argument expression (when it has a type), adding its work.
CScriptExpression* evaluated(CScriptExpression* e, const ScriptEnvironment& env, qint64& work)
{
    // The pointer is returned even when nothing was evaluated, so the caller then reads whatever
    // results the expression already holds.
    if (e && e->GetType() >= CScriptExpression::Integer && e->GetType() <= CScriptExpression::Truth)
        work += e->Evaluate(env);
    return e;
}

// A missing argument reads as 0 here and as an empty string in the two helpers below.
qint32 intArgument(CScriptExpression* e)
{
    return e ? e->GetIntResult() : 0;
}
QString stringArgument(CScriptExpression* e)
{
    return e ? e->GetStringResult() : QString();
}
QString stringOperand(const CScriptToken* t)
{
    return t ? t->GetString() : QString();
}

// DATE$ and TIME$: the code page's runs of format formatted, with the week
// numbers for DATE$, and any character the page lacks kept as written
// between them. A result as long as the formatter's buffer or longer is
// empty, as for a format of one run.
QString formatTime(const QString& format, const LocalDateTime& local, bool weeks,
                   const QLocale& locale)
{
    // The week numbers are dealt with on the encoded bytes before the general formatter gets them.
    auto run = [&](const QString& part) {
        QByteArray bytes = platform::CodePage::encode(part);
        if (weeks)
            FormatWeekNumber(bytes, local.date);
        return platform::CodePage::decode(FormatDateTime(bytes, local, locale));
    };
    if (platform::CodePage::fits(format))
        return run(format);
    QString out;
    QString part;
    // Walks whole code points, so a surrogate pair is tested and copied as one character.
    for (const char32_t c : format.toUcs4()) {
        const QString one = QString::fromUcs4(&c, 1);
        if (platform::CodePage::fits(one)) {
            part += one;
            continue;
        }
        // Two unencodable characters in a row leave no run between them. Formatting that empty run
        // would give an empty result, which the next test takes for failure.
        if (!part.isEmpty()) {
            const QString formatted = run(part);
            if (formatted.isEmpty())
                return {};
            out += formatted;
            part.clear();
        }
        out += one;
    }
    if (!part.isEmpty()) {
        const QString formatted = run(part);
        if (formatted.isEmpty())
            return {};
        out += formatted;
    }
    // Each run was limited on its own, so the joined text has to be measured again.
    return script::Length(out) >= DateBufferSize ? QString() : out;
}

// An integer, or a float truncated, from an argument of either type.
qint32 numberArgument(CScriptExpression* e)
{
    if (!e)
        return 0;
    return e->GetType() == CScriptExpression::Floating ? script::Truncate(e->GetFloatResult())
                                                       : e->GetIntResult();
}

} // namespace

// Mirrors Evaluate with types in place of values. For the tokens 1 2 + 3 = the stack goes Int, Int
// Int, Int, Int Int, Truth, and the result is Truth. Too few operands, a type mismatch, an
// unexpected token kind or leftover operands all give Invalid.
int CScriptExpression::CheckTypes() const
{
    std::vector<int> stack;
    stack.reserve(m_tokens.size());
    for (const CScriptToken* t : m_tokens) {
        const int kind = t->GetKind();
        switch (kind) {
        // A function counts as an operand of its own value type; its arguments are not looked at
        // here.
        case IntFunction:
        case StringFunction:
        case FloatFunction:
        case Name:
        case IntLiteral:
        case FloatLiteral:
        case StringLiteral:
            stack.push_back(t->GetValueType());
            continue;
        case Logical:
        case Relational:
        case Additive:
        case Multiplicative: {
            if (stack.size() < 2)
                return Invalid;
            const int right = stack.back();
            stack.pop_back();
            const int left = stack.back();
            stack.pop_back();
            if (kind == Logical) {
                // AND and OR take truth values alone; an integer does not stand in for one.
                if (left != TruthType || right != TruthType)
                    return Invalid;
                stack.push_back(TruthType);
                continue;
            }
            // There is no implicit conversion, so Int + Float is Invalid. Truth values can be
            // neither compared nor added. From here on both sides share one type, so testing left
            // is enough.
            if (left != right || left == TruthType)
                return Invalid;
            // Strings can be tested for equality or joined, but not ordered or used with the other
            // arithmetic operators.
            if (left == StringType) {
                const int code = t->GetCode();
                const bool allowed =
                    kind == Relational ? (code == Equal || code == NotEqual) : code == Plus;
                if (!allowed)
                    return Invalid;
            }
            // A comparison yields a truth value whatever it compared; arithmetic keeps its
            // operands' type.
            stack.push_back(kind == Relational ? TruthType : right);
            continue;
        }
        default:
            return Invalid;
        }
    }
    // Also rejects an empty token list, which leaves nothing on the stack.
    if (stack.size() != 1)
        return Invalid;
    switch (stack.front()) {
    case IntType:
        return Integer;
    case FloatType:
        return Floating;
    case StringType:
        return String;
    case TruthType:
        return Truth;
    default:
        return Invalid;
    }
}

// For 2 3 4 * + the "*" token takes 3 and 4, stores 12 in itself and is pushed; "+" then takes 2
// and that token and stores 14. Every early return leaves the result members as they were and
// reports the work done so far.
qint64 CScriptExpression::Evaluate(const ScriptEnvironment& env)
{
    qint64 work = 0;
    if (m_type < Integer || m_type > Truth)
        return work;
    // An earlier run that returned early may have left tokens behind.
    m_stack.RemoveAll();
    for (CScriptToken* t : m_tokens) {
        const int kind = t->GetKind();
        if (kind == IntFunction || kind == StringFunction || kind == FloatFunction) {
            work += EvaluateFunction(t, env);
            m_stack.Push(t);
        } else if (t->GetCode() >= IntLiteral && t->GetCode() <= FloatType) {
            // Tests the token's code, not its kind, and so depends on the numeric order of the
            // ScriptCode values from IntLiteral to FloatType.
            m_stack.Push(t);
        } else if (kind == Logical || kind == Relational || kind == Additive ||
                   kind == Multiplicative) {
            // The right operand was pushed last, so it comes off first; swapping the two pops
            // would turn 8 - 3 into 3 - 8.
            const CScriptToken* right = m_stack.Pop();
            const CScriptToken* left = m_stack.Pop();
            if (!left || !right)
                return work;
            work += EvaluateOperator(t, left, right);
            m_stack.Push(t);
        } else {
            return work;
        }
    }
    if (m_stack.GetCount() != 1)
        return work;
    const CScriptToken* last = m_stack.Pop();
    // All four forms are copied whatever the type; the reader picks the one that matches
    // GetType().
    m_intResult = last->GetInt();
    m_stringResult = last->GetString();
    m_truthResult = last->IsTrue() ? 1 : 0;
    m_floatResult = last->GetFloat();
    return work;
}

// Stores the result in op and returns the number of string characters handled, 0 for numbers and
// truth values. The type is taken from left alone, which relies on both operands having the same
// type, as CheckTypes demands.
qint64 CScriptExpression::EvaluateOperator(CScriptToken* op, const CScriptToken* left,
                                           const CScriptToken* right)
{
    const int code = op->GetCode();
    if (op->GetKind() == Logical) {
        const bool a = left->IsTrue();
        const bool b = right->IsTrue();
        // Both sides were evaluated before the operator was reached, so there is no
        // short-circuiting.
        op->SetInt(code == And ? (a && b) : (a || b));
        return 0;
    }
    const int type = left->GetValueType();
    if (op->GetKind() == Relational) {
        int result = 0;
        qint64 work = 0;
        if (type == StringType) {
            const QString a = left->GetString();
            const QString b = right->GetString();
            // Both lengths are charged in full, wherever the strings first differ.
            work = a.size() + b.size();
            const bool equal = a == b;
            result = code == Equal ? equal : code == NotEqual ? !equal : 0;
        } else if (type == IntType || type == FloatType) {
            // Generic so that one switch serves both qint32 and double. With a NaN operand every
            // comparison is false except NotEqual.
            auto compare = [code](auto a, auto b) {
                switch (code) {
                case GreaterEqual:
                    return a >= b;
                case LessEqual:
                    return a <= b;
                case Equal:
                    return a == b;
                case NotEqual:
                    return a != b;
                case Greater:
                    return a > b;
                case Less:
                    return a < b;
                default:
                    return false;
                }
            };
            result = type == IntType ? compare(left->GetInt(), right->GetInt())
                                     : compare(left->GetFloat(), right->GetFloat());
        }
        op->SetInt(result);
        return work;
    }
    // "+", "-", "*", "/", MOD
    if (type == IntType) {
        const qint32 a = left->GetInt();
        const qint32 b = right->GetInt();
        switch (code) {
        case Plus:
            op->SetInt(script::Add(a, b));
            break;
        case Minus:
            op->SetInt(script::Subtract(a, b));
            break;
        case Times:
            op->SetInt(script::Multiply(a, b));
            break;
        case Divide:
            op->SetInt(script::Divide(a, b));
            break;
        case Mod:
            op->SetInt(script::Modulo(a, b));
            break;
        default:
            break;
        }
    } else if (type == FloatType) {
        const double a = left->GetFloat();
        const double b = right->GetFloat();
        switch (code) {
        case Plus:
            op->SetFloat(a + b);
            break;
        case Minus:
            op->SetFloat(a - b);
            break;
        case Times:
            op->SetFloat(a * b);
            break;
        case Divide:
            // A zero divisor gives 0 for floats too, rather than infinity or NaN; negative zero
            // compares equal to 0.0 and is covered.
            op->SetFloat(b == 0.0 ? 0.0 : a / b);
            break;
        case Mod:
            // The remainder takes the sign of a, like the integer version: -7.5 MOD 2 is -1.5.
            op->SetFloat(b == 0.0 ? 0.0 : std::fmod(a, b));
            break;
        default:
            break;
        }
    } else if (type == StringType && code == Plus) {
        const QString a = left->GetString();
        const QString b = right->GetString();
        // Cut before joining, so a doubling loop never builds more than the cap.
        QString joined;
        joined.reserve(qMin(a.size() + b.size(), 2 * script::MaxStringLength));
        joined += a;
        // When the sizes together stay within the cap, b is added whole. Otherwise it gets only
        // the room a leaves: with a three characters short of the cap, a ten-character b is cut to
        // three.
        joined += b.size() + a.size() <= script::MaxStringLength
                      ? b
                      : script::Left(b, script::MaxStringLength - script::Length(a));
        op->SetString(joined);
        return joined.size();
    }
    return 0;
}

// Evaluates the arguments, then stores the result in t itself according to its code. The first and
// second operands are plain tokens whose values are read directly, with no evaluation here.
qint64 CScriptExpression::EvaluateFunction(CScriptToken* t, const ScriptEnvironment& env)
{
    qint64 work = 0;
    CScriptExpression* arg1 = evaluated(t->GetArgument1(), env, work);
    CScriptExpression* arg2 = evaluated(t->GetArgument2(), env, work);
    // Text read from the arguments and operands, and text built.
    if (arg1)
        work += arg1->GetStringResult().size();
    if (t->GetFirstOperand())
        work += t->GetFirstOperand()->GetString().size();
    if (t->GetSecondOperand())
        work += t->GetSecondOperand()->GetString().size();
    switch (t->GetCode()) {
    case Asc:
        t->SetInt(script::Asc(stringArgument(arg1)));
        break;
    case Len: {
        const QString s = stringArgument(arg1);
        // The length ends at the first NUL, so "ab", NUL, "cd" counts as 2; without a NUL the
        // whole string counts.
        const qsizetype nul = s.indexOf(QChar(u'\0'));
        t->SetInt(qint32(script::Length(nul < 0 ? QStringView(s) : QStringView(s).left(nul))));
        break;
    }
    case Val:
        t->SetInt(script::ParseInt(stringArgument(arg1)));
        break;
    case Instr: {
        const QString s1 = stringOperand(t->GetFirstOperand());
        const QString s2 = stringOperand(t->GetSecondOperand());
        // Start positions count from 1; a missing, zero or negative one means the beginning.
        const qint64 n = arg1 ? qMax<qint64>(arg1->GetIntResult(), 1) : 1;
        qsizetype at = -1;
        // An empty search string is never found, and a start beyond the end of s1 is not searched.
        if (!s2.isEmpty() && n - 1 <= script::Length(s1))
            at = script::IndexOf(s1, s2, qsizetype(n - 1));
        // Turns the 0-based index back into a position: "lo" in "hello" is found at 3 and reported
        // as 4. Not found is -1, not 0.
        t->SetInt(at < 0 ? -1 : qint32(at + 1));
        break;
    }
    case Int:
        t->SetInt(script::Truncate(arg1 ? arg1->GetFloatResult() : 0.0));
        break;
    case Float:
        t->SetFloat(double(intArgument(arg1)));
        break;
    case FVal:
        t->SetFloat(script::ParseFloat(stringArgument(arg1), env.decimalPoint()));
        break;
    case Chr:
        t->SetString(script::Chr(numberArgument(arg1)));
        break;
    case Str:
        // A missing argument takes the integer branch and is formatted as 0.
        if (arg1 && arg1->GetType() == Floating)
            t->SetString(script::FloatText(arg1->GetFloatResult(), env.decimalPoint()));
        else
            t->SetString(script::IntText(intArgument(arg1)));
        break;
    case Left:
    case Right: {
        const QString s = stringOperand(t->GetFirstOperand());
        const qint32 n = intArgument(arg1);
        t->SetString(t->GetCode() == Left ? script::Left(s, n) : script::Right(s, n));
        break;
    }
    case Mid: {
        const QString s = stringOperand(t->GetFirstOperand());
        // Widened before the subtraction, since INT_MIN - 1 would overflow in 32 bits. For "hello"
        // with start 2 and length 3 this gives 1, and the result is "ell".
        const qint64 start = qMax<qint64>(qint64(intArgument(arg1)) - 1, 0);
        if (start >= script::Length(s))
            t->SetString({});
        else if (arg2)
            t->SetString(script::Mid(s, qsizetype(start), qMax<qint32>(arg2->GetIntResult(), 0)));
        else
            t->SetString(script::Mid(s, qsizetype(start)));
        break;
    }
    case UCase:
        t->SetString(script::ToUpperText(stringArgument(arg1)));
        break;
    case LCase:
        t->SetString(script::ToLowerText(stringArgument(arg1)));
        break;
    case LTrim:
        t->SetString(trimmed(stringArgument(arg1), true, false));
        break;
    case RTrim:
        t->SetString(trimmed(stringArgument(arg1), false, true));
        break;
    case Trim:
        t->SetString(trimmed(stringArgument(arg1), true, true));
        break;
    case Date:
    case Time: {
        const QString format = stringOperand(t->GetFirstOperand());
        qint64 when = env.currentTime();
        // Shifts by whole days of 86400 seconds before the conversion to local time. The product
        // is 64-bit because 32 bits would overflow past 24855 days.
        if (t->GetCode() == Date && arg1)
            when += qint64(arg1->GetIntResult()) * 24 * 3600;
        const std::optional<LocalDateTime> local = env.localTime(when);
        // A moment outside the supported years gives an empty string.
        if (!local) {
            t->SetString({});
            break;
        }
        t->SetString(formatTime(format, *local, t->GetCode() == Date, env.locale()));
        break;
    }
    case CSum: {
        // Every algorithm reads code-page characters: data with a character
        // the page lacks has no check characters.
        const CScriptToken* algorithm = t->GetFirstOperand();
        const QString data = stringArgument(arg1);
        if (platform::CodePage::fits(data))
            t->SetString(platform::CodePage::decode(CalcCheckCharacters(
                algorithm ? algorithm->GetInt() : -1, platform::CodePage::encode(data))));
        else
            t->SetString({});
        break;
    }
    default:
        break;
    }
    // Only string functions build text, so only their results are added to the tally.
    if (t->GetKind() == StringFunction)
        work += t->GetString().size();
    return work;
}

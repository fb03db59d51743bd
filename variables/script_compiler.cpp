// The compiler of the macro-script language: statements from the token list,
// expressions in postfix order by operator precedence.
#include "variables/script_object.h"

#include "platform/codepage.h"
#include "variables/script_expression.h"
#include "variables/script_statement.h"
#include "variables/script_symbol.h"

#include <QCoreApplication>

#include <limits>

using namespace ScriptCode;

namespace {

constexpr char kCannotParse[] = "Invalid expression or wrong type (cannot parse)";
constexpr char kExpressionExpected[] = "Expression expected or invalid expression";
constexpr char kIntegerExpression[] = "Expected an integer expression";
constexpr char kWrongType[] = "Symbol name already exists but is wrong type";
constexpr char kEqualsMissing[] = "\"=\" missing";

// Turns an expression type into a one-bit mask, so that a set of accepted types fits in one
// unsigned value. The type must not be negative, as a shift by -1 is undefined; ParseArgument
// turns away a failed type check before it calls this.
constexpr unsigned bit(int type)
{
    return 1u << type;
}

// Counts one level of nesting for the life of a parse step.
class NestingGuard
{
public:
    // Holds a reference to the caller's counter, so the level is given back on every way out of
    // the parse step, the error returns included.
    explicit NestingGuard(int& nesting) : m_nesting(++nesting) {}
    ~NestingGuard() { --m_nesting; }
    NestingGuard(const NestingGuard&) = delete;
    NestingGuard& operator=(const NestingGuard&) = delete;

private:
    int& m_nesting;
};

} // namespace

// --- reporting --------------------------------------------------------------

// The error texts stop growing at this size (a failing parse of deeply nested
// brackets on a long line reports at every level).
constexpr qsizetype kMaxErrorText = 65536;

int CScriptObject::Error(const QByteArray& message)
{
    // The size is tested before the message is added, so the last message may run past the limit.
    // The flag below is set even when the text is full, so a failure still counts.
    if (m_errorMessages.size() < kMaxErrorText)
        m_errorMessages += message + '\n';
    m_errorFlag = -1;
    // Returning -1 lets a compile step report and fail in one statement.
    return -1;
}

int CScriptObject::ErrorAtToken(const CScriptToken* token, const QByteArray& message)
{
    Error(message);
    if (m_errorLines.size() >= kMaxErrorText)
        return -1;
    // Stores the token's source line, cut off at the token's position. For "X=1", a line feed and
    // "GOTO", position 8 searches back from 7, finds the line feed at 3 and stores "GOTO" from
    // index 4. The position is held within the source, so a bad one cannot read outside it.
    const qsizetype end = qBound(qsizetype(0), qsizetype(token->GetPosition()), m_source.size());
    // The line's start: after the last LF before the token (a token at the
    // very start has none; lastIndexOf would read -1 as "from the end").
    const qsizetype start = end > 0 ? m_source.lastIndexOf('\n', end - 1) + 1 : 0;
    m_errorLines += m_source.mid(start, end - start) + '\n';
    return -1;
}

int CScriptObject::ErrorAt(int tokenIndex, const char* message)
{
    if (m_tooDeep)
        return -1; // an abandoned parse reports once
    // An index outside the token list still reports its message, just without a source line.
    if (tokenIndex >= 0 && tokenIndex < int(m_tokens.size()))
        return ErrorAtToken(m_tokens[size_t(tokenIndex)].get(), message);
    return Error(message);
}

// --- helpers ----------------------------------------------------------------

int CScriptObject::KindAt(int i) const
{
    // An index outside the list reads as NewToken, so callers can look several tokens ahead
    // without a bounds check of their own.
    return i >= 0 && i < int(m_tokens.size()) ? m_tokens[size_t(i)]->GetKind() : NewToken;
}

CScriptToken* CScriptObject::AddToken()
{
    // m_tokens owns the tokens. Expressions, function operands and the FOR stack hold plain
    // pointers to them, which stay valid when the vector grows because the tokens themselves do
    // not move.
    m_tokens.push_back(std::make_unique<CScriptToken>());
    return m_tokens.back().get();
}

CScriptStatement* CScriptObject::Append(int kind, CScriptSymbol* target,
                                        std::unique_ptr<CScriptExpression> expression)
{
    m_statements.push_back(std::make_unique<CScriptStatement>(kind, target, std::move(expression)));
    return m_statements.back().get();
}

bool CScriptObject::ExpectAt(int i, int kind, const char* message)
{
    if (KindAt(i) == kind)
        return true;
    ErrorAt(i, message);
    return false;
}

// --- Compile ----------------------------------------------------------------

bool CScriptObject::Compile(const QString& text)
{
    // UCS-4 makes a character outside the basic plane one item, so it is tested and reported whole
    // instead of as two surrogates.
    const QList<uint> chars = text.toUcs4();
    int line = 1;
    for (const uint c : chars) {
        if (c == '\n')
            ++line;
        const char32_t one = c;
        if (platform::CodePage::fits(QString::fromUcs4(&one, 1)))
            continue;
        // A refused text must not leave the result or the errors of an earlier compile behind.
        Clear();
        m_errorLines.clear();
        m_errorMessages.clear();
        m_source.clear();
        // The code is written in hexadecimal with at least four digits: 0x3A9 appears as U+03A9.
        Error(platform::CodePage::encode(
            QCoreApplication::translate("CScriptObject",
                                        "Line %1: the character U+%2 is not in the code page %3.")
                .arg(QString::number(line),
                     QString::number(c, 16).toUpper().rightJustified(4, QLatin1Char('0')),
                     platform::CodePage::name())));
        return false;
    }
    return Compile(platform::CodePage::encode(text));
}

bool CScriptObject::Compile(const QByteArray& text)
{
    // All state of an earlier compile is reset here, because the IF and nesting members would
    // otherwise carry over into this text.
    Clear();
    m_errorFlag = 0;
    m_errorLines.clear();
    m_errorMessages.clear();
    m_source = text;
    m_openIf = -1;
    m_elseIndex = -1;
    m_openIfPosition = -1;
    m_nesting = 0;
    m_tooDeep = false;

    if (text.isEmpty()) {
        Error("No source code found");
        return false;
    }

    // Refused before any token is made: compiling costs far more memory
    // than the text.
    if (text.size() > MaxSourceBytes) {
        Error(QByteArrayLiteral("Source code longer than the limit of ") +
              QByteArray::number(MaxSourceBytes) + " bytes (1 MiB)");
        return false;
    }
    int position = 0;
    // The whole text becomes tokens before any statement is compiled. The EndOfText token is kept
    // in the list, so a scan forward has something to stop at.
    for (;;) {
        CScriptToken* token = AddToken();
        const int kind = GetToken(text, position, *token);
        if (kind == ScriptCode::Error) {
            // The error is reported before pop_back, which destroys the token it reads the
            // position from.
            ErrorAtToken(token, "Invalid input");
            m_tokens.pop_back();
            return false;
        }
        if (kind == EndOfText)
            break;
    }

    // The count is taken now because CompileFor adds tokens of its own to the list. Those lie
    // behind EndOfText and must not be compiled as statements.
    const int count = int(m_tokens.size());
    // Each step returns the index of the next token to compile, or -1 after an error. FOR, NEXT,
    // IF, GOTO and RETURN get the index after their keyword; the others get the index of their own
    // token.
    for (int i = 0; i >= 0 && i < count;) {
        const CScriptToken* t = m_tokens[size_t(i)].get();
        switch (t->GetKind()) {
        case For:
            i = CompileFor(i + 1);
            break;
        case Next:
            i = CompileNext(i + 1);
            break;
        case If:
            i = CompileIf(i + 1);
            break;
        case Goto:
            i = CompileGoto(i + 1);
            break;
        case Return:
            i = CompileReturn(i + 1);
            break;
        case Name:
            if (t->GetCode() == IntType || t->GetCode() == StringType || t->GetCode() == FloatType)
                i = CompileAssignment(i);
            else
                i = ErrorAt(i, "Invalid assignment - internal error");
            break;
        case Label:
            i = CompileLabel(i);
            break;
        case Else:
            i = CompileElse(i);
            break;
        case EndIf:
            i = CompileEndIf(i);
            break;
        case EndOfLine:
        case EndOfText:
            ++i;
            break;
        default:
            i = ErrorAt(i, "Invalid statement");
            break;
        }
        if (i < 0)
            return false;
    }
    return Finish();
}

int CScriptObject::CompileElse(int i)
{
    if (m_openIf < 0)
        return ErrorAt(i, "ELSE without IF");
    // This jump ends the THEN part and carries it past the ELSE part. Its target is unknown until
    // CompileEndIf fills it in.
    Append(CScriptStatement::Jump, nullptr, nullptr);
    // The index after the jump, where the ELSE part begins. With the IF at 3 and THEN statements
    // at 4 and 5, the jump is 6 and the IF now goes to 7 when its condition fails.
    m_elseIndex = int(m_statements.size());
    m_statements[size_t(m_openIf)]->SetJumpTarget(m_elseIndex);
    return i + 1;
}

int CScriptObject::CompileEndIf(int i)
{
    if (m_openIf < 0)
        return ErrorAt(i, "ENDIF without IF");
    // The index of whatever statement comes next. In the example above, with ELSE statements at 7
    // and 8, this is 9, and the jump at m_elseIndex - 1 = 6 gets it as its target.
    const int n = int(m_statements.size());
    CScriptStatement* condition = m_statements[size_t(m_openIf)].get();
    condition->SetSecondTarget(n);
    if (m_elseIndex >= 0)
        m_statements[size_t(m_elseIndex - 1)]->SetJumpTarget(n);
    else
        condition->SetJumpTarget(n);
    // Closing the block lets a later IF open; just one can be open at a time.
    m_openIf = -1;
    m_elseIndex = -1;
    return i + 1;
}

bool CScriptObject::Finish()
{
    if (m_statements.empty()) {
        Error("No source code found");
        return false;
    }
    const int last = int(m_statements.size()) - 1;
    const int lastKind = m_statements.back()->GetKind();
    // The last statement has to leave, or a run would go past the end of the list.
    if (lastKind != CScriptStatement::Return && lastKind != CScriptStatement::Jump) {
        Error("Script must end with RETURN or GOTO");
        return false;
    }
    bool anyReturn = false;
    for (const auto& s : m_statements)
        anyReturn = anyReturn || s->GetKind() == CScriptStatement::Return;
    if (!anyReturn) {
        Error("Script must have a RETURN statement");
        return false;
    }
    // GOTOs to labels defined after them. An ELSE jump that no ENDIF closed
    // (a block left open, or a second ELSE) holds no label name and is
    // reported here too, rather than left to end the run.
    for (const auto& s : m_statements) {
        // A target of 0 or more was set while compiling, as for a GOTO back to a known label. The
        // rest are looked up by name now that all labels are known.
        if (s->GetKind() != CScriptStatement::Jump || s->GetJumpTarget() >= 0)
            continue;
        const CScriptSymbol* label = FindSymbol(s->GetLabelName());
        if (!label || label->GetType() != Label) {
            Error("Cannot find label - " + s->GetLabelName());
            return false;
        }
        s->SetJumpTarget(label->GetInt());
    }
    if (m_openIf >= 0) {
        ErrorAt(m_openIfPosition, "IF statement incomplete - no ENDIF found");
        return false;
    }
    for (const auto& s : m_statements) {
        // An ENDIF or a one-line IF at the very end points behind the last statement. With five
        // statements last is 4, and a target of 5 is refused.
        if (s->GetKind() == CScriptStatement::JumpUnless &&
            (s->GetJumpTarget() > last || s->GetSecondTarget() > last)) {
            Error("IF statement branch out of range");
            return false;
        }
    }
    // CompileNext pops a marker for each loop it closes, so one still here belongs to an open
    // loop, and its position is that of the FOR.
    if (CScriptToken* innermost = m_forStack.Peek()) {
        ErrorAtToken(innermost, "FOR loop does not nave NEXT statement");
        return false;
    }
    // Some errors, such as a name used with the wrong type inside an expression, are reported
    // while the parse goes on. The flag makes the compile fail for them here.
    return m_errorFlag == 0;
}

// --- statements -------------------------------------------------------------

int CScriptObject::CompileAssignment(int i)
{
    const CScriptToken* name = m_tokens[size_t(i)].get();
    const int type = name->GetCode();
    // Null means the name is already taken by a symbol of another type.
    CScriptSymbol* symbol = LookupSymbol(name->GetText(), type);
    if (!symbol)
        return ErrorAt(i, kWrongType);
    if (KindAt(i + 1) != Relational || m_tokens[size_t(i + 1)]->GetCode() != Equal)
        return ErrorAt(i + 1, kEqualsMissing);
    // The name and the equals sign take two tokens, so the expression begins at i + 2.
    const int e = FindExpressionEnd(i + 2);
    // The expression must run to the end of the line. Stopping at THEN, TO, STEP or an unmatched
    // right bracket is an error at that token.
    if (e < 0 || (KindAt(e) != EndOfLine && KindAt(e) != EndOfText))
        return ErrorAt(e < 0 ? i + 2 : e, kExpressionExpected);
    const int wanted = type == IntType     ? CScriptExpression::Integer
                       : type == FloatType ? CScriptExpression::Floating
                                           : CScriptExpression::String;
    auto expression = std::make_unique<CScriptExpression>();
    // The result type must equal the variable's type, and nothing is converted here: an integer
    // expression for a floating variable is refused.
    if (ParseBracketed(*expression, i + 2, e) < 0 || expression->CheckTypes() != wanted)
        return ErrorAt(i + 2, kCannotParse);
    expression->SetType(wanted);
    const int kind = type == IntType     ? CScriptStatement::AssignInt
                     : type == FloatType ? CScriptStatement::AssignFloat
                                         : CScriptStatement::AssignString;
    Append(kind, symbol, std::move(expression));
    symbol->ClearInput();
    // The line-end token is left for the main loop, which steps over it.
    return e;
}

int CScriptObject::CompileFor(int i)
{
    // A loop takes two statements here and one at its NEXT. With k = 4, ForInit is 4, ForTest is 5
    // and a body of two statements is 6 and 7. CompileNext then adds ForStep at 8, which jumps
    // back to 5, and sets the test's exit to 9.
    if (KindAt(i) != Name || m_tokens[size_t(i)]->GetCode() != IntType)
        return ErrorAt(i, "Integer expected");
    CScriptSymbol* symbol = LookupSymbol(m_tokens[size_t(i)]->GetText(), IntType);
    if (!symbol)
        return ErrorAt(i, kWrongType);
    if (KindAt(i + 1) != Relational || m_tokens[size_t(i + 1)]->GetCode() != Equal)
        return ErrorAt(i + 1, kEqualsMissing);

    // Parses from..to as an integer expression with the two messages given.
    auto integerPart = [&](int from, int to,
                           const char* cannotParse) -> std::unique_ptr<CScriptExpression> {
        auto e = std::make_unique<CScriptExpression>();
        if (ParseBracketed(*e, from, to) < 0) {
            ErrorAt(from, cannotParse);
            return nullptr;
        }
        const int type = e->CheckTypes();
        if (type < 0) {
            ErrorAt(from, cannotParse);
            return nullptr;
        }
        if (type != CScriptExpression::Integer) {
            ErrorAt(from, kIntegerExpression);
            return nullptr;
        }
        e->SetType(type);
        return e;
    };

    const int b = FindExpressionEnd(i + 2);
    if (b < 0)
        return ErrorAt(i + 2, kExpressionExpected);
    if (KindAt(b) != To)
        return ErrorAt(b, "Missing TO after FOR statement");
    auto start = integerPart(i + 2, b, "Invalid FOR loop initialisation expression");
    if (!start)
        return -1;
    const int e = FindExpressionEnd(b + 1);
    if (e < 0)
        return ErrorAt(b + 1, kExpressionExpected);
    if (KindAt(e) != EndOfLine && KindAt(e) != Step)
        return ErrorAt(e, "Invalid delimiter for limit expression");
    auto limit = integerPart(b + 1, e, "Invalid FOR loop limit expression");
    if (!limit)
        return -1;

    std::unique_ptr<CScriptExpression> step;
    int delimiter = e;
    if (KindAt(e) == Step) {
        const int f = FindExpressionEnd(e + 1);
        if (f < 0)
            return ErrorAt(e + 1, kExpressionExpected);
        if (KindAt(f) != EndOfLine && KindAt(f) != EndOfText)
            return ErrorAt(f, "Invalid delimiter for STEP expression");
        step = integerPart(e + 1, f, "Invalid FOR loop step size expression");
        if (!step)
            return -1;
        delimiter = f;
    } else {
        // Without STEP the step is a made-up literal 1. It goes into m_tokens like a token from
        // the text, because the expression holds a pointer to it. Kind and text are set before
        // ReadLiteral works on them.
        CScriptToken* one = AddToken();
        one->SetKind(IntLiteral);
        one->SetCode(IntLiteral);
        one->SetText("1");
        one->ReadLiteral();
        one->SetPosition(m_tokens[size_t(i)]->GetPosition());
        step = std::make_unique<CScriptExpression>();
        step->Add(one);
        step->SetType(CScriptExpression::Integer);
    }

    // Taken before the append, so that k is the index of ForInit.
    const int k = int(m_statements.size());
    Append(CScriptStatement::ForInit, symbol, std::move(start));
    symbol->ClearInput();
    // The step is parsed here but needed at NEXT, so a marker token carries it there together with
    // k. Its Additive kind plays no part in CompileNext, which reads just the integer and the
    // first argument. Its position is that of the FOR keyword at i - 1, for the message about a
    // missing NEXT.
    CScriptToken* marker = AddToken();
    marker->SetKind(Additive);
    marker->SetCode(Plus);
    marker->SetInt(k);
    marker->SetArgument1(std::move(step));
    marker->SetPosition(m_tokens[size_t(i - 1)]->GetPosition());
    m_forStack.Push(marker);
    Append(CScriptStatement::ForTest, symbol, std::move(limit));
    return delimiter;
}

int CScriptObject::CompileNext(int i)
{
    if (KindAt(i) != Name || m_tokens[size_t(i)]->GetCode() != IntType)
        return ErrorAt(i, "Integer expected");
    const QByteArray& name = m_tokens[size_t(i)]->GetText();
    if (!LookupSymbol(name, IntType))
        return ErrorAt(i, kWrongType);
    // The stack gives back the innermost open loop, so loops must close in the reverse of the
    // order they were opened in.
    CScriptToken* marker = m_forStack.Pop();
    if (!marker)
        return ErrorAt(i, "NEXT without FOR");
    std::unique_ptr<CScriptExpression> step = marker->TakeArgument1();
    const int k = marker->GetInt();
    CScriptSymbol* variable = m_statements[size_t(k)]->GetTarget();
    if (!variable || variable->GetName() != name || variable->GetType() != IntType)
        return ErrorAt(i, "NEXT does not match previous FOR");
    CScriptStatement* s = Append(CScriptStatement::ForStep, variable, std::move(step));
    // Back to the test at k + 1, not to ForInit at k, which would start the loop afresh.
    s->SetJumpTarget(k + 1);
    // The size is read after ForStep was appended, so the exit lies behind it.
    m_statements[size_t(k + 1)]->SetJumpTarget(int(m_statements.size()));
    return i + 1;
}

int CScriptObject::CompileIf(int a)
{
    // m_openIf holds a single index, so a second IF inside an open block would lose the first.
    // This refuses one-line IFs there as well.
    if (m_openIf >= 0)
        return ErrorAt(a - 1, "Nested IF statements not allowed");
    const int b = FindExpressionEnd(a);
    if (b < 0)
        return ErrorAt(a, kExpressionExpected);
    if (KindAt(b) != Then)
        return ErrorAt(b, "IF without THEN");
    auto condition = std::make_unique<CScriptExpression>();
    if (ParseBracketed(*condition, a, b) < 0)
        return ErrorAt(a, kCannotParse);
    const int type = condition->CheckTypes();
    if (type < 0)
        return ErrorAt(a, kCannotParse);
    // A condition has to be a truth value; a plain number or string is not accepted as one.
    if (type != CScriptExpression::Truth)
        return ErrorAt(a, "Invalid conditional expression");
    condition->SetType(type);

    const int next = b + 1;
    switch (KindAt(next)) {
    case NewToken:
        return ErrorAt(b, "Invalid conditional expression");
    // THEN at the end of the line opens a block. The statement's index is kept so that ELSE and
    // ENDIF can set its targets, and the THEN token's index so that Finish can report a missing
    // ENDIF.
    case EndOfLine:
        m_openIf = int(m_statements.size());
        m_elseIndex = -1;
        m_openIfPosition = b;
        Append(CScriptStatement::JumpUnless, nullptr, std::move(condition));
        return next;
    case If:
        return ErrorAt(next, "Nested IF statements not allowed");
    // FOR appends two statements, while the one-line form below skips exactly one.
    case For:
        return ErrorAt(next, "FOR not allowed after THEN");
    default: {
        // The one-line form leaves its statement to the main loop, which compiles it next at own +
        // 1. With own = 10 the statement is 11, and a false condition goes to 12.
        const int own = int(m_statements.size());
        CScriptStatement* s = Append(CScriptStatement::JumpUnless, nullptr, std::move(condition));
        s->SetJumpTarget(own + 2);
        s->SetSecondTarget(own + 2);
        return next;
    }
    }
}

int CScriptObject::CompileGoto(int i)
{
    // A label name after GOTO is read as an integer variable name, hence the test for IntType.
    if (KindAt(i) != Name || m_tokens[size_t(i)]->GetCode() != IntType)
        return ErrorAt(i, "Label expected");
    const QByteArray& name = m_tokens[size_t(i)]->GetText();
    // Stays -1 for a label not defined yet; Finish then finds it by the name stored below.
    int target = -1;
    if (const CScriptSymbol* symbol = FindSymbol(name)) {
        // Variables and labels share one table of names, so the name may belong to a variable.
        if (symbol->GetType() != Label)
            return ErrorAt(i, kWrongType);
        target = symbol->GetInt();
    }
    CScriptStatement* s = Append(CScriptStatement::Jump, nullptr, nullptr);
    s->SetLabelName(name);
    s->SetJumpTarget(target);
    return i + 1;
}

int CScriptObject::CompileLabel(int i)
{
    // The token's text has one character more than the name, and it is dropped so that the name
    // matches the one GOTO looks up.
    const QByteArray name = m_tokens[size_t(i)]->GetText().chopped(1);
    if (FindSymbol(name))
        return ErrorAt(i, "Label or symbol already exists");
    CScriptSymbol* label = AddSymbol(name, Label);
    // A label takes no statement. After 12 statements it holds 12, the index of the next one to be
    // appended.
    label->SetInt(int(m_statements.size()));
    label->ClearInput();
    return i + 1;
}

int CScriptObject::CompileReturn(int a)
{
    const int e = FindExpressionEnd(a);
    if (e < 0 || (KindAt(e) != EndOfLine && KindAt(e) != EndOfText))
        return ErrorAt(e < 0 ? a : e, kExpressionExpected);
    auto expression = std::make_unique<CScriptExpression>();
    // A failed parse and a failed type check both become -1 and share one message.
    const int type = ParseBracketed(*expression, a, e) < 0 ? -1 : expression->CheckTypes();
    if (type < 0)
        return ErrorAt(a, kCannotParse);
    // Integer, floating and string results may be returned, but not the result of a comparison.
    if (type == CScriptExpression::Truth)
        return ErrorAt(a, "Expected integer or string expression");
    expression->SetType(type);
    Append(CScriptStatement::Return, nullptr, std::move(expression));
    return e;
}

// --- expressions ------------------------------------------------------------

int CScriptObject::FindExpressionEnd(int i) const
{
    // Finds the token that ends the expression, which is not part of it. In "(A + 1) * 2 THEN" the
    // depth goes to 1 and back to 0, so the scan runs on to THEN. Started just behind a function's
    // left bracket, it stops at the right bracket that closes the function. Commas do not stop it.
    int depth = 0;
    for (int j = qMax(i, 0); j < int(m_tokens.size()); ++j) {
        switch (m_tokens[size_t(j)]->GetKind()) {
        case To:
        case Step:
        case Then:
        case EndOfLine:
        case EndOfText:
            return j;
        case LeftBracket:
            ++depth;
            break;
        case RightBracket:
            if (depth == 0)
                return j;
            --depth;
            break;
        default:
            break;
        }
    }
    return -1;
}

int CScriptObject::ParseBracketed(CScriptExpression& e, int from, int to)
{
    // ParseOperand adds one for a left bracket and ParseExpression takes one off for a right
    // bracket, so a balanced expression ends at 0; "(A + 1" ends at 1 and is refused.
    int brackets = 0;
    const int r = ParseExpression(e, from, to, brackets);
    if (r >= 0 && brackets != 0)
        return ErrorAt(to, "Unmatched brackets in expression");
    return r;
}

int CScriptObject::OperatorPrecedence(const CScriptToken* op)
{
    // A higher number binds tighter. A null operator stands for the end of the expression; its -1
    // is below all the operators, so it takes everything off the stack.
    if (!op)
        return -1;
    switch (op->GetKind()) {
    case Logical:
        return 1;
    case Relational:
        return 2;
    case Additive:
        return 3;
    case Multiplicative:
        return 4;
    case LeftBracket:
        return 5;
    case RightBracket:
        return 0;
    default:
        return -1;
    }
}

int CScriptObject::ParseExpression(CScriptExpression& e, int a, int b, int& brackets)
{
    // Operands go straight to the output and operators wait on a stack of this call, so a
    // bracketed part cannot take operators from outside it. "A + B * C" comes out as A B C * +.
    CScriptTokenStack operators;
    int r = ParseOperand(e, a, b, brackets);
    if (r < 0)
        return ErrorAt(a, "Expected an operand");
    for (;;) {
        CScriptToken* current = nullptr;
        if (r < b) {
            const int kind = KindAt(r);
            if (kind != Logical && kind != Relational && kind != Additive &&
                kind != Multiplicative && kind != RightBracket)
                return ErrorAt(r, "Expected an operator");
            current = m_tokens[size_t(r)].get();
        }
        const int precedence = OperatorPrecedence(current);
        // Popping on equal precedence groups from the left: "A - B + C" gives A B - C +, not A B C
        // + -.
        while (!operators.IsEmpty() && OperatorPrecedence(operators.Peek()) >= precedence)
            e.Add(operators.Pop());
        if (current) {
            operators.Push(current);
            // With precedence 0 the bracket has already emptied the stack into the output. It goes
            // onto the local stack alone and vanishes with it, so no bracket reaches the postfix
            // list.
            if (current->GetKind() == RightBracket) {
                --brackets;
                return r + 1;
            }
        }
        const int next = current ? r + 1 : r;
        if (next >= b) {
            // An operator still waiting at the end, as in "A +", has no right-hand operand.
            if (!operators.IsEmpty())
                return ErrorAt(b, "Expected an operand");
            return r;
        }
        r = ParseOperand(e, next, b, brackets);
        if (r < 0)
            return ErrorAt(next, "Expected an operand");
    }
}

int CScriptObject::ParseOperand(CScriptExpression& e, int i, int b, int& brackets)
{
    // Returns the index after the operand, or -1. Most failures give no message here, as
    // ParseExpression adds one.
    if (i < 0 || i >= int(m_tokens.size()))
        return -1;
    CScriptToken* t = m_tokens[size_t(i)].get();
    switch (t->GetKind()) {
    case LeftBracket:
    case IntFunction:
    case StringFunction:
    case FloatFunction: {
        // Brackets and function arguments recurse through here. The limit keeps a long run of left
        // brackets from using up the call stack.
        NestingGuard guard(m_nesting);
        if (m_nesting > MaxNesting) {
            // m_tooDeep is set after the report because ErrorAt is silent once it is set. The
            // outer levels then fail without repeating the message.
            if (!m_tooDeep)
                ErrorAt(i, kCannotParse);
            m_tooDeep = true;
            return -1;
        }
        if (t->GetKind() == LeftBracket) {
            ++brackets;
            // The inner expression goes to the same output list, so its postfix form simply joins
            // the outer one.
            return ParseExpression(e, i + 1, b, brackets);
        }
        const int r = t->GetKind() == IntFunction      ? ParseIntFunction(e, i)
                      : t->GetKind() == StringFunction ? ParseStringFunction(e, i)
                                                       : ParseFloatFunction(e, i);
        return m_tooDeep ? -1 : r;
    }
    case IntLiteral:
    case FloatLiteral:
    case StringLiteral:
        e.Add(t);
        return i + 1;
    case Name: {
        const int code = t->GetCode();
        // A name that is not a variable of one of these types is no operand.
        if (code != IntType && code != StringType && code != FloatType)
            return -1;
        // A name already used with another type (a label read as a variable)
        // is reported, and the parse goes on: the compile fails at its end.
        if (CScriptSymbol* symbol = LookupSymbol(t->GetText(), code))
            t->SetSymbol(symbol);
        else
            ErrorAt(i, kWrongType);
        e.Add(t);
        return i + 1;
    }
    default:
        return -1;
    }
}

CScriptToken* CScriptObject::ParseSingle(int i, int type)
{
    // Takes one literal or variable, not an expression. A type other than IntType asks for a
    // string.
    const int literal = type == IntType ? IntLiteral : StringLiteral;
    const int kind = KindAt(i);
    CScriptToken* t = kind == literal || kind == Name ? m_tokens[size_t(i)].get() : nullptr;
    if (!t || (kind == Name && t->GetCode() != type)) {
        ErrorAt(i, type == IntType ? "Integer expected" : "Expected string variable or literal");
        return nullptr;
    }
    if (kind == Name) {
        // Bound as an operand is: another type is reported and the parse goes on.
        if (CScriptSymbol* symbol = LookupSymbol(t->GetText(), type))
            t->SetSymbol(symbol);
        else
            ErrorAt(i, kWrongType);
    }
    return t;
}

std::unique_ptr<CScriptExpression> CScriptObject::ParseArgument(int from, int to, unsigned wanted,
                                                                const char* emptyMessage,
                                                                const char* typeMessage)
{
    // An empty argument gets its own message instead of the general parse error.
    if (to == from) {
        ErrorAt(from, emptyMessage);
        return nullptr;
    }
    auto e = std::make_unique<CScriptExpression>();
    int type = -1;
    if (ParseBracketed(*e, from, to) >= 0)
        type = e->CheckTypes();
    // This has to come before the mask test below, which cannot take a negative type.
    if (type < 0) {
        ErrorAt(from, kCannotParse);
        return nullptr;
    }
    // The mask may allow several types: STR$ passes integer and floating together, so a string is
    // refused and both kinds of number pass.
    if (!(wanted & bit(type))) {
        ErrorAt(from, typeMessage);
        return nullptr;
    }
    e->SetType(type);
    return e;
}

int CScriptObject::FindClosingBracket(int from)
{
    // Starts behind the left bracket. For "LEN(A$ THEN" the scan stops at THEN, and the missing
    // bracket is reported there.
    const int close = FindExpressionEnd(from);
    if (close < 0 || KindAt(close) != RightBracket)
        return ErrorAt(close < 0 ? from : close, "Right bracket missing");
    return close;
}

int CScriptObject::ParseIntFunction(CScriptExpression& e, int i)
{
    CScriptToken* f = m_tokens[size_t(i)].get();
    if (!ExpectAt(i + 1, LeftBracket, "Left bracket missing"))
        return -1;
    // The argument lambda sets this as it finds the bracket, and the return below needs it. A
    // branch that does not use the lambda has to set it itself.
    int close = -1;
    // An argument running from from to its closing bracket.
    auto argument = [&](int from, unsigned wanted, const char* emptyMessage,
                        const char* typeMessage) -> std::unique_ptr<CScriptExpression> {
        close = FindClosingBracket(from);
        if (close < 0)
            return nullptr;
        return ParseArgument(from, close, wanted, emptyMessage, typeMessage);
    };
    switch (f->GetCode()) {
    case Asc:
    case Len:
    case Val: {
        auto s =
            argument(i + 2, bit(CScriptExpression::String), "String expected", "String expected");
        if (!s)
            return -1;
        f->SetArgument1(std::move(s));
        break;
    }
    case Int: {
        auto x =
            argument(i + 2, bit(CScriptExpression::Floating), "Expected floating point expression",
                     "Expected floating point expression");
        if (!x)
            return -1;
        f->SetArgument1(std::move(x));
        break;
    }
    case Instr: {
        // In tokens, INSTR is at i, its bracket at i + 1, the two strings at i + 2 and i + 4 and
        // the comma at i + 3. At i + 5 comes the right bracket, or a comma before a start
        // expression at i + 6. The strings must be single variables or literals.
        CScriptToken* s1 = ParseSingle(i + 2);
        if (!s1 || !ExpectAt(i + 3, Comma, "Comma expected"))
            return -1;
        CScriptToken* s2 = ParseSingle(i + 4);
        if (!s2)
            return -1;
        f->SetFirstOperand(s1);
        f->SetSecondOperand(s2);
        if (KindAt(i + 5) == RightBracket) {
            close = i + 5;
        } else if (KindAt(i + 5) == Comma) {
            auto n = argument(i + 6, bit(CScriptExpression::Integer), kExpressionExpected,
                              kIntegerExpression);
            if (!n)
                return -1;
            f->SetArgument1(std::move(n));
        } else {
            return ErrorAt(i + 5, "Expected comma or right parenthesis");
        }
        break;
    }
    default:
        return ErrorAt(i, "Internal error - close application!");
    }
    // The function token carries its arguments and enters the output as one operand; the argument
    // expressions keep postfix lists of their own.
    e.Add(f);
    return close + 1;
}

int CScriptObject::ParseFloatFunction(CScriptExpression& e, int i)
{
    CScriptToken* f = m_tokens[size_t(i)].get();
    if (!ExpectAt(i + 1, LeftBracket, "Left bracket missing"))
        return -1;
    // Both functions take a single argument, so the closing bracket can be found before the code
    // is looked at.
    const int close = FindClosingBracket(i + 2);
    if (close < 0)
        return -1;
    std::unique_ptr<CScriptExpression> x;
    switch (f->GetCode()) {
    case Float:
        x = ParseArgument(i + 2, close, bit(CScriptExpression::Integer), kIntegerExpression,
                          kIntegerExpression);
        break;
    case FVal:
        x = ParseArgument(i + 2, close, bit(CScriptExpression::String), "String expected",
                          "String expected");
        break;
    default:
        return ErrorAt(i, "Internal error - close application!");
    }
    if (!x)
        return -1;
    f->SetArgument1(std::move(x));
    e.Add(f);
    return close + 1;
}

int CScriptObject::ParseStringFunction(CScriptExpression& e, int i)
{
    CScriptToken* f = m_tokens[size_t(i)].get();
    if (!ExpectAt(i + 1, LeftBracket, "Left bracket missing"))
        return -1;
    const int code = f->GetCode();
    // Relies on the string function codes lying in one run from Chr to Trim. A new one needs a
    // place in that run and a case below.
    if (code < Chr || code > Trim)
        return ErrorAt(i, "Internal error - close application!");
    int close = -1;
    auto closing = [&](int from) {
        close = FindClosingBracket(from);
        return close >= 0;
    };
    constexpr unsigned number = bit(CScriptExpression::Integer) | bit(CScriptExpression::Floating);
    constexpr unsigned integer = bit(CScriptExpression::Integer);
    constexpr unsigned string = bit(CScriptExpression::String);

    switch (code) {
    case Chr:
    case Str:
    case UCase:
    case LCase:
    case LTrim:
    case RTrim:
    case Trim: {
        // CHR$ and STR$ take a number, the others a string.
        const bool numeric = code == Chr || code == Str;
        const char* message = numeric ? kExpressionExpected : "String expected";
        if (!closing(i + 2))
            return -1;
        auto x = ParseArgument(i + 2, close, numeric ? number : string, message, message);
        if (!x)
            return -1;
        f->SetArgument1(std::move(x));
        break;
    }
    case Time: {
        CScriptToken* s = ParseSingle(i + 2);
        // The right bracket must follow the token directly, so nothing more than a single variable
        // or literal fits.
        if (!s || !ExpectAt(i + 3, RightBracket, "Right bracket missing"))
            return -1;
        f->SetFirstOperand(s);
        close = i + 3;
        break;
    }
    case Date: {
        CScriptToken* s = ParseSingle(i + 2);
        if (!s)
            return -1;
        f->SetFirstOperand(s);
        // The integer argument is optional. Without it argument 1 is not set here, and the bracket
        // follows the first operand directly.
        if (KindAt(i + 3) == RightBracket) {
            close = i + 3;
        } else if (KindAt(i + 3) == Comma) {
            if (!closing(i + 4))
                return -1;
            auto d = ParseArgument(i + 4, close, integer, kExpressionExpected, kIntegerExpression);
            if (!d)
                return -1;
            f->SetArgument1(std::move(d));
        } else {
            return ErrorAt(i + 3, "Expected comma or right parenthesis");
        }
        break;
    }
    case Left:
    case Right:
    case Mid: {
        CScriptToken* s = ParseSingle(i + 2);
        // The comma is checked before the search for the bracket, which starts behind it.
        if (!s || !ExpectAt(i + 3, Comma, "Comma expected") || !closing(i + 4))
            return -1;
        f->SetFirstOperand(s);
        // MID$ alone takes a length: its start ends at the first comma
        // before the closing bracket.
        int comma = -1;
        // In "MID$(A$,2,3)" the start is at i + 4, the comma at i + 5, the length at i + 6 and the
        // bracket at i + 7. For LEFT$ and RIGHT$ the loop does not run, so a second comma reaches
        // the parser, which refuses it as no operator.
        for (int j = i + 4; code == Mid && j < close; ++j) {
            if (KindAt(j) == Comma) {
                comma = j;
                break;
            }
        }
        auto start = ParseArgument(i + 4, comma >= 0 ? comma : close, integer, kExpressionExpected,
                                   kIntegerExpression);
        if (!start)
            return -1;
        f->SetArgument1(std::move(start));
        if (comma >= 0) {
            auto length =
                ParseArgument(comma + 1, close, integer, kExpressionExpected, kIntegerExpression);
            if (!length)
                return -1;
            f->SetArgument2(std::move(length));
        }
        break;
    }
    case CSum: {
        // The first operand is a single integer variable or literal; the string after the comma
        // may be a full expression.
        CScriptToken* a = ParseSingle(i + 2, IntType);
        if (!a)
            return -1;
        f->SetFirstOperand(a);
        if (!ExpectAt(i + 3, Comma, "Comma expected") || !closing(i + 4))
            return -1;
        auto s = ParseArgument(i + 4, close, string, "String expected", "String expected");
        if (!s)
            return -1;
        f->SetArgument1(std::move(s));
        break;
    }
    default:
        return ErrorAt(i, "Internal error - close application!");
    }
    e.Add(f);
    // The parse goes on behind the closing bracket, which the surrounding bracket count does not
    // see.
    return close + 1;
}

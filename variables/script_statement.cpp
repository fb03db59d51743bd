/*
 * Runs single statements of a compiled script. Execute evaluates the expression, acts on it by
 * kind and returns the index to go to, so branches and loops are jumps between indexes. Values
 * pass from one statement to the next through the target symbols.
 */
#include "script_statement.h"

#include "variables/script_expression.h"
#include "variables/script_symbol.h"
#include "variables/script_text.h"

// Takes ownership of the expression; target is only borrowed and must outlive the statement.
CScriptStatement::CScriptStatement(int kind, CScriptSymbol* target,
                                   std::unique_ptr<CScriptExpression> expression)
    : m_kind(kind), m_target(target), m_expression(std::move(expression))
{
}

CScriptStatement::~CScriptStatement() = default;

int CScriptStatement::Execute(int i, const ScriptEnvironment& env, qint64& work)
{
    // Keeps the text of an earlier run from surviving.
    m_result.clear();
    if (m_kind != Jump && m_expression)
        work += m_expression->Evaluate(env);
    CScriptExpression* e = m_expression.get();
    switch (m_kind) {
    case AssignInt:
    case ForInit:
        if (m_target && e)
            m_target->SetInt(e->GetIntResult());
        return i + 1;
    case AssignString:
        if (m_target && e)
            m_target->SetString(e->GetStringResult());
        return i + 1;
    case AssignFloat:
        if (m_target && e)
            m_target->SetFloat(e->GetFloatResult());
        return i + 1;
    case Jump:
        return m_jumpTarget;
    case Return:
        if (e) {
            switch (e->GetType()) {
            case CScriptExpression::Integer:
                m_result = script::IntText(e->GetIntResult());
                break;
            case CScriptExpression::Floating:
                m_result = script::FloatText(e->GetFloatResult(), env.decimalPoint());
                break;
            case CScriptExpression::String:
                m_result = e->GetStringResult();
                break;
            default:
                break;
            }
        }
        return -1;
    // A missing condition counts as false and jumps.
    case JumpUnless:
        return e && e->GetTruthResult() ? i + 1 : m_jumpTarget;
    // The limit is inclusive: with limit 3, a counter of 3 goes on into the body and 4 takes the
    // jump.
    case ForTest:
        return m_target && e && m_target->GetInt() > e->GetIntResult() ? m_jumpTarget : i + 1;
    case ForStep:
        if (m_target && e)
            m_target->SetInt(script::Add(e->GetIntResult(), m_target->GetInt()));
        return m_jumpTarget;
    default:
        return -1;
    }
}

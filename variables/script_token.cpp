/*
 * Gives a script token its value: a literal's own, a bound symbol's, or the result last stored by
 * SetInt, SetFloat or SetString. The getters choose by code or kind and never convert, so a reader
 * asks GetValueType first and then calls the matching getter. Kind and text have to be set before
 * ReadLiteral, which turns the text into that value.
 */
#include "script_token.h"

#include "variables/script_expression.h"
#include "variables/script_symbol.h"
#include "variables/script_text.h"

#include "platform/codepage.h"

using namespace ScriptCode;

CScriptToken::CScriptToken() = default;
// Defined here because the unique_ptr members need the full CScriptExpression type to delete their
// arguments.
CScriptToken::~CScriptToken() = default;

qint32 CScriptToken::GetInt() const
{
    // Arithmetic operators appear here and in GetFloat because their result may have either type;
    // the Set call made last decides which getter is current.
    switch (m_code) {
    case Asc:
    case Len:
    case Val:
    case Instr:
    case Int:
    case Plus:
    case Minus:
    case Times:
    case Divide:
    case Mod:
    case IntLiteral:
        return m_intValue;
    case IntType:
    case Label:
        return m_symbol ? m_symbol->GetInt() : 0;
    default:
        return 0;
    }
}

double CScriptToken::GetFloat() const
{
    switch (m_code) {
    case Float:
    case FVal:
    case Plus:
    case Minus:
    case Times:
    case Divide:
    case Mod:
    case FloatLiteral:
        return m_floatValue;
    case FloatType:
        return m_symbol ? m_symbol->GetFloat() : 0.0;
    default:
        return 0.0;
    }
}

QString CScriptToken::GetString() const
{
    if (m_code == StringLiteral)
        return m_stringValue;
    if (m_code == StringType)
        return m_symbol ? m_symbol->GetString() : QString();
    if (m_code == Plus || m_kind == StringFunction)
        return m_stringValue;
    return {};
}

int CScriptToken::GetValueType() const
{
    switch (m_kind) {
    case IntFunction:
    case IntLiteral:
        return IntType;
    case StringFunction:
    case StringLiteral:
        return StringType;
    case FloatFunction:
    case FloatLiteral:
        return FloatType;
    // A name's code doubles as its type, such as 37 for an integer variable or 58 for a label.
    case Name:
        return m_code;
    case Logical:
    case Relational:
        return TruthType;
    case Additive:
    case Multiplicative:
        // After SetFloat this is 40; before the first Set call it is still NewToken (64).
        return m_valueType;
    default:
        return -1;
    }
}

void CScriptToken::SetInt(qint32 value)
{
    m_intValue = value;
    m_valueType = IntType;
}

void CScriptToken::SetFloat(double value)
{
    m_floatValue = value;
    m_valueType = FloatType;
}

void CScriptToken::SetString(const QString& value)
{
    m_stringValue = script::Capped(value);
    m_valueType = StringType;
}

void CScriptToken::SetArgument1(std::unique_ptr<CScriptExpression> expression)
{
    m_argument1 = std::move(expression);
}

void CScriptToken::SetArgument2(std::unique_ptr<CScriptExpression> expression)
{
    m_argument2 = std::move(expression);
}

std::unique_ptr<CScriptExpression> CScriptToken::TakeArgument1()
{
    // Leaves the member null, so GetArgument1 returns nullptr until a new argument is set.
    return std::move(m_argument1);
}

void CScriptToken::SetText(const QByteArray& text)
{
    m_text = text;
}

void CScriptToken::ReadLiteral()
{
    // The language's literals use "." whatever the user's locale.
    if (m_kind == IntLiteral)
        m_intValue = script::ParseInt(m_text);
    else if (m_kind == FloatLiteral)
        m_floatValue = script::ParseFloat(m_text, '.');
    else if (m_kind == StringLiteral)
        m_stringValue = script::Capped(platform::CodePage::decode(m_text));
}

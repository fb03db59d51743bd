/*
 * Holds a compiled macro script, feeds it its inputs and runs it. The object owns the tokens,
 * symbols and statements, which refer to one another by plain pointers and so must be released in
 * a fixed order. SetVariable fills inputs of the compiled script, then Run executes statements,
 * each returning the index of the next, and keeps the last one's result. Input values survive from
 * run to run, while other variables are reset at each start.
 */
#include "script_object.h"

#include "platform/codepage.h"
#include "variables/script_expression.h"
#include "variables/script_statement.h"
#include "variables/script_symbol.h"
#include "variables/script_text.h"

CScriptObject::CScriptObject(const ScriptEnvironment* environment)
    : m_environment(environment ? environment : &ScriptEnvironment::system())
{
}

CScriptObject::~CScriptObject()
{
    // Left to themselves the members would be destroyed in reverse order of declaration, symbols
    // before the statements that use them.
    Clear();
}

void CScriptObject::Clear()
{
    // Statements and function tokens own expressions that borrow tokens and
    // symbols; they go first.
    m_statements.clear();
    m_forStack.RemoveAll();
    m_tokens.clear();
    m_symbolIndex.clear();
    m_symbols.clear();
}

QString CScriptObject::GetErrors() const
{
    QByteArray text = m_errorMessages;
    if (!m_errorLines.isEmpty())
        text += '\n' + m_errorLines;
    return platform::CodePage::decode(text);
}

void CScriptObject::Run()
{
    for (const auto& symbol : m_symbols)
        if (!symbol->IsInput() && symbol->GetType() != ScriptCode::Label)
            symbol->Reset();
    m_result.clear();
    m_stepLimitReached = false;
    const int count = int(m_statements.size());
    const CScriptStatement* last = nullptr;
    // Each statement costs one step, and one more for every TextUnitsPerStep
    // units of text it reads or builds, so long strings cannot stretch a run.
    qint64 steps = 0;
    qint64 work = 0;
    for (int i = 0; i >= 0 && i < count;) {
        // Tested before the statement runs, with the work pooled over the whole run: 640 units
        // cost 10 steps. The result was cleared above, so stopping here leaves it empty.
        if (++steps + work / TextUnitsPerStep > m_stepLimit) {
            m_stepLimitReached = true;
            return;
        }
        CScriptStatement* statement = m_statements[size_t(i)].get();
        i = statement->Execute(i, *m_environment, work);
        last = statement;
    }
    if (last)
        m_result = last->GetResult();
}

void CScriptObject::SetVariable(const QString& name, int type, const QString& value)
{
    // Rebuilds the name as the symbol table spells it: Qty as a float is looked up as QTY#.
    QByteArray key = script::ToUpper(platform::CodePage::encode(name));
    if (type == ScriptCode::StringType)
        key += '$';
    else if (type == ScriptCode::FloatType)
        key += '#';
    else if (type != ScriptCode::IntType)
        return;
    CScriptSymbol* symbol = FindSymbol(key);
    if (!symbol || symbol->GetType() != type)
        return;
    if (type == ScriptCode::StringType)
        symbol->SetString(value);
    else if (type == ScriptCode::IntType)
        symbol->SetInt(script::ParseInt(value));
    else
        symbol->SetFloat(script::ParseFloat(value, m_environment->decimalPoint()));
}

int CScriptObject::GetInputs(QStringList& names, QList<int>& types) const
{
    names.clear();
    types.clear();
    for (const auto& symbol : m_symbols) {
        if (!symbol->IsInput() || symbol->GetType() == ScriptCode::Label)
            continue;
        QByteArray name = symbol->GetName();
        if (name.endsWith('$') || name.endsWith('#'))
            name.chop(1);
        names.append(platform::CodePage::decode(name));
        types.append(symbol->GetType());
    }
    return int(names.size());
}

CScriptSymbol* CScriptObject::FindSymbol(const QByteArray& name) const
{
    return m_symbolIndex.value(name, nullptr);
}

CScriptSymbol* CScriptObject::AddSymbol(const QByteArray& name, int type)
{
    // The index can keep the plain pointer, because growth of the vector moves the unique_ptr and
    // not the symbol.
    m_symbols.push_back(std::make_unique<CScriptSymbol>(name, type));
    CScriptSymbol* symbol = m_symbols.back().get();
    m_symbolIndex.insert(name, symbol);
    return symbol;
}

CScriptSymbol* CScriptObject::LookupSymbol(const QByteArray& name, int type)
{
    if (CScriptSymbol* symbol = FindSymbol(name))
        return symbol->GetType() == type ? symbol : nullptr;
    return AddSymbol(name, type);
}

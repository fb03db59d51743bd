#include "script_object.h"

#include "platform/codepage.h"
#include "variables/script_expression.h"
#include "variables/script_statement.h"
#include "variables/script_symbol.h"
#include "variables/script_text.h"

namespace {

// The bytes the code page reads as C1 controls, which no text a user types
// holds: the places of the characters it lacks during a run. The last one
// stands for every character beyond the others.
QByteArray scriptSpareBytes()
{
    QByteArray spare;
    for (int b = 0x80; b < 0xA0; ++b) {
        const QString c = platform::CodePage::decode(QByteArray(1, char(b)));
        if (c.size() == 1 && c.at(0).unicode() == b)
            spare += char(b);
    }
    return spare.size() >= 2 ? spare : QByteArray();
}

} // namespace

CScriptObject::CScriptObject(const ScriptEnvironment* environment)
    : m_environment(environment ? environment : &ScriptEnvironment::system())
{
}

CScriptObject::~CScriptObject()
{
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
    m_stringInputs.clear();
    m_carried.clear();
    m_carryLost = false;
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
    // Each statement costs one step, and one more for every TextBytesPerStep
    // bytes of text it reads or builds, so long strings cannot stretch a run.
    qint64 steps = 0;
    qint64 work = 0;
    for (int i = 0; i >= 0 && i < count;) {
        if (++steps + work / TextBytesPerStep > m_stepLimit) {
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

QString CScriptObject::GetResult() const
{
    QString text = platform::CodePage::decode(m_result);
    if (m_carried.isEmpty() && !m_carryLost)
        return text;
    const QByteArray spare = scriptSpareBytes();
    QString out;
    out.reserve(text.size());
    for (QChar c : std::as_const(text)) {
        const qsizetype slot = spare.indexOf(char(c.unicode()));
        if (c.unicode() < 0x80 || c.unicode() >= 0xA0 || slot < 0) {
            out += c;
        } else if (slot < m_carried.size()) {
            const char32_t carried = m_carried.at(slot);
            out += QString::fromUcs4(&carried, 1);
        } else if (slot == spare.size() - 1) {
            out += QChar(QChar::ReplacementCharacter);
        } else {
            out += c;
        }
    }
    return out;
}

QByteArray CScriptObject::CarryIn(const QString& text, const QByteArray& spare)
{
    if (spare.isEmpty())
        return platform::CodePage::encode(text);
    QByteArray out;
    out.reserve(text.size());
    for (const char32_t c : text.toUcs4()) {
        const QString one = QString::fromUcs4(&c, 1);
        const bool control = c >= 0x80 && c < 0xA0;
        if (!control && platform::CodePage::fits(one)) {
            out += platform::CodePage::encode(one);
            continue;
        }
        qsizetype slot = m_carried.indexOf(c);
        if (slot < 0 && m_carried.size() < spare.size() - 1) {
            m_carried.append(c);
            slot = m_carried.size() - 1;
        }
        if (slot < 0) {
            m_carryLost = true;
            slot = spare.size() - 1;
        }
        out += spare.at(slot);
    }
    return out;
}

void CScriptObject::CarryStringInputs()
{
    m_carried.clear();
    m_carryLost = false;
    const QByteArray spare = scriptSpareBytes();
    // In the order of the symbols, so the same inputs give the same bytes.
    for (const auto& symbol : m_symbols)
        if (auto it = m_stringInputs.constFind(symbol.get()); it != m_stringInputs.cend())
            symbol->SetString(CarryIn(it.value(), spare));
}

void CScriptObject::SetVariable(const QString& name, int type, const QString& value)
{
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
    if (type == ScriptCode::StringType) {
        m_stringInputs.insert(symbol, value);
        CarryStringInputs();
        return;
    }
    const QByteArray bytes = platform::CodePage::encode(value);
    if (type == ScriptCode::IntType)
        symbol->SetInt(script::ParseInt(bytes));
    else
        symbol->SetFloat(script::ParseFloat(bytes, m_environment->decimalPoint()));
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

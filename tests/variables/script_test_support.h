#pragma once

// Shared pieces of the script-language tests: a pinned clock and locale, and
// a builder of hand-made postfix expressions over scanned tokens.

#include "variables/script_expression.h"
#include "variables/script_object.h"

#include <QTimeZone>

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <vector>

namespace script_test {

// 2024-12-31 12:00 UTC, in UTC, with the given locale.
inline ScriptEnvironment pinned(const char* locale = "en_US")
{
    ScriptEnvironment env;
    env.setCurrentTime(1735646400);
    env.setTimeZone(QTimeZone::utc());
    env.setLocale(QLocale(QString::fromLatin1(locale)));
    return env;
}

// Owns the tokens and expressions of hand-built postfix expressions.
class Postfix
{
public:
    // One token scanned from source text ("7", "2.5", "\"ABC\"", "MOD", "INSTR").
    CScriptToken* token(const char* source)
    {
        auto t = std::make_unique<CScriptToken>();
        int position = 0;
        const int kind = CScriptObject::GetToken(QByteArray(source), position, *t);
        EXPECT_GE(kind, 0) << source;
        m_tokens.push_back(std::move(t));
        return m_tokens.back().get();
    }
    // An expression of the tokens in order, typed by CheckTypes.
    std::unique_ptr<CScriptExpression> expr(std::initializer_list<CScriptToken*> tokens)
    {
        auto e = std::make_unique<CScriptExpression>();
        for (CScriptToken* t : tokens)
            e->Add(t);
        e->SetType(e->CheckTypes());
        return e;
    }
    // A function token with its single operands and argument expressions.
    CScriptToken* call(const char* name, CScriptToken* first, CScriptToken* second,
                       std::unique_ptr<CScriptExpression> arg1,
                       std::unique_ptr<CScriptExpression> arg2 = nullptr)
    {
        CScriptToken* f = token(name);
        f->SetFirstOperand(first);
        f->SetSecondOperand(second);
        f->SetArgument1(std::move(arg1));
        f->SetArgument2(std::move(arg2));
        return f;
    }
    // A one-argument function over an expression.
    CScriptToken* call(const char* name, std::unique_ptr<CScriptExpression> arg)
    {
        return call(name, nullptr, nullptr, std::move(arg));
    }

private:
    std::vector<std::unique_ptr<CScriptToken>> m_tokens;
};

} // namespace script_test

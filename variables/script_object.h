#pragma once

#include "variables/script_environment.h"
#include "variables/script_token.h"

#include <QByteArray>

#include <memory>
#include <vector>

// One macro script: its tokens, and the scanner that reads them.
class CScriptObject
{
public:
    explicit CScriptObject(const ScriptEnvironment* environment = nullptr);
    virtual ~CScriptObject();
    CScriptObject(const CScriptObject&) = delete;
    CScriptObject& operator=(const CScriptObject&) = delete;

    // Reads one token of text from position (a byte offset, advanced past the
    // token) into a fresh token: its kind, or -1 for an error token. The end
    // of the text gives kind 63; an unclosed string literal an error token.
    static int GetToken(const QByteArray& text, int& position, CScriptToken& token);
    // Final code of a token accepted by state row row; position is the offset
    // after the token. Keywords and functions take their kind here.
    static int ClassifyToken(int row, int position, CScriptToken& token);

    const std::vector<std::unique_ptr<CScriptToken>>& GetTokens() const { return m_tokens; }

private:
    const ScriptEnvironment* m_environment;
    std::vector<std::unique_ptr<CScriptToken>> m_tokens;
};

#include "script_object.h"

#include "variables/script_expression.h"

CScriptObject::CScriptObject(const ScriptEnvironment* environment)
    : m_environment(environment ? environment : &ScriptEnvironment::system())
{
}

CScriptObject::~CScriptObject() = default;

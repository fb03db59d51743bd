#include "variables/form_variables.h"

#include "variables/date_time.h"
#include "variables/macro_script.h"
#include "variables/script_store.h"

#include <memory>
#include <new>

DataNodeVariable* FormVariableService::AddMacroScript(const QString& scriptName)
{
    std::unique_ptr<CMacroScript> script(new (std::nothrow) CMacroScript(scriptName));
    CMacroScript* added = script.get();
    if (!added || !theVariableList.Add(std::move(script)))
        return nullptr;
    return added;
}

QString FormVariableService::CurrentTime(const DataNodeVariable* variable) const
{
    for (int i = 0; i < theVariableList.GetCount(); ++i)
        if (theVariableList.GetAt(i) == variable)
            if (const auto* stamp = dynamic_cast<const CDateTime*>(theVariableList.GetAt(i)))
                return CDateTime::FormatNow(stamp->format);
    return {};
}

QStringList FormVariableService::ScriptNames() const
{
    return theScriptStore.Names();
}

void InstallFormVariables(bool install)
{
    static FormVariableService service;
    services::setVariables(install ? &service : nullptr);
}

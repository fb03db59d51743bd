/*
 * Adds to the variable list's service what needs the script and date classes, and installs one
 * instance of it as the program's variable service.
 */
#include "variables/form_variables.h"

#include "variables/date_time.h"
#include "variables/macro_script.h"
#include "variables/script_store.h"

#include <memory>
#include <new>
#include <optional>

DataNodeVariable* FormVariableService::AddMacroScript(const QString& scriptName)
{
    // The raw pointer is kept because Add takes over the owner; a failed allocation or a refused
    // Add gives null.
    std::unique_ptr<CMacroScript> script(new (std::nothrow) CMacroScript(scriptName));
    CMacroScript* added = script.get();
    if (!added || !m_label.variables.Add(std::move(script)))
        return nullptr;
    return added;
}

QString FormVariableService::CurrentTime(const DataNodeVariable* variable) const
{
    if (const auto* stamp = dynamic_cast<const CDateTime*>(listed(variable)))
        return CDateTime::FormatNow(stamp->format);
    return {};
}

QStringList FormVariableService::ScriptNames() const
{
    return theScriptStore.Names();
}

namespace {

std::optional<FormVariableService>& installedFormService()
{
    static std::optional<FormVariableService> service;
    return service;
}

} // namespace

void InstallFormVariables(const VariableContext& label)
{
    // A second call replaces the earlier service in the same static storage.
    services::setVariables(&installedFormService().emplace(label));
}

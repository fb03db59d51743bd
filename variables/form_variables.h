#pragma once

#include "variables/variable_graph.h"

// The variables as the property forms' data-source panel sees them: the
// list's service with macro-script variables made from a script name, the
// date/time stamp's current value and the names of the script store. Kept
// apart from the list's service so that what links only the list does not
// take in the script and date classes.
class FormVariableService : public VariableListService
{
public:
    using VariableListService::VariableListService;
    DataNodeVariable* AddMacroScript(const QString& scriptName) override;
    QString CurrentTime(const DataNodeVariable* variable) const override;
    QStringList ScriptNames() const override;
};

// Installs it over the label as the variable service (after InstallVariableGraph, whose
// RemoveVariableGraph restores the default).
void InstallFormVariables(const VariableContext& label);

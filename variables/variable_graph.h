#pragma once

#include "model/variable_service.h"
#include "variables/variable.h"

// The joins between the variable list and the label's data graph: the graph
// answers the list's questions about use, and the list tells the graph which
// variables the label has. The application installs both at start-up.

// VariableGraph over theDataNodeMap.
class DataNodeMapGraph : public VariableGraph
{
public:
    int IsVariableUsed(const CVariable& variable) const override;
    void RemoveVariable(const CVariable& variable) override;
};

// VariableService over theVariableList.
class VariableListService : public VariableService
{
public:
    int VariableCount() const override;
    DataNodeVariable* VariableAt(int index) const override;
    DataNodeVariable* FindVariable(int kind, const QString& name) const override;
    int CountKind(int kind) const override;
    QStringList KindNames(int kind) const override;
    DataNodeVariable* CreateVariable(int kind, const QString& name) override;
    void DeleteVariable(DataNodeVariable* variable) override;
    bool RunWizard(DataNodeVariable* variable, QWidget* parent) override;
    bool EditProperties(DataNodeVariable* variable, QWidget* parent) override;
    QString GetPrompt(const DataNodeVariable* variable) const override;
};

// Installs the two above; false restores the defaults.
void InstallVariableGraph(bool install = true);

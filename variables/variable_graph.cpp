#include "variable_graph.h"

#include "model/data_node.h"
namespace {

// The list's own variable behind the graph's view of it; nullptr for one the
// list does not hold.
CVariable* listed(const DataNodeVariable* variable)
{
    for (int i = 0; i < theVariableList.GetCount(); ++i)
        if (theVariableList.GetAt(i) == variable)
            return theVariableList.GetAt(i);
    return nullptr;
}

} // namespace

int DataNodeMapGraph::IsVariableUsed(const CVariable& variable) const
{
    return theDataNodeMap.IsVariableUsed(&variable);
}

void DataNodeMapGraph::RemoveVariable(const CVariable& variable)
{
    theDataNodeMap.RemoveVariable(&variable);
}

int VariableListService::VariableCount() const
{
    return theVariableList.GetCount();
}

DataNodeVariable* VariableListService::VariableAt(int index) const
{
    if (index < 0 || index >= theVariableList.GetCount())
        return nullptr;
    return theVariableList.GetAt(index);
}

DataNodeVariable* VariableListService::FindVariable(int kind, const QString& name) const
{
    return theVariableList.Find(kind, name);
}

int VariableListService::CountKind(int kind) const
{
    return theVariableList.CountKind(kind);
}

QStringList VariableListService::KindNames(int kind) const
{
    return theVariableList.ComboNames(kind);
}

DataNodeVariable* VariableListService::CreateVariable(int kind, const QString& name)
{
    return theVariableList.CreateVariable(kind, name);
}

void VariableListService::DeleteVariable(DataNodeVariable* variable)
{
    if (CVariable* v = listed(variable))
        theVariableList.Delete(v);
}

bool VariableListService::RunWizard(DataNodeVariable* variable, QWidget* parent)
{
    CVariable* v = listed(variable);
    return v && v->RunWizard(parent);
}

bool VariableListService::EditProperties(DataNodeVariable* variable, QWidget* parent)
{
    CVariable* v = listed(variable);
    return v && v->EditProperties(parent);
}

QString VariableListService::GetPrompt(const DataNodeVariable* variable) const
{
    const CVariable* v = listed(variable);
    return v ? v->Prompt : QString();
}

void InstallVariableGraph(bool install)
{
    static DataNodeMapGraph graph;
    static VariableListService service;
    variable_services::setGraph(install ? &graph : nullptr);
    services::setVariables(install ? &service : nullptr);
}

#include "variable_graph.h"

#include "model/data_node.h"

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

void InstallVariableGraph(bool install)
{
    static DataNodeMapGraph graph;
    static VariableListService service;
    variable_services::setGraph(install ? &graph : nullptr);
    services::setVariables(install ? &service : nullptr);
}

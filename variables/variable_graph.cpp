/*
 * Adapts a label's node map and variable list to the two service interfaces. Most calls pass
 * straight through, but those that take a variable from the graph's side first look it up in the
 * list. One adapter of each type is kept in a function-local static, which the install and remove
 * functions fill and empty.
 */
#include "variable_graph.h"

#include "model/data_node.h"

#include <optional>

// Compares addresses only and returns the list's own pointer, so callers get a CVariable without a
// cast.
CVariable* VariableListService::listed(const DataNodeVariable* variable) const
{
    for (int i = 0; i < m_label.variables.GetCount(); ++i)
        if (m_label.variables.GetAt(i) == variable)
            return m_label.variables.GetAt(i);
    return nullptr;
}

int DataNodeMapGraph::IsVariableUsed(const CVariable& variable) const
{
    return m_nodes.IsVariableUsed(&variable);
}

void DataNodeMapGraph::RemoveVariable(const CVariable& variable)
{
    m_nodes.RemoveVariable(&variable);
}

int VariableListService::VariableCount() const
{
    return m_label.variables.GetCount();
}

DataNodeVariable* VariableListService::VariableAt(int index) const
{
    // With three variables, indexes 0 to 2 reach the list, while -1 and 3 give nullptr.
    if (index < 0 || index >= m_label.variables.GetCount())
        return nullptr;
    return m_label.variables.GetAt(index);
}

DataNodeVariable* VariableListService::FindVariable(int kind, const QString& name) const
{
    return m_label.variables.Find(kind, name);
}

int VariableListService::CountKind(int kind) const
{
    return m_label.variables.CountKind(kind);
}

QStringList VariableListService::KindNames(int kind) const
{
    return m_label.variables.ComboNames(kind);
}

DataNodeVariable* VariableListService::CreateVariable(int kind, const QString& name)
{
    return m_label.variables.CreateVariable(kind, name);
}

void VariableListService::DeleteVariable(DataNodeVariable* variable)
{
    if (CVariable* v = listed(variable))
        m_label.variables.Delete(v);
}

bool VariableListService::RunWizard(DataNodeVariable* variable, QWidget* parent)
{
    CVariable* v = listed(variable);
    // False also when the list does not hold the variable; no wizard runs then.
    return v && v->RunWizard(parent, m_label);
}

bool VariableListService::EditProperties(DataNodeVariable* variable, QWidget* parent)
{
    CVariable* v = listed(variable);
    return v && v->EditProperties(parent, m_label);
}

QString VariableListService::GetPrompt(const DataNodeVariable* variable) const
{
    const CVariable* v = listed(variable);
    return v ? v->Prompt : QString();
}

namespace {

std::optional<DataNodeMapGraph>& installedGraph()
{
    static std::optional<DataNodeMapGraph> graph;
    return graph;
}

std::optional<VariableListService>& installedListService()
{
    static std::optional<VariableListService> service;
    return service;
}

} // namespace

// Installing again destroys the earlier adapters and builds new ones in the same storage. The
// graph adapter keeps a reference to the node map, which must outlive it.
void InstallVariableGraph(const VariableContext& label)
{
    variable_services::setGraph(&installedGraph().emplace(label.nodes));
    services::setVariables(&installedListService().emplace(label));
}

void RemoveVariableGraph()
{
    // The services drop their pointers before the adapters are destroyed; the other order would
    // leave them dangling in between.
    variable_services::setGraph(nullptr);
    services::setVariables(nullptr);
    installedGraph().reset();
    installedListService().reset();
}

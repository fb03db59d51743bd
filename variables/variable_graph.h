#pragma once

#include "model/variable_service.h"
#include "variables/variable.h"

// The joins between a label's variable list and its data graph: the graph
// answers the list's questions about use, and the list tells the graph which
// variables the label has. The program installs both over its label at start-up.

// VariableGraph over a label's data graph.
class DataNodeMapGraph : public VariableGraph
{
public:
    explicit DataNodeMapGraph(CDataNodeMap& nodes) : m_nodes(nodes) {}
    int IsVariableUsed(const CVariable& variable) const override;
    void RemoveVariable(const CVariable& variable) override;

private:
    CDataNodeMap& m_nodes;
};

// VariableService over a label's variable list; the variables' wizards and property sheets
// work on that label.
class VariableListService : public VariableService
{
public:
    explicit VariableListService(const VariableContext& label) : m_label(label) {}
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

protected:
    // The list's own variable behind the graph's view of it; nullptr for one the
    // list does not hold.
    CVariable* listed(const DataNodeVariable* variable) const;

    const VariableContext m_label;
};

// Installs the two above over the label; RemoveVariableGraph restores the defaults.
void InstallVariableGraph(const VariableContext& label);
void RemoveVariableGraph();

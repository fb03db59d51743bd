#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class CElement;
class QTreeWidget;
class QTreeWidgetItem;

// What the data graph asks of a variable. The variable classes implement it;
// the graph never sees more of them than this.
class DataNodeVariable
{
public:
    virtual ~DataNodeVariable() = default;
    // 11 option list .. 17 combination.
    virtual int GetKind() const = 0;
    // The name the graph keys the variable by (a script's name for scripts).
    virtual QString GetName() const = 0;
    // Sets the variable's own name (an element renamed with its variable).
    virtual void SetName(const QString& name) = 0;
    // Appends one (source code, source name) pair per input; the count added.
    virtual int GetSources(QList<int>& codes, QStringList& names) const = 0;
    // Text delivered by a source: a data-entry row, the data store, a
    // variable (its kind - 8 and name) or an element (10 and its name).
    virtual void SetSourceValue(const QString& text, int code, const QString& name, int flag) = 0;
    // The text every dependant receives.
    virtual QString GetValue() const = 0;
    virtual void OnDataChanged() = 0;
    // True for a date/time stamp that asks for its value at print time.
    virtual bool IsPromptedAtPrint() const = 0;
    // Renames the inputs that name (code, oldName), without regard to case.
    virtual void RenameSource(int code, const QString& oldName, const QString& newName) = 0;
};

// One member of the data graph: an element with a data source, or a
// variable. Sources are the nodes it takes data from, Dependants the nodes
// that take data from it, in the order they were linked. The map owns the
// nodes; the arrays only point at nodes of the same map.
class CDataNode
{
public:
    explicit CDataNode(CElement* element);
    explicit CDataNode(DataNodeVariable* variable);
    CDataNode(const CDataNode&) = delete;
    CDataNode& operator=(const CDataNode&) = delete;

    // Element type 0..10 or variable kind 11..17.
    int Kind = -1;

    bool IsVariable() const { return m_variable != nullptr; }
    CElement* Element() const { return m_element; }
    DataNodeVariable* Variable() const { return m_variable; }
    const QString& Key() const { return m_key; }
    const std::vector<CDataNode*>& Sources() const { return m_sources; }
    const std::vector<CDataNode*>& Dependants() const { return m_dependants; }

    // The object's name: the element's name or the variable's GetName.
    QString GetName() const;
    // The source code under which dependants receive this node's data: 10
    // for an element, kind - 8 for a variable.
    int SourceCode() const;
    // The object's current output: CElement::GetData or GetValue.
    QString GetValue() const;

    // Append; false (after "Insufficient memory") when memory ran out.
    bool AddSource(CDataNode* node);
    bool AddDependant(CDataNode* node);
    // Remove the first occurrence.
    void RemoveDependant(CDataNode* node);
    void RemoveSource(CDataNode* node);
    // The (code, name) pairs the object names as its sources; the count.
    int GetSources(QList<int>& codes, QStringList& names) const;
    // The number of dependants.
    int FeedsInto() const { return int(m_dependants.size()); }
    // True when node is reachable through Dependants.
    bool FeedsInto(const CDataNode* node) const;
    // True when node is reachable through Sources.
    bool DependsOn(const CDataNode* node) const;
    // Passes the object's current value to every dependant, depth-first, as data to print or,
    // with flag DataForCheck, for the value check only.
    void Propagate();
    void Propagate(int flag);
    // Gives data to the object, then passes its resulting value on.
    void SetData(const QString& data, int code, const QString& name, int flag);
    // RefreshLayout or OnDataChanged here, then on every dependant.
    void Refresh();
    // Highlights this element and every element below it.
    void SetHighlight(bool on);
    // The dependants follow a rename of this node's object: elements take
    // the new name as their source name, variables rename the matching input.
    void RenameSource(const QString& oldName, const QString& newName);
    // True when the object needs new data for every label.
    bool NeedsDataPerLabel() const;
    // Inserts an item for itself below parent (the root when none), then its
    // dependants below that item.
    void InsertIntoTree(QTreeWidget* tree, QTreeWidgetItem* parent) const;

private:
    friend class CDataNodeMap;
    void setData(const QString& data, int code, const QString& name, int flag,
                 std::vector<const CDataNode*>& path);
    void insertIntoTree(QTreeWidget* tree, QTreeWidgetItem* parent,
                        std::vector<const CDataNode*>& path) const;

    CElement* m_element = nullptr;
    DataNodeVariable* m_variable = nullptr;
    QString m_key;
    std::vector<CDataNode*> m_sources;
    std::vector<CDataNode*> m_dependants;
};

// The data-dependency graph of the open label: a node per element whose data
// source is not Fixed and per variable, keyed by the upper-cased element
// name, or by "%02d%s" of a variable's kind and name. Links never form a
// cycle: a link that would is refused.
class CDataNodeMap
{
public:
    CDataNodeMap();
    ~CDataNodeMap();
    CDataNodeMap(const CDataNodeMap&) = delete;
    CDataNodeMap& operator=(const CDataNodeMap&) = delete;

    static QString ElementKey(const QString& name);
    static QString VariableKey(int kind, const QString& name);
    // Codes 3..9 name a variable of kind code + 8, 10 an element; other
    // codes are no graph source (an empty key).
    static QString SourceKey(int code, const QString& name);

    // --- Building ---
    // The element's node, created when missing (a table's cells first); NULL
    // for a Fixed source. link: link its sources and the nodes waiting for it.
    CDataNode* AddElement(CElement* element, bool link);
    CDataNode* AddVariable(DataNodeVariable* variable, bool link);
    // Relinks the node to the sources it names; a source that has no node,
    // or that would close a cycle, is skipped.
    void LinkSources(CDataNode* node);
    // Every element with a source, then every variable, then all links.
    bool Rebuild();
    void RemoveAll();
    // Empties the node's Sources and takes it out of every node's Dependants.
    void Unlink(CDataNode* node);
    // Delete the node (and a table's cell nodes); its dependants lose it.
    void RemoveElement(const CElement* element);
    void RemoveVariable(const DataNodeVariable* variable);
    // After an element's name or data source changed.
    CDataNode* UpdateElement(CElement* element, const QString& oldName);
    // After a variable was edited.
    CDataNode* UpdateVariable(DataNodeVariable* variable, const QString& oldName);
    // An element replaced by another in the label (undo and redo): the node
    // passes to the new element, re-keyed and relinked.
    void ReplaceElement(const CElement* oldElement, CElement* newElement);

    // --- Checks ---
    // False (after 63087) when a source of the variable is the variable or
    // takes data from it.
    bool CheckVariableSources(const DataNodeVariable* variable);
    // False (after 63087) when (code, name) as the element's source would
    // close a cycle. Property views ask before they accept a source.
    bool CheckElementSource(const CElement* element, int code, const QString& name);
    // False (after 63093 naming it) when the element feeds others.
    bool CanDeleteElement(const CElement* element);
    // The number of dependants; 0 without a node.
    int IsVariableUsed(const DataNodeVariable* variable) const;
    int IsElementUsed(const CElement* element) const;

    // --- Lookup ---
    CDataNode* FindSource(int code, const QString& name) const;
    CDataNode* FindNode(const CElement* element) const { return FindElementNode(element); }
    CDataNode* FindNode(const DataNodeVariable* variable) const
    {
        return FindVariableNode(variable);
    }
    // The object's node, looked up by name when one is given.
    CDataNode* FindElementNode(const CElement* element, const QString& name = QString()) const;
    CDataNode* FindVariableNode(const DataNodeVariable* variable,
                                const QString& name = QString()) const;
    CDataNode* Lookup(const QString& key) const;
    int GetCount() const { return int(m_nodes.size()); }
    // The nodes in the order they were added.
    const std::vector<std::unique_ptr<CDataNode>>& Nodes() const { return m_nodes; }

    // --- Data flow ---
    void PropagateElement(const CElement* element);
    void PropagateVariable(const DataNodeVariable* variable);
    void PropagateVariable(const DataNodeVariable* variable, int flag);
    void SetData(const CElement* element, const QString& data, int code, const QString& name,
                 int flag);
    void SetData(const DataNodeVariable* variable, const QString& data, int code,
                 const QString& name, int flag);
    void Refresh(const CElement* element);
    void Refresh(const DataNodeVariable* variable);
    void Highlight(const CElement* element, bool on);
    void Highlight(const DataNodeVariable* variable, bool on);
    bool NeedsDataPerLabel(const CElement* element) const;
    bool NeedsDataPerLabel(const DataNodeVariable* variable) const;

    // Fills the tree: every node without sources at the root, its
    // dependants below it. The item icons are the kinds' pictures.
    void FillTree(QTreeWidget* tree) const;

private:
    // Keys and stores a new node, linked both ways with withLinks; null when
    // it could not be made or stored.
    CDataNode* addNode(std::unique_ptr<CDataNode> node, const QString& key, bool withLinks);
    void removeNode(CDataNode* node);
    void detachDependants(CDataNode* node);
    bool rekey(CDataNode* node, const QString& key);
    void addCellNodes(const CElement* table);
    void removeCellNodes(const CElement* table);
    // Links the nodes that name this node as a source but are not linked.
    void linkWaitingDependants(CDataNode* node);
    // Links the node to its sources and its waiting dependants.
    void relink(CDataNode* node);
    bool link(CDataNode* source, CDataNode* dependant);
    // True when from takes data, directly or further up, from the node of
    // key: by links and by the sources the objects name.
    bool reachesUpstream(const CDataNode* from, const QString& key) const;
    // True, after the circular-path warning, when the node of own taking
    // data from the source of key would close a cycle.
    bool closesCycle(const QString& key, const QString& own) const;
    void renameVariableWith(CElement* element, const QString& oldName);
    void renameStoreColumn(const DataNodeVariable* variable, const QString& oldName);

    std::vector<std::unique_ptr<CDataNode>> m_nodes;
    QHash<QString, CDataNode*> m_keys;
};

// The open label's data graph.
extern CDataNodeMap theDataNodeMap;

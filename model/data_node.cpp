/*
 * Keeps a graph of which elements and variables take their data from which others, and sends
 * values, refreshes and highlights down it. A node stands for one element or one variable and
 * points to its sources and dependants; CDataNodeMap owns the nodes and finds them by an
 * upper-case key made from the name. Links are derived from the source codes and names that
 * elements and variables carry, so a change of name or source has to go through UpdateElement or
 * UpdateVariable to rekey and relink the node. Both link and the Check methods look upstream to
 * keep cycles out.
 */
#include "model/data_node.h"

#include "model/database_service.h"
#include "model/element.h"
#include "model/element_list.h"
#include "model/variable_service.h"
#include "platform/message_ids.h"
#include "platform/messages.h"
#include "platform/no_memory.h"

#include <QSet>

#include <algorithm>
#include <new>

CDataNodeMap theDataNodeMap;

namespace {

void reportCircularPath()
{
    platform::ShowMessage(msg::kCircularDataPath, platform::MB_OK | platform::MB_ICONWARNING);
}

// False when the array could not grow; the array is then unchanged, which lets link undo a
// half-made link.
bool append(std::vector<CDataNode*>& array, CDataNode* node)
{
    return platform::tryRun([&] { array.push_back(node); });
}

void eraseFirst(std::vector<CDataNode*>& array, const CDataNode* node)
{
    const auto it = std::find(array.begin(), array.end(), node);
    if (it != array.end())
        array.erase(it);
}

// A variable that names the same source twice is linked to it twice, so cutting a link has to
// remove each entry and not just the first.
void eraseAll(std::vector<CDataNode*>& array, const CDataNode* node)
{
    array.erase(std::remove(array.begin(), array.end(), node), array.end());
}

bool contains(const std::vector<CDataNode*>& array, const CDataNode* node)
{
    return std::find(array.begin(), array.end(), node) != array.end();
}

// True when target is reachable from start through the arrays next gives;
// each node is visited once, so a damaged graph cannot loop.
template <class Next> bool reaches(const CDataNode* start, const CDataNode* target, Next next)
{
    QSet<const CDataNode*> seen;
    std::vector<const CDataNode*> stack;
    // The search begins with the neighbours, not with start itself, so a node reaches itself only
    // by way of a cycle.
    for (const CDataNode* n : next(start))
        stack.push_back(n);
    while (!stack.empty()) {
        const CDataNode* n = stack.back();
        stack.pop_back();
        if (n == target)
            return true;
        if (seen.contains(n))
            continue;
        seen.insert(n);
        for (const CDataNode* m : next(n))
            stack.push_back(m);
    }
    return false;
}

// Calls visit on node, then on its dependants depth-first, each node once.
template <class Visit> void walkDown(CDataNode* node, QSet<const CDataNode*>& seen, Visit visit)
{
    if (seen.contains(node))
        return;
    seen.insert(node);
    visit(node);
    // The loop runs over a copy, so a change to the node's own list during the calls below cannot
    // upset the iteration.
    const std::vector<CDataNode*> dependants = node->Dependants();
    for (CDataNode* d : dependants)
        walkDown(d, seen, visit);
}

// An element decides for itself and its dependants are not looked at; an incrementing number ends
// its branch with false; other variables pass the question on to their dependants. An option list
// feeding a combination that feeds a text thus needs data when the text's source is the
// combination and StartDataOnly is off.
bool needsData(const CDataNode* node, QSet<const CDataNode*>& seen)
{
    // A node seen before cannot have answered true, since that would have ended the whole search,
    // so false loses nothing.
    if (seen.contains(node))
        return false;
    seen.insert(node);
    if (const CElement* e = node->Element()) {
        const int source = e->DataSource;
        return source != SourceMacroScript && source != SourceGS1Data && source != SourceElement &&
               !e->StartDataOnly;
    }
    if (node->Kind == KindIncrementingNumber)
        return false;
    for (const CDataNode* d : node->Dependants())
        if (needsData(d, seen))
            return true;
    return false;
}

} // namespace

// --- CDataNode ---

CDataNode::CDataNode(CElement* element) : Kind(element->GetType()), m_element(element) {}

CDataNode::CDataNode(DataNodeVariable* variable) : Kind(variable->GetKind()), m_variable(variable)
{
}

// A node has either an element or a variable, depending on the constructor used; a null m_element
// means that m_variable is set.
QString CDataNode::GetName() const
{
    return m_element ? m_element->Name : m_variable->GetName();
}

// The code by which dependants refer to this node, which together with the name picks the entry to
// rename in RenameSource.
int CDataNode::SourceCode() const
{
    return m_element ? int(SourceElement) : DataSourceOfVariableKind(m_variable->GetKind());
}

QString CDataNode::GetValue() const
{
    return m_element ? m_element->GetData() : m_variable->GetValue();
}

// Records one side of a link only. CDataNodeMap::link sets both sides, and the two must match for
// upstream and downstream walks to agree.
bool CDataNode::AddSource(CDataNode* node)
{
    return append(m_sources, node);
}

bool CDataNode::AddDependant(CDataNode* node)
{
    return append(m_dependants, node);
}

void CDataNode::RemoveDependant(CDataNode* node)
{
    eraseFirst(m_dependants, node);
}

void CDataNode::RemoveSource(CDataNode* node)
{
    eraseFirst(m_sources, node);
}

// The two lists run in parallel and are appended to. An element gives exactly one entry, even when
// its source is fixed; callers sort out the codes that lead to no node.
int CDataNode::GetSources(QList<int>& codes, QStringList& names) const
{
    if (m_element) {
        codes.append(m_element->DataSource);
        names.append(m_element->SourceName);
        return 1;
    }
    return m_variable->GetSources(codes, names);
}

// True for indirect dependants too, but not for the node itself unless there is a cycle.
bool CDataNode::FeedsInto(const CDataNode* node) const
{
    return reaches(this, node, [](const CDataNode* n) -> const std::vector<CDataNode*>& {
        return n->m_dependants;
    });
}

bool CDataNode::DependsOn(const CDataNode* node) const
{
    return reaches(this, node, [](const CDataNode* n) -> const std::vector<CDataNode*>& {
        return n->m_sources;
    });
}

void CDataNode::Propagate()
{
    Propagate(DataForPrint);
}

// Hands on the value the node has now without setting the node itself. Putting this node on the
// path at the start keeps a cycle from writing to it.
void CDataNode::Propagate(int flag)
{
    const QString value = GetValue();
    const int code = SourceCode();
    const QString name = GetName();
    std::vector<const CDataNode*> path{this};
    const std::vector<CDataNode*> dependants = m_dependants;
    for (CDataNode* d : dependants)
        d->setData(value, code, name, flag, path);
}

// Unlike Propagate, this gives the data to the node itself first and then to everything below it,
// hence the empty path.
void CDataNode::SetData(const QString& data, int code, const QString& name, int flag)
{
    std::vector<const CDataNode*> path;
    setData(data, code, name, flag, path);
}

// Depth-first: a dependant and everything below it get their data before the
// next dependant. A node already on the path is not entered again, so data
// arriving by two routes still arrives twice but a cycle ends.
void CDataNode::setData(const QString& data, int code, const QString& name, int flag,
                        std::vector<const CDataNode*>& path)
{
    if (std::find(path.begin(), path.end(), this) != path.end())
        return;
    // The value check gives what cannot refuse a value and feeds nothing its value only to keep.
    if (m_element && flag == DataForCheck && m_dependants.empty() && !m_element->CanRefuseValue()) {
        m_element->HoldForCheck(data, code, name);
    } else if (m_element) {
        // A value to print replaces one the check only kept.
        if (flag != DataForCheck)
            m_element->DropHeldValue();
        m_element->SetData(data, code, name, flag);
    } else {
        m_variable->SetSourceValue(data, code, name, flag);
    }
    // Dependants receive what this node makes of the data, under its own code and name, not what
    // came in. A text T1 fed by a variable passes on its own value as coming from element T1.
    const QString value = GetValue();
    const int ownCode = SourceCode();
    const QString ownName = GetName();
    path.push_back(this);
    const std::vector<CDataNode*> dependants = m_dependants;
    for (CDataNode* d : dependants)
        d->setData(value, ownCode, ownName, flag, path);
    // The node leaves the path again so that another route may enter it. If A feeds B and C and
    // both feed D, D is set once through B and once through C.
    path.pop_back();
}

// Covers this node and everything below it, each node once however many routes lead to it, unlike
// setData.
void CDataNode::Refresh()
{
    QSet<const CDataNode*> seen;
    walkDown(this, seen, [](CDataNode* n) {
        if (n->m_element)
            n->m_element->RefreshLayout();
        else
            n->m_variable->OnDataChanged();
    });
}

void CDataNode::SetHighlight(bool on)
{
    QSet<const CDataNode*> seen;
    walkDown(this, seen, [on](CDataNode* n) {
        if (n->m_element)
            n->m_element->SetHighlight(on);
    });
}

// Updates the names held by direct dependants; the links are pointers and stay as they are. An
// element has a single source, so its name is simply replaced, while a variable needs the code and
// old name to find the right entry among several.
void CDataNode::RenameSource(const QString& oldName, const QString& newName)
{
    const int code = SourceCode();
    for (CDataNode* d : m_dependants) {
        if (d->m_element)
            d->m_element->SourceName = newName;
        else
            d->m_variable->RenameSource(code, oldName, newName);
    }
}

bool CDataNode::NeedsDataPerLabel() const
{
    QSet<const CDataNode*> seen;
    return needsData(this, seen);
}

// --- CDataNodeMap ---

CDataNodeMap::CDataNodeMap() = default;
CDataNodeMap::~CDataNodeMap() = default;

// Upper case makes names that differ only in case share a key: Text1 and TEXT1 lead to the same
// node.
QString CDataNodeMap::ElementKey(const QString& name)
{
    return name.toUpper();
}

// The kind comes first as at least two digits, so variables of different kinds may share a name.
// Kind 3 with the name Colour gives 03COLOUR.
QString CDataNodeMap::VariableKey(int kind, const QString& name)
{
    return (QString::asprintf("%02d", kind) + name).toUpper();
}

// Translates a reference as stored in an element or variable into the key of the node it means. An
// empty result says that the code refers to no node, and callers skip it.
QString CDataNodeMap::SourceKey(int code, const QString& name)
{
    if (code >= SourceOptionList && code <= SourceCombination)
        return VariableKey(VariableKindOfDataSource(code), name);
    if (code == SourceElement)
        return ElementKey(name);
    return {};
}

CDataNode* CDataNodeMap::Lookup(const QString& key) const
{
    return m_keys.value(key, nullptr);
}

CDataNode* CDataNodeMap::FindSource(int code, const QString& name) const
{
    const QString key = SourceKey(code, name);
    return key.isEmpty() ? nullptr : Lookup(key);
}

CDataNode* CDataNodeMap::FindElementNode(const CElement* element, const QString& name) const
{
    if (!element)
        return nullptr;
    // A null name means the current one. After a rename the caller passes the old name, under
    // which the node is still filed; an empty but non-null name is looked up as it is.
    CDataNode* node = Lookup(ElementKey(name.isNull() ? element->Name : name));
    // The key may belong to another element of the same name, so the node is returned only when it
    // really stands for this element.
    return node && node->m_element == element ? node : nullptr;
}

CDataNode* CDataNodeMap::FindVariableNode(const DataNodeVariable* variable,
                                          const QString& name) const
{
    if (!variable)
        return nullptr;
    CDataNode* node =
        Lookup(VariableKey(variable->GetKind(), name.isNull() ? variable->GetName() : name));
    return node && node->m_variable == variable ? node : nullptr;
}

// Takes ownership of the node and files it in both containers or in neither. Null means that the
// node could not be made or stored.
CDataNode* CDataNodeMap::addNode(std::unique_ptr<CDataNode> node, const QString& key,
                                 bool withLinks)
{
    if (!node)
        return nullptr;
    node->m_key = key;
    CDataNode* raw = node.get();
    const bool added = platform::tryRun([&] {
        m_keys.reserve(m_keys.size() + 1);
        m_nodes.push_back(std::move(node));
        m_keys.insert(raw->m_key, raw);
    });
    if (!added) {
        // The node is at the back only if push_back succeeded and the key insertion failed. If
        // push_back itself failed, the unique_ptr still owns the node and frees it on return.
        if (!m_nodes.empty() && m_nodes.back().get() == raw)
            m_nodes.pop_back();
        return nullptr;
    }
    if (withLinks)
        relink(raw);
    return raw;
}

// Null is also the normal result for an element with a fixed source, which gets no node. A table's
// cells are added first, because they can have sources even when the table itself is fixed.
CDataNode* CDataNodeMap::AddElement(CElement* element, bool link)
{
    if (!element)
        return nullptr;
    if (element->GetType() == TypeTable)
        addCellNodes(element);
    if (element->DataSource == SourceFixed)
        return nullptr;
    const QString key = ElementKey(element->Name);
    // The node found may belong to another element with the same name; UpdateElement compares
    // m_element for that reason.
    if (CDataNode* existing = Lookup(key))
        return existing;
    return addNode(platform::tryMake<CDataNode>(element), key, link);
}

CDataNode* CDataNodeMap::AddVariable(DataNodeVariable* variable, bool link)
{
    if (!variable)
        return nullptr;
    const QString key = VariableKey(variable->GetKind(), variable->GetName());
    if (CDataNode* existing = Lookup(key))
        return existing;
    return addNode(platform::tryMake<CDataNode>(variable), key, link);
}

// A link that would make a node its own source, directly or further up, is
// refused: every walk of the graph relies on there being no cycle.
bool CDataNodeMap::link(CDataNode* source, CDataNode* dependant)
{
    // If B already takes data from A, making B a source of A is refused here, because B depends on
    // A.
    if (source == dependant || source->DependsOn(dependant))
        return false;
    if (!dependant->AddSource(source))
        return false;
    if (!source->AddDependant(dependant)) {
        // Without this the dependant would list a source that does not list it back.
        eraseAll(dependant->m_sources, source);
        return false;
    }
    return true;
}

// Drops the node's upward links and makes them again from the codes and names it holds now. A
// source that has no node yet is passed over; linkWaitingDependants makes that link when the
// source arrives.
void CDataNodeMap::LinkSources(CDataNode* node)
{
    if (!node)
        return;
    Unlink(node);
    QList<int> codes;
    QStringList names;
    node->GetSources(codes, names);
    for (int i = 0; i < codes.size() && i < names.size(); ++i) {
        if (codes[i] <= SourceDatabase)
            continue;
        if (CDataNode* source = FindSource(codes[i], names[i]))
            link(source, node);
    }
}

// The counterpart of LinkSources: looks for nodes that already name this one as a source but are
// not linked to it. A text may name a variable that is added later, and gets its link here.
void CDataNodeMap::linkWaitingDependants(CDataNode* node)
{
    for (const auto& owned : m_nodes) {
        CDataNode* n = owned.get();
        if (n == node || contains(node->m_dependants, n))
            continue;
        QList<int> codes;
        QStringList names;
        n->GetSources(codes, names);
        for (int i = 0; i < codes.size() && i < names.size(); ++i) {
            if (codes[i] > SourceDatabase && SourceKey(codes[i], names[i]) == node->m_key) {
                link(node, n);
                // One link per dependant is enough here, even if it names the node more than once.
                break;
            }
        }
    }
}

void CDataNodeMap::relink(CDataNode* node)
{
    LinkSources(node);
    linkWaitingDependants(node);
}

// Works in two passes. All nodes are made without links first, so that in the second pass each
// LinkSources finds its sources whatever the order of the lists. False means that a node could not
// be made, and the second pass has then not run.
bool CDataNodeMap::Rebuild()
{
    RemoveAll();
    for (CElement* e : theElementList) {
        // Fixed elements are left out beforehand, because AddElement returns null for them and
        // that would be taken for a failure.
        if (e->DataSource != SourceFixed && !AddElement(e, false))
            return false;
    }
    VariableService& variables = services::variables();
    for (int i = 0; i < variables.VariableCount(); ++i) {
        DataNodeVariable* v = variables.VariableAt(i);
        if (v && !AddVariable(v, false))
            return false;
    }
    for (const auto& node : m_nodes)
        LinkSources(node.get());
    return true;
}

void CDataNodeMap::RemoveAll()
{
    m_keys.clear();
    m_nodes.clear();
}

// Cuts the links to the node's sources only; its dependants stay linked. Every node's list is
// searched, so the result does not depend on m_sources being complete.
void CDataNodeMap::Unlink(CDataNode* node)
{
    if (!node)
        return;
    node->m_sources.clear();
    for (const auto& n : m_nodes)
        eraseAll(n->m_dependants, node);
}

// The dependants of a node that goes lose it as a source; they keep naming
// it, and are linked again when a node of that name comes back.
void CDataNodeMap::detachDependants(CDataNode* node)
{
    for (CDataNode* d : node->m_dependants)
        eraseAll(d->m_sources, node);
    node->m_dependants.clear();
}

// The erase from m_nodes destroys the node, so it comes last, after the links and the key that are
// found through it.
void CDataNodeMap::removeNode(CDataNode* node)
{
    detachDependants(node);
    Unlink(node);
    const auto found = m_keys.find(node->m_key);
    if (found != m_keys.end() && found.value() == node)
        m_keys.erase(found);
    const auto it = std::find_if(m_nodes.begin(), m_nodes.end(),
                                 [node](const auto& owned) { return owned.get() == node; });
    if (it != m_nodes.end())
        m_nodes.erase(it);
}

// Files the node under a new key. False when another node holds that key or memory runs out, and
// the old key then still works. A rename from Text1 to TEXT1 gives the same key and needs no work.
bool CDataNodeMap::rekey(CDataNode* node, const QString& key)
{
    if (node->m_key == key)
        return true;
    if (m_keys.contains(key))
        return false;
    // The new key goes in before the old one is removed, so a failed insertion cannot leave the
    // node without a key.
    if (!platform::tryRun([&] { m_keys.insert(key, node); }))
        return false;
    m_keys.remove(node->m_key);
    node->m_key = key;
    return true;
}

// A table's cells are ordinary entries of the element list, marked as children with the table as
// Owner. Cells with a fixed source get no node.
void CDataNodeMap::addCellNodes(const CElement* table)
{
    const std::vector<CElement*> elements(theElementList.begin(), theElementList.end());
    for (CElement* e : elements)
        if (e->IsChild && e->Owner == table)
            AddElement(e, true);
}

void CDataNodeMap::removeCellNodes(const CElement* table)
{
    // The cells are collected first, because removeNode erases from m_nodes and would invalidate a
    // loop running over it.
    std::vector<CDataNode*> cells;
    for (const auto& n : m_nodes)
        if (n->m_element && n->m_element->IsChild && n->m_element->Owner == table)
            cells.push_back(n.get());
    for (CDataNode* n : cells)
        removeNode(n);
}

// The node is looked up by the element's current name, so an earlier rename must already have gone
// through UpdateElement.
void CDataNodeMap::RemoveElement(const CElement* element)
{
    if (!element)
        return;
    removeCellNodes(element);
    if (CDataNode* node = FindElementNode(element))
        removeNode(node);
}

void CDataNodeMap::RemoveVariable(const DataNodeVariable* variable)
{
    if (CDataNode* node = FindVariableNode(variable))
        removeNode(node);
}

// Brings the node in line with an element whose name, source or type may have changed. A source
// turned fixed removes the node, one no longer fixed creates it, and otherwise the node is rekeyed
// and relinked. oldName must be the name before the change, since the node is filed under it.
CDataNode* CDataNodeMap::UpdateElement(CElement* element, const QString& oldName)
{
    if (!element)
        return nullptr;
    const bool renamed = element->Name != oldName;
    CDataNode* node = FindElementNode(element, oldName);
    if (node && element->DataSource == SourceFixed) {
        // The node found goes, whatever its key; elements that took data
        // from it lose it as a source.
        removeNode(node);
        return nullptr;
    }
    if (node && renamed)
        rekey(node, ElementKey(element->Name));
    if (!node) {
        if (element->DataSource == SourceFixed)
            return nullptr;
        // Added without links because relink follows below for new and existing nodes alike.
        node = AddElement(element, false);
        if (!node || node->m_element != element)
            return nullptr;
    }
    node->Kind = element->GetType();
    relink(node);
    if (renamed) {
        // Dependants must carry the new name too, or the next LinkSources on one of them would
        // look for the old name and drop the link.
        node->RenameSource(oldName, element->Name);
        renameVariableWith(element, oldName);
    }
    return node;
}

// An element whose variable carries its own name takes the variable with it
// when it is renamed.
void CDataNodeMap::renameVariableWith(CElement* element, const QString& oldName)
{
    const int code = element->DataSource;
    // Only an element fed by a variable with exactly the element's old name qualifies. Renaming a
    // text from Price to Cost renames its option list Price to Cost, but leaves an option list
    // called Tariff alone.
    if (code < SourceOptionList || code > SourceMacroScript || element->SourceName != oldName)
        return;
    const int kind = VariableKindOfDataSource(code);
    VariableService& variables = services::variables();
    DataNodeVariable* variable = variables.FindVariable(kind, oldName);
    if (!variable)
        return;
    // Two variables of one kind and name would share one key: when another
    // already has the new name, the element keeps its variable as it is.
    const DataNodeVariable* holder = variables.FindVariable(kind, element->Name);
    if (holder && holder != variable)
        return;
    // The name changes first, because UpdateVariable finds the node by the old name and takes the
    // new one from the variable.
    variable->SetName(element->Name);
    // The store column follows the name even when the variable's node cannot.
    if (!UpdateVariable(variable, oldName) && variable->GetName() != oldName)
        renameStoreColumn(variable, oldName);
}

// Has an effect only with link type 1, and only for option lists and for date and time variables
// prompted at print; other variables are ignored.
void CDataNodeMap::renameStoreColumn(const DataNodeVariable* variable, const QString& oldName)
{
    DatabaseService& database = services::database();
    if (database.LinkType() != 1)
        return;
    const int kind = variable->GetKind();
    if (kind == KindOptionList || (kind == KindDateTime && variable->IsPromptedAtPrint()))
        database.RenameStoreColumn(oldName, variable->GetName());
}

// The variable's counterpart of UpdateElement, which also renames the store column. Null when no
// node could be made or when the key belongs to another variable; renameVariableWith then takes
// care of the column itself.
CDataNode* CDataNodeMap::UpdateVariable(DataNodeVariable* variable, const QString& oldName)
{
    if (!variable)
        return nullptr;
    const QString newName = variable->GetName();
    const bool changed = newName != oldName;
    CDataNode* node = FindVariableNode(variable, oldName);
    if (!node) {
        node = AddVariable(variable, false);
        if (!node || node->m_variable != variable)
            return nullptr;
    } else if (changed) {
        rekey(node, VariableKey(variable->GetKind(), newName));
    }
    relink(node);
    if (changed) {
        node->RenameSource(oldName, newName);
        renameStoreColumn(variable, oldName);
    }
    return node;
}

// Puts a new element into the old one's node, so that the elements and variables fed by it stay
// linked. Cells belong to their particular table, so the old table's cell nodes go and the new
// table's are added.
void CDataNodeMap::ReplaceElement(const CElement* oldElement, CElement* newElement)
{
    if (!oldElement || !newElement || oldElement == newElement)
        return;
    removeCellNodes(oldElement);
    CDataNode* node = FindElementNode(oldElement);
    if (!node) {
        AddElement(newElement, true);
        return;
    }
    if (newElement->DataSource == SourceFixed) {
        // A fixed element has no node and so cannot take this one over; its cells, if it is a
        // table, still get theirs.
        removeNode(node);
        if (newElement->GetType() == TypeTable)
            addCellNodes(newElement);
        return;
    }
    const QString oldName = oldElement->Name;
    rekey(node, ElementKey(newElement->Name));
    node->m_element = newElement;
    node->Kind = newElement->GetType();
    if (node->Kind == TypeTable)
        addCellNodes(newElement);
    relink(node);
    if (newElement->Name != oldName)
        node->RenameSource(oldName, newElement->Name);
}

// Searches upwards from a node, that node included, for a key. It follows the links and also the
// names each node holds, since a named source may not be linked. Working with keys lets it find a
// target that has no node, such as an element whose source is still fixed.
bool CDataNodeMap::reachesUpstream(const CDataNode* from, const QString& key) const
{
    QSet<const CDataNode*> seen;
    std::vector<const CDataNode*> stack{from};
    while (!stack.empty()) {
        const CDataNode* n = stack.back();
        stack.pop_back();
        if (n->m_key == key)
            return true;
        if (seen.contains(n))
            continue;
        seen.insert(n);
        for (const CDataNode* s : n->m_sources)
            stack.push_back(s);
        QList<int> codes;
        QStringList names;
        n->GetSources(codes, names);
        for (int i = 0; i < codes.size() && i < names.size(); ++i) {
            const QString k = SourceKey(codes[i], names[i]);
            if (k.isEmpty())
                continue;
            // Tested before the lookup, so a match counts even when the key has no node.
            if (k == key)
                return true;
            if (const CDataNode* s = Lookup(k))
                stack.push_back(s);
        }
    }
    return false;
}

// False, with a message, at the first source that would make the variable feed itself. The sources
// are read from the variable as it is now, so they must already be set in it.
bool CDataNodeMap::CheckVariableSources(const DataNodeVariable* variable)
{
    if (!variable)
        return true;
    const QString own = VariableKey(variable->GetKind(), variable->GetName());
    QList<int> codes;
    QStringList names;
    variable->GetSources(codes, names);
    for (int i = 0; i < codes.size() && i < names.size(); ++i) {
        const QString key = SourceKey(codes[i], names[i]);
        if (!key.isEmpty() && closesCycle(key, own))
            return false;
    }
    return true;
}

// Tests a source before it is given to the element; the element and the graph are not changed.
// Sources that have no key cannot form a cycle and pass.
bool CDataNodeMap::CheckElementSource(const CElement* element, int code, const QString& name)
{
    if (!element)
        return true;
    const QString key = SourceKey(code, name);
    if (key.isEmpty())
        return true;
    return !closesCycle(key, ElementKey(element->Name));
}

// Tells whether taking data from key would lead back to own, and shows the message itself so that
// callers need not. If A takes data from B and B is now to take data from A, the search up from A
// meets B and the answer is true. A key without a node can only clash by being own.
bool CDataNodeMap::closesCycle(const QString& key, const QString& own) const
{
    const CDataNode* source = Lookup(key);
    if (key != own && !(source && reachesUpstream(source, own)))
        return false;
    reportCircularPath();
    return true;
}

// An element without a node, such as one with a fixed source, feeds nothing and may go. Otherwise
// the user is told that the element is a data source and the answer is false.
bool CDataNodeMap::CanDeleteElement(const CElement* element)
{
    const CDataNode* node = FindElementNode(element);
    if (!node || node->FeedsInto() == 0)
        return true;
    platform::ShowMessageText(
        platform::FormatString(platform::StringTable::text(msg::kElementIsDataSource),
                               {element->Name}),
        platform::MB_OK | platform::MB_ICONWARNING, 0);
    return false;
}

// Zero also when the variable has no node in the graph.
int CDataNodeMap::IsVariableUsed(const DataNodeVariable* variable) const
{
    const CDataNode* node = FindVariableNode(variable);
    return node ? node->FeedsInto() : 0;
}

int CDataNodeMap::IsElementUsed(const CElement* element) const
{
    const CDataNode* node = FindElementNode(element);
    return node ? node->FeedsInto() : 0;
}

// Passes the element's present value to what depends on it; the element itself is not set again.
void CDataNodeMap::PropagateElement(const CElement* element)
{
    if (CDataNode* node = FindElementNode(element))
        node->Propagate();
}

void CDataNodeMap::PropagateVariable(const DataNodeVariable* variable)
{
    PropagateVariable(variable, DataForPrint);
}

void CDataNodeMap::PropagateVariable(const DataNodeVariable* variable, int flag)
{
    if (CDataNode* node = FindVariableNode(variable))
        node->Propagate(flag);
}

// Sets the element and then everything below it. An element without a node is not set at all, so
// fixed elements are left untouched by this call.
void CDataNodeMap::SetData(const CElement* element, const QString& data, int code,
                           const QString& name, int flag)
{
    if (CDataNode* node = FindElementNode(element))
        node->SetData(data, code, name, flag);
}

void CDataNodeMap::SetData(const DataNodeVariable* variable, const QString& data, int code,
                           const QString& name, int flag)
{
    if (CDataNode* node = FindVariableNode(variable))
        node->SetData(data, code, name, flag);
}

// Lays out the element again along with whatever depends on it, directly or further down.
void CDataNodeMap::Refresh(const CElement* element)
{
    if (CDataNode* node = FindElementNode(element))
        node->Refresh();
}

void CDataNodeMap::Refresh(const DataNodeVariable* variable)
{
    if (CDataNode* node = FindVariableNode(variable))
        node->Refresh();
}

void CDataNodeMap::Highlight(const CElement* element, bool on)
{
    if (CDataNode* node = FindElementNode(element))
        node->SetHighlight(on);
}

// A variable has no highlight of its own; the elements below it, also those reached through other
// variables, are the ones marked.
void CDataNodeMap::Highlight(const DataNodeVariable* variable, bool on)
{
    if (CDataNode* node = FindVariableNode(variable))
        node->SetHighlight(on);
}

// False when there is no node, as for an element with a fixed source.
bool CDataNodeMap::NeedsDataPerLabel(const CElement* element) const
{
    const CDataNode* node = FindElementNode(element);
    return node && node->NeedsDataPerLabel();
}

bool CDataNodeMap::NeedsDataPerLabel(const DataNodeVariable* variable) const
{
    const CDataNode* node = FindVariableNode(variable);
    return node && node->NeedsDataPerLabel();
}

// The data graph in a tree widget (the data-source views).
#include "model/data_node.h"
#include "model/data_node_tree.h"

#include <QTreeWidget>
#include <QTreeWidgetItem>

#include <algorithm>

void CDataNode::InsertIntoTree(QTreeWidget* tree, QTreeWidgetItem* parent) const
{
    std::vector<const CDataNode*> path;
    insertIntoTree(tree, parent, path);
}

// A node with several sources appears once below each of them; a node on
// the path to the root is not entered again.
void CDataNode::insertIntoTree(QTreeWidget* tree, QTreeWidgetItem* parent,
                               std::vector<const CDataNode*>& path) const
{
    if (!tree || std::find(path.begin(), path.end(), this) != path.end())
        return;
    auto* item = new QTreeWidgetItem;
    item->setText(0, GetName());
    item->setIcon(0, DataNodeKindIcon(Kind));
    item->setData(0, Qt::UserRole, Kind);
    if (parent)
        parent->addChild(item);
    else
        tree->addTopLevelItem(item);
    path.push_back(this);
    for (const CDataNode* d : m_dependants)
        d->insertIntoTree(tree, item, path);
    path.pop_back();
}

void CDataNodeMap::FillTree(QTreeWidget* tree) const
{
    if (!tree)
        return;
    tree->clear();
    for (const auto& node : m_nodes)
        if (node->Sources().empty())
            node->InsertIntoTree(tree, nullptr);
}

#pragma once

// The data graph shown as a tree (the "Data Tree" dialog): the pictures of
// the element types 0..10 and variable kinds 11..17 its items carry.
// CDataNodeMap::FillTree and CDataNode::InsertIntoTree live in
// data_node_tree_widget.cpp, so the graph itself stays free of widgets.

#include <QIcon>
#include <QPixmap>

// Number of kinds that have a picture: element types and variable kinds.
constexpr int DataNodeKindCount = 18;

// The picture of a kind, size x size pixels on a transparent ground; a grey
// crossed box for a kind outside 0..17.
QPixmap DataNodeKindPixmap(int kind, int size = 16);
// The same picture at 16 and 32 pixels.
QIcon DataNodeKindIcon(int kind);

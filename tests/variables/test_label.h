#pragma once

// A label of its own for the variables under test: a data graph, elements and a variable list
// that no other test shares, handed to the variables' print-run steps.

#include "model/data_node.h"
#include "model/element_list.h"
#include "variables/variable.h"

struct TestLabel
{
    CDataNodeMap nodes;
    CElementList elements;
    CVariableList variables;
    // The label with another variable list: the one a list's own steps run over.
    VariableContext with(CVariableList& list) { return {nodes, elements, list}; }
    operator VariableContext() { return {nodes, elements, variables}; }
};

/*
 * Defines theVariableList and bundles it with the model's two globals.
 */
#include "document/open_label.h"

#include "model/data_node.h"
#include "model/element_list.h"

CVariableList theVariableList;

VariableContext OpenLabelVariables()
{
    return {theDataNodeMap, theElementList, theVariableList};
}

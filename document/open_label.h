#pragma once

#include "variables/variable.h"

// The variables of the programs' open label, beside the model's element list and data graph
// (theElementList, theDataNodeMap). Code below the programs takes the label it works on as an
// argument (VariableContext); the programs hand in this one.
extern CVariableList theVariableList;

// The open label as its variables work on it.
VariableContext OpenLabelVariables();

/*
 * Empties the open label's global objects in a fixed order and sets the pane's defaults.
 */
#include "document/label_state.h"

#include "database/database_link.h"
#include "document/open_label.h"
#include "model/data_node.h"
#include "model/element_list.h"
#include "model/globals.h"
#include "model/undo.h"
#include "variables/variable.h"

void ResetLabelState()
{
    theDatabaseLink.Close();
    theDataNodeMap.RemoveAll();
    theDockingMode = 2;
    theShowAllFields = 1;
    theGridColumnWidths.clear();
    // clear() may keep the allocated memory; squeeze() gives it back.
    theGridColumnWidths.squeeze();
    theUndoCtrl.Clear();
    theVariableList.RemoveCombinationScripts();
    theElementList.DeleteAll();
    theVariableList.DeleteAll();
}

#pragma once

// Returns the label's application-wide objects to the state of a new label:
// the database link closed, the data graph, the undo steps, the elements and
// the variables (with their combination scripts) gone, and the data-entry
// pane's docking, field and column settings at their defaults. The document
// resets through it (CSignData::DeleteContents), and so do the tests
// (tests/support/label_state_guard.h) and the fuzz targets, so that a new
// application-wide object needs one more line here and nowhere else.
void ResetLabelState();

#pragma once

#include <functional>
#include <memory>

class CPrintView;
class CSignData;
class QWidget;

// File/Print of the label programs' views, for a label without variable data:
// the print dialog, then the labels to the printer, into a file or into the
// print queue as it chose. The job is named by the label's title, else its
// file name, else "Untitled". labelSaved: whether the label may go into the
// queue (it names the saved file). True when the labels were printed.
bool PrintWithDialog(QWidget* parent, const CSignData* document, std::function<bool()> labelSaved);

// The print view that covers the label's view while labels with variable data
// are entered and printed; the preview windows follow the user's preferences.
// Null, said with a message, when it cannot be made.
std::unique_ptr<CPrintView> CreateDataEntryPrintView(QWidget* parent);

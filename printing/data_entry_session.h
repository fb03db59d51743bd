#pragma once

#include "printing/print_destination.h"

#include <QString>

// What the print panel asks of the data-entry pane that hosts it: printing
// data sets, the lock that keeps data entry from being left while a print
// runs, starting data entry afresh and leaving it.
class DataEntrySession
{
public:
    virtual ~DataEntrySession() = default;

    // Prints count data sets of copies each to destination (a file: outputFile);
    // skip goes with the first data set only.
    // Each data set is validated first; a failure ends the run. True when all
    // were printed.
    virtual bool PrintDataSets(int count, int copies, PrintDestination destination,
                               const QString& outputFile, int skip) = 0;
    // release false takes the exit lock, true gives it back.
    virtual void LockExit(bool release) = 0;
    // Data entry starts afresh: open printer and queue jobs end.
    virtual void RestartSession() = 0;
    // Asks to leave data entry; refused while the exit lock is held.
    virtual void RequestExit() = 0;
    // The label may go into the print queue: it has a file and no unsaved
    // changes (the queue names the saved file).
    virtual bool LabelSavedForQueue() const = 0;
    // The copies the database link gives from the first field of its current
    // record; empty when the link gives none.
    virtual QString DatabaseCopiesText() const { return {}; }
    // Print is about to read the copies text: false, after its message, when it is the
    // record's copy quantity and that is no count (the message of Print All).
    virtual bool AcceptCopiesText(const QString&) { return true; }
};

#pragma once

#include "printing/print_destination.h"
#include "printing/printer.h"
#include "variables/variable.h"

#include <QString>

#include <functional>

class CDataNodeMap;
class CDatabaseLink;
class CElement;
class CElementList;

// What a print run works on: the printer, the label's data source link, its elements and
// variables and the data graph between them. The callers hand in the label they print.
struct PrintRunContext
{
    CPrinter& printer;
    CDatabaseLink& link;
    CElementList& elements;
    CVariableList& variables;
    CDataNodeMap& nodes;

    // The part of it the variables work on.
    VariableContext Variables() const { return {nodes, elements, variables}; }
};

// A value the record gave to an entry of the label: its element or variable, the field it
// came from and the value (what the data-entry pane's rows show).
using DeliveredValue = std::function<void(CElement* element, CVariable* variable,
                                          const QString& field, const QString& value)>;

// Delivers the current record of `record` to everything on the context's label that reads it:
// elements fed from a field (for a data store also the entries kept in it), option lists and date
// stamps kept in a store, and variables reading fields. A field the record set lacks is left out
// (the print run refuses such a label with one message). `shown` hears each value delivered.
// purpose: the SetData flag, print data (1) unless the value check delivers (DataForCheck).
void DeliverRecord(const PrintRunContext& context, CDatabaseLink& record,
                   const DeliveredValue& shown = {}, int purpose = 1);

// How a record's key names it where a run that stops names the record: `ID "R00237"` (its key
// field and value, a long value cut); empty for no record or a link without a key field.
QString RecordKeyText(CDatabaseLink* record);

// What the callers of the print run do for themselves.
class PrintRunHost
{
public:
    virtual ~PrintRunHost() = default;
    // A value of the record handed to the run went to an entry.
    virtual void ValueDelivered(CElement* element, CVariable* variable, const QString& field,
                                const QString& value);
    // The label's data cannot be read (why names the fields): shown as one message unless the
    // caller says it otherwise.
    virtual void DataRefused(const QString& why);
    // A data set's labels were output and the entries stepped.
    virtual void DataSetOutput(int copies);
    // The labels the runs through this host output (data sets times copies), counted by the
    // run: a refusal after them says how many were handed over.
    int LabelsOutput = 0;
    // The run ended after its data sets, printed or not (not when an entry was refused).
    virtual void RunEnded();
};

// One print request of the run.
struct PrintRunRequest
{
    PrintDocument Job;
    int DataSets = 1; // a serialised batch
    int Copies = 1;   // of each data set
    // Field 0 of the record gives the copies (the link's first field is the copy quantity).
    bool CopiesFromRecord = false;
    // The copies count anew at each record that gives its own (the data-entry pane's copies box
    // takes each record's): what the value check's look-ahead steps the counters by.
    bool CopyBaseEachRecord = false;
    PrintDestination Destination = DestinationToPrinter;
    QString OutputFile;
    int Skip = 0; // labels of the part-used sheet the run starts on
};

// The print run of every program: the data-entry pane's Print and Print All, a serialised
// batch, copies, the command line's /p and /pt and the print station, on the label and printer
// of its context and nothing else. For the record handed to it (null: the data typed in) it
// delivers the record, checks that the label's data can be read from the context's link (every
// field and the key field there), then for each data set validates the entries, takes serial
// numbers, prints or queues the labels, advances the entries and variables and lets the printer
// end its job when it is to. Its data sets are one print request. True when every data set was
// output.
bool PrintRun(const PrintRunContext& context, const PrintRunRequest& request, CDatabaseLink* record,
              PrintRunHost& host);

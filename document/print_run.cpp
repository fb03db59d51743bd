#include "document/print_run.h"

#include "database/database_link.h"
#include "document/print_check.h"
#include "document/value_check.h"
#include "model/data_node.h"
#include "model/element.h"
#include "model/element_list.h"
#include "model/printer_service.h"
#include "platform/message_ids.h"
#include "platform/messages.h"
#include "printing/print_queue.h"
#include "variables/date_time.h"
#include "variables/option_list.h"
#include "variables/variable.h"

#include <QCoreApplication>

#include <algorithm>
#include <limits>
#include <optional>

void DeliverRecord(const PrintRunContext& context, CDatabaseLink& link, const DeliveredValue& shown,
                   int purpose)
{
    const bool store = link.LinkType == LINK_DATA_STORE;
    const QStringList fields = link.FieldListEntries();
    const auto deliver = [&](CElement* e, CVariable* v, const QString& field,
                             const QString& sourceName) {
        if (field.isEmpty() || !fields.contains(field, Qt::CaseInsensitive))
            return;
        const QString value = link.GetFieldValue(field);
        if (e)
            context.nodes.SetData(e, value, SourceDatabase, sourceName, purpose);
        else
            context.nodes.SetData(v, value, SourceDatabase, sourceName, purpose);
        if (shown)
            shown(e, v, field, value);
    };
    for (CElement* e : context.elements) {
        if (e->DataSource == SourceDatabase)
            deliver(e, nullptr, store ? e->Name : e->SourceName, e->SourceName);
        else if (store && e->DataSource == SourceKeyboard)
            deliver(e, nullptr, e->Name, e->SourceName);
    }
    for (int i = 0; i < context.variables.GetCount(); ++i) {
        CVariable* v = context.variables.GetAt(i);
        if (!context.nodes.IsVariableUsed(v))
            continue;
        if (auto* stamp = dynamic_cast<CDateTime*>(v)) {
            // Its extra days: from its field, or kept in the store under its name.
            if (stamp->UsesDatabaseField())
                deliver(nullptr, stamp, store ? stamp->Name : stamp->fieldName, stamp->fieldName);
            else if (stamp->allowAdditional && store)
                deliver(nullptr, stamp, stamp->Name, stamp->fieldName);
            continue;
        }
        if (store && dynamic_cast<COptionList*>(v))
            deliver(nullptr, v, v->Name, QString());
        QList<int> codes;
        QStringList names;
        v->GetSources(codes, names);
        for (int k = 0; k < codes.size() && k < names.size(); ++k)
            if (codes[k] == SourceDatabase)
                deliver(nullptr, v, names[k], names[k]);
    }
}

QString RecordKeyText(CDatabaseLink* record)
{
    if (!record || record->KeyField.isEmpty())
        return {};
    // As long as a user reads it in one line.
    constexpr qsizetype kShownLength = 40;
    QString value = record->GetFieldValue(record->KeyField);
    if (value.size() > kShownLength)
        value = value.left(kShownLength - 1) + QChar(0x2026);
    return QStringLiteral("%1 \"%2\"").arg(record->KeyField, value);
}

void PrintRunHost::ValueDelivered(CElement*, CVariable*, const QString&, const QString&) {}

void PrintRunHost::DataRefused(const QString& why)
{
    platform::ShowMessageText(why, platform::MB_OK | platform::MB_ICONERROR);
}

void PrintRunHost::DataSetOutput(int) {}

void PrintRunHost::RunEnded() {}

namespace {

// The run's printer is the one its entries ask while it runs (the counters count its labels);
// the printer in force before comes back at the end.
class RunPrinterInForce
{
public:
    explicit RunPrinterInForce(CPrinter& printer) : m_previous(services::printer())
    {
        services::setPrinter(&printer);
    }
    ~RunPrinterInForce() { services::setPrinter(&m_previous); }
    RunPrinterInForce(const RunPrinterInForce&) = delete;
    RunPrinterInForce& operator=(const RunPrinterInForce&) = delete;

private:
    PrinterService& m_previous;
};

// Delivers the record to the label, its values heard into fields and by the host, and takes the
// record's own copy quantity where the request reads it. False, refused through the host, when
// the record's copy quantity is no count.
bool deliverRunRecord(const PrintRunContext& context, const PrintRunRequest& request,
                      CDatabaseLink& record, PrintRunHost& host, DeliveredFields& fields,
                      int& copies)
{
    DeliverRecord(
        context, record,
        [&host, &fields](CElement* e, CVariable* v, const QString& field, const QString& value) {
            fields.Heard(e, v, field, value);
            host.ValueDelivered(e, v, field, value);
        });
    // A run over records takes each record's copy quantity where the link gives one.
    if (!request.CopiesFromRecord)
        return true;
    const std::optional<RecordCopies> own = CopiesOfRecord(record);
    if (!own)
        return true;
    if (!own->Copies) {
        host.DataRefused(RecordRefusalText(&record, CopyQuantityRefusal(*own), host.LabelsOutput));
        return false;
    }
    copies = *own->Copies;
    return true;
}

// One data set of the run: its entries validated, the last value check, then its labels queued
// or printed. What the loop does next.
enum class RunDataSetEnd
{
    Output,    // its labels were output: the entries step, the run goes on
    NotOutput, // nothing was output (a cancelled or failed print): the run ends here
    Refused,   // an entry or value was refused before any output: the run fails at once
};

RunDataSetEnd outputRunDataSet(const PrintRunContext& context, const PrintRunRequest& request,
                               CDatabaseLink* record, PrintRunHost& host,
                               const DeliveredFields& fields, int copies, int index, int count,
                               bool& ok)
{
    // An entry refused (its message shown, a serial-number store that cannot be had among
    // them) ends the run here, before any output.
    if (!context.elements.ValidateAllData() || !context.variables.PrepareLabel(context.Variables()))
        return RunDataSetEnd::Refused;
    // The last guard: a value its element cannot print (a serial number another program
    // moved on meanwhile) is refused here rather than printed as the placeholder.
    if (const QString why = ValueRefusal(context, fields); !why.isEmpty()) {
        host.DataRefused(RecordRefusalText(
            record, count == 1 ? why : DataSetRefusal(index + 1, count, why), host.LabelsOutput));
        return RunDataSetEnd::Refused;
    }
    // Labels that exist only when something was output: a queue record written, or a
    // print that put at least one label on a page.
    const bool toPrinter = request.Destination != DestinationToQueue;
    bool output = false;
    if (!toPrinter) {
        CPrintQueue* queue = context.printer.PrintQueue();
        ok = queue && queue->AddRecord(copies);
        if (!ok && queue)
            ShowQueueRefusal(*queue);
        output = ok;
    } else {
        // A job whose driver makes the copies carries one count for all its pages: a data
        // set of another count goes into a job of its own.
        if (context.printer.JobOpen() && context.printer.DriverCopies() &&
            context.printer.LabelsPerSheet() == 1 && context.printer.Copies() != copies &&
            !context.printer.EndJob()) {
            ok = false;
            return RunDataSetEnd::NotOutput;
        }
        // The count of a run that stops names the records by their place in the data.
        context.printer.SetRecordOfLabels(record ? std::max(0, record->GetPosition()) : 0,
                                          RecordKeyText(record));
        // The skip describes the part-used sheet the run starts on.
        ok = context.printer.PrintLabels(request.Job, copies, request.OutputFile,
                                         index == 0 ? request.Skip : 0);
        output = ok || context.printer.LabelsOutput() > 0;
        // A cancelled or failed job is ended now (a failed one says why): left open, the
        // next Print would put one label into it and stop again.
        if (!ok && context.printer.JobOpen())
            context.printer.EndJob();
        if (ok)
            ok = context.printer.CheckEndJob();
    }
    // Nothing output: nothing steps, the entries stay and the next Print prints this data
    // set again.
    if (!output)
        return RunDataSetEnd::NotOutput;
    host.LabelsOutput += (ok || !toPrinter) ? copies : context.printer.LabelsOutput();
    context.elements.OnLabelPrinted();
    context.variables.AdvanceLabel(context.Variables());
    host.DataSetOutput(copies);
    return RunDataSetEnd::Output;
}

} // namespace

bool PrintRun(const PrintRunContext& context, const PrintRunRequest& request, CDatabaseLink* record,
              PrintRunHost& host)
{
    const RunPrinterInForce inForce(context.printer);
    // Never print a label whose data could not be read: one message names what is missing.
    if (const QString missing =
            MissingDatabaseFields(context.link, context.elements, context.variables, context.nodes);
        !missing.isEmpty()) {
        host.DataRefused(missing);
        return false;
    }
    int copies = request.Copies;
    DeliveredFields fields;
    if (record && !deliverRunRecord(context, request, *record, host, fields, copies))
        return false;
    // Nothing is output that its element or variable cannot print as given: every data set is
    // checked before the first, the counters stepped as the loop below steps them.
    if (const QString why = CheckDataSets(context, request, copies, fields); !why.isEmpty()) {
        host.DataRefused(RecordRefusalText(record, why, host.LabelsOutput));
        return false;
    }
    // A record of no copies prints nothing, takes no number and steps nothing; the run goes on.
    if (copies <= 0) {
        host.RunEnded();
        return true;
    }
    const int count = std::max(1, request.DataSets);
    // Serial numbers are taken once for the data sets, at the first one's PrepareLabel; what
    // the run leaves unused goes back at its end.
    context.variables.BeginBatch(count);
    // The data sets and their copies are one request: one job on a printer that is not to end
    // it with every page.
    const bool toPrinter = request.Destination != DestinationToQueue;
    if (toPrinter)
        context.printer.BeginRequest(int(std::min<qint64>(qint64(count) * std::max(1, copies),
                                                          std::numeric_limits<int>::max())));
    bool ok = true;
    for (int i = 0; i < count && ok; ++i) {
        const RunDataSetEnd end =
            outputRunDataSet(context, request, record, host, fields, copies, i, count, ok);
        if (end == RunDataSetEnd::Refused) {
            context.variables.EndBatch();
            if (toPrinter)
                context.printer.EndRequest();
            return false;
        }
        if (end == RunDataSetEnd::NotOutput)
            break;
    }
    context.variables.EndBatch();
    if (toPrinter) {
        // A failed run's job was ended above; a good one is handed over now when its pages are
        // to go out at once.
        const bool ended = context.printer.EndRequest();
        ok = ok && ended;
    }
    host.RunEnded();
    return ok;
}

#include "document/print_run.h"

#include "database/database_link.h"
#include "document/print_check.h"
#include "model/data_node.h"
#include "model/element.h"
#include "model/element_list.h"
#include "platform/message_ids.h"
#include "platform/messages.h"
#include "printing/print_queue.h"
#include "variables/date_time.h"
#include "variables/option_list.h"
#include "variables/variable.h"

#include <QCoreApplication>

#include <algorithm>
#include <limits>

namespace {

constexpr int kToQueue = 2; // the destination lists' print queue

} // namespace

void DeliverRecord(CDatabaseLink& link, const DeliveredValue& shown)
{
    const bool store = link.LinkType == LINK_DATA_STORE;
    const QStringList fields = link.FieldListEntries();
    const auto deliver = [&](CElement* e, CVariable* v, const QString& field,
                             const QString& sourceName) {
        if (field.isEmpty() || !fields.contains(field, Qt::CaseInsensitive))
            return;
        const QString value = link.GetFieldValue(field);
        if (e)
            theDataNodeMap.SetData(e, value, SourceDatabase, sourceName, 1);
        else
            theDataNodeMap.SetData(v, value, SourceDatabase, sourceName, 1);
        if (shown)
            shown(e, v, field, value);
    };
    for (CElement* e : theElementList) {
        if (e->DataSource == SourceDatabase)
            deliver(e, nullptr, store ? e->Name : e->SourceName, e->SourceName);
        else if (store && e->DataSource == SourceKeyboard)
            deliver(e, nullptr, e->Name, e->SourceName);
    }
    for (int i = 0; i < theVariableList.GetCount(); ++i) {
        CVariable* v = theVariableList.GetAt(i);
        if (!theDataNodeMap.IsVariableUsed(v))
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

void PrintRunHost::ValueDelivered(CElement*, CVariable*, const QString&, const QString&) {}

void PrintRunHost::DataRefused(const QString& why)
{
    platform::ShowMessageText(why, platform::MB_OK | platform::MB_ICONERROR);
}

void PrintRunHost::DataSetOutput(int) {}

void PrintRunHost::RunEnded() {}

bool PrintRun(const PrintRunRequest& request, CDatabaseLink* record, PrintRunHost& host)
{
    // Never print a label whose data could not be read: one message names what is missing.
    if (const QString missing =
            MissingDatabaseFields(theDatabaseLink, theElementList, theVariableList);
        !missing.isEmpty()) {
        host.DataRefused(missing);
        return false;
    }
    int copies = request.Copies;
    if (record) {
        DeliverRecord(*record,
                      [&host](CElement* e, CVariable* v, const QString& field,
                              const QString& value) { host.ValueDelivered(e, v, field, value); });
        if (request.CopiesFromRecord) {
            bool ok = false;
            copies = record->GetFieldValueByIndex(0).trimmed().toInt(&ok);
            if (!ok || copies < 0) {
                host.DataRefused(
                    QCoreApplication::translate("PrintRun", "Record %1 gives no number of copies.")
                        .arg(record->GetPosition()));
                return false;
            }
        }
    }
    const int count = std::max(1, request.DataSets);
    // Serial numbers are taken once for the data sets, at the first one's PrepareLabel; what
    // the run leaves unused goes back at its end.
    theVariableList.BeginBatch(count);
    // The data sets and their copies are one request: one job on a printer that is not to end
    // it with every page.
    const bool toPrinter = request.Destination != kToQueue;
    if (toPrinter)
        thePrinter.BeginRequest(int(std::min<qint64>(qint64(count) * std::max(1, copies),
                                                     std::numeric_limits<int>::max())));
    bool ok = true;
    for (int i = 0; i < count && ok; ++i) {
        // An entry refused (its message shown, a serial-number store that cannot be had among
        // them) ends the run here, before any output.
        if (!theElementList.ValidateAllData() || !theVariableList.PrepareLabel()) {
            theVariableList.EndBatch();
            if (toPrinter)
                thePrinter.EndRequest();
            return false;
        }
        // A record of no copies prints nothing and steps nothing.
        if (copies <= 0)
            break;
        // Labels that exist only when something was output: a queue record written, or a
        // print that put at least one label on a page.
        bool output = false;
        if (!toPrinter) {
            CPrintQueue* queue = thePrinter.PrintQueue();
            ok = queue && queue->AddRecord(copies);
            if (!ok && queue && queue->LastError() == CPrintQueue::Error::UnsavedLabel)
                platform::ShowMessage(msg::kSaveBeforeQueue,
                                      platform::MB_OK | platform::MB_ICONWARNING);
            output = ok;
        } else {
            // The skip describes the part-used sheet the run starts on.
            ok = thePrinter.PrintLabels(request.Job, copies, request.OutputFile,
                                        i == 0 ? request.Skip : 0);
            output = ok || thePrinter.LabelsOutput() > 0;
            // A cancelled or failed job is ended now (a failed one says why): left open, the
            // next Print would put one label into it and stop again.
            if (!ok && thePrinter.JobOpen())
                thePrinter.EndJob();
            if (ok)
                ok = thePrinter.CheckEndJob();
        }
        // Nothing output: nothing steps, the entries stay and the next Print prints this data
        // set again.
        if (!output)
            break;
        theElementList.OnLabelPrinted();
        theVariableList.AdvanceLabel();
        host.DataSetOutput(copies);
    }
    theVariableList.EndBatch();
    if (toPrinter) {
        // A failed run's job was ended above; a good one is handed over now when its pages are
        // to go out at once.
        const bool ended = thePrinter.EndRequest();
        ok = ok && ended;
    }
    host.RunEnded();
    return ok;
}

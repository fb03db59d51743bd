#include "document/value_check.h"

#include "barcode/barcode.h"
#include "database/database_link.h"
#include "document/print_run.h"
#include "model/data_node.h"
#include "model/element.h"
#include "model/element_list.h"
#include "model/printer_service.h"
#include "platform/messages.h"
#include "printing/printer.h"
#include "variables/date_time.h"
#include "variables/variable.h"

#include <QCoreApplication>

#include <algorithm>

namespace {

constexpr int kMaxCopyQuantity = 9999;
// A value is quoted up to this many characters, its end cut off with an ellipsis.
constexpr qsizetype kQuotedValueLength = 60;

// The value as a message quotes it: up to 60 characters, a longer one cut with an ellipsis and
// its length said.
QString quotedValue(const QString& value)
{
    if (value.size() <= kQuotedValueLength)
        return QStringLiteral("\"%1\"").arg(value);
    return QCoreApplication::translate("ValueCheck", "\"%1\u2026\" (%2 characters)")
        .arg(value.left(kQuotedValueLength - 1), QString::number(value.size()));
}

// "the value "v" of the field "f"", or without a field "the value "v"".
QString valueOfField(const QString& value, const QString& field)
{
    return field.isEmpty()
               ? QCoreApplication::translate("ValueCheck", "the value %1").arg(quotedValue(value))
               : QCoreApplication::translate("ValueCheck", "the value %1 of the field \"%2\"")
                     .arg(quotedValue(value), field);
}

} // namespace

std::optional<int> ParseCopyQuantity(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return 0;
    // Up to four digits: a longer text is over the limit whatever its leading zeros say.
    qsizetype first = 0;
    while (first + 1 < t.size() && t[first] == QLatin1Char('0'))
        ++first;
    if (t.size() - first > 4)
        return std::nullopt;
    int copies = 0;
    for (qsizetype i = first; i < t.size(); ++i) {
        if (t[i] < QLatin1Char('0') || t[i] > QLatin1Char('9'))
            return std::nullopt;
        copies = copies * 10 + (t[i].unicode() - '0');
    }
    if (copies > kMaxCopyQuantity)
        return std::nullopt;
    return copies;
}

std::optional<RecordCopies> CopiesOfRecord(CDatabaseLink& link)
{
    RecordCopies copies;
    if (link.LinkType != LINK_NONE && link.FirstFieldIsCopyQty) {
        copies.Field = link.FieldListEntries().value(0);
        copies.Text = link.GetFieldValueByIndex(0);
    } else if (link.LinkType == LINK_DATA_STORE && link.StoreCopyQty && link.GetRecordCount() > 0) {
        copies.Field = QStringLiteral("CopyQty");
        copies.Text = link.GetFieldValue(copies.Field);
    } else {
        return std::nullopt;
    }
    copies.Copies = ParseCopyQuantity(copies.Text);
    return copies;
}

QString CopyQuantityRefusal(const RecordCopies& copies)
{
    return QCoreApplication::translate("ValueCheck",
                                       "the copy quantity \"%1\" of the field \"%2\" is not a "
                                       "whole number from 0 to 9999")
        .arg(copies.Text, copies.Field);
}

void DeliveredFields::Heard(CElement* element, CVariable* variable, const QString& field,
                            const QString& value)
{
    const void* key = element ? static_cast<const void*>(element) : variable;
    Field.insert(key, field);
    Value.insert(key, value);
}

namespace {

// Why the element cannot print what it holds: a barcode whose build the placeholder stands
// for is what would print; empty data prints nothing to read.
// Where a value came from when the element was not handed one itself: the record's field that
// reaches it through the elements and variables feeding it (a GS1 symbol reads its variable,
// which reads a text fed from the field). Null when no delivered field feeds it.
const void* fedFrom(const PrintRunContext& context, const DeliveredFields& fields, int code,
                    const QString& name, int depth)
{
    if (depth > 8 || name.isEmpty())
        return nullptr;
    const void* node = nullptr;
    if (code == SourceElement) {
        const CElement* e = context.elements.FindElement(name);
        if (!e)
            return nullptr;
        if (fields.Field.contains(e))
            return e;
        return fedFrom(context, fields, e->DataSource, e->SourceName, depth + 1);
    }
    if (code < SourceOptionList || code > SourceCombination)
        return nullptr;
    const CVariable* v = context.variables.Find(code + 8, name);
    if (!v)
        return nullptr;
    if (fields.Field.contains(v))
        return v;
    QList<int> codes;
    QStringList names;
    v->GetSources(codes, names);
    for (int k = 0; k < codes.size() && k < names.size() && !node; ++k)
        node = fedFrom(context, fields, codes[k], names[k], depth + 1);
    return node;
}

QString elementRefusal(const CElement* e, const DeliveredFields& fields,
                       const PrintRunContext* context = nullptr)
{
    const auto* barcode = dynamic_cast<const CBarcode*>(e);
    if (!barcode || e->NotPrinted || !barcode->IsPlaceholder() || barcode->Data.isEmpty())
        return {};
    const void* node = e;
    if (!fields.Field.contains(e) && context)
        if (const void* source = fedFrom(*context, fields, e->DataSource, e->SourceName, 0))
            node = source;
    const QString value = fields.Value.value(node, barcode->ShownData());
    QString what = valueOfField(value, fields.Field.value(node));
    const CVariable* maker = nullptr;
    if (context && e->DataSource >= SourceOptionList && e->DataSource <= SourceCombination)
        maker = context->variables.Find(e->DataSource + 8, e->SourceName);
    // A value no field gave: the variable that made it (a counter, a date stamp) is named.
    if (node == e && !fields.Field.contains(e) && maker)
        what = QCoreApplication::translate("ValueCheck", "the value %1 of the variable \"%2\"")
                   .arg(quotedValue(value), maker->Name);
    // A variable made another value of the field's (a script, a combination): the reason points
    // into what the symbol was given, so that is quoted, with the field's value it came from.
    if (node != e && maker && value != barcode->Data)
        what = QCoreApplication::translate("ValueCheck",
                                           "the value %1 that the variable \"%2\" made of %3")
                   .arg(quotedValue(barcode->ShownData()), e->SourceName, what);
    const QString refused =
        QCoreApplication::translate("ValueCheck", "the barcode \"%1\" cannot encode %2")
            .arg(e->Name, what);
    const QString why = barcode->Refusal();
    return why.isEmpty() ? refused : refused + QStringLiteral(": ") + why;
}

} // namespace

QString ValueRefusal(const PrintRunContext& context, const DeliveredFields& fields)
{
    const CVariableList& variables = context.variables;
    for (CElement* e : context.elements) {
        // A value the check delivered is encoded here, once.
        if (auto* barcode = dynamic_cast<CBarcode*>(e))
            barcode->CheckHeldValue();
        if (const QString why = elementRefusal(e, fields, &context); !why.isEmpty())
            return why;
    }
    for (int i = 0; i < variables.GetCount(); ++i) {
        const auto* stamp = dynamic_cast<const CDateTime*>(variables.GetAt(i));
        if (!stamp || !context.nodes.IsVariableUsed(stamp))
            continue;
        if (const QString why = stamp->ExtraDaysRefusal(); !why.isEmpty())
            return QCoreApplication::translate(
                       "ValueCheck", "the date/time stamp \"%1\" cannot take the extra days of %2: "
                                     "%3")
                .arg(stamp->Name,
                     valueOfField(fields.Value.value(stamp, stamp->receivedDays),
                                  fields.Field.value(stamp)),
                     why);
    }
    return {};
}

bool ConfirmFixedValues(const CElementList& elements)
{
    for (const CElement* e : elements) {
        if (e->DataSource != SourceFixed)
            continue;
        if (const QString why = elementRefusal(e, {}); !why.isEmpty()) {
            platform::ShowMessageText(RecordRefusalText(nullptr, why),
                                      platform::MB_OK | platform::MB_ICONERROR);
            return false;
        }
    }
    return true;
}

QString RecordRefusalText(CDatabaseLink* record, const QString& why, int labelsOutput)
{
    // Where labels of the run were handed over already, it says how many, never "nothing".
    const QString end =
        labelsOutput <= 0 ? QCoreApplication::translate("ValueCheck", "nothing was printed.")
        : labelsOutput == 1
            ? QCoreApplication::translate("ValueCheck",
                                          "the run stopped after 1 label had been handed over.")
            : QCoreApplication::translate("ValueCheck",
                                          "the run stopped after %1 labels had been handed over.")
                  .arg(labelsOutput);
    if (!record) {
        QString text = why;
        if (!text.isEmpty())
            text[0] = text[0].toUpper();
        return QCoreApplication::translate("ValueCheck", "%1; %2").arg(text, end);
    }
    const QString key = record->KeyField;
    const QString where =
        key.isEmpty()
            ? QCoreApplication::translate("ValueCheck", "Record %1").arg(record->GetPosition())
            : QCoreApplication::translate("ValueCheck", "Record %1 (%2 %3)")
                  .arg(QString::number(record->GetPosition()), key,
                       quotedValue(record->GetFieldValue(key)));
    return QCoreApplication::translate("ValueCheck", "%1 cannot be printed: %2; %3")
        .arg(where, why, end);
}

namespace {

// The printer as the value check's look-ahead shows it to the counters: the run's count of
// labels (where the job stands, the copies of each data set and where they began counting),
// moved on by the labels the run would output; the rest is the printer's own.
class LookaheadPrinterService final : public PrinterService
{
public:
    LookaheadPrinterService(PrinterService& real, const CPrinter& printer, bool toQueue)
        : m_real(real), m_perSheet(std::max(1, printer.LabelsPerSheet()))
    {
        // A job that is open goes on counting, and queue records leave the count as it stands;
        // a new job starts from its first position.
        if (printer.JobOpen() || toQueue) {
            m_position = printer.LabelPosition();
            m_copies = printer.Copies();
            m_base = printer.CopyBase();
        }
    }
    int Orientation() const override { return m_real.Orientation(); }
    int LabelPosition() const override { return m_position; }
    int Copies() const override { return m_copies; }
    int CopyBase() const override { return m_base; }
    bool EnsureDC() override { return m_real.EnsureDC(); }
    QString DevModeDeviceName() const override { return m_real.DevModeDeviceName(); }
    int PixelsPerInchX() const override { return m_real.PixelsPerInchX(); }
    int PixelsPerInchY() const override { return m_real.PixelsPerInchY(); }
    bool IsNativeSymbology(int symbology) override { return m_real.IsNativeSymbology(symbology); }

    // A data set of copies labels output as PrintLabels outputs it; skip: the positions a
    // fresh sheet leaves empty.
    void Output(int copies, int skip)
    {
        if (m_position % m_perSheet == 0)
            m_position += std::clamp(skip, 0, m_perSheet - 1);
        m_copies = copies;
        m_position += copies;
    }
    // The copies count from here (a copies box that took a record's copy quantity).
    void CountCopiesFromHere() { m_base = m_position; }

private:
    PrinterService& m_real;
    int m_perSheet;
    int m_position = 0;
    int m_copies = 1;
    int m_base = 0;
};

// The run looked ahead: the counters' state kept aside and the look-ahead printer in force
// while it lives; both put back at its end (no serial number is taken, the store is not touched).
class RunLookahead
{
public:
    // toQueue: the run writes queue records, which leave the printer's count where it is.
    RunLookahead(const PrintRunContext& context, bool toQueue)
        : m_context(context), m_states(context.variables.CountingStates()),
          m_previous(services::printer()), m_printer(context.printer, context.printer, toQueue),
          m_toQueue(toQueue)
    {
        services::setPrinter(&m_printer);
    }
    ~RunLookahead()
    {
        services::setPrinter(&m_previous);
        if (m_stepped)
            m_context.variables.RestoreCountingStates(m_states, m_context.Variables());
    }
    RunLookahead(const RunLookahead&) = delete;
    RunLookahead& operator=(const RunLookahead&) = delete;

    LookaheadPrinterService& Printer() { return m_printer; }

    // count data sets of copies labels from the values the entries hold now, each asked
    // ValueRefusal and then stepped as the run steps it (the run's own AdvanceLabel); the last
    // one stepped only when stepLast (a record follows). The refusal of the first data set that
    // cannot be printed, naming it where there are several; empty when all can be.
    QString DataSets(int count, int copies, int skip, const DeliveredFields& fields, bool stepLast)
    {
        count = std::max(1, count);
        for (int i = 0; i < count; ++i) {
            if (const QString why = ValueRefusal(m_context, fields); !why.isEmpty())
                return count == 1 ? why : DataSetRefusal(i + 1, count, why);
            // A record of no copies prints nothing and steps nothing.
            if (copies <= 0)
                break;
            if (i + 1 == count && !stepLast)
                break;
            if (!m_toQueue)
                m_printer.Output(copies, m_first ? skip : 0);
            m_first = false;
            // The values stepped to are encoded when the next data set is asked, not built.
            VariableContext stepping = m_context.Variables();
            stepping.forCheck = true;
            m_context.variables.AdvanceLabel(stepping);
            m_stepped = true;
        }
        return {};
    }

private:
    const PrintRunContext& m_context;
    const std::vector<std::any> m_states;
    PrinterService& m_previous;
    LookaheadPrinterService m_printer;
    const bool m_toQueue;
    bool m_first = true;
    bool m_stepped = false;
};

} // namespace

QString DataSetRefusal(int dataSet, int dataSets, const QString& why)
{
    return QCoreApplication::translate("ValueCheck", "in data set %1 of %2, %3")
        .arg(QString::number(dataSet), QString::number(dataSets), why);
}

QString CheckDataSets(const PrintRunContext& context, const PrintRunRequest& request, int copies,
                      const DeliveredFields& fields)
{
    RunLookahead lookahead(context, request.Destination == DestinationToQueue);
    return lookahead.DataSets(request.DataSets, copies, request.Skip, fields, false);
}

QString CheckRunRecords(const PrintRunContext& context, const PrintRunRequest& request)
{
    CDatabaseLink& link = context.link;
    if (!link.MoveFirst())
        return {};
    QString refusal;
    {
        RunLookahead lookahead(context, request.Destination == DestinationToQueue);
        do {
            DeliveredFields fields;
            DeliverRecord(
                context, link,
                [&fields](CElement* e, CVariable* v, const QString& field, const QString& value) {
                    fields.Heard(e, v, field, value);
                },
                DataForCheck);
            int copies = request.Copies;
            QString why;
            if (const std::optional<RecordCopies> own = CopiesOfRecord(link);
                own && request.CopiesFromRecord) {
                if (!own->Copies)
                    why = CopyQuantityRefusal(*own);
                copies = own->Copies.value_or(0);
                if (request.CopyBaseEachRecord && !own->Text.isEmpty())
                    lookahead.Printer().CountCopiesFromHere();
            }
            // Each record's data sets are stepped on into the next record's, as the run steps
            // its counters from record to record.
            if (why.isEmpty())
                why = lookahead.DataSets(request.DataSets, copies, request.Skip, fields, true);
            if (!why.isEmpty()) {
                refusal = RecordRefusalText(&link, why);
                break;
            }
        } while (link.MoveNext());
    }
    // The elements end as the record last checked made them, measured and drawn.
    for (const std::unique_ptr<CDataNode>& node : context.nodes.Nodes())
        if (CElement* e = node->Element())
            e->FinishHeldData();
    link.MoveFirst();
    return refusal;
}

#include "document/value_check.h"

#include "barcode/barcode.h"
#include "database/database_link.h"
#include "document/print_run.h"
#include "model/data_node.h"
#include "model/element.h"
#include "model/element_list.h"
#include "platform/messages.h"
#include "variables/date_time.h"
#include "variables/variable.h"

#include <QCoreApplication>

namespace {

constexpr int kMaxCopyQuantity = 9999;

// "the value "v" of the field "f"", or without a field "the value "v"".
QString valueOfField(const QString& value, const QString& field)
{
    return field.isEmpty()
               ? QCoreApplication::translate("ValueCheck", "the value \"%1\"").arg(value)
               : QCoreApplication::translate("ValueCheck", "the value \"%1\" of the field \"%2\"")
                     .arg(value, field);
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
    const QString value = fields.Value.value(node, barcode->Data);
    const QString what =
        QCoreApplication::translate("ValueCheck", "the barcode \"%1\" cannot encode %2")
            .arg(e->Name, valueOfField(value, fields.Field.value(node)));
    const QString why = barcode->Refusal();
    return why.isEmpty() ? what : what + QStringLiteral(": ") + why;
}

} // namespace

QString ValueRefusal(const PrintRunContext& context, const DeliveredFields& fields)
{
    const CVariableList& variables = context.variables;
    for (const CElement* e : context.elements)
        if (const QString why = elementRefusal(e, fields, &context); !why.isEmpty())
            return why;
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

QString RecordRefusalText(CDatabaseLink* record, const QString& why)
{
    if (!record) {
        QString text = why;
        if (!text.isEmpty())
            text[0] = text[0].toUpper();
        return QCoreApplication::translate("ValueCheck", "%1; nothing was printed.").arg(text);
    }
    const QString key = record->KeyField;
    const QString where =
        key.isEmpty()
            ? QCoreApplication::translate("ValueCheck", "Record %1").arg(record->GetPosition())
            : QCoreApplication::translate("ValueCheck", "Record %1 (%2 \"%3\")")
                  .arg(QString::number(record->GetPosition()), key, record->GetFieldValue(key));
    return QCoreApplication::translate("ValueCheck",
                                       "%1 cannot be printed: %2; nothing was printed.")
        .arg(where, why);
}

QString CheckRunRecords(const PrintRunContext& context)
{
    CDatabaseLink& link = context.link;
    if (!link.MoveFirst())
        return {};
    QString refusal;
    do {
        DeliveredFields fields;
        DeliverRecord(context, link,
                      [&fields](CElement* e, CVariable* v, const QString& field,
                                const QString& value) { fields.Heard(e, v, field, value); });
        QString why = ValueRefusal(context, fields);
        if (why.isEmpty()) {
            if (const std::optional<RecordCopies> copies = CopiesOfRecord(link);
                copies && !copies->Copies)
                why = CopyQuantityRefusal(*copies);
        }
        if (!why.isEmpty()) {
            refusal = RecordRefusalText(&link, why);
            break;
        }
    } while (link.MoveNext());
    link.MoveFirst();
    return refusal;
}

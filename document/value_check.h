#pragma once

#include <QHash>
#include <QString>

#include <optional>

class CDatabaseLink;
class CElement;
class CElementList;
class CVariable;
struct PrintRunContext;
struct PrintRunRequest;

// A copy quantity read from text: an empty text is 0, else a whole number of digits from 0 to
// 9999; nothing for any other text (a sign, a fraction, an exponent, letters).
std::optional<int> ParseCopyQuantity(const QString& text);

// Where a record of a run over records takes its copy quantity from: field 0 when the link's
// first field is the copy quantity, else a data store's stored "CopyQty"; nothing when the
// link gives none (the caller's own count stands: one label, or the Identical Copies box of a
// single Print).
struct RecordCopies
{
    QString Field; // the field read, for messages
    QString Text;  // the value as the record holds it
    // The copies (ParseCopyQuantity); nothing when the text is no copy quantity.
    std::optional<int> Copies;
};
std::optional<RecordCopies> CopiesOfRecord(CDatabaseLink& link);
// Why a record's copy quantity is refused: "the copy quantity "t" of the field "f" is not ...".
QString CopyQuantityRefusal(const RecordCopies& copies);

// Which field gave each element and variable its value: what DeliverRecord heard.
struct DeliveredFields
{
    QHash<const void*, QString> Field;
    QHash<const void*, QString> Value;
    void Heard(CElement* element, CVariable* variable, const QString& field, const QString& value);
};

// Why an element or variable cannot print the value it now holds (the record's, the typed or
// the fixed one), asked without printing anything: a barcode or two-dimensional symbol its
// encoder refused (the placeholder stands: a character its set lacks, a symbol beyond its
// capacity), a date stamp's extra days that are no whole number or move the date outside the
// years 1 to 9999. Empty when everything can be printed. fields names the fields the values
// came from (may be empty).
QString ValueRefusal(const PrintRunContext& context, const DeliveredFields& fields);

// Asked by the designer and the print station before a print starts: false, after one
// message, when an element of fixed data cannot print it (a barcode's placeholder stands).
// The design view keeps showing the placeholder.
bool ConfirmFixedValues(const CElementList& elements);

// The message of a refusal for the link's current record: "Record N (KEY "value") cannot be
// printed: why; nothing was printed."; without a record the refusal alone, with its first letter
// raised. Where the run had handed labels over already (labelsOutput), it says how many instead
// of "nothing was printed".
QString RecordRefusalText(CDatabaseLink* record, const QString& why, int labelsOutput = 0);

// A refusal of one data set of several: "in data set k of n, why".
QString DataSetRefusal(int dataSet, int dataSets, const QString& why);

// The value check of the request's data sets from the values the entries hold now (the record
// just delivered, or the data typed in), before the first is output: each data set of copies
// labels asked ValueRefusal, and the counters stepped between them as the run steps them (the
// run's own AdvanceLabel, under the count of labels the run makes), on their state, which is put
// back after: no serial number is taken and nothing is output. The refusal of the first data set
// that cannot be printed, or empty.
QString CheckDataSets(const PrintRunContext& context, const PrintRunRequest& request, int copies,
                      const DeliveredFields& fields);

// The value check of a run over the context's link's records, before its first label: every
// record of the selection is delivered in turn, its copy quantity read (CopiesOfRecord, when the
// request takes the record's copies) and its data sets checked and stepped as CheckDataSets
// does, the counters going on from record to record as the run takes them on. Takes no serial
// number and outputs nothing; the counters are put back after. The message naming the first
// record that cannot be printed (RecordRefusalText), or empty when every record can be. The link
// is left on its first record; the caller delivers the records again as it prints them.
QString CheckRunRecords(const PrintRunContext& context, const PrintRunRequest& request);

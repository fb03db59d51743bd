// The incrementing number in a print run: its start, its advance after each
// label, and the serial numbers it takes from the store and gives back.
#include "variables/inc_number.h"

#include "model/data_node.h"
#include "model/database_service.h"
#include "model/element.h"
#include "model/paper_service.h"
#include "model/printer_service.h"
#include "platform/messages.h"
#include "variables/serial_num_store.h"

#include <QCoreApplication>
#include <QDir>

#include <algorithm>

void CIncNumber::BeginPrinting(const VariableContext& context)
{
    m_takenUpTo.clear();
    m_takenLeft = 0;
    m_batch = 0;
    m_repeating = false;
    m_nextTaken.clear();
    bool propagate = true;
    switch (StartSource) {
    case sourceFixed:
        CurrentValue = StartValue;
        break;
    case sourceDatabase:
        StartValue = services::database().GetFieldValue(StartName);
        CurrentValue = StartValue;
        break;
    case sourceSerialNumber:
        // What the store holds now, for the preview; each data set takes its
        // number again when it is printed (PrepareLabel).
        StartValue = theSerialNumStore.Refresh(StartName);
        CurrentValue = StartValue;
        break;
    default:
        propagate = false;
        break;
    }
    if (propagate)
        context.nodes.PropagateVariable(this);
    if (Action != limitNone && LimitSource == sourceDatabase)
        LimitValue = services::database().GetFieldValue(LimitName);
    const PaperService& paper = services::paper();
    if (UnitType == unitPage)
        Frequency = paper.LabelsAcross() * paper.LabelsDown();
    else if (UnitType == unitRow)
        Frequency = paper.LabelsAcross();
}

namespace {

QString missingCounterText(const CIncNumber& inc)
{
    // A next number set in a designer is written to the store when that designer prints or
    // ends; which designer holds one cannot be told from here, so both cases are named.
    return QCoreApplication::translate(
               "CIncNumber",
               "The serial number \"%1\" that \"%2\" starts from is not in the serial-number "
               "store of this user, so the label is not printed. If its next number is set in a "
               "designer that has not printed yet: print from it or close it, then print again. "
               "Otherwise set its next number on the Start Value page of \"%2\" (Serial "
               "Number, Next Number).")
        .arg(inc.StartName, inc.Name);
}

QString unreadableStoreText(const QString& why)
{
    return QCoreApplication::translate(
               "CIncNumber",
               "The serial-number store %1 cannot be read, so the label is not printed: %2 "
               "Repair or restore the file before printing; a counter set anew would repeat "
               "numbers already printed.")
        .arg(QDir::toNativeSeparators(theSerialNumStore.FilePath()), why.trimmed());
}

} // namespace

// A serial number is taken, not read: before the data set is output the
// store's own value is taken under its lock and the value after it written
// back, so two programs never print the same number and a crash leaves a
// gap at worst. One take covers a whole batch (BeginBatch) by the most
// advances its data sets can make, one each; EndBatch gives back what the
// batch did not use while nobody else has taken numbers since.
bool CIncNumber::PrepareLabel(const VariableContext& context)
{
    if (StartSource != sourceSerialNumber)
        return true;
    if (m_takenLeft > 0) {
        --m_takenLeft;
        return true;
    }
    const int sets = std::max(1, m_batch);
    m_batch = 0;
    // A value already output whose labels are not done is printed again
    // first: the take is for the values after it.
    const bool repeating = m_repeating;
    const QString after = repeating ? NextValue(CurrentValue) : QString();
    const std::uint64_t advances = std::uint64_t(repeating ? sets - 1 : sets);
    QString taken, left;
    if (!theSerialNumStore.Take(
            StartName, repeating ? after : CurrentValue,
            [this, advances](const QString& from) { return advanceTimes(from, advances); }, &taken,
            &left))
        return false;
    if (taken.isEmpty()) {
        // No counter and no number to go on from: a label without its
        // serial number is not output.
        platform::ShowMessageText(missingCounterText(*this),
                                  platform::MB_OK | platform::MB_ICONERROR);
        return false;
    }
    if (repeating) {
        m_nextTaken = taken == after ? QString() : taken;
    } else if (taken != CurrentValue) {
        // Another program took numbers meanwhile: this one prints the next.
        CurrentValue = taken;
        context.nodes.PropagateVariable(this);
    }
    m_takenUpTo = left;
    m_takenLeft = sets - 1;
    return true;
}

QString MissingSerialCounter(const CVariableList& variables, const CDataNodeMap& nodes)
{
    for (int i = 0; i < variables.GetCount(); ++i) {
        const auto* inc = dynamic_cast<const CIncNumber*>(variables.GetAt(i));
        if (!inc || inc->StartSource != CIncNumber::sourceSerialNumber ||
            !nodes.IsVariableUsed(inc))
            continue;
        QString unreadable;
        theSerialNumStore.Refresh(inc->StartName, &unreadable);
        // A store that cannot be read is not a store without the counter.
        if (!unreadable.isEmpty())
            return unreadableStoreText(unreadable);
        if (!inc->StartName.isEmpty() && theSerialNumStore.Contains(inc->StartName))
            continue;
        return missingCounterText(*inc);
    }
    return {};
}

void CIncNumber::AdvanceLabel(const VariableContext& context)
{
    const int flag = context.forCheck ? DataForCheck : DataForPrint;
    const bool serial = StartSource == sourceSerialNumber;
    // The value was output: unless it moves on below, it is printed again.
    if (serial)
        m_repeating = true;
    const PrinterService& printer = services::printer();
    const qint64 divisor = qint64(Frequency) * qint64(printer.Copies());
    // A damaged label or no copies: nothing to count by.
    if (divisor == 0)
        return;
    const qint64 printed = qint64(printer.LabelPosition()) - qint64(printer.CopyBase());
    if (printed % divisor != 0)
        return;
    if (CurrentValue.isEmpty())
        return;
    if (serial && !m_nextTaken.isNull()) {
        CurrentValue = m_nextTaken;
        m_nextTaken.clear();
        m_repeating = false;
        context.nodes.PropagateVariable(this, flag);
        return;
    }
    if (Action != limitNone && EqualsLimit(CurrentValue, LimitValue)) {
        if (Action == limitRestart) {
            CurrentValue = StartValue;
            m_repeating = false;
            context.nodes.PropagateVariable(this, flag);
        }
        return;
    }
    const QString before = CurrentValue;
    CurrentValue = NextValue(CurrentValue);
    m_repeating = serial && CurrentValue == before;
    context.nodes.PropagateVariable(this, flag);
}

namespace {

// What a data set's values and AdvanceLabel change (the serial numbers held stay as they are:
// the value check takes none).
struct IncNumberCounting
{
    QString start, limit, current, nextTaken;
    bool repeating = false;
};

} // namespace

std::any CIncNumber::CountingState() const
{
    return IncNumberCounting{StartValue, LimitValue, CurrentValue, m_nextTaken, m_repeating};
}

void CIncNumber::RestoreCountingState(const std::any& state, const VariableContext& context)
{
    const auto* saved = std::any_cast<IncNumberCounting>(&state);
    if (!saved)
        return;
    StartValue = saved->start;
    LimitValue = saved->limit;
    m_nextTaken = saved->nextTaken;
    m_repeating = saved->repeating;
    CurrentValue = saved->current;
    context.nodes.PropagateVariable(this);
}

void CIncNumber::BeginBatch(int dataSets)
{
    // The print panel's Serialised Batch goes up to 9999.
    if (StartSource == sourceSerialNumber)
        m_batch = std::max(m_batch, std::clamp(dataSets, 1, 9999));
}

void CIncNumber::EndBatch()
{
    releaseNumbers();
}

void CIncNumber::releaseNumbers()
{
    m_batch = 0;
    if (StartSource == sourceSerialNumber && !m_takenUpTo.isEmpty()) {
        const QString next = !m_repeating           ? CurrentValue
                             : m_nextTaken.isNull() ? NextValue(CurrentValue)
                                                    : m_nextTaken;
        if (!next.isEmpty() && next != m_takenUpTo)
            theSerialNumStore.GiveBack(StartName, m_takenUpTo, next);
    }
    m_takenUpTo.clear();
    m_takenLeft = 0;
}

void CIncNumber::EndPrinting()
{
    if (StartSource != sourceSerialNumber)
        return;
    // The store already holds the next number (each take wrote it); only
    // what was taken and not printed goes back, and a counter reset on the
    // Start Value page and not yet printed is written.
    releaseNumbers();
    m_repeating = false;
    m_nextTaken.clear();
    if (theSerialNumStore.IsModified())
        theSerialNumStore.Save();
}

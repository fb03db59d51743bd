#include "record_navigator.h"

#include "database/database_dialogs.h"
#include "database/database_link.h"
#include "database/record_selection.h"
#include "platform/message_ids.h"
#include "platform/messages.h"

using namespace platform;

namespace {

// The spreadsheet warning's modes: OK only, and Continue or Abort.
constexpr int kWarnOkOnly = 0;
constexpr int kWarnContinueOrAbort = 4;

// The answers of the Add To Data Store question.
constexpr int kReplaceYes = 6;
constexpr int kReplaceNew = 8;

} // namespace

RecordNavigator::RecordNavigator(CDatabaseLink& link, RecordNavigatorHost& host)
    : m_link(link), m_host(host)
{
}

bool RecordNavigator::isStore() const
{
    return m_link.LinkType == LINK_DATA_STORE;
}

void RecordNavigator::Reset()
{
    m_field = m_link.GetKeyField();
    m_link.Requery();
    m_pending = isStore() && RecordCount() == 0;
}

int RecordNavigator::RecordCount() const
{
    return m_link.RecordCount();
}

int RecordNavigator::PositionShown() const
{
    const int position = RecordCount() > 0 ? m_link.GetPosition() : 0;
    return qMax(position, 0) + (m_pending ? 1 : 0);
}

bool RecordNavigator::CanRemove() const
{
    return isStore() && RecordCount() > 0 && !m_pending;
}

bool RecordNavigator::CanAdd() const
{
    return isStore();
}

bool RecordNavigator::MoveRecord(Move move)
{
    bool moved = false;
    switch (move) {
    case First:
        moved = m_link.MoveFirst();
        break;
    case Last:
        moved = m_link.MoveLast();
        break;
    case Next:
        moved = m_link.MoveNext();
        break;
    case Previous:
        // A pending new record stands after the current one: back is the
        // current record itself.
        moved = m_pending || m_link.MovePrevious();
        break;
    }
    if (!moved)
        return false;
    m_host.RefreshFromRecord();
    ShowExcelTextWarning(kWarnOkOnly);
    m_pending = false;
    return true;
}

bool RecordNavigator::GoToRecord(int number)
{
    m_pending = false;
    if (number <= 0 || number > RecordCount()) {
        ShowMessage(msg::kNoSuchRecord, MB_OK);
        return false;
    }
    if (!m_link.MoveTo(number))
        return false;
    m_host.RefreshFromRecord();
    return true;
}

bool RecordNavigator::Search(const QString& text)
{
    m_pending = false;
    const int found = m_link.Requery(PrefixCondition(m_field, text, m_link.SqlFormat));
    if (found <= 0) {
        ShowMessageText(FormatString(StringTable::text(msg::kSearchNotFound), {m_field, text}),
                        MB_ICONWARNING);
        m_link.Requery();
    }
    m_host.RefreshFromRecord();
    return found > 0;
}

bool RecordNavigator::ChooseField(const QString& field)
{
    m_pending = false;
    m_field = field;
    const bool sorted = m_link.SortBy(field);
    if (!sorted)
        m_field = m_link.GetKeyField();
    m_host.RefreshFromRecord();
    return sorted;
}

bool RecordNavigator::ApplyNamedFilter(const QString& name, const QString& statement)
{
    m_pending = false;
    const int found = statement.isEmpty() ? 0 : m_link.Requery(statement);
    if (found > 0) {
        m_link.MoveFirst();
    } else {
        // A statement that failed was reported by the link: its failure is said once.
        if (statement.isEmpty() || m_link.HasRecordset())
            ShowMessageText(FormatString(StringTable::text(msg::kFilterNotFound), {name}),
                            MB_ICONWARNING);
        // The link's own statement again: a failed or empty requery leaves
        // no record set behind.
        m_link.Requery();
    }
    m_host.RefreshFromRecord();
    return found > 0;
}

bool RecordNavigator::PrintAll()
{
    const int count = RecordCount();
    if (count <= 0)
        return false;
    if (count > 1) {
        const QString question = StringTable::text(msg::kPrintQuestion)
                                     .replace(QStringLiteral("%d"), QString::number(count));
        if (ShowMessageText(question, MB_ICONQUESTION | MB_YESNO) != IDYES)
            return false;
    }
    if (!m_host.CheckRecords() || !m_link.MoveFirst())
        return false;
    m_host.LockExit(false);
    m_host.BeginPrintRun(count);
    bool complete = false;
    for (;;) {
        m_host.RefreshFromRecord();
        if (ShowExcelTextWarning(kWarnContinueOrAbort) == IDCANCEL)
            break;
        // A record that did not print ends the run: the next ones would
        // leave a gap in the printed sequence.
        if (!m_host.PrintRecord() || m_host.PrintAborted())
            break;
        if (!m_link.MoveNext()) {
            complete = true;
            break;
        }
    }
    // A job the print system did not take fails the run, also when it was the last one.
    const bool ended = m_host.EndPrintRun();
    m_host.LockExit(true);
    return complete && ended;
}

bool RecordNavigator::AddToStore()
{
    if (!isStore())
        return false;
    if (m_link.GetKeyField().isEmpty()) {
        if (m_pending) {
            if (!m_link.AddNewRecord())
                return false;
        } else {
            const int answer = AskReplaceStoreRecord(true);
            if (answer == kReplaceNew) {
                m_pending = m_link.AddNewRecord();
                if (!m_pending)
                    return false;
            } else if (answer != kReplaceYes) {
                return false;
            }
        }
        const bool stored = m_host.StoreEntries();
        m_pending = false;
        return stored;
    }

    QString key;
    if (!m_host.GetKeyValue(&key))
        return false;
    // The key is looked for in the whole store: a filter may hide the record
    // that holds it, and then the current record is not the one to replace.
    const QString shown = m_link.GetStatement(true);
    m_link.Requery();
    const bool found = m_link.FindRecordByKey(key);
    bool stored = false;
    if (found) {
        if (AskReplaceStoreRecord(false) == kReplaceYes)
            stored = m_host.StoreEntries();
        m_link.Requery(shown);
        m_link.FindRecordByKey(key);
    } else {
        m_link.Requery(shown);
        if (!m_link.AddNewRecord())
            return false;
        stored = m_host.StoreEntries();
    }
    if (stored)
        m_pending = false;
    return stored;
}

bool RecordNavigator::RemoveFromStore()
{
    if (!CanRemove())
        return false;
    if (ShowMessage(msg::kDeleteQuestion, MB_ICONQUESTION | MB_YESNO) != IDYES)
        return false;
    if (!m_link.DeleteRecord())
        return false;
    if (RecordCount() == 0)
        m_link.Requery();
    if (RecordCount() == 0) {
        m_host.ClearKeyboardEntries();
        m_pending = true;
    } else {
        m_host.RefreshFromRecord();
    }
    return true;
}

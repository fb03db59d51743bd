/*
 * Keeps the commands in a plain vector, at most one row per id, and finds them by linear search.
 * Find and State pass an unanswered id on along the chain of tables, while Run and Handles stay
 * with this table's own rows. The chain must have an end: tables linked in a circle would recurse
 * endlessly on an unknown id.
 */
#include "app/command_table.h"

#include <algorithm>

void CommandTable::Add(CommandRow row)
{
    // A replaced row keeps its place, so Ids still lists it where the first one stood. Adding a
    // new row can move the others, so pointers from Find do not outlast it.
    if (CommandRow* existing = own(row.id))
        *existing = std::move(row);
    else
        m_rows.push_back(std::move(row));
}

bool CommandTable::SetHandler(int id, std::function<bool()> handler,
                              std::function<CommandUiState()> state)
{
    CommandRow* row = own(id);
    if (!row)
        return false;
    row->handler = std::move(handler);
    row->state = std::move(state);
    return true;
}

CommandRow* CommandTable::own(int id)
{
    auto it = std::find_if(m_rows.begin(), m_rows.end(),
                           [id](const CommandRow& r) { return r.id == id; });
    return it == m_rows.end() ? nullptr : &*it;
}

const CommandRow* CommandTable::ownRow(int id) const
{
    auto it = std::find_if(m_rows.begin(), m_rows.end(),
                           [id](const CommandRow& r) { return r.id == id; });
    return it == m_rows.end() ? nullptr : &*it;
}

const CommandRow* CommandTable::Find(int id) const
{
    if (const CommandRow* row = ownRow(id))
        return row;
    return m_next ? m_next->Find(id) : nullptr;
}

bool CommandTable::Run(int id) const
{
    // The next table's commands run through their owner, which follows them
    // up (the frame's title, its commandDone signal).
    const CommandRow* row = ownRow(id);
    return row && row->handler && row->handler();
}

bool CommandTable::Handles(int id) const
{
    const CommandRow* row = ownRow(id);
    return row && row->handler;
}

CommandUiState CommandTable::State(int id) const
{
    const CommandRow* row = ownRow(id);
    // A row without a handler does not end the search here: the next table may still answer the
    // command, whereas Find stops at that row.
    if (row && row->handler) {
        CommandUiState s = row->state ? row->state() : CommandUiState{};
        s.handled = true;
        return s;
    }
    return m_next ? m_next->State(id) : CommandUiState{false, false, false};
}

QList<int> CommandTable::Ids() const
{
    QList<int> ids;
    ids.reserve(int(m_rows.size()));
    for (const CommandRow& r : m_rows)
        ids << r.id;
    return ids;
}

#pragma once

#include "app/command_ids.h"

#include <QKeySequence>
#include <QList>
#include <QString>

#include <functional>
#include <utility>
#include <vector>

// One command of the menus, toolbars and context menus, declared once: what
// it shows and what it does. A row without a handler is shown unavailable
// (a command whose part of the program is not built yet).
struct CommandRow
{
    CommandRow() = default;
    // The fields in order; those left out keep their defaults.
    CommandRow(int id, QString text, const char* icon = nullptr, bool checkable = false,
               std::function<bool()> handler = {}, std::function<CommandUiState()> state = {},
               QString tip = {}, QKeySequence keys = {}, QString contextText = {})
        : id(id), text(std::move(text)), icon(icon), checkable(checkable),
          handler(std::move(handler)), state(std::move(state)), tip(std::move(tip)),
          keys(std::move(keys)), contextText(std::move(contextText))
    {
    }

    int id = 0;
    // The menu text with its mnemonic.
    QString text;
    // The icon's name under :/icons; none for commands only in menus.
    const char* icon = nullptr;
    bool checkable = false;
    // Runs the command; false when it did not act.
    std::function<bool()> handler;
    // Availability and check mark; none: available and not ticked.
    std::function<CommandUiState()> state;
    // Toolbar tip; the text without its mnemonic and dots when empty.
    QString tip;
    QKeySequence keys;
    // The context menus' text when it differs from the menu bar's.
    QString contextText;
};

// The handler of a command that always acts: runs f and reports it acted.
inline std::function<bool()> Acting(std::function<void()> f)
{
    return [f = std::move(f)] {
        f();
        return true;
    };
}

// The commands one part of the program answers (the design view, or the frame
// with the application's). Tables chain: a command this one has no row for is
// looked up in the next one, so a view's context menu and the frame's menus
// show the same states.
class CommandTable
{
public:
    // Adds a row, replacing the one with its id.
    void Add(CommandRow row);
    // Gives the row of a command its handler and state (a part of the program
    // taking over a command another part declared); false without the row.
    bool SetHandler(int id, std::function<bool()> handler,
                    std::function<CommandUiState()> state = {});
    // This table's row, or the next table's; null when none has it.
    const CommandRow* Find(int id) const;
    // Runs a command of this table's own rows; false when none of them has a
    // handler for it or the handler did not act.
    bool Run(int id) const;
    // Whether one of this table's own rows has a handler for the command.
    bool Handles(int id) const;
    // Whether a handler answers the command, and its state.
    CommandUiState State(int id) const;
    // The ids of this table's own rows, in the order they were added.
    QList<int> Ids() const;
    void SetNext(const CommandTable* next) { m_next = next; }

private:
    CommandRow* own(int id);
    const CommandRow* ownRow(int id) const;

    std::vector<CommandRow> m_rows;
    const CommandTable* m_next = nullptr;
};

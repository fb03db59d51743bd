#pragma once

// What a label's load does while a statement of its link runs or the reading
// process reads its data file: the windows keep answering and offer to
// cancel. The waiting code calls it every few milliseconds; without one (a
// headless run) only the time limit and a termination signal end a wait.
class StatementWait
{
public:
    virtual ~StatementWait() = default;
    // Called again and again while a wait lasts; false when the user
    // cancelled, which ends the wait at once.
    virtual bool Waiting() = 0;
    // The wait is over, however it ended.
    virtual void Done() = 0;
    // The user cancelled a wait: every later wait ends at once too.
    virtual bool Cancelled() const = 0;
};

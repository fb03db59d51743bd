#pragma once

// Ending on a termination signal (SIGTERM at logout, SIGINT, SIGHUP) the way
// a program ends when asked: the signal only asks Qt's event loops to end, so
// the program leaves through its own exit path and removes its temporary
// files (the staged copies of the user's data) on the way. A second signal of
// the same kind ends the program at once.
namespace platform {

// Installs the handlers; call once the application object exists. Returns
// false when they cannot be installed (the program then ends as before).
bool QuitOnTerminationSignals();

// For a run nobody watches (a command-line print): a termination signal also
// ends the process seconds later, with status 128 + the signal, whatever it
// is waiting in then (a statement, a pipe, the print system). What it writes
// goes through the atomic-write helper, so no file is left half-written.
void EndWithinSecondsOfSignal(int seconds);

// The signal that asked the program to end; 0 when none did. Work that runs
// outside the event loop (a command-line print) stops on it between labels.
int TerminationSignal();

// While it lives, a termination signal also calls cancel(context) from the
// signal handler, after the end of a run nobody watches is armed: a way to
// stop what the program waits on elsewhere (a statement on a database
// server, which would otherwise run on after the program ended). cancel must
// be async-signal-safe. Nested ones stand in for the outer one until they
// go. The destructor waits for a call under way in another thread, so
// context may be freed after it.
class CancelOnSignal
{
public:
    CancelOnSignal(void (*cancel)(void*), void* context);
    ~CancelOnSignal();
    CancelOnSignal(const CancelOnSignal&) = delete;
    CancelOnSignal& operator=(const CancelOnSignal&) = delete;

    void (*const Cancel)(void*);
    void* const Context;

private:
    CancelOnSignal* m_previous;
};

} // namespace platform

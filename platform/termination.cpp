#include "platform/termination.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

namespace {

volatile std::sig_atomic_t theSignal = 0;
volatile std::sig_atomic_t theEndSeconds = 0;
int theWakeFds[2] = {-1, -1};
// The cancel in force, and how many signal handlers are calling one now.
std::atomic<platform::CancelOnSignal*> theCancel{nullptr};
std::atomic<int> theCancelCalls{0};
static_assert(std::atomic<platform::CancelOnSignal*>::is_always_lock_free &&
              std::atomic<int>::is_always_lock_free);

void sendCancel()
{
    theCancelCalls.fetch_add(1);
    if (platform::CancelOnSignal* cancel = theCancel.load())
        cancel->Cancel(cancel->Context);
    theCancelCalls.fetch_sub(1);
}

// The headless end: the cancel in force is sent once more first, since one
// sent at the signal is lost when the statement had not reached the server
// yet. A cancel that does not return within a second is given up (the
// alarm's handler runs again, SA_NODEFER, and ends the process).
extern "C" void endAfterSignal(int)
{
    static volatile std::sig_atomic_t ending = 0;
    if (!ending) {
        ending = 1;
        ::alarm(1);
        sendCancel();
    }
    ::_exit(128 + int(theSignal));
}

// Async-signal-safe: a flag and one byte into a pipe; for a run nobody
// watches, an alarm that ends the process.
extern "C" void onTerminationSignal(int signo)
{
    const int saved = errno;
    theSignal = signo;
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(theWakeFds[1], &byte, 1);
    if (theEndSeconds > 0) {
        struct sigaction action = {};
        action.sa_handler = endAfterSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_NODEFER;
        ::sigaction(SIGALRM, &action, nullptr);
        ::alarm(unsigned(theEndSeconds));
    }
    // Once for each kind of signal: the handler is then reset (SA_RESETHAND).
    sendCancel();
    errno = saved;
}

} // namespace

namespace platform {

bool QuitOnTerminationSignals()
{
    if (theWakeFds[0] >= 0)
        return true;
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || ::pipe2(theWakeFds, O_CLOEXEC | O_NONBLOCK) != 0) {
        theWakeFds[0] = theWakeFds[1] = -1;
        return false;
    }
    auto* notifier = new QSocketNotifier(theWakeFds[0], QSocketNotifier::Read, app);
    QObject::connect(notifier, &QSocketNotifier::activated, app, [] {
        char bytes[16];
        while (::read(theWakeFds[0], bytes, sizeof bytes) > 0) {
        }
        // Every event loop of the main thread ends, modal ones too.
        QCoreApplication::exit(128 + int(theSignal));
    });
    struct sigaction action = {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    // The second signal takes its default action: the program ends at once.
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    bool ok = true;
    for (int signo : {SIGTERM, SIGINT, SIGHUP})
        ok = ::sigaction(signo, &action, nullptr) == 0 && ok;
    return ok;
}

void EndWithinSecondsOfSignal(int seconds)
{
    theEndSeconds = seconds;
}

int TerminationSignal()
{
    return int(theSignal);
}

CancelOnSignal::CancelOnSignal(void (*cancel)(void*), void* context)
    : Cancel(cancel), Context(context), m_previous(theCancel.exchange(this))
{
}

CancelOnSignal::~CancelOnSignal()
{
    theCancel.store(m_previous);
    // A handler in another thread may have taken this one before the store.
    while (theCancelCalls.load() > 0)
        ::sched_yield();
}

} // namespace platform

#include "platform/termination.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

volatile std::sig_atomic_t theSignal = 0;
volatile std::sig_atomic_t theEndSeconds = 0;
int theWakeFds[2] = {-1, -1};

extern "C" void endAfterSignal(int)
{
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
        ::sigaction(SIGALRM, &action, nullptr);
        ::alarm(unsigned(theEndSeconds));
    }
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

} // namespace platform

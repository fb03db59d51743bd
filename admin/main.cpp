// The administration program.
#include "admin/gatrix.h"
#include "platform/admin_store.h"
#include "platform/alt_letters.h"
#include "platform/data_locations.h"
#include "platform/message_box.h"
#include "platform/messages.h"

#include <QApplication>

#include <cstdio>
#include <cstring>
#include <string>

#include <termios.h>
#include <unistd.h>

namespace {

void printUsage()
{
    std::fputs("usage: gatrix [/a<product>] [/p<page>]\n"
               "       gatrix --hash-password   print a hash of a password read from the terminal\n"
               "/a names the product in the title; /p2 opens the print history first.\n",
               stdout);
}

// Reads one line from standard input, without echo when it is a terminal.
std::string readPassword()
{
    // The prompt and the echo handling are for a terminal only; piped input is read as it comes.
    // The prompt goes to stderr, so that stdout carries nothing but the hash.
    const bool tty = isatty(STDIN_FILENO);
    termios saved{};
    if (tty) {
        std::fputs("Password: ", stderr);
        std::fflush(stderr);
        tcgetattr(STDIN_FILENO, &saved);
        termios quiet = saved;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        // TCSAFLUSH also discards input typed but not yet read, so characters entered while echo
        // was still on do not become part of the password.
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    std::string line;
    // c stays an int so that EOF remains distinct from every byte value. The line ends at a
    // newline or at the end of input, and may be empty.
    for (int c = std::getchar(); c != EOF && c != '\n'; c = std::getchar())
        line.push_back(char(c));
    if (tty) {
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
        // The user's own Enter was not echoed, so the line break is written here.
        std::fputs("\n", stderr);
    }
    // Piped text with CR LF line ends would otherwise leave the CR in the password.
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return line;
}

} // namespace

int main(int argc, char** argv)
{
    // These options are handled before QApplication is created, so they work without a display.
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h")) {
            printUsage();
            return 0;
        }
        if (!std::strcmp(argv[i], "--hash-password")) {
            const std::string password = readPassword();
            const QString hash = platform::AdminStore::hashPassword(QString::fromUtf8(password));
            // A result that is no hash, or one ending in "!", counts as a failure: the reason goes
            // to stderr, stdout stays empty and the exit code is 1.
            if (!platform::AdminStore::isPasswordHash(hash) || hash.endsWith(QLatin1Char('!'))) {
                const QString why = platform::AdminStore::passwordHashingError();
                std::fprintf(stderr, "gatrix: the password could not be hashed%s%s\n",
                             why.isEmpty() ? "" : ": ", why.toLocal8Bit().constData());
                return 1;
            }
            std::printf("%s\n", hash.toLatin1().constData());
            return 0;
        }
    }
    // QApplication would abort without a usable display. Setting QT_QPA_PLATFORM passes this
    // check, as another platform plugin may need none.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
        qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        std::fputs("gatrix: there is no display (neither DISPLAY nor WAYLAND_DISPLAY is set).\n",
                   stderr);
        return 1;
    }

    QApplication app(argc, argv);
    platform::InstallMessageBox();
    platform::InstallAltLetterGuard();
    QGuiApplication::setDesktopFileName(QStringLiteral("gatrix"));
    // Must precede CGatrix: its AdminSettings member looks up the manager's name while being
    // constructed.
    platform::StringTable::load(
        platform::DataLocations::factoryFile(QStringLiteral("strings/gatrix.txt")));

    QStringList arguments = QCoreApplication::arguments();
    // Parse() would take a program path for a flag: "/apps/gatrix" would set the product to
    // "pps/gatrix".
    if (!arguments.isEmpty())
        arguments.removeFirst();
    CGatrix gatrix;
    gatrix.InitInstance(arguments);
    return gatrix.ExitCode();
}

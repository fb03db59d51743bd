// The label designer.
#include "app/command_line.h"
#include "designer/plakor.h"
#include "platform/data_locations.h"
#include "platform/messages.h"

#include <QApplication>

#include <cstdio>
#include <cstring>

namespace {

void printUsage()
{
    std::fputs("usage: tavelle [-nosplash] [FILE.lab]\n"
               "       tavelle /p FILE.lab             print one label on the default printer\n"
               "       tavelle /pt FILE.lab PRINTER    print one label on PRINTER\n"
               "Flags may start with '/' or '-' in any letter case.\n",
               stdout);
}

} // namespace

int main(int argc, char** argv)
{
    QStringList raw;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h")) {
            printUsage();
            return 0;
        }
        if (!std::strcmp(argv[i], "--version")) {
            std::puts("tavelle 6.09");
            return 0;
        }
        raw << QString::fromLocal8Bit(argv[i]);
    }
    // A print command needs no window: without a display it runs on Qt's
    // offscreen platform. Anything else needs a display.
    CCommandLine early;
    early.Parse(raw);
    const bool display =
        !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
    if (!display && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        if (early.IsPrintCommand()) {
            qputenv("QT_QPA_PLATFORM", "offscreen");
        } else {
            std::fputs("tavelle: there is no display (neither DISPLAY nor WAYLAND_DISPLAY is "
                       "set).\nStart the designer in a desktop session, or print without one: "
                       "tavelle /p FILE.lab or tavelle /pt FILE.lab PRINTER\n",
                       stderr);
            return 1;
        }
    }

    QApplication app(argc, argv);
    QGuiApplication::setDesktopFileName(QStringLiteral("tavelle"));
    platform::StringTable::load(
        platform::DataLocations::factoryFile(QStringLiteral("strings/tavelle.txt")));

    QStringList arguments = QCoreApplication::arguments();
    if (!arguments.isEmpty())
        arguments.removeFirst();
    if (!theApp.InitInstance(arguments))
        return theApp.ExitInstance();
    const int status = QApplication::exec();
    const int code = theApp.ExitInstance();
    return status != 0 ? status : code;
}

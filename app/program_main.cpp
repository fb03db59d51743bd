#include "app/program_main.h"

#include "app/command_line.h"
#include "app/plakor.h"
#include "document/sign_data.h"
#include "platform/data_locations.h"
#include "platform/heap.h"
#include "platform/messages.h"
#include "tavelle_version.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFile>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <unistd.h>

#include <fontconfig/fontconfig.h>

namespace {

// Qt's fontconfig font database ends by releasing fontconfig's current
// configuration, and asking for it builds it when nothing built it before:
// every configuration file and font cache is read while the program ends (a
// print that never looked up a font family pays for it). Made just before the
// application object goes, an empty configuration in its place is what gets
// released; one already built is released here instead, as Qt would.
struct EmptyFontConfigurationAtExit
{
    EmptyFontConfigurationAtExit() = default;
    EmptyFontConfigurationAtExit(const EmptyFontConfigurationAtExit&) = delete;
    EmptyFontConfigurationAtExit& operator=(const EmptyFontConfigurationAtExit&) = delete;
    ~EmptyFontConfigurationAtExit()
    {
        if (FcConfig* empty = FcConfigCreate()) {
            FcConfigSetCurrent(empty);
            FcConfigDestroy(empty); // the current configuration keeps its own reference
        }
    }
};

// Qt ends the process with exit() from inside the event loop when the display goes away (the
// connection to the X or Wayland server broke). The global application object would then
// destroy the windows after Qt's own objects are gone, and the program would crash on its way
// out. Nothing of Qt's can be used safely by then (objects made during the event loop are
// already destroyed, and using one can hang): the socket is removed and the process ends at
// once with Qt's status.
bool theEventLoopRuns = false;
std::string theSocketPath;

extern "C" void endFromInsideTheEventLoop(int status, void*)
{
    if (!theEventLoopRuns)
        return;
    theEventLoopRuns = false;
    if (!theSocketPath.empty())
        ::unlink(theSocketPath.c_str());
    std::fflush(nullptr);
    std::_Exit(status);
}

QByteArray usageOf(const char* name)
{
    return QCoreApplication::translate(
               "RunLabelProgram",
               "usage: %1 [-nosplash] [FILE.lab]\n"
               "       %1 /p FILE.lab             print one label on the default printer\n"
               "       %1 /pt FILE.lab PRINTER    print one label on PRINTER\n"
               "Flags may start with '/' or '-' in any letter case; \"--\" ends them.\n")
        .arg(QLatin1String(name))
        .toLocal8Bit();
}

} // namespace

int RunLabelProgram(int argc, char** argv, const LabelProgram& program)
{
    platform::KeepLargeBlocksForReuse();
    const char* name = program.name;
    const QByteArray usage = usageOf(name);
    QStringList raw;
    bool flagsEnded = false;
    for (int i = 1; i < argc; ++i) {
        flagsEnded = flagsEnded || !std::strcmp(argv[i], "--");
        if (!flagsEnded && (!std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h"))) {
            std::fputs(usage.constData(), stdout);
            return 0;
        }
        if (!flagsEnded && !std::strcmp(argv[i], "--version")) {
            std::printf("%s %s\n", name, TAVELLE_VERSION_TEXT);
            return 0;
        }
        const QByteArray bytes(argv[i]);
        const QString fileName = QFile::decodeName(bytes);
        // Qt holds file names as Unicode text: a name that is not UTF-8 cannot be opened
        // (it would read as a different, missing file). Say so instead.
        if (QFile::encodeName(fileName) != bytes) {
            const QString why = QCoreApplication::translate(
                "RunLabelProgram", "the name \"%1\" is not UTF-8 text; the program cannot "
                                   "open such a file: rename it");
            // The name goes out as the bytes it was given.
            std::fprintf(stderr, "%s: %s\n", name,
                         why.toLocal8Bit().replace("%1", bytes).constData());
            return 2;
        }
        raw << fileName;
    }
    // A print command needs no window: without a display it runs on Qt's
    // offscreen platform. Anything else needs a display.
    CCommandLine early;
    early.Parse(raw);
    // A print command does exactly what it says: anything more is refused.
    if (early.IsPrintCommand() &&
        (!early.m_unknownFlags.isEmpty() || !early.m_extraParams.isEmpty())) {
        const QString extra = !early.m_unknownFlags.isEmpty()
                                  ? QStringLiteral("-") + early.m_unknownFlags.first()
                                  : early.m_extraParams.first();
        std::fprintf(stderr, "%s: unexpected argument \"%s\"\n%s", name,
                     extra.toLocal8Bit().constData(), usage.constData());
        return 2;
    }
    const bool display =
        !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
    if (!display && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        if (early.IsPrintCommand()) {
            qputenv("QT_QPA_PLATFORM", "offscreen");
        } else {
            std::fprintf(stderr,
                         "%s: there is no display (neither DISPLAY nor WAYLAND_DISPLAY is "
                         "set).\nStart %s in a desktop session, or print without one: "
                         "%s /p FILE.lab or %s /pt FILE.lab PRINTER\n",
                         name, program.title, name, name);
            return 1;
        }
    }

    QApplication app(argc, argv);
    const EmptyFontConfigurationAtExit fontsAtExit;
    QGuiApplication::setDesktopFileName(QString::fromLatin1(name));
    platform::StringTable::loadWhenUsed(
        platform::DataLocations::factoryFile(QStringLiteral("strings/tavelle.txt")));

    // Every library's classes, before anything is read.
    InitialiseLabelModel();
    theApp.SetFrameFactory(&program.frames);

    QStringList arguments = QCoreApplication::arguments();
    if (!arguments.isEmpty())
        arguments.removeFirst();
    if (!theApp.InitInstance(arguments))
        return theApp.ExitInstance();
    theSocketPath = QFile::encodeName(theApp.InstanceSocket()).toStdString();
    static const bool endHandled = ::on_exit(endFromInsideTheEventLoop, nullptr) == 0;
    theEventLoopRuns = endHandled;
    const int status = QApplication::exec();
    theEventLoopRuns = false;
    const int code = theApp.ExitInstance();
    return status != 0 ? status : code;
}

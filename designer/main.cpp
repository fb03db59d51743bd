// The label designer.
#include "app/command_line.h"
#include "app/plakor.h"
#include "designer/designer_frames.h"
#include "document/sign_data.h"
#include "platform/data_locations.h"
#include "platform/messages.h"
#include "tavelle_version.h"

#include <QApplication>
#include <QFile>

#include <cstdio>
#include <cstring>

namespace {

constexpr const char* kUsage =
    "usage: tavelle [-nosplash] [FILE.lab]\n"
    "       tavelle /p FILE.lab             print one label on the default printer\n"
    "       tavelle /pt FILE.lab PRINTER    print one label on PRINTER\n"
    "Flags may start with '/' or '-' in any letter case; \"--\" ends them.\n";

void printUsage()
{
    std::fputs(kUsage, stdout);
}

} // namespace

int main(int argc, char** argv)
{
    QStringList raw;
    bool flagsEnded = false;
    for (int i = 1; i < argc; ++i) {
        flagsEnded = flagsEnded || !std::strcmp(argv[i], "--");
        if (!flagsEnded && (!std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h"))) {
            printUsage();
            return 0;
        }
        if (!flagsEnded && !std::strcmp(argv[i], "--version")) {
            std::puts("tavelle " TAVELLE_VERSION_TEXT);
            return 0;
        }
        const QByteArray bytes(argv[i]);
        const QString name = QFile::decodeName(bytes);
        // Qt holds file names as Unicode text: a name that is not UTF-8 cannot be opened
        // (it would read as a different, missing file). Say so instead.
        if (QFile::encodeName(name) != bytes) {
            std::fprintf(stderr,
                         "tavelle: the name \"%s\" is not UTF-8 text; the program cannot open "
                         "such a file: rename it\n",
                         argv[i]);
            return 2;
        }
        raw << name;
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
        std::fprintf(stderr, "tavelle: unexpected argument \"%s\"\n%s",
                     extra.toLocal8Bit().constData(), kUsage);
        return 2;
    }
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

    // Every library's classes, before anything is read.
    InitialiseLabelModel();
    theApp.SetFrameFactory(&DesignerFrames());

    QStringList arguments = QCoreApplication::arguments();
    if (!arguments.isEmpty())
        arguments.removeFirst();
    if (!theApp.InitInstance(arguments))
        return theApp.ExitInstance();
    const int status = QApplication::exec();
    const int code = theApp.ExitInstance();
    return status != 0 ? status : code;
}

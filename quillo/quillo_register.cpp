// quillo-register [-u] [--system] [MODULE]: runs a control module's registration (or, with -u,
// unregistration) entry point and prints its result. The module must be in the plugin folder
// (MODULE is a file name there or a path into it; the rich-text control module by default).
// --system writes the system store instead of the user's.
#include "platform/component/component_host.h"
#include "platform/component/component_store.h"
#include "platform/component/interfaces.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstdio>

namespace {

void Print(FILE* stream, const QString& text)
{
    std::fputs(text.toLocal8Bit().constData(), stream);
    std::fputc('\n', stream);
}

int Usage()
{
    Print(stderr, QStringLiteral("usage: quillo-register [-u] [--system] [MODULE]"));
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    bool unregister = false;
    bool system = false;
    QString module;
    const QStringList args = app.arguments().mid(1);
    for (const QString& arg : args) {
        if (arg == QLatin1String("-u"))
            unregister = true;
        else if (arg == QLatin1String("--system"))
            system = true;
        else if (arg.startsWith(QLatin1Char('-')) || !module.isEmpty())
            return Usage();
        else
            module = arg;
    }
    const QString folder = platform::ComponentHost::ProgramPluginFolder();
    if (module.isEmpty())
        module = QStringLiteral("libquillo.so");
    if (!module.contains(QLatin1Char('/')))
        module = folder + QLatin1Char('/') + module;
    else
        module = QDir::current().absoluteFilePath(module);
    if (system)
        qputenv("BRENNOCK_COMPONENT_FILE",
                QFile::encodeName(platform::ComponentStore::DefaultSystemFile()));

    const platform::ComponentHost host(folder);
    const char* entry = unregister ? "DllUnregisterServer" : "DllRegisterServer";
    QString error;
    platform::HRESULT hr = platform::S_OK;
    const auto function = reinterpret_cast<platform::DllRegisterServerFn>(
        host.ResolveEntry(module, entry, &hr, &error));
    if (!function) {
        Print(stderr, QStringLiteral("quillo-register: %1").arg(error));
        Print(stdout, QStringLiteral("%1 in %2: %3")
                          .arg(QLatin1String(entry), module, platform::ResultName(hr)));
        return 1;
    }
    hr = function();
    Print(stdout, QStringLiteral("%1 in %2: %3 (store %4)")
                      .arg(QLatin1String(entry), module, platform::ResultName(hr),
                           platform::ComponentStore::DefaultUserFile()));
    return hr == platform::S_OK ? 0 : 1;
}

/*
 * Turns a class id or ProgID into a live object. ResolveClass() yields the class id, the store
 * gives the module path, ResolveEntry() loads the module and finds DllGetClassObject, and the
 * factory obtained from it makes the object. ResolveEntry() is the one place here that loads a
 * module, and it runs CheckModulePath() first. Failures travel back as HRESULT values, with the
 * object pointer set to null beforehand.
 */
#include "platform/component/component_host.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>

namespace platform {

ComponentHost::ComponentHost(QString pluginFolder, ComponentStore store)
    : m_pluginFolder(std::move(pluginFolder)), m_store(std::move(store))
{
}

QString ComponentHost::ProgramPluginFolder()
{
    const QString programFolder =
        QFileInfo(QCoreApplication::applicationDirPath()).canonicalFilePath();
    // Both paths are canonical, so a symbolic link to the build still matches. An empty result
    // means the build folder does not exist here, which selects the installed layout below.
    const QString buildTree = QFileInfo(QStringLiteral(TAVELLE_BUILD_TREE)).canonicalFilePath();
    if (!buildTree.isEmpty() && !programFolder.isEmpty() &&
        (programFolder == buildTree || programFolder.startsWith(buildTree + QLatin1Char('/'))))
        return QDir::cleanPath(buildTree + QStringLiteral("/plugins"));
    // For a program in /usr/bin this gives /usr/lib/tavelle/plugins.
    return QDir::cleanPath(QCoreApplication::applicationDirPath() +
                           QStringLiteral("/../lib/tavelle/plugins"));
}

std::optional<Guid> ComponentHost::ResolveClass(const QString& classIdOrProgId) const
{
    if (classIdOrProgId.startsWith(QLatin1Char('{')))
        return Guid::FromString(classIdOrProgId);
    return m_store.FindProgId(classIdOrProgId);
}

std::optional<QString> ComponentHost::CheckModulePath(const QString& path) const
{
    if (path.isEmpty() || !QDir::isAbsolutePath(path) || m_pluginFolder.isEmpty())
        return std::nullopt;
    const QString folder = QFileInfo(m_pluginFolder).canonicalFilePath();
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return std::nullopt;
    const QString canonical = QFileInfo(path).canonicalFilePath();
    // The added slash keeps a sibling out: with the folder /opt/plugins, /opt/plugins-old/a.so
    // does not match. An empty canonical path means the file does not exist.
    if (canonical.isEmpty() || !canonical.startsWith(folder + QLatin1Char('/')))
        return std::nullopt;
    const QFileInfo target(canonical);
    if (!target.isFile() || target.isSymLink())
        return std::nullopt;
    return canonical;
}

// Loads nothing, so a true result does not promise that the module loads or has a factory.
bool ComponentHost::IsClassAvailable(const QString& classIdOrProgId) const
{
    const auto clsid = ResolveClass(classIdOrProgId);
    if (!clsid)
        return false;
    const auto reg = m_store.FindClass(*clsid);
    return reg && CheckModulePath(reg->modulePath);
}

QFunctionPointer ComponentHost::ResolveEntry(const QString& modulePath, const char* entry,
                                             HRESULT* hr, QString* error) const
{
    auto fail = [&](const QString& why) -> QFunctionPointer {
        if (hr)
            *hr = REGDB_E_CLASSNOTREG;
        if (error)
            *error = why;
        return nullptr;
    };
    const auto canonical = CheckModulePath(modulePath);
    if (!canonical)
        return fail(
            QCoreApplication::translate("platform::ComponentHost", "%1 is not a module in %2")
                .arg(modulePath, m_pluginFolder));
    QLibrary library(*canonical);
    // The returned function pointer outlives the local QLibrary, so the module must stay mapped.
    // The hint has to be set before load().
    library.setLoadHints(QLibrary::PreventUnloadHint);
    if (!library.load())
        return fail(library.errorString());
    const QFunctionPointer function = library.resolve(entry);
    if (!function)
        return fail(library.errorString());
    if (hr)
        *hr = S_OK;
    return function;
}

HRESULT ComponentHost::GetClassObject(const Guid& clsid, const Guid& iid, void** object) const
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    const auto reg = m_store.FindClass(clsid);
    if (!reg)
        return REGDB_E_CLASSNOTREG;
    HRESULT hr = S_OK;
    const auto getClassObject = reinterpret_cast<DllGetClassObjectFn>(
        ResolveEntry(reg->modulePath, "DllGetClassObject", &hr));
    // hr already holds REGDB_E_CLASSNOTREG, set by ResolveEntry().
    if (!getClassObject)
        return hr;
    return getClassObject(clsid, iid, object);
}

HRESULT ComponentHost::CreateInstance(const QString& classIdOrProgId, QWidget* parent,
                                      const Guid& iid, void** object) const
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    const auto clsid = ResolveClass(classIdOrProgId);
    if (!clsid)
        return REGDB_E_CLASSNOTREG;
    ComPtr<IClassFactory> factory;
    const HRESULT hr = GetClassObject(*clsid, IClassFactory::IID, factory.Put());
    if (Failed(hr))
        return hr;
    // Covers a module that reports success but leaves the factory null.
    if (!factory)
        return E_UNEXPECTED;
    return factory->CreateInstance(parent, iid, object);
}

} // namespace platform

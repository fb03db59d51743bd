#pragma once

#include "platform/component/component_store.h"
#include "platform/component/interfaces.h"

#include <QFunctionPointer>
#include <QString>

#include <optional>

class QWidget;

namespace platform {

// Creates objects of registered classes: looks the class up in the registration store, loads
// its module and asks the module's class factory. Modules are loaded only from the plugin
// folder the host was given: a module path must be absolute and its canonical form (symlinks
// and ".." resolved) a regular file inside the canonical plugin folder; anything else is
// REGDB_E_CLASSNOTREG and nothing is loaded. Loaded modules stay loaded for the life of the
// process.
class ComponentHost
{
public:
    explicit ComponentHost(QString pluginFolder, ComponentStore store = ComponentStore());

    // The plugin folder of the running program: the build tree's plugins/ for a program that
    // runs from the build, else the installation's lib/tavelle/plugins beside its bin/.
    static QString ProgramPluginFolder();

    QString PluginFolder() const { return m_pluginFolder; }
    const ComponentStore& Store() const { return m_store; }

    // A class id in text or a ProgID, resolved through the store.
    std::optional<Guid> ResolveClass(const QString& classIdOrProgId) const;
    // True when the class is registered with a module the host would load.
    bool IsClassAvailable(const QString& classIdOrProgId) const;

    HRESULT GetClassObject(const Guid& clsid, const Guid& iid, void** object) const;
    HRESULT CreateInstance(const QString& classIdOrProgId, QWidget* parent, const Guid& iid,
                           void** object) const;
    template <class T>
    ComPtr<T> CreateInstance(const QString& classIdOrProgId, QWidget* parent,
                             HRESULT* hr = nullptr) const
    {
        ComPtr<T> object;
        const HRESULT r = CreateInstance(classIdOrProgId, parent, T::IID, object.Put());
        if (hr)
            *hr = r;
        return object;
    }

    // The canonical path of a module the host may load, or nullopt.
    std::optional<QString> CheckModulePath(const QString& path) const;
    // Loads the module (after the check) and resolves an entry point; null with *hr set to
    // REGDB_E_CLASSNOTREG when the module is refused, cannot be loaded or lacks the entry.
    QFunctionPointer ResolveEntry(const QString& modulePath, const char* entry,
                                  HRESULT* hr = nullptr, QString* error = nullptr) const;

private:
    QString m_pluginFolder;
    ComponentStore m_store;
};

} // namespace platform

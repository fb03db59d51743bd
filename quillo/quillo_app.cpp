/*
 * Registers the module and hands out its control. RegisterAll and UnregisterAll write or remove
 * the type library, then let the class factory do the same for the control class in the same
 * store, and the first step that fails decides the result. The factory creates a control and
 * returns the interface asked for, while its server locks are counted by CQuilloApp. Both objects
 * are static and are built at the first call of their Instance.
 */
#include "quillo/quillo_app.h"

#include "quillo/quillo_interface.h"
#include "quillo/quillo_object.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>

#include <dlfcn.h>

#include <new>

namespace quillo {

namespace {

// Registering and unregistering have to name the same version, as does the class registration, so
// all three take it from here.
const QString TypeLibVersion = QStringLiteral("1.0");

} // namespace

CQuilloApp& CQuilloApp::Instance()
{
    static CQuilloApp app;
    return app;
}

QString CQuilloApp::ModulePath()
{
    Dl_info info{};
    // The address of a function of this module makes dladdr name the file it was loaded from,
    // whatever program is running.
    if (!dladdr(reinterpret_cast<const void*>(&CQuilloApp::Instance), &info) || !info.dli_fname)
        return {};
    const QString path = QFile::decodeName(info.dli_fname);
    const QString canonical = QFileInfo(path).canonicalFilePath();
    // canonicalFilePath is empty for a file that does not exist; the path as dladdr gave it is
    // used then.
    return canonical.isEmpty() ? path : canonical;
}

platform::HRESULT CQuilloApp::RegisterAll()
{
    platform::ComponentStore store;
    platform::TypeLibRegistration lib;
    lib.libid = LIBID_QUILLOLib;
    lib.version = TypeLibVersion;
    lib.name = QStringLiteral("QUILLOLib");
    lib.modulePath = ModulePath();
    if (lib.modulePath.isEmpty() || !store.RegisterTypeLib(lib))
        return platform::SELFREG_E_TYPELIB;
    if (!CQuilloCtrlFactory::Instance().UpdateRegistry(true, store))
        return platform::SELFREG_E_CLASS;
    return platform::S_OK;
}

platform::HRESULT CQuilloApp::UnregisterAll()
{
    platform::ComponentStore store;
    if (!store.UnregisterTypeLib(LIBID_QUILLOLib, TypeLibVersion))
        return platform::SELFREG_E_TYPELIB;
    if (!CQuilloCtrlFactory::Instance().UpdateRegistry(false, store))
        return platform::SELFREG_E_CLASS;
    return platform::S_OK;
}

CQuilloCtrlFactory& CQuilloCtrlFactory::Instance()
{
    static CQuilloCtrlFactory factory;
    return factory;
}

const platform::Guid& CQuilloCtrlFactory::ClassId() const
{
    return CLSID_Quillo;
}

platform::HRESULT CQuilloCtrlFactory::QueryInterface(const platform::Guid& iid, void** object)
{
    if (!object)
        return platform::E_POINTER;
    // No AddRef is needed on the way out: the factory is static and its counts do nothing.
    if (iid == platform::IUnknown::IID || iid == platform::IClassFactory::IID) {
        *object = static_cast<platform::IClassFactory*>(this);
        return platform::S_OK;
    }
    *object = nullptr;
    return platform::E_NOINTERFACE;
}

platform::HRESULT CQuilloCtrlFactory::CreateInstance(QWidget* parent, const platform::Guid& iid,
                                                     void** object)
{
    if (!object)
        return platform::E_POINTER;
    *object = nullptr;
    // A control is a window: without a widget application there is nothing to create it in.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return platform::E_UNEXPECTED;
    QuilloObject* control = nullptr;
    // Exceptions stop here and become result codes, since callers of this interface expect an
    // HRESULT.
    try {
        control = new QuilloObject(parent);
    } catch (const std::bad_alloc&) {
        return platform::E_OUTOFMEMORY;
    } catch (...) {
        return platform::E_UNEXPECTED;
    }
    // QueryInterface takes the caller's reference before the creation's is released; after a
    // refused iid, Release gives up the only one.
    const platform::HRESULT hr = control->QueryInterface(iid, object);
    control->Release(); // the reference of the creation
    return hr;
}

platform::HRESULT CQuilloCtrlFactory::LockServer(bool lock)
{
    CQuilloApp::Instance().LockServer(lock);
    return platform::S_OK;
}

bool CQuilloCtrlFactory::UpdateRegistry(bool registering, platform::ComponentStore& store)
{
    const QString progId = QString::fromLatin1(ProgId);
    if (!registering)
        return store.UnregisterClass(ClassId(), progId);
    platform::ClassRegistration reg;
    reg.clsid = ClassId();
    reg.name = QStringLiteral("Quillo Control");
    reg.modulePath = CQuilloApp::ModulePath();
    reg.progId = progId;
    reg.threadingModel = QStringLiteral("Apartment");
    reg.miscStatus = CQuilloCtrl::MiscStatus;
    reg.typeLib = LIBID_QUILLOLib;
    reg.version = TypeLibVersion;
    return store.RegisterClass(reg);
}

} // namespace quillo

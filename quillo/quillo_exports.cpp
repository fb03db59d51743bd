// The module's four entry points, the only symbols it exports. No exception leaves them.
#include "quillo/quillo_app.h"
#include "quillo/quillo_interface.h"

#include <new>

// C linkage keeps the names unmangled so a host can look them up by name, and default visibility
// exports them even in a build that hides symbols.
#define QUILLO_EXPORT extern "C" __attribute__((visibility("default")))

using namespace quillo;
using platform::HRESULT;

QUILLO_EXPORT HRESULT DllRegisterServer()
{
    try {
        return CQuilloApp::Instance().RegisterAll();
    } catch (...) {
        // Whatever was thrown, the caller gets this one code, so the exception's own detail is
        // lost here.
        return platform::SELFREG_E_TYPELIB;
    }
}

QUILLO_EXPORT HRESULT DllUnregisterServer()
{
    try {
        return CQuilloApp::Instance().UnregisterAll();
    } catch (...) {
        return platform::SELFREG_E_TYPELIB;
    }
}

QUILLO_EXPORT HRESULT DllGetClassObject(const platform::Guid& clsid, const platform::Guid& iid,
                                        void** object)
{
    // The null test must precede the write below, which leaves the caller a null pointer when the
    // class is refused.
    if (!object)
        return platform::E_POINTER;
    *object = nullptr;
    if (clsid != CQuilloCtrlFactory::Instance().ClassId())
        return platform::CLASS_E_CLASSNOTAVAILABLE;
    try {
        return CQuilloCtrlFactory::Instance().QueryInterface(iid, object);
    } catch (...) {
        return platform::E_UNEXPECTED;
    }
}

QUILLO_EXPORT HRESULT DllCanUnloadNow()
{
    // S_FALSE is a success code too, so callers must compare with S_OK.
    return CQuilloApp::Instance().CanUnloadNow() ? platform::S_OK : platform::S_FALSE;
}

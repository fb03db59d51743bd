#pragma once

#include "platform/component/component_store.h"
#include "platform/component/interfaces.h"

#include <QString>

#include <atomic>

namespace quillo {

// The module object: counts the module's live objects and server locks (the module can be
// unloaded when both are zero), holds the module's printer selection and registers the module.
class CQuilloApp
{
public:
    static CQuilloApp& Instance();

    void LockApp() { ++m_objects; }
    void UnlockApp() { --m_objects; }
    void LockServer(bool lock) { lock ? ++m_locks : --m_locks; }
    bool CanUnloadNow() const { return m_objects.load() == 0 && m_locks.load() <= 0; }

    QString PrinterSelection() const { return m_printer; }
    void SetPrinterSelection(const QString& printer) { m_printer = printer; }

    // The canonical path of the loaded module file.
    static QString ModulePath();
    // The type library, then every class factory of the module.
    platform::HRESULT RegisterAll();
    platform::HRESULT UnregisterAll();

private:
    CQuilloApp() = default;

    std::atomic<int> m_objects{0};
    std::atomic<int> m_locks{0};
    QString m_printer;
};

// The control's class factory: one static instance for the class id and ProgID.
class CQuilloCtrlFactory final : public platform::IClassFactory
{
public:
    static CQuilloCtrlFactory& Instance();

    platform::HRESULT QueryInterface(const platform::Guid& iid, void** object) override;
    std::uint32_t AddRef() override { return 1; }
    std::uint32_t Release() override { return 1; }
    platform::HRESULT CreateInstance(QWidget* parent, const platform::Guid& iid,
                                     void** object) override;
    platform::HRESULT LockServer(bool lock) override;

    const platform::Guid& ClassId() const;
    // Registers the control class (set) or removes its registration (clear).
    bool UpdateRegistry(bool registering, platform::ComponentStore& store);

private:
    CQuilloCtrlFactory() = default;
};

} // namespace quillo

#pragma once

#include "quillo/quillo_ctrl.h"
#include "quillo/quillo_interface.h"

#include <QPointer>

#include <atomic>

namespace quillo {

// The control as a component: the interfaces a host reaches it through. The object lives as
// long as references to it do; its window (a CQuilloCtrl) is a child of the host's parent and
// goes with the parent or with the last reference, whichever comes first. Once the window is
// gone the methods do nothing and report failure.
class QuilloObject final : public _DQuillo,
                           public platform::IControl,
                           public platform::IPersistProperties
{
public:
    explicit QuilloObject(QWidget* parent);
    QuilloObject(const QuilloObject&) = delete;
    QuilloObject& operator=(const QuilloObject&) = delete;

    // IUnknown
    platform::HRESULT QueryInterface(const platform::Guid& iid, void** object) override;
    std::uint32_t AddRef() override;
    std::uint32_t Release() override;

    // IDispatch
    platform::HRESULT GetIDOfName(const QString& name, platform::DISPID* id) override;
    platform::HRESULT Invoke(platform::DISPID id, std::uint16_t flags, const QVariantList& args,
                             QVariant* result) override;

    // _DQuillo
    bool SelectPrinter(const QString& name) override;
    void SetDefaultFont(const QString& name, std::int16_t size, std::int16_t charset, bool bold,
                        bool italic, bool underline) override;
    void SetDefaultColour(OLE_COLOR colour) override;
    void SetText(const QString& markup) override;
    QString GetText() override;
    bool Resize(std::int16_t cx, std::int16_t cy) override;
    OLE_COLOR GetBackColor() override;
    void SetBackColor(OLE_COLOR colour) override;

    // IControl
    QWidget* Window() override { return m_ctrl.data(); }
    platform::HRESULT GetClassID(platform::Guid* clsid) override;
    platform::HRESULT GetMiscStatus(std::uint32_t* status) override;
    platform::HRESULT GetExtent(QSize* size) override;
    platform::HRESULT GetPages(QList<platform::Guid>* pages) override;
    platform::HRESULT GetTypeLibrary(platform::Guid* libid, std::uint16_t* major,
                                     std::uint16_t* minor) override;
    platform::HRESULT DoVerb(std::int32_t verb, QWidget* parent) override;

    // IPersistProperties
    platform::HRESULT InitNew() override;
    platform::HRESULT Load(const QVariantMap& properties) override;
    platform::HRESULT Save(QVariantMap* properties) override;

private:
    ~QuilloObject();

    std::atomic<std::uint32_t> m_refs{1};
    QPointer<CQuilloCtrl> m_ctrl;
};

} // namespace quillo

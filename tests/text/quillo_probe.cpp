// A probe of the rich-text control for the tests of its hosts: a module serving the control's
// class id through the same four entry points, whose control records every call it gets. The
// record is read through the dispatch interface (dispatch id ProbeCallLog); the control keeps
// the last text it was given and refuses sizes below 310 x 150 as the real one does.
#include "quillo/quillo_interface.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <atomic>

// Builds a loadable component module around one static class factory. DllGetClassObject hands out
// the factory, its CreateInstance makes a control, and the control takes both direct virtual calls
// and dispatch calls. Invoke unpacks its arguments and forwards to the same virtual methods, so
// either route leaves the same line in the log. Reading the log through ProbeCallLog adds no line
// of its own. A global count of live controls decides whether the module reports that it can be
// unloaded.
#define PROBE_EXPORT extern "C" __attribute__((visibility("default")))

using namespace platform;

namespace {

// The call log as a string list.
constexpr DISPID ProbeCallLog = 1000;

// Controls alive now, raised in the constructor and lowered in the destructor; DllCanUnloadNow
// reads it.
std::atomic<int> g_objects{0};

class ProbeControl final : public _DQuillo, public IControl, public IPersistProperties
{
public:
    // The widget is a child of the caller's parent, so Qt may delete it with that parent while
    // references to the control are still held. The QPointer then turns null instead of dangling.
    explicit ProbeControl(QWidget* parent) : m_window(new QWidget(parent))
    {
        m_window->setObjectName(QStringLiteral("quillo-probe"));
        ++g_objects;
    }
    ~ProbeControl()
    {
        --g_objects;
        // Deletes null, which does nothing, when the parent has already destroyed the widget.
        delete m_window.data();
    }

    // Each branch casts to the base before storing, because the bases lie at different addresses
    // in the object and a void pointer cannot be adjusted afterwards. IUnknown resolves to the
    // _DQuillo base whichever interface it is asked through, which keeps the object's identity
    // pointer the same. Success takes a reference that the caller must release.
    HRESULT QueryInterface(const Guid& iid, void** object) override
    {
        if (!object)
            return E_POINTER;
        if (iid == IUnknown::IID || iid == IDispatch::IID || iid == _DQuillo::IID)
            *object = static_cast<_DQuillo*>(this);
        else if (iid == IControl::IID)
            *object = static_cast<IControl*>(this);
        else if (iid == IPersistProperties::IID)
            *object = static_cast<IPersistProperties*>(this);
        else {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    std::uint32_t AddRef() override { return ++m_refs; }
    std::uint32_t Release() override
    {
        // Copied out first, since m_refs no longer exists after the delete.
        const std::uint32_t left = --m_refs;
        if (left == 0)
            delete this;
        return left;
    }

    // _DQuillo
    HRESULT GetIDOfName(const QString&, DISPID*) override { return DISP_E_UNKNOWNNAME; }
    HRESULT Invoke(DISPID id, std::uint16_t, const QVariantList& a, QVariant* result) override
    {
        // A missing argument becomes an invalid variant and so converts to an empty string, 0 or
        // false: Resize with the single argument 400 is logged as Resize(400,0) and refused.
        auto arg = [&](int i) { return i < a.size() ? a[i] : QVariant(); };
        QVariant r;
        switch (id) {
        case quillo::DISPID_SelectPrinter:
            r = SelectPrinter(arg(0).toString());
            break;
        case quillo::DISPID_SetDefaultFont:
            SetDefaultFont(arg(0).toString(), std::int16_t(arg(1).toInt()),
                           std::int16_t(arg(2).toInt()), arg(3).toBool(), arg(4).toBool(),
                           arg(5).toBool());
            break;
        case quillo::DISPID_SetDefaultColour:
            SetDefaultColour(arg(0).toUInt());
            break;
        case quillo::DISPID_SetText:
            SetText(arg(0).toString());
            break;
        case quillo::DISPID_GetText:
            r = GetText();
            break;
        case quillo::DISPID_Resize:
            r = Resize(std::int16_t(arg(0).toInt()), std::int16_t(arg(1).toInt()));
            break;
        case ProbeCallLog:
            r = m_log;
            break;
        default:
            return DISP_E_MEMBERNOTFOUND;
        }
        if (result)
            *result = r;
        return S_OK;
    }
    bool SelectPrinter(const QString& name) override
    {
        m_log << QStringLiteral("SelectPrinter(%1)").arg(name);
        return false;
    }
    void SetDefaultFont(const QString& name, std::int16_t size, std::int16_t charset, bool bold,
                        bool italic, bool underline) override
    {
        // The flags are logged as 1 or 0: Arial, 12, 0 with bold alone gives
        // SetDefaultFont(Arial,12,0,1,0,0).
        m_log << QStringLiteral("SetDefaultFont(%1,%2,%3,%4,%5,%6)")
                     .arg(name)
                     .arg(size)
                     .arg(charset)
                     .arg(int(bold))
                     .arg(int(italic))
                     .arg(int(underline));
    }
    void SetDefaultColour(quillo::OLE_COLOR colour) override
    {
        // Hexadecimal, padded with zeros to six digits: 255 is logged as 0000ff.
        m_log << QStringLiteral("SetDefaultColour(%1)").arg(colour, 6, 16, QLatin1Char('0'));
    }
    void SetText(const QString& markup) override
    {
        m_log << QStringLiteral("SetText(%1)").arg(markup);
        m_text = markup;
    }
    QString GetText() override
    {
        m_log << QStringLiteral("GetText()");
        return m_text;
    }
    bool Resize(std::int16_t cx, std::int16_t cy) override
    {
        // Logged before the size is judged, so refused requests show up too. 310 by 150 passes;
        // 309 by 150 returns false and leaves the widget's size alone, as does a call after the
        // widget has gone.
        m_log << QStringLiteral("Resize(%1,%2)").arg(cx).arg(cy);
        if (cx < 310 || cy < 150 || !m_window)
            return false;
        m_window->resize(cx, cy);
        return true;
    }
    quillo::OLE_COLOR GetBackColor() override { return m_backColor; }
    void SetBackColor(quillo::OLE_COLOR colour) override { m_backColor = colour; }

    // IControl
    QWidget* Window() override { return m_window; }
    HRESULT GetClassID(Guid* clsid) override
    {
        *clsid = quillo::CLSID_Quillo;
        return S_OK;
    }
    HRESULT GetMiscStatus(std::uint32_t* status) override
    {
        *status = 0;
        return S_OK;
    }
    // The same size that Resize takes as its minimum, so a host applying the extent unchanged is
    // accepted.
    HRESULT GetExtent(QSize* size) override
    {
        *size = QSize(310, 150);
        return S_OK;
    }
    HRESULT GetPages(QList<Guid>* pages) override
    {
        pages->clear();
        return S_OK;
    }
    HRESULT GetTypeLibrary(Guid*, std::uint16_t*, std::uint16_t*) override
    {
        return TYPE_E_LIBNOTREGISTERED;
    }
    HRESULT DoVerb(std::int32_t, QWidget*) override { return E_NOTIMPL; }

    // IPersistProperties
    HRESULT InitNew() override { return S_OK; }
    HRESULT Load(const QVariantMap& properties) override
    {
        // The map iterates in key order, so the logged pairs are sorted however the host inserted
        // them. Values are in hexadecimal: BackColor 255 gives Load(BackColor=ff).
        QStringList pairs;
        for (auto it = properties.begin(); it != properties.end(); ++it)
            pairs << it.key() + QLatin1Char('=') + QString::number(it.value().toUInt(), 16);
        m_log << QStringLiteral("Load(%1)").arg(pairs.join(QLatin1Char(',')));
        // Without a BackColor entry the current colour stays; other keys are only logged.
        m_backColor = properties.value(QStringLiteral("BackColor"), m_backColor).toUInt();
        return S_OK;
    }
    HRESULT Save(QVariantMap* properties) override
    {
        properties->insert(QStringLiteral("BackColor"), m_backColor);
        return S_OK;
    }

private:
    std::atomic<std::uint32_t> m_refs{1};
    QPointer<QWidget> m_window;
    QStringList m_log;
    QString m_text;
    quillo::OLE_COLOR m_backColor = 0x8000000F;
};

class ProbeFactory final : public IClassFactory
{
public:
    HRESULT QueryInterface(const Guid& iid, void** object) override
    {
        if (!object)
            return E_POINTER;
        if (iid == IUnknown::IID || iid == IClassFactory::IID) {
            *object = this;
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    // Fixed counts, because the one factory is a static object that no release may delete.
    std::uint32_t AddRef() override { return 2; }
    std::uint32_t Release() override { return 1; }
    HRESULT CreateInstance(QWidget* parent, const Guid& iid, void** object) override
    {
        // The control starts with one reference. On success the count goes 1, 2, 1 and the caller
        // owns what is left; for an unknown interface it goes from 1 to 0 and the Release deletes
        // the control.
        auto* control = new ProbeControl(parent);
        const HRESULT hr = control->QueryInterface(iid, object);
        control->Release();
        return hr;
    }
    HRESULT LockServer(bool) override { return S_OK; }
};

} // namespace

PROBE_EXPORT HRESULT DllRegisterServer()
{
    return E_NOTIMPL; // the tests write the registration themselves
}

PROBE_EXPORT HRESULT DllUnregisterServer()
{
    return E_NOTIMPL;
}

PROBE_EXPORT HRESULT DllGetClassObject(const Guid& clsid, const Guid& iid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (clsid != quillo::CLSID_Quillo)
        return CLASS_E_CLASSNOTAVAILABLE;
    static ProbeFactory factory;
    return factory.QueryInterface(iid, object);
}

PROBE_EXPORT HRESULT DllCanUnloadNow()
{
    return g_objects == 0 ? S_OK : S_FALSE;
}

#pragma once

// The small component model the label programs create the rich-text control through: result
// codes, reference-counted interfaces found by interface id, class factories and dispatch
// interfaces. Objects live in modules loaded at run time, so nothing here relies on RTTI or
// exceptions crossing a module boundary: a caller asks an object for an interface by id and
// releases every reference it holds.

#include "platform/component/guid.h"

#include <QList>
#include <QSize>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <utility>

class QWidget;

namespace platform {

using HRESULT = std::int32_t;
using DISPID = std::int32_t;

constexpr HRESULT MakeResult(std::uint32_t code)
{
    return static_cast<HRESULT>(code);
}

inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT S_FALSE = 1;
inline constexpr HRESULT E_UNEXPECTED = MakeResult(0x8000FFFF);
inline constexpr HRESULT E_NOTIMPL = MakeResult(0x80004001);
inline constexpr HRESULT E_NOINTERFACE = MakeResult(0x80004002);
inline constexpr HRESULT E_POINTER = MakeResult(0x80004003);
inline constexpr HRESULT E_FAIL = MakeResult(0x80004005);
inline constexpr HRESULT E_OUTOFMEMORY = MakeResult(0x8007000E);
inline constexpr HRESULT E_INVALIDARG = MakeResult(0x80070057);
inline constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = MakeResult(0x80040111);
inline constexpr HRESULT REGDB_E_CLASSNOTREG = MakeResult(0x80040154);
inline constexpr HRESULT SELFREG_E_TYPELIB = MakeResult(0x80040200);
inline constexpr HRESULT SELFREG_E_CLASS = MakeResult(0x80040201);
inline constexpr HRESULT DISP_E_MEMBERNOTFOUND = MakeResult(0x80020003);
inline constexpr HRESULT DISP_E_TYPEMISMATCH = MakeResult(0x80020005);
inline constexpr HRESULT DISP_E_UNKNOWNNAME = MakeResult(0x80020006);
inline constexpr HRESULT DISP_E_OVERFLOW = MakeResult(0x8002000A);
inline constexpr HRESULT DISP_E_BADPARAMCOUNT = MakeResult(0x8002000E);
inline constexpr HRESULT TYPE_E_LIBNOTREGISTERED = MakeResult(0x8002801D);

constexpr bool Succeeded(HRESULT hr)
{
    return hr >= 0;
}
constexpr bool Failed(HRESULT hr)
{
    return hr < 0;
}
// "S_OK", "REGDB_E_CLASSNOTREG", ... or the code in hexadecimal.
QString ResultName(HRESULT hr);

// Every interface: reference counting and the question for another interface by its id.
// Objects delete themselves when the last reference goes; never delete one.
class IUnknown
{
public:
    static constexpr Guid IID = Guid::Literal("{00000000-0000-0000-C000-000000000046}");
    // On success *object holds a new reference; on E_NOINTERFACE it is null.
    virtual HRESULT QueryInterface(const Guid& iid, void** object) = 0;
    virtual std::uint32_t AddRef() = 0;
    virtual std::uint32_t Release() = 0;

protected:
    ~IUnknown() = default;
};

// Makes the objects of one class. `parent` is the window a control is created in (null for
// objects without a window).
class IClassFactory : public IUnknown
{
public:
    static constexpr Guid IID = Guid::Literal("{00000001-0000-0000-C000-000000000046}");
    virtual HRESULT CreateInstance(QWidget* parent, const Guid& iid, void** object) = 0;
    // A lock keeps the module from being reported unloadable.
    virtual HRESULT LockServer(bool lock) = 0;

protected:
    ~IClassFactory() = default;
};

// Calls by dispatch id. Arguments are in the method's parameter order.
inline constexpr std::uint16_t DISPATCH_METHOD = 0x1;
inline constexpr std::uint16_t DISPATCH_PROPERTYGET = 0x2;
inline constexpr std::uint16_t DISPATCH_PROPERTYPUT = 0x4;
inline constexpr DISPID DISPID_BACKCOLOR = -501;

class IDispatch : public IUnknown
{
public:
    static constexpr Guid IID = Guid::Literal("{00020400-0000-0000-C000-000000000046}");
    virtual HRESULT GetIDOfName(const QString& name, DISPID* id) = 0;
    // DISP_E_MEMBERNOTFOUND for an id the interface does not have.
    virtual HRESULT Invoke(DISPID id, std::uint16_t flags, const QVariantList& args,
                           QVariant* result) = 0;

protected:
    ~IDispatch() = default;
};

// What a control tells the dialog that hosts it.
inline constexpr std::int32_t VERB_PROPERTIES = -7;

class IControl : public IUnknown
{
public:
    static constexpr Guid IID = Guid::Literal("{6B0F3C52-9E1A-4D27-8C45-1A2E7D90B3F4}");
    // The control's window (a child of the parent it was created with); null once the parent
    // destroyed it.
    virtual QWidget* Window() = 0;
    virtual HRESULT GetClassID(Guid* clsid) = 0;
    virtual HRESULT GetMiscStatus(std::uint32_t* status) = 0;
    virtual HRESULT GetExtent(QSize* size) = 0;
    // The class ids of its property pages.
    virtual HRESULT GetPages(QList<Guid>* pages) = 0;
    // Its type library as registered; TYPE_E_LIBNOTREGISTERED when the store lacks it.
    virtual HRESULT GetTypeLibrary(Guid* libid, std::uint16_t* major, std::uint16_t* minor) = 0;
    virtual HRESULT DoVerb(std::int32_t verb, QWidget* parent) = 0;

protected:
    ~IControl() = default;
};

// A control's persistent properties as named values (the host's dialog template keeps them).
class IPersistProperties : public IUnknown
{
public:
    static constexpr Guid IID = Guid::Literal("{2D9C7E61-4B3A-4F08-9E5D-C61B0A7F2E93}");
    virtual HRESULT InitNew() = 0;
    virtual HRESULT Load(const QVariantMap& properties) = 0;
    virtual HRESULT Save(QVariantMap* properties) = 0;

protected:
    ~IPersistProperties() = default;
};

// The four entry points every module exports (C linkage).
using DllRegisterServerFn = HRESULT (*)();
using DllUnregisterServerFn = HRESULT (*)();
using DllGetClassObjectFn = HRESULT (*)(const Guid& clsid, const Guid& iid, void** object);
using DllCanUnloadNowFn = HRESULT (*)();

// One reference to an interface, released when it goes.
template <class T> class ComPtr
{
public:
    ComPtr() = default;
    ComPtr(std::nullptr_t) {}
    ComPtr(const ComPtr& other) : m_p(other.m_p)
    {
        if (m_p)
            m_p->AddRef();
    }
    ComPtr(ComPtr&& other) noexcept : m_p(std::exchange(other.m_p, nullptr)) {}
    ~ComPtr() { Reset(); }
    ComPtr& operator=(ComPtr other) noexcept
    {
        std::swap(m_p, other.m_p);
        return *this;
    }

    // Takes over a reference the caller already holds.
    static ComPtr Attach(T* p)
    {
        ComPtr ptr;
        ptr.m_p = p;
        return ptr;
    }
    void Reset()
    {
        if (T* p = std::exchange(m_p, nullptr))
            p->Release();
    }
    // For out-parameters: releases what is held and hands out the slot.
    void** Put()
    {
        Reset();
        return reinterpret_cast<void**>(&m_p);
    }
    T* Get() const { return m_p; }
    T* operator->() const { return m_p; }
    explicit operator bool() const { return m_p != nullptr; }

    template <class U> ComPtr<U> As(HRESULT* hr = nullptr) const
    {
        ComPtr<U> other;
        const HRESULT r = m_p ? m_p->QueryInterface(U::IID, other.Put()) : E_POINTER;
        if (hr)
            *hr = r;
        return other;
    }

private:
    T* m_p = nullptr;
};

} // namespace platform

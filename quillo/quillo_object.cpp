/*
 * Answers a host's calls on the rich-text control and passes them on to its window. A call arrives
 * typed, or as a name that GetIDOfName turns into an id for Invoke, which checks and converts the
 * arguments and then calls the same typed method. QueryInterface leads to the other interfaces,
 * and the references counted in m_refs decide when the object goes. The window is held in m_ctrl,
 * a QPointer that turns null when the window is destroyed elsewhere, so the methods that use it
 * test it first. Load and Save carry the state as a property map, and InitNew starts without one.
 */
#include "quillo/quillo_object.h"

#include "quillo/quillo_app.h"

#include "platform/component/component_store.h"

#include <limits>

namespace quillo {

using platform::HRESULT;

namespace {

struct Member
{
    platform::DISPID id;
    const char* name;
};

// GetIDOfName searches this table, while Invoke has its own switch over the same ids. A new member
// needs an entry in both, or it answers by id but not by name, or the reverse.
constexpr Member Members[] = {
    {DISPID_SelectPrinter, "SelectPrinter"},
    {DISPID_SetDefaultFont, "SetDefaultFont"},
    {DISPID_SetDefaultColour, "SetDefaultColour"},
    {DISPID_SetText, "SetText"},
    {DISPID_GetText, "GetText"},
    {DISPID_Resize, "Resize"},
    {platform::DISPID_BACKCOLOR, "BackColor"},
};

// Argument conversions of Invoke; each sets *hr on failure and leaves it otherwise.
QString StringArg(const QVariant& v, HRESULT* hr)
{
    if (!v.canConvert<QString>())
        *hr = platform::DISP_E_TYPEMISMATCH;
    return v.toString();
}

// The range is checked on the 64-bit value before narrowing: 40000 gives DISP_E_OVERFLOW instead
// of wrapping to -25536. After a failure the returned number means nothing, so callers look at *hr
// first.
std::int16_t ShortArg(const QVariant& v, HRESULT* hr)
{
    bool ok = false;
    const qlonglong n = v.toLongLong(&ok);
    if (!ok)
        *hr = platform::DISP_E_TYPEMISMATCH;
    else if (n < std::numeric_limits<std::int16_t>::min() ||
             n > std::numeric_limits<std::int16_t>::max())
        *hr = platform::DISP_E_OVERFLOW;
    return static_cast<std::int16_t>(n);
}

// Numbers count as true when nonzero, and so does numeric text such as "1". Text such as "yes" is
// no number and gives a type mismatch.
bool BoolArg(const QVariant& v, HRESULT* hr)
{
    bool ok = false;
    const qlonglong n = v.toLongLong(&ok);
    if (ok)
        return n != 0;
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    *hr = platform::DISP_E_TYPEMISMATCH;
    return false;
}

// Accepts a colour as a signed or an unsigned 32-bit number, because a host without unsigned types
// passes system colours as negatives: -2147483643 becomes 0x80000005, system colour 5.
OLE_COLOR ColourArg(const QVariant& v, HRESULT* hr)
{
    bool ok = false;
    const qlonglong n = v.toLongLong(&ok);
    if (!ok)
        *hr = platform::DISP_E_TYPEMISMATCH;
    else if (n < std::numeric_limits<std::int32_t>::min() || n > 0xffffffffLL)
        *hr = platform::DISP_E_OVERFLOW;
    return static_cast<OLE_COLOR>(n);
}

} // namespace

// The count starts at 1, so the creator already owns a reference and must release it. The
// application lock taken here is given back in the destructor.
QuilloObject::QuilloObject(QWidget* parent) : m_ctrl(new CQuilloCtrl(parent))
{
    CQuilloApp::Instance().LockApp();
}

QuilloObject::~QuilloObject()
{
    // When the host's parent has already destroyed the window, the pointer is null and the delete
    // does nothing. The window goes before the application lock is released, so its destructor
    // still runs under the lock.
    delete m_ctrl.data();
    CQuilloApp::Instance().UnlockApp();
}

HRESULT QuilloObject::QueryInterface(const platform::Guid& iid, void** object)
{
    if (!object)
        return platform::E_POINTER;
    // Several bases lead to IUnknown, so the cast names one of them. Using _DQuillo for IUnknown
    // each time gives a host the same address, which COM takes as the object's identity.
    if (iid == platform::IUnknown::IID || iid == platform::IDispatch::IID || iid == _DQuillo::IID)
        *object = static_cast<_DQuillo*>(this);
    else if (iid == platform::IControl::IID)
        *object = static_cast<platform::IControl*>(this);
    else if (iid == platform::IPersistProperties::IID)
        *object = static_cast<platform::IPersistProperties*>(this);
    else {
        *object = nullptr;
        return platform::E_NOINTERFACE;
    }
    // The caller receives a counted reference and must release it; a refused interface leaves the
    // count alone.
    AddRef();
    return platform::S_OK;
}

std::uint32_t QuilloObject::AddRef()
{
    return ++m_refs;
}

std::uint32_t QuilloObject::Release()
{
    // The new count is kept in a local because m_refs no longer exists after the delete.
    const std::uint32_t left = --m_refs;
    if (left == 0)
        delete this;
    return left;
}

// Case is ignored, so "settext" finds SetText. For an unknown name *id keeps its old value.
HRESULT QuilloObject::GetIDOfName(const QString& name, platform::DISPID* id)
{
    if (!id)
        return platform::E_POINTER;
    for (const Member& m : Members)
        if (name.compare(QLatin1String(m.name), Qt::CaseInsensitive) == 0) {
            *id = m.id;
            return platform::S_OK;
        }
    return platform::DISP_E_UNKNOWNNAME;
}

HRESULT QuilloObject::Invoke(platform::DISPID id, std::uint16_t flags, const QVariantList& args,
                             QVariant* result)
{
    QVariant value;
    // One result is shared by the count check and the conversions. A conversion sets it only on
    // failure, so a good argument after a bad one can't hide the error, and the member is called
    // only if it is still S_OK.
    HRESULT hr = platform::S_OK;
    auto expect = [&](qsizetype count) {
        if (args.size() != count)
            hr = platform::DISP_E_BADPARAMCOUNT;
        return hr == platform::S_OK;
    };
    const bool method = (flags & platform::DISPATCH_METHOD) != 0;
    switch (id) {
    case DISPID_SelectPrinter:
        if (!method)
            return platform::DISP_E_MEMBERNOTFOUND;
        if (expect(1)) {
            // Arguments stand in the order of the declaration, args[0] first, not reversed as in a
            // COM DISPPARAMS.
            const QString name = StringArg(args[0], &hr);
            if (hr == platform::S_OK)
                value = SelectPrinter(name);
        }
        break;
    case DISPID_SetDefaultFont:
        if (!method)
            return platform::DISP_E_MEMBERNOTFOUND;
        if (expect(6)) {
            const QString name = StringArg(args[0], &hr);
            const std::int16_t size = ShortArg(args[1], &hr);
            const std::int16_t charset = ShortArg(args[2], &hr);
            const bool bold = BoolArg(args[3], &hr);
            const bool italic = BoolArg(args[4], &hr);
            const bool underline = BoolArg(args[5], &hr);
            if (hr == platform::S_OK)
                SetDefaultFont(name, size, charset, bold, italic, underline);
        }
        break;
    case DISPID_SetDefaultColour:
        if (!method)
            return platform::DISP_E_MEMBERNOTFOUND;
        if (expect(1)) {
            const OLE_COLOR colour = ColourArg(args[0], &hr);
            if (hr == platform::S_OK)
                SetDefaultColour(colour);
        }
        break;
    case DISPID_SetText:
        if (!method)
            return platform::DISP_E_MEMBERNOTFOUND;
        if (expect(1)) {
            const QString markup = StringArg(args[0], &hr);
            if (hr == platform::S_OK)
                SetText(markup);
        }
        break;
    case DISPID_GetText:
        if (!method)
            return platform::DISP_E_MEMBERNOTFOUND;
        if (expect(0))
            value = GetText();
        break;
    case DISPID_Resize:
        if (!method)
            return platform::DISP_E_MEMBERNOTFOUND;
        if (expect(2)) {
            const std::int16_t cx = ShortArg(args[0], &hr);
            const std::int16_t cy = ShortArg(args[1], &hr);
            if (hr == platform::S_OK)
                value = Resize(cx, cy);
        }
        break;
    case platform::DISPID_BACKCOLOR:
        // The put flag is tested first, so a call with both property flags sets the colour and
        // needs one argument.
        if (flags & platform::DISPATCH_PROPERTYPUT) {
            if (expect(1)) {
                const OLE_COLOR colour = ColourArg(args[0], &hr);
                if (hr == platform::S_OK)
                    SetBackColor(colour);
            }
        } else if (flags & platform::DISPATCH_PROPERTYGET) {
            if (expect(0))
                value = GetBackColor();
        } else {
            return platform::DISP_E_MEMBERNOTFOUND;
        }
        break;
    default:
        return platform::DISP_E_MEMBERNOTFOUND;
    }
    // The caller's result changes only on success, and members without a return value hand back an
    // invalid QVariant. A false from SelectPrinter or Resize is a value, so the call itself still
    // gives S_OK.
    if (hr == platform::S_OK && result)
        *result = value;
    return hr;
}

bool QuilloObject::SelectPrinter(const QString& name)
{
    return m_ctrl && m_ctrl->SelectPrinter(name);
}

void QuilloObject::SetDefaultFont(const QString& name, std::int16_t size, std::int16_t charset,
                                  bool bold, bool italic, bool underline)
{
    if (m_ctrl)
        m_ctrl->SetDefaultFont(name, size, charset, bold, italic, underline);
}

void QuilloObject::SetDefaultColour(OLE_COLOR colour)
{
    if (m_ctrl)
        m_ctrl->SetDefaultColour(colour);
}

void QuilloObject::SetText(const QString& markup)
{
    if (m_ctrl)
        m_ctrl->SetText(markup);
}

QString QuilloObject::GetText()
{
    return m_ctrl ? m_ctrl->GetText() : QString();
}

bool QuilloObject::Resize(std::int16_t cx, std::int16_t cy)
{
    return m_ctrl && m_ctrl->Resize(cx, cy);
}

OLE_COLOR QuilloObject::GetBackColor()
{
    return m_ctrl ? m_ctrl->GetBackColor() : CQuilloCtrl::DefaultBackColor;
}

void QuilloObject::SetBackColor(OLE_COLOR colour)
{
    if (m_ctrl)
        m_ctrl->SetBackColor(colour);
}

HRESULT QuilloObject::GetClassID(platform::Guid* clsid)
{
    if (!clsid)
        return platform::E_POINTER;
    *clsid = CLSID_Quillo;
    return platform::S_OK;
}

HRESULT QuilloObject::GetMiscStatus(std::uint32_t* status)
{
    if (!status)
        return platform::E_POINTER;
    *status = CQuilloCtrl::MiscStatus;
    return platform::S_OK;
}

HRESULT QuilloObject::GetExtent(QSize* size)
{
    if (!size)
        return platform::E_POINTER;
    *size = m_ctrl ? m_ctrl->size() : QSize(CQuilloCtrl::MinWidth, CQuilloCtrl::MinHeight);
    return platform::S_OK;
}

HRESULT QuilloObject::GetPages(QList<platform::Guid>* pages)
{
    if (!pages)
        return platform::E_POINTER;
    *pages = {CLSID_StockColorPage};
    return platform::S_OK;
}

HRESULT QuilloObject::GetTypeLibrary(platform::Guid* libid, std::uint16_t* major,
                                     std::uint16_t* minor)
{
    if (!libid || !major || !minor)
        return platform::E_POINTER;
    // The type library as the registration names it, version 1.0.
    const platform::ComponentStore store;
    const auto reg = store.FindClass(CLSID_Quillo);
    // The three outputs are written only once the class, its library id and version 1.0 of that
    // library have been found in the store, so a failure leaves them as they were.
    if (!reg || reg->typeLib.IsNull() || !store.FindTypeLib(reg->typeLib, QStringLiteral("1.0")))
        return platform::TYPE_E_LIBNOTREGISTERED;
    *libid = reg->typeLib;
    *major = 1;
    *minor = 0;
    return platform::S_OK;
}

HRESULT QuilloObject::DoVerb(std::int32_t verb, QWidget* parent)
{
    if (verb != platform::VERB_PROPERTIES)
        return platform::E_NOTIMPL;
    if (!m_ctrl)
        return platform::E_UNEXPECTED;
    // S_FALSE is a success code in COM, so a host that tests only for failure won't see that
    // ShowPropertyPages returned false.
    return m_ctrl->ShowPropertyPages(parent) ? platform::S_OK : platform::S_FALSE;
}

HRESULT QuilloObject::InitNew()
{
    if (!m_ctrl)
        return platform::E_UNEXPECTED;
    m_ctrl->OnResetState();
    return platform::S_OK;
}

HRESULT QuilloObject::Load(const QVariantMap& properties)
{
    if (!m_ctrl)
        return platform::E_UNEXPECTED;
    // The exchange takes a pointer to a changeable map, so it works on a copy and the host's map
    // stays as it was. The flag true means loading.
    QVariantMap map = properties;
    PropExchange px(&map, true);
    m_ctrl->DoPropExchange(px);
    return platform::S_OK;
}

HRESULT QuilloObject::Save(QVariantMap* properties)
{
    if (!properties)
        return platform::E_POINTER;
    if (!m_ctrl)
        return platform::E_UNEXPECTED;
    // Entries left from an earlier save would otherwise mix with the new ones. This comes after
    // both checks, so a failed call leaves the host's map alone.
    properties->clear();
    PropExchange px(properties, false);
    m_ctrl->DoPropExchange(px);
    return platform::S_OK;
}

} // namespace quillo

#pragma once

// The rich-text control as its hosts see it: its class id and ProgID, and the automation
// interface `_DQuillo` (typed, and by dispatch id through Invoke). Hosts include this header
// only; they never link the module, they create the control through platform::ComponentHost.

#include "platform/component/interfaces.h"

#include <QString>

#include <cstdint>

namespace quillo {

using OLE_COLOR = std::uint32_t; // 0x00BBGGRR, or 0x800000nn for system colour nn

inline constexpr platform::Guid CLSID_Quillo =
    platform::Guid::Literal("{4E8A1D27-6C3F-4B95-A0D2-7F1E93C5B648}");
inline constexpr platform::Guid LIBID_QUILLOLib =
    platform::Guid::Literal("{9C3B5E14-27A8-4D61-B0F2-58E4A9D17C36}");
inline constexpr char ProgId[] = "QUILLO.QuilloCtrl.1";

enum QuilloDispId : platform::DISPID
{
    DISPID_SelectPrinter = 1,
    DISPID_SetDefaultFont = 2,
    DISPID_SetDefaultColour = 3,
    DISPID_SetText = 4,
    DISPID_GetText = 5,
    DISPID_Resize = 6,
};

} // namespace quillo

// The control's dispatch interface. Every method also answers through Invoke by its dispatch
// id; BackColor is the stock property -501.
class _DQuillo : public platform::IDispatch
{
public:
    static constexpr platform::Guid IID =
        platform::Guid::Literal("{B7E24A09-3D5C-4F81-9A6E-0C2D8B4F7153}");

    // Makes the named printer the control's reference device; false when it cannot be opened
    // or its settings read (nothing changes then).
    virtual bool SelectPrinter(const QString& name) = 0;
    // size in twips; the text's explicit formatting stays.
    virtual void SetDefaultFont(const QString& name, std::int16_t size, std::int16_t charset,
                                bool bold, bool italic, bool underline) = 0;
    virtual void SetDefaultColour(quillo::OLE_COLOR colour) = 0;
    // Replaces the content with the markup and gives the editing area the focus.
    virtual void SetText(const QString& markup) = 0;
    virtual QString GetText() = 0;
    // False, with nothing changed, below 310 x 150.
    virtual bool Resize(std::int16_t cx, std::int16_t cy) = 0;
    virtual quillo::OLE_COLOR GetBackColor() = 0;
    virtual void SetBackColor(quillo::OLE_COLOR colour) = 0;

protected:
    ~_DQuillo() = default;
};

// The control's event interface; it declares no events.
class _DQuilloEvents : public platform::IDispatch
{
public:
    static constexpr platform::Guid IID =
        platform::Guid::Literal("{E05A6C38-8B17-4E92-A3D4-7F61C9B0E2A5}");

protected:
    ~_DQuilloEvents() = default;
};

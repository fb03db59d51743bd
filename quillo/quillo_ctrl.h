#pragma once

#include "quillo/quillo_interface.h"

#include <QList>
#include <QString>
#include <QTextCharFormat>
#include <QVariantMap>
#include <QWidget>

#include <cstdint>
#include <memory>

class QPrinter;
class QTextEdit;

namespace quillo {

// The stock colour property page the control lists for BackColor.
inline constexpr platform::Guid CLSID_StockColorPage =
    platform::Guid::Literal("{3F6D0A92-5C41-4E7B-8D29-B1E0C47A6F58}");

// The default character format of the control, read by the markup conversion.
struct QuilloFontDefaults
{
    QString face = QStringLiteral("Arial");
    std::int16_t size = 240;  // twips
    std::int16_t charset = 0; // only the low byte is used
    int bold = 0;
    int italic = 0;
    int underline = 0;

    bool operator==(const QuilloFontDefaults&) const = default;
};

// An OLE colour as a colour to draw with: 0x00BBGGRR, or a system colour (0x800000nn) taken
// from the application's palette.
QColor TranslateColor(OLE_COLOR colour);
OLE_COLOR ToOleColor(const QColor& colour);

// Moves the persistent properties between the control and a property map, in either direction.
class PropExchange
{
public:
    PropExchange(QVariantMap* map, bool loading) : m_map(map), m_loading(loading) {}
    bool IsLoading() const { return m_loading; }
    // The stored version ("_Version", MAKELONG(minor, major)); the current one when saving.
    std::uint32_t ExchangeVersion(std::uint32_t current);
    void Color(const QString& name, OLE_COLOR& value, OLE_COLOR defaultValue);

private:
    QVariantMap* m_map;
    bool m_loading;
};

// The rich-text control: its window (the editing area below the toolbar strip), its default
// character format, its reference printer, and the methods of its automation interface.
class CQuilloCtrl : public QWidget
{
    Q_OBJECT
public:
    static constexpr int MinWidth = 310;
    static constexpr int MinHeight = 150;
    static constexpr int EditTop = 52;
    static constexpr std::uint32_t MiscStatus = 0x20191;
    static constexpr std::uint32_t PropVersion = 0x00010000; // 1.0
    // The stock BackColor's default: the system's button face.
    static constexpr OLE_COLOR DefaultBackColor = 0x8000000F;

    explicit CQuilloCtrl(QWidget* parent = nullptr);
    ~CQuilloCtrl() override;

    // The automation interface.
    bool SelectPrinter(const QString& name);
    void SetDefaultFont(const QString& name, std::int16_t size, std::int16_t charset, bool bold,
                        bool italic, bool underline);
    void SetDefaultColour(OLE_COLOR colour);
    void SetText(const QString& markup);
    QString GetText() const;
    bool Resize(std::int16_t cx, std::int16_t cy);
    OLE_COLOR GetBackColor() const { return m_backColor; }
    void SetBackColor(OLE_COLOR colour);

    // What the container asks of the control.
    void DoPropExchange(PropExchange& px);
    void OnResetState();
    platform::Guid GetClassID() const { return CLSID_Quillo; }
    std::uint32_t GetMiscStatus() const { return MiscStatus; }
    QList<platform::Guid> GetPropertyPages() const { return {CLSID_StockColorPage}; }
    // The Properties verb: the colour page for BackColor; true when the user accepted it.
    bool ShowPropertyPages(QWidget* parent);

    const QuilloFontDefaults& FontDefaults() const { return m_defaults; }
    OLE_COLOR DefaultColour() const { return m_colour; }
    QTextEdit* EditingArea() const { return m_edit; }
    // The device name of the reference printer; empty when there is none.
    QString PrinterName() const;

private:
    QString MarkupFromControl() const;
    void MarkupToControl(const QString& markup);
    QTextCharFormat DefaultFormat() const;
    void SetEditDefaultFormat(const QTextCharFormat& format);
    void CreatePrinterDC();
    void OnBackColorChanged();

    QuilloFontDefaults m_defaults;
    OLE_COLOR m_colour = 0;
    OLE_COLOR m_backColor = DefaultBackColor;
    QTextEdit* m_edit = nullptr;
    std::unique_ptr<QPrinter> m_printer;
};

} // namespace quillo

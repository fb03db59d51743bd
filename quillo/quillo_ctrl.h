#pragma once

#include "quillo/quillo_format.h"
#include "quillo/quillo_interface.h"

#include <QList>
#include <QPushButton>
#include <QString>
#include <QTextCharFormat>
#include <QVariantMap>
#include <QWidget>

#include <cstdint>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QPixmap;
class QPrinter;
class QPushButton;
class QRadioButton;
class QTextEdit;
class QToolButton;

namespace quillo {

// The stock colour property page the control lists for BackColor.
inline constexpr platform::Guid CLSID_StockColorPage =
    platform::Guid::Literal("{3F6D0A92-5C41-4E7B-8D29-B1E0C47A6F58}");

// An OLE colour as a colour to draw with: 0x00BBGGRR, or a system colour (0x800000nn) taken
// from the application's palette.
QColor TranslateColor(OLE_COLOR colour);
OLE_COLOR ToOleColor(const QColor& colour);

// The face list's pictures, 14 by 12 pixels: image 0 marks an outline (TrueType) face, image 1
// a face resident in the printer.
inline constexpr int FaceImageWidth = 14;
inline constexpr int FaceImageHeight = 12;
QPixmap FaceImage(int index);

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

// The colour button of the toolbar: a push-button frame around a swatch of its colour.
class CColourBtn : public QPushButton
{
    Q_OBJECT
public:
    explicit CColourBtn(QWidget* parent = nullptr);
    void SetColour(std::uint32_t rgb);
    std::uint32_t Colour() const { return m_colour; }
    // The button face's colour instead of a swatch colour (a selection mixing colours).
    void SetButtonFace();
    bool ShowsButtonFace() const { return m_buttonFace; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::uint32_t m_colour = 0;
    bool m_buttonFace = false;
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
    // A toolbar child by its id (101-113).
    QWidget* Child(int id) const;
    // The faces and their sizes; tests put their own behind the control.
    void SetFaceSource(std::shared_ptr<const FaceSource> faces);
    const FaceSource& Faces() const { return *m_faces; }

    // The toolbar.
    void UpdateToolbar(const CHARFORMAT2& format);
    void ShowSize(int value, bool relative);
    CHARFORMAT2 EditDefaultFormat() const { return m_editDefault; }
    // The selection's format, mask bits of what it mixes cleared.
    CHARFORMAT2 GetSelectionFormat() const;
    void SetSelectionFormat(const CHARFORMAT2& format);
    // The commands of the toolbar's children.
    void OnStyleButton(int id);
    void OnColourChosen(const QColor& colour);
    void OnFaceChange();
    void OnSizeChoice();
    void OnAbsolute();
    void OnRelative();
    void OnSizeEnter();
    void OnPercentEnter();
    void OnSelectionChange();
    // The device name of the reference printer; empty when there is none.
    QString PrinterName() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void OnCreate();
    QString MarkupFromControl() const;
    void MarkupToControl(const QString& markup);
    void SetEditDefaultFormat(const CHARFORMAT2& format);
    void EnumFacesToCombo();
    void FillSizes(const QString& face);
    void CreatePrinterDC();
    void OnBackColorChanged();
    void FocusEdit();

    QuilloFontDefaults m_defaults;
    OLE_COLOR m_colour = 0;
    OLE_COLOR m_backColor = DefaultBackColor;
    QTextEdit* m_edit = nullptr;
    QComboBox* m_faceList = nullptr;
    QComboBox* m_sizeCombo = nullptr;
    QLineEdit* m_percent = nullptr;
    QLabel* m_percentLabel = nullptr;
    QRadioButton* m_absolute = nullptr;
    QRadioButton* m_relative = nullptr;
    QToolButton* m_styleButtons[5] = {};
    CColourBtn* m_colourBtn = nullptr;
    std::shared_ptr<const FaceSource> m_faces;
    CHARFORMAT2 m_editDefault;
    std::unique_ptr<QPrinter> m_printer;
};

} // namespace quillo

#include "quillo/quillo_ctrl.h"

#include "quillo/quillo_app.h"

#include "platform/font_catalogue.h"

#include <QApplication>
#include <QColorDialog>
#include <QPalette>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTextEdit>

#include <algorithm>

namespace quillo {

QColor TranslateColor(OLE_COLOR colour)
{
    if ((colour >> 24) == 0x80) {
        // The system colours a host is likely to name, by their index.
        QPalette::ColorRole role = QPalette::Window;
        switch (colour & 0xff) {
        case 5:
            role = QPalette::Base;
            break;
        case 8:
            role = QPalette::Text;
            break;
        case 13:
            role = QPalette::Highlight;
            break;
        case 14:
            role = QPalette::HighlightedText;
            break;
        case 15:
            role = QPalette::Button;
            break;
        case 16:
            role = QPalette::Mid;
            break;
        case 18:
            role = QPalette::ButtonText;
            break;
        case 20:
            role = QPalette::Light;
            break;
        default:
            break;
        }
        return QApplication::palette().color(role);
    }
    return QColor(colour & 0xff, (colour >> 8) & 0xff, (colour >> 16) & 0xff);
}

OLE_COLOR ToOleColor(const QColor& colour)
{
    return OLE_COLOR(colour.red()) | (OLE_COLOR(colour.green()) << 8) |
           (OLE_COLOR(colour.blue()) << 16);
}

std::uint32_t PropExchange::ExchangeVersion(std::uint32_t current)
{
    const QString key = QStringLiteral("_Version");
    if (!m_loading) {
        m_map->insert(key, current);
        return current;
    }
    bool ok = false;
    const uint stored = m_map->value(key).toUInt(&ok);
    return ok ? stored : current;
}

void PropExchange::Color(const QString& name, OLE_COLOR& value, OLE_COLOR defaultValue)
{
    if (!m_loading) {
        m_map->insert(name, value);
        return;
    }
    bool ok = false;
    const qlonglong stored = m_map->value(name).toLongLong(&ok);
    value = ok && stored >= 0 && stored <= 0xffffffffLL ? OLE_COLOR(stored) : defaultValue;
}

CQuilloCtrl::CQuilloCtrl(QWidget* parent) : QWidget(parent)
{
    m_edit = new QTextEdit(this);
    // Pasted text arrives as plain text: the content holds only what markup can say.
    m_edit->setAcceptRichText(false);
    resize(MinWidth, MinHeight);
    m_edit->setGeometry(QRect(QPoint(0, EditTop), QPoint(MinWidth - 1, MinHeight - 1)));
    OnResetState();
    CreatePrinterDC();
    SetEditDefaultFormat(DefaultFormat());
}

CQuilloCtrl::~CQuilloCtrl() = default;

void CQuilloCtrl::CreatePrinterDC()
{
    QString name = CQuilloApp::Instance().PrinterSelection();
    if (name.isEmpty())
        name = QPrinterInfo::defaultPrinterName();
    if (name.isEmpty()) {
        m_printer.reset();
        return;
    }
    const QPrinterInfo info = QPrinterInfo::printerInfo(name);
    m_printer =
        info.isNull() ? nullptr : std::make_unique<QPrinter>(info, QPrinter::HighResolution);
}

QString CQuilloCtrl::PrinterName() const
{
    return m_printer ? m_printer->printerName() : QString();
}

bool CQuilloCtrl::SelectPrinter(const QString& name)
{
    // Open the printer and read its settings; on failure nothing changes.
    if (name.isEmpty())
        return false;
    const QPrinterInfo info = QPrinterInfo::printerInfo(name);
    if (info.isNull())
        return false;
    auto printer = std::make_unique<QPrinter>(info, QPrinter::HighResolution);
    if (!printer->isValid() || printer->printerName() != info.printerName())
        return false;
    // The module's printer selection, and this control's reference device from it.
    CQuilloApp::Instance().SetPrinterSelection(info.printerName());
    m_printer = std::move(printer);
    return true;
}

QTextCharFormat CQuilloCtrl::DefaultFormat() const
{
    QTextCharFormat format;
    QString family = platform::FontCatalogue::installedFamily(m_defaults.face);
    if (family.isEmpty())
        family = m_defaults.face;
    format.setFontFamilies({family});
    // A size a host got wrong still gives a drawable font.
    format.setFontPointSize(std::clamp<int>(m_defaults.size, 20, 20000) / 20.0);
    format.setFontWeight(m_defaults.bold ? QFont::Bold : QFont::Normal);
    format.setFontItalic(m_defaults.italic != 0);
    format.setFontUnderline(m_defaults.underline != 0);
    format.setForeground(TranslateColor(m_colour));
    return format;
}

void CQuilloCtrl::SetEditDefaultFormat(const QTextCharFormat& format)
{
    m_edit->document()->setDefaultFont(format.font());
    QPalette palette = m_edit->palette();
    palette.setColor(QPalette::Text, format.foreground().color());
    m_edit->setPalette(palette);
    m_edit->setCurrentCharFormat(format);
}

QString CQuilloCtrl::MarkupFromControl() const
{
    return m_edit->toPlainText();
}

void CQuilloCtrl::MarkupToControl(const QString& markup)
{
    m_edit->setPlainText(markup);
    QTextCursor cursor(m_edit->document());
    cursor.select(QTextCursor::Document);
    cursor.setCharFormat(DefaultFormat());
    m_edit->setCurrentCharFormat(DefaultFormat());
}

void CQuilloCtrl::SetDefaultFont(const QString& name, std::int16_t size, std::int16_t charset,
                                 bool bold, bool italic, bool underline)
{
    const QString markup = MarkupFromControl();
    m_defaults.face = name;
    m_defaults.size = size;
    m_defaults.charset = charset;
    m_defaults.bold = bold ? 1 : 0;
    m_defaults.italic = italic ? 1 : 0;
    m_defaults.underline = underline ? 1 : 0;
    SetEditDefaultFormat(DefaultFormat());
    MarkupToControl(markup);
}

void CQuilloCtrl::SetDefaultColour(OLE_COLOR colour)
{
    const QString markup = MarkupFromControl();
    m_colour = colour;
    SetEditDefaultFormat(DefaultFormat());
    MarkupToControl(markup);
}

void CQuilloCtrl::SetText(const QString& markup)
{
    MarkupToControl(markup);
    m_edit->setFocus();
}

QString CQuilloCtrl::GetText() const
{
    return MarkupFromControl();
}

bool CQuilloCtrl::Resize(std::int16_t cx, std::int16_t cy)
{
    if (cx < MinWidth || cy < MinHeight)
        return false;
    resize(cx, cy);
    // Right and bottom edges at cx and cy (exclusive), left and top stay.
    m_edit->setGeometry(QRect(QPoint(0, EditTop), QPoint(cx - 1, cy - 1)));
    return true;
}

void CQuilloCtrl::SetBackColor(OLE_COLOR colour)
{
    m_backColor = colour;
    OnBackColorChanged();
}

void CQuilloCtrl::OnBackColorChanged()
{
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, TranslateColor(m_backColor));
    setPalette(palette);
    setAutoFillBackground(true);
}

void CQuilloCtrl::DoPropExchange(PropExchange& px)
{
    px.ExchangeVersion(PropVersion);
    OLE_COLOR back = m_backColor;
    px.Color(QStringLiteral("BackColor"), back, DefaultBackColor);
    if (px.IsLoading())
        SetBackColor(back);
}

void CQuilloCtrl::OnResetState()
{
    SetBackColor(DefaultBackColor);
}

bool CQuilloCtrl::ShowPropertyPages(QWidget* parent)
{
    QColorDialog page(TranslateColor(m_backColor), parent ? parent : this);
    page.setWindowTitle(tr("Colors"));
    if (page.exec() != QDialog::Accepted)
        return false;
    SetBackColor(ToOleColor(page.selectedColor()));
    return true;
}

} // namespace quillo

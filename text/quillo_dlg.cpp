/*
 * Puts a rich-text control, loaded as a component, into a dialog that edits the markup of one text
 * element. CQuillo creates the control and forwards calls through its dispatch interface, while
 * CQuilloDlg builds the frame, feeds in the printer, colour, font and text, and copies the markup
 * back on OK. The control and the buttons come from CQuilloDlg::Create, not from the constructor,
 * so Create has to succeed before the dialog is run; DoModal does both in order. After that,
 * resizeEvent keeps the control and buttons in step with the frame.
 */
#include "text/quillo_dlg.h"

#include "model/printer_service.h"
#include "platform/messages.h"
#include "platform/wait_cursor.h"
#include "text/text.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPushButton>
#include <QResizeEvent>

#include <algorithm>
#include <cmath>

using namespace platform;

// --- CQuillo -------------------------------------------------------------------

bool CQuillo::Create(const ComponentHost& host, QWidget* parent, const QRect& rect,
                     const QVariantMap& properties, QString* reason)
{
    const QString clsid = quillo::CLSID_Quillo.ToString();
    // Starts as a failure, so that a creation that reports no result of its own still counts as
    // one.
    HRESULT hr = E_FAIL;
    m_dispatch = host.CreateInstance<_DQuillo>(clsid, parent, &hr);
    if (m_dispatch) {
        m_site = m_dispatch.As<IControl>(&hr);
        if (m_site && m_site->Window()) {
            // Initial properties are optional: a control without this interface is still accepted
            // and just goes without them.
            if (auto persist = m_dispatch.As<IPersistProperties>())
                persist->Load(properties);
            // The window at the template's place; the control lays its own children out
            // only when it is resized through its interface.
            m_site->Window()->setGeometry(rect);
            Resize(std::int16_t(rect.width()), std::int16_t(rect.height()));
            m_site->Window()->show();
            return true;
        }
        // Every call may have succeeded and yet there is no window. The success code is replaced
        // so that the reason does not name a success.
        if (Succeeded(hr))
            hr = E_UNEXPECTED;
    }
    // Dropping both interfaces makes Window return null, which CQuilloDlg::Create tests, and turns
    // later calls into no-ops.
    m_site.Reset();
    m_dispatch.Reset();
    if (reason) {
        // The loader says more than the result code when the module is refused or broken.
        QString detail;
        if (const auto reg = host.Store().FindClass(quillo::CLSID_Quillo)) {
            HRESULT loaded = S_OK;
            // Called only for the text it leaves in detail; the address it returns and the code in
            // loaded are not used.
            host.ResolveEntry(reg->modulePath, "DllGetClassObject", &loaded, &detail);
        } else {
            detail =
                QCoreApplication::translate("CQuillo", "the class %1 is not registered").arg(clsid);
        }
        *reason =
            detail.isEmpty() ? ResultName(hr) : ResultName(hr) + QStringLiteral(": ") + detail;
    }
    return false;
}

QWidget* CQuillo::Window() const
{
    return m_site ? m_site->Window() : nullptr;
}

QVariant CQuillo::Invoke(DISPID id, const QVariantList& args)
{
    // Without a dispatch interface this stays an invalid QVariant, which the typed wrappers
    // convert to false or an empty string. The result code of the call itself is not passed on.
    QVariant result;
    if (m_dispatch)
        m_dispatch->Invoke(id, DISPATCH_METHOD, args, &result);
    return result;
}

bool CQuillo::SelectPrinter(const QString& name)
{
    return Invoke(quillo::DISPID_SelectPrinter, {name}).toBool();
}

void CQuillo::SetDefaultFont(const QString& face, std::int16_t size, std::int16_t charset,
                             bool bold, bool italic, bool underline)
{
    Invoke(quillo::DISPID_SetDefaultFont, {face, size, charset, bold, italic, underline});
}

void CQuillo::SetDefaultColour(quillo::OLE_COLOR colour)
{
    Invoke(quillo::DISPID_SetDefaultColour, {colour});
}

void CQuillo::SetText(const QString& markup)
{
    Invoke(quillo::DISPID_SetText, {markup});
}

QString CQuillo::GetText()
{
    return Invoke(quillo::DISPID_GetText, {}).toString();
}

bool CQuillo::Resize(std::int16_t cx, std::int16_t cy)
{
    return Invoke(quillo::DISPID_Resize, {cx, cy}).toBool();
}

// --- CQuilloDlg ----------------------------------------------------------------

namespace {

// The dialog's size and controls in dialog units.
constexpr int kWidth = 414, kHeight = 294;
// Each array is x, y, width, height. The control leaves a margin of 7 on both sides (7 + 400 + 7 =
// 414). The buttons span 149 to 265, which leaves 149 on either side, and end at 287, 7 above the
// bottom edge.
constexpr int kControl[4] = {7, 7, 400, 259};
constexpr int kOk[4] = {149, 273, 50, 14};
constexpr int kCancel[4] = {215, 273, 50, 14};
// The back colour stored with the control in the dialog's template.
constexpr quillo::OLE_COLOR kBackColor = 0xC0C0C0;
constexpr unsigned kControlVersion = 0x00010000;

} // namespace

CQuilloDlg::CQuilloDlg(ComponentHost host, QWidget* parent)
    : QDialog(parent), m_host(std::move(host))
{
    setObjectName(QStringLiteral("CQuilloDlg"));
    setWindowTitle(tr("Rich Text Editor"));
    setSizeGripEnabled(true);
}

CQuilloDlg::~CQuilloDlg() = default;

bool CQuilloDlg::IsAvailable(const ComponentHost& host)
{
    return host.IsClassAvailable(quillo::CLSID_Quillo.ToString());
}

bool CQuilloDlg::RegisterIfMissing(const ComponentHost& host)
{
    if (IsAvailable(host))
        return true;
    const QString module = host.PluginFolder() + QStringLiteral("/libquillo.so");
    if (!QFileInfo::exists(module))
        return false;
    HRESULT hr = S_OK;
    const auto reg =
        reinterpret_cast<DllRegisterServerFn>(host.ResolveEntry(module, "DllRegisterServer", &hr));
    // A null entry point covers a module that could not be loaded. The class is looked up again at
    // the end because the module's own S_OK does not show that the host can now find it.
    return reg && reg() == S_OK && IsAvailable(host);
}

// Four horizontal units make one average character width and eight vertical units one font height.
// With a character 7 wide and a font 16 high, the control's {7, 7, 400, 259} becomes {12, 14, 700,
// 518}. Multiplying before dividing keeps the rounding loss under a pixel.
QRect CQuilloDlg::MapDialogRect(int x, int y, int cx, int cy) const
{
    const int unitX = fontMetrics().averageCharWidth();
    const int unitY = fontMetrics().height();
    return {x * unitX / 4, y * unitY / 8, cx * unitX / 4, cy * unitY / 8};
}

bool CQuilloDlg::Create()
{
    if (m_created)
        return true;
    QString reason;
    {
        // The inner block ends the wait cursor before a message box can appear.
        WaitCursor wait;
        const QRect rect = MapDialogRect(kControl[0], kControl[1], kControl[2], kControl[3]);
        if (!m_control.Create(m_host, this, rect,
                              {{QStringLiteral("_Version"), kControlVersion},
                               {QStringLiteral("BackColor"), kBackColor}},
                              &reason))
            reason = reason.isEmpty() ? QStringLiteral("E_FAIL") : reason;
    }
    if (!m_control.Window()) {
        // Without its control the dialog cannot work: say why rather than seem to do nothing.
        ShowMessageText(FormatString(StringTable::text(IDS_CONTROL_FAILED), {reason}),
                        MB_OK | MB_ICONERROR);
        return false;
    }
    m_control.Window()->setObjectName(QString::number(IDC_QUILLO));

    m_ok = new QPushButton(tr("OK"), this);
    m_ok->setObjectName(QStringLiteral("1"));
    m_ok->setDefault(true);
    m_ok->setGeometry(MapDialogRect(kOk[0], kOk[1], kOk[2], kOk[3]));
    m_cancel = new QPushButton(tr("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("2"));
    m_cancel->setGeometry(MapDialogRect(kCancel[0], kCancel[1], kCancel[2], kCancel[3]));
    connect(m_ok, &QPushButton::clicked, this, &CQuilloDlg::OnOK);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    resize(MapDialogRect(0, 0, kWidth, kHeight).size());

    // Set only when the buttons exist, because resizeEvent uses this flag to decide whether it may
    // move them.
    m_created = true;
    OnInitDialog();
    return true;
}

int CQuilloDlg::DoModal()
{
    // The -1 keeps a dialog that never opened apart from one the user cancelled, which gives
    // Rejected, 0.
    if (!Create())
        return -1;
    return exec();
}

void CQuilloDlg::OnInitDialog()
{
    WaitCursor wait;
    // The control measures fonts on the printer the label prints on.
    PrinterService& printer = services::printer();
    printer.EnsureDC();
    m_control.SelectPrinter(printer.DevModeDeviceName());
    // The printer is selected even without an element; the control then keeps its own defaults and
    // OK stores nothing.
    if (!Element)
        return;
    m_control.SetDefaultColour(Element->TextColour);
    const CLogFont& font = Element->BaseFont;
    // Twentieths of a point, truncated, and held to what the control's 16 bits can say.
    const auto twips =
        std::int16_t(std::clamp(std::trunc(font.GetPointSize() * 20), -32768.0, 32767.0));
    // A font of 10.25 points gives 205, and one of 1700 points would give 34000 and is held at
    // 32767. The colour and font defaults are in place before the markup goes in.
    m_control.SetDefaultFont(font.lfFaceName, twips, std::int16_t(font.lfCharSet),
                             font.lfWeight == 700, font.lfItalic != 0, font.lfUnderline != 0);
    m_control.SetText(Element->SampleText);
}

void CQuilloDlg::OnOK()
{
    if (Element)
        Element->SampleText = m_control.GetText();
    done(Accepted);
}

void CQuilloDlg::resizeEvent(QResizeEvent* event)
{
    // The base class places the size grip, so it runs even before the controls exist.
    QDialog::resizeEvent(event);
    if (!m_created)
        return;
    const int cx = event->size().width();
    const int cy = event->size().height();
    // The first event after creation has no earlier size to compare with, so it only records one.
    if (m_lastWidth != 0 || m_lastHeight != 0) {
        const int dx = cx - m_lastWidth;
        const int dy = cy - m_lastHeight;
        // The dialog keeps its own record of the control's rectangle: the control refuses
        // sizes below its minimum and then keeps its last size, while the record and the
        // buttons follow the frame, so growing back restores the geometry exactly.
        if (m_controlRect.isEmpty() && m_control.Window())
            m_controlRect = m_control.Window()->geometry();
        // Only the right and bottom edges move, so the control keeps its top left corner.
        m_controlRect.adjust(0, 0, dx, dy);
        m_control.Resize(std::int16_t(m_controlRect.width()), std::int16_t(m_controlRect.height()));
        // Half the change in width keeps the pair centred and the full change in height keeps it
        // at the bottom: a frame grown by 40 by 30 moves each button 20 right and 30 down.
        for (QPushButton* button : {m_ok, m_cancel})
            button->move(button->pos() + QPoint(dx / 2, dy));
    }
    m_lastWidth = cx;
    m_lastHeight = cy;
}

#pragma once

#include "platform/component/component_host.h"
#include "quillo/quillo_interface.h"

#include <QDialog>
#include <QRect>

#include <cstdint>

class CText;
class QPushButton;

// The window wrapper of the rich-text control: holds the control's dispatch interface and calls
// its automation methods by dispatch id.
class CQuillo
{
public:
    // Creates the control of the host's rich-text class as a child of parent, loads its initial
    // properties and places its window at rect. False with *reason (the component layer's
    // result, and the loader's error when the module could not be loaded) on failure.
    bool Create(const platform::ComponentHost& host, QWidget* parent, const QRect& rect,
                const QVariantMap& properties, QString* reason);

    bool SelectPrinter(const QString& name);
    void SetDefaultFont(const QString& face, std::int16_t size, std::int16_t charset, bool bold,
                        bool italic, bool underline);
    void SetDefaultColour(quillo::OLE_COLOR colour);
    void SetText(const QString& markup);
    QString GetText();
    bool Resize(std::int16_t cx, std::int16_t cy);

    // The control's window; null before Create and once the dialog destroyed it.
    QWidget* Window() const;
    _DQuillo* Dispatch() const { return m_dispatch.Get(); }

private:
    QVariant Invoke(platform::DISPID id, const QVariantList& args);

    platform::ComPtr<_DQuillo> m_dispatch;
    platform::ComPtr<platform::IControl> m_site;
};

// The "Rich Text Editor" dialog: the rich-text control over a text element's markup, with its
// printer, base colour and base font. OK stores the control's markup in the element; Cancel
// leaves the element alone.
class CQuilloDlg : public QDialog
{
    Q_OBJECT

public:
    static constexpr int IDD = 304;
    static constexpr int IDC_QUILLO = 1443;
    // The rich-text editor cannot be opened: its control could not be created.
    static constexpr int IDS_CONTROL_FAILED = 63500;

    // host: where the control's class is looked up and its module loaded from.
    explicit CQuilloDlg(platform::ComponentHost host, QWidget* parent = nullptr);
    ~CQuilloDlg() override;

    // True when the host can create the control: its class registered with a module inside the
    // host's plugin folder.
    static bool IsAvailable(const platform::ComponentHost& host);
    // Registers the control for this user when its module is in the host's plugin folder but
    // its class is not registered (an installed program started for the first time); true when
    // the control is available afterwards.
    static bool RegisterIfMissing(const platform::ComponentHost& host);

    // Creates the controls and fills the control; false, after a message saying why, when the
    // control cannot be created (the element is not touched then).
    bool Create();
    // Create, then runs modally: QDialog::Accepted after OK, Rejected after Cancel, -1 when
    // the dialog could not be created.
    int DoModal();

    // The element whose markup is edited; not owned.
    CText* Element = nullptr;

    CQuillo& Control() { return m_control; }
    QPushButton* OkButton() const { return m_ok; }
    QPushButton* CancelButton() const { return m_cancel; }
    QRect ControlRect() const { return m_controlRect; }

protected:
    void OnInitDialog();
    void OnOK();
    void resizeEvent(QResizeEvent* event) override;

private:
    // Dialog units of the dialog's font to pixels.
    QRect MapDialogRect(int x, int y, int cx, int cy) const;

    platform::ComponentHost m_host;
    CQuillo m_control;
    int m_lastWidth = 0;
    int m_lastHeight = 0;
    QRect m_controlRect;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
    bool m_created = false;
};

#pragma once

#include <QString>
#include <QStringList>

#include <memory>

class CSignData;
class FrameHost;
class QWidget;

// The main window of a label program as the application object drives it.
class ProgramFrame
{
public:
    virtual ~ProgramFrame() = default;
    // The window itself, to show, place and parent dialogs to.
    virtual QWidget* Window() = 0;
    // Whether the window and its panes were made.
    virtual bool IsCreated() const = 0;
    virtual void SetHelpPath(const QString& path) = 0;
    virtual void SetHomePageUrl(const QString& url) = 0;
    virtual void SetHomePageMenuText(const QString& text) = 0;
    virtual void SetRecentFiles(const QStringList& paths) = 0;
    virtual void SetDocument(CSignData* document) = 0;
    virtual void DragAcceptFiles(bool accept) = 0;
    // A second start of the program brings this window forward.
    virtual void ActivateFromOtherInstance() = 0;
    // A second start of the program named a file: it is opened as a dropped
    // file is (the designer asks to save the open label first).
    virtual void OpenFromOtherInstance(const QString& path) = 0;
    // Asks to save a changed label; false when the user cancels.
    virtual bool SaveModified() = 0;
    // A label was opened or made new: the views fill themselves.
    virtual void OnInitialUpdate() = 0;
    // File/New empties the property pane.
    virtual void ClearPropertyView() = 0;
    // The label's view shows the whole label.
    virtual void ShowWholeLabel() = 0;
    // The printer was changed: the label's elements, the paper pane and the
    // view follow.
    virtual void OnPrinterChanged() = 0;
    // Shows a label file in a window that browses files rather than opening
    // it (the print station's recent files); false when the window has no
    // such view or the path cannot be followed.
    virtual bool Navigate(const QString& path)
    {
        (void)path;
        return false;
    }
};

// A program's main window handed on to its main frame (a CFrameShell that
// also has IsCreated, SetDocument and OnInitialUpdate); the program's own
// window adds what its frame does differently.
template <class Frame> class FrameOfShell : public ProgramFrame
{
public:
    explicit FrameOfShell(FrameHost& host) : m_frame(std::make_unique<Frame>(&host)) {}

    QWidget* Window() override { return m_frame.get(); }
    bool IsCreated() const override { return m_frame->IsCreated(); }
    void SetHelpPath(const QString& path) override { m_frame->SetHelpPath(path); }
    void SetHomePageUrl(const QString& url) override { m_frame->SetHomePageUrl(url); }
    void SetHomePageMenuText(const QString& text) override { m_frame->SetHomePageMenuText(text); }
    void SetRecentFiles(const QStringList& paths) override { m_frame->SetRecentFiles(paths); }
    void SetDocument(CSignData* document) override { m_frame->SetDocument(document); }
    void DragAcceptFiles(bool accept) override { m_frame->DragAcceptFiles(accept); }
    void ActivateFromOtherInstance() override { m_frame->ActivateFromOtherInstance(); }
    void OpenFromOtherInstance(const QString& path) override
    {
        m_frame->OpenFromOtherInstance(path);
    }
    void OnInitialUpdate() override { m_frame->OnInitialUpdate(); }

protected:
    std::unique_ptr<Frame> m_frame;
};

// What differs between the label programs' windows, installed by the
// program's main before the application object starts: the main frame (which
// makes the label's view), the label file dialog, and the view's services and
// settings.
class FrameFactory
{
public:
    virtual ~FrameFactory() = default;
    // The main window over the application object's commands.
    virtual std::unique_ptr<ProgramFrame> CreateMainFrame(FrameHost& host) = 0;
    // The label file dialog: the chosen path, or empty when cancelled.
    // open: Open (else Save As, proposing name).
    virtual QString ChooseLabelFile(QWidget* parent, bool open, const QString& name) = 0;
    // Joins the view's tools to the engines (text boxes, barcode types, the
    // data store column of a pasted element).
    virtual void InstallViewServices() {}
    // The view's settings in the profile, read at start-up and written at exit.
    virtual void LoadViewSettings() {}
    virtual void SaveViewSettings() {}
};

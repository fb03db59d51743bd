#pragma once

#include <QWidget>

class QGridLayout;
class QLabel;
class QVBoxLayout;

// The common base of the property forms the main frame shows beside the
// design view, one per element type: the program's logo at the top of every
// form, and the two calls through which the design view reports that the
// element's geometry or the print settings changed. The frame sets the
// element before it calls OnInitialUpdate.
class CElementView : public QWidget
{
    Q_OBJECT

public:
    // The empty form.
    static constexpr int kFormId = 362;
    explicit CElementView(int formId = kFormId, QWidget* parent = nullptr);
    ~CElementView() override;

    int FormId() const { return m_formId; }

    // The view was put into its pane: the logo is shown. Every form's own
    // OnInitialUpdate calls this one.
    virtual void OnInitialUpdate();
    // The element's position, size or angle changed: the form reloads them.
    virtual void UpdateGeometry() {}
    // The print settings changed (the settings form only).
    virtual void OnSettingsChanged() {}
    // Shows the logo again (after a page rebuilt its controls).
    void ShowLogo();
    QLabel* Logo() const { return m_logo; }

protected:
    // Where a form puts its rows, below the logo.
    QVBoxLayout* FormLayout() const { return m_layout; }

private:
    int m_formId;
    QLabel* m_logo = nullptr;
    QVBoxLayout* m_layout = nullptr;
};

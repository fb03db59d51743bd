#pragma once

#include <QDialog>

class QCheckBox;
class QToolButton;

// "Getting Started": open an existing label, or go on with the new one. Its
// check box decides whether the dialog comes again at the next start;
// however the dialog is left, the box's value is taken.
class CWelcomeDlg : public QDialog
{
    Q_OBJECT

public:
    // The dialog's results.
    enum
    {
        IdNewLabel = 1137,
        IdOpenExisting = 1512,
    };

    explicit CWelcomeDlg(QWidget* parent = nullptr);
    ~CWelcomeDlg() override;

    void reject() override;

    // "Show this screen at startup"; checked when the dialog opens.
    bool m_bShowAtStartup = true;

    QToolButton* OpenButton() const { return m_open; }
    QToolButton* NewButton() const { return m_new; }
    QCheckBox* ShowCheck() const { return m_show; }

private:
    void takeCheckBox();
    void finish(int result);

    QToolButton* m_open;
    QToolButton* m_new;
    QCheckBox* m_show;
};

#pragma once

#include <QWidget>

struct AdminSettings;

// The print-history page (caption "Print History").
class CPrintLogPage : public QWidget
{
    Q_OBJECT

public:
    explicit CPrintLogPage(AdminSettings& settings, QWidget* parent = nullptr);
    ~CPrintLogPage() override;

    // The sheet's OK: false (with the page shown) when an entry is refused.
    bool Validate();
    // The sheet's OK: the page's settings go to the settings.
    void OnOK();

private:
    AdminSettings& m_settings;
};

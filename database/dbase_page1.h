#pragma once

#include "database/connection_wizard.h"

#include <QWizardPage>

class CDatabaseLink;
class QListWidget;
class QPushButton;

// The wizard's type page: the 14 database types in table order. Next sets
// the type and connects: type 13 through the connection dialog, the others
// to a file chosen in the open-file dialog. A double click presses Next.
class CDbasePage1 : public QWizardPage
{
    Q_OBJECT
public:
    CDbasePage1(CDatabaseLink& link, const ConnectionWizardParts& parts, QWidget* parent = nullptr);

    bool validatePage() override;

    QListWidget* TypeList() const { return m_types; }
    QPushButton* AdvancedButton() const { return m_advanced; }

private:
    void OnAdvanced();
    void OnDblClkTypeList();

    CDatabaseLink& m_link;
    const ConnectionWizardParts& m_parts;
    QListWidget* m_types;
    QPushButton* m_advanced;
};

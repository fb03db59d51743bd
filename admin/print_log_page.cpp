#include "print_log_page.h"

#include "admin/admin_settings.h"

CPrintLogPage::CPrintLogPage(AdminSettings& settings, QWidget* parent)
    : QWidget(parent), m_settings(settings)
{
    setObjectName(QStringLiteral("CPrintLogPage"));
    setWindowTitle(QStringLiteral("Print History"));
}

CPrintLogPage::~CPrintLogPage() = default;

bool CPrintLogPage::Validate()
{
    return true;
}

void CPrintLogPage::OnOK() {}

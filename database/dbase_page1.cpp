/*
 * Lets the user pick a database type and connects the link to a source of that type before the
 * wizard moves on. The list row is the type id, and validatePage does the work: it sets the type
 * first, then asks for a connection or a file through the functions in m_parts, or through its own
 * file dialog when chooseFile is empty. The page holds references to the link and the parts, so
 * both must outlive it.
 */
#include "database/dbase_page1.h"

#include "database/database_link.h"
#include "database/wizard_pages.h"
#include "model/globals.h"
#include "platform/message_ids.h"
#include "platform/messages.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QString chooseWithDialog(QWidget* parent, const QString& title, const QString& filter)
{
    QFileDialog dialog(parent, title, DialogStartFolder(theLastDatabasePath), filter);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setOption(QFileDialog::ReadOnly, false);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

} // namespace

CDbasePage1::CDbasePage1(CDatabaseLink& link, const ConnectionWizardParts& parts, QWidget* parent)
    : QWizardPage(parent), m_link(link), m_parts(parts)
{
    setTitle(tr("Select Database Type"));
    m_types = new QListWidget(this);
    m_types->setObjectName(QStringLiteral("typeList"));
    // Sorting would break the match between row number and type id that validatePage relies on.
    m_types->setSortingEnabled(false);
    m_advanced = new QPushButton(tr("Ad&vanced..."), this);
    m_advanced->setEnabled(static_cast<bool>(m_parts.sqlFormat));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_advanced);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_types, 1);
    layout->addLayout(buttons);

    // The list is filled once: the page keeps the user's last selection.
    m_link.FillFileTypeList(m_types);
    connect(m_types, &QListWidget::itemDoubleClicked, this, [this] { OnDblClkTypeList(); });
    connect(m_advanced, &QPushButton::clicked, this, [this] { OnAdvanced(); });
}

void CDbasePage1::OnAdvanced()
{
    if (m_parts.sqlFormat)
        m_parts.sqlFormat(m_link, this);
}

void CDbasePage1::OnDblClkTypeList()
{
    if (wizard())
        wizard()->next();
}

bool CDbasePage1::validatePage()
{
    const int type = m_types->currentRow();
    // A row can be current without being selected. The test for a negative row comes first because
    // currentItem is null then.
    if (type < 0 || !m_types->currentItem()->isSelected()) {
        platform::ShowMessage(msg::kInvalidSelection);
        return false;
    }
    // The type is set before the filter is built, since FileDialogFilter reads m_link.FileType.
    m_link.SetFileType(type);
    // Succeeds only when the dialog function exists, returns true and leaves the link connected.
    if (type == DBFILE_OLEDB)
        return m_parts.dataLink && m_parts.dataLink(m_link, this) && m_link.IsConnected();

    const QString title = tr("Select the data source file");
    const QString filter = FileDialogFilter(*m_link.FileType);
    const QString path = m_parts.chooseFile ? m_parts.chooseFile(this, title, filter)
                                            : chooseWithDialog(this, title, filter);
    if (path.isEmpty())
        return false;
    return ConnectWizardFile(m_link, path);
}

/*
 * Lets the user type a name or path and creates that one folder. The caller sets Folder and Name
 * after construction; the first show copies them into the controls, and OK turns the text into a
 * full path, creates it and writes it back to Name. A failed attempt leaves the dialog open for
 * another try.
 */
#include "model/folder_dlg.h"

#include "model/form_parts.h"
#include "platform/message_ids.h"
#include "platform/messages.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

CFolderDlg::CFolderDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(tr("Create Folder"));
    setObjectName(QStringLiteral("CFolderDlg"));
    auto* layout = new QVBoxLayout(this);
    m_folder = new QLabel(this);
    m_folder->setObjectName(QStringLiteral("folder"));
    m_folder->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* caption = new QLabel(tr("Folder Name"), this);
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("name"));
    caption->setBuddy(m_name);
    auto* note = new QLabel(tr("Note : You can create a folder automatically by typing the name in "
                               "the \"Extract To\" field of the Import dialog box."),
                            this);
    note->setWordWrap(true);
    layout->addWidget(m_folder);
    layout->addWidget(caption);
    layout->addWidget(m_name);
    layout->addWidget(note);
    form_parts::AddOkCancelRow(this, layout);
}

CFolderDlg::~CFolderDlg() = default;

void CFolderDlg::showEvent(QShowEvent* event)
{
    // Show events can come more than once, and filling the controls again would overwrite what the
    // user has typed.
    if (!m_initialised) {
        m_initialised = true;
        OnInitDialog();
    }
    QDialog::showEvent(event);
}

void CFolderDlg::OnInitDialog()
{
    m_folder->setText(QDir::toNativeSeparators(Folder));
    m_name->setText(Name);
    m_name->setFocus();
}

void CFolderDlg::OnOK()
{
    // Name takes the typed text even when the creation below fails.
    Name = m_name->text().trimmed();
    QString path;
    if (!Name.contains(QLatin1Char('/')) && !Name.contains(QLatin1Char('\\')) &&
        !Name.contains(QLatin1Char(':'))) {
        path = Folder;
        if (!path.endsWith(QLatin1Char('/')) && !path.endsWith(QLatin1Char('\\')))
            path += QLatin1Char('/');
        path += Name;
    } else {
        // A path as typed; a relative one lies inside the current folder.
        path = QDir(Folder).filePath(
            QDir::fromNativeSeparators(Name).replace(QLatin1Char('\\'), QLatin1Char('/')));
    }
    path = QDir::cleanPath(path);
    const QFileInfo parent(QFileInfo(path).absolutePath());
    // mkdir creates a single level, so the parent must exist already, and it fails for a folder
    // that is already there. An empty name is refused here because path would then be Folder
    // itself.
    const bool created = !Name.isEmpty() && parent.isDir() && QDir().mkdir(path);
    if (!created) {
        platform::ShowMessageText(
            platform::FormatString(platform::StringTable::text(msg::kCannotCreateFolder),
                                   {QDir::toNativeSeparators(path)}),
            platform::MB_OK | platform::MB_ICONWARNING);
        m_name->setFocus();
        return;
    }
    // canonicalFilePath gives an empty string for a path that does not exist, so it can be asked
    // only after mkdir has succeeded.
    Name = QFileInfo(path).canonicalFilePath();
    // The base class is named because this class's own accept calls OnOK, which would recurse
    // without end.
    QDialog::accept();
}

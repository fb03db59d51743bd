/*
 * Shows and edits the properties of a label document, and lets the user pick a label file.
 * EditLabelProperties runs a modal CSignProperties, which fills its widgets while it is
 * constructed and writes the three texts back to the document only on OK; the document is then
 * marked modified. The file facts are a snapshot taken when the dialog is filled. CSignSelect is
 * independent of that dialog: it sets up a QFileDialog for opening or saving, and Run turns the
 * outcome into a native path or an empty string.
 */
#include "designer/label_properties_dlg.h"

#include "document/sign_data.h"
#include "model/globals.h"
#include "platform/message_ids.h"
#include "platform/messages.h"

#include <QDateTime>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace {

// An invalid time gives an empty string, so its row stays blank. Valid times are converted to
// local time and take their month names from the default locale.
QString fullTime(const QDateTime& time)
{
    return time.isValid()
               ? QLocale().toString(time.toLocalTime(), QStringLiteral("dd MMMM yyyy HH:mm:ss"))
               : QString();
}

QString dateOnly(const QDateTime& time)
{
    return time.isValid() ? QLocale().toString(time.toLocalTime(), QStringLiteral("dd MMMM yyyy"))
                          : QString();
}

} // namespace

CSignProperties::CSignProperties(CSignData* document, QWidget* parent)
    : QDialog(parent), m_document(document)
{
    setWindowTitle(tr("Template Properties"));
    m_fileName = new QLabel(this);
    m_location = new QLabel(this);
    m_size = new QLabel(this);
    m_created = new QLabel(this);
    m_modified = new QLabel(this);
    m_accessed = new QLabel(this);
    m_versionCaption = new QLabel(tr("Last modified by version"), this);
    m_version = new QLabel(this);
    for (QLabel* l : {m_fileName, m_location, m_size, m_created, m_modified, m_accessed, m_version})
        l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_location->setWordWrap(true);

    auto* facts = new QFormLayout;
    facts->addRow(tr("File:"), m_fileName);
    facts->addRow(tr("Location:"), m_location);
    facts->addRow(tr("Size:"), m_size);
    facts->addRow(tr("Created:"), m_created);
    facts->addRow(tr("Modified:"), m_modified);
    facts->addRow(tr("Accessed:"), m_accessed);
    facts->addRow(m_versionCaption, m_version);

    m_title = new QLineEdit(this);
    m_author = new QLineEdit(this);
    m_description = new QPlainTextEdit(this);
    // Tab moves on to the next widget instead of putting a tab character into the description.
    m_description->setTabChangesFocus(true);
    auto* texts = new QFormLayout;
    texts->addRow(tr("&Title:"), m_title);
    texts->addRow(tr("&Author:"), m_author);
    texts->addRow(tr("&Description:"), m_description);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &CSignProperties::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(facts);
    layout->addSpacing(6);
    layout->addLayout(texts);
    layout->addWidget(buttons);
    setMinimumWidth(420);
    // Comes last, because it writes to the widgets created above.
    OnInitDialog();
}

CSignProperties::~CSignProperties() = default;

QString CSignProperties::VersionText(int fileVersion)
{
    // The divisor is floating point so that the fraction survives: 250 becomes 2.50 and 1205
    // becomes 12.05.
    return QString::asprintf("%.2f", double(fileVersion) / 100.0);
}

void CSignProperties::OnInitDialog()
{
    // A null document is treated like one without a path: the file facts are blank and the version
    // row is hidden.
    const QString path = m_document ? m_document->GetPathName() : QString();
    if (path.isEmpty()) {
        m_fileName->setText(platform::StringTable::text(msg::kUntitled));
        for (QLabel* l : {m_location, m_size, m_created, m_modified, m_accessed})
            l->clear();
        m_versionCaption->hide();
        m_version->hide();
    } else {
        const QFileInfo info(path);
        m_fileName->setText(info.fileName());
        m_location->setText(QDir::toNativeSeparators(info.absolutePath()));
        if (info.exists()) {
            m_size->setText(tr("%1 bytes").arg(info.size()));
            // Not every file system records a birth time; the metadata change time then stands in
            // for it.
            QDateTime created = info.birthTime();
            if (!created.isValid())
                created = info.metadataChangeTime();
            m_created->setText(fullTime(created));
            m_modified->setText(fullTime(info.lastModified()));
            m_accessed->setText(dateOnly(info.lastRead()));
        } else {
            // The file went away since: what is known of it, and no times.
            m_size->setText(tr("0 bytes"));
            m_created->clear();
            m_modified->clear();
            m_accessed->clear();
        }
        m_versionCaption->show();
        m_version->show();
        // The number comes from the global theFileVersion and is not read from the file here.
        m_version->setText(VersionText(theFileVersion));
    }
    if (m_document) {
        m_title->setText(m_document->Title);
        m_author->setText(m_document->Author);
        m_description->setPlainText(m_document->Description);
    }
}

void CSignProperties::accept()
{
    if (m_document) {
        m_document->Title = m_title->text();
        m_document->Author = m_author->text();
        m_document->Description = m_description->toPlainText();
    }
    // The texts are stored before the base class closes the dialog with Accepted, so they are in
    // the document when exec() returns.
    QDialog::accept();
}

bool EditLabelProperties(CSignData& document, QWidget* parent)
{
    CSignProperties dialog(&document, parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // OK counts as a change even when no text was edited.
    document.SetModifiedFlag(true);
    return true;
}

// --- The label-file dialog ----------------------------------------------------

CSignSelect::CSignSelect(QWidget* parent, bool open, const QString& fileName) : QFileDialog(parent)
{
    setAcceptMode(open ? AcceptOpen : AcceptSave);
    setFileMode(open ? ExistingFile : AnyFile);
    setNameFilters({tr("Tavelle Files (*.lab)"), tr("All Files (*)")});
    setDefaultSuffix(QStringLiteral("lab"));
    setOption(ReadOnly, false);
    const QString native = QDir::fromNativeSeparators(fileName);
    const QFileInfo info(native);
    // Only a name with a folder part chooses the start folder: labels/a.lab is first made
    // absolute, while plain a.lab starts from theLastTemplatePath.
    setDirectory(native.contains(QLatin1Char('/')) ? DialogStartFolder(info.absoluteFilePath())
                                                   : DialogStartFolder(theLastTemplatePath));
    // The folder is already set, so only the last part of the name is selected.
    if (!fileName.isEmpty())
        selectFile(info.fileName());
}

CSignSelect::~CSignSelect() = default;

QString CSignSelect::GetPathName() const
{
    const QStringList files = selectedFiles();
    return files.isEmpty() ? QString() : QDir::toNativeSeparators(files.constFirst());
}

QString CSignSelect::Run(QWidget* parent, bool open, const QString& fileName)
{
    CSignSelect dialog(parent, open, fileName);
    if (dialog.exec() != QDialog::Accepted)
        return QString();
    return dialog.GetPathName();
}

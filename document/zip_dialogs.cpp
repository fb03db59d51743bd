/*
 * Puts dialogs in front of ZipExportEngine and ZipImportEngine: each dialog collects the user's
 * choices, copies them into an engine made for that one attempt and runs it. On export the engine
 * plans first, the user confirms the resulting list, and only then is an archive name asked for
 * and the archive written. On import an archive is picked, then a target folder through a tree and
 * an edit line that follow each other, and the label path the engine reports goes back to the
 * caller. Backing out of a step after OK leaves the export dialog open with its choices intact.
 */
#include "document/zip_dialogs.h"

#include "document/zip_export.h"
#include "document/zip_import.h"
#include "model/file_path.h"
#include "model/folder_dlg.h"
#include "model/form_parts.h"
#include "model/globals.h"
#include "platform/message_ids.h"
#include "platform/messages.h"
#include "platform/wait_cursor.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// Pairs of description and pattern divided by bars, with a double bar at the end;
// QtFilterFromTable turns it into the form Qt takes.
const char* const kLabelFilter = "Tavelle Files (*.lab)|*.lab|All Files (*.*)|*.*||";

QString folderForDialogs()
{
    return DialogStartFolder(theLastTemplatePath);
}

} // namespace

QString QtFilterFromTable(const QString& table)
{
    // Takes the descriptions at even positions and drops the patterns, since Qt reads the pattern
    // from the parentheses of the description. "A (*.lab)|*.lab|B (*.*)|*.*||" splits into six
    // parts, the last two empty; the pair of empty parts is skipped and "A (*.lab);;B (*.*)"
    // results.
    const QStringList parts = table.split(QLatin1Char('|'));
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
        if (!parts.at(i).isEmpty())
            filters << parts.at(i);
    return filters.join(QStringLiteral(";;"));
}

// ---- export -----------------------------------------------------------------

QString PackingListText(const QList<tagZIPEXPORTFILE>& files, const QStringList& leftOut)
{
    QStringList lines{QCoreApplication::translate("CZipExport", "The archive will hold:")};
    // Both strings go into one arg call, so a "%2" that happens to stand in a file name is kept as
    // text and not replaced by the source path.
    for (const tagZIPEXPORTFILE& file : files)
        lines << QStringLiteral("    %1  (%2)")
                     .arg(file.nameInZip, QDir::toNativeSeparators(file.sourcePath));
    if (!leftOut.isEmpty()) {
        lines << QString()
              << QCoreApplication::translate("CZipExport",
                                             "Left out (missing, no picture, or not the "
                                             "link's data file):");
        for (const QString& file : leftOut)
            lines << QStringLiteral("    ") + file;
    }
    return lines.join(QLatin1Char('\n'));
}

// The caller has already formatted listText; outside is kept in m_paths in the same order as the
// rows, which Ticked relies on.
CPackingList::CPackingList(QWidget* parent, const QString& listText, const QStringList& outside)
    : QDialog(parent), m_paths(outside)
{
    setObjectName(QStringLiteral("CPackingList"));
    setWindowTitle(platform::StringTable::text(msg::kExportTitle));
    auto* layout = new QVBoxLayout(this);
    auto* list = new QLabel(listText, this);
    list->setObjectName(QStringLiteral("list"));
    // File names may hold characters such as "<" or "&", which automatic format detection could
    // take for markup.
    list->setTextFormat(Qt::PlainText);
    list->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(list);
    auto* caption =
        new QLabel(tr("Databases outside the label's folder, packed only when ticked:"), this);
    m_outside = new QListWidget(this);
    m_outside->setObjectName(QStringLiteral("outside"));
    caption->setBuddy(m_outside);
    for (const QString& path : outside) {
        auto* item =
            new QListWidgetItem(tr("%1 (outside the label's folder)").arg(path), m_outside);
        // The row can be ticked but not selected. The check state set next is also what makes the
        // check box appear, and unticked is the default, so pressing OK at once adds no outside
        // database.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    layout->addWidget(caption);
    layout->addWidget(m_outside);
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(box);
}

CPackingList::~CPackingList() = default;

QStringList CPackingList::Ticked() const
{
    // Rows are matched to m_paths by position, because the row text carries added words and is not
    // a usable path. Sorting or reordering m_outside would pair ticks with the wrong files.
    QStringList ticked;
    for (int i = 0; i < m_outside->count() && i < m_paths.size(); ++i)
        if (m_outside->item(i)->checkState() == Qt::Checked)
            ticked << m_paths.at(i);
    return ticked;
}

CZipExport::CZipExport(QWidget* parent, const QString& openLabel) : QDialog(parent)
{
    setObjectName(QStringLiteral("CZipExport"));
    setWindowTitle(platform::StringTable::text(msg::kExportTitle));
    auto* layout = new QVBoxLayout(this);
    auto* caption = new QLabel(tr("Templates :"), this);
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("templates"));
    caption->setBuddy(m_list);
    auto* add = new QPushButton(tr("Add..."), this);
    add->setObjectName(QStringLiteral("add"));
    auto* remove = new QPushButton(tr("Remove"), this);
    remove->setObjectName(QStringLiteral("remove"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(add);
    buttons->addWidget(remove);
    buttons->addStretch();

    auto* include = new QGroupBox(tr("Include"), this);
    auto* checks = new QHBoxLayout(include);
    m_template = new QCheckBox(tr("&Template"), include);
    // The template box is ticked and disabled, a plain statement that labels go along;
    // OnFileNameOK reads only the other two boxes.
    m_template->setChecked(true);
    m_template->setEnabled(false);
    m_pictures = new QCheckBox(tr("&Pictures"), include);
    m_pictures->setObjectName(QStringLiteral("pictures"));
    m_database = new QCheckBox(tr("&Database"), include);
    m_database->setObjectName(QStringLiteral("database"));
    checks->addWidget(m_template);
    checks->addWidget(m_pictures);
    checks->addWidget(m_database);

    layout->addWidget(caption);
    layout->addWidget(m_list);
    layout->addLayout(buttons);
    layout->addWidget(include);
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    box->button(QDialogButtonBox::Ok)->setText(tr("Export..."));
    // OK goes to OnFileNameOK rather than to accept, so the dialog closes only once that method
    // gets through all its steps.
    connect(box, &QDialogButtonBox::accepted, this, &CZipExport::OnFileNameOK);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(box);
    connect(add, &QPushButton::clicked, this, &CZipExport::OnAdd);
    connect(remove, &QPushButton::clicked, this, &CZipExport::OnRemove);

    if (!openLabel.isEmpty())
        AddTemplate(openLabel);

    // Both choosers are replaceable callbacks. They ask for the start folder when called, so a
    // change of theLastTemplatePath while the dialog is open is followed. OnAdd does nothing if
    // ChooseLabels is cleared, and a cleared ChooseArchive acts like a cancelled file dialog.
    ChooseLabels = [](QWidget* owner) {
        return QFileDialog::getOpenFileNames(owner, QString(), folderForDialogs(),
                                             QtFilterFromTable(QString::fromLatin1(kLabelFilter)));
    };
    ChooseArchive = [](QWidget* owner) {
        return QFileDialog::getSaveFileName(
            owner, platform::StringTable::text(msg::kExportTitle),
            QDir(folderForDialogs()).filePath(QStringLiteral("Untitled.zip")),
            QtFilterFromTable(platform::StringTable::text(msg::kZipExportFilter)));
    };
}

CZipExport::~CZipExport() = default;

void CZipExport::AddTemplate(const QString& path)
{
    // A path already listed is ignored without a message, whatever its case: "C:\A.lab" and
    // "c:\a.lab" count as one.
    for (const QString& listed : std::as_const(Templates))
        if (listed.compare(path, Qt::CaseInsensitive) == 0)
            return;
    // Templates holds full paths and m_list shows bare file names; both grow together so that a
    // row number means the same label in each, as OnRemove needs.
    Templates << path;
    m_list->addItem(QFileInfo(path).fileName());
}

void CZipExport::OnAdd()
{
    if (!ChooseLabels)
        return;
    // Qt's file dialog returns forward slashes; converting them gives the chosen paths one form
    // for the text comparison in AddTemplate.
    for (const QString& path : ChooseLabels(this))
        AddTemplate(QDir::toNativeSeparators(path));
}

void CZipExport::OnRemove()
{
    // With no current row this is -1, and the button does nothing.
    const int row = m_list->currentRow();
    if (row < 0 || row >= Templates.size())
        return;
    Templates.removeAt(row);
    // takeItem hands ownership of the item to the caller, so it has to be deleted here.
    delete m_list->takeItem(row);
}

void CZipExport::OnFileNameOK()
{
    ZipExportEngine engine;
    engine.Templates = Templates;
    engine.IncludePictures = m_pictures->isChecked();
    engine.IncludeDatabase = m_database->isChecked();
    // Every file that will leave with the archive is shown before it is made.
    if (!engine.Plan())
        return;
    // With no outside databases a plain message box is enough to confirm the list; otherwise
    // CPackingList shows the same text with the tick boxes below it.
    if (engine.Outside.isEmpty()) {
        if (platform::ShowMessageText(PackingListText(engine.Files, engine.Unreadable),
                                      platform::MB_OKCANCEL | platform::MB_ICONINFORMATION) !=
            platform::IDOK)
            return;
    } else {
        // A database outside the label's folder goes only when ticked.
        CPackingList list(this, PackingListText(engine.Files, engine.Unreadable), engine.Outside);
        if (list.exec() != QDialog::Accepted)
            return;
        engine.IncludeOutside = list.Ticked();
        // The ticks depend on Outside, which is known only after the first Plan, so the files are
        // planned again with IncludeOutside filled. Without ticks the first plan still holds.
        if (!engine.IncludeOutside.isEmpty() && !engine.Plan())
            return;
    }
    QString name = ChooseArchive ? ChooseArchive(this) : QString();
    if (name.isEmpty())
        return;
    // "labels" becomes "labels.zip", while a name with some other suffix, such as "labels.v2", is
    // kept as chosen.
    if (QFileInfo(name).suffix().isEmpty())
        name += QStringLiteral(".zip");
    engine.Export(name);
    QDialog::accept();
}

// ---- import -----------------------------------------------------------------

CZipImport::CZipImport(QWidget* parent, const QString& zipPath) : QDialog(parent), ZipPath(zipPath)
{
    setObjectName(QStringLiteral("CZipImport"));
    setWindowTitle(tr("Import"));
    auto* layout = new QVBoxLayout(this);
    auto* archive = new QLabel(QDir::toNativeSeparators(zipPath), this);
    archive->setObjectName(QStringLiteral("archive"));
    layout->addWidget(archive);

    auto* row = new QHBoxLayout;
    auto* caption = new QLabel(tr("Extract to :"), this);
    m_target = new QLineEdit(this);
    m_target->setObjectName(QStringLiteral("target"));
    caption->setBuddy(m_target);
    auto* go = new QPushButton(tr("->"), this);
    go->setObjectName(QStringLiteral("go"));
    row->addWidget(caption);
    row->addWidget(m_target, 1);
    row->addWidget(go);
    layout->addLayout(row);

    m_model = new QFileSystemModel(this);
    // Without the Files flag the model lists folders only, hidden ones included.
    m_model->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Hidden);
    // QFileSystemModel starts reading the disk only once a root path is set.
    m_model->setRootPath(QDir::rootPath());
    m_tree = new QTreeView(this);
    m_tree->setObjectName(QStringLiteral("folders"));
    m_tree->setModel(m_model);
    // Column 0 is the name; the others, such as size and date, are of no use for picking a folder.
    for (int column = 1; column < m_model->columnCount(); ++column)
        m_tree->hideColumn(column);
    m_tree->header()->hide();
    layout->addWidget(m_tree, 1);

    auto* newFolder = new QPushButton(tr("New Folder..."), this);
    newFolder->setObjectName(QStringLiteral("newFolder"));
    m_overwrite = new QCheckBox(tr("Overwrite existing files"), this);
    m_overwrite->setObjectName(QStringLiteral("overwrite"));
    m_skipOlder = new QCheckBox(tr("Skip older files"), this);
    m_skipOlder->setObjectName(QStringLiteral("skipOlder"));
    m_entry = new QLabel(this);
    m_entry->setObjectName(QStringLiteral("entry"));
    auto* options = new QHBoxLayout;
    options->addWidget(newFolder);
    options->addWidget(m_overwrite);
    options->addWidget(m_skipOlder);
    options->addStretch();
    layout->addLayout(options);
    layout->addWidget(m_entry);

    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    box->button(QDialogButtonBox::Ok)->setText(tr("Import"));
    connect(box, &QDialogButtonBox::accepted, this, &CZipImport::OnOK);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(box);

    connect(go, &QPushButton::clicked, this, &CZipImport::OnGoToFolder);
    connect(newFolder, &QPushButton::clicked, this, &CZipImport::OnNewFolder);
    // This has to come after setModel, which gives the tree a new selection model. Moving through
    // the tree rewrites the edit line, and OnOK reads the target from that line alone.
    connect(m_tree->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                if (current.isValid())
                    m_target->setText(QDir::toNativeSeparators(m_model->filePath(current)));
            });

    const QString start = DialogStartFolder(theLastTemplatePath);
    // If the tree cannot show the start folder, its path is still put on the edit line, where the
    // user can correct it.
    if (!SelectFolder(start))
        m_target->setText(QDir::toNativeSeparators(start));
}

CZipImport::~CZipImport() = default;

bool CZipImport::SelectFolder(const QString& path)
{
    const QString folder = QDir::fromNativeSeparators(path);
    // On either failure the tree and the edit line are left as they were, and the caller decides
    // whether to tell the user.
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return false;
    const QModelIndex index = m_model->index(QDir(folder).absolutePath());
    if (!index.isValid())
        return false;
    m_tree->setCurrentIndex(index);
    m_tree->scrollTo(index);
    // Changing the current index already writes the line through currentChanged, but no signal
    // comes when the folder was current before. Setting the text here replaces a relative or
    // loosely typed path with the absolute one in that case too.
    m_target->setText(QDir::toNativeSeparators(QDir(folder).absolutePath()));
    return true;
}

void CZipImport::OnGoToFolder()
{
    const QString text = m_target->text();
    // An empty line is ignored; the message below is for text that does not lead to a folder in
    // the tree.
    if (text.isEmpty() || SelectFolder(text))
        return;
    platform::ShowMessageText(
        platform::FormatString(platform::StringTable::text(msg::kFolderNotFound), {text}),
        platform::MB_OK);
}

void CZipImport::OnNewFolder()
{
    CFolderDlg dlg(this);
    // The new folder dialog starts from whatever is on the edit line, even if the tree has not
    // gone there.
    dlg.Folder = QDir::fromNativeSeparators(m_target->text());
    if (dlg.exec() != QDialog::Accepted)
        return;
    SelectFolder(dlg.Name);
}

void CZipImport::OnOK()
{
    platform::WaitCursor wait;
    ZipImportEngine engine;
    engine.ZipPath = ZipPath;
    engine.TargetFolder = QDir::fromNativeSeparators(m_target->text());
    engine.Overwrite = m_overwrite->isChecked();
    engine.SkipOlder = m_skipOlder->isChecked();
    // Run works on the GUI thread, so events are processed here to let the entry name repaint.
    // User input is held back, otherwise a second click on Import could enter OnOK again during
    // the run. The engine is local to OnOK, so the captured dialog outlives the callback.
    engine.ShowEntry = [this](const QString& name) {
        m_entry->setText(name);
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    if (engine.TargetFolder.isEmpty())
        return;
    // A run that reports failure leaves the dialog open, with the folder and options still set for
    // another try.
    if (!engine.Run())
        return;
    // Stored before the dialog closes, because RunZipImport reads it once exec returns.
    LabelPath = engine.LabelPath;
    QDialog::accept();
}

QString RunZipImport(QWidget* parent, const std::function<QString(QWidget*)>& chooseArchive)
{
    // A chooser passed by the caller replaces the file dialog entirely; an empty path from either
    // one ends the import before CZipImport is shown.
    const QString zip =
        chooseArchive
            ? chooseArchive(parent)
            : QFileDialog::getOpenFileName(
                  parent, platform::StringTable::text(msg::kImportTitle), folderForDialogs(),
                  QtFilterFromTable(platform::StringTable::text(msg::kImportFilter)));
    if (zip.isEmpty())
        return QString();
    CZipImport dlg(parent, zip);
    if (dlg.exec() != QDialog::Accepted)
        return QString();
    return dlg.LabelPath;
}

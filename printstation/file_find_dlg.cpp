/*
 * Runs the modal file search: DoModal fills in the fields, Find Now walks the folders, and the
 * selected row becomes m_strPath for the caller. The walk handles pending events after each
 * folder, so clicks and keys arrive inside the running OnFindNow. A request to stop only raises
 * m_stop, which the recursion tests on its way down before it unwinds, leaving the rows found so
 * far. m_searching tells a second click on the button from a first, and m_visited holds the
 * folders already entered.
 */
#include "printstation/file_find_dlg.h"

#include "platform/message_ids.h"
#include "platform/messages.h"
#include "platform/wait_cursor.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTreeWidget>

#include <algorithm>

#include <sys/stat.h>

namespace {

const char* const kLabelExtension = ".lab";

QString tableText(int id, const char* fallback)
{
    const QString text = platform::StringTable::text(id);
    return text.isEmpty() ? QObject::tr(fallback) : text;
}

// Rounds up to whole kilobytes: 0 bytes give 0KB, 1 and 1024 give 1KB, 1025 gives 2KB.
QString sizeText(qint64 bytes)
{
    return QStringLiteral("%1KB").arg((bytes + 1023) / 1024);
}

} // namespace

CFileFindDlg::CFileFindDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FileFindDlg"));
    setWindowTitle(tr("Find Files"));
    resize(525, 288);
    m_pattern = new QLineEdit(this);
    m_pattern->setObjectName(QStringLiteral("LookFor"));
    m_folder = new QLineEdit(this);
    m_folder->setObjectName(QStringLiteral("LookIn"));
    m_subfolders = new QCheckBox(tr("Include &subfolders"), this);
    m_subfolders->setObjectName(QStringLiteral("Subfolders"));
    m_findNow = new QPushButton(tr("&Find Now"), this);
    m_findNow->setObjectName(QStringLiteral("FindNow"));
    m_findNow->setAutoDefault(false);
    connect(m_findNow, &QPushButton::clicked, this, &CFileFindDlg::OnFindNow);
    m_results = new QTreeWidget(this);
    m_results->setObjectName(QStringLiteral("Results"));
    m_results->setRootIsDecorated(false);
    m_results->setSelectionMode(QAbstractItemView::SingleSelection);
    m_results->setSelectionBehavior(QAbstractItemView::SelectRows);
    connect(m_results, &QTreeWidget::itemSelectionChanged, this, &CFileFindDlg::OnItemChanged);
    connect(m_results, &QTreeWidget::itemDoubleClicked, this, &CFileFindDlg::OnDblClk);
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("Status"));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CFileFindDlg::reject);

    auto* lookFor = new QLabel(tr("Look f&or"), this);
    lookFor->setBuddy(m_pattern);
    auto* lookIn = new QLabel(tr("Look &in"), this);
    lookIn->setBuddy(m_folder);
    auto* grid = new QGridLayout;
    grid->addWidget(lookFor, 0, 0);
    grid->addWidget(m_pattern, 0, 1);
    grid->addWidget(m_findNow, 0, 2);
    grid->addWidget(lookIn, 1, 0);
    grid->addWidget(m_folder, 1, 1);
    grid->addWidget(m_subfolders, 2, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_status, 1);
    bottom->addWidget(buttons);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(m_results, 1);
    layout->addLayout(bottom);
}

CFileFindDlg::~CFileFindDlg() = default;

int CFileFindDlg::DoModal()
{
    OnInitDialog();
    return exec();
}

void CFileFindDlg::OnInitDialog()
{
    m_pattern->setText(QLatin1Char('*') + QLatin1String(kLabelExtension));
    m_folder->setText(m_strStartFolder);
    m_results->clear();
    m_results->setColumnCount(4);
    m_results->setHeaderLabels(
        {tableText(msg::kNameHeader, "Name"), tableText(msg::kFolderHeader, "Folder"),
         tableText(msg::kSizeHeader, "Size"), tableText(msg::kModifiedHeader, "Modified")});
    const int widths[] = {120, 220, 50, 90};
    for (int c = 0; c < 4; ++c)
        m_results->header()->resizeSection(c, widths[c]);
    m_results->headerItem()->setTextAlignment(ColSize, Qt::AlignRight | Qt::AlignVCenter);
    m_subfolders->setChecked(true);
    m_strPath.clear();
}

void CFileFindDlg::OnFindNow()
{
    // A click during a search comes in through processEvents, inside the first call. It leaves at
    // once, and the first call resets the flags and the button when its walk has ended.
    if (m_searching) {
        m_stop = true;
        return;
    }
    platform::WaitCursor wait;
    m_results->clear();
    m_strPath.clear();
    QString pattern = m_pattern->text();
    if (pattern.isEmpty())
        pattern = QStringLiteral("*.*");
    m_searching = true;
    m_stop = false;
    m_foldersSearched = 0;
    m_visited.clear();
    m_findNow->setText(tr("Stop"));
    const int n = SearchFolder(m_folder->text(), pattern);
    // The size and the date shown whole, at any scale: their columns grow to the widest.
    for (const int column : {int(ColSize), int(ColModified)}) {
        // Fitting to the contents can also narrow a column, so the earlier width is the floor: 50
        // stays 50 for contents of 40 and becomes 72 for contents of 72.
        const int given = m_results->columnWidth(column);
        m_results->resizeColumnToContents(column);
        m_results->setColumnWidth(column, std::max(given, m_results->columnWidth(column)));
    }
    // Lowered only after the walk, stopped or not; an m_stop left set would make the next direct
    // SearchFolder return 0.
    m_searching = false;
    m_stop = false;
    m_findNow->setText(tr("&Find Now"));
    m_status->setText(
        platform::FormatString(tableText(msg::kFoundText, "%1 Files Found"), {QString::number(n)}));
}

bool CFileFindDlg::MatchesPattern(const QString& name, const QString& pattern)
{
    // Translated like other patterns, this one would demand a dot and miss a name such as README.
    if (pattern == QLatin1String("*.*"))
        return true;
    QString expression;
    for (const QChar c : pattern) {
        if (c == QLatin1Char('*'))
            expression += QLatin1String(".*");
        else if (c == QLatin1Char('?'))
            expression += QLatin1Char('.');
        else
            expression += QRegularExpression::escape(QString(c));
    }
    const QRegularExpression re(QRegularExpression::anchoredPattern(expression),
                                QRegularExpression::CaseInsensitiveOption |
                                    QRegularExpression::DotMatchesEverythingOption);
    return re.match(name).hasMatch();
}

int CFileFindDlg::SearchFolder(const QString& folder, const QString& pattern)
{
    // A call from outside OnFindNow starts with no folder visited; OnFindNow has cleared the set
    // itself.
    if (!m_searching)
        m_visited.clear();
    return searchIn(folder, pattern);
}

// Lists the matches of one folder first, then goes down into its sub-folders, and returns the sum.
// The folder's entries are read whole before any events are handled.
int CFileFindDlg::searchIn(const QString& folder, const QString& pattern)
{
    if (m_stop || folder.isEmpty())
        return 0;
    // Each folder once, however it was reached.
    struct stat st;
    const QByteArray native = QFile::encodeName(folder);
    // stat follows links, so a start folder given as a link is searched; a missing path or a plain
    // file counts 0.
    if (::stat(native.constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return 0;
    const std::pair<quint64, quint64> key{quint64(st.st_dev), quint64(st.st_ino)};
    if (m_visited.contains(key))
        return 0;
    m_visited.insert(key);
    ++m_foldersSearched;

    // The match's folder has no trailing separator, but the root keeps its one.
    QString shown = folder;
    while (shown.size() > 1 && shown.endsWith(QLatin1Char('/')))
        shown.chop(1);
    const QDir dir(shown);
    const QFileInfoList entries = dir.entryInfoList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    int count = 0;
    for (const QFileInfo& info : entries) {
        if (!MatchesPattern(info.fileName(), pattern))
            continue;
        auto* item = new QTreeWidgetItem(m_results);
        item->setText(ColName, info.fileName());
        item->setText(ColFolder, shown);
        item->setText(ColSize, sizeText(info.isDir() ? 0 : info.size()));
        item->setTextAlignment(ColSize, Qt::AlignRight | Qt::AlignVCenter);
        item->setText(ColModified, info.lastModified().toString(QStringLiteral("dd/MM/yy HH:mm")));
        ++count;
    }
    // Called before the events are handled and before the descent, so a stop made in the callback
    // already keeps the sub-folders out.
    if (FolderSearched)
        FolderSearched(m_foldersSearched);
    // Stop and Escape are read between folders.
    if (m_searching)
        QCoreApplication::processEvents();
    // Read after the events, so clearing the box during a search takes effect from this folder on.
    if (!m_subfolders->isChecked())
        return count;
    for (const QFileInfo& info : entries) {
        if (m_stop)
            break;
        // isDir is true for a link to a folder as well, so links need the second test.
        if (info.isDir() && !info.isSymLink())
            count += searchIn(info.filePath(), pattern);
    }
    return count;
}

void CFileFindDlg::OnItemChanged()
{
    const QList<QTreeWidgetItem*> selected = m_results->selectedItems();
    if (selected.isEmpty())
        return;
    // The path is put together from the row's own texts: /labels and a.lab give /labels/a.lab, and
    // the root gives /a.lab without a doubled slash.
    QString path = selected.first()->text(ColFolder);
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    m_strPath = path + selected.first()->text(ColName);
}

void CFileFindDlg::OnDblClk()
{
    if (m_results->selectedItems().isEmpty())
        return;
    OnItemChanged();
    accept();
}

// m_stop follows m_searching: OK during a search makes the walk unwind behind the closed dialog,
// and OK at rest leaves no stop waiting for the next search.
void CFileFindDlg::accept()
{
    m_stop = m_searching;
    QDialog::accept();
}

// Cancel comes this way too: pressed during a search it stops the search, and pressed after the
// search has ended it closes the dialog.
void CFileFindDlg::reject()
{
    // Escape during a search ends the search, not the dialog.
    if (m_searching) {
        m_stop = true;
        return;
    }
    QDialog::reject();
}

QString CFileFindDlg::StatusText() const
{
    return m_status->text();
}

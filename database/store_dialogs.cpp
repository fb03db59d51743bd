/*
 * Puts a link's SQL delimiters, its data store, the question about replacing a stored record and
 * the data graph on screen. The constructors build their widgets in code; those that have state to
 * show end with OnInitDialog, which must come last because it fills the widgets just made. The SQL
 * format and data store dialogs keep a reference to the caller's link, which must outlive them,
 * and write to it only on OK. The replace question changes nothing itself and hands a button code
 * to its caller.
 */
#include "store_dialogs.h"

#include "database_link.h"
#include "sql_format.h"

#include "model/data_node.h"
#include "platform/codepage.h"
#include "platform/messages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Gives the address of the character a box edits, so that loading and storing share one order. The
// pointer leads into f, and index is not checked: it must lie between 0 and BoxCount - 1.
char* formatChar(tagSQLFORMAT& f, int index)
{
    // The order has to match the grid of CSQLDlg, which puts box row * 2 left and row * 2 + 1
    // right: row 1 edits entries 2 and 3, the string delimiters.
    char* const chars[CSQLDlg::BoxCount] = {&f.nameOpen,    &f.nameClose, &f.stringOpen,
                                            &f.stringClose, &f.dateOpen,  &f.dateClose,
                                            &f.wildcard};
    return chars[index];
}

// The null character becomes an empty box, which firstByte turns back into the null character, so
// "no delimiter" survives opening the dialog and pressing OK.
QString charText(char c)
{
    return c ? platform::CodePage::decode(QByteArray(1, c)) : QString();
}

// The first character of the text (a whole code point) as its byte; the
// null character for an empty text. False when the character has no byte
// in the code page.
bool firstByte(const QString& text, char* byte)
{
    if (text.isEmpty()) {
        *byte = '\0';
        return true;
    }
    // QString holds UTF-16, so taking its first unit would cut a character above U+FFFF into half
    // a surrogate pair.
    const QList<uint> points = text.toUcs4();
    const QString first =
        QString::fromUcs4(reinterpret_cast<const char32_t*>(points.constData()), 1);
    const QByteArray bytes = platform::CodePage::encode(first);
    // A character of two or more bytes does not fit the one char of the format, and a zero byte
    // would read as "no delimiter". On failure *byte is left alone.
    if (!platform::CodePage::fits(first) || bytes.size() != 1 || bytes.at(0) == '\0')
        return false;
    *byte = bytes.at(0);
    return true;
}

} // namespace

CSQLDlg::CSQLDlg(CDatabaseLink& link, QWidget* parent) : QDialog(parent), m_link(link)
{
    setWindowTitle(tr("SQL Format"));
    auto* outer = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    const char* const captions[] = {QT_TR_NOOP("Name Delimiters"), QT_TR_NOOP("String Delimiters"),
                                    QT_TR_NOOP("Date Delimiters"),
                                    QT_TR_NOOP("Wildcard Character")};
    for (int i = 0; i < BoxCount; ++i) {
        auto* box = new QLineEdit(this);
        box->setMaximumWidth(box->fontMetrics().horizontalAdvance(QLatin1Char('W')) * 4);
        box->setObjectName(QStringLiteral("format%1").arg(i));
        m_boxes[i] = box;
    }
    // Seven boxes fill three pairs and one single: row 3 holds box 6 alone, and a second box there
    // would be index 7, past the end of the array.
    for (int row = 0; row < 4; ++row) {
        grid->addWidget(new QLabel(tr(captions[row]), this), row, 0);
        grid->addWidget(m_boxes[row * 2], row, 1);
        if (row < 3) {
            grid->addWidget(new QLabel(QStringLiteral(":"), this), row, 2);
            grid->addWidget(m_boxes[row * 2 + 1], row, 3);
        }
    }
    outer->addLayout(grid);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* ok = new QPushButton(tr("OK"), this);
    ok->setDefault(true);
    auto* cancel = new QPushButton(tr("Cancel"), this);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    outer->addLayout(buttons);
    // accept is virtual, so this connection runs CSQLDlg::accept with its checks, not the plain
    // one of QDialog.
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    OnInitDialog();
}

void CSQLDlg::OnInitDialog()
{
    for (int i = 0; i < BoxCount; ++i)
        m_boxes[i]->setText(charText(*formatChar(m_link.SqlFormat, i)));
}

void CSQLDlg::accept()
{
    // The edits go into a copy, so a refused format leaves every character of the link as it was.
    tagSQLFORMAT format = m_link.SqlFormat;
    for (int i = 0; i < BoxCount; ++i) {
        char byte = '\0';
        // A character the code page cannot hold keeps the link's character:
        // the record stores single bytes.
        if (firstByte(m_boxes[i]->text(), &byte))
            *formatChar(format, i) = byte;
    }
    // The characters go into every statement the link builds: only ones
    // that cannot end, comment or blur a statement are kept.
    QString error;
    // Returning without QDialog::accept keeps the dialog open with the typed text, ready to be
    // corrected.
    if (!CheckSqlFormat(format, &error)) {
        platform::ShowMessageText(error, platform::MB_OK | platform::MB_ICONWARNING);
        return;
    }
    m_link.SqlFormat = format;
    QDialog::accept();
}

COverwriteDlg::COverwriteDlg(bool offerNew, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(tr("Add To Data Store"));
    auto* outer = new QVBoxLayout(this);
    auto* text = new QLabel(tr("Replace existing data store record for this product ?"), this);
    text->setTextFormat(Qt::PlainText);
    outer->addWidget(text);
    auto* row = new QHBoxLayout;
    row->addStretch();
    m_yes = new QPushButton(tr("&Yes"), this);
    m_no = new QPushButton(tr("&No"), this);
    m_new = new QPushButton(tr("N&ew"), this);
    for (QPushButton* b : {m_yes, m_no, m_new})
        row->addWidget(b);
    outer->addLayout(row);
    // Enter answers No, so a hasty key press keeps the stored record.
    m_no->setDefault(true);
    m_no->setFocus();
    m_new->setEnabled(offerNew);
    // Each button closes the dialog with its own code; none of them is 0, which is
    // QDialog::Rejected and stands for Escape or a closed window in Run.
    connect(m_yes, &QPushButton::clicked, this, [this] { done(platform::IDYES); });
    connect(m_no, &QPushButton::clicked, this, [this] { done(platform::IDNO); });
    connect(m_new, &QPushButton::clicked, this, [this] { done(8); });
}

int COverwriteDlg::Run()
{
    const int result = exec();
    return result == QDialog::Rejected ? int(platform::IDCANCEL) : result;
}

// The elements are needed only while the key list is filled during construction; the link stays
// referenced and the host callbacks are kept for later clicks.
CDataStoreDlg::CDataStoreDlg(CDatabaseLink& link, const CElementList& elements,
                             DataStoreDlgHost host, QWidget* parent)
    : QDialog(parent), m_link(link), m_host(std::move(host))
{
    setWindowTitle(tr("Data Store"));
    auto* outer = new QVBoxLayout(this);
    auto* intro =
        new QLabel(tr("The data store saves frequently used keyboard entries into an SQLite "
                      "database beside the label. The label must be saved first."),
                   this);
    intro->setWordWrap(true);
    outer->addWidget(intro);
    auto* fileRow = new QHBoxLayout;
    m_storage = new QCheckBox(tr("Data Storage Using :"), this);
    m_file = new QLineEdit(this);
    m_toggle = new QPushButton(QStringLiteral(">"), this);
    m_toggle->setMaximumWidth(m_toggle->fontMetrics().horizontalAdvance(QStringLiteral(">")) * 4);
    fileRow->addWidget(m_storage);
    fileRow->addWidget(m_file, 1);
    fileRow->addWidget(m_toggle);
    outer->addLayout(fileRow);
    auto* keyRow = new QHBoxLayout;
    m_unique = new QCheckBox(tr("&Unique Entries Identified By :"), this);
    m_keys = new QComboBox(this);
    keyRow->addWidget(m_unique);
    keyRow->addWidget(m_keys, 1);
    outer->addLayout(keyRow);
    m_copyQty = new QCheckBox(tr("Include copy quantity"), this);
    outer->addWidget(m_copyQty);
    auto* buttons = new QHBoxLayout;
    m_saveNow = new QPushButton(tr("Save Now..."), this);
    buttons->addWidget(m_saveNow);
    buttons->addStretch();
    m_ok = new QPushButton(tr("OK"), this);
    m_ok->setDefault(true);
    auto* cancel = new QPushButton(tr("Cancel"), this);
    buttons->addWidget(m_ok);
    buttons->addWidget(cancel);
    outer->addLayout(buttons);

    // clicked is not emitted by setChecked, so the boxes set in OnInitDialog and OnStorageSwitch
    // do not start these handlers.
    connect(m_storage, &QCheckBox::clicked, this, &CDataStoreDlg::OnStorageSwitch);
    connect(m_toggle, &QPushButton::clicked, this, &CDataStoreDlg::OnToggleEditable);
    connect(m_unique, &QCheckBox::clicked, this, &CDataStoreDlg::OnUniqueEntries);
    connect(m_saveNow, &QPushButton::clicked, this, &CDataStoreDlg::OnSaveNow);
    connect(m_ok, &QPushButton::clicked, this, &CDataStoreDlg::OnOK);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    OnInitDialog(elements);
}

// Tells what the link has now, not what the check box asks for; OnOK compares the two to decide
// whether to create or close a store.
bool CDataStoreDlg::usesStore() const
{
    return m_link.LinkType == LINK_DATA_STORE;
}

void CDataStoreDlg::OnInitDialog(const CElementList& elements)
{
    // Whole names, letter case ignored: an option list "Size" is listed
    // beside an element "Sizes". The list is sorted.
    QStringList keys = CDatabaseLink::StoreColumnNames(elements);
    std::sort(keys.begin(), keys.end(), [](const QString& a, const QString& b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    m_keys->addItems(keys);
    // Filling an empty combo selects its first row; clearing that keeps a key from looking chosen
    // before one is.
    m_keys->setCurrentIndex(-1);
    // Either callback may be left unset, and calling an empty std::function throws, so each is
    // tested before use.
    const QString labelPath = m_host.labelPath ? m_host.labelPath() : QString();
    if (usesStore()) {
        m_storage->setChecked(true);
        m_file->setText(QFileInfo(m_link.Path).fileName());
        if (m_link.KeyField.isEmpty()) {
            m_keys->setEnabled(false);
        } else {
            m_unique->setChecked(true);
            int row = m_keys->findText(m_link.KeyField, Qt::MatchFixedString);
            // The stored key may no longer be among the column names. It is added at the end,
            // after the sorted ones, because without a selected row OnOK would read an empty text
            // and drop the key.
            if (row < 0) {
                m_keys->addItem(m_link.KeyField);
                row = m_keys->count() - 1;
            }
            m_keys->setCurrentIndex(row);
        }
        m_copyQty->setChecked(m_link.StoreCopyQty != 0);
    } else {
        // A label without a file cannot turn storage on, since the store's path is derived from
        // the label's; OnSaveNow lifts this once a file exists.
        m_storage->setEnabled(!labelPath.isEmpty());
        m_unique->setEnabled(false);
        m_keys->setEnabled(false);
        m_copyQty->setEnabled(false);
    }
    m_file->setReadOnly(true);
    m_saveNow->setEnabled(labelPath.isEmpty());
}

// Changes widgets only; the link follows in OnOK, so Cancel undoes the switch.
void CDataStoreDlg::OnStorageSwitch()
{
    const bool on = m_storage->isChecked();
    if (on) {
        const QString labelPath = m_host.labelPath ? m_host.labelPath() : QString();
        m_file->setText(CDatabaseLink::GetStorePath(labelPath, QString(), false));
        m_unique->setEnabled(true);
        m_unique->setChecked(true);
        m_keys->setEnabled(true);
        // Proposes the first key only when none is selected. Switching off clears the selection,
        // so off and on again gives row 0, not the earlier key.
        if (m_keys->currentIndex() < 0 && m_keys->count() > 0)
            m_keys->setCurrentIndex(0);
        m_copyQty->setEnabled(true);
    } else {
        m_file->clear();
        m_unique->setChecked(false);
        m_unique->setEnabled(false);
        m_keys->setCurrentIndex(-1);
        m_keys->setEnabled(false);
        m_copyQty->setEnabled(false);
    }
}

// The file text is read in OnOK, and only when a store is created, so editing it has no effect
// before then.
void CDataStoreDlg::OnToggleEditable()
{
    m_file->setReadOnly(!m_file->isReadOnly());
}

void CDataStoreDlg::OnUniqueEntries()
{
    // The selected row stays when the list is disabled, which is why OnOK asks the check box
    // before it reads the key.
    m_keys->setEnabled(m_unique->isChecked());
}

void CDataStoreDlg::OnSaveNow()
{
    if (m_host.saveAs)
        m_host.saveAs();
    // The path is asked for again because the user may have cancelled the save; storage is
    // unlocked only when the label really has a file.
    if (m_host.labelPath && !m_host.labelPath().isEmpty()) {
        m_storage->setEnabled(true);
        m_saveNow->setEnabled(false);
    }
}

void CDataStoreDlg::OnOK()
{
    if (m_storage->isChecked()) {
        // A store that cannot be created (shown) leaves the link as it was
        // and the dialog open.
        if (!usesStore()) {
            const QString labelPath = m_host.labelPath ? m_host.labelPath() : QString();
            if (!m_link.CreateStore(labelPath, m_file->text().trimmed()))
                return;
        }
        // An empty key field records that entries have no unique key, and OnInitDialog shows it as
        // a cleared check box.
        m_link.KeyField = m_unique->isChecked() ? m_keys->currentText() : QString();
        m_link.StoreCopyQty = m_copyQty->isChecked() ? 1 : 0;
        // Comes after CreateStore, so a new store is in place before its column is requested.
        if (m_link.StoreCopyQty)
            m_link.AddStoreColumn(QStringLiteral("CopyQty"));
    } else if (usesStore()) {
        // Only a link that used a store is closed; with the box clear, a link of another type is
        // left untouched.
        m_link.Close();
    }
    accept();
}

CDataTreeDlg::CDataTreeDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(tr("Data Tree"));
    auto* outer = new QVBoxLayout(this);
    m_tree = new QTreeWidget(this);
    m_tree->setHeaderHidden(true);
    m_tree->setRootIsDecorated(true);
    m_tree->setIconSize(QSize(16, 16));
    outer->addWidget(m_tree);
    auto* row = new QHBoxLayout;
    row->addStretch();
    auto* ok = new QPushButton(tr("OK"), this);
    ok->setDefault(true);
    row->addWidget(ok);
    outer->addLayout(row);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    OnInitDialog();
}

void CDataTreeDlg::OnInitDialog()
{
    // The tree must be filled first: the loop walks the items present, and an item can be expanded
    // only once it belongs to a tree widget.
    theDataNodeMap.FillTree(m_tree);
    for (int i = 0; i < m_tree->topLevelItemCount(); ++i)
        ExpandAll(m_tree->topLevelItem(i));
}

// Opens the item, then each child in turn, going as deep as the tree does; a leaf has no children
// and ends the recursion. The item must not be null.
void CDataTreeDlg::ExpandAll(QTreeWidgetItem* item)
{
    item->setExpanded(true);
    for (int i = 0; i < item->childCount(); ++i)
        ExpandAll(item->child(i));
}

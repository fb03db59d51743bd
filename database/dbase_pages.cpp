/*
 * Holds three wizard pages that work on one link: choosing a table or custom view, the format of a
 * text file, and the sort field with the column names and types. Each initializePage loads the
 * controls from the link; each validatePage writes them back and returns false to hold the wizard
 * on the page. The format page only reads SCHEMA.INI, while the sort-field page writes it and
 * restores the earlier content when the file cannot be read with the new format. The helpers at
 * the top guess the character set and delimiter of a text file that declares none.
 */
#include "dbase_pages.h"

#include "database/code_pages.h"
#include "database/database_dialogs.h"
#include "database/database_link.h"
#include "database/schema_ini.h"
#include "database/statement_list.h"
#include "database/view_list_dlg.h"
#include "database/wizard_pages.h"
#include "platform/atomic_file.h"
#include "platform/message_ids.h"
#include "platform/messages.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWizard>

namespace {

QString headerText()
{
    return QWizardPage::tr("First &Row Contains Field Names");
}

// WriteSchemaIni reports nothing itself.
bool writeSchema(const CDatabaseLink& link)
{
    if (link.WriteSchemaIni())
        return true;
    ShowComError(QObject::tr("SCHEMA.INI in %1 cannot be written.")
                     .arg(QFileInfo(link.Path).absolutePath()));
    return false;
}

// How much of a text file the format page looks at to tell its character set.
constexpr qint64 kCharSetSampleBytes = 1 << 20;

// A text file no section declares a set for: UTF-8 when its bytes are.
bool fileLooksUtf8(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = file.read(kCharSetSampleBytes);
    // The second argument tells that the sample is only part of the file, so its end may cut a
    // character in two. A file of exactly 1048576 bytes is read whole and passes false.
    return LooksLikeUtf8(head, file.size() > head.size());
}

// The delimiter the file's first line uses most of tab, ';', ',' and '|';
// none when it holds none of them.
char delimiterOfFirstLine(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    // Reads at most 65536 bytes, so a file without line breaks is not loaded whole.
    const QByteArray line = file.readLine(64 * 1024);
    char best = 0;
    qsizetype most = 0;
    // Only a strictly larger count replaces the best, so a tie goes to the earlier character. For
    // a;b;c,d the counts are 0, 2, 1 and 0 and ';' is returned; for a;b,c it is ';' again, by
    // order.
    for (const char c : {'\t', ';', ',', '|'})
        if (const qsizetype n = line.count(c); n > most) {
            best = c;
            most = n;
        }
    return best;
}

} // namespace

// The order must match the TEXT_CHARSET values, since TextCharacterSetIndex uses a value as the
// combo index and the format page stores the index back as the value.
QStringList TextCharacterSetNames()
{
    return {QObject::tr("Windows (ANSI)"), QObject::tr("DOS (ASCII)"),
            QObject::tr("Unicode (UTF-8)")};
}

// Works in both directions, value to index and index to value. Anything else, such as the -1 of a
// combo without a choice, becomes ANSI.
int TextCharacterSetIndex(int textCharSet)
{
    return textCharSet == TEXT_CHARSET_OEM || textCharSet == TEXT_CHARSET_UTF8 ? textCharSet
                                                                               : TEXT_CHARSET_ANSI;
}

// ---- the table page --------------------------------------------------------

CDbasePage3::CDbasePage3(CDatabaseLink& workingCopy, QWidget* parent)
    : QWizardPage(parent), m_link(workingCopy)
{
    setTitle(tr("Table"));
    setSubTitle(tr("Select the table or view holding the label data."));
    m_tables = new QListWidget(this);
    m_tables->setObjectName(QStringLiteral("tables"));
    m_customViews = new QPushButton(tr("Custom &Views..."), this);
    m_customViews->setObjectName(QStringLiteral("customViews"));
    m_customViews->setAutoDefault(false);
    m_header = new QCheckBox(headerText(), this);
    m_header->setObjectName(QStringLiteral("header"));

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_header);
    buttons->addStretch();
    buttons->addWidget(m_customViews);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tables, 1);
    layout->addLayout(buttons);

    connect(m_tables, &QListWidget::itemDoubleClicked, this, [this] { pressNext(); });
    connect(m_customViews, &QPushButton::clicked, this, [this] { OnCustomViews(); });
}

void CDbasePage3::initializePage()
{
    // A view name left from an earlier visit would otherwise take precedence over the list in
    // validatePage.
    m_viewName.clear();
    m_link.FillTableList(m_tables);
    const bool excel = m_link.FileTypeId() == DBFILE_EXCEL;
    m_header->setVisible(excel);
    m_header->setChecked(excel && m_link.FirstRowHasNames != 0);
}

// The wizard's Next, pressed as the user would.
void CDbasePage3::pressNext()
{
    if (QWizard* w = wizard())
        w->next();
}

void CDbasePage3::OnCustomViews()
{
    const QString name = RunCustomViewsDialog(m_link, this);
    if (name.isEmpty())
        return;
    // validatePage, run by next(), sees the name and takes the view branch instead of the list.
    m_viewName = name;
    pressNext();
}

bool CDbasePage3::validatePage()
{
    if (!m_viewName.isEmpty()) {
        // A view is tried as the link's custom view and kept only when it
        // yields records; otherwise the page stays without a word of its own
        // (a failing statement was shown by Requery) and the list is used by
        // the next Next.
        const QString name = m_viewName;
        m_viewName.clear();
        QString statement;
        if (!database_services::viewList().Lookup(name, &statement))
            return false;
        const QString previous = m_link.CustomView;
        m_link.CustomView = statement;
        if (m_link.Requery(statement) > 0)
            return true;
        m_link.CustomView = previous;
        return false;
    }
    QListWidgetItem* item = m_tables->currentItem();
    // A current row need not be selected, and an empty list has no current item; in both cases the
    // user is asked to choose.
    if (!item || !item->isSelected()) {
        platform::ShowMessage(msg::kInvalidSelection);
        return false;
    }
    if (!m_link.OpenTable(item->text()))
        return false;
    if (m_link.FileTypeId() == DBFILE_EXCEL) {
        // The header flag is part of the connection: reconnect to apply it.
        m_link.FirstRowHasNames = m_header->isChecked() ? 1 : 0;
        if (!m_link.Reconnect())
            return false;
    }
    return true;
}

// ---- the text-format page --------------------------------------------------

CDbasePage4::CDbasePage4(CDatabaseLink& workingCopy, QWidget* parent)
    : QWizardPage(parent), m_link(workingCopy)
{
    setTitle(tr("Text Format"));
    setSubTitle(tr("Select how the fields of the text file are separated."));
    m_delimiters = new QButtonGroup(this);
    const QString labels[] = {tr("&Tab"), tr("&Semicolon"), tr("&Comma"), tr("S&pace"),
                              tr("&Other:")};
    const char* names[] = {"tab", "semicolon", "comma", "space", "other"};
    auto* group = new QGridLayout;
    // The enum values serve as button ids, grid rows and indexes into labels and names, and
    // validatePage indexes kDelimiters with them. A new delimiter must take the same place in all
    // of them, before Other.
    for (int i = Tab; i <= Other; ++i) {
        auto* radio = new QRadioButton(labels[i], this);
        radio->setObjectName(QLatin1String(names[i]));
        m_delimiters->addButton(radio, i);
        group->addWidget(radio, i, 0);
    }
    m_other = new QLineEdit(this);
    m_other->setObjectName(QStringLiteral("otherDelimiter"));
    m_other->setMaxLength(8);
    m_other->setMaximumWidth(m_other->fontMetrics().horizontalAdvance(QLatin1Char('W')) * 4);
    // Lets eventFilter check the Other button as soon as this edit gets the focus.
    m_other->installEventFilter(this);
    group->addWidget(m_other, Other, 1, Qt::AlignLeft);
    group->setColumnStretch(2, 1);

    m_fileType = new QComboBox(this);
    m_fileType->setObjectName(QStringLiteral("fileType"));
    m_fileType->addItems(TextCharacterSetNames());
    m_header = new QCheckBox(headerText(), this);
    m_header->setObjectName(QStringLiteral("header"));

    auto* fileTypeLabel = new QLabel(tr("&File Type:"), this);
    fileTypeLabel->setBuddy(m_fileType);
    auto* fileType = new QHBoxLayout;
    fileType->addWidget(fileTypeLabel);
    fileType->addWidget(m_fileType);
    fileType->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(group);
    layout->addLayout(fileType);
    layout->addWidget(m_header);
    layout->addStretch();

    // idClicked comes from user clicks only, so the setChecked in SelectDelimiter does not trigger
    // it again.
    connect(m_delimiters, &QButtonGroup::idClicked, this,
            [this](int id) { SelectDelimiter(Delimiter(id)); });
}

QRadioButton* CDbasePage4::DelimiterButton(Delimiter d) const
{
    return static_cast<QRadioButton*>(m_delimiters->button(d));
}

void CDbasePage4::initializePage()
{
    // A missing or foreign section leaves the link's own format; without a
    // declared set a file in UTF-8 shows as such.
    if (m_schemaRead != m_link.Path) {
        // Remembers the path, so returning to the page for the same file keeps the format the user
        // has chosen instead of reading it again.
        m_schemaRead = m_link.Path;
        bool charSetNamed = false;
        const bool declared = m_link.ReadSchemaIni(&charSetNamed);
        // The guess applies only when the section names no set and the link still has ANSI; an OEM
        // setting is left alone.
        if (!charSetNamed && m_link.TextCharSet == TEXT_CHARSET_ANSI && fileLooksUtf8(m_link.Path))
            m_link.TextCharSet = TEXT_CHARSET_UTF8;
        // Without a section the delimiter is proposed as the character set is.
        if (!declared)
            if (const char found = delimiterOfFirstLine(m_link.Path))
                m_link.TextDelimiter = found;
    }
    const char c = m_link.TextDelimiter;
    // A character without a button of its own, such as '|', selects Other and is shown in the
    // edit.
    const Delimiter d = c == '\t'  ? Tab
                        : c == ';' ? Semicolon
                        : c == ',' ? Comma
                        : c == ' ' ? Space
                                   : Other;
    SelectDelimiter(d);
    if (d == Other)
        m_other->setText(QString::asprintf("%c", c));
    m_fileType->setCurrentIndex(TextCharacterSetIndex(m_link.TextCharSet));
    m_header->setChecked(m_link.TextHeader != 0);
}

// Clears the edit for the named delimiters, so a leftover character does not stand beside another
// choice. For Other the text stays and the edit gets the focus.
void CDbasePage4::SelectDelimiter(Delimiter choice)
{
    DelimiterButton(choice)->setChecked(true);
    if (choice == Other) {
        m_other->setFocus();
        return;
    }
    m_other->clear();
    DelimiterButton(choice)->setFocus();
}

bool CDbasePage4::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_other && event->type() == QEvent::FocusIn &&
        !DelimiterButton(Other)->isChecked())
        DelimiterButton(Other)->setChecked(true);
    return QWizardPage::eventFilter(watched, event);
}

bool CDbasePage4::validatePage()
{
    static const char kDelimiters[] = {'\t', ';', ',', ' '};
    const int id = m_delimiters->checkedId();
    char delimiter = ',';
    // Ids from Tab up to Space index kDelimiters. Other, and the -1 of no checked button, go to
    // ReadOtherDelimiter, and a text it rejects keeps the page open with the edit selected.
    if (id >= Tab && id < Other) {
        delimiter = kDelimiters[id];
    } else if (!ReadOtherDelimiter(m_other->text(), &delimiter)) {
        platform::ShowMessage(msg::kInvalidDelimiter);
        m_other->setFocus();
        m_other->selectAll();
        return false;
    }
    m_link.TextDelimiter = delimiter;
    m_link.TextCharSet = TextCharacterSetIndex(m_fileType->currentIndex());
    m_link.TextHeader = m_header->isChecked() ? 1 : 0;
    // SCHEMA.INI is shared by every program reading the folder: it is
    // written at Finish only, so that Cancel leaves it as it was.
    return m_link.Reconnect();
}

// ---- the sort-field page ---------------------------------------------------

CDbasePage5::CDbasePage5(CDatabaseLink& workingCopy, QWidget* parent)
    : QWizardPage(parent), m_link(workingCopy)
{
    setTitle(tr("Sort Field"));
    setSubTitle(tr("Select the field the records are sorted and found by."));
    m_fields = new QTreeWidget(this);
    m_fields->setObjectName(QStringLiteral("fields"));
    m_fields->setSelectionMode(QAbstractItemView::SingleSelection);
    m_fields->setRootIsDecorated(false);
    // The filter sits on the viewport because the mouse events of an item view arrive there, not
    // at the tree widget itself.
    m_fields->viewport()->installEventFilter(this);
    m_nameLabel = new QLabel(tr("&Name:"), this);
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("name"));
    m_nameLabel->setBuddy(m_name);
    m_typeLabel = new QLabel(tr("&Type:"), this);
    m_type = new QComboBox(this);
    m_type->setObjectName(QStringLiteral("type"));
    QStringList types;
    for (const char* word : {"Bit", "Byte", "Short", "Long", "Currency", "Single", "Double",
                             "DateTime", "Text", "Memo"})
        types << QLatin1String(word);
    types.sort();
    m_type->addItems(types);
    m_typeLabel->setBuddy(m_type);

    auto* editors = new QHBoxLayout;
    editors->addWidget(m_nameLabel);
    editors->addWidget(m_name, 1);
    editors->addWidget(m_typeLabel);
    editors->addWidget(m_type);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_fields, 1);
    layout->addLayout(editors);

    connect(m_fields, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
        OnClickFieldList(m_fields->indexOfTopLevelItem(item));
    });
    // editingFinished comes when the press on another row takes the focus, before itemClicked on
    // release moves m_selected, so the text goes to the row it was typed for.
    connect(m_name, &QLineEdit::editingFinished, this, [this] { OnKillFocusName(); });
    connect(m_type, &QComboBox::activated, this, [this] { OnSelChangeType(); });
}

bool CDbasePage5::isText() const
{
    return m_link.FileTypeId() == DBFILE_TEXT;
}

void CDbasePage5::initializePage()
{
    // FillFieldList also selects the row of KeyField, or else the first row; m_selected takes that
    // over, or -1 when there are no fields.
    m_link.FillFieldList(m_fields);
    m_selected =
        m_fields->currentItem() ? m_fields->indexOfTopLevelItem(m_fields->currentItem()) : -1;
    const bool text = isText();
    for (QWidget* w : {static_cast<QWidget*>(m_nameLabel), static_cast<QWidget*>(m_name),
                       static_cast<QWidget*>(m_typeLabel), static_cast<QWidget*>(m_type)})
        w->setVisible(text);
    showRow();
}

void CDbasePage5::showRow()
{
    // topLevelItem returns null for -1 or a row past the end, so an empty list needs no test of
    // its own.
    QTreeWidgetItem* item = m_fields->topLevelItem(m_selected);
    if (!item)
        return;
    m_fields->setCurrentItem(item);
    item->setSelected(true);
    if (!isText())
        return;
    m_name->setText(item->text(0));
    // findText gives -1 for a type outside the list, which leaves the combo without a choice. The
    // row's own text is kept, because activated comes from user action only.
    m_type->setCurrentIndex(m_type->findText(item->text(1)));
}

bool CDbasePage5::eventFilter(QObject* watched, QEvent* event)
{
    // A click beside the rows selects nothing: the remembered row is
    // selected again.
    if (watched == m_fields->viewport() && event->type() == QEvent::MouseButtonRelease &&
        m_selected >= 0 && !m_fields->currentItem())
        showRow();
    return QWizardPage::eventFilter(watched, event);
}

void CDbasePage5::OnClickFieldList(int row)
{
    if (row >= 0 && row < m_fields->topLevelItemCount())
        m_selected = row;
    showRow();
}

void CDbasePage5::OnKillFocusName()
{
    if (QTreeWidgetItem* item = m_fields->topLevelItem(m_selected); item && isText())
        item->setText(0, m_name->text());
}

void CDbasePage5::OnSelChangeType()
{
    if (QTreeWidgetItem* item = m_fields->topLevelItem(m_selected); item && isText())
        item->setText(1, m_type->currentText());
}

bool CDbasePage5::validatePage()
{
    QTreeWidgetItem* item = m_fields->topLevelItem(m_selected);
    // Taken from the row text, so a renamed column becomes the key under its new name.
    m_link.KeyField = item ? item->text(0) : QString();
    if (!isText())
        return true;
    // The columns in list order, declared widths kept; the file is read
    // again with them.
    const QVector<tagFIELDSCHEMA> before = m_link.TextColumns;
    m_link.TextColumns.clear();
    for (int i = 0; i < m_fields->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* row = m_fields->topLevelItem(i);
        // Widths are matched by position, so renaming a column keeps its width. With three
        // declared columns, rows 0 to 2 keep theirs and row 3 gets 0.
        const int width = i < before.size() ? before[i].width : 0;
        m_link.TextColumns.push_back({row->text(0), row->text(1), width});
    }
    // Finish: SCHEMA.INI takes the format, and is put back as it was when the
    // file cannot be read with it (the wizard stays open and may be cancelled).
    const QString schema = SchemaIniPath(m_link.Path);
    QFile previous(schema);
    // Looked up before writeSchema can create the file, since it decides whether a failure
    // restores the old bytes or removes the file.
    const bool existed = previous.exists();
    QByteArray previousBytes;
    if (existed) {
        // A file that exists but cannot be read could not be put back later, so nothing is
        // written.
        if (!previous.open(QIODevice::ReadOnly)) {
            ShowComError(tr("%1 cannot be read.").arg(schema));
            return false;
        }
        previousBytes = previous.readAll();
        previous.close();
    }
    if (!writeSchema(m_link))
        return false;
    if (m_link.Reconnect())
        return true;
    if (existed)
        platform::WriteFileAtomically(schema, previousBytes);
    else
        QFile::remove(schema);
    return false;
}

/*
 * Edits a private working list of named view statements and tries a statement on a copy of the
 * link. The selected row of the list box is the key: its text looks up the stored statement, and
 * the two boxes hold what the user has typed over it. Each handler works on the list box and the
 * working list together and ends by setting the buttons again. RunCustomViewsDialog copies the
 * application's list in before exec and back out afterwards.
 */
#include "view_list_dlg.h"

#include "database/database_link.h"
#include "platform/message_ids.h"
#include "platform/messages.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QPushButton* button(const QString& text, const char* name, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    // A QDialog makes its push buttons auto-default, so Enter would press whichever has the focus;
    // with this off, Enter goes to Use.
    b->setAutoDefault(false);
    return b;
}

// The list box's row of name, letter case ignored; -1 when none.
int findIgnoringCase(const QListWidget* list, const QString& name)
{
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->text().compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

} // namespace

CViewListDlg::CViewListDlg(CDatabaseLink& link, QWidget* parent) : QDialog(parent), m_link(link)
{
    setWindowTitle(tr("Custom Views"));
    auto* layout = new QGridLayout(this);
    layout->addWidget(new QLabel(tr("Views :"), this), 0, 0);
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("views"));
    layout->addWidget(m_list, 1, 0, 3, 1);
    layout->addWidget(new QLabel(tr("Name :"), this), 0, 1);
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("name"));
    layout->addWidget(m_name, 1, 1);
    m_statement = new QPlainTextEdit(this);
    m_statement->setObjectName(QStringLiteral("statement"));
    m_statement->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    layout->addWidget(m_statement, 2, 1, 2, 1);

    auto* side = new QVBoxLayout;
    m_add = button(tr("Add"), "add", this);
    m_update = button(tr("Update"), "update", this);
    m_delete = button(tr("Delete"), "delete", this);
    m_test = button(tr("Test"), "test", this);
    m_use = button(tr("Use"), "use", this);
    m_use->setDefault(true);
    auto* cancel = button(tr("Cancel"), "cancel", this);
    for (QPushButton* b : {m_add, m_update, m_delete, m_test})
        side->addWidget(b);
    side->addStretch(1);
    side->addWidget(m_use);
    side->addWidget(cancel);
    layout->addLayout(side, 0, 2, 4, 1);

    // While m_updating is set, a row changed by the code itself does not reload the name and
    // statement boxes.
    connect(m_list, &QListWidget::currentRowChanged, this, [this] {
        if (!m_updating)
            OnSelChangeViews();
    });
    connect(m_name, &QLineEdit::textChanged, this, [this] { UpdateButtons(); });
    connect(m_statement, &QPlainTextEdit::textChanged, this, [this] { UpdateButtons(); });
    connect(m_add, &QPushButton::clicked, this, [this] { OnAdd(); });
    connect(m_update, &QPushButton::clicked, this, [this] { OnUpdate(); });
    connect(m_delete, &QPushButton::clicked, this, [this] { OnDelete(); });
    connect(m_test, &QPushButton::clicked, this, [this] { OnTest(); });
    connect(m_use, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// The list box is filled here and not in the constructor, because the caller puts the views into
// the working list only after the dialog is built.
int CViewListDlg::exec()
{
    OnInitDialog();
    return QDialog::exec();
}

void CViewListDlg::OnInitDialog()
{
    m_updating = true;
    m_views.FillListBox(m_list);
    m_list->setCurrentRow(-1);
    m_updating = false;
    UpdateButtons();
}

// An item can be current without being selected, for example after it is deselected with Ctrl and
// a click; that counts as no selection, and callers get an empty name.
QString CViewListDlg::selectedName() const
{
    const QListWidgetItem* item = m_list->currentItem();
    return item && item->isSelected() ? item->text() : QString();
}

// Add needs a name not yet in the list, Update the selected name with a changed text. With
// "Orders" selected, typing "orders" keeps Add off and leaves Update possible, while a new name
// "Orders2" turns Update off and Add on. An edit that changes only letter case does not count as a
// change.
void CViewListDlg::UpdateButtons()
{
    const QString name = m_name->text();
    const QString text = m_statement->toPlainText();
    const QString selected = selectedName();
    QString stored;
    const bool hasSelection = !selected.isEmpty() && m_views.Lookup(selected, &stored);
    m_add->setEnabled(!name.isEmpty() && findIgnoringCase(m_list, name) < 0 && !text.isEmpty());
    m_update->setEnabled(hasSelection && name.compare(selected, Qt::CaseInsensitive) == 0 &&
                         text.compare(stored, Qt::CaseInsensitive) != 0);
    m_delete->setEnabled(hasSelection);
    m_use->setEnabled(hasSelection);
    m_test->setEnabled(!text.isEmpty());
}

void CViewListDlg::OnSelChangeViews()
{
    const QString selected = selectedName();
    QString stored;
    if (!selected.isEmpty())
        m_views.Lookup(selected, &stored);
    // Changing the name already runs UpdateButtons through its signal, while the statement box
    // still holds the former view's text; the call at the end judges the finished pair.
    m_name->setText(selected);
    m_statement->setPlainText(stored);
    UpdateButtons();
}

void CViewListDlg::OnAdd()
{
    const QString name = m_name->text();
    const QString text = m_statement->toPlainText();
    // The same conditions as for the Add button, repeated because this method is public and can be
    // called without it.
    if (name.isEmpty() || text.isEmpty() || findIgnoringCase(m_list, name) >= 0)
        return;
    m_views.SetAt(name, text);
    int at = 0;
    // Stops at the first entry that does not sort before the name, letter case ignored: "beta"
    // between "Alpha" and "Gamma" goes in at 1, and a name after all others at the end.
    while (at < m_list->count() && m_list->item(at)->text().compare(name, Qt::CaseInsensitive) < 0)
        ++at;
    // The boxes already show the new view, so only the buttons need to follow the new selection.
    m_updating = true;
    m_list->insertItem(at, name);
    m_list->setCurrentRow(at);
    m_updating = false;
    UpdateButtons();
}

void CViewListDlg::OnUpdate()
{
    const QString selected = selectedName();
    if (selected.isEmpty())
        return;
    // Stored under the selected name, not the typed one, so a different letter case in the name
    // box does not make a second entry.
    m_views.SetAt(selected, m_statement->toPlainText());
    UpdateButtons();
}

void CViewListDlg::OnDelete()
{
    const int row = m_list->currentRow();
    const QString selected = selectedName();
    if (row < 0 || selected.isEmpty())
        return;
    m_views.RemoveKey(selected);
    m_updating = true;
    // takeItem hands the item over to the caller, so it has to be deleted here.
    delete m_list->takeItem(row);
    m_list->setCurrentRow(m_list->count() > 0 ? 0 : -1);
    m_updating = false;
    // Loads the row now selected into the boxes, or empties them when the last view is gone.
    OnSelChangeViews();
}

// Takes the text as it stands in the box, so a statement can be tried before it is added or
// updated; the working list is not touched.
void CViewListDlg::OnTest()
{
    const QString text = m_statement->toPlainText();
    if (text.isEmpty())
        return;
    // The copy connects read-only to the same database; the statement runs
    // there as the view it would become.
    CDatabaseLink trial;
    trial = m_link;
    trial.SetTable(QString());
    trial.KeyField.clear();
    trial.CustomView = text;
    const int records = trial.Requery();
    platform::ShowMessageText(
        platform::FormatString(platform::StringTable::text(msg::kRecordsCreated),
                               {QString::number(records)}),
        platform::MB_ICONINFORMATION);
}

void CViewListDlg::OnOK()
{
    const QString selected = selectedName();
    if (selected.isEmpty())
        return;
    // Set only here, so any other way of closing leaves the chosen name empty. Text edited but not
    // stored with Update is not kept.
    m_chosen = selected;
    accept();
}

QString RunCustomViewsDialog(CDatabaseLink& link, QWidget* parent)
{
    CViewList& views = database_services::viewList();
    CViewListDlg dlg(link, parent);
    dlg.Views().CopyFrom(views);
    dlg.exec();
    views.CopyFrom(dlg.Views());
    return dlg.ChosenName();
}

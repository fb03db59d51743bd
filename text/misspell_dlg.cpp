/*
 * Runs the modal prompt for an unknown word as a loop over the spelling control that the host
 * owns. Install gives the host a callback that builds a dialog on the stack, points it at the
 * host, fills it and executes it. Each spelling button writes what the control needs and then
 * reads one of its continue properties; that read moves the check on and gives a code, which
 * resultRule turns into closing the dialog or showing the next word. One dialog can thus serve
 * many words, and the corrected text stays in the control for the host to fetch.
 */
#include "text/misspell_dlg.h"

#include "platform/data_locations.h"
#include "platform/messages.h"
#include "text/spell_check.h"

#include <QDesktopServices>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QUrl>

namespace {

constexpr int kIgnore = 1239;
// This is the button's id. The control's action code has the same name, so the handlers must write
// CSpellOCX::kIgnoreAll to get that one; the same holds for kChangeAll.
constexpr int kIgnoreAll = 1240;
constexpr int kChange = 1241;
constexpr int kChangeAll = 1242;
constexpr int kAddToDictionary = 1243;
constexpr int kHelp = 57670;
constexpr int kCancel = 2;

} // namespace

CMisspellDlg::CMisspellDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("CMisspellDlg"));
    setWindowTitle(tr("Spelling: Unknown Word"));
    setModal(true);

    m_notFound = new QLineEdit(this);
    m_notFound->setObjectName(QStringLiteral("1108"));
    m_notFound->setReadOnly(true);
    m_changeTo = new QLineEdit(this);
    m_changeTo->setObjectName(QStringLiteral("1237"));
    m_suggestions = new QListWidget(this);
    m_suggestions->setObjectName(QStringLiteral("1238"));

    auto* grid = new QGridLayout(this);
    auto* notFound = new QLabel(tr("Not Found:"), this);
    auto* changeTo = new QLabel(tr("Change &To:"), this);
    auto* suggestions = new QLabel(tr("&Suggestions:"), this);
    changeTo->setBuddy(m_changeTo);
    suggestions->setBuddy(m_suggestions);
    grid->addWidget(notFound, 0, 0);
    grid->addWidget(m_notFound, 0, 1);
    grid->addWidget(changeTo, 1, 0);
    grid->addWidget(m_changeTo, 1, 1);
    grid->addWidget(suggestions, 2, 0, Qt::AlignTop);
    grid->addWidget(m_suggestions, 2, 1, 6, 1);

    // The order here is the order of the button column. The ids become object names, by which
    // Button finds a button again, so they must stay distinct.
    const struct
    {
        int id;
        const char* text;
        void (CMisspellDlg::*handler)();
    } buttons[] = {
        {kIgnore, QT_TR_NOOP("&Ignore"), &CMisspellDlg::OnIgnore},
        {kIgnoreAll, QT_TR_NOOP("I&gnore All"), &CMisspellDlg::OnIgnoreAll},
        {kChange, QT_TR_NOOP("&Change"), &CMisspellDlg::OnChange},
        {kChangeAll, QT_TR_NOOP("C&hange All"), &CMisspellDlg::OnChangeAll},
        {kAddToDictionary, QT_TR_NOOP("&Add To Dictionary"), &CMisspellDlg::OnAddToDictionary},
        {kHelp, QT_TR_NOOP("&Help"), &CMisspellDlg::OnHelp},
        {kCancel, QT_TR_NOOP("Cancel"), &QDialog::reject},
    };
    int row = 0;
    for (const auto& b : buttons) {
        auto* button = new QPushButton(tr(b.text), this);
        button->setObjectName(QString::number(b.id));
        // Without this a focused button would take over the Enter key; with it Enter goes to the
        // default button, Ignore.
        button->setAutoDefault(false);
        grid->addWidget(button, row++, 2);
        connect(button, &QPushButton::clicked, this, b.handler);
    }
    Button(kIgnore)->setDefault(true);

    connect(m_suggestions, &QListWidget::itemSelectionChanged, this, &CMisspellDlg::OnSuggestion);
}

void CMisspellDlg::Install()
{
    CSpellCheck::SetUnknownWordDialog([](CSpellCheck& host) {
        CMisspellDlg dialog;
        // Must be set before OnInitDialog, because refill reaches the control through it and
        // returns at once when it is null.
        dialog.m_pSpellCheck = &host;
        dialog.OnInitDialog();
        return dialog.exec() == QDialog::Accepted ? int(platform::IDOK) : int(platform::IDCANCEL);
    });
}

QPushButton* CMisspellDlg::Button(int id) const
{
    return findChild<QPushButton*>(QString::number(id));
}

void CMisspellDlg::OnInitDialog()
{
    refill();
}

void CMisspellDlg::refill()
{
    CSpellOCX* control = m_pSpellCheck ? m_pSpellCheck->Control() : nullptr;
    if (!control)
        return;
    m_notFound->setText(control->GetString(CSpellOCX::kUnknownWord));
    {
        // Rebuilding the list can change its selection, and OnSuggestion must not run on a
        // half-built list.
        const QSignalBlocker block(m_suggestions);
        m_suggestions->clear();
        const qint16 n = control->GetShort(CSpellOCX::kSuggestionCount);
        // Suggestions are numbered from 1. One that cannot be read is skipped, so the list may
        // hold fewer than n rows.
        for (qint16 i = 1; i <= n; ++i) {
            QVariant word;
            if (control->GetIndexedProperty(CSpellOCX::kSuggestion, i, word))
                m_suggestions->addItem(word.toString());
        }
    }
    // Cleared first, so that a word without suggestions does not keep the replacement meant for
    // the word before it.
    m_changeTo->clear();
    if (m_suggestions->count() > 0) {
        m_suggestions->setCurrentRow(0);
        OnSuggestion();
    }
}

void CMisspellDlg::OnSuggestion()
{
    // With no current row the text already typed is left alone.
    if (const QListWidgetItem* item = m_suggestions->currentItem())
        m_changeTo->setText(item->text());
}

// Callers must have checked m_pSpellCheck, as an error code uses it unchecked. Rejected makes the
// host drop the whole text, while a negative code keeps the dialog open on the next word.
void CMisspellDlg::resultRule(int code)
{
    if (code == 0) {
        done(QDialog::Accepted);
    } else if (code > 0) {
        m_pSpellCheck->ShowCheckError(code);
        done(QDialog::Rejected);
    } else {
        refill();
    }
}

void CMisspellDlg::OnIgnore()
{
    if (!m_pSpellCheck || !m_pSpellCheck->Control())
        return;
    resultRule(m_pSpellCheck->Control()->GetShort(CSpellOCX::kContinueIgnore));
}

void CMisspellDlg::OnIgnoreAll()
{
    if (!m_pSpellCheck || !m_pSpellCheck->Control())
        return;
    // The action has to be in place before OnIgnore, whose read already takes the control past
    // this word.
    m_pSpellCheck->Control()->SetProperty(CSpellOCX::kAction, qint16(CSpellOCX::kIgnoreAll));
    OnIgnore();
}

void CMisspellDlg::OnChange()
{
    if (!m_pSpellCheck || !m_pSpellCheck->Control())
        return;
    CSpellOCX* control = m_pSpellCheck->Control();
    // Both the replacement and the pending flag go in before the read of kContinueChange, which is
    // what resumes the check.
    control->SetProperty(CSpellOCX::kReplacement, m_changeTo->text());
    control->SetProperty(CSpellOCX::kReplacePending, qint16(1));
    resultRule(control->GetShort(CSpellOCX::kContinueChange));
}

void CMisspellDlg::OnChangeAll()
{
    if (!m_pSpellCheck || !m_pSpellCheck->Control())
        return;
    m_pSpellCheck->Control()->SetProperty(CSpellOCX::kAction, qint16(CSpellOCX::kChangeAll));
    OnChange();
}

void CMisspellDlg::OnAddToDictionary()
{
    if (!m_pSpellCheck || !m_pSpellCheck->Control())
        return;
    // The control adds the word it is stopped at, so this must come before OnIgnore moves it on.
    m_pSpellCheck->AddToDictionary();
    OnIgnore();
}

void CMisspellDlg::Continue(bool afterChange)
{
    if (!m_pSpellCheck || !m_pSpellCheck->Control())
        return;
    resultRule(m_pSpellCheck->Control()->GetShort(afterChange ? CSpellOCX::kContinueChange
                                                              : CSpellOCX::kContinueIgnore));
}

void CMisspellDlg::OnHelp()
{
    QDesktopServices::openUrl(
        QUrl::fromLocalFile(platform::DataLocations::factoryFile(QStringLiteral("Tavelle.html"))));
}

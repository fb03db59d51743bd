/*
 * Builds the welcome dialog, two picture buttons with their texts and a check box below, and turns
 * a click into the result that exec() returns. Clicks go through finish(), Escape and the close
 * box through reject(); both copy the check box into m_bShowAtStartup before the dialog ends, so
 * the caller can read the choice afterwards.
 */
#include "app/welcome_dlg.h"

#include "platform/message_ids.h"
#include "platform/messages.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QIcon>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QToolButton* pictureButton(const QString& icon, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setIcon(QIcon(icon));
    button->setIconSize(QSize(48, 48));
    button->setAutoRaise(false);
    return button;
}

} // namespace

CWelcomeDlg::CWelcomeDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(tr("Getting Started"));
    auto* grid = new QGridLayout;
    m_open = pictureButton(QStringLiteral(":/icons/welcome_open.svg"), this);
    m_new = pictureButton(QStringLiteral(":/icons/welcome_new.svg"), this);
    auto* openText = new QLabel(platform::StringTable::text(msg::kOpenText), this);
    auto* openNote = new QLabel(tr("( Including Example Designs )"), this);
    auto* newText = new QLabel(platform::StringTable::text(msg::kNewText), this);
    auto* openColumn = new QVBoxLayout;
    openColumn->addWidget(openText);
    openColumn->addWidget(openNote);
    grid->addWidget(m_open, 0, 0);
    grid->addLayout(openColumn, 0, 1);
    grid->addWidget(m_new, 1, 0);
    grid->addWidget(newText, 1, 1);
    m_show = new QCheckBox(tr("Show this screen at startup"), this);
    m_show->setChecked(true);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addSpacing(8);
    layout->addWidget(m_show);
    connect(m_open, &QToolButton::clicked, this, [this] { finish(IdOpenExisting); });
    connect(m_new, &QToolButton::clicked, this, [this] { finish(IdNewLabel); });
}

CWelcomeDlg::~CWelcomeDlg() = default;

void CWelcomeDlg::takeCheckBox()
{
    m_bShowAtStartup = m_show->isChecked();
}

void CWelcomeDlg::finish(int result)
{
    // Comes before done(), which emits finished(), so a slot on that signal already sees the new
    // value.
    takeCheckBox();
    done(result);
}

void CWelcomeDlg::reject()
{
    // Escape and the close box: switching the box off counts all the same.
    takeCheckBox();
    // Ends with QDialog::Rejected, which is 0 and so differs from both buttons' results.
    QDialog::reject();
}

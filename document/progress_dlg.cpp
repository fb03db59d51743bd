/*
 * Keeps a position within a range, turns it into a percentage text and mirrors both into a
 * modeless Qt dialog once Create has made one. Range changes, moves and steps all end in show(),
 * which works without a dialog too. Create disables the owner window and the destructor enables it
 * again, so the object's lifetime bounds the time that input is blocked.
 */
#include "document/progress_dlg.h"

#include "document/sign_data.h"
#include "model/image.h"
#include "platform/messages.h"

#include <QApplication>
#include <QProgressBar>
#include <QProgressDialog>

#include <algorithm>

CProgressDialog::CProgressDialog(int captionId) : CaptionId(captionId)
{
    m_percent = FormatPercent(Position, Lower, Upper);
}

CProgressDialog::~CProgressDialog()
{
    // The owner takes input again before the dialog goes.
    if (OwnerDisabled && Owner) {
        Owner->setEnabled(true);
        // Focus goes back only if the owner has no focus widget by now, so one set meanwhile is
        // kept.
        if (m_ownerFocus && m_ownerFocus->isVisible() && m_ownerFocus->isEnabled() &&
            !Owner->focusWidget())
            m_ownerFocus->setFocus(Qt::OtherFocusReason);
    }
    m_dialog.reset();
}

QString CProgressDialog::FormatPercent(qint64 position, int lower, int upper)
{
    if (upper <= lower)
        return QStringLiteral("100%");
    qint64 p = (position - lower) * 100 / (qint64(upper) - lower);
    // Position 110 on 0..100 shows 10%, while exactly 100 stays 100% instead of becoming 0%.
    if (p != 100)
        p %= 100;
    return QString::number(p) + QLatin1Char('%');
}

bool CProgressDialog::Create(QWidget* parent)
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return false;
    QWidget* owner = parent ? parent->window() : QApplication::activeWindow();
    // An owner that is already disabled is not claimed, or the destructor would enable a window
    // something else had disabled.
    if (owner && owner->isEnabled()) {
        m_ownerFocus = owner->focusWidget();
        owner->setEnabled(false);
        Owner = owner;
        OwnerDisabled = true;
    }
    // Modeless on purpose: a modal progress dialog would let events through
    // at every step of the serialisation.
    m_dialog = std::make_unique<QProgressDialog>(owner);
    m_dialog->setWindowModality(Qt::NonModal);
    m_dialog->setWindowTitle(platform::StringTable::text(CaptionId));
    m_dialog->setCancelButton(nullptr);
    m_dialog->setAutoClose(false);
    m_dialog->setAutoReset(false);
    m_dialog->setMinimumDuration(0);
    auto bar = std::make_unique<QProgressBar>();
    bar->setTextVisible(false);
    m_bar = bar.get();
    // setBar takes ownership; m_bar only borrows the bar while m_dialog holds it.
    m_dialog->setBar(bar.release());
    m_dialog->setRange(Lower, Upper);
    m_dialog->setValue(Position);
    m_dialog->setLabelText(m_percent);
    // Disabling the owner disabled its child windows too; this one stays usable.
    m_dialog->setEnabled(true);
    m_dialog->show();
    return true;
}

void CProgressDialog::SetRange(int lower, int upper)
{
    Lower = lower;
    Upper = upper;
    // std::clamp needs ordered bounds, so an upper end below the lower one counts as equal to it.
    Position = std::clamp(Position, lower, std::max(lower, upper));
    if (m_dialog)
        m_dialog->setRange(Lower, std::max(Lower, Upper));
    show(Position);
}

int CProgressDialog::SetPos(int position)
{
    const int previous = Position;
    Position = std::clamp(position, Lower, std::max(Lower, Upper));
    show(Position);
    return previous;
}

void CProgressDialog::StepIt()
{
    const qint64 next = qint64(Position) + Step;
    qint64 pos = next;
    // From 95 by 10 on 0..100, next is 105 and the bar wraps to 5; landing exactly on 100 stays
    // there. show() gets the unwrapped 105, which FormatPercent also brings to 5%.
    if (Upper > Lower && pos > Upper)
        pos = Lower + (pos - Upper) % (qint64(Upper) - Lower);
    Position = int(std::clamp<qint64>(pos, Lower, std::max(Lower, Upper)));
    show(next);
}

void CProgressDialog::show(qint64 percentPosition)
{
    const QString text = FormatPercent(percentPosition, Lower, Upper);
    // The text is rewritten only when it changed.
    if (text != m_percent) {
        m_percent = text;
        if (m_dialog)
            m_dialog->setLabelText(text);
    }
    if (m_bar)
        m_bar->setValue(Position);
}

void CProgressDialog::InstallForDocuments()
{
    CSignData::SetDefaultProgressFactory([](int captionId, int upper, QWidget* owner) {
        auto dialog = std::make_unique<CProgressDialog>(captionId);
        // Range and step are set before Create so the dialog opens with them. Create's result is
        // ignored because the object still counts without a dialog.
        dialog->SetRange(0, upper);
        dialog->SetStep(1);
        dialog->Create(owner);
        return std::unique_ptr<ProgressSink>(std::move(dialog));
    });
    // The long picture steps, over the active window.
    CImage::SetProgressFactory([](int captionId) {
        auto dialog = std::make_unique<CProgressDialog>(captionId);
        dialog->Create(nullptr);
        return std::unique_ptr<ProgressSink>(std::move(dialog));
    });
}

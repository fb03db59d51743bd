/*
 * Puts messages on screen for a program with widgets and maps the pressed button back to the
 * answer id the caller tests. Once InstallMessageBox has registered the sink, ShowMessage and
 * ShowMessageText end up in show() and ShowNote in note(), as long as no other sink is set. Both
 * methods first test for a QApplication, since widgets cannot exist under a plain
 * QCoreApplication.
 */
#include "platform/message_box.h"

#include "platform/window_title.h"

#include <QApplication>
#include <QGridLayout>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>

#include <vector>

namespace platform {
namespace {

QString caption()
{
    const QString name = QCoreApplication::applicationName();
    return name.isEmpty() ? QStringLiteral("Tavelle") : name;
}

} // namespace

void MessageBoxSink::note(const QString& text)
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    // The first visible main window takes the note; with none visible the note is dropped.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* frame = qobject_cast<QMainWindow*>(w); frame && frame->isVisible()) {
            frame->statusBar()->showMessage(text);
            return;
        }
}

int MessageBoxSink::show(const Message& m)
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return IDOK; // no user interface to ask: the default answer
    QMessageBox box;
    box.setWindowTitle(caption());
    box.setText(m.text);
    // The icon is a number in the second hex digit, not a set of flags: MB_ICONWARNING (0x30)
    // contains the bits of MB_ICONERROR and MB_ICONQUESTION, so the digit is compared as a whole.
    switch (m.style & 0xF0) {
    case MB_ICONERROR:
        box.setIcon(QMessageBox::Critical);
        break;
    case MB_ICONQUESTION:
        box.setIcon(QMessageBox::Question);
        break;
    case MB_ICONWARNING:
        box.setIcon(QMessageBox::Warning);
        break;
    case MB_ICONINFORMATION:
        box.setIcon(QMessageBox::Information);
        break;
    default:
        break;
    }
    struct ButtonDef
    {
        QMessageBox::StandardButton button;
        int answer;
    };
    std::vector<ButtonDef> buttons;
    switch (m.style & 0x0F) {
    case MB_OKCANCEL:
        buttons = {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}};
        break;
    case MB_ABORTRETRYIGNORE:
        buttons = {{QMessageBox::Abort, IDABORT},
                   {QMessageBox::Retry, IDRETRY},
                   {QMessageBox::Ignore, IDIGNORE}};
        break;
    case MB_YESNOCANCEL:
        buttons = {
            {QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}, {QMessageBox::Cancel, IDCANCEL}};
        break;
    case MB_YESNO:
        buttons = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}};
        break;
    case MB_RETRYCANCEL:
        buttons = {{QMessageBox::Retry, IDRETRY}, {QMessageBox::Cancel, IDCANCEL}};
        break;
    default:
        buttons = {{QMessageBox::Ok, IDOK}};
        break;
    }
    QMessageBox::StandardButtons set;
    for (const auto& b : buttons)
        set |= b.button;
    box.setStandardButtons(set);
    // A box with a single button has no second one to preselect, so MB_DEFBUTTON2 falls back to
    // index 0 there.
    const size_t def = (m.style & MB_DEFBUTTON2) && buttons.size() > 1 ? 1 : 0;
    box.setDefaultButton(buttons[def].button);
    // The box sizes itself to its text; a wider title widens it.
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
        grid->addItem(new QSpacerItem(TitleWidth(&box, box.windowTitle()), 0, QSizePolicy::Minimum,
                                      QSizePolicy::Minimum),
                      grid->rowCount(), 0, 1, grid->columnCount());
    const auto pressed = QMessageBox::StandardButton(box.exec());
    for (const auto& b : buttons)
        if (b.button == pressed)
            return b.answer;
    // Reached when exec() returns something outside the list: a one-button box still answers IDOK,
    // the others IDCANCEL, even MB_YESNO, which offers no Cancel.
    return buttons.size() == 1 ? IDOK : IDCANCEL;
}

void InstallMessageBox()
{
    // Static because only its address is registered, and that must stay valid after this function
    // returns.
    static MessageBoxSink box;
    setDefaultMessageSink(&box);
}

} // namespace platform

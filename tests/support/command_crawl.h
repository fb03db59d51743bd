#pragma once

// Runs a program's commands one at a time the way a user tries them: each
// dialog a command opens is closed with Escape (or accepted with Return),
// and after each the event loop must still answer. Used by the menu crawls,
// which start the real programs under an X server of their own and walk
// their menus by the objects the programs made.
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <functional>

class QAction;
class QMenu;
class QMenuBar;
class QWidget;

namespace crawl {

// What one command did.
struct Outcome
{
    QString name;
    // The dialogs and message boxes it opened (each showing counted once),
    // by title.
    QStringList dialogs;
    // What was wrong on the way: captions, dialogs that did not close.
    QStringList problems;
    // The event loop answered after the command.
    bool answering = true;
};

// How the dialogs a command opens are answered.
enum class Answer
{
    Escape,
    Return,
};

// Runs activate; every dialog or message box that shows meanwhile or within a
// short time after is answered with the key (the dialogs open before are left
// alone). A dialog that takes no notice of the key for seconds is closed and
// named in the problems.
Outcome Run(const QString& name, const std::function<void()>& activate,
            Answer answer = Answer::Escape);

// Prints the outcome as one line; true when the command opened at most
// maxDialogs dialogs, found no problem and left the program answering.
bool Report(const Outcome& outcome, int maxDialogs = 1, FILE* out = stdout);

// The command entries of a menu bar's menus and of their submenus, in menu
// order: no separators, no entries that open a submenu.
QList<QAction*> MenuCommands(const QMenuBar* bar);
// Entries of one menu (of the menu bar, a submenu or a context menu) that
// share a mnemonic, one line a clash: "Edit: U for Undo, Duplicate".
QStringList DuplicateMnemonics(const QMenu* menu);
QStringList DuplicateMnemonics(const QMenuBar* bar);
// Captions of a window that show a literal '&': a label with a mnemonic
// but no buddy.
QStringList CaptionProblems(const QWidget* root);
// A menu text without its mnemonic marker: "Save &As..." is "Save As...".
QString Plain(const QString& text);

// Private HOME and XDG folders below a new temporary folder, as the test
// suites have; the folder's path (kept until the process ends).
QString PrivateHome();

} // namespace crawl

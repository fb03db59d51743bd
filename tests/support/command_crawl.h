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

// Every enabled entry of the menu bar's menus, in menu order, through Run and
// Report, except those leftOut names. refresh runs before each entry (the
// window brings its command states up to date), after after each one. The
// number of commands that failed, and of menus whose mnemonics clash. With
// done, the entries it holds are passed over and those run are added.
int CrawlMenus(const QMenuBar* bar, const std::function<bool(const QAction*)>& leftOut,
               const std::function<void()>& refresh, const std::function<void()>& after,
               QList<const QAction*>* done = nullptr);

// Prints a failure line; 1, to be added to a count of failures.
int Fail(const QString& what);
// Prints "ok <what>" when ok holds, else a failure line; 0 or 1, to be added
// to a count of failures.
int Check(bool ok, const QString& what);
// Runs the event loop for ms milliseconds.
void Settle(int ms);

// Calls crawl once ready() holds (polled from the event loop; a dialog
// the start showed first is closed with Escape), then ends the event loops
// with the exit status 1 when crawl returned failures, else 0.
void StartWhen(std::function<bool()> ready, std::function<int()> crawl);
// That status: 0 passed, 1 failed, 2 before the crawl ended.
int Status();

// The command entries of a menu bar's menus and of their submenus, in menu
// order: no separators, no entries that open a submenu.
QList<QAction*> MenuCommands(const QMenuBar* bar);
// Entries of one menu (of the menu bar, a submenu or a context menu) that
// share a mnemonic, one line a clash: "Edit: U for Undo, Duplicate".
QStringList DuplicateMnemonics(const QMenu* menu);
QStringList DuplicateMnemonics(const QMenuBar* bar);
// Controls of a window that share a mnemonic, among those shown: buttons,
// labels with a buddy and tabs; one line a clash.
QStringList DuplicateMnemonics(const QWidget* window);
// Captions of a window that show a literal '&' (a label with a mnemonic but
// no buddy), shown labels and buttons whose text is wider than their room,
// a row of tabs that does not show every tab, a column narrower than its
// title or shown cells or out of reach, a title wider than the window manager
// can show across the window, and a title ending in a command's dots.
QStringList CaptionProblems(const QWidget* root);
// A menu text without its mnemonic marker: "Save &As..." is "Save As...".
QString Plain(const QString& text);

// Private HOME and XDG folders below a new temporary folder, as the test
// suites have; the folder's path (kept until the process ends).
QString PrivateHome();

} // namespace crawl

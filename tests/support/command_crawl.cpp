/*
 * Runs the program's menu commands one after another and checks the windows they open. CrawlMenus
 * collects the commands and passes each to Run, which triggers it while a timer answers its
 * dialogs by key and gathers what CaptionProblems finds in them; Report then prints a line and
 * gives the verdict. StartWhen schedules a whole crawl once the program is ready, so it needs a
 * running event loop, and leaves the result in the status that Status returns. Everything works
 * through the event loop of the thread that owns the widgets.
 */
#include "support/command_crawl.h"

#include "platform/window_title.h"
#include "support/private_home.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMap>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTabBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <memory>
#include <vector>

namespace crawl {

namespace {

// How long the command's dialogs may take to appear after it returned.
constexpr int kSettleMs = 120;
// Ticks (of kTickMs) between two keys to one dialog, and before giving up.
constexpr int kTickMs = 25;
// The first key goes at tick 3 and the next at 9, 15 and so on, which is 150 ms apart at 25 ms a
// tick.
constexpr int kTicksBetweenKeys = 6;
// Counted for each showing of a dialog: 200 ticks of 25 ms are 5 seconds.
constexpr int kTicksBeforeClosing = 200;

// Goes by window type as well as class, so a window flagged as a dialog counts without being a
// QDialog. Visibility is not tested here; callers that need it ask for it themselves.
bool isDialog(const QWidget* w)
{
    if (!w->isWindow())
        return false;
    const Qt::WindowType type = w->windowType();
    if (type == Qt::SplashScreen || type == Qt::ToolTip || type == Qt::Popup)
        return false;
    // A print job's progress window closes itself; a key to it would cancel
    // the job.
    if (w->inherits("CPrintAbortDlg"))
        return false;
    // The unwanted types were sorted out above, so a QDialog shown as a pop-up does not get this
    // far.
    return qobject_cast<const QDialog*>(w) || type == Qt::Dialog || type == Qt::Sheet;
}

// A shown window that is neither a dialog nor a pop-up, tip or splash screen.
bool isOtherWindow(const QWidget* w)
{
    if (!w->isWindow() || !w->isVisible() || isDialog(w) || w->inherits("CPrintAbortDlg"))
        return false;
    const Qt::WindowType type = w->windowType();
    return type != Qt::SplashScreen && type != Qt::ToolTip && type != Qt::Popup &&
           type != Qt::Desktop;
}

// The name used in reports: the window's title, or its class name when it has none.
QString describe(const QWidget* w)
{
    QString title = w->windowTitle();
    if (title.isEmpty())
        title = QString::fromLatin1(w->metaObject()->className());
    return title;
}

// The mnemonic of a text: the character after a single '&', lower case;
// none for a text without one.
QChar mnemonicOf(const QString& text)
{
    // The loop stops one short of the end, so a trailing '&' is no mnemonic and at(i + 1) stays in
    // range. In "Save && E&xit" the doubled '&' is stepped over as a literal one and the result is
    // 'x'.
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text.at(i) != QLatin1Char('&'))
            continue;
        if (text.at(i + 1) == QLatin1Char('&')) {
            ++i;
            continue;
        }
        return text.at(i + 1).toLower();
    }
    return {};
}

} // namespace

// Notes the windows already open, starts the polling timer, calls activate and then waits until
// the dialogs are gone. activate may block in a modal dialog's own event loop; the timer keeps
// ticking there and its keys are what lets activate return. Dialogs visible beforehand are left
// alone.
Outcome Run(const QString& name, const std::function<void()>& activate, Answer answer)
{
    Outcome outcome;
    outcome.name = name;
    // These pointers serve only for comparison and are not dereferenced.
    QSet<const QWidget*> before, windowsBefore;
    for (const QWidget* w : QApplication::topLevelWidgets()) {
        if (isDialog(w) && w->isVisible())
            before.insert(w);
        if (isOtherWindow(w))
            windowsBefore.insert(w);
    }

    // One dialog's record across the ticks. The guarded pointer turns null when the dialog is
    // deleted, so a dead entry matches no live window and does not count as open.
    struct Seen
    {
        QPointer<QWidget> widget;
        bool shown = false;
        int ticks = 0;
    };
    std::vector<Seen> seen;
    const Qt::Key key = answer == Answer::Return ? Qt::Key_Return : Qt::Key_Escape;
    // Owns the connection and the posted call below. Both capture locals of this function by
    // reference, so they have to end with it.
    QObject context;
    QTimer poll;
    poll.setInterval(kTickMs);
    QObject::connect(&poll, &QTimer::timeout, &context, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (!isDialog(w) || before.contains(w))
                continue;
            auto it = std::find_if(seen.begin(), seen.end(),
                                   [w](const Seen& s) { return s.widget == w; });
            // A dialog that was hidden and comes up again is a new showing: it is listed again and
            // its ticks start from 0.
            if (!w->isVisible()) {
                if (it != seen.end())
                    it->shown = false;
                continue;
            }
            if (it == seen.end()) {
                // Adding may move the vector's storage, so the iterator is taken afresh
                // afterwards.
                seen.push_back({w, false, 0});
                it = seen.end() - 1;
            }
            // Runs once per showing, so the list counts showings and not different widgets.
            if (!it->shown) {
                it->shown = true;
                it->ticks = 0;
                outcome.dialogs << describe(w);
            }
            // The value before the increment: 0 on the tick that first sees the dialog. At tick 3,
            // about 75 ms later, it is inspected and sent its first key; the key is posted, so the
            // inspection is over before the key can close the dialog.
            const int tick = it->ticks++;
            // Looked at once the window manager has placed and sized it.
            if (tick == kTicksBetweenKeys / 2)
                outcome.problems << CaptionProblems(w);
            // By now the keys of ticks 3 to 195 have had no lasting effect. The window is closed
            // directly so that a blocked activate can return and the crawl can go on.
            if (tick >= kTicksBeforeClosing) {
                outcome.problems << QStringLiteral("\"%1\" did not close").arg(describe(w));
                if (auto* dialog = qobject_cast<QDialog*>(w))
                    dialog->reject();
                else
                    w->close();
                continue;
            }
            // The key goes in an event of its own: this tick may run inside the
            // dialog's own loop, and a dialog the key opens has its loop too.
            if (tick % kTicksBetweenKeys == kTicksBetweenKeys / 2) {
                // With w as the context object the call is dropped if the dialog is destroyed
                // first. It may also have been merely hidden by then, hence the test inside.
                QTimer::singleShot(0, w, [w, key] {
                    if (!w->isVisible())
                        return;
                    // The focus can be nowhere or in another window, for instance while the
                    // program is not the active one; the dialog itself then gets the key.
                    QWidget* target = QApplication::focusWidget();
                    if (!target || target->window() != w)
                        target = w;
                    QTest::keyClick(target, key);
                });
            }
        }
    });
    // Must come before activate, which may not return until a dialog has been answered.
    poll.start();
    activate();
    // The command's dialogs are answered; then a short quiet time for those
    // that show later (queued commands, timers).
    QElapsedTimer quiet;
    quiet.start();
    // Counts from activate's return, so time spent in modal dialogs inside it is not included.
    // Normally the loop ends much sooner, after more than 120 ms without an open dialog.
    QDeadlineTimer deadline(30000);
    while (!deadline.hasExpired()) {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        const bool open = std::any_of(seen.begin(), seen.end(), [](const Seen& s) {
            return s.widget && s.widget->isVisible();
        });
        if (open)
            quiet.restart();
        else if (quiet.elapsed() > kSettleMs)
            break;
    }
    // From here on no dialog gets another key.
    poll.stop();
    // Answering: a posted call runs.
    bool answered = false;
    QTimer::singleShot(0, &context, [&answered] { answered = true; });
    // If the 5 seconds run out, the posted call is discarded together with context and cannot
    // write to the local flag later.
    QDeadlineTimer wait(5000);
    while (!answered && !wait.hasExpired())
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    outcome.answering = answered;
    // No second main window (another start of the program, a window left open).
    for (const QWidget* w : QApplication::topLevelWidgets())
        if (isOtherWindow(w) && !windowsBefore.contains(w))
            outcome.problems << QStringLiteral("a second window \"%1\" is open").arg(describe(w));
    return outcome;
}

// Prints one line, such as "ok   Print: 1 dialog(s) [Print]", and returns whether the command
// passed: no more than maxDialogs showings, no problems, and a program that still answers.
bool Report(const Outcome& outcome, int maxDialogs, FILE* out)
{
    const bool fine =
        outcome.dialogs.size() <= maxDialogs && outcome.problems.isEmpty() && outcome.answering;
    QString line = QStringLiteral("%1 %2: %3 dialog(s)")
                       .arg(fine ? QStringLiteral("ok  ") : QStringLiteral("FAIL"), outcome.name)
                       .arg(outcome.dialogs.size());
    if (!outcome.dialogs.isEmpty())
        line +=
            QStringLiteral(" [") + outcome.dialogs.join(QStringLiteral(", ")) + QStringLiteral("]");
    if (!outcome.answering)
        line += QStringLiteral("; the program stopped answering");
    for (const QString& p : outcome.problems)
        line += QStringLiteral("; ") + p;
    std::fprintf(out, "%s\n", line.toLocal8Bit().constData());
    // Flushed at once so the line is not lost if a later command brings the program down.
    std::fflush(out);
    return fine;
}

// Returns the number of failures. With a done list, several crawls can share it: commands in it
// are skipped, and the check for duplicate mnemonics is left out. Without one, that check comes
// first and each clash counts as a failure.
int CrawlMenus(const QMenuBar* bar, const std::function<bool(const QAction*)>& leftOut,
               const std::function<void()>& refresh, const std::function<void()>& after,
               QList<const QAction*>* done)
{
    int failures = 0;
    if (!done)
        for (const QString& clash : DuplicateMnemonics(bar))
            failures += Fail(QStringLiteral("mnemonic ") + clash);
    for (QAction* a : MenuCommands(bar)) {
        const QPointer<QAction> action(a);
        if (done && done->contains(a))
            continue;
        // Runs before the enabled test, so that the test sees the state it brings about. The
        // guarded pointer turns null should refresh delete the action.
        refresh();
        if (!action || !action->isEnabled() || leftOut(action))
            continue;
        // Recorded only now, so a command that was disabled or left out this time is still open to
        // a later crawl with the same list. One that fails is not tried again.
        if (done)
            *done << a;
        const Outcome outcome = Run(Plain(action->text()), [action] {
            if (action)
                action->trigger();
        });
        if (!Report(outcome))
            ++failures;
        // Called after each command that was run, whether it passed or failed.
        after();
    }
    return failures;
}

// Returns 1 so that callers can add the result straight to a failure count.
int Fail(const QString& what)
{
    std::printf("FAIL %s\n", what.toLocal8Bit().constData());
    std::fflush(stdout);
    return 1;
}

namespace {
// Stays 2 until a crawl has finished, which tells a crawl that never ended from a passed (0) or
// failed (1) one.
int status = 2;
} // namespace

// Returns the failures to add: 0 when ok holds, otherwise the 1 from Fail.
int Check(bool ok, const QString& what)
{
    if (!ok)
        return Fail(what);
    std::printf("ok %s\n", qPrintable(what));
    std::fflush(stdout);
    return 0;
}

// Keeps handling events until ms milliseconds have gone by, in slices of up to 20 ms so the
// deadline is looked at regularly. With 0 it returns at once.
void Settle(int ms)
{
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired())
        QApplication::processEvents(QEventLoop::AllEvents, 20);
}

int Status()
{
    return status;
}

// Returns immediately. ready is asked every 100 ms with no upper limit; once it holds, the crawl
// runs after another 300 ms and the program exits with 0 or 1.
void StartWhen(std::function<bool()> ready, std::function<int()> crawl)
{
    auto* wait = new QTimer;
    wait->setInterval(100);
    QObject::connect(wait, &QTimer::timeout, [wait, ready = std::move(ready), crawl] {
        if (!ready())
            return;
        // Stopped so that the crawl is scheduled only once, as the crawl itself runs events.
        // Deletion is deferred because this code is running from the timer's own signal.
        wait->stop();
        wait->deleteLater();
        QTimer::singleShot(300, [crawl] {
            // Whatever the start showed first is closed.
            Run(QStringLiteral("start"), [] {});
            const int failures = crawl();
            std::printf("%s\n", failures ? "the crawl FAILED" : "the crawl passed");
            std::fflush(stdout);
            status = failures ? 1 : 0;
            QCoreApplication::exit(status);
        });
    });
    wait->start();
}

// Lists the commands depth first in menu order. Entries that open a submenu are replaced by its
// contents, and top entries without a menu are left out. Disabled commands are included, so
// callers test for that when they are about to run one.
QList<QAction*> MenuCommands(const QMenuBar* bar)
{
    QList<QAction*> commands;
    // A named std::function, because the lambda calls itself for submenus.
    std::function<void(const QMenu*)> walk = [&](const QMenu* menu) {
        for (QAction* a : menu->actions()) {
            if (a->isSeparator() || !a->isVisible())
                continue;
            if (a->menu())
                walk(a->menu());
            else
                commands << a;
        }
    };
    for (QAction* top : bar->actions())
        if (top->menu())
            walk(top->menu());
    return commands;
}

// Looks at one menu level only. Submenu titles count too, since they share the keys with the
// commands beside them. "&Save" and "&Send" in a File menu give "File: S for Save, Send", followed
// by all the menu's texts, which show the letters in use.
QStringList DuplicateMnemonics(const QMenu* menu)
{
    QMap<QChar, QStringList> byKey;
    QStringList all;
    for (const QAction* a : menu->actions()) {
        if (a->isSeparator() || !a->isVisible())
            continue;
        all << a->text();
        const QChar c = mnemonicOf(a->text());
        if (!c.isNull())
            byKey[c] << Plain(a->text());
    }
    QStringList clashes;
    // The map is sorted by key, so the clashes come out in the same order each time.
    for (auto it = byKey.cbegin(); it != byKey.cend(); ++it)
        if (it.value().size() > 1)
            clashes << QStringLiteral("%1: %2 for %3 (the menu: %4)")
                           .arg(Plain(menu->title()), it.key().toUpper(),
                                it.value().join(QStringLiteral(", ")),
                                all.join(QStringLiteral(" | ")));
    return clashes;
}

QStringList DuplicateMnemonics(const QMenuBar* bar)
{
    QStringList clashes;
    // The menu bar's titles share the Alt key.
    QMap<QChar, QStringList> titles;
    // Each menu is checked on its own: the same letter may serve in two different menus.
    std::function<void(const QMenu*)> walk = [&](const QMenu* menu) {
        clashes << DuplicateMnemonics(menu);
        for (const QAction* a : menu->actions())
            if (a->menu())
                walk(a->menu());
    };
    for (const QAction* top : bar->actions()) {
        if (!top->menu() || !top->isVisible())
            continue;
        const QChar c = mnemonicOf(top->text());
        if (!c.isNull())
            titles[c] << Plain(top->text());
        walk(top->menu());
    }
    for (auto it = titles.cbegin(); it != titles.cend(); ++it)
        if (it.value().size() > 1)
            clashes << QStringLiteral("menu bar: %1 for %2")
                           .arg(it.key().toUpper(), it.value().join(QStringLiteral(", ")));
    return clashes;
}

// Only visible widgets count, so controls on a tab page that is not shown do not clash with those
// on the current one.
QStringList DuplicateMnemonics(const QWidget* window)
{
    QMap<QChar, QStringList> byKey;
    const auto add = [&byKey](const QString& text) {
        const QChar c = mnemonicOf(text);
        if (!c.isNull())
            byKey[c] << Plain(text);
    };
    for (const QAbstractButton* b : window->findChildren<QAbstractButton*>())
        if (b->isVisible())
            add(b->text());
    // A label's mnemonic works only through its buddy; without one there is no key to clash.
    for (const QLabel* label : window->findChildren<QLabel*>())
        if (label->isVisible() && label->buddy())
            add(label->text());
    for (const QTabBar* tabs : window->findChildren<QTabBar*>())
        if (tabs->isVisible())
            for (int i = 0; i < tabs->count(); ++i)
                add(tabs->tabText(i));
    QStringList clashes;
    for (auto it = byKey.cbegin(); it != byKey.cend(); ++it)
        if (it.value().size() > 1)
            clashes << QStringLiteral("\"%1\": %2 for %3")
                           .arg(describe(window), it.key().toUpper(),
                                it.value().join(QStringLiteral(", ")));
    return clashes;
}

// Measures the widgets as they stand, so the window should be shown and laid out before the call.
// Each check adds a sentence per finding, and an empty list means nothing was found. The last
// checks apply only when root is a window.
QStringList CaptionProblems(const QWidget* root)
{
    QStringList problems;
    for (const QLabel* label : root->findChildren<QLabel*>()) {
        const QString text = label->text();
        // In rich text, markup and entities would be mistaken for mnemonics and counted in the
        // width.
        if (label->textFormat() == Qt::RichText || Qt::mightBeRichText(text))
            continue;
        // QLabel hides the '&' only when it has a buddy. This comes before the visibility test, so
        // hidden labels are checked for it as well.
        if (!mnemonicOf(text).isNull() && !label->buddy())
            problems << QStringLiteral("caption \"%1\" of \"%2\" shows its '&'")
                            .arg(text, describe(root));
        // A caption shown on one line must fit its label.
        if (!label->isVisible() || label->wordWrap() || !label->pixmap().isNull() || text.isEmpty())
            continue;
        // The widest line decides, measured without the mnemonic marks, which take no room when
        // drawn.
        int wide = 0;
        for (const QString& line : Plain(text).split(QLatin1Char('\n')))
            wide = std::max(wide, label->fontMetrics().horizontalAdvance(line));
        // With contents 100 pixels wide, a margin of 2 and an indent of 6, 90 pixels are left for
        // the text.
        const int room = label->contentsRect().width() - 2 * label->margin() - label->indent();
        if (wide > room)
            problems << QStringLiteral("caption \"%1\" of \"%2\" is cut (%3 pixels in %4)")
                            .arg(Plain(text), describe(root))
                            .arg(wide)
                            .arg(room);
    }
    // A check box's or radio button's caption must fit beside its indicator, and a push
    // button's inside its frame.
    for (const QAbstractButton* button : root->findChildren<QAbstractButton*>()) {
        if (!button->isVisible() || button->text().isEmpty())
            continue;
        QStyleOptionButton option;
        // The style works out the contents from this option, so it needs the button's real size,
        // state and font.
        option.initFrom(button);
        option.text = button->text();
        QStyle::SubElement contents;
        int spare = 0; // an icon's room
        if (qobject_cast<const QCheckBox*>(button))
            contents = QStyle::SE_CheckBoxContents;
        else if (qobject_cast<const QRadioButton*>(button))
            contents = QStyle::SE_RadioButtonContents;
        else if (qobject_cast<const QPushButton*>(button)) {
            contents = QStyle::SE_PushButtonContents;
            // The icon shares the contents with the caption: one 16 pixels wide takes 20 with its
            // gap.
            if (!button->icon().isNull())
                spare += button->iconSize().width() + 4;
        } else
            continue;
        // Asking the style keeps the measure right for whichever style is in use. Other kinds of
        // button, such as tool buttons, were skipped above.
        const int room = button->style()->subElementRect(contents, &option, button).width() - spare;
        int wide = 0;
        for (const QString& line : Plain(button->text()).split(QLatin1Char('\n')))
            wide = std::max(wide, button->fontMetrics().horizontalAdvance(line));
        if (wide > room)
            problems << QStringLiteral("caption \"%1\" of \"%2\" is cut (%3 pixels in %4)")
                            .arg(Plain(button->text()), describe(root))
                            .arg(wide)
                            .arg(room);
    }
    // A row of tabs shows every tab whole, without scroll arrows.
    for (const QTabBar* tabs : root->findChildren<QTabBar*>()) {
        if (!tabs->isVisible() || tabs->count() < 2)
            continue;
        // Tabs at the left or right side run downwards, so for those the heights are compared.
        const bool across =
            tabs->shape() == QTabBar::RoundedNorth || tabs->shape() == QTabBar::RoundedSouth ||
            tabs->shape() == QTabBar::TriangularNorth || tabs->shape() == QTabBar::TriangularSouth;
        // The bar's size hint spans every tab at its whole width.
        const int wanted = across ? tabs->sizeHint().width() : tabs->sizeHint().height();
        const int room = across ? tabs->width() : tabs->height();
        if (wanted > room)
            problems << QStringLiteral("the tabs of \"%1\" do not fit their row (%2 pixels in %3)")
                            .arg(describe(root))
                            .arg(wanted)
                            .arg(room);
    }
    // A column shows its title and its shown cells whole, and every column can be reached.
    for (const QAbstractItemView* view : root->findChildren<QAbstractItemView*>()) {
        const auto* table = qobject_cast<const QTableView*>(view);
        const auto* tree = qobject_cast<const QTreeView*>(view);
        // Views without a header, such as plain lists, get a null pointer here and are skipped.
        const QHeaderView* header = table  ? table->horizontalHeader()
                                    : tree ? tree->header()
                                           : nullptr;
        if (!view->isVisible() || !view->model() || !header)
            continue;
        // The right edge of the furthest shown column, in the viewport's coordinates. A column at
        // 120 that is 80 wide gives 200.
        int reach = 0;
        for (int column = 0; column < header->count(); ++column) {
            if (header->isSectionHidden(column))
                continue;
            const int width = header->sectionSize(column);
            reach = std::max(reach, header->sectionViewportPosition(column) + width);
            const QString title =
                view->model()->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
            // A hidden header or an empty title asks for no room; the cells may still do so below.
            int wanted =
                header->isVisible() && !title.isEmpty() ? header->sectionSizeHint(column) : 0;
            // The cells' own wish (the shown rows'), for a table; a tree's first column
            // also indents, which its size hint holds.
            if (view->model()->rowCount(view->rootIndex()) > 0)
                wanted = std::max(wanted, view->sizeHintForColumn(column));
            if (wanted > width)
                problems << QStringLiteral("the column \"%1\" of \"%2\" is cut (%3 pixels in %4)")
                                .arg(title.isEmpty() ? QString::number(column + 1) : title,
                                     describe(root))
                                .arg(wanted)
                                .arg(width);
        }
        // Columns wider than the view are fine as long as a scroll bar is shown to reach them.
        if (reach > view->viewport()->width() && !view->horizontalScrollBar()->isVisible())
            problems << QStringLiteral("the columns of \"%1\" reach past their view, which cannot "
                                       "scroll (%2 pixels in %3)")
                            .arg(describe(root))
                            .arg(reach)
                            .arg(view->viewport()->width());
    }
    // A number shown in an edit must fit it whole: "L00.0" is no reading of 100.0.
    for (const QLineEdit* edit : root->findChildren<QLineEdit*>()) {
        if (!edit->isVisible() || edit->text().isEmpty())
            continue;
        // Read in the default locale, so its decimal sign decides what counts as a number. Other
        // text may be longer than its edit without being reported.
        bool number = false;
        QLocale().toDouble(edit->text(), &number);
        if (!number)
            continue;
        const QMargins margins = edit->textMargins();
        // The frame and the edit's own side spacing (2 pixels a side in Qt's styles).
        const int room =
            edit->contentsRect().width() - margins.left() - margins.right() - 4 -
            (edit->hasFrame()
                 ? 2 * edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, edit)
                 : 0);
        const int wide = edit->fontMetrics().horizontalAdvance(edit->text());
        if (wide > room)
            problems << QStringLiteral("the number \"%1\" of \"%2\" is cut (%3 pixels in %4)")
                            .arg(edit->text(), describe(root))
                            .arg(wide)
                            .arg(room);
    }
    if (root->isWindow()) {
        // Every shown control a user reads or works inside its window, unless a scrolled page
        // holds it (containers may reach past while their controls stand inside).
        for (const QWidget* w : root->findChildren<QWidget*>()) {
            if (!w->isVisible() || w->isWindow())
                continue;
            // Only labels with text count; empty ones hold nothing to read.
            const auto* label = qobject_cast<const QLabel*>(w);
            if (!(qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QLineEdit*>(w) ||
                  qobject_cast<const QComboBox*>(w) || qobject_cast<const QAbstractSpinBox*>(w) ||
                  (label && !label->text().isEmpty())))
                continue;
            bool scrolled = false;
            // Any scroll area between the control and root is enough, since scrolling can bring
            // the control into view.
            for (const QWidget* p = w->parentWidget(); p && p != root; p = p->parentWidget())
                if (qobject_cast<const QScrollArea*>(p) ||
                    p->objectName() == QLatin1String("qt_scrollarea_viewport"))
                    scrolled = true;
            if (scrolled)
                continue;
            // Brought into root's coordinates, because a widget's own position is relative to its
            // parent. The whole rectangle has to lie inside, so a control that is partly cut off
            // is reported too.
            const QRect inRoot(w->mapTo(root, QPoint(0, 0)), w->size());
            if (!root->rect().contains(inRoot))
                problems << QStringLiteral("the %1 \"%2\" of \"%3\" runs past its window's edge")
                                .arg(QLatin1String(w->metaObject()->className()),
                                     w->objectName().isEmpty() && label ? Plain(label->text())
                                                                        : w->objectName(),
                                     describe(root));
        }
        // The frame geometry includes the title bar and borders, and the available geometry leaves
        // out space the desktop keeps for itself, such as a task bar.
        if (const QScreen* screen = root->screen();
            screen && root->frameGeometry().height() > screen->availableGeometry().height())
            problems << QStringLiteral("\"%1\" is taller than the screen (%2 pixels, %3 there)")
                            .arg(describe(root))
                            .arg(root->frameGeometry().height())
                            .arg(screen->availableGeometry().height());
    }
    // A title names the window; the dots of the command that opened it are no part of it.
    if (root->isWindow() && (root->windowTitle().endsWith(QLatin1String("...")) ||
                             root->windowTitle().endsWith(QChar(0x2026))))
        problems << QStringLiteral("the title \"%1\" carries the dots of a command")
                        .arg(root->windowTitle());
    if (root->isWindow() && !root->windowTitle().isEmpty() &&
        platform::TitleWidth(root, root->windowTitle()) > root->width())
        problems << QStringLiteral("the title \"%1\" is cut (%2 pixels wanted, %3 wide)")
                        .arg(root->windowTitle())
                        .arg(platform::TitleWidth(root, root->windowTitle()))
                        .arg(root->width());
    return problems;
}

// The text as a user sees it: a single '&' goes and the character after it stays, so "Save &&
// E&xit" becomes "Save & Exit". A trailing '&' has nothing to mark and is kept.
QString Plain(const QString& text)
{
    QString plain;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == QLatin1Char('&') && i + 1 < text.size())
            ++i;
        plain += text.at(i);
    }
    return plain;
}

QString PrivateHome()
{
    // Static, so each call gives the same folder; it is created on the first call and removed with
    // its contents when the program ends normally.
    static QTemporaryDir home(QDir::tempPath() + QStringLiteral("/tavelle-crawl-XXXXXX"));
    // An empty string tells the caller that no folder could be made; the private folders are then
    // not set up.
    if (!home.isValid())
        return {};
    testing_support::UsePrivateFolders(QFile::encodeName(home.path()));
    return home.path();
}

} // namespace crawl

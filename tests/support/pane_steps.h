#pragma once

// Steps that edit a form (a property pane, a dialog) the way a user does, on
// its real controls found by their object names: keys typed into the edit,
// Down pressed on the list. No pixel offsets and no counted Tab presses, so
// a form laid out anew still takes the same steps.
#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDialog>
#include <QLineEdit>
#include <QList>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QString>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>

namespace pane_steps {

// The control of form named path: "name", or "Owner/name" for the one below
// the widget named Owner when two pages hold a control of that name. Fails
// the test and gives nullptr when there is none or more than one.
template <class W = QWidget> W* control(QWidget* form, const QString& path)
{
    if (!form) {
        ADD_FAILURE() << "no form to find " << path.toStdString() << " in";
        return nullptr;
    }
    QWidget* scope = form;
    QString name = path;
    if (const qsizetype slash = path.lastIndexOf(QLatin1Char('/')); slash >= 0) {
        scope = control<QWidget>(form, path.left(slash));
        name = path.mid(slash + 1);
        if (!scope)
            return nullptr;
    }
    const QList<W*> found = scope->findChildren<W*>(name);
    if (found.size() != 1) {
        ADD_FAILURE() << found.size() << " controls named " << path.toStdString() << " in "
                      << form->objectName().toStdString();
        return nullptr;
    }
    return found.first();
}

// Brings the page that holds w to the front, as a click on its tab does.
inline void showPage(QWidget* w)
{
    for (QWidget* child = w; child && child->parentWidget(); child = child->parentWidget()) {
        auto* stack = qobject_cast<QStackedWidget*>(child->parentWidget());
        auto* tabs = stack ? qobject_cast<QTabWidget*>(stack->parentWidget()) : nullptr;
        if (tabs && tabs->currentWidget() != child)
            tabs->setCurrentWidget(child);
    }
}

// Puts the keyboard on w, on its page.
inline void focus(QWidget* w)
{
    showPage(w);
    w->activateWindow();
    w->setFocus(Qt::TabFocusReason);
}

// Types text over the edit (a line or a box of lines) named path: its text
// selected with Ctrl+A, then the keys. True when the edit was there and took
// the keys.
inline bool typeOver(QWidget* form, const QString& path, const QString& text)
{
    QWidget* edit = control<QWidget>(form, path);
    auto* line = qobject_cast<QLineEdit*>(edit);
    auto* box = qobject_cast<QPlainTextEdit*>(edit);
    if (!line && !box) {
        ADD_FAILURE() << path.toStdString() << " is no edit";
        return false;
    }
    focus(edit);
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(edit, text);
    return (line ? line->text() : box->toPlainText()) == text;
}

// Presses Down times on the list named path: each press takes the next row.
// True when the list was there and moved.
inline bool pressDown(QWidget* form, const QString& path, int times = 1)
{
    auto* combo = control<QComboBox>(form, path);
    if (!combo)
        return false;
    focus(combo);
    const int before = combo->currentIndex();
    for (int i = 0; i < times; ++i)
        QTest::keyClick(combo, Qt::Key_Down);
    return combo->currentIndex() != before;
}

// Types keys on the list named path: the row that starts with them is chosen.
// True when the list was there and shows such a row.
inline bool typeInList(QWidget* form, const QString& path, const QString& keys)
{
    auto* combo = control<QComboBox>(form, path);
    if (!combo)
        return false;
    focus(combo);
    QTest::keyClicks(combo, keys);
    return combo->currentText().startsWith(keys, Qt::CaseInsensitive);
}

// Presses Return in the dialog (on its control named path, or on the dialog),
// which should close it; fails the test and closes it when it stays open.
inline void pressReturn(QDialog* dialog, const QString& path = {})
{
    QWidget* w = path.isEmpty() ? dialog : control<QWidget>(dialog, path);
    if (w)
        QTest::keyClick(w, Qt::Key_Return);
    if (dialog->isVisible()) {
        ADD_FAILURE() << "Return did not close " << dialog->windowTitle().toStdString();
        dialog->reject();
    }
}

// Runs answer on the next modal dialog titled title that opens within ms,
// while the step that opens it waits for it to close.
inline void whenDialogOpens(const QString& title, std::function<void(QDialog*)> answer,
                            int ms = 10000)
{
    auto* timer = new QTimer;
    auto* elapsed = new QDeadlineTimer(ms);
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, elapsed, title, answer = std::move(answer)] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (dialog && dialog->windowTitle() != title)
            dialog = nullptr;
        if (!dialog && !elapsed->hasExpired())
            return;
        timer->stop();
        timer->deleteLater();
        delete elapsed;
        if (dialog)
            answer(dialog);
        else
            ADD_FAILURE() << "no dialog " << title.toStdString() << " opened";
    });
    timer->start();
}

} // namespace pane_steps

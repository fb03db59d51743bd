/*
 * Stops Alt plus a printable character from reaching a control that would take it as typed text or
 * as a search. A single filter object, owned by the application, sees key presses before their
 * receivers do and swallows those the predicate picks out.
 */
#include "platform/alt_letters.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace platform {

namespace {

class AltLetterGuard : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress ||
            !IsStrayAltLetter(watched, *static_cast<QKeyEvent*>(event)))
            return false;
        event->accept();
        return true;
    }
};

} // namespace

bool IsStrayAltLetter(const QObject* receiver, const QKeyEvent& key)
{
    // Control and Meta are in the mask so that Ctrl+Alt combinations, which type characters on
    // some layouts, pass through. Shift is left out, so Alt+Shift+A still counts as stray.
    constexpr Qt::KeyboardModifiers held = Qt::AltModifier | Qt::ControlModifier | Qt::MetaModifier;
    if ((key.modifiers() & held) != Qt::AltModifier)
        return false;
    const QString text = key.text();
    if (text.isEmpty() || !text.at(0).isPrint())
        return false;
    return qobject_cast<const QComboBox*>(receiver) ||
           qobject_cast<const QAbstractItemView*>(receiver) ||
           qobject_cast<const QLineEdit*>(receiver) ||
           qobject_cast<const QAbstractSpinBox*>(receiver) ||
           qobject_cast<const QTextEdit*>(receiver) ||
           qobject_cast<const QPlainTextEdit*>(receiver);
}

void InstallAltLetterGuard()
{
    const QString name = QStringLiteral("AltLetterGuard");
    auto* app = QCoreApplication::instance();
    // The object name marks the filter as installed, so a repeated call adds no second one.
    if (!app || app->findChild<QObject*>(name, Qt::FindDirectChildrenOnly))
        return;
    auto* guard = new AltLetterGuard(app);
    guard->setObjectName(name);
    app->installEventFilter(guard);
}

} // namespace platform

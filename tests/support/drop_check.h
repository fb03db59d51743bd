#pragma once

// A file dragged from a file manager onto a program's window and dropped: the
// source allows a copy or a move and proposes the move (as file managers do
// when a file may be moved). The programs only read the file, so each step
// must answer with the copy: a source that honours a move deletes its file.
#include <QApplication>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QWidget>

namespace drop_check {

template <class Event> class MoveProposed : public Event
{
public:
    template <class Point>
    MoveProposed(Point at, const QMimeData* data)
        : Event(at, Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier)
    {
        this->m_defaultAction = Qt::MoveAction;
        this->m_dropAction = Qt::MoveAction;
    }
};

// Drags path over the window's centre and drops it there; what went wrong,
// one line a step (empty when every step took the file as a copy).
inline QStringList DropAsFileManager(QWidget* window, const QString& path)
{
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(path)});
    const QPoint at = window->rect().center();
    QStringList problems;
    const auto check = [&problems](const char* step, const QDropEvent& e) {
        if (!e.isAccepted() || e.dropAction() != Qt::CopyAction)
            problems << QStringLiteral("%1: %2, answered with action %3 (a copy is %4)")
                            .arg(QLatin1String(step), e.isAccepted() ? QStringLiteral("accepted")
                                                                     : QStringLiteral("refused"))
                            .arg(int(e.dropAction()))
                            .arg(int(Qt::CopyAction));
    };
    MoveProposed<QDragEnterEvent> enter(at, &data);
    QApplication::sendEvent(window, &enter);
    check("drag enter", enter);
    MoveProposed<QDragMoveEvent> move(at, &data);
    QApplication::sendEvent(window, &move);
    check("drag move", move);
    MoveProposed<QDropEvent> drop(QPointF(at), &data);
    QApplication::sendEvent(window, &drop);
    check("drop", drop);
    return problems;
}

} // namespace drop_check

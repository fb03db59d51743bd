#include "platform/window_title.h"

#include <QFont>
#include <QFontMetrics>
#include <QString>
#include <QWidget>

#include <algorithm>

namespace platform {

namespace {
// The icon and three buttons of a title bar, and its margins, in lines of text.
constexpr int kTitleBarLines = 7;
} // namespace

int TitleWidth(const QWidget* window, const QString& title)
{
    QFont font = window->font();
    font.setBold(true);
    const QFontMetrics metrics(font);
    return metrics.horizontalAdvance(title) + kTitleBarLines * metrics.height();
}

void FitTitle(QWidget* dialog)
{
    dialog->setMinimumWidth(
        std::max(dialog->minimumWidth(), TitleWidth(dialog, dialog->windowTitle())));
}

} // namespace platform

#include "platform/window_title.h"

#include <QFont>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QString>
#include <QWidget>

#include <algorithm>

namespace platform {

namespace {
// The icon and three buttons of a title bar, and its margins, in lines of text.
// Window managers centre the title across the whole bar, so the buttons'
// side is wanted twice: openbox shows "Custom Barcode Style" whole from 280
// pixels on and elides it at 260.
constexpr int kTitleBarLines = 10;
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
    const int width = TitleWidth(dialog, dialog->windowTitle());
    // A message box sizes itself to its contents when shown: a row as wide as
    // the title widens it.
    if (auto* box = qobject_cast<QMessageBox*>(dialog)) {
        if (auto* grid = qobject_cast<QGridLayout*>(box->layout()))
            grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Minimum),
                          grid->rowCount(), 0, 1, grid->columnCount());
        return;
    }
    // A pixel over: at a fractional scale the window's width may round down by one.
    dialog->setMinimumWidth(std::max(dialog->minimumWidth(), width + 1));
}

} // namespace platform

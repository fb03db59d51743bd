#pragma once

class QString;
class QWidget;

namespace platform {

// The width a window needs for the window manager to show its title whole: the
// title in a bold face of the window's font, with room for the title bar's icon
// and buttons.
int TitleWidth(const QWidget* window, const QString& title);
// Widens a dialog (or a message box, once its title is set) to TitleWidth of
// its title.
void FitTitle(QWidget* dialog);

} // namespace platform

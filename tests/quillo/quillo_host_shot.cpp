// A small host of the rich-text control: a window with the control showing formatted text,
// and a picture of the whole screen once it is up:
//   xvfb-run -a -s "-screen 0 800x600x24" quillo_host_shot out.png
#include "quillo/quillo_ctrl.h"

#include <QApplication>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdio>

// The session bus library keeps a little state for the life of the process once the X
// platform has asked for the accessibility bus; nothing of ours.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libdbus-1.so\n";
}

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: quillo_host_shot out.png\n");
        return 2;
    }
    QWidget host;
    host.setWindowTitle(QStringLiteral("Rich text"));
    host.move(0, 0);
    auto* ctrl = new quillo::CQuilloCtrl(&host);
    ctrl->SetDefaultColour(0x000000);
    ctrl->SetDefaultFont(QStringLiteral("Arial"), 240, 0, false, false, false);
    ctrl->SetText(QStringLiteral(
        "Plain <b>bold</b> <i>italic</i> <u>underlined</u> x<sup>2</sup> H<sub>2</sub>O\n"
        "<font colour=\"#FF0000\">red</font> <font size=\"24\">big</font> "
        "<font face=\"Liberation Serif\">serif</font> <font colour=\"#0000FF\">blue</font>"));
    ctrl->Resize(480, 260);
    host.resize(480, 260);
    host.show();
    const QString out = QString::fromLocal8Bit(argv[1]);
    QTimer::singleShot(1500, [&] {
        const QPixmap shot = host.screen()->grabWindow(0);
        app.exit(shot.save(out) ? 0 : 1);
    });
    return app.exec();
}

// A small host of the rich-text editor dialog for the scripted run under an X server of its own:
// opens the dialog over a text element with the control of the program's plugin folder, writes
// where the script should click once the dialog is up, and the element's markup when the dialog
// ends.
//   rich_text_editor_host OUTPUT-FILE
// OUTPUT-FILE receives lines "word X Y", "bold X Y", "ok X Y" (screen coordinates) and, at the
// end, "result N" and "markup TEXT".
#include "platform/component/component_host.h"
#include "platform/messages.h"
#include "text/quillo_dlg.h"
#include "text/text.h"

#include <QApplication>
#include <QFile>
#include <QPushButton>
#include <QTextCursor>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>

#include <cstdio>

// The session bus library keeps a little state for the life of the process once the X
// platform has asked for the accessibility bus; nothing of ours.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libdbus-1.so\n";
}

namespace {

// Messages go to stderr: the script has no one to answer a box.
class StderrSink : public platform::MessageSink
{
public:
    int show(const platform::Message& m) override
    {
        std::fprintf(stderr, "%s\n", qPrintable(m.text));
        return platform::IDOK;
    }
};

void writeLine(QFile& out, const QString& line)
{
    out.write(line.toUtf8() + '\n');
    out.flush();
}

QString point(const QString& what, const QPoint& p)
{
    return QStringLiteral("%1 %2 %3").arg(what).arg(p.x()).arg(p.y());
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: rich_text_editor_host OUTPUT-FILE\n");
        return 2;
    }
    QFile out(QString::fromLocal8Bit(argv[1]));
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 2;
    platform::StringTable::load(QStringLiteral(TAVELLE_RESOURCES "/strings/tavelle.txt"));
    StderrSink sink;
    platform::setMessageSink(&sink);

    CText text;
    text.BaseFont.SetFaceName(QStringLiteral("Arial"));
    text.BaseFont.SetHeight(80);
    text.SampleText = QStringLiteral("Hello world");

    CQuilloDlg dialog(platform::ComponentHost(platform::ComponentHost::ProgramPluginFolder()));
    dialog.Element = &text;
    dialog.move(0, 0);
    QTimer::singleShot(1500, &dialog, [&] {
        auto* edit = dialog.Control().Window()->findChild<QTextEdit*>();
        auto* bold = dialog.Control().Window()->findChild<QToolButton*>(QStringLiteral("101"));
        if (!edit || !bold) {
            writeLine(out, QStringLiteral("error no editing area or bold button"));
            return;
        }
        QTextCursor inWord(edit->document());
        inWord.setPosition(8); // between "wo" and "rld"
        writeLine(out, point(QStringLiteral("word"),
                             edit->viewport()->mapToGlobal(edit->cursorRect(inWord).center())));
        writeLine(out, point(QStringLiteral("bold"), bold->mapToGlobal(bold->rect().center())));
        writeLine(out, point(QStringLiteral("ok"),
                             dialog.OkButton()->mapToGlobal(dialog.OkButton()->rect().center())));
    });
    const int result = dialog.DoModal();
    writeLine(out, QStringLiteral("result %1").arg(result));
    writeLine(out, QStringLiteral("markup ") + text.SampleText);
    platform::setMessageSink(nullptr);
    return result == QDialog::Accepted ? 0 : 1;
}

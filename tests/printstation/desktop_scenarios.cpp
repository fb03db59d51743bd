// The print station as its main() starts it, under an X server of its own
// (tests/support/menu_crawl.sh), on a folder of four labels: a click on the
// second label of the file list with the mouse, then Down, End and Home on
// the keyboard, all sent by the X server itself (xdotool) as a user's are.
// After each the list's current label and the preview must follow. With
// "start-keys" the same keys come first, with nothing clicked: the label the
// program opened is where they start. With "folder-change" another folder
// is clicked in the tree: the label previewed goes, and with it the footer's
// printer and paper; Tab and the first Down then select the first label of
// the list. With "drop" a label is
// dropped as a file manager proposing a move drops it: taken as a copy and
// previewed. Prints one line a check; exits 0 when every one passed.
#include "app/frame_factory.h"
#include "app/plakor.h"
#include "app/program_main.h"
#include "printstation/browse_view.h"
#include "printstation/main_frame.h"
#include "printstation/preview_pane.h"
#include "printstation/print_frames.h"
#include "support/command_crawl.h"
#include "support/drop_check.h"
#include "support/label_crawl.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTreeWidget>

#include <cstdio>

namespace {

int failures = 0;
QString folder;

void check(bool ok, const QString& what)
{
    failures += crawl::Check(ok, what);
}

CMainFrame* frame()
{
    return crawl::MainFrameOf<CMainFrame>();
}

void settle(int ms)
{
    crawl::Settle(ms);
}

// The X server's own input: xdotool with these arguments.
bool xdotool(const QStringList& args)
{
    const bool ran = QProcess::execute(QStringLiteral("xdotool"), args) == 0;
    settle(600);
    return ran;
}

QAbstractItemView* fileList(CMainFrame* f)
{
    for (const char* name : {"FileIcons", "FileDetails"})
        if (auto* v = f->findChild<QAbstractItemView*>(QLatin1String(name)); v && v->isVisible())
            return v;
    return nullptr;
}

// The keys walk the list from its current label: the one clicked first
// (clickFirst), or the one the program opened, with nothing clicked.
int listKeysScenario(bool clickFirst)
{
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty()) {
        std::printf("skipped: xdotool is not installed\n");
        return 0;
    }
    CMainFrame* f = frame();
    f->activateWindow();
    settle(500);
    xdotool(
        {QStringLiteral("windowactivate"), QStringLiteral("--sync"), QString::number(f->winId())});
    QAbstractItemView* list = fileList(f);
    if (!list || !list->model() || list->model()->rowCount(list->rootIndex()) != 4) {
        check(false, QStringLiteral("the list shows the folder's four labels"));
        return failures;
    }
    const QAbstractItemModel* model = list->model();
    const auto nameAt = [&](int row) {
        return model->index(row, 0, list->rootIndex()).data().toString();
    };
    const auto shown = [f] {
        return f->GetBrowseView()->Preview()->FieldText(CPreviewPane::IdFile);
    };
    const auto expect = [&](const QString& what, int row) {
        const QString current = list->currentIndex().data().toString();
        check(list->currentIndex().row() == row &&
                  shown().startsWith(nameAt(row).section('.', 0, 0)),
              QStringLiteral("%1: %2 is current and previewed (current %3, preview %4, the folder "
                             "%5)")
                  .arg(what, nameAt(row), current, shown(), f->GetBrowseView()->SelectedFolder()));
    };
    const auto nameOf = [](const QWidget* w) {
        return w ? QString::fromLatin1(w->metaObject()->className()) + QLatin1Char(' ') +
                       w->objectName()
                 : QStringLiteral("nothing");
    };

    int start = 0;
    if (clickFirst) {
        const QRect second = list->visualRect(model->index(1, 0, list->rootIndex()));
        const QPoint at = list->viewport()->mapToGlobal(second.center());
        check(
            xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(at.x()),
                     QString::number(at.y()), QStringLiteral("click"), QStringLiteral("1")}),
            QStringLiteral("xdotool clicked"));
        start = 1;
    }
    expect(clickFirst ? QStringLiteral("a click on the second label")
                      : QStringLiteral("the label opened"),
           start);
    check(QApplication::focusWidget() == list,
          QStringLiteral("the list has the keyboard (the focus is on %1, the active window %2)")
              .arg(nameOf(QApplication::focusWidget()), nameOf(QApplication::activeWindow())));
    const std::pair<const char*, int> keys[] = {{"Down", start + 1}, {"End", 3}, {"Home", 0}};
    for (const auto& [key, row] : keys) {
        xdotool({QStringLiteral("key"), QLatin1String(key)});
        expect(QLatin1String(key), row);
    }
    return failures;
}

// The folder beside the labels' folder, with a label of its own.
QString otherFolder()
{
    return QFileInfo(folder).absolutePath() + QStringLiteral("/other");
}

// Another folder chosen in the tree with the mouse: the label of the folder
// left goes from the preview and the File field.
int folderChangeScenario()
{
    CMainFrame* f = frame();
    CPreviewPane* preview = f->GetBrowseView()->Preview();
    auto* tree = f->findChild<QTreeWidget*>(QStringLiteral("FolderTree"));
    QTreeWidgetItem* current = tree ? tree->currentItem() : nullptr;
    QTreeWidgetItem* other = nullptr;
    for (int i = 0; current && current->parent() && i < current->parent()->childCount(); ++i)
        if (current->parent()->child(i)->text(0) == QLatin1String("other"))
            other = current->parent()->child(i);
    if (!other || preview->LoadedPath().isEmpty()) {
        check(false, QStringLiteral("the tree shows the folder beside the labels' and a label "
                                    "is previewed"));
        return failures;
    }
    tree->scrollToItem(other);
    settle(200);
    const QPoint at = tree->viewport()->mapToGlobal(tree->visualItemRect(other).center());
    check(xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(at.x()),
                   QString::number(at.y()), QStringLiteral("click"), QStringLiteral("1")}),
          QStringLiteral("xdotool clicked"));
    check(f->GetBrowseView()->SelectedFolder() == otherFolder(),
          QStringLiteral("the folder clicked is chosen (%1)")
              .arg(f->GetBrowseView()->SelectedFolder()));
    check(preview->LoadedPath().isEmpty() && preview->FieldText(CPreviewPane::IdFile).isEmpty() &&
              preview->FieldText(CPreviewPane::IdTitle).isEmpty(),
          QStringLiteral("the label left is no longer previewed (the preview shows \"%1\", the "
                         "File field \"%2\")")
              .arg(preview->LoadedPath(), preview->FieldText(CPreviewPane::IdFile)));
    check(f->PrinterText().isEmpty() && f->PaperText().isEmpty(),
          QStringLiteral("the footer names no printer or paper (\"%1\", \"%2\")")
              .arg(f->PrinterText(), f->PaperText()));

    // From the tree into the list with Tab: the first Down selects the first
    // label and previews it.
    xdotool({QStringLiteral("key"), QStringLiteral("Tab")});
    QAbstractItemView* list = fileList(f);
    check(list && QApplication::focusWidget() == list,
          QStringLiteral("Tab from the tree gives the keyboard to the file list"));
    xdotool({QStringLiteral("key"), QStringLiteral("Down")});
    const QString first = otherFolder() + QStringLiteral("/Figs.lab");
    check(list && list->selectionModel()->isRowSelected(0, list->rootIndex()) &&
              QFileInfo(preview->LoadedPath()) == QFileInfo(first),
          QStringLiteral("the first Down selects the first label and previews it (the preview "
                         "shows \"%1\")")
              .arg(preview->LoadedPath()));
    check(!f->PrinterText().isEmpty() && !f->PaperText().isEmpty(),
          QStringLiteral("the footer names its printer and paper"));
    return failures;
}

// A label dropped from a file manager that proposes a move.
int dropScenario()
{
    CMainFrame* f = frame();
    const QString dropped = otherFolder() + QStringLiteral("/Figs.lab");
    const QStringList problems = drop_check::DropAsFileManager(f, dropped);
    check(problems.isEmpty(),
          QStringLiteral("a file dropped as a move is taken as a copy") +
              (problems.isEmpty() ? QString()
                                  : QStringLiteral(": ") + problems.join(QStringLiteral("; "))));
    CPreviewPane* preview = f->GetBrowseView()->Preview();
    QDeadlineTimer deadline(10000);
    while (QFileInfo(preview->LoadedPath()) != QFileInfo(dropped) && !deadline.hasExpired())
        settle(50);
    check(QFileInfo(preview->LoadedPath()) == QFileInfo(dropped),
          QStringLiteral("the dropped label is previewed (the preview shows %1)")
              .arg(preview->LoadedPath()));
    check(QFile::exists(dropped), QStringLiteral("the dropped file is where it was"));
    return failures;
}

QString scenario;

int runScenario()
{
    if (scenario == QLatin1String("folder-change"))
        return folderChangeScenario();
    if (scenario == QLatin1String("drop"))
        return dropScenario();
    return listKeysScenario(scenario != QLatin1String("start-keys"));
}

void startScenario()
{
    crawl::StartWhen([] { return frame() && frame()->isVisible(); }, runScenario);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(startScenario)

int main(int argc, char** argv)
{
    const QString home = crawl::PrivateHome();
    if (home.isEmpty() || argc < 1)
        return 2;
    if (argc > 1)
        scenario = QString::fromLocal8Bit(argv[1]);
    folder = home + QStringLiteral("/labels");
    QDir().mkpath(folder);
    for (const char* name : {"Apples.lab", "Beans.lab", "Carrots.lab", "Dates.lab"}) {
        const QString label = folder + QLatin1Char('/') + QLatin1String(name);
        if (!QFile::copy(QStringLiteral(SAMPLE_LABEL), label))
            return 2;
        QFile::setPermissions(label, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    QDir().mkpath(otherFolder());
    if (!QFile::copy(QStringLiteral(SAMPLE_LABEL), otherFolder() + QStringLiteral("/Figs.lab")))
        return 2;
    QByteArray program(argv[0]), nosplash("-nosplash"),
        file(QFile::encodeName(folder + QStringLiteral("/Apples.lab")));
    char* args[] = {program.data(), nosplash.data(), file.data(), nullptr};
    RegisterPrintStationDataEntry();
    const int code =
        RunLabelProgram(3, args, {"tavelle-print", "the print station", PrintStationFrames()});
    return crawl::Status() != 0 ? crawl::Status() : code;
}

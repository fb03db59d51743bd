// The designer as its main() starts it, on the sample label, under an X
// server of its own (tests/support/menu_crawl.sh), tried as a user at the
// desktop tries it. The scenario is named on the command line:
//   symbol      an insert of a symbol abandoned after its dialog (Select
//               tool, Escape) leaves nothing; one that is placed is one undo
//               step and marks the label
//   checkables  every checkable control of every property pane toggles when
//               clicked at its visible centre through the window
//   help        Help with a launcher that finds no browser says so once,
//               naming the help file; with one that opens it, nothing is said
//   zoom        the desktop's zoom keys and Ctrl+wheel over the label
//   print-keys  Ctrl+P from the property pane's Field list starts printing
//   return      "Return to Label Design" shows the label as before
//   rows        every data-entry row's boxes lie in the pane (run it on a
//               screen of 1366 x 768)
//   tab-text    Tab leaves the Text fields of the text and arc text forms
//               unchanged, Shift+Tab comes back; the table's Format takes
//               Tab, Ctrl+Tab leaves it
//   escape-pane Escape abandons an armed insert tool with the keyboard in the
//               property pane (an open list takes it first)
//   symbol-font Select Symbol lists the characters as the chosen face draws
//   wheel-pane  the wheel over a pane's list box scrolls the pane unless the
//               box has the keyboard
//   place-text  a text placed with a click: its Text field in sight with the
//               keyboard and the sample selected, the whole label in sight
//   dialog-folder File/Open and Text Export start in the label's folder
//   barcode-tracker a linear and a 2D symbol clicked show their outline, the
//               linear one its handles across the bars, and the mouse on its
//               top handle makes the bars taller
//   barcode-style "Custom Barcode Style" shows its captions and title whole
//   drop        a label dropped from a file manager that proposes a move is
//               taken as a copy and opens
//   keyboard    where the keys go: the design view frames itself while it has
//               the keyboard and Tab there selects the next element; a field
//               of the selected box's form is one Alt+letter away; a menu
//               closed with Escape gives the keyboard back to that field
// Mouse clicks and keys go to the top-level window, which hands them to the
// widget under the point or with the focus, as the window system's do; the
// wheel comes from the X server itself (xdotool). Prints one line a check;
// exits 0 when every one passed.
#include "app/command_ids.h"
#include "app/frame_factory.h"
#include "app/plakor.h"
#include "app/program_main.h"
#include "barcode/barcode.h"
#include "barcode/barcode_style_dlg.h"
#include "database/database_link.h"
#include "designer/design_view.h"
#include "designer/designer_frames.h"
#include "designer/element_forms.h"
#include "designer/main_frame.h"
#include "document/data_ctrl.h"
#include "document/sign_data.h"
#include "model/element.h"
#include "model/element_list.h"
#include "model/helpers.h"
#include "model/undo.h"
#include "platform/data_locations.h"
#include "platform/font_catalogue.h"
#include "platform/message_ids.h"
#include "platform/messages.h"
#include "printing/paper.h"
#include "support/command_crawl.h"
#include "support/drop_check.h"
#include "support/label_crawl.h"
#include "text/text.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QImage>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTabWidget>
#include <QTest>
#include <QTextCursor>
#include <QTimer>
#include <QWindow>

#include <cstdio>
#include <cstdlib>

namespace {

int failures = 0;
QString scenario;
QString home;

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

// The window active, as a user's click on it makes it.
void activate(QWidget* top)
{
    top->activateWindow();
    QApplication::setActiveWindow(top);
    QDeadlineTimer deadline(3000);
    while (QApplication::activeWindow() != top && !deadline.hasExpired())
        QApplication::processEvents(QEventLoop::AllEvents, 20);
}

// A left click at a point of w, given to w's top-level window there.
void clickThroughWindow(QWidget* w, QPoint at)
{
    QWidget* top = w->window();
    QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {}, w->mapTo(top, at));
    settle(80);
}

// A key given to the top-level window, as the keyboard's go to the widget
// with the focus after the window's shortcuts.
void keyThroughWindow(QWidget* top, Qt::Key key, Qt::KeyboardModifiers modifiers = {})
{
    QTest::keyClick(top->windowHandle(), key, modifiers);
    settle(80);
}

bool labelModified()
{
    return theApp.Document() && theApp.Document()->IsModified();
}

bool undoEnabled(CMainFrame* f)
{
    f->UpdateCommandUI();
    const QAction* undo = f->Action(IdEditUndo);
    return undo && undo->isEnabled();
}

// ---- symbol -------------------------------------------------------------------

// Insert/Symbol with the dialog answered OK: whether the dialog opened once.
bool insertSymbol(CMainFrame* f)
{
    const crawl::Outcome outcome = crawl::Run(
        QStringLiteral("Insert Symbol"), [f] { f->Action(IdInsertSymbol)->trigger(); },
        crawl::Answer::Return);
    return outcome.dialogs.size() == 1;
}

int symbolScenario()
{
    CMainFrame* f = frame();
    CDesignView* view = f->GetDesignView();
    activate(f);
    const int before = theElementList.GetCount();
    check(!labelModified() && !undoEnabled(f), QStringLiteral("the sample label opens unchanged"));

    struct Abandon
    {
        const char* how;
        std::function<void()> act;
    };
    const Abandon routes[] = {
        {"the Select tool", [f] { f->Action(IdSelect)->trigger(); }},
        {"Escape",
         [f, view] {
             view->setFocus();
             keyThroughWindow(f, Qt::Key_Escape);
         }},
    };
    for (const Abandon& route : routes) {
        const QString what = QStringLiteral("a symbol abandoned by %1").arg(route.how);
        check(insertSymbol(f), what + QStringLiteral(": the Select Symbol dialog opened once"));
        check(theElementList.GetCount() == before + 1,
              what + QStringLiteral(": the symbol waits to be placed"));
        route.act();
        settle(200);
        check(theElementList.GetCount() == before,
              what + QStringLiteral(": the label keeps its %1 elements (has %2)")
                         .arg(before)
                         .arg(theElementList.GetCount()));
        check(!labelModified() && !f->isWindowModified(),
              what + QStringLiteral(": the label is not marked changed"));
        check(!undoEnabled(f), what + QStringLiteral(": nothing to undo"));
    }

    // Placed by a click on the label: one element more, marked, one undo step.
    check(insertSymbol(f), QStringLiteral("a placed symbol: the dialog opened once"));
    const QRect area = view->DrawingArea();
    clickThroughWindow(view->viewport(), area.center());
    settle(200);
    check(theElementList.GetCount() == before + 1,
          QStringLiteral("a placed symbol is on the label"));
    check(labelModified() && f->isWindowModified(),
          QStringLiteral("a placed symbol marks the label (title \"%1\")").arg(f->windowTitle()));
    check(undoEnabled(f), QStringLiteral("a placed symbol can be undone"));
    f->Action(IdEditUndo)->trigger();
    settle(200);
    check(theElementList.GetCount() == before && !undoEnabled(f),
          QStringLiteral("one Undo takes the placed symbol away, and nothing is left to undo"));
    return failures;
}

// ---- checkables ---------------------------------------------------------------

// The part of the button a user sees and clicks: the box or circle with its
// caption for check boxes and radio buttons, the whole button otherwise;
// only what is not clipped away.
QRect visibleFace(QAbstractButton* b)
{
    QRect face = b->rect();
    QStyleOptionButton option;
    option.initFrom(b);
    option.text = b->text();
    option.icon = b->icon();
    option.iconSize = b->iconSize();
    if (qobject_cast<QCheckBox*>(b))
        face = b->style()->subElementRect(QStyle::SE_CheckBoxClickRect, &option, b);
    else if (qobject_cast<QRadioButton*>(b))
        face = b->style()->subElementRect(QStyle::SE_RadioButtonClickRect, &option, b);
    return face & b->visibleRegion().boundingRect();
}

QString nameOf(const QWidget* w)
{
    if (!w)
        return QStringLiteral("nothing");
    QString name = QString::fromLatin1(w->metaObject()->className());
    if (!w->objectName().isEmpty())
        name += QLatin1Char(' ') + w->objectName();
    if (const auto* b = qobject_cast<const QAbstractButton*>(w); b && !b->text().isEmpty())
        name += QStringLiteral(" \"%1\"").arg(crawl::Plain(b->text()));
    return name;
}

// Clicks one control; whether it toggled. Dialogs it opens are closed.
bool clickToggles(const QString& form, QAbstractButton* b)
{
    for (QWidget* p = b->parentWidget(); p; p = p->parentWidget())
        if (auto* area = qobject_cast<QScrollArea*>(p)) {
            area->ensureWidgetVisible(b, 4, 4);
            break;
        }
    settle(30);
    const QRect face = visibleFace(b);
    const QString what = form + QStringLiteral(": ") + nameOf(b);
    if (face.isEmpty()) {
        check(false, what + QStringLiteral(" has no visible part"));
        return false;
    }
    QWidget* top = b->window();
    const QPoint at = b->mapTo(top, face.center());
    const QWidget* under = top->childAt(at);
    const auto* box = qobject_cast<QCheckBox*>(b);
    const int state = box ? int(box->checkState()) : int(b->isChecked());
    const QPointer<QAbstractButton> guard(b);
    crawl::Run(what, [b, face] { clickThroughWindow(b, face.center()); });
    if (!guard) {
        std::printf("ok %s (its form was rebuilt)\n", qPrintable(what));
        return true;
    }
    const int now = box ? int(box->checkState()) : int(b->isChecked());
    check(now != state, what + (now != state ? QString()
                                             : QStringLiteral(" did not toggle: the "
                                                              "click went to ") +
                                                   nameOf(under)));
    return now != state;
}

bool exclusive(const QAbstractButton* b)
{
    return b->autoExclusive() || (b->group() && b->group()->exclusive());
}

void clickEveryCheckable(const QString& form, QWidget* pane)
{
    // Each page of each tab control in turn.
    QList<std::pair<QPointer<QTabWidget>, int>> pages{{nullptr, 0}};
    for (QTabWidget* tabs : pane->findChildren<QTabWidget*>())
        for (int i = 0; i < tabs->count(); ++i)
            pages.append({tabs, i});
    for (const auto& [tabs, index] : pages) {
        if (tabs) {
            tabs->setCurrentIndex(index);
            settle(100);
        }
        const QString where =
            tabs ? form + QStringLiteral(" / ") + crawl::Plain(tabs->tabText(index)) : form;
        QList<QPointer<QAbstractButton>> buttons, later;
        for (QAbstractButton* b : pane->findChildren<QAbstractButton*>())
            if (b->isCheckable() && b->isVisible() && b->isEnabled())
                buttons << b;
        // A chosen radio button is clicked once another of its group has
        // taken the choice from it.
        for (int pass = 0; pass < 2; ++pass) {
            for (const QPointer<QAbstractButton>& b : std::as_const(pass ? later : buttons)) {
                if (!b || !b->isVisible() || !b->isEnabled())
                    continue;
                if (exclusive(b) && b->isChecked()) {
                    if (pass == 0)
                        later << b;
                    continue;
                }
                clickToggles(where, b);
            }
        }
    }
}

int checkablesScenario()
{
    CMainFrame* f = frame();
    activate(f);
    const char* classes[] = {"CLine",       "CBox",        "CEllipse",    "CImage",
                             "CText",       "CSymbol",     "CArcText",    "CTable",
                             "CPriceField", "CCode39",     "CDataMatrix", "CPDF417",
                             "CUccEan128",  "CGS1DMatrix", "CGS1DataBar", "CQRCode"};
    for (const char* cls : classes) {
        CElement* e = theElementList.CreateElement(QByteArray(cls));
        if (!e) {
            check(false, QStringLiteral("%1 cannot be made").arg(QLatin1String(cls)));
            continue;
        }
        e->SetBounds(nullptr, {100, 100, 500, 300});
        f->ShowPropertyView(e);
        settle(300);
        if (QWidget* pane = f->PaneWidget(0, 1))
            clickEveryCheckable(QLatin1String(cls), pane);
        f->ShowPropertyView(nullptr);
        settle(100);
        if (CElement* still = theElementList.FindById(e->Id()))
            theElementList.DeleteElement(still);
    }
    // The label's own pane.
    f->ShowPropertyView(nullptr);
    settle(300);
    if (QWidget* pane = f->PaneWidget(0, 1))
        clickEveryCheckable(QStringLiteral("label"), pane);
    return failures;
}

// ---- help -----------------------------------------------------------------------

// Puts a launcher first on the PATH that ends with status after writing its
// arguments to a file; the file's path.
QString installLauncher(int status)
{
    const QString bin = home + QStringLiteral("/launcher-%1").arg(status);
    QDir().mkpath(bin);
    const QString opened = bin + QStringLiteral("/opened");
    QFile script(bin + QStringLiteral("/xdg-open"));
    if (!script.open(QIODevice::WriteOnly))
        return {};
    script.write(QStringLiteral("#!/bin/sh\nsleep 0.3\nprintf '%s\\n' \"$*\" > '%1'\n%2exit %3\n")
                     .arg(opened, status
                                      ? QStringLiteral("echo 'xdg-open: no method available' >&2\n")
                                      : QString())
                     .arg(status)
                     .toUtf8());
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("PATH", QFile::encodeName(bin) + ':' + qgetenv("PATH"));
    return opened;
}

int helpScenario()
{
    CMainFrame* f = frame();
    const QByteArray path = qgetenv("PATH");
    for (const int status : {3, 0}) {
        qputenv("PATH", path);
        const QString opened = installLauncher(status);
        const QString what = QStringLiteral("F1 with a launcher ending %1").arg(status);
        activate(f);
        f->GetDesignView()->setFocus();
        // Each message is read and closed as it shows, from within its own
        // event loop.
        QStringList messages;
        QTimer answer;
        answer.setInterval(50);
        QObject::connect(&answer, &QTimer::timeout, [&messages] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                messages << box->text();
                box->reject();
            }
        });
        answer.start();
        keyThroughWindow(f, Qt::Key_F1);
        settle(5000);
        answer.stop();
        check(QFile::exists(opened), what + QStringLiteral(": the launcher ran"));
        QFile file(opened);
        file.open(QIODevice::ReadOnly);
        check(QString::fromUtf8(file.readAll()).contains(QStringLiteral("Tavelle.html")),
              what + QStringLiteral(": the launcher was given the help file"));
        if (status) {
            check(messages.size() == 1 &&
                      messages.first().contains(QStringLiteral("/Tavelle.html")),
                  what + QStringLiteral(": one message naming the help file (%1: %2)")
                             .arg(messages.size())
                             .arg(messages.join(QStringLiteral(" | "))));
        } else {
            check(
                messages.isEmpty(),
                what +
                    QStringLiteral(": no message (%1)").arg(messages.join(QStringLiteral(" | "))));
        }
    }
    qputenv("PATH", path);
    return failures;
}

// ---- zoom -----------------------------------------------------------------------

// The wheel turned one notch (button 4 up, 5 down) by the X server with the
// pointer at a global point and Ctrl held or not.
bool wheelAt(QPoint global, int button, bool control)
{
    QStringList args{QStringLiteral("mousemove"), QStringLiteral("--sync"),
                     QString::number(global.x()), QString::number(global.y())};
    if (control)
        args << QStringLiteral("keydown") << QStringLiteral("ctrl");
    args << QStringLiteral("click") << QString::number(button);
    if (control)
        args << QStringLiteral("keyup") << QStringLiteral("ctrl");
    const bool ran = QProcess::execute(QStringLiteral("xdotool"), args) == 0;
    settle(400);
    return ran;
}

int zoomScenario()
{
    CMainFrame* f = frame();
    CDesignView* view = f->GetDesignView();
    activate(f);
    view->setFocus();
    settle(200);
    struct Key
    {
        Qt::Key key;
        const char* name;
        bool in;
    };
    const Key keys[] = {{Qt::Key_Plus, "Ctrl++", true},
                        {Qt::Key_Equal, "Ctrl+=", true},
                        {Qt::Key_Minus, "Ctrl+-", false}};
    for (const Key& k : keys) {
        const int before = view->Zoom();
        const int expected = k.in ? CDesignView::ZoomedIn(before) : CDesignView::ZoomedOut(before);
        keyThroughWindow(f, k.key, Qt::ControlModifier);
        check(view->Zoom() == expected,
              QStringLiteral("%1 in the label: %2 %, then %3 % (wanted %4 %)")
                  .arg(QLatin1String(k.name))
                  .arg(before)
                  .arg(view->Zoom())
                  .arg(expected));
    }
    keyThroughWindow(f, Qt::Key_0, Qt::ControlModifier);
    check(view->Zoom() == 100 && view->ZoomMode() == CDesignView::ZoomFullSize,
          QStringLiteral("Ctrl+0 shows the label full size (%1 %)").arg(view->Zoom()));

    // From the property pane's name box too.
    if (theElementList.GetCount()) {
        f->ShowPropertyView(theElementList.GetAt(0));
        settle(300);
    }
    QWidget* pane = f->PaneWidget(0, 1);
    auto* name = pane ? pane->findChild<QLineEdit*>(QStringLiteral("name")) : nullptr;
    if (name) {
        name->setFocus();
        settle(50);
        const int before = view->Zoom();
        keyThroughWindow(f, Qt::Key_Equal, Qt::ControlModifier);
        check(view->Zoom() == CDesignView::ZoomedIn(before),
              QStringLiteral("Ctrl+= with the focus in the pane's Element Name: %1 %, then %2 %")
                  .arg(before)
                  .arg(view->Zoom()));
    } else {
        check(false, QStringLiteral("the first element's pane has no name box"));
    }

    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty()) {
        std::printf("skipped Ctrl+wheel: xdotool is not installed\n");
        return failures;
    }
    view->OnViewWholeLabel();
    settle(200);
    const QRect area = view->DrawingArea();
    const QPoint device(area.left() + area.width() / 3, area.top() + area.height() / 3);
    const QPoint global = view->viewport()->mapToGlobal(device);
    const QPoint logical = DeviceToLogical(view->mapping(), device.x(), device.y());
    struct Turn
    {
        int button;
        bool control;
        const char* name;
    };
    const Turn turns[] = {
        {4, true, "Ctrl+wheel up"}, {5, true, "Ctrl+wheel down"}, {4, false, "the wheel alone"}};
    for (const Turn& t : turns) {
        const int before = view->Zoom();
        const int expected = !t.control      ? before
                             : t.button == 4 ? CDesignView::ZoomedIn(before)
                                             : CDesignView::ZoomedOut(before);
        const bool ran = wheelAt(global, t.button, t.control);
        const QPoint now = LogicalToDevice(view->mapping(), logical.x(), logical.y());
        check(ran && view->Zoom() == expected,
              QStringLiteral("%1 over the label: %2 %, then %3 % (wanted %4 %)")
                  .arg(QLatin1String(t.name))
                  .arg(before)
                  .arg(view->Zoom())
                  .arg(expected));
        if (t.control)
            check((now - device).manhattanLength() <= 2,
                  QStringLiteral("%1 keeps the label's point under the pointer (moved by %2, %3)")
                      .arg(QLatin1String(t.name))
                      .arg(now.x() - device.x())
                      .arg(now.y() - device.y()));
    }
    return failures;
}

// ---- print keys -----------------------------------------------------------------

// A table of articles in an SQLite file the label's link connects to.
bool connectArticles()
{
    const QString database = home + QStringLiteral("/articles.db");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "writer");
        db.setDatabaseName(database);
        if (!db.open())
            return false;
        QSqlQuery q(db);
        q.exec(QStringLiteral("CREATE TABLE Articles (ID INTEGER, Code TEXT, Name TEXT)"));
        q.exec(QStringLiteral("INSERT INTO Articles VALUES (1, '00123', 'Pears')"));
        db.close();
    }
    QSqlDatabase::removeDatabase("writer");
    theDatabaseLink.LinkType = LINK_DATA_SOURCE;
    return theDatabaseLink.Connect(database, true) &&
           theDatabaseLink.OpenTable(QStringLiteral("Articles")) && theDatabaseLink.Requery() == 1;
}

// Ctrl+P through the window with the focus where focus() puts it: printing
// starts (its dialog, or data entry for a label fed from data).
void printKey(CMainFrame* f, const QString& where, const std::function<QWidget*()>& focus)
{
    activate(f);
    QWidget* target = focus();
    if (!target) {
        check(false, where + QStringLiteral(": nothing to focus"));
        return;
    }
    target->setFocus();
    settle(50);
    const bool focused =
        QApplication::focusWidget() == target || target->isAncestorOf(QApplication::focusWidget());
    bool entered = false;
    const crawl::Outcome outcome = crawl::Run(where + QStringLiteral(" > Ctrl+P"), [f, &entered] {
        keyThroughWindow(f, Qt::Key_P, Qt::ControlModifier);
        entered = f->m_bDataEntryMode;
    });
    check(focused && (entered || !outcome.dialogs.isEmpty()),
          QStringLiteral("Ctrl+P with the focus in %1 starts printing (%2)")
              .arg(where, entered ? QStringLiteral("data entry")
                                  : outcome.dialogs.join(QStringLiteral(", "))));
    crawl::LeaveDataEntry(f);
    settle(200);
}

int printKeysScenario()
{
    CMainFrame* f = frame();
    if (!connectArticles()) {
        check(false, QStringLiteral("the articles could not be connected"));
        return failures;
    }
    CElement* e = theElementList.CreateElement("CText");
    e->Name = QStringLiteral("Article");
    e->DataSource = SourceDatabase;
    e->SourceName = QStringLiteral("Name");
    e->UseSampleData = 0;
    e->SetBounds(nullptr, {100, 100, 600, 200});
    f->ShowPropertyView(e);
    settle(400);
    printKey(f, QStringLiteral("the label"), [f] { return f->GetDesignView(); });
    f->ShowPropertyView(e);
    settle(400);
    printKey(f, QStringLiteral("the property pane's Field list"), [f]() -> QWidget* {
        QWidget* pane = f->PaneWidget(0, 1);
        return pane ? pane->findChild<QComboBox*>(QStringLiteral("sourceName")) : nullptr;
    });
    return failures;
}

// ---- return to design -----------------------------------------------------------

// A text typed at print time, so that printing starts data entry.
void addTypedText()
{
    CElement* e = theElementList.CreateElement("CText");
    e->Name = QStringLiteral("Batch");
    e->DataSource = SourceKeyboard;
    e->Prompt = QStringLiteral("Batch number of the goods in this case");
    e->SetSampleData(nullptr, QStringLiteral("B-1"));
    e->SetBounds(nullptr, {200, 400, 900, 520});
}

QPushButton* returnButton(CMainFrame* f)
{
    for (QPushButton* b : f->findChildren<QPushButton*>())
        if (b->isVisible() && b->text() == platform::StringTable::text(
                                               msg::kReturnToDesign)) // "Return to Label Design"
            return b;
    return nullptr;
}

int returnScenario()
{
    CMainFrame* f = frame();
    CDesignView* view = f->GetDesignView();
    addTypedText();
    activate(f);
    settle(300);
    struct Shown
    {
        const char* how;
        std::function<void()> show;
    };
    const Shown cases[] = {
        {"magnified and scrolled",
         [view] {
             view->ZoomIn(QPoint(thePaper.GetLabelWidth() / 2, thePaper.GetLabelHeight() / 2));
             view->ZoomIn(QPoint(thePaper.GetLabelWidth() / 2, thePaper.GetLabelHeight() / 2));
             QScrollBar* bar = view->horizontalScrollBar();
             bar->setValue(bar->value() + bar->maximum() / 4);
         }},
        {"whole, with the pointer over the label",
         [view] {
             view->OnViewWholeLabel();
             QCursor::setPos(view->viewport()->mapToGlobal(view->DrawingArea().center()));
         }},
    };
    for (const Shown& c : cases) {
        const QString what = QStringLiteral("Return to Label Design (%1)").arg(c.how);
        c.show();
        settle(300);
        const int zoom = view->Zoom(), mode = view->ZoomMode();
        const QPoint origin = view->ViewportOrigin();
        const int width = view->width();
        f->Action(IdFilePrint)->trigger();
        settle(500);
        QPushButton* back = returnButton(f);
        check(f->m_bDataEntryMode && back, what + QStringLiteral(": data entry started"));
        if (!back)
            continue;
        clickThroughWindow(back, back->rect().center());
        settle(800);
        check(!f->m_bDataEntryMode, what + QStringLiteral(": back to design"));
        if (mode == CDesignView::ZoomWholeLabel) {
            // Whole as a fit now shows it (the elements' extents may have
            // changed with the data entered), not scrolled away from it.
            const int shownZoom = view->Zoom();
            const QPoint shownOrigin = view->ViewportOrigin();
            view->OnViewWholeLabel();
            check(view->ZoomMode() == mode && shownZoom == view->Zoom() &&
                      shownOrigin == view->ViewportOrigin(),
                  what + QStringLiteral(": %1 % at (%2, %3), whole at %4 % at (%5, %6)")
                             .arg(shownZoom)
                             .arg(shownOrigin.x())
                             .arg(shownOrigin.y())
                             .arg(view->Zoom())
                             .arg(view->ViewportOrigin().x())
                             .arg(view->ViewportOrigin().y()));
            continue;
        }
        check(view->Zoom() == zoom && view->ZoomMode() == mode && view->ViewportOrigin() == origin,
              what + QStringLiteral(": zoom %1 % at (%2, %3) in a view %4 wide before, %5 % at "
                                    "(%6, %7) in %8 after")
                         .arg(zoom)
                         .arg(origin.x())
                         .arg(origin.y())
                         .arg(width)
                         .arg(view->Zoom())
                         .arg(view->ViewportOrigin().x())
                         .arg(view->ViewportOrigin().y())
                         .arg(view->width()));
    }
    return failures;
}

// ---- rows -----------------------------------------------------------------------

int rowsScenario()
{
    CMainFrame* f = frame();
    addTypedText();
    auto* note = static_cast<CText*>(theElementList.CreateElement("CText"));
    note->Name = QStringLiteral("Note");
    note->DataSource = SourceKeyboard;
    note->Prompt = QStringLiteral("Note");
    note->MaxLines = 3;
    note->SetBounds(nullptr, {200, 600, 900, 800});
    activate(f);
    f->Action(IdFilePrint)->trigger();
    settle(1000);
    check(f->m_bDataEntryMode, QStringLiteral("data entry started"));
    QWidget* pane = f->PaneWidget(0, 1);
    const auto* rows = pane ? pane->findChild<CDataCtrl*>() : nullptr;
    check(rows && rows->RowCount() >= 2,
          QStringLiteral("the pane shows %1 rows").arg(rows ? rows->RowCount() : 0));
    if (!rows)
        return failures;
    QWidget* top = f;
    // What the user can see of the pane: the pane, its scroll area, the window.
    QRect seen = QRect(pane->mapTo(top, QPoint(0, 0)), pane->size()) & top->rect();
    for (QWidget* p = pane->parentWidget(); p && p != top; p = p->parentWidget())
        seen &= QRect(p->mapTo(top, QPoint(0, 0)), p->size());
    const QWidget* viewport = rows->viewport();
    seen &= QRect(viewport->mapTo(top, QPoint(0, 0)), viewport->size());
    for (QWidget* w : rows->Content()->findChildren<QWidget*>()) {
        if (!w->isVisible() || !(qobject_cast<QLineEdit*>(w) || qobject_cast<QPlainTextEdit*>(w) ||
                                 qobject_cast<QComboBox*>(w)))
            continue;
        const QRect at(w->mapTo(top, QPoint(0, 0)), w->size());
        check(seen.contains(at), QStringLiteral("the row box %1 (%2 wide at %3) lies in the "
                                                "visible pane (%4 to %5)")
                                     .arg(nameOf(w))
                                     .arg(at.width())
                                     .arg(at.left())
                                     .arg(seen.left())
                                     .arg(seen.right()));
    }
    crawl::LeaveDataEntry(f);
    return failures;
}

// ---- the keyboard and mouse at the desk -------------------------------------------

// The X server's own input (xdotool), as a user's keys, clicks and wheel come.
bool xdotool(const QStringList& args, int settleMs = 400)
{
    const bool ran = QProcess::execute(QStringLiteral("xdotool"), args) == 0;
    settle(settleMs);
    return ran;
}

bool xkey(const QString& key)
{
    return xdotool({QStringLiteral("key"), key});
}

bool xclickAt(QPoint global, int button = 1)
{
    return xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"),
                    QString::number(global.x()), QString::number(global.y()),
                    QStringLiteral("click"), QString::number(button)});
}

bool haveXdotool()
{
    if (!QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        return true;
    std::printf("skipped: xdotool is not installed\n");
    return false;
}

// The window active and with the X server's keyboard, as a click on its title
// bar leaves it.
void takeKeyboard(CMainFrame* f)
{
    activate(f);
    xdotool(
        {QStringLiteral("windowactivate"), QStringLiteral("--sync"), QString::number(f->winId())},
        300);
}

// The first element of a class on the label, made at a place of its own when
// the label has none.
CElement* elementOf(const char* cls)
{
    for (CElement* e : theElementList)
        if (!e->IsChild && e->GetRuntimeClass() == QByteArray(cls))
            return e;
    CElement* e = theElementList.CreateElement(QByteArray(cls));
    if (e) {
        e->SetBounds(nullptr, {100, 100, 500, 300});
        e->Refresh();
    }
    return e;
}

// The scroll area of the property pane, and the pane's form.
QScrollArea* paneArea(CMainFrame* f)
{
    QWidget* form = f->PaneWidget(0, 1);
    for (QWidget* p = form; p; p = p->parentWidget())
        if (auto* area = qobject_cast<QScrollArea*>(p))
            return area;
    return nullptr;
}

QString focusName()
{
    return nameOf(QApplication::focusWidget());
}

// Runs trigger; the first modal dialog it opens is handed to look and closed.
// Whether one opened.
bool lookAtDialog(const std::function<void()>& trigger, const std::function<void(QWidget*)>& look)
{
    bool seen = false;
    QTimer poll;
    poll.setInterval(50);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog || seen || !dialog->isVisible())
            return;
        seen = true;
        look(dialog);
        dialog->reject();
    });
    poll.start();
    trigger();
    QDeadlineTimer deadline(10000);
    while (!seen && !deadline.hasExpired())
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    poll.stop();
    settle(200);
    return seen;
}

// Tab from a Text field goes on to the next control and leaves the text as it
// was; Shift+Tab comes back. The table's Format, markup indented with tabs,
// takes Tab as a tab, and Ctrl+Tab and Ctrl+Shift+Tab go on and back.
int tabTextScenario()
{
    if (!haveXdotool())
        return 0;
    CMainFrame* f = frame();
    const struct
    {
        const char* cls;
        const char* field;
        bool tabs;
    } fields[] = {
        {"CText", "text", false}, {"CArcText", "text", false}, {"CTable", "format", true}};
    for (const auto& c : fields) {
        const QString what =
            QStringLiteral("%1's field %2").arg(QLatin1String(c.cls), QLatin1String(c.field));
        CElement* e = elementOf(c.cls);
        f->ShowPropertyView(e);
        settle(400);
        QWidget* form = f->PaneWidget(0, 1);
        auto* text = form ? form->findChild<QPlainTextEdit*>(QLatin1String(c.field)) : nullptr;
        if (!e || !text) {
            check(false, what + QStringLiteral(": not on the form"));
            continue;
        }
        takeKeyboard(f);
        if (QScrollArea* area = paneArea(f))
            area->ensureWidgetVisible(text);
        text->setFocus();
        text->moveCursor(QTextCursor::End);
        settle(200);
        const QString before = text->toPlainText();
        const bool modified = labelModified();
        check(QApplication::focusWidget() == text, what + QStringLiteral(" has the keyboard"));
        const QString forward = c.tabs ? QStringLiteral("ctrl+Tab") : QStringLiteral("Tab");
        const QString back =
            c.tabs ? QStringLiteral("ctrl+shift+Tab") : QStringLiteral("shift+Tab");
        if (c.tabs) {
            xkey(QStringLiteral("Tab"));
            check(QApplication::focusWidget() == text &&
                      text->toPlainText() == before + QLatin1Char('\t'),
                  what + QStringLiteral(": Tab types a tab (the focus is on %1)").arg(focusName()));
        }
        const QString typed = text->toPlainText();
        xkey(forward);
        check(QApplication::focusWidget() != text,
              what + QStringLiteral(": %1 goes on (the focus is on %2)").arg(forward, focusName()));
        check(text->toPlainText() == typed && (c.tabs || labelModified() == modified),
              what + QStringLiteral(": %1 leaves the text \"%2\" as it was (now \"%3\")")
                         .arg(forward, typed, text->toPlainText()));
        xkey(QStringLiteral("shift+Tab"));
        check(QApplication::focusWidget() == text,
              what +
                  QStringLiteral(": Shift+Tab comes back (the focus is on %1)").arg(focusName()));
        if (c.tabs) {
            xkey(back);
            check(QApplication::focusWidget() != text && text->toPlainText() == typed,
                  what +
                      QStringLiteral(": %1 goes back (the focus is on %2)").arg(back, focusName()));
        }
    }
    return failures;
}

// Escape abandons an armed insert tool wherever the focus is in the window; in
// an open list it only closes the list.
int escapePaneScenario()
{
    if (!haveXdotool())
        return 0;
    CMainFrame* f = frame();
    CDesignView* view = f->GetDesignView();
    elementOf("CText");
    const int before = theElementList.GetCount();
    struct Tool
    {
        const char* name;
        int id;
        bool dialog;
    };
    const Tool tools[] = {{"Symbol", IdInsertSymbol, true}, {"Text", IdInsertText, false}};
    for (const Tool& tool : tools) {
        const QString what = QStringLiteral("the %1 tool").arg(QLatin1String(tool.name));
        takeKeyboard(f);
        // A text clicked, then its Element Name box, as a user edits a name.
        if (CElement* text = elementOf("CText")) {
            const platform::Rect& b = text->Bounds;
            xclickAt(view->viewport()->mapToGlobal(
                view->mapping().map(QPoint((b.left + b.right) / 2, (b.top + b.bottom) / 2))));
        }
        QWidget* form = f->PaneWidget(0, 1);
        if (auto* name = form ? form->findChild<QLineEdit*>(QStringLiteral("name")) : nullptr)
            xclickAt(name->mapToGlobal(name->rect().center()));
        if (tool.dialog)
            check(insertSymbol(f), what + QStringLiteral(": Select Symbol answered OK"));
        else
            f->Action(tool.id)->trigger();
        settle(300);
        takeKeyboard(f);
        // The keyboard in the property pane, wherever the form put it.
        form = f->PaneWidget(0, 1);
        QLineEdit* edit = nullptr;
        for (QLineEdit* e : form ? form->findChildren<QLineEdit*>() : QList<QLineEdit*>())
            if (e->isVisible() && e->isEnabled()) {
                edit = e;
                break;
            }
        if (edit)
            edit->setFocus();
        settle(100);
        const int armed = view->ToolMode();
        check(armed != CDesignView::ModeSelect && form &&
                  form->isAncestorOf(QApplication::focusWidget()),
              what +
                  QStringLiteral(" is armed with the keyboard in the pane (%1)").arg(focusName()));
        // An open list of the pane takes Escape for itself.
        QComboBox* combo = nullptr;
        for (QComboBox* c : form ? form->findChildren<QComboBox*>() : QList<QComboBox*>())
            if (c->isVisible() && c->isEnabled() && c->count() > 1) {
                combo = c;
                break;
            }
        if (combo) {
            combo->setFocus();
            combo->showPopup();
            settle(300);
            xkey(QStringLiteral("Escape"));
            check(!QApplication::activePopupWidget() && view->ToolMode() == armed,
                  what + QStringLiteral(": Escape in the open list %1 closes the list only")
                             .arg(nameOf(combo)));
        }
        xkey(QStringLiteral("Escape"));
        check(view->ToolMode() == CDesignView::ModeSelect,
              what + QStringLiteral(": Escape with the focus on %1 abandons it (mode %2)")
                         .arg(focusName())
                         .arg(view->ToolMode()));
        // A click on the label then places nothing.
        const QRect area = view->DrawingArea();
        xclickAt(view->viewport()->mapToGlobal(
            QPoint(area.left() + area.width() / 3, area.top() + area.height() * 2 / 3)));
        check(theElementList.GetCount() == before,
              what + QStringLiteral(": a click on the label after Escape places nothing (%1 "
                                    "elements, %2 before)")
                         .arg(theElementList.GetCount())
                         .arg(before));
    }
    return failures;
}

// Select Symbol's characters in the face chosen, as a label draws them.
int symbolFontScenario()
{
    CMainFrame* f = frame();
    activate(f);
    const QString face = QStringLiteral("BKS Symbol 1");
    QString family, hash;
    bool drawn = false;
    const bool opened =
        lookAtDialog([f] { f->Action(IdInsertSymbol)->trigger(); },
                     [&](QWidget* dialog) {
                         auto* list = dialog->findChild<QComboBox*>(QStringLiteral("characters"));
                         if (!list || list->count() < 3)
                             return;
                         family = list->font().family();
                         hash = list->itemText(2);
                         drawn = QFontMetrics(list->font()).inFontUcs4(0x2623);
                     });
    check(opened, QStringLiteral("Insert/Symbol opens Select Symbol"));
    check(family == platform::FontCatalogue::font(face).family(),
          QStringLiteral("the character list is in %1's face (%2)").arg(face, family));
    check(hash == QString(QChar(0x2623)) && drawn,
          QStringLiteral("the list shows code 35 of %1 as the biohazard sign a label draws "
                         "(shows \"%2\")")
              .arg(face, hash));
    // Nothing waits to be placed after Cancel.
    f->Action(IdSelect)->trigger();
    return failures;
}

// The wheel over a pane's list box scrolls the pane and leaves the box alone,
// unless the box has the keyboard.
int wheelPaneScenario()
{
    if (!haveXdotool())
        return 0;
    CMainFrame* f = frame();
    const char* classes[] = {"CDataMatrix", "CQRCode", "CText"};
    for (const char* cls : classes) {
        CElement* e = elementOf(cls);
        f->ShowPropertyView(e);
        settle(400);
        takeKeyboard(f);
        QScrollArea* area = paneArea(f);
        QWidget* form = f->PaneWidget(0, 1);
        if (!area || !form) {
            check(false, QStringLiteral("%1: no property pane").arg(QLatin1String(cls)));
            continue;
        }
        QScrollBar* bar = area->verticalScrollBar();
        // The form scrolled to its top: the wheel down has room to turn.
        bar->setValue(0);
        settle(200);
        f->GetDesignView()->setFocus();
        settle(100);
        const QRect seen(area->viewport()->mapToGlobal(QPoint(0, 0)), area->viewport()->size());
        QComboBox* combo = nullptr;
        for (QComboBox* c : form->findChildren<QComboBox*>()) {
            const QRect at(c->mapToGlobal(QPoint(0, 0)), c->size());
            if (c->isVisible() && c->isEnabled() && c->count() > 2 && seen.contains(at) &&
                !c->isEditable()) {
                combo = c;
                break;
            }
        }
        if (!combo) {
            check(false, QStringLiteral("%1: no list box in sight").arg(QLatin1String(cls)));
            continue;
        }
        const QString what =
            QStringLiteral("%1: the wheel over %2").arg(QLatin1String(cls), nameOf(combo));
        const int index = combo->currentIndex();
        const int value = bar->value();
        const QPoint centre = combo->mapToGlobal(combo->rect().center());
        xclickAt(centre, 5);
        check(combo->currentIndex() == index && !combo->hasFocus(),
              what + QStringLiteral(" leaves its choice (%1, now %2) and the keyboard where it was")
                         .arg(index)
                         .arg(combo->currentIndex()));
        check(bar->maximum() == 0 || bar->value() > value,
              what + QStringLiteral(" scrolls the pane (%1, now %2 of %3)")
                         .arg(value)
                         .arg(bar->value())
                         .arg(bar->maximum()));
        // With the keyboard the box takes the wheel.
        if (QScrollArea* a = paneArea(f))
            a->ensureWidgetVisible(combo);
        settle(200);
        combo->setFocus();
        settle(100);
        const int focused = combo->currentIndex();
        const int turn = focused + 1 < combo->count() ? 5 : 4;
        xclickAt(combo->mapToGlobal(combo->rect().center()), turn);
        check(combo->currentIndex() != focused,
              what + QStringLiteral(" with the keyboard in the box changes its choice"));
        combo->setCurrentIndex(focused);
    }
    return failures;
}

// A text placed with a click: its Text field in sight with the keyboard and
// the sample selected, so that typing replaces it; the whole label in sight.
int placeTextScenario()
{
    if (!haveXdotool())
        return 0;
    CMainFrame* f = frame();
    CDesignView* view = f->GetDesignView();
    takeKeyboard(f);
    const int before = theElementList.GetCount();
    f->Action(IdInsertText)->trigger();
    settle(200);
    const QRect area = view->DrawingArea();
    const QTransform m = view->mapping();
    const QRect label = m.mapRect(QRect(0, 0, thePaper.GetLabelWidth(), thePaper.GetLabelHeight()));
    const QPoint at = label.intersected(area).center();
    xclickAt(view->viewport()->mapToGlobal(at));
    settle(600);
    check(theElementList.GetCount() == before + 1, QStringLiteral("a click places the text"));
    CElement* placed = view->Selection().GetPrimary();
    QWidget* form = f->PaneWidget(0, 1);
    auto* text = form ? form->findChild<QPlainTextEdit*>(QStringLiteral("text")) : nullptr;
    if (!placed || !text) {
        check(false, QStringLiteral("the placed text's form has a Text field"));
        return failures;
    }
    check(QApplication::focusWidget() == text,
          QStringLiteral("the Text field has the keyboard (the focus is on %1)").arg(focusName()));
    check(!text->toPlainText().isEmpty() &&
              text->textCursor().selectedText() == text->toPlainText(),
          QStringLiteral("the sample \"%1\" is selected (\"%2\")")
              .arg(text->toPlainText(), text->textCursor().selectedText()));
    if (QScrollArea* pane = paneArea(f)) {
        QWidget* viewport = pane->viewport();
        const QRect field(text->mapTo(viewport, QPoint(0, 0)), text->size());
        check(viewport->rect().contains(field),
              QStringLiteral("the Text field (%1 high at %2) is in sight in the pane (%3 high, "
                             "scrolled to %4 of %5)")
                  .arg(field.height())
                  .arg(field.top())
                  .arg(viewport->height())
                  .arg(pane->verticalScrollBar()->value())
                  .arg(pane->verticalScrollBar()->maximum()));
    }
    const QRect shown =
        view->mapping().mapRect(QRect(0, 0, thePaper.GetLabelWidth(), thePaper.GetLabelHeight()));
    const QRect window(view->viewport()->mapTo(f, QPoint(0, 0)), view->viewport()->size());
    check(view->DrawingArea().contains(shown) && f->rect().contains(window),
          QStringLiteral(
              "the whole label is in sight (%1 x %2 at %3, %4 in a view of %5 x %6 at %7 %)")
              .arg(shown.width())
              .arg(shown.height())
              .arg(shown.left())
              .arg(shown.top())
              .arg(view->DrawingArea().width())
              .arg(view->DrawingArea().height())
              .arg(view->Zoom()));
    xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"),
             QStringLiteral("Pears")},
            800);
    check(placed->GetSampleData() == QLatin1String("Pears"),
          QStringLiteral("typing replaces the sample (\"%1\")").arg(placed->GetSampleData()));
    return failures;
}

// The file dialogs start in the folder of the label named on the command line
// when no folder is remembered.
int dialogFolderScenario()
{
    CMainFrame* f = frame();
    activate(f);
    const QString folder = QFileInfo(theApp.Document()->GetPathName()).absolutePath();
    const struct
    {
        const char* what;
        int id;
    } commands[] = {{"File/Open", IdFileOpen}, {"File/Text Export", IdTextExport}};
    for (const auto& c : commands) {
        QString start;
        const bool opened = lookAtDialog([f, id = c.id] { f->Action(id)->trigger(); },
                                         [&start](QWidget* dialog) {
                                             if (auto* d = qobject_cast<QFileDialog*>(dialog))
                                                 start = d->directory().absolutePath();
                                         });
        check(opened && start == folder,
              QStringLiteral("%1 starts in the label's folder %2 (in %3)")
                  .arg(QLatin1String(c.what), folder, start));
    }
    return failures;
}

// A linear and a 2D symbol clicked with the X server's mouse: the view shows
// each one's grey outline, the linear one's handles across its bars and
// none at the 2D one; the top handle dragged makes the bars taller.
int barcodeTrackerScenario()
{
    if (!haveXdotool())
        return 0;
    CMainFrame* f = frame();
    CDesignView* view = f->GetDesignView();
    takeKeyboard(f);
    const QColor grey(128, 128, 128);
    struct Symbol
    {
        const char* cls;
        QPoint at;
        bool handles;
    };
    const Symbol symbols[] = {{"CCode128Auto", {120, 150}, true}, {"CQRCode", {600, 150}, false}};
    for (const Symbol& s : symbols) {
        const QString name = QLatin1String(s.cls);
        auto* code = dynamic_cast<CBarcode*>(theElementList.CreateElement(QByteArray(s.cls)));
        if (!code) {
            check(false, name + QStringLiteral(": made"));
            continue;
        }
        code->PlaceAt(view, s.at.x(), s.at.y());
        view->viewport()->update();
        settle(300);
        // The view fits the label again when the pane takes another form:
        // its mapping is asked at every use.
        const auto global = [&](QPoint logical) {
            return view->viewport()->mapToGlobal(view->mapping().map(logical));
        };
        xclickAt(global(code->Bounds.center()));
        settle(300);
        check(view->Selection().GetPrimary() == code,
              name + QStringLiteral(": a click selects it"));
        const QImage shot = view->viewport()->grab().toImage();
        // Grey within a pixel of the point: the zoom rounds the lines.
        const auto greyNear = [&](QPoint logical) {
            const QPoint d = view->mapping().map(logical);
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    if (shot.rect().contains(d + QPoint(dx, dy)) &&
                        shot.pixelColor(d + QPoint(dx, dy)) == grey)
                        return true;
            return false;
        };
        const platform::Rect o = code->OutlineRect;
        const QPoint c = o.center();
        check(greyNear({o.left, c.y()}) && greyNear({o.right - 1, c.y()}) &&
                  greyNear({c.x(), o.top}) && greyNear({c.x(), o.bottom - 1}),
              name + QStringLiteral(": its outline shows"));
        const QPoint top = code->Handles[HandleTop].center();
        check(greyNear(top) == s.handles &&
                  greyNear(code->Handles[HandleBottom].center()) == s.handles,
              name + (s.handles ? QStringLiteral(": its handles across the bars show")
                                : QStringLiteral(": no handles show")));
        check(!greyNear(code->Handles[HandleTopLeft].center()),
              name + QStringLiteral(": no corner handle shows"));
        if (!s.handles)
            continue;
        const int height = code->BarHeight;
        const QPoint from = global(top);
        xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(from.x()),
                 QString::number(from.y()), QStringLiteral("mousedown"), QStringLiteral("1")},
                200);
        for (int step = 1; step <= 3; ++step)
            xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"),
                     QString::number(from.x()), QString::number(from.y() - 10 * step)},
                    100);
        xdotool({QStringLiteral("mouseup"), QStringLiteral("1")}, 400);
        check(code->BarHeight > height,
              name +
                  QStringLiteral(": the top handle dragged up makes the bars taller (%1, now %2)")
                      .arg(height)
                      .arg(code->BarHeight));
    }
    return failures;
}

// ---- barcode-style --------------------------------------------------------------

// "Custom Barcode Style" as the barcode form's New... opens it, shown under the
// window manager: its captions and title whole.
int barcodeStyleScenario()
{
    CMainFrame* f = frame();
    activate(f);
    tagBARCODESTYLE style;
    CBarcodeStyleDlg dialog(f);
    dialog.m_pStyle = &style;
    QStringList problems;
    QString title;
    QTimer::singleShot(0, &dialog, [&] {
        QDeadlineTimer deadline(5000);
        while (!dialog.isVisible() && !deadline.hasExpired())
            settle(50);
        settle(800);
        title = dialog.windowTitle();
        problems = crawl::CaptionProblems(&dialog);
        dialog.reject();
    });
    dialog.DoModal();
    check(title == QLatin1String("Custom Barcode Style"),
          QStringLiteral("the dialog is titled \"%1\"").arg(title));
    check(problems.isEmpty(),
          QStringLiteral("its captions and title are whole") +
              (problems.isEmpty() ? QString()
                                  : QStringLiteral(": ") + problems.join(QStringLiteral("; "))));
    return failures;
}

// ---- drop ---------------------------------------------------------------------

int dropScenario()
{
    CMainFrame* f = frame();
    activate(f);
    const QString dropped = home + QStringLiteral("/labels/Dropped.lab");
    if (!QFile::copy(QStringLiteral(SAMPLE_LABEL), dropped))
        return crawl::Fail(QStringLiteral("the label to drop cannot be made"));
    const QStringList problems = drop_check::DropAsFileManager(f, dropped);
    check(problems.isEmpty(),
          QStringLiteral("a file dropped as a move is taken as a copy") +
              (problems.isEmpty() ? QString()
                                  : QStringLiteral(": ") + problems.join(QStringLiteral("; "))));
    QDeadlineTimer deadline(10000);
    while (theApp.Document()->GetPathName() != dropped && !deadline.hasExpired())
        settle(50);
    check(theApp.Document()->GetPathName() == dropped,
          QStringLiteral("the dropped label opens (the window shows %1)")
              .arg(theApp.Document()->GetPathName()));
    check(QFile::exists(dropped), QStringLiteral("the dropped file is where it was"));
    return failures;
}

// Where the keys go, as a keyboard user finds out: the design view's frame,
// Tab there, a field's Alt+letter, and the keyboard after a menu is closed
// with Escape.
int keyboardScenario()
{
    if (!haveXdotool())
        return 0;
    CMainFrame* f = frame();
    CDesignView* view = f->GetDesignView();
    CElement* box = elementOf("CBox");
    takeKeyboard(f);
    const auto clickBox = [&] {
        const platform::Rect& b = box->Bounds;
        xclickAt(view->viewport()->mapToGlobal(
            view->mapping().map(QPoint((b.left + b.right) / 2, (b.top + b.bottom) / 2))));
    };
    const auto framed = [view] {
        const QImage image = view->viewport()->grab().toImage();
        const QRect area = view->DrawingArea();
        return image.pixelColor(area.left() + 1, area.center().y()) ==
               view->palette().color(QPalette::Active, QPalette::Highlight);
    };
    clickBox();
    check(view->hasFocus() && framed(),
          QStringLiteral("the box clicked: the design view has the keyboard and a frame (%1)")
              .arg(focusName()));
    xkey(QStringLiteral("Tab"));
    check(view->hasFocus() && view->Selection().GetCount() == 1 &&
              view->Selection().GetAt(0) != box,
          QStringLiteral("Tab in the design view selects the next element"));

    clickBox();
    QWidget* form = f->PaneWidget(0, 1);
    QLabel* caption = nullptr;
    for (QLabel* l : form ? form->findChildren<QLabel*>() : QList<QLabel*>())
        if (l->buddy() && crawl::Plain(l->text()) == QLatin1String("Thickness"))
            caption = l;
    const QString letter =
        caption ? QKeySequence::mnemonic(caption->text()).toString().section(QLatin1Char('+'), -1)
                : QString();
    check(!letter.isEmpty(), QStringLiteral("the box's Thickness has a mnemonic (%1)")
                                 .arg(caption ? caption->text() : QStringLiteral("no caption")));
    if (!caption)
        return failures;
    QWidget* field = caption->buddy();
    if (!letter.isEmpty()) {
        xkey(QStringLiteral("alt+") + letter.toLower());
        check(
            QApplication::focusWidget() == field,
            QStringLiteral("Alt+%1 gives the keyboard to Thickness (%2)").arg(letter, focusName()));
    } else {
        xclickAt(field->mapToGlobal(field->rect().center()));
    }
    check(!view->hasFocus() && !framed(), QStringLiteral("the design view's frame goes with it"));

    // Menus opened from the keyboard and with the mouse, closed with Escape.
    xkey(QStringLiteral("alt+f"));
    check(QApplication::activePopupWidget() != nullptr, QStringLiteral("Alt+F opens File"));
    xkey(QStringLiteral("Escape"));
    check(!QApplication::activePopupWidget() && QApplication::focusWidget() == field,
          QStringLiteral("Escape closes File and gives the keyboard back to Thickness (%1)")
              .arg(focusName()));
    QMenuBar* bar = f->menuBar();
    const QRect title = bar->actionGeometry(bar->actions().value(1));
    xclickAt(bar->mapToGlobal(title.center()));
    check(QApplication::activePopupWidget() != nullptr, QStringLiteral("a click opens Edit"));
    xkey(QStringLiteral("Escape"));
    check(!QApplication::activePopupWidget() && QApplication::focusWidget() == field,
          QStringLiteral("Escape closes Edit and gives the keyboard back to Thickness (%1)")
              .arg(focusName()));
    return failures;
}

int runScenario()
{
    if (scenario == QLatin1String("symbol"))
        return symbolScenario();
    if (scenario == QLatin1String("checkables"))
        return checkablesScenario();
    if (scenario == QLatin1String("help"))
        return helpScenario();
    if (scenario == QLatin1String("zoom"))
        return zoomScenario();
    if (scenario == QLatin1String("print-keys"))
        return printKeysScenario();
    if (scenario == QLatin1String("return"))
        return returnScenario();
    if (scenario == QLatin1String("rows"))
        return rowsScenario();
    if (scenario == QLatin1String("drop"))
        return dropScenario();
    if (scenario == QLatin1String("barcode-style"))
        return barcodeStyleScenario();
    const std::pair<const char*, int (*)()> desk[] = {
        {"tab-text", tabTextScenario},
        {"escape-pane", escapePaneScenario},
        {"symbol-font", symbolFontScenario},
        {"wheel-pane", wheelPaneScenario},
        {"place-text", placeTextScenario},
        {"dialog-folder", dialogFolderScenario},
        {"barcode-tracker", barcodeTrackerScenario},
        {"keyboard", keyboardScenario},
    };
    for (const auto& [name, run] : desk)
        if (scenario == QLatin1String(name))
            return run();
    return crawl::Fail(QStringLiteral("no scenario %1").arg(scenario));
}

void startScenario()
{
    crawl::StartWhen([] { return frame() && frame()->isVisible(); }, runScenario);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(startScenario)

int main(int argc, char** argv)
{
    home = crawl::PrivateHome();
    if (home.isEmpty() || argc < 2)
        return 2;
    scenario = QString::fromLocal8Bit(argv[1]);
    // A folder of its own, apart from the home folder the dialogs would
    // otherwise start in.
    QDir().mkpath(home + QStringLiteral("/labels"));
    const QString label = home + QStringLiteral("/labels/Sample.lab");
    if (!QFile::copy(QStringLiteral(SAMPLE_LABEL), label))
        return 2;
    QFile::setPermissions(label, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QByteArray program(argv[0]), nosplash("-nosplash"), file(QFile::encodeName(label));
    char* args[] = {program.data(), nosplash.data(), file.data(), nullptr};
    RegisterDataEntryForm();
    const int code = RunLabelProgram(3, args, {"tavelle", "the designer", DesignerFrames()});
    return crawl::Status() != 0 ? crawl::Status() : code;
}

// The rich-text editor dialog and the Text page's button, offscreen: over a probe of the control
// that records its calls (from a plugin folder of the tests), and over the real module of the
// build's plugin folder.
#include "../model/source_panel_fixture.h"

#include "platform/component/component_store.h"
#include "platform/messages.h"
#include "text/quillo_dlg.h"
#include "text/text.h"
#include "text/text_tab1.h"
#include "text/text_view.h"

#include "support/test_support.h"

#include <QApplication>
#include <QDir>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>
#include <QTextCursor>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>

#include <functional>

using namespace platform;

namespace {

const QString ProbeFolder = QStringLiteral(QUILLO_PROBE_DIR);
const QString ProbeModule = QStringLiteral(QUILLO_PROBE);
const QString PluginFolder = QStringLiteral(TAVELLE_PLUGIN_DIR);
const QString RealModule = QStringLiteral(QUILLO_MODULE);
// The probe answers a method call under this id with the list of calls it has recorded.
constexpr DISPID ProbeCallLog = 1000;

// A printer whose settings carry a device name.
class NamedPrinter : public PrinterService
{
public:
    // The device name below must turn up in the logged SelectPrinter call; without a printer that
    // call is logged with an empty argument.
    bool EnsureDC() override { return true; }
    QString DevModeDeviceName() const override { return QStringLiteral("Label Printer 2"); }
};

// Gives each test its own folder, component registrations and text element. Tests of the dialog
// pass it a ComponentHost directly, while tests of the page's button go through
// CTextTab1::SetEditorHost.
class QuilloDlgTest : public SourcePanelTest
{
protected:
    void SetUp() override
    {
        SourcePanelTest::SetUp();
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        folder = testing_support::makeFolder(QStringLiteral("quillo-dlg-") +
                                             QString::fromLatin1(info->name()));
        storeFile = folder + QStringLiteral("/config/Components.conf");
        // Hosts built from a plugin folder alone, as in the tests of the page, find the
        // registrations of this test through the variable, so it is set before any of them is
        // made.
        qputenv("BRENNOCK_COMPONENT_FILE", QFile::encodeName(storeFile));
        text = addElement<CText>(QStringLiteral("Text1"));
        text->BaseFont.SetFaceName(QStringLiteral("Arial"));
        text->BaseFont.SetHeight(40);
        text->TextColour = 0x0000FF;
        text->SampleText = QStringLiteral("Hello <i>big</i> world");
        text->Refresh();
    }
    void TearDown() override
    {
        // The editor host, the printer and the environment variable outlive the fixture, so they
        // are reset here. The printer may point to a local variable of the test body, which is
        // gone by now.
        CTextTab1::SetEditorHost(std::nullopt);
        services::setPrinter(nullptr);
        qunsetenv("BRENNOCK_COMPONENT_FILE");
        SourcePanelTest::TearDown();
    }

    // Every call opens a new store on the same file, so what registerModule writes is found by the
    // stores opened later.
    ComponentStore store() const { return ComponentStore(storeFile, QString()); }
    void registerModule(const QString& module)
    {
        ClassRegistration reg;
        reg.clsid = quillo::CLSID_Quillo;
        reg.name = QStringLiteral("Quillo Control");
        reg.modulePath = module;
        reg.progId = QString::fromLatin1(quillo::ProgId);
        ComponentStore s = store();
        // A failed ASSERT leaves this helper only; the test that called it goes on.
        ASSERT_TRUE(s.RegisterClass(reg));
    }
    ComponentHost probeHost()
    {
        registerModule(ProbeModule);
        return ComponentHost(ProbeFolder, store());
    }
    static QStringList callLog(CQuilloDlg& dialog)
    {
        QVariant log;
        EXPECT_EQ(dialog.Control().Dispatch()->Invoke(ProbeCallLog, DISPATCH_METHOD, {}, &log),
                  S_OK);
        return log.toStringList();
    }
    // Runs fn on the modal dialog once it is up.
    static void whenModal(std::function<void(CQuilloDlg&)> fn)
    {
        // The call returns at once, and the timer fires when the dialog's own event loop runs. It
        // must therefore be queued before DoModal or the button click, both of which block until
        // fn has closed the dialog.
        QTimer::singleShot(0, [fn] {
            auto* dialog = qobject_cast<CQuilloDlg*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            fn(*dialog);
        });
    }
    std::unique_ptr<CTextView> view()
    {
        auto v = std::make_unique<CTextView>(nullptr, text);
        v->OnInitialUpdate();
        return v;
    }

    QString folder;
    QString storeFile;
    CText* text = nullptr;
};

} // namespace

TEST_F(QuilloDlgTest, InitialisationHandsTheControlPrinterColourTruncatedFontAndMarkupInOrder)
{
    // Arial at 4.0 mm is 10.15 points: 202.96 twentieths, passed as 202.
    ASSERT_NEAR(text->BaseFont.GetPointSize() * 20, 202.96, 0.01);
    const int charset = text->BaseFont.lfCharSet;
    NamedPrinter named;
    // Kept because the last case overwrites the element's height; the others need the original one
    // for the 202 twentieths.
    const int height = text->BaseFont.lfHeight;
    struct Case
    {
        PrinterService* printer; // null: no printer
        // The three numbers after the charset in the font call are bold, italic and underline.
        // Bold follows the weight 700 alone: 400 and 800 both pass 0, so the third case reads
        // 0,1,1.
        int height, weight;
        bool italic, underline;
        QString printerCall, fontCall;
    } const cases[] = {
        {nullptr, height, 400, false, false, QStringLiteral("SelectPrinter()"),
         QStringLiteral("SetDefaultFont(Arial,202,%1,0,0,0)")},
        {&named, height, 700, false, false, QStringLiteral("SelectPrinter(Label Printer 2)"),
         QStringLiteral("SetDefaultFont(Arial,202,%1,1,0,0)")},
        {nullptr, height, 800, true, true, QStringLiteral("SelectPrinter()"),
         QStringLiteral("SetDefaultFont(Arial,202,%1,0,1,1)")},
        // A height beyond what twentieths of a point can say in 16 bits passes the largest.
        {nullptr, 100000, 400, false, false, QStringLiteral("SelectPrinter()"),
         QStringLiteral("SetDefaultFont(Arial,32767,%1,0,0,0)")},
    };
    for (const Case& c : cases) {
        services::setPrinter(c.printer);
        text->BaseFont.lfHeight = c.height;
        text->BaseFont.lfWeight = c.weight;
        text->BaseFont.lfItalic = c.italic;
        text->BaseFont.lfUnderline = c.underline;
        // The page hands the dialog its box's text, markup included.
        text->SampleText = QStringLiteral("Hello <i>big</i> world");
        CQuilloDlg dialog(probeHost());
        dialog.Element = text;
        ASSERT_TRUE(dialog.Create());
        const QStringList log = callLog(dialog);
        // The container loads the template's properties and sizes the control first.
        ASSERT_GE(log.size(), 6);
        // The first two calls come from the container. The size in the second depends on the font
        // metrics, so just its beginning is checked; from the third on the list must match
        // exactly, and an added, lost or swapped call fails.
        EXPECT_EQ(log[0], QStringLiteral("Load(BackColor=c0c0c0,_Version=10000)"));
        EXPECT_TRUE(log[1].startsWith(QStringLiteral("Resize("))) << log[1].toStdString();
        EXPECT_EQ(log.mid(2),
                  (QStringList{c.printerCall, QStringLiteral("SetDefaultColour(0000ff)"),
                               c.fontCall.arg(charset),
                               QStringLiteral("SetText(Hello <i>big</i> world)")}));
        EXPECT_EQ(text->SampleText, QStringLiteral("Hello <i>big</i> world"));
    }
}

TEST_F(QuilloDlgTest, TheTemplatePlacesTheControlAndButtonsInDialogUnits)
{
    CQuilloDlg dialog(probeHost());
    dialog.Element = text;
    ASSERT_TRUE(dialog.Create());
    // A dialog unit is a quarter of the average character width across and an eighth of the font
    // height down. The product is formed before the division: with 6 and 16 pixels, du(7, 7, 400,
    // 259) starts at 42 / 4 = 10 and 14 and measures 600 by 518.
    const int ux = dialog.fontMetrics().averageCharWidth();
    const int uy = dialog.fontMetrics().height();
    auto du = [&](int x, int y, int cx, int cy) {
        return QRect(x * ux / 4, y * uy / 8, cx * ux / 4, cy * uy / 8);
    };
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Rich Text Editor"));
    EXPECT_EQ(dialog.size(), du(0, 0, 414, 294).size());
    ASSERT_NE(dialog.Control().Window(), nullptr);
    EXPECT_EQ(dialog.Control().Window()->geometry(), du(7, 7, 400, 259));
    EXPECT_EQ(dialog.Control().Window()->objectName(), QStringLiteral("1443"));
    EXPECT_EQ(dialog.Control().Dispatch()->GetBackColor(), 0xC0C0C0u);
    EXPECT_EQ(dialog.OkButton()->geometry(), du(149, 273, 50, 14));
    EXPECT_EQ(dialog.OkButton()->text(), QStringLiteral("OK"));
    EXPECT_TRUE(dialog.OkButton()->isDefault());
    EXPECT_EQ(dialog.CancelButton()->geometry(), du(215, 273, 50, 14));
    EXPECT_EQ(dialog.CancelButton()->text(), QStringLiteral("Cancel"));
}

TEST_F(QuilloDlgTest, ResizingMovesTheButtonsByHalfTheWidthAndKeepsTheControlAboveItsMinimum)
{
    CQuilloDlg dialog(probeHost());
    dialog.Element = text;
    ASSERT_TRUE(dialog.Create());
    // Qt holds back resize events while a widget is hidden, so the dialog has to be shown for the
    // steps below to reach it.
    dialog.show();
    QWidget* control = dialog.Control().Window();
    const QSize size0 = dialog.size();
    const QRect control0 = control->geometry();
    const QPoint ok0 = dialog.OkButton()->pos();
    const QPoint cancel0 = dialog.CancelButton()->pos();
    // The control is 20 pixels above its minimum width and height after this many pixels less.
    const int narrower = control0.width() - 290;
    const int lower = control0.height() - 130;

    // The changes in size and the button movement count from the step before, the control size
    // from the start. Half the width change is cut towards zero, so 31 moves the buttons by 15 and
    // -31 by -15, and they come back exactly. Height changes move them in full. While either side
    // is too small, the control keeps the last size it accepted, so restoring the height alone is
    // not enough.
    struct Step
    {
        int dw, dh;
        QPoint buttonsMoved; // since the step before
        QSize control;       // the control window afterwards
        bool accepted;       // what the control answered
    } const steps[] = {
        {100, 0, {50, 0}, control0.size() + QSize(100, 0), true},
        {31, 0, {15, 0}, control0.size() + QSize(131, 0), true},
        {-31, 0, {-15, 0}, control0.size() + QSize(100, 0), true},
        {-100, 10, {-50, 10}, control0.size() + QSize(0, 10), true},
        {0, -10, {0, -10}, control0.size(), true},
        // Below 310 x 150 the control stays while the buttons follow the frame.
        {-narrower, 0, {-narrower / 2, 0}, control0.size(), false},
        {0, -lower, {0, -lower}, control0.size(), false},
        {0, lower, {0, lower}, control0.size(), false},
        {narrower, 0, {narrower / 2, 0}, control0.size(), true},
    };
    QSize size = size0;
    for (const Step& s : steps) {
        const QPoint ok = dialog.OkButton()->pos();
        const QPoint cancel = dialog.CancelButton()->pos();
        size += QSize(s.dw, s.dh);
        dialog.resize(size);
        ASSERT_EQ(dialog.size(), size);
        // The control is told about each new size, including those it refuses; the last logged
        // call carries the dialog's rectangle and not the window's size.
        const QString call = callLog(dialog).last();
        EXPECT_EQ(call, QStringLiteral("Resize(%1,%2)")
                            .arg(dialog.ControlRect().width())
                            .arg(dialog.ControlRect().height()));
        // The rectangle set aside for the control follows the frame in full, even in the steps
        // where the control's window stays as it is.
        EXPECT_EQ(dialog.ControlRect().size() - control0.size(),
                  QSize(size.width() - size0.width(), size.height() - size0.height()));
        EXPECT_EQ(dialog.OkButton()->pos() - ok, s.buttonsMoved) << s.dw << " " << s.dh;
        EXPECT_EQ(dialog.CancelButton()->pos() - cancel, s.buttonsMoved) << s.dw << " " << s.dh;
        EXPECT_EQ(control->size(), s.control) << s.dw << " " << s.dh;
        EXPECT_EQ(dialog.ControlRect().width() >= 310 && dialog.ControlRect().height() >= 150,
                  s.accepted);
    }
    // Back at the first size, everything is where it began.
    EXPECT_EQ(dialog.size(), size0);
    EXPECT_EQ(control->geometry(), control0);
    EXPECT_EQ(dialog.OkButton()->pos(), ok0);
    EXPECT_EQ(dialog.CancelButton()->pos(), cancel0);
}

TEST_F(QuilloDlgTest, OkStoresTheProbesTextAndCancelLeavesTheElement)
{
    for (const bool ok : {true, false}) {
        text->SampleText = QStringLiteral("Hello world");
        CQuilloDlg dialog(probeHost());
        dialog.Element = text;
        // SetText stands in for the user's typing. The function is queued first because DoModal
        // returns only after the click.
        whenModal([ok](CQuilloDlg& d) {
            d.Control().SetText(QStringLiteral("Hello <b>world</b>"));
            (ok ? d.OkButton() : d.CancelButton())->click();
        });
        EXPECT_EQ(dialog.DoModal(), ok ? QDialog::Accepted : QDialog::Rejected);
        EXPECT_EQ(text->SampleText,
                  ok ? QStringLiteral("Hello <b>world</b>") : QStringLiteral("Hello world"));
        // On Cancel the control is not even asked for its text, so GetText appears in the log for
        // OK alone.
        EXPECT_EQ(callLog(dialog).contains(QStringLiteral("GetText()")), ok);
    }
}

TEST_F(QuilloDlgTest, TheButtonIsAvailableOnlyWhenTheControlCanBeCreated)
{
    // A working module in a folder the host does not cover: the second case shows that being
    // registered is not enough, the location counts too.
    const QString outside = folder + QStringLiteral("/elsewhere/libquillo.so");
    QDir().mkpath(folder + QStringLiteral("/elsewhere"));
    ASSERT_TRUE(QFile::copy(RealModule, outside));
    struct Case
    {
        QString module; // empty: not registered
        bool available;
    } const cases[] = {
        {QString(), false},
        {outside, false},
        {RealModule, true},
    };
    // The order of the cases matters. Registrations stay in the store file, so the unregistered
    // case has to come first, and the later ones replace the module path for the same class. A new
    // view each time makes the page decide about its button again.
    CTextTab1::SetEditorHost(ComponentHost(PluginFolder));
    for (const Case& c : cases) {
        if (!c.module.isEmpty())
            registerModule(c.module);
        auto v = view();
        EXPECT_EQ(v->TextPage()->RichTextButton()->isEnabled(), c.available)
            << c.module.toStdString();
    }
}

TEST_F(QuilloDlgTest, AControlThatCannotBeCreatedIsReportedAndTheTextStays)
{
    // Registered inside a plugin folder, but no module.
    const QString plugins = folder + QStringLiteral("/plugins");
    // A registered file at an accepted path is enough to enable the button; that it cannot be
    // loaded comes out when the click tries to create the control.
    testing_support::writeFile(plugins + QStringLiteral("/libquillo.so"), "not a module");
    registerModule(plugins + QStringLiteral("/libquillo.so"));
    CTextTab1::SetEditorHost(ComponentHost(plugins));
    auto v = view();
    CTextTab1* page = v->TextPage();
    ASSERT_TRUE(page->RichTextButton()->isEnabled());
    const QString before = page->TextEdit()->toPlainText();
    const QString sampleBefore = text->SampleText;

    // Stays in place to the end of the test, so the second failure below is found at index 1.
    MessageCapture messages;
    page->RichTextButton()->click();
    ASSERT_EQ(messages.messages.size(), 1);
    const QString shown = messages.messages[0].text;
    EXPECT_TRUE(shown.startsWith(
        StringTable::text(CQuilloDlg::IDS_CONTROL_FAILED).section(QLatin1Char('\n'), 0, 0)))
        << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("REGDB_E_CLASSNOTREG"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("libquillo.so"))) << shown.toStdString();
    EXPECT_EQ(before, QStringLiteral("Hello <i>big</i> world"));
    EXPECT_EQ(page->TextEdit()->toPlainText(), before);
    EXPECT_EQ(text->SampleText, sampleBefore);

    // Not registered at all: the reason names the class.
    ASSERT_TRUE(store().UnregisterClass(quillo::CLSID_Quillo, QString()));
    // The dialog is opened directly, since the page's button is disabled for an unregistered
    // class. The braces are needed: with parentheses the line would declare a function with a
    // parameter named plugins.
    CQuilloDlg dialog{ComponentHost(plugins)};
    dialog.Element = text;
    // -1 differs from both Accepted and Rejected, so a control that failed is not mistaken for
    // Cancel.
    EXPECT_EQ(dialog.DoModal(), -1);
    ASSERT_EQ(messages.messages.size(), 2);
    EXPECT_TRUE(messages.messages[1].text.contains(quillo::CLSID_Quillo.ToString()));
}

TEST_F(QuilloDlgTest, WithTheRealControlOkStoresItsMarkupAndCancelKeepsThePagesText)
{
    registerModule(RealModule);
    CTextTab1::SetEditorHost(ComponentHost(PluginFolder));
    text->SampleText = QStringLiteral("Hello world");
    text->Refresh();
    auto v = view();
    CTextTab1* page = v->TextPage();
    ASSERT_TRUE(page->RichTextButton()->isEnabled());

    // Cancel after making the second word bold: nothing changes.
    auto boldLastWord = [](CQuilloDlg& d) {
        auto* edit = d.Control().Window()->findChild<QTextEdit*>();
        // A failed ASSERT leaves just this lambda; the caller still clicks its button, and the
        // modal dialog closes.
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(edit->toPlainText(), QStringLiteral("Hello world"));
        QTextCursor cursor(edit->document());
        // From the end of the text back to the start of the word, with the anchor kept, selects
        // the five characters of world.
        cursor.movePosition(QTextCursor::End);
        cursor.movePosition(QTextCursor::StartOfWord, QTextCursor::KeepAnchor);
        edit->setTextCursor(cursor);
        auto* bold = d.Control().Window()->findChild<QToolButton*>(QStringLiteral("101"));
        ASSERT_NE(bold, nullptr);
        bold->click();
    };
    whenModal([&](CQuilloDlg& d) {
        boldLastWord(d);
        d.CancelButton()->click();
    });
    page->RichTextButton()->click();
    EXPECT_EQ(page->TextEdit()->toPlainText(), QStringLiteral("Hello world"));
    // The element keeps plain text and formatting commands apart, so writing them together is what
    // would reveal a bold left behind by the cancelled edit.
    EXPECT_EQ(text->SampleMarkup.Write(text->SampleText, 0), QStringLiteral("Hello world"));

    whenModal([&](CQuilloDlg& d) {
        boldLastWord(d);
        d.OkButton()->click();
    });
    page->RichTextButton()->click();
    EXPECT_EQ(page->TextEdit()->toPlainText(), QStringLiteral("Hello <b>world</b>"));
    // The page applied the box again: the element holds the bold word as parsed markup.
    EXPECT_EQ(text->SampleText, QStringLiteral("Hello world"));
    EXPECT_EQ(text->SampleMarkup.Write(text->SampleText, 0), QStringLiteral("Hello <b>world</b>"));
}

TEST_F(QuilloDlgTest, ScriptedUnderXvfbTheBoldButtonBoldsTheDoubleClickedWord)
{
    // A machine without these programs skips the test instead of failing it.
    for (const char* tool : {"Xvfb", "xauth", "xdotool", "import", "bash"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            GTEST_SKIP() << tool << " is not installed";
    registerModule(RealModule);
    const QString output = folder + QStringLiteral("/host.out");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The host has to appear on the X server started for it, so the display and platform settings
    // of the surrounding session are not handed on.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QString::fromLatin1(name));
    QProcess run;
    run.setProcessEnvironment(env);
    run.setWorkingDirectory(folder);
    testing_support::startUnderX(run, folder, QStringLiteral("1024x768x24"),
                                 {QStringLiteral("bash"), QStringLiteral(RICH_TEXT_SCRIPT),
                                  QStringLiteral(RICH_TEXT_HOST), output,
                                  QStringLiteral(RICH_TEXT_PICTURES)});
    ASSERT_TRUE(run.waitForStarted(10000));
    // The script gets up to 100 seconds; its output file is read after it has ended, so that the
    // result is complete.
    ASSERT_TRUE(run.waitForFinished(100000));
    const QString written = QString::fromUtf8(testing_support::readFile(output));
    EXPECT_EQ(run.exitCode(), 0) << run.readAllStandardError().toStdString()
                                 << written.toStdString();
    // The line breaks on both sides require a whole line with this markup, so further text on it
    // would fail.
    EXPECT_TRUE(written.contains(QStringLiteral("\nmarkup Hello <b>world</b>\n")))
        << written.toStdString();
    EXPECT_TRUE(QFile::exists(QStringLiteral(RICH_TEXT_PICTURES "/rich_text_editor.png")));
}

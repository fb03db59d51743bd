// The shell's start: the command line, the branding file, a headless run's
// dialogs, About and Getting Started.
#include "app/about_dlg.h"
#include "app/command_line.h"
#include "app/oem_info.h"
#include "app/plakor.h"
#include "app/user_interface.h"
#include "app/welcome_dlg.h"
#include "database/database_dialogs.h"
#include "database/database_dialogs_ui.h"
#include "document/command_print.h"
#include "document/sign_data.h"
#include "platform/data_locations.h"
#include "printing/print_dialogs.h"
#include "support/test_support.h"

#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <climits>

using testing_support::homeFolder;
using testing_support::makeFolder;
using testing_support::writeFile;

// --- Command line --------------------------------------------------------------

struct CommandLineCase
{
    // The arguments alone, without the program's name in front; an extra first word would be taken
    // as the file to open.
    QStringList args;
    CCommandLine::ShellCommand command;
    bool splash;
    QString file;
    QString printer;
};

// GoogleTest finds this overload through the type's namespace and prints the arguments of a
// failing case instead of its raw bytes.
void PrintTo(const CommandLineCase& c, std::ostream* os)
{
    *os << '"' << c.args.join(' ').toStdString() << '"';
}

class CommandLineTest : public testing::TestWithParam<CommandLineCase>
{
};

// Each case gets a new CCommandLine, because parsing leaves its results in the members and a
// second parse could see the first one's.
TEST_P(CommandLineTest, Parses)
{
    const CommandLineCase& c = GetParam();
    CCommandLine cmd;
    cmd.Parse(c.args);
    EXPECT_EQ(cmd.m_nShellCommand, c.command) << c.args.join(' ').toStdString();
    EXPECT_EQ(cmd.m_bShowSplash, c.splash) << c.args.join(' ').toStdString();
    EXPECT_EQ(cmd.m_strFileName, c.file);
    EXPECT_EQ(cmd.m_strPrinterName, c.printer);
}

// Each row gives the arguments, then the expected command, splash flag, file and printer. Flags
// match in any letter case, and a bare file name turns the default FileNew into FileOpen. For /PT
// the first name is the file and the next one the printer. In "/pt /p" the second word is a known
// flag and not a path, so the later command replaces the earlier one and no file is left.
INSTANTIATE_TEST_SUITE_P(
    Flags, CommandLineTest,
    testing::Values(
        CommandLineCase{{}, CCommandLine::FileNew, true, {}, {}},
        CommandLineCase{{"-NOSPLASH"}, CCommandLine::FileNew, false, {}, {}},
        CommandLineCase{{"/nosplash"}, CCommandLine::FileNew, false, {}, {}},
        CommandLineCase{{"-NoSplash", "a.lab"}, CCommandLine::FileOpen, false, "a.lab", {}},
        // Without a flag character the word is a file name.
        CommandLineCase{{"nosplash"}, CCommandLine::FileOpen, true, "nosplash", {}},
        // A slash starts a path unless it names a known flag.
        CommandLineCase{{"/home/user/Labels/a.lab"},
                        CCommandLine::FileOpen,
                        true,
                        "/home/user/Labels/a.lab",
                        {}},
        CommandLineCase{{"/nosplashes"}, CCommandLine::FileOpen, true, "/nosplashes", {}},
        CommandLineCase{{"/p", "/tmp/a.lab"}, CCommandLine::FilePrint, true, "/tmp/a.lab", {}},
        CommandLineCase{{"-P", "a.lab"}, CCommandLine::FilePrint, true, "a.lab", {}},
        CommandLineCase{{"/PT", "/tmp/a.lab", "Office Printer"},
                        CCommandLine::FilePrintTo,
                        true,
                        "/tmp/a.lab",
                        "Office Printer"},
        CommandLineCase{{"/pt", "/p"}, CCommandLine::FilePrint, true, {}, {}},
        // Where a print command expects its file, a dash starts a name; "--" ends the flags.
        CommandLineCase{
            {"/pt", "-x.lab", "Office"}, CCommandLine::FilePrintTo, true, "-x.lab", "Office"},
        CommandLineCase{{"/p", "--", "-nosplash"}, CCommandLine::FilePrint, true, "-nosplash", {}},
        CommandLineCase{{"--", "/p"}, CCommandLine::FileOpen, true, "/p", {}},
        CommandLineCase{{"-nosplash", "--"}, CCommandLine::FileNew, false, {}, {}},
        // An unknown dash flag is ignored; a second file name too.
        CommandLineCase{
            {"-unknown", "a.lab", "b.lab"}, CCommandLine::FileOpen, true, "a.lab", {}}));

// Ignored arguments change nothing but are kept: an unknown flag without its dash, "dde", and file
// names after the first in their order.
TEST(CommandLine, RemembersWhatItIgnores)
{
    CCommandLine cmd;
    cmd.Parse({QStringLiteral("-dde"), QStringLiteral("a.lab"), QStringLiteral("b.lab")});
    EXPECT_EQ(cmd.m_unknownFlags, QStringList{QStringLiteral("dde")});
    EXPECT_EQ(cmd.m_extraParams, QStringList{QStringLiteral("b.lab")});
}

// Counts the windows shown while it lives.
struct WindowsShown : QObject
{
    // A filter on the application object sees events on their way to any object in the main
    // thread, so windows need not be known beforehand. An application must exist by then.
    WindowsShown() { qApp->installEventFilter(this); }
    ~WindowsShown() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The widget test comes first because it is what makes the cast valid; isWindow then
        // leaves out child widgets, which get a Show event of their own.
        if (event->type() == QEvent::Show && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->isWindow())
            ++count;
        // The event goes on to its receiver, so counting does not change what is shown.
        return false;
    }
    int count = 0;
};

// A headless run holds no print window, dialog or progress window and asks the database
// layer for no password; the program's own dialogs come back when it ends.
TEST(CommandLine, AHeadlessRunInstallsNoDialog)
{
    // Whatever database dialogs were installed before are remembered and put back at the end, so
    // other tests find them unchanged.
    DatabaseDialogs* const before = &database_services::dialogs();
    InstallUserInterface();
    InstallDatabaseDialogs();
    PrinterDialogs* const printing = printerDialogs();
    DatabaseDialogs* const database = &database_services::dialogs();
    // Without installed print dialogs the nullptr check below would hold even if HeadlessRun did
    // nothing.
    ASSERT_NE(printing, nullptr);
    {
        // Works through its lifetime: the dialogs are gone from here to the closing brace, and its
        // destructor brings them back for the checks that follow.
        const HeadlessRun headless;
        EXPECT_EQ(printerDialogs(), nullptr);
        // Unlike the print dialogs, the database dialogs are replaced by another object and not by
        // null, since callers get a reference. That object answers a password request with false.
        EXPECT_NE(&database_services::dialogs(), database);
        QString password;
        EXPECT_FALSE(database_services::dialogs().AskPassword(QStringLiteral("server"),
                                                              QStringLiteral("user"), &password));
        // Loading a label shows no progress window.
        InitialiseLabelModel();
        // Counting starts after the label model is set up, so it covers the document's loading and
        // clearing.
        WindowsShown shown;
        CSignData document;
        ASSERT_TRUE(document.OnOpenDocument(
            platform::DataLocations::factoryFile(QStringLiteral("Sample.lab"))));
        document.DeleteContents();
        EXPECT_EQ(shown.count, 0);
    }
    EXPECT_EQ(printerDialogs(), printing);
    EXPECT_EQ(&database_services::dialogs(), database);
    database_services::setDialogs(before);
}

// --- The branding file ------------------------------------------------------------

TEST(OemInfo, ReadsEachKeyAndTheAboutTextToTheEnd)
{
    COemInfo info;
    info.Parse("[WebMenuText]=Visit Acme\r\n"
               "[WebURL]=https://acme.example/labels\r\n"
               "[DefaultPaper]= A5 sheet\r\n"
               "[ShowExplorer]=-12x\r\n"
               "ignored line\r\n"
               "[HelpAboutText]=Acme Labels\r\n"
               "Line two\r\n"
               "[WebURL]=https://not.a.key.example\r\n"
               "Line four\r\n");
    EXPECT_EQ(info.m_strWebMenuText, QStringLiteral("Visit Acme"));
    EXPECT_EQ(info.m_strWebURL, QStringLiteral("https://acme.example/labels"));
    // No trimming: the blank is the value's first character.
    EXPECT_EQ(info.m_strDefaultPaper, QStringLiteral(" A5 sheet"));
    // Numbers are read from the front of the value, so "-12x" gives -12, and the member keeps that
    // number instead of just 0 or 1.
    EXPECT_EQ(info.m_bShowExplorer, -12);
    EXPECT_EQ(info.m_strAboutText,
              QStringLiteral("Acme Labels\r\nLine two\r\n[WebURL]=https://not.a.key.example\r\n"
                             "Line four"));
}

// An optional sign and the digits after it count; with no digits the result is 0, and a number too
// large for int stops at INT_MAX.
TEST(OemInfo, LeadingIntegers)
{
    EXPECT_EQ(COemInfo::LeadingInteger(QStringLiteral("-12x")), -12);
    EXPECT_EQ(COemInfo::LeadingInteger(QStringLiteral("x")), 0);
    EXPECT_EQ(COemInfo::LeadingInteger(QStringLiteral("+7")), 7);
    EXPECT_EQ(COemInfo::LeadingInteger(QString()), 0);
    EXPECT_EQ(COemInfo::LeadingInteger(QStringLiteral("99999999999")), INT_MAX);
}

TEST(OemInfo, OnlyWebAddressesAreTaken)
{
    for (const char* url : {"https://acme.example/", "http://acme.example"})
        EXPECT_TRUE(COemInfo::IsAcceptedWebUrl(QString::fromLatin1(url))) << url;
    for (const char* url : {"file:///etc/passwd", "javascript:alert(1)", "ftp://acme.example/",
                            "acme.example", "", "https://"})
        EXPECT_FALSE(COemInfo::IsAcceptedWebUrl(QString::fromLatin1(url))) << url;

    COemInfo info;
    // The refused second address also clears the first one, so the member ends up empty. Plain
    // line feeds separate lines as well as the CR LF used above.
    info.Parse("[WebURL]=https://first.example/\n[WebURL]=file:///bin/sh\n");
    EXPECT_TRUE(info.m_strWebURL.isEmpty()); // the last value counts, and it is refused
}

TEST(OemInfo, AMissingFileChangesNothing)
{
    // Text that is not empty shows that a failed read leaves the member alone instead of clearing
    // it.
    theApp.m_strAboutText = QStringLiteral("kept");
    theApp.ReadOemFile(homeFolder() + QStringLiteral("/no/such/OEM.qdx"));
    EXPECT_EQ(theApp.m_strAboutText, QStringLiteral("kept"));
    EXPECT_EQ(theApp.m_bShowExplorer, 1);
    const QString path = makeFolder(QStringLiteral("oem")) + QStringLiteral("/OEM.qdx");
    // "x" has no leading digits and so gives 0, and the line feeds in the about text come back as
    // CR LF.
    writeFile(path, "[ShowExplorer]=x\n[HelpAboutText]=A\nB\nC\nD\n");
    theApp.ReadOemFile(path);
    EXPECT_EQ(theApp.m_bShowExplorer, 0);
    EXPECT_EQ(theApp.m_strAboutText, QStringLiteral("A\r\nB\r\nC\r\nD"));
    // theApp is shared by the whole test program, so the values changed here are set back.
    theApp.m_strAboutText.clear();
    theApp.m_bShowExplorer = 1;
}

// --- Dialogs ---------------------------------------------------------------------------

TEST(AboutDlg, ShowsTheVersionAndTheBrandingText)
{
    // The braces matter: with round brackets the line would declare a function taking a function
    // pointer.
    CAboutDlg plain{QString()};
    EXPECT_EQ(plain.VersionLabel()->text(), QStringLiteral("Version 6.09"));
    EXPECT_EQ(plain.windowTitle(), QStringLiteral("About Tavelle"));
    // The dialog is never shown, so isVisible would be false in both cases; isHidden tells whether
    // the field itself was hidden.
    EXPECT_TRUE(plain.AboutTextEdit()->isHidden());
    CAboutDlg branded(QStringLiteral("Acme\r\nLabels"));
    EXPECT_FALSE(branded.AboutTextEdit()->isHidden());
    // The text field hands back line breaks as single line feeds, whatever was put in.
    EXPECT_EQ(branded.AboutTextEdit()->toPlainText(), QStringLiteral("Acme\nLabels"));
}

TEST(WelcomeDlg, EscapeStillTakesTheCheckBox)
{
    CWelcomeDlg dialog;
    EXPECT_TRUE(dialog.ShowCheck()->isChecked());
    dialog.ShowCheck()->setChecked(false);
    // QDialog calls reject for the Escape key, so the check box must be read on this way out too.
    dialog.reject();
    EXPECT_FALSE(dialog.m_bShowAtStartup);
    CWelcomeDlg open;
    // exec blocks until the dialog ends, so the click is queued beforehand and runs once exec has
    // started its event loop.
    QTimer::singleShot(0, &open, [&] { open.OpenButton()->click(); });
    EXPECT_EQ(open.exec(), int(CWelcomeDlg::IdOpenExisting));
    EXPECT_TRUE(open.m_bShowAtStartup);
}

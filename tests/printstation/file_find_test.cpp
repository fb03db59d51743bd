// Find Files: which names a search lists and from where, the chosen path,
// links that lead back, Stop, and the browser going to the file chosen.
#include "print_station_fixture.h"

#include "document/sign_data.h"
#include "model/element_list.h"
#include "printstation/browse_view.h"
#include "printstation/file_find_dlg.h"
#include "printstation/main_frame.h"
#include "printstation/preview_pane.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QTreeWidget>

using printstation_testing::plainLabel;
using printstation_testing::PrintStationFixture;
using testing_support::makeFolder;
using testing_support::writeFile;

namespace {

// Most tests drive a CFileFindDlg without showing it: they fill its fields, call OnFindNow and
// read the rows straight after, since the search has ended when that call returns. The Escape and
// browser tests need the modal loop instead, and act inside it from zero timers.
class FileFindTest : public PrintStationFixture
{
protected:
    void SetUp() override
    {
        PrintStationFixture::SetUp();
        // x.lab, y.LAB, notes.txt, sub/z.lab, sub/deeper/w.lab and loop, a
        // link back to the folder itself.
        folder = makeFolder(QStringLiteral("find"));
        writeFile(folder + QStringLiteral("/x.lab"), plainLabel());
        // The upper-case ending makes case matter: "*.lab" must find y.LAB, and "?.LAB" must find
        // x.lab.
        writeFile(folder + QStringLiteral("/y.LAB"), plainLabel());
        // One byte over 1024, so the size column must round up to 2KB instead of down to 1KB.
        writeFile(folder + QStringLiteral("/notes.txt"), QByteArray(1025, 'n'));
        writeFile(folder + QStringLiteral("/sub/z.lab"), plainLabel());
        writeFile(folder + QStringLiteral("/sub/deeper/w.lab"), plainLabel());
        // A fatal assertion here keeps the test body from running, so no test goes on without the
        // link its expected names count on.
        ASSERT_TRUE(QFile::link(folder, folder + QStringLiteral("/loop")));
    }

    // Searches as Find Now does.
    static QStringList find(CFileFindDlg& dialog, const QString& in, const QString& pattern,
                            bool subfolders)
    {
        // Comes before the fields are set, because it fills in the defaults itself ("*.lab", the
        // start folder, subfolders on) and would overwrite them.
        dialog.OnInitDialog();
        dialog.FolderEdit()->setText(in);
        dialog.PatternEdit()->setText(pattern);
        dialog.SubfoldersCheck()->setChecked(subfolders);
        dialog.OnFindNow();
        return names(dialog);
    }

    // Rows come in the order the search met them, so the names are sorted to compare with a fixed
    // list. Expected lists must be in QString order, and a name found twice stays twice.
    static QStringList names(const CFileFindDlg& dialog)
    {
        QStringList list;
        for (int i = 0; i < dialog.Results()->topLevelItemCount(); ++i)
            list << dialog.Results()->topLevelItem(i)->text(CFileFindDlg::ColName);
        std::sort(list.begin(), list.end());
        return list;
    }

    // Has no slash at its end; the tests append "/name" to it.
    QString folder;
};

} // namespace

TEST_F(FileFindTest, StartsWithLabelsFromTheStartFolderAndSubfolders)
{
    CFileFindDlg dialog;
    // Must be set before OnInitDialog, which copies it to the folder field.
    dialog.m_strStartFolder = folder;
    dialog.OnInitDialog();
    EXPECT_EQ(dialog.PatternEdit()->text(), QStringLiteral("*.lab"));
    EXPECT_EQ(dialog.FolderEdit()->text(), folder);
    EXPECT_TRUE(dialog.SubfoldersCheck()->isChecked());
    EXPECT_EQ(dialog.Results()->headerItem()->text(CFileFindDlg::ColFolder),
              QStringLiteral("Folder"));
    EXPECT_EQ(dialog.Results()->columnWidth(CFileFindDlg::ColFolder), 220);
}

TEST_F(FileFindTest, PatternsAndSubfoldersDecideTheMatches)
{
    struct Case
    {
        const char* pattern;
        bool subfolders;
        QStringList names;
    };
    // Names are in the sorted order that names() returns. In the last case the brackets stand for
    // themselves: read as a character set, "[x].lab" would find x.lab.
    const Case cases[] = {
        {"*.lab", true, {"w.lab", "x.lab", "y.LAB", "z.lab"}},
        {"*.lab", false, {"x.lab", "y.LAB"}},
        // Empty means "*.*", which is every name but "." and "..".
        {"", false, {"loop", "notes.txt", "sub", "x.lab", "y.LAB"}},
        {"?.LAB", false, {"x.lab", "y.LAB"}},
        {"[x].lab", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        // A new dialog for each case, so no rows or fields carry over from the one before.
        CFileFindDlg dialog;
        EXPECT_EQ(find(dialog, folder, QString::fromLatin1(c.pattern), c.subfolders), c.names);
        // Folders and links count as files here: the empty pattern gives five names, loop and sub
        // among them, and so "5 Files Found".
        EXPECT_EQ(dialog.StatusText(), QStringLiteral("%1 Files Found").arg(c.names.size()));
    }
}

TEST_F(FileFindTest, RowsShowFolderSizeAndTheChosenPath)
{
    CFileFindDlg dialog;
    // Twice the usual size, as at 200 %: the columns' first widths are too narrow.
    QFont large = dialog.Results()->font();
    large.setPointSizeF(large.pointSizeF() * 2);
    dialog.Results()->setFont(large);
    // The folder is given with a slash at its end; the row and the chosen path must still show it
    // without a doubled or trailing one.
    find(dialog, folder + QLatin1Char('/'), QStringLiteral("notes.txt"), false);
    ASSERT_EQ(dialog.Results()->topLevelItemCount(), 1);
    QTreeWidgetItem* row = dialog.Results()->topLevelItem(0);
    EXPECT_EQ(row->text(CFileFindDlg::ColFolder), folder);
    EXPECT_EQ(row->text(CFileFindDlg::ColSize), QStringLiteral("2KB"));
    EXPECT_EQ(row->text(CFileFindDlg::ColModified),
              QFileInfo(folder + QStringLiteral("/notes.txt"))
                  .lastModified()
                  .toString(QStringLiteral("dd/MM/yy HH:mm")));
    // The size and the date whole, with the cell's margins on both sides.
    const QFontMetrics metrics = dialog.Results()->fontMetrics();
    const int margins =
        2 * (dialog.Results()->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 1);
    for (const int column : {int(CFileFindDlg::ColSize), int(CFileFindDlg::ColModified)})
        EXPECT_GE(dialog.Results()->columnWidth(column),
                  metrics.horizontalAdvance(row->text(column)) + margins)
            << column;
    // Selecting the row is enough to set the path; the dialog need not be accepted.
    EXPECT_TRUE(dialog.m_strPath.isEmpty());
    row->setSelected(true);
    EXPECT_EQ(dialog.m_strPath, folder + QStringLiteral("/notes.txt"));
}

// The link back to the folder is listed, never entered: the search ends
// with each real folder searched once.
TEST_F(FileFindTest, ALinkBackIsNotFollowed)
{
    CFileFindDlg dialog;
    // Five names come from the folder, deeper and z.lab from sub, and w.lab from deeper. Entering
    // loop would list them again.
    EXPECT_EQ(
        find(dialog, folder, QString(), true),
        (QStringList{"deeper", "loop", "notes.txt", "sub", "w.lab", "x.lab", "y.LAB", "z.lab"}));
    // The folder itself, sub and sub/deeper.
    EXPECT_EQ(dialog.FoldersSearched(), 3);
}

TEST_F(FileFindTest, TheRootKeepsItsOneSeparatorAndAMissingFolderFindsNothing)
{
    CFileFindDlg dialog;
    const QStringList inRoot = find(dialog, QStringLiteral("/"), QStringLiteral("*"), false);
    EXPECT_TRUE(inRoot.contains(QStringLiteral("usr")));
    for (int i = 0; i < dialog.Results()->topLevelItemCount(); ++i)
        EXPECT_EQ(dialog.Results()->topLevelItem(i)->text(CFileFindDlg::ColFolder),
                  QStringLiteral("/"));
    // This index is into the sorted names, not the rows, so it only proves that usr was found; the
    // loop below looks for its row by name.
    const int usr = inRoot.indexOf(QStringLiteral("usr"));
    ASSERT_GE(usr, 0);
    for (int i = 0; i < dialog.Results()->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = dialog.Results()->topLevelItem(i);
        if (row->text(CFileFindDlg::ColName) == QLatin1String("usr"))
            row->setSelected(true);
    }
    EXPECT_EQ(dialog.m_strPath, QStringLiteral("/usr"));

    // The same dialog searches again, so this also shows that a new search drops the rows of the
    // last one.
    EXPECT_TRUE(find(dialog, folder + QStringLiteral("/none"), QString(), true).isEmpty());
    EXPECT_EQ(dialog.StatusText(), QStringLiteral("0 Files Found"));
}

// Stop pressed while a large tree is searched ends the search before the
// tree is done and keeps what was found.
TEST_F(FileFindTest, StopEndsTheSearchKeepingTheMatches)
{
    const QString tree = makeFolder(QStringLiteral("find-tree"));
    // 200 top folders with 99 subfolders each make 200 * 100 = 20000. Only the top ones hold an
    // a.lab, so a full search would find 200.
    constexpr int kFolders = 20000;
    for (int i = 0; i < kFolders / 100; ++i) {
        const QString top = tree + QStringLiteral("/t%1").arg(i, 3, 10, QLatin1Char('0'));
        ASSERT_TRUE(QDir().mkpath(top));
        writeFile(top + QStringLiteral("/a.lab"), "x");
        for (int j = 0; j < 99; ++j)
            ASSERT_TRUE(QDir(top).mkdir(QStringLiteral("d%1").arg(j)));
    }
    CFileFindDlg dialog;
    // Called from within OnFindNow with the number of folders searched so far, so it has to be set
    // before find(). The click reaches the button while it reads Stop.
    dialog.FolderSearched = [&dialog](int searched) {
        if (searched == 500) {
            EXPECT_EQ(dialog.FindNowButton()->text(), QStringLiteral("Stop"));
            dialog.FindNowButton()->click();
        }
    };
    find(dialog, tree, QStringLiteral("*.lab"), true);
    EXPECT_FALSE(dialog.IsSearching());
    EXPECT_EQ(dialog.FindNowButton()->text(), QStringLiteral("&Find Now"));
    // Exact: no further folder is searched once Stop is pressed.
    EXPECT_EQ(dialog.FoldersSearched(), 500);
    const int found = dialog.Results()->topLevelItemCount();
    EXPECT_GT(found, 0);
    // Holds only if the search enters subfolders before it has seen every top folder. Taking all
    // the top folders first would reach the 200 matches within 201 folders, well before the stop
    // at 500.
    EXPECT_LT(found, kFolders / 100);
    EXPECT_EQ(dialog.StatusText(), QStringLiteral("%1 Files Found").arg(found));
}

// Escape while the dialog searches ends the search, not the dialog; what
// the first folder gave stays listed.
TEST_F(FileFindTest, EscapeDuringASearchEndsItAndKeepsTheMatches)
{
    CFileFindDlg dialog;
    dialog.m_strStartFolder = folder;
    dialog.FolderSearched = [&dialog](int searched) {
        if (searched != 1)
            return;
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : &dialog;
        // Posted, not sent, so the key waits in the queue as a user's would, and takes effect only
        // if the search handles events between folders. The queue owns and deletes the event.
        QCoreApplication::postEvent(
            target, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    };
    bool openAfterSearch = false;
    QStringList found;
    // Queued before DoModal, which blocks, so it runs inside the dialog's own loop. click()
    // returns when the search is over; the state is read then, before reject() closes the dialog.
    QTimer::singleShot(0, [&] {
        dialog.FindNowButton()->click();
        openAfterSearch = dialog.isVisible() && !dialog.IsSearching();
        found = names(dialog);
        dialog.reject();
    });
    EXPECT_EQ(dialog.DoModal(), QDialog::Rejected);
    EXPECT_TRUE(openAfterSearch);
    EXPECT_EQ(dialog.FoldersSearched(), 1);
    // The names of the first folder alone: z.lab and w.lab lie in folders not yet searched.
    EXPECT_EQ(found, (QStringList{"x.lab", "y.LAB"}));
    EXPECT_EQ(dialog.StatusText(), QStringLiteral("2 Files Found"));
    EXPECT_EQ(dialog.FindNowButton()->text(), QStringLiteral("&Find Now"));
}

TEST_F(FileFindTest, TheBrowserGoesToTheFileChosen)
{
    // Declared before the frame, so it is destroyed after the frame that points to it.
    CSignData document;
    // Set before the frame is built and updated, so that the browser opens on this folder.
    theLastTemplatePath = folder;
    CMainFrame frame;
    frame.resize(1000, 800);
    frame.SetDocument(&document);
    frame.show();
    frame.OnInitialUpdate();
    QApplication::processEvents();
    CBrowseView* view = frame.GetBrowseView();
    ASSERT_EQ(view->SelectedFolder(), folder);

    // OK without a selection: nothing chosen, the browser stays.
    QString started;
    // OnCommand blocks while the dialog is open, so the timer is started first. If no dialog is
    // found, started stays empty and the comparison below fails.
    QTimer::singleShot(0, [&started] {
        auto* dialog = qobject_cast<CFileFindDlg*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        started = dialog->FolderEdit()->text();
        dialog->accept();
    });
    EXPECT_FALSE(frame.OnCommand(IdFindFiles));
    EXPECT_EQ(started, folder);
    EXPECT_EQ(view->SelectedFolder(), folder);

    // Double-clicking z.lab ends the dialog; the browser shows sub with z.lab.
    QTimer::singleShot(0, [] {
        auto* dialog = qobject_cast<CFileFindDlg*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        dialog->OnFindNow();
        const QList<QTreeWidgetItem*> z =
            dialog->Results()->findItems(QStringLiteral("z.lab"), Qt::MatchExactly);
        // Without exactly one z.lab the dialog is rejected, so the modal loop ends and the checks
        // below fail instead of the test hanging.
        if (z.size() != 1) {
            dialog->reject();
            return;
        }
        // Selecting sets the path that OnDblClk then closes the dialog with.
        z.first()->setSelected(true);
        dialog->OnDblClk();
    });
    EXPECT_TRUE(frame.OnCommand(IdFindFiles));
    EXPECT_EQ(view->SelectedFolder(), folder + QStringLiteral("/sub"));
    EXPECT_EQ(view->Preview()->LoadedPath(), folder + QStringLiteral("/sub/z.lab"));
    // The list is global and outlives this test, so it is emptied for the next one.
    theElementList.DeleteAll();
}

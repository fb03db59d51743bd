// The print station's browser and frame: which files the list shows and in
// what order, the texts of its columns, the places of its parts, where
// Navigate leads, the settings it keeps, printing and data entry.
#include "print_station_fixture.h"
#include "support/print_to.h"

#include "document/data_ctrl.h"
#include "document/data_view.h"
#include "document/sign_data.h"
#include "model/element.h"
#include "model/element_list.h"
#include "platform/profile.h"
#include "printing/print_ctrl.h"
#include "printstation/browse_view.h"
#include "printstation/main_frame.h"
#include "printstation/preview_pane.h"
#include "printstation/print_frames.h"

#include <QAbstractItemView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QTest>
#include <QToolBar>
#include <QTreeView>
#include <QTreeWidget>

using printstation_testing::acceptNextModal;
using printstation_testing::plainLabel;
using printstation_testing::PrintStationFixture;
using printstation_testing::waitFor;
using printstation_testing::writeFileAt;
using testing_support::makeFolder;
using testing_support::writeFile;

namespace {

// A form of a fixed size, standing in for the panes data entry shows.
class FixedForm : public QWidget
{
public:
    // The size is fixed per instance, so a test can choose numbers that it will recognise later in
    // the splitter sizes.
    FixedForm(QWidget* parent, QSize size) : QWidget(parent), m_size(size) {}
    // Data entry sizes its panes from this hint: the frame test registers a {300, 123} form and
    // then expects a bottom row exactly 123 high.
    QSize sizeHint() const override { return m_size; }
    // Kept far below the hints used here, so a pane that ends up at its full size got it from
    // sizeHint() and was not forced there by the minimum.
    QSize minimumSizeHint() const override { return {10, 10}; }

private:
    QSize m_size;
};

// The tests erase, read and write the view's settings behind its back, so this has to name the
// same profile the view itself uses. It is worked out at each call because the application name is
// run-time state.
QString profilePath()
{
    return platform::Profile::programFile(QCoreApplication::applicationName());
}

// Runs a real frame, browser view and document over a new folder. The frame works on globals as
// well (theElementList, theDockingMode, theLastTemplatePath and the registered forms), so state
// can leak from one test to the next unless SetUp and TearDown clear it.
class BrowseViewTest : public PrintStationFixture
{
protected:
    void SetUp() override
    {
        PrintStationFixture::SetUp();
        // A view writes its modes and column widths to the profile when it goes. Without this
        // removal the next test would start in the last one's view mode, and the check for mode 2
        // on a first open would fail.
        platform::Profile(profilePath()).removeSection(CBrowseView::ProfileSection());
        folder = makeFolder(QStringLiteral("browse"));
    }
    void TearDown() override
    {
        // The frame goes before the document because it was given only a plain pointer to it. It
        // also goes while the profile is still usable, since its destruction saves the view's
        // settings.
        frame.reset();
        document.reset();
        document.reset();
        // The element list is global and outlives the document, so an element that one test
        // switched to keyboard entry must not reach the next.
        theElementList.DeleteAll();
        // Registrations belong to the class, not to a frame. The data entry test relies on none
        // being left, as it first expects printing to be disabled for lack of a pane.
        CMainFrame::UnregisterFormView(CMainFrame::FormDataEntry);
        CMainFrame::UnregisterFormView(CMainFrame::FormPrintPanel);
        theDockingMode = 2;
        PrintStationFixture::TearDown();
    }

    // The frame over the document, starting in start.
    CBrowseView* open(const QString& start)
    {
        // The start folder reaches the view through this global, not through an argument, so it
        // must be set before the frame is built and initialised.
        theLastTemplatePath = start;
        document = std::make_unique<CSignData>();
        // Stands in for the recent files list: the paths are collected in order, so a test can
        // check which labels were added and that none came twice.
        document->AddToRecentFiles = [this](const QString& path) { recent << path; };
        frame = std::make_unique<CMainFrame>();
        frame->resize(1000, 800);
        // Passes a plain pointer; the fixture keeps ownership. The document has to be in place
        // before OnInitialUpdate fills the views.
        frame->SetDocument(document.get());
        frame->show();
        frame->OnInitialUpdate();
        // Lets the pending show and layout events run, so that geometry and splitter sizes are
        // settled when the test reads them.
        QApplication::processEvents();
        return frame->GetBrowseView();
    }

    // Reads column 0 from the first row to the last, so comparing the result checks both which
    // entries are listed and their order.
    static QStringList names(const CBrowseView* view)
    {
        QStringList list;
        for (int i = 0; i < view->ListCount(); ++i)
            list << view->ItemText(i, 0);
        return list;
    }

    QString folder;
    QStringList recent;
    // Declared before frame: members are destroyed in reverse order, so the frame would go first
    // even without the explicit resets.
    std::unique_ptr<CSignData> document;
    std::unique_ptr<CMainFrame> frame;
};

} // namespace

TEST_F(BrowseViewTest, LabelsOnlyListsLabelFilesInAnyCaseAndAllFilesPutsFoldersFirst)
{
    writeFile(folder + QStringLiteral("/a.lab"), "x");
    writeFile(folder + QStringLiteral("/B.LAB"), "x");
    writeFile(folder + QStringLiteral("/c.txt"), "x");
    // A folder whose name ends like a label file. It must stay out of the labels-only list, which
    // shows that the extension alone does not admit an entry.
    QDir(folder).mkdir(QStringLiteral("sub.lab"));
    CBrowseView* view = open(folder);
    EXPECT_EQ(view->SelectedFolder(), folder);
    EXPECT_EQ(view->m_nViewMode, 2);
    // The order ignores case as well: by character code "B.LAB" would come before "a.lab".
    EXPECT_EQ(names(view), (QStringList{"a.lab", "B.LAB"}));

    EXPECT_TRUE(frame->OnCommand(IdViewAllFiles));
    // By name alone "sub.lab" would come last, after "c.txt"; it leads only because folders are
    // placed before files.
    EXPECT_EQ(names(view), (QStringList{"sub.lab", "a.lab", "B.LAB", "c.txt"}));
    EXPECT_TRUE(frame->OnCommand(IdViewLabelsOnly));
    EXPECT_EQ(names(view), (QStringList{"a.lab", "B.LAB"}));
}

TEST_F(BrowseViewTest, DetailsByModifiedShowTheNewestFirstThenTheOldest)
{
    // The last argument is an offset in seconds from 1700000000, as the final check on the oldest
    // file shows. Old, mid and new are therefore 100 seconds apart.
    writeFileAt(folder + QStringLiteral("/old.lab"), "x", 0);
    writeFileAt(folder + QStringLiteral("/new.lab"), "x", 200);
    writeFileAt(folder + QStringLiteral("/mid.lab"), "x", 100);
    CBrowseView* view = open(folder);
    EXPECT_TRUE(frame->OnCommand(IdViewDetails));
    EXPECT_EQ(view->CurrentListView(), view->DetailsView());
    // Still sorted by name. The names were picked so that this order differs from both time
    // orders, and each click below has to change the list visibly.
    EXPECT_EQ(names(view), (QStringList{"mid.lab", "new.lab", "old.lab"}));

    view->OnColumnClick(3);
    EXPECT_EQ(names(view), (QStringList{"new.lab", "mid.lab", "old.lab"}));
    view->OnColumnClick(3);
    EXPECT_EQ(names(view), (QStringList{"old.lab", "mid.lab", "new.lab"}));
    // The low part holds the column and the flag its direction. For the modified column the flag
    // goes with oldest first, because the first click already gives newest first.
    EXPECT_EQ(view->m_nSortMode, 3 | kShellSortDescending);
    // Row 0 is now old.lab, at offset 0. The expected text is built in local time too, so it does
    // not depend on the time zone of the machine.
    EXPECT_EQ(view->ItemText(0, 3),
              QDateTime::fromSecsSinceEpoch(1700000000).toString(QStringLiteral("dd/MM/yy HH:mm")));
}

TEST_F(BrowseViewTest, SizesReadInWholeKilobytesRoundedUp)
{
    // The pairs sit on the edges of the rounding: 0 stays 0KB, a single byte already counts as
    // 1KB, 1024 bytes are exactly 1KB, and one byte more gives 2KB.
    const struct
    {
        qint64 bytes;
        const char* text;
    } cases[] = {{0, "0KB"}, {1, "1KB"}, {1024, "1KB"}, {1025, "2KB"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(CBrowseView::SizeText(c.bytes), QLatin1String(c.text));
        // Overwrites the same file in each round, so the folder holds one entry and row 0 is the
        // file of the current case.
        writeFile(folder + QStringLiteral("/f.lab"), QByteArray(int(c.bytes), 'x'));
        CBrowseView* view = open(folder);
        ASSERT_EQ(view->ListCount(), 1);
        EXPECT_EQ(view->ItemText(0, 1), QLatin1String(c.text));
    }
}

TEST_F(BrowseViewTest, SizingPlacesTreeListAndPreviewAndExplorerTogglesTheTree)
{
    CBrowseView* view = open(folder);
    // Called directly to get exact numbers. Half of 900 is 450 for the tree and the list; 601 / 3
    // is 200 in whole numbers, so the upper part is 2 * 200 = 400 high.
    view->OnSize(900, 601);
    EXPECT_EQ(view->Tree()->geometry(), QRect(0, 0, 450, 400));
    EXPECT_EQ(view->List()->geometry(), QRect(450, 0, 450, 400));
    // The preview takes what is left, including the remainder of the division. A QRect built from
    // two points includes both corners, so this one is 900 wide and 201 high.
    EXPECT_EQ(view->Preview()->geometry(), QRect(QPoint(0, 400), QPoint(899, 600)));

    view->resize(900, 601);
    QApplication::processEvents();
    EXPECT_TRUE(frame->OnCommand(IdViewExplorer));
    EXPECT_FALSE(view->Tree()->isVisible());
    // The list takes over the tree's width and keeps its height. The division has to come first,
    // as in the view: for a height of 602, 2 * (602 / 3) is 400 but 2 * 602 / 3 is 401.
    EXPECT_EQ(view->List()->geometry(), QRect(0, 0, view->width(), 2 * (view->height() / 3)));
    // Commands that start from the tree's folder go with it.
    for (int id : {IdTavelleFolder, IdFindFiles})
        EXPECT_FALSE(frame->GetCommandState(id).enabled) << id;
    EXPECT_TRUE(frame->OnCommand(IdViewExplorer));
    EXPECT_TRUE(frame->GetCommandState(IdFindFiles).enabled);
    EXPECT_TRUE(view->Tree()->isVisible());
    EXPECT_EQ(view->List()->geometry(),
              QRect(view->width() / 2, 0, view->width() / 2, 2 * (view->height() / 3)));
}

TEST_F(BrowseViewTest, ColumnWidthsAreKeptOnlyWhenLeftInDetails)
{
    const struct
    {
        int viewMode;
        bool widthsKept;
    } cases[] = {{3, true},
                 {2, false},
                 {3 | CBrowseView::kAllFiles, false},
                 {3 | CBrowseView::kTreeHidden, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.viewMode);
        // Clears what the previous case saved; otherwise the width kept by the first case would
        // still be found in the later ones, which expect none.
        platform::Profile(profilePath()).removeSection(CBrowseView::ProfileSection());
        CBrowseView* view = open(folder);
        // The fields are set directly, without the commands, so the saving is tested on exact
        // values, flags included.
        view->m_nViewMode = c.viewMode;
        view->m_nSortMode = 1 | kShellSortDescending;
        view->SetColumnWidth(2, 137);
        // Destroying the frame is what saves the settings, so the profile is opened only after
        // this.
        frame.reset();
        const platform::Profile p(profilePath());
        EXPECT_EQ(p.readInt(CBrowseView::ProfileSection(), QStringLiteral("ViewMode"), -1),
                  c.viewMode);
        EXPECT_EQ(p.readInt(CBrowseView::ProfileSection(), QStringLiteral("SortMode"), -1), 5);
        // Widths are kept only when the whole mode equals 3. Details combined with all files or
        // with a hidden tree also has 3 in it, yet leaves the key unwritten.
        EXPECT_EQ(p.contains(CBrowseView::ProfileSection(), QStringLiteral("ColWidth2")),
                  c.widthsKept);
        if (c.widthsKept) {
            EXPECT_EQ(p.readInt(CBrowseView::ProfileSection(), QStringLiteral("ColWidth2"), 0),
                      137);
        }
    }
    // Read back by the next view.
    platform::Profile written(profilePath());
    // Details mode is written along with the width, the same pair of values the view leaves behind
    // when it keeps its widths.
    written.writeDword(CBrowseView::ProfileSection(), QStringLiteral("ViewMode"), 3);
    written.writeDword(CBrowseView::ProfileSection(), QStringLiteral("ColWidth2"), 137);
    // The view reads through a profile object of its own, so the values must be written out before
    // it opens.
    written.sync();
    EXPECT_EQ(open(folder)->ColumnWidth(2), 137);
}

TEST_F(BrowseViewTest, NavigateSelectsFolderAndFileAlsoThroughDottedFolders)
{
    const QString shelf = QStringLiteral("/Shelf.lab");
    // The second folder has a dot in its name, so a path must not be split at the first dot or
    // have its folder mistaken for a file with an extension.
    for (const QString& name : {QStringLiteral("Labels"), QStringLiteral("Labels.v2")}) {
        SCOPED_TRACE(name.toStdString());
        writeFile(folder + QLatin1Char('/') + name + shelf, plainLabel());
        writeFile(folder + QLatin1Char('/') + name + QStringLiteral("/Other.lab"), plainLabel());
    }
    CBrowseView* view = open(folder);
    for (const QString& name : {QStringLiteral("Labels"), QStringLiteral("Labels.v2")}) {
        SCOPED_TRACE(name.toStdString());
        const QString target = folder + QLatin1Char('/') + name + shelf;
        ASSERT_TRUE(view->Navigate(target));
        EXPECT_EQ(view->SelectedFolder(), folder + QLatin1Char('/') + name);
        EXPECT_EQ(view->SelectedPath(), target);
        // Selecting the file previewed it: it is the document now.
        EXPECT_EQ(document->GetPathName(), target);
        EXPECT_EQ(view->Preview()->LoadedPath(), target);
    }
    // Both kinds of failure follow, a missing folder and a missing file in an existing folder.
    // Navigate must return false and leave the selected folder as it was.
    const QString before = view->SelectedFolder();
    EXPECT_FALSE(view->Navigate(folder + QStringLiteral("/Missing/Shelf.lab")));
    EXPECT_FALSE(view->Navigate(folder + QStringLiteral("/Labels/Missing.lab")));
    EXPECT_EQ(view->SelectedFolder(), before);
    EXPECT_TRUE(capture->empty());
}

TEST_F(BrowseViewTest, ALabelWithoutVariableDataPrintsThroughThePrintDialog)
{
    const QString label = folder + QStringLiteral("/Plain.lab");
    writeFile(label, plainLabel());
    CBrowseView* view = open(folder);
    EXPECT_FALSE(frame->GetCommandState(IdFilePrint).enabled); // nothing chosen yet
    ASSERT_TRUE(view->Navigate(label));
    // A precondition: with variable data the same command would open data entry in place of the
    // print dialog.
    ASSERT_FALSE(theElementList.HasVariableData());
    EXPECT_TRUE(frame->GetCommandState(IdFilePrint).enabled);

    // The job count is compared with this value and not with a fixed number, so jobs already held
    // by the fake do not matter.
    const size_t jobs = fake->jobs().size();
    // Must be arranged before the command: the dialog is modal, so OnCommand does not return until
    // it has been closed.
    acceptNextModal("CMyPrintDialog");
    EXPECT_TRUE(frame->OnCommand(IdFilePrint));
    EXPECT_EQ(fake->jobs().size(), jobs + 1);
    EXPECT_EQ(recent, QStringList{label});
    // Printing also remembers the label's folder, with a closing slash and without the file name;
    // the next view starts from this global.
    EXPECT_EQ(theLastTemplatePath, folder + QLatin1Char('/'));
}

TEST_F(BrowseViewTest, ALabelWithVariableDataOpensDataEntryAndCancelReturns)
{
    const QString label = folder + QStringLiteral("/Entered.lab");
    writeFile(label, plainLabel());
    CBrowseView* view = open(folder);
    ASSERT_TRUE(view->Navigate(label));
    ASSERT_FALSE(theElementList.IsEmpty());
    // Changes the loaded element in the shared list, which is enough to give the label variable
    // data; the file on disk stays plain.
    theElementList.GetAt(0)->DataSource = SourceKeyboard; // entered at print time
    // Without the data-entry pane there is no printing it.
    EXPECT_FALSE(frame->GetCommandState(IdFilePrint).enabled);

    CMainFrame::RegisterFormView(CMainFrame::FormDataEntry, [](QWidget* parent) {
        return new FixedForm(parent, {200, 300});
    });
    theDockingMode = 2;       // the pane at the right
    frame->MainBar()->hide(); // hidden before: stays hidden after
    ASSERT_TRUE(frame->OnCommand(IdFilePrint));
    EXPECT_EQ(frame->m_bDataEntryMode, 1);
    EXPECT_EQ(view->m_bPrintMode, 1);
    // FixedForm has no Q_OBJECT macro, so qobject_cast cannot tell it from a plain QWidget;
    // dynamic_cast can.
    EXPECT_NE(dynamic_cast<FixedForm*>(frame->PaneWidget(0, 1)), nullptr);
    EXPECT_NE(view->PrintView(), nullptr);
    EXPECT_FALSE(view->Tree()->isVisible());
    EXPECT_TRUE(frame->SheetBar()->isVisible());
    for (QMenu* m : frame->TopMenus())
        EXPECT_FALSE(m->menuAction()->isEnabled());

    EXPECT_TRUE(frame->OnCommand(IdCancelDataEntry));
    EXPECT_EQ(frame->m_bDataEntryMode, 0);
    EXPECT_EQ(view->m_bPrintMode, 0);
    EXPECT_EQ(view->PrintView(), nullptr);
    EXPECT_TRUE(view->Tree()->isVisible());
    EXPECT_FALSE(frame->SheetBar()->isVisible());
    EXPECT_FALSE(frame->MainBar()->isVisible());
    // Cancel puts the empty placeholder back into the cell, so the entry form exists only while
    // data entry runs.
    EXPECT_NE(qobject_cast<CNullView*>(frame->PaneWidget(0, 1)), nullptr);
    // The label became a recent file although nothing was printed, and the cancel neither removed
    // it nor added it again.
    EXPECT_EQ(recent, QStringList{label});
}

TEST_F(BrowseViewTest, FrameHasTheBrowserToolbarsStatusPanesAndBottomRowOfThePrintPanel)
{
    open(folder);
    EXPECT_EQ(
        frame->ToolbarCommands(frame->MainBar()),
        (QList<int>{32890, 0, 32895, 0, 32898, 0, 32891, 32892, 32893, 32894, 0, 32912, 0, 57670}));
    EXPECT_EQ(frame->ToolbarCommands(frame->SheetBar()), (QList<int>{32924, 32925, 32888}));
    EXPECT_FALSE(frame->SheetBar()->isVisible());
    EXPECT_TRUE(frame->GetCommandState(IdFindFiles).enabled);
    EXPECT_EQ(frame->PrinterText(), QStringLiteral("Fake"));
    EXPECT_EQ(frame->StatusPane(IdIndicatorPrinter)->minimumWidth(), 200);
    EXPECT_NE(qobject_cast<CBrowseView*>(frame->PaneWidget(0, 0)), nullptr);
    const std::pair<int, int> others[] = {{0, 1}, {1, 0}, {1, 1}};
    for (const auto& [r, c] : others)
        EXPECT_NE(qobject_cast<CNullView*>(frame->PaneWidget(r, c)), nullptr);
    // Outside data entry the browser fills the window.
    EXPECT_EQ(frame->TopRow()->sizes().at(1), 0);
    EXPECT_EQ(frame->RowSplitter()->sizes().at(1), 0);

    // Data entry along the bottom, no database link: exactly the print panel.
    const QString label = folder + QStringLiteral("/Entered.lab");
    writeFile(label, plainLabel());
    ASSERT_TRUE(frame->GetBrowseView()->Navigate(label));
    theElementList.GetAt(0)->DataSource = SourceKeyboard;
    // The hint of 50 differs from the panel's 123 so the row height tells them apart: a row
    // showing both, one above the other, would need at least 173.
    CMainFrame::RegisterFormView(CMainFrame::FormDataEntry, [](QWidget* parent) {
        return new FixedForm(parent, {200, 50});
    });
    CMainFrame::RegisterFormView(CMainFrame::FormPrintPanel, [](QWidget* parent) {
        return new FixedForm(parent, {300, 123});
    });
    theDockingMode = 3;
    ASSERT_TRUE(frame->OnCommand(IdFilePrint));
    // The height equals the hint of the registered print panel, so this pane alone decides it,
    // while the cell to the right stays at 0.
    EXPECT_EQ(frame->RowSplitter()->sizes().at(1), 123);
    EXPECT_EQ(frame->TopRow()->sizes().at(1), 0);
    EXPECT_TRUE(frame->OnCommand(IdCancelDataEntry));
}

// A click on an entry selects it (in any column) and previews it.
TEST_F(BrowseViewTest, AClickOnAnEntryPreviewsIt)
{
    writeFile(folder + QStringLiteral("/First.lab"), plainLabel());
    writeFile(folder + QStringLiteral("/Second.lab"), plainLabel());
    CBrowseView* view = open(folder);
    // Starts on the other label, so the click has to change both the selection and the preview to
    // pass.
    ASSERT_TRUE(view->Navigate(folder + QStringLiteral("/First.lab")));
    auto* list = view->CurrentListView();
    // The items must be laid out first, or visualRect would return a place that is not yet valid.
    QApplication::processEvents();
    const QRect r = list->visualRect(list->model()->index(1, 0));
    // visualRect is in viewport coordinates, so the click goes to the viewport and not to the list
    // widget around it.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, r.center());
    QApplication::processEvents();
    EXPECT_EQ(view->SelectedPath(), folder + QStringLiteral("/Second.lab"));
    EXPECT_EQ(view->Preview()->LoadedPath(), folder + QStringLiteral("/Second.lab"));

    ASSERT_TRUE(frame->OnCommand(IdViewDetails));
    QApplication::processEvents();
    QTreeView* details = view->DetailsView();
    // Row 0 is First.lab, and column 3 lies away from the name: a click anywhere along the line
    // has to count.
    const QRect modified = details->visualRect(details->model()->index(0, 3));
    QTest::mouseClick(details->viewport(), Qt::LeftButton, {}, modified.center());
    EXPECT_EQ(view->Preview()->LoadedPath(), folder + QStringLiteral("/First.lab"));
    EXPECT_EQ(document->GetPathName(), folder + QStringLiteral("/First.lab"));
}

// Choosing the label shown again (a recent file, a dropped file, an import
// that replaced it) reads the file again; sorting the list keeps the entry
// selected and does not.
TEST_F(BrowseViewTest, ALabelChosenAgainIsReadAgainButASortKeepsIt)
{
    const QString label = folder + QStringLiteral("/Shelf.lab");
    // Saves a label with the given title through a scratch document and returns the bytes of the
    // file, so that a whole valid version can be put back later.
    const auto titled = [&label](const QString& title) {
        writeFile(label, plainLabel());
        CSignData doc;
        EXPECT_TRUE(doc.OnOpenDocument(label));
        doc.Title = title;
        EXPECT_TRUE(doc.OnSaveDocument(label));
        doc.DeleteContents();
        return testing_support::readFile(label);
    };
    // The order matters: the bytes of "Second" are kept in memory, then the next call overwrites
    // the file, so the view first meets "First" on disk.
    const QByteArray second = titled(QStringLiteral("Second"));
    titled(QStringLiteral("First"));
    writeFile(folder + QStringLiteral("/Other.lab"), plainLabel());
    CBrowseView* view = open(folder);
    ASSERT_TRUE(view->Navigate(label));
    EXPECT_EQ(view->Preview()->FieldText(CPreviewPane::IdTitle), QStringLiteral("First"));

    // Replaces the file without telling the view. From here the title shown reveals whether the
    // file has been read again.
    writeFile(label, second);
    // Sorting rebuilds the order and must restore the selection, but that must not count as
    // choosing the label, so the old title stays.
    view->OnColumnClick(0);
    EXPECT_EQ(view->SelectedPath(), label);
    EXPECT_EQ(view->Preview()->FieldText(CPreviewPane::IdTitle), QStringLiteral("First"));
    EXPECT_EQ(document->Title, QStringLiteral("First"));

    // The path is already the selected one, so Navigate must load it even though the selection
    // does not change.
    ASSERT_TRUE(view->Navigate(label));
    EXPECT_EQ(view->Preview()->FieldText(CPreviewPane::IdTitle), QStringLiteral("Second"));
    EXPECT_EQ(document->Title, QStringLiteral("Second"));
    EXPECT_TRUE(capture->empty());
}

// In data entry each new layout of the window gives the keyboard to the
// first entry row, wherever it was.
TEST_F(BrowseViewTest, ANewLayoutInDataEntryFocusesTheFirstEntry)
{
    // Registers the real entry panes in place of a FixedForm, because the test needs actual entry
    // rows; TearDown removes the registration.
    RegisterPrintStationDataEntry();
    const QString label = folder + QStringLiteral("/Entered.lab");
    writeFile(label, plainLabel());
    open(folder);
    ASSERT_TRUE(frame->GetBrowseView()->Navigate(label));
    theElementList.GetAt(0)->DataSource = SourceKeyboard;
    frame->activateWindow();
    // Keyboard focus is only dependable in an active window, so the test stops here if the window
    // never becomes one.
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
    theDockingMode = 2;
    ASSERT_TRUE(frame->OnCommand(IdFilePrint));
    auto* data = qobject_cast<CDataView*>(frame->PaneWidget(0, 1));
    ASSERT_NE(data, nullptr);
    ASSERT_NE(data->Rows(), nullptr);
    QWidget* first = data->Rows()->Row(0)->Edit;
    ASSERT_NE(first, nullptr);

    data->PrintPanel()->PrintButton()->setFocus();
    // Makes sure the focus really left the first entry; otherwise the check after the resize would
    // pass without anything having happened.
    ASSERT_NE(frame->focusWidget(), first);
    // Must differ from the 1000 by 800 set in open(), since an unchanged size would bring no new
    // layout.
    frame->resize(1100, 850);
    QApplication::processEvents();
    EXPECT_EQ(frame->focusWidget(), first);
    EXPECT_TRUE(frame->OnCommand(IdCancelDataEntry));
}

// The footer names the printer and paper of the label previewed; a folder
// change that empties the preview leaves neither behind.
TEST_F(BrowseViewTest, AnEmptiedPreviewLeavesNoPrinterOrPaperInTheFooter)
{
    const QString label = folder + QStringLiteral("/Shown.lab");
    writeFile(label, plainLabel());
    QDir(folder).mkdir(QStringLiteral("other"));
    CBrowseView* view = open(folder);
    ASSERT_TRUE(view->Navigate(label));
    // Both texts must be filled first, or finding them empty at the end would prove nothing.
    EXPECT_FALSE(frame->PrinterText().isEmpty());
    EXPECT_FALSE(frame->PaperText().isEmpty());
    // Navigate takes a folder as well. This one has no labels, so nothing is selected and the
    // preview empties.
    ASSERT_TRUE(view->Navigate(folder + QStringLiteral("/other")));
    ASSERT_TRUE(view->Preview()->LoadedPath().isEmpty());
    EXPECT_EQ(frame->PrinterText(), QString());
    EXPECT_EQ(frame->PaperText(), QString());
}

// From the folder tree into the list, the first Down selects the first
// label, which the list marked current without selecting it.
TEST_F(BrowseViewTest, TheFirstDownFromTheTreeSelectsTheFirstLabel)
{
    writeFile(folder + QStringLiteral("/First.lab"), plainLabel());
    writeFile(folder + QStringLiteral("/Second.lab"), plainLabel());
    // The two styles use different list widgets, so the key handling has to be shown for both.
    for (const int style : {IdViewLargeIcons, IdViewDetails}) {
        CBrowseView* view = open(folder);
        ASSERT_TRUE(frame->OnCommand(style));
        frame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
        view->Tree()->setFocus();
        QAbstractItemView* list = view->CurrentListView();
        list->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(list->hasFocus());
        // Qt's usual Down moves on from the current entry, which would skip to Second.lab. With
        // nothing selected yet, the first press has to select the current entry itself.
        QTest::keyClick(list, Qt::Key_Down);
        EXPECT_EQ(view->SelectedPath(), folder + QStringLiteral("/First.lab")) << style;
        EXPECT_EQ(view->Preview()->LoadedPath(), folder + QStringLiteral("/First.lab")) << style;
        // Down goes on from there (in the details, one entry a line).
        if (style == IdViewDetails) {
            QTest::keyClick(list, Qt::Key_Down);
            EXPECT_EQ(view->SelectedPath(), folder + QStringLiteral("/Second.lab"));
        }
        // Closes this frame before open() replaces the document that it points to.
        frame.reset();
    }
}

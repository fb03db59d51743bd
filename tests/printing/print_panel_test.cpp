// The print panel with a fake data-entry pane that prints through thePrinter
// on the fake backend; the print view and its label and sheet previews; the
// settings form.
#include "fake_queue_host.h"
#include "platform/message_ids.h"
#include "printer_fixture.h"

#include "model/helpers.h"
#include "platform/profile.h"
#include "printing/data_entry_session.h"
#include "printing/print_ctrl.h"
#include "printing/print_dialog.h"
#include "printing/print_view.h"
#include "printing/settings_view.h"
#include "printing/sign_wnd.h"
#include "printing/spin_edit.h"
#include "support/fake_print_backend.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>

using platform::FakePrintBackend;

namespace {

// The data-entry pane as the panel sees it: each data set is printed through
// thePrinter (or added to the print queue) and recorded on the sheet.
class FakeSession : public DataEntrySession
{
public:
    // The arguments of one PrintDataSets call as the panel passed them, after its own capping and
    // defaulting, so tests can check what the panel made of the typed text.
    struct Call
    {
        int count, copies, destination;
        QString output;
        int skip;
    };
    std::vector<Call> calls;
    // When false, PrintDataSets records the call and reports success without printing, which lets
    // tests ask for 9999 copies or batches at no cost.
    bool print = true;
    // The answer LabelSavedForQueue gives; false makes the panel refuse the queue as a
    // destination.
    bool saved = true;
    int locks = 0;
    // The highest value locks reached. After a run locks is back at 0, so the peak is what shows
    // that the exit was locked during it.
    int maxLocks = 0;
    int restarts = 0;
    int exits = 0;
    PrintDocument doc{QStringLiteral("Panel"), QString()};

    // Prints count data sets of copies labels each and stops at the first that fails. The call is
    // recorded before anything else, so it is there even when nothing is printed.
    bool PrintDataSets(int count, int copies, PrintDestination destination, const QString& output,
                       int skip) override
    {
        calls.push_back({count, copies, destination, output, skip});
        if (!print)
            return true;
        for (int i = 0; i < count; ++i) {
            bool ok;
            // The queue takes one record per data set, which carries the copy count. The direct
            // path prints the copies itself and reaches CheckEndJob after a successful print. The
            // skip goes with the first data set alone: later ones continue where the sheet stands,
            // and skipping again would leave gaps.
            if (destination == DestinationToQueue)
                ok = thePrinter.PrintQueue()->AddRecord(copies);
            else
                ok = thePrinter.PrintLabels(doc, copies, output, i == 0 ? skip : 0) &&
                     thePrinter.CheckEndJob();
            // Without a print view there is no current sheet, and tests that need no preview make
            // none.
            if (CSheetWnd* sheet = CPrintView::CurrentSheet())
                sheet->AddLabels(copies);
            if (!ok)
                return false;
        }
        return true;
    }
    // Here release true means unlock, so a balanced pair of calls brings locks back to 0.
    void LockExit(bool release) override
    {
        locks += release ? -1 : 1;
        maxLocks = std::max(maxLocks, locks);
    }
    // Ends the open job before clearing the sheet preview, so that both the printer and the
    // preview start again from an empty sheet.
    void RestartSession() override
    {
        ++restarts;
        thePrinter.EndJob();
        if (CSheetWnd* sheet = CPrintView::CurrentSheet())
            sheet->ResetSheet();
    }
    void RequestExit() override { ++exits; }
    bool LabelSavedForQueue() const override { return saved; }
};

// Builds a stock from sheet3x8 with another grid; the pitches and other sizes stay those of
// sheet3x8. The name follows from the arguments, such as "3x8" or "3x8roll", so a roll and a sheet
// of the same grid are different stocks to SelectStock.
tagPAPERINFO stockOf(int columns, int rows, bool continuous = false)
{
    tagPAPERINFO s = sheet3x8();
    s.Name = QStringLiteral("%1x%2%3").arg(columns).arg(rows).arg(continuous ? "roll" : "");
    s.Columns = columns;
    s.Rows = rows;
    s.Continuous = continuous ? 1 : 0;
    return s;
}

// thePrinter, thePaper and theElementList with a probe, on the fake backend.
class PanelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Removed before and after each test, so that nothing one test leaves in this profile
        // changes whether the next one is warned.
        QFile::remove(SkipWarningProfilePath());
        backend.addPrinter(FakePrintBackend::makePrinter(QStringLiteral("Label printer")));
        backend.setDefaultPrinter(QStringLiteral("Label printer"));
        // The printer is global and outlives the test, while the backend is a member of the
        // fixture: it is attached here and must be detached in TearDown.
        thePrinter.SetBackend(&backend);
        thePrinter.ResetPrinter();
        thePrinter.SetPrintQueue(nullptr);
        ConnectPrinter();
        thePaper.SetStockFiles({QString(), QString(), QString()});
        CProbe::hits.clear();
        CProbe::printer = &thePrinter;
        // theElementList owns the probe. The raw pointer lets a test change the probe's data
        // source and is valid until TearDown calls DeleteAll.
        probe = static_cast<CProbe*>(theElementList.Append(std::make_unique<CProbe>()));
        thePrintAbortFlag = 0;
        // A fixed 4 pixels per millimetre makes zooms and positions the same on any screen; the
        // numbers in the label window test rest on it and on the host's 800 x 600 pixels.
        CPreviewWnd::SetFixedScreenPixelsPerMm(QPointF(4, 4));
        host.resize(800, 600);
    }
    void TearDown() override
    {
        // The modal runner may hold references to locals of the finished test body, so it is
        // dropped before anything else is taken down.
        SetModalRunner({});
        // The view goes while the printer, the elements and the preview settings it was made with
        // are still in place.
        view.reset();
        thePrinter.EndJob();
        thePrinter.SetPrintQueue(nullptr);
        theElementList.DeleteAll();
        CProbe::printer = nullptr;
        CProbe::hits.clear();
        thePrinter.ResetPrinter();
        // Must happen before the fixture is destroyed, or thePrinter would keep a pointer to a
        // dead backend.
        thePrinter.SetBackend(nullptr);
        CPreviewWnd::SetFixedScreenPixelsPerMm(std::nullopt);
        // A test's source may capture locals by reference, such as the row of a loop, and must not
        // outlive them.
        SetPreviewPreferenceSource({});
        QFile::remove(SkipWarningProfilePath());
    }

    // Adds and selects a stock. It is called with the same stock more than once in some tests, so
    // AddStock has to succeed for a name it already has. Call it before making a view or a panel,
    // since both take their first state from the selected stock.
    void useStock(const tagPAPERINFO& stock)
    {
        ASSERT_TRUE(thePaper.AddStock(stock));
        ASSERT_TRUE(thePaper.SelectStock(stock.Name));
    }

    // Tests that need a second view reset the first themselves: the assignment alone would build
    // the new view while the old one is still alive.
    void makeView()
    {
        view = std::make_unique<CPrintView>();
        ASSERT_TRUE(view->Create(&host));
    }

    std::unique_ptr<CPrintCtrl> makePanel()
    {
        auto panel = std::make_unique<CPrintCtrl>(session);
        EXPECT_TRUE(panel->Create(&host));
        return panel;
    }

    // The label positions the probe was printed at, in the order of printing.
    std::vector<int> positions() const
    {
        std::vector<int> out;
        for (const ProbeHit& h : CProbe::hits)
            if (h.onPaper) // the sheet preview draws the probe too
                out.push_back(h.position);
        return out;
    }

    MessageCapture messages;
    FakePrintBackend backend;
    FakeSession session;
    QWidget host;
    CProbe* probe = nullptr;
    std::unique_ptr<CPrintView> view;
};

} // namespace

// --- The print panel ------------------------------------------------------------------

TEST_F(PanelTest, OpensWithPrinterCopiesAndSheetUsage)
{
    useStock(stockOf(3, 8));
    auto panel = makePanel();
    EXPECT_TRUE(panel->Created());
    EXPECT_EQ(panel->DestinationList()->currentIndex(), DestinationToPrinter);
    EXPECT_EQ(panel->DestinationText()->text(), "Label printer");
    // No queue folder: no "Queue".
    EXPECT_EQ(panel->DestinationList()->count(), 2);
    EXPECT_EQ(panel->GetCopiesText(), "1");
    EXPECT_EQ(panel->UsageEdit()->text(), "0");
    // 3 x 8 gives 24 positions counted from 0, so at most 23 can be used up before a print starts;
    // 24 would be a full sheet.
    EXPECT_EQ(panel->UsageEdit()->Upper(), 23);
    EXPECT_FALSE(panel->UsageRow()->isHidden());
    EXPECT_EQ(panel->ReturnButton()->text(), "Return to Label Design");
    // Not busy: Restart unavailable, destination available.
    EXPECT_FALSE(panel->RestartButton()->isEnabled());
    EXPECT_TRUE(panel->DestinationList()->isEnabled());
}

TEST_F(PanelTest, BatchControlsOnlyWithAnIncrementingNumber)
{
    useStock(stockOf(3, 8));
    {
        auto panel = makePanel();
        EXPECT_TRUE(panel->BatchRow()->isHidden());
        EXPECT_TRUE(panel->RestartButton()->isHidden());
        panel->OnPrint();
        ASSERT_EQ(session.calls.size(), 1u);
        EXPECT_EQ(session.calls[0].count, 1);
    }
    // Set before the second panel is made, as the batch row and Restart are checked straight after
    // creation.
    probe->DataSource = SourceIncrementingNumber;
    session.print = false;
    auto panel = makePanel();
    EXPECT_FALSE(panel->BatchRow()->isHidden());
    EXPECT_FALSE(panel->RestartButton()->isHidden());
    EXPECT_EQ(panel->BatchEdit()->text(), "1");
    // Zero and an empty field both act as a batch of one, and 12000 is cut to the upper limit of
    // 9999.
    for (const auto& [typed, count] :
         std::vector<std::pair<QString, int>>{{"3", 3}, {"0", 1}, {"", 1}, {"12000", 9999}}) {
        panel->BatchEdit()->setText(typed);
        panel->OnPrint();
        EXPECT_EQ(session.calls.back().count, count) << typed.toStdString();
    }
}

TEST_F(PanelTest, CopiesAreCappedAndNoneIsNothing)
{
    useStock(stockOf(3, 8));
    session.print = false;
    auto panel = makePanel();
    panel->SetCopiesText("10000");
    panel->OnPrint();
    ASSERT_EQ(session.calls.size(), 1u);
    EXPECT_EQ(session.calls[0].copies, 9999);
    // No copies, a negative number and an empty field make OnPrint return without calling the
    // session and without a message, so the count of calls stays at the one made above.
    for (const char* none : {"0", "-3", ""}) {
        panel->SetCopiesText(QString::fromLatin1(none));
        panel->OnPrint();
    }
    EXPECT_EQ(session.calls.size(), 1u);
    EXPECT_TRUE(messages.empty());
}

TEST_F(PanelTest, PartUsedSheetBlinksFinishUntilFinished)
{
    useStock(stockOf(3, 8));
    makeView();
    int warnings = 0;
    // Stands in for the user at the skip warning: it counts the dialogs and answers at once, so
    // that no modal loop blocks the test.
    SetModalRunner([&](QDialog& d) {
        ++warnings;
        d.accept(); // "Yes"
        return d.result();
    });
    auto panel = makePanel();
    panel->UsageEdit()->setText("5");
    // QLineEdit emits textEdited for typing but not for setText, so the test emits it to take the
    // path a user's typing takes.
    emit panel->UsageEdit()->textEdited("5");
    panel->SetCopiesText("2");
    panel->OnPrint();
    EXPECT_EQ(warnings, 1);
    ASSERT_EQ(session.calls.size(), 1u);
    EXPECT_EQ(session.calls[0].skip, 5);
    // Five positions are skipped, so the two copies land on 5 and 6 and the next free position is
    // 7. The sheet of 24 is not full, hence no sheet filled and the blinking Finish button.
    EXPECT_EQ(positions(), (std::vector<int>{5, 6}));
    EXPECT_EQ(panel->UsageEdit()->text(), "7");
    EXPECT_EQ(panel->SheetsFilledEdit()->text(), "0");
    EXPECT_TRUE(panel->Blinking());
    EXPECT_TRUE(panel->BlinkTimer().isActive());
    EXPECT_EQ(panel->BlinkTimer().interval(), 600);
    EXPECT_EQ(panel->ReturnButton()->text(), "Finish Printing Sheets");
    // Paper is now part printed, so the position follows from the printing and can no longer be
    // typed.
    EXPECT_FALSE(panel->UsageEdit()->isEnabled());
    EXPECT_TRUE(panel->RestartButton()->isEnabled());
    EXPECT_FALSE(panel->DestinationList()->isEnabled());
    // The run locked the exit once and released it again.
    EXPECT_EQ(session.locks, 0);
    EXPECT_EQ(session.maxLocks, 1);
    // The sheet shows what was printed, the live label on 7.
    EXPECT_EQ(CPrintView::CurrentSheet()->Position(), 7);
    EXPECT_TRUE(CPrintView::CurrentSheet()->IsPrinted(5));
    EXPECT_TRUE(CPrintView::CurrentSheet()->IsPrinted(6));

    // The timer blanks the text after 600 ms.
    QElapsedTimer clock;
    clock.start();
    // Ends when the timer turns the phase; the 5 second limit makes a dead timer fail the checks
    // below instead of hanging the test.
    while (panel->BlinkPhase() && clock.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // The timer was started during OnPrint, a little before this clock, so the bound lies 50 ms
    // under the interval of 600 ms.
    EXPECT_GE(clock.elapsed(), 550);
    EXPECT_EQ(panel->ReturnButton()->text(), "");
    // From here the phase is turned by direct calls, which checks the alternation without more
    // waiting.
    panel->OnBlink();
    EXPECT_EQ(panel->ReturnButton()->text(), "Finish Printing Sheets");
    // Blank and shown in turn.
    panel->OnBlink();
    EXPECT_EQ(panel->ReturnButton()->text(), "");
    panel->OnBlink();
    EXPECT_EQ(panel->ReturnButton()->text(), "Finish Printing Sheets");

    // Finish ejects the sheet: the job ends, the panel starts again.
    const size_t jobs = backend.jobs().size();
    // With a part-used sheet OnReturn restarts the session instead of leaving it, so restarts goes
    // up and exits does not.
    panel->OnReturn();
    EXPECT_EQ(session.restarts, 1);
    EXPECT_EQ(session.exits, 0);
    EXPECT_FALSE(thePrinter.JobOpen());
    // Finishing completes the job that was already open, with its one page, and starts no other.
    ASSERT_EQ(backend.jobs().size(), jobs);
    EXPECT_EQ(backend.jobs().back().pages.size(), 1u);
    EXPECT_EQ(backend.jobs().back().state, platform::JobState::Completed);
    EXPECT_FALSE(panel->Blinking());
    EXPECT_FALSE(panel->BlinkTimer().isActive());
    EXPECT_EQ(panel->ReturnButton()->text(), "Return to Label Design");
    EXPECT_EQ(panel->UsageEdit()->text(), "0");
    EXPECT_EQ(panel->SheetsFilledEdit()->text(), "0");
    EXPECT_TRUE(panel->UsageEdit()->isEnabled());
    // Now Return leaves data entry.
    panel->OnReturn();
    EXPECT_EQ(session.exits, 1);
}

TEST_F(PanelTest, SkipWarningAnsweredNoPrintsNothing)
{
    useStock(stockOf(3, 8));
    makeView();
    SetModalRunner([](QDialog& d) {
        d.reject();
        return d.result();
    });
    auto panel = makePanel();
    panel->UsageEdit()->setText("4");
    // setText emits no textEdited, so the sheet is moved by hand to match the field. Both must be
    // back at 0 after the answer "No".
    CPrintView::CurrentSheet()->SetPosition(4);
    panel->OnPrint();
    EXPECT_TRUE(session.calls.empty());
    EXPECT_EQ(panel->UsageEdit()->text(), "0");
    EXPECT_EQ(CPrintView::CurrentSheet()->Position(), 0);
}

TEST_F(PanelTest, OneLabelStockHasNoUsageAndNeverBlinks)
{
    useStock(stockOf(1, 1));
    auto panel = makePanel();
    EXPECT_TRUE(panel->UsageRow()->isHidden());
    EXPECT_TRUE(panel->SheetsFilledEdit()->parentWidget()->isHidden());
    // Each label fills its page, so no page is ever left part used, however many copies are
    // printed, and there is nothing to finish.
    panel->SetCopiesText("3");
    panel->OnPrint();
    EXPECT_FALSE(positions().empty());
    EXPECT_FALSE(thePrinter.IsPagePartial());
    EXPECT_FALSE(panel->Blinking());
    EXPECT_EQ(panel->ReturnButton()->text(), "Return to Label Design");
}

TEST_F(PanelTest, TypedUsageMovesTheSheetPosition)
{
    useStock(stockOf(3, 8));
    makeView();
    auto panel = makePanel();
    // Values are held within 0 to 23 on the 24 positions. The text that is no number comes after
    // 6, so its 0 shows that the sheet really moved back.
    for (const auto& [typed, position] :
         std::vector<std::pair<QString, int>>{{"99", 23}, {"-4", 0}, {"6", 6}, {"x", 0}}) {
        panel->UsageEdit()->setText(typed);
        emit panel->UsageEdit()->textEdited(typed);
        EXPECT_EQ(CPrintView::CurrentSheet()->Position(), position) << typed.toStdString();
    }
}

TEST_F(PanelTest, CopiesChangeMovesTheCopyBase)
{
    useStock(stockOf(3, 8));
    auto panel = makePanel();
    panel->OnPrint();
    panel->OnPrint();
    ASSERT_EQ(thePrinter.LabelPosition(), 2);
    // Cleared first, so that the 2 checked below can come from nothing but the change of the
    // copies text. It is the label position after two prints of one copy.
    thePrinter.SetCopyBase(0);
    panel->SetCopiesText("4");
    EXPECT_EQ(thePrinter.CopyBase(), 2);
}

TEST_F(PanelTest, QueueNeedsASavedLabel)
{
    useStock(stockOf(3, 8));
    // The panel offers "Queue" when this profile names a folder, so it is written before the panel
    // is made; the list then has three entries instead of two.
    platform::Profile spoolix(platform::Profile::programFile(QStringLiteral("Spoolix")));
    spoolix.writeString(QString(), QStringLiteral("Location"),
                        testing_support::makeFolder(QStringLiteral("queue")));
    ASSERT_TRUE(spoolix.sync());
    FakeQueueHost queueHost;
    CPrintQueue queue(queueHost);
    thePrinter.SetPrintQueue(&queue);
    session.saved = false;
    auto panel = makePanel();
    ASSERT_EQ(panel->DestinationList()->count(), 3);
    panel->DestinationList()->setCurrentIndex(DestinationToQueue);
    panel->OnDestinationChanged(DestinationToQueue);
    // The refusal shows one message and puts the list back to "Printer".
    EXPECT_EQ(messages.ids(), QList<int>{msg::kSaveBeforeQueue});
    EXPECT_EQ(panel->DestinationList()->currentText(), "Printer");
    EXPECT_FALSE(panel->DestinationText()->isHidden());

    session.saved = true;
    // A start position means nothing to a queued job, so choosing the queue has to clear this 3
    // and disable the field.
    panel->UsageEdit()->setText("3");
    panel->DestinationList()->setCurrentIndex(DestinationToQueue);
    panel->OnDestinationChanged(DestinationToQueue);
    EXPECT_EQ(messages.messages.size(), 1);
    EXPECT_TRUE(panel->DestinationText()->isHidden());
    EXPECT_EQ(panel->UsageEdit()->text(), "0");
    EXPECT_FALSE(panel->UsageEdit()->isEnabled());
    panel->OnPrint();
    ASSERT_EQ(session.calls.size(), 1u);
    EXPECT_EQ(session.calls[0].destination, DestinationToQueue);
    EXPECT_EQ(queue.Records().size(), 1);
    queue.EndJob();
    // The queue is a local and is gone before TearDown runs, so the printer must let go of it
    // here.
    thePrinter.SetPrintQueue(nullptr);
}

// --- The print view and the previews ----------------------------------------------------

TEST_F(PanelTest, ViewModeFollowsThePreference)
{
    struct Case
    {
        int columns, rows, preference, mode;
    };
    // A preference of -1 leaves the choice to the stock: one label a page shows the label window
    // (mode 0), several show the sheet (mode 1). A preference of 0 or 1 wins over the stock, as
    // the last two rows show.
    const Case cases[] = {{1, 1, -1, 0}, {2, 5, -1, 1}, {2, 5, 0, 0}, {1, 1, 1, 1}};
    LabelWindow* before = theLabelWnd;
    for (const Case& c : cases) {
        useStock(stockOf(c.columns, c.rows));
        // The lambda refers to this round's row. The next round sets a new source before it makes
        // its view, and TearDown clears the last one.
        SetPreviewPreferenceSource([&] { return PreviewPreferences{c.preference, true}; });
        makeView();
        EXPECT_EQ(thePrintViewMode, c.mode) << c.columns << "x" << c.rows;
        EXPECT_EQ(view->LabelWnd()->isHidden(), c.mode == 1);
        EXPECT_EQ(view->SheetWnd()->isHidden(), c.mode == 0);
        EXPECT_EQ(theLabelWnd, c.mode == 1
                                   ? static_cast<LabelWindow*>(view->SheetWnd()->LiveLabel())
                                   : static_cast<LabelWindow*>(view->LabelWnd()));
        view.reset();
        // The window before comes back when the view goes.
        EXPECT_EQ(theLabelWnd, before);
    }
}

TEST_F(PanelTest, SetViewModeSwitchesTheWindows)
{
    useStock(stockOf(2, 5));
    makeView();
    view->SetViewMode(0);
    EXPECT_EQ(thePrintViewMode, 0);
    EXPECT_EQ(theLabelWnd, static_cast<LabelWindow*>(view->LabelWnd()));
    view->SetViewMode(1);
    EXPECT_EQ(theLabelWnd, static_cast<LabelWindow*>(view->SheetWnd()->LiveLabel()));
    host.resize(400, 300);
    // Fits the view to the host's new size, and the sheet window, shown in mode 1, fills the view.
    view->RecalcLayout();
    EXPECT_EQ(view->geometry(), host.rect());
    EXPECT_EQ(view->SheetWnd()->geometry(), QRect(0, 0, 400, 300));
}

TEST_F(PanelTest, AddLabelsPastTheSheetShowsTheLastSheet)
{
    useStock(stockOf(3, 7));
    makeView();
    CSheetWnd* sheet = view->SheetWnd();
    sheet->SetPosition(20);
    // 3 x 7 gives 21 positions. From 20, one label completes the sheet and two go on the next: 20
    // + 3 - 21 = 2, with 0 and 1 printed.
    sheet->AddLabels(3);
    EXPECT_EQ(sheet->Position(), 2);
    EXPECT_TRUE(sheet->IsPrinted(0));
    EXPECT_TRUE(sheet->IsPrinted(1));
    for (int n = 2; n < 21; ++n)
        EXPECT_FALSE(sheet->IsPrinted(n)) << n;
    // The live label sits on position 2.
    EXPECT_EQ(sheet->LiveLabel()->geometry(), sheet->PositionRect(2));

    // Exactly the labels left: an empty sheet, live on 0.
    sheet->SetPosition(20);
    sheet->AddLabels(1);
    EXPECT_EQ(sheet->Position(), 0);
    for (int n = 0; n < 21; ++n)
        EXPECT_FALSE(sheet->IsPrinted(n)) << n;

    sheet->AddLabels(2);
    sheet->ResetSheet();
    EXPECT_EQ(sheet->Position(), 0);
    EXPECT_FALSE(sheet->IsPrinted(0));
}

TEST_F(PanelTest, RollDrawsNoPageRectangle)
{
    // The two stocks differ in Continuous and in name, not in their grid, so the page outline is
    // what changes between the rounds.
    for (bool roll : {false, true}) {
        useStock(stockOf(3, 8, roll));
        SetPreviewPreferenceSource([] { return PreviewPreferences{1, false}; });
        makeView();
        CSheetWnd* sheet = view->SheetWnd();
        EXPECT_EQ(sheet->DrawsPage(), !roll);
        const QImage image = sheet->grab().toImage();
        // The page's left edge, half way down (between label rows it is
        // only the page's outline).
        const QPoint edge = LogicalToDevice(sheet->Mapping(), 0, thePaper.GetPageHeight() / 2);
        bool dark = false;
        // Looks one pixel to either side too, as rounding in the mapping may move the line.
        for (int dx = -1; dx <= 1; ++dx)
            dark = dark || qGray(image.pixel(edge.x() + dx, edge.y())) < 128;
        EXPECT_EQ(dark, !roll) << (roll ? "roll" : "sheet");
        view.reset();
    }
}

TEST_F(PanelTest, LandscapePositionsStepAcrossByTheVerticalPitch)
{
    tagPAPERINFO s = stockOf(3, 8);
    // Set before the stock is added. Positions come out at a tenth of this value, 360, which
    // differs from the 700 of the other pitch, so mixing up the two pitches would fail.
    s.VertPitch = 3600;
    useStock(s);
    ASSERT_TRUE(thePrinter.EnsureDC());
    // Turned before the view is made, so that the sheet is laid out in landscape from the start.
    ASSERT_TRUE(thePrinter.SetOrientation(2));
    makeView();
    CSheetWnd* sheet = view->SheetWnd();
    const QTransform m = sheet->Mapping();
    for (int n = 0; n < 24; ++n) {
        const QPoint page = thePrinter.GetLabelPosition(n);
        EXPECT_EQ(sheet->PositionRect(n).topLeft(), LogicalToDevice(m, page.x(), page.y())) << n;
    }
    // Positions 0..7 run across by the vertical pitch, then a step down.
    const QPoint p0 = thePrinter.GetLabelPosition(0);
    EXPECT_EQ(thePrinter.GetLabelPosition(1) - p0, QPoint(360, 0));
    EXPECT_EQ(thePrinter.GetLabelPosition(7) - p0, QPoint(7 * 360, 0));
    // The stock's 8 rows run across the turned page, so position 8 is the first of the second
    // line.
    EXPECT_EQ(thePrinter.GetLabelPosition(8) - p0, QPoint(0, 700));
    thePrinter.SetOrientation(1);
}

TEST(PreviewFit, ZoomStaysWithinItsRange)
{
    const QPointF ppm(4, 4);
    // 10 pixels are 2.5 mm, far too little for a label 100 mm wide, so the zoom stops at its lower
    // limit of 10 %. The next case has 1250 mm for a label of 1 mm and stops at 1000 %.
    EXPECT_EQ(CPreviewWnd::FitZoom(QSize(10, 10), ppm, QSize(1000, 500)), 10);
    EXPECT_EQ(CPreviewWnd::FitZoom(QSize(5000, 5000), ppm, QSize(10, 10)), 1000);
    // 400 px = 100 mm, 95 mm of room for a 100 x 50 mm label: 95 %.
    EXPECT_EQ(CPreviewWnd::FitZoom(QSize(400, 400), ppm, QSize(1000, 500)), 95);
}

TEST_F(PanelTest, LabelWindowCentresTheLabel)
{
    useStock(oneUp());
    SetPreviewPreferenceSource([] { return PreviewPreferences{0, false}; });
    makeView();
    CSignWnd* label = view->LabelWnd();
    EXPECT_FALSE(label->HasShadow());
    // 800 x 600 px at 4 px/mm: 190 mm x 142 mm of room; 100 x 50 mm: 190 %.
    EXPECT_EQ(label->Zoom(), 190);
    // The size goes through the window's own mapping, so that the expected origin, half of what is
    // left over each way, has the same rounding.
    const QSize device = LogicalToDeviceSize(label->Mapping(), 1000, 500);
    EXPECT_EQ(label->ViewportOrigin(),
              QPoint((800 - device.width()) / 2, (600 - device.height()) / 2));
}

// --- The settings form ------------------------------------------------------------------

TEST_F(PanelTest, SettingsFormShowsStockAndPrinter)
{
    useStock(stockOf(3, 8));
    CSettingsView form(&host);
    std::vector<int> sent;
    // Collects the command ids in place of sending them, so the test can check which were sent and
    // in what order.
    form.SetCommandSender([&](int id) { sent.push_back(id); });
    form.OnInitialUpdate();
    EXPECT_EQ(form.Field(1528)->text(), "3x8");
    EXPECT_EQ(form.Field(1144)->text(), thePaper.FormatLabelWidth(0));
    EXPECT_EQ(form.Field(1138)->text(), "24");
    EXPECT_EQ(form.Field(1529)->text(), "Label printer");
    EXPECT_EQ(form.Field(1160)->text(), "FAKE:");
    EXPECT_EQ(form.Field(1499)->text(), thePrinter.GetBinName());
    form.OnChangeStock();
    form.OnChangePrinter();
    EXPECT_EQ(sent, (std::vector<int>{32842, 57606}));
    // A new stock shows at the next refresh.
    useStock(stockOf(2, 5));
    // The fields are filled again here; 2 x 5 gives the 10 labels.
    form.OnSettingsChanged();
    EXPECT_EQ(form.Field(1138)->text(), "10");
}

// Each full sheet ends its job (the default), so the job's own count starts
// again with every sheet: the panel counts every sheet its runs filled, as
// Print All's records print through it one by one.
TEST_F(PanelTest, SheetsFilledCountsEverySheetOfEveryRun)
{
    useStock(stockOf(2, 1));
    makeView();
    auto panel = makePanel();
    panel->SetCopiesText("2");
    ASSERT_TRUE(panel->OnPrint());
    // Two copies fill the sheet of two, which ends the job; the panel's 1 below must therefore
    // outlast the job.
    EXPECT_FALSE(thePrinter.JobOpen());
    EXPECT_EQ(panel->SheetsFilledEdit()->text(), "1");
    panel->SetCopiesText("5");
    ASSERT_TRUE(panel->OnPrint());
    // Five more copies fill two sheets and leave one label on a third: 1 + 2 = 3 sheets filled,
    // with one position used.
    EXPECT_EQ(panel->SheetsFilledEdit()->text(), "3");
    EXPECT_EQ(panel->UsageEdit()->text(), "1");
    // Restart begins the count again.
    panel->OnRestart();
    EXPECT_EQ(panel->SheetsFilledEdit()->text(), "0");
}

// The data-entry pane and its print run over the fake print backend, and
// the entry rows: their kinds, order and timers, and the exchange with a
// data source and a data store.
#include "barcode/barcode.h"
#include "barcode/barcode_classes.h"
#include "database/database_dialogs.h"
#include "database/database_link.h"
#include "database/filter_page.h"
#include "database/statement_list.h"
#include "document/data_view.h"
#include "document/dbase_ctrl.h"
#include "document/open_label.h"
#include "document/sign_data.h"
#include "model/data_node.h"
#include "model/database_service.h"
#include "model/edit_dialog.h"
#include "model/element_list.h"
#include "model/globals.h"
#include "model/image.h"
#include "model/image_select.h"
#include "platform/message_ids.h"
#include "platform/profile.h"
#include "printing/page_labels.h"
#include "printing/paper.h"
#include "printing/print_ctrl.h"
#include "printing/print_dialog.h"
#include "printing/print_queue.h"
#include "printing/print_view.h"
#include "printing/printer.h"
#include "printing/sign_wnd.h"
#include "printing/spin_edit.h"
#include "support/fake_print_backend.h"
#include "support/label_state_guard.h"
#include "support/message_capture.h"
#include "support/paper_stocks.h"
#include "support/recording_database_dialogs.h"
#include "support/test_support.h"
#include "text/symbol.h"
#include "text/text.h"
#include "variables/inc_number.h"
#include "variables/option_list.h"
#include "variables/serial_num_store.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <type_traits>

using platform::FakeOp;
using platform::FakePrintBackend;
using testing_support::RecordingDatabaseDialogs;

namespace {

// The frame the pane posts its commands to.
class TestFrame : public QMainWindow
{
    Q_OBJECT

public:
    // Ids in order of arrival. Tests compare the whole list, so a command posted twice fails as
    // surely as one that is lost.
    QList<int> commands;
    // Q_INVOKABLE makes the method callable by its name through the meta-object system. Tests run
    // processEvents() before they look at the commands, because a posted command arrives with the
    // event loop and not during the call.
    Q_INVOKABLE bool OnCommand(int id)
    {
        commands << id;
        return true;
    }
};

// A label element drawn on paper: where, in which job, and what the watched
// text element held then.
struct Printed
{
    // Job and position are read from thePrinter while the label is being drawn, so they belong to
    // this label and not to the state after the run. Two labels with different job values went out
    // in different print jobs.
    int job = 0;
    int position = 0;
    QString text;
};

// The element list owns the probe, so its results are static and tests reach them without holding
// a pointer to it. Statics outlive a test: the fixture clears them in SetUp and drops the pointer
// and the callback again in TearDown.
class CProbe : public CElement
{
public:
    // One entry for each label on paper, in print order. Its size is therefore the number of
    // labels printed since the last clear().
    static inline std::vector<Printed> printed;
    // Not owned. It must point to an element still in the list whenever something prints; with
    // null the label is recorded with an empty text.
    static inline const CElement* watched = nullptr;
    // After each label on paper, with the count so far.
    static inline std::function<void(int)> onPaper;

    QByteArray className() const override { return QByteArrayLiteral("CProbe"); }
    void Draw(QPainter& dc, const platform::Rect&) override
    {
        // The preview draws the same elements through the same method. Without this test each
        // repaint of the sheet would count as a printed label.
        if (!IsPrinterDC(dc))
            return;
        // The text is copied now, since the run steps the counters after each data set and a later
        // look at the element would show the next value.
        printed.push_back({thePrinter.JobId(), thePrinter.LabelPosition(),
                           watched ? watched->GetData() : QString()});
        // Called after the push, so the first label reports 1. A callback that raises the abort
        // flag at 2 therefore finds label 2 already recorded.
        if (onPaper)
            onPaper(int(printed.size()));
    }
};

// Off paper (a preview), the label filled in a red that tells the watched text element's number:
// 40 a unit.
class CValueSwatch : public CElement
{
public:
    // Separate from CProbe's pointer, and not reset by the fixture: a test that sets it must set
    // it back to null itself.
    static inline const CElement* watched = nullptr;

    QByteArray className() const override { return QByteArrayLiteral("CValueSwatch"); }
    void Draw(QPainter& dc, const platform::Rect&) override
    {
        // The reverse of the probe's test: only pictures on screen are painted, and paper is left
        // alone.
        if (IsPrinterDC(dc) || !watched)
            return;
        // Value 1 gives red 40, 2 gives 80 and 3 gives 120. From 7 on the product passes 255 and
        // is clamped, so only 0 to 6 can be told apart; a text that is no number counts as 0 and
        // gives black.
        dc.fillRect(QRectF(0, 0, thePaper.GetLabelWidth(), thePaper.GetLabelHeight()),
                    QColor(std::clamp(watched->GetData().toInt() * 40, 0, 255), 0, 0));
    }
};

// A text element that counts its layout refreshes.
class CCountingText : public CText
{
public:
    // Tests compare this with a count taken earlier, since starting the pane may refresh the
    // layout as well.
    int refreshes = 0;
    void RefreshLayout() override
    {
        // Counted first, then passed on, so the element still lays itself out as a plain CText
        // does.
        ++refreshes;
        CText::RefreshLayout();
    }
};

// The queue's label: saved, until `modifiedFrom` checks have passed.
class QueueHost : public CPrintQueueHost
{
public:
    // Questions asked through IsModified() so far. A test sets it back to 0 before it chooses the
    // question at which the label turns modified.
    int checks = 0;
    // The starting value lies far beyond any count a test reaches, so the label counts as saved.
    // With 1 the first question is answered "saved" and the second "modified"; with 0 the first is
    // already "modified".
    int modifiedFrom = 1 << 30;
    // Not owned. With null the record carries an empty value.
    const CElement* field = nullptr;
    QString LabelPath() const override { return QStringLiteral("/labels/Shelf.lab"); }
    bool IsModified() const override
    {
        // The interface makes this method const, so the count goes through a const_cast. The hosts
        // in these tests are plain non-const locals, which makes that write well defined.
        return ++const_cast<QueueHost*>(this)->checks > modifiedFrom;
    }
    QString Title() const override { return QStringLiteral("Shelf"); }
    QString UserName() const override { return QStringLiteral("Anna"); }
    QString PrinterName() const override { return QStringLiteral("Label printer"); }
    QString BinName() const override { return {}; }
    QString StockName() const override { return QStringLiteral("3x8"); }
    QList<PrintQueueField> VariableFields() const override
    {
        // The value is read at the moment of the call, so every record gets the number of its own
        // data set.
        return {{QStringLiteral("Serial"), field ? field->GetData() : QString()}};
    }
    bool EndPrinterJob() override { return true; }
};

// Only the grid and the name differ from sheet3x8(); the other values stay as they are there.
// stockOf(1, 1) is named "1x1" and gives a sheet that one label fills, so every label ends a page.
tagPAPERINFO stockOf(int columns, int rows)
{
    tagPAPERINFO s = sheet3x8();
    s.Name = QStringLiteral("%1x%2").arg(columns).arg(rows);
    s.Columns = columns;
    s.Rows = rows;
    return s;
}

// Right and bottom are exclusive here: ltrb(0, 450, 300, 600) is 300 wide and 150 high. The QRect
// constructor from two points would count the last row and column in, which is why a size is
// passed.
QRect ltrb(int l, int t, int r, int b)
{
    return QRect(QPoint(l, t), QSize(r - l, b - t));
}

// Tests add elements and variables first and call start() after, since the pane builds its rows
// from what the lists hold then. Much of the state is global (thePrinter, thePaper, the lists), so
// SetUp brings it to a known point and TearDown releases it before the members go.
class DataViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The label model comes first; the steps below work on its global objects.
        InitialiseLabelModel();
        backend.addPrinter(FakePrintBackend::makePrinter(QStringLiteral("Label printer")));
        backend.setDefaultPrinter(QStringLiteral("Label printer"));
        // The backend has its printer and its default before thePrinter sees it, so the reset that
        // follows already finds a printer to use.
        thePrinter.SetBackend(&backend);
        thePrinter.ResetPrinter();
        thePrinter.SetPrintQueue(nullptr);
        ConnectPrinter();
        thePaper.SetStockFiles({QString(), QString(), QString()});
        useStock(sheet3x8());
        // A fixed scale keeps the pictures of the sheet the same on every screen the tests run on.
        CPreviewWnd::SetFixedScreenPixelsPerMm(QPointF(4, 4));
        thePrintAbortFlag = 0;
        // Mode 2 is the pane docked beside the label; LayoutByDockingModeAndLink also covers 3.
        theDockingMode = 2;
        CProbe::printed.clear();
        CProbe::watched = nullptr;
        CProbe::onPaper = nullptr;
        frame.resize(1000, 700);
        // The frame takes ownership of its central widget, so the raw pointer is only a shortcut.
        frame.setCentralWidget(central = new QWidget);
        preview = std::make_unique<CPrintView>();
        ASSERT_TRUE(preview->Create(central));
    }
    void TearDown() override
    {
        // The pane goes first, while the printer, the preview and the queue pointer it works with
        // are still in place.
        view.reset();
        preview.reset();
        SetModalRunner({});
        CDataCtrl::Chooser() = ChoosePictureFile;
        // A job left open by the test is ended while the backend is still attached. After
        // SetBackend(nullptr) there would be nothing to end it on.
        thePrinter.EndJob();
        thePrinter.SetPrintQueue(nullptr);
        thePrinter.ResetPrinter();
        thePrinter.SetBackend(nullptr);
        CPreviewWnd::SetFixedScreenPixelsPerMm(std::nullopt);
        // The watched element belongs to a label that is about to go, so the pointer may not
        // survive into the next test.
        CProbe::watched = nullptr;
        CProbe::onPaper = nullptr;
        thePrintAbortFlag = 0;
        theDockingMode = 2;
    }

    // An ASSERT in a void helper leaves only the helper. The calling test goes on, with the
    // failure recorded.
    void useStock(const tagPAPERINFO& stock)
    {
        thePaper.AddStock(stock);
        ASSERT_TRUE(thePaper.SelectStock(stock.Name));
    }

    // Adds an element that takes its data from the given source. The element list owns it; the
    // pointer returned is for looking at it and lasts until the list is emptied. A smaller index
    // puts the element's row higher in the pane.
    template <class T = CText>
    T* addElement(const QString& name, int source, int index = 0, const QString& sourceName = {})
    {
        auto e = std::make_unique<T>();
        e->Name = name;
        e->Prompt = name + QStringLiteral(" prompt");
        e->DataSource = source;
        e->SourceName = sourceName;
        e->DataEntryIndex = index;
        // Without sample data an entry starts empty, so a text seen later was typed, fetched or
        // counted during the test.
        e->UseSampleData = 0;
        if constexpr (std::is_base_of_v<CText, T>)
            e->MaxLines = 1; // a single-line row unless a test says otherwise
        // Append hands back a base pointer. The cast is sound because the object was made as a T
        // just above.
        return static_cast<T*>(theElementList.Append(std::move(e)));
    }
    // The element and its variable are linked by name only: an element with SourceName "Serial"
    // shows this counter, whichever of the two is added first.
    CIncNumber* addSerial(const QString& name = QStringLiteral("Serial"))
    {
        auto v = std::make_unique<CIncNumber>();
        v->Name = name;
        // The pointer is taken before the move, which leaves v empty.
        auto* p = v.get();
        theVariableList.Add(std::move(v));
        return p;
    }
    void addProbe() { theElementList.Append(std::make_unique<CProbe>()); }
    // The counter "Counter" from start (fixed, up by one) feeding the EAN-13 "Bars".
    CIncNumber* addCounterBarcode(const QString& start)
    {
        // The factory makes "CEan13" by its name, so the barcode classes have to be registered
        // before create() is called.
        RegisterBarcodeElementClasses();
        CIncNumber* counter = addSerial(QStringLiteral("Counter"));
        counter->StartValue = start;
        std::unique_ptr<CElement> made = ElementFactory::create("CEan13");
        auto* bars = dynamic_cast<CBarcode*>(made.get());
        // EXPECT and not ASSERT, because ASSERT returns without a value and this helper returns a
        // pointer. The test for null below does the early return instead.
        EXPECT_NE(bars, nullptr);
        if (!bars)
            return counter;
        bars->Name = QStringLiteral("Bars");
        bars->Data = start;
        bars->DataSource = SourceIncrementingNumber;
        bars->SourceName = QStringLiteral("Counter");
        bars->BeginMove(nullptr);
        bars->TrackMove(nullptr, 100, 100);
        bars->EndMove(nullptr);
        bars->Rebuild();
        theElementList.Append(std::move(made));
        return counter;
    }
    // A text showing an incrementing number that takes its numbers from the
    // counter "Batch", watched on paper.
    CText* addSerialNumberLabel()
    {
        // The text element goes into the list before the probe, and the counter's own start comes
        // from the store, so the value shown is not known until a number has been taken.
        CText* number = addElement("Number", SourceIncrementingNumber, 0, "Serial");
        CIncNumber* serial = addSerial();
        serial->StartSource = CIncNumber::sourceSerialNumber;
        serial->StartName = QStringLiteral("Batch");
        addProbe();
        // The probe reads the text element and not the counter, so a test sees what stood on the
        // label.
        CProbe::watched = number;
        return number;
    }
    // Points the print queue at a fresh folder of that name; the folder.
    QString useQueueFolder(const QString& name)
    {
        const QString folder = testing_support::makeFolder(name);
        platform::Profile spoolix(platform::Profile::programFile(QStringLiteral("Spoolix")));
        spoolix.writeString(QString(), QStringLiteral("Location"), folder);
        // The folder has to be in the profile file before a CPrintQueue looks for it, so tests
        // call this helper before they make the queue.
        EXPECT_TRUE(spoolix.sync());
        return folder;
    }

    // The pane in the frame, started.
    CDataView* start()
    {
        // The map is built from the elements and variables present now. After adding another one,
        // a test has to reset the view and start again, or the new entry has no row.
        theDataNodeMap.Rebuild();
        view = std::make_unique<CDataView>(&doc, central);
        view->setGeometry(0, 0, 400, 600);
        view->OnInitialUpdate();
        // EXPECT, since the method returns a pointer and must reach its end.
        EXPECT_TRUE(view->Started());
        return view.get();
    }
    QStringList printedTexts() const
    {
        QStringList out;
        for (const Printed& p : CProbe::printed)
            out << p.text;
        return out;
    }
    CSheetWnd* sheet() const { return preview->SheetWnd(); }

    // Members are destroyed in reverse order, so the guard, declared first, acts last: by then the
    // pane, the preview and the frame are gone and nothing uses the label state it puts back.
    LabelStateGuard guard;
    MessageCapture messages;
    FakePrintBackend backend;
    CSignData doc;
    TestFrame frame;
    // Owned by the frame.
    QWidget* central = nullptr;
    std::unique_ptr<CPrintView> preview;
    std::unique_ptr<CDataView> view;
};

} // namespace

// --- The pane's layout --------------------------------------------------------------------

TEST_F(DataViewTest, LayoutByDockingModeAndLink)
{
    struct Case
    {
        // The values that theDockingMode takes: 2 is a tall pane, 3 a wide one.
        int docking;
        bool link;
        QSize size;
        // An empty navigator rectangle marks the cases without a database link; it is not
        // compared.
        QRect print, navigator, rows;
    };
    // The first case from the bottom up: the print panel is 150 high, so it starts at 600 - 150 =
    // 450; the navigator is 120 high and starts at 450 - 120 = 330; the rows get what is left. In
    // mode 3 both stand at the right, from 1000 - 300 = 700, with the navigator on top.
    const Case cases[] = {
        // Docked beside the label, the rows take the pane's whole width.
        {2, true, {400, 600}, ltrb(0, 450, 300, 600), ltrb(0, 330, 300, 450), ltrb(0, 0, 400, 330)},
        {2, false, {400, 600}, ltrb(0, 450, 300, 600), {}, ltrb(0, 0, 400, 450)},
        {3,
         true,
         {1000, 270},
         ltrb(700, 120, 1000, 270),
         ltrb(700, 0, 1000, 120),
         ltrb(0, 0, 700, 270)},
        {3, false, {1000, 150}, ltrb(700, 0, 1000, 150), {}, ltrb(0, 0, 700, 150)},
    };
    addElement("Name", SourceKeyboard);
    for (const Case& c : cases) {
        theDockingMode = c.docking;
        // The link type is set before start(), because the pane makes its navigator only when
        // there is a link.
        theDatabaseLink.LinkType = c.link ? LINK_DATA_SOURCE : LINK_NONE;
        start();
        ASSERT_EQ(view->Navigator() != nullptr, c.link);
        // Sizes given by hand take the place of the natural ones, so the expected rectangles do
        // not depend on the font or the style.
        view->PrintPanel()->SetPlacement(QRect(0, 0, 300, 150));
        if (c.link)
            view->Navigator()->SetPlacement(QRect(0, 0, 300, 120));
        view->resize(c.size);
        view->RecalcLayout();
        EXPECT_EQ(view->PrintPanel()->PanelRect(), c.print) << c.docking << c.link;
        if (c.link) {
            EXPECT_EQ(view->Navigator()->Widget()->geometry(), c.navigator);
        }
        EXPECT_EQ(view->Rows()->Placement(), c.rows) << c.docking << c.link;
        // The pane goes while the link type still matches the navigator it has; only then is the
        // type put back for the next case.
        view.reset();
        theDatabaseLink.LinkType = LINK_NONE;
    }
}

// The frames measure the print panel on one made only for that.
TEST_F(DataViewTest, ThePanelMadeToBeMeasuredHasTheSizeOfTheRealOne)
{
    addElement("Name", SourceKeyboard);
    start();
    QWidget holder;
    // Declared after its parent, so it is deleted first and takes itself out of the holder's
    // children. The holder then has nothing left to delete twice.
    std::unique_ptr<QWidget> form(CDataView::MakePrintPanelForm(&holder));
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->sizeHint(), view->PrintPanel()->sizeHint());
    // The form looks like the panel but is tied to no pane, so its Print button starts no job.
    form->findChild<QPushButton*>("print")->click();
    EXPECT_TRUE(backend.jobs().empty());
}

// A pane made and thrown away only to be measured touches nothing.
TEST_F(DataViewTest, APaneNeverStartedEndsNothing)
{
    CText* name = addElement("Name", SourceKeyboard);
    name->MustEnterData = 1;
    theDataNodeMap.Rebuild();
    // Data entry is begun by hand here. The state flag it sets on the must-enter element is what
    // shows whether the pane below ended it.
    theElementList.BeginDataEntry();
    {
        // Built and destroyed without OnInitialUpdate(). The inner block makes the destructor run
        // before the check.
        CDataView measured(&doc);
    }
    EXPECT_TRUE(name->State & StateDataEntry);
    // No started pane ends the data entry for this test, so the test does it.
    theElementList.EndDataEntry();
}

// --- The print run ------------------------------------------------------------------------

TEST_F(DataViewTest, IdenticalCopiesZeroPrintsAndStepsNothing)
{
    CText* number = addElement("Number", SourceIncrementingNumber, 0, "Serial");
    addSerial();
    addProbe();
    CProbe::watched = number;
    start();
    // Zero is a valid number of copies: OnPrint() opens no job, the sheet stays at its first label
    // and the counter keeps its 1.
    view->PrintPanel()->CopiesEdit()->setText("0");
    view->PrintPanel()->OnPrint();
    EXPECT_TRUE(backend.jobs().empty());
    EXPECT_EQ(sheet()->Position(), 0);
    EXPECT_EQ(number->GetData(), "1");
    // The lock taken for a print has to be given back on this path too, or the user could not
    // leave the pane.
    EXPECT_EQ(view->ExitLock(), 0);
}

TEST_F(DataViewTest, SerialisedBatchStepsTheNumberAndStopsAtAnEmptyMustEnterEntry)
{
    CText* number = addElement("Number", SourceIncrementingNumber, 0, "Serial");
    addSerial();
    addProbe();
    CProbe::watched = number;
    start();
    // The arguments are the number of data sets, the copies of each, the destination, the output
    // file and the labels to skip. Three sets of one copy each step the counter twice between the
    // labels and once after the last.
    EXPECT_TRUE(view->PrintDataSets(3, 1, DestinationToPrinter, {}, 0));
    EXPECT_EQ(printedTexts(), (QStringList{"1", "2", "3"}));
    // Positions count from 0, so 3 is the next free label after 0, 1 and 2.
    EXPECT_EQ(sheet()->Position(), 3);
    EXPECT_TRUE(messages.empty());

    // A must-enter entry is typed for the first set only.
    CText* name = addElement("Name", SourceKeyboard, 1);
    name->MustEnterData = 1;
    // The rows were made for the old list of elements. A new pane is needed for "Name" to get one.
    view.reset();
    start();
    CCtrlLine* row = view->Rows()->Row(0);
    ASSERT_EQ(row->Element, name);
    row->Edit->setText("Bolt");
    // setText() is not typing and does not emit textEdited, so the handler is called by hand to
    // carry the text to the element.
    row->OnEditChange();
    // The three labels of the first batch are dropped, so the count below is that of the second
    // alone.
    CProbe::printed.clear();
    // Set 1 prints with "Bolt". The entry is then emptied for the next set, and set 2 stops at the
    // check for missing data, so one label of three comes out and the result is false.
    EXPECT_FALSE(view->PrintDataSets(3, 1, DestinationToPrinter, {}, 0));
    EXPECT_EQ(CProbe::printed.size(), 1u);
    ASSERT_EQ(messages.messages.size(), 1);
    EXPECT_EQ(messages.messages[0].text, "Data must be supplied for Name.");
    // Row and element are emptied together; if only one were, the screen and the label would
    // disagree about the next set.
    EXPECT_TRUE(row->Edit->text().isEmpty());
    EXPECT_TRUE(name->GetData().isEmpty());
}

// A serialised batch whose counter outgrows its barcode three data sets on prints nothing: one
// message names the data set, the barcode, the value and the counter; the counter is where it was.
TEST_F(DataViewTest, ASerialisedBatchACounterOutgrowsPrintsNothing)
{
    // Twelve digits, to which the barcode adds its check digit. The sets run 999999999998,
    // 999999999999, 1000000000000: the third has thirteen digits, so its last one is read as the
    // check digit. The digits before it sum to 1 with their weights, which asks for 9, and the
    // value ends in 0.
    CIncNumber* counter = addCounterBarcode(QStringLiteral("999999999998"));
    start();
    CPrintCtrl* panel = view->PrintPanel();
    panel->BatchEdit()->setText("5");
    // All five sets are tried before the first label goes out. Two good labels followed by an
    // error would leave a part-used sheet.
    EXPECT_FALSE(panel->OnPrint());
    EXPECT_TRUE(backend.jobs().empty());
    ASSERT_EQ(messages.messages.size(), 1);
    EXPECT_EQ(messages.messages[0].text.toStdString(),
              "In data set 3 of 5, the barcode \"Bars\" cannot encode the value \"1000000000000\" "
              "of the variable \"Counter\": the check character \"0\" is wrong, \"9\" is right; "
              "nothing was printed.");
    // The trial stepped the counter to find the misfit, so it has to be put back.
    EXPECT_EQ(counter->CurrentValue, "999999999998");
    // Two data sets fit, and print.
    messages.messages.clear();
    panel->BatchEdit()->setText("2");
    EXPECT_TRUE(panel->OnPrint());
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(sheet()->Position(), 2);
    // After the second set the counter holds a value its barcode cannot show. That is no error as
    // long as no label is printed with it.
    EXPECT_EQ(counter->CurrentValue, "1000000000000");
}

// The sheet preview shows each printed label with the values it was printed with, not with the
// numbers that follow: a batch printed 1, 2, 3 shows 1, 2, 3.
TEST_F(DataViewTest, TheSheetShowsTheValuesTheLabelsPrintedWith)
{
    CText* number = addElement("Number", SourceIncrementingNumber, 0, "Serial");
    addSerial();
    auto swatch = std::make_unique<CValueSwatch>();
    // Large enough to be on the label's centre, where the colour is read below.
    swatch->Bounds = platform::Rect(0, 0, 700, 350);
    theElementList.Append(std::move(swatch));
    CValueSwatch::watched = number;
    start();
    EXPECT_TRUE(view->PrintDataSets(3, 1, DestinationToPrinter, {}, 0));
    // Cleared before the assertions that may leave the test early, since the fixture does not
    // clear this pointer.
    CValueSwatch::watched = nullptr;
    ASSERT_EQ(sheet()->Position(), 3);
    for (int i = 0; i < 3; ++i) {
        const QImage& picture = sheet()->Picture(i);
        ASSERT_FALSE(picture.isNull());
        // The three positions show 40, 80 and 120. The counter stands at 4 by now, so pictures
        // drawn afresh after the run would all show 160.
        EXPECT_EQ(picture.pixelColor(picture.width() / 2, picture.height() / 2).red(), 40 * (i + 1))
            << "position " << i;
    }
}

// The serial-number store of the test, with one counter; emptied again after.
class SerialStoreScope
{
public:
    // The file is written first and loaded after, so the global store starts from the same value
    // as the disk. Make the scope before the pane is started, which reads the store.
    explicit SerialStoreScope(const QString& value)
    {
        path = dir.filePath(QStringLiteral("Tavelle.sns"));
        testing_support::writeFile(path,
                                   CSerialNumStore::Encode({{QStringLiteral("Batch"), value}}));
        // Counters left from elsewhere are dropped before the new file is read.
        theSerialNumStore.RemoveAll();
        theSerialNumStore.SetFilePath(path);
        theSerialNumStore.Load();
    }
    // Puts the global store back to no file and no counters. The folder itself is removed after
    // this body, when dir is destroyed.
    ~SerialStoreScope()
    {
        // One test shortens the wait for the lock; the longer one is set again here for those that
        // follow.
        CSerialNumStore::SetLockWait(5000);
        theSerialNumStore.RemoveAll();
        theSerialNumStore.SetFilePath(QString());
    }
    // Reads the file and not theSerialNumStore, so it shows what another program would find.
    QString stored() const
    {
        QMap<QString, QString> map;
        EXPECT_TRUE(CSerialNumStore::Decode(testing_support::readFile(path), map, nullptr));
        return map.value(QStringLiteral("Batch"));
    }
    // Another program takes numbers up to (not including) value.
    void takenElsewhereUpTo(const QString& value) const
    {
        // Written past theSerialNumStore on purpose: its copy in memory is now out of date, as it
        // would be after another program's print.
        testing_support::writeFile(path,
                                   CSerialNumStore::Encode({{QStringLiteral("Batch"), value}}));
    }

    // Declared before path and destroyed after it; the file lives as long as the scope.
    QTemporaryDir dir;
    QString path;
};

TEST_F(DataViewTest, SerialNumbersAreTakenFromTheStoreForEverySetPrintedOrQueued)
{
    // The leading zeros are part of the value: the counter keeps the width, from 0044 to 0045.
    SerialStoreScope store(QStringLiteral("0044"));
    CText* number = addSerialNumberLabel();
    start();
    EXPECT_TRUE(view->PrintDataSets(3, 1, DestinationToPrinter, {}, 0));
    EXPECT_EQ(printedTexts(), (QStringList{"0044", "0045", "0046"}));
    // The store holds the next free number: 0044 plus three taken is 0047.
    EXPECT_EQ(store.stored(), "0047");
    // Another program printed 0047 to 0099 while the pane stayed open: the
    // next set prints the number taken, 0100.
    store.takenElsewhereUpTo(QStringLiteral("0100"));
    EXPECT_TRUE(view->PrintDataSets(2, 1, DestinationToPrinter, {}, 0));
    // The first three texts belong to the batch above. A pane that trusted its own memory would
    // have printed 0047 here.
    EXPECT_EQ(printedTexts().mid(3), (QStringList{"0100", "0101"}));
    EXPECT_EQ(store.stored(), "0102");

    // The print queue takes its numbers the same way.
    useQueueFolder(QStringLiteral("queue-serial"));
    QueueHost host;
    // The host reads this element for each record, which is how the number taken reaches the
    // queue.
    host.field = number;
    CPrintQueue queue(host);
    thePrinter.SetPrintQueue(&queue);
    store.takenElsewhereUpTo(QStringLiteral("0200"));
    EXPECT_TRUE(view->PrintDataSets(2, 1, DestinationToQueue, {}, 0));
    // A record is the number of copies, a comma and the field's value in quotes.
    EXPECT_EQ(queue.Records(), (QStringList{"1,\"0200\"", "1,\"0201\""}));
    EXPECT_EQ(store.stored(), "0202");
    // Leaving the pane writes nothing back over the store.
    store.takenElsewhereUpTo(QStringLiteral("0300"));
    // The pane is closed while the queue is still set, since closing it also ends the queue's job.
    view.reset();
    // The queue is a local and is gone before TearDown runs, so the printer has to let go of it
    // here.
    thePrinter.SetPrintQueue(nullptr);
    EXPECT_EQ(store.stored(), "0300");
    EXPECT_TRUE(messages.empty());
}

TEST_F(DataViewTest, AStoreThatStaysLockedStopsThePrintBeforeAnythingIsOutput)
{
    SerialStoreScope store(QStringLiteral("7"));
    addSerialNumberLabel();
    start();
    // A short wait, so that the refused print below does not hold the test up for the normal time.
    CSerialNumStore::SetLockWait(100);
    {
        // Stands for another program that holds the store. The lock is given back at the end of
        // the block.
        CSerialNumStore::Lock held(store.path);
        ASSERT_TRUE(held.Acquire(0));
        EXPECT_FALSE(view->PrintDataSets(2, 1, DestinationToPrinter, {}, 0));
    }
    // The number has to be taken before the label can be drawn, so a store that gives none stops
    // the run before a job is opened.
    EXPECT_TRUE(backend.jobs().empty());
    EXPECT_TRUE(CProbe::printed.empty());
    EXPECT_EQ(sheet()->Position(), 0);
    ASSERT_EQ(messages.messages.size(), 1);
    EXPECT_TRUE(messages.messages[0].text.contains(QDir::toNativeSeparators(store.path)));
    // The store is as it was: a failed print uses up no numbers.
    EXPECT_EQ(store.stored(), "7");
    // Free again: the same sets print with the numbers the store holds.
    EXPECT_TRUE(view->PrintDataSets(2, 1, DestinationToPrinter, {}, 0));
    // The run starts with 7, the number that the refused print asked for.
    EXPECT_EQ(printedTexts(), (QStringList{"7", "8"}));
}

TEST_F(DataViewTest, AStartDataOnlyEntryIsGreyedAfterTheFirstSet)
{
    // This local hides the fixture's start(), which is why the method is called through this->
    // below.
    CText* start = addElement("Batch", SourceKeyboard, 0);
    start->StartDataOnly = 1;
    addElement("Name", SourceKeyboard, 1);
    addProbe();
    this->start();
    CDataCtrl* rows = view->Rows();
    EXPECT_TRUE(rows->Row(0)->Edit->isEnabled());
    EXPECT_TRUE(view->PrintDataSets(1, 1, DestinationToPrinter, {}, 0));
    // The batch entry applies to the whole session, so it is locked once a label carries it; the
    // plain entry beside it stays open for the next set.
    EXPECT_FALSE(rows->Row(0)->Edit->isEnabled());
    EXPECT_TRUE(rows->Row(1)->Edit->isEnabled());
    // Restart makes it usable again.
    view->RestartSession();
    EXPECT_TRUE(rows->Row(0)->Edit->isEnabled());
}

TEST_F(DataViewTest, QueueAddsARecordPerSetAndAFailedRecordStepsNothing)
{
    CText* number = addElement("Number", SourceIncrementingNumber, 0, "Serial");
    addSerial();
    useQueueFolder(QStringLiteral("queue"));
    QueueHost host;
    // The record's value comes from the counter's text, so a wrong step shows in the records
    // themselves.
    host.field = number;
    CPrintQueue queue(host);
    thePrinter.SetPrintQueue(&queue);
    start();

    // Two sets of three copies: the copies go into the record as a number and do not add records.
    EXPECT_TRUE(view->PrintDataSets(2, 3, DestinationToQueue, {}, 0));
    EXPECT_EQ(queue.Records(), (QStringList{"3,\"1\"", "3,\"2\""}));
    EXPECT_EQ(number->GetData(), "3");

    // The second record cannot be written: the number stays at what it was,
    // and the next Print adds that set again.
    host.checks = 0;
    // The first record's check passes and the second finds the label modified. One record is added
    // to the two already there, which makes three.
    host.modifiedFrom = 1;
    EXPECT_FALSE(view->PrintDataSets(3, 1, DestinationToQueue, {}, 0));
    EXPECT_EQ(queue.Records().size(), 3);
    // The number 3 went into the queue and was stepped; 4 belongs to the refused record and waits.
    EXPECT_EQ(number->GetData(), "4");
    host.modifiedFrom = 1 << 30;
    EXPECT_TRUE(view->PrintDataSets(1, 1, DestinationToQueue, {}, 0));
    // The number continues without a gap: 4 was refused once and is used now.
    EXPECT_EQ(queue.Records().last(), "1,\"4\"");
    // Queueing opens no job on the printer.
    EXPECT_TRUE(backend.jobs().empty());
    view.reset(); // ends the queue job
    thePrinter.SetPrintQueue(nullptr);
}

TEST_F(DataViewTest, ARestartWithTheLabelChangedSaysSoAndKeepsTheQueueJob)
{
    CText* number = addElement("Number", SourceIncrementingNumber, 0, "Serial");
    addSerial();
    // The folder is kept to see when files appear in it: the records stay with the open queue job
    // until it is handed over.
    const QString folder = useQueueFolder(QStringLiteral("queue-restart"));
    QueueHost host;
    host.field = number;
    CPrintQueue queue(host);
    thePrinter.SetPrintQueue(&queue);
    start();
    ASSERT_TRUE(view->PrintDataSets(2, 1, DestinationToQueue, {}, 0));

    // Changed since: the restart says the label must be saved; nothing is lost.
    host.checks = 0;
    // The very first check already finds the label modified, so the restart cannot hand the job
    // over.
    host.modifiedFrom = 0;
    view->RestartSession();
    EXPECT_EQ(messages.ids(), QList<int>{63167});
    // The job and both records are kept, so the user can save the label and try again.
    EXPECT_TRUE(queue.JobOpen());
    EXPECT_EQ(queue.Records().size(), 2);
    EXPECT_TRUE(QDir(folder).isEmpty());

    // Saved: the next restart hands the job to the queue.
    host.modifiedFrom = 1 << 30;
    view->RestartSession();
    EXPECT_FALSE(queue.JobOpen());
    EXPECT_FALSE(QDir(folder).isEmpty());
    // Still one message: the second restart went through without a new one.
    EXPECT_EQ(messages.ids(), QList<int>{63167});
    view.reset();
    thePrinter.SetPrintQueue(nullptr);
}

TEST_F(DataViewTest, AJobThatCannotStartStepsNothing)
{
    CText* number = addElement("Number", SourceIncrementingNumber, 0, "Serial");
    addSerial();
    addProbe();
    CProbe::watched = number;
    start();
    EXPECT_TRUE(view->PrintDataSets(1, 1, DestinationToPrinter, {}, 0));
    // The first label left its job open on a part-used sheet. It is ended here so that the next
    // print has to start a new job and meets the failure.
    thePrinter.EndJob();
    // The failure holds for one call: the last print of this test starts its job without the
    // backend being set back.
    backend.failOn(FakeOp::StartDoc);
    EXPECT_FALSE(view->PrintDataSets(2, 1, DestinationToPrinter, {}, 0));
    // Only the label that came out has stepped the number and the position; the two sets refused
    // have moved neither.
    EXPECT_EQ(number->GetData(), "2");
    EXPECT_EQ(sheet()->Position(), 1);
    EXPECT_TRUE(view->PrintDataSets(1, 1, DestinationToPrinter, {}, 0));
    // The label after the failure carries 2, so no number was lost.
    EXPECT_EQ(printedTexts(), (QStringList{"1", "2"}));
}

TEST_F(DataViewTest, APageThatFailsEndsItsJobAndTheNextPrintStartsAfresh)
{
    // On a one-up sheet the first label fills the page, so EndPage comes at once and the failure
    // falls into this print.
    useStock(stockOf(1, 1)); // a page per set
    CText* number = addElement("Number", SourceIncrementingNumber, 0, "Serial");
    addSerial();
    addProbe();
    CProbe::watched = number;
    start();
    backend.failOn(FakeOp::EndPage);
    EXPECT_FALSE(view->PrintDataSets(1, 1, DestinationToPrinter, {}, 0));
    // The failed job is over and said so.
    EXPECT_FALSE(thePrinter.JobOpen());
    EXPECT_EQ(messages.messages.size(), 1u);
    // The next Print makes a job of its own and prints.
    EXPECT_TRUE(view->PrintDataSets(1, 1, DestinationToPrinter, {}, 0));
    thePrinter.EndJob();
    // The failed job stays in the backend's list, so the new one is the second.
    ASSERT_EQ(backend.jobs().size(), 2u);
    EXPECT_EQ(backend.jobs()[1].pages.size(), 1u);
}

// With "End Print Job Each Page" off, on a one-up stock whose open jobs read
// as spooling (as on CUPS), a single data set goes out at once, and a batch
// or a Print All run is one job ended when it ends.
TEST_F(DataViewTest, WithEndJobEachPageOffARunOfDataSetsIsOneJob)
{
    useStock(stockOf(1, 1));
    addProbe();
    start();
    // The source is a function, so it can be replaced while the pane is open and the next print
    // follows the new preference.
    thePrinter.SetPreferenceSource([] {
        PrinterPreferences p;
        p.EndJobWithPage = false;
        return p;
    });
    // A local object whose destructor removes the preference source again, also when an ASSERT
    // below leaves the test early.
    struct Restore
    {
        ~Restore() { thePrinter.SetPreferenceSource({}); }
    } restore;

    // A print of one set has nothing to wait for, so its job is ended although ending it with the
    // page is switched off.
    EXPECT_TRUE(view->PrintDataSets(1, 1, DestinationToPrinter, {}, 0));
    EXPECT_FALSE(thePrinter.JobOpen());

    EXPECT_TRUE(view->PrintDataSets(3, 1, DestinationToPrinter, {}, 0));
    EXPECT_FALSE(thePrinter.JobOpen());

    // The run brackets the calls to PrintDataSets() between here and EndPrintRun(). Without it
    // each call of one set would end its own job, as the first print above did.
    view->BeginPrintRun(2);
    EXPECT_TRUE(view->PrintDataSets(1, 1, DestinationToPrinter, {}, 0));
    // Between two records the job stays open, and that is what puts both pages in one job.
    EXPECT_TRUE(thePrinter.JobOpen());
    EXPECT_TRUE(view->PrintDataSets(1, 1, DestinationToPrinter, {}, 0));
    EXPECT_TRUE(thePrinter.JobOpen());
    view->EndPrintRun();
    EXPECT_FALSE(thePrinter.JobOpen());

    // One job for each of the three prints: the single set with one page, the batch with three and
    // the run with two.
    ASSERT_EQ(backend.jobs().size(), 3u);
    EXPECT_EQ(backend.jobs()[0].pages.size(), 1u);
    EXPECT_EQ(backend.jobs()[1].pages.size(), 3u);
    EXPECT_EQ(backend.jobs()[2].pages.size(), 2u);
}

TEST_F(DataViewTest, FileDestinationPassesTheFileWithEverySet)
{
    useStock(stockOf(1, 1)); // a page per set
    addProbe();
    start();
    const QString file = testing_support::makeFolder(QStringLiteral("out")) + "/labels.pdf";
    // The file name goes along with each set, yet there is one job of three pages. A job for each
    // set would write the same file three times.
    EXPECT_TRUE(view->PrintDataSets(3, 1, DestinationToFile, file, 0));
    ASSERT_EQ(backend.jobs().size(), 1u);
    EXPECT_EQ(backend.jobs()[0].doc.outputFile, file);
    EXPECT_EQ(backend.jobs()[0].pages.size(), 3u);
}

TEST_F(DataViewTest, AnAbortDuringASetStepsItAndRefocusesTheRows)
{
    CText* number = addElement("Number", SourceIncrementingNumber, 0, "Serial");
    addSerial();
    CText* name = addElement("Name", SourceKeyboard, 1);
    addProbe();
    CProbe::watched = number;
    frame.show();
    frame.activateWindow();
    // Focus moves only in an active window, so without one the checks on the focus would mean
    // nothing.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
    start();
    view->show();
    // The flag goes up while label 2 is being drawn, so the run sees it after that label and
    // before set 3.
    CProbe::onPaper = [](int n) {
        if (n == 2)
            thePrintAbortFlag = 1;
    };
    QLineEdit* entry = view->Rows()->Row(0)->Edit;
    ASSERT_TRUE(entry);
    entry->setText(QStringLiteral("Anna"));
    // The focus is put elsewhere first; otherwise its return to the entry could not be seen.
    view->PrintPanel()->PrintButton()->setFocus();
    EXPECT_FALSE(view->PrintDataSets(3, 1, DestinationToPrinter, {}, 0));
    EXPECT_EQ(printedTexts(), (QStringList{"1", "2"}));
    // Label 2 is on paper, so its set counts as done and the number moves on to 3. Leaving it at 2
    // would print the same number twice.
    EXPECT_EQ(number->GetData(), "3");
    EXPECT_EQ(sheet()->Position(), 2);
    ASSERT_EQ(view->Rows()->Row(0)->Element, name);
    EXPECT_EQ(frame.focusWidget(), entry);
    // The entry is selected whole, the cursor at its end, ready to be typed over.
    EXPECT_EQ(entry->selectedText(), "Anna");
    EXPECT_EQ(entry->cursorPosition(), 4);

    // The cancelled job is gone; the next Print starts a new one.
    EXPECT_FALSE(thePrinter.JobOpen());
    CProbe::onPaper = nullptr;
    // This test does not lower the abort flag itself, so the new print shows that an earlier
    // cancel does not stop it.
    EXPECT_TRUE(view->PrintDataSets(1, 1, DestinationToPrinter, {}, 0));
    EXPECT_EQ(printedTexts().last(), "3");
}

TEST_F(DataViewTest, TheSkipGoesWithTheFirstSetOnly)
{
    addProbe();
    start();
    // A 3x8 sheet has 24 labels. With five skipped, 19 fit at positions 5 to 23, and the twentieth
    // goes to position 0 of the next sheet.
    EXPECT_TRUE(view->PrintDataSets(20, 1, DestinationToPrinter, {}, 5));
    ASSERT_EQ(CProbe::printed.size(), 20u);
    std::vector<int> positions;
    for (const Printed& p : CProbe::printed)
        positions.push_back(p.position);
    std::vector<int> expected;
    for (int i = 5; i <= 23; ++i)
        expected.push_back(i);
    // If the skip were applied to every sheet or set, this would be 5 or more.
    expected.push_back(0);
    EXPECT_EQ(positions, expected);
    // The full sheet ended its job, so the last label belongs to another one.
    EXPECT_NE(CProbe::printed.back().job, CProbe::printed.front().job); // sheet 2
}

TEST_F(DataViewTest, ExitWaitsForTheLockAndRestartEndsThePartPrintedSheet)
{
    addElement("Name", SourceKeyboard);
    addProbe();
    start();
    // false takes the lock and true gives it back; a counter holds how many are taken.
    view->LockExit(false);
    view->RequestExit();
    // Without running the events the list would be empty in any case and the check would prove
    // nothing.
    QCoreApplication::processEvents();
    EXPECT_TRUE(frame.commands.isEmpty());
    view->LockExit(true);
    view->LockExit(true); // never below 0
    EXPECT_EQ(view->ExitLock(), 0);
    view->RequestExit();
    QCoreApplication::processEvents();
    EXPECT_EQ(frame.commands, QList<int>{CDataView::kCancelDataEntry});

    EXPECT_TRUE(view->PrintDataSets(2, 1, DestinationToPrinter, {}, 0));
    // Two of 24 labels are used, so the job is still open and waits for more.
    ASSERT_TRUE(thePrinter.IsPagePartial());
    ASSERT_TRUE(sheet()->IsPrinted(1));
    // A number other than 1, to show that the restart sets it back.
    thePageLabels.PageNumber = 4;
    view->RestartSession();
    EXPECT_FALSE(thePrinter.JobOpen());
    ASSERT_EQ(backend.jobs().size(), 1u);
    // The part-used page goes out as a page; the two labels on it are not thrown away.
    EXPECT_EQ(backend.jobs()[0].pages.size(), 1u);
    EXPECT_EQ(sheet()->Position(), 0);
    EXPECT_FALSE(sheet()->IsPrinted(0));
    EXPECT_EQ(thePageLabels.PageNumber, 1);
}

TEST_F(DataViewTest, KeysOfTheRows)
{
    CText* name = addElement("Name", SourceKeyboard);
    addProbe();
    start();
    QLineEdit* edit = view->Rows()->Row(0)->Edit;
    edit->setText("Bolt");
    // The element is given the same text as the box, since setText() alone is not typing.
    name->SetData("Bolt", SourceKeyboard, {}, 1);
    QTest::keyClick(edit, Qt::Key_Return);
    QTest::keyClick(edit, Qt::Key_Enter);
    // Return and Enter are pressed while typing, and by scanners after each code, so they must not
    // print a label.
    EXPECT_TRUE(CProbe::printed.empty());
    QTest::keyClick(edit, Qt::Key_P, Qt::ControlModifier);
    EXPECT_EQ(CProbe::printed.size(), 1u);
    QTest::keyClick(edit, Qt::Key_F5);
    EXPECT_EQ(CProbe::printed.size(), 2u);
    // Each of the two prints has released its lock; otherwise the Escape below would be refused.
    EXPECT_EQ(view->ExitLock(), 0);
    QTest::keyClick(edit, Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_EQ(frame.commands, QList<int>{CDataView::kCancelDataEntry});
}

TEST_F(DataViewTest, ALabelWithNothingToEnterHasAnEmptyPanelAndPrints)
{
    addProbe();
    start();
    EXPECT_EQ(view->Rows()->RowCount(), 0);
    view->PrintPanel()->OnPrint();
    EXPECT_EQ(CProbe::printed.size(), 1u);
}

// --- The rows -----------------------------------------------------------------------------

TEST_F(DataViewTest, RowsFollowTheEntryIndexElementsFirst)
{
    // Added out of order, so the rows can come out right only by sorting on the index.
    addElement("C", SourceKeyboard, 3);
    addElement("A", SourceKeyboard, 1);
    addElement("B", SourceDatabase, 2, "Field");
    // Its data is fixed, so there is nothing to enter and it gets no row, although its index is
    // the smallest.
    addElement("Fixed", SourceFixed, 0);
    auto list = std::make_unique<COptionList>();
    list->Name = "Size";
    list->Prompt = "Size prompt";
    list->Options = {"S", "M"};
    list->Data = {"small", "medium"};
    // The same index as element A. The tie is what shows that elements come before variables.
    list->EntryIndex = 1;
    theVariableList.Add(std::move(list));
    // The text that shows the list gets no row of its own; the choice is made in the list's row.
    addElement("SizeText", SourceOptionList, 9, "Size");
    start();
    QStringList order;
    for (int i = 0; i < view->Rows()->RowCount(); ++i)
        order << view->Rows()->Row(i)->ObjectName();
    EXPECT_EQ(order, (QStringList{"A", "Size", "B", "C"}));
    CCtrlLine* size = view->Rows()->Row(1);
    ASSERT_NE(size->Combo, nullptr);
    EXPECT_EQ(size->Combo->count(), 2);
    EXPECT_EQ(size->Label->text(), "Size prompt");
    // The object names count from a base for each kind of control: row 1 has prompt 1000 + 1 and
    // list 5000 + 1. Style sheets and tests find the controls by them.
    EXPECT_EQ(size->Label->objectName(), "prompt1001");
    EXPECT_EQ(size->Combo->objectName(), "list5001");
}

TEST_F(DataViewTest, RowKindsAndTheirControls)
{
    CText* single = addElement("Single", SourceKeyboard, 0);
    single->MaxLines = 1;
    CText* multi = addElement("Multi", SourceKeyboard, 1);
    // Any number of lines, which gives the row a multi-line box and a button for the edit dialog.
    multi->MaxLines = -1;
    CImage* dbPicture = addElement<CImage>("DbPicture", SourceDatabase, 2, "Photo");
    // A read-only field of the database can be seen but not changed, so its row has neither a
    // Select nor a Clear button.
    dbPicture->DatabaseReadOnly = 1;
    addElement<CImage>("Picture", SourceKeyboard, 3);
    addElement<CSymbol>("Symbol", SourceKeyboard, 4);
    CIncNumber* serial = addSerial();
    serial->StartSource = CIncNumber::sourceKeyboard;
    serial->StartPrompt = "First number";
    serial->LimitSource = CIncNumber::sourceKeyboard;
    serial->LimitPrompt = "Last number";
    // One index for the variable. Its start and its limit are both asked for, so it gets two rows
    // in a row.
    serial->EntryIndex = 5;
    addElement("Number", SourceIncrementingNumber, 9, "Serial");
    start();
    CDataCtrl* rows = view->Rows();
    // Five rows for the elements and two for the counter; "Number" itself takes what the counter
    // gives and has none.
    ASSERT_EQ(rows->RowCount(), 7);

    CCtrlLine* r = rows->Row(0);
    EXPECT_NE(r->Edit, nullptr);
    EXPECT_EQ(r->FirstButton, nullptr);
    r = rows->Row(1);
    EXPECT_NE(r->MultiEdit, nullptr);
    ASSERT_NE(r->FirstButton, nullptr);
    EXPECT_EQ(r->FirstButton->text(), ">");
    r = rows->Row(2);
    ASSERT_NE(r->Edit, nullptr);
    EXPECT_TRUE(r->Edit->isReadOnly());
    EXPECT_EQ(r->FirstButton, nullptr);
    EXPECT_EQ(r->SecondButton, nullptr);
    r = rows->Row(3);
    ASSERT_NE(r->FirstButton, nullptr);
    ASSERT_NE(r->SecondButton, nullptr);
    EXPECT_EQ(r->FirstButton->text(), "Select...");
    EXPECT_EQ(r->SecondButton->text(), "Clear");
    const QSize c = rows->CharSize();
    // QRect::right() is the last pixel inside, hence the + 1. The buttons end 118 character widths
    // from the left.
    EXPECT_EQ(r->SecondButton->geometry().right() + 1, 118 * c.width());
    r = rows->Row(4);
    ASSERT_NE(r->Combo, nullptr);
    // One entry for each code from 33 to 107: 107 - 33 + 1 = 75.
    ASSERT_EQ(r->Combo->count(), 75);
    EXPECT_EQ(r->Combo->itemData(0).toString(), QString(QChar(33)));
    EXPECT_EQ(r->Combo->itemData(74).toString(), QString(QChar(107)));
    EXPECT_EQ(rows->Row(5)->Label->text(), "First number");
    // Both rows belong to the same variable, so this key is what tells its start from its limit.
    EXPECT_EQ(rows->Row(5)->SubKey, "start");
    EXPECT_EQ(rows->Row(6)->Label->text(), "Last number");
    EXPECT_EQ(rows->Row(6)->SubKey, "limit");

    // Rows are stacked with the half-line gap; the first row's edit at 53 blanks.
    const int g = int(0.5 * c.height() + 0.5);
    EXPECT_EQ(rows->Row(0)->Rect.top(), g);
    // bottom() is the last pixel of the row above, so the next free one is a pixel further, and
    // the gap comes after it.
    EXPECT_EQ(rows->Row(1)->Rect.top(), rows->Row(0)->Rect.bottom() + 1 + g);
    EXPECT_EQ(rows->Row(0)->Edit->geometry().left(), 53 * c.width());
}

TEST_F(DataViewTest, PictureButtonsAndTheEditDialog)
{
    CImage* picture = addElement<CImage>("Picture", SourceKeyboard, 0);
    CText* multi = addElement("Multi", SourceKeyboard, 1);
    multi->MaxLines = -1;
    start();
    CCtrlLine* row = view->Rows()->Row(0);
    // Takes the place of the file dialog, which would wait for a user. The fixture puts the real
    // one back.
    CDataCtrl::Chooser() = [](QWidget*) { return QStringLiteral("/pictures/none.png"); };
    row->FirstButton->click();
    // The path goes into the row as text.
    EXPECT_EQ(row->Edit->text(), "/pictures/none.png");
    row->SecondButton->click();
    EXPECT_TRUE(row->Edit->text().isEmpty());
    Q_UNUSED(picture);

    CCtrlLine* text = view->Rows()->Row(1);
    text->SetEntryText("one\ntwo");
    QString shown;
    // Runs in place of the modal loop: it acts as the user would and gives back how the dialog was
    // closed.
    SetModalRunner([&shown](QDialog& d) {
        // The runner gets any dialog as a QDialog. The cast holds because the row's button opens
        // nothing but the edit dialog here.
        auto& dialog = static_cast<CEditDialog&>(d);
        shown = dialog.Text;
        dialog.Text = "three\r\nfour";
        return int(QDialog::Accepted);
    });
    text->FirstButton->click();
    // The dialog works with CR LF and the row with LF alone, so line ends are converted on the way
    // in and on the way back.
    EXPECT_EQ(shown, "one\r\ntwo");
    EXPECT_EQ(text->MultiEdit->toPlainText(), "three\nfour");
    // The element gets the new text too, without a call of the row's change handler by the test.
    EXPECT_EQ(multi->GetData(), "three\nfour");
    // Cancel: the text as it was.
    SetModalRunner([](QDialog& d) {
        // The dialog's text is changed and then rejected, so a row that copied it without looking
        // at the result would show "changed".
        static_cast<CEditDialog&>(d).Text = "changed";
        return int(QDialog::Rejected);
    });
    text->FirstButton->click();
    EXPECT_EQ(text->MultiEdit->toPlainText(), "three\nfour");
}

TEST_F(DataViewTest, TypingRefreshesTheLayoutAfterQuietOrWhenTheFocusMoves)
{
    auto* counting = addElement<CCountingText>("Name", SourceKeyboard, 0);
    addElement("Other", SourceKeyboard, 1);
    frame.show();
    frame.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
    start();
    view->show();
    CCtrlLine* row = view->Rows()->Row(0);
    row->Edit->setFocus();
    ASSERT_TRUE(row->Edit->hasFocus());
    // Starting the pane may have refreshed the layout, so the checks count from here.
    const int before = counting->refreshes;
    QTest::keyClicks(row->Edit, "Bo");
    EXPECT_EQ(counting->GetData(), "Bo"); // the data at once
    // The layout waits until the typing pauses; refreshing it at each key would make a large label
    // slow to type into.
    EXPECT_EQ(counting->refreshes, before);
    EXPECT_TRUE(row->CommitTimer.isActive());
    EXPECT_EQ(row->CommitTimer.interval(), 1000);
    view->Rows()->Row(1)->Edit->setFocus();
    // One refresh for two keys. The timer is stopped as well, or it would refresh once more for
    // nothing.
    EXPECT_EQ(counting->refreshes, before + 1);
    EXPECT_FALSE(row->CommitTimer.isActive());

    row->Edit->setFocus();
    // Setting the focus from code leaves the cursor behind "Bo", so the new letters are added to
    // it.
    QTest::keyClicks(row->Edit, "lt");
    EXPECT_EQ(counting->refreshes, before + 1);
    // The interval is a second; the longer limit leaves room for a slow machine.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !row->CommitTimer.isActive(); }, 3000));
    EXPECT_EQ(counting->refreshes, before + 2);
    EXPECT_EQ(counting->GetData(), "Bolt");
}

TEST_F(DataViewTest, ClearingKeyboardEntriesBringsBackTheStartData)
{
    CText* name = addElement("Name", SourceKeyboard, 0);
    name->UseSampleData = 1;
    // The start data that clearing has to bring back.
    name->SetSampleData(nullptr, "Sample");
    CText* fromDb = addElement("Db", SourceDatabase, 1, "Field");
    start();
    CCtrlLine* row = view->Rows()->Row(0);
    EXPECT_EQ(row->Edit->text(), "Sample");
    row->Edit->setText("typed");
    // Both the row and the element now hold "typed", so both have to be put back below.
    row->OnEditChange();
    // The database fills this row, so clearing the keyboard entries has to leave it alone.
    view->Rows()->Row(1)->SetEntryText("kept");
    view->Rows()->ClearKeyboardEntries();
    EXPECT_EQ(row->Edit->text(), "Sample");
    EXPECT_EQ(name->GetData(), "Sample");
    EXPECT_EQ(view->Rows()->Row(1)->Edit->text(), "kept");
    Q_UNUSED(fromDb);
}

// Rows beyond the panel scroll into view when they take the focus; there is
// no limit on their number.
TEST_F(DataViewTest, AFocusedRowScrollsIntoView)
{
    // The index equals the loop count, so row i is element "Ei".
    for (int i = 0; i < 1001; ++i)
        addElement(QStringLiteral("E%1").arg(i), SourceKeyboard, i);
    frame.show();
    frame.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
    start();
    view->show();
    CDataCtrl* rows = view->Rows();
    ASSERT_EQ(rows->RowCount(), 1001);
    QScrollBar* bar = rows->verticalScrollBar();
    EXPECT_EQ(bar->singleStep(), 1);
    EXPECT_EQ(bar->pageStep(), 10);
    EXPECT_GT(bar->maximum(), 0);

    rows->Row(500)->Edit->setFocus();
    // The range is in pixels, and a row that was out of view is brought to the top of the panel.
    EXPECT_EQ(bar->value(), rows->Row(500)->Rect.top());
    // A row in view moves nothing.
    const int at = bar->value();
    rows->Row(500)->Edit->setFocus();
    rows->Row(501)->Edit->setFocus();
    // Row 501 stands right below row 500 and is already visible, so the rows stay still under the
    // user's eyes.
    EXPECT_EQ(bar->value(), at);
    // The last row: the top of the range at most.
    rows->Row(1000)->Edit->setFocus();
    // The row's own top would lie beyond the range, as there is nothing below it to fill the
    // panel.
    EXPECT_EQ(bar->value(), bar->maximum());
    EXPECT_EQ(rows->Row(1000)->Edit->objectName(), "edit3000");
}

// --- Values from and to the database ------------------------------------------------------

class DataViewDatabaseTest : public DataViewTest
{
protected:
    // The base fixture first, as the label model has to exist. The recording dialogs are set
    // before the services are installed, so an error is written down and opens no window.
    void SetUp() override
    {
        DataViewTest::SetUp();
        database_services::setDialogs(&dialogs);
        InstallDatabaseServices();
        // Set by hand, so the tests do not depend on what the machine has installed.
        theDatabaseLink.JetPresent = true;
        folder = testing_support::makeFolder(QStringLiteral("dataview"));
    }
    void TearDown() override
    {
        // The pane goes before the link is closed, since its rows and its navigator still read
        // from it.
        view.reset();
        theDatabaseLink.Close();
        // The link is global. What a test may have switched on is put back here, so that the next
        // one starts from the same settings.
        theDatabaseLink.SetFileType(DBFILE_ACCESS);
        theDatabaseLink.FirstFieldIsCopyQty = 0;
        theDatabaseLink.StoreCopyQty = 0;
        services::setDatabase(nullptr);
        database_services::setLink(nullptr);
        database_services::setDialogs(nullptr);
        // Last, in the reverse of SetUp.
        DataViewTest::TearDown();
    }
    // Fills a database through a connection of its own, apart from the link under test, and closes
    // it before the link opens the file.
    void exec(const QString& path, const QStringList& statements)
    {
        {
            // The inner block ends the life of db and of the queries before removeDatabase(). Qt
            // warns about a connection still in use and leaves those objects unusable.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "writer");
            db.setDatabaseName(path);
            ASSERT_TRUE(db.open());
            for (const QString& s : statements) {
                QSqlQuery q(db);
                // The database's own text is added to the failure, as a wrong statement is hard to
                // find without it.
                ASSERT_TRUE(q.exec(s)) << q.lastError().text().toStdString();
            }
            db.close();
        }
        QSqlDatabase::removeDatabase("writer");
    }

    RecordingDatabaseDialogs dialogs;
    QString folder;
};

TEST_F(DataViewDatabaseTest, LongTextValuesOfASourceAreListedForTheWarning)
{
    const QString path = folder + "/source.db";
    // Long enough to be listed as a long text; the test shows that the value is still loaded
    // whole.
    const QString longText = QString(255, QLatin1Char('x'));
    exec(path, {"CREATE TABLE Items (ID INTEGER PRIMARY KEY, F TEXT, F2 TEXT, Short TEXT)",
                QStringLiteral("INSERT INTO Items VALUES (1, '%1', '%1', 'ok')").arg(longText)});
    addElement("E", SourceDatabase, 0, "F");
    addElement("E2", SourceDatabase, 1, "F2");
    addElement("E3", SourceDatabase, 2, "Short");
    theDatabaseLink.LinkType = LINK_DATA_SOURCE;
    ASSERT_TRUE(theDatabaseLink.Connect(path, true));
    ASSERT_TRUE(theDatabaseLink.OpenTable("Items"));
    // Requery() gives the number of records, here the one inserted.
    ASSERT_EQ(theDatabaseLink.Requery(), 1);
    start();
    // Starting the pane may have raised the flag already, so it is lowered to see what the refresh
    // alone does.
    theTextWarningPending = false;
    view->RefreshFromRecord();
    EXPECT_TRUE(theTextWarningPending);
    // Each entry is the element and its field, in the order of the rows. The short field is left
    // out.
    EXPECT_EQ(theTextWarningFields, "E / F, E2 / F2");
    EXPECT_EQ(view->Rows()->Row(0)->Edit->text(), longText);
    EXPECT_EQ(view->Rows()->Row(2)->Edit->text(), "ok");
    EXPECT_TRUE(dialogs.errors.isEmpty());
}

TEST_F(DataViewDatabaseTest, CopiesComeFromTheFirstFieldOfEachRecord)
{
    const QString path = folder + "/copies.db";
    exec(path, {"CREATE TABLE Items (Qty INTEGER, Name TEXT)",
                "INSERT INTO Items VALUES (4, 'Bolt'), (12, 'Nut')"});
    CText* name = addElement("Name", SourceDatabase, 0, "Name");
    theDatabaseLink.LinkType = LINK_DATA_SOURCE;
    // The first column is then read as the copies and not as data for an element, so it needs none
    // on the label.
    theDatabaseLink.FirstFieldIsCopyQty = 1;
    ASSERT_TRUE(theDatabaseLink.Connect(path, true));
    ASSERT_TRUE(theDatabaseLink.OpenTable("Items"));
    ASSERT_EQ(theDatabaseLink.Requery(), 2);
    start();
    // The first record is loaded by start(), without a refresh by the test.
    EXPECT_EQ(view->GetCopiesText(), "4");
    EXPECT_EQ(name->GetData(), "Bolt");
    ASSERT_TRUE(theDatabaseLink.MoveNext());
    // MoveNext() moves only the link. Until the pane is told, it goes on showing the record
    // before.
    view->RefreshFromRecord();
    EXPECT_EQ(view->GetCopiesText(), "12");
    EXPECT_EQ(name->GetData(), "Nut");
    EXPECT_EQ(view->Rows()->Row(0)->Edit->text(), "Nut");
}

TEST_F(DataViewDatabaseTest, EntriesGoIntoTheStoreAndComeBackAsTyped)
{
    CText* name = addElement("Name", SourceKeyboard, 0);
    auto list = std::make_unique<COptionList>();
    list->Name = "Size";
    // The user sees Options and the label gets Data: choosing "Large" gives the value "L".
    list->Options = {"Small", "Large"};
    list->Data = {"S", "L"};
    theVariableList.Add(std::move(list));
    auto* size = static_cast<COptionList*>(theVariableList.GetAt(0));
    addElement("SizeText", SourceOptionList, 9, "Size");
    const QString label = folder + "/Shelf.lab";
    ASSERT_TRUE(theDatabaseLink.CreateStore(label, QString()))
        << dialogs.errors.join(' ').toStdString() << messages.messages.value(0).text.toStdString();
    theDatabaseLink.StoreCopyQty = 1;
    // The store was made without this column. The pane adds what is named here when it starts and
    // then empties the list, as the checks after start() show.
    doc.StoreColumnsToAdd = {"CopyQty"};
    theDatabaseLink.Requery();
    // StoreEntries() writes into the current record, so there has to be one.
    ASSERT_TRUE(theDatabaseLink.AddNewRecord());
    ASSERT_EQ(theDatabaseLink.Requery(), 1);
    start();
    EXPECT_TRUE(doc.StoreColumnsToAdd.isEmpty());
    EXPECT_TRUE(theDatabaseLink.HasColumn("CopyQty"));

    // A quote, a semicolon and a comment sign have a meaning in SQL. The text has to go in and
    // come back as plain data, character for character.
    const QString typed = "'); DROP TABLE Shelf; --";
    CCtrlLine* row = view->Rows()->Row(0);
    row->Edit->setText(typed);
    row->OnEditChange();
    CCtrlLine* sizeRow = view->Rows()->Row(1);
    sizeRow->Combo->setCurrentIndex(1);
    // setCurrentIndex() is not a choice by the user, so the handler is called by hand.
    sizeRow->OnComboSelChange();
    EXPECT_EQ(size->GetValue(), "L");
    view->SetCopiesText("7");
    // Writes the rows and the number of copies into the record.
    view->Rows()->StoreEntries();

    // Another record's values, then back.
    row->Edit->setText("other");
    // The rows now differ from the record, so the values checked below can only have come from the
    // store.
    row->OnEditChange();
    sizeRow->Combo->setCurrentIndex(0);
    sizeRow->OnComboSelChange();
    view->SetCopiesText("1");
    // Reads the record again from the database and not from what the link still holds.
    ASSERT_EQ(theDatabaseLink.Requery(), 1);
    view->RefreshFromRecord();
    EXPECT_EQ(name->GetData(), typed);
    EXPECT_EQ(row->Edit->text(), typed);
    // The list is set back to the option that belongs to the stored value.
    EXPECT_EQ(sizeRow->Combo->currentText(), "Large");
    EXPECT_EQ(view->GetCopiesText(), "7");
    EXPECT_TRUE(theDatabaseLink.HasColumn("Name"));
    EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join(' ').toStdString();
}

TEST_F(DataViewDatabaseTest, TheKeyValueIsTheTrimmedEntryAndMayNotBeEmpty)
{
    addElement("Name", SourceKeyboard, 0);
    CText* code = addElement("Code", SourceKeyboard, 1);
    const QString label = folder + "/Key.lab";
    ASSERT_TRUE(theDatabaseLink.CreateStore(label, QString()));
    // The name of the element whose row supplies the key.
    theDatabaseLink.KeyField = "Code";
    start();
    CCtrlLine* row = view->Rows()->Row(1);
    ASSERT_EQ(row->Element, code);

    // A text that would show at once if the call wrote to it when it should not.
    QString value = "kept";
    row->Edit->setText("   ");
    row->OnEditChange();
    // Blanks alone are trimmed to nothing, and an empty key is refused with a message. The
    // caller's value stays as it was.
    EXPECT_FALSE(view->Rows()->GetKeyValue(value));
    EXPECT_EQ(messages.ids(), QList<int>{msg::kInvalidKey});
    EXPECT_EQ(value, "kept");

    row->Edit->setText(" 1' OR '1'='1 ");
    row->OnEditChange();
    EXPECT_TRUE(view->Rows()->GetKeyValue(value));
    // Only the blanks at the two ends go; those inside and the quotes belong to the key.
    EXPECT_EQ(value, "1' OR '1'='1");

    theDatabaseLink.KeyField = "Missing";
    value = "untouched";
    // No row carries this key field, so there is nothing to check: the call succeeds and leaves
    // the value alone.
    EXPECT_TRUE(view->Rows()->GetKeyValue(value));
    EXPECT_EQ(value, "untouched");
}

// --- The record navigator in the pane ------------------------------------------------------

namespace {

// The store's replace question: what was offered, answered Yes.
class ReplaceDialogs : public RecordingDatabaseDialogs
{
public:
    // One entry for each question, so its length also tells how often the user was asked.
    QList<bool> asked;
    int AskReplaceStoreRecord(bool newAllowed) override
    {
        asked << newAllowed;
        return 6;
    }
};

class NavigatorPaneTest : public DataViewDatabaseTest
{
protected:
    void SetUp() override
    {
        DataViewDatabaseTest::SetUp();
        // After the base has set up the link and its services; start() can then give the pane a
        // navigator.
        InstallRecordNavigator();
    }
    void TearDown() override
    {
        // Functions set by a test may hold references to its locals, so they are dropped before
        // anything else is taken down.
        CDbaseCtrl::SetSheetRunner({});
        CDataView::SetNavigatorMaker({});
        DataViewDatabaseTest::TearDown();
    }
    // A source of the names given, ID 1.. as its key unless keyless.
    void openSource(const QStringList& names, bool keyed = true)
    {
        // Two file names, so a keyed source can follow a keyless one in the same folder without
        // meeting a table that exists already.
        const QString path = folder + (keyed ? "/keyed.db" : "/keyless.db");
        QStringList statements{keyed ? "CREATE TABLE Items (ID INTEGER PRIMARY KEY, Name TEXT)"
                                     : "CREATE TABLE Items (ID INTEGER, Name TEXT)"};
        // A quote inside a name is doubled, as an SQL literal asks: o'brien is written as
        // o''brien.
        for (int i = 0; i < names.size(); ++i)
            statements << QStringLiteral("INSERT INTO Items VALUES (%1, '%2')")
                              .arg(i + 1)
                              .arg(QString(names[i]).replace("'", "''"));
        exec(path, statements);
        theDatabaseLink.LinkType = LINK_DATA_SOURCE;
        ASSERT_TRUE(theDatabaseLink.Connect(path, true));
        ASSERT_TRUE(theDatabaseLink.OpenTable("Items"));
    }
    // Null when the pane has no navigator of this kind, which is why tests assert on it before
    // they use it.
    CDbaseCtrl* navigator() const { return dynamic_cast<CDbaseCtrl*>(view->Navigator()); }
    // The text "Name" fed from a source of the records given as "copies name", the copy
    // quantity its first field, and the pane started over it.
    CText* startWithCopies(const QString& file, const QStringList& records)
    {
        // The record is split at its first blank: "3 Apple" gives the quantity 3 and the name
        // Apple.
        CText* name = addElement("Name", SourceDatabase, 0, "Name");
        addProbe();
        CProbe::watched = name;
        const QString path = folder + QLatin1Char('/') + file;
        // The quantity is a text column, so that values like "abc" can be stored as well. It has
        // to be the first field; the key comes last and is numbered from 1 by the database.
        QStringList statements{"CREATE TABLE Items (Qty TEXT, Name TEXT, ID INTEGER PRIMARY KEY)"};
        for (const QString& r : records)
            statements << QStringLiteral("INSERT INTO Items (Qty, Name) VALUES ('%1', '%2')")
                              .arg(r.section(' ', 0, 0), r.section(' ', 1));
        exec(path, statements);
        theDatabaseLink.LinkType = LINK_DATA_SOURCE;
        theDatabaseLink.FirstFieldIsCopyQty = 1;
        // EXPECT and not ASSERT, since the helper returns a pointer.
        EXPECT_TRUE(theDatabaseLink.Connect(path, true));
        EXPECT_TRUE(theDatabaseLink.OpenTable("Items"));
        start();
        return name;
    }
};

} // namespace

TEST_F(NavigatorPaneTest, PrintAllAsksForTheCountAndPrintsEveryRecordsCopies)
{
    CText* name = addElement("Name", SourceDatabase, 0, "Name");
    addProbe();
    CProbe::watched = name;
    openSource({"Bolt", "Nut", "Washer"});
    start();
    CDbaseCtrl* nav = navigator();
    ASSERT_NE(nav, nullptr);
    EXPECT_EQ(nav->CountText()->text(), "3");
    EXPECT_EQ(nav->RecordNumber()->text(), "1");
    EXPECT_TRUE(nav->Button(CDbaseCtrl::IdNext)->isEnabled());
    view->SetCopiesText("2");
    // The answer is laid ready before the click, because the question is asked and answered while
    // the click is being handled.
    messages.answerNext(platform::IDYES);
    nav->Button(CDbaseCtrl::IdPrintAll)->click();
    ASSERT_EQ(messages.messages.size(), 1);
    // The question counts the records, 3, and not the 3 times 2 labels that come out.
    EXPECT_EQ(messages.messages[0].text, "Print 3 labels ?");
    EXPECT_EQ(printedTexts(), (QStringList{"Bolt", "Bolt", "Nut", "Nut", "Washer", "Washer"}));
    // The run ends on the last record and does not go back to the first.
    EXPECT_EQ(nav->RecordNumber()->text(), "3");
    // The Data box shows the key field's value.
    EXPECT_EQ(nav->DataCombo()->currentText(), "3");
    EXPECT_EQ(view->ExitLock(), 0);
    EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join(' ').toStdString();
}

TEST_F(NavigatorPaneTest, OneRecordDisablesTheMovesAndPrintsWithoutAsking)
{
    CText* name = addElement("Name", SourceDatabase, 0, "Name");
    addProbe();
    CProbe::watched = name;
    openSource({"Bolt"});
    start();
    CDbaseCtrl* nav = navigator();
    ASSERT_NE(nav, nullptr);
    // With a single record there is nowhere to move to.
    for (int id :
         {CDbaseCtrl::IdFirst, CDbaseCtrl::IdPrevious, CDbaseCtrl::IdNext, CDbaseCtrl::IdLast})
        EXPECT_FALSE(nav->Button(id)->isEnabled()) << id;
    EXPECT_FALSE(nav->RecordNumber()->isEnabled());
    // A data source is only read, so saving and deleting are off, however many records it has.
    EXPECT_FALSE(nav->Button(CDbaseCtrl::IdSave)->isEnabled());
    EXPECT_FALSE(nav->Button(CDbaseCtrl::IdDelete)->isEnabled());
    nav->OnPrintAll();
    // The question guards against a long run started by mistake; for one record it is left out.
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(printedTexts(), QStringList{"Bolt"});
    // The tooltips: the string's part after the line feed.
    EXPECT_EQ(nav->Button(CDbaseCtrl::IdFirst)->toolTip(), "First Record");
    EXPECT_EQ(nav->Button(CDbaseCtrl::IdAdvancedFilter)->toolTip(), "Create Advanced Filter");
    EXPECT_EQ(CDbaseCtrl::ToolTipText(63109), "");
}

TEST_F(NavigatorPaneTest, TypeAheadSearchesAfterQuietOrWhenTheComboIsLeft)
{
    CText* name = addElement("Name", SourceDatabase, 0, "Name");
    openSource({"abc", "xyz", "abd", "o'brien"});
    start();
    frame.show();
    CDbaseCtrl* nav = navigator();
    ASSERT_NE(nav, nullptr);
    ASSERT_EQ(nav->FieldCombo()->currentText(), "ID");
    nav->FieldCombo()->setCurrentIndex(nav->FieldCombo()->findText("Name"));
    // The change handler is called by hand, as setting the index is not a choice by the user.
    nav->OnFieldSelChange();
    EXPECT_EQ(nav->DataCombo()->currentText(), "abc");
    EXPECT_EQ(name->GetData(), "abc");

    QLineEdit* data = nav->DataCombo()->lineEdit();
    data->setFocus();
    data->selectAll();
    QTest::keyClicks(data, "ab");
    EXPECT_TRUE(nav->TypeAheadRunning());
    // All four are still listed: the search waits for the typing to stop.
    EXPECT_EQ(nav->CountText()->text(), "4");
    QTRY_VERIFY_WITH_TIMEOUT(!nav->TypeAheadRunning(), 3000);
    // "abc" and "abd" start with "ab".
    EXPECT_EQ(nav->CountText()->text(), "2");
    // The typed letters stay selected, so the next key replaces them and starts a new search.
    EXPECT_EQ(data->selectedText(), "ab");

    // Leaving the combo sooner searches at once; a quote is a letter.
    data->selectAll();
    QTest::keyClicks(data, "o'b");
    ASSERT_TRUE(nav->TypeAheadRunning());
    // Moving the focus ends the wait and searches at once, so the timer has nothing left to do.
    nav->FieldCombo()->setFocus();
    EXPECT_FALSE(nav->TypeAheadRunning());
    EXPECT_EQ(nav->CountText()->text(), "1");
    // The pane follows the search: the label shows the record found.
    EXPECT_EQ(name->GetData(), "o'brien");

    // Nothing found: the message and every record again.
    data->setFocus();
    data->selectAll();
    QTest::keyClicks(data, "q");
    // The handler is called directly here; the effect is that of leaving the box.
    nav->OnDataKillFocus();
    EXPECT_EQ(messages.ids(), QList<int>{0});
    EXPECT_EQ(messages.messages.value(0).text, "No records found where \"Name\" starts with \"q\"");
    // The empty result is not kept, or the pane would have no record to show.
    EXPECT_EQ(nav->CountText()->text(), "4");
    EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join(' ').toStdString();
}

TEST_F(NavigatorPaneTest, TheAdvancedFilterNeedsAKeyAndShowsTheSelectAndFilterPages)
{
    addElement("Name", SourceDatabase, 0, "Name");
    openSource({"abc", "xyz", "abd"}, false);
    start();
    int sheets = 0;
    // Counts the sheets in place of opening them, so a sheet shown in spite of the message would
    // be noticed.
    CDbaseCtrl::SetSheetRunner([&](QDialog&) { ++sheets; });
    navigator()->Button(CDbaseCtrl::IdAdvancedFilter)->click();
    EXPECT_EQ(messages.ids(), QList<int>{63154});
    EXPECT_EQ(sheets, 0);

    // The pane first, then the link it reads from.
    view.reset();
    theDatabaseLink.Close();
    openSource({"abc", "xyz", "abd"});
    start();
    CDbaseCtrl* nav = navigator();
    // Moves away from the first record, so that the return to it after the filter can be seen.
    nav->Button(CDbaseCtrl::IdLast)->click();
    EXPECT_EQ(nav->RecordNumber()->text(), "3");
    QStringList pages;
    // An ASSERT in here leaves only the lambda. The checks on the pages after the call then fail
    // too.
    CDbaseCtrl::SetSheetRunner([&](QDialog& dialog) {
        auto* sheet = qobject_cast<CAdvancedFilterSheet*>(&dialog);
        ASSERT_NE(sheet, nullptr);
        for (int i = 0; i < sheet->Tabs()->count(); ++i)
            pages << sheet->Tabs()->tabText(i);
        EXPECT_EQ(sheet->windowTitle(), "Advanced Filter");
        // What a page applies stays after the sheet closes.
        theDatabaseLink.Requery("SELECT * FROM [Items] WHERE [Name] LIKE 'ab%'");
    });
    nav->OnAdvancedFilter();
    EXPECT_EQ(pages, (QStringList{"Select", "Filter"}));
    EXPECT_EQ(nav->CountText()->text(), "2");
    // The old number 3 would lie outside the two records left, so the navigator starts again at
    // the first.
    EXPECT_EQ(nav->RecordNumber()->text(), "1");
    EXPECT_EQ(nav->DataCombo()->currentText(), "1");
    // Still the one message from the keyless source; the keyed one raised none.
    EXPECT_EQ(messages.ids(), QList<int>{63154});
}

TEST_F(NavigatorPaneTest, AFilterWhoseStatementFailsLeavesTheLinksRecordsShown)
{
    addElement("Name", SourceDatabase, 0, "Name");
    openSource({"abc", "xyz", "abd"});
    start();
    CDbaseCtrl* nav = navigator();
    CDbaseCtrl::SetSheetRunner([&](QDialog& dialog) {
        auto* page = dialog.findChild<CFilterPage2*>();
        ASSERT_NE(page, nullptr);
        // The table has no such column, so the database refuses the statement.
        page->StatementBox()->setPlainText("SELECT * FROM [Items] WHERE [Nothing] = 1");
        page->OnChangeStatement();
        // The typed statement is taken over first and applied after; in the other order the page
        // would apply what it held before.
        page->OnApply();
    });
    nav->OnAdvancedFilter();
    EXPECT_EQ(dialogs.errors.size(), 1) << dialogs.errors.join(' ').toStdString();
    EXPECT_TRUE(messages.ids().isEmpty());
    // The failed statement has not replaced the records, so the count and the position still fit
    // what the link holds.
    EXPECT_EQ(nav->CountText()->text(), "3");
    EXPECT_EQ(nav->RecordNumber()->text(), "1");
}

TEST_F(NavigatorPaneTest, SaveAsksBeforeReplacingAKeyAndAppendsANewOne)
{
    ReplaceDialogs replace;
    // These answers take the place of the fixture's recorder for this test only.
    database_services::setDialogs(&replace);
    addElement("Name", SourceKeyboard, 0);
    CText* code = addElement("Code", SourceKeyboard, 1);
    ASSERT_TRUE(theDatabaseLink.CreateStore(folder + "/Keyed.lab", QString()));
    theDatabaseLink.KeyField = "Code";
    start();
    CDbaseCtrl* nav = navigator();
    ASSERT_NE(nav, nullptr);
    // The store has no records yet, so the navigator stands on a new one that Save will write.
    EXPECT_TRUE(nav->Navigator().NewRecordPending());
    EXPECT_FALSE(nav->Button(CDbaseCtrl::IdDelete)->isEnabled());
    // Looks at the element of each row and not at its position, so the key goes into the right box
    // whatever the order of the rows.
    const auto enter = [&](const QString& name, const QString& key) {
        for (int i = 0; i < 2; ++i) {
            CCtrlLine* row = view->Rows()->Row(i);
            row->Edit->setText(row->Element == code ? key : name);
            row->OnEditChange();
        }
    };
    enter("Bolt", "A");
    nav->Button(CDbaseCtrl::IdSave)->click();
    enter("Nut", "B");
    nav->Button(CDbaseCtrl::IdSave)->click();
    // Keys A and B were new, so both records were appended without a question.
    EXPECT_TRUE(replace.asked.isEmpty());
    EXPECT_EQ(nav->CountText()->text(), "2");
    EXPECT_TRUE(nav->Button(CDbaseCtrl::IdDelete)->isEnabled());

    enter("Big bolt", "A");
    nav->Button(CDbaseCtrl::IdSave)->click();
    // Key A exists. One question is asked, and it does not offer a new record, because two records
    // with the same key could not be told apart.
    EXPECT_EQ(replace.asked, QList<bool>{false});
    EXPECT_EQ(nav->CountText()->text(), "2");
    ASSERT_TRUE(theDatabaseLink.FindRecordByKey("A"));
    // The record with key A is replaced, though B was the one saved last.
    EXPECT_EQ(theDatabaseLink.GetFieldValue("Name"), "Big bolt");
    ASSERT_TRUE(theDatabaseLink.FindRecordByKey("B"));
    // The neighbour is untouched, so the save went by the key and not by the current position.
    EXPECT_EQ(theDatabaseLink.GetFieldValue("Name"), "Nut");
    EXPECT_TRUE(replace.errors.isEmpty()) << replace.errors.join(' ').toStdString();
    // The local dialogs are gone at the end of the test, so the fixture's are put back before
    // TearDown works with the link.
    database_services::setDialogs(&dialogs);
}

TEST_F(NavigatorPaneTest, NamedFiltersRecordNumbersAndTheListedRecords)
{
    CFilterList filters;
    filters.SetAt("Even", "SELECT * FROM [Items] WHERE [ID] % 2 = 0");
    filters.SetAt("None", "SELECT * FROM [Items] WHERE [ID] > 1000");
    int modified = 0;
    // Set before start(), which calls it to make the navigator. This one gets the test's own
    // filters and counts the reports of a change.
    CDataView::SetNavigatorMaker([&](CDataView& pane) {
        return std::make_unique<CDbaseCtrl>(theDatabaseLink, pane, theElementList, filters,
                                            [&] { ++modified; });
    });
    CText* name = addElement("Name", SourceDatabase, 0, "Name");
    QStringList names;
    for (int i = 1; i <= 60; ++i)
        names << QStringLiteral("n%1").arg(i);
    openSource(names);
    start();
    CDbaseCtrl* nav = navigator();
    ASSERT_NE(nav, nullptr);
    QComboBox* combo = nav->FilterCombo();
    ASSERT_TRUE(combo->isEnabled());
    // No filter is chosen at the start, and the box shows none.
    EXPECT_EQ(combo->currentIndex(), -1);

    combo->setCurrentIndex(combo->findText("Even"));
    nav->OnNamedFilterSelChange();
    // Of the numbers 1 to 60, 30 are even, and the first of them is 2.
    EXPECT_EQ(nav->CountText()->text(), "30");
    EXPECT_EQ(name->GetData(), "n2");
    EXPECT_EQ(combo->currentText(), "Even");
    combo->setCurrentIndex(combo->findText("None"));
    nav->OnNamedFilterSelChange();
    EXPECT_EQ(messages.messages.value(0).text, "No records generated by filter 'None'");
    // A filter without records is dropped altogether: the box is cleared and all 60 records are
    // back, not the 30 of the filter before.
    EXPECT_EQ(combo->currentIndex(), -1);
    EXPECT_EQ(nav->CountText()->text(), "60");

    // The record number: out of range keeps the old one.
    QLineEdit* number = nav->RecordNumber();
    number->setFocus();
    // One below the range, one above it and one that is no number.
    for (const char* typed : {"0", "61", "x"}) {
        number->setText(typed);
        nav->OnRecordNumberChange();
        EXPECT_EQ(number->text(), "1") << typed;
    }
    // One message for each of the three refused entries.
    EXPECT_EQ(messages.ids().count(63108), 3);
    number->setText("42");
    nav->OnRecordNumberChange();
    EXPECT_EQ(name->GetData(), "n42");
    // The records are numbered in the order of their keys, so record 42 has the key 42.
    EXPECT_EQ(nav->DataCombo()->currentText(), "42");

    // The listed records end with a note that moves nowhere.
    nav->OnDataDropDown();
    QComboBox* data = nav->DataCombo();
    // 51 records and the note behind them. The note has index 51, the last.
    ASSERT_EQ(data->count(), 52);
    EXPECT_EQ(data->itemText(51), "Only 51 of 60 records listed, use Database View.");
    nav->OnDataSelChange(51);
    EXPECT_EQ(name->GetData(), "n42");
    EXPECT_EQ(number->text(), "42");
    nav->OnDataSelChange(0);
    // Each listed record carries its number as the item's data, and that is where the choice moves
    // to.
    EXPECT_EQ(number->text(), data->itemData(0).toString());
    // Choosing a filter is no change to the list of filters, so the label does not have to be
    // saved for it.
    EXPECT_EQ(modified, 0);
    EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join(' ').toStdString();
}

TEST_F(NavigatorPaneTest, PrintAllStopsAtARecordThatDoesNotPrint)
{
    CText* name = addElement("Name", SourceDatabase, 0, "Name");
    // With this flag the empty name of record 3 stops the run.
    name->MustEnterData = 1;
    addProbe();
    CProbe::watched = name;
    openSource({"Bolt", "Nut", "", "Washer", "Pin"});
    start();
    CDbaseCtrl* nav = navigator();
    ASSERT_NE(nav, nullptr);
    messages.answerNext(platform::IDYES);
    nav->OnPrintAll();
    EXPECT_EQ(printedTexts(), (QStringList{"Bolt", "Nut"}));
    // The question and the missing data. Records 4 and 5 are not tried, so they add no message.
    ASSERT_EQ(messages.messages.size(), 2);
    EXPECT_EQ(messages.messages[0].text, "Print 5 labels ?");
    EXPECT_EQ(messages.messages[1].text, "Data must be supplied for Name.");
    // The navigator stays at the record that failed, so the user sees which one to correct.
    EXPECT_EQ(nav->RecordNumber()->text(), "3");
    EXPECT_EQ(view->ExitLock(), 0);
}

// Print All takes each record's copy quantity from its first field: a record of none prints
// nothing and the run goes on to the next.
TEST_F(NavigatorPaneTest, PrintAllPrintsEachRecordsOwnCopiesAndGoesOnPastNone)
{
    const struct
    {
        QStringList values; // "copies name"
        QStringList printed;
    } cases[] = {
        {{"3 Apple", "1 Banana", "5 Cherry", "2 Date"},
         {"Apple", "Apple", "Apple", "Banana", "Cherry", "Cherry", "Cherry", "Cherry", "Cherry",
          "Date", "Date"}},
        {{"2 Bolt", "0 Nut", "1 Washer"}, {"Bolt", "Bolt", "Washer"}},
    };
    // Gives each case a file of its own; in the same file the table would already exist.
    int made = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.values.join(", ").toStdString());
        // The pane goes before the link and the elements it shows. startWithCopies() then points
        // the probe at the new element before anything is printed.
        view.reset();
        theDatabaseLink.Close();
        theElementList.DeleteAll();
        CProbe::printed.clear();
        startWithCopies(QStringLiteral("copies%1.db").arg(++made), c.values);
        CDbaseCtrl* nav = navigator();
        ASSERT_NE(nav, nullptr);
        messages.messages.clear();
        messages.answerNext(platform::IDYES);
        nav->OnPrintAll();
        EXPECT_EQ(printedTexts(), c.printed);
        ASSERT_EQ(messages.messages.size(), 1); // the question only
        // The run reached the last record, also past one with no copies.
        EXPECT_EQ(nav->RecordNumber()->text(), QString::number(c.values.size()));
    }
}

// A record that cannot be printed as it stands (a copy quantity that is no number of copies,
// here in record 2) stops Print All before its first label: one message naming the record and
// its key, the field and the value, and no job.
TEST_F(NavigatorPaneTest, PrintAllOfARecordThatCannotBePrintedSendsNothing)
{
    // Record 2 has a negative quantity. Record 1 is fine, and a check made only record by record
    // would have printed its two labels.
    CText* name = startWithCopies(QStringLiteral("refused.db"), {"2 Bolt", "-1 Nut", "1 Washer"});
    CDbaseCtrl* nav = navigator();
    ASSERT_NE(nav, nullptr);
    messages.answerNext(platform::IDYES);
    nav->OnPrintAll();
    EXPECT_TRUE(printedTexts().isEmpty());
    EXPECT_TRUE(backend.jobs().empty());
    // The first message is the question, asked before the records are gone through; the second is
    // the refusal.
    ASSERT_EQ(messages.messages.size(), 2);
    EXPECT_EQ(messages.messages[1].text.toStdString(),
              "Record 2 (ID \"2\") cannot be printed: the copy quantity \"-1\" of the field "
              "\"Qty\" is not a "
              "whole number from 0 to 9999; nothing was printed.");
    // The rows show the first record again.
    EXPECT_EQ(name->GetData(), "Bolt");
    EXPECT_EQ(view->ExitLock(), 0);
}

// A counter that outgrows its barcode at record 3 stops Print All before its first label.
TEST_F(NavigatorPaneTest, PrintAllOfRecordsACounterOutgrowsSendsNothing)
{
    // Each record takes one number: records 1 and 2 get 999999999998 and 999999999999, and record
    // 3 gets a thirteenth digit that fails as the check digit.
    CIncNumber* counter = addCounterBarcode(QStringLiteral("999999999998"));
    openSource({"Bolt", "Nut", "Washer", "Pin", "Screw"});
    start();
    CDbaseCtrl* nav = navigator();
    ASSERT_NE(nav, nullptr);
    messages.answerNext(platform::IDYES);
    nav->OnPrintAll();
    EXPECT_TRUE(backend.jobs().empty());
    ASSERT_EQ(messages.messages.size(), 2);
    EXPECT_EQ(messages.messages[1].text.toStdString(),
              "Record 3 (ID \"3\") cannot be printed: the barcode \"Bars\" cannot encode the "
              "value \"1000000000000\" of the variable \"Counter\": the check character \"0\" is "
              "wrong, \"9\" is right; nothing was printed.");
    // The counter is put back after the check, as it is for a batch.
    EXPECT_EQ(counter->CurrentValue, "999999999998");
    EXPECT_EQ(view->ExitLock(), 0);
}

// Print of the one record whose copy quantity is no number says what Print All says of it.
TEST_F(NavigatorPaneTest, APrintOfARecordWhoseCopyQuantityIsNoNumberSaysWhy)
{
    startWithCopies(QStringLiteral("print.db"), {"2 Bolt", "abc Nut"});
    CDbaseCtrl* nav = navigator();
    ASSERT_NE(nav, nullptr);
    // Moves to the record whose quantity is no number; record 1 would print.
    nav->Button(CDbaseCtrl::IdNext)->click();
    ASSERT_EQ(nav->RecordNumber()->text(), "2");
    messages.messages.clear();
    // A single print goes through the panel and not through Print All, yet it has to give the same
    // text, with the record, its key, the field and the value.
    EXPECT_FALSE(view->PrintPanel()->OnPrint());
    EXPECT_TRUE(backend.jobs().empty());
    ASSERT_EQ(messages.messages.size(), 1);
    EXPECT_EQ(messages.messages[0].text.toStdString(),
              "Record 2 (ID \"2\") cannot be printed: the copy quantity \"abc\" of the field "
              "\"Qty\" is not a whole number from 0 to 9999; nothing was printed.");
}

// Finish Printing Sheets after records of a text file, which has no key field, were printed on a
// part-used sheet: the pane starts again at the first record, its Data box on the field it
// showed, and no field the file lacks is looked up.
TEST_F(NavigatorPaneTest, FinishAfterATextFilesRecordsStartsAgainAtTheFirstWithoutAnError)
{
    const QString path = folder + "/articles.csv";
    // The first line holds the names of the fields. No column is a key.
    testing_support::writeFile(path, "Name,Code\r\nBolt,00123\r\nNut,00124\r\nWasher,00125\r\n");
    CText* name = addElement("Name", SourceDatabase, 0, "Name");
    addProbe();
    CProbe::watched = name;
    // The type, the delimiter and the header are set before Connect(), which needs them to read
    // the file.
    ASSERT_TRUE(theDatabaseLink.SetFileType(DBFILE_TEXT));
    theDatabaseLink.TextDelimiter = ',';
    theDatabaseLink.TextHeader = 1;
    ASSERT_TRUE(theDatabaseLink.Connect(path, true));
    QString table;
    // The name of the table is asked for and not written here, since a text file has no table name
    // of its own choosing.
    ASSERT_TRUE(theDatabaseLink.GetTableNameFromFile(table));
    ASSERT_TRUE(theDatabaseLink.OpenTable(table));
    theDatabaseLink.LinkType = LINK_DATA_SOURCE;
    start();
    CDbaseCtrl* nav = navigator();
    ASSERT_NE(nav, nullptr);
    CPrintCtrl* panel = view->PrintPanel();
    // Without a key field the box stands on the first field of the file.
    EXPECT_EQ(nav->FieldCombo()->currentText(), "Name");
    // Checks the state before and after Finish. It runs after a Print and again after a Print All;
    // the text tells in a failure which one it was.
    const auto finishAndExpectTheFirstRecord = [&](const char* after) {
        ASSERT_TRUE(thePrinter.IsPagePartial()) << after;
        // The button's text follows the sheet: it offers to finish while a page is part-used and
        // to return once there is none.
        ASSERT_EQ(panel->ReturnButton()->text(), "Finish Printing Sheets") << after;
        // Drops the question of a Print All, so that an empty list afterwards means Finish itself
        // said nothing.
        messages.messages.clear();
        panel->ReturnButton()->click();
        // An error here would come from asking the file for a field it does not have, such as a
        // key.
        EXPECT_TRUE(dialogs.errors.isEmpty()) << after << dialogs.errors.join(' ').toStdString();
        EXPECT_TRUE(messages.empty()) << after;
        EXPECT_FALSE(thePrinter.IsPagePartial()) << after;
        EXPECT_EQ(nav->RecordNumber()->text(), "1") << after;
        EXPECT_EQ(nav->FieldCombo()->currentText(), "Name") << after;
        EXPECT_EQ(nav->DataCombo()->currentText(), "Bolt") << after;
        EXPECT_EQ(name->GetData(), "Bolt") << after;
        EXPECT_EQ(panel->ReturnButton()->text(), "Return to Label Design") << after;
    };

    // Print of two records.
    EXPECT_TRUE(panel->OnPrint());
    nav->Button(CDbaseCtrl::IdNext)->click();
    // The second label goes on the same sheet, so the page is still part-used when Finish is
    // pressed.
    EXPECT_TRUE(panel->OnPrint());
    EXPECT_EQ(printedTexts(), (QStringList{"Bolt", "Nut"}));
    finishAndExpectTheFirstRecord("Print");

    // Print All.
    CProbe::printed.clear();
    messages.answerNext(platform::IDYES);
    nav->Button(CDbaseCtrl::IdPrintAll)->click();
    // All three come out, beginning with the first record, so the first Finish left the navigator
    // ready for a new run.
    EXPECT_EQ(printedTexts(), (QStringList{"Bolt", "Nut", "Washer"}));
    finishAndExpectTheFirstRecord("Print All");
}

#include "data_view_test.moc"

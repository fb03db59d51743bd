// File/Print and Cancel Data Entry in the designer: the print dialog, the
// skip warning, the three destinations, and data-entry mode for labels with
// variable data.
#include "app_fixture.h"

#include "barcode/barcode.h"
#include "database/database_link.h"
#include "designer/design_view.h"
#include "designer/element_forms.h"
#include "designer/guide_ctrl.h"
#include "designer/main_frame.h"
#include "designer/ruler.h"
#include "document/data_view.h"
#include "document/dbase_ctrl.h"
#include "document/open_label.h"
#include "document/sign_data.h"
#include "model/box.h"
#include "model/data_node.h"
#include "model/data_source_panel.h"
#include "model/element_list.h"
#include "model/globals.h"
#include "platform/cups_print_backend.h"
#include "platform/message_ids.h"
#include "platform/profile.h"
#include "printing/page_labels.h"
#include "printing/paper.h"
#include "printing/print_ctrl.h"
#include "printing/print_dialog.h"
#include "printing/print_view.h"
#include "printing/printer.h"
#include "printing/sign_wnd.h"
#include "printing/spin_edit.h"
#include "support/barcode_check.h"
#include "support/cups_scheduler.h"
#include "support/paper_stocks.h"
#include "support/pdf_info.h"
#include "support/print_dialog_answer.h"
#include "support/test_support.h"
#include "text/text.h"
#include "variables/inc_number.h"
#include "variables/serial_num_store.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPainter>
#include <QPicture>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>

using app_testing::AppFixture;

namespace {

// The data-entry pane until it is built.
class StandInPane : public QWidget, public PaneView
{
public:
    using QWidget::QWidget;
};

// A run of the designer over a print backend of the test's. It starts with no printer chosen
// (the printer object outlives a test, and would keep the queue an earlier test of the process
// chose), and whatever assertion ends the test, the program ends and the process's backend comes
// back, so that no window outlives the test.
class ProgramRun
{
public:
    explicit ProgramRun(std::unique_ptr<platform::PrintBackend> backend)
        : m_previous(platform::setPrintBackend(std::move(backend)))
    {
        thePrinter.CopySettingsFrom(CPrinter());
        thePrinter.ResetPrinter();
    }
    ~ProgramRun() { end(); }
    void end()
    {
        if (m_ended)
            return;
        m_ended = true;
        SetModalRunner({});
        thePrinter.SetSetupDialog({});
        theApp.ExitInstance();
        platform::setPrintBackend(std::move(m_previous));
    }

private:
    std::unique_ptr<platform::PrintBackend> m_previous;
    bool m_ended = false;
};

class PrintCommandTest : public AppFixture
{
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        // A queue folder, read when the program starts.
        queueFolder = testing_support::makeFolder(QStringLiteral("print-queue"));
        platform::Profile spoolix(platform::Profile::programFile(QStringLiteral("Spoolix")));
        spoolix.writeString(QString(), QStringLiteral("Location"), queueFolder);
        ASSERT_TRUE(spoolix.sync());
        ASSERT_TRUE(theApp.InitInstance({QStringLiteral("-nosplash")}));
        frame = app_testing::mainFrame();
        ASSERT_NE(frame, nullptr);
        view = frame->GetDesignView();
        QFile::remove(SkipWarningProfilePath());
        const tagPAPERINFO stock = sheet3x8(QStringLiteral("Print 3x8"));
        ASSERT_TRUE(thePaper.AddStock(stock));
        ASSERT_TRUE(thePaper.SelectStock(stock.Name));
        auto box = std::make_unique<CBox>();
        box->SetRect(nullptr, {100, 100, 300, 200});
        box->UpdateBounds(nullptr);
        this->box = static_cast<CBox*>(theElementList.Append(std::move(box)));
    }
    void TearDown() override
    {
        SetModalRunner({});
        if (view && view->IsDataEntry())
            view->OnCancelDataEntry();
        CMainFrame::UnregisterFormView(CMainFrame::FormDataEntry);
        CMainFrame::UnregisterFormView(CMainFrame::FormPrintPanel);
        theGuideCtrl.ShowRuler = 1;
        QFile::remove(SkipWarningProfilePath());
        platform::Profile spoolix(platform::Profile::programFile(QStringLiteral("Spoolix")));
        spoolix.remove(QString(), QStringLiteral("Location"));
        spoolix.sync();
        AppFixture::TearDown();
    }

    // Answers the print dialog with copies, skip and destination, and the
    // skip warning with yes or no (ticking its box when asked).
    void answer(int copies, int skip, int destination = DestinationToPrinter, bool yes = true,
                bool tick = false)
    {
        SetModalRunner([=, this](QDialog& d) {
            if (auto* print = dynamic_cast<CMyPrintDialog*>(&d)) {
                ++printDialogs;
                print->DestinationList()->setCurrentIndex(destination);
                print->OnDestinationChanged(destination);
                print->CopyEdit()->SetValue(copies);
                print->SkipEdit()->SetValue(skip);
                print->TryAccept();
            } else if (auto* warning = dynamic_cast<CSkipDlg*>(&d)) {
                ++warnings;
                warning->CheckBox()->setChecked(tick);
                yes ? warning->accept() : warning->reject();
            } else {
                d.reject();
            }
            return d.result();
        });
    }

    int pagesPrinted() const
    {
        int pages = 0;
        for (const platform::FakeJob& j : fake->jobs())
            pages += int(j.pages.size());
        return pages;
    }

    bool rulersHidden() const
    {
        bool hidden = true;
        for (int type : {RulerTop, RulerLeft})
            if (CRuler* r = view->RulerWidget(type))
                hidden = hidden && r->Hidden;
        return hidden;
    }

    QString queueFolder;
    CMainFrame* frame = nullptr;
    CDesignView* view = nullptr;
    CBox* box = nullptr;
    int printDialogs = 0;
    int warnings = 0;
};

} // namespace

TEST_F(PrintCommandTest, FixedLabelPrintsThroughTheDialog)
{
    frame->UpdateCommandUI();
    EXPECT_TRUE(frame->Action(IdFilePrint)->isEnabled());
    thePageLabels.PageNumber = 7;
    answer(30, 0);
    ASSERT_TRUE(frame->OnCommand(IdFilePrint));
    EXPECT_EQ(printDialogs, 1);
    EXPECT_EQ(warnings, 0); // skip 0 never warns
    EXPECT_FALSE(thePrinter.JobOpen());
    // 30 labels, 24 a sheet: two sheets; the page numbers started again.
    EXPECT_EQ(pagesPrinted(), 2);
    EXPECT_LT(thePageLabels.PageNumber, 7);
}

TEST_F(PrintCommandTest, CancelledDialogPrintsNothing)
{
    SetModalRunner([](QDialog& d) {
        d.reject();
        return d.result();
    });
    EXPECT_FALSE(frame->OnCommand(IdFilePrint));
    EXPECT_TRUE(fake->jobs().empty());
}

TEST_F(PrintCommandTest, SkipWarningTurnedOffWithNoPrintsNothing)
{
    answer(1, 5, DestinationToPrinter, false, true);
    EXPECT_FALSE(frame->OnCommand(IdFilePrint));
    EXPECT_EQ(warnings, 1);
    EXPECT_TRUE(fake->jobs().empty());
    EXPECT_EQ(platform::Profile(SkipWarningProfilePath())
                  .readInt(QStringLiteral("Settings"), QStringLiteral("SkipDialog"), -1),
              0);
    // From now on a skip prints without asking.
    answer(1, 5);
    EXPECT_TRUE(frame->OnCommand(IdFilePrint));
    EXPECT_EQ(warnings, 1);
    EXPECT_EQ(pagesPrinted(), 1);
}

TEST_F(PrintCommandTest, ALabelWithAnEmbeddedObjectAsksBeforePrinting)
{
    ASSERT_TRUE(
        theApp.Document()->OnOpenDocument(QStringLiteral(TAVELLE_FIXTURES "/labels/ole_v609.lab")));
    capture->messages.clear();
    capture->answerNext(platform::IDNO);
    answer(1, 0);
    EXPECT_FALSE(frame->OnCommand(IdFilePrint));
    EXPECT_EQ(capture->ids(), QList<int>{63420});
    EXPECT_EQ(printDialogs, 0);
    EXPECT_TRUE(fake->jobs().empty());

    capture->messages.clear();
    capture->answerNext(platform::IDYES);
    EXPECT_TRUE(frame->OnCommand(IdFilePrint));
    EXPECT_EQ(printDialogs, 1);
    EXPECT_EQ(pagesPrinted(), 1);
}

TEST_F(PrintCommandTest, QueueNeedsTheLabelSaved)
{
    CSignData* doc = theApp.Document();
    // Never saved, then saved but changed: both refused.
    for (bool saved : {false, true}) {
        if (saved) {
            ASSERT_TRUE(doc->OnSaveDocument(queueFolder + QStringLiteral("/../Shelf.lab")));
            doc->SetPathName(
                QFileInfo(queueFolder + QStringLiteral("/../Shelf.lab")).absoluteFilePath(), false);
            doc->SetModifiedFlag(true);
        }
        capture->messages.clear();
        int shownIndex = -1;
        SetModalRunner([&](QDialog& d) {
            auto& print = dynamic_cast<CMyPrintDialog&>(d);
            print.DestinationList()->setCurrentIndex(DestinationToQueue);
            print.OnDestinationChanged(DestinationToQueue);
            shownIndex = print.DestinationList()->currentIndex();
            d.reject();
            return d.result();
        });
        EXPECT_FALSE(frame->OnCommand(IdFilePrint));
        EXPECT_EQ(capture->ids(), QList<int>{msg::kSaveBeforeQueue}) << saved;
        EXPECT_EQ(shownIndex, DestinationToPrinter);
    }

    // Saved and unchanged: the record goes into the queue; the page number
    // stays.
    doc->SetModifiedFlag(false);
    capture->messages.clear();
    thePageLabels.PageNumber = 5;
    answer(4, 0, DestinationToQueue);
    EXPECT_TRUE(frame->OnCommand(IdFilePrint));
    EXPECT_TRUE(capture->empty());
    EXPECT_TRUE(fake->jobs().empty());
    EXPECT_EQ(thePageLabels.PageNumber, 5);
    const QStringList headers = QDir(queueFolder).entryList({QStringLiteral("*.PJD")});
    ASSERT_EQ(headers.size(), 1);
}

TEST_F(PrintCommandTest, VariableDataEntersDataEntryAndCancelLeavesIt)
{
    box->DataSource = SourceKeyboard;
    // No data-entry pane yet: Print is greyed.
    frame->UpdateCommandUI();
    EXPECT_FALSE(frame->Action(IdFilePrint)->isEnabled());
    EXPECT_FALSE(frame->OnCommand(IdFilePrint));
    EXPECT_FALSE(view->IsDataEntry());

    CMainFrame::RegisterFormView(CMainFrame::FormDataEntry, [](QWidget* parent, CElement*) {
        return static_cast<QWidget*>(new StandInPane(parent));
    });
    frame->UpdateCommandUI();
    EXPECT_TRUE(frame->Action(IdFilePrint)->isEnabled());
    ASSERT_FALSE(rulersHidden());
    ASSERT_TRUE(frame->OnCommand(IdFilePrint));
    EXPECT_EQ(printDialogs, 0);
    EXPECT_TRUE(view->IsDataEntry());
    EXPECT_EQ(view->ToolMode(), CDesignView::ModeDataEntry);
    EXPECT_EQ(frame->m_bDataEntryMode, 1);
    ASSERT_NE(view->PrintView(), nullptr);
    EXPECT_EQ(view->PrintView()->geometry(), view->rect());
    EXPECT_EQ(CPrintView::Current(), view->PrintView());
    EXPECT_TRUE(rulersHidden());
    // 24 labels a sheet: the whole sheet, its live label is the label window.
    EXPECT_EQ(thePrintViewMode, 1);
    EXPECT_EQ(theLabelWnd, static_cast<LabelWindow*>(view->PrintView()->SheetWnd()->LiveLabel()));
    ASSERT_TRUE(frame->OnCommand(IdViewSingleLabel));
    EXPECT_EQ(theLabelWnd, static_cast<LabelWindow*>(view->PrintView()->LabelWnd()));

    ASSERT_TRUE(frame->OnCommand(IdCancelDataEntry));
    EXPECT_FALSE(view->IsDataEntry());
    EXPECT_EQ(view->ToolMode(), CDesignView::ModeSelect);
    EXPECT_EQ(frame->m_bDataEntryMode, 0);
    EXPECT_EQ(view->PrintView(), nullptr);
    EXPECT_EQ(CPrintView::Current(), nullptr);
    EXPECT_EQ(theLabelWnd, static_cast<LabelWindow*>(view));
    EXPECT_FALSE(rulersHidden());

    // With the ruler setting off the rulers stay hidden.
    theGuideCtrl.ShowRuler = 0;
    ASSERT_TRUE(frame->OnCommand(IdFilePrint));
    ASSERT_TRUE(frame->OnCommand(IdCancelDataEntry));
    EXPECT_TRUE(rulersHidden());
}

// The program's data-entry pane: the rows of the label, the run started, and
// Esc in the rows leaves data entry.
TEST_F(PrintCommandTest, TheDataEntryPaneStartsTheRunAndEscLeavesIt)
{
    box->DataSource = SourceKeyboard;
    box->Name = QStringLiteral("Colours");
    RegisterDataEntryForm();
    ASSERT_TRUE(frame->OnCommand(IdFilePrint));
    auto* pane = dynamic_cast<CDataView*>(frame->PaneWidget(0, 1));
    ASSERT_NE(pane, nullptr);
    ASSERT_TRUE(pane->Started());
    ASSERT_EQ(pane->Rows()->RowCount(), 1);
    EXPECT_EQ(pane->Rows()->Row(0)->Element, box);
    EXPECT_TRUE(box->State & StateDataEntry);
    QTest::keyClick(pane->Rows()->Row(0)->Edit, Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_FALSE(view->IsDataEntry());
    EXPECT_FALSE(box->State & StateDataEntry);
}

// Every layout of the window in data entry gives the keyboard back to the first entry row.
TEST_F(PrintCommandTest, ANewLayoutInDataEntryFocusesTheFirstEntry)
{
    box->DataSource = SourceKeyboard;
    RegisterDataEntryForm();
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
    ASSERT_TRUE(frame->OnCommand(IdFilePrint));
    auto* pane = dynamic_cast<CDataView*>(frame->PaneWidget(0, 1));
    ASSERT_NE(pane, nullptr);
    QWidget* first = pane->Rows()->Row(0)->Edit;
    ASSERT_NE(first, nullptr);
    pane->PrintPanel()->PrintButton()->setFocus();
    ASSERT_NE(frame->focusWidget(), first);
    frame->resize(frame->width() + 40, frame->height() + 30);
    QApplication::processEvents();
    EXPECT_EQ(frame->focusWidget(), first);
    EXPECT_TRUE(frame->OnCommand(IdCancelDataEntry));
}

// A label whose database lacks a field or the key field it uses is not
// printed: one message names what is missing, data entry does not start.
namespace {

// The label's link to items.csv (Name, Article) in a new folder of that name;
// dropped again when the returned guard goes.
struct ItemsLink
{
    explicit ItemsLink(const QString& folderName)
    {
        folder = testing_support::makeFolder(folderName);
        testing_support::writeFile(folder + QStringLiteral("/items.csv"),
                                   "Name,Article\r\nBolt,00123\r\nNut,00124\r\n");
        CDatabaseLink& link = theDatabaseLink;
        link.JetPresent = true;
        connected = link.SetFileType(DBFILE_TEXT);
        link.TextHeader = 1;
        link.TextDelimiter = ',';
        link.TextColumns.clear();
        connected = connected && link.Connect(folder + QStringLiteral("/items.csv"), true) &&
                    link.OpenTable(QStringLiteral("items#csv"));
        link.LinkType = LINK_DATA_SOURCE;
    }
    ~ItemsLink()
    {
        theDatabaseLink.Close();
        theDatabaseLink.LinkType = LINK_NONE;
        theDatabaseLink.KeyField.clear();
    }
    ItemsLink(const ItemsLink&) = delete;
    ItemsLink& operator=(const ItemsLink&) = delete;

    QString folder;
    bool connected = false;
};

} // namespace

TEST_F(PrintCommandTest, AMissingFieldOrKeyRefusesThePrintWithOneMessage)
{
    const ItemsLink items(QStringLiteral("fields"));
    ASSERT_TRUE(items.connected);
    CDatabaseLink& link = theDatabaseLink;
    RegisterDataEntryForm();
    box->Name = QStringLiteral("Code");
    box->DataSource = SourceDatabase;

    struct Case
    {
        const char* field;
        const char* key;
        const char* named;
    };
    const Case cases[] = {{"Code", "", "\"Code\""},
                          {"Article", "Number", "\"Number\""},
                          {"", "", "Code names no database field"}};
    for (const Case& c : cases) {
        box->SourceName = QLatin1String(c.field);
        link.KeyField = QLatin1String(c.key);
        capture->messages.clear();
        EXPECT_FALSE(frame->OnCommand(IdFilePrint)) << c.named;
        ASSERT_EQ(capture->messages.size(), 1) << c.named;
        EXPECT_TRUE(capture->messages[0].text.contains(QLatin1String(c.named)))
            << capture->messages[0].text.toStdString();
        EXPECT_FALSE(view->IsDataEntry());
        EXPECT_TRUE(fake->jobs().empty());
    }
    // Every field there: data entry starts.
    box->SourceName = QStringLiteral("Article");
    link.KeyField.clear();
    capture->messages.clear();
    EXPECT_TRUE(frame->OnCommand(IdFilePrint));
    EXPECT_TRUE(view->IsDataEntry());
    EXPECT_TRUE(capture->empty());
    EXPECT_TRUE(frame->OnCommand(IdCancelDataEntry));
}

// A label whose link connects at load but lacks a field the label reads says
// so once when it opens, naming the field; one whose fields are all there
// opens without a word.
TEST_F(PrintCommandTest, ALabelOpenedWithAFieldItsDataLacksSaysSoOnce)
{
    const ItemsLink items(QStringLiteral("open-fields"));
    ASSERT_TRUE(items.connected);
    const QString& folder = items.folder;
    box->Name = QStringLiteral("Code");
    box->DataSource = SourceDatabase;
    for (const char* field : {"Article", "Code"}) {
        box->SourceName = QLatin1String(field);
        const QString label = folder + QStringLiteral("/%1.lab").arg(QLatin1String(field));
        ASSERT_TRUE(frame->GetDocument()->OnSaveDocument(label)) << field;
    }
    capture->messages.clear();
    ASSERT_TRUE(theApp.OpenDocumentFile(folder + QStringLiteral("/Article.lab")));
    ASSERT_TRUE(theDatabaseLink.IsConnected());
    EXPECT_TRUE(capture->empty());
    capture->messages.clear();
    ASSERT_TRUE(theApp.OpenDocumentFile(folder + QStringLiteral("/Code.lab")));
    ASSERT_EQ(capture->messages.size(), 1);
    EXPECT_TRUE(capture->messages[0].text.contains(QStringLiteral("\"Code\"")))
        << capture->messages[0].text.toStdString();
}

// A serial number whose counter the store lacks: one message naming the
// counter and the Start Value page, nothing printed, no data entry; once the
// counter is set, data entry starts.
TEST_F(PrintCommandTest, ASerialCounterTheStoreLacksRefusesThePrintWithOneMessage)
{
    RegisterDataEntryForm();
    auto inc = std::make_unique<CIncNumber>();
    inc->Name = QStringLiteral("Serial");
    inc->StartSource = CIncNumber::sourceSerialNumber;
    inc->StartName = QStringLiteral("Batch");
    theVariableList.Add(std::move(inc));
    auto text = std::make_unique<CText>();
    text->Name = QStringLiteral("Number");
    text->Origin = QPoint(100, 300);
    text->FormatRect = platform::Rect(100, 300, 600, 380);
    text->DataSource = SourceIncrementingNumber;
    text->SourceName = QStringLiteral("Serial");
    text->Refresh();
    theElementList.Append(std::move(text));
    theDataNodeMap.Rebuild();

    capture->messages.clear();
    EXPECT_FALSE(frame->OnCommand(IdFilePrint));
    ASSERT_EQ(capture->messages.size(), 1);
    const QString said = capture->messages[0].text;
    EXPECT_TRUE(said.contains(QLatin1String("\"Batch\"")) &&
                said.contains(QLatin1String("Start Value")))
        << said.toStdString();
    EXPECT_FALSE(view->IsDataEntry());
    EXPECT_TRUE(fake->jobs().empty());

    theSerialNumStore.SetAt(QStringLiteral("Batch"), QStringLiteral("100"));
    capture->messages.clear();
    EXPECT_TRUE(frame->OnCommand(IdFilePrint));
    EXPECT_TRUE(view->IsDataEntry());
    EXPECT_TRUE(capture->empty());
    EXPECT_TRUE(frame->OnCommand(IdCancelDataEntry));
}

// A label cut at 300 bytes opens with one message: the file is damaged or
// incomplete (not of an unexpected format).
TEST_F(PrintCommandTest, ALabelCutShortSaysItIsDamaged)
{
    const QString folder = testing_support::makeFolder(QStringLiteral("cut-label"));
    const QString whole = folder + QStringLiteral("/whole.lab");
    ASSERT_TRUE(frame->GetDocument()->OnSaveDocument(whole));
    const QByteArray bytes = testing_support::readFile(whole);
    ASSERT_GT(bytes.size(), 300);
    const QString cut = folder + QStringLiteral("/cut.lab");
    testing_support::writeFile(cut, bytes.left(300));
    capture->messages.clear();
    theApp.OpenDocumentFile(cut);
    ASSERT_EQ(capture->messages.size(), 1);
    EXPECT_EQ(capture->messages[0].text, QStringLiteral("The file is damaged or incomplete"));
}

namespace {

// Chooses the entry of that text in a combo as the user does.
void chooseEntry(QComboBox* combo, const QString& text)
{
    const int index = combo->findText(text);
    ASSERT_GE(index, 0) << text.toStdString();
    combo->setCurrentIndex(index);
    emit combo->activated(index);
}

} // namespace

// The designer's whole data path with the program's own services: a UTF-8
// text file whose SCHEMA.INI declares the code a text, a text and a Code 128
// bound to its fields through the data-source panel's Field list, and Print
// All of the record navigator: 30 labels on two sheets, the barcodes of the
// first and the last decode with the codes' zeros. (The names' accents are
// read back from the printed PDF by the command-line print's suite.)
TEST_F(PrintCommandTest, FieldsChosenInThePanelPrintEveryRecordWithPrintAll)
{
    struct Unlink
    {
        ~Unlink()
        {
            theDatabaseLink.Close();
            theDatabaseLink.LinkType = LINK_NONE;
        }
    } unlink;
    const QString folder = testing_support::makeFolder(QStringLiteral("articles"));
    testing_support::writeFile(folder + QStringLiteral("/articles.csv"),
                               barcode_check::ArticlesCsv(30));
    testing_support::writeFile(folder + QStringLiteral("/SCHEMA.INI"),
                               "[articles.csv]\r\nColNameHeader=True\r\nFormat=CSVDelimited\r\n"
                               "Col1=\"Name\" Text\r\nCol2=\"Code\" Text\r\n");
    CDatabaseLink& link = theDatabaseLink;
    link.JetPresent = true;
    ASSERT_TRUE(link.SetFileType(DBFILE_TEXT));
    link.Path = folder + QStringLiteral("/articles.csv");
    ASSERT_TRUE(link.ReadSchemaIni());
    ASSERT_TRUE(link.Connect(link.Path, true));
    ASSERT_TRUE(link.OpenTable(QStringLiteral("articles#csv")));
    link.LinkType = LINK_DATA_SOURCE;
    link.CloseRecordset();

    theElementList.DeleteAll();
    box = nullptr;
    auto text = std::make_unique<CText>();
    text->Name = QStringLiteral("Article");
    text->Origin = QPoint(30, 30);
    text->FormatRect = platform::Rect(30, 30, 600, 90);
    text->SampleText = QStringLiteral("SAMPLE");
    text->Refresh();
    CElement* name = theElementList.Append(std::move(text));
    std::unique_ptr<CBarcode> made =
        barcode_check::MakeCode128(QStringLiteral("Barcode"), QStringLiteral("12345"), 60, 120);
    ASSERT_NE(made, nullptr);
    CElement* code = theElementList.Append(std::move(made));

    // Database, then the field, in each element's panel.
    for (const auto& [element, field] : {std::pair<CElement*, QString>{name, "Name"},
                                         std::pair<CElement*, QString>{code, "Code"}}) {
        CDataSourcePanel::Options o;
        o.Types = CDataSourcePanel::TextTypes();
        CDataSourcePanel panel(o);
        panel.SetElement(element);
        panel.Fill();
        chooseEntry(panel.TypeCombo(), platform::StringTable::text(msg::kDatabaseSource));
        QStringList offered;
        for (int i = 0; i < panel.NameCombo()->count(); ++i)
            offered << panel.NameCombo()->itemText(i);
        ASSERT_EQ(offered, (QStringList{"Name", "Code"}));
        chooseEntry(panel.NameCombo(), field);
        EXPECT_EQ(element->DataSource, SourceDatabase);
        EXPECT_EQ(element->SourceName, field);
    }

    RegisterDataEntryForm();
    capture->messages.clear();
    ASSERT_TRUE(frame->OnCommand(IdFilePrint));
    auto* pane = dynamic_cast<CDataView*>(frame->PaneWidget(0, 1));
    ASSERT_NE(pane, nullptr);
    auto* navigator = dynamic_cast<CDbaseCtrl*>(pane->Navigator());
    ASSERT_NE(navigator, nullptr);
    capture->answerNext(platform::IDYES);
    navigator->Button(CDbaseCtrl::IdPrintAll)->click();
    ASSERT_EQ(capture->messages.size(), 1);
    EXPECT_EQ(capture->messages[0].text, QStringLiteral("Print 30 labels ?"));
    ASSERT_TRUE(frame->OnCommand(IdCancelDataEntry));

    std::vector<QPicture> pages;
    for (const platform::FakeJob& j : fake->jobs())
        pages.insert(pages.end(), j.pages.begin(), j.pages.end());
    ASSERT_EQ(pages.size(), 2u); // 24 labels a sheet
    // The first label of the first sheet and the last label printed (the
    // sixth of the second sheet, third row, third column), each drawn alone
    // at 300 dpi: the sheet's cells are a third of the width and an eighth
    // of the height of the page.
    const int cellW = 2480 / 3;
    const int cellH = 3508 / 8;
    const auto cell = [&](const QPicture& page, int column, int row) {
        QImage image(cellW, cellH, QImage::Format_Grayscale8);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.translate(-column * cellW, -row * cellH);
        painter.drawPicture(0, 0, page);
        return image;
    };
    const std::tuple<int, int, int, const char*> labels[] = {{0, 0, 0, "00001"},
                                                             {1, 2, 1, "00030"}};
    for (const auto& [page, column, row, expected] : labels) {
        const barcode_check::Decoded d = barcode_check::Decode(
            cell(pages[size_t(page)], column, row), ZXing::BarcodeFormat::Code128);
        EXPECT_TRUE(d.ok) << expected << ": " << d.error;
        EXPECT_EQ(d.bytes, QByteArray(expected));
    }
}

// Against the private CUPS scheduler of scripts/cups-test-server: File/Print
// of the sample label to the capturing queue.
TEST(PrintCommandCups, SampleLabelPrintsOnePageOfItsStock)
{
    if (qEnvironmentVariableIsEmpty("CUPS_SERVER") ||
        qEnvironmentVariableIsEmpty("TAVELLE_CUPS_CAPTURE"))
        GTEST_SKIP() << "no test scheduler (scripts/cups-test-server start)";
    if (QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty())
        GTEST_SKIP() << "pdfinfo is not installed";
    const QString queue =
        qEnvironmentVariable("TAVELLE_CUPS_PRINTER", QStringLiteral("tavelle-capture"));
    const QDir capture(qEnvironmentVariable("TAVELLE_CUPS_CAPTURE"));

    ProgramRun run(std::make_unique<platform::CupsPrintBackend>());
    MessageCapture messages;
    QFile::remove(SkipWarningProfilePath());
    theApp.SetFrameFactory(&DesignerFrames());
    ASSERT_TRUE(theApp.InitInstance(
        {QStringLiteral("-nosplash"), QStringLiteral(TAVELLE_RESOURCES "/Sample.lab")}));
    ASSERT_TRUE(thePrinter.SelectPrinterByName(queue));
    thePrinter.ResetPrinter();
    ASSERT_TRUE(thePrinter.EnsureDC());
    const tagPAPERINFO* stock = thePaper.CurrentStock();
    ASSERT_NE(stock, nullptr);
    thePrinter.SelectPaperForm(*stock);
    // The sample's fields are all fixed: Print goes through the dialog.
    for (CElement* e : theElementList)
        e->DataSource = SourceFixed;
    SetModalRunner(testing_support::PrintOneCopy);
    const bool printed = app_testing::mainFrame()->OnCommand(IdFilePrint);
    // The job is the scheduler's by the id it gave, among other tests' jobs.
    const int job = thePrinter.JobId();
    const int pageWidth = thePaper.GetPageWidth(), pageHeight = thePaper.GetPageHeight();
    run.end();
    ASSERT_TRUE(printed) << messages.messages.value(0).text.toStdString();
    ASSERT_GT(job, 0);

    // The capturing backend moves the job's file into place whole.
    const QString pdf = capture.filePath(QStringLiteral("job-%1.pdf").arg(job));
    ASSERT_TRUE(app_testing::waitFor([&] { return QFileInfo::exists(pdf); }, 60000))
        << "job " << job << " did not reach the queue";
    const testing_support::PdfInfo info = testing_support::pdfInfo(pdf);
    ASSERT_EQ(info.pages, 1);
    ASSERT_EQ(info.sizes.size(), 1u);
    EXPECT_NEAR(info.sizes[0].width(), pageWidth / 10.0 * testing_support::MmToPt, 1.5);
    EXPECT_NEAR(info.sizes[0].height(), pageHeight / 10.0 * testing_support::MmToPt, 1.5);
}

// On a scheduler set up as sites have it (queues of 300 and 600 dpi, the 600 dpi queue the
// default): an EAN-13 label loaded for the default queue, the 300 dpi queue chosen in Print
// Setup, then File/Print. The bars are rebuilt for the chosen queue before the label is
// drawn: 95 modules of 4 dots at 300 dpi, about 32.2 mm from the first bar to the last, and the
// symbol decodes.
TEST(PrintCommandCups, AnEan13PrintedAfterPrintSetupChoseAnotherQueueKeepsItsSize)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty())
        GTEST_SKIP() << "pdftoppm is not installed";
    const testing_support::PrivateCupsScheduler cups(QStringLiteral("--as-sites"));
    if (!cups.running())
        GTEST_SKIP() << cups.skipReason();
    // Before anything in this process asks the print system.
    cups.exportToProcess();
    ProgramRun run(std::make_unique<platform::CupsPrintBackend>());
    MessageCapture messages;
    QFile::remove(SkipWarningProfilePath());
    theApp.SetFrameFactory(&DesignerFrames());
    ASSERT_TRUE(theApp.InitInstance({QStringLiteral("-nosplash")}));
    CMainFrame* frame = app_testing::mainFrame();
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(thePrinter.EnsureDC());
    ASSERT_EQ(thePrinter.DeviceName(), cups.value("TAVELLE_CUPS_600"));
    ASSERT_TRUE(thePaper.AddStock(oneUp()));
    ASSERT_TRUE(thePaper.SelectStock(QStringLiteral("1up")));
    std::unique_ptr<CBarcode> ean = barcode_check::MakeBarcode(
        "CEan13", QStringLiteral("EAN"), QStringLiteral("400638133393"), 100, 100);
    ASSERT_NE(ean, nullptr);
    theElementList.Append(std::move(ean));
    const QString label =
        testing_support::makeFolder(QStringLiteral("ean-setup")) + QStringLiteral("/ean13.lab");
    ASSERT_TRUE(frame->GetDocument()->OnSaveDocument(label));
    ASSERT_TRUE(theApp.OpenDocumentFile(label));
    ASSERT_EQ(thePrinter.DeviceName(), cups.value("TAVELLE_CUPS_600"));

    const QString queue = cups.value("TAVELLE_CUPS_300");
    thePrinter.SetSetupDialog([&queue](QWidget*, PrintSetupChoice& choice) {
        choice.PrinterName = queue;
        return int(platform::IDOK);
    });
    SetModalRunner(testing_support::PrintOneCopy);
    const bool chosen = frame->OnCommand(IdFilePrintSetup) && thePrinter.DeviceName() == queue;
    const bool printed = chosen && frame->OnCommand(IdFilePrint);
    run.end();
    ASSERT_TRUE(chosen);
    ASSERT_TRUE(printed) << messages.messages.value(0).text.toStdString();

    const QStringList pdfs = cups.capturedJobs(1);
    ASSERT_EQ(pdfs.size(), 1);
    const barcode_check::PrintedSymbol symbol = barcode_check::ReadPrintedSymbol(
        pdfs[0], ZXing::BarcodeFormat::EAN13,
        testing_support::makeFolder(QStringLiteral("ean-setup-raster")) + "/p");
    ASSERT_TRUE(symbol.rendered);
    // 95 modules of 0.33 mm: 4 dots of 300 dpi.
    EXPECT_NEAR(symbol.widthMm, 95 * 0.3387, 95 * 0.3387 * 0.02) << symbol.widthMm;
    ASSERT_TRUE(symbol.decoded.ok) << symbol.decoded.error;
    EXPECT_EQ(symbol.decoded.bytes, QByteArray("4006381333931"));
}

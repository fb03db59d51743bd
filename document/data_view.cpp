#include "document/data_view.h"

#include "database/database_link.h"
#include "document/open_label.h"
#include "document/print_run.h"
#include "document/sign_data.h"
#include "document/value_check.h"
#include "model/element_list.h"
#include "model/globals.h"
#include "platform/message_ids.h"
#include "platform/messages.h"
#include "printing/page_labels.h"
#include "printing/print_ctrl.h"
#include "printing/print_dialog.h"
#include "printing/print_document.h"
#include "printing/print_queue.h"
#include "printing/print_view.h"
#include "printing/printer.h"
#include "printing/sign_wnd.h"
#include "variables/variable.h"

#include <QFontMetrics>
#include <QMetaObject>

#include <algorithm>
#include <optional>

namespace {

// Until the record navigator is built: an empty panel in the navigator's
// place, so the layout and the print run see a label with a link as they will.
class CNavigatorStandIn final : public RecordNavigatorPanel
{
public:
    bool Create(QWidget* parent) override
    {
        m_widget = std::make_unique<QWidget>(parent);
        m_widget->setObjectName(QStringLiteral("recordNavigator"));
        m_widget->show();
        return true;
    }
    void SetPlacement(const QRect& rect) override
    {
        m_rect = rect;
        if (m_widget)
            m_widget->setGeometry(rect);
    }
    QSize PanelSize() const override { return m_rect.size(); }
    void ResetNavigator() override {}
    void DestroyWindow() override { m_widget.reset(); }
    QWidget* Widget() override { return m_widget.get(); }

private:
    std::unique_ptr<QWidget> m_widget;
    QRect m_rect;
};

// What a print panel made only to be measured is connected to.
class InertSession final : public DataEntrySession
{
public:
    bool PrintDataSets(int, int, PrintDestination, const QString&, int) override { return false; }
    void LockExit(bool) override {}
    void RestartSession() override {}
    void RequestExit() override {}
    bool LabelSavedForQueue() const override { return false; }
};

CDataView::NavigatorMaker& navigatorMaker()
{
    static CDataView::NavigatorMaker maker;
    return maker;
}

} // namespace

CDataView::CDataView(CSignData* document, QWidget* parent) : QWidget(parent), m_document(document)
{
    setObjectName(QStringLiteral("dataView"));
}

namespace {

// Ends the run's print-queue job. A label changed since its records were added cannot go to the
// queue (the queue program prints the saved file): that is said, and the job keeps its records
// until the label is saved and the run ends again.
void endQueueJob()
{
    CPrintQueue* queue = thePrinter.PrintQueue();
    if (queue && queue->JobOpen() && !queue->EndJob())
        ShowQueueRefusal(*queue);
}

} // namespace

CDataView::~CDataView()
{
    // A pane made only to be measured never started a run.
    if (m_firstUpdate == 0) {
        if (thePrinter.JobOpen())
            thePrinter.EndJob();
        endQueueJob();
        theElementList.EndDataEntry();
        theVariableList.EndPrinting();
    }
    if (m_rows && m_rows->Created())
        m_rows->DestroyWindow();
    if (m_navigator)
        m_navigator->DestroyWindow();
    if (m_print && m_print->Created())
        m_print->DestroyWindow();
}

void CDataView::SetNavigatorMaker(NavigatorMaker maker)
{
    navigatorMaker() = std::move(maker);
}

QSize CDataView::sizeHint() const
{
    // Dialog units: a quarter of the average character width, an eighth of
    // the character height.
    const QFontMetrics fm(font());
    QSize size(kFormUnits.width() * fm.averageCharWidth() / 4,
               kFormUnits.height() * fm.height() / 8);
    // At least as wide as the panels it holds side by side with nothing.
    if (m_navigator)
        size.setWidth(std::max(size.width(), m_navigator->PanelSize().width()));
    if (m_print)
        size.setWidth(std::max(size.width(), m_print->PanelRect().width()));
    // Docked beside the label, the entry rows take the pane's width: it
    // holds them whole beside their scroll bar.
    if (m_rows && m_rows->Created() && theDockingMode != 3)
        size.setWidth(std::max(size.width(), m_rows->FittingWidth()));
    return size;
}

QWidget* CDataView::MakePrintPanelForm(QWidget* parent)
{
    static InertSession session;
    auto panel = std::make_unique<CPrintCtrl>(session);
    if (!panel->Create(parent))
        return nullptr;
    return panel.release();
}

void CDataView::addStoreColumns()
{
    if (!m_document || theDatabaseLink.LinkType != LINK_DATA_STORE)
        return;
    QStringList left;
    for (const QString& name : std::as_const(m_document->StoreColumnsToAdd))
        if (!theDatabaseLink.AddStoreColumn(name))
            left << name;
    m_document->StoreColumnsToAdd = left;
}

void CDataView::OnInitialUpdate()
{
    if (m_firstUpdate == 0)
        return;
    addStoreColumns();
    // 1-3: the panels; a failure ends the update (the next one tries again).
    m_rows = std::make_unique<CDataCtrl>(*this);
    if (!m_rows->Create(this)) {
        m_rows.reset();
        return;
    }
    if (theDatabaseLink.LinkType != LINK_NONE) {
        const NavigatorMaker& maker = navigatorMaker();
        m_navigator = maker ? maker(*this) : std::make_unique<CNavigatorStandIn>();
        if (!m_navigator || !m_navigator->Create(this)) {
            m_navigator.reset();
            m_rows.reset();
            return;
        }
    }
    m_print = std::make_unique<CPrintCtrl>(*this);
    if (!m_print->Create(this)) {
        m_print.reset();
        m_navigator.reset();
        m_rows.reset();
        return;
    }
    m_print->SetPlacement(QRect(QPoint(0, 0), m_print->sizeHint()));
    // 4-7.
    m_firstUpdate = 0;
    RecalcLayout();
    theElementList.BeginDataEntry();
    theVariableList.BeginPrinting(OpenLabelVariables());
    m_rows->ResetEntries();
    const QString copies = DatabaseCopiesText();
    if (!copies.isEmpty())
        m_print->SetCopiesText(copies);
}

void CDataView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    RecalcLayout();
}

void CDataView::RecalcLayout()
{
    if (!m_print)
        return;
    const int w = width(), h = height();
    const QSize p = m_print->PanelRect().size();
    const QSize n = m_navigator ? m_navigator->PanelSize() : QSize(0, 0);
    const auto ltrb = [](int l, int t, int r, int b) {
        return QRect(QPoint(l, t), QSize(std::max(0, r - l), std::max(0, b - t)));
    };
    QRect print, navigator, rows;
    if (theDockingMode == 3) {
        print = ltrb(w - p.width(), h - p.height(), w, h);
        navigator = ltrb(w - p.width(), h - p.height() - n.height(), w - p.width() + n.width(),
                         h - p.height());
        rows = ltrb(0, std::max(0, h - p.height() - n.height()), w - p.width(), h);
    } else {
        print = ltrb(0, h - p.height(), p.width(), h);
        navigator = ltrb(0, h - p.height() - n.height(), n.width(), h - p.height());
        const int top = m_navigator ? navigator.top() : print.top();
        rows = ltrb(0, 0, w, top);
    }
    m_print->SetPlacement(print);
    if (m_navigator)
        m_navigator->SetPlacement(navigator);
    if (m_rows)
        m_rows->SetPlacement(rows);
}

PrintDocument CDataView::printDocument() const
{
    return m_document ? LabelPrintDocument(m_document->Title, m_document->GetPathName())
                      : LabelPrintDocument({}, {});
}

namespace {

// What the pane does for itself in a print run: its rows show the record and step, the sheet
// preview fills.
class PaneRunHost final : public PrintRunHost
{
public:
    PaneRunHost(CDataCtrl* rows, int labelsBefore) : m_rows(rows) { LabelsOutput = labelsBefore; }
    void ValueDelivered(CElement* element, CVariable* variable, const QString&,
                        const QString& value) override
    {
        if (m_rows)
            m_rows->ShowDelivered(element, variable, value);
    }
    void DataSetOutput(int copies) override
    {
        if (CSheetWnd* sheet = CPrintView::CurrentSheet())
            sheet->AddLabels(copies);
        if (m_rows)
            m_rows->PrepareNextDataSet();
    }
    void RunEnded() override
    {
        if (m_rows)
            m_rows->FocusFirstEntry(false);
    }

private:
    CDataCtrl* m_rows;
};

} // namespace

bool CDataView::PrintDataSets(int count, int copies, PrintDestination destination,
                              const QString& outputFile, int skip)
{
    PrintRunRequest request;
    request.Job = printDocument();
    request.DataSets = count;
    request.Copies = copies;
    request.Destination = destination;
    request.OutputFile = outputFile;
    request.Skip = skip;
    // Print All: each record its own copy quantity where the link gives one.
    request.CopiesFromRecord = m_printingRecord;
    // Print All's records are one run: a refusal after some counts the labels before it.
    PaneRunHost host(m_rows.get(), m_printingRecord ? m_runLabels : 0);
    const PrintRunContext context{thePrinter, theDatabaseLink, theElementList, theVariableList,
                                  theDataNodeMap};
    // The sheet preview shows each label with the values it was printed with.
    struct SheetCapture
    {
        SheetCapture(CPrinter& printer, CSheetWnd* sheet) : m_printer(printer)
        {
            if (sheet)
                m_printer.SetLabelObserver([sheet](int labels) { sheet->CaptureLabel(labels); });
        }
        ~SheetCapture() { m_printer.SetLabelObserver(nullptr); }
        SheetCapture(const SheetCapture&) = delete;
        SheetCapture& operator=(const SheetCapture&) = delete;
        CPrinter& m_printer;
    } capture(context.printer, CPrintView::CurrentSheet());
    // Print All hands the run its record; a Print of its own prints what the rows hold.
    const bool printed =
        PrintRun(context, request, m_printingRecord ? &theDatabaseLink : nullptr, host);
    if (m_printingRecord)
        m_runLabels = host.LabelsOutput;
    return printed;
}

void CDataView::LockExit(bool release)
{
    if (!release)
        ++m_exitLock;
    else if (m_exitLock > 0)
        --m_exitLock;
    if (m_exitLock == 0 && m_recordBatch) {
        m_recordBatch = false;
        theVariableList.EndBatch();
    }
}

void CDataView::RequestExit()
{
    if (m_exitLock > 0)
        return;
    // Posted: the frame deletes this pane when it leaves data entry.
    if (QWidget* frame = window(); frame && frame != this)
        QMetaObject::invokeMethod(frame, "OnCommand", Qt::QueuedConnection,
                                  Q_ARG(int, kCancelDataEntry));
}

void CDataView::RestartSession()
{
    if (thePrinter.JobOpen())
        thePrinter.EndJob();
    endQueueJob();
    theElementList.EndDataEntry();
    theVariableList.EndPrinting();
    thePageLabels.PageNumber = 1;
    if (m_navigator)
        m_navigator->ResetNavigator();
    theElementList.BeginDataEntry();
    theVariableList.BeginPrinting(OpenLabelVariables());
    if (m_rows)
        m_rows->ResetEntries();
    if (CSheetWnd* sheet = CPrintView::CurrentSheet())
        sheet->ResetSheet();
}

void CDataView::RefreshFromRecord()
{
    if (m_rows)
        m_rows->LoadEntries();
    const QString copies = DatabaseCopiesText();
    if (!copies.isEmpty() && m_print)
        m_print->SetCopiesText(copies);
}

bool CDataView::GetKeyValue(QString* value)
{
    return m_rows && m_rows->GetKeyValue(*value);
}

bool CDataView::StoreEntries()
{
    if (!m_rows)
        return false;
    m_rows->StoreEntries();
    return true;
}

void CDataView::ClearKeyboardEntries()
{
    if (m_rows)
        m_rows->ClearKeyboardEntries();
}

bool CDataView::PrintRecord()
{
    // Print All holds the exit lock over its records: their serial numbers
    // are taken once, for the records from here to the last, and what is left
    // unprinted goes back when it releases the lock.
    if (m_exitLock > 0 && !m_recordBatch && theDatabaseLink.LinkType != LINK_NONE) {
        const int position = std::max(1, theDatabaseLink.GetPosition());
        theVariableList.BeginBatch(std::max(1, theDatabaseLink.RecordCount() - position + 1));
        m_recordBatch = true;
    }
    // A record of no copies prints nothing, and Print All goes on to the next.
    if (const std::optional<RecordCopies> copies = CopiesOfRecord(theDatabaseLink);
        copies && copies->Copies == 0)
        return true;
    m_printingRecord = theDatabaseLink.LinkType != LINK_NONE;
    const bool printed = m_print && m_print->Created() && m_print->OnPrint();
    m_printingRecord = false;
    return printed;
}

bool CDataView::CheckRecords()
{
    const PrintRunContext context{thePrinter, theDatabaseLink, theElementList, theVariableList,
                                  theDataNodeMap};
    // The run as Print All will print it: the panel's batch and copies for each record, each
    // record's own copy quantity where the link gives one (the copies box takes it).
    PrintRunRequest request;
    request.DataSets = m_print ? m_print->BatchCount() : 1;
    request.Copies = m_print ? std::max(1, m_print->CopiesCount()) : 1;
    request.CopiesFromRecord = true;
    request.CopyBaseEachRecord = theDatabaseLink.FirstFieldIsCopyQty != 0;
    const QString refused = CheckRunRecords(context, request);
    if (refused.isEmpty())
        return true;
    // The entries show the first record again, as the rows did before.
    RefreshFromRecord();
    platform::ShowMessageText(refused, platform::MB_OK | platform::MB_ICONERROR);
    return false;
}

// Print All is one request: with "End Print Job Each Page" off, its labels
// go out as one job, ended when the run ends.
void CDataView::BeginPrintRun(int records)
{
    m_runLabels = 0;
    thePrinter.BeginRequest(records);
}

bool CDataView::EndPrintRun()
{
    // A failure ending the job has been reported by the printer.
    return thePrinter.EndRequest();
}

bool CDataView::PrintAborted() const
{
    return thePrinter.JobOpen() && thePrintAbortFlag;
}

void CDataView::FocusFirstEntry()
{
    if (m_rows)
        m_rows->FocusFirstEntry(false);
}

bool CDataView::LabelSavedForQueue() const
{
    return m_document && !m_document->GetPathName().isEmpty() && !m_document->IsModified();
}

bool CDataView::AcceptCopiesText(const QString& text)
{
    // Print All refused such a record before its first label; a Print of the record alone says
    // the same.
    if (theDatabaseLink.LinkType == LINK_NONE || theDatabaseLink.GetRecordCount() <= 0)
        return true;
    const std::optional<RecordCopies> copies = CopiesOfRecord(theDatabaseLink);
    if (!copies || copies->Copies || copies->Text.trimmed() != text.trimmed())
        return true;
    platform::ShowMessageText(RecordRefusalText(&theDatabaseLink, CopyQuantityRefusal(*copies)),
                              platform::MB_OK | platform::MB_ICONERROR);
    return false;
}

QString CDataView::DatabaseCopiesText() const
{
    if (theDatabaseLink.LinkType == LINK_NONE || !theDatabaseLink.FirstFieldIsCopyQty)
        return {};
    return theDatabaseLink.GetFieldValueByIndex(0);
}

void CDataView::PrintFromRows()
{
    if (m_print && m_print->Created())
        m_print->OnPrint();
}

QString CDataView::GetCopiesText() const
{
    return m_print ? m_print->GetCopiesText() : QString();
}

void CDataView::SetCopiesText(const QString& text)
{
    if (m_print)
        m_print->SetCopiesText(text);
}

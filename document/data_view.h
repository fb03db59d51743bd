#pragma once

#include "database/record_navigator.h"
#include "document/data_ctrl.h"
#include "printing/data_entry_session.h"

#include <QRect>
#include <QSize>
#include <QWidget>

#include <functional>
#include <memory>

class CPrintCtrl;
class CSignData;
struct PrintDocument;

// The record navigator as the data-entry pane holds it: a panel placed by
// the pane, present only while the label has a database link.
class RecordNavigatorPanel
{
public:
    virtual ~RecordNavigatorPanel() = default;
    // Made in parent; false when it cannot be.
    virtual bool Create(QWidget* parent) = 0;
    virtual void SetPlacement(const QRect& rect) = 0;
    // The size it asks for; what the pane's layout gives it.
    virtual QSize PanelSize() const = 0;
    // The full record set again, sorted by the key field.
    virtual void ResetNavigator() = 0;
    virtual void DestroyWindow() = 0;
    virtual QWidget* Widget() = 0;
};

// The data-entry pane: the entry rows, the record navigator (with a database
// link) and the print panel, laid out for the docking mode. It owns the
// print run: per data set it validates, prints or queues the label, steps
// the sheet preview, advances elements and variables and prepares the rows
// for the next set; it starts, restarts and ends the run and keeps the pane
// open while a batch prints.
class CDataView : public QWidget,
                  public DataEntrySession,
                  public DataEntryRowsHost,
                  public RecordNavigatorHost
{
    Q_OBJECT

public:
    static constexpr int kFormId = 364;
    // Cancel data entry: the frame leaves data-entry mode.
    static constexpr int kCancelDataEntry = 32809;
    // The form's size in dialog units.
    static constexpr QSize kFormUnits{247, 90};

    // document: the label printed (its title and file, the store columns
    // still to add); may be null.
    explicit CDataView(CSignData* document, QWidget* parent = nullptr);
    ~CDataView() override;

    // The navigator of a label with a database link; a stand-in panel
    // unless a maker is installed. An empty function restores the stand-in.
    using NavigatorMaker = std::function<std::unique_ptr<RecordNavigatorPanel>(CDataView&)>;
    static void SetNavigatorMaker(NavigatorMaker maker);

    QSize sizeHint() const override;
    // A print panel that only shows itself, for the frames to measure the
    // panel by (its buttons do nothing).
    static QWidget* MakePrintPanelForm(QWidget* parent);

    // --- The frame ---
    Q_INVOKABLE void OnInitialUpdate();
    Q_INVOKABLE void RecalcLayout();
    // --- RecordNavigatorHost (the record navigator) ---
    void RefreshFromRecord() override;
    bool GetKeyValue(QString* value) override;
    bool StoreEntries() override;
    void ClearKeyboardEntries() override;
    // The print panel's Print for the current record.
    bool PrintRecord() override;
    // Every record of the selection through the value check before Print All.
    bool CheckRecords() override;
    bool PrintAborted() const override;
    void FocusFirstEntry() override;
    void BeginPrintRun(int records) override;
    bool EndPrintRun() override;

    // --- DataEntrySession (the print panel) ---
    bool PrintDataSets(int count, int copies, PrintDestination destination,
                       const QString& outputFile, int skip) override;
    void LockExit(bool release) override;
    void RestartSession() override;
    void RequestExit() override;
    bool LabelSavedForQueue() const override;
    QString DatabaseCopiesText() const override;
    bool AcceptCopiesText(const QString& text) override;

    // --- DataEntryRowsHost (the rows) ---
    void PrintFromRows() override;
    QString GetCopiesText() const override;
    void SetCopiesText(const QString& text) override;

    // --- What tests and the navigator read ---
    bool Started() const { return m_firstUpdate == 0; }
    int ExitLock() const { return m_exitLock; }
    CDataCtrl* Rows() const { return m_rows.get(); }
    CPrintCtrl* PrintPanel() const { return m_print.get(); }
    RecordNavigatorPanel* Navigator() const { return m_navigator.get(); }
    CSignData* Document() const { return m_document; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    PrintDocument printDocument() const;
    void addStoreColumns();

    CSignData* m_document;
    std::unique_ptr<CDataCtrl> m_rows;
    std::unique_ptr<RecordNavigatorPanel> m_navigator;
    std::unique_ptr<CPrintCtrl> m_print;
    int m_firstUpdate = 1;
    int m_exitLock = 0;
    // Print All's records are one batch of serial numbers (PrintRecord).
    bool m_recordBatch = false;
    // Print All's record is being printed (PrintRecord): the run is handed it.
    bool m_printingRecord = false;
    // The labels Print All's records output so far.
    int m_runLabels = 0;
};

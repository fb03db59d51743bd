/*
 * Runs the print panel: destination, copies, serialised batch and sheet usage go in, and OnPrint
 * turns them into one PrintDataSets call on the session. The position on the sheet and the open
 * job belong to thePrinter; the panel reads them again after a run to set its boxes and buttons.
 * While a sheet is partly filled, the return button blinks with a finish caption, and pressing it
 * restarts the session instead of leaving. Create must come first, since the constructor makes no
 * boxes.
 */
#include "printing/print_ctrl.h"

#include "model/element_list.h"
#include "platform/message_ids.h"
#include "platform/messages.h"
#include "printing/data_entry_session.h"
#include "printing/paper.h"
#include "printing/print_dialog.h"
#include "printing/print_queue.h"
#include "printing/print_view.h"
#include "printing/printer.h"
#include "printing/sign_wnd.h"
#include "printing/spin_edit.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

QString text(int id)
{
    return platform::StringTable::text(id);
}

// A number from a field: the text's leading integer, ok false when none.
int numberOf(const CSpinEdit* edit, bool* ok)
{
    return edit->Value(ok);
}

} // namespace

// Only the timer is prepared here; it stays idle until startBlinking.
CPrintCtrl::CPrintCtrl(DataEntrySession& session, QWidget* parent)
    : QWidget(parent), m_session(session)
{
    m_blinkTimer.setInterval(kBlinkInterval);
    connect(&m_blinkTimer, &QTimer::timeout, this, &CPrintCtrl::OnBlink);
}

CPrintCtrl::~CPrintCtrl() = default;

// Gives false without a parent and builds nothing. Run it once per panel, as it makes a new set of
// boxes and a new layout. OnInitDialog comes after the connections, so the texts it sets already
// reach the connected handlers.
bool CPrintCtrl::Create(QWidget* parent)
{
    if (!parent)
        return false;
    if (parentWidget() != parent)
        setParent(parent);

    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    layout->addLayout(grid);
    int row = 0;
    const auto caption = [this](const QString& s) { return new QLabel(s, this); };

    m_destination = new QComboBox(this);
    m_destination->setObjectName(QStringLiteral("destination"));
    // The order matters: the index is compared with the DestinationTo... values and cast to
    // PrintDestination in OnPrint. Queue stands last, so removing it leaves the other indexes as
    // they are.
    m_destination->addItems({tr("Printer"), tr("File"), tr("Queue")});
    grid->addWidget(caption(tr("Destination :")), row, 0);
    grid->addWidget(m_destination, row++, 1, 1, 3);
    m_destinationText = new QLineEdit(this);
    m_destinationText->setReadOnly(true);
    m_destinationText->setObjectName(QStringLiteral("destinationText"));
    grid->addWidget(m_destinationText, row++, 0, 1, 4);

    m_copies = new CSpinEdit(this);
    m_copies->setObjectName(QStringLiteral("copies"));
    grid->addWidget(caption(tr("Identical Copies :")), row, 0);
    grid->addWidget(m_copies, row++, 1);

    m_batchRow = new QWidget(this);
    auto* batchLayout = new QHBoxLayout(m_batchRow);
    batchLayout->setContentsMargins(0, 0, 0, 0);
    m_batch = new CSpinEdit(m_batchRow);
    m_batch->setObjectName(QStringLiteral("batch"));
    batchLayout->addWidget(new QLabel(tr("Serialised Batch :"), m_batchRow));
    batchLayout->addWidget(m_batch);
    grid->addWidget(m_batchRow, row++, 0, 1, 4);

    m_usageRow = new QWidget(this);
    auto* usageLayout = new QHBoxLayout(m_usageRow);
    usageLayout->setContentsMargins(0, 0, 0, 0);
    m_usage = new CSpinEdit(m_usageRow);
    m_usage->setObjectName(QStringLiteral("usage"));
    m_perSheet = new QLabel(m_usageRow);
    usageLayout->addWidget(new QLabel(tr("Current Sheet Usage :"), m_usageRow));
    usageLayout->addWidget(m_usage);
    usageLayout->addWidget(new QLabel(tr("of"), m_usageRow));
    usageLayout->addWidget(m_perSheet);
    grid->addWidget(m_usageRow, row++, 0, 1, 4);

    m_sheetsRow = new QWidget(this);
    auto* sheetsLayout = new QHBoxLayout(m_sheetsRow);
    sheetsLayout->setContentsMargins(0, 0, 0, 0);
    m_sheetsFilled = new QLineEdit(m_sheetsRow);
    m_sheetsFilled->setReadOnly(true);
    m_sheetsFilled->setObjectName(QStringLiteral("sheetsFilled"));
    // The printer's count of ended sheets runs on across panels, so the panel shows the difference
    // from this starting value.
    m_sheetsBase = thePrinter.SheetsEnded();
    sheetsLayout->addWidget(new QLabel(tr("Total Sheets Filled :"), m_sheetsRow));
    sheetsLayout->addWidget(m_sheetsFilled);
    grid->addWidget(m_sheetsRow, row++, 0, 1, 4);

    auto* buttons = new QHBoxLayout;
    m_print = new QPushButton(tr("Print"), this);
    m_print->setObjectName(QStringLiteral("print"));
    m_restart = new QPushButton(tr("Restart"), this);
    m_restart->setObjectName(QStringLiteral("restart"));
    m_return = new QPushButton(this);
    m_return->setObjectName(QStringLiteral("return"));
    for (QPushButton* b : {m_print, m_restart, m_return}) {
        // Enter does nothing on the panel.
        b->setAutoDefault(false);
        b->setDefault(false);
        buttons->addWidget(b);
    }
    layout->addLayout(buttons);
    layout->addStretch(1);

    connect(m_destination, &QComboBox::activated, this, &CPrintCtrl::OnDestinationChanged);
    connect(m_copies, &CSpinEdit::textChanged, this, &CPrintCtrl::OnCopiesChanged);
    connect(m_usage, &CSpinEdit::textEdited, this, &CPrintCtrl::OnSheetUsageEdited);
    connect(m_print, &QPushButton::clicked, this, &CPrintCtrl::OnPrint);
    connect(m_restart, &QPushButton::clicked, this, &CPrintCtrl::OnRestart);
    connect(m_return, &QPushButton::clicked, this, &CPrintCtrl::OnReturn);

    m_panelRect = geometry();
    m_blinking = false;
    m_created = true;
    OnInitDialog();
    show();
    return true;
}

void CPrintCtrl::OnInitDialog()
{
    // 1-2: the printer, and the queue only where a queue folder is set.
    m_destination->setCurrentIndex(DestinationToPrinter);
    showPrinterName();
    const CPrintQueue* queue = thePrinter.PrintQueue();
    if (!queue || queue->Location().isEmpty())
        m_destination->removeItem(DestinationToQueue);
    // 3: copies.
    m_copies->SetRange(1, kMaxCount);
    m_copies->setText(initialCopiesText());
    // 4: the batch with an incrementing number only.
    const bool batches = theElementList.HasDataSource(SourceIncrementingNumber);
    // Without an incrementing number the box gets no text, but its row is hidden and BatchCount
    // then answers 1.
    m_batch->SetRange(1, kMaxCount);
    if (batches)
        m_batch->setText(QStringLiteral("1"));
    m_batchRow->setVisible(batches);
    m_restart->setVisible(batches);
    // 5: the sheet usage where a sheet holds several labels.
    const int perSheet = labelsPerSheet();
    const bool sheets = perSheet > 1;
    m_usageRow->setVisible(sheets);
    m_sheetsRow->setVisible(sheets);
    if (sheets) {
        m_usage->setText(QStringLiteral("0"));
        // At least one label must remain to print on, so a sheet of 8 takes a usage of 0 to 7.
        m_usage->SetRange(0, perSheet - 1);
        m_perSheet->setText(QString::number(perSheet));
    }
    // 6-7.
    m_print->setFlat(false);
    m_print->setIcon(QIcon(QStringLiteral(":/icons/print.svg")));
    m_return->setText(text(msg::kReturnToDesign));
    UpdateControls();
}

void CPrintCtrl::SetPlacement(const QRect& rect)
{
    m_panelRect = rect;
    setGeometry(rect);
}

QString CPrintCtrl::GetCopiesText() const
{
    return m_copies ? m_copies->text() : QString();
}

// isHidden asks whether the row itself was hidden, so the answer does not depend on the panel
// being on screen. Text without a number gives 1, 0 is raised to 1, and larger values stop at
// kMaxCount.
int CPrintCtrl::BatchCount() const
{
    if (!m_batchRow || m_batchRow->isHidden())
        return 1;
    bool ok = false;
    const int v = numberOf(m_batch, &ok);
    return ok ? std::clamp(v, 1, kMaxCount) : 1;
}

// Unlike the batch, a missing, zero or negative count is not raised to 1: it gives 0, which
// OnPrint takes as nothing to print.
int CPrintCtrl::CopiesCount() const
{
    bool ok = false;
    const int copies = m_copies ? numberOf(m_copies, &ok) : 0;
    return ok && copies > 0 ? std::min(copies, kMaxCount) : 0;
}

void CPrintCtrl::SetCopiesText(const QString& copies)
{
    if (m_copies)
        m_copies->setText(copies);
    // Set here as well because a text equal to the old one causes no change signal, and
    // OnCopiesChanged would not run.
    thePrinter.SetCopyBase(thePrinter.LabelPosition());
}

void CPrintCtrl::DestroyWindow()
{
    // The timer must stop first, or it would go on changing the caption of a hidden panel.
    stopBlinking();
    m_created = false;
    // The pane that made the panel deletes it.
    hide();
}

// Never below 1, because UpdateControls and OnPrint take the label position modulo this value.
int CPrintCtrl::labelsPerSheet() const
{
    return std::max(1, thePrinter.LabelsPerSheet());
}

bool CPrintCtrl::continuousStock() const
{
    const tagPAPERINFO* stock = thePaper.CurrentStock();
    return stock && stock->Continuous != 0;
}

QString CPrintCtrl::finishText() const
{
    return text(continuousStock() ? msg::kFinishLabels : msg::kFinishSheets);
}

QString CPrintCtrl::initialCopiesText() const
{
    const QString fromDatabase = m_session.DatabaseCopiesText();
    return fromDatabase.isEmpty() ? QStringLiteral("1") : fromDatabase;
}

// The name in the device mode comes first; DeviceName stands in when there is no mode or its name
// is empty. The output file is forgotten too, so choosing File later starts from a new answer.
void CPrintCtrl::showPrinterName()
{
    thePrinter.EnsureDC();
    const CDevMode* devMode = thePrinter.DevMode();
    QString name = devMode ? devMode->dmDeviceName : QString();
    if (name.isEmpty())
        name = thePrinter.DeviceName();
    m_destinationText->setText(name);
    m_destinationText->show();
    m_outputFile.clear();
}

// Does nothing when no sheet window is open.
void CPrintCtrl::markSheetPosition(int position)
{
    if (CSheetWnd* sheet = CPrintView::CurrentSheet())
        sheet->SetPosition(position);
}

// Restart needs an open job, at the printer or in the queue, and the destination is fixed for as
// long as one is open. The usage can change only between sheets: with 8 labels per sheet, position
// 16 allows it and position 17 does not.
void CPrintCtrl::UpdateControls()
{
    const CPrintQueue* queue = thePrinter.PrintQueue();
    const bool busy = thePrinter.JobOpen() || (queue && queue->JobOpen());
    m_restart->setEnabled(busy);
    m_destination->setEnabled(!busy);
    const bool newSheet = thePrinter.LabelPosition() % labelsPerSheet() == 0;
    m_usage->setEnabled(newSheet && m_destination->currentIndex() != DestinationToQueue);
}

void CPrintCtrl::OnDestinationChanged(int index)
{
    // For callers that pass an index without touching the box. setCurrentIndex does not emit
    // activated, so neither this line nor toPrinter calls the handler again.
    if (m_destination->currentIndex() != index)
        m_destination->setCurrentIndex(index);
    const auto toPrinter = [this] {
        m_destination->setCurrentIndex(DestinationToPrinter);
        showPrinterName();
        m_usage->setEnabled(true);
    };
    switch (index) {
    case DestinationToFile: {
        QString path;
        // A cancelled file question falls back to the printer, even if a file had been chosen
        // before.
        if (!thePrinter.AskOutputFileName(path, this)) {
            toPrinter();
            break;
        }
        m_outputFile = path;
        m_destinationText->setText(path);
        m_destinationText->show();
        m_usage->setEnabled(true);
        break;
    }
    case DestinationToQueue:
        // The queue names the saved file: a label never saved or with
        // unsaved changes cannot go in.
        if (!m_session.LabelSavedForQueue()) {
            ShowSaveBeforeQueue();
            toPrinter();
            break;
        }
        m_destinationText->hide();
        // A queued job starts on a full sheet, so the usage and the mark on the sheet both go back
        // to 0.
        m_usage->setText(QStringLiteral("0"));
        m_usage->setEnabled(false);
        markSheetPosition(0);
        break;
    default:
        toPrinter();
        break;
    }
    // Has the last word on the usage box: the enabling above holds only if the position is at the
    // start of a sheet.
    UpdateControls();
}

// The copy base moves to the present label position at each change. A job with several labels per
// sheet, or whose copies the driver does not make, stays open.
void CPrintCtrl::OnCopiesChanged()
{
    thePrinter.SetCopyBase(thePrinter.LabelPosition());
    // A job whose driver makes the copies carries its count from its start.
    if (thePrinter.JobOpen() && thePrinter.DriverCopies() && labelsPerSheet() == 1)
        thePrinter.EndJob();
}

void CPrintCtrl::OnSheetUsageEdited()
{
    bool ok = false;
    int v = numberOf(m_usage, &ok);
    if (!ok)
        v = 0;
    // Only the mark on the sheet is limited, not the typed text: 12 on a sheet of 8 marks position
    // 7, and OnPrint caps the value in the same way.
    v = std::clamp(v, 0, labelsPerSheet() - 1);
    markSheetPosition(v);
}

// Gives false, with nothing printed, when the copies are refused or none, or when the skip warning
// is declined; otherwise it gives the session's result.
bool CPrintCtrl::OnPrint()
{
    const int perSheet = labelsPerSheet();
    bool ok = false;
    // 1. The batch: 1..9999, 1 when empty or hidden.
    const int batch = BatchCount();
    // 2. The copies: at most 9999; nothing for none. A record's copy quantity that is no count
    // is refused by the pane with its message.
    if (!m_session.AcceptCopiesText(GetCopiesText()))
        return false;
    const int copies = CopiesCount();
    if (copies <= 0)
        return false;
    // 3. The skip, on a fresh sheet only.
    int skip = 0;
    // A sheet already begun has its own position, so the box is ignored there. With 8 per sheet
    // and a usage of 3, position 16 gives a skip of 3 and position 19 a skip of 0.
    if (perSheet > 1 && thePrinter.LabelPosition() % perSheet == 0) {
        int v = numberOf(m_usage, &ok);
        v = ok ? std::min(v, perSheet - 1) : 0;
        if (v > 0) {
            skip = v;
            // The warning belongs to position 0 only; later fresh sheets skip without asking.
            // Declining clears the usage, so the next press prints from the first label.
            if (thePrinter.LabelPosition() == 0 && !SkipWarningAllowsPrint(this, skip)) {
                m_usage->setText(QStringLiteral("0"));
                markSheetPosition(0);
                return false;
            }
        }
    }
    // 4-5.
    const auto destination = PrintDestination(m_destination->currentIndex());
    const QString output = destination == DestinationToFile ? m_outputFile : QString();
    // Pairs with LockExit(true) at the end. Keep the stretch between them free of early returns,
    // or the session stays in the state set here.
    m_session.LockExit(false);
    const bool printed = m_session.PrintDataSets(batch, copies, destination, output, skip);
    // 6.
    if (perSheet > 1) {
        // The box now tells where the run stopped: position 19 on sheets of 8 shows 3, and a sheet
        // just completed shows 0.
        m_usage->setText(QString::number(thePrinter.LabelPosition() % perSheet));
        // Every sheet this panel's runs filled, also of jobs that ended with
        // their sheet (Print All prints through here record by record).
        m_sheetsFilled->setText(QString::number(thePrinter.SheetsEnded() - m_sheetsBase));
    }
    // 7.
    if (thePrinter.IsPagePartial()) {
        m_return->setText(finishText());
        startBlinking();
    } else {
        stopBlinking();
        m_return->setText(text(msg::kReturnToDesign));
    }
    // 8.
    UpdateControls();
    m_session.LockExit(true);
    return printed;
}

void CPrintCtrl::startBlinking()
{
    m_blinking = true;
    // True means the caption is showing, so the first tick hides it.
    m_blinkPhase = true;
    m_blinkTimer.start();
}

// The caption stays as the last tick left it, possibly empty, so OnPrint and OnRestart set the
// text right after this call.
void CPrintCtrl::stopBlinking()
{
    m_blinkTimer.stop();
    m_blinking = false;
}

void CPrintCtrl::OnBlink()
{
    if (m_blinkPhase) {
        m_return->setText(QString());
        m_blinkPhase = false;
    } else {
        // The text is fetched anew at each showing, so it follows a change between sheet and
        // continuous stock.
        m_return->setText(finishText());
        m_blinkPhase = true;
    }
}

// The session restarts first; the copies text, the button states and the sheet count are read
// afterwards and so reflect its result. A sheet ended by the restart therefore falls before the
// new base and is not counted in the fresh total.
void CPrintCtrl::OnRestart()
{
    m_session.RestartSession();
    m_batch->setText(QStringLiteral("1"));
    m_copies->setText(initialCopiesText());
    m_usage->setText(QStringLiteral("0"));
    markSheetPosition(0);
    UpdateControls();
    stopBlinking();
    m_return->setText(text(msg::kReturnToDesign));
    m_sheetsBase = thePrinter.SheetsEnded();
    m_sheetsFilled->setText(QStringLiteral("0"));
}

// With a partly filled sheet the press only restarts, and the panel stays open. Leaving takes
// another press, once no partial page remains.
void CPrintCtrl::OnReturn()
{
    if (thePrinter.IsPagePartial()) {
        OnRestart();
        return;
    }
    m_session.RequestExit();
}

// Escape does the same as the return button, including finishing a partial sheet first. Accepting
// Enter keeps it from travelling on to the parent widget.
void CPrintCtrl::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
        OnReturn();
        event->accept();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        event->accept(); // Enter does nothing
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

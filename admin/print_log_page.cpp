/*
 * Shows the print log in a grid where rows can be sorted, deleted and printed, and edits the
 * settings for recording. The constructor only builds the controls; the first showEvent runs
 * OnInitDialog, which fills them from the settings and opens the model. Sorting and deleting end
 * in a model reset, and that signal makes UpdateButtons bring the buttons up to date. Mode and
 * days go back to the settings in OnOK, but column widths are stored as soon as they change. Once
 * CloseDatabase has run, sorting, deleting and printing return without doing anything.
 */
#include "print_log_page.h"

#include "admin/admin_settings.h"
#include "admin/print_history.h"
#include "admin/print_log_model.h"
#include "platform/message_ids.h"
#include "platform/messages.h"
#include "platform/print_log_table.h"
#include "platform/wait_cursor.h"

#include <QButtonGroup>
#include <QCoreApplication>
#include <QDate>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QSqlError>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

namespace table = platform::PrintLogTable;

CPrintLogPage::CPrintLogPage(AdminSettings& settings, QWidget* parent)
    : QWidget(parent), m_settings(settings)
{
    setObjectName(QStringLiteral("CPrintLogPage"));
    setWindowTitle(tr("Print History"));
    // OnPrint runs the dialog through this function, so a caller can put in one that answers
    // without a modal window.
    runPrintDialog = [](QPrintDialog& dlg) { return dlg.exec(); };

    m_model = new CPrintLogModel(this);
    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("Grid"));
    m_grid->setModel(m_model);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setTabKeyNavigation(false);
    m_grid->verticalHeader()->hide();
    m_grid->horizontalHeader()->setSectionsClickable(true);

    auto* group = new QGroupBox(tr("History Recording"), this);
    m_mode[0] = new QRadioButton(tr("&Off"), group);
    m_mode[1] = new QRadioButton(tr("&Continuous"), group);
    m_mode[2] = new QRadioButton(tr("Only &Last"), group);
    auto* modes = new QButtonGroup(this);
    for (int n = 0; n < 3; ++n) {
        // The ids 0 to 2 are also the indexes into m_mode and the values kept in PrintLogMode;
        // changing the order of the buttons would change the meaning of stored settings.
        modes->addButton(m_mode[n], n);
        m_mode[n]->setObjectName(QStringLiteral("Mode%1").arg(n));
    }
    m_days = new QSpinBox(group);
    m_days->setObjectName(QStringLiteral("Days"));
    m_days->setRange(1, 999);
    m_days->setAlignment(Qt::AlignRight);
    auto* groupLayout = new QHBoxLayout(group);
    groupLayout->addWidget(m_mode[0]);
    groupLayout->addWidget(m_mode[1]);
    groupLayout->addWidget(m_mode[2]);
    groupLayout->addWidget(m_days);
    groupLayout->addWidget(new QLabel(tr("Days"), group));
    groupLayout->addStretch();

    m_delete = new QPushButton(tr("Delete"), this);
    m_delete->setObjectName(QStringLiteral("Delete"));
    m_print = new QPushButton(tr("Print"), this);
    m_print->setObjectName(QStringLiteral("Print"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_delete);
    buttons->addWidget(m_print);
    buttons->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_grid, 1);
    layout->addWidget(group);
    layout->addLayout(buttons);

    // idClicked follows clicks but not setChecked, which is why OnInitDialog calls OnModeChanged
    // itself.
    connect(modes, &QButtonGroup::idClicked, this, &CPrintLogPage::OnModeChanged);
    connect(m_delete, &QPushButton::clicked, this, &CPrintLogPage::OnDelete);
    connect(m_print, &QPushButton::clicked, this, &CPrintLogPage::OnPrint);
    connect(m_grid->horizontalHeader(), &QHeaderView::sectionClicked, this,
            &CPrintLogPage::OnHeadClick);
    connect(m_grid->horizontalHeader(), &QHeaderView::sectionResized, this,
            &CPrintLogPage::OnColResize);
    // The selection model exists only since setModel. Setting another model would create a new one
    // without this connection.
    connect(m_grid->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &CPrintLogPage::OnSelChange);
    // A reset drops the selection without a selectionChanged signal, so without this connection
    // Delete would stay enabled after a sort or a deletion.
    connect(m_model, &QAbstractItemModel::modelReset, this, &CPrintLogPage::UpdateButtons);
    m_mode[0]->setChecked(true);
    UpdateButtons();
}

CPrintLogPage::~CPrintLogPage()
{
    // The children go after this object: their last signals must not reach it.
    m_model->disconnect(this);
    m_grid->horizontalHeader()->disconnect(this);
    if (m_grid->selectionModel())
        m_grid->selectionModel()->disconnect(this);
    m_model->Close();
}

void CPrintLogPage::showEvent(QShowEvent* event)
{
    if (!m_initialised)
        OnInitDialog();
    QWidget::showEvent(event);
}

void CPrintLogPage::OnInitDialog()
{
    if (m_initialised)
        return;
    // Set before the log is opened and kept if that fails, so a later showing does not try again.
    // Validate and OnOK also go by this flag.
    m_initialised = true;
    const platform::WaitCursor wait;
    // Stored values out of range are moved to the nearest limit: a mode of 7 selects button 2, and
    // a duration of 0 becomes 1.
    m_mode[qBound(0, m_settings.PrintLogMode, 2)]->setChecked(true);
    m_days->setValue(qBound(1, m_settings.duration, 999));
    OnModeChanged();

    // A missing log or driver leaves the error invalid, so no box appears and the grid just stays
    // disabled. Close is needed after an error because Open can fail in reading the rows with the
    // connection still open.
    QSqlError error;
    if (!m_model->Open(m_settings.printLogDatabase, &error, m_settings.printLogShared) &&
        error.isValid()) {
        ReportComError(error);
        m_model->Close();
    }
    // Needed besides the reset signal, which Close sends before the model counts as closed, or not
    // at all when it held no rows.
    UpdateButtons();

    // Stored widths are applied; a column without one is made as wide as its
    // title and cells (a whole time of day) and records that width.
    const int columns = m_model->columnCount();
    for (int n = 0; n < columns; ++n) {
        if (n < m_settings.printLogWidths.size()) {
            m_grid->setColumnWidth(n, m_settings.printLogWidths.at(n));
        } else {
            // With a present width of 100, contents needing 80 leave 100 and contents needing 140
            // give 140. The width is recorded explicitly because the header signals only a real
            // change: contents needing exactly 100 would send nothing.
            const int present = m_grid->columnWidth(n);
            m_grid->resizeColumnToContents(n);
            m_grid->setColumnWidth(n, std::max(present, m_grid->columnWidth(n)));
            OnColResize(n, present, m_grid->columnWidth(n));
        }
    }
}

bool CPrintLogPage::Validate()
{
    // A page that was not shown passes, since OnOK will not store anything from it.
    return !m_initialised || (m_days->value() >= 1 && m_days->value() <= 999);
}

void CPrintLogPage::OnOK()
{
    // The controls of a page that was not shown still hold their starting values, Off and 1 day,
    // which would overwrite the stored settings.
    if (!m_initialised)
        return;
    for (int n = 0; n < 3; ++n)
        if (m_mode[n]->isChecked())
            m_settings.PrintLogMode = n;
    m_settings.duration = m_days->value();
}

void CPrintLogPage::UpdateButtons()
{
    const bool open = m_model->IsOpen();
    m_grid->setEnabled(open);
    m_delete->setEnabled(open && !SelectedRowIds().isEmpty());
    m_print->setEnabled(open && m_model->rowCount() > 0);
}

void CPrintLogPage::OnSelChange()
{
    UpdateButtons();
}

void CPrintLogPage::OnModeChanged()
{
    // The number of days has a meaning only for the mode "Only Last".
    m_days->setEnabled(m_mode[2]->isChecked());
}

void CPrintLogPage::OnColResize(int column, int, int newWidth)
{
    if (column < 0)
        return;
    // Missing entries are filled with 0 until the index is valid: with one stored width, column 2
    // makes the list three long.
    while (m_settings.printLogWidths.size() <= column)
        m_settings.printLogWidths.append(0);
    m_settings.printLogWidths[column] = quint16(newWidth & 0xFFFF);
}

void CPrintLogPage::OnHeadClick(int column)
{
    if (!m_model->IsOpen())
        return;
    QSqlError error;
    // Sorting reads the rows anew, and the reset drops the selection.
    if (!m_model->SortBy(column, &error))
        ReportComError(error);
}

QList<qint64> CPrintLogPage::SelectedRowIds() const
{
    QList<qint64> ids;
    if (!m_grid->selectionModel())
        return ids;
    // The order is that of the selection model, not necessarily that of the grid.
    const QModelIndexList rows = m_grid->selectionModel()->selectedRows();
    for (const QModelIndex& row : rows)
        ids << m_model->RowId(row.row());
    return ids;
}

void CPrintLogPage::OnDelete()
{
    if (!m_model->IsOpen())
        return;
    // The rowids are taken before anything is deleted, and go in one transaction.
    const QList<qint64> ids = SelectedRowIds();
    if (ids.isEmpty())
        return;
    const QString text = platform::FormatString(
        platform::StringTable::text(admin_msg::kDeleteRecords), {QString::number(ids.size())});
    if (platform::ShowMessageText(text, platform::MB_YESNO | platform::MB_ICONQUESTION) !=
        platform::IDYES)
        return;
    const platform::WaitCursor wait;
    QSqlError error;
    // DeleteRows reads the rows again even when it fails, so the reset signal updates the buttons
    // in both cases.
    if (!m_model->DeleteRows(ids, &error))
        ReportComError(error);
}

void CPrintLogPage::OnPrint()
{
    if (!m_model->IsOpen() || m_model->rowCount() == 0)
        return;
    QPrinter printer(QPrinter::HighResolution);
    printer.setFromTo(1, 1);
    QPrintDialog dlg(&printer, this);
    dlg.setMinMax(1, 1);
    dlg.setFromTo(1, 1);
    // The choice "Selection" is offered, and chosen beforehand, only when rows are selected;
    // otherwise the dialog starts with all pages.
    const bool selected = !SelectedRowIds().isEmpty();
    dlg.setOption(QAbstractPrintDialog::PrintSelection, selected);
    dlg.setPrintRange(selected ? QAbstractPrintDialog::Selection : QAbstractPrintDialog::AllPages);
    if (runPrintDialog(dlg) != QDialog::Accepted)
        return;
    PrintTo(printer, printer.printRange() == QPrinter::Selection);
}

bool CPrintLogPage::PrintTo(QPrinter& printer, bool selectionOnly)
{
    const QString title = platform::StringTable::text(admin_msg::kPrintHistory);
    printer.setDocName(title);
    QPainter painter;
    // Starting the painter opens the print job, so a printer that cannot be used shows up here,
    // before any row is collected.
    if (!painter.begin(&printer)) {
        platform::ShowMessage(admin_msg::kHistoryNotPrinted, platform::MB_ICONERROR);
        return false;
    }
    const QList<qint64> selectedIds = SelectedRowIds();
    QList<QStringList> all, printed;
    // Going through the model's rows keeps the printout in the grid's order, whatever order the
    // rows were selected in.
    for (int r = 0; r < m_model->rowCount(); ++r) {
        QStringList texts;
        for (int c = 0; c < table::ColumnCount; ++c)
            texts << CPrintLogModel::FieldText(c, m_model->Field(r, c));
        all << texts;
        if (!selectionOnly || selectedIds.contains(m_model->RowId(r)))
            printed << texts;
    }
    // Measured after begin, because the painter's font metrics then follow the printer's
    // resolution. All rows are measured, not only the printed ones, so a printed selection has the
    // same column widths as the whole history.
    const PrintHistoryLayout layout =
        PrintHistoryLayout::Make(painter.fontMetrics(), printer.width(), printer.height(),
                                 printer.logicalDpiX(), table::kColumns, all);
    const QStringList heading = {QCoreApplication::applicationName(), title,
                                 PrintHistoryDate(QDate::currentDate())};
    const bool ok = PaintPrintHistory(painter, layout, heading, table::kColumns, printed,
                                      {table::Quantity, table::Copies},
                                      [&printer] { return printer.newPage(); });
    painter.end();
    return ok;
}

void CPrintLogPage::CloseDatabase()
{
    // The buttons are updated after Close has returned, since the reset it sends still finds the
    // model open.
    m_model->Close();
    UpdateButtons();
}

bool CPrintLogPage::CompactDatabase(int busyTimeoutMs)
{
    // The page's own connection goes first, so that it cannot hold up VACUUM, which needs
    // exclusive access to write the database back.
    CloseDatabase();
    QSqlError error;
    // A negative timeout stands for the usual one; 0 is passed on as 0.
    const bool ok = CPrintLogModel::Compact(
        m_settings.printLogDatabase, busyTimeoutMs < 0 ? table::kBusyTimeoutMs : busyTimeoutMs,
        &error, m_settings.printLogShared);
    if (!ok)
        ReportComError(error);
    return ok;
}

void CPrintLogPage::ReportComError(const QSqlError& error)
{
    // An error made by the model's own opening step carries only the database text, so Code and
    // Description stay blank for it.
    const QString text =
        tr("Database Error\nCode = %1\nMessage = %2\nSource = "
           "QSQLITE\nDescription = %3\n")
            .arg(error.nativeErrorCode(), error.databaseText(), error.driverText());
    platform::ShowMessageText(text, platform::MB_OK);
}

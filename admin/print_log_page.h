#pragma once

#include <QWidget>

#include <functional>

class CPrintLogModel;
class QPrintDialog;
class QPrinter;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QSqlError;
class QTableView;
struct AdminSettings;

// The print-history page (caption "Print History"): the print log that the
// label programs write, newest first, sortable by any column; selected rows
// can be deleted or printed; and how the label programs log (off,
// continuous, or only the last so many days). The log is opened when the
// page is first shown and closed by the compaction at the end of the run.
class CPrintLogPage : public QWidget
{
    Q_OBJECT

public:
    explicit CPrintLogPage(AdminSettings& settings, QWidget* parent = nullptr);
    ~CPrintLogPage() override;

    // First showing: opens the log, sets the controls from the settings.
    void OnInitDialog();
    // The sheet's OK: the days are within 1..999 (the spin box sees to it).
    bool Validate();
    // The sheet's OK: mode and days go to the settings when the page was shown.
    void OnOK();

    void OnDelete();
    void OnPrint();
    void OnModeChanged();
    void OnHeadClick(int column);

    // Prints the history (or only the selected rows) on an open printer.
    bool PrintTo(QPrinter& printer, bool selectionOnly);

    void CloseDatabase();
    // Closes the log and compacts it in place; errors are shown and leave
    // the log as it was. No log file: nothing happens.
    bool CompactDatabase(int busyTimeoutMs = -1);

    // "Database Error" with the SQLite code, its text, the source "QSQLITE"
    // and the driver's description.
    static void ReportComError(const QSqlError& error);

    // Runs the print dialog; modally by default.
    std::function<int(QPrintDialog&)> runPrintDialog;

    bool WasShown() const { return m_initialised; }
    CPrintLogModel* Model() const { return m_model; }
    QTableView* Grid() const { return m_grid; }
    QRadioButton* ModeButton(int mode) const { return m_mode[mode]; }
    QSpinBox* Days() const { return m_days; }
    QPushButton* DeleteButton() const { return m_delete; }
    QPushButton* PrintButton() const { return m_print; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void OnSelChange();
    void OnColResize(int column, int oldWidth, int newWidth);
    void UpdateButtons();
    QList<qint64> SelectedRowIds() const;

    AdminSettings& m_settings;
    bool m_initialised = false;
    CPrintLogModel* m_model;
    QTableView* m_grid;
    QRadioButton* m_mode[3];
    QSpinBox* m_days;
    QPushButton* m_delete;
    QPushButton* m_print;
};

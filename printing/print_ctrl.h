#pragma once

#include <QRect>
#include <QTimer>
#include <QWidget>

class CSpinEdit;
class DataEntrySession;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The print panel of the data-entry pane: the destination, the identical
// copies of each data set, the serialised batch (with an incrementing-number
// element only), the usage of the sheet in the printer, the sheets filled,
// and Print, Restart and Return to Label Design. While a sheet is partly
// printed the last turns into a Finish button that blinks every 600 ms; Finish
// ends the job, ejecting the sheet. What it asks of the pane goes through the
// DataEntrySession.
class CPrintCtrl : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kDialogId = 220;
    static constexpr int kBlinkTimerId = 32771;
    static constexpr int kBlinkInterval = 600; // ms
    static constexpr int kMaxCount = 9999;

    explicit CPrintCtrl(DataEntrySession& session, QWidget* parent = nullptr);
    ~CPrintCtrl() override;

    // Creates the panel in parent and opens it (the opening steps). False
    // without a parent.
    bool Create(QWidget* parent);
    void SetPlacement(const QRect& rect);
    QString GetCopiesText() const;
    // The data sets Print prints: Serialised Batch, 1 to 9999 (1 when empty or hidden).
    int BatchCount() const;
    // The copies Print prints of each data set: Identical Copies, 1 to 9999; 0 when it holds
    // no count.
    int CopiesCount() const;
    // Sets Identical Copies; incrementing numbers count from the current
    // label position from now on.
    void SetCopiesText(const QString& text);
    // Stops the blink timer and hides the panel; its owner deletes it.
    void DestroyWindow();

    // --- The buttons and the fields' rules ---
    // False when nothing was asked to print or a data set did not print.
    bool OnPrint();
    void OnRestart();
    // Return to Label Design, Finish, Escape.
    void OnReturn();
    void OnDestinationChanged(int index);
    void OnCopiesChanged();
    void OnSheetUsageEdited();
    // Availability by the state of the printer and queue jobs.
    void UpdateControls();
    void OnBlink();

    bool Created() const { return m_created; }
    QRect PanelRect() const { return m_panelRect; }
    bool Blinking() const { return m_blinking; }
    bool BlinkPhase() const { return m_blinkPhase; }

    // Controls, for the pane and the tests.
    QComboBox* DestinationList() const { return m_destination; }
    QLineEdit* DestinationText() const { return m_destinationText; }
    CSpinEdit* CopiesEdit() const { return m_copies; }
    CSpinEdit* BatchEdit() const { return m_batch; }
    CSpinEdit* UsageEdit() const { return m_usage; }
    QLineEdit* SheetsFilledEdit() const { return m_sheetsFilled; }
    QPushButton* PrintButton() const { return m_print; }
    QPushButton* ReturnButton() const { return m_return; }
    QPushButton* RestartButton() const { return m_restart; }
    QWidget* UsageRow() const { return m_usageRow; }
    QWidget* BatchRow() const { return m_batchRow; }
    const QTimer& BlinkTimer() const { return m_blinkTimer; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void OnInitDialog();
    int labelsPerSheet() const;
    bool continuousStock() const;
    QString finishText() const;
    void showPrinterName();
    void startBlinking();
    void stopBlinking();
    QString initialCopiesText() const;
    void markSheetPosition(int position);

    DataEntrySession& m_session;
    bool m_created = false;
    QRect m_panelRect;
    bool m_blinking = false;
    bool m_blinkPhase = false;
    QString m_outputFile;
    QTimer m_blinkTimer;

    QComboBox* m_destination = nullptr;
    QLineEdit* m_destinationText = nullptr;
    CSpinEdit* m_copies = nullptr;
    QWidget* m_batchRow = nullptr;
    CSpinEdit* m_batch = nullptr;
    QWidget* m_usageRow = nullptr;
    CSpinEdit* m_usage = nullptr;
    QLabel* m_perSheet = nullptr;
    QWidget* m_sheetsRow = nullptr;
    QLineEdit* m_sheetsFilled = nullptr;
    // The printer's count of sheets ended when this panel began counting.
    int m_sheetsBase = 0;
    QPushButton* m_print = nullptr;
    QPushButton* m_return = nullptr;
    QPushButton* m_restart = nullptr;
};

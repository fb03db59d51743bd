#pragma once

#include <QFont>
#include <QRect>
#include <QScrollArea>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>
#include <vector>

class CDataCtrl;
class CElement;
class CVariable;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// What the entry rows ask of the data-entry pane that holds them.
class DataEntryRowsHost
{
public:
    virtual ~DataEntryRowsHost() = default;
    // Esc: leave data entry (refused while a print runs).
    virtual void RequestExit() = 0;
    // A print key: Print of the print panel.
    virtual void PrintFromRows() = 0;
    // The print panel's Identical Copies.
    virtual QString GetCopiesText() const = 0;
    virtual void SetCopiesText(const QString& text) = 0;
};

// One entry row: a prompt and the control that feeds one element, or one
// keyboard input of a variable, through the data graph. The panel owns the
// rows; the controls are children of the panel's content.
class CCtrlLine
{
public:
    CCtrlLine(int kind, CElement* element, CVariable* variable, const QString& subKey,
              int entryIndex);
    ~CCtrlLine();
    CCtrlLine(const CCtrlLine&) = delete;
    CCtrlLine& operator=(const CCtrlLine&) = delete;

    // Element type 0..10 or variable kind 11..17.
    int Kind = -1;
    CElement* Element = nullptr;
    CVariable* Variable = nullptr;
    // The row's extent in the panel's content.
    QRect Rect;
    QLabel* Label = nullptr;
    // The single-line or the multi-line edit; at most one exists.
    QLineEdit* Edit = nullptr;
    QPlainTextEdit* MultiEdit = nullptr;
    // "Select..." of a picture row or ">" of a multi-line row.
    QPushButton* FirstButton = nullptr;
    // "Clear" of a picture row.
    QPushButton* SecondButton = nullptr;
    QComboBox* Combo = nullptr;
    // "start"/"limit" of an incrementing number, "source0"/"source1" of a
    // price calculation; empty otherwise.
    QString SubKey;
    int EntryIndex = 0;
    // Runs from a keystroke until 1000 ms of quiet.
    QTimer CommitTimer;

    static constexpr int kCommitDelay = 1000; // ms

    QString GetLabelText() const;
    int CountLabelLines() const;
    // The name the row's object goes by: the element's or the variable's.
    QString ObjectName() const;

    void LoadStartValue();
    void PrepareNextDataSet();
    void SetEntryText(const QString& text);
    QString EntryText() const;
    // The control that takes the focus; false when it is disabled.
    bool SetFocus();
    void DestroyControls();

    // --- Handlers ---
    void OnEditChange();
    void OnCommitTimer();
    void OnSetFocus();
    void OnKillFocus();
    void OnComboSelChange();
    // select: "Select..." (true) or "Clear".
    void OnPictureButton(bool select, QWidget* parent);
    void OnEditTextButton(QWidget* parent);

    // The data graph receives the row's text (element or variable).
    void Deliver(const QString& text, int code, const QString& name, int flag) const;
    bool IsElementRow() const { return Element != nullptr; }
    // The row's control accepts input.
    bool IsUsable() const;
    void SetUsable(bool usable);
    // The code the combo's selected item stands for; empty without one.
    QString ComboText() const;
    void SelectComboText(const QString& text);
};

// The entry-row panel of the data-entry pane: one row per element typed or
// read from the database at print time and per keyboard input of a variable,
// in data-entry order, in a scroll area. It moves values between the rows
// and the current database or data-store record.
class CDataCtrl : public QScrollArea
{
    Q_OBJECT

public:
    static constexpr int kDialogId = 148;
    static constexpr int kLineStep = 1;  // pixels
    static constexpr int kPageStep = 10; // pixels
    static constexpr int kSymbolFirst = 33;
    static constexpr int kSymbolLast = 107;
    static constexpr const char* kSymbolFace = "BKS Symbol 1";

    explicit CDataCtrl(DataEntryRowsHost& host);
    ~CDataCtrl() override;

    // Made in parent; builds the rows. False, without rows, when they
    // cannot be built.
    bool Create(QWidget* parent);
    void SetPlacement(const QRect& rect);
    void DestroyWindow();
    bool BuildRows();
    void LayoutRows();

    void ResetEntries();
    void PrepareNextDataSet();
    void FocusFirstEntry(bool skip);
    void LoadEntries();
    // The row of an element or variable shows a value a record gave it.
    void ShowDelivered(CElement* element, CVariable* variable, const QString& value);
    void StoreEntries();
    // False (after 63059, the focus on the row) when the row of the link's
    // key field is empty; true otherwise, value set when a row names it.
    bool GetKeyValue(QString& value);
    void ClearKeyboardEntries();

    // The picture chooser of "Select..." (the picture dialog unless set):
    // the chosen path, empty on Cancel.
    using PictureChooser = std::function<QString(QWidget* parent)>;
    static PictureChooser& Chooser();

    bool Created() const { return m_created; }
    QRect Placement() const { return m_placement; }
    QRect ContentRect() const { return m_content; }
    // The width that shows the rows whole beside the vertical scroll bar.
    int FittingWidth() const;
    int RowCount() const { return int(m_rows.size()); }
    CCtrlLine* Row(int n) const { return m_rows.at(size_t(n)).get(); }
    QWidget* Content() const { return m_panel; }
    // The metrics LayoutRows measured (the blank's width and height).
    QSize CharSize() const { return {m_sx, m_sy}; }
    const QFont& SymbolFont() const { return m_symbolFont; }

    bool eventFilter(QObject* watched, QEvent* event) override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;

private:
    // Line and page steps of the bars; the scroll area resets the page step
    // whenever it sizes them.
    void applySteps();
    void connectRow(CCtrlLine& row);
    void rowFocused(CCtrlLine& row);
    CCtrlLine* rowOf(QObject* control) const;
    void updateScrollRange();

    DataEntryRowsHost& m_host;
    bool m_created = false;
    QRect m_placement;
    QRect m_content;
    std::vector<std::unique_ptr<CCtrlLine>> m_rows;
    QFont m_boldFont;
    QFont m_normalFont;
    QFont m_symbolFont;
    QWidget* m_panel = nullptr;
    int m_sx = 0;
    int m_sy = 0;
};

#pragma once

#include "database/record_navigator.h"
#include "document/data_view.h"

#include <QTimer>
#include <QWidget>

#include <functional>

class CDatabaseLink;
class CElementList;
class CFilterList;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The record navigator of the data-entry pane: moves through the link's
// records, the record number, a type-ahead search on a chosen field, named
// and advanced filters, Print All and the data store's Save and Delete.
// After every move the host reloads its entry rows from the record.
class CDbaseCtrl : public QWidget, public RecordNavigatorPanel
{
    Q_OBJECT
public:
    static constexpr int kFormId = 227;
    // The form's size in dialog units.
    static constexpr QSize kFormUnits{247, 71};
    // Quiet time after the last keystroke in the Data box before it searches.
    static constexpr int kTypeAheadMs = 750;
    // Records listed around the current one in the Data box's list.
    static constexpr int kRecordWindow = 50;

    // The control ids (their strings hold the status text and tooltip).
    enum Id
    {
        IdFirst = 32830,
        IdPrevious = 32831,
        IdNext = 32832,
        IdLast = 32833,
        IdPrintAll = 32875,
        IdSave = 32879,
        IdDelete = 32880,
        IdAdvancedFilter = 32773,
    };

    // markModified: the label changed (the Select page's column widths and
    // field display).
    CDbaseCtrl(CDatabaseLink& link, RecordNavigatorHost& host, const CElementList& elements,
               CFilterList& filters, std::function<void()> markModified);
    ~CDbaseCtrl() override;

    // --- RecordNavigatorPanel ---
    bool Create(QWidget* parent) override;
    void SetPlacement(const QRect& rect) override;
    QSize PanelSize() const override { return m_placement.size(); }
    void ResetNavigator() override;
    void DestroyWindow() override;
    QWidget* Widget() override { return this; }

    // --- Refresh helpers ---
    void UpdateDataCombo();
    void UpdatePositionText();
    void UpdateCountText();
    void UpdateButtons();

    // --- Commands ---
    void OnFirstRecord() { onMove(RecordNavigator::First); }
    void OnPreviousRecord() { onMove(RecordNavigator::Previous); }
    void OnNextRecord() { onMove(RecordNavigator::Next); }
    void OnLastRecord() { onMove(RecordNavigator::Last); }
    void OnRecordNumberChange();
    void OnDataDropDown();
    void OnDataSelChange(int index);
    void OnDataEditChange();
    void OnDataKillFocus();
    // The type-ahead search.
    void OnTimer();
    void OnFieldSelChange();
    void OnNamedFilterSelChange();
    void OnAdvancedFilter();
    void OnPrintAll();
    void OnAddToStore();
    void OnRemoveFromStore();

    // The tooltip of a control id: the string's text after the line feed,
    // cut to 79 characters; empty when the string has none.
    static QString ToolTipText(int id);

    // --- What tests read ---
    bool Created() const { return m_created; }
    RecordNavigator& Navigator() { return m_navigator; }
    QPushButton* Button(int id) const;
    QLineEdit* RecordNumber() const { return m_number; }
    QLabel* CountText() const { return m_count; }
    QComboBox* FieldCombo() const { return m_fieldCombo; }
    QComboBox* DataCombo() const { return m_dataCombo; }
    QComboBox* FilterCombo() const { return m_filterCombo; }
    bool TypeAheadRunning() const { return m_typeAhead.isActive(); }
    // Runs the Advanced Filter sheet; tests replace it to drive the sheet.
    using SheetRunner = std::function<void(QDialog&)>;
    static void SetSheetRunner(SheetRunner runner);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void onMove(RecordNavigator::Move move);
    void fillFilterCombo();
    void selectField(const QString& field);

    CDatabaseLink& m_link;
    RecordNavigatorHost& m_host;
    const CElementList& m_elements;
    CFilterList& m_filters;
    std::function<void()> m_markModified;
    RecordNavigator m_navigator;
    bool m_created = false;
    QRect m_placement;
    QTimer m_typeAhead;
    // Set while the navigator itself changes a control.
    bool m_updating = false;

    QList<QPair<int, QPushButton*>> m_buttons;
    QLineEdit* m_number = nullptr;
    QLabel* m_count = nullptr;
    QComboBox* m_fieldCombo = nullptr;
    QComboBox* m_dataCombo = nullptr;
    QComboBox* m_filterCombo = nullptr;
};

// Makes the data-entry pane build this navigator for a label with a link.
void InstallRecordNavigator();

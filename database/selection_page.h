#pragma once

#include "database/record_selection.h"

#include <QWidget>

#include <functional>

class CElementList;
class QPushButton;
class QTableView;
class RecordGridModel;

// The "Select" page of the Advanced Filter sheet: the link's records in a
// grid that reads only the rows it shows, narrowed by pointing at rows (keep
// them, drop them), sorted by a header click, with every field or only the
// label's, and the compound Filter dialog. Everything acts at once on the
// link. Column widths and the field display live in theGridColumnWidths and
// theShowAllFields; changing them calls markModified.
class CFilterPage1 : public QWidget
{
    Q_OBJECT
public:
    CFilterPage1(CDatabaseLink& link, const CElementList& elements,
                 std::function<void()> markModified, QWidget* parent = nullptr);

    void RefreshGrid();
    void OnFilterBySelection();
    void OnFilterExcludingSelection();
    void OnRemoveFilter();
    void OnToggleFieldDisplay();
    void OnCompoundFilter();
    void OnHeaderClicked(int column);
    void OnColumnResized(int column, int width);

    QTableView* Grid() const { return m_grid; }
    RecordGridModel* Model() const { return m_model; }
    QPushButton* Button(int id) const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QStringList selectedKeys() const;
    void applySelection();

    CDatabaseLink& m_link;
    const CElementList& m_elements;
    std::function<void()> m_markModified;
    RecordSelection m_selection;
    // The filter the page last set: another one is a base to keep.
    QString m_lastFilter;
    bool m_updating = false;
    QTableView* m_grid = nullptr;
    RecordGridModel* m_model = nullptr;
    QList<QPair<int, QPushButton*>> m_buttons;
};

#pragma once

#include "variables/variable.h"

#include <QDialog>

#include <vector>

class CListCtrlEx;
class CVariable;
class QPushButton;

// The "Data Entry Order" dialog: the elements and variables that get a
// data-entry row at print time, in the order of their data-entry indices;
// the user moves them, and OK gives each its position as its index. Each
// row keeps its own element or variable, so an element and a variable of
// one name keep their own positions.
class CEntryListDlg : public QDialog
{
    Q_OBJECT
public:
    // label: the label whose entries the dialog orders.
    explicit CEntryListDlg(const VariableContext& label, QWidget* parent = nullptr);

    CListCtrlEx* List() const { return m_list; }
    void OnMoveToTop();
    void OnMoveUp();
    void OnMoveDown();
    void OnMoveToBottom();
    // Writes every row's position as its object's data-entry index.
    void accept() override;

    // The prompt a variable's row shows, and whether it gets a row at all
    // (something takes data from it and it asks for data at print time).
    static bool VariableRow(const CVariable& variable, QString* prompt);
    // Whether the command is available: some element takes data from
    // anything but a fixed value.
    static bool IsAvailable(const CElementList& elements);

private:
    struct Entry
    {
        quint64 element = 0; // the element's id, or 0 for a variable
        CVariable* variable = nullptr;
    };
    void fill();
    // Moves the selected row from its position to another, the rows between
    // moving along; the row stays selected.
    void moveSelected(int to);
    void sortByData();

    const VariableContext m_label;
    CListCtrlEx* m_list;
    std::vector<Entry> m_entries;
    int m_selected = -1;
};

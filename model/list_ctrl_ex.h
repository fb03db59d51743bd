#pragma once

#include <QIcon>
#include <QList>
#include <QTableWidget>

// The list of many dialogs: rows of items with columns, an image and an item
// data value per item, whole-row selection, and the helpers that fill,
// size and select it.
class CListCtrlEx : public QTableWidget
{
    Q_OBJECT

public:
    // Column formats.
    enum Format
    {
        FormatLeft = 0,
        FormatRight = 1,
        FormatCentre = 2,
    };
    explicit CListCtrlEx(QWidget* parent = nullptr);

    // The images items refer to by index.
    void SetImageList(const QList<QIcon>& images) { m_images = images; }

    // Column 0 inserts a new item at index with the text; another column sets
    // the text of that column of the item. False when there is no such item
    // or column.
    bool SetCellText(int item, int column, const QString& text);
    // Inserts an item at index 0 with text, image and data.
    bool InsertImageItem(int image, const QString& text, qintptr data);
    // The column as wide as the widest of its texts and its header text, plus
    // 31 pixels (15 when flag is false).
    void AutoSizeColumn(int column, bool flag);
    // The first item whose text equals text; -1 when none.
    int FindItemByText(const QString& text) const;
    // Inserts a column titled with a string-table text; -1 when the string
    // table has no such text.
    int InsertColumnFromString(int column, int stringId, int format, int width, int subItem);
    // Every item, then every column.
    void DeleteAll();
    // Makes the item visible, selected and current; false (and nothing
    // changes) when index is outside 0..count-1.
    bool SelectItem(int index);
    // The item found as FindItemByText made visible, selected and current.
    int SelectItemByText(const QString& text);
    // One untitled column at position 0, as wide as window's outer width less
    // a vertical scroll bar and 4 pixels.
    void InsertFullWidthColumn(QWidget* window);
    // Two left-aligned columns titled with two string-table texts, each
    // (window's width - 4) / 2 wide.
    void InsertTwoColumns(QWidget* window, int firstId, int secondId);

    int GetItemCount() const { return rowCount(); }
    QString GetItemText(int item, int column = 0) const;
    qintptr GetItemData(int item) const;
    bool SetItemData(int item, qintptr data);
    // The image index of an item; -1 without one.
    int GetItemImage(int item) const;
    // The selected item; -1 when none.
    int GetSelectedItem() const;

private:
    int addColumn(int column, const QString& title, int format, int width);
    QTableWidgetItem* newCell(int column, const QString& text) const;

    QList<QIcon> m_images;
};

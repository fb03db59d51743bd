#pragma once

#include "printing/paper.h"

#include <QDialog>

#include <functional>
#include <memory>

class CBackground;
class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;

// The "Paper Stock" dialog: a category, then a stock of it, with its page
// and label sizes, labels per page and a scaled preview of the sheet, and
// the printer's paper source. New..., Edit... and Delete change the stock
// list at once (and save it), whether the dialog ends with OK or Cancel.
// After OK the caller reads StockName and BinName.
class CPaperSelect : public QDialog
{
    Q_OBJECT

public:
    explicit CPaperSelect(QWidget* parent = nullptr);
    ~CPaperSelect() override;

    tagPAPERINFO Stock; // the stock shown in the details and the preview
    QString StockName;
    QString BinName;

    // Fills the lists with the current stock shown; exec() runs it first.
    void OnInitDialog();
    int exec() override;
    // OK and a double click: the chosen name and bin, then closes.
    void accept() override;

    // "Paper Design" over a copy of a stock (CPaperDesign by default): true
    // on OK with the finished stock in stock.
    std::function<bool(QWidget* parent, tagPAPERINFO& stock, bool editExisting)> DesignStock;

    void OnCategoryChanged();
    void OnStockChanged();
    void OnNew() { design(false); }
    void OnEdit() { design(true); }
    void OnDelete();

    const CBackground& PreviewPicture() const { return *m_picture; }

private:
    friend class StockPreview;

    void refresh();
    void design(bool editExisting);
    void showStock(const QString& name);
    // Edit and Delete, the details and the preview after the shown stock changed.
    void stockShown();
    void paintPreview(QPainter& p, const QRect& area);

    std::unique_ptr<CBackground> m_picture;
    QComboBox* m_category = nullptr;
    QListWidget* m_stocks = nullptr;
    QComboBox* m_source = nullptr;
    QPushButton* m_edit = nullptr;
    QPushButton* m_delete = nullptr;
    QLabel* m_pageWidth = nullptr;
    QLabel* m_pageHeight = nullptr;
    QLabel* m_labelWidth = nullptr;
    QLabel* m_labelHeight = nullptr;
    QLabel* m_perPage = nullptr;
    QLabel* m_driverNote = nullptr;
    QList<QLabel*> m_units;
    QWidget* m_preview = nullptr;
};

#pragma once

#include <QGroupBox>

#include <functional>

class CBarcode;
class QLabel;
class QPushButton;

// The "Source" group of the GS1 symbols' forms: the name of the GS1 data
// variable the element takes its data from, "Edit Data Source..." (the
// variable's data dialog) and "New Data Source..." (a new variable named
// after the element, linked in its place). After either dialog the element
// takes the variable's barcode data and is refreshed, also when the edit was
// cancelled; a cancelled new variable is deleted again.
class CGS1SourceButtons : public QGroupBox
{
    Q_OBJECT

public:
    explicit CGS1SourceButtons(QWidget* parent = nullptr);
    ~CGS1SourceButtons() override;

    // The element whose source the buttons edit; shows its source name.
    void SetElement(CBarcode* element);
    // The one application identifier the dialogs offer, asked at each click
    // (-1, the default, offers every identifier).
    void SetAIRestriction(std::function<int()> onlyAI);

    QLabel* SourceText() const { return m_text; }
    QPushButton* EditButton() const { return m_edit; }
    QPushButton* NewButton() const { return m_new; }

signals:
    // The element was refreshed from its variable.
    void sourceChanged();

private:
    void onEdit();
    void onNew();
    int onlyAI() const;

    CBarcode* m_element = nullptr;
    std::function<int()> m_onlyAI;
    QLabel* m_text = nullptr;
    QPushButton* m_edit = nullptr;
    QPushButton* m_new = nullptr;
};

#pragma once

#include "model/element_rows.h"

#include <QWidget>

#include <functional>

class CBarcode;
class CDataSourcePanel;
class CUnitEdit;
class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;

// The "Barcode" page of the barcode property form: the element's name, print
// option, symbology (changed through the main window's command), origin and
// orientation, sample data, EAN/UPC add-on and data source. Every change goes
// into the element at once and the element is refreshed.
class CBarcodeTab1 : public QWidget, public CElementRows
{
    Q_OBJECT

public:
    // The main window's "Change barcode symbology" command.
    static constexpr int kChangeSymbology = 32909;

    explicit CBarcodeTab1(QWidget* parent = nullptr);
    ~CBarcodeTab1() override;

    // Fills the page from the element; called once after the page is built.
    void LoadElement(CBarcode* element);
    // The tab was entered: the source controls are set up again.
    void RefreshPage();
    // The element was moved or turned: origin and orientation again.
    void UpdateGeometry();

    // Sends a command to the main window; by default the window the page is
    // in is asked through its OnCommand slot.
    void SetCommandSender(std::function<void(int)> sender) { m_sender = std::move(sender); }

    CBarcode* Element = nullptr;

    // The controls, for the tests.
    QLabel* SymbolType() const { return m_symbolType; }
    QWidget* ChangeButton() const { return m_change; }
    QComboBox* OrientationCombo() const { return m_orientation; }
    QLineEdit* DataEdit() const { return m_data; }
    QRadioButton* AddOnNone() const { return m_addOnNone; }
    QRadioButton* AddOnTwo() const { return m_addOnTwo; }
    QRadioButton* AddOnFive() const { return m_addOnFive; }
    CDataSourcePanel* SourcePanel() const { return m_panel; }

    // The characters of the main symbol of the EAN/UPC ids (8 to 11) with
    // their check digit; 0 for other ids.
    static int MainSymbolLength(int symbologyId);

private:
    void onChangeName(const QString& text);
    void onPrintOption();
    void onChangePosition();
    void onDataEdited();
    void onAddOn();
    void sendCommand(int id);
    // The data field shows text. Only what the user types becomes the
    // sample: a time shown for a date/time source leaves it as it is.
    void showData(const QString& text);

    QLabel* m_symbolType = nullptr;
    QWidget* m_change = nullptr;
    QComboBox* m_orientation = nullptr;
    QLineEdit* m_data = nullptr;
    QRadioButton* m_addOnNone = nullptr;
    QRadioButton* m_addOnTwo = nullptr;
    QRadioButton* m_addOnFive = nullptr;
    CDataSourcePanel* m_panel = nullptr;
    std::function<void(int)> m_sender;
    // Set while the page writes its own controls.
    int m_filling = 0;
    bool m_loading = true;
};

#pragma once

#include "model/element_view.h"

#include <functional>

class CElement;
class QLabel;
class QLineEdit;
class QPushButton;

// The settings form of the property pane when no element is selected: the
// current stock with its label size and labels per page, and the printer with
// its port and paper bin, each with a Change... button. Every field is
// computed from thePaper and thePrinter and never edited here.
class CSettingsView : public CElementView
{
    Q_OBJECT

public:
    static constexpr int kFormId = 361;
    static constexpr int kPaperSelect = 32842;
    static constexpr int kPrintSetup = 57606;

    // The element is ignored (the form shows no element).
    explicit CSettingsView(QWidget* parent = nullptr, CElement* element = nullptr);

    void OnInitialUpdate() override;
    // Shows every field again.
    void OnSettingsChanged() override;

    // Stock Change...: Paper/Select to the main window.
    void OnChangeStock();
    // Printer Change...: Print Setup, then the fields again.
    void OnChangePrinter();

    // How a command reaches the main window; until set, through the
    // top-level window's invokable OnCommand(int).
    void SetCommandSender(std::function<void(int)> sender) { m_sender = std::move(sender); }

    QLineEdit* Field(int id) const;

private:
    void sendCommand(int id);

    bool m_firstUpdate = true;
    std::function<void(int)> m_sender;
    QLineEdit* m_stock = nullptr;
    QLineEdit* m_width = nullptr;
    QLineEdit* m_height = nullptr;
    QLineEdit* m_perPage = nullptr;
    QLineEdit* m_printer = nullptr;
    QLineEdit* m_port = nullptr;
    QLineEdit* m_bin = nullptr;
    QLabel* m_stockCaption = nullptr;
    QLabel* m_widthCaption = nullptr;
    QLabel* m_heightCaption = nullptr;
    QLabel* m_widthUnit = nullptr;
    QLabel* m_heightUnit = nullptr;
    QPushButton* m_changeStock = nullptr;
    QPushButton* m_changePrinter = nullptr;
};

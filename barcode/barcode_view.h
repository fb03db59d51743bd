#pragma once

#include "model/element_view.h"

class CBarcode;
class CBarcodeTab1;
class CBarcodeTab2;
class QTabWidget;

// The property form of a linear barcode: the "Barcode" and "Formatting"
// pages on two tabs, both filled when the form is set up with an element. Entering a tab
// refreshes its page; the page being left is disabled. The form takes the
// size of its larger page.
class CBarcodeView : public CElementView
{
    Q_OBJECT

public:
    static constexpr int kFormId = 381;
    explicit CBarcodeView(QWidget* parent = nullptr, CBarcode* element = nullptr);
    ~CBarcodeView() override;

    void OnInitialUpdate() override;
    // Origin and orientation on the Barcode page, the symbol height on the
    // Formatting page.
    void UpdateGeometry() override;

    CBarcode* Element = nullptr;

    QTabWidget* Tabs() const { return m_tabs; }
    CBarcodeTab1* BarcodePage() const { return m_barcodePage; }
    CBarcodeTab2* FormattingPage() const { return m_formattingPage; }

private:
    void onTabChanged(int index);

    QTabWidget* m_tabs = nullptr;
    CBarcodeTab1* m_barcodePage = nullptr;
    CBarcodeTab2* m_formattingPage = nullptr;
    int m_current = -1;
    bool m_loaded = false;
};

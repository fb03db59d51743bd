#pragma once

#include "model/element_view.h"

class CPriceField;
class CPriceTab1;
class CPriceTab2;
class QTabWidget;

// The property form of a price element: the "Text" and "Formatting" pages
// on two tabs with bold captions, both filled when the form is set up with
// an element. Entering a tab refreshes its page; the page being left is
// disabled. The form takes the size of its larger page.
class CPriceView : public CElementView
{
    Q_OBJECT

public:
    static constexpr int kFormId = 375;
    explicit CPriceView(QWidget* parent = nullptr, CPriceField* element = nullptr);
    ~CPriceView() override;

    void OnInitialUpdate() override;
    // Origin, angle and point size on the Text page, the frame size on the
    // Formatting page.
    void UpdateGeometry() override;

    CPriceField* Element = nullptr;

    QTabWidget* Tabs() const { return m_tabs; }
    CPriceTab1* TextPage() const { return m_textPage; }
    CPriceTab2* FormattingPage() const { return m_formattingPage; }

private:
    void onTabChanged(int index);

    QTabWidget* m_tabs = nullptr;
    CPriceTab1* m_textPage = nullptr;
    CPriceTab2* m_formattingPage = nullptr;
    int m_current = -1;
    bool m_loaded = false;
};

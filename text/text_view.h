#pragma once

#include "model/element_view.h"

#include <array>

class CText;
class CTextTab1;
class CTextTab2;
class CTextTab3;
class QTabWidget;

// The property form of a text element: three pages on tabs, "Text",
// "Formatting" and "Effects", each loaded once in tab order when the form
// is filled. Entering a tab refreshes its page; the page being left is
// disabled. The form takes the size of its largest page.
class CTextView : public CElementView
{
    Q_OBJECT

public:
    static constexpr int kFormId = 371;
    explicit CTextView(QWidget* parent = nullptr, CText* element = nullptr);
    ~CTextView() override;

    void OnInitialUpdate() override;
    // The Text page reloads origin, angle and size, the Formatting page the
    // frame size.
    void UpdateGeometry() override;

    CText* Element = nullptr;

    QTabWidget* Tabs() const { return m_tabs; }
    CTextTab1* TextPage() const { return m_textPage; }
    CTextTab2* FormattingPage() const { return m_formattingPage; }
    CTextTab3* EffectsPage() const { return m_effectsPage; }
    QWidget* Page(int index) const { return m_pages[size_t(index)]; }

private:
    void onTabChanged(int index);

    QTabWidget* m_tabs = nullptr;
    CTextTab1* m_textPage = nullptr;
    CTextTab2* m_formattingPage = nullptr;
    CTextTab3* m_effectsPage = nullptr;
    std::array<QWidget*, 3> m_pages{};
    int m_current = -1;
};

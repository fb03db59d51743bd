/*
 * Builds the form of a text element in two stages: the constructor makes an empty tab widget, and
 * OnInitialUpdate creates the pages, loads them and enters the current tab. After that,
 * onTabChanged moves the enabled state from the page being left to the one entered, with m_current
 * remembering which that was. UpdateGeometry reaches the pages whichever tab is open.
 */
#include "text/text_view.h"

#include "text/text.h"
#include "text/text_tab1.h"
#include "text/text_tab2.h"
#include "text/text_tab3.h"

#include <QTabWidget>
#include <QVBoxLayout>

CTextView::CTextView(QWidget* parent, CText* element)
    : CElementView(kFormId, parent), Element(element)
{
    setObjectName(QStringLiteral("CTextView"));
    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("tabs"));
    FormLayout()->addWidget(m_tabs);
    FormLayout()->addStretch();
}

CTextView::~CTextView() = default;

void CTextView::OnInitialUpdate()
{
    CElementView::OnInitialUpdate();
    // The first page's pointer marks the form as filled, so a repeated call does not add the tabs
    // twice.
    if (!Element || m_textPage)
        return;
    m_textPage = new CTextTab1;
    m_formattingPage = new CTextTab2;
    m_effectsPage = new CTextTab3;
    // The order must match the captions and the index tests in onTabChanged.
    m_pages = {m_textPage, m_formattingPage, m_effectsPage};
    const QString captions[] = {tr("Text"), tr("Formatting"), tr("Effects")};
    for (size_t i = 0; i < m_pages.size(); ++i) {
        // Pages wait disabled until their tab is entered.
        m_pages[i]->setEnabled(false);
        m_tabs->addTab(m_pages[i], captions[i]);
    }
    m_textPage->LoadElement(Element);
    m_formattingPage->LoadElement(Element);
    m_effectsPage->LoadElement(Element);
    // Connected only now because adding the first tab already changes the current index; the first
    // entry is made by hand instead.
    connect(m_tabs, &QTabWidget::currentChanged, this, &CTextView::onTabChanged);
    onTabChanged(m_tabs->currentIndex());
}

void CTextView::onTabChanged(int index)
{
    if (m_current >= 0 && m_current < int(m_pages.size()))
        m_pages[size_t(m_current)]->setEnabled(false);
    m_current = index;
    if (index < 0 || index >= int(m_pages.size()))
        return;
    m_pages[size_t(index)]->setEnabled(true);
    if (index == 0)
        m_textPage->RefreshPage(1);
    else if (index == 1)
        m_formattingPage->RefreshPage(1);
    else
        m_effectsPage->RefreshPage(1);
}

void CTextView::UpdateGeometry()
{
    if (m_textPage)
        m_textPage->UpdateGeometry();
    if (m_formattingPage)
        m_formattingPage->UpdateGeometry();
    // A turn takes the border away.
    if (m_effectsPage)
        m_effectsPage->ShowStoredBorder();
}

/*
 * Holds the two pages of a price form on tabs and decides when they are filled and enabled. The
 * constructor adds both pages disabled; OnInitialUpdate fills them from Element once and then
 * starts the tab switching, which enables the page shown and disables the one left. UpdateGeometry
 * goes to both pages, whichever is shown.
 */
#include "variables/price_view.h"

#include "model/data_source_panel.h"
#include "variables/price_field.h"
#include "variables/price_tab1.h"
#include "variables/price_tab2.h"

#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

CPriceView::CPriceView(QWidget* parent, CPriceField* element)
    : CElementView(kFormId, parent), Element(element)
{
    setObjectName(QStringLiteral("CPriceView"));
    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("tabs"));
    QFont captions = m_tabs->tabBar()->font();
    captions.setBold(true);
    m_tabs->tabBar()->setFont(captions);
    // The pages are there from the start, so that the frame sizes its pane
    // by them; they wait disabled until the form is set up.
    m_textPage = new CPriceTab1;
    m_formattingPage = new CPriceTab2;
    m_textPage->setEnabled(false);
    m_formattingPage->setEnabled(false);
    m_tabs->addTab(m_textPage, tr("Text"));
    m_tabs->addTab(m_formattingPage, tr("Formatting"));
    FormLayout()->addWidget(m_tabs);
    FormLayout()->addStretch();
}

CPriceView::~CPriceView() = default;

void CPriceView::OnInitialUpdate()
{
    CElementView::OnInitialUpdate();
    // A repeated initial update must not fill the pages or connect the signal again.
    if (!Element || m_loaded)
        return;
    m_loaded = true;
    m_textPage->SetElement(Element);
    m_formattingPage->SetElement(Element);
    // Connected after the filling, then called once by hand, because currentChanged does not
    // report the tab already showing.
    connect(m_tabs, &QTabWidget::currentChanged, this, &CPriceView::onTabChanged);
    onTabChanged(m_tabs->currentIndex());
}

void CPriceView::onTabChanged(int index)
{
    if (!m_loaded)
        return;
    // m_current is -1 on the first call, when there is no page to leave.
    if (m_current >= 0 && m_tabs->widget(m_current))
        m_tabs->widget(m_current)->setEnabled(false);
    m_current = index;
    if (index == 0) {
        m_textPage->setEnabled(true);
        m_textPage->ShowSourceControls(m_textPage->SourcePanel()->SourceType());
    } else if (index == 1) {
        m_formattingPage->setEnabled(true);
        m_formattingPage->UpdateControlStates();
    }
}

void CPriceView::UpdateGeometry()
{
    m_textPage->UpdateGeometry();
    m_formattingPage->UpdateGeometry();
}

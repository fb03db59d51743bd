/*
 * Builds the two-tab property form in two stages. The constructor creates both pages disabled, and
 * OnInitialUpdate later loads the element into them a single time and connects the signals. From
 * then on onTabChanged enables and refreshes the page being entered and disables the one recorded
 * in m_current.
 */
#include "barcode/barcode_view.h"

#include "barcode/barcode.h"
#include "barcode/barcode_tab1.h"
#include "barcode/barcode_tab2.h"
#include "model/data_source_panel.h"

#include <QTabWidget>
#include <QVBoxLayout>

CBarcodeView::CBarcodeView(QWidget* parent, CBarcode* element)
    : CElementView(kFormId, parent), Element(element)
{
    setObjectName(QStringLiteral("CBarcodeView"));
    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("tabs"));
    // The pages are there from the start, so that the frame sizes its pane
    // by them; they wait disabled until the form is set up.
    m_barcodePage = new CBarcodeTab1;
    m_formattingPage = new CBarcodeTab2;
    m_barcodePage->setEnabled(false);
    m_formattingPage->setEnabled(false);
    m_tabs->addTab(m_barcodePage, tr("Barcode"));
    m_tabs->addTab(m_formattingPage, tr("Formatting"));
    FormLayout()->addWidget(m_tabs);
    FormLayout()->addStretch();
}

CBarcodeView::~CBarcodeView() = default;

void CBarcodeView::OnInitialUpdate()
{
    CElementView::OnInitialUpdate();
    // Without an element the pages stay disabled. A repeated call stops here too, since it would
    // connect the signals a second time.
    if (!Element || m_loaded)
        return;
    // Has to be set before the onTabChanged call below, which does nothing while it is false.
    m_loaded = true;
    m_barcodePage->LoadElement(Element);
    m_formattingPage->LoadElement(Element);
    // A new source changes which data rules the Formatting page offers.
    connect(m_barcodePage->SourcePanel(), &CDataSourcePanel::sourceChanged, m_formattingPage,
            &CBarcodeTab2::SetControlStates);
    connect(m_tabs, &QTabWidget::currentChanged, this, &CBarcodeView::onTabChanged);
    // The current tab was chosen before the signal was connected, so its page is enabled by hand.
    onTabChanged(m_tabs->currentIndex());
}

void CBarcodeView::onTabChanged(int index)
{
    if (!m_loaded)
        return;
    // m_current is -1 on the first call, when there is no page to leave.
    if (m_current >= 0 && m_tabs->widget(m_current))
        m_tabs->widget(m_current)->setEnabled(false);
    m_current = index;
    if (index == 1) {
        m_formattingPage->setEnabled(true);
        m_formattingPage->SetControlStates();
    } else if (index == 0) {
        m_barcodePage->setEnabled(true);
        m_barcodePage->RefreshPage();
    }
}

void CBarcodeView::UpdateGeometry()
{
    m_barcodePage->UpdateGeometry();
    m_formattingPage->UpdateGeometry();
}

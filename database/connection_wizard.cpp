/*
 * Runs the pages that set up a database link and makes them available through the link services.
 * CConnectionWizard registers its pages under fixed ids, and the link's current file type decides
 * the route between them, forwards in nextId and backwards in GoBack. RunConnectionWizard lets the
 * pages work on a copy of the link, while the properties dialog gets the link itself.
 * InstallConnectionWizard stores the supplied parts in one lasting services object, through which
 * later calls reach both dialogs.
 */
#include "database/connection_wizard.h"

#include "database/data_link_dlg.h"
#include "database/database_link.h"
#include "database/dbase_page1.h"
#include "database/dbase_page2.h"
#include "database/dbase_pages.h"
#include "database/dbase_properties.h"
#include "database/link_services.h"
#include "database/store_dialogs.h"
#include "database/wizard_pages.h"

#include <QAbstractButton>

namespace {

// An unset factory, or one that returns null, still yields a page: the route leads to fixed ids,
// and an id without a page would break it.
QWizardPage* makePage(const std::function<QWizardPage*(CDatabaseLink&)>& factory,
                      CDatabaseLink& link)
{
    QWizardPage* page = factory ? factory(link) : nullptr;
    return page ? page : new QWizardPage;
}

// The connecting code with the wizard and the properties dialog.
class WizardLinkServices : public LinkServices
{
public:
    bool RunConnectionWizard(CDatabaseLink& link, QWidget* parent) override
    {
        // The leading :: is needed, as the member of the same name hides the free function here.
        return ::RunConnectionWizard(link, parts, parent);
    }
    bool ShowProperties(CDatabaseLink& link, QWidget* parent) override
    {
        return ShowDatabaseProperties(link, parts, parent);
    }

    ConnectionWizardParts parts;
};

// Lives as long as the program, because setLink is given its address rather than a copy.
WizardLinkServices theWizardServices;

} // namespace

CConnectionWizard::CConnectionWizard(CDatabaseLink& link, const ConnectionWizardParts& parts,
                                     QWidget* parent)
    : QWizard(parent), m_link(link), m_parts(parts)
{
    setWindowTitle(QString());
    setWizardStyle(QWizard::ClassicStyle);
    // Back is ours: the type's route decides where it leads.
    setOption(QWizard::HaveCustomButton1);
    // The built-in Back button is left out of the layout below, and this one takes over its text
    // and place.
    setButtonText(QWizard::CustomButton1, buttonText(QWizard::BackButton));
    setButtonLayout({QWizard::Stretch, QWizard::CustomButton1, QWizard::NextButton,
                     QWizard::FinishButton, QWizard::CancelButton});
    connect(this, &QWizard::customButtonClicked, this, [this](int which) {
        if (which == QWizard::CustomButton1)
            GoBack();
    });
    connect(this, &QWizard::currentIdChanged, this, [this](int id) { updateBack(id); });

    // Passes the member and not the parts argument: the page keeps a reference, and the caller's
    // object may be gone before the wizard is.
    setPage(WizardPageType, new CDbasePage1(link, m_parts));
    setPage(WizardPageBrowse, new CDbasePage2(link));
    setPage(WizardPageTable, makePage(m_parts.tablePage, link));
    setPage(WizardPageText, makePage(m_parts.textPage, link));
    setPage(WizardPageFields, makePage(m_parts.fieldsPage, link));
    setStartId(WizardPageType);
    // No page is current before the wizard is shown, which -1 stands for, so Back starts disabled.
    updateBack(-1);
}

// Asked anew as the user moves on, so a type changed on the first page changes the route at once.
// The -1 after the fields page marks the end, where Finish takes the place of Next.
int CConnectionWizard::nextId() const
{
    switch (currentId()) {
    case WizardPageType:
    case WizardPageBrowse:
        return WizardPageAfterConnect(m_link.FileTypeId());
    case WizardPageTable:
    case WizardPageText:
        return WizardPageFields;
    default:
        return -1;
    }
}

QAbstractButton* CConnectionWizard::BackButton() const
{
    return button(QWizard::CustomButton1);
}

void CConnectionWizard::GoBack()
{
    const int id = currentId();
    // page(id) is also null while no page is current, so a call before the wizard is shown does
    // nothing.
    if (id == WizardPageType || !page(id))
        return;
    // The history is started again at the page reached, which activates it
    // afresh; forward routes hold no loop, so Next never meets a page twice.
    setStartId(WizardPageBefore(id, m_link.FileTypeId()));
    restart();
}

void CConnectionWizard::updateBack(int id)
{
    BackButton()->setEnabled(id != WizardPageType && id != -1);
}

bool RunConnectionWizard(CDatabaseLink& link, const ConnectionWizardParts& parts, QWidget* parent)
{
    // The wizard holds a reference to the copy and is destroyed when the lambda returns, before
    // the copy's fate is settled by the result.
    return RunPagesOnCopy(link, [&](CDatabaseLink& copy) {
        CConnectionWizard wizard(copy, parts, parent);
        return wizard.exec() == QDialog::Accepted;
    });
}

bool ShowDatabaseProperties(CDatabaseLink& link, const ConnectionWizardParts& parts,
                            QWidget* parent)
{
    CDbaseProperties dialog(link, parts, parent);
    return dialog.exec() == QDialog::Accepted;
}

ConnectionWizardParts StandardConnectionWizardParts()
{
    ConnectionWizardParts parts;
    parts.tablePage = [](CDatabaseLink& link) { return new CDbasePage3(link); };
    parts.textPage = [](CDatabaseLink& link) { return new CDbasePage4(link); };
    parts.fieldsPage = [](CDatabaseLink& link) { return new CDbasePage5(link); };
    parts.dataLink = RunDataLinkDialog;
    parts.sqlFormat = [](CDatabaseLink& link, QWidget* parent) {
        CSQLDlg dialog(link, parent);
        return dialog.exec() == QDialog::Accepted;
    };
    return parts;
}

void InstallConnectionWizard(ConnectionWizardParts parts)
{
    // The parts go in before the object is registered, so nobody can reach it with empty ones; a
    // second call replaces them.
    theWizardServices.parts = std::move(parts);
    database_services::setLink(&theWizardServices);
}

/*
 * Builds the allergen preference page, which shows two notes, the read-only path of the definition
 * file and a button that opens the modal management dialog. The page holds no list data of its
 * own: the path comes from CAllergenList, and OnManage leaves editing to ManageAllergenDlg.
 */
#include "text/allergen_pref_pg.h"

#include "text/allergen_list.h"
#include "text/manage_allergen_dlg.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

CAllergenPrefPg::CAllergenPrefPg(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("CAllergenPrefPg"));
    setWindowTitle(tr("Allergens"));
    auto* bold = new QLabel(tr("Words of the allergen list are printed in bold in texts whose "
                               "case coercion is \"Bold Allergens\"."),
                            this);
    bold->setWordWrap(true);
    auto* responsibility =
        new QLabel(tr("The allergen list is a help only: checking that every allergen of a "
                      "label is marked remains the user's responsibility."),
                   this);
    responsibility->setWordWrap(true);
    m_path = new QLineEdit(this);
    m_path->setObjectName(QStringLiteral("1557"));
    m_path->setReadOnly(true);
    // Qt takes a single '&' in button text as a shortcut mark, so the doubled one shows as one
    // '&'.
    m_manage = new QPushButton(tr("View/Manage Allergens && Exceptions"), this);
    m_manage->setObjectName(QStringLiteral("1536"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(bold);
    layout->addWidget(responsibility);
    layout->addWidget(new QLabel(tr("Definition file:"), this));
    layout->addWidget(m_path);
    layout->addWidget(m_manage);
    layout->addStretch();

    connect(m_manage, &QPushButton::clicked, this, &CAllergenPrefPg::OnManage);
    // Called last because it writes into m_path, which must exist by then.
    OnInitDialog();
}

void CAllergenPrefPg::OnInitDialog()
{
    m_path->setText(CAllergenList::GetDefinitionFilePath());
}

void CAllergenPrefPg::OnManage()
{
    ManageAllergenDlg dialog(this);
    dialog.exec();
}

/*
 * Puts the logo label first in a vertical layout, so rows a form appends later stand below it. The
 * label stays empty until OnInitialUpdate or a direct ShowLogo call.
 */
#include "model/element_view.h"

#include <QFile>
#include <QIcon>
#include <QLabel>
#include <QVBoxLayout>

CElementView::CElementView(int formId, QWidget* parent) : QWidget(parent), m_formId(formId)
{
    setObjectName(QStringLiteral("CElementView"));
    m_layout = new QVBoxLayout(this);
    m_logo = new QLabel(this);
    m_logo->setObjectName(QStringLiteral("logo"));
    m_logo->setAlignment(Qt::AlignCenter);
    m_layout->addWidget(m_logo);
}

CElementView::~CElementView() = default;

void CElementView::OnInitialUpdate()
{
    ShowLogo();
}

void CElementView::ShowLogo()
{
    // The program's icon, built into the designer; empty where it is absent.
    const QString logo = QStringLiteral(":/icons/tavelle.svg");
    // The null pixmap also clears a picture set earlier.
    m_logo->setPixmap(QFile::exists(logo) ? QIcon(logo).pixmap(QSize(48, 48)) : QPixmap());
}

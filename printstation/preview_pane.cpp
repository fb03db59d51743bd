#include "printstation/preview_pane.h"

#include "document/sign_data.h"

#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include <utility>

CPreviewPane::CPreviewPane(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("PreviewWnd"));
    m_name = new QLabel(this);
    m_name->setObjectName(QStringLiteral("FileName"));
    m_folder = new QLabel(this);
    m_folder->setObjectName(QStringLiteral("Folder"));
    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("Title"));
    for (QLabel* l : {m_name, m_folder, m_title})
        l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_print = new QPushButton(tr("&Print"), this);
    m_print->setObjectName(QStringLiteral("Print"));
    m_print->setEnabled(false);
    connect(m_print, &QPushButton::clicked, this, &CPreviewPane::printRequested);

    auto* form = new QFormLayout;
    form->addRow(tr("Folder:"), m_folder);
    form->addRow(tr("File Name:"), m_name);
    form->addRow(tr("Title:"), m_title);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(form, 1);
    layout->addWidget(m_print, 0, Qt::AlignTop);
}

CPreviewPane::~CPreviewPane() = default;

bool CPreviewPane::Load(const QString& path)
{
    m_path.clear();
    bool opened = false;
    if (!path.isEmpty() && m_document) {
        // A label looked at is not a recent file; only printing makes it one.
        auto recent = std::exchange(m_document->AddToRecentFiles, {});
        opened = m_document->OnOpenDocument(QFileInfo(path).absoluteFilePath());
        m_document->AddToRecentFiles = std::move(recent);
        if (opened)
            m_path = path;
    }
    showLabel();
    return opened;
}

void CPreviewPane::SetFolder(const QString& folder)
{
    m_folder->setText(QDir::toNativeSeparators(folder));
}

QString CPreviewPane::FolderText() const
{
    return m_folder->text();
}

void CPreviewPane::showLabel()
{
    m_name->setText(m_path.isEmpty() ? QString() : QFileInfo(m_path).fileName());
    m_title->setText(m_path.isEmpty() || !m_document ? QString() : m_document->Title);
    m_print->setEnabled(!m_path.isEmpty());
}

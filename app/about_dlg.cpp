/*
 * Lays out the About box from the string table, the build's version number and the text the caller
 * passes in. The constructor does all the work, and the widgets belong to the dialog through Qt's
 * parent links. Once shown, the box only waits for OK.
 */
#include "app/about_dlg.h"

#include "platform/message_ids.h"
#include "platform/messages.h"
#include "tavelle_version.h"

#include <QDialogButtonBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

const double CAboutDlg::kProgramVersion = TAVELLE_VERSION_NUMBER;

QString CAboutDlg::VersionText()
{
    // Two decimals are fixed, so 6.09 gives "6.09" and 6.1 gives "6.10". Both parts go in through
    // one arg() call, so a percent sign in the translated word cannot be taken for a place marker.
    return QStringLiteral("%1 %2").arg(platform::StringTable::text(msg::kVersionWord),
                                       QString::number(kProgramVersion, 'f', 2));
}

CAboutDlg::CAboutDlg(const QString& aboutText, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(platform::StringTable::text(msg::kAboutCaption));
    auto* picture = new QLabel(this);
    picture->setPixmap(QIcon(QStringLiteral(":/icons/tavelle.svg")).pixmap(64, 64));
    // Keeps the icon level with the product line when the text column grows taller than it.
    picture->setAlignment(Qt::AlignTop);

    auto* product = new QLabel(platform::StringTable::text(msg::kProductLine), this);
    // Changes a copy of the label's own font, so family and size stay as the style set them.
    QFont bold = product->font();
    bold.setBold(true);
    product->setFont(bold);
    m_version = new QLabel(VersionText(), this);
    auto* legal = new QLabel(platform::StringTable::text(msg::kLegalNotice), this);
    legal->setWordWrap(true);
    auto* maker = new QLabel(tr("Brennock label design and printing software."), this);
    auto* credit =
        new QLabel(tr("Pictures are read and written through the Qt image formats."), this);
    credit->setWordWrap(true);

    m_aboutText = new QPlainTextEdit(this);
    m_aboutText->setReadOnly(true);
    // replace() edits in place, hence the copy of the constant argument.
    m_aboutText->setPlainText(
        QString(aboutText).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    m_aboutText->setVisible(!aboutText.isEmpty());

    auto* texts = new QVBoxLayout;
    texts->addWidget(product);
    texts->addWidget(m_version);
    texts->addWidget(legal);
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    texts->addWidget(line);
    texts->addWidget(maker);
    texts->addWidget(credit);
    texts->addWidget(m_aboutText);

    auto* top = new QHBoxLayout;
    top->addWidget(picture);
    // The stretch of 1 gives extra width to the texts, not to the picture.
    top->addLayout(texts, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(buttons);
    setMinimumWidth(420);
}

CAboutDlg::~CAboutDlg() = default;

/*
 * Shows a data-source link's settings and lets two of them be edited. The constructor builds the
 * controls and then fills them from the link, which is held by reference and must outlive the
 * dialog. Edits to the key field and the copy-quantity flag stay in the widgets until accept()
 * copies them into the link, so Cancel drops them. Advanced works on the same link directly,
 * outside that cycle.
 */
#include "database/dbase_properties.h"

#include "database/database_link.h"
#include "database/dbase_pages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// The delimiter radios' characters; any other character is Other.
constexpr char kDelimiters[] = {'\t', ';', ',', ' '};
// Both the number of entries in kDelimiters and the index of the radio after them; it also serves
// as the grid row of the Other box.
constexpr int kOther = 4;

} // namespace

CDbaseProperties::CDbaseProperties(CDatabaseLink& link, const ConnectionWizardParts& parts,
                                   QWidget* parent)
    : QDialog(parent), m_link(link), m_sqlFormat(parts.sqlFormat)
{
    setWindowTitle(tr("Database Connection Properties"));
    m_file = new QLineEdit(this);
    m_file->setReadOnly(true);
    m_type = new QLabel(this);
    m_view = new QLabel(this);
    m_key = new QComboBox(this);
    m_copyQty = new QCheckBox(tr("First Field Contains &Copy Quantity"), this);
    m_advanced = new QPushButton(tr("Ad&vanced..."), this);
    // An empty std::function converts to false, which greys the button out when no SQL Format
    // callback was supplied.
    m_advanced->setEnabled(static_cast<bool>(m_sqlFormat));

    m_schema = new QGroupBox(tr("Text Schema"), this);
    // The order must match kDelimiters, with Other last, because showTextSchema() uses an index
    // into that array to pick the radio.
    const char* names[] = {QT_TR_NOOP("&Tab"), QT_TR_NOOP("&Semicolon"), QT_TR_NOOP("C&omma"),
                           QT_TR_NOOP("S&pace"), QT_TR_NOOP("Ot&her")};
    auto* grid = new QGridLayout(m_schema);
    for (int i = 0; i < 5; ++i) {
        m_delimiters[i] = new QRadioButton(tr(names[i]), m_schema);
        grid->addWidget(m_delimiters[i], i, 0);
    }
    m_other = new QLineEdit(m_schema);
    m_other->setMaxLength(1);
    grid->addWidget(m_other, kOther, 1);
    m_charSet = new QComboBox(m_schema);
    m_charSet->addItems(TextCharacterSetNames());
    grid->addWidget(new QLabel(tr("File Type:"), m_schema), 5, 0);
    grid->addWidget(m_charSet, 5, 1);
    m_header = new QCheckBox(tr("First &Row Contains Field Names"), m_schema);
    grid->addWidget(m_header, 6, 0, 1, 2);
    // Display only.
    m_schema->setEnabled(false);

    auto* form = new QFormLayout;
    form->addRow(tr("File:"), m_file);
    form->addRow(tr("Type:"), m_type);
    form->addRow(tr("View:"), m_view);
    form->addRow(tr("&Key:"), m_key);
    form->addRow(m_copyQty);
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    box->addButton(m_advanced, QDialogButtonBox::ActionRole);
    // QDialog::accept is virtual, so this connection still reaches the override below that stores
    // the edits.
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_advanced, &QPushButton::clicked, this, [this] { OnAdvanced(); });
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_schema);
    layout->addWidget(box);

    m_file->setText(m_link.GetDisplayPath());
    m_type->setText(QString::fromLatin1(m_link.FileType->label));
    // A custom view takes precedence over the table name; a folder-based type without one leaves
    // the label blank.
    if (!m_link.CustomView.isEmpty())
        m_view->setText(database_services::views().FindViewName(m_link.CustomView));
    else if (!m_link.FileType->folderBased)
        m_view->setText(m_link.TableName());
    m_link.FillFieldCombo(m_key, m_link.GetKeyField());
    m_copyQty->setChecked(m_link.FirstFieldIsCopyQty != 0);
    if (m_link.FileTypeId() == DBFILE_TEXT)
        showTextSchema();
}

// Starts from Other and lets a match override it: ';' gives index 1, while '|' matches nothing,
// stays at 4 and is shown in the Other box.
void CDbaseProperties::showTextSchema()
{
    int index = kOther;
    for (int i = 0; i < kOther; ++i) {
        if (m_link.TextDelimiter == kDelimiters[i])
            index = i;
    }
    m_delimiters[index]->setChecked(true);
    if (index == kOther)
        m_other->setText(QString(QLatin1Char(m_link.TextDelimiter)));
    m_charSet->setCurrentIndex(TextCharacterSetIndex(m_link.TextCharSet));
    m_header->setChecked(m_link.TextHeader != 0);
}

void CDbaseProperties::OnAdvanced()
{
    // The SQL Format dialog stores its own OK, whatever ends this one.
    if (m_sqlFormat)
        m_sqlFormat(m_link, this);
}

void CDbaseProperties::accept()
{
    // With no current row, as in an empty list, the index is -1 and the key field is cleared.
    m_link.KeyField = m_key->currentIndex() < 0 ? QString() : m_key->currentText();
    m_link.FirstFieldIsCopyQty = m_copyQty->isChecked() ? 1 : 0;
    // Comes last so that the link is already updated when the dialog reports acceptance.
    QDialog::accept();
}

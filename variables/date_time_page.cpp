/*
 * Builds the two pages that edit a date/time stamp and the editor that shows them in a wizard or a
 * property sheet. The Format page picks a built-in format or takes a custom one and shows a
 * sample; the Offset page sets the fixed days and the source of the extra days. Each page loads
 * its controls from the stamp in its constructor, connects its signals last and writes back in
 * OnKillActive. InstallDateTimePages has to run before the stamp's RunWizard and EditProperties
 * can show these pages.
 */
#include "variables/date_time_page.h"

#include "model/database_service.h"
#include "platform/message_ids.h"
#include "platform/messages.h"
#include "variables/date_time.h"
#include "variables/script_environment.h"
#include "variables/script_page.h"
#include "variables/variable_database.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QVBoxLayout>
#include <QWizard>

#include <algorithm>
#include <limits>

namespace {

// The message of a box that must hold a whole number.
const char* const kNotAnInteger = "Please enter an integer.";

} // namespace

// ---- CDateTimePage1 -------------------------------------------------------

CDateTimePage1::CDateTimePage1(CDateTime* variable, QWidget* parent)
    : QWizardPage(parent), m_variable(variable)
{
    setTitle(tr("Format"));
    m_list = new QListWidget(this);
    auto* listLabel = new QLabel(tr("&Standard Formats:"), this);
    listLabel->setBuddy(m_list);
    m_custom = new QCheckBox(tr("&Custom Format:"), this);
    m_formatBox = new QLineEdit(this);
    m_sample = new QLabel(this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(listLabel);
    layout->addWidget(m_list, 1);
    auto* custom = new QHBoxLayout;
    custom->addWidget(m_custom);
    custom->addWidget(m_formatBox, 1);
    layout->addLayout(custom);
    auto* sample = new QHBoxLayout;
    sample->addWidget(new QLabel(tr("Sample:"), this));
    sample->addWidget(m_sample, 1);
    layout->addLayout(sample);

    // The page's one moment: every sample shows it.
    m_time = CDateTime::Environment().currentTime();
    // While this is set OnListChanged ignores row changes, so filling the list cannot overwrite
    // the stored format.
    m_loading = true;
    for (const char* f : CDateTime::DateFormatTable) {
        QString text;
        // The list shows samples, not conversion codes. Row i stands for entry i of
        // DateFormatTable, so the items must not be sorted or filtered.
        CDateTime::FormatTime(text, QString::fromLatin1(f), m_time);
        m_list->addItem(text);
    }
    m_formatBox->setText(m_variable->format);
    // Called by hand because the signal is not connected yet; the search below needs the sample
    // text.
    OnFormatChanged();
    // The stored format is matched by the text it gives now, not by its codes, and the first equal
    // row wins. A custom format that happens to give the same text as a built-in one therefore
    // selects that row. The edit box still holds the stored format, so leaving the page unchanged
    // does not replace it.
    const QString shown = m_sample->text();
    int found = -1;
    for (int i = 0; i < m_list->count() && found < 0; ++i)
        if (m_list->item(i)->text().compare(shown, Qt::CaseInsensitive) == 0)
            found = i;
    if (found >= 0) {
        m_list->setCurrentRow(found);
        m_formatBox->setEnabled(false);
    } else {
        // Not connected yet, so this does not run OnCustomToggled and the box does not take the
        // focus when the page opens.
        m_custom->setChecked(true);
    }
    m_loading = false;

    connect(m_list, &QListWidget::currentRowChanged, this, [this](int row) { OnListChanged(row); });
    connect(m_custom, &QCheckBox::toggled, this, [this](bool on) { OnCustomToggled(on); });
    connect(m_formatBox, &QLineEdit::textChanged, this, [this] { OnFormatChanged(); });
}

void CDateTimePage1::OnListChanged(int row)
{
    if (m_loading || row < 0 || row >= CDateTime::DateFormatCount)
        return;
    // Changing the text runs OnFormatChanged, which refreshes the sample.
    m_formatBox->setText(QString::fromLatin1(CDateTime::DateFormatTable[size_t(row)]));
    // Without the block, clearing the check box would call OnCustomToggled, which handles the
    // user's own click.
    const QSignalBlocker block(m_custom);
    m_custom->setChecked(false);
    m_formatBox->setEnabled(false);
}

void CDateTimePage1::OnCustomToggled(bool on)
{
    if (on) {
        m_formatBox->setEnabled(true);
        m_formatBox->selectAll();
        m_formatBox->setFocus();
        return;
    }
    m_formatBox->setEnabled(false);
    // A list can have a current row with nothing selected, so both are tested; with neither, the
    // default format is taken.
    if (m_list->currentRow() < 0 || m_list->selectedItems().isEmpty())
        m_list->setCurrentRow(0);
    const int row = m_list->currentRow();
    // Written here as well because setCurrentRow sends no signal when the row was already current,
    // for example when the box is ticked and cleared again without choosing another row.
    if (row >= 0 && row < CDateTime::DateFormatCount)
        m_formatBox->setText(QString::fromLatin1(CDateTime::DateFormatTable[size_t(row)]));
}

void CDateTimePage1::OnFormatChanged()
{
    QString text;
    // Trimmed in the same way as in OnKillActive, so the sample shows the format that will be
    // stored.
    CDateTime::FormatTime(text, CDateTime::TrimFormat(m_formatBox->text()), m_time);
    m_sample->setText(text);
    // The focus tells typing apart from a text set by a list choice. Typed text no longer belongs
    // to a row, so the selection is dropped; after a list choice it has to stay.
    if (m_formatBox->hasFocus()) {
        const QSignalBlocker block(m_list);
        m_list->setCurrentRow(-1);
        m_list->clearSelection();
    }
}

bool CDateTimePage1::OnKillActive()
{
    m_variable->format = CDateTime::TrimFormat(m_formatBox->text());
    return true;
}

// ---- CDateTimePage2 -------------------------------------------------------

CDateTimePage2::CDateTimePage2(CDateTime* variable, QWidget* parent)
    : QWizardPage(parent), m_variable(variable)
{
    setTitle(tr("Offset"));
    m_normal = new QRadioButton(tr("&Apply date/time of printing (normal)"), this);
    m_offset = new QRadioButton(tr("&Offset printing date/time by :"), this);
    m_days = new QLineEdit(this);
    m_weeks = new QLineEdit(this);
    m_daysLabel = new QLabel(tr("&Days"), this);
    m_daysLabel->setBuddy(m_days);
    m_weeksLabel = new QLabel(tr("&Weeks"), this);
    m_weeksLabel->setBuddy(m_weeks);
    m_allow =
        new QCheckBox(tr("Allow additional offset (in days) to be &entered at print time"), this);
    m_source = new QComboBox(this);
    m_sourceLabel = new QLabel(tr("Source"), this);
    m_fields = new QComboBox(this);
    m_fieldLabel = new QLabel(tr("Field"), this);
    m_prompt = new QLineEdit(this);
    m_promptLabel = new QLabel(tr("&Prompt"), this);
    m_promptLabel->setBuddy(m_prompt);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_normal);
    layout->addWidget(m_offset);
    auto* offset = new QHBoxLayout;
    offset->addWidget(m_weeks);
    offset->addWidget(m_weeksLabel);
    offset->addWidget(m_days);
    offset->addWidget(m_daysLabel);
    offset->addStretch(1);
    layout->addLayout(offset);
    layout->addWidget(m_allow);
    auto* grid = new QGridLayout;
    grid->addWidget(m_sourceLabel, 0, 0);
    grid->addWidget(m_source, 0, 1);
    grid->addWidget(m_fieldLabel, 1, 0);
    grid->addWidget(m_fields, 1, 1);
    grid->addWidget(m_promptLabel, 2, 0);
    grid->addWidget(m_prompt, 2, 1);
    layout->addLayout(grid);
    layout->addStretch(1);

    m_loading = true;
    const CDateTime& v = *m_variable;
    (v.offsetDays || v.allowAdditional ? m_offset : m_normal)->setChecked(true);
    // Division truncates towards zero, so both parts carry the same sign: 10 days show as 1 week
    // and 3 days, -10 as -1 week and -3 days. OnKillActive adds them up to the same total.
    m_days->setText(QString::number(v.offsetDays % 7));
    m_weeks->setText(QString::number(v.offsetDays / 7));
    m_allow->setChecked(v.allowAdditional != 0);
    // The prompt to go back to when the user returns to the keyboard source, as choosing a field
    // overwrites the box.
    m_prompt0 = v.allowAdditional ? v.Prompt : QString();
    m_prompt->setText(m_prompt0);
    // Keyboard must stay item 0 and database item 1: other methods of the page test the index,
    // while OnKillActive stores the code kept as the item's data.
    m_source->addItem(platform::StringTable::text(msg::kKeyboardSource),
                      int(CDateTime::sourceKeyboard));
    m_source->addItem(platform::StringTable::text(msg::kDatabaseSource),
                      int(CDateTime::sourceDatabase));
    // A program that cannot connect links offers no database source.
    if (!variable_services::databaseLink().CanConnect()) {
        if (auto* model = qobject_cast<QStandardItemModel*>(m_source->model()))
            model->item(1)->setEnabled(false);
    }
    // The last source that was accepted; OnSourceChanged returns to it when a new choice cannot be
    // carried out.
    m_sourceIndex = v.source == CDateTime::sourceDatabase ? 1 : 0;
    m_source->setCurrentIndex(m_sourceIndex);
    if (v.source == CDateTime::sourceDatabase)
        FillFields();
    m_loading = false;
    UpdateControls();

    // The two radio buttons exclude each other, so watching one of them catches both changes.
    connect(m_normal, &QRadioButton::toggled, this, [this] { UpdateControls(); });
    connect(m_allow, &QCheckBox::toggled, this, [this] { UpdateControls(); });
    // The activated signal comes from a user's choice and not from setCurrentIndex, so
    // OnSourceChanged can put the old source back without calling itself.
    connect(m_source, qOverload<int>(&QComboBox::activated), this,
            [this](int index) { OnSourceChanged(index); });
    connect(m_fields, qOverload<int>(&QComboBox::activated), this,
            [this](int index) { OnFieldChanged(index); });
}

void CDateTimePage2::FillFields()
{
    QStringList names = variable_services::databaseLink().FieldNames();
    names.sort(Qt::CaseInsensitive);
    m_fields->clear();
    m_fields->addItems(names);
    // A field that the database does not have gives -1, which leaves the box without a selection.
    // The sort ignores case, but this search does not.
    m_fields->setCurrentIndex(int(names.indexOf(m_variable->fieldName)));
}

void CDateTimePage2::UpdateControls()
{
    const bool offset = m_offset->isChecked();
    for (QWidget* w : {static_cast<QWidget*>(m_days), static_cast<QWidget*>(m_weeks),
                       static_cast<QWidget*>(m_daysLabel), static_cast<QWidget*>(m_weeksLabel),
                       static_cast<QWidget*>(m_allow)})
        w->setEnabled(offset);
    // Each group depends on the one before: the offset radio enables the check box, the check box
    // enables source and prompt, and the database source enables the field list. Disabled controls
    // keep their contents.
    const bool extra = offset && m_allow->isChecked();
    for (QWidget* w : {static_cast<QWidget*>(m_source), static_cast<QWidget*>(m_sourceLabel),
                       static_cast<QWidget*>(m_prompt), static_cast<QWidget*>(m_promptLabel)})
        w->setEnabled(extra);
    const bool database = extra && m_source->currentIndex() == 1;
    m_fields->setEnabled(database);
    m_fieldLabel->setEnabled(database);
}

void CDateTimePage2::OnSourceChanged(int index)
{
    if (index == 0) {
        m_fields->clear();
        m_prompt->setText(m_prompt0);
        m_sourceIndex = 0;
    } else if (index == 1) {
        VariableDatabaseLink& link = variable_services::databaseLink();
        // The stamp cannot take a database field while the data store is the link in use, so the
        // user is told and the old source comes back.
        if (services::database().LinkType() == 1) {
            platform::ShowMessage(msg::kDataStoreInUse, platform::MB_ICONINFORMATION);
            m_source->setCurrentIndex(m_sourceIndex);
        } else if (link.CanConnect() && (link.IsConnected() || link.RunConnectionWizard(this))) {
            // Reached with a connection that was already open or that the wizard has just made;
            // the wizard is not run when one is open.
            FillFields();
            // With no field selected the prompt stays as it was until OnFieldChanged sets it.
            if (m_fields->currentIndex() >= 0)
                m_prompt->setText(m_fields->currentText());
            m_sourceIndex = 1;
        } else {
            // There is no way to connect, or the connection wizard did not succeed.
            m_source->setCurrentIndex(m_sourceIndex);
        }
    }
    UpdateControls();
}

void CDateTimePage2::OnFieldChanged(int index)
{
    if (index >= 0)
        m_prompt->setText(m_fields->itemText(index));
}

bool CDateTimePage2::OnKillActive()
{
    bool daysOk = false;
    bool weeksOk = false;
    // Both boxes are checked even when the normal radio has them disabled. An empty box is no
    // number and is refused too; zero has to be typed.
    const int days = m_days->text().trimmed().toInt(&daysOk);
    const int weeks = m_weeks->text().trimmed().toInt(&weeksOk);
    if (!daysOk || !weeksOk) {
        platform::ShowMessageText(QString::fromLatin1(kNotAnInteger), platform::MB_ICONWARNING);
        // When both boxes are wrong, the days box gets the focus. The return below comes before
        // anything is written, so the stamp keeps its settings.
        QLineEdit* bad = daysOk ? m_weeks : m_days;
        bad->selectAll();
        bad->setFocus();
        return false;
    }
    CDateTime& v = *m_variable;
    if (m_offset->isChecked()) {
        // Weeks x 7 + days in 64 bits, held within the stored 32 bits.
        const qint64 total = qint64(weeks) * 7 + days;
        // For example, 400,000,000 weeks make 2,800,000,000 days, which is stored as
        // 2,147,483,647.
        v.offsetDays = qint32(std::clamp<qint64>(total, std::numeric_limits<qint32>::min(),
                                                 std::numeric_limits<qint32>::max()));
    } else {
        v.offsetDays = 0;
    }
    // The check box counts whatever the radio: a ticked box chosen before the
    // normal radio keeps the extra days (the page then opens on the offset).
    v.allowAdditional = m_allow->isChecked() ? 1 : 0;
    // With the box clear, source, field name and prompt keep what the stamp had before.
    if (v.allowAdditional) {
        v.source = m_source->currentData().toInt();
        // The name is emptied for the keyboard source or when no field is selected, so an earlier
        // field does not linger.
        v.fieldName = v.source == CDateTime::sourceDatabase && m_fields->currentIndex() >= 0
                          ? m_fields->currentText()
                          : QString();
        v.Prompt = m_prompt->text();
    }
    // From now on, going back to the keyboard source restores this accepted prompt instead of the
    // one the page opened with.
    m_prompt0 = m_prompt->text();
    return true;
}

// ---- the editor -------------------------------------------------------------

namespace {

class DateTimePages : public DateTimeEditor
{
public:
    // The pages write straight into variable, so a false answer does not promise that it is
    // unchanged. RunWizard and EditProperties of the stamp therefore pass a separate object and
    // drop it on false.
    bool Run(CDateTime& variable, QWidget* parent, bool wizard) override
    {
        if (wizard) {
            QWizard sheet(parent);
            sheet.setWindowTitle(QString());
            // The wizard takes ownership of its pages and deletes them when it goes out of scope.
            sheet.addPage(new CDateTimePage1(&variable));
            sheet.addPage(new CDateTimePage2(&variable));
            return sheet.exec() == QDialog::Accepted;
        }
        CScriptSheet sheet(platform::StringTable::text(msg::kDateTimeCaption), parent);
        // The caption is translated through the page's own class, so it shares the translation of
        // the title set in the page's constructor.
        sheet.AddPage(new CDateTimePage1(&variable), CDateTimePage1::tr("Format"));
        sheet.AddPage(new CDateTimePage2(&variable), CDateTimePage2::tr("Offset"));
        return sheet.exec() == QDialog::Accepted;
    }
};

} // namespace

void InstallDateTimePages()
{
    // Static because setDateTimeEditor stores just the address, which has to stay valid after this
    // function returns. Calling it again installs the same object.
    static DateTimePages pages;
    RegisterDateTimeClass();
    variable_services::setDateTimeEditor(&pages);
}

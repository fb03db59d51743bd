#pragma once

#include <QWizardPage>

class CDateTime;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QRadioButton;

// The "Format" page of the date/time stamp: a built-in format picked by its
// sample at the page's time, or a custom format with its sample.
class CDateTimePage1 : public QWizardPage
{
    Q_OBJECT
public:
    explicit CDateTimePage1(CDateTime* variable, QWidget* parent = nullptr);

    // Leaving the page: stores the format (a final lone "%" dropped).
    bool OnKillActive();
    bool validatePage() override { return OnKillActive(); }

    qint64 PageTime() const { return m_time; }
    QListWidget* FormatList() const { return m_list; }
    QCheckBox* CustomCheck() const { return m_custom; }
    QLineEdit* FormatBox() const { return m_formatBox; }
    QLabel* Sample() const { return m_sample; }

private:
    void OnListChanged(int row);
    void OnCustomToggled(bool on);
    void OnFormatChanged();

    CDateTime* m_variable;
    qint64 m_time = 0;
    bool m_loading = false;
    QListWidget* m_list;
    QCheckBox* m_custom;
    QLineEdit* m_formatBox;
    QLabel* m_sample;
};

// The "Offset" page: days and weeks added to the printing time, and extra
// days typed at print time or read from a database field.
class CDateTimePage2 : public QWizardPage
{
    Q_OBJECT
public:
    explicit CDateTimePage2(CDateTime* variable, QWidget* parent = nullptr);

    // Leaving the page: false (after a message) when Days or Weeks is no
    // integer; otherwise stores the offset and the extra-days source.
    bool OnKillActive();
    bool validatePage() override { return OnKillActive(); }

    QRadioButton* NormalRadio() const { return m_normal; }
    QRadioButton* OffsetRadio() const { return m_offset; }
    QLineEdit* DaysBox() const { return m_days; }
    QLineEdit* WeeksBox() const { return m_weeks; }
    QCheckBox* AllowCheck() const { return m_allow; }
    QComboBox* SourceList() const { return m_source; }
    QComboBox* FieldList() const { return m_fields; }
    QLineEdit* PromptBox() const { return m_prompt; }

private:
    void UpdateControls();
    void OnSourceChanged(int index);
    void OnFieldChanged(int index);
    void FillFields();

    CDateTime* m_variable;
    QString m_prompt0;
    int m_sourceIndex = 0;
    bool m_loading = false;
    QRadioButton* m_normal;
    QRadioButton* m_offset;
    QLineEdit* m_days;
    QLineEdit* m_weeks;
    QLabel* m_daysLabel;
    QLabel* m_weeksLabel;
    QCheckBox* m_allow;
    QComboBox* m_source;
    QLabel* m_sourceLabel;
    QComboBox* m_fields;
    QLabel* m_fieldLabel;
    QLineEdit* m_prompt;
    QLabel* m_promptLabel;
};

// Installs the wizard and the "Date/Time Stamp Properties" sheet as the
// date/time stamp's editor.
void InstallDateTimePages();

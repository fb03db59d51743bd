#pragma once

#include "variables/price_format.h"

#include <QDialog>
#include <QWidget>
#include <QWizardPage>

#include <memory>

class CPriceSample;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QRadioButton;
class QToolButton;

// The format names in the order a sorted list or combo box shows them:
// letter case aside.
QStringList SortedFormatNames(const CPriceFormatList& list, bool withStandard);

// The control a price sample draws itself into.
class CPriceSampleArea : public QWidget
{
public:
    explicit CPriceSampleArea(QWidget* parent = nullptr);
    // Takes the area as the sample's window and frame.
    void Attach(CPriceSample* sample);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    CPriceSample* m_sample = nullptr;
};

// One part of a price format on a page of the "Price Format" wizard or sheet:
// its text (none for the secondary amount), its size relative to the primary
// amount and its alignment, with the part's own options, over a live sample
// that shows the part in red. Part 5 stands for the thousands separator.
class CPriceElmtPage : public QWizardPage
{
    Q_OBJECT
public:
    static constexpr int ThousandsSeparator = 5;

    CPriceElmtPage(tagPRICEFORMAT* format, int part, CPriceSample* sample,
                   QWidget* parent = nullptr);

    // Fills the controls from the working format; run once, on the first
    // activation.
    void OnInitDialog();
    // The page becomes the one shown: its sample data and highlight.
    void OnSetActive();
    // Leaving the page: false after the range message when the size box
    // holds no size from 10 to 100.
    bool OnKillActive();
    bool validatePage() override { return OnKillActive(); }

    int Part() const { return m_part; }
    // The size percentage last exchanged with the size box.
    int Size() const { return m_size; }

    QLabel* Title() const { return m_title; }
    QRadioButton* NoneRadio() const { return m_none; }
    QRadioButton* TextRadio() const { return m_textRadio; }
    QLineEdit* TextBox() const { return m_text; }
    // Part 0: Prefix and Suffix; part 3: Always and Never.
    QCheckBox* ShowFirst() const { return m_show1; }
    QCheckBox* ShowSecond() const { return m_show2; }
    QCheckBox* NonZeroCheck() const { return m_nonZero; }
    QCheckBox* PrimaryCheck() const { return m_primary; }
    QLabel* ShowLabel() const { return m_showLabel; }
    QLineEdit* SizeBox() const { return m_sizeBox; }
    QToolButton* SizeUp() const { return m_up; }
    QToolButton* SizeDown() const { return m_down; }
    QComboBox* AlignmentCombo() const { return m_alignment; }
    CPriceSampleArea* SampleArea() const { return m_area; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString& editedText();
    void OnTextChanged(const QString& text);
    void OnNone();
    void OnTextRadio();
    void OnSizeChanged();
    void OnSizeStep(int step);
    // Reads the size box into the format; false after the range message.
    bool exchangeSize();
    void OnAlignmentChanged(int index);
    void OnShowFirst(bool ticked);
    void OnShowSecond(bool ticked);
    void OnNonZero(bool ticked);
    void OnPrimary(bool ticked);
    void enableSymbol(bool on);
    void refreshSample();

    tagPRICEFORMAT* m_format;
    int m_part;
    CPriceSample* m_sample;
    int m_size = 100;
    bool m_initialised = false;
    bool m_checking = false;

    QLabel* m_title;
    QLabel* m_symbolLabel;
    QRadioButton* m_none;
    QRadioButton* m_textRadio;
    QLineEdit* m_text;
    QLabel* m_showLabel;
    QCheckBox* m_show1;
    QCheckBox* m_show2;
    QCheckBox* m_nonZero;
    QCheckBox* m_primary;
    QLabel* m_sizeLabel;
    QLineEdit* m_sizeBox;
    QToolButton* m_up;
    QToolButton* m_down;
    QLabel* m_percent;
    QLabel* m_alignmentLabel;
    QComboBox* m_alignment;
    CPriceSampleArea* m_area;
};

// The last page of the new-format wizard: the format's unique name.
class CFormatNamePage : public QWizardPage
{
    Q_OBJECT
public:
    CFormatNamePage(const CPriceFormatList* list, tagPRICEFORMAT* format, CPriceSample* sample,
                    QWidget* parent = nullptr);
    void OnSetActive();
    // An empty name or one the list has: 63046 and the page stays.
    bool OnWizardFinish();
    bool validatePage() override { return OnWizardFinish(); }

    QLineEdit* NameBox() const { return m_name; }
    CPriceSampleArea* SampleArea() const { return m_area; }

private:
    const CPriceFormatList* m_list;
    tagPRICEFORMAT* m_format;
    CPriceSample* m_sample;
    QLineEdit* m_name;
    CPriceSampleArea* m_area;
};

// "Select Price Format": the format names sorted, the chosen one's sample
// beside them; a double-click chooses as OK does.
class CFormatSelect : public QDialog
{
    Q_OBJECT
public:
    CFormatSelect(const CPriceFormatList* list, const QString& initialName, bool withStandard,
                  QWidget* parent = nullptr);
    ~CFormatSelect() override;

    // The name chosen; on OK the selected entry's.
    QString SelectedName;

    QListWidget* List() const { return m_list; }
    CPriceSample* Sample() const { return m_sample.get(); }
    CPriceSampleArea* SampleArea() const { return m_area; }

    void accept() override;

private:
    void OnSelectionChanged();

    const CPriceFormatList* m_formats;
    std::unique_ptr<CPriceSample> m_sample;
    QListWidget* m_list;
    CPriceSampleArea* m_area;
};

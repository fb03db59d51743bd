#pragma once

#include <QString>
#include <QStringList>
#include <QWizardPage>

class CDatabaseLink;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTreeWidget;

// The connection wizard's pages after the type page. Each works on the link
// it was given (the wizard's working copy), reads it again whenever it becomes
// active and applies its settings when Next or Finish is pressed; a page that
// cannot apply them stays, the reason shown. Routing is the wizard's.

// The table page: the tables and views of the connected database, or a
// custom view chosen in the Custom Views dialog; for spreadsheets (Excel) the
// first-row-has-names flag, applied by reconnecting.
class CDbasePage3 : public QWizardPage
{
    Q_OBJECT
public:
    explicit CDbasePage3(CDatabaseLink& workingCopy, QWidget* parent = nullptr);

    void initializePage() override;
    bool validatePage() override;
    // The Custom Views button: the dialog over the application's view list;
    // a view chosen with Use is remembered and Next pressed.
    void OnCustomViews();

    QListWidget* TableList() const { return m_tables; }
    QPushButton* CustomViewsButton() const { return m_customViews; }
    QCheckBox* HeaderBox() const { return m_header; }
    // The custom view chosen since the page became active; empty when none.
    const QString& ChosenView() const { return m_viewName; }

private:
    void pressNext();

    CDatabaseLink& m_link;
    QString m_viewName;
    QListWidget* m_tables;
    QPushButton* m_customViews;
    QCheckBox* m_header;
};

// The character sets a text link offers, in TextCharSet order, and the row
// of a link's set (ANSI for a value outside them).
QStringList TextCharacterSetNames();
int TextCharacterSetIndex(int textCharSet);

// The text-format page: the delimiter (Tab, Semicolon, Comma, Space or one
// Other character), the file's character set and its header flag, read from
// SCHEMA.INI when the page first shows a file (with its declared columns) and
// written back to it at Finish.
class CDbasePage4 : public QWizardPage
{
    Q_OBJECT
public:
    enum Delimiter
    {
        Tab,
        Semicolon,
        Comma,
        Space,
        Other,
    };

    explicit CDbasePage4(CDatabaseLink& workingCopy, QWidget* parent = nullptr);

    void initializePage() override;
    bool validatePage() override;
    // Selects the radio of choice; any choice but Other empties the Other box.
    void SelectDelimiter(Delimiter choice);

    QRadioButton* DelimiterButton(Delimiter d) const;
    QLineEdit* OtherBox() const { return m_other; }
    QComboBox* FileTypeBox() const { return m_fileType; }
    QCheckBox* HeaderBox() const { return m_header; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CDatabaseLink& m_link;
    QButtonGroup* m_delimiters;
    QLineEdit* m_other;
    QComboBox* m_fileType;
    QCheckBox* m_header;
    // The file whose SCHEMA.INI section the link took; coming back to the
    // page keeps what was chosen for it since.
    QString m_schemaRead;
};

// The sort-field page: the fields of the table or view, the selected one
// becoming the key field; for text files each column's name and type can be
// changed and Finish writes them to SCHEMA.INI.
class CDbasePage5 : public QWizardPage
{
    Q_OBJECT
public:
    explicit CDbasePage5(CDatabaseLink& workingCopy, QWidget* parent = nullptr);

    void initializePage() override;
    bool validatePage() override;
    // A row chosen in the list; a click on no row keeps the previous one.
    void OnClickFieldList(int row);
    void OnKillFocusName();
    void OnSelChangeType();

    QTreeWidget* FieldList() const { return m_fields; }
    QLineEdit* NameBox() const { return m_name; }
    QComboBox* TypeBox() const { return m_type; }
    // The remembered row; -1 when none.
    int SelectedRow() const { return m_selected; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool isText() const;
    void showRow();

    CDatabaseLink& m_link;
    int m_selected = -1;
    QTreeWidget* m_fields;
    QLabel* m_nameLabel;
    QLineEdit* m_name;
    QLabel* m_typeLabel;
    QComboBox* m_type;
};

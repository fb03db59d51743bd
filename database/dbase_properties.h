#pragma once

#include "database/connection_wizard.h"

#include <QDialog>

class CDatabaseLink;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

// The Database Connection Properties dialog of a data-source link: its file,
// type and view shown, the key field and the copy-quantity flag to change,
// the SQL Format dialog behind Advanced... and, for text files, the text
// schema shown but not changeable. OK stores only the key field and the flag.
class CDbaseProperties : public QDialog
{
    Q_OBJECT
public:
    CDbaseProperties(CDatabaseLink& link, const ConnectionWizardParts& parts,
                     QWidget* parent = nullptr);

    void accept() override;

    QLineEdit* FileBox() const { return m_file; }
    QLabel* TypeText() const { return m_type; }
    QLabel* ViewText() const { return m_view; }
    QComboBox* KeyList() const { return m_key; }
    QCheckBox* CopyQuantityBox() const { return m_copyQty; }
    QPushButton* AdvancedButton() const { return m_advanced; }
    QGroupBox* TextSchema() const { return m_schema; }
    // Tab, Semicolon, Comma, Space, Other.
    QRadioButton* DelimiterRadio(int index) const { return m_delimiters[index]; }
    QLineEdit* OtherBox() const { return m_other; }
    QComboBox* FileTypeCombo() const { return m_charSet; }
    QCheckBox* HeaderBox() const { return m_header; }

private:
    void OnAdvanced();
    void showTextSchema();

    CDatabaseLink& m_link;
    std::function<bool(CDatabaseLink&, QWidget*)> m_sqlFormat;
    QLineEdit* m_file;
    QLabel* m_type;
    QLabel* m_view;
    QComboBox* m_key;
    QCheckBox* m_copyQty;
    QPushButton* m_advanced;
    QGroupBox* m_schema;
    QRadioButton* m_delimiters[5];
    QLineEdit* m_other;
    QComboBox* m_charSet;
    QCheckBox* m_header;
};

#pragma once

#include <QWidget>

class QLineEdit;
class QPushButton;

// The "Allergens" preference page: where the definition file lives, and the
// button that opens "Manage Allergens & Exceptions".
class CAllergenPrefPg : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kTemplateId = 415;
    explicit CAllergenPrefPg(QWidget* parent = nullptr);

    void OnInitDialog();
    void OnManage();

    QLineEdit* PathEdit() const { return m_path; }
    QPushButton* ManageButton() const { return m_manage; }

private:
    QLineEdit* m_path = nullptr;
    QPushButton* m_manage = nullptr;
};

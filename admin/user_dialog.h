#pragma once

#include "admin/admin_settings.h"

#include <QDialog>

#include <functional>

class QComboBox;
class QLineEdit;

// Adds a user or edits one (dialog "New User" / "User Edit"). The stored
// password is never shown: in edit mode the field starts empty and an empty
// field keeps the password; any typed password, new or changed, must be
// confirmed (letter case ignored, as the log-on compares) and is stored as a
// fresh hash.
class CUserDialog : public QDialog
{
    Q_OBJECT

public:
    // list: the users, for the duplicate test and to tell the manager (its
    // first record); record: the user edited, or the new record.
    CUserDialog(QWidget* parent, const CUserList& list, tagUSERPROFILE& record, bool isNew);

    void accept() override;

    // Asks for the confirmation; by default runs CPasswordDlg.
    std::function<QString(QWidget* parent)> confirmPassword;

    QLineEdit* NameEdit() const { return m_name; }
    QLineEdit* PasswordEdit() const { return m_password; }
    QComboBox* AccessCombo() const { return m_access; }

private:
    const CUserList& m_list;
    tagUSERPROFILE& m_record;
    bool m_isNew;
    QLineEdit* m_name;
    QLineEdit* m_password;
    QComboBox* m_access;
};

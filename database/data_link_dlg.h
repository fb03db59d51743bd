#pragma once

#include "database/wizard_pages.h"

#include <QDialog>

class CDatabaseLink;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;

// The connection dialog of the wizard's OLE DB type: an ODBC data source (or
// a driver and a database file) or a PostgreSQL server. OK connects the link,
// read-only, to the composed connection string; a refused value or a failed
// connection keeps the dialog open. The password is used for that one
// connection and is never part of the string.
class CDataLinkDlg : public QDialog
{
    Q_OBJECT
public:
    explicit CDataLinkDlg(CDatabaseLink& link, QWidget* parent = nullptr);

    // The fields as typed.
    DataLinkFields Fields() const;
    // The ODBC data sources and drivers offered again (the dialog lists them
    // when it is made).
    void RefreshOdbcLists();
    void accept() override;

    QRadioButton* OdbcButton() const { return m_odbc; }
    QRadioButton* PostgresButton() const { return m_postgres; }
    QComboBox* DataSourceBox() const { return m_dataSource; }
    QComboBox* DriverBox() const { return m_driver; }
    QLineEdit* DatabaseFileBox() const { return m_databaseFile; }
    QLineEdit* HostBox() const { return m_host; }
    QLineEdit* PortBox() const { return m_port; }
    QLineEdit* DatabaseBox() const { return m_database; }
    QLineEdit* UserBox() const { return m_user; }
    QLineEdit* PasswordBox() const { return m_password; }

private:
    void fillFromLink();
    void showKind();
    void browseFile();
    QLineEdit* fieldNamed(const QString& error) const;

    CDatabaseLink& m_link;
    QRadioButton* m_odbc;
    QRadioButton* m_postgres;
    QStackedWidget* m_pages;
    QComboBox* m_dataSource;
    QComboBox* m_driver;
    QLineEdit* m_databaseFile;
    QPushButton* m_browse;
    QLineEdit* m_host;
    QLineEdit* m_port;
    QLineEdit* m_database;
    QLineEdit* m_user;
    QLineEdit* m_password;
};

// Runs the dialog over parent: true when it ended with the link an OLE DB
// link connected to the new connection string; false when cancelled. Only a
// connection attempt changes the link (a failed one leaves it closed on the
// tried string, as Connect does).
bool RunDataLinkDialog(CDatabaseLink& link, QWidget* parent);

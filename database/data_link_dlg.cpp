/*
 * Lets the user describe an ODBC source or a PostgreSQL server and connects a link to it. The
 * constructor builds both field pages, fills the ODBC lists and then shows what the link's stored
 * string holds. On OK, accept gathers the fields of the chosen kind, has them composed into a
 * connection string and connects the link with the password held apart from that string. A refusal
 * or a failed connection returns to the open dialog, so QDialog::accept is reached only with a
 * connected link.
 */
#include "data_link_dlg.h"

#include "database/connection_source.h"
#include "database/database_link.h"
#include "database/odbc_sources.h"
#include "database/sql_connection.h"
#include "model/globals.h"
#include "platform/messages.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

QLineEdit* lineEdit(const char* name, QWidget* parent)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    return e;
}

QComboBox* editableCombo(const char* name, QWidget* parent)
{
    auto* c = new QComboBox(parent);
    c->setObjectName(QLatin1String(name));
    c->setEditable(true);
    // Without this, pressing Enter would add the typed text to the list of installed names.
    c->setInsertPolicy(QComboBox::NoInsert);
    return c;
}

// Refills the combo with names, keeping the text the user typed.
void setNames(QComboBox* combo, const QStringList& names)
{
    // The text is saved first because clear() empties the edit box and adding items to an empty
    // combo selects the first one. Index -1 undoes that selection before the text goes back.
    const QString text = combo->currentText();
    combo->clear();
    combo->addItems(names);
    combo->setCurrentIndex(-1);
    combo->setEditText(text);
}

} // namespace

CDataLinkDlg::CDataLinkDlg(CDatabaseLink& link, QWidget* parent) : QDialog(parent), m_link(link)
{
    setWindowTitle(tr("Database Connection"));
    m_odbc = new QRadioButton(tr("&ODBC data source"), this);
    m_odbc->setObjectName(QStringLiteral("odbc"));
    m_postgres = new QRadioButton(tr("&PostgreSQL server"), this);
    m_postgres->setObjectName(QStringLiteral("postgres"));
    // Checked before toggled is connected below, so showKind does not run while the pages are
    // still unbuilt.
    m_odbc->setChecked(true);

    m_pages = new QStackedWidget(this);
    auto* odbcPage = new QWidget(m_pages);
    m_dataSource = editableCombo("dataSource", odbcPage);
    m_driver = editableCombo("driver", odbcPage);
    m_databaseFile = lineEdit("databaseFile", odbcPage);
    m_browse = new QPushButton(tr("&Browse..."), odbcPage);
    // Keeps Enter in a field from pressing Browse instead of OK.
    m_browse->setAutoDefault(false);
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(m_databaseFile, 1);
    fileRow->addWidget(m_browse);
    auto* odbcForm = new QFormLayout(odbcPage);
    odbcForm->addRow(tr("&Data source:"), m_dataSource);
    odbcForm->addRow(tr("or dri&ver:"), m_driver);
    odbcForm->addRow(tr("with database &file:"), fileRow);
    m_pages->addWidget(odbcPage);

    auto* postgresPage = new QWidget(m_pages);
    m_host = lineEdit("host", postgresPage);
    m_host->setPlaceholderText(tr("host name or socket folder"));
    m_port = lineEdit("port", postgresPage);
    // The validator governs typing alone. Text set by the program is not checked, and the box may
    // be left empty, so accept can pass on a port that is empty.
    m_port->setValidator(new QIntValidator(1, 65535, m_port));
    m_database = lineEdit("database", postgresPage);
    m_user = lineEdit("user", postgresPage);
    auto* postgresForm = new QFormLayout(postgresPage);
    postgresForm->addRow(tr("&Host:"), m_host);
    postgresForm->addRow(tr("Po&rt:"), m_port);
    postgresForm->addRow(tr("D&atabase:"), m_database);
    postgresForm->addRow(tr("&User:"), m_user);
    m_pages->addWidget(postgresPage);

    m_password = lineEdit("password", this);
    m_password->setEchoMode(QLineEdit::Password);
    auto* passwordForm = new QFormLayout;
    passwordForm->addRow(tr("Pass&word (this connection only):"), m_password);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("cancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &CDataLinkDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CDataLinkDlg::reject);

    auto* kinds = new QHBoxLayout;
    kinds->addWidget(m_odbc);
    kinds->addWidget(m_postgres);
    kinds->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(kinds);
    layout->addWidget(m_pages);
    layout->addLayout(passwordForm);
    layout->addWidget(buttons);

    // One connection is enough: the two radio buttons share a parent and exclude each other, so
    // choosing PostgreSQL toggles this one off.
    connect(m_odbc, &QRadioButton::toggled, this, [this] { showKind(); });
    connect(m_browse, &QPushButton::clicked, this, [this] { browseFile(); });

    // The lists are filled before the stored values are shown. The closing showKind settles the
    // page even when fillFromLink toggled nothing.
    RefreshOdbcLists();
    fillFromLink();
    showKind();
}

void CDataLinkDlg::RefreshOdbcLists()
{
    setNames(m_dataSource, OdbcDataSources());
    setNames(m_driver, OdbcDrivers());
}

// An OLE DB link's stored string shows again; the password is not in it.
void CDataLinkDlg::fillFromLink()
{
    // For other link types Path is not a connection string, so there is nothing to take apart.
    if (m_link.FileTypeId() != DBFILE_OLEDB || m_link.Path.isEmpty())
        return;
    QVector<ConnectionPair> pairs;
    // A stored string the parser refuses leaves the fields blank without a message; the user can
    // then enter the connection anew.
    if (!ParseConnectionString(m_link.Path, &pairs, nullptr))
        return;
    const auto value = [&pairs](const char* key) {
        return ConnectionValue(pairs, QLatin1String(key));
    };
    // A string without a Provider gives a null value here, which matches nothing and so falls
    // through to the ODBC fields. The key Database serves both kinds: the server's database name
    // here, the database file below.
    if (value("Provider").compare(QLatin1String("PostgreSQL"), Qt::CaseInsensitive) == 0) {
        m_postgres->setChecked(true);
        m_host->setText(value("Host"));
        m_port->setText(value("Port"));
        m_database->setText(value("Database"));
        m_user->setText(value("User"));
        return;
    }
    m_dataSource->setEditText(value("DSN"));
    m_driver->setEditText(value("Driver"));
    m_databaseFile->setText(value("Database"));
}

void CDataLinkDlg::showKind()
{
    // The indexes follow the order of the addWidget calls in the constructor: the ODBC page is 0,
    // the PostgreSQL page 1.
    m_pages->setCurrentIndex(m_odbc->isChecked() ? 0 : 1);
}

void CDataLinkDlg::browseFile()
{
    // Starts from the file already entered, if there is one, else from the last database folder.
    // Cancelling gives an empty name, and the field then keeps its text.
    const QString file = QFileDialog::getOpenFileName(this, tr("Select the database file"),
                                                      m_databaseFile->text().isEmpty()
                                                          ? DialogStartFolder(theLastDatabasePath)
                                                          : m_databaseFile->text());
    if (!file.isEmpty())
        m_databaseFile->setText(file);
}

// Copies the chosen kind alone, so text left on the hidden page has no effect on the string. The
// password is not among the fields, which keeps it out of the composed text.
DataLinkFields CDataLinkDlg::Fields() const
{
    DataLinkFields f;
    if (m_postgres->isChecked()) {
        f.kind = DataLinkFields::PostgreSql;
        f.host = m_host->text();
        f.port = m_port->text();
        f.database = m_database->text();
        f.user = m_user->text();
    } else {
        f.kind = DataLinkFields::Odbc;
        f.dataSource = m_dataSource->currentText();
        f.driver = m_driver->currentText();
        f.databaseFile = m_databaseFile->text();
    }
    return f;
}

// The box of the field a refusal names.
QLineEdit* CDataLinkDlg::fieldNamed(const QString& error) const
{
    // The messages of CheckConnectionValue carry the key untranslated between spaces: "The value
    // of Port may not hold ';'" contains " Port " and leads to the port box. The spaces keep a key
    // from matching inside a longer word. A message naming none of the keys tested ends at the
    // database field.
    const auto names = [&error](const char* key) {
        return error.contains(QStringLiteral(" %1 ").arg(QLatin1String(key)));
    };
    if (m_postgres->isChecked()) {
        if (names("Host"))
            return m_host;
        if (names("Port"))
            return m_port;
        if (names("User"))
            return m_user;
        return m_database;
    }
    if (names("DSN"))
        return m_dataSource->lineEdit();
    if (names("Driver"))
        return m_driver->lineEdit();
    return m_databaseFile;
}

void CDataLinkDlg::accept()
{
    const DataLinkFields fields = Fields();
    QString error;
    const QString text = ComposeDataLink(fields, OdbcRegistry::System(), &error);
    // An empty string is the sign of failure. With an error a value was refused; without one too
    // little was filled in, and a general hint is shown instead.
    if (text.isEmpty()) {
        platform::ShowMessageText(
            error.isEmpty() ? tr("Name an ODBC data source, or a driver and a database file.")
                            : error,
            platform::MB_OK | platform::MB_ICONWARNING);
        // With no error to name a field, the focus goes to the one most needed for the chosen
        // kind: the database for PostgreSQL, the data source for ODBC.
        QLineEdit* box =
            error.isEmpty() ? (fields.kind == DataLinkFields::PostgreSql ? m_database
                                                                         : m_dataSource->lineEdit())
                            : fieldNamed(error);
        if (box) {
            box->setFocus();
            box->selectAll();
        }
        return;
    }
    // The type is set before Connect, so a failed attempt still leaves the link with the OLE DB
    // type.
    m_link.SetFileType(DBFILE_OLEDB);
    bool connected = false;
    {
        // The inner block ends the password's scope right after the attempt, before the result is
        // looked at. The second argument of Connect asks for a read-only connection.
        const ScopedConnectionPassword password(m_password->text());
        connected = m_link.Connect(text, true);
    }
    if (!connected)
        return; // Connect showed why; the user may mend the fields
    // Cleared on success alone; after a failed attempt the password stays in its box, so the user
    // need not type it again.
    m_password->clear();
    QDialog::accept();
}

bool RunDataLinkDialog(CDatabaseLink& link, QWidget* parent)
{
    CDataLinkDlg dlg(link, parent);
    const bool ok = dlg.exec() == QDialog::Accepted;
    // Covers the cancelled dialog, where accept never got as far as clearing the box.
    dlg.PasswordBox()->clear();
    return ok;
}

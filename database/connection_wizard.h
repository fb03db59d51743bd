#pragma once

#include <QWizard>

#include <functional>

class CDatabaseLink;
class QWizardPage;

// What the connection wizard takes from outside: the table, text-format and
// sort-field pages, the type-13 connection dialog, the SQL format dialog and
// the open-file dialog. A page left unset is a plain empty page; an unset
// connection dialog keeps the type page; an unset SQL format dialog disables
// Advanced...
struct ConnectionWizardParts
{
    std::function<QWizardPage*(CDatabaseLink&)> tablePage;  // page 154
    std::function<QWizardPage*(CDatabaseLink&)> textPage;   // page 155
    std::function<QWizardPage*(CDatabaseLink&)> fieldsPage; // page 156
    // Connects the link to the database the user describes; false when
    // cancelled or not connected.
    std::function<bool(CDatabaseLink&, QWidget*)> dataLink;
    // The SQL Format dialog on the link; true with OK.
    std::function<bool(CDatabaseLink&, QWidget*)> sqlFormat;
    // The open-file dialog of the type page: the chosen path, empty when
    // cancelled. Unset: the standard dialog (existing files only).
    std::function<QString(QWidget*, const QString& title, const QString& filter)> chooseFile;
};

// The Database Connection Wizard over one link (the working copy): the type
// page, the file browser page, then the table, text-format and sort-field
// pages as the link's type leads. Back follows the type's route too, so it
// may lead to a page not yet shown (the browser page of a folder-based type);
// every page it reaches is activated afresh.
class CConnectionWizard : public QWizard
{
    Q_OBJECT
public:
    CConnectionWizard(CDatabaseLink& link, const ConnectionWizardParts& parts,
                      QWidget* parent = nullptr);

    int nextId() const override;
    // The page Back leads to, as the Back button does; nothing on the type page.
    void GoBack();
    // The button standing in for Back.
    QAbstractButton* BackButton() const;

private:
    void updateBack(int id);

    CDatabaseLink& m_link;
    // The type page keeps a reference to these.
    const ConnectionWizardParts m_parts;
};

// Runs the wizard on a working copy of link; Finish swaps the copy in and
// makes it a data source (see RunPagesOnCopy). True when finished.
bool RunConnectionWizard(CDatabaseLink& link, const ConnectionWizardParts& parts, QWidget* parent);

// The Database Connection Properties dialog of link; true with OK.
bool ShowDatabaseProperties(CDatabaseLink& link, const ConnectionWizardParts& parts,
                            QWidget* parent);

// The program's pages and dialogs: the table, text-format and sort-field
// pages, the connection dialog of the data-link type and the SQL Format
// dialog.
ConnectionWizardParts StandardConnectionWizardParts();

// Installs the link services with the wizard and the properties dialog
// built from parts, over the connecting code (call after
// InstallDatabaseServices).
void InstallConnectionWizard(ConnectionWizardParts parts = {});

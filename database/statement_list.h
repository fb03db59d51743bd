#pragma once

#include "database/database_link.h"
#include "platform/shared_map_file.h"

#include <QByteArray>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

class QComboBox;
class QListWidget;

// Named SQL statements (name -> statement, names compared with case) kept in
// a file of their own in the user's data folder that both label programs share.
class CStatementList : public platform::SharedMapFile
{
public:
    virtual ~CStatementList() = default;

    // Reads the file; a missing file is no error and leaves the list empty.
    // A damaged or unreadable file is reported; the pairs read before the
    // damage stay, and the file is then never written back, so what could
    // not be read survives. False when the file was damaged or unreadable.
    bool Load(const QString& path);
    // Writes the list to the file Load read (or path when given). False,
    // after a report, when the file cannot be written, could not be read at
    // load or is held by the other program; the old file stays intact.
    bool Save(const QString& path = QString());

    bool Lookup(const QString& name, QString* statement) const;
    // Every name in the map's order.
    QStringList Names() const { return Map().keys(); }
    // Every name as sorted lists and combos show them: letter case ignored.
    QStringList SortedNames() const;
    // A name the list holds, letter case ignored; empty when none.
    QString FindNameIgnoringCase(const QString& name) const;

    // Empties the control and adds every name, sorted; returns the number of
    // names.
    // Widget code: statement_list_ui.cpp in the UI library.
    int FillCombo(QComboBox* combo) const;
    int FillListBox(QListWidget* list) const;

protected:
    // Replaces the whole content, as changes of this program.
    void assign(const QMap<QString, QString>& map);
    // What the save failure report calls the content ("named filters").
    virtual QString contentName() const = 0;
};

// The named filters of the Advanced Filter sheet and the record navigator;
// the ".flf" file.
class CFilterList : public CStatementList
{
protected:
    QString contentName() const override;
};

// The named custom views a data-source link can use instead of a table; the
// ".vlf" file. It is the view list the link's record reads and feeds.
class CViewList : public CStatementList, public ViewListAccess
{
public:
    // Empties this list and copies every view of other; nothing when both
    // are the same list.
    void CopyFrom(const CViewList& other);
    // The first view (in the map's order) whose statement equals statement,
    // letter case ignored; empty when none.
    QString FindViewName(const QString& statement) const override;
    bool Lookup(const QString& name, QString* statement) const override;
    void SetView(const QString& name, const QString& statement) override;

protected:
    QString contentName() const override;
};

namespace database_services {
// The application's named filters and views, loaded at start-up and saved at
// exit by the application object. views() is the view list unless a caller
// installed another.
CFilterList& filterList();
CViewList& viewList();
} // namespace database_services

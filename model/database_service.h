#pragma once

#include <QString>
#include <QStringList>

class CElement;
class QWidget;

// The label's database link.
class DatabaseService
{
public:
    virtual ~DatabaseService() = default;
    // -1 none, 0 data source, 1 data store.
    virtual int LinkType() const { return -1; }
    virtual int GetRecordCount() const { return 0; }
    // The named field of the current record; empty when it cannot be read.
    virtual QString GetFieldValue(const QString&) const { return {}; }
    virtual bool HasColumn(const QString&) const { return false; }
    // Data store only: renames a column, keeping its values; false when it
    // could not.
    virtual bool RenameStoreColumn(const QString& /*oldName*/, const QString& /*newName*/)
    {
        return false;
    }

    // What the property forms' data-source panel asks of the link. Database
    // support is present in this program (a driver to connect with).
    virtual bool CanConnect() const { return false; }
    // The label's link holds an open database.
    virtual bool IsConnected() const { return false; }
    // Runs the connection wizard over parent; true when it was finished and
    // the link is connected.
    virtual bool RunConnectionWizard(QWidget* /*parent*/) { return false; }
    // The field names of the linked table or view, in their order.
    virtual QStringList FieldNames() const { return {}; }
    // Data store only: a text column for a new variable or element.
    virtual bool AddStoreColumn(const QString& /*name*/) { return false; }
    // Keeps the element's data-store column in step after its name or data
    // source changed (previousName: its name before). The store validates
    // and quotes the names itself.
    virtual void UpdateStoreColumn(const CElement& /*element*/, const QString& /*previousName*/) {}
};

// The one in force; a setter given nullptr restores the default.
namespace services {
DatabaseService& database();
void setDatabase(DatabaseService* s);
} // namespace services

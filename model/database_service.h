#pragma once

#include <QString>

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
};

// The one in force; a setter given nullptr restores the default.
namespace services {
DatabaseService& database();
void setDatabase(DatabaseService* s);
} // namespace services

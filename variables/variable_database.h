#pragma once

#include <QString>
#include <QStringList>

class QWidget;

// What the variables' pages ask of the label's database link beyond what the
// model's DatabaseService answers (the link type and field values): whether
// the link can offer fields at all, whether it is connected, its connection
// wizard and the fields of its table. The database link installs its own;
// until then the pages offer no database choice.
class VariableDatabaseLink
{
public:
    virtual ~VariableDatabaseLink() = default;
    // The program can connect links at all.
    virtual bool CanConnect() const { return false; }
    virtual bool IsConnected() const { return false; }
    // The connection wizard over parent; true when the link is then connected.
    virtual bool RunConnectionWizard(QWidget*) { return false; }
    // The fields of the linked table, in the order a field list shows them.
    virtual QStringList FieldNames() const { return {}; }
};

namespace variable_services {
VariableDatabaseLink& databaseLink();
// nullptr restores the default.
void setDatabaseLink(VariableDatabaseLink* link);
} // namespace variable_services

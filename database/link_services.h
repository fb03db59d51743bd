#pragma once

#include "database/database_link.h"

// The connecting code the label document and the wizard call. The widget
// library derives from it to add the connection wizard and the properties
// dialog.
class LinkServices : public DatabaseLinkServices
{
public:
    bool CanConnect() const override;
    bool Connect(CDatabaseLink& link, bool readOnly) override;
    bool OpenTable(CDatabaseLink& link, const QString& table) override;
    bool OpenRecordSet(CDatabaseLink& link) override;
    bool AddStoreColumn(CDatabaseLink& link, const QString& name) override;
    QStringList FieldNames(CDatabaseLink& link) const override;
    StoreReopen ReopenStore(CDatabaseLink& link, const QString& table) override;
    void UpdateStoreColumn(CDatabaseLink& link, const CElement& element,
                           const QString& previousName) override;
};

#include "database/option_list_link.h"

#include "database/database_link.h"
#include "variables/option_list.h"
#include "variables/variable_database.h"

namespace {

// The option list's own link served by a database link of its own.
class DatabaseOptionListLink : public OptionListLink
{
public:
    int LinkType() const override { return m_link.LinkType; }
    bool IsConnected() const override { return m_link.IsConnected(); }
    void Close() override { m_link.Close(); }
    std::unique_ptr<OptionListLink> Clone() const override
    {
        // The link's assignment connects read-only to the same file and
        // opens the table of the same name.
        auto copy = std::make_unique<DatabaseOptionListLink>();
        if (m_link.IsConnected())
            copy->m_link = m_link;
        return copy;
    }
    void Serialize(platform::Archive& ar) override { m_link.Serialize(ar); }
    void WriteTemplate(TemplateWriter& out) const override { m_link.WriteTemplate(out); }

    bool FindRecord(const QString& field, const QString& value) override
    {
        return m_link.FindRecord(field, value);
    }
    QString GetFieldValue(const QString& field) override { return m_link.GetFieldValue(field); }
    bool MoveFirst() override { return m_link.MoveFirst(); }
    bool HasRecordset() const override { return m_link.HasRecordset(); }
    int Requery() override { return m_link.Requery(); }
    void CloseRecordset() override { m_link.CloseRecordset(); }
    QStringList FieldValues(const QString& field) override { return m_link.ValueEntries(field); }

    QStringList FieldNames() const override
    {
        return m_link.IsConnected() ? m_link.FieldListEntries() : QStringList();
    }
    QString GetKeyField() const override { return m_link.GetKeyField(); }
    void SetKeyField(const QString& field) override { m_link.KeyField = field; }
    QString DisplayPath() const override { return m_link.GetDisplayPath(); }
    QString FileTypeLabel() const override { return QString::fromLatin1(m_link.FileType->label); }
    QString TableName() const override
    {
        return m_link.FileType->folderBased ? QString() : m_link.TableName();
    }
    bool RunConnectionWizard(QWidget* parent) override
    {
        return database_services::link().RunConnectionWizard(m_link, parent);
    }

private:
    // Mutable: listing the fields may open the record set for the call.
    mutable CDatabaseLink m_link;
};

// The label's link as the variables' pages see it: the field choice is
// offered when links can connect at all, an unconnected link is connected
// through the program's connection wizard.
class LabelLinkForVariables : public VariableDatabaseLink
{
public:
    bool CanConnect() const override { return database_services::link().CanConnect(); }
    bool IsConnected() const override { return theDatabaseLink.IsConnected(); }
    bool RunConnectionWizard(QWidget* parent) override
    {
        return database_services::link().RunConnectionWizard(theDatabaseLink, parent) &&
               theDatabaseLink.IsConnected();
    }
    QStringList FieldNames() const override
    {
        return database_services::link().FieldNames(theDatabaseLink);
    }
};

} // namespace

void InstallOptionListLinks()
{
    static LabelLinkForVariables labelLink;
    variable_services::setOptionListLinkMaker(
        [] { return std::make_unique<DatabaseOptionListLink>(); });
    variable_services::setDatabaseLink(&labelLink);
}

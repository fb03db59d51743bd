#pragma once

#include "variables/variable.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QComboBox;

// The option list's own database link as the option list uses it: its
// record, its connection and the record operations of a database list. The
// database layer serves it over its link; the default is a link that never
// connects and reads only the record of an unconnected link. Picked texts
// and field names reach the database only through the link, which binds
// values and quotes identifiers.
class OptionListLink
{
public:
    virtual ~OptionListLink() = default;
    // -1 none, else the link's type.
    virtual int LinkType() const { return -1; }
    virtual bool IsConnected() const { return false; }
    virtual void Close() {}
    // A link of its own for a copy: connected read-only to the same file and
    // table with the same key field when this one is connected.
    virtual std::unique_ptr<OptionListLink> Clone() const
    {
        return std::make_unique<OptionListLink>();
    }
    // The link's record: the default reads only an unconnected link's.
    virtual void Serialize(platform::Archive& ar);
    virtual void WriteTemplate(TemplateWriter&) const {}

    // The record set moves to the first record, the current one first,
    // whose field equals value without regard to case; false when none.
    virtual bool FindRecord(const QString& /*field*/, const QString& /*value*/) { return false; }
    // The field of the current record; empty when it cannot be read.
    virtual QString GetFieldValue(const QString& /*field*/) { return {}; }
    virtual bool MoveFirst() { return false; }
    // Whether the record set is open.
    virtual bool HasRecordset() const { return false; }
    // Re-opens the record set without a filter; the number of records.
    virtual int Requery() { return 0; }
    virtual void CloseRecordset() {}
    // The field's value of every record, in record-set order.
    virtual QStringList FieldValues(const QString& /*field*/) { return {}; }

    // What the database page shows and edits.
    virtual QStringList FieldNames() const { return {}; }
    virtual QString GetKeyField() const { return {}; }
    virtual void SetKeyField(const QString&) {}
    virtual QString DisplayPath() const { return {}; }
    virtual QString FileTypeLabel() const { return {}; }
    // The linked table's name; empty for a folder-based file type.
    virtual QString TableName() const { return {}; }
    // The connection wizard; true when the link is then connected.
    virtual bool RunConnectionWizard(QWidget*) { return false; }
};

namespace variable_services {
// A new, unconnected link for an option list.
std::unique_ptr<OptionListLink> newOptionListLink();
// Installs the maker of option-list links; an empty function restores the
// default.
void setOptionListLinkMaker(std::function<std::unique_ptr<OptionListLink>()> maker);
} // namespace variable_services

// The option list (kind 11): at print time the user picks one entry, and the
// value is the data text that belongs to it. A fixed list holds typed
// options, each with its own data text when separate data is set; a
// database list (its own link connected) offers the values of a selection
// field and prints the data field of the same record.
class COptionList : public CVariable
{
public:
    COptionList();
    COptionList(const COptionList& other);
    COptionList& operator=(const COptionList& other);
    ~COptionList() override;

    QStringList Options;
    qint32 SeparateData = 0;
    QStringList Data;
    // The data text of the entry chosen now; not stored in the label file.
    QString CurrentValue;
    // Never null.
    std::unique_ptr<OptionListLink> Link;
    QString SelectionField;
    QString DataField;

    bool IsDatabaseList() const { return Link->IsConnected(); }

    QByteArray className() const override { return QByteArrayLiteral("COptionList"); }
    void Serialize(platform::Archive& ar) override;
    int GetKind() const override { return kindOptionList; }
    QString GetKindName() const override;
    int GetProgressSteps() const override;
    QString GetValue() const override { return CurrentValue; }
    int GetSources(QList<int>& codes, QStringList& names) const override;
    void SetSourceValue(const QString& text, int code, const QString& sourceName,
                        int flag) override;
    void BeginPrinting(const VariableContext& context) override;
    void EndPrinting() override;
    void WriteTemplate(TemplateWriter& out) const override;
    bool RunWizard(QWidget* parent, const VariableContext& label) override;
    bool EditProperties(QWidget* parent, const VariableContext& label) override;

    // The entries the data-entry row offers, in order (a database list
    // re-opens its record set for them).
    QStringList Entries();
    // Fills the data-entry row with Entries and selects the first.
    // Widget code: option_list_combo.cpp.
    void FillCombo(QComboBox* combo);
    // The entry that belongs to the current value; empty when none does.
    QString GetDisplayText();
};

// Registers COptionList for kind 11 with the variable factory and archives.
void RegisterOptionListClass();

// The option list's wizard and property sheet, installed by the UI layer;
// each edits the working copy it is given and answers whether it was
// accepted.
class OptionListEditor
{
public:
    virtual ~OptionListEditor() = default;
    virtual bool RunWizard(COptionList&, QWidget*) { return false; }
    virtual bool EditProperties(COptionList&, QWidget*) { return false; }
};

namespace variable_services {
OptionListEditor& optionListEditor();
// nullptr restores the default (no pages: nothing is edited).
void setOptionListEditor(OptionListEditor* editor);
} // namespace variable_services

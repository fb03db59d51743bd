/*
 * Turns a picked entry into the data text that is printed, either through two parallel string
 * lists or through two fields of a database record. The database work goes through a link object
 * that each variable owns, supplied by an installable maker. A print run goes from BeginPrinting,
 * which sets the first entry, through SetSourceValue for the picks, to EndPrinting, which closes
 * the record set. The wizard and property pages edit a separate object that is assigned back only
 * on acceptance.
 */
#include "variables/option_list.h"

#include "model/data_node.h"
#include "model/globals.h"
#include "model/template_writer.h"

namespace {

// The static sits inside the function so that it is built on first use, even if a maker is
// installed during static initialization.
std::function<std::unique_ptr<OptionListLink>()>& linkMaker()
{
    static std::function<std::unique_ptr<OptionListLink>()> maker;
    return maker;
}

// The source code of a typed entry and of a database field.
constexpr int kSourceKeyboard = 1;
constexpr int kSourceDatabase = 2;

} // namespace

void OptionListLink::Serialize(platform::Archive& ar)
{
    // Without the database layer only a link that was not connected has a
    // record this side can read: its one "connected" flag of 0.
    if (ar.IsStoring()) {
        ar << qint32(0);
        return;
    }
    qint32 connected = 0;
    ar >> connected;
    // Throwing here keeps the caller from reading the fields behind the flag as its selection and
    // data field names.
    if (connected != 0)
        throw platform::ArchiveError(platform::ArchiveError::BadData,
                                     "option-list link without the database layer");
}

namespace variable_services {
// A maker that returns null falls through to the default link, which keeps COptionList::Link
// non-null.
std::unique_ptr<OptionListLink> newOptionListLink()
{
    if (linkMaker())
        if (auto link = linkMaker()())
            return link;
    return std::make_unique<OptionListLink>();
}

void setOptionListLinkMaker(std::function<std::unique_ptr<OptionListLink>()> maker)
{
    linkMaker() = std::move(maker);
}
} // namespace variable_services

// ---- the variable -----------------------------------------------------------

COptionList::COptionList() : Link(variable_services::newOptionListLink()) {}

COptionList::COptionList(const COptionList& other)
    : CVariable(other), Options(other.Options), SeparateData(other.SeparateData), Data(other.Data),
      CurrentValue(other.CurrentValue), Link(other.Link->Clone()),
      SelectionField(other.SelectionField), DataField(other.DataField)
{
}

COptionList& COptionList::operator=(const COptionList& other)
{
    // Self-assignment must stop here, because the own link is closed below before the other's is
    // cloned.
    if (this == &other)
        return *this;
    CVariable::operator=(other);
    Options = other.Options;
    SeparateData = other.SeparateData;
    Data = other.Data;
    CurrentValue = other.CurrentValue;
    // The link is rebuilt, never shared: closed, then connected afresh.
    Link->Close();
    Link = other.Link->Clone();
    SelectionField = other.SelectionField;
    DataField = other.DataField;
    return *this;
}

COptionList::~COptionList() = default;

QString COptionList::GetKindName() const
{
    return QStringLiteral("Option List");
}

int COptionList::GetProgressSteps() const
{
    return Link->LinkType() == -1 ? 1 : 2;
}

int COptionList::GetSources(QList<int>& codes, QStringList& names) const
{
    if (IsDatabaseList()) {
        codes.append(kSourceDatabase);
        names.append(DataField);
    } else {
        codes.append(kSourceKeyboard);
        names.append(QString());
    }
    return 1;
}

// Text that matches nothing leaves CurrentValue as it was. With options A, B, A and data 1, 2, 3,
// the text A sets 1 and then 3, so 3 is printed.
void COptionList::SetSourceValue(const QString& text, int, const QString&, int)
{
    if (IsDatabaseList()) {
        if (Link->FindRecord(SelectionField, text))
            CurrentValue = Link->GetFieldValue(DataField);
        return;
    }
    // Every equal option sets the value: of equal options the last wins.
    for (qsizetype i = 0; i < Options.size() && i < Data.size(); ++i)
        if (Options.at(i) == text)
            CurrentValue = Data.at(i);
}

void COptionList::BeginPrinting(const VariableContext& context)
{
    if (IsDatabaseList()) {
        // The end of the previous run closed the record set; the picks of
        // this run search it.
        if (!Link->HasRecordset())
            Link->Requery();
        Link->MoveFirst();
        CurrentValue = Link->GetFieldValue(DataField);
    } else {
        CurrentValue = Data.isEmpty() ? QString() : Data.first();
    }
    // Comes after the value is set, so that a GetValue during the call gives this run's first
    // entry and not the last run's pick.
    context.nodes.PropagateVariable(this);
}

void COptionList::EndPrinting()
{
    if (IsDatabaseList())
        Link->CloseRecordset();
}

QStringList COptionList::Entries()
{
    if (!IsDatabaseList())
        return Options;
    Link->Requery();
    return Link->FieldValues(SelectionField);
}

// The reverse of SetSourceValue, but here the first match wins: if Small and Large both have data
// 5, the answer is Small. For a database list the search also moves the current record.
QString COptionList::GetDisplayText()
{
    if (IsDatabaseList())
        return Link->FindRecord(DataField, CurrentValue) ? Link->GetFieldValue(SelectionField)
                                                         : QString();
    for (qsizetype i = 0; i < Data.size() && i < Options.size(); ++i)
        if (Data.at(i) == CurrentValue)
            return Options.at(i);
    return {};
}

void COptionList::Serialize(platform::Archive& ar)
{
    CVariable::Serialize(ar);
    if (ar.IsStoring()) {
        platform::SerializeStringArray(ar, Options);
        ar << SeparateData;
        platform::SerializeStringArray(ar, Data);
        Link->Serialize(ar);
        ar.WriteString(SelectionField);
        ar.WriteString(DataField);
        return;
    }
    platform::SerializeStringArray(ar, Options);
    ar >> SeparateData;
    platform::SerializeStringArray(ar, Data);
    // Each option has its data text, index for index.
    if (Options.size() != Data.size())
        throw platform::ArchiveError(platform::ArchiveError::BadData,
                                     "option list with options and data of different counts");
    // The old link and field names go before the version check, so that an object loaded from an
    // older file keeps nothing of its previous database.
    Link->Close();
    Link = variable_services::newOptionListLink();
    SelectionField.clear();
    DataField.clear();
    // A version 249 record ends with the data texts; from 250 on the link and the two field names
    // follow.
    if (theFileVersion < 250)
        return;
    Link->Serialize(ar);
    SelectionField = ar.ReadString();
    DataField = ar.ReadString();
}

void COptionList::WriteTemplate(TemplateWriter& out) const
{
    out << "  <option-list>\n\n";
    CVariable::WriteTemplate(out);
    const auto line = [&out](const QString& option, const QString& data) {
        out.line(QStringLiteral("    <option=\"%1\" data=\"%2\"/>\n")
                     .arg(EscapeXmlText(option), EscapeXmlText(data)));
    };
    if (IsDatabaseList()) {
        Link->WriteTemplate(out);
        line(SelectionField, SeparateData ? DataField : SelectionField);
    } else {
        // Without separate data the option is written as its own data. Data.value gives an empty
        // string where Data is shorter than Options, while at would be out of range.
        for (qsizetype i = 0; i < Options.size(); ++i)
            line(Options.at(i), SeparateData ? Data.value(i) : Options.at(i));
    }
    out << "\n  </option-list>\n\n";
}

// ---- pages through the UI layer ----------------------------------------------

namespace variable_services {
namespace {
OptionListEditor*& editorSlot()
{
    static OptionListEditor* editor = nullptr;
    return editor;
}
} // namespace

OptionListEditor& optionListEditor()
{
    static OptionListEditor none;
    OptionListEditor* e = editorSlot();
    return e ? *e : none;
}

void setOptionListEditor(OptionListEditor* editor)
{
    editorSlot() = editor;
}
} // namespace variable_services

// The pages start from an empty list that takes over only the name, so accepting replaces the old
// options and link, and cancelling leaves this variable untouched.
bool COptionList::RunWizard(QWidget* parent, const VariableContext&)
{
    COptionList fresh;
    fresh.Name = Name;
    if (!variable_services::optionListEditor().RunWizard(fresh, parent))
        return false;
    *this = fresh;
    return true;
}

bool COptionList::EditProperties(QWidget* parent, const VariableContext&)
{
    // The copy has its own cloned link, so what the pages do to it reaches this variable only
    // through the assignment.
    COptionList copy(*this);
    if (!variable_services::optionListEditor().EditProperties(copy, parent))
        return false;
    *this = copy;
    return true;
}

void RegisterOptionListClass()
{
    registerVariableClass<COptionList>("COptionList", CVariable::kindOptionList);
}

/*
 * Keeps a label's variables in order and carries operations on the whole list out to them, from
 * creation by kind through printing to saving and purging. A new variable must be known both to
 * the fixed kind table and to the registered factories before the list takes ownership of it. A
 * print run goes from BeginPrinting through PrepareLabel and AdvanceLabel to EndPrinting, with the
 * caller's context handed down to the variables. Whether a variable is in use, and where generated
 * scripts live, is asked of two replaceable services that start out as built-in defaults.
 */
#include "variable.h"

#include "model/progress_sink.h"
#include "model/template_writer.h"
#include "platform/messages.h"
#include "platform/no_memory.h"

#include <map>
#include <new>

namespace {

struct KindInfo
{
    int kind;
    const char* name;
    const char* className;
};

// CreateVariable refuses a kind without a row here, even when a factory is registered for it, so a
// new kind needs both.
const KindInfo kKinds[] = {
    {CVariable::kindOptionList, "Option List", "COptionList"},
    {CVariable::kindIncNumber, "Incrementing Number", "CIncNumber"},
    {CVariable::kindDateTime, "Date/Time Stamp", "CDateTime"},
    {CVariable::kindPriceCalculation, "Price Calculation", "CPriceCalculation"},
    {CVariable::kindMacroScript, "Macro Script", "CMacroScript"},
    {CVariable::kindUccEanData, "UCC/EAN", "CUccEanData"},
    {CVariable::kindCombination, "Combination", "CCombination"},
};

const KindInfo* kindInfo(int kind)
{
    for (const KindInfo& k : kKinds)
        if (k.kind == kind)
            return &k;
    return nullptr;
}

// The graph and script pointers are borrowed and process-wide: an installed object must outlive
// its use here, or be replaced by passing nullptr to the setter first.
VariableGraph theDefaultGraph;
ScriptStoreAccess theDefaultScripts;
VariableGraph* theGraph = &theDefaultGraph;
ScriptStoreAccess* theScripts = &theDefaultScripts;

std::map<int, VariableFactory::Create>& factories()
{
    // Built on first use, so a registration made during static initialisation of another source
    // file still finds a constructed map.
    static std::map<int, VariableFactory::Create> map;
    return map;
}

// Folds A to Z only: u'Q' (0x51) becomes u'q' (0x71), while an accented capital stays as it is and
// so differs from its small form.
char16_t foldAscii(char16_t c)
{
    return (c >= u'A' && c <= u'Z') ? char16_t(c + (u'a' - u'A')) : c;
}

} // namespace

bool SameNameIgnoringCase(const QString& a, const QString& b)
{
    // Folding maps one code unit to one code unit, so names of different length can never match.
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (foldAscii(a.at(i).unicode()) != foldAscii(b.at(i).unicode()))
            return false;
    return true;
}

// ---- CVariable ----------------------------------------------------------

void CVariable::Serialize(platform::Archive& ar)
{
    // Both branches must keep the same fields in the same order and width, or the values read back
    // would be shifted.
    if (ar.IsStoring()) {
        ar.WriteString(Name);
        ar.WriteString(Prompt);
        ar << EntryIndex;
    } else {
        Name = ar.ReadString();
        Prompt = ar.ReadString();
        ar >> EntryIndex;
    }
    // One step per call, matching the base GetProgressSteps of 1; a kind that steps more often has
    // to override that count.
    if (theProgressDialog)
        theProgressDialog->StepIt();
}

bool CVariable::RunWizard(QWidget*, const VariableContext&)
{
    return false;
}

int CVariable::GetSources(QList<int>&, QStringList&) const
{
    return 0;
}

bool CVariable::EditProperties(QWidget*, const VariableContext&)
{
    return false;
}

void CVariable::SetSourceValue(const QString&, int, const QString&, int) {}

void CVariable::WriteTemplate(TemplateWriter& out) const
{
    out.text("    ", "name", Name);
    out.number("    ", "data-entry-index", EntryIndex);
    out.text("    ", "prompt", Prompt);
}

QString CVariable::KindName(int kind)
{
    const KindInfo* k = kindInfo(kind);
    return k ? QString::fromLatin1(k->name) : QString();
}

QByteArray CVariable::KindClassName(int kind)
{
    const KindInfo* k = kindInfo(kind);
    return k ? QByteArray(k->className) : QByteArray();
}

// ---- services -----------------------------------------------------------

namespace variable_services {

VariableGraph& graph()
{
    return *theGraph;
}

ScriptStoreAccess& scripts()
{
    return *theScripts;
}

void setGraph(VariableGraph* graph)
{
    theGraph = graph ? graph : &theDefaultGraph;
}

void setScripts(ScriptStoreAccess* scripts)
{
    theScripts = scripts ? scripts : &theDefaultScripts;
}

} // namespace variable_services

// ---- the factory --------------------------------------------------------

void VariableFactory::add(int kind, Create create)
{
    // A later registration for the same kind replaces the earlier one.
    factories()[kind] = std::move(create);
}

bool VariableFactory::remove(int kind)
{
    return factories().erase(kind) > 0;
}

std::unique_ptr<CVariable> VariableFactory::create(int kind)
{
    const auto it = factories().find(kind);
    // An empty function counts as not registered, since calling it would throw
    // std::bad_function_call.
    if (it == factories().end() || !it->second)
        return nullptr;
    return it->second();
}

ScopedVariableClass::ScopedVariableClass(const QByteArray& name, int kind,
                                         VariableFactory::Create create,
                                         platform::ClassRegistry::Factory archiveFactory,
                                         const QByteArray& base)
    : m_kind(kind), m_archive(name, base, std::move(archiveFactory))
{
    // The earlier factory is saved before add overwrites it. A separate flag records that it
    // existed, because the saved function may itself be empty.
    const auto it = factories().find(kind);
    if (it != factories().end()) {
        m_hadPrevious = true;
        m_previous = it->second;
    }
    VariableFactory::add(kind, std::move(create));
}

// Overlapping registrations of one kind must end in reverse order of creation, otherwise an older
// one puts back its own saved factory over a newer one. The archive registration ends after this
// body, when m_archive is destroyed.
ScopedVariableClass::~ScopedVariableClass()
{
    if (m_hadPrevious)
        VariableFactory::add(m_kind, m_previous);
    else
        VariableFactory::remove(m_kind);
}

// ---- CVariableList ------------------------------------------------------

CVariableList::~CVariableList() = default;

// Compares addresses, not names; -1 also answers nullptr, as Add keeps null entries out of the
// list.
int CVariableList::IndexOf(const CVariable* variable) const
{
    for (size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i].get() == variable)
            return int(i);
    return -1;
}

bool CVariableList::Add(std::unique_ptr<CVariable> variable)
{
    if (!variable)
        return false;
    // If the vector cannot grow, the pointer has not been moved yet, so the parameter still owns
    // the variable and deletes it on return.
    return platform::tryRun([&] { m_items.push_back(std::move(variable)); });
}

CVariable* CVariableList::CreateVariable(int kind, const QString& name)
{
    if (!kindInfo(kind))
        return nullptr;
    std::unique_ptr<CVariable> variable;
    if (!platform::tryRun([&] { variable = VariableFactory::create(kind); }))
        return nullptr;
    if (!variable)
        return nullptr;
    // Taken before ownership moves on; it stays valid as the list grows, because only the owning
    // pointers are relocated, not the variable.
    CVariable* v = variable.get();
    if (!Add(std::move(variable)))
        return nullptr;
    // Named only once it is in the list, as the kinds expect.
    v->Name = name;
    return v;
}

CVariable* CVariableList::Find(int kind, const QString& name) const
{
    // The kind is part of the match, so an option list and a date/time stamp may both be called
    // "Lot" without hiding each other.
    for (const auto& v : m_items)
        if (v->GetKind() == kind && SameNameIgnoringCase(v->GetName(), name))
            return v.get();
    return nullptr;
}

std::unique_ptr<CVariable> CVariableList::Detach(CVariable* variable)
{
    const int i = IndexOf(variable);
    if (i < 0)
        return nullptr;
    std::unique_ptr<CVariable> out = std::move(m_items[size_t(i)]);
    m_items.erase(m_items.begin() + i);
    return out;
}

bool CVariableList::Delete(CVariable* variable)
{
    // The detached pointer is a temporary, so the variable is destroyed at the end of this
    // statement, after it has left the list.
    return Detach(variable) != nullptr;
}

void CVariableList::DeleteAll()
{
    // Head first, each leaving the list before it is destroyed.
    while (!m_items.empty()) {
        std::unique_ptr<CVariable> v = std::move(m_items.front());
        m_items.erase(m_items.begin());
    }
}

int CVariableList::CountKind(int kind) const
{
    int n = 0;
    for (const auto& v : m_items)
        if (v->GetKind() == kind)
            ++n;
    return n;
}

QStringList CVariableList::ComboNames(int kind) const
{
    QStringList names;
    for (const auto& v : m_items)
        if (v->GetKind() == kind)
            names << v->GetName();
    return names;
}

bool CVariableList::HasOptionList() const
{
    return CountKind(CVariable::kindOptionList) > 0;
}

bool CVariableList::HasPromptedDateTime() const
{
    for (const auto& v : m_items)
        if (v->GetKind() == CVariable::kindDateTime && v->IsPromptedAtPrint())
            return true;
    return false;
}

bool CVariableList::UsesDatabaseField(const QString& field) const
{
    for (const auto& v : m_items) {
        if (!v->UsesDatabaseField())
            continue;
        // A null field means any field will do; an empty but non-null string is compared like a
        // name. Qt's comparison also ignores case beyond ASCII, unlike the one for variable names.
        if (field.isNull() || v->GetDatabaseField().compare(field, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

void CVariableList::UnlinkDatabase()
{
    for (const auto& v : m_items)
        if (v->UsesDatabaseField())
            v->UnlinkDatabase();
}

int CVariableList::GetProgressSteps() const
{
    int n = 0;
    for (const auto& v : m_items)
        n += v->GetProgressSteps();
    return n;
}

void CVariableList::BeginPrinting(const VariableContext& context)
{
    for (const auto& v : m_items)
        v->BeginPrinting(context);
}

bool CVariableList::PrepareLabel(const VariableContext& context)
{
    // Unused variables are skipped without being asked. At the first refusal the later variables
    // are not asked either, though the earlier ones have already prepared.
    for (const auto& v : m_items)
        if (variable_services::graph().IsVariableUsed(*v) > 0 && !v->PrepareLabel(context))
            return false;
    return true;
}

void CVariableList::AdvanceLabel(const VariableContext& context)
{
    // Reaches unused variables too, although PrepareLabel passes them over.
    for (const auto& v : m_items)
        v->AdvanceLabel(context);
}

std::vector<std::any> CVariableList::CountingStates() const
{
    // One entry per variable, empty ones included, so that position i in the result belongs to
    // variable i. The list must not be reordered or changed before RestoreCountingStates pairs
    // them up again.
    std::vector<std::any> states;
    states.reserve(m_items.size());
    for (const auto& v : m_items)
        states.push_back(v->CountingState());
    return states;
}

void CVariableList::RestoreCountingStates(const std::vector<std::any>& states,
                                          const VariableContext& context)
{
    for (size_t i = 0; i < m_items.size() && i < states.size(); ++i)
        if (states[i].has_value())
            m_items[i]->RestoreCountingState(states[i], context);
}

void CVariableList::EndPrinting()
{
    // Drops batches still open, so the next run starts counting from zero.
    m_batchDepth = 0;
    for (const auto& v : m_items)
        v->EndPrinting();
}

void CVariableList::BeginBatch(int dataSets)
{
    // Nested calls are forwarded as well, so the variables see the count of each batch opened, not
    // just the outermost.
    ++m_batchDepth;
    for (const auto& v : m_items)
        v->BeginBatch(dataSets);
}

void CVariableList::EndBatch()
{
    // With two batches open, the first call lowers the depth from 2 to 1 and returns; the second
    // reaches 0 and goes on to the variables.
    if (m_batchDepth > 0 && --m_batchDepth > 0)
        return;
    for (const auto& v : m_items)
        v->EndBatch();
}

void CVariableList::WriteTemplate(TemplateWriter& out) const
{
    out << "<variables>\n\n";
    for (const auto& v : m_items)
        v->WriteTemplate(out);
    out << "</variables>\n\n";
}

void CVariableList::RemoveCombinationScripts()
{
    // Macro scripts also have a script name, but their entries stay in the store; the kind test
    // keeps them out.
    for (const auto& v : m_items)
        if (v->GetKind() == CVariable::kindCombination && !v->GetScriptName().isEmpty())
            variable_services::scripts().RemoveScript(v->GetScriptName());
}

void CVariableList::PurgeUnused()
{
    // The index advances only past a variable that is kept: after an erase the next one has moved
    // into position i.
    for (size_t i = 0; i < m_items.size();) {
        CVariable& v = *m_items[i];
        if (variable_services::graph().IsVariableUsed(v) > 0) {
            ++i;
            continue;
        }
        // The node goes first, while the variable it is looked up by still exists.
        variable_services::graph().RemoveVariable(v);
        std::unique_ptr<CVariable> gone = std::move(m_items[i]);
        m_items.erase(m_items.begin() + qsizetype(i));
    }
}

void CVariableList::Serialize(platform::Archive& ar)
{
    if (ar.IsStoring()) {
        // Borrowed pointers for the writer only; the list keeps ownership.
        std::vector<const platform::Serializable*> objects;
        objects.reserve(m_items.size());
        for (const auto& v : m_items)
            objects.push_back(v.get());
        platform::WriteObjectList(ar, objects);
        return;
    }
    std::vector<std::unique_ptr<CVariable>> loaded =
        platform::ReadObjectList<CVariable>(ar, QByteArrayLiteral("CVariable"));
    // Goes through Add, so loaded variables follow those already present; whatever is left after a
    // break is freed with the loaded vector.
    for (auto& v : loaded)
        if (!Add(std::move(v)))
            break;
}

#pragma once

#include "model/data_node.h"
#include "platform/archive.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <any>
#include <functional>
#include <memory>
#include <vector>

class CElementList;
class CVariableList;
class QComboBox;
class QWidget;
class TemplateWriter;

// The label a variable belongs to: the data graph its value flows through, the label's elements
// and its variable list. The print run and the callers that edit a variable hand it down, so a
// variable works on the label it is given and on no other.
struct VariableContext
{
    CDataNodeMap& nodes;
    CElementList& elements;
    CVariableList& variables;
    // The value check steps the counters ahead: the values they step to are given for the check
    // only (DataForCheck), not built.
    bool forCheck = false;
};

// A named producer of text that belongs to the open label and is not drawn:
// option lists, incrementing numbers, date/time stamps, price calculations,
// macro scripts, GS1 data and combinations. The base holds what every kind
// shares and answers the operations every kind may override; elements and
// other variables take its value through the data graph.
class CVariable : public platform::Serializable, public DataNodeVariable
{
public:
    // Kinds continue the element type numbers; an element names a variable of
    // kind k as its data source k - 8.
    enum Kind
    {
        kindNone = -1,
        kindOptionList = 11,
        kindIncNumber = 12,
        kindDateTime = 13,
        kindPriceCalculation = 14,
        kindMacroScript = 15,
        kindUccEanData = 16,
        kindCombination = 17,
    };

    CVariable() = default;
    CVariable(const CVariable&) = default;
    CVariable& operator=(const CVariable&) = default;
    ~CVariable() override = default;

    // Together with the kind the variable's identity (letter case ignored).
    QString Name;
    // Shown beside the variable's data-entry row at print time.
    QString Prompt;
    // Position of the variable's row among the data-entry rows, ascending.
    qint32 EntryIndex = 0;

    QByteArray className() const override { return QByteArrayLiteral("CVariable"); }
    // The common record: name, prompt, data-entry index; then one step of the
    // load/save progress. Every kind calls it first, in both directions.
    void Serialize(platform::Archive& ar) override;

    int GetKind() const override { return kindNone; }
    QString GetName() const override { return Name; }
    void SetName(const QString& name) override { Name = name; }
    virtual QString GetKindName() const { return QString(); }
    // How often Serialize steps the load/save progress.
    virtual int GetProgressSteps() const { return 1; }
    // The kind's creation wizard; true on Finish.
    virtual bool RunWizard(QWidget* parent, const VariableContext& label);
    // Appends one (source code, source name) pair per input; returns how many.
    int GetSources(QList<int>& codes, QStringList& names) const override;
    // The kind's property sheet; true on OK (the variable then holds the edits).
    virtual bool EditProperties(QWidget* parent, const VariableContext& label);
    void OnDataChanged() override {}
    // A source delivers text (code and name identify the source).
    void SetSourceValue(const QString& text, int code, const QString& sourceName,
                        int flag) override;
    QString GetValue() const override { return QString(); }
    // The print run's steps, on the label of the context: a value that changes is passed on
    // through the context's data graph.
    virtual void BeginPrinting(const VariableContext&) {}
    // Asked before each data set; false stops the run.
    virtual bool PrepareLabel(const VariableContext&) { return true; }
    virtual void AdvanceLabel(const VariableContext&) {}
    // What AdvanceLabel and the record's values change, kept aside so that a run can be stepped
    // ahead with the run's own AdvanceLabel and put back (the value check before the first
    // label); empty for a kind that does not count.
    virtual std::any CountingState() const { return {}; }
    virtual void RestoreCountingState(const std::any&, const VariableContext&) {}
    virtual void EndPrinting() {}
    // Around a batch of data sets printed at once: what a variable takes per
    // data set from outside (serial numbers) it may take for the whole batch
    // at its first PrepareLabel, and give back at the end what was not used.
    virtual void BeginBatch(int) {}
    virtual void EndBatch() {}
    // The variable's block of the template export. Kinds write their opening
    // tag, call the base for the three common lines, then their own lines.
    virtual void WriteTemplate(TemplateWriter& out) const;
    bool IsPromptedAtPrint() const override { return false; }
    // Renames the inputs that name (code, oldName); the base has none.
    void RenameSource(int, const QString&, const QString&) override {}
    virtual bool UsesDatabaseField() const { return false; }
    virtual QString GetDatabaseField() const { return QString(); }
    virtual QString GetEntryValue(int) const { return QString(); }
    virtual void UnlinkDatabase() {}
    // The script-store entry the variable runs, for macro scripts and the
    // scripts combinations generate; empty for other kinds.
    virtual QString GetScriptName() const { return QString(); }

    // The display name of a kind ("Option List"); empty for other values.
    static QString KindName(int kind);
    // The run-time class name of a kind ("COptionList"); empty for others.
    static QByteArray KindClassName(int kind);
};

// What the variable list asks of the data graph of elements and variables.
// Until the graph is installed every variable counts as used, so nothing is
// purged or left unasked for lack of it.
class VariableGraph
{
public:
    virtual ~VariableGraph() = default;
    // The number of dependants of the variable's node (0 when it has none).
    virtual int IsVariableUsed(const CVariable&) const { return 1; }
    // Removes the variable's node.
    virtual void RemoveVariable(const CVariable&) {}
};

// What the variable list asks of the script store.
class ScriptStoreAccess
{
public:
    virtual ~ScriptStoreAccess() = default;
    virtual void RemoveScript(const QString&) {}
};

namespace variable_services {
VariableGraph& graph();
ScriptStoreAccess& scripts();
// nullptr restores the default.
void setGraph(VariableGraph* graph);
void setScripts(ScriptStoreAccess* scripts);
} // namespace variable_services

// The classes of the variable kinds, by kind: what CreateVariable constructs.
// RegisterVariableClasses registers each kind with its run-time class name,
// which also makes it known to archives.
class VariableFactory
{
public:
    using Create = std::function<std::unique_ptr<CVariable>()>;
    static void add(int kind, Create create);
    static bool remove(int kind);
    // A default-constructed variable of the kind; nullptr when none is known.
    static std::unique_ptr<CVariable> create(int kind);
};

// Registers T as the class of a kind under its run-time class name:
//   registerVariableClass<CIncNumber>("CIncNumber", 12);
template <class T>
bool registerVariableClass(const char* name, int kind, const char* base = "CVariable")
{
    platform::registerClass<T>(name, base);
    VariableFactory::add(kind, [] { return std::unique_ptr<CVariable>(new T); });
    return true;
}

// Registers a variable class for a kind for its lifetime and then restores
// what was registered before. Tests stand in for the real kinds with it.
class ScopedVariableClass
{
public:
    ScopedVariableClass(const QByteArray& name, int kind, VariableFactory::Create create,
                        platform::ClassRegistry::Factory archiveFactory,
                        const QByteArray& base = QByteArrayLiteral("CVariable"));
    ~ScopedVariableClass();
    ScopedVariableClass(const ScopedVariableClass&) = delete;
    ScopedVariableClass& operator=(const ScopedVariableClass&) = delete;

private:
    int m_kind;
    platform::ScopedClassRegistration m_archive;
    bool m_hadPrevious = false;
    VariableFactory::Create m_previous;
};

template <class T>
std::unique_ptr<ScopedVariableClass> scopedVariableClass(const char* name, int kind)
{
    return std::make_unique<ScopedVariableClass>(
        name, kind, [] { return std::unique_ptr<CVariable>(new T); },
        [] { return std::unique_ptr<platform::Serializable>(new T); });
}

// The variables of a label in creation (or file) order; the list owns them.
class CVariableList : public platform::Serializable
{
public:
    CVariableList() = default;
    ~CVariableList() override;
    CVariableList(const CVariableList&) = delete;
    CVariableList& operator=(const CVariableList&) = delete;

    int GetCount() const { return int(m_items.size()); }
    bool IsEmpty() const { return m_items.empty(); }
    CVariable* GetAt(int index) const { return m_items.at(size_t(index)).get(); }
    int IndexOf(const CVariable* variable) const;
    bool Contains(const CVariable* variable) const { return IndexOf(variable) >= 0; }

    // Appends at the tail and takes the variable over. False after
    // "Insufficient memory" (the variable is then deleted) or for nullptr.
    bool Add(std::unique_ptr<CVariable> variable);
    // A default variable of kind 11 to 17, appended and then named; nullptr
    // for any other kind or a kind whose class is not available.
    CVariable* CreateVariable(int kind, const QString& name);
    // The first variable of the kind whose GetName equals name, ASCII letters
    // compared without regard to case; nullptr when none.
    CVariable* Find(int kind, const QString& name) const;
    // Removes and deletes; false (nothing deleted) when not in the list.
    bool Delete(CVariable* variable);
    // Removes the variable and hands it to the caller; empty when not in the list.
    std::unique_ptr<CVariable> Detach(CVariable* variable);
    void DeleteAll();
    int CountKind(int kind) const;
    // Empties the combo box, adds the names of the kind's variables in list
    // order and selects the first entry beginning with name (letter case
    // ignored), else the first entry. Widget code: variable_combo.cpp.
    void FillCombo(QComboBox* combo, int kind, const QString& name) const;
    // The names FillCombo offers, in list order.
    QStringList ComboNames(int kind) const;
    bool HasOptionList() const;
    bool HasPromptedDateTime() const;
    // Some variable takes data from a database field (that field, letter
    // case ignored, when a name is given).
    bool UsesDatabaseField(const QString& field = QString()) const;
    void UnlinkDatabase();
    int GetProgressSteps() const;

    // The print run, driven by the data-entry pane, on the label of the context (whose variable
    // list is this one).
    void BeginPrinting(const VariableContext& context);
    // PrepareLabel of every variable something takes data from; false at the
    // first that answers false.
    bool PrepareLabel(const VariableContext& context);
    void AdvanceLabel(const VariableContext& context);
    // Every variable's CountingState, and the same put back.
    std::vector<std::any> CountingStates() const;
    void RestoreCountingStates(const std::vector<std::any>& states, const VariableContext& context);
    void EndPrinting();
    // Optional, around dataSets data sets printed together: serial numbers
    // are then taken once for the batch instead of once per data set. Every
    // data set is still asked for with PrepareLabel before it is output.
    // Batches nest (Print All over records, each record a Print): the
    // largest count opened counts, and the outermost EndBatch ends them.
    void BeginBatch(int dataSets);
    void EndBatch();

    // "<variables>", every variable's block, "</variables>".
    void WriteTemplate(TemplateWriter& out) const;
    // Removes the generated scripts of the combinations from the script store.
    void RemoveCombinationScripts();
    // Deletes every variable the data graph says nothing takes data from.
    void PurgeUnused();

    QByteArray className() const override { return QByteArrayLiteral("CVariableList"); }
    // The object-list record: a count, then each variable as an object.
    // Loading appends the variables read, once the whole list was read.
    void Serialize(platform::Archive& ar) override;

private:
    std::vector<std::unique_ptr<CVariable>> m_items;
    int m_batchDepth = 0;
};

// Names compared as the variable list does: ASCII letters folded.
bool SameNameIgnoringCase(const QString& a, const QString& b);

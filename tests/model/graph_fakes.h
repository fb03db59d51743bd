#pragma once

// Fakes for the data graph and undo tests: variables as the graph sees them,
// a variable list, a data store that records column renames, preferences
// with a settable undo limit, and an element that records the data it gets.

#include "test_elements.h"

#include "model/data_node.h"
#include "model/preference_service.h"
#include "model/undo.h"
#include "model/variable_service.h"

#include <functional>
#include <memory>
#include <vector>

// Every delivery of data, as "receiver<data" in the order made.
using DeliveryLog = std::vector<QString>;

class FakeVariable : public DataNodeVariable
{
public:
    FakeVariable(int k, const QString& n) : kind(k), name(n) {}
    int kind;
    QString name;
    // The variable's inputs as (code, name) pairs.
    QList<int> codes;
    QStringList names;
    QString value;
    // What the variable makes of its input; the input itself when empty.
    std::function<QString(const QString&)> transform;
    DeliveryLog* log = nullptr;
    int changes = 0;
    bool prompted = false;

    FakeVariable& from(int code, const QString& source)
    {
        codes << code;
        names << source;
        return *this;
    }

    int GetKind() const override { return kind; }
    QString GetName() const override { return name; }
    void SetName(const QString& n) override { name = n; }
    int GetSources(QList<int>& c, QStringList& n) const override
    {
        c << codes;
        n << names;
        return int(codes.size());
    }
    void SetSourceValue(const QString& text, int, const QString&, int) override
    {
        if (log)
            log->push_back(name + "<" + text);
        value = transform ? transform(text) : text;
    }
    QString GetValue() const override { return value; }
    void OnDataChanged() override { ++changes; }
    bool IsPromptedAtPrint() const override { return prompted; }
    void RenameSource(int code, const QString& oldName, const QString& newName) override
    {
        for (int i = 0; i < codes.size(); ++i)
            if (codes[i] == code && names[i].compare(oldName, Qt::CaseInsensitive) == 0)
                names[i] = newName;
    }
};

class FakeVariableList : public VariableService
{
public:
    std::vector<std::unique_ptr<FakeVariable>> variables;

    FakeVariable& add(int kind, const QString& name)
    {
        variables.push_back(std::make_unique<FakeVariable>(kind, name));
        return *variables.back();
    }
    int VariableCount() const override { return int(variables.size()); }
    DataNodeVariable* VariableAt(int i) const override { return variables.at(size_t(i)).get(); }
    DataNodeVariable* FindVariable(int kind, const QString& name) const override
    {
        for (const auto& v : variables)
            if (v->kind == kind && v->name.compare(name, Qt::CaseInsensitive) == 0)
                return v.get();
        return nullptr;
    }
};

class FakeStore : public FakeDatabase
{
public:
    std::vector<std::pair<QString, QString>> renames;
    bool RenameStoreColumn(const QString& oldName, const QString& newName) override
    {
        renames.push_back({oldName, newName});
        return true;
    }
};

class FakePreferences : public PreferenceService
{
public:
    int levels = 50;
    int UndoLevels() const override { return levels; }
};

// An element that keeps and records the data the graph gives it.
class CGraphShape : public CTestShape
{
public:
    DeliveryLog* log = nullptr;
    int refreshes = 0;
    QByteArray className() const override { return QByteArrayLiteral("CGraphShape"); }
    void SetData(const QString& d, int, const QString&, int) override
    {
        if (log)
            log->push_back(Name + "<" + d);
        data = d;
    }
    void RefreshLayout() override { ++refreshes; }
};

// An empty label, graph and history, with the fakes installed and the test
// shapes standing in for boxes and tables when undo copies them.
class GraphTest : public ElementTest
{
protected:
    void SetUp() override
    {
        ElementTest::SetUp();
        theDataNodeMap.RemoveAll();
        theUndoCtrl.Clear();
        services::setVariables(&variables);
        services::setDatabase(&store);
        services::setPreferences(&preferences);
        services::setUndo(&theUndoCtrl);
    }
    void TearDown() override
    {
        theUndoCtrl.Clear();
        theDataNodeMap.RemoveAll();
        services::setVariables(nullptr);
        services::setDatabase(nullptr);
        services::setPreferences(nullptr);
        ElementTest::TearDown();
    }

    // An element of the label with a data source.
    CGraphShape* element(const QString& name, int source = SourceKeyboard,
                         const QString& sourceName = QString())
    {
        auto* e = static_cast<CGraphShape*>(theElementList.Append(std::make_unique<CGraphShape>()));
        e->Name = name;
        e->DataSource = source;
        e->SourceName = sourceName;
        e->log = &log;
        return e;
    }
    FakeVariable& variable(int kind, const QString& name)
    {
        FakeVariable& v = variables.add(kind, name);
        v.log = &log;
        return v;
    }

    FakeVariableList variables;
    FakeStore store;
    FakePreferences preferences;
    DeliveryLog log;
    std::unique_ptr<ScopedElementClass> boxes = scopedElementClass<CTestShape>("CBox");
    std::unique_ptr<ScopedElementClass> tables = scopedElementClass<CTestTable>("CTable");
};

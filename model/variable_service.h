#pragma once

#include <QString>
#include <QStringList>

class QWidget;

// Variable kinds; a variable of kind k is data source k - 8 of an element.
enum VariableKind
{
    KindOptionList = 11,
    KindIncrementingNumber = 12,
    KindDateTime = 13,
    KindPriceCalculation = 14,
    KindMacroScript = 15,
    KindGS1Data = 16,
    KindCombination = 17,
};
constexpr int DataSourceOfVariableKind(int kind)
{
    return kind - 8;
}
constexpr int VariableKindOfDataSource(int source)
{
    return source + 8;
}

class DataNodeVariable;

// The label's variables as the data graph sees them, in list order.
class VariableService
{
public:
    virtual ~VariableService() = default;
    virtual int VariableCount() const { return 0; }
    virtual DataNodeVariable* VariableAt(int) const { return nullptr; }
    // The variable of a kind whose name matches without regard to case.
    virtual DataNodeVariable* FindVariable(int /*kind*/, const QString& /*name*/) const
    {
        return nullptr;
    }

    // What the property forms' data-source panel asks of the variables.
    virtual int CountKind(int /*kind*/) const { return 0; }
    // The names of the kind's variables in list order.
    virtual QStringList KindNames(int /*kind*/) const { return {}; }
    // A new variable of the kind appended under name; nullptr when the kind's
    // class is not available.
    virtual DataNodeVariable* CreateVariable(int /*kind*/, const QString& /*name*/)
    {
        return nullptr;
    }
    // A macro-script variable for the named script, appended; nullptr when
    // it could not be made.
    virtual DataNodeVariable* AddMacroScript(const QString& /*scriptName*/) { return nullptr; }
    // Removes the variable from the list and deletes it.
    virtual void DeleteVariable(DataNodeVariable*) {}
    // The kind's creation wizard and its property sheet over parent: true on
    // Finish or OK.
    virtual bool RunWizard(DataNodeVariable*, QWidget* /*parent*/) { return false; }
    virtual bool EditProperties(DataNodeVariable*, QWidget* /*parent*/) { return false; }
    virtual QString GetPrompt(const DataNodeVariable*) const { return {}; }
    // A date/time stamp's current value in its format; empty for others.
    virtual QString CurrentTime(const DataNodeVariable*) const { return {}; }
    // The names of the label's scripts.
    virtual QStringList ScriptNames() const { return {}; }
};

// The one in force; a setter given nullptr restores the default.
namespace services {
VariableService& variables();
void setVariables(VariableService* s);
} // namespace services

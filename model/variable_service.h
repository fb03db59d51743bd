#pragma once

#include <QString>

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
};

// The one in force; a setter given nullptr restores the default.
namespace services {
VariableService& variables();
void setVariables(VariableService* s);
} // namespace services

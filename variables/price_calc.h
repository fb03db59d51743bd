#pragma once

#include "variables/variable.h"

#include <QString>

// The price calculation (kind 14): one price or percentage text from two
// numbers, each a fixed value, typed at print time, a database field or
// another element's text: a price difference, a discount percentage, a
// discounted price, a converted amount or a price with purchase tax added,
// rounded to a step.
class CPriceCalculation : public CVariable
{
public:
    enum Type
    {
        typePriceDifference = 0,
        typePriceDiscount = 1,
        typeDiscountedPrice = 2,
        typeCurrencyConversion = 3,
        typePurchaseTaxAddition = 4,
    };
    static constexpr int TypeCount = 5;
    // Source codes of the two inputs.
    enum Source
    {
        sourceFixed = 0,
        sourceKeyboard = 1,
        sourceDatabase = 2,
        sourceElement = 10,
    };
    // Results beyond this magnitude are held at it.
    static constexpr double MaxMagnitude = 1e12;

    CPriceCalculation() = default;
    CPriceCalculation(const CPriceCalculation&) = default;
    CPriceCalculation& operator=(const CPriceCalculation&) = default;

    qint32 type = typePriceDifference;
    qint32 sourceKind[2] = {sourceFixed, sourceFixed};
    QString sourceName[2];
    QString sourcePrompt[2];
    QString sourceData[2];
    double roundingStep = 0.01;
    // 1: five thousandths are added before the cut to the step; 0: always
    // rounded down.
    qint32 roundUp = 0;
    QString result;

    // The button text of a type; empty for others.
    static QString TypeName(int type);

    // The number of source i (0 or 1) read from its text.
    double ParseSource(int index) const;
    // Computes result from the two sources (does not pass it on).
    void Recalculate();
    // The rounding of Recalculate: r's magnitude in whole thousandths, five
    // more when up, cut down to a multiple of the step; the sign kept.
    static double Round(double r, double step, bool up);

    QByteArray className() const override { return QByteArrayLiteral("CPriceCalculation"); }
    void Serialize(platform::Archive& ar) override;
    int GetKind() const override { return kindPriceCalculation; }
    QString GetKindName() const override { return KindName(kindPriceCalculation); }
    QString GetValue() const override { return result; }
    int GetSources(QList<int>& codes, QStringList& names) const override;
    void SetSourceValue(const QString& text, int code, const QString& sourceName,
                        int flag) override;
    void BeginPrinting(const VariableContext& context) override;
    void WriteTemplate(TemplateWriter& out) const override;
    bool RunWizard(QWidget* parent, const VariableContext& label) override;
    bool EditProperties(QWidget* parent, const VariableContext& label) override;
};

// Registers CPriceCalculation for kind 14 with the variable factory and
// archives; the programs call it at start-up (again changes nothing).
void RegisterPriceCalculationClass();

// The price calculation's wizard and property sheet, installed by the UI layer.
class PriceCalculationEditor
{
public:
    virtual ~PriceCalculationEditor() = default;
    // The pages over variable; true on Finish or OK (variable holds the edits).
    virtual bool Run(CPriceCalculation&, QWidget*, bool /*wizard*/, const VariableContext&)
    {
        return false;
    }
};

namespace variable_services {
PriceCalculationEditor& priceCalculationEditor();
// nullptr restores the default (no pages: nothing is edited).
void setPriceCalculationEditor(PriceCalculationEditor* editor);
} // namespace variable_services

/*
 * Turns two source texts into one price or percentage text. Recalculate is the centre: it reads
 * both texts with ParseSource, applies the formula of the type, passes the number through Round
 * and stores the text in result, which GetValue hands out. New text comes in through
 * SetSourceValue, or from the database in BeginPrinting, and both recalculate afterwards. The
 * editing methods work on another object and assign it back once the editor accepts, so a
 * cancelled edit changes nothing.
 */
#include "variables/price_calc.h"

#include "model/data_node.h"
#include "model/database_service.h"
#include "model/element.h"
#include "model/element_hooks.h"
#include "model/element_list.h"
#include "model/globals.h"
#include "model/helpers.h"
#include "model/template_writer.h"
#include "platform/codepage.h"
#include "variables/price_format.h"
#include "variables/script_text.h"

#include <QCoreApplication>

#include <cmath>

namespace {

// The locale's number decimal separator as one code-page byte, as the
// number reading takes it.
char decimalPoint()
{
    const QByteArray bytes =
        platform::CodePage::encode(GetLocaleString(LocaleValue::DecimalSeparator));
    return bytes.size() == 1 ? bytes.at(0) : '.';
}

double readNumber(const QString& text)
{
    return script::ParseFloat(platform::CodePage::encode(text), decimalPoint());
}

// The price format of the price element named name; nullptr when there is
// no such element or it is no price element.
const tagPRICEFORMAT* priceElementFormat(const QString& name)
{
    const CElement* element = theElementList.FindElement(name);
    if (!element || element->GetType() != TypePrice)
        return nullptr;
    const auto* price = dynamic_cast<const PriceElementServices*>(element);
    return price ? thePriceFormatList.Find(price->PriceFormatName()) : nullptr;
}

} // namespace

QString CPriceCalculation::TypeName(int type)
{
    // Indexed by the Type values, so the order here has to follow the enum. The macro just marks
    // the texts; translate looks them up at the call.
    static const char* const names[TypeCount] = {
        QT_TRANSLATE_NOOP("CPriceCalculation", "Price Difference"),
        QT_TRANSLATE_NOOP("CPriceCalculation", "Price Discount"),
        QT_TRANSLATE_NOOP("CPriceCalculation", "Discounted Price"),
        QT_TRANSLATE_NOOP("CPriceCalculation", "Currency Conversion"),
        QT_TRANSLATE_NOOP("CPriceCalculation", "Purchase Tax Addition")};
    return type >= 0 && type < TypeCount
               ? QCoreApplication::translate("CPriceCalculation", names[type])
               : QString();
}

// The first source is read as a price whatever the type. With "." for thousands, "," for decimals
// and "." as number separator, "1.234,50" becomes "1234,50", then "1234.50", and reads as 1234.5.
double CPriceCalculation::ParseSource(int index) const
{
    QString text = sourceData[index];
    // A percentage or a rate is read as it stands.
    if (index == 1 && (type == typeDiscountedPrice || type == typeCurrencyConversion ||
                       type == typePurchaseTaxAddition))
        return readNumber(text);
    QString decimal;
    QString thousands;
    const tagPRICEFORMAT* format =
        sourceKind[index] == sourceElement ? priceElementFormat(sourceName[index]) : nullptr;
    if (format) {
        decimal = format->partText[2];
        thousands = format->digitSeparator;
    } else {
        decimal = GetLocaleString(LocaleValue::MonetaryDecimal);
        thousands = GetLocaleString(LocaleValue::MonetaryThousands);
    }
    // Thousands go first: with the decimal separator swapped earlier, this removal could delete
    // the new one too and make 123450 of "1.234,50".
    if (!thousands.isEmpty())
        text.remove(thousands);
    // An empty separator would be found at position 0, so without this test a decimal point would
    // be put before the first digit.
    if (!decimal.isEmpty()) {
        const qsizetype at = text.indexOf(decimal);
        if (at >= 0)
            text.replace(at, decimal.size(), GetLocaleString(LocaleValue::DecimalSeparator));
    }
    return readNumber(text);
}

// With a step of 0.05, 12.347 is 12347 thousandths: cut to a multiple of 50 it gives 12.30, and
// with up 12352 gives 12.35.
double CPriceCalculation::Round(double r, double step, bool up)
{
    // A discount with both prices 0 divides 0 by 0, which is not a number and ends here as 0.
    if (!std::isfinite(r))
        return 0.0;
    const bool negative = r < 0;
    // The limit of 1e12 makes 1e15 thousandths at most, which a qint64 holds with room to spare.
    const double magnitude = std::min(std::fabs(r), MaxMagnitude);
    // Whole thousandths, cut toward zero. The allowance only absorbs the
    // error of the multiplication: 1.15 x 100 is 114.99999999999999 and must
    // still count 115000, while 1.9996 counts 1999.
    const auto thousandths = [](double x) {
        const double scaled = x * 1000.0;
        const double whole = std::round(scaled);
        const bool error = std::fabs(scaled - whole) <= 1e-9 * std::max(1.0, scaled);
        return qint64(error ? whole : std::floor(scaled));
    };
    qint64 v = thousandths(magnitude);
    qint64 s = 1;
    // A step below a thousandth, negative or not finite leaves s at 1, so the modulo below does
    // not divide by zero.
    if (std::isfinite(step) && step >= 0.001)
        s = std::max<qint64>(1, thousandths(std::min(step, MaxMagnitude)));
    // Rounding up adds five thousandths, half of a 0.01 step, whatever the step.
    if (up)
        v += 5;
    v -= v % s;
    // A plain zero is returned before the sign is put back, so no "-0.00" is printed.
    if (v == 0)
        return 0.0;
    const double value = double(v) / 1000.0;
    return negative ? -value : value;
}

void CPriceCalculation::Recalculate()
{
    const double a = ParseSource(0);
    const double b = ParseSource(1);
    double r = a;
    switch (type) {
    case typePriceDifference:
        r = a - b;
        if (r < 0)
            r = 0;
        break;
    case typePriceDiscount:
        // From 80 to 60 this gives 20 / 80 * 100 = 25. A negative discount is held at 0.
        r = (a - b) / a * 100;
        if (r < 0)
            r = 0;
        break;
    case typeDiscountedPrice: {
        // The percentage is held between 0 and 100, and a value that is not a number counts as 0.
        // 50 less 30 per cent gives 50 - 0.5 * 30 = 35.
        const double p = b > 100 ? 100 : (b > 0 ? b : 0);
        r = a - a / 100 * p;
        break;
    }
    case typeCurrencyConversion:
        r = a * b;
        break;
    case typePurchaseTaxAddition:
        r = a / 100 * b + a;
        break;
    default:
        break;
    }
    const double value = Round(r, roundingStep, roundUp != 0);
    if (type == typePriceDiscount) {
        result = QString::number(qint64(std::trunc(value)));
        return;
    }
    result = QString::asprintf("%.2f", value);
    result.replace(QLatin1Char('.'), GetLocaleString(LocaleValue::MonetaryDecimal));
}

int CPriceCalculation::GetSources(QList<int>& codes, QStringList& names) const
{
    for (int i = 0; i < 2; ++i) {
        codes.append(sourceKind[i]);
        names.append(sourceName[i]);
    }
    return 2;
}

// Both sources are compared, without stopping at the first match, so one name used twice fills
// both. Keyboard sources are told apart by the names the input page gives them, source0 and
// source1.
void CPriceCalculation::SetSourceValue(const QString& text, int code, const QString& name, int)
{
    for (int i = 0; i < 2; ++i)
        if (sourceKind[i] == code && sourceName[i] == name)
            sourceData[i] = text;
    Recalculate();
}

void CPriceCalculation::BeginPrinting(const VariableContext& context)
{
    for (int i = 0; i < 2; ++i)
        if (sourceKind[i] == sourceDatabase)
            sourceData[i] = services::database().GetFieldValue(sourceName[i]);
    Recalculate();
    context.nodes.PropagateVariable(this);
}

// Reading follows the writing order field by field; a field added later needs a version test like
// the one on roundUp.
void CPriceCalculation::Serialize(platform::Archive& ar)
{
    CVariable::Serialize(ar);
    if (ar.IsStoring()) {
        ar << type;
        for (int i = 0; i < 2; ++i) {
            ar << sourceKind[i];
            ar.WriteString(sourceName[i]);
            ar.WriteString(sourcePrompt[i]);
            ar.WriteString(sourceData[i]);
        }
        ar << roundingStep << roundUp;
        ar.WriteString(result);
        return;
    }
    ar >> type;
    for (int i = 0; i < 2; ++i) {
        ar >> sourceKind[i];
        sourceName[i] = ar.ReadString();
        sourcePrompt[i] = ar.ReadString();
        sourceData[i] = ar.ReadString();
        // Source codes as an element's data source moves them with the version.
        if (theFileVersion < 330) {
            // 8 becomes 10, the value of sourceElement; in the next version range 9 does. The
            // saturating add keeps a damaged code from overflowing.
            if (sourceKind[i] >= 8)
                sourceKind[i] = SaturatingAdd(sourceKind[i], 2);
        } else if (theFileVersion < 400) {
            if (sourceKind[i] >= 9)
                sourceKind[i] = SaturatingAdd(sourceKind[i], 1);
        }
    }
    ar >> roundingStep;
    roundUp = 0;
    if (theFileVersion >= 265)
        ar >> roundUp;
    result = ar.ReadString();
}

void CPriceCalculation::WriteTemplate(TemplateWriter& out) const
{
    out << "  <price-calculation>\n\n";
    CVariable::WriteTemplate(out);
    out.line(QStringLiteral("    <type=\"%1\"/>\n").arg(type));
    // The three texts go into one arg call, so a "%4" typed in a name is not taken for a place to
    // fill.
    for (int i = 0; i < 2; ++i)
        out.line(
            QStringLiteral("    <source%1 type=\"%2\" name=\"%3\" prompt=\"%4\" data=\"%5\"/>\n")
                .arg(i + 1)
                .arg(sourceKind[i])
                .arg(EscapeXmlText(sourceName[i]), EscapeXmlText(sourcePrompt[i]),
                     EscapeXmlText(sourceData[i])));
    out.line(QStringLiteral("    <rounding to=\"%1\" up=\"%2\"/>\n")
                 .arg(QString::asprintf("%.2f", roundingStep))
                 .arg(roundUp));
    out << "\n  </price-calculation>\n\n";
}

bool CPriceCalculation::RunWizard(QWidget* parent, const VariableContext& label)
{
    CPriceCalculation fresh;
    fresh.Name = Name;
    if (!variable_services::priceCalculationEditor().Run(fresh, parent, true, label))
        return false;
    *this = fresh;
    return true;
}

bool CPriceCalculation::EditProperties(QWidget* parent, const VariableContext& label)
{
    CPriceCalculation copy(*this);
    if (!variable_services::priceCalculationEditor().Run(copy, parent, false, label))
        return false;
    // The assignment below may overwrite Name, and UpdateVariable is given the old one as well.
    const QString oldName = Name;
    *this = copy;
    label.nodes.UpdateVariable(this, oldName);
    return true;
}

void RegisterPriceCalculationClass()
{
    registerVariableClass<CPriceCalculation>("CPriceCalculation", CVariable::kindPriceCalculation);
}

namespace variable_services {
namespace {
PriceCalculationEditor*& priceSlot()
{
    static PriceCalculationEditor* editor = nullptr;
    return editor;
}
} // namespace

PriceCalculationEditor& priceCalculationEditor()
{
    // Its Run answers false, so callers need no null test and an edit without a UI changes
    // nothing.
    static PriceCalculationEditor none;
    PriceCalculationEditor* e = priceSlot();
    return e ? *e : none;
}

void setPriceCalculationEditor(PriceCalculationEditor* editor)
{
    priceSlot() = editor;
}
} // namespace variable_services

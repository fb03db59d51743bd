// The data of a text element: sample and print data through trimming, the
// lone-zero rule, the data rules, the numeric formats, prefix and suffix.
#include "text/text.h"

#include "model/database_service.h"
#include "model/label_window.h"
#include "text/markup.h"

#include <QStringList>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace {

// Sets the print-data flag for its lifetime.
class PrintDataScope
{
public:
    explicit PrintDataScope(bool& flag) : m_flag(flag), m_old(flag) { m_flag = true; }
    ~PrintDataScope() { m_flag = m_old; }
    PrintDataScope(const PrintDataScope&) = delete;
    PrintDataScope& operator=(const PrintDataScope&) = delete;

private:
    bool& m_flag;
    bool m_old;
};

// A whole number of a double, rounded half up, held to the 64-bit range.
qint64 RoundHalfUp(double v)
{
    const double r = std::floor(v + 0.5);
    if (!(r == r))
        return 0;
    if (r >= 9.2e18)
        return std::numeric_limits<qint64>::max();
    if (r <= -9.2e18)
        return std::numeric_limits<qint64>::min();
    return qint64(r);
}

// White space as trimming data counts it: the C library's six characters
// (no-break and other wide spaces are data).
bool IsTrimmedSpace(QChar c)
{
    return c == QLatin1Char(' ') || (c >= QLatin1Char('\t') && c <= QLatin1Char('\r'));
}

// Decimal places formatting honours: enough for any double.
constexpr int kMaxDecimalPlaces = 20;

} // namespace

bool CText::IsLoneZero(const QString& s)
{
    return s == QLatin1String("0") || s == QLatin1String("0.0") || s == QLatin1String("0.00");
}

double CText::ReadNumber(const QString& s)
{
    // Leading white space, a sign, digits, a point, digits, an exponent: the
    // longest such start is the number.
    qsizetype i = 0;
    while (i < s.size() && IsTrimmedSpace(s.at(i)))
        ++i;
    std::string text;
    if (i < s.size() && (s.at(i) == QLatin1Char('+') || s.at(i) == QLatin1Char('-'))) {
        if (s.at(i) == QLatin1Char('-'))
            text += '-';
        ++i;
    }
    const auto digit = [&s](qsizetype at) {
        return at < s.size() && s.at(at) >= QLatin1Char('0') && s.at(at) <= QLatin1Char('9');
    };
    bool any = false;
    while (digit(i)) {
        text += char(s.at(i++).unicode());
        any = true;
    }
    if (i < s.size() && s.at(i) == QLatin1Char('.')) {
        text += '.';
        ++i;
        while (digit(i)) {
            text += char(s.at(i++).unicode());
            any = true;
        }
    }
    if (!any)
        return 0.0;
    if (i < s.size() && (s.at(i) == QLatin1Char('e') || s.at(i) == QLatin1Char('E'))) {
        qsizetype j = i + 1;
        std::string exponent = "e";
        if (j < s.size() && (s.at(j) == QLatin1Char('+') || s.at(j) == QLatin1Char('-')))
            exponent += char(s.at(j++).unicode());
        if (digit(j)) {
            while (digit(j))
                exponent += char(s.at(j++).unicode());
            text += exponent;
        }
    }
    double value = 0.0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (result.ec == std::errc::result_out_of_range)
        return text.front() == '-' ? -HUGE_VAL : HUGE_VAL;
    return result.ec == std::errc() ? value : 0.0;
}

void CText::FormatNumber(QString& s)
{
    if (NumFormat == NumericNone)
        return;
    const double value = ReadNumber(s);
    RawValue = s;
    const int n = std::clamp(DecimalPlaces, 0, kMaxDecimalPlaces);
    if (n == 0) {
        const QString k = QString::number(RoundHalfUp(value));
        switch (NumFormat) {
        case NumericCurrency:
            s = PrimarySymbol + k;
            break;
        case NumericWeightKg:
        case NumericWeightLb:
            s = k + PrimarySymbol;
            break;
        case NumericNumber:
            s = k;
            break;
        default:
            break;
        }
        return;
    }
    const double scale = std::pow(10.0, n);
    // Below 1 once rounded to n places: the secondary unit, in whole units
    // of 10^-n, rounded (0.29 x 100 is 28.999...). The threshold also takes
    // 0.995 up to 0.9951 (two places), which round up to a whole primary
    // unit: the number shown stays below it as the threshold decided, 99c
    // and never 100c.
    const bool secondary = UseSecondarySymbol && value + 0.49 / scale < 1;
    const QString minor =
        secondary ? QString::number(std::min(RoundHalfUp(value * scale), RoundHalfUp(scale) - 1)) +
                        SecondarySymbol
                  : QString();
    const QString fixed = QString::number(value, 'f', n);
    switch (NumFormat) {
    case NumericCurrency:
        s = secondary ? minor : PrimarySymbol + fixed;
        break;
    case NumericWeightKg:
        s = secondary ? minor : fixed + PrimarySymbol;
        break;
    case NumericWeightLb:
        s = fixed + PrimarySymbol;
        break;
    case NumericNumber:
        s = fixed;
        break;
    default:
        break;
    }
}

QString CText::ProcessData(const QString& data, int* markupShift)
{
    qsizetype lead = 0;
    while (lead < data.size() && IsTrimmedSpace(data.at(lead)))
        ++lead;
    qsizetype end = data.size();
    while (end > lead && IsTrimmedSpace(data.at(end - 1)))
        --end;
    QString s = data.mid(lead, end - lead);
    const bool hadData = !s.isEmpty();
    const QString t = s;
    if (IsLoneZero(s))
        s.clear();
    const bool numeric = NumFormat != NumericNone;
    if (numeric && s.isEmpty() && !s_printData)
        s = QStringLiteral("1.0");
    // Where the trimmed data starts in the text shown, in positions.
    int coreStart = 0;
    if (!numeric) {
        const bool ruled = DataSource != SourceFixed;
        ApplyDataRules(s);
        if (ruled && !s.isEmpty() && !Prefix.isEmpty())
            coreStart = CountPositions(Prefix);
    }
    if (numeric && s.isEmpty() && s_printData && hadData)
        s = t;
    if (!(numeric && s.isEmpty()))
        FormatNumber(s);
    if (!numeric && !s.isEmpty()) {
        if (!Prefix.isEmpty() && !s.startsWith(Prefix)) {
            s = Prefix + s;
            coreStart = CountPositions(Prefix);
        }
        if (!Suffix.isEmpty() && !s.endsWith(Suffix))
            s += Suffix;
    }
    // The markup was read with the prefix's length in front of the raw
    // data; it moves onto the characters they now are.
    *markupShift = coreStart - CountPositions(data.left(lead)) - int(Prefix.size());
    return s;
}

void CText::ApplyData(const QString& data)
{
    int shift = 0;
    const QString s = ProcessData(data, &shift);
    AlignDataMarkup(shift);
    SplitLines(s);
    QStringList texts;
    texts.reserve(qsizetype(Lines.size()));
    for (const auto& line : Lines)
        texts.append(line->GetText());
    DataText = texts.join(QLatin1Char('\n'));
}

void CText::SetData(const QString& data, int, const QString&, int flag)
{
    if (IgnoresBatchData())
        return;
    LabelWindow* window = theLabelWnd;
    const bool check = flag == DataForCheck;
    if (!check)
        Invalidate(window, true);
    QString d = data;
    DataMarkup.Parse(d, int(Prefix.size()), BaseFont, TextColour);
    ResetDataMarkupShift();
    {
        const PrintDataScope scope(s_printData);
        ApplyData(d);
    }
    // A text refuses no value: the check takes the value on to what it feeds (GetData) without
    // laying it out.
    m_heldForCheck = check;
    if (check)
        return;
    if (CopyFitOn && !flag) {
        // While an entry row is typed into: a quick wrap, no search.
        BulletLines.clear();
        QuickWrap();
        Layout(window, true);
    } else {
        Layout(window, false);
    }
    Invalidate(window, false);
    TellOwner(window);
}

void CText::FinishHeldData()
{
    CElement::FinishHeldData();
    if (!m_heldForCheck)
        return;
    m_heldForCheck = false;
    LabelWindow* window = theLabelWnd;
    Invalidate(window, true);
    Layout(window, false);
    Invalidate(window, false);
    TellOwner(window);
}

void CText::BeginDataEntry()
{
    EnterInitialData();
    CElement::BeginDataEntry();
}

QString CText::GetInitialData(bool ignoreStore) const
{
    if (DataSource == SourceKeyboard && UseSampleData && services::database().LinkType() != 1)
        return SampleMarkup.Write(SampleText, int(Prefix.size()));
    return CElement::GetInitialData(ignoreStore);
}

void CText::EndDataEntry()
{
    if (DataSource != SourceFixed) {
        DataMarkupFromSample();
        ApplyData(SampleText);
        Layout(theLabelWnd);
    }
    CElement::EndDataEntry();
}

QString CText::GetData() const
{
    return NumFormat != NumericNone ? RawValue : DataText;
}

void CText::SetSampleData(LabelWindow* window, const QString& data)
{
    SampleText = data;
    ApplyData(data);
    Layout(window);
}

void CText::RefreshLayout()
{
    Layout(theLabelWnd);
}

void CText::Refresh()
{
    LabelWindow* window = theLabelWnd;
    Invalidate(window, true);
    QString s = SampleText;
    SampleMarkup.Parse(s, int(Prefix.size()), BaseFont, TextColour);
    SampleText = s;
    DataMarkupFromSample();
    ApplyData(SampleText);
    EnsureMinimumFrame();
    Layout(window);
    Invalidate(window, false);
    RefitInCell(window);
}

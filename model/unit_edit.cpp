/*
 * Turns typed or stored lengths into numbers in the current display unit and back, and applies the
 * user's typing to a range-checked line edit. The unit is asked of one shared source at each
 * conversion, so a change of unit takes effect at the next call, while text already shown stays
 * until it is written again. Typing runs through the optional leading-point fix, parsing and the
 * range check before valueEdited goes out.
 */
#include "model/unit_edit.h"

#include "model/helpers.h"
#include "platform/messages.h"

#include <QStyle>
#include <QStyleOptionFrame>

#include <algorithm>
#include <cmath>

namespace display_units {

namespace {

std::function<int()>& source()
{
    // Built on first use, so a source can be installed even during another file's static
    // initialisation.
    static std::function<int()> s;
    return s;
}

} // namespace

void SetSource(std::function<int()> s)
{
    source() = std::move(s);
}

bool IsInches()
{
    // The first source() fetches the stored function and the second call runs it; the test comes
    // first because calling an empty std::function throws.
    return source() && source()() == 1;
}

QString UnitText()
{
    return IsInches() ? QStringLiteral("inches") : QStringLiteral("mm");
}

int Decimals()
{
    return IsInches() ? 2 : 1;
}

double MaxLength()
{
    return IsInches() ? 60 : 1500;
}

double FromTenths(int tenths)
{
    double v = tenths / 10.0;
    if (IsInches())
        MillimetresToInches(v);
    return v;
}

int MillimetresToTenths(double millimetres)
{
    const double tenths = millimetres * 10;
    // The allowance takes the sign of the value, so truncation goes towards zero alike on both
    // sides: 2.39 gives 23 and -2.39 gives -23.
    const double allowance = tenths < 0 ? -1e-6 : 1e-6;
    return int(std::trunc(tenths + allowance));
}

int ToTenths(double value)
{
    if (IsInches())
        InchesToMillimetres(value);
    return MillimetresToTenths(value);
}

QLocale Locale()
{
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale;
}

QString Format(double value, int decimals)
{
    return Locale().toString(value, 'f', decimals);
}

} // namespace display_units

CUnitEdit::CUnitEdit(Kind kind, QWidget* parent) : QLineEdit(parent), m_kind(kind)
{
    // textEdited, unlike textChanged, is not emitted for setText, which keeps SetValue from
    // reporting a value.
    connect(this, &QLineEdit::textEdited, this, &CUnitEdit::onTextEdited);
}

QSize CUnitEdit::minimumSizeHint() const
{
    QSize size = QLineEdit::minimumSizeHint();
    const QString widest = Decimals() > 0
                               ? QStringLiteral("8888.") + QString(Decimals(), QLatin1Char('8'))
                               : QStringLiteral("8888");
    QStyleOptionFrame option;
    initStyleOption(&option);
    const QMargins margins = textMargins();
    // The text's own width, the edit's side spacing (2 pixels a side) and its frame.
    const QSize text(fontMetrics().horizontalAdvance(widest) + margins.left() + margins.right() + 4,
                     size.height());
    size.setWidth(std::max(
        size.width(), style()->sizeFromContents(QStyle::CT_LineEdit, &option, text, this).width()));
    return size;
}

void CUnitEdit::SetRange(double minimum, double maximum)
{
    m_range = std::make_pair(minimum, maximum);
}

double CUnitEdit::Minimum() const
{
    if (m_range)
        return m_range->first;
    switch (m_kind) {
    case Coordinate:
        return -display_units::MaxLength();
    case Size:
        return 0;
    case Number:
        break;
    }
    return -HUGE_VAL;
}

double CUnitEdit::Maximum() const
{
    if (m_range)
        return m_range->second;
    return m_kind == Number ? HUGE_VAL : display_units::MaxLength();
}

int CUnitEdit::Decimals() const
{
    // A negative m_decimals means none was set.
    if (m_decimals >= 0)
        return m_decimals;
    return m_kind == Number ? 0 : display_units::Decimals();
}

void CUnitEdit::SetValue(double value)
{
    setText(display_units::Format(value, Decimals()));
}

QString CUnitEdit::RangeMessage(double minimum, double maximum)
{
    const QLocale locale = display_units::Locale();
    return tr("Please enter a number between %1 and %2.")
        .arg(locale.toString(minimum, 'g', 15), locale.toString(maximum, 'g', 15));
}

std::optional<double> CUnitEdit::ParseNumber(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    bool ok = false;
    // The user's format goes first, so a text valid in both formats gets its reading; with a
    // decimal comma, "2,5" is taken here.
    double v = display_units::Locale().toDouble(t, &ok);
    if (!ok)
        v = QLocale::c().toDouble(t, &ok);
    // The parsers also accept "inf" and "nan", which must not reach the range check.
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

std::optional<double> CUnitEdit::ReadValue(bool validate)
{
    const std::optional<double> v = ParseNumber(text());
    if (!v || !validate)
        return v;
    const double lo = Minimum(), hi = Maximum();
    if (*v >= lo && *v <= hi)
        return v;
    platform::ShowMessageText(RangeMessage(lo, hi), platform::MB_OK | platform::MB_ICONWARNING);
    // With the whole text selected, the next key replaces the refused number.
    setFocus();
    selectAll();
    return std::nullopt;
}

void CUnitEdit::onTextEdited(const QString& text)
{
    if (m_leadingPointFix) {
        const QString point = display_units::Locale().decimalPoint();
        if (text.startsWith(QLatin1Char('.')) || text.startsWith(point)) {
            // This does not re-enter the handler, and ReadValue below reads the widget's text, so
            // a typed ".5" is parsed as "0.5".
            setText(QStringLiteral("0") + text);
            setCursorPosition(int(this->text().size()));
        }
    }
    if (const std::optional<double> v = ReadValue())
        emit valueEdited(*v);
}

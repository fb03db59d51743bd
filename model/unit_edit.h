#pragma once

#include <QLineEdit>
#include <QLocale>

#include <functional>
#include <optional>

// Lengths on the property forms: millimetres with one decimal, or inches
// with two while the display units are inches. Elements keep tenths of a
// millimetre.
namespace display_units {

// Where the units come from: the designer's layout aids install their
// setting (0 millimetres, 1 inches); none reads as millimetres.
void SetSource(std::function<int()> source);
// The display units are inches.
bool IsInches();
// The text of the unit labels: "mm" or "inches".
QString UnitText();
// Decimals of a length: 1 in millimetres, 2 in inches.
int Decimals();
// The largest length a form takes: 1500 mm or 60 inches.
double MaxLength();
// A length in tenths of a millimetre as the form shows it.
double FromTenths(int tenths);
// A length the form shows back to tenths of a millimetre: inches go through
// millimetres to one decimal first; then trunc(mm x 10), with a tiny
// allowance so that 2.3 (22.999... tenths in binary) stays 23.
int ToTenths(double value);
// Millimetres to tenths, truncated, with the same allowance.
int MillimetresToTenths(double millimetres);
// The user's number format without group separators.
QLocale Locale();
// A number with that many decimals in the user's format.
QString Format(double value, int decimals);

} // namespace display_units

// The number edit of the property forms and dialogs. Only what the user types
// is applied (texts the form writes itself through SetValue are not): an
// empty text or one that is not a number applies nothing; a number outside
// the edit's range is refused with one message naming the range, and the
// edit keeps the focus; otherwise valueEdited carries the number.
class CUnitEdit : public QLineEdit
{
    Q_OBJECT

public:
    enum Kind
    {
        Coordinate, // a length from -r to r in display units
        Size,       // a length from 0 to r
        Number,     // no range, whole numbers shown (angles)
    };
    explicit CUnitEdit(Kind kind, QWidget* parent = nullptr);

    Kind GetKind() const { return m_kind; }
    // Another range (in what the edit shows) instead of the kind's.
    void SetRange(double minimum, double maximum);
    // The range in force: the kind's in the current display units, or the
    // one set.
    double Minimum() const;
    double Maximum() const;
    // Decimals SetValue writes; by default the display units' for lengths
    // and 0 for numbers.
    void SetDecimals(int decimals) { m_decimals = decimals; }
    int Decimals() const;
    // A typed leading "." becomes "0." with the caret at the end.
    void SetLeadingPointFix(bool on) { m_leadingPointFix = on; }

    // Never narrower than a number of four digits and its decimals, at any font size or scale.
    QSize minimumSizeHint() const override;

    // Writes the value with the edit's decimals; valueEdited does not follow.
    void SetValue(double value);
    // Reads the text: nothing for an empty text or one that is not a number;
    // nothing after the range message for a number out of range (validate
    // false skips the range).
    std::optional<double> ReadValue(bool validate = true);

    // The range message, the one text for every form.
    static QString RangeMessage(double minimum, double maximum);
    // Parses a number in the user's format or the C format; nothing when the
    // text is not one finite number.
    static std::optional<double> ParseNumber(const QString& text);

signals:
    // The user typed a number within range.
    void valueEdited(double value);

private:
    void onTextEdited(const QString& text);

    Kind m_kind;
    std::optional<std::pair<double, double>> m_range;
    int m_decimals = -1;
    bool m_leadingPointFix = false;
};

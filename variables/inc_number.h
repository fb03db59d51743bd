#pragma once

#include "variables/variable.h"

#include <QString>

#include <cstdint>

// The incrementing number (kind 12): a number or code that starts from a
// value and steps up or down after every N data sets, per page or per row,
// in decimal, hexadecimal, letters, letters and digits or a custom sequence,
// optionally stopping or restarting at a limit.
class CIncNumber : public CVariable
{
public:
    enum Unit
    {
        unitLabel = 0,
        unitPage = 1,
        unitRow = 2,
    };
    enum Style
    {
        styleDecimal = 0,
        styleHexadecimal = 1,
        styleAlpha = 2,
        styleAlphanumeric = 3,
        styleCustom = 4,
    };
    enum LimitAction
    {
        limitNone = 0,
        limitStop = 1,
        limitRestart = 2,
    };
    // Source codes of the start and the limit.
    enum Source
    {
        sourceFixed = 0,
        sourceKeyboard = 1,
        sourceDatabase = 2,
        sourceElement = 10,
        sourceSerialNumber = 11,
    };

    CIncNumber() = default;
    CIncNumber(const CIncNumber&) = default;
    CIncNumber& operator=(const CIncNumber&) = default;

    qint32 StartSource = sourceFixed;
    QString StartName;
    QString StartPrompt;
    QString StartValue = QStringLiteral("1");
    qint32 UnitType = unitLabel;
    qint32 Amount = 1;
    qint32 Frequency = 1;
    qint32 StyleType = styleDecimal;
    QString Sequence;
    qint32 Action = limitNone;
    qint32 LimitSource = sourceFixed;
    QString LimitName;
    QString LimitPrompt;
    QString LimitValue = QStringLiteral("999");
    // The text printed now; not stored in the label file.
    QString CurrentValue;

    static QString StyleName(int style);
    static QString LimitActionName(int action);

    QByteArray className() const override { return QByteArrayLiteral("CIncNumber"); }
    void Serialize(platform::Archive& ar) override;
    int GetKind() const override { return kindIncNumber; }
    QString GetKindName() const override;
    QString GetValue() const override { return CurrentValue; }
    int GetSources(QList<int>& codes, QStringList& names) const override;
    void SetSourceValue(const QString& text, int code, const QString& sourceName,
                        int flag) override;
    void BeginPrinting(const VariableContext& context) override;
    // With a serial-number start: takes the number(s) for the data set about
    // to be output from the store (see PrepareLabel in inc_number_print.cpp);
    // false, after the store's message, when they cannot be taken.
    bool PrepareLabel(const VariableContext& context) override;
    void AdvanceLabel(const VariableContext& context) override;
    std::any CountingState() const override;
    void RestoreCountingState(const std::any& state, const VariableContext& context) override;
    void EndPrinting() override;
    void BeginBatch(int dataSets) override;
    void EndBatch() override;
    void WriteTemplate(TemplateWriter& out) const override;
    bool RunWizard(QWidget* parent, const VariableContext& label) override;
    bool EditProperties(QWidget* parent, const VariableContext& label) override;

    // One unit step of a style, character by character as the counter
    // counts; the reference for the bulk stepping below.
    static void IncrementOnce(QString& text, int style, const QString& sequence);
    static void DecrementOnce(QString& text, int style, const QString& sequence);
    // count unit steps at once where the counted characters form a plain
    // positional number, else single steps; the same result either way.
    static QString StepBy(const QString& text, int style, const QString& sequence,
                          std::uint64_t count, bool up);
    // Whether a value has reached the limit: the texts are equal, letter case
    // and leading zeros included ("0050" has not reached "50").
    static bool EqualsLimit(const QString& value, const QString& limit);
    // count steps with the limit check after each one: stops at the first
    // step whose value equals limit (when limit is not null).
    static QString StepWithLimit(const QString& text, int style, const QString& sequence,
                                 std::uint64_t count, bool up, const QString* limit);

    // The value one advance makes of value (the gate aside): the step by the
    // amount, or the limit's restart or stop.
    QString NextValue(const QString& value) const;
    // Whether value is further on than the other in this number's own order:
    // up or down by the amount's sign, by the counted characters' value in
    // the style (a prefix must match); texts that keep their length wrap, so
    // they compare on the circle (the nearer way round); a restarting limit
    // makes the circle from the start value to the limit. Texts that cannot
    // be compared (another prefix, another length where the length is kept)
    // are not further on.
    bool IsFurtherOn(const QString& value, const QString& than) const;

private:
    QString advanceTimes(QString value, std::uint64_t times) const;
    void releaseNumbers();

    // The print run's hold on serial numbers (not copied into the file).
    // The value the last take left in the store; null when none is held.
    QString m_takenUpTo;
    // Data sets the numbers held still cover.
    int m_takenLeft = 0;
    // Data sets the next take covers (the largest BeginBatch since a take).
    int m_batch = 0;
    // The current value was output and is printed again (its N labels are
    // not done, or a limit stops it).
    bool m_repeating = false;
    // Where the number goes at its next advance when that is not the next
    // step: the store's value when other programs took numbers meanwhile.
    QString m_nextTaken;
};

// Why a label cannot print: the first incrementing number the label uses
// (`nodes` has it in use) whose serial-number start names a counter the serial-number store does
// not hold (the store read again), with the counter and how to set it; empty when every counter is
// there. A counter is made only by the user: a number guessed here could repeat numbers printed
// elsewhere.
QString MissingSerialCounter(const CVariableList& variables, const CDataNodeMap& nodes);

// Registers CIncNumber for kind 12 with the variable factory and archives;
// the programs call it at start-up (again changes nothing).
void RegisterIncNumberClass();

// The incrementing number's wizard and property sheet, installed by the UI
// layer. Each edits the working copy it is given and answers whether it was
// accepted (Finish or OK); the variable then takes the copy.
class IncNumberEditor
{
public:
    virtual ~IncNumberEditor() = default;
    virtual bool RunWizard(CIncNumber&, QWidget*, const VariableContext&) { return false; }
    virtual bool EditProperties(CIncNumber&, QWidget*, const VariableContext&) { return false; }
};

namespace variable_services {
IncNumberEditor& incNumberEditor();
// nullptr restores the default (no pages: nothing is edited).
void setIncNumberEditor(IncNumberEditor* editor);
} // namespace variable_services

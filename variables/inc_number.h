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
    void BeginPrinting() override;
    void AdvanceLabel() override;
    void EndPrinting() override;
    void WriteTemplate(TemplateWriter& out) const override;
    bool RunWizard(QWidget* parent) override;
    bool EditProperties(QWidget* parent) override;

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
};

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
    virtual bool RunWizard(CIncNumber&, QWidget*) { return false; }
    virtual bool EditProperties(CIncNumber&, QWidget*) { return false; }
};

namespace variable_services {
IncNumberEditor& incNumberEditor();
// nullptr restores the default (no pages: nothing is edited).
void setIncNumberEditor(IncNumberEditor* editor);
} // namespace variable_services

#pragma once

#include "variables/variable.h"

#include <QString>

#include <array>
#include <optional>

class ScriptEnvironment;

// The date/time stamp (kind 13): the current date and time, moved by a fixed
// number of days and optionally by extra days typed at print time or read
// from a database field, written with a strftime-style format that also
// knows the week codes %U and %W.
class CDateTime : public CVariable
{
public:
    // Where the extra days come from, as data-source codes.
    enum Source
    {
        sourceKeyboard = 1,
        sourceDatabase = 2,
    };

    static constexpr int DateFormatCount = 21;
    // The built-in formats of the Format page; the first is the default.
    static const std::array<const char*, DateFormatCount> DateFormatTable;
    // By the weekday of 1 January (0 Sunday): days to add to the day of the
    // year before counting whole weeks.
    static const std::array<int, 7> WeekOffsetTable;

    CDateTime();
    CDateTime(const CDateTime&) = default;
    CDateTime& operator=(const CDateTime&) = default;

    QString format;
    qint32 offsetDays = 0;
    qint32 allowAdditional = 0;
    // The extra days last received; not stored.
    qint32 additionalDays = 0;
    // The current text; not stored.
    QString value;
    qint32 source = sourceKeyboard;
    QString fieldName;

    // Formats time (seconds since 1970 UTC) as the local clock shows it, the
    // week codes replaced first. False, with result untouched, for a time
    // outside the years 1 to 9999. A result that does not fit the formatter's
    // buffer is empty.
    static bool FormatTime(QString& result, const QString& format, qint64 time);
    // FormatTime at the current time (empty outside the years 1 to 9999):
    // what the element views show for a date/time source.
    static QString FormatNow(const QString& format);
    // Every "%U" and "%W" of format becomes the week number of time, as two
    // digits; an escaped "%%" is skipped.
    static void ReplaceWeekNumbers(QString& format, qint64 time);
    // The format as stored: a final lone "%" dropped ("%%" stays).
    static QString TrimFormat(const QString& format);
    // The clock, zone and locale of every date/time stamp; the system's when
    // null. Tests pin them.
    static void SetEnvironment(const ScriptEnvironment* environment);
    static const ScriptEnvironment& Environment();

    // The extra days a text gives: an empty text none, else a whole number of
    // digits with an optional sign; nothing for any other text (a fraction,
    // an exponent, letters) or a number beyond the 32-bit range.
    static std::optional<qint32> ParseExtraDays(const QString& text);
    // Why the extra days last received cannot be printed: not a whole number,
    // or moving the date outside the years 1 to 9999. Empty when they can.
    QString ExtraDaysRefusal() const;
    // The extra-days text last received; not stored.
    QString receivedDays;

    // The value at the current time with both offsets; true when it was set (the caller passes
    // it on through the label's graph). A moved time outside the years 1 to 9999 leaves the
    // value as it was, answers false and is reported once per print run.
    bool Recalculate();

    QByteArray className() const override { return QByteArrayLiteral("CDateTime"); }
    void Serialize(platform::Archive& ar) override;
    int GetKind() const override { return kindDateTime; }
    QString GetKindName() const override { return KindName(kindDateTime); }
    QString GetValue() const override { return value; }
    int GetSources(QList<int>& codes, QStringList& names) const override;
    void SetSourceValue(const QString& text, int code, const QString& sourceName,
                        int flag) override;
    void BeginPrinting(const VariableContext& context) override;
    bool PrepareLabel(const VariableContext& context) override;
    bool IsPromptedAtPrint() const override;
    bool UsesDatabaseField() const override;
    QString GetDatabaseField() const override { return fieldName; }
    QString GetEntryValue(int flag) const override;
    void UnlinkDatabase() override;
    void WriteTemplate(TemplateWriter& out) const override;
    bool RunWizard(QWidget* parent, const VariableContext& label) override;
    bool EditProperties(QWidget* parent, const VariableContext& label) override;

private:
    // The current time moved by days lies within the years 1 to 9999.
    static bool DaysInRange(qint64 days);

    bool m_rangeReported = false;
    // The extra days last received cannot be printed (ExtraDaysRefusal).
    bool m_daysRefused = false;
};

// Registers CDateTime for kind 13 with the variable factory and archives;
// the programs call it at start-up (again changes nothing).
void RegisterDateTimeClass();

// The date/time stamp's wizard and property sheet, installed by the UI layer.
class DateTimeEditor
{
public:
    virtual ~DateTimeEditor() = default;
    // The pages over variable; true on Finish or OK (variable holds the edits).
    virtual bool Run(CDateTime&, QWidget*, bool /*wizard*/) { return false; }
};

namespace variable_services {
DateTimeEditor& dateTimeEditor();
// nullptr restores the default (no pages: nothing is edited).
void setDateTimeEditor(DateTimeEditor* editor);
} // namespace variable_services

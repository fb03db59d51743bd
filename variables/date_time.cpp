/*
 * Implements the date/time stamp variable: the environment's clock, moved by the fixed and the
 * extra days, is formatted into the value that the label's graph passes on. BeginPrinting clears
 * the run's flags and fetches the first extra days, SetSourceValue takes in each text delivered,
 * and PrepareLabel either refuses the label or brings the value up to date. Texts go through the
 * code page on their way to the formatter and back. The environment, the editor and the database
 * link are shared by all stamps through static pointers, each with a default when none is set.
 */
#include "variables/date_time.h"

#include "model/data_node.h"
#include "model/database_service.h"
#include "model/globals.h"
#include "model/template_writer.h"
#include "platform/codepage.h"
#include "platform/messages.h"
#include "variables/date_format.h"
#include "variables/script_environment.h"
#include "variables/variable_database.h"

#include <QCoreApplication>

namespace {

constexpr qint64 kSecondsPerDay = 86400;

// Returns a reference to the pointer, so the setter and the getter share one variable that is
// ready at first use, whatever the order of static initialisation.
const ScriptEnvironment*& environmentSlot()
{
    static const ScriptEnvironment* environment = nullptr;
    return environment;
}

} // namespace

// A row of the Format page's list is used as an index into this table, so the order of the entries
// matters, and entry 0 is the format of a new stamp.
const std::array<const char*, CDateTime::DateFormatCount> CDateTime::DateFormatTable = {
    "%d.%m.%y",
    "%d %B %Y",
    "%A %d %B %Y",
    "%d-%m-%y",
    "%d/%m/%y",
    "%d %b %y",
    "%b %y",
    "%H:%M",
    "%I:%M %p",
    "%d.%m.%y %H:%M",
    "%d %B %Y %H:%M",
    "%A %d %B %Y %H:%M",
    "%d-%m-%y %H:%M",
    "%d/%m/%y %H:%M",
    "%d %b %y %H:%M",
    "%d.%m.%y %I:%M %p",
    "%d %B %Y %I:%M %p",
    "%A %d %B %Y %I:%M %p",
    "%d-%m-%y %I:%M %p",
    "%d/%m/%y %I:%M %p",
    "%d %b %y %I:%M %p",
};

const std::array<int, 7> CDateTime::WeekOffsetTable = {-1, 0, 1, 2, 3, -3, -2};

CDateTime::CDateTime() : format(QString::fromLatin1(DateFormatTable[0])) {}

void CDateTime::SetEnvironment(const ScriptEnvironment* environment)
{
    // Just the pointer is kept, so the object has to stay alive until another one or null is set.
    environmentSlot() = environment;
}

const ScriptEnvironment& CDateTime::Environment()
{
    const ScriptEnvironment* e = environmentSlot();
    return e ? *e : ScriptEnvironment::system();
}

bool CDateTime::FormatTime(QString& result, const QString& format, qint64 time)
{
    const ScriptEnvironment& env = Environment();
    const std::optional<LocalDateTime> local = env.localTime(time);
    if (!local)
        return false;
    QByteArray bytes = platform::CodePage::encode(format);
    // Has to come before FormatDateTime, which would count %U and %W in its own way: for 1 January
    // 2021 this step writes 53, while the formatter would give 00.
    FormatWeekNumber(bytes, local->date);
    result = platform::CodePage::decode(FormatDateTime(bytes, *local, env.locale()));
    return true;
}

QString CDateTime::FormatNow(const QString& format)
{
    QString result;
    // The answer can be ignored because a failed call leaves result empty.
    FormatTime(result, format, Environment().currentTime());
    return result;
}

void CDateTime::ReplaceWeekNumbers(QString& format, qint64 time)
{
    const std::optional<LocalDateTime> local = Environment().localTime(time);
    if (!local)
        return;
    QByteArray bytes = platform::CodePage::encode(format);
    FormatWeekNumber(bytes, local->date);
    format = platform::CodePage::decode(bytes);
}

QString CDateTime::TrimFormat(const QString& format)
{
    if (format.endsWith(QLatin1Char('%')) && !format.endsWith(QLatin1String("%%")))
        return format.left(format.size() - 1);
    return format;
}

std::optional<qint32> CDateTime::ParseExtraDays(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return 0;
    // Index of the first digit: 1 after a sign, else 0. A sign alone leaves no digits and is
    // refused below.
    const qsizetype digits = t.front() == QLatin1Char('+') || t.front() == QLatin1Char('-') ? 1 : 0;
    if (digits == t.size())
        return std::nullopt;
    for (qsizetype i = digits; i < t.size(); ++i)
        if (t[i] < QLatin1Char('0') || t[i] > QLatin1Char('9'))
            return std::nullopt;
    bool ok = false;
    // The text is now known to be an optional sign and plain digits, so what can still fail is the
    // range: "2147483647" passes, "2147483648" does not.
    const qint32 days = t.toInt(&ok);
    if (!ok)
        return std::nullopt;
    return days;
}

bool CDateTime::DaysInRange(qint64 days)
{
    // Two 32-bit day counts add up to less than 2^33, and times 86,400 that stays far inside 64
    // bits.
    return Environment().localTime(Environment().currentTime() + days * kSecondsPerDay).has_value();
}

QString CDateTime::ExtraDaysRefusal() const
{
    if (!allowAdditional || !m_daysRefused)
        return {};
    // The flag does not say which test failed, so the text is parsed again: if it gives no number
    // that is the reason, otherwise the date was out of range.
    if (!ParseExtraDays(receivedDays))
        return QCoreApplication::translate("CDateTime", "the extra days are not a whole number");
    return QCoreApplication::translate("CDateTime",
                                       "the date would fall outside the years 1 to 9999");
}

bool CDateTime::Recalculate()
{
    // Days in 64 bits: a 32-bit day count times 86,400 cannot overflow.
    const qint64 days = qint64(additionalDays) + qint64(offsetDays);
    const qint64 t = Environment().currentTime() + days * kSecondsPerDay;
    if (!FormatTime(value, format, t)) {
        // One message per run is enough, as Recalculate is called again for each label;
        // BeginPrinting clears the flag.
        if (!m_rangeReported) {
            m_rangeReported = true;
            platform::ShowMessageText(
                QCoreApplication::translate(
                    "CDateTime", "The date/time stamp \"%1\" would fall outside the years 1 to "
                                 "9999; it keeps its previous value.")
                    .arg(Name),
                platform::MB_ICONWARNING);
        }
        return false;
    }
    return true;
}

int CDateTime::GetSources(QList<int>& codes, QStringList& names) const
{
    // Without extra days the stamp depends on no other data, so it names no source and the lists
    // stay as they were.
    if (!allowAdditional)
        return 0;
    codes.append(source);
    names.append(fieldName);
    return 1;
}

void CDateTime::SetSourceValue(const QString& text, int, const QString&, int)
{
    if (!allowAdditional)
        return;
    // One reading of the extra days for the print run and the stamp: a text that is no whole
    // number, or a date beyond the calendar, is refused before anything prints, never read
    // as some other number of days.
    receivedDays = text;
    const std::optional<qint32> days = ParseExtraDays(text);
    // The test for a missing number comes first because *days may not be read without one. The
    // range is checked with the fixed offset included, as Recalculate will add both.
    m_daysRefused = !days || !DaysInRange(qint64(*days) + qint64(offsetDays));
    // A refused text counts as 0 days, so the days received before it are not used again. The text
    // "2.5" sets m_daysRefused, and PrepareLabel then stops the label.
    additionalDays = m_daysRefused ? 0 : *days;
    if (m_daysRefused)
        return;
    // The graph that delivered the days passes the new value on.
    Recalculate();
}

void CDateTime::BeginPrinting(const VariableContext& context)
{
    // Both flags belong to a single run; left set, they would hide this run's range message or
    // refuse its labels.
    m_rangeReported = false;
    m_daysRefused = false;
    if (allowAdditional) {
        // Fetches the starting days itself and takes the same path as days delivered later. An
        // empty entry counts as 0 days.
        SetSourceValue(GetEntryValue(0), source, fieldName, 1);
        context.nodes.PropagateVariable(this);
        return;
    }
    if (Recalculate())
        context.nodes.PropagateVariable(this);
}

bool CDateTime::PrepareLabel(const VariableContext& context)
{
    // Extra days that cannot be printed never print another date.
    if (const QString why = ExtraDaysRefusal(); !why.isEmpty()) {
        platform::ShowMessageText(
            QCoreApplication::translate("CDateTime", "The date/time stamp \"%1\" cannot take the "
                                                     "extra days \"%2\": %3.")
                .arg(Name, receivedDays, why),
            platform::MB_OK | platform::MB_ICONERROR);
        return false;
    }
    // The clock has moved on since the last label, so the value is worked out anew. If the moved
    // date is out of range, the label still prints with the previous value; just refused extra
    // days stop it.
    if (Recalculate())
        context.nodes.PropagateVariable(this);
    return true;
}

bool CDateTime::IsPromptedAtPrint() const
{
    return allowAdditional && source == sourceKeyboard;
}

bool CDateTime::UsesDatabaseField() const
{
    return allowAdditional && source == sourceDatabase;
}

QString CDateTime::GetEntryValue(int flag) const
{
    const DatabaseService& db = services::database();
    switch (source) {
    case sourceKeyboard:
        // The data store keeps the last typed extra days under the variable's name.
        if (db.LinkType() == 1 && db.GetRecordCount() >= 1 && flag == 0)
            return db.GetFieldValue(Name);
        // No stored entry, or a non-zero flag, means no extra days.
        return QStringLiteral("0");
    case sourceDatabase:
        return db.GetFieldValue(fieldName);
    default:
        return QString();
    }
}

void CDateTime::UnlinkDatabase()
{
    // A stamp that does not allow extra days keeps its source setting.
    if (allowAdditional && source == sourceDatabase)
        source = sourceKeyboard;
}

void CDateTime::Serialize(platform::Archive& ar)
{
    CVariable::Serialize(ar);
    if (ar.IsStoring()) {
        ar.WriteString(format);
        ar << offsetDays << allowAdditional << source;
        ar.WriteString(fieldName);
        return;
    }
    format = ar.ReadString();
    ar >> offsetDays >> allowAdditional;
    // Older files end after allowAdditional, so reading further would take bytes of whatever
    // follows. Both fields are set by hand instead, in case the object held other values. The
    // order of the reads has to match the writes above.
    if (theFileVersion >= 400) {
        ar >> source;
        fieldName = ar.ReadString();
    } else {
        source = sourceKeyboard;
        fieldName.clear();
    }
}

void CDateTime::WriteTemplate(TemplateWriter& out) const
{
    out << "  <date-time-stamp>\n\n";
    CVariable::WriteTemplate(out);
    out.line(QStringLiteral("    <format-string=\"%1\"/>\n").arg(EscapeXmlText(format)));
    out.line(QStringLiteral("    <offset=\"%1\" allow-additional=\"%2\"/>\n")
                 .arg(offsetDays)
                 .arg(allowAdditional));
    out << "\n  </date-time-stamp>\n\n";
}

bool CDateTime::RunWizard(QWidget* parent, const VariableContext&)
{
    // The wizard starts from defaults and takes over just the name, so finishing it replaces the
    // format, the offsets and the source too. Cancelling leaves this stamp untouched.
    CDateTime fresh;
    fresh.Name = Name;
    if (!variable_services::dateTimeEditor().Run(fresh, parent, true))
        return false;
    *this = fresh;
    return true;
}

bool CDateTime::EditProperties(QWidget* parent, const VariableContext& label)
{
    // The pages work on a copy, which is dropped on Cancel.
    CDateTime copy(*this);
    if (!variable_services::dateTimeEditor().Run(copy, parent, false))
        return false;
    // Has to be saved before the assignment, which may bring in a new name; the graph is handed
    // the old one.
    const QString oldName = Name;
    *this = copy;
    // A changed extra-days source needs the graph's links renewed.
    label.nodes.UpdateVariable(this, oldName);
    return true;
}

void RegisterDateTimeClass()
{
    registerVariableClass<CDateTime>("CDateTime", CVariable::kindDateTime);
}

namespace variable_services {
namespace {
DateTimeEditor*& dateTimeSlot()
{
    static DateTimeEditor* editor = nullptr;
    return editor;
}
VariableDatabaseLink*& databaseLinkSlot()
{
    static VariableDatabaseLink* link = nullptr;
    return link;
}
} // namespace

DateTimeEditor& dateTimeEditor()
{
    // Stands in while no editor is installed: its Run answers false, so RunWizard and
    // EditProperties change nothing and callers need no null check.
    static DateTimeEditor none;
    DateTimeEditor* e = dateTimeSlot();
    return e ? *e : none;
}

void setDateTimeEditor(DateTimeEditor* editor)
{
    dateTimeSlot() = editor;
}

VariableDatabaseLink& databaseLink()
{
    static VariableDatabaseLink none;
    VariableDatabaseLink* l = databaseLinkSlot();
    return l ? *l : none;
}

void setDatabaseLink(VariableDatabaseLink* link)
{
    // Kept as a bare pointer, so the caller still owns the link and has to keep it alive while it
    // is set.
    databaseLinkSlot() = link;
}
} // namespace variable_services

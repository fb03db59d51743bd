// The incrementing number as a variable: its names, its sources, its file
// and template forms and its pages. Its counting is in inc_number_counting.cpp,
// its print run in inc_number_print.cpp.
#include "variables/inc_number.h"

#include "model/data_node.h"
#include "model/globals.h"
#include "model/helpers.h"
#include "model/template_writer.h"

#include <QCoreApplication>

// Gives the incrementing number its display names, its file and template forms and its editing
// pages. The start and the limit each take their text from a source, given by a code and a name;
// GetSources reports these pairs and SetSourceValue puts the delivered text back under the same
// pair. Both page methods work on a separate object and assign it to the variable only when the
// installed editor accepts, so a cancelled page changes nothing. An editor has to be installed
// through setIncNumberEditor before the pages can do anything.
QString CIncNumber::StyleName(int style)
{
    static const char* const names[] = {
        QT_TRANSLATE_NOOP("CIncNumber", "Decimal"), QT_TRANSLATE_NOOP("CIncNumber", "Hexadecimal"),
        QT_TRANSLATE_NOOP("CIncNumber", "Alpha"), QT_TRANSLATE_NOOP("CIncNumber", "Alphanumeric"),
        QT_TRANSLATE_NOOP("CIncNumber", "Custom")};
    return style >= 0 && style < 5 ? QCoreApplication::translate("CIncNumber", names[style])
                                   : QString();
}

// An action outside 0 to 2, as a damaged label might hold, gives an empty name instead of reading
// past the table.
QString CIncNumber::LimitActionName(int action)
{
    static const char* const names[] = {QT_TRANSLATE_NOOP("CIncNumber", "No Limit"),
                                        QT_TRANSLATE_NOOP("CIncNumber", "Stop At Limit"),
                                        QT_TRANSLATE_NOOP("CIncNumber", "Restart At Limit")};
    return action >= 0 && action < 3 ? QCoreApplication::translate("CIncNumber", names[action])
                                     : QString();
}

QString CIncNumber::GetKindName() const
{
    return QStringLiteral("Incrementing Number");
}

// Appends to both lists in step and returns how many pairs it added. The limit's source counts
// only while a limit action is set.
int CIncNumber::GetSources(QList<int>& codes, QStringList& names) const
{
    codes.append(StartSource);
    names.append(StartName);
    if (Action == limitNone)
        return 1;
    codes.append(LimitSource);
    names.append(LimitName);
    return 2;
}

void CIncNumber::SetSourceValue(const QString& text, int code, const QString& sourceName, int)
{
    // Code and name must both match. A new start text also restarts the count, since CurrentValue
    // is what GetValue returns.
    if (code == StartSource && sourceName == StartName) {
        StartValue = text;
        CurrentValue = text;
    }
    // Not an else branch: when start and limit share one source, a single call fills both.
    if (code == LimitSource && sourceName == LimitName)
        LimitValue = text;
}

void CIncNumber::Serialize(platform::Archive& ar)
{
    CVariable::Serialize(ar);
    if (ar.IsStoring()) {
        ar << StartSource;
        ar.WriteString(StartName);
        ar.WriteString(StartPrompt);
        ar.WriteString(StartValue);
        ar << UnitType << Amount << Frequency << StyleType;
        ar.WriteString(Sequence);
        ar << Action << LimitSource;
        ar.WriteString(LimitName);
        ar.WriteString(LimitPrompt);
        ar.WriteString(LimitValue);
        return;
    }
    // The fields carry no tags, so they must be read in exactly the order and types written above.
    ar >> StartSource;
    StartName = ar.ReadString();
    StartPrompt = ar.ReadString();
    StartValue = ar.ReadString();
    ar >> UnitType >> Amount >> Frequency >> StyleType;
    Sequence = ar.ReadString();
    ar >> Action >> LimitSource;
    LimitName = ar.ReadString();
    LimitPrompt = ar.ReadString();
    LimitValue = ar.ReadString();
    // Source codes as an element's data source moves them with the version.
    const auto upgrade = [](qint32& code) {
        // Codes 0 to 7 never move. Before version 330 an 8 becomes 10 (sourceElement) and a 9
        // becomes 11 (sourceSerialNumber).
        if (theFileVersion < 330) {
            if (code > 7)
                code = SaturatingAdd(code, 2);
        } else if (theFileVersion < 400) {
            // From 330 to 399 the shift is one: 9 becomes 10 and 10 becomes 11, while 8 stays.
            if (code > 8)
                code = SaturatingAdd(code, 1);
        }
    };
    upgrade(StartSource);
    upgrade(LimitSource);
}

void CIncNumber::WriteTemplate(TemplateWriter& out) const
{
    out << "  <incrementing-number>\n\n";
    CVariable::WriteTemplate(out);
    // The three texts go into one arg call, which fills its places in a single pass, so a "%4"
    // typed in a name is not taken for a place marker.
    out.line(
        QStringLiteral("    <start source=\"%1\" name=\"%2\" prompt=\"%3\" value=\"%4\"/>\n")
            .arg(StartSource)
            .arg(EscapeXmlText(StartName), EscapeXmlText(StartPrompt), EscapeXmlText(StartValue)));
    out.line(QStringLiteral("    <increment type=\"%1\" amount=\"%2\" frequency=\"%3\" "
                            "style=\"%4\" sequence=\"%5\"/>\n")
                 .arg(UnitType)
                 .arg(Amount)
                 .arg(Frequency)
                 .arg(StyleType)
                 .arg(EscapeXmlText(Sequence)));
    out.line(
        QStringLiteral("    <limit action=\"%1\" source=\"%2\" name=\"%3\" prompt=\"%4\" "
                       "value=\"%5\"/>\n")
            .arg(Action)
            .arg(LimitSource)
            .arg(EscapeXmlText(LimitName), EscapeXmlText(LimitPrompt), EscapeXmlText(LimitValue)));
    out << "\n  </incrementing-number>\n\n";
}

// ---- pages through the UI layer ----------------------------------------------

namespace variable_services {
namespace {
// The pointer lives inside the function, so it is initialised at first use, whatever the start-up
// order of other static objects.
IncNumberEditor*& editorSlot()
{
    static IncNumberEditor* editor = nullptr;
    return editor;
}
} // namespace

IncNumberEditor& incNumberEditor()
{
    static IncNumberEditor none;
    IncNumberEditor* e = editorSlot();
    return e ? *e : none;
}

void setIncNumberEditor(IncNumberEditor* editor)
{
    editorSlot() = editor;
}
} // namespace variable_services

// The wizard starts from default settings and keeps only the name; accepting it replaces all
// earlier settings, print-run state included.
bool CIncNumber::RunWizard(QWidget* parent, const VariableContext& label)
{
    CIncNumber fresh;
    fresh.Name = Name;
    if (!variable_services::incNumberEditor().RunWizard(fresh, parent, label))
        return false;
    *this = fresh;
    return true;
}

bool CIncNumber::EditProperties(QWidget* parent, const VariableContext& label)
{
    CIncNumber copy(*this);
    if (!variable_services::incNumberEditor().EditProperties(copy, parent, label))
        return false;
    // Taken before the assignment, which may bring a new name; UpdateVariable needs the old one.
    const QString oldName = Name;
    *this = copy;
    // The sources may have changed: the graph's links are renewed.
    label.nodes.UpdateVariable(this, oldName);
    return true;
}

void RegisterIncNumberClass()
{
    registerVariableClass<CIncNumber>("CIncNumber", CVariable::kindIncNumber);
}

/*
 * Computes label values by running scripts, either named ones or ones put together from a
 * combination's parts. Script texts live in theScriptStore; an object keeps the script's name, its
 * own compiled form and parallel lists that tie each script input to a source. GetSources rebuilds
 * those lists and reports the sources needed, SetSourceValue feeds values in and marks the result
 * stale, and GetValue runs the script when it is stale. Combinations add BuildScript, which
 * compiles the generated text before storing it.
 */
#include "macro_script.h"

#include "platform/message_ids.h"
#include "variables/script_store.h"

#include "model/data_node.h"
#include "model/element_list.h"
#include "model/globals.h"
#include "model/helpers.h"
#include "model/load_abandoned.h"
#include "model/template_writer.h"
#include "model/variable_service.h"
#include "platform/messages.h"

#include <QCoreApplication>
#include <QFileDevice>

namespace {

// Combination names go up to this number.
constexpr int kLastCombinationNumber = 99999998;

MacroScriptDialogs theDefaultDialogs;
MacroScriptDialogs* theDialogs = &theDefaultDialogs;
// Handed to m_script when a CMacroScript is constructed, so setEnvironment has to come before the
// variables are created. It is not owned here.
const ScriptEnvironment* theEnvironment = nullptr;

[[noreturn]] void badData(const char* what)
{
    throw platform::ArchiveError(platform::ArchiveError::BadData, what);
}

} // namespace

// Puts a backslash before each quote and backslash, so the text cannot end the literal early:
// a"b\c becomes "a\"b\\c".
QString ScriptStringLiteral(const QString& text)
{
    QString out;
    out.reserve(text.size() + 2);
    out += QLatin1Char('"');
    for (const QChar c : text) {
        if (c == QLatin1Char('"') || c == QLatin1Char('\\'))
            out += QLatin1Char('\\');
        out += c;
    }
    out += QLatin1Char('"');
    return out;
}

namespace macro_script_services {

MacroScriptDialogs& dialogs()
{
    return *theDialogs;
}

// The object stays the caller's and must live until another one is set; null brings the default
// dialogs back.
void setDialogs(MacroScriptDialogs* dialogs)
{
    theDialogs = dialogs ? dialogs : &theDefaultDialogs;
}

void setEnvironment(const ScriptEnvironment* environment)
{
    theEnvironment = environment;
}

} // namespace macro_script_services

// ---- CMacroScript -------------------------------------------------------

CMacroScript::CMacroScript() : m_script(theEnvironment) {}

CMacroScript::CMacroScript(const QString& scriptName) : m_script(theEnvironment)
{
    m_scriptName = scriptName;
    Compile(theScriptStore.Text(scriptName));
    // Both lists are dropped: the call is made for its side effect of filling the input and source
    // members.
    QList<int> codes;
    QStringList names;
    GetSources(codes, names);
}

// The compiled script is not copied: m_script starts empty and CopyFrom compiles the text again.
CMacroScript::CMacroScript(const CMacroScript& other) : CVariable(other), m_script(theEnvironment)
{
    CopyFrom(other);
}

CMacroScript& CMacroScript::operator=(const CMacroScript& other)
{
    if (this != &other) {
        CVariable::operator=(other);
        CopyFrom(other);
    }
    return *this;
}

CMacroScript::~CMacroScript() = default;

// The text comes from the store under the copied name, not from the other object, so a copy picks
// up a text changed since the other was compiled. The CVariable part is left to the callers.
void CMacroScript::CopyFrom(const CMacroScript& other)
{
    m_scriptName = other.m_scriptName;
    Compile(theScriptStore.Text(m_scriptName));
    m_inputTypes = other.m_inputTypes;
    m_inputNames = other.m_inputNames;
    m_sourceKinds = other.m_sourceKinds;
    m_sourceNames = other.m_sourceNames;
    m_stale = 0;
    m_stepNoticeShown = false;
}

bool CMacroScript::Compile(const QString& text)
{
    return m_script.Compile(text);
}

// Binds each input in this order: the source forced by ForcedSource, the binding it had before, a
// variable of its name, then an element of its name. Although const, it rewrites the input and
// source members. Pairs are appended to what the caller's lists already hold, and the count
// returned includes those.
int CMacroScript::GetSources(QList<int>& codes, QStringList& names) const
{
    QStringList inputNames;
    QList<int> inputTypes;
    m_script.GetInputs(inputNames, inputTypes);

    QVector<qint32> kinds;
    QStringList sources;
    for (const QString& input : inputNames) {
        int kind = ForcedSource(input);
        QString source = input;
        if (kind == kUnbound) {
            // A binding made before survives an edit of the script.
            const qsizetype old = m_inputNames.indexOf(input);
            // The old lists are indexed by the input's former position, which may differ from its
            // place in the edited script.
            if (old >= 0 && old < m_sourceKinds.size() && old < m_sourceNames.size()) {
                kind = m_sourceKinds.at(old);
                source = m_sourceNames.at(old);
            }
        }
        kinds << kind;
        sources << source;
    }
    // Replaced only now, because the loop above still looks up the old bindings in these members.
    m_inputNames = inputNames;
    m_inputTypes = QVector<qint32>(inputTypes.begin(), inputTypes.end());
    m_sourceKinds = kinds;
    m_sourceNames = sources;

    for (qsizetype i = 0; i < m_inputNames.size(); ++i) {
        if (m_sourceKinds.at(i) != kUnbound)
            continue;
        const QString& input = m_inputNames.at(i);
        // The graph asks while it links the label's nodes: the label's variables are those of
        // the variable service the program installed over them.
        for (int kind = kindOptionList; kind <= kindCombination; ++kind) {
            // The first kind that has a variable of this name wins, so the order of the kinds
            // decides between variables of the same name.
            if (services::variables().FindVariable(kind, input)) {
                // The code is the variable kind less 8. SerializeScript writes these codes to
                // files, so another offset would break the bindings of saved labels.
                m_sourceKinds[i] = kind - 8;
                break;
            }
        }
        // Elements come last, so a variable hides an element of the same name unless ForcedSource
        // chose the element. An input that matches neither stays unbound, and BeginPrinting warns
        // about it.
        if (m_sourceKinds.at(i) == kUnbound && theElementList.FindElement(input))
            m_sourceKinds[i] = kElementSource;
    }

    for (qsizetype i = 0; i < m_inputNames.size(); ++i) {
        // Two inputs fed by one source give a single pair; SetSourceValue later hands the value to
        // both.
        bool held = false;
        for (qsizetype j = 0; j < codes.size() && j < names.size(); ++j)
            if (codes.at(j) == m_sourceKinds.at(i) && names.at(j) == m_sourceNames.at(i)) {
                held = true;
                break;
            }
        if (!held) {
            codes << m_sourceKinds.at(i);
            names << m_sourceNames.at(i);
        }
    }
    return int(codes.size());
}

// Goes through all inputs without stopping at a match, since one source can feed several. The
// script is not run here, so several values set in a row cost one run at the next GetValue.
void CMacroScript::SetSourceValue(const QString& text, int code, const QString& sourceName, int)
{
    for (qsizetype i = 0; i < m_inputNames.size(); ++i) {
        if (m_sourceKinds.at(i) != code || !SameNameIgnoringCase(m_sourceNames.at(i), sourceName))
            continue;
        m_script.SetVariable(m_inputNames.at(i), m_inputTypes.at(i), text);
        m_stale = 1;
    }
}

QString CMacroScript::GetValue() const
{
    if (m_stale == 1) {
        m_script.Run();
        m_stale = 0;
        if (m_script.StepLimitReached() && !m_stepNoticeShown) {
            // Both flags are changed before the message opens, so a GetValue call made while it is
            // up neither runs the script again nor shows a second message.
            m_stepNoticeShown = true;
            platform::ShowMessageText(QCoreApplication::translate(
                                          "CMacroScript",
                                          "The macro script \"%1\" ran too long and was stopped.\n"
                                          "Output may contain errors!")
                                          .arg(m_scriptName),
                                      platform::MB_ICONWARNING);
        }
    }
    return m_script.GetResult();
}

void CMacroScript::BeginPrinting(const VariableContext& context)
{
    m_stepNoticeShown = false;
    // Without inputs SetSourceValue never marks the script stale, so it is marked and passed on
    // here, giving one run per print run.
    if (m_inputNames.isEmpty()) {
        m_stale = 1;
        context.nodes.PropagateVariable(this);
        return;
    }
    if (m_sourceKinds.contains(kUnbound))
        platform::ShowMessageText(
            platform::FormatString(platform::StringTable::text(msg::kInsufficientData),
                                   {m_scriptName}),
            platform::MB_ICONWARNING);
}

bool CMacroScript::RunWizard(QWidget* parent, const VariableContext& label)
{
    // The page works on a new object, so a cancelled wizard leaves this one as it was, and an
    // accepted one drops the earlier script name and bindings. Only Name is carried over.
    CMacroScript fresh;
    fresh.Name = Name;
    if (!macro_script_services::dialogs().RunScriptPage(parent, fresh, true, label))
        return false;
    *this = fresh;
    return true;
}

bool CMacroScript::EditProperties(QWidget* parent, const VariableContext& label)
{
    CMacroScript copy(*this);
    if (!macro_script_services::dialogs().RunScriptPage(parent, copy, false, label))
        return false;
    // Kept before the assignment, which overwrites m_scriptName.
    const QString oldName = m_scriptName;
    *this = copy;
    label.nodes.UpdateVariable(this, oldName);
    return true;
}

void CMacroScript::Serialize(platform::Archive& ar)
{
    CVariable::Serialize(ar);
    SerializeScript(ar);
}

void CMacroScript::SerializeScript(platform::Archive& ar)
{
    // The text written is the one the store holds now. The reading below must follow the same
    // order of fields.
    if (ar.IsStoring()) {
        ar.WriteString(m_scriptName);
        ar.WriteString(theScriptStore.Text(m_scriptName));
        platform::SerializeStringArray(ar, m_inputNames);
        platform::SerializeIntArray(ar, m_inputTypes);
        platform::SerializeStringArray(ar, m_sourceNames);
        platform::SerializeIntArray(ar, m_sourceKinds);
        return;
    }
    const QString name = ar.ReadString();
    QString text = ar.ReadString();
    if (!IsValidScriptName(name))
        badData("macro script without a valid name");
    // The whole record is read and checked before the store is touched.
    QStringList inputNames, sourceNames;
    QVector<qint32> inputTypes, sourceKinds;
    platform::SerializeStringArray(ar, inputNames);
    platform::SerializeIntArray(ar, inputTypes);
    platform::SerializeStringArray(ar, sourceNames);
    platform::SerializeIntArray(ar, sourceKinds);
    // The lists are indexed in parallel without further checks in GetSources and SetSourceValue,
    // so a shorter one would be read past its end.
    if (inputTypes.size() != inputNames.size() || sourceNames.size() != inputNames.size() ||
        sourceKinds.size() != inputNames.size())
        badData("macro script arrays of unequal length");

    QString stored;
    // Scripts are shared by name: an unknown name is added, an equal text passes silently, and
    // only a differing text needs the user's decision.
    if (!theScriptStore.Lookup(name, stored)) {
        theScriptStore.SetAt(name, text);
    } else if (stored != text) {
        const int answer = platform::ShowMessageText(
            platform::FormatString(platform::StringTable::text(msg::kReplaceScript), {name}),
            platform::MB_YESNOCANCEL | platform::MB_ICONQUESTION);
        // Yes overwrites the stored text for every user of that name, No makes this object compile
        // the stored text instead, and any other answer throws before the store or the script
        // members have changed.
        if (answer == platform::IDYES)
            theScriptStore.SetAt(name, text);
        else if (answer == platform::IDNO)
            text = stored;
        else
            throw LoadAbandoned();
    }
    // Said once, when the label is read from its file (copies and undo
    // steps are read from memory).
    if (const auto* file = qobject_cast<const QFileDevice*>(ar.device()))
        ReportOversizedScript(name, text, file->fileName());

    // Older files numbered the data sources differently.
    for (qint32& kind : sourceKinds) {
        // In a file of version 320 kind 8 becomes 10 and 7 stays; in version 350 kind 9 becomes 10
        // and 8 stays. From 400 on nothing is shifted.
        if (theFileVersion < 330 && kind >= 8)
            kind = SaturatingAdd(kind, 2);
        else if (theFileVersion >= 330 && theFileVersion < 400 && kind >= 9)
            kind = SaturatingAdd(kind, 1);
    }
    m_scriptName = name;
    m_inputNames = inputNames;
    m_inputTypes = inputTypes;
    m_sourceNames = sourceNames;
    m_sourceKinds = sourceKinds;
    m_stale = 0;
    // A text that does not compile leaves the partly built script.
    Compile(text);
}

void CMacroScript::WriteTemplate(TemplateWriter& out) const
{
    out << "  <macro-script>\n\n";
    CVariable::WriteTemplate(out);
    out.text("    ", "name", m_scriptName);
    out.text("    ", "script", theScriptStore.Text(m_scriptName));
    out << "\n  </macro-script>\n\n";
}

// ---- CCombination -------------------------------------------------------

CCombination& CCombination::operator=(const CCombination& other)
{
    if (this != &other) {
        CMacroScript::operator=(other);
        m_partKinds = other.m_partKinds;
        m_partTexts = other.m_partTexts;
    }
    return *this;
}

// Kinds and texts are parallel lists, so a part is added to or removed from both together.
void CCombination::AddPart(PartKind kind, const QString& text)
{
    m_partKinds << quint16(kind);
    m_partTexts << text;
}

void CCombination::RemovePart(int index)
{
    if (index < 0 || index >= GetPartCount())
        return;
    m_partKinds.removeAt(index);
    m_partTexts.removeAt(index);
}

QString CCombination::GetPartLabel(int index) const
{
    if (GetPartKind(index) == partCode)
        return QStringLiteral("CHR$(%1)").arg(GetPartText(index));
    return GetPartText(index);
}

// An element Name, a text a"b and a code 13 give RETURN Name$ + "a\"b" + CHR$(13). Only text parts
// are quoted and escaped; element names and codes go in as they stand.
QString CCombination::ScriptText() const
{
    QString text = QStringLiteral("RETURN ");
    for (int i = 0; i < GetPartCount(); ++i) {
        if (i > 0)
            text += QStringLiteral(" + ");
        switch (GetPartKind(i)) {
        case partElement:
            text += GetPartText(i) + QLatin1Char('$');
            break;
        case partText:
            text += ScriptStringLiteral(GetPartText(i));
            break;
        case partCode:
            text += QStringLiteral("CHR$(") + GetPartText(i) + QLatin1Char(')');
            break;
        }
    }
    return text;
}

// Compiles first, so a failure leaves the name and the store alone. A name is made only the first
// time; later builds overwrite the text under the same name.
bool CCombination::BuildScript()
{
    const QString text = ScriptText();
    if (!Compile(text))
        return false;
    if (m_scriptName.isEmpty()) {
        QString name;
        if (!MakeScriptName(name))
            return false;
        m_scriptName = name;
    }
    theScriptStore.SetAt(m_scriptName, text);
    return true;
}

// Takes the lowest free number, so a gap is filled again. The width of three is a minimum:
// COMB000, COMB999, then COMB1000. When all are taken, name is left unchanged.
bool CCombination::MakeScriptName(QString& name)
{
    for (int i = 0; i <= kLastCombinationNumber; ++i) {
        const QString candidate = QString::asprintf("COMB%03d", i);
        if (!theScriptStore.Contains(candidate)) {
            name = candidate;
            return true;
        }
    }
    return false;
}

// GetSources asks this before it looks at earlier bindings, so an element part also overrides a
// binding to a variable. kUnbound leaves the input to the usual search.
int CCombination::ForcedSource(const QString& inputName) const
{
    // The user chose an element: a variable of the same name does not win.
    for (int i = 0; i < GetPartCount(); ++i)
        if (GetPartKind(i) == partElement &&
            GetPartText(i).compare(inputName, Qt::CaseInsensitive) == 0)
            return kElementSource;
    return kUnbound;
}

bool CCombination::RunWizard(QWidget* parent, const VariableContext& label)
{
    CCombination fresh;
    fresh.Name = Name;
    if (!macro_script_services::dialogs().RunCombinationDialog(parent, fresh, label))
        return false;
    *this = fresh;
    // The dialog built it already; the assigned copy compiles it again.
    return true;
}

bool CCombination::EditProperties(QWidget* parent, const VariableContext& label)
{
    // Edited as a copy, so that cancelling keeps this object's parts and script name.
    CCombination copy(*this);
    if (!macro_script_services::dialogs().RunCombinationDialog(parent, copy, label))
        return false;
    *this = copy;
    label.nodes.UpdateVariable(this, Name);
    return true;
}

void CCombination::Serialize(platform::Archive& ar)
{
    CMacroScript::Serialize(ar);
    if (ar.IsStoring()) {
        platform::SerializeWordArray(ar, m_partKinds);
        platform::SerializeStringArray(ar, m_partTexts);
        return;
    }
    // Read into locals and checked first, so a damaged record does not replace the parts.
    QVector<quint16> kinds;
    QStringList texts;
    platform::SerializeWordArray(ar, kinds);
    platform::SerializeStringArray(ar, texts);
    if (kinds.size() != texts.size())
        badData("combination arrays of unequal length");
    // ScriptText has no case for a higher kind and would leave a " + " with nothing after it.
    for (quint16 k : kinds)
        if (k > partCode)
            badData("combination part of an unknown kind");
    m_partKinds = kinds;
    m_partTexts = texts;
}

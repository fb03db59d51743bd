#pragma once

#include "variables/script_object.h"
#include "variables/variable.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>

class CCombination;
class CMacroScript;
class ScriptEnvironment;

// The dialogs of the script variables, installed by the UI library; without
// them every dialog answers Cancel (a headless run never opens a window).
class MacroScriptDialogs
{
public:
    virtual ~MacroScriptDialogs() = default;
    // The script page on variable, as a wizard or in a property sheet; true
    // on Finish or OK (the page has then stored the script and named it).
    virtual bool RunScriptPage(QWidget*, CMacroScript&, bool /*wizard*/, const VariableContext&)
    {
        return false;
    }
    // The Combination dialog on combination; true on OK, which has built and
    // stored its script.
    virtual bool RunCombinationDialog(QWidget*, CCombination&, const VariableContext&)
    {
        return false;
    }
};

namespace macro_script_services {
MacroScriptDialogs& dialogs();
// nullptr restores the default.
void setDialogs(MacroScriptDialogs* dialogs);
// Clock, time zone and locale of the scripts constructed afterwards; the
// system's when null. Tests pin them.
void setEnvironment(const ScriptEnvironment* environment);
} // namespace macro_script_services

// text as a script string literal: in double quotes, with a backslash
// before every double quote and backslash (the language's escapes).
QString ScriptStringLiteral(const QString& text);

// The variable of kind 15: the result of a named script from theScriptStore.
// The names the script reads without assigning (its inputs) are bound to
// variables or elements of the label; the graph delivers their texts and the
// script runs again when its value is asked for after an input changed. Its
// graph name is the script's name.
class CMacroScript : public CVariable
{
public:
    // Data-source codes of the inputs: a variable of kind k is k - 8.
    static constexpr int kUnbound = -1;
    static constexpr int kElementSource = 10;

    CMacroScript();
    // Looks the script up in the store, compiles it and binds its inputs.
    explicit CMacroScript(const QString& scriptName);
    CMacroScript(const CMacroScript& other);
    CMacroScript& operator=(const CMacroScript& other);
    ~CMacroScript() override;

    QByteArray className() const override { return QByteArrayLiteral("CMacroScript"); }
    void Serialize(platform::Archive& ar) override;
    int GetKind() const override { return kindMacroScript; }
    QString GetName() const override { return m_scriptName; }
    QString GetKindName() const override { return KindName(kindMacroScript); }
    bool RunWizard(QWidget* parent, const VariableContext& label) override;
    int GetSources(QList<int>& codes, QStringList& names) const override;
    bool EditProperties(QWidget* parent, const VariableContext& label) override;
    void SetSourceValue(const QString& text, int code, const QString& sourceName,
                        int flag) override;
    QString GetValue() const override;
    void BeginPrinting(const VariableContext& context) override;
    void WriteTemplate(TemplateWriter& out) const override;
    QString GetScriptName() const override { return m_scriptName; }
    void SetScriptName(const QString& name) { m_scriptName = name; }

    // Compiles text into the script object; false with GetErrors() set.
    bool Compile(const QString& text);
    QString GetErrors() const { return m_script.GetErrors(); }
    CScriptObject& Script() { return m_script; }
    const QStringList& InputNames() const { return m_inputNames; }
    const QVector<qint32>& InputTypes() const { return m_inputTypes; }
    const QVector<qint32>& SourceKinds() const { return m_sourceKinds; }
    const QStringList& SourceNames() const { return m_sourceNames; }

protected:
    // The source code an input must take whatever else matches its name, or
    // kUnbound to bind it by the usual search. Combinations bind their
    // element parts to the elements.
    virtual int ForcedSource(const QString&) const { return kUnbound; }
    // Reads and writes the macro-script record after the common one.
    void SerializeScript(platform::Archive& ar);
    void CopyFrom(const CMacroScript& other);

    QString m_scriptName;
    mutable CScriptObject m_script;
    // Parallel: entry i of each describes input i.
    mutable QVector<qint32> m_inputTypes;
    mutable QStringList m_inputNames;
    mutable QVector<qint32> m_sourceKinds;
    mutable QStringList m_sourceNames;
    mutable qint32 m_stale = 0;
    // The step-budget notice comes once per print run.
    mutable bool m_stepNoticeShown = false;
};

// The variable of kind 17: joins element texts, literal texts and character
// codes through a one-line script it writes itself and keeps in the store
// under a generated name. Found and keyed by its own name.
class CCombination : public CMacroScript
{
public:
    enum PartKind : quint16
    {
        partElement = 0,
        partText = 1,
        partCode = 2
    };

    CCombination() = default;
    CCombination(const CCombination& other) = default;
    CCombination& operator=(const CCombination& other);
    ~CCombination() override = default;

    QByteArray className() const override { return QByteArrayLiteral("CCombination"); }
    void Serialize(platform::Archive& ar) override;
    int GetKind() const override { return kindCombination; }
    QString GetName() const override { return Name; }
    QString GetKindName() const override { return KindName(kindCombination); }
    bool RunWizard(QWidget* parent, const VariableContext& label) override;
    bool EditProperties(QWidget* parent, const VariableContext& label) override;

    // The script text of the parts: "RETURN " and the parts joined by " + ".
    QString ScriptText() const;
    // Writes, compiles and stores the script (naming it first when it has no
    // name); false, with nothing stored, when it does not compile
    // (GetErrors) or no name is free.
    bool BuildScript();
    // The first "COMB%03d" name the store does not hold; false when none.
    static bool MakeScriptName(QString& name);

    void AddPart(PartKind kind, const QString& text);
    void RemovePart(int index);
    int GetPartCount() const { return int(m_partKinds.size()); }
    PartKind GetPartKind(int index) const { return PartKind(m_partKinds.at(index)); }
    QString GetPartText(int index) const { return m_partTexts.at(index); }
    // How the Combination list shows a part.
    QString GetPartLabel(int index) const;

protected:
    int ForcedSource(const QString& inputName) const override;

private:
    QVector<quint16> m_partKinds;
    QStringList m_partTexts;
};

#pragma once

// A variable class standing in for the concrete kinds in these tests, with
// the record tests/fixtures/gen_record_fixtures.py writes: the common record,
// then its value as a string. Its kind and answers are settable.

#include "variables/variable.h"

#include "model/template_writer.h"
#include "support/print_to.h"

#include <QString>

#include <ostream>
#include <vector>

class CTestVariable : public CVariable
{
public:
    int kind = kindIncNumber;
    QString value;
    QString scriptName;
    QString databaseField;
    bool prompted = false;
    bool prepareAnswer = true;
    int steps = 1;
    // The print-run calls, as "begin", "prepare", "advance", "end".
    std::vector<const char*>* calls = nullptr;

    QByteArray className() const override { return QByteArrayLiteral("CTestVariable"); }
    void Serialize(platform::Archive& ar) override
    {
        CVariable::Serialize(ar);
        ar.io(value);
    }
    int GetKind() const override { return kind; }
    QString GetKindName() const override { return KindName(kind); }
    int GetProgressSteps() const override { return steps; }
    QString GetValue() const override { return value; }
    QString GetScriptName() const override { return scriptName; }
    bool IsPromptedAtPrint() const override { return prompted; }
    bool UsesDatabaseField() const override { return !databaseField.isEmpty(); }
    QString GetDatabaseField() const override { return databaseField; }
    void UnlinkDatabase() override { databaseField.clear(); }
    void BeginPrinting(const VariableContext&) override { log("begin"); }
    bool PrepareLabel(const VariableContext&) override
    {
        log("prepare");
        return prepareAnswer;
    }
    void AdvanceLabel(const VariableContext&) override { log("advance"); }
    void EndPrinting() override { log("end"); }
    void WriteTemplate(TemplateWriter& out) const override
    {
        out << "  <test-variable>\n\n";
        CVariable::WriteTemplate(out);
        out.text("    ", "value", value);
        out << "\n  </test-variable>\n\n";
    }

private:
    void log(const char* what)
    {
        if (calls)
            calls->push_back(what);
    }
};

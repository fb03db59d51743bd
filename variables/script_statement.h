#pragma once

#include "variables/script_environment.h"

#include <QByteArray>
#include <QString>

#include <memory>

class CScriptExpression;
class CScriptSymbol;

// One statement of a compiled macro script. Kinds: 0 integer, 1 string and
// 2 float assignment, 3 jump, 4 return, 5 conditional jump (taken when the
// condition is false), 6 FOR initialisation, 7 FOR test, 8 FOR step. Owned by
// the statement list of its script.
class CScriptStatement
{
public:
    enum Kind
    {
        AssignInt = 0,
        AssignString = 1,
        AssignFloat = 2,
        Jump = 3,
        Return = 4,
        JumpUnless = 5,
        ForInit = 6,
        ForTest = 7,
        ForStep = 8,
    };

    CScriptStatement(int kind, CScriptSymbol* target,
                     std::unique_ptr<CScriptExpression> expression);
    ~CScriptStatement();

    // Executes the statement at index i; the index to execute next, or -1.
    // Adds the UTF-16 units of text the statement read and built to work.
    int Execute(int i, const ScriptEnvironment& env, qint64& work);

    int GetKind() const { return m_kind; }
    CScriptSymbol* GetTarget() const { return m_target; }
    CScriptExpression* GetExpression() const { return m_expression.get(); }
    int GetJumpTarget() const { return m_jumpTarget; }
    void SetJumpTarget(int index) { m_jumpTarget = index; }
    int GetSecondTarget() const { return m_secondTarget; }
    void SetSecondTarget(int index) { m_secondTarget = index; }
    const QByteArray& GetLabelName() const { return m_labelName; }
    void SetLabelName(const QByteArray& name) { m_labelName = name; }
    // Text of a return statement's last execution.
    const QString& GetResult() const { return m_result; }

private:
    QString m_result;
    QByteArray m_labelName;
    int m_kind;
    CScriptSymbol* m_target;
    std::unique_ptr<CScriptExpression> m_expression;
    int m_jumpTarget = -1;
    int m_secondTarget = -1;
};

#pragma once

#include "variables/script_text.h"

#include <QByteArray>
#include <QString>

// One name of a macro script: a variable (integer 37, string 39, float 40)
// or a label (58, whose integer is the index of the statement after it).
// Owned by the symbol table of its script.
class CScriptSymbol
{
public:
    CScriptSymbol(const QByteArray& name, int type) : m_type(type), m_name(name) {}

    qint32 GetInt() const { return m_intValue; }
    double GetFloat() const { return m_floatValue; }
    const QString& GetString() const { return m_stringValue; }
    void SetInt(qint32 value) { m_intValue = value; }
    void SetFloat(double value) { m_floatValue = value; }
    void SetString(const QString& value) { m_stringValue = script::Capped(value); }

    // New symbols are inputs until the script assigns them.
    bool IsInput() const { return m_input; }
    void ClearInput() { m_input = false; }
    const QByteArray& GetName() const { return m_name; }
    int GetType() const { return m_type; }
    void Reset()
    {
        m_intValue = 0;
        m_floatValue = 0.0;
        m_stringValue.clear();
    }

private:
    double m_floatValue = 0.0;
    bool m_input = true;
    int m_type;
    QByteArray m_name;
    QString m_stringValue;
    qint32 m_intValue = 0;
};

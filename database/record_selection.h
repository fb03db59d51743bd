#pragma once

#include "database/database_link.h"

#include <QList>
#include <QString>
#include <QStringList>

// The conditions the record navigator and the Select page put on the link's
// record set. Every value is written as a literal in the link's delimiters,
// which the statement reader binds; nothing typed or read from a record is
// ever pasted into the statement as SQL.

// A key value as it stands in a condition, by the key field's ADO type:
// dates in the date delimiters, a number that reads as one (C locale) bare,
// anything else in the string delimiters.
QString QuoteKeyValue(const QString& value, int fieldType, const tagSQLFORMAT& format);

// "<field> LIKE '<prefix><wildcard>' ESCAPE '\'": the records whose field
// starts with the prefix as typed; its '%', '_', the link's wildcard and the
// escape character match only themselves.
QString PrefixCondition(const QString& field, const QString& prefix, const tagSQLFORMAT& format);

// One row of the compound Filter dialog: a field and the data it must match.
struct CompoundFilterRow
{
    QString field;
    QString data;
};

// "<field> Like '<data><wildcard>'" for every row with data, joined by
// " AND "; the user's own wildcards stay wildcards. Empty when no row has
// data.
QString CompoundFilterCondition(const QList<CompoundFilterRow>& rows, const tagSQLFORMAT& format);

// The records the Select page keeps and drops, as sets of key values.
// Keeping replaces whatever was kept, excluded or filtered before; excluding
// a kept key takes it out of the kept set, any other key is dropped from
// what is shown. Keys compare as text, exactly.
class RecordSelection
{
public:
    // Starts over from a filter the page did not make (a named filter, the
    // compound dialog's); it stays in front of what the page adds.
    void Reset(const QString& baseFilter = QString());
    void Keep(const QStringList& keys);
    void Exclude(const QStringList& keys);

    bool IsKeeping() const { return m_keeping; }
    const QStringList& Kept() const { return m_kept; }
    const QStringList& Excluded() const { return m_excluded; }

    // The filter for the key field: "(<base>) AND <field> IN (...) AND
    // <field> NOT IN (...)", each part only when it has anything to say;
    // once every kept key was excluded a condition that matches nothing.
    // Empty without base, kept or excluded keys.
    QString Condition(const QString& keyField, int keyType, const tagSQLFORMAT& format) const;

private:
    QString m_base;
    bool m_keeping = false;
    QStringList m_kept;
    QStringList m_excluded;
};

/*
 * Turns typed data and key values into SQL conditions, and runs the compound filter on a link the
 * session holds. Names and values are quoted with the link's format characters, so a condition
 * fits just the format it was built for. The session queries as soon as it is constructed, and
 * Apply then narrows its records. RecordSelection runs no query: it gathers keys, and Condition
 * writes them out when asked.
 */
#include "record_selection.h"

#include "database/field_types.h"
#include "database/sql_format.h"
#include "database/sql_statement.h"
#include "platform/message_ids.h"
#include "platform/messages.h"

namespace {

const QChar kEscape = QLatin1Char('\\');

QString valueList(const QStringList& keys, int keyType, const tagSQLFORMAT& format)
{
    QStringList literals;
    literals.reserve(keys.size());
    for (const QString& key : keys)
        literals << QuoteKeyValue(key, keyType, format);
    return literals.join(QStringLiteral(", "));
}

// The link's wildcard as text; an emptied wildcard adds nothing.
QString wildcardText(const tagSQLFORMAT& format)
{
    return format.wildcard != '\0' ? QString(QLatin1Char(format.wildcard)) : QString();
}

} // namespace

QString QuoteKeyValue(const QString& value, int fieldType, const tagSQLFORMAT& format)
{
    if (fieldType == adDate || fieldType == adDBDate)
        return QuoteDelimited(value, format.dateOpen, format.dateClose);
    // A text field's digits stay quoted, so "007" keeps its zeros, while 42 for a numeric field
    // goes bare.
    const bool textType = fieldType == adBSTR || fieldType == adChar || fieldType == adWChar ||
                          fieldType == adVarChar || fieldType == adLongVarChar ||
                          fieldType == adVarWChar || fieldType == adLongVarWChar;
    if (!textType && IsPlainSqlNumber(value))
        return value;
    return QuoteDelimited(value, format.stringOpen, format.stringClose);
}

QString PrefixCondition(const QString& field, const QString& prefix, const tagSQLFORMAT& format)
{
    const QString wildcard = wildcardText(format);
    // The wildcard is added after the loop, so it alone stays active: "5%_a" with wildcard %
    // becomes "5\%\_a%".
    QString pattern;
    pattern.reserve(prefix.size() + 1);
    for (QChar c : prefix) {
        if (c == QLatin1Char('%') || c == QLatin1Char('_') || c == kEscape ||
            (!wildcard.isEmpty() && c == wildcard.front()))
            pattern += kEscape;
        pattern += c;
    }
    pattern += wildcard;
    // The three texts go in through one arg call, so a "%1" inside the field or prefix is not
    // taken for a placeholder.
    return QStringLiteral("%1 LIKE %2 ESCAPE %3")
        .arg(QuoteDelimited(field, format.nameOpen, format.nameClose),
             QuoteDelimited(pattern, format.stringOpen, format.stringClose),
             QuoteDelimited(QString(kEscape), format.stringOpen, format.stringClose));
}

QString CompoundFilterCondition(const QList<CompoundFilterRow>& rows, const tagSQLFORMAT& format)
{
    QStringList terms;
    for (const CompoundFilterRow& row : rows) {
        // CanApply makes this same test, so it is true exactly when the condition is not empty. A
        // lone space counts as data.
        if (row.data.isEmpty())
            continue;
        terms << QStringLiteral("%1 Like %2")
                     .arg(QuoteDelimited(row.field, format.nameOpen, format.nameClose),
                          QuoteDelimited(row.data + wildcardText(format), format.stringOpen,
                                         format.stringClose));
    }
    return terms.join(QStringLiteral(" AND "));
}

CompoundFilterSession::CompoundFilterSession(const CDatabaseLink& link)
{
    m_link = link;
    // The statement carries the link's filter in its WHERE but no sort, so the session starts from
    // the records the link shows.
    m_link.Requery(link.GetStatement(true));
}

bool CompoundFilterSession::CanApply(const QList<CompoundFilterRow>& rows)
{
    for (const CompoundFilterRow& row : rows)
        if (!row.data.isEmpty())
            return true;
    return false;
}

int CompoundFilterSession::Apply(const QList<CompoundFilterRow>& rows)
{
    m_count = 0;
    const QString condition = CompoundFilterCondition(rows, m_link.SqlFormat);
    if (condition.isEmpty())
        return 0;
    // With a table set, Requery puts a bare condition behind SELECT * FROM that table, so each
    // Apply replaces the one before.
    if (m_link.Requery(condition) > 0)
        m_count = m_link.GetRecordCount();
    else
        platform::ShowMessage(msg::kNoRecordsFromFilter,
                              platform::MB_ICONWARNING | platform::MB_OK);
    return m_count;
}

void CompoundFilterSession::Reset()
{
    m_link.Requery();
    m_count = 0;
}

QString CompoundFilterSession::Statement() const
{
    return m_link.GetStatement(true);
}

void RecordSelection::Reset(const QString& baseFilter)
{
    // A blank filter becomes empty here, which keeps "()" out of Condition.
    m_base = baseFilter.trimmed();
    m_keeping = false;
    m_kept.clear();
    m_excluded.clear();
}

void RecordSelection::Keep(const QStringList& keys)
{
    Reset();
    m_keeping = true;
    for (const QString& key : keys)
        if (!m_kept.contains(key))
            m_kept << key;
}

void RecordSelection::Exclude(const QStringList& keys)
{
    for (const QString& key : keys) {
        // A key taken out of the kept list needs no NOT IN: keeping 1, 2, 3 and excluding 2 gives
        // IN (1, 3).
        if (m_kept.removeAll(key) > 0)
            continue;
        if (!m_excluded.contains(key))
            m_excluded << key;
    }
}

QString RecordSelection::Condition(const QString& keyField, int keyType,
                                   const tagSQLFORMAT& format) const
{
    QStringList parts;
    if (!m_base.isEmpty())
        parts << QLatin1Char('(') + m_base + QLatin1Char(')');
    const QString name = QuoteDelimited(keyField, format.nameOpen, format.nameClose);
    // The flag tells an emptied kept list, which must match nothing, from no keeping at all, which
    // limits nothing.
    if (m_keeping) {
        if (m_kept.isEmpty())
            return QStringLiteral("1 = 0");
        parts << QStringLiteral("%1 IN (%2)").arg(name, valueList(m_kept, keyType, format));
    }
    if (!m_excluded.isEmpty())
        parts << QStringLiteral("%1 NOT IN (%2)").arg(name, valueList(m_excluded, keyType, format));
    return parts.join(QStringLiteral(" AND "));
}

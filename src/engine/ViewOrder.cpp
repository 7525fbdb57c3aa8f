/*
 * Builds the SQL text and bound values for seeking through a table sorted by one column, with the
 * row key breaking ties. The constructor asks the dialect for the column's quoted name, read
 * expression and placeholder, and the other methods only join strings from these and the schema.
 * View direction and sort direction are folded into one ascending-or-descending choice, in
 * orderBy() as in beyond(), so a condition and its ORDER BY must be built for the same direction.
 * Placeholders are positional, so values are appended in the order the text uses them.
 */
#include "engine/ViewOrder.h"

#include "engine/SqlDialect.h"

// Keeps a pointer to `schema`, not a copy, so the schema must outlive this object. `column` is an
// unchecked index into its columns.
ViewOrder::ViewOrder(const TableSchema &schema, const SqlDialect &dialect, int column, bool descending)
    : m_schema(&schema), m_column(column), m_descending(descending), m_nullsFirst(dialect.nullsSortFirst())
{
    const ColumnInfo &info = schema.columns[size_t(column)];
    m_quoted = dialect.quoteIdentifier(info.name);
    m_read = dialect.sortRead(m_quoted, info);
    m_parameter = dialect.parameter(info);
}

QString ViewOrder::orderBy(bool forward) const
{
    // A descending view read backward is ascending (false != true). The key terms turn with the
    // column, which makes a backward read the exact mirror.
    const bool ascending = forward != m_descending;
    const QString direction = ascending ? QString() : QStringLiteral(" DESC");
    QStringList terms{m_quoted + direction};
    if (m_schema->hasKey()) {
        for (const QString &key : m_schema->keyExpressions)
            terms.append(key + direction);
    }
    return terms.join(QStringLiteral(", "));
}

ViewOrder::Condition ViewOrder::beyond(const QVariant &value, const QVariantList &key, bool after) const
{
    return compare(value, key, after != m_descending);
}

// The key parts after (or before) the cursor's, as the reader's own seek
// spells them.
QString ViewOrder::keyCompare(bool greater, const QVariantList &key, QVariantList &parameters) const
{
    const QStringList &keys = m_schema->keyExpressions;
    QStringList alternatives;
    // One alternative per key part: the earlier parts equal, this one beyond. Keys (a, b) with
    // values (1, 2) give ((a > ?) OR (a = ? AND b > ?)), bound to 1, 1, 2.
    for (qsizetype i = 0; i < keys.size(); ++i) {
        QStringList terms;
        for (qsizetype j = 0; j < i; ++j) {
            terms.append(keys[j] + QStringLiteral(" = ") + m_schema->keyParameter(j));
            parameters.append(key.value(j));
        }
        terms.append(keys[i] + (greater ? QStringLiteral(" > ") : QStringLiteral(" < ")) + m_schema->keyParameter(i));
        parameters.append(key.value(i));
        alternatives.append(QLatin1Char('(') + terms.join(QStringLiteral(" AND ")) + QLatin1Char(')'));
    }
    return QLatin1Char('(') + alternatives.join(QStringLiteral(" OR ")) + QLatin1Char(')');
}

// (c, k) > (v, kv) with the NULL branches: a NULL sorts below every value
// where NULLs come first in ascending order, above every value elsewhere.
ViewOrder::Condition ViewOrder::compare(const QVariant &value, const QVariantList &key, bool greater) const
{
    Condition condition;
    // With NULLs first, going up from 5 never meets them (true != true), while going down ends in
    // them.
    const bool nullBeyond = greater != m_nullsFirst; // NULLs lie on the far side of any value
    const QString isNull = m_quoted + QStringLiteral(" IS NULL");
    const QString notNull = m_quoted + QStringLiteral(" IS NOT NULL");
    if (!value.isValid() || value.isNull()) {
        const QString ties = isNull + QStringLiteral(" AND ") + keyCompare(greater, key, condition.parameters);
        // From a NULL, the values lie beyond when NULLs do not.
        condition.sql = nullBeyond ? ties : QLatin1Char('(') + notNull + QStringLiteral(" OR (") + ties
                + QStringLiteral("))");
        if (!nullBeyond) {
            condition.first = ties;
            condition.then = notNull;
        }
        return condition;
    }
    const QString op = greater ? QStringLiteral(" > ") : QStringLiteral(" < ");
    const QString bound = greater ? QStringLiteral(" >= ") : QStringLiteral(" <= ");
    // A leading bound keeps the walk to the index's range.
    QString sql = m_quoted + bound + m_parameter + QStringLiteral(" AND (") + m_quoted + op + m_parameter
        + QStringLiteral(" OR (") + m_quoted + QStringLiteral(" = ") + m_parameter;
    // Three for the bound, the comparison and the tie; keyCompare() appends the key's values
    // behind them.
    condition.parameters = {value, value, value};
    if (m_schema->hasKey())
        sql += QStringLiteral(" AND ") + keyCompare(greater, key, condition.parameters);
    else
        sql += QStringLiteral(" AND 1 = 0");
    sql += QStringLiteral("))");
    // The OR is left outermost, so a caller adding an AND must put parentheses around the whole.
    condition.sql = nullBeyond ? QLatin1Char('(') + sql + QStringLiteral(") OR ") + isNull : sql;
    if (nullBeyond) {
        condition.first = sql;
        condition.then = isNull;
    }
    return condition;
}

ViewOrder::Condition ViewOrder::from(const QVariant &value) const
{
    Condition condition;
    const bool greater = !m_descending;
    const bool nullBeyond = greater != m_nullsFirst;
    const QString isNull = m_quoted + QStringLiteral(" IS NULL");
    if (!value.isValid() || value.isNull()) {
        // NULLs at the view's end are the only rows left; at its start, every row qualifies.
        condition.sql = nullBeyond ? isNull : QStringLiteral("1 = 1");
        return condition;
    }
    condition.sql = m_quoted + (greater ? QStringLiteral(" >= ") : QStringLiteral(" <= ")) + m_parameter;
    condition.parameters = {value};
    if (nullBeyond) {
        condition.first = condition.sql;
        condition.then = isNull;
        condition.sql = QLatin1Char('(') + condition.sql + QStringLiteral(") OR ") + isNull;
    }
    return condition;
}

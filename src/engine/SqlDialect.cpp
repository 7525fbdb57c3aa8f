/*
 * Default behaviour for engines whose dialect does not override it: identifier quoting, LIMIT
 * paging, uncut display reads, text casts and LIKE conditions. Most of these methods only build
 * SQL text with its values for others to run; runLong() alone executes a statement.
 */
#include "engine/SqlDialect.h"

#include <QRegularExpression>

#include "engine/LongQuery.h"
#include "engine/Statement.h"
#include "engine/TextHeads.h"

QString SqlDialect::quoteIdentifier(const QString &identifier) const
{
    QString doubled = identifier;
    // Without the doubling, a quote inside the name would end the identifier early: a"b becomes
    // "a""b".
    doubled.replace(m_quote, QString(2, m_quote));
    return m_quote + doubled + m_quote;
}

int SqlDialectUtil::declaredSize(const QString &typeName)
{
    // Takes the first number after an opening parenthesis, so NUMERIC(10,2) gives 10.
    static const QRegularExpression size(QStringLiteral("\\(\\s*(\\d+)"));
    const auto match = size.match(typeName);
    return match.hasMatch() ? match.captured(1).toInt() : 0;
}

// Engines without a known way to cut a value short are read whole; the
// row window keeps only the start of what it reads.
SqlDialect::ColumnRead SqlDialect::displayRead(const QString &column, const ColumnInfo &, int, int) const
{
    return {column, QString()};
}

SqlDialect::PageClause SqlDialect::pageClause(int count, qint64 skip) const
{
    // The values stand in placeholder order, count before skip.
    if (skip > 0)
        return {QStringLiteral(" LIMIT ? OFFSET ?"), {qlonglong(count), qlonglong(skip)}};
    return {QStringLiteral(" LIMIT ?"), {qlonglong(count)}};
}

std::unique_ptr<TextHeads> SqlDialect::textHeads(Connection &, const TableSchema &) const
{
    return {};
}

bool SqlDialect::runLong(Connection &connection, const LongQuery &query, QSqlError &)
{
    Statement statement(connection, query.sql);
    // A sink that returns false ends the loop early, and the result is still true.
    for (QVariantList &row : statement.run(query.values, {})) {
        if (!query.sink(std::move(row)))
            break;
    }
    return true;
}

QString SqlDialect::textForm(const QString &quoted, const ColumnInfo &info) const
{
    if (info.kind == ColumnKind::String && info.castType.isEmpty())
        return quoted;
    return QStringLiteral("CAST(%1 AS VARCHAR(4000))").arg(quoted);
}

QString SqlDialect::textLike(const QString &text, bool foldCase) const
{
    // Both sides are lowered, so the pattern is bound as it is; '!' makes the next wildcard
    // literal, as in 50!%.
    if (foldCase)
        return QStringLiteral("LOWER(%1) LIKE LOWER(?) ESCAPE '!'").arg(text);
    return text + QStringLiteral(" LIKE ? ESCAPE '!'");
}

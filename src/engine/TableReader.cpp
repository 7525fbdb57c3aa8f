#include "engine/TableReader.h"

#include "engine/Connection.h"
#include "engine/SqlDialect.h"
#include "engine/Statement.h"

namespace {

QString readError()
{
    return QString::fromUtf8("テーブルのデータを読み込めません");
}

} // namespace

TableReader::TableReader(Connection &connection, const TableSchema &schema)
    : m_connection(connection), m_schema(schema), m_columns(connection, m_schema)
{
}

TableReader::~TableReader() = default;

Statement &TableReader::statement(const QString &sql)
{
    auto found = m_statements.find(sql);
    if (found != m_statements.end())
        return *found->second;
    if (m_statements.size() > 64)
        m_statements.clear(); // write statements vary with the columns changed
    auto inserted = m_statements.emplace(sql, std::make_unique<Statement>(m_connection, sql));
    return *inserted.first->second;
}

QString TableReader::selectList() const
{
    QStringList parts = m_schema.keyExpressions;
    parts.append(m_columns.expressions());
    return parts.join(QStringLiteral(", "));
}

Row TableReader::toRow(const QVariantList &values) const
{
    Row row;
    const qsizetype keyParts = m_schema.hasKey() ? m_schema.keyExpressions.size() : 0;
    row.key = values.mid(0, keyParts);
    row.values = m_columns.values(values, keyParts);
    return row;
}

QVariant TableReader::wholeValue(const QVariantList &key, int column)
{
    const QString select = QStringLiteral("SELECT ") + m_columns.whole(column) + QStringLiteral(" FROM ")
        + m_schema.quotedName;
    QList<QVariantList> raw;
    if (m_schema.hasKey()) {
        raw = statement(select + QStringLiteral(" WHERE ") + keyEquals()).run(keyParameters(key), readError(), 1);
    } else {
        // Views have no key: their rows are known by offset only.
        raw = statement(select).run({}, readError(), 1, key.value(0).toLongLong());
    }
    return raw.isEmpty() ? QVariant() : raw.first().value(0);
}

QString TableReader::keyEquals() const
{
    QStringList parts;
    for (const QString &expression : m_schema.keyExpressions)
        parts.append(expression + QStringLiteral(" = ?") + m_schema.keyParameterSuffix);
    return parts.join(QStringLiteral(" AND "));
}

QVariantList TableReader::keyParameters(const QVariantList &key) const
{
    return key;
}

// (k1, k2) > (a, b) spelled out as k1 > a OR (k1 = a AND k2 > b), which every
// engine understands.
QString TableReader::keyCompare(const char *op, bool strictLast) const
{
    const QString suffix = m_schema.keyParameterSuffix;
    const auto &keys = m_schema.keyExpressions;
    QStringList alternatives;
    for (qsizetype i = 0; i < keys.size(); ++i) {
        QStringList terms;
        for (qsizetype j = 0; j < i; ++j)
            terms.append(keys[j] + QStringLiteral(" = ?") + suffix);
        const bool last = i == keys.size() - 1;
        const QString comparison = QLatin1String(op) + (last && !strictLast ? QStringLiteral("=") : QString());
        terms.append(keys[i] + QLatin1Char(' ') + comparison + QStringLiteral(" ?") + suffix);
        alternatives.append(QLatin1Char('(') + terms.join(QStringLiteral(" AND ")) + QLatin1Char(')'));
    }
    return alternatives.join(QStringLiteral(" OR "));
}

QVariantList TableReader::keyCompareParameters(const QVariantList &key) const
{
    QVariantList parameters;
    for (qsizetype i = 0; i < key.size(); ++i) {
        for (qsizetype j = 0; j <= i; ++j)
            parameters.append(key[j]);
    }
    return parameters;
}

Rows TableReader::page(const QString &where, const QVariantList &parameters, Direction direction, int count,
                       qint64 skip)
{
    if (count <= 0)
        return {};
    QString sql = QStringLiteral("SELECT ") + selectList() + QStringLiteral(" FROM ") + m_schema.quotedName;
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where;
    if (m_schema.hasKey()) {
        QStringList order;
        for (const QString &expression : m_schema.keyExpressions)
            order.append(expression + (direction == Direction::Backward ? QStringLiteral(" DESC") : QString()));
        sql += QStringLiteral(" ORDER BY ") + order.join(QStringLiteral(", "));
    }

    QVariantList values = parameters;
    qint64 clientSkip = 0;
    qint64 clientLimit = -1;
    switch (m_connection.dialect().paging()) {
    case SqlDialect::Paging::LimitOffset:
        sql += skip > 0 ? QStringLiteral(" LIMIT ? OFFSET ?") : QStringLiteral(" LIMIT ?");
        values.append(qlonglong(count));
        if (skip > 0)
            values.append(qlonglong(skip));
        break;
    case SqlDialect::Paging::OffsetFetch:
        sql += QStringLiteral(" OFFSET ? ROWS FETCH NEXT ? ROWS ONLY");
        values.append(qlonglong(skip));
        values.append(qlonglong(count));
        break;
    case SqlDialect::Paging::ClientSide:
        clientSkip = skip;
        clientLimit = count;
        break;
    }

    const auto raw = statement(sql).run(values, readError(), clientLimit, clientSkip);
    Rows rows;
    rows.reserve(size_t(raw.size()));
    for (const auto &values : raw)
        rows.push_back(toRow(values));
    if (direction == Direction::Backward)
        std::reverse(rows.begin(), rows.end());
    return rows;
}

Rows TableReader::atOffset(qint64 offset, int count)
{
    Rows rows = page({}, {}, Direction::Forward, count, qMax<qint64>(0, offset));
    if (!m_schema.hasKey()) {
        for (size_t i = 0; i < rows.size(); ++i)
            rows[i].key = {qlonglong(offset + qint64(i))};
    }
    return rows;
}

Rows TableReader::first(int count)
{
    if (!m_schema.hasKey())
        return atOffset(0, count);
    return page({}, {}, Direction::Forward, count, 0);
}

Rows TableReader::last(int count)
{
    if (!m_schema.hasKey()) {
        const qint64 total = this->count();
        return atOffset(qMax<qint64>(0, total - count), count);
    }
    return page({}, {}, Direction::Backward, count, 0);
}

Rows TableReader::after(const QVariantList &key, int count, qint64 skip)
{
    if (!m_schema.hasKey())
        return atOffset(key.value(0).toLongLong() + 1 + skip, count);
    return page(keyCompare(">", true), keyCompareParameters(key), Direction::Forward, count, skip);
}

Rows TableReader::before(const QVariantList &key, int count, qint64 skip)
{
    if (!m_schema.hasKey()) {
        const qint64 end = key.value(0).toLongLong() - skip; // first offset not returned
        const qint64 start = qMax<qint64>(0, end - count);
        return end > 0 ? atOffset(start, int(end - start)) : Rows();
    }
    return page(keyCompare("<", true), keyCompareParameters(key), Direction::Backward, count, skip);
}

Rows TableReader::from(const QVariantList &key, int count)
{
    if (!m_schema.hasKey())
        return atOffset(key.value(0).toLongLong(), count);
    return page(keyCompare(">", false), keyCompareParameters(key), Direction::Forward, count, 0);
}

std::optional<Row> TableReader::row(const QVariantList &key)
{
    if (!m_schema.hasKey()) {
        Rows rows = atOffset(key.value(0).toLongLong(), 1);
        return rows.empty() ? std::nullopt : std::optional<Row>(rows.front());
    }
    const QString sql = QStringLiteral("SELECT ") + selectList() + QStringLiteral(" FROM ") + m_schema.quotedName
        + QStringLiteral(" WHERE ") + keyEquals();
    const auto raw = statement(sql).run(keyParameters(key), readError(), 1);
    if (raw.isEmpty())
        return std::nullopt;
    return toRow(raw.first());
}

qint64 TableReader::count()
{
    const auto raw = statement(QStringLiteral("SELECT COUNT(*) FROM ") + m_schema.quotedName).run({}, readError());
    return raw.isEmpty() ? 0 : raw.first().value(0).toLongLong();
}

qint64 TableReader::countBefore(const QVariantList &key)
{
    if (!m_schema.hasKey())
        return key.value(0).toLongLong();
    const auto raw = statement(QStringLiteral("SELECT COUNT(*) FROM ") + m_schema.quotedName
                               + QStringLiteral(" WHERE ") + keyCompare("<", true))
                         .run(keyCompareParameters(key), readError());
    return raw.isEmpty() ? 0 : raw.first().value(0).toLongLong();
}

qint64 TableReader::countAfter(const QVariantList &key)
{
    if (!m_schema.hasKey())
        return qMax<qint64>(0, count() - key.value(0).toLongLong() - 1);
    const auto raw = statement(QStringLiteral("SELECT COUNT(*) FROM ") + m_schema.quotedName
                               + QStringLiteral(" WHERE ") + keyCompare(">", true))
                         .run(keyCompareParameters(key), readError());
    return raw.isEmpty() ? 0 : raw.first().value(0).toLongLong();
}

std::optional<std::pair<qint64, qint64>> TableReader::keyRange()
{
    if (!m_schema.integerKey())
        return std::nullopt;
    // Two ordered one-row reads use the key's index on every engine.
    const Rows low = first(1);
    if (low.empty())
        return std::nullopt;
    const Rows high = last(1);
    if (high.empty())
        return std::nullopt;
    return std::make_pair(qint64(low.front().key.value(0).toLongLong()),
                          qint64(high.front().key.value(0).toLongLong()));
}

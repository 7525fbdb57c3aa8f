#include "engine/TableReader.h"

#include <algorithm>
#include <iterator>

#include "engine/Connection.h"
#include "engine/LongStatement.h"
#include "engine/LongValue.h"
#include "engine/SqlDialect.h"
#include "engine/Statement.h"
#include "engine/TextHeads.h"

namespace {

QString readError()
{
    return QString::fromUtf8("テーブルのデータを読み込めません");
}

struct Address {
    qint64 block = 0;
    qint64 item = 0;
};

// A ctid as PostgreSQL writes it: "(block,item)".
Address addressOf(const QVariant &ctid)
{
    const QString text = ctid.toString();
    const qsizetype comma = text.indexOf(u',');
    return {text.mid(1, comma - 1).toLongLong(), text.mid(comma + 1, text.size() - comma - 2).toLongLong()};
}

} // namespace

TableReader::TableReader(Connection &connection, const TableSchema &schema)
    : m_connection(connection), m_schema(schema), m_heads(connection.dialect().textHeads(connection, m_schema)),
      m_columns(connection, m_schema, m_heads.get())
{
}

TableReader::~TableReader() = default;

std::shared_ptr<Statement> TableReader::statement(const QString &sql)
{
    ++m_uses;
    auto found = m_statements.find(sql);
    if (found != m_statements.end()) {
        found->second.lastUse = m_uses;
        return found->second.statement;
    }
    // Write statements vary with the columns changed: keep the most recent.
    if (m_statements.size() >= 64) {
        auto oldest = std::min_element(m_statements.begin(), m_statements.end(), [](const auto &a, const auto &b) {
            return a.second.lastUse < b.second.lastUse;
        });
        m_statements.erase(oldest);
    }
    auto statement = std::make_shared<Statement>(m_connection, sql);
    m_statements.emplace(sql, Prepared{statement, m_uses});
    return statement;
}

QString TableReader::selectList() const
{
    QStringList parts;
    for (qsizetype i = 0; i < m_schema.keyExpressions.size(); ++i)
        parts.append(m_schema.keyRead(i));
    parts.append(m_columns.expressions());
    return parts.join(QStringLiteral(", "));
}

Row TableReader::toRow(const QVariantList &values)
{
    Row row = readRow(values);
    if (m_heads)
        m_heads->release();
    return row;
}

Row TableReader::readRow(const QVariantList &values)
{
    Row row;
    // A sorted page reads the sort value after everything else.
    if (m_order.sorted() && !values.isEmpty())
        row.order = {values.last()};
    const qsizetype keyParts = m_schema.hasKey() ? m_schema.keyExpressions.size() : 0;
    row.key = values.mid(0, keyParts);
    row.values = m_columns.values(values, keyParts, [&](int column) { return textAside(column, row.key); });
    return row;
}

QVariant TableReader::textAside(int column, const QVariantList &key)
{
    if (std::optional<QVariant> head = m_heads->read(column, key))
        return *head;
    // Not readable apart (bytes that are not UTF-8, a row changed meanwhile
    // by another connection): read as a page without TextHeads reads it.
    const auto raw = statement(QStringLiteral("SELECT ") + m_columns.displayed(column) + QStringLiteral(" FROM ")
                               + m_schema.quotedName + QStringLiteral(" WHERE ") + keyEquals())
                         ->run(key, readError(), 1);
    return raw.isEmpty() ? QVariant() : LongValues::held(raw.first().value(0), -1);
}

QVariant TableReader::wholeValue(const QVariantList &key, int column)
{
    const QString select = QStringLiteral("SELECT ") + m_columns.whole(column) + QStringLiteral(" FROM ")
        + m_schema.quotedName;
    QList<QVariantList> raw;
    if (m_schema.hasKey()) {
        raw = statement(select + QStringLiteral(" WHERE ") + keyEquals())->run(key, readError(), 1);
    } else {
        // Views have no key: their rows are known by offset only.
        raw = statement(select)->run({}, readError(), 1, key.value(0).toLongLong());
    }
    return raw.isEmpty() ? QVariant() : raw.first().value(0);
}

QString TableReader::keyEquals() const
{
    QStringList parts;
    for (qsizetype i = 0; i < m_schema.keyExpressions.size(); ++i)
        parts.append(m_schema.keyExpressions[i] + QStringLiteral(" = ") + m_schema.keyParameter(i));
    return parts.join(QStringLiteral(" AND "));
}

// (k1, k2) > (a, b) spelled out as k1 > a OR (k1 = a AND k2 > b), which every
// engine understands. Engines do not read such an OR as a range of the key's
// index: they walk the index from its end and test each row, which costs the
// whole table in its middle. A leading k1 >= a bounds the walk to the range,
// so only the rows sharing k1 = a are tested in vain.
QString TableReader::keyCompare(const char *op, bool strictLast, qsizetype parts) const
{
    const QStringList keys = m_schema.keyExpressions.mid(0, parts);
    QStringList alternatives;
    for (qsizetype i = 0; i < keys.size(); ++i) {
        QStringList terms;
        for (qsizetype j = 0; j < i; ++j)
            terms.append(keys[j] + QStringLiteral(" = ") + m_schema.keyParameter(j));
        const bool last = i == keys.size() - 1;
        const QString comparison = QLatin1String(op) + (last && !strictLast ? QStringLiteral("=") : QString());
        terms.append(keys[i] + QLatin1Char(' ') + comparison + QLatin1Char(' ') + m_schema.keyParameter(i));
        alternatives.append(QLatin1Char('(') + terms.join(QStringLiteral(" AND ")) + QLatin1Char(')'));
    }
    if (keys.size() < 2)
        return alternatives.join(QStringLiteral(" OR "));
    return keys[0] + QLatin1Char(' ') + QLatin1String(op) + QStringLiteral("= ") + m_schema.keyParameter(0)
        + QStringLiteral(" AND (")
        + alternatives.join(QStringLiteral(" OR ")) + QLatin1Char(')');
}

QVariantList TableReader::keyCompareParameters(const QVariantList &key) const
{
    QVariantList parameters;
    if (key.size() > 1)
        parameters.append(key[0]); // the leading bound
    for (qsizetype i = 0; i < key.size(); ++i) {
        for (qsizetype j = 0; j <= i; ++j)
            parameters.append(key[j]);
    }
    return parameters;
}

// PostgreSQL orders rows by ctid only by sorting the whole table, even in a
// range of addresses (a TID range scan feeds a sort). A band of pages next to
// the address is read instead, doubled until it holds the page (skipped rows
// included) or passes the table's end, so a page costs the pages it spans and
// skips, not the table. The end is read again before the band drops its far
// bound, so rows added since are still found.
Rows TableReader::page(const QString &where, const QVariantList &parameters, Direction direction, int count,
                       qint64 skip)
{
    if (m_schema.keyKind != RowKeyKind::PhysicalRowId || count <= 0 || m_order.sorted())
        return query(where, parameters, direction, count, skip);
    const bool forward = direction == Direction::Forward;
    bool current = false; // m_pages read during this call
    auto readPages = [&] {
        m_pages = m_connection.dialect().physicalPages(m_connection, m_schema);
        current = true;
    };
    if (m_pages < 0 || (!forward && parameters.isEmpty())) // the last page starts from the end as it is now
        readPages();
    if (m_pages < 0)
        return query(where, parameters, direction, count, skip);
    qint64 start = forward ? 0 : m_pages;
    if (!parameters.isEmpty()) // the address the page starts from
        start = addressOf(parameters.first()).block + (forward ? 0 : 1);
    const QString bound = m_schema.keyExpressions.first() + (forward ? QStringLiteral(" < ") : QStringLiteral(" >= "))
        + m_schema.keyParameter(0);
    const QString banded = where.isEmpty() ? bound : QLatin1Char('(') + where + QStringLiteral(") AND ") + bound;
    // A skip starts from a band sized by the rows per page seen so far, so
    // it is not read again and again while the band doubles.
    qint64 span = 8;
    if (skip > 0 && m_rowsPerPage > 0)
        span = std::max<qint64>(span, qint64(double(skip + count) / m_rowsPerPage * 1.25));
    for (;; span *= 2) {
        const qint64 edge = forward ? start + span : start - span;
        if (forward && edge > m_pages && !current)
            readPages();
        if (forward ? edge > m_pages : edge <= 0)
            return query(where, parameters, direction, count, skip); // the band is the rest of the table
        Rows rows =
            query(banded, parameters + QVariantList{QStringLiteral("(%1,0)").arg(edge)}, direction, count, skip);
        if (int(rows.size()) == count) {
            if (skip == 0)
                learnRowsPerPage(rows);
            return rows;
        }
    }
}

// Item numbers count the rows of a page too, dead ones included: a page
// read within one or two pages still tells how full pages are.
void TableReader::learnRowsPerPage(const Rows &rows)
{
    if (rows.empty())
        return;
    const Address first = addressOf(rows.front().key.value(0));
    const Address last = addressOf(rows.back().key.value(0));
    qint64 items = 0;
    for (const Row &row : rows)
        items = std::max(items, addressOf(row.key.value(0)).item);
    m_rowsPerPage = std::max(double(rows.size()) / double(last.block - first.block + 1), double(items));
}

Rows TableReader::query(const QString &where, const QVariantList &parameters, Direction direction, int count,
                        qint64 skip)
{
    if (count <= 0)
        return {};
    QString sql = QStringLiteral("SELECT ") + selectList()
        + (m_order.sorted() ? QStringLiteral(", ") + m_order.read() : QString()) + QStringLiteral(" FROM ")
        + m_schema.quotedName;
    QVariantList values = parameters;
    const QString filteredWhere = filtered(where, values);
    QString order;
    if (m_order.sorted()) {
        order = QStringLiteral(" ORDER BY ") + m_order.orderBy(direction == Direction::Forward);
    } else if (m_schema.hasKey()) {
        QStringList terms;
        for (const QString &expression : m_schema.keyExpressions)
            terms.append(expression + (direction == Direction::Backward ? QStringLiteral(" DESC") : QString()));
        order = QStringLiteral(" ORDER BY ") + terms.join(QStringLiteral(", "));
    }
    const QString condition = filteredWhere.isEmpty() ? QString() : QStringLiteral(" WHERE ") + filteredWhere;
    const SqlDialect::PageClause cut = m_connection.dialect().pageClause(count, skip);
    // Over key columns the page's expressions read the subquery's columns
    // alike (a physical row address such as ctid is no column of it).
    if (m_order.sorted() && m_schema.keyKind == RowKeyKind::Columns && m_connection.dialect().sortsWholeRowsFirst()
        && cut.clientLimit < 0 && cut.clientSkip == 0) {
        // The page's rows by the sort alone, then its expressions over them.
        sql = QStringLiteral("SELECT ") + selectList() + QStringLiteral(", ") + m_order.read()
            + QStringLiteral(" FROM (SELECT * FROM ") + m_schema.quotedName + condition + order + cut.sql
            + QStringLiteral(") AS quorvel_page") + order;
    } else {
        sql += condition + order + cut.sql;
    }
    const auto raw = run(sql, values + cut.parameters, cut.clientLimit, cut.clientSkip);
    struct Release {
        TextHeads *heads;
        ~Release()
        {
            if (heads)
                heads->release();
        }
    } release{m_heads.get()};
    Rows rows;
    rows.reserve(size_t(raw.size()));
    for (const auto &values : raw)
        rows.push_back(readRow(values));
    if (direction == Direction::Backward)
        std::reverse(rows.begin(), rows.end());
    return rows;
}

Rows TableReader::walk(const ViewOrder::Condition &condition, Direction direction, int count, qint64 skip)
{
    if (condition.first.isEmpty() || skip > 0)
        return query(condition.sql, condition.parameters, direction, count, skip);
    Rows rows = query(condition.first, condition.parameters, direction, count, 0);
    if (int(rows.size()) < count) {
        // The second run lies further on: after the first reading forward,
        // before it (in the view's order) reading backward.
        Rows more = query(condition.then, {}, direction, count - int(rows.size()), 0);
        rows.insert(direction == Direction::Forward ? rows.end() : rows.begin(), std::make_move_iterator(more.begin()),
                    std::make_move_iterator(more.end()));
    }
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
        // A view has no key to read backwards by: it is browsed by offset,
        // and its end is found by a count (the one shape that is counted).
        const qint64 total = this->count();
        return atOffset(qMax<qint64>(0, total - count), count);
    }
    return page({}, {}, Direction::Backward, count, 0);
}

Rows TableReader::after(const QVariantList &key, int count, qint64 skip)
{
    if (!m_schema.hasKey())
        return atOffset(key.value(0).toLongLong() + 1 + skip, count);
    return page(keyCompare(">", true, key.size()), keyCompareParameters(key), Direction::Forward, count, skip);
}

Rows TableReader::before(const QVariantList &key, int count, qint64 skip)
{
    if (!m_schema.hasKey()) {
        const qint64 end = key.value(0).toLongLong() - skip; // first offset not returned
        const qint64 start = qMax<qint64>(0, end - count);
        return end > 0 ? atOffset(start, int(end - start)) : Rows();
    }
    return page(keyCompare("<", true, key.size()), keyCompareParameters(key), Direction::Backward, count, skip);
}

Rows TableReader::from(const QVariantList &key, int count)
{
    if (!m_schema.hasKey())
        return atOffset(key.value(0).toLongLong(), count);
    const QVariantList leading = key.mid(0, m_schema.keyExpressions.size());
    return page(keyCompare(">", false, leading.size()), keyCompareParameters(leading), Direction::Forward, count, 0);
}

std::optional<Row> TableReader::row(const QVariantList &key)
{
    if (!m_schema.hasKey()) {
        Rows rows = atOffset(key.value(0).toLongLong(), 1);
        return rows.empty() ? std::nullopt : std::optional<Row>(rows.front());
    }
    const QString sql = QStringLiteral("SELECT ") + selectList() + QStringLiteral(" FROM ") + m_schema.quotedName
        + QStringLiteral(" WHERE ") + keyEquals();
    const auto raw = statement(sql)->run(key, readError(), 1);
    if (raw.isEmpty())
        return std::nullopt;
    return toRow(raw.first());
}

qint64 TableReader::count()
{
    return countWhere({}, {});
}

qint64 TableReader::countBefore(const QVariantList &key)
{
    if (!m_schema.hasKey())
        return key.value(0).toLongLong();
    return countWhere(keyCompare("<", true, key.size()), keyCompareParameters(key));
}

qint64 TableReader::countAfter(const QVariantList &key)
{
    if (!m_schema.hasKey())
        return qMax<qint64>(0, count() - key.value(0).toLongLong() - 1);
    return countWhere(keyCompare(">", true, key.size()), keyCompareParameters(key));
}

QList<QVariantList> TableReader::run(const QString &sql, const QVariantList &parameters, qint64 maxRows, qint64 skip)
{
    if (longReads())
        return LongStatement::select(m_connection, sql, parameters, readError(), maxRows, skip);
    return statement(sql)->run(parameters, readError(), maxRows, skip);
}

void TableReader::setOrder(int column, bool descending)
{
    m_order = column < 0 ? ViewOrder() : ViewOrder(m_schema, m_connection.dialect(), column, descending);
}

bool TableReader::sortable(int column) const
{
    if (column < 0 || size_t(column) >= m_schema.columns.size())
        return false;
    const ColumnInfo &info = m_schema.columns[size_t(column)];
    const QString type = info.castType.toLower();
    return info.kind != ColumnKind::Blob && !type.startsWith(QStringLiteral("json"))
        && !type.startsWith(QStringLiteral("xml"));
}

Rows TableReader::after(const Row &row, int count, qint64 skip)
{
    if (!m_order.sorted() || !m_schema.hasKey())
        return after(row.key, count, skip);
    return walk(m_order.beyond(row.order.value(0), row.key, true), Direction::Forward, count, skip);
}

Rows TableReader::before(const Row &row, int count, qint64 skip)
{
    if (!m_order.sorted() || !m_schema.hasKey())
        return before(row.key, count, skip);
    return walk(m_order.beyond(row.order.value(0), row.key, false), Direction::Backward, count, skip);
}

Rows TableReader::fromSortValue(const QVariant &value, int count)
{
    return walk(m_order.from(value), Direction::Forward, count, 0);
}

qint64 TableReader::countWhere(const QString &where, const QVariantList &parameters)
{
    QVariantList values = parameters;
    const QString condition = filtered(where, values);
    QString sql = QStringLiteral("SELECT COUNT(*) FROM ") + m_schema.quotedName;
    if (!condition.isEmpty())
        sql += QStringLiteral(" WHERE ") + condition;
    const auto raw = run(sql, values, -1, 0);
    return raw.isEmpty() ? 0 : raw.first().value(0).toLongLong();
}

QString TableReader::filtered(const QString &where, QVariantList &parameters) const
{
    if (m_filter.isEmpty())
        return where;
    parameters = m_filter.parameters + parameters;
    if (where.isEmpty())
        return m_filter.sql;
    return QLatin1Char('(') + m_filter.sql + QStringLiteral(") AND (") + where + QLatin1Char(')');
}

std::optional<Row> TableReader::find(const SqlCondition &match, const Row &from, bool forward)
{
    struct Searching {
        bool &flag;
        explicit Searching(bool &f) : flag(f) { flag = true; }
        ~Searching() { flag = false; }
    } searching(m_searching);
    if (!m_schema.hasKey()) {
        const std::optional<qint64> offset = findOffset(match, from.key.value(0).toLongLong(), forward);
        if (!offset)
            return std::nullopt;
        Rows rows = atOffset(*offset, 1);
        return rows.empty() ? std::nullopt : std::optional<Row>(std::move(rows.front()));
    }
    SqlCondition beyond;
    if (m_order.sorted()) {
        const ViewOrder::Condition order = m_order.beyond(from.order.value(0), from.key, forward);
        beyond = {order.sql, order.parameters};
    } else {
        beyond = {keyCompare(forward ? ">" : "<", true, from.key.size()), keyCompareParameters(from.key)};
    }
    Rows rows = query(QLatin1Char('(') + match.sql + QStringLiteral(") AND ") + beyond.sql,
                      match.parameters + beyond.parameters, forward ? Direction::Forward : Direction::Backward, 1, 0);
    return rows.empty() ? std::nullopt : std::optional<Row>(std::move(rows.front()));
}

// A view has no key to seek past, nor an order of its own: its rows are
// read as its pages read them (the same columns, so the engine takes the
// same path), the match one more column, a chunk at a time from the
// current row.
std::optional<qint64> TableReader::findOffset(const SqlCondition &match, qint64 from, bool forward)
{
    constexpr qint64 chunk = 1000;
    QVariantList filterValues;
    const QString condition = filtered({}, filterValues);
    QString sql = QStringLiteral("SELECT ") + selectList()
        + (m_order.sorted() ? QStringLiteral(", ") + m_order.read() : QString()) + QStringLiteral(", CASE WHEN ")
        + match.sql + QStringLiteral(" THEN 1 ELSE 0 END FROM ") + m_schema.quotedName;
    if (!condition.isEmpty())
        sql += QStringLiteral(" WHERE ") + condition;
    if (m_order.sorted())
        sql += QStringLiteral(" ORDER BY ") + m_order.orderBy(true);
    const QVariantList values = match.parameters + filterValues; // the match is in the select list
    auto hits = [&](qint64 start, qint64 count) {
        const SqlDialect::PageClause cut = m_connection.dialect().pageClause(int(count), start);
        return run(sql + cut.sql, values + cut.parameters, cut.clientLimit, cut.clientSkip);
    };
    if (forward) {
        for (qint64 start = from + 1;; start += chunk) {
            const QList<QVariantList> rows = hits(start, chunk);
            for (qsizetype i = 0; i < rows.size(); ++i) {
                if (rows[i].last().toInt() == 1)
                    return start + i;
            }
            if (rows.size() < chunk)
                return std::nullopt;
        }
    }
    for (qint64 end = from; end > 0;) {
        const qint64 start = std::max<qint64>(0, end - chunk);
        const QList<QVariantList> rows = hits(start, end - start);
        for (qsizetype i = rows.size() - 1; i >= 0; --i) {
            if (rows[i].last().toInt() == 1)
                return start + i;
        }
        end = start;
    }
    return std::nullopt;
}

qint64 TableReader::countBefore(const Row &row)
{
    if (!m_order.sorted() || !m_schema.hasKey())
        return countBefore(row.key);
    const ViewOrder::Condition beyond = m_order.beyond(row.order.value(0), row.key, false);
    return countWhere(beyond.sql, beyond.parameters);
}

qint64 TableReader::countAfter(const Row &row)
{
    if (!m_order.sorted() || !m_schema.hasKey())
        return countAfter(row.key);
    const ViewOrder::Condition beyond = m_order.beyond(row.order.value(0), row.key, true);
    return countWhere(beyond.sql, beyond.parameters);
}

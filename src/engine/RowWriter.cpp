#include "engine/RowWriter.h"

#include "engine/Connection.h"
#include "engine/LongValue.h"
#include "engine/SqlDialect.h"
#include "engine/Statement.h"
#include "engine/TableReader.h"
#include "platform/Exceptions.h"

RowWriter::RowWriter(Connection &connection, TableReader &reader) : m_connection(connection), m_reader(reader) {}

QString RowWriter::returning() const
{
    return m_connection.dialect().supportsReturning() ? QStringLiteral(" RETURNING ") + m_reader.selectList()
                                                      : QString();
}

void RowWriter::rowGone() const
{
    throw EDatabaseError(QString::fromUtf8("レコードはほかのユーザーによって変更または削除されています"));
}

namespace {

// Whether `whole` may be the value a row window held as `part`: its start (a
// binary value past the size a page reads holds none) and, for a binary
// value, its size.
bool startsAsHeld(const QVariant &whole, const LongValue &part)
{
    if (part.binary()) {
        const QByteArray bytes = whole.toByteArray();
        return whole.typeId() == QMetaType::QByteArray && bytes.size() == part.size
            && bytes.startsWith(part.head.toByteArray());
    }
    const QString text = whole.toString();
    const QString head = part.head.toString();
    return whole.typeId() == QMetaType::QString && text.size() > head.size() && text.startsWith(head);
}

} // namespace

// Whether a write finds `row` by the table's declared primary key: it has one,
// and the row holds no NULL in it (a NULL tells no row apart).
bool RowWriter::namedByKey(const Row &row) const
{
    const auto &schema = m_reader.schema();
    bool keyed = !schema.writeKeyColumns.isEmpty();
    for (int column : schema.writeKeyColumns)
        keyed = keyed && row.values.value(column).isValid();
    return keyed;
}

// The columns whose values name `row`, for a table whose rowid may have
// moved: its primary key, else every column (beside the rowid).
QVector<int> RowWriter::namingColumns(const Row &row) const
{
    const auto &schema = m_reader.schema();
    if (namedByKey(row))
        return schema.writeKeyColumns;
    QVector<int> all;
    for (int column = 0; column < int(schema.columns.size()); ++column)
        all.append(column);
    return all;
}

Row RowWriter::asRead(const Row &held)
{
    if (!m_reader.schema().rowidMayMove)
        return held;
    Row row = held;
    for (int column : namingColumns(held)) {
        QVariant &value = row.values[column];
        if (!LongValues::isLong(value))
            continue;
        const LongValue part = value.value<LongValue>();
        if (!part.partial) {
            value = part.head;
            continue;
        }
        // Read by a rowid that may name another row by now: the value counts
        // only when it starts as the one read.
        const QVariant whole = m_reader.wholeValue(row.key, column);
        if (startsAsHeld(whole, part))
            value = whole;
    }
    return row;
}

// Where the rowid may have moved, the row is found by its primary key, or by
// the rowid together with every value it held when read, each compared as
// stored, without the column's affinity or collation (+"c" IS ? COLLATE
// BINARY), so that no other row passes for it.
QString RowWriter::whereRow(const Row &row, QVariantList &parameters) const
{
    const auto &schema = m_reader.schema();
    if (!schema.rowidMayMove) {
        parameters += row.key;
        return m_reader.keyEquals();
    }
    const bool keyed = namedByKey(row);
    QStringList terms;
    QVariantList values;
    if (!keyed) {
        terms.append(m_reader.keyEquals());
        values += row.key;
    }
    for (int column : namingColumns(row)) {
        const QString name = m_connection.quoteIdentifier(schema.columns[size_t(column)].name);
        terms.append(keyed ? QString(name + QStringLiteral(" = ?"))
                           : QString(QLatin1Char('+') + name + QStringLiteral(" IS ? COLLATE BINARY")));
        const QVariant &value = row.values.value(column);
        if (LongValues::isLong(value))
            rowGone(); // known in part only: not the row as read
        values.append(value);
    }
    parameters += values;
    return terms.join(QStringLiteral(" AND "));
}

std::optional<Row> RowWriter::insert(const QVector<int> &columns, const QVariantList &values)
{
    const auto &schema = m_reader.schema();
    QString sql = QStringLiteral("INSERT INTO ") + schema.quotedName;
    if (columns.isEmpty()) {
        sql += QStringLiteral(" DEFAULT VALUES");
    } else {
        QStringList names;
        QStringList marks;
        for (int column : columns) {
            names.append(m_connection.quoteIdentifier(schema.columns[size_t(column)].name));
            marks.append(m_reader.columns().parameter(column));
        }
        sql += QStringLiteral(" (") + names.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (")
            + marks.join(QStringLiteral(", ")) + QLatin1Char(')');
    }
    sql += returning();

    const auto raw = m_reader.statement(sql)->run(values, QString::fromUtf8("レコードを登録できません"));
    if (!raw.isEmpty())
        return m_reader.toRow(raw.first());

    // No RETURNING: the row's own values may hold its key...
    if (schema.keyKind == RowKeyKind::Columns) {
        QVariantList key;
        for (int keyColumn : schema.keyColumns) {
            const qsizetype at = columns.indexOf(keyColumn);
            if (at < 0)
                break;
            key.append(values.at(at));
        }
        if (key.size() == schema.keyColumns.size())
            return m_reader.row(key);
    }
    // ... else the engine may know the row it inserted last.
    const QString last = schema.insertedRow.isEmpty() ? m_connection.dialect().lastInsertedRow() : schema.insertedRow;
    if (last.isEmpty())
        return std::nullopt;
    const auto rows = m_reader
                          .statement(QStringLiteral("SELECT ") + m_reader.selectList() + QStringLiteral(" FROM ")
                                     + schema.quotedName + QStringLiteral(" WHERE ") + last)
                          ->run({}, QString::fromUtf8("登録したレコードを読み込めません"), 1);
    if (rows.isEmpty())
        return std::nullopt;
    return m_reader.toRow(rows.first());
}

Row RowWriter::update(const Row &row, const QVector<int> &columns, const QVariantList &values)
{
    const auto &schema = m_reader.schema();
    const QVariantList &key = row.key;
    QVariantList parameters = values;
    const QString where = whereRow(row, parameters);
    if (columns.isEmpty()) {
        const auto raw = m_reader
                             .statement(QStringLiteral("SELECT ") + m_reader.selectList() + QStringLiteral(" FROM ")
                                        + schema.quotedName + QStringLiteral(" WHERE ") + where)
                             ->run(parameters, QString::fromUtf8("テーブルのデータを読み込めません"), 1);
        if (raw.isEmpty())
            rowGone();
        return m_reader.toRow(raw.first());
    }
    QStringList assignments;
    for (int column : columns)
        assignments.append(m_connection.quoteIdentifier(schema.columns[size_t(column)].name) + QStringLiteral(" = ")
                           + m_reader.columns().parameter(column));
    const QString sql = QStringLiteral("UPDATE ") + schema.quotedName + QStringLiteral(" SET ")
        + assignments.join(QStringLiteral(", ")) + QStringLiteral(" WHERE ") + where + returning();

    const auto statement = m_reader.statement(sql);
    const auto raw = statement->run(parameters, QString::fromUtf8("レコードを更新できません"));
    if (m_connection.dialect().supportsReturning()) {
        if (raw.isEmpty())
            rowGone();
        return m_reader.toRow(raw.first());
    }
    if (statement->rowsAffected() == 0)
        rowGone();

    QVariantList newKey = key;
    if (schema.keyKind == RowKeyKind::Columns) {
        for (qsizetype part = 0; part < schema.keyColumns.size(); ++part) {
            const qsizetype at = columns.indexOf(schema.keyColumns[part]);
            if (at >= 0)
                newKey[part] = values.at(at);
        }
    }
    auto current = m_reader.row(newKey);
    if (!current)
        rowGone();
    return *current;
}

void RowWriter::remove(const Row &row)
{
    QVariantList parameters;
    const QString sql = QStringLiteral("DELETE FROM ") + m_reader.schema().quotedName + QStringLiteral(" WHERE ")
        + whereRow(row, parameters);
    const auto statement = m_reader.statement(sql);
    statement->run(parameters, QString::fromUtf8("レコードを削除できません"));
    if (statement->rowsAffected() == 0)
        rowGone();
}

#include "engine/RowWriter.h"

#include "engine/Connection.h"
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
    throw EDatabaseError(QString::fromUtf8("レコードが見つかりません。他のユーザーによって変更または削除された可能性があります"));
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
    const QString last = m_connection.dialect().lastInsertedRow();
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

Row RowWriter::update(const QVariantList &key, const QVector<int> &columns, const QVariantList &values)
{
    const auto &schema = m_reader.schema();
    if (columns.isEmpty()) {
        auto current = m_reader.row(key);
        if (!current)
            rowGone();
        return *current;
    }
    QStringList assignments;
    for (int column : columns)
        assignments.append(m_connection.quoteIdentifier(schema.columns[size_t(column)].name) + QStringLiteral(" = ")
                           + m_reader.columns().parameter(column));
    const QString sql = QStringLiteral("UPDATE ") + schema.quotedName + QStringLiteral(" SET ")
        + assignments.join(QStringLiteral(", ")) + QStringLiteral(" WHERE ") + m_reader.keyEquals() + returning();

    const auto statement = m_reader.statement(sql);
    const auto raw = statement->run(values + key, QString::fromUtf8("レコードを更新できません"));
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

void RowWriter::remove(const QVariantList &key)
{
    const QString sql = QStringLiteral("DELETE FROM ") + m_reader.schema().quotedName + QStringLiteral(" WHERE ")
        + m_reader.keyEquals();
    const auto statement = m_reader.statement(sql);
    statement->run(key, QString::fromUtf8("レコードを削除できません"));
    if (statement->rowsAffected() == 0)
        rowGone();
}

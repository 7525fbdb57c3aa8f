#include "engine/ColumnList.h"

#include "engine/Connection.h"
#include "engine/LongValue.h"
#include "engine/SqlDialect.h"
#include "engine/TextHeads.h"

ColumnList::ColumnList(const Connection &connection, const TableSchema &schema, const TextHeads *heads)
{
    const SqlDialect &dialect = connection.dialect();
    QStringList sizes;
    QVector<int> sizeOf;
    for (int index = 0; index < int(schema.columns.size()); ++index) {
        const ColumnInfo &column = schema.columns[size_t(index)];
        const QString quoted = connection.quoteIdentifier(column.name);
        const auto plain = dialect.displayRead(quoted, column, LongValues::textHead, LongValues::binaryHead);
        const bool apart = heads && heads->covers(index);
        const auto read = apart ? heads->displayRead(quoted, LongValues::binaryHead) : plain;
        // A read such as "d"::text would take the column's name as its own,
        // and the key's ORDER BY "d" would no longer know which one it means.
        const auto named = [&](const QString &expression, char kind, qsizetype at) -> QString {
            if (expression == quoted)
                return expression;
            return expression + QStringLiteral(" AS ")
                + connection.quoteIdentifier(QStringLiteral("quorvel_%1%2").arg(QLatin1Char(kind)).arg(at));
        };
        m_expressions.append(named(read.value, 'v', m_expressions.size()));
        sizeOf.append(read.size.isEmpty() ? -1 : int(sizes.size()));
        if (!read.size.isEmpty())
            sizes.append(named(read.size, 's', sizes.size()));
        m_displayed.append(plain.value);
        m_whole.append(dialect.wholeRead(quoted, column));
        m_parameters.append(dialect.parameter(column));
    }
    // Sizes follow the values, so the values keep the columns' places.
    const int columns = int(m_expressions.size());
    for (int at : sizeOf)
        m_sizeAt.append(at < 0 ? -1 : columns + at);
    m_expressions.append(sizes);
}

QVariantList ColumnList::values(const QVariantList &raw, qsizetype from, const AsideRead &aside) const
{
    QVariantList values;
    values.reserve(m_sizeAt.size());
    for (qsizetype i = 0; i < m_sizeAt.size(); ++i) {
        const QVariant value = raw.value(from + i);
        const int sizeAt = m_sizeAt.at(i);
        const QVariant size = sizeAt < 0 ? QVariant() : raw.value(from + sizeAt);
        if (!value.isValid() && size.isValid() && size.toLongLong() < 0 && aside)
            values.append(aside(int(i)));
        // Drivers read an empty binary value as NULL; its size tells them apart.
        else if (!value.isValid() && size.isValid())
            values.append(LongValues::held(QByteArray(""), size.toLongLong()));
        else
            values.append(LongValues::held(value, size.isValid() ? size.toLongLong() : -1));
    }
    return values;
}

#include "data/Field.h"

#include "data/FieldText.h"
#include "data/Table.h"
#include "data/TablePrivate.h"
#include "platform/Exceptions.h"

Field::Field(Table &table, int index, QString name, FieldKind kind, int size)
    : m_table(table), m_index(index), m_name(std::move(name)), m_kind(kind), m_size(size)
{
}

QVariant Field::Value() const
{
    return m_table.d->wholeFieldValue(m_index);
}

bool Field::IsNull() const
{
    const QVariant value = m_table.d->fieldValue(m_index);
    return !value.isValid() || value.isNull();
}

QString Field::AsString() const
{
    return FieldText::format(Value(), m_kind);
}

void Field::setAsString(const QString &text)
{
    const ColumnInfo &column = m_table.d->schema().columns[size_t(m_index)];
    // The state is checked before the text, as a read-only table must refuse
    // any text with its own message.
    m_table.d->checkEditing();
    m_table.d->checkWritable(m_index);
    // The field's own text given back changes nothing: the value stays as
    // stored (a long text over its declared size, a real's last digit, NULL).
    if (text == AsString())
        return;
    m_table.d->setFieldValue(m_index, FieldText::parse(text, m_kind, column, DisplayLabel()));
}

void Field::Clear()
{
    m_table.d->checkEditing();
    m_table.d->setFieldValue(m_index, QVariant());
}

bool Field::CanBeNull() const
{
    if (!m_table.CanModify() || !CanModify())
        return false;
    const TableSchema &schema = m_table.d->schema();
    const ColumnInfo &column = schema.columns[size_t(m_index)];
    return !column.required && !schema.keyColumns.contains(m_index) && !schema.writeKeyColumns.contains(m_index)
        && !schema.primaryKeyColumns.contains(m_index);
}

void Field::beginWrite()
{
    // A table that refuses edit state says so before its field does.
    if (m_table.CanModify())
        checkCanModify();
    m_table.Edit();
}

void Field::writeText(const std::function<QString()> &text)
{
    beginWrite();
    setAsString(text());
}

bool Field::CanModify() const
{
    try {
        checkCanModify();
        return true;
    } catch (const EDatabaseError &) {
        return false;
    }
}

void Field::checkCanModify() const
{
    m_table.d->checkWritable(m_index);
}

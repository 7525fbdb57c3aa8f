#include "data/Field.h"

#include "data/FieldText.h"
#include "data/Table.h"
#include "data/TablePrivate.h"

Field::Field(Table &table, int index, QString name, FieldKind kind, int size, bool required)
    : m_table(table), m_index(index), m_name(std::move(name)), m_kind(kind), m_size(size), m_required(required)
{
}

QVariant Field::Value() const
{
    return m_table.d->fieldValue(m_index);
}

bool Field::IsNull() const
{
    const QVariant value = Value();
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
    m_table.d->setFieldValue(m_index, FieldText::parse(text, m_kind, column, DisplayLabel()));
}

void Field::setValue(const QVariant &value)
{
    if (m_kind == FieldKind::String && value.isValid() && !value.isNull())
        m_table.d->setFieldValue(m_index, FieldText::cut(value.toString(), m_size));
    else
        m_table.d->setFieldValue(m_index, value);
}

/*
 * Appends values to one shared byte buffer, with a cell for each that records where it lies.
 */
#include "engine/RawRows.h"

#include <cstring>

char *RawRows::addSpace(Type type, qsizetype length)
{
    const qsizetype at = m_bytes.size();
    m_bytes.resize(at + length);
    Cell c{type, length, {0}};
    // An offset outlives a reallocation; the returned pointer holds only until the next add.
    c.offset = at;
    m_cells.push_back(c);
    return m_bytes.data() + at;
}

void RawRows::shrinkLast(qsizetype length)
{
    // Works only right after addSpace(): 10 bytes reserved at offset 4 and shrunk to 3 leave 7.
    Cell &c = m_cells.back();
    m_bytes.resize(c.offset + length);
    c.length = length;
}

void RawRows::addBytes(Type type, const char *data, qsizetype length)
{
    if (length > 0)
        std::memcpy(addSpace(type, length), data, size_t(length));
    else
        addSpace(type, 0);
}

void RawRows::addValue(QVariant value)
{
    Cell c{Type::Value, 0, {0}};
    c.offset = qsizetype(m_values.size());
    m_values.push_back(std::move(value));
    m_cells.push_back(c);
}

void RawRows::clear()
{
    m_cells.clear();
    m_bytes.resize(0); // keeps its room for the next batch
    m_values.clear();
}

#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QVariant>
#include <vector>

// Rows as an engine's own reader gives them, many to one buffer, without a
// QVariant per value: each value a type and its number or bytes. A value of
// a type without a form here travels as the QVariant the general reading
// makes of it, so a consumer treats it exactly as that reading would.
class RawRows {
public:
    enum class Type : unsigned char {
        Null,
        Integer, // integer()
        Real,    // real()
        Text,    // bytes(): UTF-8
        Blob,    // bytes(): the binary value
        Value,   // value(): as the general reading has it
    };

    explicit RawRows(int columns = 0) : m_columns(columns) {}

    int columns() const { return m_columns; }
    qsizetype rows() const { return m_columns ? qsizetype(m_cells.size()) / m_columns : 0; }
    bool isEmpty() const { return m_cells.empty(); }
    // Bytes held, for deciding when a batch is full.
    qsizetype heldBytes() const { return m_bytes.size() + qsizetype(m_cells.size() * sizeof(Cell)); }

    Type type(qsizetype row, int column) const { return cell(row, column).type; }
    qint64 integer(qsizetype row, int column) const { return cell(row, column).integer; }
    double real(qsizetype row, int column) const { return cell(row, column).real; }
    QByteArrayView bytes(qsizetype row, int column) const
    {
        const Cell &c = cell(row, column);
        return QByteArrayView(m_bytes.constData() + c.offset, c.length);
    }
    const QVariant &value(qsizetype row, int column) const { return m_values.at(std::size_t(cell(row, column).offset)); }

    // Values of the row being added, column by column.
    void addNull() { m_cells.push_back(Cell{Type::Null, 0, {0}}); }
    void addInteger(qint64 number)
    {
        Cell c{Type::Integer, 0, {0}};
        c.integer = number;
        m_cells.push_back(c);
    }
    void addReal(double number)
    {
        Cell c{Type::Real, 0, {0}};
        c.real = number;
        m_cells.push_back(c);
    }
    void addText(const char *data, qsizetype length) { addBytes(Type::Text, data, length); }
    void addBlob(const char *data, qsizetype length) { addBytes(Type::Blob, data, length); }
    // Room for `length` bytes of a value of `type`, filled by the caller.
    char *addSpace(Type type, qsizetype length);
    // Gives back what addSpace() reserved beyond `length`.
    void shrinkLast(qsizetype length);
    void addValue(QVariant value);

    void clear();

private:
    struct Cell {
        Type type;
        qsizetype length;
        union {
            qint64 integer;
            double real;
            qsizetype offset;
        };
    };
    const Cell &cell(qsizetype row, int column) const { return m_cells[std::size_t(row * m_columns + column)]; }
    void addBytes(Type type, const char *data, qsizetype length);

    int m_columns;
    std::vector<Cell> m_cells;
    QByteArray m_bytes;
    std::vector<QVariant> m_values;
};

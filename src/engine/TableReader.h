#pragma once

#include <QString>
#include <map>
#include <memory>
#include <optional>

#include "engine/ColumnList.h"
#include "engine/Row.h"
#include "engine/SqlCondition.h"
#include "engine/TableSchema.h"
#include "engine/ViewOrder.h"

class Connection;
class Statement;
class TextHeads;

// Reads a table in key order a page at a time with keyset queries
// (WHERE key > ? ORDER BY key LIMIT n, reversed for the way back), so any
// page costs about the same on a small table and on a huge one. A table
// without a key is read by offset instead; its rows' keys are their offsets.
// Every query is run to its end before a call returns.
class TableReader {
public:
    TableReader(Connection &connection, const TableSchema &schema);
    ~TableReader();

    const TableSchema &schema() const { return m_schema; }

    // The order rows are read in from now on: by `column` first, the key
    // breaking ties, ascending or descending; -1: key order. In a sorted
    // view every page is a long statement (LongStatement), since the engine
    // may have to sort the table for it, and each row carries its sort value
    // (Row::order) for the cursor.
    void setOrder(int column, bool descending);
    const ViewOrder &order() const { return m_order; }
    // Whether the column can be sorted by (binary, json and xml cannot).
    bool sortable(int column) const;
    // The view's filter, ANDed into every statement that reads the view
    // (pages either way, counts); empty: none. A filtered page is a long
    // statement as a sorted one is. Reading one row by its key ignores it:
    // a posted row is read back whether it matches or not.
    void setFilter(SqlCondition filter) { m_filter = std::move(filter); }
    const SqlCondition &filter() const { return m_filter; }
    // The first row of the view after (`forward`) or before `from` in the
    // view's order that meets `match`: one long statement. A view without
    // a key is read on from `from` a chunk at a time (long statements) with
    // the match as a column, and the row found read by its offset.
    std::optional<Row> find(const SqlCondition &match, const Row &from, bool forward);

    Rows first(int count);
    Rows last(int count);                                          // ascending
    Rows after(const QVariantList &key, int count, qint64 skip = 0); // key excluded
    Rows before(const QVariantList &key, int count, qint64 skip = 0); // ascending, key excluded
    // Key included. `key` may hold only the leading parts of a row key: the
    // rows from the first whose leading parts are not below it.
    Rows from(const QVariantList &key, int count);
    // The same, from a row as read: its place in the view's order.
    Rows after(const Row &row, int count, qint64 skip = 0);
    Rows before(const Row &row, int count, qint64 skip = 0);
    qint64 countBefore(const Row &row);
    qint64 countAfter(const Row &row);
    // In a sorted view: the rows from the first whose sort value is not
    // before `value`.
    Rows fromSortValue(const QVariant &value, int count);
    // Tables without a key (views) only; the cost grows with the offset.
    Rows atOffset(qint64 offset, int count);
    std::optional<Row> row(const QVariantList &key);
    // One column of one row read whole (a page holds long values in part).
    // An invalid QVariant when the row is gone or the value is NULL.
    QVariant wholeValue(const QVariantList &key, int column);

    // Counts, for callers that ask for a number; the cost grows with the table.
    qint64 count();
    qint64 countBefore(const QVariantList &key);
    qint64 countAfter(const QVariantList &key);

    // SQL pieces shared with RowWriter.
    QString selectList() const;
    const ColumnList &columns() const { return m_columns; }
    QString keyEquals() const;
    Row toRow(const QVariantList &values);
    // The prepared statement for `sql`, kept for reuse. The caller's share
    // keeps it alive however many other statements are made meanwhile.
    std::shared_ptr<Statement> statement(const QString &sql);

private:
    enum class Direction { Forward, Backward };
    Rows page(const QString &where, const QVariantList &parameters, Direction direction, int count,
              qint64 skip);
    Rows query(const QString &where, const QVariantList &parameters, Direction direction, int count,
               qint64 skip);
    // The rows of a sorted view's condition, its two runs read apart (ViewOrder::Condition).
    Rows walk(const ViewOrder::Condition &condition, Direction direction, int count, qint64 skip);
    QList<QVariantList> run(const QString &sql, const QVariantList &parameters, qint64 maxRows, qint64 skip);
    qint64 countWhere(const QString &where, const QVariantList &parameters);
    // `where` with the filter ANDed in front; its values go first.
    QString filtered(const QString &where, QVariantList &parameters) const;
    bool longReads() const { return m_order.sorted() || !m_filter.isEmpty() || m_searching; }
    std::optional<qint64> findOffset(const SqlCondition &match, qint64 from, bool forward);
    // The row key (its first `parts` parts) compared with `op` to bound values.
    QString keyCompare(const char *op, bool strictLast, qsizetype parts) const;
    QVariantList keyCompareParameters(const QVariantList &key) const;
    // toRow() that may leave text heads open for the next row of a page.
    Row readRow(const QVariantList &values);
    // The held start of a text the page left out for TextHeads.
    QVariant textAside(int column, const QVariantList &key);

    Connection &m_connection;
    TableSchema m_schema;
    ViewOrder m_order;
    SqlCondition m_filter;
    bool m_searching = false; // a search's statement runs long in any view
    std::unique_ptr<TextHeads> m_heads;
    ColumnList m_columns;
    struct Prepared {
        std::shared_ptr<Statement> statement;
        quint64 lastUse = 0;
    };
    std::map<QString, Prepared> m_statements;
    quint64 m_uses = 0;
    // The table's size in pages as last read, for a physical row address.
    qint64 m_pages = -1;
    double m_rowsPerPage = 0; // as the last whole page read showed them
    void learnRowsPerPage(const Rows &rows);
};

#pragma once

#include <deque>
#include <optional>

#include "engine/Row.h"

class TableReader;

// The rows of an open table held in memory: a run of consecutive rows (in key
// order) around the current one, read a page at a time and trimmed from the
// far side as the cursor travels, so memory stays bounded whatever the
// table's size. Inside it lies the buffer a view shows: `bufferCount` rows
// with the current row among them.
class RowWindow {
public:
    explicit RowWindow(TableReader &reader, int pageSize = 100);

    void clear();
    void loadFirst();
    void loadLast();
    // The row with `key` (or the next one after it, or the last) becomes current.
    void loadAt(const QVariantList &key);
    void loadAtOffset(qint64 offset);
    // In a sorted view: the first row whose sort value is not before `value`.
    void loadAtSortValue(const QVariant &value);
    // `row` (as the reader found it) becomes current, read in its context.
    void loadAtRow(Row row);
    // Reads the rows again around `row` (as read before), which stays
    // current if it is still there; else the next one.
    void reloadAt(const Row &row);
    // A row posted in a sorted or filtered view stays where it is shown (until the view
    // is read again): in place of the current row, or, `inserted`, in the
    // slot of the row being inserted, which it ends (instead of endInsert()).
    void placeCurrent(Row row, bool inserted);

    // Moves by `distance` rows, stopping at either end; returns the rows moved.
    qint64 moveBy(qint64 distance);
    // Whether that move stays among the rows held: it reads nothing.
    bool holds(qint64 distance) const;

    bool isEmpty() const { return m_rows.empty(); }
    const Row *current() const;
    // Whether the current row is the table's first / last row, as far as known.
    bool onFirstRow() const;
    bool onLastRow() const;
    // The view's last row when the window holds it, else nullptr.
    const Row *lastRow() const;
    // 0-based place of the current row in the table, when known without counting.
    std::optional<qint64> currentOffset() const;
    void setCurrentOffset(qint64 offset);

    void replaceCurrent(Row row);
    // Drops the current row (deleted); the next row, else the previous one, becomes current.
    void removeCurrent();

    // A new row shown before the current one while it is being inserted.
    void beginInsert();
    // A new row shown after the table's last row (the window moves to the end).
    void beginAppend();
    void endInsert();
    bool inserting() const { return m_inserting; }

    void setBufferCount(int count);
    int bufferCount() const;
    int activeRecord() const;
    // nullptr for the row being inserted.
    const Row *bufferRow(int index) const;

    // Bytes of held values the window keeps to, once it holds more than a
    // page beside the buffer.
    static constexpr std::size_t maxBytes = 4 * 1024 * 1024;

private:
    // Tests count the held rows through it: the bound on them is the point of the window.
    friend struct RowWindowProbe;

    void loadFrom(Rows rows);
    void reset(Rows rows, bool atStart, bool atEnd, std::optional<qint64> firstOffset, std::size_t current);
    bool appendPage();
    bool prependPage();
    void trimFront();
    void trimBack();
    void settleBuffer();
    std::size_t capacity() const;

    TableReader &m_reader;
    int m_pageSize;
    std::deque<Row> m_rows;
    std::size_t m_current = 0;
    bool m_atStart = true; // m_rows.front() is the table's first row
    bool m_atEnd = true;   // m_rows.back() is the table's last row
    std::optional<qint64> m_firstOffset;
    int m_requested = 1;
    std::size_t m_bufferStart = 0;
    bool m_inserting = false;
    // Grows by the rows added in front and shrinks by those dropped there, so a
    // move can tell how far it went while the window shifted under it.
    qint64 m_frontShift = 0;
};

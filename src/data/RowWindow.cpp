/*
 * Holds a sliding run of a table's rows in memory, with one current row and, around it, a buffer
 * of rows to show. Loads fetch a page from the reader and hand it to reset(); moves extend the run
 * at either end and trim the other end once it passes capacity(). Positions are indexes into the
 * held rows, so adding or dropping rows at the front must shift the current row, the buffer start
 * and the known offset together. settleBuffer() follows changes of position and may itself read
 * pages, which can shift those indexes again.
 */
#include "data/RowWindow.h"

#include <algorithm>

#include "engine/LongValue.h"
#include "engine/TableReader.h"

RowWindow::RowWindow(TableReader &reader, int pageSize) : m_reader(reader), m_pageSize(pageSize) {}

// With pages of 100 and a buffer of 20 the limit is 400 rows. Wide rows can lower it, but not
// below 100 + 60 = 160.
std::size_t RowWindow::capacity() const
{
    const std::size_t byRows = std::size_t(std::max(4 * m_pageSize, 3 * m_requested));
    if (m_rows.empty())
        return byRows;
    // Wide rows (many long texts, each held in part) are bounded in bytes
    // too, but a page always fits beside the buffer.
    const std::size_t rowBytes = std::max<std::size_t>(
        1, std::max(LongValues::heldBytes(m_rows.front().values), LongValues::heldBytes(m_rows.back().values)));
    // The row size is estimated from the two end rows alone, and is at least 1 so that this
    // division is always defined.
    const std::size_t byBytes = maxBytes / rowBytes;
    return std::max(std::size_t(m_pageSize + 3 * m_requested), std::min(byRows, byBytes));
}

void RowWindow::clear()
{
    m_rows.clear();
    m_current = 0;
    m_bufferStart = 0;
    // With both ends marked as held, an empty window reads nothing until the next load.
    m_atStart = m_atEnd = true;
    m_firstOffset = 0;
    m_inserting = false;
}

// Replaces everything held. `current` is an index into `rows` and is pulled back to the last row
// if it lies beyond; settleBuffer() then places the buffer and may read more rows.
void RowWindow::reset(Rows rows, bool atStart, bool atEnd, std::optional<qint64> firstOffset, std::size_t current)
{
    m_rows.assign(std::make_move_iterator(rows.begin()), std::make_move_iterator(rows.end()));
    m_atStart = atStart;
    m_atEnd = atEnd;
    // The table's first row has offset 0, whatever the caller knew.
    m_firstOffset = atStart ? std::optional<qint64>(0) : firstOffset;
    m_current = m_rows.empty() ? 0 : std::min(current, m_rows.size() - 1);
    m_bufferStart = m_current;
    m_inserting = false;
    settleBuffer();
}

void RowWindow::loadFirst()
{
    Rows rows = m_reader.first(m_pageSize);
    // A short page proves the end of the table. A table of exactly one page is not yet known to
    // end; a later, empty read settles that.
    const bool atEnd = int(rows.size()) < m_pageSize;
    reset(std::move(rows), true, atEnd, 0, 0);
    m_bufferStart = 0;
}

// The offset of the rows is unknown here unless the page reaches the start as well, in which case
// reset() sets it to 0.
void RowWindow::loadLast()
{
    Rows rows = m_reader.last(m_pageSize);
    const bool atStart = int(rows.size()) < m_pageSize;
    const std::size_t last = rows.empty() ? 0 : rows.size() - 1;
    reset(std::move(rows), atStart, true, std::nullopt, last);
}

void RowWindow::loadAt(const QVariantList &key)
{
    loadFrom(m_reader.from(key, m_pageSize));
}

void RowWindow::loadAtSortValue(const QVariant &value)
{
    loadFrom(m_reader.fromSortValue(value, m_pageSize));
}

void RowWindow::loadAtRow(Row row)
{
    if (!m_reader.schema().hasKey()) { // a view's rows are keyed by their offset
        loadAtOffset(row.key.value(0).toLongLong());
        return;
    }
    // One row less is read because `row` itself makes up the page; loadFrom() compares the total
    // with the page size to detect the end.
    Rows rows = m_reader.after(row, m_pageSize - 1);
    rows.insert(rows.begin(), std::move(row));
    loadFrom(std::move(rows));
}

// Seeks from the row above, so whatever now stands in this place becomes current, even if `row` is
// gone. With nothing above, the place is the table's start.
void RowWindow::reloadAt(const Row &row)
{
    const Rows above = m_reader.before(row, 1);
    if (above.empty()) {
        loadFirst();
        return;
    }
    loadFrom(m_reader.after(above.back(), m_pageSize));
}

void RowWindow::placeCurrent(Row row, bool inserted)
{
    if (inserted) {
        const std::size_t at = std::min(m_current, m_rows.size());
        // Its seek place: the row it was shown before, else the one after.
        if (at < m_rows.size())
            row.order = m_rows[at].order;
        else if (!m_rows.empty())
            row.order = m_rows.back().order;
        m_rows.insert(m_rows.begin() + std::ptrdiff_t(at), std::move(row));
        m_current = at;
        // Cleared before the buffer settles: the blank slot has become a held row and would
        // otherwise be counted twice.
        m_inserting = false;
        settleBuffer();
        return;
    }
    if (m_rows.empty())
        return;
    // The cursor seeks on from where the row was read.
    row.order = m_rows[m_current].order;
    m_rows[m_current] = std::move(row);
}

void RowWindow::loadFrom(Rows rows)
{
    // Nothing at or after the wanted place: the table's last row is the nearest one.
    if (rows.empty()) {
        loadLast();
        return;
    }
    const bool atEnd = int(rows.size()) < m_pageSize;
    // A few rows above it, so a view can show the row in its context.
    Rows above = m_reader.before(rows.front(), std::max(1, m_requested));
    // Fewer rows above than asked for means the table starts there. With a buffer of 20 and only 5
    // rows above, the wanted row gets index 5 and the start is known.
    const bool atStart = int(above.size()) < std::max(1, m_requested);
    const std::size_t current = above.size();
    above.insert(above.end(), std::make_move_iterator(rows.begin()), std::make_move_iterator(rows.end()));
    reset(std::move(above), atStart, atEnd, std::nullopt, current);
}

void RowWindow::loadAtOffset(qint64 offset)
{
    offset = std::max<qint64>(0, offset);
    const qint64 start = std::max<qint64>(0, offset - std::max(1, m_requested));
    // Reads the rows above the target and a page from it on. For offset 50, a buffer of 20 and
    // pages of 100, that is 120 rows from offset 30, with index 20 current.
    Rows rows = m_reader.atOffset(start, m_pageSize + int(offset - start));
    if (rows.empty()) {
        loadLast();
        return;
    }
    const bool atEnd = qint64(rows.size()) < m_pageSize + (offset - start);
    // The table may end between `start` and the target; its last row is taken then.
    const std::size_t current = std::size_t(std::min<qint64>(offset - start, qint64(rows.size()) - 1));
    reset(std::move(rows), start == 0, atEnd, start, current);
}

const Row *RowWindow::current() const
{
    return m_current < m_rows.size() ? &m_rows[m_current] : nullptr; // none while appending
}

bool RowWindow::onFirstRow() const
{
    // An empty window counts as being on the first and on the last row at once.
    return m_rows.empty() || (m_atStart && m_current == 0);
}

bool RowWindow::onLastRow() const
{
    // The slot of a row being appended lies past the last row: at the end too.
    return m_rows.empty() || (m_atEnd && m_current + 1 >= m_rows.size());
}

const Row *RowWindow::lastRow() const
{
    // Null also when the window stops short of the table's end, since its last held row is not the
    // table's then.
    return m_atEnd && !m_rows.empty() ? &m_rows.back() : nullptr;
}

// Answers from the held rows without reading any: the target must be held or lie past a held end,
// and the buffer placed around it must not need rows from below the window.
bool RowWindow::holds(qint64 distance) const
{
    if (m_rows.empty())
        return true;
    const qint64 target = qint64(m_current) + distance;
    // A move past a held end stops there.
    if ((target < 0 && !m_atStart) || (target >= qint64(m_rows.size()) && !m_atEnd))
        return false;
    // The buffer follows the row, as settleBuffer() moves it, and fills from beyond.
    const qint64 n = m_requested;
    qint64 start = qint64(m_bufferStart);
    if (target < start)
        start = target;
    else if (target >= start + n)
        start = target + 1 - n;
    // With the buffer at 10, five rows long, a move to 17 puts its start at 13, so 18 rows must be
    // held unless the table ends here.
    return m_atEnd || start + n <= qint64(m_rows.size());
}

std::optional<qint64> RowWindow::currentOffset() const
{
    // The offset is unknown after a load by key that did not reach the table's start.
    if (!m_firstOffset || m_rows.empty())
        return std::nullopt;
    return *m_firstOffset + qint64(m_current);
}

void RowWindow::setCurrentOffset(qint64 offset)
{
    // Kept as the offset of the first held row, so it needs no change when only the current row
    // moves.
    if (!m_rows.empty())
        m_firstOffset = offset - qint64(m_current);
}

// Returns whether rows were added. Trimming may drop rows at the front, so indexes a caller took
// before this call may be out of date.
bool RowWindow::appendPage()
{
    if (m_atEnd || m_rows.empty())
        return false;
    Rows rows = m_reader.after(m_rows.back(), m_pageSize);
    m_atEnd = int(rows.size()) < m_pageSize;
    // Only the rows are moved out; the container keeps its size, so the test at the end still
    // works.
    for (auto &row : rows)
        m_rows.push_back(std::move(row));
    trimFront();
    return !rows.empty();
}

bool RowWindow::prependPage()
{
    if (m_atStart || m_rows.empty())
        return false;
    Rows rows = m_reader.before(m_rows.front(), m_pageSize);
    m_atStart = int(rows.size()) < m_pageSize;
    // Pushing from the last to the first keeps the rows in their order.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it)
        m_rows.push_front(std::move(*it));
    m_current += rows.size();
    m_bufferStart += rows.size();
    // Records how far indexes have shifted, so that moveBy() can relate a position from before
    // paging to one after it.
    m_frontShift += qint64(rows.size());
    if (m_firstOffset)
        *m_firstOffset -= qint64(rows.size());
    // Reaching the start makes the offset known even if it wasn't before.
    if (m_atStart)
        m_firstOffset = 0;
    trimBack();
    return !rows.empty();
}

void RowWindow::trimFront()
{
    if (m_rows.size() <= capacity())
        return;
    // Rows of the buffer and the current row are never dropped, even if the window stays over its
    // limit: with 450 rows, a limit of 400 and both at 30 or later, only 30 may go.
    const std::size_t keepFrom = std::min(m_bufferStart, m_current);
    const std::size_t drop = std::min(m_rows.size() - capacity(), keepFrom);
    if (drop == 0)
        return;
    m_rows.erase(m_rows.begin(), m_rows.begin() + std::ptrdiff_t(drop));
    m_current -= drop;
    m_bufferStart -= drop;
    m_frontShift -= qint64(drop);
    if (m_firstOffset)
        *m_firstOffset += qint64(drop);
    // Dropped rows now lie above the window, so its first row is no longer the table's.
    m_atStart = false;
}

void RowWindow::trimBack()
{
    if (m_rows.size() <= capacity())
        return;
    const std::size_t keepTo = std::max(m_bufferStart + std::size_t(m_requested), m_current + 1);
    // Nothing beyond the kept rows. The test also protects the unsigned subtraction below, as
    // `keepTo` can exceed the size while a row is being appended.
    if (keepTo >= m_rows.size())
        return;
    const std::size_t drop = std::min(m_rows.size() - capacity(), m_rows.size() - keepTo);
    m_rows.erase(m_rows.end() - std::ptrdiff_t(drop), m_rows.end());
    if (drop > 0)
        m_atEnd = false;
}

qint64 RowWindow::moveBy(qint64 distance)
{
    if (m_rows.empty() || distance == 0)
        return 0;
    const qint64 shiftBefore = m_frontShift;
    auto startNow = [this, shiftBefore, start = qint64(m_current)] { return start + m_frontShift - shiftBefore; };
    if (distance > 0) {
        // Near moves page through the window; far ones jump with OFFSET.
        while (qint64(m_current) + distance >= qint64(m_rows.size()) && !m_atEnd) {
            const qint64 beyond = qint64(m_current) + distance - qint64(m_rows.size()); // rows to skip past the window
            if (beyond > 2 * m_pageSize) {
                // Taken before the window is replaced, because the position it is worked out from
                // is lost then.
                const std::optional<qint64> offset = currentOffset();
                const Row from = m_rows.back();
                // The skip lands exactly on the target. With 300 rows held, index 290 current and
                // a move of 500, 490 rows are skipped and the first row read is the 500th after
                // the current one.
                Rows rows = m_reader.after(from, m_pageSize, beyond);
                if (rows.empty()) {
                    // Past the end: count what lies between to report the true distance.
                    const qint64 remaining = m_reader.countAfter(m_rows[m_current]);
                    loadLast();
                    if (offset)
                        setCurrentOffset(*offset + remaining);
                    return remaining;
                }
                const bool atEnd = int(rows.size()) < m_pageSize;
                std::optional<qint64> firstOffset;
                if (offset)
                    firstOffset = *offset + distance;
                reset(std::move(rows), false, atEnd, firstOffset, 0);
                return distance;
            }
            if (!appendPage())
                break;
        }
        const qint64 target = std::min<qint64>(qint64(m_current) + distance, qint64(m_rows.size()) - 1);
        m_current = std::size_t(target);
        settleBuffer();
        return target - startNow();
    }

    while (qint64(m_current) + distance < 0 && !m_atStart) {
        // With index 5 current and a move of -400 the target is -395, so 394 rows are skipped and
        // the last row of the page read is the target.
        const qint64 beyond = -(qint64(m_current) + distance) - 1; // rows to skip before the window
        if (beyond > 2 * m_pageSize) {
            const std::optional<qint64> offset = currentOffset();
            Rows rows = m_reader.before(m_rows.front(), m_pageSize, beyond);
            if (rows.empty()) {
                const qint64 before = m_reader.countBefore(m_rows[m_current]);
                loadFirst();
                return -before;
            }
            const bool atStart = int(rows.size()) < m_pageSize;
            std::optional<qint64> firstOffset;
            if (offset)
                firstOffset = *offset + distance - qint64(rows.size()) + 1;
            const std::size_t last = rows.size() - 1;
            reset(std::move(rows), atStart, false, firstOffset, last);
            return distance;
        }
        const std::size_t before = m_rows.size();
        prependPage();
        if (m_rows.size() == before)
            break;
    }
    const qint64 target = std::max<qint64>(qint64(m_current) + distance, 0);
    m_current = std::size_t(target);
    settleBuffer();
    return target - startNow();
}

void RowWindow::replaceCurrent(Row row)
{
    if (!m_rows.empty())
        m_rows[m_current] = std::move(row);
}

void RowWindow::removeCurrent()
{
    if (m_rows.empty())
        return;
    // Kept after its removal as the place to seek on from if the window has no row below it.
    const Row removed = std::move(m_rows[m_current]);
    m_rows.erase(m_rows.begin() + std::ptrdiff_t(m_current));
    // The row below has slid into this index and is current without any move.
    if (m_current < m_rows.size()) {
        settleBuffer();
        return;
    }
    if (!m_atEnd) {
        Rows more = m_reader.after(removed, m_pageSize);
        m_atEnd = int(more.size()) < m_pageSize;
        const bool found = !more.empty();
        for (auto &row : more)
            m_rows.push_back(std::move(row));
        if (found) {
            settleBuffer();
            return;
        }
    }
    // It was the last row: the one before it becomes current.
    if (!m_rows.empty()) {
        m_current = m_rows.size() - 1;
        settleBuffer();
        return;
    }
    // The window is empty but the table may have rows above it; none follow, so its last row is
    // the nearest.
    if (!m_atStart) {
        loadLast();
        return;
    }
    clear();
}

// Opens a blank slot before the current row. No row is added to m_rows; the slot exists only in
// the counts and in bufferRow().
void RowWindow::beginInsert()
{
    m_inserting = true;
    settleBuffer();
}

void RowWindow::beginAppend()
{
    // The slot must follow the table's last row, so the end has to be held first.
    if (!m_atEnd)
        loadLast();
    m_current = m_rows.size();
    m_inserting = true;
    settleBuffer();
}

void RowWindow::endInsert()
{
    m_inserting = false;
    // An appended row stood after the last one: the last row is current again.
    if (!m_rows.empty() && m_current >= m_rows.size())
        m_current = m_rows.size() - 1;
    settleBuffer();
}

void RowWindow::setBufferCount(int count)
{
    // At least 1, so the buffer can always contain the current row.
    m_requested = std::max(1, count);
    settleBuffer();
}

// Keeps the current row inside the buffer, moving the buffer as little as
// possible, and fills the buffer from the table where it has rows.
void RowWindow::settleBuffer()
{
    // The blank slot takes up a line in the buffer, so it counts as a row here.
    auto logical = [this] { return m_rows.size() + (m_inserting ? 1 : 0); };
    if (logical() == 0) {
        m_bufferStart = 0;
        return;
    }
    const std::size_t n = std::size_t(m_requested);
    if (m_current < m_bufferStart)
        m_bufferStart = m_current;
    else if (m_current >= m_bufferStart + n)
        m_bufferStart = m_current + 1 - n;

    // Trimming in appendPage() lowers the current index and the buffer start by the same number,
    // so their distance holds through this loop.
    while (m_bufferStart + n > logical() && !m_atEnd) {
        if (!appendPage())
            break;
    }
    if (m_bufferStart + n <= logical())
        return;
    // The table ends inside the buffer: show rows above rather than blank ones.
    if (logical() < n && !m_atStart)
        prependPage();
    // With 12 rows and a buffer of 5 starting at 10, the start moves up to 7. The buffer is never
    // moved down here, and it starts at 0 when there are fewer rows than it could show.
    const std::size_t endAligned = logical() >= n ? logical() - n : 0;
    m_bufferStart = std::min(m_bufferStart, endAligned);
}

int RowWindow::bufferCount() const
{
    const std::size_t logical = m_rows.size() + (m_inserting ? 1 : 0);
    if (logical <= m_bufferStart)
        return 0;
    // Less than the requested count only when the rows run out inside the buffer.
    return int(std::min<std::size_t>(std::size_t(m_requested), logical - m_bufferStart));
}

int RowWindow::activeRecord() const
{
    if (m_rows.empty() && !m_inserting)
        return -1;
    // Not negative, because settleBuffer() keeps the buffer start at or before the current row.
    return int(m_current - m_bufferStart);
}

const Row *RowWindow::bufferRow(int index) const
{
    const std::size_t at = m_bufferStart + std::size_t(index);
    if (m_inserting) {
        if (at == m_current)
            return nullptr;
        const std::size_t real = at > m_current ? at - 1 : at;
        return real < m_rows.size() ? &m_rows[real] : nullptr;
    }
    return at < m_rows.size() ? &m_rows[at] : nullptr;
}

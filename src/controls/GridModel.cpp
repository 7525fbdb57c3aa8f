/*
 * Presents the rows a Table holds in its buffer as a Qt table model. The counts in m_rows and
 * m_columns are what the views have been told, and change between the matching begin and end
 * calls; the table itself may already be ahead of them. Signals of the DataSource lead to reload,
 * which resets the model, or to reread, which adjusts the row count and announces all cells as
 * changed. Reads fetch from the table and defer exceptions. Writes come in through setData, and
 * moveTo makes the row active before its field is written.
 */
#include "controls/GridModel.h"

#include "data/DataSource.h"
#include "data/Field.h"
#include "data/FieldText.h"
#include "data/Table.h"
#include "platform/Application.h"

#include <stdexcept>

namespace {
// Runs body and returns its result, or passes the exception to deferException and returns
// fallback. Used where Qt calls the model, since exceptions must not travel through Qt's code.
// Being noexcept, it would end the program if deferException itself threw.
template <class F> auto caught(F &&body, decltype(body()) fallback) noexcept -> decltype(body())
{
    try {
        return body();
    } catch (const std::exception &e) {
        Application::instance().deferException(e);
    } catch (...) {
        Application::instance().deferException(std::runtime_error("unknown error"));
    }
    return fallback;
}
} // namespace

GridModel::GridModel(QObject *parent) : QAbstractTableModel(parent) {}

void GridModel::setDataSource(DataSource *source)
{
    if (m_source == source)
        return;
    if (m_source)
        disconnect(m_source, nullptr, this, nullptr);
    m_source = source;
    if (source) {
        connect(source, &DataSource::dataSetChanged, this, &GridModel::reload);
        connect(source, &DataSource::layoutChanged, this, &GridModel::reload);
        connect(source, &DataSource::stateChanged, this, &GridModel::reread);
        connect(source, &DataSource::dataChanged, this, &GridModel::reread);
        connect(source, &DataSource::scrolled, this, &GridModel::reread);
        connect(source, &QObject::destroyed, this, &GridModel::reload);
    }
    reload();
}

Table *GridModel::activeTable() const
{
    Table *table = m_source ? m_source->DataSet() : nullptr;
    return table && table->Active() ? table : nullptr;
}

Field *GridModel::field(int column) const
{
    Table *table = activeTable();
    if (!table || column < 0 || column >= table->FieldCount())
        return nullptr;
    return table->Fields()[size_t(column)].get();
}

int GridModel::currentRow() const
{
    Table *table = activeTable();
    if (!table || m_rows == 0)
        return -1;
    // Clamped because the table can be ahead of m_rows: with activeRecord() at 5 and only 4 rows
    // announced, the answer is 3.
    return qBound(0, table->activeRecord(), m_rows - 1);
}

int GridModel::tableColumns() const
{
    Table *table = activeTable();
    return table ? table->FieldCount() : 0;
}

int GridModel::tableRows() const
{
    Table *table = activeTable();
    if (!table || table->FieldCount() == 0)
        return 0;
    // An open table without records still shows one blank row, so the grid has a cell to stand on:
    // a bufferCount() of 0 gives 1.
    return qMax(1, table->bufferCount());
}

void GridModel::reload()
{
    // Both counts must change inside the reset, and the columns come first because without columns
    // there are no rows.
    beginResetModel();
    m_columns = caught([this] { return tableColumns(); }, 0);
    m_rows = m_columns ? caught([this] { return tableRows(); }, 0) : 0;
    endResetModel();
    Q_EMIT windowChanged();
}

void GridModel::reread()
{
    const int columns = caught([this] { return tableColumns(); }, 0);
    // Row inserts and removals cannot express a change of columns, so this case needs the full
    // reset.
    if (columns != m_columns) {
        reload();
        return;
    }
    const int rows = columns ? caught([this] { return tableRows(); }, 0) : 0;
    // Rows are added or removed at the end, wherever the table really changed. Going from 5 rows
    // to 8 inserts rows 5 to 7; going back removes the same three. The dataChanged over all cells
    // below then corrects the contents.
    if (rows > m_rows) {
        beginInsertRows(QModelIndex(), m_rows, rows - 1);
        m_rows = rows;
        endInsertRows();
    } else if (rows < m_rows) {
        beginRemoveRows(QModelIndex(), rows, m_rows - 1);
        m_rows = rows;
        endRemoveRows();
    }
    if (m_rows > 0 && m_columns > 0) {
        Q_EMIT dataChanged(index(0, 0), index(m_rows - 1, m_columns - 1));
        // The row indicators follow the active record and the table's state, so they can change
        // even when no cell does.
        Q_EMIT headerDataChanged(Qt::Vertical, 0, m_rows - 1);
    }
    Q_EMIT windowChanged();
}

QString GridModel::valueText(int row, int column) const
{
    Table *table = activeTable();
    if (!table || row < 0 || row >= table->bufferCount())
        return QString(); // the blank row of an empty table
    return table->bufferText(row, column);
}

// Text for the editor. The field speaks for the active record, so other rows fall back on the
// buffered text, as do binary values.
QString GridModel::wholeText(int row, int column) const
{
    Table *table = activeTable();
    Field *f = field(column);
    // A binary value cannot be edited as text: its editor shows the preview,
    // and moving onto it never reads the whole value.
    if (table && f && row == table->activeRecord() && !FieldText::isBinary(table->bufferValue(row, column)))
        return f->AsString();
    return valueText(row, column);
}

// CanModify is asked only for the active row. Other rows, a closed table and a caught error answer
// true, so the delegate does not make the editor read-only for them.
bool GridModel::cellTakesText(int row, int column) const
{
    return caught([&] {
        Table *table = activeTable();
        Field *f = field(column);
        return !table || !f || row != table->activeRecord() || f->CanModify();
    }, true);
}

Field *GridModel::moveTo(int row, int column)
{
    Table *table = activeTable();
    Field *f = field(column);
    // The table must stand on the row before the caller uses the field, or the write would go to
    // another record. The blank row of an empty table is not in the buffer: row 0 is not below a
    // count of 0, so no move is made, yet the field is still returned.
    if (table && f && row != table->activeRecord() && row < table->bufferCount())
        table->moveToBufferRow(row);
    return f;
}

void GridModel::writeCell(int row, int column, const QString &text)
{
    if (Field *f = moveTo(row, column))
        f->writeText([&text] { return text; });
}

void GridModel::beginCellEdit(int row, int column)
{
    if (Field *f = moveTo(row, column))
        f->beginWrite();
}

int GridModel::rowCount(const QModelIndex &parent) const
{
    // Cells have no children; Qt expects 0 for a valid parent in a flat table.
    return parent.isValid() ? 0 : m_rows;
}

int GridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_columns;
}

QVariant GridModel::data(const QModelIndex &index, int role) const
{
    // Turns away indexes outside the announced counts, such as row 7 after the model has shrunk to
    // 5 rows.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return QVariant();
    if (role == Qt::EditRole)
        return caught([&]() -> QVariant { return wholeText(index.row(), index.column()); }, QVariant());
    if (role != Qt::DisplayRole)
        return QVariant();
    return caught([&]() -> QVariant { return valueText(index.row(), index.column()); }, QVariant());
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal) {
        // A title's first click sorts ascending (QHeaderView's default is descending).
        if (role == Qt::InitialSortOrderRole)
            return int(Qt::AscendingOrder);
        if (role == FilteredRole)
            return caught([&]() -> QVariant {
                Table *table = activeTable();
                return table && section >= 0 && section < m_columns && table->isFieldFiltered(section);
            }, false);
        if (role != Qt::DisplayRole || section < 0 || section >= m_columns)
            return QVariant();
        return caught([&]() -> QVariant {
            Field *f = field(section);
            return f ? f->DisplayLabel() : QVariant();
        }, QVariant());
    }
    if (section < 0 || section >= m_rows)
        return QVariant();
    if (role == Qt::DisplayRole)
        return QString(); // the indicator is drawn, not written
    if (role == Qt::AccessibleTextRole) {
        // What the drawn indicator shows, for a screen reader.
        static const char *const kSpoken[] = {"行", "現在の行", "編集中の行", "挿入中の行"};
        // The number picks the word, so kSpoken must follow the order of the indicator values.
        // After a caught error the variant is empty, toInt() gives 0 and the plain word for a row
        // is used.
        const int indicator = headerData(section, orientation, IndicatorRole).toInt();
        return QString::fromUtf8(kSpoken[indicator >= 0 && indicator < 4 ? indicator : 0]);
    }
    if (role != IndicatorRole)
        return QVariant();
    return caught([&]() -> QVariant {
        Table *table = activeTable();
        // Compared with the clamped currentRow(), so the indicator stays on an announced row.
        if (!table || section != currentRow())
            return int(NoIndicator);
        switch (table->state()) {
        case Table::dsEdit: return int(EditRow);
        case Table::dsInsert: return int(InsertRow);
        default: return int(CurrentRow);
        }
    }, QVariant());
}

Qt::ItemFlags GridModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags result = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Asked of the table and not of the field: a cell whose field takes no text can still open an
    // editor, which the delegate then makes read-only.
    const bool editable = caught([this] {
        Table *table = activeTable();
        return table && table->CanModify();
    }, false);
    if (editable)
        result |= Qt::ItemIsEditable;
    return result;
}

bool GridModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || !checkIndex(index, CheckIndexOption::IndexIsValid))
        return false;
    // The one way a cell is written. Qt calls in here, so the guard stands
    // where an event handler's would: a refusal shows its box at once and
    // nothing is thrown into Qt.
    bool written = false;
    Application::instance().guard([&] {
        writeCell(index.row(), index.column(), value.toString());
        // Reached only if writeCell did not throw. After a refusal the result stays false, and the
        // delegate leaves the editor marked as modified, so the typed text is not overwritten by
        // the next refresh.
        written = true;
    });
    return written;
}

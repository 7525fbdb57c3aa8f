/*
 * Opens and closes a dataset over one table and serves its values to fields and views. Open builds
 * a reader, a writer and a row window over the session's connection, then one field per column;
 * teardown drops them all and is shared by Close, the destructor and a failed Open. While
 * browsing, values come from the window's rows; while editing or inserting, those of the active
 * row come from `editValues`. The check helpers guard the state before anything is changed.
 */
#include "data/Table.h"

#include "data/Database.h"
#include "data/Field.h"
#include "data/FieldText.h"
#include "data/Session.h"
#include "data/TablePrivate.h"
#include "engine/Connection.h"
#include "engine/LongValue.h"
#include "engine/SqlDialect.h"
#include "platform/Exceptions.h"

namespace {

constexpr int pageSize = 100;

} // namespace

// --- Private helpers ---------------------------------------------------------

Connection &Table::Private::connection() const
{
    return database->connection();
}

QString Table::Private::prefixed(const QString &message) const
{
    const QString name = q.objectName();
    return name.isEmpty() ? message : name + QStringLiteral(": ") + message;
}

void Table::Private::checkActive() const
{
    if (state == dsInactive)
        throw EDatabaseError(prefixed(QString::fromUtf8("閉じているデータセットでは操作できません")));
}

void Table::Private::checkInactive() const
{
    if (state != dsInactive)
        throw EDatabaseError(prefixed(QString::fromUtf8("開いているデータセットでは変更できません")));
}

// A reason, when the schema gives one, follows the refusal on a line of its own.
void Table::Private::checkCanModify() const
{
    if (q.CanModify())
        return;
    const QString refused = prefixed(QString::fromUtf8("書き込み禁止のデータは変更できません"));
    const QString reason = q.ReadOnlyReason();
    throw EDatabaseError(reason.isEmpty() ? refused : refused + QLatin1Char('\n') + reason);
}

void Table::Private::checkEditing() const
{
    if (!editing())
        throw EDatabaseError(prefixed(QString::fromUtf8("データセットが編集モードでも挿入モードでもありません")));
}

// Ends an edit or insert before the cursor leaves the row. One field marked as modified is enough
// to post; an untouched row is cancelled, so nothing is written for it. A refused Post throws
// through here, which also stops the caller's move.
void Table::Private::checkBrowseMode()
{
    if (!editing())
        return;
    if (modified.contains(true))
        q.Post();
    else
        q.Cancel();
}

void Table::Private::forgetFigures()
{
    rowCount.reset();
}

// The first column of the current row's key, or a null value when the table is closed or has no
// current row.
QVariant Table::Private::currentLeading() const
{
    const Row *row = window ? window->current() : nullptr;
    return row ? row->key.value(0) : QVariant();
}

void Table::Private::noteEnds()
{
    if (sorted())
        learnSortEnd(); // Last read the view's last row
    // `place` holds the ends in key order. The first and last rows of a sorted view are the ends
    // of another order and would spoil its estimates.
    if (!place || window->isEmpty() || sorted())
        return;
    if (window->onFirstRow())
        place->setFirst(currentLeading());
    if (window->onLastRow())
        place->setLast(currentLeading());
}

// The cached whole value goes too: it is matched by key and column alone, so it could not tell
// that the value under the same key had changed.
void Table::Private::resetEdit()
{
    editValues.clear();
    modified.clear();
    editRow = Row();
    wholeKey.clear();
    wholeColumn = -1;
    wholeCache = QVariant();
}

void Table::Private::readPlace()
{
    place.reset();
    if (!schema().hasKey())
        return;
    // Two ends by the key's index and the engine's statistics: what the
    // scroll bar's place and a jump are estimated from. The window stands at
    // the first row.
    const Rows last = reader->last(1);
    // The statistics are asked for once and kept until teardown, while the two ends are read anew
    // on each call.
    if (!keyStatistics)
        keyStatistics = connection().dialect().keyStatistics(connection(), schema());
    place = std::make_unique<KeyPlace>(schema(), currentLeading(),
                                       last.empty() ? QVariant() : last.front().key.value(0), *keyStatistics);
}

// Also cleans up after an Open that failed halfway, so any of these members may still be null. The
// window and writer were built on the reader and go before it. The names and the requested buffer
// size stay, ready for the next Open.
void Table::Private::teardown()
{
    resetEdit();
    fields.clear();
    window.reset();
    place.reset();
    keyStatistics.reset();
    sortPlace.reset();
    sortField = -1;
    sortDescending = false;
    filterTexts.clear();
    writer.reset();
    reader.reset();
    database = nullptr;
    forgetFigures();
    state = dsInactive;
    bof = eof = true;
}

QVariant Table::Private::fieldValue(int index) const
{
    if (state == dsInactive)
        return {};
    if (editing())
        return editValues.value(index);
    const Row *row = window->current();
    return row ? row->values.value(index) : QVariant();
}

// The window holds long values only in part, so the whole one is read by the current row's key.
// One value is cached, for the last row and column asked for. An edited value that is not in the
// long form returns at once.
QVariant Table::Private::wholeFieldValue(int index) const
{
    const QVariant value = fieldValue(index);
    if (!LongValues::isLong(value))
        return value;
    const Row *row = window->current();
    if (!row)
        return value;
    if (wholeColumn != index || wholeKey != row->key) {
        // Read before the key and column are noted: if the read throws, the cache still matches
        // what they say.
        wholeCache = reader->wholeValue(row->key, index);
        wholeKey = row->key;
        wholeColumn = index;
    }
    return wholeCache;
}

// Looks at the value as well as the column's kind, so binary data in a column not declared as such
// is refused too. `index` must be a valid column, as it is not checked here.
void Table::Private::checkWritable(int index) const
{
    const ColumnInfo &column = schema().columns[size_t(index)];
    // Binary values have no text form that gives them back byte for byte.
    if (column.generated || column.kind == ColumnKind::Blob || FieldText::isBinary(fieldValue(index)))
        throw EDatabaseError(prefixed(QString::fromUtf8("項目 '%1' は変更できません").arg(column.name)));
}

void Table::Private::setFieldValue(int index, const QVariant &value)
{
    checkEditing();
    checkWritable(index);
    editValues[index] = value;
    // Marked even when the new value equals the old one, so leaving the row will post it.
    modified[index] = true;
    Q_EMIT q.dataChanged();
}

// --- Table -------------------------------------------------------------------

Table::Table(Session &session, QObject *parent) : QObject(parent), d(std::make_unique<Private>(*this, session)) {}

Table::~Table()
{
    // No events from a dying object: drop everything quietly.
    d->teardown();
}

QString Table::DatabaseName() const
{
    return d->databaseName;
}

void Table::setDatabaseName(const QString &name)
{
    d->checkInactive();
    d->databaseName = name;
}

QString Table::TableName() const
{
    return d->tableName;
}

void Table::setTableName(const QString &name)
{
    d->checkInactive();
    d->tableName = name;
}

void Table::Open()
{
    if (Active())
        return;
    if (d->databaseName.isEmpty())
        throw EDatabaseError(d->prefixed(QString::fromUtf8("データベース名が指定されていません")));
    if (d->tableName.isEmpty())
        throw EDatabaseError(d->prefixed(QString::fromUtf8("テーブル名が指定されていません")));

    // The state is still dsInactive throughout this block, so a failure at any step ends in a
    // closed table and the caller gets the original exception.
    try {
        // Finds the open database, connecting (again) when needed.
        d->database = &d->session.OpenDatabase(d->databaseName);
        Connection &connection = d->database->connection();
        const TableSchema schema = connection.describeTable(d->tableName);
        // The order matters: the writer and window take the reader, and readPlace() takes the
        // window's current row as the first end, so loadFirst() must come before it.
        d->reader = std::make_unique<TableReader>(connection, schema);
        d->writer = std::make_unique<RowWriter>(connection, *d->reader);
        d->window = std::make_unique<RowWindow>(*d->reader, pageSize);
        d->window->setBufferCount(d->requestedBuffer);
        d->window->loadFirst();
        d->readPlace();
        for (size_t i = 0; i < schema.columns.size(); ++i) {
            const ColumnInfo &column = schema.columns[i];
            // A field's index is its column's index, which lets one number address the fields, the
            // schema's columns and a row's values.
            d->fields.push_back(std::make_unique<Field>(*this, int(i), column.name, column.kind,
                                                        column.size));
        }
    } catch (...) {
        d->teardown();
        throw;
    }
    // The table turns active only when everything is built, so handlers of the signals below can
    // use it fully. An exception from AfterOpen leaves it open.
    d->state = dsBrowse;
    d->bof = true;
    d->eof = d->window->isEmpty();

    Q_EMIT layoutChanged();
    Q_EMIT stateChanged();
    Q_EMIT dataChanged();
    if (AfterOpen)
        AfterOpen();
}

void Table::Close()
{
    if (!Active())
        return;
    if (BeforeClose)
        BeforeClose(); // throwing keeps the table open
    // BeforeClose has run on a table still active, with its rows and fields at hand. From here on
    // they are gone, and the handlers see a closed table.
    d->teardown();
    Q_EMIT layoutChanged();
    Q_EMIT stateChanged();
    Q_EMIT dataChanged();
    if (AfterClose)
        AfterClose();
}

bool Table::Active() const
{
    return d->state != dsInactive;
}

Table::State Table::state() const
{
    return d->state;
}

Connection &Table::connection() const
{
    d->checkActive();
    return d->connection();
}

const TableSchema &Table::schema() const
{
    d->checkActive();
    return d->schema();
}

bool Table::CanModify() const
{
    return Active() && !d->schema().readOnly;
}

QString Table::ReadOnlyReason() const
{
    return Active() ? d->schema().readOnlyReason : QString();
}

const std::vector<std::unique_ptr<Field>> &Table::Fields() const
{
    return d->fields;
}

int Table::FieldCount() const
{
    return int(d->fields.size());
}

// An exact match wins over one that differs in case. With columns `id` and `ID`, asking for `ID`
// finds the second, while `Id` finds `id`, the first in column order. Returns nullptr when neither
// pass matches.
Field *Table::FindField(const QString &name) const
{
    for (const auto &field : d->fields) {
        if (field->FieldName() == name)
            return field.get();
    }
    for (const auto &field : d->fields) {
        if (field->FieldName().compare(name, Qt::CaseInsensitive) == 0)
            return field.get();
    }
    return nullptr;
}

Field *Table::FieldByName(const QString &name) const
{
    Field *field = FindField(name);
    if (!field)
        throw EDatabaseError(d->prefixed(QString::fromUtf8("項目 '%1' が見つかりません").arg(name)));
    return field;
}

// --- Row window --------------------------------------------------------------

void Table::setBufferCount(int count)
{
    // Remembered even while the table is closed; Open hands it to the new window. Zero or less
    // counts as 1, leaving room for the current row.
    d->requestedBuffer = qMax(1, count);
    if (d->window)
        d->window->setBufferCount(d->requestedBuffer);
}

int Table::bufferCount() const
{
    return d->window ? d->window->bufferCount() : 0;
}

int Table::activeRecord() const
{
    if (!d->window || d->window->bufferCount() == 0)
        return -1;
    return d->window->activeRecord();
}

QVariant Table::bufferValue(int row, int field) const
{
    if (!d->window || row < 0 || row >= d->window->bufferCount() || field < 0 || field >= FieldCount())
        return {};
    // The row being inserted has no Row in the window, so its values can come only from
    // `editValues`. An edited row shows its unposted values the same way.
    if (d->editing() && row == d->window->activeRecord())
        return d->editValues.value(field);
    const Row *buffered = d->window->bufferRow(row);
    return buffered ? buffered->values.value(field) : QVariant();
}

QString Table::bufferText(int row, int field) const
{
    // The field is checked here because it indexes `fields` directly; a bad row merely gives an
    // empty value from bufferValue().
    if (field < 0 || field >= FieldCount())
        return {};
    return FieldText::display(bufferValue(row, field), d->fields[size_t(field)]->Kind());
}

void Table::moveToBufferRow(int row)
{
    d->checkActive();
    if (row < 0 || row >= bufferCount())
        return;
    if (!d->editing()) {
        // With the active row at 3, choosing row 5 moves by 2 and choosing row 1 by -2.
        MoveBy(row - activeRecord());
        return;
    }
    // Posting or cancelling first reshapes the buffer (an inserted row comes or
    // goes, or the view is read again), so find the chosen row again by its
    // key afterwards; failing that, read the view again at its place in the
    // view's order.
    const Row *chosen = d->window->bufferRow(row);
    // Choosing the row being edited or inserted leaves the edit open.
    if (row == activeRecord() || !chosen)
        return;
    // A copy, because posting or cancelling may drop or replace the row `chosen` points to.
    const Row target = *chosen;
    d->checkBrowseMode();
    for (int i = 0; i < d->window->bufferCount(); ++i) {
        const Row *candidate = d->window->bufferRow(i);
        if (candidate && candidate->key == target.key) {
            // If an inserted row at index 2 was cancelled, a row chosen at index 5 is now found at
            // 4, and the distance is taken from the active row as it stands now.
            MoveBy(i - activeRecord());
            return;
        }
    }
    d->window->reloadAt(target);
    // The chosen row, or the one after it if it is gone, was reached directly and not by running
    // into an end, so the marks of an earlier move no longer apply.
    d->bof = d->eof = false;
    d->steppedToFirst = d->steppedToLast = false;
    Q_EMIT scrolled();
}

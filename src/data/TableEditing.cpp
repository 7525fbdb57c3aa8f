/*
 * Switches the table between browsing, editing and inserting, and sends changed columns to the
 * writer. Edit() and startNewRow() set up d->editValues and d->modified, Post() turns them into a
 * write and Cancel() drops them. In Post(), Delete() and bulkWrite() the state, cached figures and
 * window change only after the savepoint returns, so an exception from the write skips all of
 * that. Signals follow once the state is settled, and the AfterPost and AfterDelete hooks run
 * last.
 */
#include "data/Database.h"
#include "data/FieldText.h"
#include "data/Table.h"
#include "data/TablePrivate.h"
#include "engine/Connection.h"
#include "platform/Exceptions.h"

// Edit, insert, post, cancel, delete. Every write runs in a savepoint of the
// database's transaction, so a refused one leaves the transaction and the
// user's row as they were.

void Table::Edit()
{
    d->checkActive();
    // A second call while editing keeps the values entered so far instead of reading the row
    // again.
    if (d->editing())
        return;
    if (d->window->isEmpty()) {
        Insert();
        return;
    }
    d->checkCanModify();
    // This copy identifies the row for Post() and Delete() later on. It is taken before the state
    // changes, so an exception here leaves the table browsing.
    d->editRow = d->writer->asRead(*d->window->current());
    d->editValues = d->window->current()->values;
    d->modified = QVector<bool>(FieldCount(), false);
    d->state = dsEdit;
    Q_EMIT stateChanged();
}

void Table::Insert()
{
    startNewRow(false);
}

void Table::Append()
{
    startNewRow(true);
}

void Table::startNewRow(bool atEnd)
{
    d->checkActive();
    d->checkBrowseMode();
    d->checkCanModify();
    d->editValues = QVariantList();
    for (int i = 0; i < FieldCount(); ++i)
        d->editValues.append(QVariant());
    // With no flag set, Post() leaves a column out of the statement until it is modified.
    d->modified = QVector<bool>(FieldCount(), false);
    if (atEnd) {
        d->window->beginAppend();
        d->learnSortEnd(); // the window now holds the view's last row
    } else {
        d->window->beginInsert();
    }
    d->state = dsInsert;
    d->bof = d->eof = false;
    Q_EMIT stateChanged();
    Q_EMIT dataChanged();
    d->steppedToFirst = d->steppedToLast = false;
    Q_EMIT scrolled();
}

void Table::Cancel()
{
    if (!d->editing())
        return;
    // Noted before the state is overwritten, because only an insert has a window row to take back.
    const bool inserting = d->state == dsInsert;
    if (inserting)
        d->window->endInsert();
    d->resetEdit();
    d->state = dsBrowse;
    if (d->window->isEmpty())
        d->bof = d->eof = true;
    Q_EMIT stateChanged();
    Q_EMIT dataChanged();
    // Cancelling an edit stays on the same row, so the stepped flags remain true for it; leaving
    // an insert changes the row.
    if (inserting)
        d->steppedToFirst = d->steppedToLast = false;
    Q_EMIT scrolled();
}

void Table::Post()
{
    d->checkActive();
    if (!d->editing())
        return;

    const TableSchema &schema = d->schema();
    QVector<int> columns;
    QVariantList values;
    for (int i = 0; i < FieldCount(); ++i) {
        // Columns and values grow together, so equal indexes belong together. With flags false,
        // true, true and the third column generated, only column 1 is written.
        if (!d->modified.value(i) || schema.columns[size_t(i)].generated)
            continue;
        columns.append(i);
        values.append(FieldText::toParameter(d->editValues.at(i), schema.columns[size_t(i)]));
    }

    const bool inserting = d->state == dsInsert;
    std::optional<Row> written;
    // Copied before the write to tell afterwards whether the update changed the key. The same key
    // lets the row be replaced in place; a new one makes the window load at the row's new
    // position.
    const QVariantList oldKey = inserting ? QVariantList() : d->window->current()->key;
    // A refusal raises here and leaves state and values untouched.
    d->connection().inSavepoint([&] {
        if (inserting)
            written = d->writer->insert(columns, values);
        else
            written = d->writer->update(d->editRow, columns, values);
    });

    d->state = dsBrowse;
    d->resetEdit();
    d->forgetFigures();
    if (d->place && written)
        d->place->include(written->key.value(0)); // a key beyond either end widens the range
    d->bof = d->eof = false;
    if ((d->sorted() || d->filtered()) && written) {
        // It stays where it is shown until the view is read again, even
        // where it no longer meets the filter.
        d->window->placeCurrent(std::move(*written), inserting);
    } else if (inserting) {
        // The inserted row's place in key order is not known to the window, so it loads at the key
        // the writer returned, or at the first rows when the writer returned no row.
        d->window->endInsert();
        if (written)
            d->window->loadAt(written->key);
        else
            d->window->loadFirst();
    } else if (written->key == oldKey) {
        d->window->replaceCurrent(std::move(*written));
    } else {
        d->window->loadAt(written->key);
    }

    Q_EMIT stateChanged();
    Q_EMIT dataChanged();
    d->steppedToFirst = d->steppedToLast = false;
    Q_EMIT scrolled();
    if (AfterPost)
        AfterPost();
}

void Table::Delete()
{
    d->checkActive();
    // A row still being inserted is not in the table yet, so deleting it means dropping the input.
    if (d->state == dsInsert) {
        Cancel();
        return;
    }
    d->checkCanModify();
    if (d->window->isEmpty())
        throw EDatabaseError(d->prefixed(QString::fromUtf8("空のデータセットでは操作できません")));

    // During an edit the row is the copy Edit() took, not a newer reading of it.
    const Row row = d->state == dsEdit ? d->editRow : d->writer->asRead(*d->window->current());
    d->connection().inSavepoint([&] { d->writer->remove(row); });

    const bool wasEditing = d->editing();
    d->state = dsBrowse;
    d->resetEdit();
    d->forgetFigures();
    d->window->removeCurrent();
    d->bof = d->eof = d->window->isEmpty();

    if (wasEditing)
        Q_EMIT stateChanged();
    Q_EMIT dataChanged();
    d->steppedToFirst = d->steppedToLast = false;
    Q_EMIT scrolled();
    if (AfterDelete)
        AfterDelete();
}

void Table::bulkWrite(const std::function<void()> &work)
{
    d->checkActive();
    d->checkCanModify();
    d->checkBrowseMode();
    // If the work throws, nothing below runs: the window, figures and flags stay as they were and
    // no signal goes out.
    d->connection().inSavepoint(work);

    d->resetEdit();
    d->forgetFigures();
    d->window->loadFirst();
    d->keyStatistics.reset(); // the rows written may move the key's bounds
    d->readPlace();
    d->startSortPlace();
    d->bof = true;
    d->eof = d->window->isEmpty();
    d->steppedToFirst = d->steppedToLast = false;
    Q_EMIT dataChanged();
    Q_EMIT scrolled();
    if (AfterPost)
        AfterPost();
}

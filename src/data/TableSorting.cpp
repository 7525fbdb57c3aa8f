/*
 * Orders the table's view by one column and keeps an estimate that turns sort values into scroll
 * bar fractions and back. setSort switches the reader's order, loads the first page, then starts
 * the estimate anew through startSortPlace. The estimate needs the sort values of both the first
 * and the last row: learnSortEnd takes the last one from the window if it is there, and
 * needSortPlace reads it otherwise. sortedPosition and moveToSortedPosition then use sortPlace in
 * opposite directions.
 */
#include "data/TablePrivate.h"

#include <algorithm>

#include "engine/Connection.h"
#include "engine/SqlDialect.h"
#include "platform/Exceptions.h"

namespace {

// The schema a KeyPlace over a sort column reads its scale from.
TableSchema sortSchema(const TableSchema &schema, int column)
{
    // Works on a copy, so the table's real key stays as it is while KeyPlace sees the sort column
    // as a one-column key.
    TableSchema sorted = schema;
    sorted.keyKind = RowKeyKind::Columns;
    sorted.keyColumns = {column};
    return sorted;
}

} // namespace

bool Table::CanSort(int field) const
{
    return Active() && d->reader->sortable(field);
}

int Table::sortField() const
{
    return d->sortField;
}

bool Table::sortDescending() const
{
    return d->sortDescending;
}

void Table::setSort(int field, bool descending)
{
    d->checkActive();
    if (field >= 0 && !d->reader->sortable(field))
        throw EDatabaseError(d->prefixed(QString::fromUtf8("フィールド '%1' では並べ替えできません")
                                             .arg(d->schema().columns[size_t(std::max(0, field))].name)));
    // Comes after the field check, so a refused field leaves a row being edited untouched.
    d->checkBrowseMode();
    const int oldField = d->sortField;
    const bool oldDescending = d->sortDescending;
    auto order = [&](int column, bool down) {
        d->reader->setOrder(column, down);
        d->sortField = column;
        d->sortDescending = column >= 0 && down;
    };
    try {
        order(field, descending);
        // The first page alone: a cancelled (or refused) read leaves the
        // view as it was ordered and shown, at its row.
        d->window->loadFirst();
    } catch (...) {
        // Puts back the reader's order together with both sort fields, since later reads and the
        // place estimate must agree on the direction.
        order(oldField, oldDescending);
        Q_EMIT dataChanged();
        Q_EMIT scrolled();
        throw;
    }
    d->startSortPlace();
    d->viewReadFromFirst();
}

void Table::Refresh()
{
    d->checkActive();
    d->checkBrowseMode();
    if (d->window->isEmpty()) {
        d->window->loadFirst();
    } else {
        // Copied because current() points into the window that reloadAt is about to fill again.
        const Row current = *d->window->current();
        d->window->reloadAt(current);
    }
    d->forgetFigures();
    d->bof = d->window->isEmpty();
    d->eof = d->window->isEmpty();
    d->steppedToFirst = d->steppedToLast = false;
    Q_EMIT dataChanged();
    Q_EMIT scrolled();
}

void Table::Private::startSortPlace()
{
    sortPlace.reset();
    sortStart = QVariant();
    sortEndsKnown = false;
    if (!sorted())
        return;
    if (!window->isEmpty() && window->onFirstRow())
        sortStart = window->current()->order.value(0);
    learnSortEnd();
}

void Table::Private::learnSortEnd()
{
    if (!sorted() || sortEndsKnown)
        return;
    if (window->isEmpty()) {
        sortEndsKnown = true;
        return;
    }
    if (const Row *last = window->lastRow())
        placeSortBetween(sortStart, last->order.value(0));
}

void Table::Private::needSortPlace()
{
    learnSortEnd();
    if (!sorted() || sortEndsKnown)
        return;
    // If this read throws, sortEndsKnown is still false, so the next call tries again.
    const Rows last = reader->last(1);
    placeSortBetween(sortStart, last.empty() ? QVariant() : last.front().order.value(0));
}

void Table::Private::placeSortBetween(const QVariant &first, const QVariant &last)
{
    sortEndsKnown = true;
    sortPlace.reset();
    // The two ends of the sort value, for the scroll bar's place.
    const QVariant low = sortDescending ? last : first;
    const QVariant high = sortDescending ? first : last;
    // With either end missing there is no estimate: sortedPosition answers 0.5 for a non-null
    // value and moveToSortedPosition loads the first page.
    if (low.isValid() && high.isValid())
        sortPlace = std::make_unique<KeyPlace>(sortSchema(schema(), sortField), low, high, KeyStatistics{});
}

void Table::Private::viewReadFromFirst()
{
    forgetFigures();
    bof = true;
    eof = window->isEmpty();
    steppedToFirst = steppedToLast = false;
    Q_EMIT q.dataChanged();
    Q_EMIT q.scrolled();
}

double Table::Private::sortedPosition() const
{
    // Until the last row's value is read the cursor stays among the first rows.
    if (!sortEndsKnown)
        return 0.0;
    const QVariant value = window->current()->order.value(0);
    // NULLs lie at one end of the view.
    if (!value.isValid() || value.isNull()) {
        // With a dialect that sorts NULLs first, an ascending view has them at 0.0 and a
        // descending one at 1.0.
        const bool nullsFirst = connection().dialect().nullsSortFirst() != sortDescending;
        return nullsFirst ? 0.0 : 1.0;
    }
    if (!sortPlace)
        return 0.5;
    const double fraction = sortPlace->fractionOf(value);
    // The estimate runs from low to high, so a descending view mirrors it: a value at 0.25 of the
    // range stands at 0.75 of the view.
    return sortDescending ? 1.0 - fraction : fraction;
}

void Table::Private::moveToSortedPosition(double fraction)
{
    needSortPlace();
    if (!sortPlace) {
        window->loadFirst();
        return;
    }
    const QVariant value = sortPlace->leadingAt(sortDescending ? 1.0 - fraction : fraction);
    window->loadAtSortValue(value);
}

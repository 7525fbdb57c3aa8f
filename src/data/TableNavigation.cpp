#include <algorithm>
#include <cmath>

#include "data/Table.h"
#include "data/TablePrivate.h"

// The cursor: every move goes through the row window, which reads pages by
// key; nothing here counts rows unless a caller asks for a number.

void Table::First()
{
    d->checkActive();
    d->checkBrowseMode();
    d->window->loadFirst();
    d->forgetFigures();
    d->noteEnds();
    d->bof = true;
    d->eof = d->window->isEmpty();
    d->steppedToFirst = d->steppedToLast = false;
    Q_EMIT scrolled();
}

void Table::Last()
{
    d->checkActive();
    d->checkBrowseMode();
    d->window->loadLast();
    d->forgetFigures();
    d->noteEnds();
    d->eof = true;
    d->bof = d->window->isEmpty();
    d->steppedToFirst = d->steppedToLast = false;
    Q_EMIT scrolled();
}

void Table::Next()
{
    MoveBy(1);
    if (!d->eof && d->window->onLastRow()) {
        d->steppedToLast = true;
        Q_EMIT scrolled();
    }
}

void Table::Prior()
{
    MoveBy(-1);
    if (!d->bof && d->window->onFirstRow()) {
        d->steppedToFirst = true;
        Q_EMIT scrolled();
    }
}

bool Table::AtBeginning() const
{
    return d->bof || d->steppedToFirst;
}

bool Table::AtEnd() const
{
    return d->eof || d->steppedToLast;
}

int Table::MoveBy(int distance)
{
    d->checkActive();
    d->checkBrowseMode();
    // Leaving the first rows, the scroll bar needs the sorted view's scale.
    if (d->sorted() && !d->sortEndsKnown && !d->window->holds(distance))
        d->needSortPlace();
    const qint64 moved = d->window->moveBy(distance);
    d->bof = false;
    d->eof = false;
    if (d->window->isEmpty()) {
        d->bof = d->eof = true;
    } else if (distance > 0 && moved < distance) {
        d->eof = true;
    } else if (distance < 0 && moved > distance) {
        d->bof = true;
    }
    d->steppedToFirst = d->steppedToLast = false;
    Q_EMIT scrolled();
    return int(moved);
}

bool Table::Bof() const
{
    return d->bof;
}

bool Table::Eof() const
{
    return d->eof;
}

qint64 Table::RecNo() const
{
    if (!Active() || d->state == dsInsert || d->window->isEmpty())
        return -1;
    std::optional<qint64> offset = d->window->currentOffset();
    if (!offset) {
        offset = d->reader->countBefore(*d->window->current());
        d->window->setCurrentOffset(*offset);
    }
    return *offset + 1;
}

qint64 Table::RecordCount() const
{
    d->checkActive();
    const qint64 count = d->reader->count();
    d->rowCount = count;
    return count;
}

bool Table::IsEmpty() const
{
    return !Active() || (d->window->isEmpty() && d->state != dsInsert);
}

double Table::position() const
{
    if (!Active() || d->window->isEmpty())
        return 0.0;
    if (d->window->onFirstRow())
        return 0.0;
    if (d->window->onLastRow())
        return 1.0;
    if (d->sorted())
        return d->sortedPosition();
    if (d->place)
        return d->place->fractionOf(d->currentLeading());
    // A view has no key to estimate from: it is browsed by offset and its
    // rows are counted once. The only navigation that grows with the table.
    if (!d->rowCount)
        d->rowCount = d->reader->count();
    const QVariant offset = d->currentLeading(); // a view's rows are keyed by their offset
    if (*d->rowCount <= 1 || !offset.isValid())
        return 0.0;
    return std::clamp(offset.toDouble() / double(*d->rowCount - 1), 0.0, 1.0);
}

void Table::moveToPosition(double fraction)
{
    d->checkActive();
    d->checkBrowseMode();
    if (!(fraction > 0.0)) { // also NaN
        First();
        return;
    }
    if (fraction >= 1.0) {
        Last();
        return;
    }
    if (d->sorted()) {
        d->moveToSortedPosition(fraction);
    } else if (d->place) {
        // One keyset read from the estimated key on.
        const QVariant leading = d->place->leadingAt(fraction);
        if (!leading.isValid()) {
            First();
            return;
        }
        d->window->loadAt({leading});
    } else {
        // A view (no key): by offset over its count, as position() places it.
        if (!d->rowCount)
            d->rowCount = d->reader->count();
        d->window->loadAtOffset(qint64(std::llround(fraction * double(qMax<qint64>(0, *d->rowCount - 1)))));
    }
    d->bof = false;
    d->eof = false;
    if (d->window->isEmpty())
        d->bof = d->eof = true;
    d->steppedToFirst = d->steppedToLast = false;
    Q_EMIT scrolled();
}

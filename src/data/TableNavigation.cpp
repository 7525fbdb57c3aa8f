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

int Table::RecNo() const
{
    if (!Active() || d->state == dsInsert || d->window->isEmpty())
        return -1;
    std::optional<qint64> offset = d->window->currentOffset();
    if (!offset) {
        offset = d->reader->countBefore(d->window->current()->key);
        d->window->setCurrentOffset(*offset);
    }
    return int(*offset + 1);
}

int Table::RecordCount() const
{
    d->checkActive();
    const qint64 count = d->reader->count();
    d->rowCount = count;
    return int(count);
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
    if (d->schema().integerKey()) {
        // Interpolate over the key's range: two index reads, no count.
        if (!d->keyRange)
            d->keyRange = d->reader->keyRange();
        const auto &range = *d->keyRange;
        if (!range || range->second <= range->first)
            return 0.0;
        const double key = double(d->window->current()->key.value(0).toLongLong());
        return std::clamp((key - double(range->first)) / double(range->second - range->first), 0.0, 1.0);
    }
    if (!d->rowCount)
        d->rowCount = d->reader->count();
    const int recNo = RecNo();
    if (*d->rowCount <= 1 || recNo < 1)
        return 0.0;
    return std::clamp(double(recNo - 1) / double(*d->rowCount - 1), 0.0, 1.0);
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
    if (d->schema().integerKey()) {
        if (!d->keyRange)
            d->keyRange = d->reader->keyRange();
        const auto &range = *d->keyRange;
        if (!range) {
            First();
            return;
        }
        const qint64 target = range->first + qint64(std::llround(fraction * double(range->second - range->first)));
        d->window->loadAt({qlonglong(target)});
    } else {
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

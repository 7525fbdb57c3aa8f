#include "data/TablePrivate.h"

#include <optional>

#include "data/ViewFilterSql.h"
#include "engine/Connection.h"
#include "engine/FilterCondition.h"
#include "engine/FindRequest.h"
#include "platform/Exceptions.h"

void Table::setFilter(const QStringList &conditions)
{
    d->checkActive();
    QStringList texts = conditions.mid(0, FieldCount());
    while (!texts.isEmpty() && texts.size() < FieldCount())
        texts.append(QString());
    SqlCondition filter;
    try {
        filter = ViewFilterSql::filter(d->connection(), d->schema(), texts);
    } catch (const EDatabaseError &e) {
        throw EDatabaseError(d->prefixed(e.Message()));
    }
    if (filter.isEmpty())
        texts.clear();
    d->checkBrowseMode();

    const SqlCondition oldFilter = d->reader->filter();
    const QStringList oldTexts = d->filterTexts;
    const std::optional<Row> oldRow =
        d->window->isEmpty() ? std::nullopt : std::optional<Row>(*d->window->current());
    bool read = false; // the window holds the new view's rows
    try {
        d->reader->setFilter(filter);
        d->filterTexts = texts;
        d->window->loadFirst();
        read = true;
        if (!d->sorted())
            d->readPlace(); // the filtered view's two ends
    } catch (...) {
        // A cancel (or a refusal) leaves the view as it was: its filter, and
        // its rows where the window already read the new ones.
        d->reader->setFilter(oldFilter);
        d->filterTexts = oldTexts;
        if (read) {
            try {
                if (oldRow)
                    d->window->reloadAt(*oldRow);
                else
                    d->window->loadFirst();
                if (!d->sorted())
                    d->readPlace();
            } catch (const Exception &) {
            }
        }
        Q_EMIT dataChanged();
        Q_EMIT scrolled();
        throw;
    }
    d->startSortPlace(); // a sorted view's scale waits until it is needed
    d->viewReadFromFirst();
}

QStringList Table::filter() const
{
    return d->filterTexts;
}

bool Table::isFiltered() const
{
    return Active() && d->filtered();
}

bool Table::isFieldFiltered(int field) const
{
    return isFiltered() && FilterCondition::parse(d->filterTexts.value(field)).op != FilterCondition::Op::None;
}

bool Table::Find(const FindRequest &request, bool forward)
{
    d->checkActive();
    d->checkBrowseMode();
    if (d->window->isEmpty())
        return false;
    const SqlCondition match = ViewFilterSql::search(d->connection().dialect(), d->schema(), request);
    if (match.isEmpty())
        return false;
    std::optional<Row> found = d->reader->find(match, *d->window->current(), forward);
    if (!found)
        return false;
    d->needSortPlace(); // the found row may lie far from the first rows
    d->window->loadAtRow(std::move(*found));
    d->forgetFigures();
    d->bof = d->eof = false;
    d->steppedToFirst = d->steppedToLast = false;
    Q_EMIT scrolled();
    return true;
}

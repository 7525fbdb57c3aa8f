#include "data/TablePrivate.h"

#include "engine/FindRequest.h"
#include "platform/Exceptions.h"

// Placeholders until the view's filter and search are read by the engine.

void Table::setFilter(const QStringList &)
{
    throw EDatabaseError(QStringLiteral("filter not available"));
}

QStringList Table::filter() const
{
    return {};
}

bool Table::isFiltered() const
{
    return false;
}

bool Table::isFieldFiltered(int) const
{
    return false;
}

bool Table::Find(const FindRequest &, bool)
{
    throw EDatabaseError(QStringLiteral("find not available"));
}

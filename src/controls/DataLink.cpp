/*
 * Keeps one list of all living links and, on request, runs the update callbacks of those set to a
 * given source.
 */
#include "controls/DataLink.h"

#include "data/DataSource.h"

#include <QList>

namespace {
QList<DataLink *> &links()
{
    static QList<DataLink *> list;
    return list;
}
} // namespace

DataLink::DataLink(QObject *owner, std::function<void()> updateData)
    : QObject(owner), m_updateData(std::move(updateData))
{
    links().append(this);
}

DataLink::~DataLink()
{
    links().removeOne(this);
}

void DataLink::updateRecord(DataSource *source)
{
    if (!source)
        return;
    // A copy: writing a field may create or destroy controls.
    const QList<DataLink *> current = links();
    for (DataLink *link : current) {
        // The check against the live list must come first: a link destroyed by an earlier callback
        // is still in the copy.
        if (links().contains(link) && link->m_source == source && link->m_updateData)
            link->m_updateData();
    }
}

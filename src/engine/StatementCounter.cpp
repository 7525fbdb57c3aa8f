/*
 * Keeps one process-wide list of living counters: construction enters an object, destruction takes
 * it out, and record() appends the text to each one listed at that moment.
 */
#include "engine/StatementCounter.h"

#include <algorithm>
#include <vector>

namespace {
std::vector<StatementCounter *> &activeCounters()
{
    // Built on first use, so a counter constructed during static initialisation finds the list
    // ready.
    static std::vector<StatementCounter *> counters;
    return counters;
}
} // namespace

StatementCounter::StatementCounter()
{
    activeCounters().push_back(this);
}

StatementCounter::~StatementCounter()
{
    auto &counters = activeCounters();
    counters.erase(std::remove(counters.begin(), counters.end(), this), counters.end());
}

int StatementCounter::countContaining(const QString &fragment) const
{
    return static_cast<int>(std::count_if(m_statements.cbegin(), m_statements.cend(), [&](const QString &sql) {
        return sql.contains(fragment, Qt::CaseInsensitive);
    }));
}

void StatementCounter::record(const QString &sql)
{
    for (StatementCounter *counter : activeCounters())
        counter->m_statements.append(sql);
}

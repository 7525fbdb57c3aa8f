#pragma once

#include <QString>
#include <QStringList>

// Records the text of every statement the engine sends while it lives, so a
// test or a benchmark can tell how many round trips an action cost and what
// they were. Counters nest: each one active sees every statement. Statements
// run on the GUI thread only, so no locking is needed.
class StatementCounter {
public:
    StatementCounter();
    ~StatementCounter();
    StatementCounter(const StatementCounter &) = delete;
    StatementCounter &operator=(const StatementCounter &) = delete;

    int count() const { return static_cast<int>(m_statements.size()); }
    const QStringList &statements() const { return m_statements; }
    // Statements whose text contains `fragment`, letter case ignored ("COUNT(", "OFFSET").
    int countContaining(const QString &fragment) const;
    void reset() { m_statements.clear(); }

    // Called by the engine for each statement it sends.
    static void record(const QString &sql);

private:
    QStringList m_statements;
};

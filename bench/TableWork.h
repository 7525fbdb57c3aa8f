#pragma once

#include <QString>
#include <memory>

class Session;
class Table;

// The workloads through the program's own components: a session reading an
// alias file that names the benchmark file, and Table over its table "t"
// (or another).
class TableWork {
public:
    TableWork(const QString &aliasFile, const QString &alias, const QString &table = QStringLiteral("t"));
    ~TableWork();

    Table &table() { return *m_table; }
    // 10 000 edits of qty posted one by one inside a transaction, then Commit.
    void postRows(int count, int value);

    // A fresh session opened to the first row, for timing the open itself.
    static void openToFirstRow(const QString &aliasFile, const QString &alias);

private:
    std::unique_ptr<Session> m_session;
    std::unique_ptr<Table> m_table;
};

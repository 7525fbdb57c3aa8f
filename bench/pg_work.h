#pragma once

#include <QString>

// The server floor, PostgreSQL's or MariaDB's: each workload done with plain
// QSqlQuery statements on a connection of its own, reading the same columns
// and page sizes as the table does. The benchmark databases are built here too.
namespace PgBench {

struct Server {
    QString host;
    int port = 0;
    QString user;
    bool mariaDb = false; // else PostgreSQL
};

// Database bench_<rows> holding table t (id, name, qty, price, note), built
// when it is missing (generate_series, or MariaDB's sequence tables); later
// runs reuse it.
QString ensureTable(const Server &server, long long rows);

// Table t_heap of `database`: the rows of t in a table without a key, read by
// their physical address (ctid). Built when missing.
void ensureKeylessTable(const Server &server, const QString &database);

class RawWork {
public:
    RawWork(const Server &server, const QString &database);
    ~RawWork();

    // A new connection that reads the first page.
    static void openToFirstRow(const Server &server, const QString &database);
    void lastPage();
    // The key range, then the page at the key half way through it.
    void jumpToMiddle();
    // The page at `offset` in key order.
    void pageAtOffset(long long offset);
    void readRows(long long count);
    // The same reads of t_heap in ctid order, as one plain statement each.
    void keylessLastPage();
    void keylessPageAtOffset(long long offset);
    void keylessReadRows(long long count);
    // `count` single-row updates by key inside one transaction, then COMMIT.
    void updateRows(long long count, int value);
    // The statements a post issues: each update in a savepoint with the row
    // read back (by RETURNING, or on MariaDB by its key), a page read every
    // 100 rows; then COMMIT.
    void postRows(long long count, int value);

private:
    QString m_connection;
    bool m_mariaDb;
};

} // namespace PgBench

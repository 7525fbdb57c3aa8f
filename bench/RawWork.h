#pragma once

#include <QString>
#include <string>

#include "BenchTables.h"

struct sqlite3;

// The floor: each workload done directly with the sqlite3 C API, reading the
// same columns and the same page sizes as the table does.
class RawWork {
public:
    RawWork(const QString &path, BenchShape shape);
    ~RawWork();

    // Opens a connection and reads the first page.
    static void openToFirstRow(const QString &path, BenchShape shape);
    void lastPage();
    // The last page and the row before it, read backwards.
    void lastPageAndOneMore();
    // The page from the key of row `id` on, read by key (a jump's floor).
    void pageFromRow(long long id);
    // The page at `offset` in key order (the row MoveBy reaches and its page).
    void pageAtOffset(long long offset);
    void readRows(long long count);
    // Integer shape only: `count` single-row updates by key inside one
    // transaction, then COMMIT.
    void updateRows(long long count, int value);
    // Integer shape only: the statements a post of the program issues: each
    // update inside a savepoint, the row read back with RETURNING, the rows
    // walked a page at a time; then COMMIT.
    void postRows(long long count, int value);

private:
    std::string ordered(bool descending) const;

    sqlite3 *m_db = nullptr;
    BenchShape m_shape;
};

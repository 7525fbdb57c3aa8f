#pragma once

#include <QString>

struct sqlite3;

// The floor: each workload done directly with the sqlite3 C API, reading the
// same columns and the same page sizes as the table does.
class RawWork {
public:
    explicit RawWork(const QString &path);
    ~RawWork();

    // Opens a connection and reads the first page.
    static void openToFirstRow(const QString &path);
    void lastPage();
    // The page at `offset` in key order (the row MoveBy reaches and its page).
    void pageAtOffset(long long offset);
    void readRows(long long count);
    // `count` single-row updates by key inside one transaction, then COMMIT.
    void updateRows(long long count, int value);
    // The statements a post of the program issues: each update inside a
    // savepoint, the row read back with RETURNING, the rows walked a page at
    // a time; then COMMIT.
    void postRows(long long count, int value);

private:
    sqlite3 *m_db = nullptr;
};

#pragma once

struct sqlite3;
class Connection;

// How the program sets up every SQLite connection it opens, whether through
// QSQLITE or through a driver that opens its own (the SQLite ODBC driver).
namespace SqliteSetup {

// The engine's own handle behind a QSQLITE connection; null for any other.
sqlite3 *handleOf(const Connection &connection);

// A double-quoted name is an identifier only, never a string: SQLite would
// otherwise read a name that no longer exists (a column another program
// dropped) as a string literal and write or show the name itself.
// False when the engine refused.
bool configure(sqlite3 *db);

// While one lives, every SQLite connection that opens in this process (the
// ODBC driver's own, which shares our libsqlite3) is configured as above.
class ForConnectionsOpening {
public:
    ForConnectionsOpening();
    ~ForConnectionsOpening();
    ForConnectionsOpening(const ForConnectionsOpening &) = delete;
    ForConnectionsOpening &operator=(const ForConnectionsOpening &) = delete;
};

} // namespace SqliteSetup

#pragma once

#include "ContractTest.h"

#include <memory>

class Database;

// What only the MariaDB server has: lost sessions, the server's own
// limits, tables whose engine cannot undo a change, and its isolation levels.
class MariaDbOnlyTest : public ContractTest {
    Q_OBJECT
public:
    using ContractTest::ContractTest;

private Q_SLOTS:
    void lostConnectionConnectsAgainInPlace();
    void serverEndsLongWaitsOnItsOwn();
    void lockWaitEndsAndKeepsTheTransaction();
    void deadlineStopsTheStatementAndKeepsTheSession();
    void tablesWithoutTransactionsAreReadOnly_data();
    void tablesWithoutTransactionsAreReadOnly();
    void dirtyReadSeesUncommittedRows_data();
    void dirtyReadSeesUncommittedRows();
    void sslModeIsHonouredOrRefused_data();
    void sslModeIsHonouredOrRefused();

private:
    // Starts a transaction that posts qty 222 to the last of two items,
    // while a second session holds the first item's row.
    std::unique_ptr<Table> postThenMeetALockedRow(Database *&database);
};

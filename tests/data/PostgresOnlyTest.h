#pragma once

#include "ContractTest.h"

// What only a server engine has: schemas, logins, statistics, lost
// connections; run on the server directly and through psqlODBC.
class PostgresOnlyTest : public ContractTest {
    Q_OBJECT
public:
    using ContractTest::ContractTest;

private Q_SLOTS:
    void tablesOfOtherSchemasAreQualified();
    void keyStatisticsComeFromTheLastAnalysis();
    void keylessTableIsReadInBandsOfPages();
    void lostConnectionConnectsAgainInPlace();
    void serverEndsLongWaitsOnItsOwn();
};

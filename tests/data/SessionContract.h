#pragma once

#include "ContractTest.h"

// Aliases, table names, databases of the session, tables without a key and
// tables with hostile names.
class SessionContract : public ContractTest {
    Q_OBJECT
public:
    using ContractTest::ContractTest;

private Q_SLOTS:
    void tableNamesListUserTablesAndKeepTheDatabaseOpen();
    void openingATableConnectsItsAliasOnce();
    void brokenAliasFailsAndLeavesNothingOpen();
    void unknownAliasFails();
    void tableWithoutKeyIsBrowsedAnyway_data();
    void tableWithoutKeyIsBrowsedAnyway();
    void hostileTableNamesWork_data();
    void hostileTableNamesWork();
};

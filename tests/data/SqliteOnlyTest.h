#pragma once

#include "ContractTest.h"

// What only SQLite's own driver has: rowids that another program (its VACUUM,
// its rewriting of rows) gives to other rows while a table is open.
class SqliteOnlyTest : public ContractTest {
    Q_OBJECT
public:
    using ContractTest::ContractTest;

private Q_SLOTS:
    void writeNeverReachesTheRowThatTookItsRowid_data();
    void writeNeverReachesTheRowThatTookItsRowid();
    void rowAnotherProgramChangedIsNotOverwritten_data();
    void rowAnotherProgramChangedIsNotOverwritten();
    void declaredPrimaryKeyFindsTheRowWhateverItsRowid();
    void rowKnownByItsRowidStaysEditable_data();
    void rowKnownByItsRowidStaysEditable();
};

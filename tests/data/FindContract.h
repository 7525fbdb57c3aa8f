#pragma once

#include "ContractTest.h"

// Finding a row of the view: the next and previous match in the view's
// order (its sort and filter) across pages, each way of matching, a search
// that finds nothing or is cancelled, and a view without a key.
class FindContract : public ContractTest {
    Q_OBJECT
public:
    using ContractTest::ContractTest;

private Q_SLOTS:
    void findWalksTheSortedFilteredView();
    void matchKinds_data();
    void matchKinds();
    void notFoundLeavesTheCursor();
    void cancelledFindLeavesTheCursor();
    void viewWithoutKeyIsSearchedByOffset();
};

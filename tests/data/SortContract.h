#pragma once

#include "ContractTest.h"

// A table sorted by a column: every column type's values found again by the
// seek cursor, a row posted in the sorted view, a sort the user cancels, the
// scroll bar's place (its scale read once the cursor leaves the first rows),
// and the columns that do not sort.
class SortContract : public ContractTest {
    Q_OBJECT
public:
    using ContractTest::ContractTest;

private Q_SLOTS:
    void everyColumnTypeSortsInTheEngineOrder_data();
    void everyColumnTypeSortsInTheEngineOrder();
    void postedRowStaysWhereItIsShown();
    void leavingANewRowLandsOnTheChosenRowInTheViewOrder();
    void cancelledSortKeepsTheViewAndThePostedRows();
    void sortReadsItsLastValueOnlyWhenTheCursorLeavesTheFirstRows();
    void placeFollowsTheRowOnceTheLastValueIsRead_data();
    void placeFollowsTheRowOnceTheLastValueIsRead();
    void cancelledReadOfTheLastValueKeepsTheViewAndItsRow();
    void binaryColumnDoesNotSort();
    void reopenStartsInKeyOrder();
};

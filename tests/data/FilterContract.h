#pragma once

#include "ContractTest.h"

// The view's filter: each form of the condition grammar on each kind of
// column, values that do not convert, the filter with a sort across page
// borders, rows posted in a filtered view, a filter the user cancels, and
// the export of a filtered view.
class FilterContract : public ContractTest {
    Q_OBJECT
public:
    using ContractTest::ContractTest;

private Q_SLOTS:
    void grammarSelectsTheRows_data();
    void grammarSelectsTheRows();
    void valueThatDoesNotConvertKeepsTheFilter_data();
    void valueThatDoesNotConvertKeepsTheFilter();
    void binaryColumnTakesOnlyNullConditions();
    void filterAndSortReadAcrossPages_data();
    void filterAndSortReadAcrossPages();
    void postedRowThatStopsMatchingStaysInPlace();
    void cancelledFilterKeepsTheViewAndThePostedRows();
    void reopenStartsUnfiltered();
    void exportWritesTheFilteredView();

private:
    void createMixedRows();
};

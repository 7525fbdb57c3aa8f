#pragma once

#include "ContractTest.h"

// The cursor over a table: both ends, empty tables, far moves, the row
// buffer a grid reads and the approximate position of its scroll bar.
class NavigationContract : public ContractTest {
    Q_OBJECT
public:
    using ContractTest::ContractTest;

private Q_SLOTS:
    void cursorVisitsEveryRowInKeyOrderBothWays_data();
    void cursorVisitsEveryRowInKeyOrderBothWays();
    void moveByStopsAtTheEndsAndSaysHowFarItWent_data();
    void moveByStopsAtTheEndsAndSaysHowFarItWent();
    void bufferHoldsTheRowsAroundTheCurrentOne();
    void bufferShowsAllRowsOfASmallTable();
    void bufferShowsTheRowBeingInsertedInPlace();
    void positionFollowsTheCursorWithoutReadingTheTable();
    void rowsOfOtherTransactionsShowAfterFirst();
};

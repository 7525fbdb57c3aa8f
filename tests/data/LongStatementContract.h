#pragma once

#include "ContractTest.h"

// Long statements on the table's own connection: the rows they stream, and
// a cancel or an engine error that leaves the transaction and its posted
// rows as they were.
class LongStatementContract : public ContractTest {
    Q_OBJECT
public:
    using ContractTest::ContractTest;

private Q_SLOTS:
    void rowsComeAsAnOrdinaryStatementReadsThem_data();
    void rowsComeAsAnOrdinaryStatementReadsThem();
    void everyTypeComesAsAnOrdinaryStatementReadsIt_data();
    void everyTypeComesAsAnOrdinaryStatementReadsIt();
    void sinkThatStopsEndsTheStatementCleanly();
    void engineFormRowsComeWhereTheEngineOffersThem();
    void rowsThatTrickleInReachTheSinkWhileTheStatementRuns();
    void endingKeepsTheTransactionAndThePostedRow_data();
    void endingKeepsTheTransactionAndThePostedRow();
    void timeoutsDoNotEndALongStatement();
};

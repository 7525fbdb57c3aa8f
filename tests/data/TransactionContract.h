#pragma once

#include "ContractTest.h"

// The database's transaction: what other connections see, refused posts and
// refused commits that must not lose the transaction.
class TransactionContract : public ContractTest {
    Q_OBJECT
public:
    using ContractTest::ContractTest;

private Q_SLOTS:
    void endingTheTransactionDecidesWhatOthersSee_data();
    void endingTheTransactionDecidesWhatOthersSee();
    void refusedPostKeepsTheRowAndTheTransaction_data();
    void refusedPostKeepsTheRowAndTheTransaction();
    void refusedCommitKeepsTheTransactionAndItsRows();
    void columnDroppedByAnotherProgramRefusesThePost();
    void transactionCallsOutOfTurnAreRefused();
    void browsingInATransactionLetsOthersWrite();
    void transactionWithoutWritesEndsCleanly_data();
    void transactionWithoutWritesEndsCleanly();
};

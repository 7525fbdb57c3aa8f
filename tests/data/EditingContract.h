/*
 * Qt Test finds the tests through the private slots and runs each once for every row its _data
 * partner supplies, or just once without a partner. The constructor is inherited and keeps a
 * reference, so the EngineFixture has to outlive the object. A new test must be declared as a slot
 * here to be run.
 */
#pragma once

#include "ContractTest.h"

// Edit, insert, post, cancel and delete, their events, and the text form of
// fields.
class EditingContract : public ContractTest {
    Q_OBJECT
public:
    using ContractTest::ContractTest;

private Q_SLOTS:
    void postedEditIsWrittenAndAnnounced();
    void insertedRowTakesItsPlaceInKeyOrder_data();
    void insertedRowTakesItsPlaceInKeyOrder();
    void databaseChoosesTheKeyOfANewRow();
    void cancelRestoresTheRow_data();
    void cancelRestoresTheRow();
    void deleteMovesToTheFollowingRow_data();
    void deleteMovesToTheFollowingRow();
    void closeDropsAnUnpostedRow_data();
    void closeDropsAnUnpostedRow();
    void throwingBeforeCloseKeepsTheTableOpen();
    void movingAwayPostsAChangedRowOnly();
    void editOnAnEmptyTableStartsANewRow();
    void fieldTextFollowsTheFieldKind_data();
    void fieldTextFollowsTheFieldKind();
    void unknownFieldIsAnError();
    void fieldsNeedEditState();
    void writeTextAsksForTheTextOnlyOnceTheEditBegan_data();
    void writeTextAsksForTheTextOnlyOnceTheEditBegan();
};

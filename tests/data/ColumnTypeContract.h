#pragma once

#include "ContractTest.h"

// Every column type a user may meet, one row of a table each, on every engine
// that has the type: the value reads as text exact enough to be written back,
// giving a field its own text leaves the stored value byte for byte as it was,
// a post writes only the columns the user changed, and binary values refuse
// any change.
class ColumnTypeContract : public ContractTest {
    Q_OBJECT
public:
    using ContractTest::ContractTest;

private Q_SLOTS:
    void valueSurvivesItsOwnText_data();
    void valueSurvivesItsOwnText();
    void typedTextIsStoredExactly_data();
    void typedTextIsStoredExactly();
    void longValueIsReadWhole_data();
    void longValueIsReadWhole();
    void typedTextIsCutOnlyToADeclaredSize_data();
    void typedTextIsCutOnlyToADeclaredSize();
    void longValuesAreReadWholeOnlyForTheCurrentRow();
    void binaryValueRefusesEveryChange();
    void textWithANulIsRefused();
    void emptyTextIsEmptyInATextColumnAndNullElsewhere_data();
    void emptyTextIsEmptyInATextColumnAndNullElsewhere();
    void wideRowsKeepTheWindowWithinItsBytes();

private:
    // The stored value as the engine spells it, storage class or type included.
    QString stored(const QString &table = QStringLiteral("typed"));
    // "typed (id key, note, v <type>)" holding one row whose v is `literal`.
    void createTyped(const QString &type, const QString &literal);
    bool engineHas(const QString &engines) const;
};

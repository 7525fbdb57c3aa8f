#pragma once

#include "ContractTest.h"

class Database;

// CSV export and import of the open table, on every engine.
class TransferContract : public ContractTest {
    Q_OBJECT
public:
    using ContractTest::ContractTest;

private Q_SLOTS:
    void exportedTableImportsIntoAnEqualCopy_data();
    void exportedTableImportsIntoAnEqualCopy();
    void exportWritesWholeValuesInTheGivenOrder();
    void exportFollowsTheSortOfTheView();
    void badRecordUndoesTheImportAndKeepsPostedRows_data();
    void badRecordUndoesTheImportAndKeepsPostedRows();
    void rollbackAfterImportRemovesEveryRow();
    void cancelledImportUndoesItsRowsAndKeepsPostedRows();
    void readOnlyTableRefusesBeforeReadingTheFile();
    void cancelledExportLeavesTheOldFile();

private:
    void createMixed(const QString &table);
    // Every value of `table` ordered by id, as "type:text" (NULL as <NULL>).
    QStringList contents(const QString &table);
    QString workFile(const QString &name) const;
    // Starts the table's transaction and posts the row 20000 "posted" in it.
    Database &postOneRow(Table &table);
};

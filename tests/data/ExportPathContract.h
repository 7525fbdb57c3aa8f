#pragma once

#include "ContractTest.h"

// The export's rows in the engine's own form (SQLite's own reader,
// PostgreSQL's COPY) against the general reading every engine shares: the
// same file byte for byte, the same refusals, the same cancel.
class ExportPathContract : public ContractTest {
    Q_OBJECT
public:
    using ContractTest::ContractTest;

private Q_SLOTS:
    void engineRowsWriteTheBytesOfTheGeneralReading_data();
    void engineRowsWriteTheBytesOfTheGeneralReading();
    void cancelledExportLeavesNoFileAndTheTransaction();

private:
    // A table of every column type the engine's contract tables use, with
    // NULLs, empty texts and the characters CSV and COPY quote or escape;
    // rows with a character Shift-JIS lacks only when `lacking`.
    void createEverything(bool lacking);
};

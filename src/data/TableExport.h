#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

#include "data/TransferProgress.h"
#include "platform/CsvFormat.h"

class Table;

struct CsvExportOptions {
    CsvFormat format;
    // A first record naming the columns: `headers` when given, else each
    // field's display label (its column title, else its name).
    bool titles = true;
    QStringList headers;
    // The table's columns in the order the grid shows them; empty: all, in
    // the table's order.
    QVector<int> columns;
    // Rows in the engine's own form where its reader offers them (SQLite on
    // its own handle, PostgreSQL through COPY), written to the same bytes
    // faster; false: every value through the QVariant all engines share.
    bool engineRows = true;
};

// Writes the open table to a CSV file, every row of the view (those its
// filter lets through) in its order (its sort, else its key), through one
// streaming statement on the table's connection, whole values (never the
// grid's shortened ones):
// NULL an empty field, the empty string "", binary "0x" and hex digits, reals
// in their shortest exact form, other values as the program reads them. The
// file is written beside its place and renamed over it only at the end: a
// cancel (EAbort) or a failure leaves no file, or the old one as it was.
// Returns the rows written.
namespace TableExport {

qint64 write(Table &table, const QString &path, const CsvExportOptions &options,
             const TransferProgress &progress = {});

} // namespace TableExport

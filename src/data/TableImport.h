#pragma once

#include <QString>
#include <QStringList>
#include <QVector>
#include <vector>

#include "data/TransferProgress.h"
#include "platform/CsvFormat.h"
#include "platform/CsvReader.h"

class QFile;
class Table;

struct CsvImportOptions {
    CsvEncoding encoding = CsvEncoding::Utf8;
    QChar separator = u',';
    bool headerRow = true; // the first record names the columns and is not a row
    // Per column of the file: the table column it fills, -1 to leave it out.
    // Table columns no file column fills take their defaults (the key where
    // the engine assigns one).
    QVector<int> mapping;
};

// Reads a CSV file into the open table inside one savepoint by the engine's
// fast path (BulkInsert), whatever the file's size. An unquoted empty field is
// NULL, "" the empty string, "0x" and hex digits fill a binary column. On the
// first bad record (bytes the encoding cannot read, a value that does not
// convert, too many or too few fields, a row the engine refuses) everything
// the import did is undone, the rows posted before it stay, and the error
// names the record's first line, the column and the message. A table that may
// not be modified refuses before the file is opened. On success the table is
// read again and counts as changed (Table::bulkWrite). Returns the rows read in.
namespace TableImport {

qint64 read(Table &table, const QString &path, const CsvImportOptions &options, const TransferProgress &progress = {});

// The start of a file, for the user to check the options against.
struct Preview {
    std::vector<CsvRecord> records;
    bool cut = false; // the file goes on after them
};
constexpr int previewRecords = 20;
constexpr qint64 previewBytes = 1024 * 1024;
// Raises ECsvError for what the reader finds in those bytes (an unclosed
// quote at the file's end among them), EInOutError when the file cannot be read.
Preview preview(const QString &path, CsvEncoding encoding, QChar separator);
// The encoding the file's start shows (CsvReader::guessEncoding).
CsvEncoding guessEncoding(const QString &path);

// Per file column, the table column it fills: a header equal to a field name,
// else to a column title, else either of them ignoring letter case, else the
// column at the same place among those not yet taken; -1 when none is left.
// Generated columns take nothing. `headers` empty: by place alone.
QVector<int> guessMapping(const Table &table, const QStringList &headers, int fileColumns);

// Opens `file` for reading when it is a regular file (a FIFO or a device
// would block or never end); raises EInOutError otherwise.
void openForReading(QFile &file);

} // namespace TableImport

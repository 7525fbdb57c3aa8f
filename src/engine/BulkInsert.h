#pragma once

#include <QString>
#include <QVariantList>
#include <QVector>
#include <memory>

#include "platform/Exceptions.h"

class Connection;
struct TableSchema;

// A row the engine refused during a bulk insert: `line` is what the caller
// gave with the row (its place in the file), `column` the column the engine
// named (empty when it named none).
class EBulkRefused : public EDatabaseError {
public:
    EBulkRefused(QString message, qint64 line, QString column = {})
        : EDatabaseError(std::move(message)), m_line(line), m_column(std::move(column))
    {
    }
    qint64 line() const { return m_line; }
    const QString &column() const { return m_column; }

private:
    qint64 m_line;
    QString m_column;
};

// Many new rows into one table by the engine's fast path: a prepared INSERT
// run again and again (SQLite: INSERT OR ABORT on the raw handle; ODBC), or
// COPY ... FROM STDIN in batches (PostgreSQL). The caller runs it inside a savepoint: a refusal
// leaves the rows sent before it in the savepoint, for the caller to undo.
class BulkInsert {
public:
    // Rows give values for `columns` (indexes into the schema's columns), in
    // that order, NULL as an invalid QVariant; the other columns take their
    // defaults.
    static std::unique_ptr<BulkInsert> create(Connection &connection, const TableSchema &schema,
                                              const QVector<int> &columns);
    virtual ~BulkInsert() = default;

    // Takes one row; it may go to the engine now or with the next batch.
    // `line` names the row in a refusal (EBulkRefused).
    virtual void add(const QVariantList &values, qint64 line) = 0;
    // Sends the rows still held. Raises EBulkRefused for a refused row.
    virtual void flush() = 0;
    // After the last row: sends what is held and has the engine check what
    // it would check only at commit (deferred constraints); a refusal then
    // names no line.
    virtual void finish() { flush(); }
    // Whether flush() would send anything: add() leaves rows held between
    // batches, where the caller may stop.
    virtual bool holding() const = 0;

    // Rows a batch holds at most.
    static constexpr int batchRows = 1000;

protected:
    // INSERT INTO the table's `columns` with one placeholder each (SQLite:
    // INSERT OR ABORT).
    static QString insertSql(Connection &connection, const TableSchema &schema, const QVector<int> &columns);
};

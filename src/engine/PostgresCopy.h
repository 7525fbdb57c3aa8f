#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

#include "engine/BulkInsert.h"

class Connection;
struct TableSchema;

// PostgreSQL's COPY ... FROM STDIN on the QPSQL connection's own libpq
// handle, one COPY per batch of rows: a refusal names the batch's line, which
// maps back to the caller's line, and a cancel can come between batches.
// A batch is sent without waiting for the server to take it in: the next one
// is read from the file meanwhile, and its answer is awaited before the next
// COPY starts (or at finish(), or when the copy is dropped).
class PostgresCopy : public BulkInsert {
public:
    static bool available(const Connection &connection);

    PostgresCopy(Connection &connection, const TableSchema &schema, const QVector<int> &columns);
    ~PostgresCopy() override;

    void add(const QVariantList &values, qint64 line) override;
    void flush() override;
    void finish() override;
    bool holding() const override { return !m_lines.isEmpty(); }

    // A value in COPY's text format (\N for NULL, bytea as \\x and hex).
    static void appendText(QByteArray &out, const QVariant &value);

private:
    // Waits for the batch in flight and raises its refusal.
    void collect();
    [[noreturn]] void refused(const QString &message, const QString &context, QVector<qint64> lines);

    Connection &m_connection;
    QString m_sql;
    QStringList m_columnNames;
    QByteArray m_batch;
    QVector<qint64> m_lines;
    QVector<qint64> m_sentLines; // the lines of the batch in flight
    bool m_inFlight = false;
};

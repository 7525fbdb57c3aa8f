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
class PostgresCopy : public BulkInsert {
public:
    static bool available(const Connection &connection);

    PostgresCopy(Connection &connection, const TableSchema &schema, const QVector<int> &columns);

    void add(const QVariantList &values, qint64 line) override;
    void flush() override;
    void finish() override;
    bool holding() const override { return !m_lines.isEmpty(); }

    // A value in COPY's text format (\N for NULL, bytea as \\x and hex).
    static void appendText(QByteArray &out, const QVariant &value);

private:
    [[noreturn]] void refused(const QString &message, const QString &context);

    Connection &m_connection;
    QString m_sql;
    QStringList m_columnNames;
    QByteArray m_batch;
    QVector<qint64> m_lines;
};

/*
 * Sends one statement through libpq and passes its rows to the query's sink as they arrive. The
 * parameters are turned to text first, then the statement is sent, and a step driven by
 * whileWaiting takes results until PQgetResult gives null. A refusal comes back as false with
 * `error`; an exception from the sink is raised again after the wait.
 */
#include "engine/PostgresLongRun.h"

#include <QSqlError>
#include <exception>
#include <optional>
#include <vector>

#include "engine/CancelToken.h"
#include "engine/LongQuery.h"
#include "engine/PostgresText.h"

QByteArray PostgresLongRun::numberedPlaceholders(const QString &sql)
{
    return PostgresText::replacePlaceholders(sql, [](int number) -> QByteArray { return '$' + QByteArray::number(number); });
}

bool PostgresLongRun::run(PGconn *connection, const LongQuery &query, QSqlError &error)
{
    // `texts` owns the bytes that `values` points into, so it must outlive the send. The pointers
    // are taken in a second pass, once it has stopped growing.
    std::vector<std::optional<QByteArray>> texts;
    std::vector<const char *> values;
    for (const QVariant &value : query.values)
        texts.push_back(PostgresText::parameter(value));
    // A null pointer is how libpq is told of NULL.
    for (const auto &text : texts)
        values.push_back(text ? text->constData() : nullptr);
    const QByteArray sql = numberedPlaceholders(query.sql);
    if (!PQsendQueryParams(connection, sql.constData(), int(values.size()), nullptr, values.data(), nullptr,
                           nullptr, 0)) {
        error = PostgresText::failure(connection, nullptr);
        return false;
    }
    // Has to follow the send directly, before any result is fetched; otherwise libpq collects the
    // whole result first.
    PQsetSingleRowMode(connection);

    const PostgresText::TokenCancel cancel(connection, query.token);
    PGcancel *handle = cancel.handle();

    LongLoop loop;
    bool reading = true; // the sink still wants rows
    bool failed = false;
    bool stopped = false; // cancelled here because the sink wanted no more
    std::exception_ptr thrown;
    // Reads what has come, true once the results have ended; no exception
    // leaves it, since it runs from the event loop.
    PostgresText::whileWaiting(connection, loop, [&] {
        if (!PQconsumeInput(connection)) {
            error = PostgresText::failure(connection, nullptr);
            failed = true;
            return true;
        }
        // PQgetResult would block while libpq is busy, so it is called only when a result is
        // ready.
        while (!PQisBusy(connection)) {
            PGresult *result = PQgetResult(connection);
            if (!result)
                return true;
            const ExecStatusType status = PQresultStatus(result);
            // Each row comes as its own result, hence row 0 below. Once `reading` is false, rows
            // are still fetched but dropped.
            if (status == PGRES_SINGLE_TUPLE && reading) {
                QVariantList row;
                const int columns = PQnfields(result);
                row.reserve(columns);
                for (int c = 0; c < columns; ++c)
                    row.append(PQgetisnull(result, 0, c) ? QVariant()
                                                        : PostgresText::value(PQftype(result, c), PQgetvalue(result, 0, c),
                                                                              PQgetlength(result, 0, c)));
                reading = PostgresText::handOver([&] { return query.sink(std::move(row)); }, handle, thrown,
                                                 stopped);
            } else if (status == PGRES_FATAL_ERROR && !failed && !stopped) {
                // Only the first error is kept. The error that answers our own cancel is expected
                // and skipped; a cancel through the token leaves `stopped` false and is reported.
                error = PostgresText::failure(connection, result);
                failed = true;
            }
            PQclear(result);
        }
        return false;
    });
    if (thrown)
        std::rethrow_exception(thrown);
    return !failed;
}

/*
 * Runs a statement through the dialect's long runner, inside the connection's savepoint and with
 * the timeout lifted, and hands the rows to the caller's sink. run() and select() both end in
 * runRaw(), which chooses the cancel token, keeps the steps in order and turns a refusal or a
 * cancel into an exception.
 */
#include "engine/LongStatement.h"

#include <memory>

#include "engine/CancelToken.h"
#include "engine/Connection.h"
#include "engine/LongQuery.h"
#include "engine/SqlDialect.h"
#include "engine/StatementCounter.h"
#include "platform/Exceptions.h"

void LongStatement::run(Connection &connection, const QString &sql, const QVariantList &values, const QString &what,
                        const RowSink &sink, CancelToken *token)
{
    runRaw(connection, sql, values, what, sink, RawSink(), token);
}

void LongStatement::runRaw(Connection &connection, const QString &sql, const QVariantList &values,
                           const QString &what, const RowSink &sink, const RawSink &rawSink, CancelToken *token)
{
    connection.checkUsable();
    StatementCounter::record(sql);
    // Declared before the scope below, so a token made here outlives the scope set on it.
    std::unique_ptr<CancelToken> own;
    if (!token)
        token = CancelToken::current();
    if (!token) {
        own = std::make_unique<CancelToken>();
        token = own.get();
    }
    const CancelToken::Scope scope(*token);
    token->check();
    SqlDialect &dialect = connection.dialect();
    // True only between a lift that succeeded and its restore, so the outer handler neither
    // restores twice nor undoes a lift that never happened.
    bool lifted = false;
    try {
        connection.inLongSavepoint([&] {
            dialect.liftTimeout(connection);
            lifted = true;
            QSqlError error;
            bool ran = false;
            try {
                ran = dialect.runLong(connection, LongQuery{sql, values, sink, *token, rawSink}, error);
            } catch (...) {
                token->clearInterrupt();
                throw;
            }
            if (!ran) {
                // A cancel shows as the engine's error: the user asked for it.
                if (token->cancelled() && !dialect.connectionBroken(connection, error))
                    throw EAbort();
                // A cancel on a broken connection comes here as well: the loss is what gets
                // reported, not EAbort.
                connection.raiseFailure(what, error, false);
            }
            dialect.restoreTimeout(connection);
            lifted = false;
        });
    } catch (...) {
        if (lifted && !connection.isLost()) {
            try {
                dialect.restoreTimeout(connection);
            } catch (const Exception &) {
                // The error on its way is the one to show.
            }
        }
        throw;
    }
    // A cancel that came as the last row did still cancels the work.
    token->check();
}

QList<QVariantList> LongStatement::select(Connection &connection, const QString &sql, const QVariantList &values,
                                          const QString &what, qint64 maxRows, qint64 skipRows, CancelToken *token)
{
    QList<QVariantList> rows;
    run(
        connection, sql, values, what,
        [&](QVariantList &&row) {
            // Skipped rows are read and dropped, and do not count towards maxRows.
            if (skipRows > 0) {
                --skipRows;
                return true;
            }
            if (maxRows >= 0 && rows.size() >= maxRows)
                return false;
            rows.append(std::move(row));
            // Reading stops with the last row wanted, not one later; the check above is what
            // refuses the first row when maxRows is 0.
            return maxRows < 0 || rows.size() < maxRows;
        },
        token);
    return rows;
}

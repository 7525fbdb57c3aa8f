/*
 * Steps a prepared statement and passes its rows to a sink, as batches of RawRows when the query
 * has a raw sink, else as one QVariantList per row. run registers the interrupt, chooses the feed
 * and starts it. step does the SQLite work as the feed's producer and leaves a code and message in
 * variables that run turns into the QSqlError once the feed has returned.
 */
#include "engine/SqliteLongRun.h"

#include <QDateTime>
#include <QSqlError>
#include <QTime>
#include <sqlite3.h>
#include <type_traits>

#include "engine/CancelToken.h"
#include "engine/LongQuery.h"
#include "engine/RawRows.h"
#include "engine/RowFeed.h"
#include "engine/SqliteBind.h"

namespace {

// As QSQLITE reads them with high precision.
QVariant columnValue(sqlite3_stmt *statement, int column)
{
    switch (sqlite3_column_type(statement, column)) {
    case SQLITE_INTEGER:
        return qlonglong(sqlite3_column_int64(statement, column));
    case SQLITE_FLOAT:
        return sqlite3_column_double(statement, column);
    case SQLITE_BLOB:
        return QByteArray(static_cast<const char *>(sqlite3_column_blob(statement, column)),
                          sqlite3_column_bytes(statement, column));
    case SQLITE_NULL:
        return {};
    default:
        // The size comes in bytes: a text of five UTF-16 units gives 10 / 2 = 5.
        return QString(reinterpret_cast<const QChar *>(sqlite3_column_text16(statement, column)),
                       sqlite3_column_bytes16(statement, column) / int(sizeof(QChar)));
    }
}

// A value as it is stored: the text's own UTF-8 bytes when they are well
// formed (what columnValue's QString holds, encoded again), else as
// columnValue reads it.
void addRaw(RawRows &rows, sqlite3_stmt *statement, int column)
{
    switch (sqlite3_column_type(statement, column)) {
    case SQLITE_INTEGER:
        rows.addInteger(sqlite3_column_int64(statement, column));
        return;
    case SQLITE_FLOAT:
        rows.addReal(sqlite3_column_double(statement, column));
        return;
    case SQLITE_BLOB:
        rows.addBlob(static_cast<const char *>(sqlite3_column_blob(statement, column)),
                     sqlite3_column_bytes(statement, column));
        return;
    case SQLITE_NULL:
        rows.addNull();
        return;
    default: {
        const char *text = reinterpret_cast<const char *>(sqlite3_column_text(statement, column));
        const int length = sqlite3_column_bytes(statement, column);
        // Malformed bytes go through SQLite's own UTF-16 conversion, so both kinds of sink get the
        // same text.
        if (QByteArrayView(text, length).isValidUtf8())
            rows.addText(text, length);
        else
            rows.addValue(columnValue(statement, column));
        return;
    }
    }
}

// Rows a batch holds before it is handed over, and the bytes it may grow to.
constexpr qsizetype batchRows = 1024;
// The limits are tested after a row is added, so the last row may carry a batch past this one.
// Rows of 64 KiB end a batch at about the eighth (8 * 64 = 512), long before 1024 rows.
constexpr qsizetype batchBytes = 512 * 1024;

// Steps the statement on the worker, handing each row (or batch of rows) to
// `push`; a failure's code and message are kept for the calling thread.
template <class Feed>
void step(sqlite3 *db, const LongQuery &query, Feed &feed, int &failure, QString &message)
{
    sqlite3_stmt *statement = nullptr;
    const QByteArray sql = query.sql.toUtf8();
    int code = sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &statement, nullptr);
    if (code == SQLITE_OK) {
        for (int i = 0; i < query.values.size(); ++i)
            SqliteBind::bind(statement, i + 1, query.values.at(i));
        const int columns = sqlite3_column_count(statement);
        if constexpr (std::is_same_v<Feed, RawFeed>) {
            RawRows batch(columns);
            bool more = true;
            // `more` is tested first, so once the feed declines a batch the statement is not
            // stepped again and `code` stays SQLITE_ROW.
            while (more && (code = sqlite3_step(statement)) == SQLITE_ROW) {
                for (int c = 0; c < columns; ++c)
                    addRaw(batch, statement, c);
                if (batch.rows() >= batchRows || batch.heldBytes() >= batchBytes) {
                    more = feed.push(std::move(batch));
                    // The pushed batch was moved from, so it is replaced before the next row; a
                    // recycled one is kept only if its column count fits.
                    batch = feed.recycled();
                    if (batch.columns() != columns)
                        batch = RawRows(columns);
                }
            }
            // The remainder goes out only after a complete run: 2500 small rows make two full
            // batches and one of 452. After an error it is dropped.
            if (more && !batch.isEmpty() && (code == SQLITE_DONE))
                feed.push(std::move(batch));
        } else {
            while ((code = sqlite3_step(statement)) == SQLITE_ROW) {
                QVariantList row;
                row.reserve(columns);
                for (int c = 0; c < columns; ++c)
                    row.append(columnValue(statement, c));
                if (!feed.push(std::move(row)))
                    break;
            }
        }
        // SQLITE_ROW here means the feed ended the loop, and a stopped feed may have interrupted
        // the step; neither is a failure. A statement that would not prepare never gets here, so
        // its error is kept.
        if (code == SQLITE_DONE || code == SQLITE_ROW || feed.stopped())
            code = SQLITE_OK;
    }
    if (code != SQLITE_OK) {
        failure = code;
        message = QString::fromUtf8(sqlite3_errmsg(db));
    }
    sqlite3_finalize(statement);
}

} // namespace

bool SqliteLongRun::run(sqlite3 *db, const LongQuery &query, QSqlError &error)
{
    const auto interrupt = [db] { sqlite3_interrupt(db); };
    query.token.setInterrupt(interrupt);
    int failure = SQLITE_OK;
    QString message;
    try {
        if (query.rawSink)
            RawFeed::run([&](RawFeed &feed) { step(db, query, feed, failure, message); },
                         [&](RawRows &&rows) { return query.rawSink(rows); }, interrupt, query.token, rawFeedAhead);
        else
            RowFeed::run([&](RowFeed &feed) { step(db, query, feed, failure, message); }, query.sink, interrupt,
                         query.token, rowFeedAhead);
    } catch (...) {
        // The token must let go of the interrupt on this path too, or a later cancel would
        // interrupt whatever the handle then runs.
        query.token.clearInterrupt();
        throw;
    }
    query.token.clearInterrupt();
    if (failure == SQLITE_OK)
        return true;
    error = QSqlError(QString(), message, QSqlError::StatementError, QString::number(failure));
    return false;
}

#pragma once

#include <QList>
#include <QString>
#include <QVariantList>
#include <functional>

class CancelToken;
class Connection;
class RawRows;

// One statement that may take long (a sort or filter no index answers, an
// export's SELECT), run on the table's own connection by the engine's own
// means while the calling GUI thread keeps its event loop turning: the window
// paints from memory and the work can be cancelled.
//
// It runs inside a savepoint while a transaction has begun, so a cancel or an
// engine error rolls back to it and the transaction, with the rows posted in
// it, stays. The server's statement_timeout and the client's deadline do not
// apply: the user can cancel instead. Nothing else may use the connection
// until run() returns (user input is held off by whoever presents the work).
class LongStatement {
public:
    // Called on the calling thread with each row in order (NULL: an invalid
    // QVariant); returns false to stop reading.
    using RowSink = std::function<bool(QVariantList &&row)>;
    // Called with batches of rows in the engine's own form (RawRows), on the
    // engines that read them so (SQLite on its own handle, PostgreSQL);
    // returns false to stop reading.
    using RawSink = std::function<bool(const RawRows &rows)>;

    // `token`: the work's own; null: the current one (CancelToken::current),
    // else a token of the statement's own, presented as long work. Raises
    // EAbort when cancelled, EDatabaseError with `what` in front of the
    // engine's message when the engine refuses, EConnectionLost when the
    // connection broke.
    static void run(Connection &connection, const QString &sql, const QVariantList &values, const QString &what,
                    const RowSink &sink, CancelToken *token = nullptr);
    // As run(), the rows going to `rawSink` where the engine offers them in
    // its own form, else to `sink`. PostgreSQL reads them with COPY ... TO
    // STDOUT, the bound values written into the statement as literals.
    static void runRaw(Connection &connection, const QString &sql, const QVariantList &values, const QString &what,
                       const RowSink &sink, const RawSink &rawSink, CancelToken *token = nullptr);
    // The rows after the first `skipRows`, up to `maxRows` (all when negative).
    static QList<QVariantList> select(Connection &connection, const QString &sql, const QVariantList &values,
                                      const QString &what, qint64 maxRows = -1, qint64 skipRows = 0,
                                      CancelToken *token = nullptr);
};

/*
 * Executes one statement on a worker and pushes its rows into a RowFeed, while the calling thread
 * hands them to the query's sink. Handles and parameter buffers are set up before the worker
 * starts and outlive it, since the driver reads the buffers during execution. The worker leaves
 * its error in `failed`, which is looked at only after the feed has finished. The cancel token is
 * both polled between rows and wired to SQLCancel, so a cancel can also reach a driver call that
 * is still blocked.
 */
#include "engine/OdbcLongRun.h"

#include <QSqlError>
#include <QStringList>
#include <QVarLengthArray>
#include <optional>
#include <sqlext.h>
#include <sqlucode.h>

#include "engine/CancelToken.h"
#include "engine/LongQuery.h"
#include "engine/OdbcHandle.h"
#include "engine/OdbcValues.h"
#include "engine/RowFeed.h"

namespace {

// The statement's diagnostics: the messages as QODBC joins them, the
// SQLSTATEs as the code (the dialect tells a broken link by them).
QSqlError failure(SQLHSTMT statement, const QString &what)
{
    QStringList messages;
    QStringList states;
    QVarLengthArray<SQLWCHAR, SQL_MAX_MESSAGE_LENGTH + 1> text(SQL_MAX_MESSAGE_LENGTH + 1);
    for (SQLSMALLINT record = 1;; ++record) {
        SQLWCHAR state[SQL_SQLSTATE_SIZE + 1] = {};
        SQLINTEGER native = 0;
        SQLSMALLINT length = 0;
        const SQLRETURN r = SQLGetDiagRecW(SQL_HANDLE_STMT, statement, record, state, &native, text.data(),
                                           SQLSMALLINT(text.size()), &length);
        if (!SQL_SUCCEEDED(r))
            break;
        // Steps back one record so that the loop's increment reads the same one again, now into a
        // buffer with room for the text and its NUL.
        if (length >= text.size()) { // the whole message, then
            text.resize(length + 1);
            --record;
            continue;
        }
        messages.append(QString::fromUtf16(reinterpret_cast<const char16_t *>(text.data()), length));
        states.append(QString::fromUtf16(reinterpret_cast<const char16_t *>(state)));
    }
    return QSqlError(what, messages.join(QLatin1Char(' ')), QSqlError::StatementError, states.join(QLatin1Char(';')));
}

} // namespace

bool OdbcLongRun::run(const Link &link, const LongQuery &query, QSqlError &error)
{
    OdbcHandle statement(SQL_HANDLE_STMT, link.connection);
    std::optional<OdbcHandle> idle;
    if (link.cancelThroughIdleHandle)
        idle.emplace(SQL_HANDLE_STMT, link.connection);
    // Both handles are needed before anything is sent; without the idle one a cancel would have no
    // handle to go through.
    if (!statement || (idle && !*idle)) {
        error = QSqlError(QStringLiteral("Unable to allocate a statement handle"), QString(),
                          QSqlError::ConnectionError);
        return false;
    }
    // The driver is asked for its timestamp size only when a QDateTime is bound, which spares
    // other statements a catalog query. This happens here, before the worker uses the connection.
    OdbcValues::Parameters parameters(query.values, link.wide,
                                      OdbcValues::Parameters::needsTimestampSize(query.values)
                                          ? OdbcValues::Parameters::timestampSize(link.connection)
                                          : 19);
    const SQLHSTMT handle = statement.get();
    const SQLHSTMT cancelHandle = idle ? idle->get() : handle;
    const auto interrupt = [cancelHandle] { SQLCancel(cancelHandle); };

    // Set by the worker, read once it ended.
    std::optional<QSqlError> failed;
    const auto read = [&](RowFeed &feed) {
        SQLSetStmtAttr(handle, SQL_ATTR_CURSOR_TYPE, reinterpret_cast<SQLPOINTER>(SQL_CURSOR_FORWARD_ONLY),
                       SQL_IS_UINTEGER);
        if (!parameters.bind(handle)) {
            failed = failure(handle, QStringLiteral("Unable to bind variable"));
            return;
        }
        // A cancel that came before execution had nothing running to interrupt, so the token is
        // asked once more before the statement goes out.
        if (query.token.cancelled()) {
            failed = QSqlError(QStringLiteral("Operation cancelled"), QString(), QSqlError::StatementError);
            return;
        }
        const std::u16string sql = query.sql.toStdU16String();
        SQLRETURN r = SQLExecDirectW(handle, reinterpret_cast<SQLWCHAR *>(const_cast<char16_t *>(sql.data())),
                                     SQLINTEGER(sql.size()));
        // SQL_NO_DATA is no error here: an UPDATE or DELETE that touched no row answers with it.
        if (!SQL_SUCCEEDED(r) && r != SQL_NO_DATA) {
            failed = failure(handle, QStringLiteral("Unable to execute statement"));
            return;
        }
        const std::vector<OdbcValues::Column> columns = OdbcValues::describe(handle);
        // Without a result set there is nothing to fetch, and the run counts as a success.
        if (columns.empty())
            return;
        // A driver that holds the rows already goes on handing them over
        // after a cancel; the worker stops itself then.
        while (!query.token.cancelled()) {
            r = SQLFetch(handle);
            if (r == SQL_NO_DATA)
                return;
            if (!SQL_SUCCEEDED(r)) {
                // Once the feed has been stopped, a failing fetch is not reported as an error of
                // the statement.
                if (!feed.stopped())
                    failed = failure(handle, QStringLiteral("Unable to fetch next"));
                return;
            }
            QVariantList row;
            row.reserve(qsizetype(columns.size()));
            for (size_t c = 0; c < columns.size(); ++c)
                row.append(OdbcValues::read(handle, int(c), columns[c], link.wide));
            if (!feed.push(std::move(row)))
                return;
        }
        // Reached only when the token ended the loop; the other ways out return from inside it.
        if (!feed.stopped())
            failed = QSqlError(QStringLiteral("Operation cancelled"), QString(), QSqlError::StatementError);
    };

    query.token.setInterrupt(interrupt);
    try {
        RowFeed::run(read, query.sink, interrupt, query.token, rowFeedAhead);
    } catch (...) {
        // The interrupt holds a handle that dies with this function, so it is taken off the token
        // on the exception path as well as the normal one.
        query.token.clearInterrupt();
        throw;
    }
    query.token.clearInterrupt();
    if (!failed)
        return true;
    error = *failed;
    return false;
}

#include "engine/PostgresCopyOut.h"

#include <QSqlError>
#include <QStringList>
#include <charconv>
#include <cmath>
#include <cstring>
#include <exception>
#include <limits>
#include <memory>
#include <vector>

#include "engine/CancelToken.h"
#include "engine/LongQuery.h"
#include "engine/PostgresLongRun.h"
#include "engine/PostgresText.h"
#include "engine/RawRows.h"

namespace {

using Result = std::unique_ptr<PGresult, decltype(&PQclear)>;
using namespace PostgresText;

constexpr qsizetype batchRows = 1024;

// The results of the statement sent last, read to their end; false with
// `error` set when one was a refusal or the connection failed.
bool results(PGconn *connection, LongLoop &loop, std::vector<Result> &out, QSqlError &error)
{
    bool failed = false;
    whileWaiting(connection, loop, [&] {
        if (!PQconsumeInput(connection)) {
            error = failure(connection, nullptr);
            failed = true;
            return true;
        }
        while (!PQisBusy(connection)) {
            PGresult *result = PQgetResult(connection);
            if (!result)
                return true;
            const ExecStatusType status = PQresultStatus(result);
            if ((status == PGRES_FATAL_ERROR || status == PGRES_BAD_RESPONSE) && !failed) {
                error = failure(connection, result);
                failed = true;
            }
            out.emplace_back(result, PQclear);
        }
        return false;
    });
    return !failed;
}

// The results of a statement just sent (`sent`: what libpq's send call
// returned), read to their end.
bool sentResults(bool sent, PGconn *connection, LongLoop &loop, std::vector<Result> &out, QSqlError &error)
{
    if (!sent) {
        error = failure(connection, nullptr);
        return false;
    }
    return results(connection, loop, out, error);
}

// One COPY text field unescaped in place (backslash sequences); returns its
// new length.
qsizetype unescape(char *text, qsizetype length)
{
    char *out = static_cast<char *>(std::memchr(text, '\\', size_t(length)));
    if (!out)
        return length;
    const char *in = out;
    const char *end = text + length;
    while (in < end) {
        const char c = *in++;
        if (c != '\\' || in == end) {
            *out++ = c;
            continue;
        }
        const char e = *in++;
        switch (e) {
        case 'b': *out++ = '\b'; break;
        case 'f': *out++ = '\f'; break;
        case 'n': *out++ = '\n'; break;
        case 'r': *out++ = '\r'; break;
        case 't': *out++ = '\t'; break;
        case 'v': *out++ = '\v'; break;
        case 'x':
        case '0': case '1': case '2': case '3': case '4': case '5': case '6': case '7': {
            // Not written by COPY TO; read as COPY FROM would.
            const bool hex = e == 'x';
            int value = hex ? 0 : e - '0';
            int digits = hex ? 0 : 1;
            while (in < end && digits < (hex ? 2 : 3)) {
                const char d = *in;
                int v = -1;
                if (d >= '0' && d <= '7')
                    v = d - '0';
                else if (hex && d >= '8' && d <= '9')
                    v = d - '0';
                else if (hex && ((d | 0x20) >= 'a' && (d | 0x20) <= 'f'))
                    v = (d | 0x20) - 'a' + 10;
                if (v < 0)
                    break;
                value = value * (hex ? 16 : 8) + v;
                ++digits;
                ++in;
            }
            if (hex && digits == 0)
                *out++ = 'x';
            else
                *out++ = char(value);
            break;
        }
        default: *out++ = e; break;
        }
    }
    return out - text;
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    c = char(c | 0x20);
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// A bytea the server wrote in hex ("\x0a1b..."), added as its bytes; false
// for any other form (the general reading decides).
bool addHexBytea(RawRows &rows, const char *text, qsizetype length)
{
    if (length < 2 || text[0] != '\\' || text[1] != 'x' || length % 2)
        return false;
    for (qsizetype i = 2; i < length; ++i) {
        if (hexDigit(text[i]) < 0)
            return false;
    }
    const qsizetype size = (length - 2) / 2;
    char *out = rows.addSpace(RawRows::Type::Blob, size);
    for (qsizetype i = 0; i < size; ++i)
        out[i] = char(hexDigit(text[2 + 2 * i]) << 4 | hexDigit(text[3 + 2 * i]));
    return true;
}

// One value of COPY's output (unescaped, NUL-terminated), in the raw form
// that writes as PostgresText::value() would read it.
void addValue(RawRows &rows, Oid type, char *text, qsizetype length)
{
    const auto general = [&] { rows.addValue(PostgresText::value(type, text, int(length))); };
    switch (type) {
    case Int2:
    case Int4:
    case Int8:
    case OidType: {
        qint64 number = 0;
        const auto result = std::from_chars(text, text + length, number);
        if (result.ec == std::errc() && result.ptr == text + length)
            rows.addInteger(number);
        else
            general();
        return;
    }
    case Float4:
    case Float8: {
        double number = 0;
        const auto result = std::from_chars(text, text + length, number);
        // The specials and any unusual form: as the general reading has them.
        if (result.ec == std::errc() && result.ptr == text + length && std::isfinite(number))
            rows.addReal(number);
        else
            general();
        return;
    }
    case Bytea:
        if (!addHexBytea(rows, text, length))
            general();
        return;
    case Bool:
    case Date:
    case Time:
    case Timestamp:
    case TimestampTz:
        general();
        return;
    default:
        // Read as text by QPSQL (numeric, uuid, json, arrays, the columns read ::text ...).
        if (QByteArrayView(text, length).isValidUtf8())
            rows.addText(text, length);
        else
            general();
        return;
    }
}

// The server's names of the placeholders' types, for the casts of the
// literals that take their place.
bool typeNames(PGconn *connection, LongLoop &loop, const PGresult *described, QList<QByteArray> &names,
               QSqlError &error)
{
    QByteArray oids("{");
    for (int i = 0; i < PQnparams(described); ++i) {
        if (i > 0)
            oids += ',';
        oids += QByteArray::number(PQparamtype(described, i));
    }
    oids += '}';
    const char *values[] = {oids.constData()};
    std::vector<Result> out;
    if (!sentResults(PQsendQueryParams(connection,
                                       "SELECT format_type(t, NULL) FROM unnest($1::oid[]) WITH ORDINALITY AS u(t, n)"
                                       " ORDER BY n",
                                       1, nullptr, values, nullptr, nullptr, 0),
                     connection, loop, out, error))
        return false;
    for (const Result &result : out) {
        if (PQresultStatus(result.get()) != PGRES_TUPLES_OK)
            continue;
        for (int row = 0; row < PQntuples(result.get()); ++row)
            names.append(QByteArray(PQgetvalue(result.get(), row, 0)));
    }
    if (names.size() == PQnparams(described))
        return true;
    error = failure(connection, nullptr);
    return false;
}

// The statement with each placeholder replaced by its value as a literal
// cast to the placeholder's type: CAST('text' AS type), CAST(NULL AS type).
bool inlined(PGconn *connection, const LongQuery &query, const QList<QByteArray> &types, QByteArray &sql,
             QSqlError &error)
{
    bool escaped = true;
    sql = PostgresText::replacePlaceholders(query.sql, [&](int number) {
        const int index = number - 1;
        if (index >= query.values.size() || index >= types.size()) {
            escaped = false;
            return QByteArray();
        }
        QByteArray literal("NULL");
        if (const auto text = PostgresText::parameter(query.values.at(index))) {
            char *quoted = PQescapeLiteral(connection, text->constData(), size_t(text->size()));
            if (!quoted) {
                escaped = false;
                return QByteArray();
            }
            literal = quoted;
            PQfreemem(quoted);
        }
        return QByteArray("CAST(" + literal + " AS " + types.at(index) + ')');
    });
    if (!escaped)
        error = failure(connection, nullptr);
    return escaped;
}

// Reads the COPY's rows as they come and hands them over in batches; the
// rest of the results once the data ends.
class CopyReader {
public:
    CopyReader(PGconn *connection, const LongQuery &query, const std::vector<Oid> &types, PGcancel *cancel)
        : m_connection(connection), m_query(query), m_types(types), m_cancel(cancel), m_rows(int(types.size()))
    {
    }

    // One turn: what has come. True once the results have ended.
    bool step()
    {
        if (!PQconsumeInput(m_connection)) {
            fail(failure(m_connection, nullptr));
            return true;
        }
        while (!m_copyEnded) {
            char *line = nullptr;
            const int length = PQgetCopyData(m_connection, &line, 1);
            if (length > 0) {
                if (m_reading)
                    parse(line, length);
                PQfreemem(line);
                if (m_rows.rows() >= batchRows)
                    deliver();
                continue;
            }
            deliver();
            if (length == 0)
                return false; // more to come
            m_copyEnded = true; // -1: the data ended; -2: the connection failed (its result says so)
        }
        while (!PQisBusy(m_connection)) {
            PGresult *result = PQgetResult(m_connection);
            if (!result)
                return true;
            const ExecStatusType status = PQresultStatus(result);
            if (status == PGRES_FATAL_ERROR || status == PGRES_BAD_RESPONSE)
                fail(failure(m_connection, result));
            PQclear(result);
        }
        return false;
    }

    bool failed() const { return m_failed; }
    const QSqlError &error() const { return m_error; }
    std::exception_ptr thrown() const { return m_thrown; }

private:
    void fail(const QSqlError &error)
    {
        // A refusal after the sink stopped it is the cancel asked for.
        if (m_failed || m_stopped)
            return;
        m_error = error;
        m_failed = true;
    }

    // One line of COPY's text form: fields separated by tabs, \N for NULL,
    // backslash escapes; the line ends with a newline.
    void parse(char *line, int length)
    {
        char *at = line;
        char *end = line + length;
        if (end > at && end[-1] == '\n')
            --end;
        const int columns = int(m_types.size());
        for (int column = 0; column < columns; ++column) {
            char *fieldEnd = column + 1 < columns ? static_cast<char *>(std::memchr(at, '\t', size_t(end - at))) : end;
            if (!fieldEnd)
                fieldEnd = end; // a short line: not written by the server
            const qsizetype raw = fieldEnd - at;
            if (raw == 2 && at[0] == '\\' && at[1] == 'N') {
                m_rows.addNull();
            } else {
                const qsizetype size = unescape(at, raw);
                const char kept = at[size];
                at[size] = '\0'; // the general reading takes NUL-terminated text
                addValue(m_rows, m_types[std::size_t(column)], at, size);
                at[size] = kept;
            }
            at = fieldEnd < end ? fieldEnd + 1 : end;
        }
    }

    void deliver()
    {
        if (m_rows.isEmpty())
            return;
        if (m_reading)
            m_reading = handOver([&] { return m_query.rawSink(m_rows); }, m_cancel, m_thrown, m_stopped);
        m_rows.clear();
    }

    PGconn *m_connection;
    const LongQuery &m_query;
    const std::vector<Oid> &m_types;
    PGcancel *m_cancel;
    RawRows m_rows;
    bool m_reading = true; // the sink still wants rows
    bool m_copyEnded = false;
    bool m_failed = false;
    bool m_stopped = false; // cancelled here because the sink wanted no more
    QSqlError m_error;
    std::exception_ptr m_thrown;
};

// The steps before the COPY runs: the statement prepared and described, the
// placeholders replaced. False with `error` set when the server refused.
bool prepare(PGconn *connection, LongLoop &loop, const LongQuery &query, QByteArray &copy, std::vector<Oid> &types,
             QSqlError &error)
{
    const QByteArray numbered = PostgresLongRun::numberedPlaceholders(query.sql);
    std::vector<Result> out;
    if (!sentResults(PQsendPrepare(connection, "", numbered.constData(), int(query.values.size()), nullptr),
                     connection, loop, out, error))
        return false;
    out.clear();
    if (!sentResults(PQsendDescribePrepared(connection, ""), connection, loop, out, error))
        return false;
    const PGresult *described = nullptr;
    for (const Result &result : out) {
        if (PQresultStatus(result.get()) == PGRES_COMMAND_OK)
            described = result.get();
    }
    if (!described) {
        error = failure(connection, nullptr);
        return false;
    }
    for (int column = 0; column < PQnfields(described); ++column)
        types.push_back(PQftype(described, column));
    QList<QByteArray> names;
    if (PQnparams(described) > 0 && !typeNames(connection, loop, described, names, error))
        return false;
    QByteArray select;
    if (!inlined(connection, query, names, select, error))
        return false;
    copy = "COPY (" + select + ") TO STDOUT";
    return true;
}

} // namespace

bool PostgresCopyOut::run(PGconn *connection, const LongQuery &query, QSqlError &error)
{
    const PostgresText::TokenCancel cancel(connection, query.token);
    PGcancel *handle = cancel.handle();

    LongLoop loop;
    QByteArray copy;
    std::vector<Oid> types;
    if (!prepare(connection, loop, query, copy, types, error))
        return false;
    if (query.token.cancelled()) {
        // Between statements no server work hears the cancel: it is taken here.
        error = QSqlError(QString(), QStringLiteral("canceling statement due to user request"),
                          QSqlError::StatementError, QStringLiteral("57014"));
        return false;
    }
    if (!PQsendQuery(connection, copy.constData())) {
        error = failure(connection, nullptr);
        return false;
    }
    // The first result opens the data (PGRES_COPY_OUT) or refuses the statement.
    bool refused = false;
    whileWaiting(connection, loop, [&] {
        if (!PQconsumeInput(connection)) {
            error = failure(connection, nullptr);
            refused = true;
            return true;
        }
        if (PQisBusy(connection))
            return false;
        PGresult *result = PQgetResult(connection);
        if (!result || PQresultStatus(result) != PGRES_COPY_OUT) {
            error = failure(connection, result);
            refused = true;
        }
        PQclear(result);
        return true;
    });
    if (refused) {
        std::vector<Result> rest;
        QSqlError ignored;
        results(connection, loop, rest, ignored);
        return false;
    }
    CopyReader reader(connection, query, types, handle);
    whileWaiting(connection, loop, [&] { return reader.step(); });
    if (reader.thrown())
        std::rethrow_exception(reader.thrown());
    if (reader.failed()) {
        error = reader.error();
        return false;
    }
    return true;
}

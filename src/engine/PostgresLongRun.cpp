#include "engine/PostgresLongRun.h"

#include <QDateTime>
#include <QLocale>
#include <QSocketNotifier>
#include <QSqlError>
#include <charconv>
#include <cmath>
#include <exception>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "engine/CancelToken.h"
#include "engine/LongQuery.h"

namespace {

// Type oids of pg_type, as QPSQL tells them apart.
enum Oid : ::Oid {
    Bool = 16,
    Bytea = 17,
    Int8 = 20,
    Int2 = 21,
    Int4 = 23,
    OidType = 26,
    Float4 = 700,
    Float8 = 701,
    Date = 1082,
    Time = 1083,
    Timestamp = 1114,
    TimestampTz = 1184,
    Numeric = 1700,
};

// A bound value as text, the server reading it by the placeholder's
// context, as QPSQL's own statements do.
std::optional<QByteArray> parameterText(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    switch (value.userType()) {
    case QMetaType::Bool:
        return value.toBool() ? QByteArray("true") : QByteArray("false");
    case QMetaType::Double: {
        const double d = value.toDouble();
        if (std::isnan(d))
            return QByteArray("NaN");
        if (std::isinf(d))
            return d > 0 ? QByteArray("Infinity") : QByteArray("-Infinity");
        return QString::number(d, 'g', QLocale::FloatingPointShortest).toLatin1();
    }
    case QMetaType::QDate:
        return value.toDate().toString(Qt::ISODate).toLatin1();
    case QMetaType::QTime:
        return value.toTime().toString(Qt::ISODateWithMs).toLatin1();
    case QMetaType::QDateTime:
        return value.toDateTime().toString(Qt::ISODateWithMs).toLatin1();
    case QMetaType::QByteArray:
        return QByteArray("\\x") + value.toByteArray().toHex();
    default:
        return value.toString().toUtf8();
    }
}

// A number the server wrote in its plain decimal form, read straight from
// its bytes; nullopt for any other form (the slower general reading decides).
template <class T>
std::optional<T> plainNumber(const char *text, int length)
{
    T value{};
    const auto result = std::from_chars(text, text + length, value);
    if (result.ec != std::errc() || result.ptr != text + length)
        return std::nullopt;
    return value;
}

// A value read as text, converted as QPSQL converts it with high precision.
QVariant columnValue(const PGresult *result, int column)
{
    if (PQgetisnull(result, 0, column))
        return {};
    const char *text = PQgetvalue(result, 0, column);
    const int length = PQgetlength(result, 0, column);
    const auto string = [&] { return QString::fromUtf8(text, length); };
    switch (PQftype(result, column)) {
    case Bool:
        return text[0] == 't';
    case Int2:
    case Int4:
    case OidType:
        if (const auto number = plainNumber<int>(text, length))
            return *number;
        return string().toInt();
    case Int8:
        // QPSQL reads a value without a sign as unsigned.
        if (text[0] == '-') {
            if (const auto number = plainNumber<qlonglong>(text, length))
                return *number;
            return string().toLongLong();
        }
        if (const auto number = plainNumber<qulonglong>(text, length))
            return *number;
        return string().toULongLong();
    case Float4:
    case Float8:
        // The server spells the specials alone; every other value is digits.
        if (qstrcmp(text, "NaN") == 0)
            return std::numeric_limits<double>::quiet_NaN();
        if (qstrcmp(text, "Infinity") == 0)
            return std::numeric_limits<double>::infinity();
        if (qstrcmp(text, "-Infinity") == 0)
            return -std::numeric_limits<double>::infinity();
        if (const auto number = plainNumber<double>(text, length))
            return *number;
        return string().toDouble();
    case Date:
        return QDate::fromString(string(), Qt::ISODate);
    case Time:
        return QTime::fromString(string(), Qt::ISODateWithMs);
    case Timestamp:
        return QDateTime::fromString(string(), Qt::ISODateWithMs);
    case TimestampTz:
        return QDateTime::fromString(string(), Qt::ISODateWithMs).toLocalTime();
    case Bytea: {
        size_t size = 0;
        unsigned char *bytes = PQunescapeBytea(reinterpret_cast<const unsigned char *>(text), &size);
        const QByteArray value(reinterpret_cast<const char *>(bytes), qsizetype(size));
        PQfreemem(bytes);
        return value;
    }
    case Numeric:
    default:
        return string();
    }
}

QSqlError failure(PGconn *connection, const PGresult *result)
{
    const char *state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    QString message = QString::fromUtf8(result ? PQresultErrorMessage(result) : PQerrorMessage(connection));
    if (message.isEmpty())
        message = QString::fromUtf8(PQerrorMessage(connection));
    const QString code = state ? QString::fromLatin1(state) : QString();
    const bool broken = PQstatus(connection) == CONNECTION_BAD;
    return QSqlError(QString(), message.trimmed() + QLatin1Char('(') + code + QLatin1Char(')'),
                     broken ? QSqlError::ConnectionError : QSqlError::StatementError, code);
}

} // namespace

QByteArray PostgresLongRun::numberedPlaceholders(const QString &sql)
{
    QString out;
    out.reserve(sql.size() + 16);
    QChar quote;
    int number = 0;
    for (const QChar c : sql) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == u'\'' || c == u'"') {
            quote = c;
        } else if (c == u'?') {
            out += QLatin1Char('$') + QString::number(++number);
            continue;
        }
        out += c;
    }
    return out.toUtf8();
}

bool PostgresLongRun::run(PGconn *connection, const LongQuery &query, QSqlError &error)
{
    std::vector<std::optional<QByteArray>> texts;
    std::vector<const char *> values;
    for (const QVariant &value : query.values)
        texts.push_back(parameterText(value));
    for (const auto &text : texts)
        values.push_back(text ? text->constData() : nullptr);
    const QByteArray sql = numberedPlaceholders(query.sql);
    if (!PQsendQueryParams(connection, sql.constData(), int(values.size()), nullptr, values.data(), nullptr,
                           nullptr, 0)) {
        error = failure(connection, nullptr);
        return false;
    }
    PQsetSingleRowMode(connection);

    std::unique_ptr<PGcancel, void (*)(PGcancel *)> cancel(PQgetCancel(connection), PQfreeCancel);
    PGcancel *handle = cancel.get();
    query.token.setInterrupt([handle] {
        char message[256];
        if (handle)
            PQcancel(handle, message, sizeof message);
    });

    LongLoop loop;
    bool done = false;
    bool reading = true; // the sink still wants rows
    bool failed = false;
    bool stopped = false; // cancelled here because the sink wanted no more
    std::exception_ptr thrown;
    // Reads what has come; no exception leaves it, since it runs from the
    // event loop.
    auto take = [&] {
        if (!PQconsumeInput(connection)) {
            error = failure(connection, nullptr);
            failed = done = true;
            return;
        }
        while (!done && !PQisBusy(connection)) {
            PGresult *result = PQgetResult(connection);
            if (!result) {
                done = true;
                break;
            }
            const ExecStatusType status = PQresultStatus(result);
            if (status == PGRES_SINGLE_TUPLE && reading) {
                QVariantList row;
                const int columns = PQnfields(result);
                row.reserve(columns);
                for (int c = 0; c < columns; ++c)
                    row.append(columnValue(result, c));
                try {
                    reading = query.sink(std::move(row));
                } catch (...) {
                    thrown = std::current_exception();
                    reading = false;
                }
                // A sink that stops early leaves the rest to the server: it
                // is cancelled and the results read to their end.
                if (!reading && handle) {
                    char message[256];
                    PQcancel(handle, message, sizeof message);
                    stopped = true;
                }
            } else if (status == PGRES_FATAL_ERROR && !failed && !stopped) {
                error = failure(connection, result);
                failed = true;
            }
            PQclear(result);
        }
        loop.wake();
    };
    QSocketNotifier notifier(PQsocket(connection), QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, &notifier, [&] { take(); });
    take();
    loop.waitUntil([&] { return done; });
    query.token.clearInterrupt();
    if (thrown)
        std::rethrow_exception(thrown);
    return !failed;
}

/*
 * Converts values between Qt and the server's text form, and holds the shared steps for running
 * statements on a PGconn. A statement's values go out through parameter() and its placeholders
 * through replacePlaceholders(); whileWaiting() then drives the reading, in which value() decodes
 * cells, handOver() feeds the sink and failure() builds the error. A TokenCancel kept alive around
 * this lets another party stop the statement.
 */
#include "engine/PostgresText.h"

#include <QDateTime>
#include <QLocale>
#include <QSocketNotifier>
#include <QString>
#include <charconv>
#include <cmath>
#include <limits>

#include "engine/CancelToken.h"
#include "engine/LongQuery.h"

namespace PostgresText {

namespace {

// A number the server wrote in its plain decimal form, read straight from
// its bytes; nullopt for any other form (the slower general reading decides).
template <class T>
std::optional<T> plainNumber(const char *text, int length)
{
    T value{};
    const auto result = std::from_chars(text, text + length, value);
    // The whole text must be used up: "12" gives 12, but "12.5" read as an int stops at the dot
    // and gives nullopt, as does a number out of range.
    if (result.ec != std::errc() || result.ptr != text + length)
        return std::nullopt;
    return value;
}

} // namespace

std::optional<QByteArray> parameter(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    switch (value.userType()) {
    case QMetaType::Bool:
        return value.toBool() ? QByteArray("true") : QByteArray("false");
    case QMetaType::Double: {
        // The special values are spelled out with the names the server reads, since they have no
        // digits.
        const double d = value.toDouble();
        if (std::isnan(d))
            return QByteArray("NaN");
        if (std::isinf(d))
            return d > 0 ? QByteArray("Infinity") : QByteArray("-Infinity");
        // The shortest digits that read back as the same double, so 0.1 goes out as "0.1".
        return QString::number(d, 'g', QLocale::FloatingPointShortest).toLatin1();
    }
    case QMetaType::QDate:
        return value.toDate().toString(Qt::ISODate).toLatin1();
    case QMetaType::QTime:
        return value.toTime().toString(Qt::ISODateWithMs).toLatin1();
    case QMetaType::QDateTime:
        return value.toDateTime().toString(Qt::ISODateWithMs).toLatin1();
    case QMetaType::QByteArray:
        // The server's hex form for bytea: the bytes 01 and ff become `\x01ff`.
        return QByteArray("\\x") + value.toByteArray().toHex();
    default:
        return value.toString().toUtf8();
    }
}

QVariant value(Oid type, const char *text, int length)
{
    const auto string = [&] { return QString::fromUtf8(text, length); };
    switch (type) {
    case Bool:
        return text[0] == 't';
    case Int2:
    case Int4:
        if (const auto number = plainNumber<int>(text, length))
            return *number;
        return string().toInt();
    case OidType: // unsigned: above 2^31 an int would read 0
        if (const auto number = plainNumber<uint>(text, length))
            return *number;
        return string().toUInt();
    case Int8:
        // QPSQL reads a value without a sign as unsigned.
        if (text[0] == '-') {
            if (const auto number = plainNumber<qlonglong>(text, length))
                return *number;
            return string().toLongLong();
        }
        // So "5" arrives as a qulonglong and "-5" as a qlonglong, and a consumer has to expect
        // both types in one column.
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
        // The text carries a UTC offset; the result is the same instant in local time.
        return QDateTime::fromString(string(), Qt::ISODateWithMs).toLocalTime();
    case Bytea: {
        size_t size = 0;
        // libpq allocates this buffer, so the bytes are copied before PQfreemem. The size is
        // passed along because the data may contain zero bytes.
        unsigned char *bytes = PQunescapeBytea(reinterpret_cast<const unsigned char *>(text), &size);
        const QByteArray value(reinterpret_cast<const char *>(bytes), qsizetype(size));
        PQfreemem(bytes);
        return value;
    }
    // Stays text, so no digit is lost by going through a double.
    case Numeric:
    default:
        return string();
    }
}

QByteArray replacePlaceholders(const QString &sql, const std::function<QByteArray(int number)> &replacement)
{
    QByteArray out;
    out.reserve(sql.size() + 16);
    QChar quote;
    int number = 0;
    qsizetype from = 0; // start of the text not yet copied
    for (qsizetype at = 0; at < sql.size(); ++at) {
        const QChar c = sql.at(at);
        // A doubled quote closes and reopens at once, so the mark in `'it''s ?'` still counts as
        // quoted. Inside one kind of quote the other kind is plain text.
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == u'\'' || c == u'"') {
            quote = c;
        } else if (c == u'?') {
            // Copies everything since the last mark in one piece. For `a=? b` that is `a=`, then
            // the replacement for number 1; `from` becomes 3 and the tail ` b` is added after the
            // loop.
            out += QStringView(sql).sliced(from, at - from).toUtf8();
            out += replacement(++number);
            from = at + 1;
        }
    }
    out += QStringView(sql).sliced(from).toUtf8();
    return out;
}

QSqlError failure(PGconn *connection, const PGresult *result)
{
    // Only a result has an SQLSTATE; without one the code stays empty.
    const char *state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    QString message = QString::fromUtf8(result ? PQresultErrorMessage(result) : PQerrorMessage(connection));
    if (message.isEmpty())
        message = QString::fromUtf8(PQerrorMessage(connection));
    const QString code = state ? QString::fromLatin1(state) : QString();
    // Judged by the connection and not by the result, so a refusal that also dropped the
    // connection counts as a connection error.
    const bool broken = PQstatus(connection) == CONNECTION_BAD;
    // The code is both appended to the text and given as the native code: `duplicate key` with
    // 23505 reads `duplicate key(23505)`.
    return QSqlError(QString(), message.trimmed() + QLatin1Char('(') + code + QLatin1Char(')'),
                     broken ? QSqlError::ConnectionError : QSqlError::StatementError, code);
}

bool handOver(const std::function<bool()> &give, PGcancel *cancel, std::exception_ptr &thrown, bool &stopped)
{
    // Stays false when `give` throws, so an exception takes the same path as a sink that wants no
    // more.
    bool more = false;
    try {
        more = give();
    } catch (...) {
        thrown = std::current_exception();
    }
    // Without a cancel handle `stopped` stays false, and the remaining rows simply have to be
    // read.
    if (!more && cancel) {
        char message[256];
        PQcancel(cancel, message, sizeof message);
        stopped = true;
    }
    return more;
}

void whileWaiting(PGconn *connection, LongLoop &loop, const std::function<bool()> &step)
{
    // libpq may already hold data it has read, for which the socket would not signal again, so the
    // first step does not wait.
    bool done = step();
    if (done)
        return;
    bool inside = false;
    // Declared after `done` and `inside`, which its handler refers to, so it is destroyed before
    // them.
    QSocketNotifier notifier(PQsocket(connection), QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, &notifier, [&] {
        // An event can still come after the last step, when there is nothing left to read.
        if (inside || done)
            return;
        inside = true;
        done = step();
        inside = false;
        loop.wake();
    });
    loop.waitUntil([&] { return done; });
}

// PQgetCancel may give null; the unique_ptr then frees nothing and the interrupt does nothing.
TokenCancel::TokenCancel(PGconn *connection, CancelToken &token)
    : m_cancel(PQgetCancel(connection), PQfreeCancel), m_token(token)
{
    PGcancel *cancel = m_cancel.get();
    m_token.setInterrupt([cancel] {
        char message[256];
        if (cancel)
            PQcancel(cancel, message, sizeof message);
    });
}

// This body runs before m_cancel is destroyed, which gives the order the interrupt's raw pointer
// depends on.
TokenCancel::~TokenCancel()
{
    m_token.clearInterrupt();
}

} // namespace PostgresText

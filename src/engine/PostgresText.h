#pragma once

#include <QByteArray>
#include <QSqlError>
#include <QVariant>
#include <exception>
#include <functional>
#include <libpq-fe.h>
#include <memory>
#include <optional>

class CancelToken;
class LongLoop;
class QString;

// Values between libpq's text form and Qt's, as QPSQL converts them (with
// high precision), for the statements run on its PGconn directly.
namespace PostgresText {

// Type oids of pg_type, as QPSQL tells them apart.
enum TypeOid : Oid {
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

// A value the server wrote as text (`text` NUL-terminated after `length`),
// read as QPSQL reads a value of type `type`.
QVariant value(Oid type, const char *text, int length);
// A bound value as text, the server reading it by the placeholder's
// context, as QPSQL's own statements do; nullopt for NULL.
std::optional<QByteArray> parameter(const QVariant &value);
// "?" placeholders outside quotes replaced by what `replacement` gives for
// each (numbered from 1), as UTF-8.
QByteArray replacePlaceholders(const QString &sql, const std::function<QByteArray(int number)> &replacement);
// The server's refusal (or the connection's fault when `result` is null).
QSqlError failure(PGconn *connection, const PGresult *result);
// Gives rows to a sink from the socket's event, which no exception may
// leave: what `give` throws is kept in `thrown`. A sink that stops early
// (or throws) leaves the rest to the server: the statement is cancelled
// (`stopped` set) and its results are read to their end by the caller.
// Returns whether the sink wants more.
bool handOver(const std::function<bool()> &give, PGcancel *cancel, std::exception_ptr &thrown, bool &stopped);

// Calls `step` at once, then whenever the connection's socket is readable,
// the event loop turning meanwhile, until it returns true. A step that lets
// events through does not run again inside itself.
void whileWaiting(PGconn *connection, LongLoop &loop, const std::function<bool()> &step);

// While it lives, a cancel of `token` sends PQcancel for `connection`'s
// statement; the token's interrupt is taken back before the cancel handle
// is freed, so a later cancel of the same token reaches nothing freed.
class TokenCancel {
public:
    TokenCancel(PGconn *connection, CancelToken &token);
    ~TokenCancel();
    TokenCancel(const TokenCancel &) = delete;
    TokenCancel &operator=(const TokenCancel &) = delete;
    PGcancel *handle() const { return m_cancel.get(); }

private:
    std::unique_ptr<PGcancel, void (*)(PGcancel *)> m_cancel;
    CancelToken &m_token;
};

} // namespace PostgresText

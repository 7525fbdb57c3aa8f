/*
 * Copies the login of an open Qt MySQL session and later uses it to stop that session's running
 * statement from a second connection. The copy has to be made while the session is open, because
 * it is read from the driver's own client handle. After that the session's handle is no longer
 * touched: a kill creates, uses and closes a handle of its own and changes no member.
 */
#include "engine/MariaDbKiller.h"

#include <QSqlDriver>
#include <algorithm>
#include <cstring>
#include <mysql.h>

#include "engine/Connection.h"

namespace {

const char *orNull(const std::string &text)
{
    // For host, user and socket a null pointer makes the client library use its default.
    return text.empty() ? nullptr : text.c_str();
}

std::string copied(const char *text)
{
    return text ? std::string(text) : std::string();
}

} // namespace

std::shared_ptr<const MariaDbKiller> MariaDbKiller::of(const Connection &connection)
{
    const QSqlDatabase db = connection.database();
    if (!db.driver() || !db.isOpen())
        return nullptr;
    const QVariant handle = db.driver()->handle();
    // constData() is untyped, so the type name must be checked before the cast; both spellings
    // mean a pointer to the same struct.
    if (!handle.isValid() || (qstrcmp(handle.typeName(), "MYSQL*") != 0 && qstrcmp(handle.typeName(), "st_mysql*") != 0))
        return nullptr;
    MYSQL *session = *static_cast<MYSQL *const *>(handle.constData());
    return session ? std::make_shared<const MariaDbKiller>(session) : nullptr;
}

MariaDbKiller::MariaDbKiller(st_mysql *session)
    : m_host(copied(session->host)), m_user(copied(session->user)), m_password(copied(session->passwd)),
      m_socket(copied(session->unix_socket)), m_port(session->port), m_sessionId(mysql_thread_id(session)),
      m_tls(mysql_get_ssl_cipher(session) != nullptr)
{
}

MariaDbKiller::~MariaDbKiller()
{
    std::fill(m_password.begin(), m_password.end(), '\0');
}

bool MariaDbKiller::killQuery() const
{
    MYSQL *killer = mysql_init(nullptr);
    if (!killer)
        return false;
    const unsigned int seconds = 1;
    mysql_options(killer, MYSQL_OPT_CONNECT_TIMEOUT, &seconds);
    mysql_options(killer, MYSQL_OPT_READ_TIMEOUT, &seconds);
    mysql_options(killer, MYSQL_OPT_WRITE_TIMEOUT, &seconds);
    if (m_tls) // as the session itself asked for it (MariaDbTls)
        mysql_ssl_set(killer, nullptr, nullptr, nullptr, "/etc/ssl/certs", nullptr);
    bool killed = false;
    if (mysql_real_connect(killer, orNull(m_host), orNull(m_user), m_password.c_str(), nullptr, m_port,
                           orNull(m_socket), 0)) {
        if (MYSQL_STMT *statement = mysql_stmt_init(killer)) {
            static const char sql[] = "KILL QUERY ?";
            // The bind needs a writable pointer, and the members are const here.
            unsigned long long id = m_sessionId;
            MYSQL_BIND bind;
            // Zeroed so that the length and null pointers not set below do not hold stray
            // addresses.
            std::memset(&bind, 0, sizeof bind);
            bind.buffer_type = MYSQL_TYPE_LONGLONG;
            bind.buffer = &id;
            bind.is_unsigned = 1;
            // The length leaves out the closing zero byte: 13 - 1 = 12. The first failing step
            // ends the chain and leaves `killed` false.
            killed = mysql_stmt_prepare(statement, sql, sizeof sql - 1) == 0 && mysql_stmt_bind_param(statement, &bind) == 0
                && mysql_stmt_execute(statement) == 0;
            mysql_stmt_close(statement);
        }
    }
    // Needed after a failed connect too, as it also frees what mysql_init allocated.
    mysql_close(killer);
    return killed;
}

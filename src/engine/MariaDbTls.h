#pragma once

#include <QString>

class Connection;
struct AliasDefinition;

// The SSLMode of a MariaDB alias, in libpq's words, as far as Qt's MySQL
// driver can carry it out: `disable` talks in the clear; `allow` and `prefer`
// encrypt when the server offers it; `require` also refuses a session the
// server did not encrypt. Qt's driver cannot ask the client library to check
// the server's certificate, so `verify-ca` and `verify-full` are refused
// rather than passed for checked. Without the key the client library decides
// (in the clear unless the server asks otherwise).
class MariaDbTls {
public:
    // Raises EDatabaseError for a mode it does not know or cannot honour.
    static MariaDbTls fromAlias(const AliasDefinition &alias);

    // Appended to the connect options ("" or ";...").
    QString connectOptions() const;
    // After the login: raises EDatabaseError when `require` was not met.
    void check(Connection &connection) const;

private:
    enum class Mode { Default, Disable, Prefer, Require };
    Mode m_mode = Mode::Default;
    QString m_alias;
};

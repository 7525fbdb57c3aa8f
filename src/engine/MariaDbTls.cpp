/*
 * Turns an alias's SSLMode into connect options and, once the connection is open, tests whether
 * the session is really encrypted. The mode is parsed first, its options go into the connect, and
 * the check comes last because it queries the server. Prefer and Require ask with the same option;
 * only the check tells them apart.
 */
#include "engine/MariaDbTls.h"

#include "engine/AliasDefinition.h"
#include "engine/Connection.h"
#include "platform/Exceptions.h"

MariaDbTls MariaDbTls::fromAlias(const AliasDefinition &alias)
{
    MariaDbTls tls;
    tls.m_alias = alias.name;
    // Case and outer spaces do not count: " Require " is read as "require". The error messages
    // quote the value trimmed but in its own case.
    const QString mode = alias.value(QStringLiteral("SSLMode")).trimmed().toLower();
    if (mode.isEmpty())
        tls.m_mode = Mode::Default;
    else if (mode == QStringLiteral("disable"))
        tls.m_mode = Mode::Disable;
    else if (mode == QStringLiteral("allow") || mode == QStringLiteral("prefer"))
        tls.m_mode = Mode::Prefer;
    else if (mode == QStringLiteral("require"))
        tls.m_mode = Mode::Require;
    else if (mode == QStringLiteral("verify-ca") || mode == QStringLiteral("verify-full"))
        throw EDatabaseError(
            QString::fromUtf8("エリアス '%1' の SSLMode '%2' は MariaDB / MySQL では使用できません"
                              "（サーバー証明書を検証できません）。require を指定してください")
                .arg(alias.name, alias.value(QStringLiteral("SSLMode")).trimmed()));
    else
        throw EDatabaseError(QString::fromUtf8("エリアス '%1' の SSLMode '%2' が正しくありません")
                                 .arg(alias.name, alias.value(QStringLiteral("SSLMode")).trimmed()));
    return tls;
}

QString MariaDbTls::connectOptions() const
{
    // Any SSL_ option makes the driver ask for TLS where the server offers it.
    if (m_mode == Mode::Prefer || m_mode == Mode::Require)
        return QStringLiteral(";SSL_CAPATH=/etc/ssl/certs");
    return {};
}

// Raises EDatabaseError when Require was asked for and the session has no cipher; the other modes
// return without a query.
void MariaDbTls::check(Connection &connection) const
{
    if (m_mode != Mode::Require)
        return;
    const auto rows = connection.select(QStringLiteral("SHOW SESSION STATUS LIKE 'Ssl_cipher'"), {},
                                        QString::fromUtf8("データベース '%1' に接続できません").arg(m_alias));
    // The row holds the variable's name, then its value, which is empty on an unencrypted session.
    if (rows.isEmpty() || rows.first().value(1).toString().isEmpty())
        throw EDatabaseError(QString::fromUtf8("データベース '%1' に接続できません\nサーバーが SSL による暗号化に応じません (SSLMode=require)")
                                 .arg(m_alias));
}

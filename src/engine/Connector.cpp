#include "engine/Connector.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QUrl>

#include "engine/AliasDefinition.h"
#include "engine/Connection.h"
#include "engine/LoginPrompt.h"
#include "engine/MariaDbDialect.h"
#include "engine/MariaDbTls.h"
#include "engine/OdbcDialect.h"
#include "engine/PostgresDialect.h"
#include "engine/SqlFailure.h"
#include "engine/SqliteDialect.h"
#include "engine/SqliteSetup.h"
#include "platform/Exceptions.h"

namespace {

// Removes the Qt connection again unless it was handed over to a Connection.
class PendingConnection {
public:
    PendingConnection(const QString &driver) : m_name(Connection::uniqueConnectionName())
    {
        QSqlDatabase::addDatabase(driver, m_name);
    }
    ~PendingConnection()
    {
        if (m_name.isEmpty())
            return;
        {
            QSqlDatabase db = QSqlDatabase::database(m_name, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(m_name);
    }
    QSqlDatabase db() const { return QSqlDatabase::database(m_name, false); }
    QString release() { return std::exchange(m_name, QString()); }

private:
    QString m_name;
};

QString cannotConnect(const AliasDefinition &alias)
{
    return QString::fromUtf8("データベース '%1' に接続できません").arg(alias.name);
}

void wipe(QString &secret)
{
    secret.fill(QChar(0));
    secret.clear();
}

// Tries without a password first (so ~/.pgpass, trust and the like serve),
// then asks the prompt when the server wants one.
void openWithLogin(PendingConnection &pending, const AliasDefinition &alias, LoginPrompt *prompt,
                   bool (*wantsPassword)(const QSqlError &))
{
    QSqlDatabase db = pending.db();
    QString user = alias.value(QStringLiteral("User"));
    db.setUserName(user);
    if (db.open())
        return;
    const QSqlError first = db.lastError();
    if (!wantsPassword(first))
        raiseSqlError(cannotConnect(alias), first);
    if (!prompt)
        raiseSqlError(cannotConnect(alias), first);

    QString password;
    if (!prompt->prompt(alias.name, user, password)) {
        wipe(password);
        throw EDatabaseError(QString::fromUtf8("データベース '%1' へのログインが取り消されました").arg(alias.name));
    }
    db.close();
    db.setUserName(user);
    db.setPassword(password);
    const bool opened = db.open();
    db.setPassword(QString());
    wipe(password);
    if (!opened)
        raiseSqlError(cannotConnect(alias), db.lastError());
}

// Host, Port and Database of a server's alias.
void setServer(QSqlDatabase &db, const AliasDefinition &alias)
{
    const QString host = alias.value(QStringLiteral("Host"));
    if (!host.isEmpty())
        db.setHostName(host);
    const QString port = alias.value(QStringLiteral("Port"));
    if (!port.isEmpty()) {
        bool ok = false;
        const int number = port.toInt(&ok);
        if (!ok || number <= 0 || number > 65535) {
            throw EDatabaseError(
                QString::fromUtf8("エリアス '%1' のポート番号 '%2' が正しくありません").arg(alias.name, port));
        }
        db.setPort(number);
    }
    db.setDatabaseName(alias.value(QStringLiteral("Database")));
}

// A value quoted as libpq's connection strings take it.
QString conninfoValue(QString value)
{
    value.replace(u'\\', QStringLiteral("\\\\"));
    value.replace(u'\'', QStringLiteral("\\'"));
    return u'\'' + value + u'\'';
}

bool postgresWantsPassword(const QSqlError &error)
{
    const QString text = error.databaseText() + error.driverText();
    return text.contains(QStringLiteral("no password supplied"))
        || text.contains(QStringLiteral("password authentication failed"));
}

bool odbcWantsPassword(const QSqlError &error)
{
    // SQLSTATE 28000: the server refused the login.
    if (error.nativeErrorCode().contains(QStringLiteral("28000"))
        || error.databaseText().contains(QStringLiteral("28000")))
        return true;
    // psqlODBC reports libpq's refusal as 08001, a failed connection, and QODBC
    // hands on the driver's own error number rather than the SQLSTATE: libpq's
    // words tell.
    return postgresWantsPassword(error);
}

bool mariaDbWantsPassword(const QSqlError &error)
{
    // 1045: access denied (a wrong or missing password); 1698: denied without one.
    const QString code = error.nativeErrorCode().trimmed();
    return code == QStringLiteral("1045") || code == QStringLiteral("1698");
}

std::unique_ptr<Connection> finish(PendingConnection &pending, const AliasDefinition &alias,
                                   std::unique_ptr<SqlDialect> dialect)
{
    const QString name = pending.release();
    auto connection = std::make_unique<Connection>(alias.name, name, std::move(dialect));
    connection->dialect().connected(*connection);
    return connection;
}

std::unique_ptr<Connection> openSqlite(const AliasDefinition &alias)
{
    const QString database = alias.value(QStringLiteral("Database"));
    if (database.isEmpty()) {
        throw EDatabaseError(
            QString::fromUtf8("エリアス '%1' にデータベースファイル (Database) の指定がありません").arg(alias.name));
    }
    const QString path = QDir::cleanPath(QDir(alias.baseFolder).absoluteFilePath(database));
    const QFileInfo info(path);
    // QSQLITE would create a missing file; a missing database is an error here.
    if (!info.exists() || !info.isFile()) {
        throw EDatabaseError(
            QString::fromUtf8("エリアス '%1' のデータベースファイル '%2' が見つかりません").arg(alias.name, path));
    }

    PendingConnection pending(QStringLiteral("QSQLITE"));
    QSqlDatabase db = pending.db();
    // mode=rw (or ro) keeps SQLite from creating the file should it vanish meanwhile.
    QUrl url = QUrl::fromLocalFile(path);
    url.setQuery(info.isWritable() ? QStringLiteral("mode=rw") : QStringLiteral("mode=ro"));
    db.setDatabaseName(url.toString(QUrl::FullyEncoded));
    db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI"));
    // The engine's own text ("unable to open database file") does not say which file.
    const QString cannotOpen =
        QString::fromUtf8("データベース '%1' のファイル '%2' を開けません").arg(alias.name, path);
    if (!db.open())
        raiseSqlError(cannotOpen, db.lastError());

    auto connection = finish(pending, alias, std::make_unique<SqliteDialect>(path));
    connection->execute(QStringLiteral("PRAGMA foreign_keys = ON"), {}, cannotOpen);
    return connection;
}

std::unique_ptr<Connection> openPostgres(const AliasDefinition &alias, LoginPrompt *prompt)
{
    PendingConnection pending(QStringLiteral("QPSQL"));
    QSqlDatabase db = pending.db();
    setServer(db, alias);
    // A server that never answers must not hold the window for long.
    QString options = QStringLiteral("connect_timeout=5");
    const QString sslMode = alias.value(QStringLiteral("SSLMode"));
    if (!sslMode.isEmpty()) {
        // QPSQL joins its options into libpq's connection string: only a known
        // word may go there.
        if (!postgresSslModes().contains(sslMode)) {
            throw EDatabaseError(QString::fromUtf8("エリアス '%1' の SSL モード (SSLMode) '%2' が正しくありません")
                                     .arg(alias.name, sslMode));
        }
        options += QStringLiteral(";sslmode=") + sslMode;
    }
    if (!alias.pgService.isEmpty())
        options += QStringLiteral(";service=") + conninfoValue(alias.pgService);
    db.setConnectOptions(options);
    openWithLogin(pending, alias, prompt, postgresWantsPassword);
    return finish(pending, alias, std::make_unique<PostgresDialect>());
}

std::unique_ptr<Connection> openMariaDb(const AliasDefinition &alias, LoginPrompt *prompt)
{
    PendingConnection pending(QStringLiteral("QMYSQL"));
    if (!pending.db().isValid())
        throw EDatabaseError(QString::fromUtf8("データベース '%1' に接続できません\nMariaDB / MySQL のドライバ (libqt6sql6-mysql) がインストールされていません").arg(alias.name));
    QSqlDatabase db = pending.db();
    setServer(db, alias);
    const MariaDbTls tls = MariaDbTls::fromAlias(alias);
    // A server that never answers must not hold the window for long. Never
    // MYSQL_OPT_RECONNECT: it would carry on without the transaction.
    db.setConnectOptions(QStringLiteral("MYSQL_OPT_CONNECT_TIMEOUT=5") + tls.connectOptions());
    openWithLogin(pending, alias, prompt, mariaDbWantsPassword);
    auto connection = finish(pending, alias, std::make_unique<MariaDbDialect>());
    tls.check(*connection);
    return connection;
}

std::unique_ptr<Connection> openOdbc(const AliasDefinition &alias, LoginPrompt *prompt)
{
    const QString dsn = alias.value(QStringLiteral("DSN"));
    if (dsn.isEmpty())
        throw EDatabaseError(QString::fromUtf8("エリアス '%1' にデータソース名 (DSN) の指定がありません").arg(alias.name));
    PendingConnection pending(QStringLiteral("QODBC"));
    QSqlDatabase db = pending.db();
    // QODBC puts "DSN=" in front itself unless the text holds DRIVER= or SERVER=.
    db.setDatabaseName(dsn);
    // Without the version QODBC asks the driver manager for ODBC 2 behaviour;
    // without the timeout a data source whose server never answers holds the
    // caller for ever.
    db.setConnectOptions(QStringLiteral("SQL_ATTR_ODBC_VERSION=SQL_OV_ODBC3;SQL_ATTR_LOGIN_TIMEOUT=5"));
    {
        // The SQLite ODBC driver opens a connection of its own, set up here as ours are.
        const SqliteSetup::ForConnectionsOpening setup;
        openWithLogin(pending, alias, prompt, odbcWantsPassword);
    }
    return finish(pending, alias, std::make_unique<OdbcDialect>());
}

} // namespace

QStringList postgresSslModes()
{
    return {QStringLiteral("disable"), QStringLiteral("allow"),     QStringLiteral("prefer"),
            QStringLiteral("require"), QStringLiteral("verify-ca"), QStringLiteral("verify-full")};
}

std::unique_ptr<Connection> openConnection(const AliasDefinition &alias, LoginPrompt *prompt)
{
    switch (alias.driver) {
    case AliasDriver::Sqlite:
        return openSqlite(alias);
    case AliasDriver::Postgres:
        return openPostgres(alias, prompt);
    case AliasDriver::Odbc:
        return openOdbc(alias, prompt);
    case AliasDriver::MariaDb:
        return openMariaDb(alias, prompt);
    case AliasDriver::Unknown:
        break;
    }
    if (alias.driverText.isEmpty())
        throw EDatabaseError(QString::fromUtf8("エリアス '%1' にドライバ (Driver) の指定がありません").arg(alias.name));
    throw EDatabaseError(
        QString::fromUtf8("エリアス '%1' のドライバ '%2' は使用できません").arg(alias.name, alias.driverText));
}

#include "engine/MariaDbDialect.h"

#include <QSqlDriver>
#include <QSqlError>
#include <mysql.h>

#include "engine/Connection.h"
#include "engine/LongQuery.h"
#include "engine/MariaDbCatalog.h"
#include "engine/MariaDbKiller.h"
#include "engine/MariaDbLongRun.h"
#include "platform/Exceptions.h"

namespace {

MYSQL *clientHandle(const Connection &connection)
{
    const QSqlDatabase db = connection.database();
    if (!db.driver())
        return nullptr;
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() || (qstrcmp(handle.typeName(), "MYSQL*") != 0 && qstrcmp(handle.typeName(), "st_mysql*") != 0))
        return nullptr;
    return *static_cast<MYSQL *const *>(handle.constData());
}

} // namespace

MariaDbDialect::MariaDbDialect()
{
    m_quote = u'`';
}

MariaDbDialect::~MariaDbDialect() = default;

void MariaDbDialect::connected(Connection &connection)
{
    SqlDialect::connected(connection);
    m_killer = MariaDbKiller::of(connection);
}

void MariaDbDialect::setUpSession(Connection &connection)
{
    // The server ends a lock wait after 5 s and any statement after 30 s; the
    // client's own deadline (Connection::statementDeadline) lies a little
    // above. MySQL calls the statement limit otherwise, in milliseconds.
    const QString what = QString::fromUtf8("接続を設定できません");
    const auto version = connection.select(QStringLiteral("SELECT VERSION()"), {}, what);
    const bool mariaDb = !version.isEmpty() && version.first().at(0).toString().contains(QStringLiteral("MariaDB"));
    m_mariaDb = mariaDb;
    connection.execute(mariaDb ? QStringLiteral("SET SESSION innodb_lock_wait_timeout = 5, max_statement_time = 30")
                               : QStringLiteral("SET SESSION innodb_lock_wait_timeout = 5, max_execution_time = 30000"),
                       {}, what);
}

bool MariaDbDialect::connectionBroken(const Connection &, const QSqlError &error) const
{
    // The client lost the server (2006 gone away, 2013 lost during a query,
    // 2055 lost at reading), the server ended the session (1927 killed, 1053
    // shutting down, 4031 idle too long), or InnoDB rolled the whole
    // transaction back to end a deadlock (1213): in each the transaction is
    // gone and the session starts afresh.
    static const QStringList broken{QStringLiteral("2006"), QStringLiteral("2013"), QStringLiteral("2055"),
                                    QStringLiteral("1927"), QStringLiteral("1053"), QStringLiteral("4031"),
                                    QStringLiteral("1213")};
    return broken.contains(error.nativeErrorCode().trimmed());
}

int MariaDbDialect::socket(const Connection &connection) const
{
    MYSQL *handle = clientHandle(connection);
    return handle ? int(mysql_get_socket(handle)) : -1;
}

std::function<bool()> MariaDbDialect::deadlineInterrupt(const Connection &) const
{
    if (!m_killer)
        return {};
    return [killer = m_killer] { return killer->killQuery(); };
}

bool MariaDbDialect::runLong(Connection &connection, const LongQuery &query, QSqlError &error)
{
    if (!m_killer)
        return SqlDialect::runLong(connection, query, error);
    // MariaDB lifts its statement limit for this statement alone, without a
    // round trip of its own.
    const LongQuery unlimited{m_mariaDb ? QStringLiteral("SET STATEMENT max_statement_time = 0 FOR ") + query.sql
                                        : query.sql,
                              query.values, query.sink, query.token};
    return MariaDbLongRun::run(connection.database(), socket(connection), m_killer, unlimited, error);
}

void MariaDbDialect::liftTimeout(Connection &connection)
{
    if (!m_mariaDb)
        connection.execute(QStringLiteral("SET SESSION max_execution_time = 0"), {},
                           QString::fromUtf8("接続を設定できません"));
}

void MariaDbDialect::restoreTimeout(Connection &connection)
{
    if (!m_mariaDb)
        connection.execute(QStringLiteral("SET SESSION max_execution_time = 30000"), {},
                           QString::fromUtf8("接続を設定できません"));
}

QStringList MariaDbDialect::tableNames(Connection &connection, bool systemTables)
{
    return MariaDbCatalog::tableNames(connection, systemTables);
}

bool MariaDbDialect::isSystemTable(const QString &name) const
{
    const qsizetype dot = name.indexOf(u'.');
    return dot > 0 && MariaDbCatalog::isSystemSchema(name.left(dot));
}

TableSchema MariaDbDialect::describeTable(Connection &connection, const QString &tableName)
{
    return MariaDbCatalog::describe(connection, tableName);
}

KeyStatistics MariaDbDialect::keyStatistics(Connection &connection, const TableSchema &schema)
{
    // The default collations ignore letter case: the place of a text key
    // among the others must too.
    KeyStatistics statistics;
    if (schema.keyKind != RowKeyKind::Columns || schema.keyColumns.isEmpty())
        return statistics;
    const ColumnInfo &leading = schema.columns[size_t(schema.keyColumns.first())];
    if (leading.kind == ColumnKind::String)
        statistics.foldsCase = MariaDbCatalog::collation(connection, schema, leading.name).endsWith(QStringLiteral("_ci"));
    return statistics;
}

SqlDialect::ColumnRead MariaDbDialect::displayRead(const QString &column, const ColumnInfo &info, int characters,
                                                   int bytes) const
{
    if (info.kind == ColumnKind::Blob)
        return {QStringLiteral("SUBSTRING(%1, 1, %2)").arg(column).arg(bytes), QStringLiteral("LENGTH(%1)").arg(column)};
    const QString value = wholeRead(column, info);
    if (info.longValues)
        return {QStringLiteral("SUBSTRING(%1, 1, %2)").arg(value).arg(characters + 1), QString()};
    return {value, QString()};
}

QString MariaDbDialect::wholeRead(const QString &column, const ColumnInfo &info) const
{
    return info.castType.isEmpty() ? column : MariaDbCatalog::asText(column, info.castType);
}

QString MariaDbDialect::parameter(const ColumnInfo &info) const
{
    // Text is stored in the column's own character set: bound as it is.
    if (info.castType.isEmpty() || info.castType == QStringLiteral("CHAR"))
        return QStringLiteral("?");
    return QStringLiteral("CAST(? AS %1)").arg(info.castType);
}

void MariaDbDialect::begin(Connection &connection, Isolation level)
{
    QString sql;
    switch (level) {
    case Isolation::DirtyRead:
        sql = QStringLiteral("SET TRANSACTION ISOLATION LEVEL READ UNCOMMITTED");
        break;
    case Isolation::ReadCommitted:
        sql = QStringLiteral("SET TRANSACTION ISOLATION LEVEL READ COMMITTED");
        break;
    case Isolation::RepeatableRead:
        sql = QStringLiteral("SET TRANSACTION ISOLATION LEVEL REPEATABLE READ");
        break;
    }
    const QString what = QString::fromUtf8("トランザクションを開始できません");
    connection.execute(sql, {}, what);
    connection.execute(QStringLiteral("START TRANSACTION"), {}, what);
}

void MariaDbDialect::commit(Connection &connection)
{
    connection.execute(QStringLiteral("COMMIT"), {}, QString::fromUtf8("コミットできません"));
}

void MariaDbDialect::rollback(Connection &connection)
{
    connection.execute(QStringLiteral("ROLLBACK"), {}, QString::fromUtf8("ロールバックできません"));
}

bool MariaDbDialect::transactionSurvivedFailedCommit(Connection &connection)
{
    try {
        const auto rows = connection.select(QStringLiteral("SELECT @@in_transaction"));
        return !rows.isEmpty() && rows.first().at(0).toInt() != 0;
    } catch (const EDatabaseError &) {
        return false; // MySQL has no such variable: count it as gone
    }
}

QString MariaDbDialect::textForm(const QString &quoted, const ColumnInfo &info) const
{
    if (info.kind == ColumnKind::String && info.castType.isEmpty())
        return quoted;
    return info.castType.isEmpty() ? QStringLiteral("CAST(%1 AS CHAR)").arg(quoted) : wholeRead(quoted, info);
}

// LIKE follows the column's collation (often blind to case and accents):
// the text is compared by code point instead. LOWER() folds every letter
// the character set knows, not ASCII ones alone.
QString MariaDbDialect::textLike(const QString &text, bool foldCase) const
{
    const QString exact = QStringLiteral("CONVERT(%1 USING utf8mb4)").arg(text);
    if (!foldCase)
        return exact + QStringLiteral(" COLLATE utf8mb4_bin LIKE ? ESCAPE '!'");
    return QStringLiteral("LOWER(%1) COLLATE utf8mb4_bin LIKE LOWER(CONVERT(? USING utf8mb4)) ESCAPE '!'").arg(exact);
}

#include "engine/OdbcDialect.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <sql.h>
#include <sqlext.h>

#include "engine/Connection.h"
#include "engine/OdbcCatalog.h"
#include "engine/OdbcLongRun.h"
#include "engine/PostgresDialect.h"
#include "engine/SqliteDialect.h"
#include "engine/SqlFailure.h"
#include "platform/Exceptions.h"

namespace {

ColumnKind kindOfField(const QSqlField &field)
{
    switch (field.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return ColumnKind::Integer;
    case QMetaType::Double:
    case QMetaType::Float:
        return ColumnKind::Float;
    case QMetaType::Bool:
        return ColumnKind::Boolean;
    case QMetaType::QDate:
        return ColumnKind::Date;
    case QMetaType::QDateTime:
        return ColumnKind::DateTime;
    case QMetaType::QTime:
        return ColumnKind::Time;
    case QMetaType::QByteArray:
        return ColumnKind::Blob;
    case QMetaType::QString:
        return ColumnKind::String;
    default:
        return ColumnKind::Other;
    }
}

// A size the ODBC type itself vouches for: long types declare none, whatever
// length the driver reports for them.
bool sizeIsDeclared(const QSqlField &field)
{
    switch (field.typeID()) {
    case SQL_CHAR:
    case SQL_VARCHAR:
    case SQL_WCHAR:
    case SQL_WVARCHAR:
        return true;
    default:
        return false;
    }
}

} // namespace

void OdbcDialect::connected(Connection &connection)
{
    const QSqlDatabase db = connection.database();
    // The driver's own quoting tells its quote character.
    const QString quoted = db.driver()->escapeIdentifier(QStringLiteral("q"), QSqlDriver::FieldName);
    if (quoted.size() == 3)
        m_quote = quoted.at(0);

    const QString dbms = OdbcCatalog::infoString(OdbcCatalog::connectionHandle(db), SQL_DBMS_NAME);
    auto is = [&dbms](const char *name) { return dbms.contains(QLatin1String(name), Qt::CaseInsensitive); };
    if (is("SQLite")) {
        // The SQLite driver runs RETURNING but hands back no rows for it.
        m_native = std::make_unique<SqliteDialect>(QString(), false);
        m_sqliteDriver = true;
    } else if (is("PostgreSQL")) {
        m_native = std::make_unique<PostgresDialect>();
    } else if (is("MySQL") || is("MariaDB")) {
        m_paging = Paging::LimitOffset;
        m_savepoints = true;
    } else if (is("SQL Server") || is("Oracle") || is("DB2")) {
        m_paging = Paging::OffsetFetch;
    }
    // Unknown SQL keeps ClientSide: a page's rows are read and the cursor closed.
    if (m_native)
        m_native->setUpSession(connection);
}

bool OdbcDialect::connectionBroken(const Connection &, const QSqlError &error) const
{
    // SQLSTATE class 08 past the login: the link to the server is gone.
    for (const char *state : {"08S01", "08003", "08006"}) {
        if (error.nativeErrorCode().contains(QLatin1String(state)))
            return true;
    }
    return false;
}

// Drivers hand values over as the engine's own text; SQLite's keeps only 15
// significant digits of a real.
QString OdbcDialect::exactReal(const QString &column, const ColumnInfo &info) const
{
    if (!m_native || info.kind != ColumnKind::Float || info.exactNumeric)
        return {};
    return m_native->exactRealText(column);
}

// The driver's text of a real is not always the double itself: a cursor
// binding it back would not find its row.
QString OdbcDialect::sortRead(const QString &quoted, const ColumnInfo &info) const
{
    const QString exact = exactReal(quoted, info);
    if (!exact.isEmpty())
        return exact;
    return m_native ? m_native->sortRead(quoted, info) : quoted;
}

SqlDialect::ColumnRead OdbcDialect::displayRead(const QString &column, const ColumnInfo &info, int characters,
                                                int bytes) const
{
    const QString exact = exactReal(column, info);
    if (!exact.isEmpty())
        return {exact, QString()};
    return SqlDialect::displayRead(column, info, characters, bytes);
}

QString OdbcDialect::wholeRead(const QString &column, const ColumnInfo &info) const
{
    const QString exact = exactReal(column, info);
    return exact.isEmpty() ? SqlDialect::wholeRead(column, info) : exact;
}

SqlDialect::PageClause OdbcDialect::pageClause(int count, qint64 skip) const
{
    if (m_native)
        return m_native->pageClause(count, skip);
    switch (m_paging) {
    case Paging::LimitOffset:
        break;
    case Paging::OffsetFetch:
        return {QStringLiteral(" OFFSET ? ROWS FETCH NEXT ? ROWS ONLY"), {qlonglong(skip), qlonglong(count)}};
    case Paging::ClientSide:
        return {QString(), {}, skip, count};
    }
    return SqlDialect::pageClause(count, skip);
}

bool OdbcDialect::supportsReturning() const
{
    return m_native && m_native->supportsReturning();
}

bool OdbcDialect::supportsSavepoints() const
{
    return m_native ? m_native->supportsSavepoints() : m_savepoints;
}

QString OdbcDialect::lastInsertedRow() const
{
    return m_native ? m_native->lastInsertedRow() : QString();
}

bool OdbcDialect::runLong(Connection &connection, const LongQuery &query, QSqlError &error)
{
    const QSqlDatabase db = connection.database();
    OdbcLongRun::Link link;
    link.connection = static_cast<SQLHDBC>(OdbcCatalog::connectionHandle(db));
    if (!link.connection)
        return SqlDialect::runLong(connection, query, error);
    link.wide = db.driver()->hasFeature(QSqlDriver::Unicode);
    link.cancelThroughIdleHandle = m_sqliteDriver;
    return OdbcLongRun::run(link, query, error);
}

// The engine's own session settings apply behind the driver too.
void OdbcDialect::liftTimeout(Connection &connection)
{
    if (m_native)
        m_native->liftTimeout(connection);
}

void OdbcDialect::restoreTimeout(Connection &connection)
{
    if (m_native)
        m_native->restoreTimeout(connection);
}

bool OdbcDialect::defersBegin() const
{
    return m_native && m_native->defersBegin();
}

QStringList OdbcDialect::tableNames(Connection &connection, bool systemTables)
{
    const QSqlDatabase db = connection.database();
    QStringList names = db.tables(QSql::Tables);
    names += db.tables(QSql::Views);
    if (systemTables)
        names += db.tables(QSql::SystemTables);
    else if (m_native)
        names.erase(std::remove_if(names.begin(), names.end(),
                                   [this](const QString &name) { return m_native->isSystemTable(name); }),
                    names.end());
    names.removeDuplicates();
    return names;
}

TableSchema OdbcDialect::describeTable(Connection &connection, const QString &tableName)
{
    TableSchema schema;
    schema.name = tableName;
    schema.quotedName = quoteIdentifier(tableName);

    const QSqlDatabase db = connection.database();
    QSqlRecord record;
    {
        QSqlQuery probe(db);
        probe.setForwardOnly(true);
        if (!probe.exec(QStringLiteral("SELECT * FROM ") + schema.quotedName + QStringLiteral(" WHERE 1 = 0")))
            raiseSqlError(QString::fromUtf8("テーブル '%1' が見つかりません").arg(tableName), probe.lastError());
        record = probe.record();
        probe.finish();
    }
    // Drivers make up a size for character types that declare none: psqlODBC
    // reports its MaxLongVarcharSize (8,190) for text and MaxVarcharSize (255)
    // for varchar, the SQLite driver 65,536 for TEXT and 255 for VARCHAR, CLOB
    // or no type at all. A field cut to such a size would store the start of a
    // long value, so where the engine's own dialect can ask, the declaration
    // says. It also tells the character columns from the types a driver hands
    // over as text (psqlODBC's booleans and uuids, SQLite's dates in a column
    // of no type).
    const auto declared = m_native ? m_native->declarations(connection, tableName) : std::nullopt;
    for (int i = 0; i < record.count(); ++i) {
        const QSqlField field = record.field(i);
        ColumnInfo column;
        column.name = field.name();
        // The SQLite driver reports a name's length in UTF-8 bytes, which
        // leaves NULs behind non-ASCII names.
        const qsizetype nul = column.name.indexOf(QChar(0));
        if (nul >= 0)
            column.name.truncate(nul);
        column.kind = kindOfField(field);
        column.exactNumeric = field.typeID() == SQL_NUMERIC || field.typeID() == SQL_DECIMAL;
        if (column.exactNumeric)
            column.kind = ColumnKind::Float;
        if (column.kind == ColumnKind::String) {
            if (declared) {
                const ColumnDeclaration declaration = declared->value(column.name);
                column.size = declaration.size;
                column.emptyTextIsNull = !declaration.characters;
            } else if (sizeIsDeclared(field) && field.length() > 0 && field.length() < (1 << 24))
                column.size = field.length();
        }
        column.required = field.requiredStatus() == QSqlField::Required;
        schema.columns.push_back(column);
    }

    auto columnIndex = [&schema](const QString &name) {
        for (size_t i = 0; i < schema.columns.size(); ++i) {
            if (schema.columns[i].name == name)
                return int(i);
        }
        return -1;
    };
    auto useKey = [&](const QStringList &names, bool needNotNull) {
        QVector<int> parts;
        for (const QString &name : names) {
            const int index = columnIndex(name);
            if (index < 0 || (needNotNull && !schema.columns[size_t(index)].required
                              && record.field(index).requiredStatus() != QSqlField::Required))
                return false;
            parts.append(index);
        }
        if (parts.isEmpty())
            return false;
        schema.keyKind = RowKeyKind::Columns;
        schema.keyColumns = parts;
        for (int index : parts)
            schema.keyExpressions.append(quoteIdentifier(schema.columns[size_t(index)].name));
        schema.readOnly = false;
        return true;
    };

    void *hdbc = OdbcCatalog::connectionHandle(db);
    if (useKey(OdbcCatalog::primaryKey(hdbc, tableName), false))
        return schema;
    for (const QStringList &index : OdbcCatalog::uniqueIndexes(hdbc, tableName)) {
        if (useKey(index, true))
            return schema;
    }
    schema.keyKind = RowKeyKind::Offset;
    schema.readOnly = true;
    return schema;
}

void OdbcDialect::begin(Connection &connection, Isolation level)
{
    QSqlDatabase db = connection.database();
    quint32 wanted = SQL_TXN_READ_UNCOMMITTED;
    if (level == Isolation::ReadCommitted)
        wanted = SQL_TXN_READ_COMMITTED;
    else if (level == Isolation::RepeatableRead)
        wanted = SQL_TXN_REPEATABLE_READ;
    OdbcCatalog::setIsolation(OdbcCatalog::connectionHandle(db), wanted);
    // QODBC turns autocommit off here and back on at commit or rollback.
    if (!db.transaction())
        raiseSqlError(QString::fromUtf8("トランザクションを開始できません"), db.lastError());
}

void OdbcDialect::checkBeforeCommit(Connection &connection)
{
    m_commitSent = false;
    if (m_native)
        m_native->checkBeforeCommit(connection);
}

void OdbcDialect::commit(Connection &connection)
{
    m_commitSent = true;
    QSqlDatabase db = connection.database();
    // A broken link here leaves the outcome of SQLEndTran unknown: the
    // connection counts as lost, as for any statement.
    if (!db.commit())
        connection.raiseFailure(QString::fromUtf8("コミットできません"), db.lastError(), false);
}

void OdbcDialect::rollback(Connection &connection)
{
    QSqlDatabase db = connection.database();
    if (!db.rollback())
        raiseSqlError(QString::fromUtf8("ロールバックできません"), db.lastError());
}

bool OdbcDialect::transactionSurvivedFailedCommit(Connection &connection)
{
    // QODBC stays in manual-commit mode after a refused SQLEndTran. SQLite
    // keeps its transaction then; PostgreSQL has ended it whatever the driver says.
    if (!m_native || !m_native->commitFailureEndsTransaction())
        return true;
    // Refused before COMMIT went out (checked first, in a savepoint): the
    // transaction runs on.
    if (!m_commitSent)
        return true;
    QSqlDatabase db = connection.database();
    db.rollback();
    return false;
}

/*
 * Speaks to PostgreSQL for the rest of the engine: reads the system catalogs to list and describe
 * relations, builds the SQL fragments for reading, binding and searching columns, and controls
 * timeouts and transactions. describeTable does the central work, turning a table name into a
 * schema whose cast types, long-value flags and row key steer the later reads and the statistics.
 * A column's castType links reading and writing: when it is set, the value leaves the server as
 * text and comes back through a cast to that type. Calls that need libpq itself borrow the
 * driver's handle. A commit is meant to follow checkBeforeCommit, inside the transaction opened by
 * begin.
 */
#include "engine/PostgresDialect.h"
#include "engine/PostgresHandle.h"

#include "engine/LongQuery.h"
#include "engine/PostgresCopyOut.h"
#include "engine/PostgresLongRun.h"

#include <algorithm>
#include <QSqlDriver>
#include <QSqlError>
#include <libpq-fe.h>

#include "engine/Connection.h"
#include "engine/SqlFailure.h"
#include "platform/Exceptions.h"

namespace {

// Ordinary tables, partitioned tables, views, materialized views and foreign tables. Listing and
// lookup share this set, so indexes and sequences can neither be listed nor opened.
const char *const relationKinds = "('r', 'p', 'v', 'm', 'f')";

// Matches pg_type's internal names, so SQL spellings such as "integer" or "character varying"
// would not be recognised. Domains, arrays, json, interval and timetz carry other names and end as
// Other.
ColumnKind kindOfType(const QString &typeName)
{
    if (typeName == QStringLiteral("int2") || typeName == QStringLiteral("int4")
        || typeName == QStringLiteral("int8") || typeName == QStringLiteral("oid"))
        return ColumnKind::Integer;
    if (typeName == QStringLiteral("float4") || typeName == QStringLiteral("float8")
        || typeName == QStringLiteral("numeric"))
        return ColumnKind::Float;
    if (typeName == QStringLiteral("bool"))
        return ColumnKind::Boolean;
    if (typeName == QStringLiteral("date"))
        return ColumnKind::Date;
    if (typeName == QStringLiteral("timestamp") || typeName == QStringLiteral("timestamptz"))
        return ColumnKind::DateTime;
    if (typeName == QStringLiteral("time"))
        return ColumnKind::Time;
    if (typeName == QStringLiteral("bytea"))
        return ColumnKind::Blob;
    if (typeName == QStringLiteral("varchar") || typeName == QStringLiteral("bpchar")
        || typeName == QStringLiteral("text") || typeName == QStringLiteral("name")
        || typeName == QStringLiteral("char"))
        return ColumnKind::String;
    return ColumnKind::Other;
}

// Types whose values Qt holds exactly; every other type travels as the
// server's own text (Qt's date types hold milliseconds and no infinity).
bool readsExactly(const QString &typeName)
{
    // numeric is missing although its kind is Float: a double would lose digits, so it gets a cast
    // type and is read as text. A name added here changes how the column is read, how its
    // parameters are bound and how it serves as a key.
    static const QStringList exact{
        QStringLiteral("int2"),    QStringLiteral("int4"),   QStringLiteral("int8"), QStringLiteral("oid"),
        QStringLiteral("float4"),  QStringLiteral("float8"), QStringLiteral("bool"), QStringLiteral("varchar"),
        QStringLiteral("bpchar"),  QStringLiteral("text"),   QStringLiteral("name"), QStringLiteral("char"),
        QStringLiteral("bytea")};
    return exact.contains(typeName);
}

// Numbers, dates, times, truth values, enums and addresses are short by nature.
bool mayBeLong(const QString &category, const ColumnInfo &column)
{
    if (column.kind == ColumnKind::Blob)
        return true;
    // A string with no positive size has no known limit and counts as long. varchar(256) is short,
    // varchar(257) is long.
    if (category == QStringLiteral("S"))
        return column.size <= 0 || column.size > 256;
    static const QStringList shortCategories{QStringLiteral("B"), QStringLiteral("D"), QStringLiteral("E"),
                                             QStringLiteral("I"), QStringLiteral("N"), QStringLiteral("T")};
    // An unlisted category counts as long, so json, arrays and user-defined types are cut for
    // display rather than fetched whole by mistake.
    return !shortCategories.contains(category);
}

// One row of pg_class with its schema. The oid is unsigned 32-bit on the server, so it travels as
// int8 and is cast back with ::int8::oid when bound; kind holds the relkind letter.
struct Relation {
    qlonglong oid = 0;
    QString schema;
    QString name;
    QString kind;
};

} // namespace

namespace {

// The handle is borrowed and still belongs to the driver: nothing here closes it. It can be null,
// which each caller checks before using it.
PGconn *libpqHandle(const Connection &connection)
{
    return PostgresHandle::of(connection);
}

} // namespace

bool PostgresDialect::runLong(Connection &connection, const LongQuery &query, QSqlError &error)
{
    PGconn *handle = libpqHandle(connection);
    // Without a libpq handle neither fast path can work, so the base class runs the query its own
    // way.
    if (!handle)
        return SqlDialect::runLong(connection, query, error);
    // A raw sink takes rows as text, which suits COPY; a query without one goes through
    // PostgresLongRun.
    if (query.rawSink)
        return PostgresCopyOut::run(handle, query, error);
    return PostgresLongRun::run(handle, query, error);
}

void PostgresDialect::liftTimeout(Connection &connection)
{
    // The value 0 switches the limit off, and the false argument makes the setting last for the
    // session rather than for the current transaction. lock_timeout is left alone, so a long query
    // still gives up on a lock after its usual wait.
    connection.execute(QStringLiteral("SELECT set_config('statement_timeout', '0', false)"), {},
                       QString::fromUtf8("接続を設定できません"));
}

void PostgresDialect::restoreTimeout(Connection &connection)
{
    // Writes a fixed value, not the one in force before liftTimeout. It must stay equal to the
    // statement_timeout in setUpSession, or a session would change its limit after its first long
    // query.
    connection.execute(QStringLiteral("SELECT set_config('statement_timeout', '30s', false)"), {},
                       QString::fromUtf8("接続を設定できません"));
}

void PostgresDialect::setUpSession(Connection &connection)
{
    // The server ends a lock wait after 5 s and any statement after 30 s; the
    // client's own deadline (Connection::statementDeadline) lies a little above.
    connection.execute(QStringLiteral("SELECT set_config('lock_timeout', '5s', false),"
                                      " set_config('statement_timeout', '30s', false)"),
                       {}, QString::fromUtf8("接続を設定できません"));
}

bool PostgresDialect::connectionBroken(const Connection &connection, const QSqlError &error) const
{
    // The server says it ends the session (57P01 administrator command, 57P02
    // crash, 57P03 cannot connect now) before libpq has seen the socket close.
    const QString state = error.nativeErrorCode();
    // Class 08 holds SQLSTATE's connection exceptions. The code is tested before the handle
    // because libpq may still report a good status at this moment.
    if (state.startsWith(QStringLiteral("57P0")) || state.startsWith(QStringLiteral("08")))
        return true;
    PGconn *handle = libpqHandle(connection);
    // PQstatus reports what libpq has already noticed and sends nothing to the server. With no
    // handle the answer is false.
    return handle && PQstatus(handle) == CONNECTION_BAD;
}

int PostgresDialect::socket(const Connection &connection) const
{
    PGconn *handle = libpqHandle(connection);
    // PQsocket also gives -1 when no connection is open, so callers have one value to test for
    // "nothing to wait on".
    return handle ? PQsocket(handle) : -1;
}

QStringList PostgresDialect::tableNames(Connection &connection, bool systemTables)
{
    // The backslash makes LIKE take the underscore literally, since a bare one matches any
    // character. The toast pattern also covers the toast schemas of temporary tables. Partitions
    // are left out of the list by relispartition in the query below, whichever value systemTables
    // has.
    const QString system = systemTables
        ? QString()
        : QStringLiteral(" AND n.nspname NOT IN ('pg_catalog', 'information_schema')"
                         " AND n.nspname NOT LIKE 'pg\\_toast%' AND n.nspname NOT LIKE 'pg\\_temp\\_%'");
    // Tables the search path finds go by their bare name, the others by
    // "schema.table"; the former first.
    const auto rows = connection.select(
        QStringLiteral("SELECT n.nspname, c.relname, pg_table_is_visible(c.oid) AS visible"
                       " FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace"
                       " WHERE c.relkind IN ")
            + QLatin1String(relationKinds) + QStringLiteral(" AND NOT c.relispartition") + system
            + QStringLiteral(" ORDER BY visible DESC, n.nspname, c.relname"),
        {}, QString::fromUtf8("テーブルの一覧を読み込めません"));
    QStringList names;
    for (const auto &row : rows) {
        // A relation is visible when no earlier schema on the search path has one of the same
        // name, so bare names in the list stay unique. With only public on the path, public.orders
        // becomes "orders" and archive.orders stays "archive.orders".
        if (row.at(2).toBool())
            names.append(row.at(1).toString());
        else
            names.append(row.at(0).toString() + QLatin1Char('.') + row.at(1).toString());
    }
    return names;
}

namespace {

// Reverses the naming of tableNames: the bare name is tried first, then schema and table. A
// partition can be found here although the list omits it.
std::optional<Relation> findRelation(Connection &connection, const QString &tableName)
{
    const QString what = QString::fromUtf8("テーブル '%1' を開けません").arg(tableName);
    const QString columns = QStringLiteral("SELECT c.oid::int8, n.nspname, c.relname, c.relkind::text"
                                           " FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace"
                                           " WHERE c.relkind IN ")
        + QLatin1String(relationKinds);
    auto toRelation = [](const QVariantList &row) {
        return Relation{row.at(0).toLongLong(), row.at(1).toString(), row.at(2).toString(), row.at(3).toString()};
    };

    // The name is bound and compared as stored, so case matters and no quoting is needed.
    // Visibility leaves at most one match.
    auto visible = connection.select(columns + QStringLiteral(" AND c.relname = ? AND pg_table_is_visible(c.oid)"),
                                     {tableName}, what);
    if (!visible.isEmpty())
        return toRelation(visible.first());
    // "schema.table": either name may hold dots itself, so try every split.
    for (qsizetype dot = tableName.indexOf(u'.'); dot > 0; dot = tableName.indexOf(u'.', dot + 1)) {
        // "a.b.c" is tried as schema "a" with table "b.c", then as schema "a.b" with table "c";
        // the first hit wins. The loop ends when no dot is left (-1), and a leading dot at 0 ends
        // it at once, because a schema name can't be empty.
        auto qualified = connection.select(columns + QStringLiteral(" AND n.nspname = ? AND c.relname = ?"),
                                           {tableName.left(dot), tableName.mid(dot + 1)}, what);
        if (!qualified.isEmpty())
            return toRelation(qualified.first());
    }
    return std::nullopt;
}

} // namespace

// Throws when the name finds nothing. Otherwise it fills the columns first, since the key search
// refers to them by position, then picks the best row key on offer: a unique index, ctid, or a
// plain offset.
TableSchema PostgresDialect::describeTable(Connection &connection, const QString &tableName)
{
    const auto relation = findRelation(connection, tableName);
    if (!relation)
        throw EDatabaseError(QString::fromUtf8("テーブル '%1' が見つかりません").arg(tableName));

    TableSchema schema;
    schema.name = tableName;
    // Always qualified with the schema, so later statements reach the same relation whatever the
    // search path says.
    schema.quotedName = quoteIdentifier(relation->schema) + QLatin1Char('.') + quoteIdentifier(relation->name);

    const QString what = QString::fromUtf8("テーブル '%1' の項目を読み込めません").arg(tableName);
    const auto columns = connection.select(
        QStringLiteral("SELECT a.attnum, a.attname, t.typname, a.atttypmod, a.attnotnull,"
                       " a.atthasdef OR a.attidentity <> '', a.attgenerated <> '',"
                       " format_type(a.atttypid, a.atttypmod), t.typcategory::text"
                       " FROM pg_attribute a JOIN pg_type t ON t.oid = a.atttypid"
                       " WHERE a.attrelid = ?::int8::oid AND a.attnum > 0 AND NOT a.attisdropped"
                       " ORDER BY a.attnum"),
        {relation->oid}, what);
    // Maps attnum to the position in schema.columns. Dropped columns leave gaps: after the second
    // of three is dropped, attnums 1 and 3 map to positions 0 and 1.
    QHash<int, int> columnOfAttnum;
    for (const auto &row : columns) {
        ColumnInfo column;
        column.name = row.at(1).toString();
        const QString type = row.at(2).toString();
        column.kind = kindOfType(type);
        column.exactNumeric = type == QStringLiteral("numeric");
        const int typmod = row.at(3).toInt();
        // For these two types typmod is the declared length plus 4, so varchar(20) gives 24 and a
        // size of 20. Without a length it is -1 and size keeps its initial value.
        if ((type == QStringLiteral("varchar") || type == QStringLiteral("bpchar")) && typmod > 4)
            column.size = typmod - 4;
        // True when an insert must supply a value: NOT NULL with neither a default nor an identity
        // to fill it.
        column.required = row.at(4).toBool() && !row.at(5).toBool();
        column.generated = row.at(6).toBool();
        // format_type's spelling keeps the modifiers, for example numeric(10,2). An empty castType
        // means the value is read natively, and the other methods test for just that.
        if (!readsExactly(type))
            column.castType = row.at(7).toString();
        // Must follow the kind and size assignments, which mayBeLong reads.
        column.longValues = mayBeLong(row.at(8).toString(), column);
        // Taken before push_back, when the size equals the index the column is about to get.
        columnOfAttnum.insert(row.at(0).toInt(), int(schema.columns.size()));
        schema.columns.push_back(column);
    }

    if (relation->kind == QStringLiteral("r") || relation->kind == QStringLiteral("p")) {
        // The primary key, else a unique key whose columns are all NOT NULL.
        const auto indexes = connection.select(
            QStringLiteral("SELECT array_to_string(i.indkey, ' '), i.indisprimary FROM pg_index i"
                           " WHERE i.indrelid = ?::int8::oid AND i.indisunique AND i.indisvalid"
                           " AND i.indpred IS NULL AND i.indexprs IS NULL"
                           " ORDER BY i.indisprimary DESC, i.indnatts, i.indexrelid"),
            {relation->oid}, what);
        for (const auto &index : indexes) {
            QVector<int> parts;
            bool usable = true;
            // indkey arrives as attnums in index order, such as "3 1", and parts keeps that order.
            // keyStatistics relies on the first being the leading column.
            for (const QString &attnum : index.at(0).toString().split(u' ', Qt::SkipEmptyParts)) {
                const auto found = columnOfAttnum.constFind(attnum.toInt());
                if (found == columnOfAttnum.constEnd()) {
                    usable = false;
                    break;
                }
                parts.append(found.value());
            }
            if (!usable || parts.isEmpty())
                continue;
            // A unique index normally accepts many rows with NULL, and an equality test finds none
            // of them, so such a key couldn't pick out one row. Primary key columns are NOT NULL
            // by definition and skip this query.
            if (!index.at(1).toBool()) {
                const auto notNull = connection.select(
                    QStringLiteral("SELECT bool_and(attnotnull) FROM pg_attribute WHERE attrelid = ?::int8::oid"
                                   " AND attnum = ANY (string_to_array(?, ' ')::int2[])"),
                    {relation->oid, index.at(0).toString()}, what);
                if (notNull.isEmpty() || !notNull.first().at(0).toBool())
                    continue;
            }
            schema.keyKind = RowKeyKind::Columns;
            schema.keyColumns = parts;
            for (int column : parts) {
                const ColumnInfo &info = schema.columns[size_t(column)];
                const QString quoted = quoteIdentifier(info.name);
                // The three lists grow together, one entry for each key column. The expression
                // stays uncast so comparisons follow the column's own type and order; a timestamp
                // key is read as "created"::text and bound with ::timestamp without time zone.
                schema.keyExpressions.append(quoted);
                // Qt's date types hold milliseconds: a key read through them
                // would find no row of a timestamp with microseconds again.
                schema.keyReads.append(info.castType.isEmpty() ? quoted : quoted + QStringLiteral("::text"));
                schema.keyParameterSuffixes.append(info.castType.isEmpty() ? QString()
                                                                           : QStringLiteral("::") + info.castType);
            }
            // The first usable index settles the matter: its key identifies a row durably enough
            // to allow edits.
            schema.readOnly = false;
            return schema;
        }
    }

    // ctid is the row's physical place and changes when the row is updated, so it serves for
    // reading alone. A partitioned table is left out because the same ctid can occur in several
    // partitions; like views and foreign tables, it falls back to counting rows.
    if (relation->kind == QStringLiteral("r") || relation->kind == QStringLiteral("m")) {
        schema.keyKind = RowKeyKind::PhysicalRowId;
        schema.keyExpressions = {QStringLiteral("ctid")};
        schema.keyParameterSuffix = QStringLiteral("::tid");
    } else {
        schema.keyKind = RowKeyKind::Offset;
    }
    schema.readOnly = true;
    return schema;
}

// Maps each column name to its declared length, 0 for none, and to whether it is a text type. The
// whole name is quoted as one identifier and looked up on the search path; to_regclass gives NULL
// for an unknown one, so the result is an empty hash and no error.
std::optional<QHash<QString, SqlDialect::ColumnDeclaration>> PostgresDialect::declarations(Connection &connection,
                                                                                           const QString &tableName)
{
    QHash<QString, ColumnDeclaration> columns;
    for (const auto &row : connection.select(
             QStringLiteral("SELECT a.attname, CASE WHEN t.typname IN ('varchar', 'bpchar') AND a.atttypmod > 4"
                            " THEN a.atttypmod - 4 ELSE 0 END,"
                            " CASE WHEN t.typname IN ('varchar', 'bpchar', 'text', 'name', 'char') THEN 1 ELSE 0 END"
                            " FROM pg_attribute a JOIN pg_type t ON t.oid = a.atttypid"
                            " WHERE a.attrelid = to_regclass(quote_ident(?)) AND a.attnum > 0"
                            " AND NOT a.attisdropped"),
             {tableName}, QString::fromUtf8("テーブル '%1' の項目を読み込めません").arg(tableName)))
        columns.insert(row.at(0).toString(), {row.at(1).toInt(), row.at(2).toInt() != 0});
    return columns;
}

// Returns the expression to show and, for a blob, a second one for its full length, as the cut
// bytes alone can't tell it.
SqlDialect::ColumnRead PostgresDialect::displayRead(const QString &column, const ColumnInfo &info, int characters,
                                                    int bytes) const
{
    // length() of bytea and substr() of uncompressed values read no more
    // than they return from a TOASTed value.
    if (info.kind == ColumnKind::Blob)
        return {QStringLiteral("substr(%1, 1, %2)").arg(column).arg(bytes), QStringLiteral("length(%1)").arg(column)};
    const QString value = wholeRead(column, info);
    // One character more than asked for, so a longer result reveals that the value was cut: for
    // 100 characters the server sends up to 101. The cast comes first because substr needs text.
    if (info.longValues)
        return {QStringLiteral("substr(%1, 1, %2)").arg(value).arg(characters + 1), QString()};
    return {value, QString()};
}

QString PostgresDialect::wholeRead(const QString &column, const ColumnInfo &info) const
{
    return info.castType.isEmpty() ? column : column + QStringLiteral("::text");
}

QString PostgresDialect::parameter(const ColumnInfo &info) const
{
    // The counterpart of wholeRead: text read from a numeric(10,2) column goes back as
    // ?::numeric(10,2), so the server parses it and not Qt.
    return info.castType.isEmpty() ? QStringLiteral("?") : QStringLiteral("?::") + info.castType;
}

KeyStatistics PostgresDialect::keyStatistics(Connection &connection, const TableSchema &schema)
{
    // ANALYZE's figures: a histogram of the leading key column, and the
    // table's pages for ctid. Missing until the table has been analysed.
    KeyStatistics statistics;
    const QString what = QString::fromUtf8("テーブル '%1' を開けません").arg(schema.name);
    if (schema.keyKind == RowKeyKind::PhysicalRowId) {
        const auto pages = connection.select(QStringLiteral("SELECT relpages::int8 FROM pg_class WHERE oid = ?::regclass"),
                                             {schema.quotedName}, what);
        if (!pages.isEmpty())
            statistics.pages = pages.first().value(0).toLongLong();
        // relpages dates from the last maintenance run, so the larger figure is taken: with 1000
        // recorded and 1200 on disk the result is 1200. This keeps pages added since then within
        // range.
        statistics.pages = std::max(statistics.pages, physicalPages(connection, schema));
        return statistics;
    }
    // An offset has no column to look up, so the statistics go back as constructed.
    if (schema.keyKind != RowKeyKind::Columns || schema.keyColumns.isEmpty())
        return statistics;
    const QString column = schema.columns[size_t(schema.keyColumns.first())].name;
    // histogram_bounds has the pseudo-type anyarray, which unnest can't take directly, hence the
    // detour through text to text[]. Ordering by place keeps the column's own order: 9 stays
    // before 10, which sorting the text would reverse.
    const auto bounds = connection.select(
        QStringLiteral("SELECT b.value FROM pg_stats s JOIN pg_class c ON c.relname = s.tablename"
                       " JOIN pg_namespace n ON n.oid = c.relnamespace AND n.nspname = s.schemaname"
                       " CROSS JOIN LATERAL unnest(s.histogram_bounds::text::text[]) WITH ORDINALITY AS b(value, place)"
                       " WHERE c.oid = ?::regclass AND s.attname = ? AND NOT s.inherited ORDER BY b.place"),
        {schema.quotedName, column}, what);
    for (const auto &row : bounds)
        statistics.bounds.append(row.value(0));
    return statistics;
}

qint64 PostgresDialect::physicalPages(Connection &connection, const TableSchema &schema)
{
    // Size in bytes divided by the block size: 81920 / 8192 gives 10 pages. An empty table gives
    // 0, which stays distinct from the -1 for no row.
    const auto pages = connection.select(
        QStringLiteral("SELECT pg_relation_size(?::regclass) / current_setting('block_size')::int8"),
        {schema.quotedName}, QString::fromUtf8("テーブル '%1' を読み込めません").arg(schema.name));
    return pages.isEmpty() ? -1 : pages.first().value(0).toLongLong();
}

void PostgresDialect::begin(Connection &connection, Isolation level)
{
    // READ UNCOMMITTED is PostgreSQL's lowest level (it behaves as READ COMMITTED).
    QString sql;
    // The level is part of BEGIN itself, so it holds from the first statement on. A new Isolation
    // value needs its own case, because sql starts empty.
    switch (level) {
    case Isolation::DirtyRead:
        sql = QStringLiteral("BEGIN ISOLATION LEVEL READ UNCOMMITTED");
        break;
    case Isolation::ReadCommitted:
        sql = QStringLiteral("BEGIN ISOLATION LEVEL READ COMMITTED");
        break;
    case Isolation::RepeatableRead:
        sql = QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ");
        break;
    }
    connection.execute(sql, {}, QString::fromUtf8("トランザクションを開始できません"));
}

void PostgresDialect::checkBeforeCommit(Connection &connection)
{
    // A failed COMMIT ends the transaction on PostgreSQL. Checking deferred
    // constraints first, inside a savepoint, lets a refusal keep it alive.
    const QString what = QString::fromUtf8("コミットできません");
    // Outside the try: if the savepoint is refused there is nothing to undo, and the error goes
    // straight to the caller.
    connection.execute(QStringLiteral("SAVEPOINT quorvel_commit"), {}, what);
    try {
        // Runs the checks postponed so far at once. On success the constraints stay immediate
        // until the transaction ends, so this belongs directly before the commit.
        connection.execute(QStringLiteral("SET CONSTRAINTS ALL IMMEDIATE"), {}, what);
    } catch (const EDatabaseError &) {
        try {
            // Rolling back brings the transaction out of its aborted state but leaves the
            // savepoint in place, so it is released as well. A failure in either step is swallowed
            // to let the rethrow below report the constraint error, which is what the user needs
            // to see.
            connection.execute(QStringLiteral("ROLLBACK TO SAVEPOINT quorvel_commit"));
            connection.execute(QStringLiteral("RELEASE SAVEPOINT quorvel_commit"));
        } catch (const EDatabaseError &) {
        }
        throw;
    }
    connection.execute(QStringLiteral("RELEASE SAVEPOINT quorvel_commit"), {}, what);
}

void PostgresDialect::commit(Connection &connection)
{
    connection.execute(QStringLiteral("COMMIT"), {}, QString::fromUtf8("コミットできません"));
}

void PostgresDialect::rollback(Connection &connection)
{
    // Outside a transaction block the server answers with a warning and no error, so a surplus
    // call does no harm.
    connection.execute(QStringLiteral("ROLLBACK"), {}, QString::fromUtf8("ロールバックできません"));
}

bool PostgresDialect::transactionSurvivedFailedCommit(Connection &connection)
{
    // SAVEPOINT is refused outside a transaction block (and in an aborted one).
    try {
        // A probe without side effects: if accepted, the transaction is alive and the savepoint is
        // released again below. If refused, the block is missing or aborted, and either way its
        // work can't be committed.
        connection.execute(QStringLiteral("SAVEPOINT quorvel_probe"));
    } catch (const EDatabaseError &) {
        try {
            connection.execute(QStringLiteral("ROLLBACK")); // leaves no aborted block behind
        } catch (const EDatabaseError &) {
        }
        return false;
    }
    connection.execute(QStringLiteral("RELEASE SAVEPOINT quorvel_probe"));
    return true;
}

QString PostgresDialect::textForm(const QString &quoted, const ColumnInfo &info) const
{
    // LIKE needs text, so numbers, dates and the rest are cast. A string column read natively is
    // used as it is, which leaves an index on it usable.
    return info.kind == ColumnKind::String && info.castType.isEmpty() ? quoted : quoted + QStringLiteral("::text");
}

// lower() and ILIKE fold every letter the locale knows: translate() folds
// the ASCII ones alone.
QString PostgresDialect::textLike(const QString &text, bool foldCase) const
{
    // The pattern must mark literal wildcards with '!': "50!%" matches the text "50%".
    if (!foldCase)
        return text + QStringLiteral(" LIKE ? ESCAPE '!'");
    const QString fold = QStringLiteral("translate(%1, 'ABCDEFGHIJKLMNOPQRSTUVWXYZ', 'abcdefghijklmnopqrstuvwxyz')");
    // Column and pattern pass through the same fold, so "ABC%" finds "abcd". Only A to Z change,
    // which leaves '%', '_' and '!' in the pattern with their meaning.
    return fold.arg(text) + QStringLiteral(" LIKE ") + fold.arg(QStringLiteral("?::text"))
        + QStringLiteral(" ESCAPE '!'");
}

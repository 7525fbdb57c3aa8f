/*
 * Finds tables in MariaDB's information_schema and describes them for the engine: their columns,
 * how each value is read exactly, and the key that tells the rows apart. describe() resolves the
 * name with findRelation(), builds the columns, then asks rowKey() for a key and derives from it
 * the expressions to compare, read and bind. Views and tables without a usable key are browsed by
 * offset and are read-only. tableNames() gives names in the form findRelation() resolves again.
 */
#include "engine/MariaDbCatalog.h"

#include <QHash>
#include <QMap>

#include "engine/Connection.h"
#include "platform/Exceptions.h"

namespace {

const QStringList &systemSchemas()
{
    static const QStringList schemas{QStringLiteral("information_schema"), QStringLiteral("mysql"),
                                     QStringLiteral("performance_schema"), QStringLiteral("sys")};
    return schemas;
}

// The schema and name as the server stores them, which may differ from the name the caller gave,
// and what decides whether the table can be written.
struct Relation {
    QString schema;
    QString name;
    bool view = false;
    QString engine;
    bool transactional = true;
};

// Tries the whole name in the current database first, so a table there whose name holds a dot wins
// over a "schema.table" reading. Nothing when no reading fits.
std::optional<Relation> findRelation(Connection &connection, const QString &tableName)
{
    const QString what = QString::fromUtf8("テーブル '%1' を開けません").arg(tableName);
    // The left join keeps views, which have no engine. BINARY compares the names byte by byte,
    // whatever the collation, so names differing only in case stay apart.
    const QString select = QStringLiteral(
        "SELECT t.TABLE_SCHEMA, t.TABLE_NAME, t.TABLE_TYPE, t.ENGINE, e.TRANSACTIONS"
        " FROM information_schema.TABLES t LEFT JOIN information_schema.ENGINES e ON e.ENGINE = t.ENGINE"
        " WHERE BINARY t.TABLE_SCHEMA = ");
    auto toRelation = [](const QVariantList &row) {
        Relation relation{row.at(0).toString(), row.at(1).toString(), row.at(2).toString() == QStringLiteral("VIEW"),
                          row.at(3).toString(), true};
        // A table with a known engine that says it has no transactions.
        relation.transactional = relation.view || !row.at(4).isValid() || row.at(4).toString() != QStringLiteral("NO");
        return relation;
    };
    // With no database chosen DATABASE() is NULL and matches nothing, which leaves only the
    // qualified forms below.
    auto rows = connection.select(select + QStringLiteral("DATABASE() AND BINARY t.TABLE_NAME = ?"), {tableName}, what);
    if (!rows.isEmpty())
        return toRelation(rows.first());
    // "schema.table": either name may hold dots itself, so try every split.
    for (qsizetype dot = tableName.indexOf(u'.'); dot > 0; dot = tableName.indexOf(u'.', dot + 1)) {
        // "a.b.c" is tried as schema "a" with table "b.c", then as "a.b" with "c"; the first hit
        // wins.
        rows = connection.select(select + QStringLiteral("? AND BINARY t.TABLE_NAME = ?"),
                                 {tableName.left(dot), tableName.mid(dot + 1)}, what);
        if (!rows.isEmpty())
            return toRelation(rows.first());
    }
    return std::nullopt;
}

// Expects the bare type name in lower case, without length or sign. Decimals count as Float here,
// and describe() marks them as exact besides. A type not in the table becomes Other.
ColumnKind kindOf(const QString &type)
{
    static const QHash<QString, ColumnKind> kinds{
        {QStringLiteral("tinyint"), ColumnKind::Integer},   {QStringLiteral("smallint"), ColumnKind::Integer},
        {QStringLiteral("mediumint"), ColumnKind::Integer}, {QStringLiteral("int"), ColumnKind::Integer},
        {QStringLiteral("bigint"), ColumnKind::Integer},    {QStringLiteral("year"), ColumnKind::Integer},
        {QStringLiteral("bit"), ColumnKind::Integer},       {QStringLiteral("float"), ColumnKind::Float},
        {QStringLiteral("double"), ColumnKind::Float},      {QStringLiteral("decimal"), ColumnKind::Float},
        {QStringLiteral("date"), ColumnKind::Date},         {QStringLiteral("datetime"), ColumnKind::DateTime},
        {QStringLiteral("timestamp"), ColumnKind::DateTime}, {QStringLiteral("time"), ColumnKind::Time},
        {QStringLiteral("char"), ColumnKind::String},       {QStringLiteral("varchar"), ColumnKind::String},
        {QStringLiteral("tinytext"), ColumnKind::String},   {QStringLiteral("text"), ColumnKind::String},
        {QStringLiteral("mediumtext"), ColumnKind::String}, {QStringLiteral("longtext"), ColumnKind::String},
        {QStringLiteral("enum"), ColumnKind::String},       {QStringLiteral("set"), ColumnKind::String},
        {QStringLiteral("json"), ColumnKind::String},       {QStringLiteral("binary"), ColumnKind::Blob},
        {QStringLiteral("varbinary"), ColumnKind::Blob},    {QStringLiteral("tinyblob"), ColumnKind::Blob},
        {QStringLiteral("blob"), ColumnKind::Blob},         {QStringLiteral("mediumblob"), ColumnKind::Blob},
        {QStringLiteral("longblob"), ColumnKind::Blob}};
    return kinds.value(type, ColumnKind::Other);
}

// The CAST target that gives a value back exactly from the server's text,
// for the types QMYSQL cannot hold exactly: decimals (read as doubles),
// times with microseconds (read to milliseconds), zero dates (read as NULL),
// unsigned 64-bit integers and bits. Empty for the others.
QString castTarget(const QString &type, const QString &columnType, int precision, int scale, int fraction)
{
    // The declared precision and scale are repeated, since a bare DECIMAL would round to its
    // default scale: decimal(10,2) gives "DECIMAL(10,2)".
    if (type == QStringLiteral("decimal"))
        return QStringLiteral("DECIMAL(%1,%2)").arg(precision).arg(scale);
    // CAST has no TIMESTAMP target, so both types go through DATETIME. The fraction digits have to
    // be named, or the cast drops them.
    if (type == QStringLiteral("datetime") || type == QStringLiteral("timestamp"))
        return fraction > 0 ? QStringLiteral("DATETIME(%1)").arg(fraction) : QStringLiteral("DATETIME");
    if (type == QStringLiteral("time"))
        return fraction > 0 ? QStringLiteral("TIME(%1)").arg(fraction) : QStringLiteral("TIME");
    if (type == QStringLiteral("date"))
        return QStringLiteral("DATE");
    // A signed bigint fits Qt's 64-bit integer and needs no cast; the sign shows only in the full
    // column type, which the caller passes in lower case.
    if (type == QStringLiteral("bit") || (type == QStringLiteral("bigint") && columnType.contains(QStringLiteral("unsigned"))))
        return QStringLiteral("UNSIGNED");
    return {};
}

// Tells whether values of the column may have to be held in part. Enum and set values come from a
// list in the column's definition and never count as long.
bool mayBeLong(const QString &type, const ColumnInfo &column)
{
    if (column.kind == ColumnKind::Blob)
        return true;
    if (column.kind != ColumnKind::String || type == QStringLiteral("enum") || type == QStringLiteral("set"))
        return false;
    // A size of zero or less gives no usable limit and counts as long. Otherwise varchar(256) is
    // short and varchar(257) long.
    return column.size <= 0 || column.size > 256;
}

// The primary key, else a unique key whose columns are all NOT NULL and
// whole (a key on a column's prefix does not tell rows apart by value).
QVector<int> rowKey(Connection &connection, const Relation &relation, const std::vector<ColumnInfo> &columns,
                    const QString &what)
{
    // PRIMARY comes first, then the other unique indexes by name, the parts of each in key order,
    // so appending them one by one keeps the order of the key's columns.
    const auto parts = connection.select(
        QStringLiteral("SELECT INDEX_NAME, COLUMN_NAME, SUB_PART IS NOT NULL, NULLABLE = 'YES'"
                       " FROM information_schema.STATISTICS WHERE BINARY TABLE_SCHEMA = ? AND BINARY TABLE_NAME = ?"
                       " AND NON_UNIQUE = 0 ORDER BY INDEX_NAME <> 'PRIMARY', INDEX_NAME, SEQ_IN_INDEX"),
        {relation.schema, relation.name}, what);
    QMap<QString, QVector<int>> keys;
    // The map sorts by index name; this list keeps the order of the query.
    QStringList order;
    QStringList unusable;
    for (const auto &part : parts) {
        const QString index = part.at(0).toString();
        if (!order.contains(index))
            order.append(index);
        int column = -1;
        for (int i = 0; i < int(columns.size()); ++i) {
            if (columns[size_t(i)].name == part.at(1).toString())
                column = i;
        }
        // One bad part rules out the whole index: a column not found, a prefix of a column, or one
        // that may be NULL, as a unique index lets several NULLs in. The -1 appended below
        // therefore never reaches a caller.
        if (column < 0 || part.at(2).toInt() != 0 || part.at(3).toInt() != 0)
            unusable.append(index);
        keys[index].append(column);
    }
    QVector<int> best;
    for (const QString &index : std::as_const(order)) {
        if (unusable.contains(index))
            continue;
        if (index == QStringLiteral("PRIMARY"))
            return keys[index];
        // Without a primary key the index with the fewest columns wins, and among equals the first
        // by name: of a(x,y) and b(z) it is b.
        if (best.isEmpty() || keys[index].size() < best.size())
            best = keys[index];
    }
    // Empty when no index qualifies, which describe() answers with browsing by offset.
    return best;
}

} // namespace

// Reads the value as the server's own text, which keeps what a Qt type would lose. The column must
// come quoted already.
QString MariaDbCatalog::asText(const QString &column, const QString &castType)
{
    // A BIT cast to CHAR gives its bytes; + 0 makes it the number first.
    if (castType == QStringLiteral("UNSIGNED"))
        return QStringLiteral("CAST(%1 + 0 AS CHAR)").arg(column);
    return QStringLiteral("CAST(%1 AS CHAR)").arg(column);
}

bool MariaDbCatalog::isSystemSchema(const QString &schema)
{
    return systemSchemas().contains(schema, Qt::CaseInsensitive);
}

QStringList MariaDbCatalog::tableNames(Connection &connection, bool systemTables)
{
    const QString what = QString::fromUtf8("テーブルの一覧を読み込めません");
    const auto rows = connection.select(
        QStringLiteral("SELECT TABLE_SCHEMA, TABLE_NAME, TABLE_SCHEMA = DATABASE() AS own"
                       " FROM information_schema.TABLES ORDER BY own DESC, TABLE_SCHEMA, TABLE_NAME"),
        {}, what);
    const auto current = connection.select(QStringLiteral("SELECT DATABASE()"), {}, what);
    // The server answers NULL when no database is chosen.
    const bool chosen = !current.isEmpty() && current.first().at(0).isValid();
    QStringList names;
    for (const auto &row : rows) {
        const QString schema = row.at(0).toString();
        // Without a chosen database this comparison is NULL and reads as 0, so every name is
        // qualified. System schemas are listed on request; other schemas only while no database is
        // chosen, as they would otherwise crowd the list.
        if (row.at(2).toInt() != 0)
            names.append(row.at(1).toString());
        else if (isSystemSchema(schema) ? systemTables : !chosen)
            names.append(schema + QLatin1Char('.') + row.at(1).toString());
    }
    return names;
}

// Empty when the table or the column is not found, and for a column without a collation, such as a
// number.
QString MariaDbCatalog::collation(Connection &connection, const TableSchema &schema, const QString &column)
{
    // The schema's name is the one describe() was called with, so it resolves by the same steps.
    const auto relation = findRelation(connection, schema.name);
    if (!relation)
        return {};
    const auto rows = connection.select(
        QStringLiteral("SELECT COLLATION_NAME FROM information_schema.COLUMNS"
                       " WHERE BINARY TABLE_SCHEMA = ? AND BINARY TABLE_NAME = ? AND BINARY COLUMN_NAME = ?"),
        {relation->schema, relation->name, column}, QString::fromUtf8("テーブル '%1' を開けません").arg(schema.name));
    return rows.isEmpty() ? QString() : rows.first().at(0).toString();
}

// Raises EDatabaseError when the name fits no table; failures of the queries come from the
// connection with the text given in front.
TableSchema MariaDbCatalog::describe(Connection &connection, const QString &tableName)
{
    const auto relation = findRelation(connection, tableName);
    if (!relation)
        throw EDatabaseError(QString::fromUtf8("テーブル '%1' が見つかりません").arg(tableName));

    TableSchema schema;
    schema.name = tableName;
    // Always qualified, so that statements built on it do not depend on the current database.
    schema.quotedName = connection.quoteIdentifier(relation->schema) + QLatin1Char('.')
        + connection.quoteIdentifier(relation->name);

    const QString what = QString::fromUtf8("テーブル '%1' の項目を読み込めません").arg(tableName);
    // The rows are read by position below, so a column added here must go at the end or shift the
    // numbers. The escaped underscore in the LIKE pattern stands for itself: only collations
    // ending in "_bin" match.
    const auto rows = connection.select(
        QStringLiteral("SELECT COLUMN_NAME, DATA_TYPE, COLUMN_TYPE, IS_NULLABLE = 'NO', COLUMN_DEFAULT IS NOT NULL,"
                       " EXTRA LIKE '%auto_increment%', IS_GENERATED = 'ALWAYS', CHARACTER_MAXIMUM_LENGTH,"
                       " NUMERIC_PRECISION, NUMERIC_SCALE, DATETIME_PRECISION, COLLATION_NAME LIKE '%\\_bin'"
                       " FROM information_schema.COLUMNS WHERE BINARY TABLE_SCHEMA = ? AND BINARY TABLE_NAME = ?"
                       " ORDER BY ORDINAL_POSITION"),
        {relation->schema, relation->name}, what);
    QString autoIncrement;
    for (const auto &row : rows) {
        ColumnInfo column;
        column.name = row.at(0).toString();
        const QString type = row.at(1).toString().toLower();
        column.kind = kindOf(type);
        column.exactNumeric = type == QStringLiteral("decimal");
        if (column.kind == ColumnKind::String)
            column.size = row.at(7).toInt();
        const bool automatic = row.at(5).toInt() != 0;
        column.generated = row.at(6).toInt() != 0;
        // The user must fill in a column only if it refuses NULL and nothing else supplies a
        // value: no default, no auto-increment, no generated expression.
        column.required = row.at(3).toInt() != 0 && row.at(4).toInt() == 0 && !automatic && !column.generated;
        column.castType = castTarget(type, row.at(2).toString().toLower(), row.at(8).toInt(), row.at(9).toInt(),
                                     row.at(10).toInt());
        // QMYSQL hands a text of a binary collation (JSON's, say) over as
        // bytes; read as text of the connection's collation it is text again.
        if (column.kind == ColumnKind::String && row.at(11).toInt() != 0)
            column.castType = QStringLiteral("CHAR");
        // Comes after kind and size are set, as mayBeLong() reads both.
        column.longValues = mayBeLong(type, column);
        // A MariaDB table has at most one such column, so one name is enough.
        if (automatic)
            autoIncrement = column.name;
        schema.columns.push_back(column);
    }

    // A view has no index to take a key from, so the search for one is skipped.
    if (relation->view) {
        schema.keyKind = RowKeyKind::Offset;
        schema.readOnly = true;
        return schema;
    }
    const QVector<int> key = rowKey(connection, *relation, schema.columns, what);
    if (key.isEmpty()) {
        // InnoDB's hidden row id is not visible to SQL: browsed by offset.
        schema.keyKind = RowKeyKind::Offset;
        schema.readOnly = true;
        return schema;
    }
    schema.keyKind = RowKeyKind::Columns;
    schema.keyColumns = key;
    // The three lists run parallel to keyColumns: what to compare, what to select and what to
    // bind. For a decimal(10,2) column they hold the plain name, the name cast to CHAR, and CAST(?
    // AS DECIMAL(10,2)), so the text read comes back as the same exact number.
    for (int column : key) {
        const ColumnInfo &info = schema.columns[size_t(column)];
        const QString quoted = connection.quoteIdentifier(info.name);
        schema.keyExpressions.append(quoted);
        // A key read through Qt's types would not find its row again.
        const bool cast = !info.castType.isEmpty();
        schema.keyReads.append(cast ? asText(quoted, info.castType) : quoted);
        // Text is compared under the column's own collation: uncast.
        const bool castBack = cast && info.castType != QStringLiteral("CHAR");
        schema.keyParameters.append(castBack ? QStringLiteral("CAST(? AS %1)").arg(info.castType) : QStringLiteral("?"));
    }
    // LAST_INSERT_ID() belongs to the connection, so the condition finds the new row only on the
    // connection that inserted it, before another insert there generates a new value.
    if (!autoIncrement.isEmpty())
        schema.insertedRow = connection.quoteIdentifier(autoIncrement) + QStringLiteral(" = LAST_INSERT_ID()");
    // With an engine such as MyISAM a rollback would leave written rows in place. The key stays
    // set, so such a table is still browsed by key.
    schema.readOnly = !relation->transactional;
    if (schema.readOnly) {
        schema.readOnlyReason = QString::fromUtf8(
                                    "テーブル '%1' のストレージエンジン %2 はトランザクションに対応していないため、"
                                    "変更を取り消せません。このテーブルは読み取り専用で開かれています。")
                                    .arg(tableName, relation->engine);
    }
    return schema;
}

#include "engine/SqliteDialect.h"

#include "engine/SqliteLongRun.h"

#include <QFile>
#include <sqlite3.h>
#include <sys/stat.h>

#include "engine/Connection.h"
#include "engine/SqliteSetup.h"
#include "engine/SqliteTextHeads.h"
#include "platform/Exceptions.h"

SqliteDialect::SqliteDialect(QString path, bool returningRows)
    : m_path(std::move(path)), m_returningRows(returningRows)
{
}

void SqliteDialect::connected(Connection &connection)
{
    sqlite3 *db = SqliteSetup::handleOf(connection);
    if (!db || !SqliteSetup::configure(db)) {
        throw EDatabaseError(
            QString::fromUtf8("データベース '%1' のファイル '%2' を開けません").arg(connection.aliasName(), m_path));
    }
    m_opened = identityOf(m_path);
}

std::optional<SqliteDialect::FileIdentity> SqliteDialect::identityOf(const QString &path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return std::nullopt;
    return FileIdentity{quint64(info.st_dev), quint64(info.st_ino)};
}

// A write to a file that another program moved away or deleted goes to a file
// that no one will ever open again.
QString SqliteDialect::replacedDatabase(const Connection &connection) const
{
    // SQLite knows whether its own open file is still at the path it resolved
    // at open; the alias's path (a link, say) is compared here.
    int moved = 0;
    sqlite3 *db = SqliteSetup::handleOf(connection);
    if (!db || sqlite3_file_control(db, "main", SQLITE_FCNTL_HAS_MOVED, &moved) != SQLITE_OK)
        moved = 0;
    if (!moved && m_opened && identityOf(m_path) == m_opened)
        return {};
    return QString::fromUtf8("データベース ファイル '%1' が置き換えられたか削除されたため、変更は保存されませんでした")
        .arg(m_path);
}

QStringList SqliteDialect::tableNames(Connection &connection, bool systemTables)
{
    const auto rows = connection.select(
        QStringLiteral("SELECT name FROM sqlite_schema WHERE type IN ('table', 'view') ORDER BY name"), {},
        QString::fromUtf8("テーブルの一覧を読み込めません"));
    QStringList names;
    for (const auto &row : rows) {
        const QString name = row.at(0).toString();
        if (systemTables || !isSystemTable(name))
            names.append(name);
    }
    return names;
}

bool SqliteDialect::isSystemTable(const QString &name) const
{
    return name.startsWith(QStringLiteral("sqlite_"), Qt::CaseInsensitive);
}

ColumnKind SqliteDialect::kindOfDeclaredType(const QString &declaredType)
{
    const QString type = declaredType.toUpper();
    if (type.contains(QStringLiteral("BOOL")))
        return ColumnKind::Boolean;
    if (type.contains(QStringLiteral("INT")))
        return ColumnKind::Integer;
    if (type.contains(QStringLiteral("CHAR")) || type.contains(QStringLiteral("CLOB"))
        || type.contains(QStringLiteral("TEXT")))
        return ColumnKind::String;
    if (type.contains(QStringLiteral("BLOB")))
        return ColumnKind::Blob;
    if (type.contains(QStringLiteral("REAL")) || type.contains(QStringLiteral("FLOA"))
        || type.contains(QStringLiteral("DOUB")) || type.contains(QStringLiteral("NUMERIC"))
        || type.contains(QStringLiteral("DECIMAL")))
        return ColumnKind::Float;
    // SQLite keeps dates as text; there is no type to convert to.
    if (type.contains(QStringLiteral("DATE")) || type.contains(QStringLiteral("TIME")))
        return ColumnKind::String;
    return ColumnKind::Other;
}

bool SqliteDialect::hasTextAffinity(const QString &declaredType)
{
    const QString type = declaredType.toUpper();
    return !type.contains(QStringLiteral("INT"))
        && (type.contains(QStringLiteral("CHAR")) || type.contains(QStringLiteral("CLOB"))
            || type.contains(QStringLiteral("TEXT")));
}

TableSchema SqliteDialect::describeTable(Connection &connection, const QString &tableName)
{
    const auto listed = connection.select(
        QStringLiteral("SELECT name, type, wr FROM pragma_table_list WHERE schema = 'main' AND name = ?"),
        {tableName}, QString::fromUtf8("テーブル '%1' を開けません").arg(tableName));
    if (listed.isEmpty())
        throw EDatabaseError(QString::fromUtf8("テーブル '%1' が見つかりません").arg(tableName));
    const QString type = listed.first().at(1).toString();
    const bool withoutRowid = listed.first().at(2).toLongLong() != 0;

    TableSchema schema;
    schema.name = tableName;
    schema.quotedName = quoteIdentifier(tableName);

    const auto columns = connection.select(
        QStringLiteral("SELECT name, type, \"notnull\", dflt_value, pk, hidden FROM pragma_table_xinfo(?)"),
        {tableName}, QString::fromUtf8("テーブル '%1' の項目を読み込めません").arg(tableName));
    QVector<QPair<int, int>> primaryKey; // (position in key, column index)
    for (const auto &row : columns) {
        const int hidden = row.at(5).toInt();
        if (hidden == 1) // hidden columns of virtual tables
            continue;
        ColumnInfo column;
        column.name = row.at(0).toString();
        const QString declared = row.at(1).toString();
        column.kind = kindOfDeclaredType(declared);
        if (column.kind == ColumnKind::String) {
            column.size = SqlDialectUtil::declaredSize(declared);
            column.emptyTextIsNull = !hasTextAffinity(declared);
        }
        column.required = row.at(2).toInt() != 0 && !row.at(3).isValid();
        column.generated = hidden == 2 || hidden == 3;
        const int pk = row.at(4).toInt();
        if (pk > 0)
            primaryKey.append({pk, int(schema.columns.size())});
        schema.columns.push_back(column);
    }
    if (schema.columns.empty())
        throw EDatabaseError(QString::fromUtf8("テーブル '%1' が見つかりません").arg(tableName));

    if (type == QStringLiteral("view")) {
        schema.keyKind = RowKeyKind::Offset;
        schema.readOnly = true;
        return schema;
    }

    // The primary key's columns, in key order, as the row key.
    auto keyedByPrimaryKey = [&] {
        std::sort(primaryKey.begin(), primaryKey.end());
        schema.keyKind = RowKeyKind::Columns;
        for (const auto &part : primaryKey) {
            schema.keyColumns.append(part.second);
            schema.keyExpressions.append(quoteIdentifier(schema.columns[size_t(part.second)].name));
        }
        schema.readOnly = false;
        return schema;
    };

    for (const auto &part : primaryKey)
        schema.primaryKeyColumns.append(part.second);
    if (withoutRowid)
        return keyedByPrimaryKey();

    // The rowid goes by three names; a column may take any of them.
    for (const QString &alias : {QStringLiteral("rowid"), QStringLiteral("_rowid_"), QStringLiteral("oid")}) {
        bool taken = false;
        for (const auto &column : schema.columns)
            taken = taken || column.name.compare(alias, Qt::CaseInsensitive) == 0;
        if (!taken) {
            schema.keyKind = RowKeyKind::RowId;
            schema.keyExpressions = {alias};
            schema.readOnly = false;
            // The rowids of an ordinary table move (VACUUM, rows written
            // again) unless they are its INTEGER PRIMARY KEY; any other
            // primary key has an index of its own.
            if (type == QStringLiteral("table")
                && (primaryKey.isEmpty()
                    || !connection
                            .select(QStringLiteral("SELECT 1 FROM pragma_index_list(?) WHERE origin = 'pk'"),
                                    {tableName}, QString::fromUtf8("テーブル '%1' のキーを読み込めません").arg(tableName))
                            .isEmpty())) {
                schema.rowidMayMove = true;
                std::sort(primaryKey.begin(), primaryKey.end());
                for (const auto &part : std::as_const(primaryKey))
                    schema.writeKeyColumns.append(part.second);
            }
            return schema;
        }
    }
    if (!primaryKey.isEmpty())
        return keyedByPrimaryKey();
    schema.keyKind = RowKeyKind::Offset;
    schema.readOnly = true;
    return schema;
}

std::optional<QHash<QString, SqlDialect::ColumnDeclaration>> SqliteDialect::declarations(Connection &connection,
                                                                                         const QString &tableName)
{
    QHash<QString, ColumnDeclaration> columns;
    for (const auto &row : connection.select(QStringLiteral("SELECT name, type FROM pragma_table_xinfo(?)"), {tableName},
                                             QString::fromUtf8("テーブル '%1' の項目を読み込めません").arg(tableName))) {
        const QString type = row.at(1).toString();
        columns.insert(row.at(0).toString(), {SqlDialectUtil::declaredSize(type), hasTextAffinity(type)});
    }
    return columns;
}

QString SqliteDialect::lastInsertedRow() const
{
    // Asked right after our own INSERT on this connection, on one thread.
    return m_returningRows ? QString() : QStringLiteral("rowid = last_insert_rowid()");
}

// Any column may hold any storage class, so each is cut by what it holds:
// a value keeps its own class unless it is a long text or a blob. length()
// of a blob reads only the record header, but substr() loads the whole
// value, so the first bytes of a big blob are not read for display. Numeric
// columns are read as they are: a rare long text in one is read whole and
// then held in part like any other.
SqlDialect::ColumnRead SqliteDialect::displayRead(const QString &column, const ColumnInfo &info, int characters,
                                                  int bytes) const
{
    if (info.kind == ColumnKind::Integer || info.kind == ColumnKind::Float || info.kind == ColumnKind::Boolean)
        return {column, QString()};
    return cutRead(column, characters, bytes);
}

// typeof() reads only the record header too: a text read apart costs the
// page nothing of its length.
SqlDialect::ColumnRead SqliteDialect::cutRead(const QString &column, int characters, int bytes)
{
    const QString text = characters < 0 ? QStringLiteral("NULL") : QStringLiteral("substr(%1, 1, %2)").arg(column).arg(characters + 1);
    return {QStringLiteral("CASE typeof(%1) WHEN 'text' THEN %2 WHEN 'blob' THEN CASE WHEN length(%1) <= 65536 THEN substr(%1, 1, %3) END ELSE %1 END")
                .arg(column, text)
                .arg(bytes),
            characters < 0 ? QStringLiteral("CASE typeof(%1) WHEN 'blob' THEN length(%1) WHEN 'text' THEN -1 END").arg(column)
                           : QStringLiteral("CASE typeof(%1) WHEN 'blob' THEN length(%1) END").arg(column)};
}

// SQLite's own text of a real keeps 15 significant digits. Read as the
// fewest digits (15, 16 or 17) that give the same double back, a real is
// shown and kept exactly. The read is text whatever the row holds, so that a
// driver types the column alike for every row.
QString SqliteDialect::exactRealText(const QString &column) const
{
    return QStringLiteral("CASE typeof(%1)"
                          " WHEN 'real' THEN CASE WHEN CAST(printf('%.15g', %1) AS REAL) = %1 THEN printf('%.15g', %1)"
                          " WHEN CAST(printf('%.16g', %1) AS REAL) = %1 THEN printf('%.16g', %1)"
                          " ELSE printf('%!.17g', %1) END"
                          " WHEN 'integer' THEN CAST(%1 AS TEXT) ELSE %1 END")
        .arg(column);
}

std::unique_ptr<TextHeads> SqliteDialect::textHeads(Connection &connection, const TableSchema &schema) const
{
    return SqliteTextHeads::create(connection, schema);
}

void SqliteDialect::begin(Connection &connection, Isolation level)
{
    // Dirty reads only matter between connections sharing a cache; the
    // statement states the level the program asked for all the same.
    connection.execute(level == Isolation::DirtyRead ? QStringLiteral("PRAGMA read_uncommitted = 1")
                                                     : QStringLiteral("PRAGMA read_uncommitted = 0"));
    connection.execute(QStringLiteral("BEGIN"), {}, QString::fromUtf8("トランザクションを開始できません"));
}

void SqliteDialect::commit(Connection &connection)
{
    connection.execute(QStringLiteral("COMMIT"), {}, QString::fromUtf8("コミットできません"));
}

void SqliteDialect::rollback(Connection &connection)
{
    connection.execute(QStringLiteral("ROLLBACK"), {}, QString::fromUtf8("ロールバックできません"));
}

bool SqliteDialect::transactionSurvivedFailedCommit(Connection &connection)
{
    // SQLite keeps the transaction after a COMMIT refused for deferred foreign
    // keys or a busy file; BEGIN tells: it fails inside a transaction.
    try {
        connection.execute(QStringLiteral("BEGIN"));
    } catch (const EDatabaseError &) {
        return true;
    }
    connection.execute(QStringLiteral("ROLLBACK"));
    return false;
}

bool SqliteDialect::runLong(Connection &connection, const LongQuery &query, QSqlError &error)
{
    // The ODBC driver opens its own handle, out of reach: an ordinary statement there.
    sqlite3 *db = SqliteSetup::handleOf(connection);
    if (!db)
        return SqlDialect::runLong(connection, query, error);
    return SqliteLongRun::run(db, query, error);
}

QString SqliteDialect::textForm(const QString &quoted, const ColumnInfo &info) const
{
    return info.kind == ColumnKind::String ? quoted : QStringLiteral("CAST(%1 AS TEXT)").arg(quoted);
}

// LIKE ignores the case of ASCII letters only, and cannot be told to heed
// it for one statement: a case-sensitive match is a GLOB.
QString SqliteDialect::textLike(const QString &text, bool foldCase) const
{
    return text + (foldCase ? QStringLiteral(" LIKE ? ESCAPE '!'") : QStringLiteral(" GLOB ?"));
}

QString SqliteDialect::boundPattern(const QString &pattern, bool foldCase) const
{
    if (foldCase)
        return pattern;
    QString glob;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        QChar c = pattern.at(i);
        if (c == u'%') {
            glob.append(u'*');
            continue;
        }
        if (c == u'_') {
            glob.append(u'?');
            continue;
        }
        if (c == u'!' && i + 1 < pattern.size())
            c = pattern.at(++i);
        if (c == u'*' || c == u'?' || c == u'[')
            glob.append(u'[').append(c).append(u']');
        else
            glob.append(c);
    }
    return glob;
}

#pragma once

#include <QChar>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <functional>
#include <memory>
#include <optional>

#include "engine/KeyPlace.h"
#include "engine/TableSchema.h"

class Connection;
class QSqlError;
struct LongQuery;
class TextHeads;
enum class Isolation;

// What differs between the engines behind Qt SQL: catalog, row keys, paging
// syntax, transaction control. One subclass per driver.
class SqlDialect {
public:
    virtual ~SqlDialect() = default;

    // Called once the connection is open, before anything else is asked.
    virtual void connected(Connection &connection) { setUpSession(connection); }
    // The statements that set a new session up, whichever driver leads to
    // the engine.
    virtual void setUpSession(Connection &) {}
    // Whether a failed statement left the connection itself broken.
    virtual bool connectionBroken(const Connection &, const QSqlError &) const { return false; }
    // The connection's socket, for the statement deadline; -1 when there is none.
    virtual int socket(const Connection &) const { return -1; }
    // Stops the connection's running statement from outside, for the
    // statement deadline (any thread; true when the engine took it); empty
    // where the deadline can only shut the socket.
    virtual std::function<bool()> deadlineInterrupt(const Connection &) const { return {}; }

    // Wraps an identifier in the engine's quote character, doubling that
    // character inside. (QSqlDriver::escapeIdentifier leaves names that already
    // begin and end with a quote untouched and splits table names at dots, so a
    // table called "a.b" or "\"x\"" would not survive it.)
    QString quoteIdentifier(const QString &identifier) const;

    virtual QStringList tableNames(Connection &connection, bool systemTables) = 0;
    // Whether a listed name is one of the engine's own tables.
    virtual bool isSystemTable(const QString &) const { return false; }
    virtual TableSchema describeTable(Connection &connection, const QString &tableName) = 0;
    // What the engine declares of a column a driver may read as text.
    struct ColumnDeclaration {
        int size = 0;           // of a character column; 0: none declared
        bool characters = true; // a character type, not one handed over as text
    };
    // A table's columns by name, for a driver that makes sizes up or hands
    // other types over as text; the table is named as the search path finds
    // it. Nothing when the engine cannot be asked.
    virtual std::optional<QHash<QString, ColumnDeclaration>> declarations(Connection &, const QString &)
    {
        return std::nullopt;
    }

    // What the engine keeps about the leading part of the table's row key,
    // for estimating a row's place without counting; read once at open, with
    // statements whose cost does not grow with the table. Nothing by default.
    virtual KeyStatistics keyStatistics(Connection &, const TableSchema &) { return {}; }
    // Pages the table holds now, for a key that is a physical row address
    // (a statement whose cost does not grow with the table); -1 when unknown.
    virtual qint64 physicalPages(Connection &, const TableSchema &) { return -1; }

    // How a page of `count` rows after the first `skip` is cut from an
    // ordered SELECT: a clause to append and the values it binds, or, for an
    // engine without one, the rows the client itself skips and reads.
    struct PageClause {
        QString sql;
        QVariantList parameters;
        qint64 clientSkip = 0;
        qint64 clientLimit = -1; // all rows
    };
    // LIMIT ? [OFFSET ?], which SQLite, PostgreSQL and MySQL share.
    virtual PageClause pageClause(int count, qint64 skip) const;
    // INSERT/UPDATE ... RETURNING gives the key of a new row (lastInsertId is
    // connection-wide on SQLite and lastval() on PostgreSQL).
    virtual bool supportsReturning() const { return true; }
    virtual bool supportsSavepoints() const { return true; }
    // Whether transaction control (SAVEPOINT ...) can be prepared once and
    // reused; PostgreSQL prepares only queries and data changes.
    virtual bool preparesAnyStatement() const { return false; }
    // Without RETURNING: a condition that finds the row this connection
    // inserted last (empty when the engine has none).
    virtual QString lastInsertedRow() const { return {}; }

    // How a page reads a column for display: `value` is the column's value,
    // or its start when it is long (at most `characters` + 1 characters of a
    // text, `bytes` bytes of a binary value); `size`, when not empty, the
    // byte size of a binary value. `column` is the quoted column name.
    struct ColumnRead {
        QString value;
        QString size;
    };
    virtual ColumnRead displayRead(const QString &column, const ColumnInfo &info, int characters, int bytes) const;
    // A reader of the start of the table's texts that does not load them
    // whole, for engines whose substr() does; null when there is none.
    virtual std::unique_ptr<TextHeads> textHeads(Connection &connection, const TableSchema &schema) const;
    // The whole value, exactly as a write can give it back.
    virtual QString wholeRead(const QString &column, const ColumnInfo &) const { return column; }
    // The placeholder a written value of the column binds to.
    virtual QString parameter(const ColumnInfo &) const { return QStringLiteral("?"); }
    // A floating-point column read as text that gives the same double back,
    // for a driver that hands values over as the engine's own text; empty
    // where that text is exact already.
    virtual QString exactRealText(const QString &) const { return {}; }

    // Runs a statement that may take long (LongStatement) by the engine's
    // own means, interruptible through the query's token; false with
    // `error` set when the engine refused. By default an ordinary statement
    // that cannot be interrupted.
    virtual bool runLong(Connection &connection, const LongQuery &query, QSqlError &error);
    // The server's statement timeout, lifted for a long statement and set
    // back after it (a rollback to its savepoint sets it back as well).
    virtual void liftTimeout(Connection &) {}
    virtual void restoreTimeout(Connection &) {}

    // A column's value as the engine's own text (a cast where the column
    // is not text), what the filter's patterns and a search match against.
    virtual QString textForm(const QString &quoted, const ColumnInfo &info) const;
    // `text` matching a LIKE pattern ('!' escaping) bound to the one
    // placeholder the condition holds, ignoring the case of ASCII letters
    // (`foldCase`) or not; boundPattern() gives the value to bind.
    virtual QString textLike(const QString &text, bool foldCase) const;
    virtual QString boundPattern(const QString &pattern, bool) const { return pattern; }

    // Where NULLs come in the engine's own ascending ORDER BY (and last in
    // descending order): first on SQLite, last on PostgreSQL.
    virtual bool nullsSortFirst() const { return true; }
    // Whether a sorted page is best read as a subquery of whole rows, its
    // select list worked out over that alone: an engine that works out every
    // expression of the select list (the cut reads of long values) for each
    // row it sorts would otherwise do so for the whole table when no index
    // gives the order.
    virtual bool sortsWholeRowsFirst() const { return false; }
    // A column's value as a seek cursor binds it back (parameter()), exact
    // where the driver's own value would not be (microsecond times).
    virtual QString sortRead(const QString &quoted, const ColumnInfo &) const { return quoted; }

    // Whether BEGIN waits for the transaction's first write. A file engine
    // holds its read lock from a transaction's first read to its end, which
    // would lock every other writer out of a file that is merely browsed.
    virtual bool defersBegin() const { return false; }
    virtual void begin(Connection &connection, Isolation level) = 0;
    // Checks what COMMIT would check, where a refused COMMIT would end the
    // transaction; raises EDatabaseError with the transaction still running.
    // Connection::commit() runs it before commit(): a connection lost here
    // has not sent COMMIT, so nothing was saved.
    virtual void checkBeforeCommit(Connection &) {}
    // Sends COMMIT and nothing before it.
    virtual void commit(Connection &connection) = 0;
    // Whether a COMMIT the engine refuses ends the transaction all the same.
    virtual bool commitFailureEndsTransaction() const { return false; }
    virtual void rollback(Connection &connection) = 0;
    // Asked after commit() raised: does the engine still hold the transaction?
    virtual bool transactionSurvivedFailedCommit(Connection &connection) = 0;
    // Asked before the first write of a transaction and before its commit: a
    // message saying nothing was saved when the database the connection
    // writes to is no longer the one its alias names (a file replaced or
    // deleted since it was opened); empty while it is.
    virtual QString replacedDatabase(const Connection &) const { return {}; }

protected:
    QChar m_quote = u'"';
};

// Helpers shared by the dialects.
namespace SqlDialectUtil {
// "VARCHAR(20)" -> 20; 0 when no size is declared.
int declaredSize(const QString &typeName);
}

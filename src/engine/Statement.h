#pragma once

#include <QSqlQuery>
#include <QString>
#include <QVariantList>

class Connection;

// A prepared statement that is run to completion every time: its rows are read
// (up to a limit) and the query is finished before run() returns, so no result
// stays open across user actions (QPSQL drops pending rows of a forward-only
// query when another runs; SQLite cannot commit while a statement is active).
class Statement {
public:
    // `alwaysPrepare`: prepare once and reuse even without values (engines
    // that can prepare any statement, e.g. SAVEPOINT on SQLite).
    // Every run() must end within Connection::statementDeadline(); past it the
    // connection counts as lost.
    Statement(Connection &connection, QString sql, bool alwaysPrepare = false);
    ~Statement();
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    // Binds `values` in order, runs, skips `skipRows` rows and returns up to
    // `maxRows` rows (all when negative). NULL reads as an invalid QVariant.
    // Raises EDatabaseError with `what` in front of the engine's message, and
    // EConnectionLost when the connection broke.
    QList<QVariantList> run(const QVariantList &values, const QString &what, qint64 maxRows = -1,
                            qint64 skipRows = 0);
    // Rows changed by the last run of a data-changing statement.
    int rowsAffected() const { return m_rowsAffected; }
    const QString &sql() const { return m_sql; }

private:
    Connection *m_connection;
    QString m_sql;
    QSqlQuery m_query;
    bool m_prepared = false;
    bool m_alwaysPrepare = false;
    int m_rowsAffected = 0;
};

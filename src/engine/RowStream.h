#pragma once

#include <QSqlQuery>
#include <QString>
#include <QVariantList>

class Connection;

// One SELECT whose rows are taken one at a time as the engine sends them, so
// memory stays flat whatever the result's size (QPSQL reads a forward-only
// query row by row; SQLite and ODBC step their statement). Nothing else may
// run on the connection until the stream is gone: QPSQL drops the pending
// rows of a forward-only query when another query runs. The server's limit on
// one statement's time is lifted while it runs, since a long result is
// expected; it comes back when the stream is gone.
class RowStream {
public:
    // Raises EDatabaseError (or EConnectionLost) with `what` in front.
    RowStream(Connection &connection, const QString &sql, const QVariantList &values, const QString &what);
    ~RowStream();
    RowStream(const RowStream &) = delete;
    RowStream &operator=(const RowStream &) = delete;

    // The next row (NULL as an invalid QVariant); false after the last.
    bool next(QVariantList &row);

private:
    void setStatementLimit(bool lifted);

    Connection &m_connection;
    QString m_what;
    QSqlQuery m_query;
    int m_columns = 0;
    bool m_limitLifted = false;
    QString m_savedLimit;
    bool m_ended = false;
};

#pragma once

// What the database tests of the grid, the tables and the window share: the
// backends a case runs on, the PostgreSQL server that scripts/test starts
// (QUORVEL_TEST_PG_HOST, _PORT, _USER, _PASSWORD, _DATABASE), a fresh database
// on either with a side connection of its own, and opening a table of an alias.

#include "PostgresEnvironment.h"
#include "data/Table.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <QUuid>
#include <QVariantList>

enum class Backend { Sqlite, Postgres };
Q_DECLARE_METATYPE(Backend)

inline QString u8(const char *text)
{
    return QString::fromUtf8(text);
}

// A "backend" column with one row per backend.
inline void addBackendRows()
{
    QTest::addColumn<Backend>("backend");
    QTest::newRow("sqlite") << Backend::Sqlite;
    QTest::newRow("postgres") << Backend::Postgres;
}

// A fresh database for one test: an SQLite file, or a new database on the
// server that goes again with this object. Its side connection sets tables up
// and looks at them from outside the program's transaction.
class ScratchDatabase {
public:
    // `sqliteFile` is the file of an SQLite database (made by its first
    // table); `prefix` starts the server database's name.
    ScratchDatabase(Backend backend, const QString &sqliteFile, const QString &prefix)
        : m_backend(backend), m_file(sqliteFile)
    {
        const QString unique = QUuid::createUuid().toString(QUuid::Id128).left(12);
        m_side = QStringLiteral("side_") + unique;
        if (backend == Backend::Sqlite) {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_side);
            db.setDatabaseName(m_file);
            db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=200"));
            if (!db.open())
                m_error = db.lastError().text();
            else
                exec(QStringLiteral("PRAGMA foreign_keys = ON"));
            return;
        }
        if (m_server.host.isEmpty()) {
            m_error = QStringLiteral("no PostgreSQL server: QUORVEL_TEST_PG_HOST is not set (run scripts/test)");
            return;
        }
        m_name = prefix + unique;
        m_error = m_server.administer(QStringLiteral("CREATE DATABASE %1").arg(m_name));
        if (!m_error.isEmpty()) {
            m_name.clear();
            return;
        }
        QSqlDatabase db = m_server.connection(m_side, m_name);
        if (!db.open())
            m_error = db.lastError().text();
    }
    ~ScratchDatabase()
    {
        QSqlDatabase::database(m_side, false).close();
        QSqlDatabase::removeDatabase(m_side);
        // The program's session keeps its connection until exit: force it off.
        if (!m_name.isEmpty())
            m_server.administer(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_name));
    }
    ScratchDatabase(const ScratchDatabase &) = delete;
    ScratchDatabase &operator=(const ScratchDatabase &) = delete;

    // Why the database could not be made; empty when it was.
    QString error() const { return m_error; }
    Backend backend() const { return m_backend; }
    // The SQLite file the alias names (empty on the server).
    QString file() const { return m_backend == Backend::Sqlite ? m_file : QString(); }
    // The server database's name (empty on SQLite).
    QString pgName() const { return m_name; }
    QSqlDatabase raw() const { return QSqlDatabase::database(m_side); }

    // The alias section naming this database (as `user` on the server when
    // given, who then has to give a password of his own).
    QString aliasSection(const QString &alias, const QString &user = {}) const
    {
        if (m_backend == Backend::Sqlite)
            return QStringLiteral("[%1]\nDriver=SQLITE\nDatabase=%2\n").arg(alias, m_file);
        QString section = QStringLiteral("[%1]\nDriver=POSTGRES\nHost=%2\nPort=%3\nDatabase=%4\nUser=%5\n")
                              .arg(alias, m_server.host, m_server.port, m_name, user.isEmpty() ? m_server.user : user);
        if (!m_server.password.isEmpty() && user.isEmpty())
            section += QStringLiteral("Password=%1\n").arg(m_server.password);
        return section;
    }

    // Runs one statement on the side connection, each value bound; the
    // engine's message on failure.
    QString exec(const QString &sql, const QVariantList &values = {}) const
    {
        QSqlQuery query(raw());
        return run(query, sql, values);
    }
    // The first column of every row (a null as a null QVariant), in the
    // statement's order; the engine's message on failure.
    QString select(const QString &sql, QVariantList *column) const
    {
        QSqlQuery query(raw());
        const QString error = run(query, sql, {});
        while (error.isEmpty() && query.next())
            column->append(query.isNull(0) ? QVariant() : query.value(0));
        return error;
    }

private:
    static QString run(QSqlQuery &query, const QString &sql, const QVariantList &values)
    {
        bool ok;
        if (values.isEmpty()) {
            ok = query.exec(sql);
        } else {
            ok = query.prepare(sql);
            for (int i = 0; ok && i < values.size(); ++i)
                query.bindValue(i, values[i]);
            ok = ok && query.exec();
        }
        return ok ? QString() : query.lastError().text();
    }

    Backend m_backend;
    PostgresEnvironment m_server;
    QString m_file;
    QString m_side;
    QString m_name;
    QString m_error;
};

// Opens the table `name` of `alias` in `table`, as the window does for a table node.
inline void openAliasTable(Table &table, const QString &alias, const QString &name)
{
    table.setDatabaseName(alias);
    table.setTableName(name);
    table.Open();
}

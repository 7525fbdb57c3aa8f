#pragma once

// A real database for the data-aware controls: an SQLite file in a temporary
// folder, or a fresh database on the PostgreSQL server that scripts/test
// starts (QUORVEL_TEST_PG_HOST, QUORVEL_TEST_PG_PORT). The alias "Grid" names
// it in an alias file of its own; a side connection sets tables up and looks
// at them from outside the table under test.

#include "data/DataSource.h"
#include "data/Session.h"
#include "data/Table.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUuid>
#include <QVariantList>
#include <memory>
#include <stdexcept>

enum class Backend { Sqlite, Postgres };
Q_DECLARE_METATYPE(Backend)

inline QString u8(const char *text)
{
    return QString::fromUtf8(text);
}

class GridDatabase {
public:
    explicit GridDatabase(Backend backend) : m_backend(backend)
    {
        m_side = QStringLiteral("grid_side_") + QUuid::createUuid().toString(QUuid::Id128).left(8);
        QString aliases;
        if (backend == Backend::Sqlite) {
            const QString file = m_folder.filePath(QStringLiteral("grid.db"));
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_side);
            db.setDatabaseName(file);
            if (!db.open())
                throw std::runtime_error(db.lastError().text().toStdString());
            exec(QStringLiteral("PRAGMA user_version = 1")); // creates the file
            aliases = QStringLiteral("[Grid]\nDriver=SQLITE\nDatabase=grid.db\n");
        } else {
            const QString host = qEnvironmentVariable("QUORVEL_TEST_PG_HOST");
            const QString port = qEnvironmentVariable("QUORVEL_TEST_PG_PORT");
            if (host.isEmpty() || port.isEmpty())
                throw std::runtime_error("no PostgreSQL server: QUORVEL_TEST_PG_HOST and QUORVEL_TEST_PG_PORT "
                                         "are not set (scripts/test starts one)");
            m_pgName = QStringLiteral("quorvel_grid_") + QUuid::createUuid().toString(QUuid::Id128).left(12);
            m_admin = m_side + QStringLiteral("_admin");
            {
                QSqlDatabase admin = pg(m_admin, host, port, QStringLiteral("postgres"));
                if (!admin.open())
                    throw std::runtime_error(QString(QStringLiteral("no PostgreSQL server at ") + host + QLatin1Char(':')
                                                             + port + QStringLiteral(": ") + admin.lastError().text())
                                                         .toStdString());
                run(m_admin, QStringLiteral("CREATE DATABASE ") + m_pgName);
            }
            QSqlDatabase side = pg(m_side, host, port, m_pgName);
            if (!side.open())
                throw std::runtime_error(side.lastError().text().toStdString());
            aliases = QStringLiteral("[Grid]\nDriver=POSTGRES\nHost=%1\nPort=%2\nDatabase=%3\nUser=postgres\n")
                          .arg(host, port, m_pgName);
        }
        m_aliasFile = m_folder.filePath(QStringLiteral("aliases.ini"));
        QFile file(m_aliasFile);
        if (!file.open(QIODevice::WriteOnly) || file.write(aliases.toUtf8()) < 0)
            throw std::runtime_error("cannot write the alias file");
    }

    ~GridDatabase()
    {
        QSqlDatabase::database(m_side, false).close();
        QSqlDatabase::removeDatabase(m_side);
        if (!m_admin.isEmpty()) {
            try {
                run(m_admin, QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_pgName));
            } catch (const std::exception &) {
            }
            QSqlDatabase::database(m_admin, false).close();
            QSqlDatabase::removeDatabase(m_admin);
        }
    }

    Backend backend() const { return m_backend; }
    QString aliasFile() const { return m_aliasFile; }
    QString folder() const { return m_folder.path(); }
    QString pgName() const { return m_pgName; }

    void exec(const QString &sql, const QVariantList &values = {}) { run(m_side, sql, values); }
    QVariantList column(const QString &sql)
    {
        QSqlQuery query = run(m_side, sql);
        QVariantList values;
        while (query.next())
            values.append(query.isNull(0) ? QVariant() : query.value(0));
        return values;
    }
    void insertRows(const QString &table, const QStringList &columns, const QList<QVariantList> &rows)
    {
        QStringList marks;
        for (qsizetype i = 0; i < columns.size(); ++i)
            marks << QStringLiteral("?");
        const QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                .arg(table, columns.join(QLatin1Char(',')), marks.join(QLatin1Char(',')));
        exec(QStringLiteral("BEGIN"));
        for (const QVariantList &row : rows)
            exec(sql, row);
        exec(QStringLiteral("COMMIT"));
    }
    // `count` rows numbered 1.. with a name each, in one statement.
    void fillSeries(const QString &table, qint64 count)
    {
        if (m_backend == Backend::Postgres) {
            exec(QStringLiteral("INSERT INTO %1 (id, name) SELECT g, 'row ' || g FROM generate_series(1, %2) g")
                     .arg(table).arg(count));
        } else {
            exec(QStringLiteral("WITH RECURSIVE s(g) AS (SELECT 1 UNION ALL SELECT g + 1 FROM s WHERE g < %2) "
                                "INSERT INTO %1 (id, name) SELECT g, 'row ' || g FROM s")
                     .arg(table).arg(count));
        }
    }

private:
    static QSqlDatabase pg(const QString &name, const QString &host, const QString &port, const QString &database)
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        db.setHostName(host);
        db.setPort(port.toInt());
        db.setUserName(QStringLiteral("postgres"));
        db.setDatabaseName(database);
        db.setConnectOptions(QStringLiteral("connect_timeout=5"));
        return db;
    }
    static QSqlQuery run(const QString &connection, const QString &sql, const QVariantList &values = {})
    {
        QSqlQuery query(QSqlDatabase::database(connection));
        bool ok;
        if (values.isEmpty()) {
            ok = query.exec(sql);
        } else {
            ok = query.prepare(sql);
            for (int i = 0; ok && i < values.size(); ++i)
                query.bindValue(i, values[i]);
            ok = ok && query.exec();
        }
        if (!ok)
            throw std::runtime_error(QString(sql + QStringLiteral(" -> ") + query.lastError().text()).toStdString());
        return query;
    }

    Backend m_backend;
    QTemporaryDir m_folder;
    QString m_aliasFile;
    QString m_side;
    QString m_admin;
    QString m_pgName;
};

// A session over the database's alias file, and Table1/DataSource1 as the
// main window wires them.
struct OpenTable {
    explicit OpenTable(GridDatabase &db)
    {
        session.setAliasFile(db.aliasFile());
        table = std::make_unique<Table>(session);
        table->setObjectName(QStringLiteral("Table1"));
        source.setDataSet(table.get());
    }
    ~OpenTable()
    {
        source.setDataSet(nullptr);
        table.reset();
    }
    void open(const QString &name)
    {
        table->setDatabaseName(QStringLiteral("Grid"));
        table->setTableName(name);
        table->Open();
    }

    Session session;
    std::unique_ptr<Table> table;
    DataSource source;
};

// The table most tests use: a key, Japanese text, a number, a blank.
inline void createPeople(GridDatabase &db)
{
    db.exec(QStringLiteral("CREATE TABLE people (id INTEGER PRIMARY KEY, name VARCHAR(20), age INTEGER, "
                           "note VARCHAR(40))"));
    db.insertRows(QStringLiteral("people"), {QStringLiteral("id"), QStringLiteral("name"), QStringLiteral("age"),
                                             QStringLiteral("note")},
                  {
                      {1, u8("山田太郎"), 34, u8("東京")},
                      {2, u8("佐藤花子"), 28, QVariant()},
                      {3, u8("鈴木一郎"), QVariant(), u8("大阪")},
                      {4, u8("高橋美咲"), 45, u8("名古屋")},
                      {5, u8("田中健"), 19, u8("福岡")},
                  });
}

#pragma once

// The PostgreSQL server that scripts/test (through scripts/pg.sh) starts for a
// run, as its QUORVEL_TEST_PG_* variables name it; shared by the tests and
// the benchmarks.

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QUuid>

// The server scripts/test starts, as its environment names it.
struct PostgresEnvironment {
    QString host = qEnvironmentVariable("QUORVEL_TEST_PG_HOST");
    QString port = qEnvironmentVariable("QUORVEL_TEST_PG_PORT", QStringLiteral("5432"));
    QString user = qEnvironmentVariable("QUORVEL_TEST_PG_USER", QStringLiteral("postgres"));
    QString password = qEnvironmentVariable("QUORVEL_TEST_PG_PASSWORD");
    QString adminDatabase = qEnvironmentVariable("QUORVEL_TEST_PG_DATABASE", QStringLiteral("postgres"));
    // A role that must give its password (scripts/pg.sh makes it).
    QString loginUser = qEnvironmentVariable("QUORVEL_TEST_PG_LOGIN_USER");
    QString loginPassword = qEnvironmentVariable("QUORVEL_TEST_PG_LOGIN_PASSWORD");

    // A connection `name` to `database` on the server, not yet open.
    QSqlDatabase connection(const QString &name, const QString &database) const
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        db.setHostName(host);
        db.setPort(port.toInt());
        db.setUserName(user);
        db.setPassword(password);
        db.setDatabaseName(database);
        db.setConnectOptions(QStringLiteral("connect_timeout=5"));
        return db;
    }
    // Runs one statement in the server's own database; the engine's message on failure.
    QString administer(const QString &sql) const
    {
        const QString name = QStringLiteral("admin_") + QUuid::createUuid().toString(QUuid::Id128).left(8);
        QString error;
        {
            QSqlDatabase admin = connection(name, adminDatabase);
            if (!admin.open()) {
                error = QStringLiteral("no PostgreSQL server at %1:%2: %3").arg(host, port, admin.lastError().text());
            } else {
                QSqlQuery query(admin);
                if (!query.exec(sql))
                    error = query.lastError().text();
            }
        }
        QSqlDatabase::removeDatabase(name);
        return error;
    }
};

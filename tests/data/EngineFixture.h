#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariantList>
#include <memory>

#include "data/Session.h"



// One database engine as the contract suite sees it: an alias file naming
// "Test" (a fresh, empty database for every test function) and "Broken" (an
// alias whose database is missing), plus a side door for setting up tables
// that does not go through the code under test.
class EngineFixture {
public:
    virtual ~EngineFixture() = default;

    // From QUORVEL_TEST_ENGINE: sqlite (default), postgres, odbc (SQLite files
    // through the SQLite ODBC driver) or odbc-postgres (the test server through
    // psqlODBC) or mariadb (the server of scripts/mariadb.sh). Raises
    // std::runtime_error when the engine is not reachable (tests then fail).
    static std::unique_ptr<EngineFixture> create(const QString &engine, const QString &workFolder);

    virtual QString engineName() const = 0;
    QString aliasFile() const { return m_aliasFile; }
    static QString testAlias() { return QStringLiteral("Test"); }
    static QString brokenAlias() { return QStringLiteral("Broken"); }

    // Empties the test database; called before each test function with no
    // engine connection open.
    virtual void reset() = 0;
    // Runs statements on the side door (each value bound).
    virtual void exec(const QString &sql, const QVariantList &values = {}) = 0;
    virtual QVariantList column(const QString &sql) = 0;
    void insertRows(const QString &table, const QStringList &columns, const QList<QVariantList> &rows);

    // Dialect differences of the test tables.
    virtual QString autoKeyColumn() const = 0; // an integer key the database fills in
    // SQLite's rowid makes a table without a declared key editable; elsewhere it is read-only.
    virtual bool keylessTableIsEditable() const = 0;
    // The statement that gathers a table's statistics.
    virtual QString analyze(const QString &table) const { return QStringLiteral("ANALYZE ") + table; }
    // The type a value is cast to for reading it as text.
    virtual QString textType() const { return QStringLiteral("TEXT"); }
    // A name quoted as the program's SQL quotes it on this engine.
    virtual QString quoted(const QString &name) const { return QLatin1Char('"') + name + QLatin1Char('"'); }
    // Whether text keys compare without letter case (MariaDB's default
    // collation), so that keys differing only in case are one key.
    virtual bool caseBlindText() const { return false; }
    // Whether the database the broken alias names has come into being.
    virtual bool brokenDatabaseExists() = 0;

    // A server engine's alias section for `alias` reaching the server's
    // "postgres" database as `user` (who may have to give a password).
    virtual QString loginAliasSection(const QString &alias, const QString &user) const
    {
        Q_UNUSED(alias);
        Q_UNUSED(user);
        return {};
    }

    // A server's user who must give a password, and that password (the
    // server's start script creates it); empty without a server.
    virtual QString loginUser() const { return {}; }
    virtual QString loginPassword() const { return {}; }

    // A session reading the fixture's alias file.
    std::unique_ptr<Session> newSession() const;

protected:
    QString m_aliasFile;
};

#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>

// The table the CSV and sort benchmarks share, on SQLite or PostgreSQL, and
// the engine's own command-line tool beside it.
//
// t (id INTEGER PRIMARY KEY, name VARCHAR(40), qty INTEGER, price REAL, note
// TEXT) of `rows` rows, with an index on name; name "商品 <id>, \"特\""
// (quoted in CSV), price scattered reals, note two lines or NULL (a third).
// "copy" is an empty table of the same columns. SQLite: the file
// transfer_<rows>.db in the cache folder, built once and kept. PostgreSQL:
// the database transfer_<rows> on the server scripts/pg.sh describes in the
// environment (QUORVEL_TEST_PG_*), built once while it runs.
class BenchEngine {
public:
    // `engine`: "sqlite" or "postgres". Raises std::runtime_error.
    BenchEngine(const QString &engine, const QString &cacheFolder, long long rows);
    ~BenchEngine();
    BenchEngine(const BenchEngine &) = delete;
    BenchEngine &operator=(const BenchEngine &) = delete;

    bool postgres() const { return m_postgres; }
    const char *name() const { return m_postgres ? "postgres" : "sqlite"; }
    // An alias file naming the table's database as alias "Bench".
    QString aliasFile() const { return m_aliasFile; }
    static QString alias() { return QStringLiteral("Bench"); }

    // One statement on a connection of the benchmark's own.
    void exec(const QString &sql) const;
    long long count(const QString &table) const;
    // Runs a query and reads every row it gives.
    void read(const QString &sql, const QVariantList &values = {}) const;

    // Runs the engine's tool on `script` (sqlite3: its stdin; psql: one
    // command given with -c, with -1 when `transaction`); returns its ms.
    double tool(const QString &script, bool transaction = false) const;

private:
    void fill(long long rows) const;

    bool m_postgres;
    QString m_connection;
    QString m_database; // SQLite: the file; PostgreSQL: the database name
    QString m_aliasFile;
};

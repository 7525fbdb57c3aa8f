#pragma once

// A real database for the data-aware controls (DatabaseFixture.h), named by
// the alias "Grid" in an alias file of its own; its side connection sets
// tables up and looks at them from outside the table under test. A failure
// to set it up raises std::runtime_error.

#include "DatabaseFixture.h"
#include "data/DataSource.h"
#include "data/Session.h"
#include "data/Table.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QVariantList>
#include <memory>
#include <stdexcept>

class GridDatabase {
public:
    explicit GridDatabase(Backend backend)
        : m_db(backend, QDir(m_folder.path()).filePath(QStringLiteral("grid.db")), QStringLiteral("quorvel_grid_"))
    {
        if (!m_db.error().isEmpty())
            throw std::runtime_error(m_db.error().toStdString());
        if (backend == Backend::Sqlite)
            exec(QStringLiteral("PRAGMA user_version = 1")); // creates the file
        m_aliasFile = m_folder.filePath(QStringLiteral("aliases.ini"));
        QFile file(m_aliasFile);
        if (!file.open(QIODevice::WriteOnly) || file.write(m_db.aliasSection(QStringLiteral("Grid")).toUtf8()) < 0)
            throw std::runtime_error("cannot write the alias file");
    }

    Backend backend() const { return m_db.backend(); }
    QString aliasFile() const { return m_aliasFile; }
    QString folder() const { return m_folder.path(); }
    QString pgName() const { return m_db.pgName(); }

    void exec(const QString &sql, const QVariantList &values = {})
    {
        const QString error = m_db.exec(sql, values);
        if (!error.isEmpty())
            throw std::runtime_error(QString(sql + QStringLiteral(" -> ") + error).toStdString());
    }
    QVariantList column(const QString &sql)
    {
        QVariantList values;
        const QString error = m_db.select(sql, &values);
        if (!error.isEmpty())
            throw std::runtime_error(QString(sql + QStringLiteral(" -> ") + error).toStdString());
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
        if (backend() == Backend::Postgres) {
            exec(QStringLiteral("INSERT INTO %1 (id, name) SELECT g, 'row ' || g FROM generate_series(1, %2) g")
                     .arg(table).arg(count));
        } else {
            exec(QStringLiteral("WITH RECURSIVE s(g) AS (SELECT 1 UNION ALL SELECT g + 1 FROM s WHERE g < %2) "
                                "INSERT INTO %1 (id, name) SELECT g, 'row ' || g FROM s")
                     .arg(table).arg(count));
        }
    }

private:
    QTemporaryDir m_folder; // before the database, whose file it holds
    ScratchDatabase m_db;
    QString m_aliasFile;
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
    void open(const QString &name) { openAliasTable(*table, QStringLiteral("Grid"), name); }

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

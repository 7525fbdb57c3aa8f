#pragma once

// The main window over real aliases: SQLite files in a temporary folder, or a
// fresh database on the PostgreSQL server that scripts/test starts
// (QUORVEL_TEST_PG_HOST, _PORT, _USER, _PASSWORD, _DATABASE). Every modal box is
// scripted.

#include "ModalScript.h"
#include "app/Main.h"
#include "app/TMainForm.h"
#include "controls/Resources.h"
#include "data/Database.h"
#include "data/Field.h"
#include "data/Session.h"
#include "data/Table.h"
#include "platform/Application.h"
#include "platform/Cp932.h"
#include "platform/ExecutableFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <memory>
#include <vector>

enum class Backend { Sqlite, Postgres };
Q_DECLARE_METATYPE(Backend)

inline QString u8(const char *text)
{
    return QString::fromUtf8(text);
}

// One database of a scenario, with a raw second connection for setting it up
// and for looking at it from outside the program's transaction.
class ScenarioDatabase {
public:
    ScenarioDatabase(Backend backend, const QString &folder, int serial) : m_backend(backend)
    {
        m_connection = QStringLiteral("scenario_raw_%1").arg(serial);
        if (backend == Backend::Sqlite) {
            m_file = QDir(folder).filePath(QStringLiteral("db%1.sqlite").arg(serial));
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
            db.setDatabaseName(m_file);
            db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=200"));
            if (!db.open())
                m_error = db.lastError().text();
            else
                exec(QStringLiteral("PRAGMA foreign_keys = ON"));
            return;
        }
        m_host = qEnvironmentVariable("QUORVEL_TEST_PG_HOST");
        if (m_host.isEmpty()) {
            m_error = QStringLiteral("no PostgreSQL server: QUORVEL_TEST_PG_HOST is not set (run scripts/test)");
            return;
        }
        m_port = qEnvironmentVariable("QUORVEL_TEST_PG_PORT", QStringLiteral("5432"));
        m_user = qEnvironmentVariable("QUORVEL_TEST_PG_USER", QStringLiteral("postgres"));
        m_password = qEnvironmentVariable("QUORVEL_TEST_PG_PASSWORD");
        m_name = QStringLiteral("quorvel_scenario_%1_%2").arg(QCoreApplication::applicationPid()).arg(serial);
        {
            QSqlDatabase admin = pgConnection(m_connection + QStringLiteral("_admin"),
                                              qEnvironmentVariable("QUORVEL_TEST_PG_DATABASE",
                                                                   QStringLiteral("postgres")));
            if (!admin.open()) {
                m_error = admin.lastError().text();
            } else {
                QSqlQuery create(admin);
                if (!create.exec(QStringLiteral("CREATE DATABASE %1").arg(m_name)))
                    m_error = create.lastError().text();
            }
        }
        QSqlDatabase::removeDatabase(m_connection + QStringLiteral("_admin"));
        if (!m_error.isEmpty())
            return;
        QSqlDatabase db = pgConnection(m_connection, m_name);
        if (!db.open())
            m_error = db.lastError().text();
    }
    ~ScenarioDatabase()
    {
        QSqlDatabase::database(m_connection, false).close();
        QSqlDatabase::removeDatabase(m_connection);
        if (m_backend == Backend::Postgres && !m_name.isEmpty() && !m_host.isEmpty()) {
            {
                QSqlDatabase admin = pgConnection(m_connection + QStringLiteral("_drop"),
                                                  qEnvironmentVariable("QUORVEL_TEST_PG_DATABASE",
                                                                       QStringLiteral("postgres")));
                // The program's session keeps its connection until exit: force it off.
                if (admin.open())
                    QSqlQuery(admin).exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_name));
            }
            QSqlDatabase::removeDatabase(m_connection + QStringLiteral("_drop"));
        }
    }
    ScenarioDatabase(const ScenarioDatabase &) = delete;
    ScenarioDatabase &operator=(const ScenarioDatabase &) = delete;

    QString error() const { return m_error; }
    Backend backend() const { return m_backend; }
    // The SQLite file the alias names.
    QString file() const { return m_file; }

    // The alias section naming this database (as `user` on the server when given).
    QString aliasSection(const QString &alias, const QString &user = {}) const
    {
        if (m_backend == Backend::Sqlite)
            return QStringLiteral("[%1]\nDriver=SQLITE\nDatabase=%2\n").arg(alias, m_file);
        QString section = QStringLiteral("[%1]\nDriver=POSTGRES\nHost=%2\nPort=%3\nDatabase=%4\nUser=%5\n")
                              .arg(alias, m_host, m_port, m_name, user.isEmpty() ? m_user : user);
        if (!m_password.isEmpty() && user.isEmpty())
            section += QStringLiteral("Password=%1\n").arg(m_password);
        return section;
    }

    QSqlDatabase raw() const { return QSqlDatabase::database(m_connection); }

    // Runs one statement on the raw connection; the engine's message on failure.
    QString exec(const QString &sql) const
    {
        QSqlQuery query(raw());
        return query.exec(sql) ? QString() : query.lastError().text();
    }
    // The first column of every row, as text, in the statement's order.
    QStringList column(const QString &sql) const
    {
        QSqlQuery query(raw());
        QStringList values;
        if (!query.exec(sql))
            return {QStringLiteral("<error: %1>").arg(query.lastError().text())};
        while (query.next())
            values << query.value(0).toString();
        return values;
    }

private:
    QSqlDatabase pgConnection(const QString &name, const QString &database) const
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        db.setHostName(m_host);
        db.setPort(m_port.toInt());
        db.setUserName(m_user);
        db.setPassword(m_password);
        db.setDatabaseName(database);
        return db;
    }

    Backend m_backend;
    QString m_connection;
    QString m_file;
    QString m_host, m_port, m_user, m_password, m_name;
    QString m_error;
};

// The window, its folder and its aliases for one test.
class TableScenario {
public:
    TableScenario()
    {
        initResources();
        Application::instance().setTitle(QStringLiteral("Quorvel"));
        QDir(temp.path()).mkdir(QStringLiteral("exe"));
        folder = temp.filePath(QStringLiteral("exe"));
        setExecutableFolderOverride(folder);
        qputenv("ODBCSYSINI", temp.path().toLocal8Bit());
        qputenv("ODBCINI", temp.filePath(QStringLiteral("odbc.ini")).toLocal8Bit());
    }
    ~TableScenario()
    {
        if (form && form->isVisible()) {
            // Leave no transaction behind: roll back whatever is still open.
            // Esc answers the question with No and any other box with OK.
            boxes.answers.clear();
            for (int i = 0; i < 3 && form->isVisible(); ++i) {
                boxes.close();
                form->close();
                for (const auto &database : Session::instance().Databases())
                    if (form->isVisible() && database->InTransaction())
                        try {
                            database->Rollback();
                        } catch (...) {
                        }
            }
        }
        form.reset();
        databases.clear();
        setExecutableFolderOverride(QString());
    }

    // A database under a new alias named `base` and a number no other scenario
    // of this process uses (the session keeps every alias it opened).
    ScenarioDatabase *addAlias(Backend backend, const QString &base, QString *alias, const QString &user = {})
    {
        const int serial = ++serialCounter();
        databases.push_back(std::make_unique<ScenarioDatabase>(backend, temp.path(), serial));
        *alias = base + QString::number(serial);
        aliasText += databases.back()->aliasSection(*alias, user) + QLatin1Char('\n');
        return databases.back().get();
    }
    // Any other alias section, as written.
    void addAliasText(const QString &text) { aliasText += text + QLatin1Char('\n'); }
    static QString uniqueAlias(const QString &base) { return base + QString::number(++serialCounter()); }

    void writeFile(const QString &name, const QByteArray &bytes) const
    {
        QFile file(QDir(folder).filePath(name));
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(bytes);
    }
    QByteArray readFile(const QString &name) const
    {
        QFile file(QDir(folder).filePath(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    static QByteArray cp932(const QString &text) { return Cp932::encode(text).value_or(QByteArray()); }

    // Writes the alias file and creates the window.
    void start()
    {
        const QString aliases = temp.filePath(QStringLiteral("aliases.ini"));
        QFile file(aliases);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(aliasText.toUtf8());
        file.close();
        qputenv("QUORVEL_ALIASES", aliases.toLocal8Bit());
        Session::instance().setAliasFile(aliases);
        form = std::make_unique<TMainForm>();
        form->resize(900, 600);
        form->show();
        if (!QTest::qWaitForWindowExposed(form.get()))
            qWarning("main window not exposed");
        // Count the openings of Table1, keeping the window's own handler.
        auto afterOpen = form->Table1->AfterOpen;
        form->Table1->AfterOpen = [this, afterOpen] {
            ++opens;
            afterOpen();
        };
    }

    QTreeWidgetItem *root() const { return form->TreeView1->topLevelItem(0); }
    // The child of `parent` (the root when null) showing `text`.
    QTreeWidgetItem *node(const QString &text, QTreeWidgetItem *parent = nullptr) const
    {
        QTreeWidgetItem *from = parent ? parent : root();
        for (int i = 0; from && i < from->childCount(); ++i)
            if (from->child(i)->text(0) == text)
                return from->child(i);
        return nullptr;
    }
    static QStringList childTexts(const QTreeWidgetItem *parent)
    {
        QStringList texts;
        for (int i = 0; parent && i < parent->childCount(); ++i)
            texts << parent->child(i)->text(0);
        return texts;
    }

    // A left click on the node's text, as the user makes it.
    void click(QTreeWidgetItem *item) const
    {
        if (item->parent())
            item->parent()->setExpanded(true);
        form->TreeView1->scrollToItem(item);
        const QRect rect = form->TreeView1->visualItemRect(item);
        QTest::mouseClick(form->TreeView1->viewport(), Qt::LeftButton, {}, rect.center());
        QCoreApplication::processEvents();
    }
    // Moving the selection without a click (the keyboard's way): one activation.
    void select(QTreeWidgetItem *item) const { form->TreeView1->setCurrentItem(item); }

    // The open table, then the current row made to hold `text` in `field` and posted.
    void postEdit(const QString &field, const QString &text) const
    {
        form->Table1->Edit();
        form->Table1->FieldByName(field)->setAsString(text);
        form->Table1->Post();
    }

    QTemporaryDir temp;
    QString folder;
    ModalScript boxes;
    std::unique_ptr<TMainForm> form;
    std::vector<std::unique_ptr<ScenarioDatabase>> databases;
    QString aliasText;
    int opens = 0;

private:
    static int &serialCounter()
    {
        static int serial = 0;
        return serial;
    }
};

#pragma once

// The main window over real aliases: SQLite files in a temporary folder, or
// fresh databases on the PostgreSQL server that scripts/test starts
// (DatabaseFixture.h). Every modal box is scripted.

#include "DatabaseFixture.h"
#include "ModalScript.h"
#include "app/TMainForm.h"
#include "controls/Resources.h"
#include "data/Database.h"
#include "data/Field.h"
#include "data/Session.h"
#include "data/Table.h"
#include "editing/TableEditor.h"
#include "platform/Application.h"
#include "platform/Cp932.h"
#include "platform/ExecutableFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <memory>
#include <vector>

// One database of a scenario (DatabaseFixture.h), its columns read as text.
class ScenarioDatabase : public ScratchDatabase {
public:
    ScenarioDatabase(Backend backend, const QString &folder, int serial)
        : ScratchDatabase(backend, QDir(folder).filePath(QStringLiteral("db%1.sqlite").arg(serial)),
                          QStringLiteral("quorvel_scenario_"))
    {
    }

    // The first column of every row, as text, in the statement's order.
    QStringList column(const QString &sql) const
    {
        QVariantList values;
        const QString error = select(sql, &values);
        if (!error.isEmpty())
            return {QStringLiteral("<error: %1>").arg(error)};
        QStringList texts;
        for (const QVariant &value : values)
            texts << value.toString();
        return texts;
    }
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
        // No PostgreSQL service of the machine's: they list as aliases.
        qputenv("PGSERVICEFILE", temp.filePath(QStringLiteral("pg_service_none.conf")).toLocal8Bit());
        qputenv("PGSYSCONFDIR", temp.path().toLocal8Bit());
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
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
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

    // Opens the table node `table` of the alias node `alias` as the user does,
    // by clicks or with the keyboard: the alias lists its tables, then the
    // table opens. The table node, or null when either node is missing.
    QTreeWidgetItem *openTable(const QString &alias, const QString &table, bool byKeyboard = false) const
    {
        QTreeWidgetItem *aliasNode = node(alias);
        if (!aliasNode)
            return nullptr;
        byKeyboard ? select(aliasNode) : click(aliasNode);
        QTreeWidgetItem *tableNode = node(table, aliasNode);
        if (tableNode)
            byKeyboard ? select(tableNode) : click(tableNode);
        return tableNode;
    }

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

// A MariaDB alias in the program's real window (openbox on Xvfb, run by
// xsession.sh) against the server of scripts/mariadb.sh: the tree lists it,
// typed changes are posted and committed for another session to see, and a
// table whose engine cannot undo a change says so at the first keystroke.
#include "RealModal.h"
#include "app/TMainForm.h"
#include "controls/DBGrid.h"
#include "data/Field.h"
#include "data/Table.h"
#include "platform/Application.h"
#include "platform/ExecutableFolder.h"

#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <QUuid>
#include <memory>

namespace {

// Drives the main form with real key and pointer events while a second connection, opened once for
// the whole run, looks at the same server from outside. For each test a new database with one
// InnoDB and one MyISAM table is made, and an alias file naming it is written before the form is
// created. The tests pick a table in the tree, type into the grid and compare the form's Table1
// with what the second session reads. Cleanup drops the form first, then the database and the
// folder.
constexpr int kWaitMs = 20000;

// Blocks until xdotool has ended; a program that cannot start or that crashes gives a negative
// code and so false. The events it sent are handled only when the test next runs the event loop,
// which is why waits follow these calls.
bool xdotool(const QStringList &arguments)
{
    return QProcess::execute(QStringLiteral("xdotool"), arguments) == 0;
}

// Writes the X11 window id in base 16, so 4194311 becomes 0x400007.
QString windowId(const QWidget *window)
{
    return QStringLiteral("0x%1").arg(window->winId(), 0, 16);
}

// Clicks the middle of `widget` with the real pointer.
bool click(const QWidget *widget)
{
    // xdotool takes positions relative to the window it is given, so the centre is mapped to the
    // top-level window. --sync holds the chained click back until the pointer has moved.
    const QPoint at = widget->mapTo(widget->window(), widget->rect().center());
    return xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QStringLiteral("--window"),
                    windowId(widget->window()), QString::number(at.x()), QString::number(at.y()),
                    QStringLiteral("click"), QStringLiteral("1")});
}

} // namespace

class MariaDbWindowTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<TMainForm> m_form;
    QString m_database;
    QString m_alias; // one of its own for each test: the session keeps every alias it opened
    const QString m_side = QStringLiteral("side");

    // Runs one statement on a session of its own; the engine's message on failure.
    QString side(const QString &sql, QVariant *first = nullptr) const
    {
        // No transaction is opened here, so under autocommit each SELECT sees what is committed at
        // that moment. An empty result means success.
        QSqlQuery query(QSqlDatabase::database(m_side));
        if (!query.exec(sql))
            return query.lastError().text();
        // With no row returned, the caller's variant stays as it was.
        if (first && query.next())
            *first = query.value(0);
        return {};
    }
    QString stored(const QString &table) const
    {
        QVariant value;
        // A failed query returns its error text as the value, so the comparison that fails shows
        // the reason.
        const QString error = side(QStringLiteral("SELECT v FROM %1.%2 WHERE id = 1").arg(m_database, table), &value);
        return error.isEmpty() ? value.toString() : error;
    }
    // The tree's node of `table` under the alias, the alias listed first.
    QTreeWidgetItem *tableNode(const QString &table)
    {
        // The alias file holds a single section, so the first child is this test's alias. Its
        // children are read straight after it becomes current, without a wait.
        QTreeWidgetItem *alias = m_form->TreeView1->topLevelItem(0)->child(0);
        if (!alias)
            return nullptr;
        m_form->TreeView1->setCurrentItem(alias); // lists the tables
        for (int i = 0; i < alias->childCount(); ++i) {
            if (alias->child(i)->text(0) == table)
                return alias->child(i);
        }
        return nullptr;
    }
    bool openForm()
    {
        m_form = std::make_unique<TMainForm>();
        m_form->show();
        return QTest::qWaitForWindowActive(m_form.get(), kWaitMs);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(QGuiApplication::platformName() == QLatin1String("xcb"), "run under xsession.sh");
        // Without a server the whole run is skipped, unless QUORVEL_TEST_REQUIRE_MARIADB is a
        // non-zero number, which turns the skip into a failure.
        if (qEnvironmentVariableIsEmpty("QUORVEL_TEST_MARIADB_HOST")) {
            if (qEnvironmentVariableIntValue("QUORVEL_TEST_REQUIRE_MARIADB") != 0)
                QFAIL("no MariaDB server: QUORVEL_TEST_MARIADB_HOST is not set");
            QSKIP("no MariaDB server (QUORVEL_TEST_MARIADB_HOST is not set; scripts/test starts one)");
        }
        Application::instance().setTitle(QStringLiteral("Quorvel"));
        // No default database is chosen, so every statement has to qualify its tables with
        // m_database.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), m_side);
        db.setHostName(qEnvironmentVariable("QUORVEL_TEST_MARIADB_HOST"));
        db.setPort(qEnvironmentVariableIntValue("QUORVEL_TEST_MARIADB_PORT"));
        db.setUserName(QStringLiteral("root"));
        QVERIFY2(db.open(), qPrintable(db.lastError().text()));
    }
    void init()
    {
        m_folder = std::make_unique<QTemporaryDir>();
        setExecutableFolderOverride(m_folder->path());
        // Twelve random hex digits keep runs on one server apart, and the name needs no quoting in
        // SQL.
        m_database = QStringLiteral("quorvel_window_") + QUuid::createUuid().toString(QUuid::Id128).left(12);
        for (const QString &sql :
             {QStringLiteral("CREATE DATABASE %1"),
              QStringLiteral("CREATE TABLE %1.items (id INTEGER PRIMARY KEY, v VARCHAR(20)) ENGINE=InnoDB"),
              QStringLiteral("INSERT INTO %1.items VALUES (1, 'old'), (2, 'second')"),
              QStringLiteral("CREATE TABLE %1.legacy (id INTEGER PRIMARY KEY, v VARCHAR(20)) ENGINE=MyISAM"),
              QStringLiteral("INSERT INTO %1.legacy VALUES (1, 'old'), (2, 'second')")})
            QCOMPARE(side(sql.arg(m_database)), QString());
        QFile aliases(m_folder->filePath(QStringLiteral("aliases.ini")));
        QVERIFY(aliases.open(QIODevice::WriteOnly));
        static int serial = 0;
        m_alias = QString::fromUtf8("販売%1").arg(++serial);
        // All four values are filled in by one call, so a percent sign inside one is not taken for
        // a placeholder.
        aliases.write(QStringLiteral("[%4]\nDriver=MARIADB\nHost=%1\nPort=%2\nDatabase=%3\nUser=root\n")
                          .arg(qEnvironmentVariable("QUORVEL_TEST_MARIADB_HOST"),
                               qEnvironmentVariable("QUORVEL_TEST_MARIADB_PORT"), m_database, m_alias)
                          .toUtf8());
        aliases.close();
        qputenv("QUORVEL_ALIASES", aliases.fileName().toLocal8Bit());
        // unixODBC looks for its configuration through these two variables; pointing them at the
        // test's folder keeps the machine's own setup out.
        qputenv("ODBCSYSINI", m_folder->path().toLocal8Bit());
        qputenv("ODBCINI", m_folder->filePath(QStringLiteral("odbc.ini")).toLocal8Bit());
    }
    void cleanup()
    {
        m_form.reset();
        side(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(m_database));
        setExecutableFolderOverride(QString());
        m_folder.reset();
    }

    void typedChangeIsCommittedForAnotherSession()
    {
        QVERIFY(openForm());
        QTreeWidgetItem *items = tableNode(QStringLiteral("items"));
        QVERIFY(items);
        QCOMPARE(items->parent()->text(0), m_alias);
        // The two children are items and legacy, the only tables init created.
        QCOMPARE(items->parent()->childCount(), 2);
        m_form->TreeView1->setCurrentItem(items);
        QTRY_VERIFY_WITH_TIMEOUT(m_form->Table1->Active(), kWaitMs);
        QCOMPARE(m_form->Table1->FieldByName(QStringLiteral("v"))->AsString(), QStringLiteral("old"));

        // The value column of the first row, typed over and left downwards.
        m_form->DBGrid1->setSelectedIndex(1);
        m_form->DBGrid1->setFocus();
        // Focus may sit on the grid or on a widget inside it; keys typed before then could go
        // elsewhere.
        QTRY_VERIFY_WITH_TIMEOUT(m_form->DBGrid1->hasFocus() || m_form->DBGrid1->isAncestorOf(QApplication::focusWidget()),
                                 kWaitMs);
        QVERIFY(xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), QStringLiteral("new")}));
        QTRY_COMPARE_WITH_TIMEOUT(m_form->Table1->state(), Table::dsEdit, kWaitMs);
        // Leaving the row posts the change, which brings the state back from dsEdit to dsBrowse.
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("Down")}));
        QTRY_COMPARE_WITH_TIMEOUT(m_form->Table1->state(), Table::dsBrowse, kWaitMs);
        // Down moved to row 2, so the cursor has to return before the value is read.
        m_form->Table1->First();
        const QString typed = m_form->Table1->FieldByName(QStringLiteral("v"))->AsString();
        // Both "new" and "oldnew" pass; whichever the grid produced is the exact value expected on
        // the server after the commit.
        QVERIFY2(typed.endsWith(QStringLiteral("new")), qPrintable(typed));
        QCOMPARE(stored(QStringLiteral("items")), QStringLiteral("old")); // posted, not committed

        QVERIFY(click(m_form->Commit_SpeedButton));
        QTRY_COMPARE_WITH_TIMEOUT(stored(QStringLiteral("items")), typed, kWaitMs);
    }

    void tableWithoutTransactionsRefusesTheEditWithABox()
    {
        QVERIFY(openForm());
        QTreeWidgetItem *legacy = tableNode(QStringLiteral("legacy"));
        QVERIFY(legacy);
        m_form->TreeView1->setCurrentItem(legacy);
        QTRY_VERIFY_WITH_TIMEOUT(m_form->Table1->Active(), kWaitMs);
        // The refusal is already known once the table is open, before any key is pressed.
        QVERIFY(!m_form->Table1->CanModify());

        QObject owner;
        QStringList boxes;
        whenModalShown<QMessageBox>(&owner, [&](QMessageBox *box) {
            boxes.append(box->text());
            // Pressing a button closes the modal box, so the keyboard goes back to the form for
            // the second keystroke.
            box->buttons().first()->click();
        });
        m_form->DBGrid1->setSelectedIndex(1);
        m_form->DBGrid1->setFocus();
        QTRY_VERIFY_WITH_TIMEOUT(m_form->DBGrid1->hasFocus(), kWaitMs);
        QVERIFY(xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), QStringLiteral("x")}));
        QTRY_COMPARE_WITH_TIMEOUT(boxes.size(), 1, kWaitMs);
        QVERIFY2(boxes.first().contains(QStringLiteral("MyISAM"))
                     && boxes.first().contains(QString::fromUtf8("変更を取り消せません")),
                 qPrintable(boxes.first()));
        // Told once: the next keystroke is refused without a word.
        whenModalShown<QMessageBox>(&owner, [&](QMessageBox *box) {
            boxes.append(box->text());
            box->buttons().first()->click();
        });
        QVERIFY(xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), QStringLiteral("y")}));
        // The count is already 1, so a polling check would pass at once; a fixed wait gives a
        // second box time to appear.
        QTest::qWait(500);
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(m_form->Table1->state(), Table::dsBrowse);
        // MyISAM writes take effect at once, without a commit, so "old" here shows that neither
        // keystroke reached the table.
        QCOMPARE(stored(QStringLiteral("legacy")), QStringLiteral("old"));
    }
};

QTEST_MAIN(MariaDbWindowTest)
#include "tst_mariadbwindow.moc"

// The filter row and finding rows in the real window (openbox on Xvfb, run by
// xsession.sh), over a table of a million rows, driven by keys the X server
// types (xdotool), as a user without a mouse would.
#include "EventQueue.h"
#include "ModalScript.h"
#include "XTools.h"
#include "app/TMainForm.h"
#include "controls/DBGrid.h"
#include "data/Field.h"
#include "data/Table.h"
#include "editing/FindCommands.h"
#include "editing/FindDialog.h"
#include "editing/GridMenu.h"
#include "platform/Application.h"
#include "platform/ExecutableFolder.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <memory>

namespace {

// Upper bound for each wait, in milliseconds. The waits end as soon as their condition holds, so a
// high value costs time only when a test fails.
constexpr int kWaitMs = 30000;
constexpr qint64 kRows = 1000000;

// Each name is one key or chord, such as "Tab" or "ctrl+shift+f". No window is named, so xdotool
// types into whichever window has the X focus; callers wait for the right focus first, or the keys
// would land elsewhere.
bool keys(const QStringList &names)
{
    return xtool(QStringList{QStringLiteral("xdotool"), QStringLiteral("key"), QStringLiteral("--delay"),
                             QStringLiteral("30")}
                 + names);
}

bool typeText(const QString &text)
{
    return xtool({QStringLiteral("xdotool"), QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"),
                  text});
}

} // namespace

// The million-row database is built once in initTestCase and only read afterwards. Keys travel
// through the X server in another process and arrive some time after xdotool returns, so the test
// polls for the effect of each step before typing the next.
class RealWindowFilterTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_folder;
    // Declared after m_folder, so that even without cleanupTestCase the form is destroyed before
    // the folder holding its database is deleted.
    std::unique_ptr<TMainForm> m_form;

    DBGrid *grid() const { return m_form->DBGrid1; }
    Table *table() const { return m_form->Table1; }
    QString field(const char *name) const { return table()->FieldByName(QString::fromLatin1(name))->AsString(); }
    // Column 0 is the id. This covers the rows the grid's model holds at the moment, which is why
    // the caller limits expectedIds to the same row count.
    QStringList shownIds() const
    {
        QStringList out;
        for (int row = 0; row < grid()->model()->rowCount(); ++row)
            out << grid()->model()->index(row, 0).data().toString();
        return out;
    }
    // The first `count` ids of the table that the same conditions select, read outside the program.
    QStringList expectedIds(const QString &where, int count) const
    {
        QStringList out;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("look"));
            db.setDatabaseName(m_folder.filePath(QStringLiteral("big.db")));
            QSqlQuery query(db);
            // The condition is inserted before the count, and arg() replaces the lowest-numbered
            // marker left. With 'row %77' in the condition, the second call still fills %2 and
            // leaves %77 alone; a condition containing %1 or %2 would be corrupted.
            if (db.open()
                && query.exec(QStringLiteral("SELECT id FROM big WHERE %1 ORDER BY id LIMIT %2").arg(where).arg(count)))
                while (query.next())
                    out << query.value(0).toString();
        }
        // The inner block has ended, so the query and the database handle are gone; Qt warns about
        // a connection still in use if one is removed while they live. A failed open or query
        // gives an empty list.
        QSqlDatabase::removeDatabase(QStringLiteral("look"));
        return out;
    }
    // Without QUORVEL_SHOTS no picture is taken and path stays empty, which the end of the test
    // uses to skip its message.
    void shoot(const QString &name, QString *path)
    {
        const QString shots = qEnvironmentVariable("QUORVEL_SHOTS");
        if (shots.isEmpty())
            return;
        QDir().mkpath(shots);
        drainEventQueue();
        *path = QDir(shots).filePath(name);
        QVERIFY(xtool({QStringLiteral("import"), QStringLiteral("-window"), QStringLiteral("root"), *path}));
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(QGuiApplication::platformName() == QLatin1String("xcb"), "run under xsession.sh");
        Application::instance().setTitle(QStringLiteral("Quorvel"));
        QVERIFY(m_folder.isValid());
        {
            // id, name 'row <id>', grp = id % 1000.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("setup"));
            db.setDatabaseName(m_folder.filePath(QStringLiteral("big.db")));
            QVERIFY(db.open());
            QSqlQuery query(db);
            QVERIFY(query.exec(QStringLiteral("CREATE TABLE big (id INTEGER PRIMARY KEY, name VARCHAR(20), grp INTEGER)")));
            // The recursive part counts g from 1 to kRows, and a single INSERT stores them all.
            // Row 1577, for example, gets the name 'row 1577' and grp 577.
            QVERIFY2(query.exec(QStringLiteral("WITH RECURSIVE s(g) AS (SELECT 1 UNION ALL SELECT g + 1 FROM s WHERE g < %1) "
                                               "INSERT INTO big SELECT g, 'row ' || g, g % 1000 FROM s")
                                    .arg(kRows)),
                     qPrintable(query.lastError().text()));
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("setup"));
        QFile aliases(m_folder.filePath(QStringLiteral("aliases.ini")));
        QVERIFY(aliases.open(QIODevice::WriteOnly));
        aliases.write("[Big]\nDriver=SQLITE\nDatabase=big.db\n");
        aliases.close();
        // A window wide enough for the grid beside a narrow tree.
        QFile settings(m_folder.filePath(QStringLiteral("Quorvel.ini")));
        QVERIFY(settings.open(QIODevice::WriteOnly));
        // Of the 960 pixels the tree's panel takes 180, leaving a little under 780 for the grid
        // once the frame and splitter are taken off.
        settings.write("[MainForm]\r\nTop=40\r\nLeft=40\r\nHeight=600\r\nWidth=960\r\nPanelWidth=180\r\n");
        settings.close();
        // The folder override and the variables below must be in place before the form is created.
        // The ODBC ones point unixODBC at the test's own folder, keeping the machine's data
        // sources out.
        setExecutableFolderOverride(m_folder.path());
        qputenv("QUORVEL_ALIASES", m_folder.filePath(QStringLiteral("aliases.ini")).toLocal8Bit());
        qputenv("ODBCSYSINI", m_folder.path().toLocal8Bit());
        qputenv("ODBCINI", m_folder.filePath(QStringLiteral("odbc.ini")).toLocal8Bit());
    }
    void cleanupTestCase()
    {
        m_form.reset();
        setExecutableFolderOverride(QString());
    }

    // Ctrl+Shift+F, two conditions, Enter: the matching rows; Ctrl+F, a
    // text, Enter, F3 and Shift+F3: from match to match.
    void filterAndFindByKeys()
    {
        ModalScript boxes;
        m_form = std::make_unique<TMainForm>();
        m_form->show();
        // A window mapped while the window manager still starts may wait for a request.
        if (!QTest::qWaitForWindowActive(m_form.get(), kWaitMs / 2))
            m_form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_form.get(), kWaitMs));
        QTreeWidgetItem *alias = m_form->TreeView1->topLevelItem(0)->child(0);
        QVERIFY(alias);
        m_form->TreeView1->setCurrentItem(alias); // the keyboard's way: lists the tables
        QCOMPARE(alias->childCount(), 1);
        m_form->TreeView1->setCurrentItem(alias->child(0));
        QVERIFY(table()->Active());
        grid()->setFocus();
        // The Tab that follows goes to the focused widget, so the cell editor must have the focus
        // before it is sent.
        QTRY_VERIFY_WITH_TIMEOUT(grid()->cellEditor() && grid()->cellEditor()->hasFocus(), kWaitMs);
        QVERIFY(keys({QStringLiteral("Tab")})); // to the name column
        QTRY_COMPARE_WITH_TIMEOUT(grid()->SelectedIndex(), 1, kWaitMs);

        // The filter row, under the name column's title.
        QVERIFY(keys({QStringLiteral("ctrl+shift+f")}));
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), grid()->filterBox(1), kWaitMs);
        QVERIFY(typeText(QStringLiteral("~row %77")));
        QVERIFY(keys({QStringLiteral("Tab")}));
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), grid()->filterBox(2), kWaitMs);
        QVERIFY(typeText(QStringLiteral(">=500")));
        // The second box was typed last, so once its text is complete the first box has all its
        // keys too and can be compared without waiting.
        QTRY_COMPARE_WITH_TIMEOUT(grid()->filterBox(2)->text(), QStringLiteral(">=500"), kWaitMs);
        QCOMPARE(grid()->filterBox(1)->text(), QStringLiteral("~row %77"));
        QVERIFY(keys({QStringLiteral("Return")}));
        QTRY_VERIFY_WITH_TIMEOUT(table()->isFiltered(), kWaitMs);
        // Names ending in 77 give 77, 177 and so on; grp >= 500 drops those up to 477, so the list
        // runs 577, 677, 777, 877, 977, 1577.
        const QStringList expected = expectedIds(QStringLiteral("name LIKE 'row %77' AND grp >= 500"),
                                                 grid()->model()->rowCount());
        // Guards against two empty lists comparing equal: value(0) of an empty list is an empty
        // string, which fails here.
        QCOMPARE(expected.value(0), QStringLiteral("577"));
        QTRY_COMPARE_WITH_TIMEOUT(shownIds(), expected, kWaitMs);
        QCOMPARE(boxes.texts(), QStringList());
        QString filterShot;
        shoot(QStringLiteral("filter_row.png"), &filterShot);

        // Find: the dialog opens from the filter box; Enter finds, F3 goes on, Shift+F3 back.
        QVERIFY(keys({QStringLiteral("ctrl+f")}));
        QTRY_VERIFY_WITH_TIMEOUT(m_form->gridMenu().find().dialog() && m_form->gridMenu().find().dialog()->isActiveWindow(),
                                 kWaitMs);
        FindDialog *dialog = m_form->gridMenu().find().dialog();
        QVERIFY(typeText(QStringLiteral("row 1777")));
        QTRY_COMPARE_WITH_TIMEOUT(dialog->textBox()->text(), QStringLiteral("row 1777"), kWaitMs);
        QVERIFY(keys({QStringLiteral("Return")}));
        QTRY_COMPARE_WITH_TIMEOUT(field("id"), QStringLiteral("1777"), kWaitMs);
        QVERIFY(keys({QStringLiteral("F3")}));
        // 'row 17777' contains the text 'row 1777', so a match may be part of a value. Row 17770
        // contains it as well but does not end in 77, so landing on 17777 also shows that the
        // search keeps to the filtered rows.
        QTRY_COMPARE_WITH_TIMEOUT(field("id"), QStringLiteral("17777"), kWaitMs);
        QVERIFY(keys({QStringLiteral("shift+F3")}));
        QTRY_COMPARE_WITH_TIMEOUT(field("id"), QStringLiteral("1777"), kWaitMs);
        // The table's current record was checked above; this checks that the grid's current row
        // shows the same record, with the name column still selected.
        QCOMPARE(grid()->model()->index(grid()->currentIndex().row(), 0).data().toString(), QStringLiteral("1777"));
        QCOMPARE(grid()->SelectedIndex(), 1);
        QString findShot;
        shoot(QStringLiteral("find.png"), &findShot);
        QVERIFY(keys({QStringLiteral("Escape")}));
        // The pointer taken when the dialog opened is read again here, so closing the dialog must
        // hide it and not delete it.
        QTRY_VERIFY_WITH_TIMEOUT(!dialog->isVisible(), kWaitMs);
        QCOMPARE(boxes.texts(), QStringList());
        if (!filterShot.isEmpty())
            qInfo("pictures: %s %s", qPrintable(filterShot), qPrintable(findShot));
    }
};

QTEST_MAIN(RealWindowFilterTest)
#include "tst_realwindow_filter.moc"

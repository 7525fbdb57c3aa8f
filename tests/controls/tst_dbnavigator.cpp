/*
 * Clicks the buttons of a DBNavigator with simulated mouse events and compares the results in the
 * Table object, in the database through separate SQL queries, and in the message boxes recorded by
 * a ModalScript. init() builds a new database, table and window for every data row, so a row
 * deleted or edited in one case is back in the next. The window comes up with the table still
 * closed, and tests that need rows open "people" themselves. Most checks are table-driven: a _data
 * function lists the cases, and the function of the same name runs once for each.
 */
#include "GridWindow.h"
#include "ModalScript.h"
#include "controls/Resources.h"
#include "data/Field.h"
#include "platform/Application.h"
#include "platform/Exceptions.h"

#include <QDirIterator>
#include <QIcon>
#include <QToolButton>

using Btn = DBNavigator::NavigateBtn;
// Makes the button enum a metatype, so that it can be a column of the test tables and be read back
// with QFETCH.
Q_DECLARE_METATYPE(DBNavigator::NavigateBtn)

// The navigator bar: its buttons, their hints, when they are enabled, and what
// each does to the table, over a real SQLite table.
class DBNavigatorTest : public QObject {
    Q_OBJECT

    std::unique_ptr<GridDatabase> m_db;
    std::unique_ptr<OpenTable> m_open;
    std::unique_ptr<GridWindow> m_win;
    std::unique_ptr<ModalScript> m_boxes;

    // Valid only between init() and cleanup(), while m_open is set.
    Table &table() { return *m_open->table; }
    QAbstractButton *button(Btn which) { return m_win->navigator->button(which); }
    // Sends a mouse event to the widget, so a disabled button does not react. Calling BtnClick
    // directly, as the BeforeAction test does, skips that barrier.
    void click(Btn which) { QTest::mouseClick(button(which), Qt::LeftButton); }
    // Gives one digit per button in enum order, 1 for enabled. "001111100" means that next, last,
    // insert, delete and edit are on and the rest off. The loop relies on the nine enum values
    // being consecutive.
    QString enabledPattern()
    {
        QString pattern;
        for (int b = DBNavigator::nbFirst; b <= DBNavigator::nbCancel; ++b)
            pattern += button(Btn(b))->isEnabled() ? QLatin1Char('1') : QLatin1Char('0');
        return pattern;
    }

private Q_SLOTS:
    void initTestCase()
    {
        Application::instance().setTitle(QStringLiteral("Quorvel"));
        // Done once for the whole run; buttonsAndHints() reads Hint() after moving the mouse onto
        // a button.
        Application::instance().installHintTracking();
    }
    void init()
    {
        // The script is there before the window and outlives it, so a box raised while the others
        // are built or torn down still finds it.
        m_boxes = std::make_unique<ModalScript>();
        m_db = std::make_unique<GridDatabase>(Backend::Sqlite);
        createPeople(*m_db);
        m_open = std::make_unique<OpenTable>(*m_db);
        m_win = std::make_unique<GridWindow>(m_open->source);
        QVERIFY(m_win->show());
    }
    void cleanup()
    {
        // Reverse order of construction: the window was built on the table's source, and the table
        // on the database.
        m_win.reset();
        m_open.reset();
        m_db.reset();
        m_boxes.reset();
    }

    void buttonsAndHints_data()
    {
        QTest::addColumn<Btn>("which");
        QTest::addColumn<QString>("hint");
        QTest::newRow("first") << DBNavigator::nbFirst << u8("最初のレコード");
        QTest::newRow("prior") << DBNavigator::nbPrior << u8("前のレコード");
        QTest::newRow("next") << DBNavigator::nbNext << u8("次のレコード");
        QTest::newRow("last") << DBNavigator::nbLast << u8("最後のレコード");
        QTest::newRow("insert") << DBNavigator::nbInsert << u8("レコードの挿入");
        QTest::newRow("delete") << DBNavigator::nbDelete << u8("レコードの削除");
        QTest::newRow("edit") << DBNavigator::nbEdit << u8("レコードの編集");
        QTest::newRow("post") << DBNavigator::nbPost << u8("レコードの登録");
        QTest::newRow("cancel") << DBNavigator::nbCancel << u8("編集の取り消し");
    }
    // Nine flat picture buttons left to right, each with its hint as tooltip
    // and in the status line, also while disabled.
    void buttonsAndHints()
    {
        QFETCH(Btn, which);
        QFETCH(QString, hint);
        DBNavigator *nav = m_win->navigator;
        QCOMPARE(nav->size(), QSize(234, 23));
        // The refresh button exists but is hidden, which is why enabledPattern() stops at
        // nbCancel.
        QVERIFY(!button(DBNavigator::nbRefresh)->isVisibleTo(nav));
        auto *b = qobject_cast<QToolButton *>(button(which));
        QVERIFY(b && b->isVisibleTo(nav));
        QVERIFY(b->autoRaise());
        QVERIFY(!b->icon().pixmap(16, 16).isNull());
        QCOMPARE(b->toolTip(), hint);
        // The button does not take the focus itself, so a click alone is no reason for the cell
        // editor to lose it; see typedTextIsPartOfTheAction().
        QCOMPARE(b->focusPolicy(), Qt::NoFocus);
        // The first button has no left neighbour, and which - 1 would fall outside the enum.
        if (which > DBNavigator::nbFirst)
            QVERIFY(b->x() > button(Btn(which - 1))->x());

        table().Close(); // disabled buttons keep their hints
        QVERIFY(!b->isEnabled());
        // The pointer leaves for another widget first, so that the next move really enters the
        // button.
        QTest::mouseMove(m_win->other);
        QTest::mouseMove(b);
        // Polls while events are processed, because the hint may arrive after the mouse move
        // returns.
        QTRY_COMPARE(Application::instance().Hint(), hint);
    }

    // The navigator's pictures and the program's (window, toolbars, tree)
    // share one resource file in this library, loaded by one call: every
    // picture is there and renders without the program's own library.
    void everyPictureLoadsFromTheControlsLibrary()
    {
        initResources();
        QStringList pictures;
        for (const char *folder : {":/images", ":/controls"}) {
            // Lists only the direct entries of the folder, as no subdirectory flag is given.
            QDirIterator it(QString::fromLatin1(folder));
            while (it.hasNext())
                pictures << it.next();
        }
        // Without these known names the loop below would also pass on an empty list.
        for (const char *named : {":/images/program.svg", ":/images/tree_table_selected.svg",
                                  ":/images/rollback_disabled.svg", ":/controls/nav_cancel.svg"})
            QVERIFY2(pictures.contains(QLatin1String(named)), named);
        for (const QString &picture : pictures)
            QVERIFY2(!QIcon(picture).pixmap(16, 16).isNull(), qPrintable(picture));
    }

    // Columns: first prior next last insert delete edit post cancel.
    void enablingFollowsTheTable_data()
    {
        QTest::addColumn<QString>("situation");
        QTest::addColumn<QString>("enabled");
        QTest::newRow("closed") << "closed" << "000000000";
        QTest::newRow("just opened") << "opened" << "001111100";
        QTest::newRow("after next") << "next" << "111111100";
        QTest::newRow("at the last row") << "last" << "110011100";
        QTest::newRow("prior onto the first row") << "prior onto first" << "001111100";
        QTest::newRow("next onto the last row") << "next onto last" << "110011100";
        // The table stands on row 1 here too, yet first and prior stay on, unlike after Prior()
        // from row 2. Enabling therefore does not follow from the row number alone.
        QTest::newRow("a jump back onto the first row") << "jump onto first" << "111111100";
        QTest::newRow("prior at the first row") << "prior at first" << "001111100";
        // Edit goes off while post and cancel come on; the four moving buttons stay on because the
        // table is on row 2.
        QTest::newRow("editing") << "edit" << "111111011";
        QTest::newRow("inserting") << "insert" << "111111011";
        QTest::newRow("read-only view") << "view" << "001100000";
        // With no rows there is nowhere to move and nothing to delete, but insert and edit stay
        // on.
        QTest::newRow("empty table") << "empty" << "000010100";
    }
    void enablingFollowsTheTable()
    {
        QFETCH(QString, situation);
        QFETCH(QString, enabled);
        Table &t = table();
        // These two change the database before opening, so that the table meets the new contents.
        if (situation == QLatin1String("view") || situation == QLatin1String("empty")) {
            if (situation == QLatin1String("view"))
                m_db->exec(QStringLiteral("CREATE VIEW people_view AS SELECT name FROM people"));
            else
                m_db->exec(QStringLiteral("DELETE FROM people"));
            t.Close();
            m_open->open(situation == QLatin1String("view") ? QStringLiteral("people_view") : QStringLiteral("people"));
        } else if (situation != QLatin1String("opened")) {
            m_open->open(QStringLiteral("people"));
            if (situation == QLatin1String("closed"))
                t.Close();
            else if (situation == QLatin1String("next"))
                t.Next();
            else if (situation == QLatin1String("last"))
                t.Last();
            else if (situation == QLatin1String("prior onto first")) {
                t.Next();
                t.Prior();
            } else if (situation == QLatin1String("next onto last")) {
                // Goes from row 5 to 4 and back to 5, so the end is reached by a single step and
                // not by Last().
                t.Last();
                t.Prior();
                t.Next();
            } else if (situation == QLatin1String("jump onto first")) {
                // Goes from row 1 to 3 and back to 1 in jumps of two.
                t.MoveBy(2);
                t.MoveBy(-2);
            } else if (situation == QLatin1String("prior at first")) {
                t.Next();
                t.Prior();
                t.Prior();
            } else if (situation == QLatin1String("edit")) {
                // Leaves the first row, so that first and prior are not off merely because of the
                // position.
                t.Next();
                t.Edit();
            } else if (situation == QLatin1String("insert")) {
                t.Next();
                t.Insert();
            }
        }
        // The only situation that both branches above pass over, so the table is opened here,
        // straight from its initial closed state.
        if (situation == QLatin1String("opened"))
            m_open->open(QStringLiteral("people"));
        QCOMPARE(enabledPattern(), enabled);
    }

    // Each button's action on the table, from the second row.
    void buttonActions_data()
    {
        QTest::addColumn<Btn>("which");
        QTest::addColumn<int>("recNo");
        QTest::addColumn<int>("state");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QString>("age2");
        QTest::newRow("first") << DBNavigator::nbFirst << 1 << int(Table::dsBrowse) << 5 << "28";
        QTest::newRow("prior") << DBNavigator::nbPrior << 1 << int(Table::dsBrowse) << 5 << "28";
        QTest::newRow("next") << DBNavigator::nbNext << 3 << int(Table::dsBrowse) << 5 << "28";
        QTest::newRow("last") << DBNavigator::nbLast << 5 << int(Table::dsBrowse) << 5 << "28";
        // A row being inserted has no number yet, so RecNo is -1, and the database still counts 5
        // rows until it is posted.
        QTest::newRow("insert") << DBNavigator::nbInsert << -1 << int(Table::dsInsert) << 5 << "28";
        // The following row moves up into place 2. The query for id 2 finds nothing, so value(0)
        // yields an empty string.
        QTest::newRow("delete") << DBNavigator::nbDelete << 2 << int(Table::dsBrowse) << 4 << "";
        QTest::newRow("edit") << DBNavigator::nbEdit << 2 << int(Table::dsEdit) << 5 << "28";
        QTest::newRow("post") << DBNavigator::nbPost << 2 << int(Table::dsBrowse) << 5 << "50";
        QTest::newRow("cancel") << DBNavigator::nbCancel << 2 << int(Table::dsBrowse) << 5 << "28";
    }
    void buttonActions()
    {
        QFETCH(Btn, which);
        QFETCH(int, recNo);
        QFETCH(int, state);
        QFETCH(int, rows);
        QFETCH(QString, age2);
        m_open->open(QStringLiteral("people"));
        table().Next();
        // Post and cancel are disabled while browsing, so they need an edit under way. The 50
        // reaches the database only by posting; after cancel the query still finds 28.
        if (which == DBNavigator::nbPost || which == DBNavigator::nbCancel) {
            table().Edit();
            table().FieldByName(QStringLiteral("age"))->setAsString(QStringLiteral("50"));
        }
        // The answer is set before the click because the modal box opens during it. It is set for
        // every button, and the last check proves that only delete asked.
        m_boxes->answer(QStringLiteral("OK"));
        click(which);
        QCOMPARE(table().RecNo(), recNo);
        QCOMPARE(int(table().state()), state);
        QCOMPARE(m_db->column(QStringLiteral("SELECT COUNT(*) FROM people")).value(0).toInt(), rows);
        QCOMPARE(m_db->column(QStringLiteral("SELECT age FROM people WHERE id = 2")).value(0).toString(), age2);
        QCOMPARE(m_boxes->boxes.size(), which == DBNavigator::nbDelete ? 1 : 0);
    }

    // The delete question: its texts, and キャンセル keeps the row.
    void deleteAsksFirst()
    {
        m_open->open(QStringLiteral("people"));
        m_boxes->answer(u8("キャンセル"));
        click(DBNavigator::nbDelete);
        QCOMPARE(m_boxes->boxes.size(), 1);
        QCOMPARE(m_boxes->boxes[0].text, u8("レコードを削除してもよいですか？"));
        QCOMPARE(m_boxes->boxes[0].caption, u8("確認"));
        QCOMPARE(m_boxes->boxes[0].buttons, (QStringList{"OK", u8("キャンセル")}));
        QCOMPARE(m_db->column(QStringLiteral("SELECT COUNT(*) FROM people")).value(0).toInt(), 5);
        QCOMPARE(table().FieldByName(QStringLiteral("id"))->AsString(), QStringLiteral("1"));
    }

    // BeforeAction comes before the action, names the button, and stops the
    // action by throwing; it never comes while the table is closed.
    void beforeActionPrecedesAndCanStop_data()
    {
        QTest::addColumn<QString>("thrown");
        QTest::addColumn<int>("recNo");
        QTest::addColumn<int>("boxes");
        QTest::newRow("nothing thrown") << "" << 2 << 0;
        QTest::newRow("silent abort") << "abort" << 1 << 0;
        QTest::newRow("error") << "error" << 1 << 1;
    }
    void beforeActionPrecedesAndCanStop()
    {
        QFETCH(QString, thrown);
        QFETCH(int, recNo);
        QFETCH(int, boxes);
        QList<QPair<int, int>> calls; // button, RecNo at the time
        // The handler refers to this function's locals, so it must not be called after the
        // function ends; the navigator holding it goes with the window in cleanup().
        m_win->navigator->BeforeAction = [&](Btn which) {
            calls.append({int(which), table().Active() ? table().RecNo() : 0});
            if (thrown == QLatin1String("abort"))
                throw EAbort();
            if (thrown == QLatin1String("error"))
                throw Exception(u8("止めました"));
        };
        m_win->navigator->BtnClick(DBNavigator::nbNext); // closed: nothing at all
        QVERIFY(calls.isEmpty());

        m_open->open(QStringLiteral("people"));
        click(DBNavigator::nbNext);
        // The recorded 1 proves the order: had the move come first, RecNo would already be 2. It
        // holds in all three cases, as the handler records before it throws.
        QCOMPARE(calls, (QList<QPair<int, int>>{{int(DBNavigator::nbNext), 1}}));
        QCOMPARE(table().RecNo(), recNo);
        QCOMPARE(m_boxes->boxes.size(), boxes);
        // The box shows the exception's message with a full stop added.
        if (boxes)
            QCOMPARE(m_boxes->boxes[0].text, u8("止めました."));
    }

    // Text typed in the grid's cell belongs to the row the navigator posts or leaves.
    void typedTextIsPartOfTheAction_data()
    {
        QTest::addColumn<Btn>("which");
        QTest::newRow("post") << DBNavigator::nbPost;
        QTest::newRow("next") << DBNavigator::nbNext;
        QTest::newRow("insert") << DBNavigator::nbInsert;
    }
    void typedTextIsPartOfTheAction()
    {
        QFETCH(Btn, which);
        m_open->open(QStringLiteral("people"));
        // Row 0, column 1 is the name of the person with id 1.
        m_win->clickCell(0, 1);
        GridWindow::type(u8("山田花子"));
        // Makes sure the typing reached the cell editor before the navigator is tried.
        QVERIFY(!m_win->grid->cellEditor()->text().isEmpty());
        // Nothing has posted the text so far, so the click itself has to carry it into row 1
        // before it posts, moves on or inserts. The query below reads the database, not the grid.
        click(which);
        QCOMPARE(m_boxes->boxes.size(), 0);
        QCOMPARE(m_db->column(QStringLiteral("SELECT name FROM people WHERE id = 1")).value(0).toString(),
                 u8("山田花子"));
    }
};

// Supplies main() with an application object. The .moc include after it is needed because the
// Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(DBNavigatorTest)
#include "tst_dbnavigator.moc"

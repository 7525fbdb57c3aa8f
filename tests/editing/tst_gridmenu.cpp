// The grid's own menu: how it is asked for (right button on a cell or a
// title, Menu key, Shift+F10), its items in order, sorting from it, and F5
// reading the view again.
#include "GridWindow.h"
#include "ModalScript.h"
#include "data/Field.h"
#include "editing/GridMenu.h"
#include "platform/Application.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QMenu>

class TestGridMenu : public QObject {
    Q_OBJECT

    std::unique_ptr<GridDatabase> m_db;
    std::unique_ptr<OpenTable> m_open;
    std::unique_ptr<GridWindow> m_win;
    std::unique_ptr<ModalScript> m_boxes;
    GridMenu *m_menu = nullptr;

    Table &table() { return *m_open->table; }
    bool start()
    {
        try {
            m_db = std::make_unique<GridDatabase>(Backend::Sqlite);
            createPeople(*m_db);
        } catch (const std::exception &e) {
            qWarning("%s", e.what());
            return false;
        }
        m_open = std::make_unique<OpenTable>(*m_db);
        m_win = std::make_unique<GridWindow>(m_open->source);
        m_menu = new GridMenu(m_win->grid);
        m_open->open(QStringLiteral("people"));
        return m_win->show();
    }
    QStringList ids()
    {
        QStringList out;
        for (int row = 0; row < m_win->grid->model()->rowCount(); ++row)
            out.append(m_win->grid->model()->index(row, 0).data().toString());
        return out;
    }
    QStringList captions()
    {
        QStringList out;
        for (QAction *action : m_menu->menu()->actions())
            out.append(action->isSeparator() ? QStringLiteral("-") : action->text());
        return out;
    }

private Q_SLOTS:
    void initTestCase() { Application::instance().setTitle(QStringLiteral("Quorvel")); }
    void init() { m_boxes = std::make_unique<ModalScript>(); }
    void cleanup()
    {
        if (m_menu)
            m_menu->menu()->hide();
        m_win.reset();
        m_open.reset();
        m_db.reset();
        m_boxes.reset();
        m_menu = nullptr;
    }

    void rightButtonOnACellMakesItCurrentAndOpensTheMenu()
    {
        QVERIFY(start());
        DBGrid *grid = m_win->grid;
        const QRect cell = grid->visualRect(grid->model()->index(3, 2));
        QContextMenuEvent event(QContextMenuEvent::Mouse, cell.center(), grid->viewport()->mapToGlobal(cell.center()));
        QApplication::sendEvent(grid->viewport(), &event);
        QCOMPARE(table().activeRecord(), 3);
        QCOMPARE(grid->SelectedIndex(), 2);
        QTRY_VERIFY(m_menu->menu()->isVisible());
        QCOMPARE(captions(), (QStringList{QString::fromUtf8("昇順で並べ替え"), QString::fromUtf8("降順で並べ替え"),
                                          QString::fromUtf8("並べ替えを解除"), QStringLiteral("-"),
                                          QString::fromUtf8("最新の情報に更新")}));
        QVERIFY(m_menu->sortAscending()->isEnabled());
        QVERIFY(!m_menu->clearSort()->isEnabled()); // nothing sorted yet
    }

    void menuKeysAndTitlesOpenIt_data()
    {
        QTest::addColumn<int>("way");
        QTest::addRow("Menu key in the cell editor") << 0;
        QTest::addRow("Shift+F10 in the cell editor") << 1;
        QTest::addRow("right button on a title") << 2;
    }
    void menuKeysAndTitlesOpenIt()
    {
        QFETCH(int, way);
        QVERIFY(start());
        DBGrid *grid = m_win->grid;
        QVERIFY(grid->cellEditor());
        if (way == 0) {
            QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(1, 1));
            QApplication::sendEvent(grid->cellEditor(), &event);
        } else if (way == 1) {
            QTest::keyClick(grid->cellEditor(), Qt::Key_F10, Qt::ShiftModifier);
        } else {
            QHeaderView *titles = grid->horizontalHeader();
            const QPoint at(titles->sectionViewportPosition(3) + 5, titles->height() / 2);
            QContextMenuEvent event(QContextMenuEvent::Mouse, at, titles->viewport()->mapToGlobal(at));
            QApplication::sendEvent(titles->viewport(), &event);
            QCOMPARE(grid->SelectedIndex(), 3);
        }
        QTRY_VERIFY(m_menu->menu()->isVisible());
    }

    void itemsSortTheCurrentColumnAndClearTheSort()
    {
        QVERIFY(start());
        m_win->grid->setSelectedIndex(2); // age: 34, 28, NULL, 45, 19
        m_menu->sortDescending()->trigger();
        QCOMPARE(ids(), (QStringList{"4", "1", "2", "5", "3"}));
        QCOMPARE(m_win->grid->horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);
        m_menu->sortAscending()->trigger();
        QCOMPARE(ids(), (QStringList{"3", "5", "2", "1", "4"}));
        m_menu->clearSort()->trigger();
        QCOMPARE(ids(), (QStringList{"1", "2", "3", "4", "5"}));
        QCOMPARE(m_win->grid->horizontalHeader()->sortIndicatorSection(), -1);
    }

    // F5 shows what others committed since, and the current row stays.
    void f5ReadsTheViewAgainKeepingTheCurrentRow()
    {
        QVERIFY(start());
        m_win->grid->setSelectedIndex(2);
        m_menu->sortAscending()->trigger();
        table().Next();
        table().Next(); // id 2, age 28
        m_db->exec(QStringLiteral("INSERT INTO people (id, name, age) VALUES (6, 'x', 20)"));
        QCOMPARE(ids(), (QStringList{"3", "5", "2", "1", "4"}));
        QTest::keyClick(m_win->grid->cellEditor(), Qt::Key_F5);
        QCOMPARE(table().FieldByName(QStringLiteral("id"))->AsString(), QStringLiteral("2"));
        table().First();
        QCOMPARE(ids(), (QStringList{"3", "5", "6", "2", "1", "4"}));
    }
};

QTEST_MAIN(TestGridMenu)
#include "tst_gridmenu.moc"

// The grid's own menu: how it is asked for (right button on a cell or a
// title, Menu key, Shift+F10), its items in order, sorting from it, F5
// reading the view again, the filter row's key and finding rows.
#include "EventQueue.h"
#include "GridWindow.h"
#include "ModalScript.h"
#include "data/Field.h"
#include "editing/FindCommands.h"
#include "editing/FindDialog.h"
#include "editing/GridMenu.h"
#include "platform/Application.h"

#include <QAction>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>

// Exercises the grid's context menu, its shortcut keys, the filter row and the find dialog against
// a real window showing a small SQLite table. A test first calls start(), which builds the
// database, the open table, the window and the menu, each on top of the one before; cleanup()
// takes them down in reverse. Tests then act through events, key presses or triggered actions and
// read the outcome back from the table's current record, the grid's texts and the recorded message
// boxes. Focus and popup changes may arrive through the event loop, so those checks wait for them.
class TestGridMenu : public QObject {
    Q_OBJECT

    std::unique_ptr<GridDatabase> m_db;
    std::unique_ptr<OpenTable> m_open;
    std::unique_ptr<GridWindow> m_win;
    std::unique_ptr<ModalScript> m_boxes;
    // Made by start() on the window's grid and not deleted here; cleanup() sets it to null once
    // the window is gone, so that a later failed start() leaves no stale pointer behind.
    GridMenu *m_menu = nullptr;

    Table &table() { return *m_open->table; }
    // Reads the table's current record, so field("id") tells on which row a search has landed.
    // Valid only after start(), as table() dereferences m_open.
    QString field(const char *name) { return table().FieldByName(QString::fromLatin1(name))->AsString(); }
    // Returns false instead of asserting: a QVERIFY in a helper would leave only the helper, and
    // the test would run on with null pointers. Callers wrap it in QVERIFY for that reason.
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
        m_win->window.resize(520, 360);
        m_menu = new GridMenu(m_win->grid);
        m_open->open(QStringLiteral("people"));
        return m_win->show();
    }
    // The id column as the grid shows it, top to bottom, so one comparison checks both which rows
    // are in the view and their order.
    QStringList ids() const { return m_win->columnTexts(0); }
    QStringList captions()
    {
        QStringList out;
        // Separators become "-", so a comparison also checks where the groups of items begin and
        // end.
        for (QAction *action : m_menu->menu()->actions())
            out.append(action->isSeparator() ? QStringLiteral("-") : action->text());
        return out;
    }

private Q_SLOTS:
    void initTestCase() { Application::instance().setTitle(QStringLiteral("Quorvel")); }
    // A new script for each test or data row, so texts() holds the boxes of that run alone and can
    // be compared as a whole list.
    void init() { m_boxes = std::make_unique<ModalScript>(); }
    void cleanup()
    {
        // Null when start() failed before making the menu. A popup that a test left open is hidden
        // before its window is destroyed.
        if (m_menu)
            m_menu->menu()->hide();
        // Reverse order of building: the window uses the table's source, and the table uses the
        // database.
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
        // The cell's rectangle is in viewport coordinates, so the event goes to the viewport and
        // not to the grid itself. sendEvent returns after the handlers have run, which is why the
        // current cell can be checked at once.
        QContextMenuEvent event(QContextMenuEvent::Mouse, cell.center(), grid->viewport()->mapToGlobal(cell.center()));
        QApplication::sendEvent(grid->viewport(), &event);
        QCOMPARE(table().activeRecord(), 3);
        QCOMPARE(grid->SelectedIndex(), 2);
        QTRY_VERIFY(m_menu->menu()->isVisible());
        // The extra parentheses are needed: the preprocessor does not treat braces as grouping and
        // would split the list at its commas into further macro arguments.
        QCOMPARE(captions(), (QStringList{u8("昇順で並べ替え"), u8("降順で並べ替え"), u8("並べ替えを解除"), "-",
                                          u8("絞り込み行を表示"), u8("絞り込みを解除"), "-", u8("検索..."),
                                          u8("次を検索"), u8("前を検索"), "-", u8("最新の情報に更新")}));
        QVERIFY(m_menu->sortAscending()->isEnabled());
        QVERIFY(!m_menu->clearSort()->isEnabled()); // nothing sorted yet
        QVERIFY(!m_menu->clearFilter()->isEnabled()); // nor filtered
        QVERIFY(!m_menu->showFilterRow()->isChecked());
        QVERIFY(m_menu->find().nextAction()->isEnabled());
    }

    // The items show their keys; sections added later come below the grid's own.
    void itemsShowTheirKeysAndOtherSectionsComeBelow()
    {
        QVERIFY(start());
        // PortableText gives the same key names on every platform and in every language, unlike
        // the native form.
        auto keyOf = [&](QAction *action) { return action->shortcut().toString(QKeySequence::PortableText); };
        QCOMPARE(keyOf(m_menu->showFilterRow()), QStringLiteral("Ctrl+Shift+F"));
        QCOMPARE(keyOf(m_menu->find().findAction()), QStringLiteral("Ctrl+F"));
        QCOMPARE(keyOf(m_menu->find().nextAction()), QStringLiteral("F3"));
        QCOMPARE(keyOf(m_menu->find().previousAction()), QStringLiteral("Shift+F3"));
        QCOMPARE(keyOf(m_menu->refresh()), QStringLiteral("F5"));
        QAction later(QStringLiteral("later"));
        m_menu->addSection({&later});
        // The 12 captions have grown by a separator and the new item to 14, so mid(11) starts at
        // the refresh item, the last of the grid's own.
        QCOMPARE(captions().mid(captions().size() - 3), (QStringList{u8("最新の情報に更新"), "-", "later"}));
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
        // The first two ways send their event to the cell editor, so it has to exist before they
        // run.
        QVERIFY(grid->cellEditor());
        if (way == 0) {
            QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(1, 1));
            QApplication::sendEvent(grid->cellEditor(), &event);
        } else if (way == 1) {
            QTest::keyClick(grid->cellEditor(), Qt::Key_F10, Qt::ShiftModifier);
        } else {
            QHeaderView *titles = grid->horizontalHeader();
            // Five pixels inside the left edge of the title of column 3, at half its height. The
            // right button there must also make that column current.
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
        // Ages 45, 34, 28, 19, then NULL. NULL ranks below the numbers, so id 3 comes last here
        // and first in ascending order.
        QCOMPARE(ids(), (QStringList{"4", "1", "2", "5", "3"}));
        QCOMPARE(m_win->grid->horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);
        m_menu->sortAscending()->trigger();
        QCOMPARE(ids(), (QStringList{"3", "5", "2", "1", "4"}));
        m_menu->clearSort()->trigger();
        QCOMPARE(ids(), (QStringList{"1", "2", "3", "4", "5"}));
        // Section -1 is how the header says that no column carries the sort arrow.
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
        // Age 20 falls between 19 (id 5) and 28 (id 2), so the new row lands above the current
        // one. Keeping the row number instead of the record would leave the wrong row current
        // after F5.
        m_db->exec(QStringLiteral("INSERT INTO people (id, name, age) VALUES (6, 'x', 20)"));
        QCOMPARE(ids(), (QStringList{"3", "5", "2", "1", "4"}));
        QTest::keyClick(m_win->grid->cellEditor(), Qt::Key_F5);
        QCOMPARE(table().FieldByName(QStringLiteral("id"))->AsString(), QStringLiteral("2"));
        table().First();
        QCOMPARE(ids(), (QStringList{"3", "5", "6", "2", "1", "4"}));
    }

    // Ctrl+Shift+F and the item show and hide the filter row; shown, the
    // current column's box has the focus; hidden, the grid has it back.
    void filterRowToggles_data()
    {
        QTest::addColumn<bool>("byKey");
        QTest::addRow("Ctrl+Shift+F") << true;
        QTest::addRow("menu item") << false;
    }
    void filterRowToggles()
    {
        QFETCH(bool, byKey);
        QVERIFY(start());
        DBGrid *grid = m_win->grid;
        grid->setSelectedIndex(2);
        auto toggle = [&] {
            if (byKey)
                GridWindow::press(Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
            else
                m_menu->showFilterRow()->trigger();
        };
        toggle();
        QVERIFY(grid->filterRowShown());
        QTRY_COMPARE(QApplication::focusWidget(), grid->filterBox(2));
        QVERIFY(m_menu->showFilterRow()->isChecked());
        // The focus is now in the filter box, so this also checks that the key works from there.
        toggle();
        QVERIFY(!grid->filterRowShown());
        QVERIFY(!m_menu->showFilterRow()->isChecked());
        // The editor is tested for null first: with no editor and no focus widget, the comparison
        // of two null pointers would pass.
        QTRY_VERIFY(grid->cellEditor() && QApplication::focusWidget() == grid->cellEditor());
    }

    // The grid's keys do nothing while another control has the focus.
    void keysActOnlyInTheGrid()
    {
        QVERIFY(start());
        m_win->other->setFocus();
        // The keys must not be pressed before the focus has left the grid, or they would rightly
        // act on it.
        QTRY_COMPARE(QApplication::focusWidget(), m_win->other);
        GridWindow::press(Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
        GridWindow::press(Qt::Key_F, Qt::ControlModifier);
        GridWindow::press(Qt::Key_F3);
        // Lets pending events run, so that a late reaction to the keys cannot slip past the checks
        // that nothing happened.
        drainEventQueue();
        QVERIFY(!m_win->grid->filterRowShown());
        QVERIFY(!m_menu->find().dialog());
    }

    // 絞り込みを解除 is offered while the view is filtered and ends the filter.
    void clearFilterEndsTheFilter()
    {
        QVERIFY(start());
        DBGrid *grid = m_win->grid;
        m_menu->showFilterRow()->trigger();
        // Over 30 are ids 1 (34) and 4 (45); 田 is in the names of ids 1 and 5. Both conditions
        // must hold, which leaves id 1.
        grid->filterBox(2)->setText(QStringLiteral(">30"));
        grid->filterBox(1)->setText(u8("田"));
        GridWindow::press(Qt::Key_Return);
        QCOMPARE(ids(), (QStringList{"1"}));
        // The menu is not opened in this test, so its items are brought up to date by hand before
        // their states are read.
        m_menu->update();
        QVERIFY(m_menu->clearFilter()->isEnabled());
        m_menu->clearFilter()->trigger();
        QCOMPARE(ids(), (QStringList{"1", "2", "3", "4", "5"}));
        QCOMPARE(grid->filterBox(1)->text(), QString());
        QCOMPARE(grid->filterBox(2)->text(), QString());
        m_menu->update();
        QVERIFY(!m_menu->clearFilter()->isEnabled());
        QCOMPARE(m_boxes->texts(), QStringList());
    }

    // The find dialog as it shows: title, texts, choices and their defaults.
    void findDialogShowsItsControls()
    {
        QVERIFY(start());
        GridWindow::press(Qt::Key_F, Qt::ControlModifier);
        FindDialog *dialog = m_menu->find().dialog();
        QVERIFY(dialog);
        QVERIFY(dialog->isVisible());
        QVERIFY(!dialog->isModal());
        QCOMPARE(dialog->windowTitle(), u8("検索"));
        QTRY_COMPARE(QApplication::focusWidget(), dialog->textBox());
        QStringList labels;
        // Controls are gathered by type and not by name, so one added to the dialog later makes
        // the comparison fail too.
        for (const QLabel *label : dialog->findChildren<QLabel *>())
            labels << label->text();
        QCOMPARE(labels, QStringList{u8("検索する文字列")});
        QStringList groups;
        for (const QGroupBox *group : dialog->findChildren<QGroupBox *>()) {
            QStringList choices;
            // The checked choice is marked with "*", which puts the texts, their order and the
            // default into one string.
            for (const QRadioButton *choice : group->findChildren<QRadioButton *>())
                choices << choice->text() + (choice->isChecked() ? QStringLiteral("*") : QString());
            groups << group->title() + QLatin1Char(':') + choices.join(QLatin1Char('/'));
        }
        QCOMPARE(groups, (QStringList{u8("対象:現在の列*/すべての列"), u8("一致:部分*/完全/前方")}));
        const QList<QCheckBox *> checks = dialog->findChildren<QCheckBox *>();
        QCOMPARE(checks.size(), 1);
        QCOMPARE(checks.first()->text(), u8("大文字と小文字を区別する"));
        QVERIFY(!checks.first()->isChecked());
        QStringList buttons;
        for (const QPushButton *button : dialog->findChildren<QPushButton *>())
            buttons << button->text();
        QCOMPARE(buttons, (QStringList{u8("次を検索"), u8("前を検索"), u8("閉じる")}));
        QVERIFY(dialog->nextButton()->isDefault());
        QVERIFY(!dialog->nextButton()->isEnabled()); // nothing to look for yet
        // Typed text goes to the focused widget, which is why the test waited for the text box
        // above.
        GridWindow::type(QStringLiteral("x"));
        QVERIFY(dialog->nextButton()->isEnabled());
        QVERIFY(dialog->previousButton()->isEnabled());
    }

    // The choices reach the search as set.
    void findDialogChoicesMakeTheRequest_data()
    {
        // Object names of the buttons to click, separated by spaces; the test looks them up with
        // findChild.
        QTest::addColumn<QString>("choices");
        // The column expected in the request: -1 for all columns, otherwise the current column
        // handed to request(), here 2.
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("match");
        QTest::addColumn<bool>("caseSensitive");
        QTest::addRow("defaults") << "" << 2 << int(FindRequest::Match::Part) << false;
        QTest::addRow("every column, whole") << "AllColumns WholeMatch" << -1 << int(FindRequest::Match::Whole) << false;
        QTest::addRow("prefix, case") << "PrefixMatch CaseSensitive" << 2 << int(FindRequest::Match::Prefix) << true;
    }
    void findDialogChoicesMakeTheRequest()
    {
        QFETCH(QString, choices);
        QFETCH(int, column);
        QFETCH(int, match);
        QFETCH(bool, caseSensitive);
        QVERIFY(start());
        m_menu->find().openDialog();
        FindDialog *dialog = m_menu->find().dialog();
        for (const QString &name : choices.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            auto *button = dialog->findChild<QAbstractButton *>(name);
            QVERIFY2(button, qPrintable(name));
            button->click();
        }
        dialog->textBox()->setText(QStringLiteral("abc"));
        const FindRequest request = dialog->request(2);
        QCOMPARE(request.text, QStringLiteral("abc"));
        QCOMPARE(request.column, column);
        QCOMPARE(int(request.match), match);
        QCOMPARE(request.caseSensitive, caseSensitive);
    }

    // F3 with nothing searched yet opens the dialog; Enter there finds the
    // next row; F3 and Shift+F3 (in the grid or the dialog) search on; at
    // the end the information box names the text and the row stays.
    void findNextAndPrevious()
    {
        QVERIFY(start());
        DBGrid *grid = m_win->grid;
        grid->setSelectedIndex(1); // name
        GridWindow::press(Qt::Key_F3);
        FindDialog *dialog = m_menu->find().dialog();
        QVERIFY(dialog && dialog->isVisible());
        // Typing before the dialog is active and its box focused could send the text elsewhere.
        QVERIFY(QTest::qWaitForWindowActive(dialog));
        QTRY_COMPARE(QApplication::focusWidget(), dialog->textBox());
        GridWindow::type(u8("田"));
        // Enter works through the dialog's default button, the one for the next match.
        GridWindow::press(Qt::Key_Return);
        QCOMPARE(field("id"), QStringLiteral("5")); // 山田太郎 is the current row: the next is 田中健
        QCOMPARE(grid->SelectedIndex(), 1);
        QCOMPARE(m_win->current().row(), table().activeRecord());
        QVERIFY(dialog->isVisible());
        // Id 5 is the last row and the search does not wrap round to id 1, so the box appears and
        // the row stays.
        GridWindow::press(Qt::Key_F3); // still in the dialog
        QCOMPARE(field("id"), QStringLiteral("5"));
        QCOMPARE(m_boxes->texts(), QStringList{u8("「田」は見つかりません。")});
        QCOMPARE(m_boxes->boxes.first().icon, ModalSeam::Icon::Information);
        QCOMPARE(m_boxes->boxes.first().buttons.size(), 1);
        GridWindow::press(Qt::Key_F3, Qt::ShiftModifier);
        QCOMPARE(field("id"), QStringLiteral("1"));

        // In the grid, every column.
        dialog->findChild<QRadioButton *>(QStringLiteral("AllColumns"))->click();
        dialog->textBox()->setText(u8("大阪"));
        // Closing only hides the dialog: its text and column choice still steer F3 pressed in the
        // grid.
        dialog->close();
        m_win->window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&m_win->window));
        grid->setFocus();
        QTRY_VERIFY(grid->cellEditor());
        GridWindow::press(Qt::Key_F3);
        QCOMPARE(field("id"), QStringLiteral("3"));
        QCOMPARE(grid->SelectedIndex(), 1);
        GridWindow::press(Qt::Key_F3, Qt::ShiftModifier);
        // Id 3 itself matches, but a search starts beyond the current row, and no row above it
        // contains the text.
        QCOMPARE(field("id"), QStringLiteral("3"));
        QCOMPARE(m_boxes->texts().last(), u8("「大阪」は見つかりません。"));
        QVERIFY(!dialog->isVisible());
    }

    // The current column searched is the one current at each search, and
    // the search sees the filtered view only.
    void findFollowsTheCurrentColumnAndTheFilter()
    {
        QVERIFY(start());
        DBGrid *grid = m_win->grid;
        m_menu->find().openDialog();
        FindDialog *dialog = m_menu->find().dialog();
        dialog->textBox()->setText(QStringLiteral("3"));
        grid->setSelectedIndex(2); // age after the first row: 28, NULL, 45, 19
        dialog->nextButton()->click();
        // The current row's own age, 34, contains a 3 but is not looked at; none of the later ages
        // does, so the row stays and the first box appears.
        QCOMPARE(field("id"), QStringLiteral("1"));
        grid->setSelectedIndex(0);
        // The same text now runs over the ids, as the column is taken anew at each search, and
        // finds id 3.
        dialog->nextButton()->click();
        QCOMPARE(field("id"), QStringLiteral("3"));
        QCOMPARE(grid->SelectedIndex(), 0);

        grid->filterBox(0)->setText(QStringLiteral("<>3"));
        grid->applyFilter();
        // With id 3 filtered out, none of the ids left contains a 3, so the next search ends in
        // the second box.
        QCOMPARE(ids(), (QStringList{"1", "2", "4", "5"}));
        dialog->nextButton()->click();
        QCOMPARE(field("id"), QStringLiteral("1"));
        QCOMPARE(m_boxes->texts(), (QStringList{u8("「3」は見つかりません。"), u8("「3」は見つかりません。")}));
    }
};

// The tests use widgets, so the main function made here has to create a QApplication. The moc file
// is included below because the Q_OBJECT class is declared in this source and not in a header.
QTEST_MAIN(TestGridMenu)
#include "tst_gridmenu.moc"

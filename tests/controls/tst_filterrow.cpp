#include "EventQueue.h"
#include "GridWindow.h"
#include "ModalScript.h"
#include "controls/FilterRow.h"
#include "data/Field.h"
#include "platform/Application.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>

using Conditions = QList<QPair<int, QString>>;

// The grid's filter row: one box under each title, hidden until asked for,
// filtering the view by what the boxes hold, over a real SQLite table.
class FilterRowTest : public QObject {
    Q_OBJECT

    std::unique_ptr<GridDatabase> m_db;
    std::unique_ptr<OpenTable> m_open;
    std::unique_ptr<GridWindow> m_win;
    std::unique_ptr<ModalScript> m_boxes;

    Table &table() { return *m_open->table; }
    DBGrid *grid() { return m_win->grid; }
    QHeaderView *titles() { return m_win->grid->horizontalHeader(); }
    QLineEdit *box(int column) { return m_win->grid->filterBox(column); }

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
        m_open->open(QStringLiteral("people"));
        return m_win->show();
    }
    // Shows the row, the focus in the box of `column`.
    bool showRow(int column)
    {
        grid()->setSelectedIndex(column);
        grid()->setFilterRowShown(true);
        return QTest::qWaitFor([&] { return QApplication::focusWidget() == box(column); }, 1000);
    }
    QStringList ids() const { return m_win->columnTexts(0); }
    bool marked(int column) { return grid()->model()->headerData(column, Qt::Horizontal, GridModel::FilteredRole).toBool(); }
    // The filter as the user sets it: text typed into boxes, then Enter in the last.
    void filterBy(const Conditions &conditions)
    {
        for (const auto &[column, text] : conditions) {
            box(column)->setFocus();
            box(column)->selectAll();
            GridWindow::type(text);
        }
        GridWindow::press(Qt::Key_Return);
    }

    // Each box stands under its own column: the same left edge and width as
    // the column's cells, between the title and the first row.
    void verifyAligned()
    {
        const int viewportTop = grid()->viewport()->mapTo(grid(), QPoint(0, 0)).y();
        for (int column = 0; column < titles()->count(); ++column) {
            QLineEdit *edit = box(column);
            QVERIFY(edit && edit->isVisible());
            const QRect cell = grid()->visualRect(grid()->model()->index(0, column));
            const QPoint cellAt = grid()->viewport()->mapTo(grid(), cell.topLeft());
            const QPoint boxAt = edit->mapTo(grid(), QPoint(0, 0));
            QCOMPARE(boxAt.x(), cellAt.x());
            QCOMPARE(edit->width(), grid()->columnWidth(column));
            QCOMPARE(boxAt.y() + edit->height(), viewportTop);
            const QPoint titleAt = titles()->viewport()->mapTo(grid(), QPoint(titles()->sectionViewportPosition(column), 0));
            QCOMPARE(boxAt.x(), titleAt.x());
            QVERIFY(boxAt.y() > titleAt.y() + titles()->fontMetrics().height());
        }
    }

private Q_SLOTS:
    void initTestCase() { Application::instance().setTitle(QStringLiteral("Quorvel")); }
    void init() { m_boxes = std::make_unique<ModalScript>(); }
    void cleanup()
    {
        m_win.reset();
        m_open.reset();
        m_db.reset();
        m_boxes.reset();
    }

    // Hidden, the titles are as tall as any table view's and no box shows;
    // shown, the rows start lower by the row's height; hidden again, the
    // grid is as it was.
    void hiddenUntilAskedForAndNoChangeWhileHidden()
    {
        QVERIFY(start());
        QVERIFY(!grid()->filterRowShown());
        for (int column = 0; column < 4; ++column)
            QVERIFY(box(column) && !box(column)->isVisible());
        QTableView plain;
        plain.setModel(grid()->model());
        plain.horizontalHeader()->setFont(titles()->font());
        QCOMPARE(titles()->height(), plain.horizontalHeader()->sizeHint().height());
        const QRect viewport = grid()->viewport()->geometry();
        const int rows = grid()->VisibleRowCount();

        QVERIFY(showRow(1));
        QVERIFY(box(1)->isVisible());
        QCOMPARE(grid()->viewport()->geometry().top(), viewport.top() + box(1)->height());
        QVERIFY(grid()->VisibleRowCount() <= rows);
        QVERIFY(!grid()->cellEditor() || !grid()->cellEditor()->hasFocus());

        grid()->setFilterRowShown(false);
        QCOMPARE(grid()->viewport()->geometry(), viewport);
        QCOMPARE(grid()->VisibleRowCount(), rows);
        QVERIFY(!box(1)->isVisible());
        QTRY_VERIFY(grid()->cellEditor() && grid()->cellEditor()->hasFocus()); // the focus is back in the grid
    }

    // The boxes follow the columns: resized, dragged elsewhere, scrolled
    // sideways, and stay right of the indicator column.
    void boxesStayUnderTheirColumns()
    {
        QVERIFY(start());
        QVERIFY(showRow(0));
        verifyAligned();
        QVERIFY(box(0)->mapTo(grid(), QPoint(0, 0)).x() >= grid()->verticalHeader()->width());

        // The border of the first title dragged 40 pixels to the right, in the titles' band.
        const int y = 4;
        const int border = titles()->sectionViewportPosition(0) + titles()->sectionSize(0) - 1;
        const int width = titles()->sectionSize(0);
        QTest::mousePress(titles()->viewport(), Qt::LeftButton, {}, QPoint(border, y));
        QTest::mouseMove(titles()->viewport(), QPoint(border + 40, y));
        QTest::mouseRelease(titles()->viewport(), Qt::LeftButton, {}, QPoint(border + 40, y));
        QCOMPARE(titles()->sectionSize(0), width + 40);
        verifyAligned();

        // "name" dragged past "age".
        const QPoint from(titles()->sectionViewportPosition(1) + titles()->sectionSize(1) / 2, y);
        const QPoint to(titles()->sectionViewportPosition(2) + titles()->sectionSize(2) - 3, y);
        QTest::mousePress(titles()->viewport(), Qt::LeftButton, {}, from);
        QTest::mouseMove(titles()->viewport(), from + QPoint(10, 0));
        QTest::mouseMove(titles()->viewport(), to);
        QTest::mouseRelease(titles()->viewport(), Qt::LeftButton, {}, to);
        QCOMPARE(titles()->visualIndex(1), 2);
        verifyAligned();

        // Wide columns scrolled to the far right.
        for (int column = 0; column < 4; ++column)
            grid()->setColumnWidth(column, 230);
        QScrollBar *bar = grid()->horizontalScrollBar();
        QVERIFY(bar->maximum() > 0);
        bar->setValue(bar->maximum());
        verifyAligned();
        bar->setValue(bar->maximum() / 2);
        verifyAligned();

        // A larger font: a taller row, still in line.
        grid()->setFont(QFont(grid()->font().family(), 18));
        drainEventQueue();
        verifyAligned();
    }

    // Each box is named after the title it stands under, as the titles show it.
    void boxesAreNamedAfterTheirTitles()
    {
        QVERIFY(start());
        QStringList names;
        for (int column = 0; column < 4; ++column)
            names << box(column)->accessibleName();
        QCOMPARE(names, (QStringList{u8("絞り込み: id"), u8("絞り込み: name"), u8("絞り込み: age"),
                                     u8("絞り込み: note")}));
        table().FieldByName(QStringLiteral("age"))->setDisplayLabel(u8("年齢"));
        grid()->refreshTitles();
        QCOMPARE(box(2)->accessibleName(), u8("絞り込み: 年齢"));
        QVERIFY(!box(2)->toolTip().isEmpty());
    }

    // Tab walks along the boxes in the titles' order; past either end the
    // focus goes back to the grid's cell.
    void tabWalksTheBoxesInTheTitlesOrder()
    {
        QVERIFY(start());
        titles()->moveSection(3, 0); // note, id, name, age
        QVERIFY(showRow(3));
        GridWindow::press(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), box(0));
        GridWindow::press(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), box(1));
        GridWindow::press(Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), box(0));
        box(2)->setFocus();
        GridWindow::press(Qt::Key_Tab);
        QTRY_VERIFY(grid()->cellEditor() && QApplication::focusWidget() == grid()->cellEditor());
        QVERIFY(grid()->filterRowShown());
    }

    // A click on a cell moves there and takes the focus from the box.
    void clickOnACellLeavesTheBox()
    {
        QVERIFY(start());
        QVERIFY(showRow(1));
        m_win->clickCell(2, 3);
        QCOMPARE(table().FieldByName(QStringLiteral("id"))->AsString(), QStringLiteral("3"));
        QCOMPARE(grid()->SelectedIndex(), 3);
        QTRY_VERIFY(grid()->cellEditor() && QApplication::focusWidget() == grid()->cellEditor());
        QVERIFY(grid()->filterRowShown());
    }

    // Keys typed into a box edit the box: none moves, edits or deletes rows.
    void keysInABoxStayInTheBox_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("mods");
        QTest::addColumn<QString>("text");
        QTest::addRow("Down") << int(Qt::Key_Down) << int(Qt::NoModifier) << "ab";
        QTest::addRow("Up") << int(Qt::Key_Up) << int(Qt::NoModifier) << "ab";
        QTest::addRow("PageDown") << int(Qt::Key_PageDown) << int(Qt::NoModifier) << "ab";
        QTest::addRow("Ctrl+End") << int(Qt::Key_End) << int(Qt::ControlModifier) << "ab";
        QTest::addRow("Insert") << int(Qt::Key_Insert) << int(Qt::NoModifier) << "ab";
        // The line edit's own: the word after the caret goes.
        QTest::addRow("Ctrl+Delete") << int(Qt::Key_Delete) << int(Qt::ControlModifier) << "";
        QTest::addRow("Delete") << int(Qt::Key_Delete) << int(Qt::NoModifier) << "b";
    }
    void keysInABoxStayInTheBox()
    {
        QFETCH(int, key);
        QFETCH(int, mods);
        QFETCH(QString, text);
        QVERIFY(start());
        table().Next(); // the second row, so that Up could move too
        QVERIFY(showRow(1));
        GridWindow::type(QStringLiteral("ab"));
        GridWindow::press(Qt::Key_Home);
        GridWindow::press(Qt::Key(key), Qt::KeyboardModifiers(mods));
        drainEventQueue();
        QCOMPARE(table().FieldByName(QStringLiteral("id"))->AsString(), QStringLiteral("2"));
        QCOMPARE(table().state(), Table::dsBrowse);
        QCOMPARE(m_boxes->texts(), QStringList());
        QCOMPARE(QApplication::focusWidget(), box(1));
        QCOMPARE(box(1)->text(), text);
    }

    // Enter filters by every box that holds a condition (AND), and the focus
    // stays in the box; the titles of the filtering columns carry the mark.
    void enterFiltersByEveryBox_data()
    {
        QTest::addColumn<Conditions>("conditions");
        QTest::addColumn<QStringList>("shown");
        QTest::addRow("number, at least") << Conditions{{2, ">=30"}} << QStringList{"1", "4"};
        QTest::addRow("full-width operator") << Conditions{{2, u8("＜30")}} << QStringList{"2", "5"};
        QTest::addRow("two boxes") << Conditions{{2, ">20"}, {3, "IS NOT NULL"}}
                                   << QStringList{"1", "4"};
        QTest::addRow("text contains") << Conditions{{1, u8("田")}} << QStringList{"1", "5"};
        QTest::addRow("blanks are no condition") << Conditions{{1, "  "}, {3, "IS NULL"}}
                                                 << QStringList{"2"};
    }
    void enterFiltersByEveryBox()
    {
        QFETCH(Conditions, conditions);
        QFETCH(QStringList, shown);
        QVERIFY(start());
        QVERIFY(showRow(conditions.first().first));
        filterBy(conditions);
        QCOMPARE(m_boxes->texts(), QStringList());
        QCOMPARE(ids(), shown);
        QVERIFY(table().isFiltered());
        QCOMPARE(QApplication::focusWidget(), box(conditions.last().first));
        for (int column = 0; column < 4; ++column) {
            bool filtering = false;
            for (const auto &condition : conditions)
                filtering |= condition.first == column && !condition.second.trimmed().isEmpty();
            QCOMPARE(marked(column), filtering);
            QCOMPARE(table().isFieldFiltered(column), filtering);
        }
    }

    // The mark is drawn on the title and leaves the sort indicator as it was.
    void markIsDrawnBesideTheSortIndicator()
    {
        QVERIFY(start());
        const QRect title(titles()->sectionViewportPosition(2), 0, titles()->sectionSize(2),
                          titles()->height());
        const QImage plain = titles()->viewport()->grab(title).toImage();
        QVERIFY(showRow(2));
        filterBy({{2, ">20"}});
        QCOMPARE(ids(), (QStringList{"1", "2", "4"}));
        grid()->setFilterRowShown(false); // the same height as the picture without a filter
        const QImage filtered = titles()->viewport()->grab(title).toImage();
        QCOMPARE(filtered.size(), plain.size());
        QVERIFY(filtered != plain);

        grid()->sortByColumn(2, true);
        QCOMPARE(titles()->sortIndicatorSection(), 2);
        QCOMPARE(titles()->sortIndicatorOrder(), Qt::DescendingOrder);
        QVERIFY(table().isFieldFiltered(2));
        QCOMPARE(ids(), (QStringList{"4", "1", "2"}));
        QVERIFY(marked(2));
    }

    // Esc empties its box; when the filter in force used it, the rest of that
    // filter applies; a box typed into but not applied changes no filter.
    void escapeEmptiesTheBoxAndAppliesTheRest()
    {
        QVERIFY(start());
        QVERIFY(showRow(2));
        filterBy({{2, ">20"}, {3, "IS NOT NULL"}});
        QCOMPARE(ids(), (QStringList{"1", "4"}));
        box(1)->setFocus();
        GridWindow::type(QStringLiteral("x"));
        GridWindow::press(Qt::Key_Escape);
        QCOMPARE(box(1)->text(), QString());
        QCOMPARE(ids(), (QStringList{"1", "4"}));
        box(2)->setFocus();
        GridWindow::press(Qt::Key_Escape);
        QCOMPARE(box(2)->text(), QString());
        QCOMPARE(box(3)->text(), QStringLiteral("IS NOT NULL"));
        QCOMPARE(ids(), (QStringList{"1", "3", "4", "5"}));
        QVERIFY(!marked(2));
        QVERIFY(marked(3));
        box(3)->setFocus();
        GridWindow::press(Qt::Key_Escape);
        QVERIFY(!table().isFiltered());
        QCOMPARE(ids(), (QStringList{"1", "2", "3", "4", "5"}));
        QCOMPARE(m_boxes->texts(), QStringList());
    }

    // A value that does not convert: the error box names the column, the
    // view keeps its filter and the boxes their texts.
    void valueThatDoesNotConvertKeepsTheFilter()
    {
        QVERIFY(start());
        QVERIFY(showRow(3));
        filterBy({{3, "IS NOT NULL"}});
        QCOMPARE(ids(), (QStringList{"1", "3", "4", "5"}));
        filterBy({{2, ">=abc"}});
        QCOMPARE(m_boxes->boxes.size(), 1);
        QCOMPARE(m_boxes->boxes.first().icon, ModalSeam::Icon::Error);
        QVERIFY2(m_boxes->boxes.first().text.contains(QStringLiteral("age")), qPrintable(m_boxes->boxes.first().text));
        QCOMPARE(box(2)->text(), QStringLiteral(">=abc"));
        QCOMPARE(box(3)->text(), QStringLiteral("IS NOT NULL"));
        QCOMPARE(ids(), (QStringList{"1", "3", "4", "5"}));
        QVERIFY(!marked(2));
        QVERIFY(marked(3));
    }

    // Every open starts unfiltered: empty boxes, no marks, every row.
    void openingAgainStartsUnfiltered()
    {
        QVERIFY(start());
        QVERIFY(showRow(2));
        filterBy({{2, ">20"}});
        box(1)->setText(QStringLiteral("typed"));
        QCOMPARE(ids(), (QStringList{"1", "2", "4"}));
        table().Close();
        table().Open();
        for (int column = 0; column < 4; ++column) {
            QCOMPARE(box(column)->text(), QString());
            QVERIFY(!marked(column));
        }
        QVERIFY(!table().isFiltered());
        QCOMPARE(ids(), (QStringList{"1", "2", "3", "4", "5"}));
        QVERIFY(grid()->filterRowShown());
        verifyAligned();
    }
};

QTEST_MAIN(FilterRowTest)
#include "tst_filterrow.moc"

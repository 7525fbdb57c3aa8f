/*
 * Drives a grid bound to a database table the way a user would, with key presses, mouse events and
 * input-method commits, and checks the result in the grid's model and cell editor, in the table
 * object and in the rows stored in the database. A test builds a chain: a database with its
 * tables, an open table with its data source, and a window whose grid and navigator hang on that
 * source. init() puts a recorder of modal boxes in place first, so that tests can count the boxes,
 * read their texts and line up answers. cleanup() takes the chain down from the window back to the
 * database. Tests that need their own tables fill the database themselves and join the chain at
 * openShown().
 */
#include "EventQueue.h"
#include "GridWindow.h"
#include "ModalScript.h"
#include "PostgresServer.h"
#include "controls/GridScrollBar.h"
#include "controls/IndicatorHeader.h"
#include "data/Field.h"
#include "engine/StatementCounter.h"
#include "platform/Application.h"

#include <QAction>
#include <QHeaderView>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionSlider>

// The grid as the user drives it, with keys and the mouse, over real tables.
class DBGridTest : public QObject {
    Q_OBJECT

    std::unique_ptr<GridDatabase> m_db;
    // Refers to the database in m_db, and its data source is what the window's grid and navigator
    // are bound to, so it has to be created after the one and outlive the other.
    std::unique_ptr<OpenTable> m_open;
    std::unique_ptr<GridWindow> m_win;
    // Made by init() before a test opens its window, so the count of boxes starts from zero in
    // every test and every data row.
    std::unique_ptr<ModalScript> m_boxes;

    // Usable only once m_open exists, that is after start() or openShown(), or after a test has
    // built the chain by hand.
    Table &table() { return *m_open->table; }
    // Reads the table's current record, not the text in the cell editor. The two differ while
    // typed text has not yet been written to the field, and several tests rely on that difference.
    QString field(const char *name) { return table().FieldByName(QString::fromLatin1(name))->AsString(); }
    // Asks the database itself through the fixture, past the table object, so it shows what was
    // really posted and not what the table holds in an unfinished edit.
    QVariant stored(const QString &sql) { return m_db->column(sql).value(0); }
    // Drags the title of `column` onto the right end of the next one.
    static void dragTitlePastTheNext(QHeaderView *titles, int column, int y)
    {
        // The press lands in the middle of the title because near a border the header would resize
        // the column instead of moving it.
        const QPoint from(titles->sectionViewportPosition(column) + titles->sectionSize(column) / 2, y);
        // Three pixels short of the far edge is well past the middle of the next title, which is
        // where the header decides to swap the two, and still inside that title.
        const QPoint to(titles->sectionViewportPosition(column + 1) + titles->sectionSize(column + 1) - 3, y);
        QTest::mousePress(titles->viewport(), Qt::LeftButton, {}, from);
        // A first short move gets the drag going: the header starts moving a section only after
        // the mouse has travelled the platform's start-drag distance.
        QTest::mouseMove(titles->viewport(), from + QPoint(10, 0));
        QTest::mouseMove(titles->viewport(), to);
        QTest::mouseRelease(titles->viewport(), Qt::LeftButton, {}, to);
    }
    int indicatorAt(int row)
    {
        // This is the state the model reports for the row. Whether anything is painted for it is a
        // separate question, answered by inkInIndicator().
        return m_win->grid->model()->headerData(row, Qt::Vertical, GridModel::IndicatorRole).toInt();
    }
    // Dark pixels drawn in a row's indicator cell.
    int inkInIndicator(int row)
    {
        QHeaderView *header = m_win->grid->verticalHeader();
        // Grabbing renders the header afresh into an image, so the count reflects the row's
        // present state without waiting for a paint event.
        const QImage image = header->viewport()->grab().toImage();
        const int top = header->sectionViewportPosition(row);
        int dark = 0;
        // Two pixels are left out on every side of the cell so that grid lines and header frames
        // are not counted as part of the mark. A cell without a mark must therefore give exactly
        // 0.
        for (int y = top + 2; y < top + header->sectionSize(row) - 2; ++y)
            for (int x = 2; x < image.width() - 2; ++x)
                dark += qGray(image.pixel(x, y)) < 96;
        return dark;
    }

    // Opens `name` on the backend and shows it in the grid with the focus.
    bool start(Backend backend, const QString &name = QStringLiteral("people"), bool people = true)
    {
        // A database that cannot be set up is logged and reported as false, so the caller's
        // QVERIFY fails the test with the reason in the log instead of an exception escaping
        // through the test runner.
        try {
            m_db = std::make_unique<GridDatabase>(backend);
            if (people)
                createPeople(*m_db);
            if (!people)
                m_db->exec(QStringLiteral("CREATE TABLE big (id INTEGER PRIMARY KEY, name VARCHAR(20))"));
        } catch (const std::exception &e) {
            qWarning("%s", e.what());
            return false;
        }
        return openShown(name);
    }
    bool openShown(const QString &name)
    {
        // The window is bound to the source while the table is still closed, so the grid learns of
        // the opening through the source. The tables have to exist in m_db before this is called.
        m_open = std::make_unique<OpenTable>(*m_db);
        m_win = std::make_unique<GridWindow>(m_open->source);
        m_open->open(name);
        // False when the window does not become active in time, or when an open table has brought
        // up no cell editor within a second. Without an active window the key presses would have
        // no focused widget to go to.
        return m_win->show();
    }

private Q_SLOTS:
    // The title becomes the caption of the error boxes, which refusedPostKeepsTheValues()
    // compares.
    void initTestCase() { Application::instance().setTitle(QStringLiteral("Quorvel")); }
    void init() { m_boxes = std::make_unique<ModalScript>(); }
    void cleanup()
    {
        // The order matters: the window's controls point at the source in m_open, and m_open works
        // on m_db, so each goes before what it depends on. Qt Test calls this after every data
        // row, failed ones included, when some of the pointers may still be null; reset() on those
        // does nothing.
        m_win.reset();
        m_open.reset();
        m_db.reset();
        m_boxes.reset();
    }

    // Titles, indicator column, lines; titles resized and moved by dragging;
    // the window font and text colour reach cells and titles.
    void looksAndTitles()
    {
        QVERIFY(start(Backend::Sqlite));
        DBGrid *grid = m_win->grid;
        QHeaderView *titles = grid->horizontalHeader();
        QVERIFY(qobject_cast<IndicatorHeader *>(grid->verticalHeader()));
        QVERIFY(grid->showGrid());
        // The five rows of the people table all fit in the window at its starting size, so none is
        // held back for lack of room.
        QCOMPARE(grid->model()->rowCount(), 5);
        QStringList shown;
        for (int c = 0; c < titles->count(); ++c)
            shown << grid->model()->headerData(c, Qt::Horizontal).toString();
        QCOMPARE(shown, (QStringList{"id", "name", "age", "note"}));
        QCOMPARE(indicatorAt(0), int(GridModel::CurrentRow));
        // Moved by code, not by a key: the mark has to follow the table. Row 1 then carries it and
        // rows 0 and 2 must have no ink at all.
        table().Next();
        QVERIFY(inkInIndicator(1) > 4); // the mark is really drawn, and only there
        QCOMPARE(inkInIndicator(0), 0);
        QCOMPARE(inkInIndicator(2), 0);
        table().Edit();
        QVERIFY(inkInIndicator(1) > 4);
        // Ends the edit before the titles are dragged, so that the rest of the test runs on a
        // table that is only being browsed.
        table().Cancel();

        // Drag the border of the first title 30 pixels to the right.
        const int width = titles->sectionSize(0);
        // The last pixel of the first title lies within the header's resize grip, so the same
        // press, move and release that would move a title in its middle changes the width here.
        const int border = titles->sectionViewportPosition(0) + width - 1;
        const int y = titles->height() / 2;
        QTest::mousePress(titles->viewport(), Qt::LeftButton, {}, QPoint(border, y));
        QTest::mouseMove(titles->viewport(), QPoint(border + 30, y));
        QTest::mouseRelease(titles->viewport(), Qt::LeftButton, {}, QPoint(border + 30, y));
        QCOMPARE(titles->sectionSize(0), width + 30);

        // Drag the "name" title past "age".
        dragTitlePastTheNext(titles, 1, y);
        // visualIndex() goes from a column's own number to its place on screen: column 1 now
        // stands in place 2 and column 2 in place 1, while the model's numbering is unchanged.
        QCOMPARE(titles->visualIndex(1), 2);
        QCOMPARE(titles->visualIndex(2), 1);

        // Font and palette are set on the grid alone; the checks below look at the titles to see
        // that both are passed on, the text colour arriving there as the button text colour.
        QFont font(u8("ＭＳ Ｐゴシック"), 16);
        grid->setFont(font);
        QPalette palette = grid->palette();
        palette.setColor(QPalette::Text, Qt::red);
        grid->setPalette(palette);
        QCOMPARE(titles->font().pointSize(), 16);
        QCOMPARE(titles->palette().color(QPalette::ButtonText), QColor(Qt::red));
        QVERIFY(grid->rowHeight(0) >= QFontMetrics(font).height());
        // The taller rows may leave room for fewer than five. The model holds only as many rows as
        // are visible, so the expected count is the smaller of the two numbers.
        QCOMPARE(grid->model()->rowCount(), qMin(5, grid->VisibleRowCount()));
    }

    // A click on a title sorts by its column ascending, a second descending,
    // a third returns to key order; NULLs where the engine puts them. A drag
    // moves the column without sorting; a title that does not sort stays.
    void titleClicksSortByTheColumn_data()
    {
        QTest::addColumn<Backend>("backend");
        QTest::addColumn<QStringList>("ascending");
        QTest::addColumn<QStringList>("descending");
        // The row with id 3 has no age. SQLite sorts NULL before all values and PostgreSQL after
        // them, so 3 comes first here and last in the PostgreSQL row, while 5, 2, 1, 4 keep their
        // order in both. The descending lists are the exact reverse.
        QTest::newRow("sqlite") << Backend::Sqlite << QStringList{"3", "5", "2", "1", "4"}
                                << QStringList{"4", "1", "2", "5", "3"};
        QTest::newRow("postgres") << Backend::Postgres << QStringList{"5", "2", "1", "4", "3"}
                                  << QStringList{"3", "4", "1", "2", "5"};
    }
    void titleClicksSortByTheColumn()
    {
        QFETCH(Backend, backend);
        QFETCH(QStringList, ascending);
        QFETCH(QStringList, descending);
        QVERIFY(start(backend));
        QHeaderView *titles = m_win->grid->horizontalHeader();
        // Section -1 means that no title shows a sort arrow. The same value in sortField() stands
        // for key order.
        QCOMPARE(titles->sortIndicatorSection(), -1);
        // Reads column 0 by its model index, so it still returns the ids after titles have been
        // moved about on screen.
        auto ids = [&] {
            QStringList out;
            for (int row = 0; row < m_win->grid->model()->rowCount(); ++row)
                out.append(m_win->grid->model()->index(row, 0).data().toString());
            return out;
        };
        // Takes the column's own number and looks up where its title stands at that moment, so it
        // hits the right title after a move as well.
        auto clickTitle = [&](int section) {
            const QPoint at(titles->sectionViewportPosition(section) + titles->sectionSize(section) / 2,
                            titles->height() / 2);
            QTest::mouseClick(titles->viewport(), Qt::LeftButton, {}, at);
        };
        clickTitle(2);
        QCOMPARE(table().sortField(), 2);
        QCOMPARE(ids(), ascending);
        QCOMPARE(titles->sortIndicatorSection(), 2);
        QCOMPARE(titles->sortIndicatorOrder(), Qt::AscendingOrder);
        QCOMPARE(m_win->current().row(), 0); // the view is read again from its first row
        clickTitle(2);
        QCOMPARE(ids(), descending);
        QCOMPARE(titles->sortIndicatorOrder(), Qt::DescendingOrder);
        // The third click must clear both the table's sort and the arrow, and the ids come back as
        // 1 to 5.
        clickTitle(2);
        QCOMPARE(table().sortField(), -1);
        QCOMPARE(titles->sortIndicatorSection(), -1);
        QCOMPARE(ids(), (QStringList{"1", "2", "3", "4", "5"}));

        // Dragging a title moves the column and sorts nothing.
        const int y = titles->height() / 2;
        // A drag ends with a mouse release over a title, just as a click does. The release must
        // not be taken for a click, so neither the sort field nor the arrow may change.
        dragTitlePastTheNext(titles, 1, y);
        QCOMPARE(titles->visualIndex(1), 2);
        QCOMPARE(table().sortField(), -1);
        QCOMPARE(titles->sortIndicatorSection(), -1);

        // Opened again, the table is in key order and the titles show no sort.
        clickTitle(2);
        QCOMPARE(table().sortField(), 2);
        // The sort is set first so that there is something to lose: closing and opening has to
        // reset the table's order and the arrow in the header together.
        table().Close();
        table().Open();
        QCOMPARE(titles->sortIndicatorSection(), -1);
        QCOMPARE(ids(), (QStringList{"1", "2", "3", "4", "5"}));
    }

    // Titles set right after the table opened, as the window does, fit their columns.
    void columnsFitTitlesSetAfterOpening()
    {
        // The chain is built by hand because the title must be set after the table has opened but
        // before the window is shown, and start() does both in one go.
        try {
            m_db = std::make_unique<GridDatabase>(Backend::Sqlite);
            createPeople(*m_db);
        } catch (const std::exception &e) {
            QFAIL(e.what());
        }
        m_open = std::make_unique<OpenTable>(*m_db);
        m_win = std::make_unique<GridWindow>(m_open->source);
        m_open->open(QStringLiteral("people"));
        const QString title = u8("年齢（満年齢、誕生日基準）");
        table().FieldByName(QStringLiteral("age"))->setDisplayLabel(title);
        QVERIFY(m_win->show());
        QHeaderView *titles = m_win->grid->horizontalHeader();
        // Polls instead of checking once, so the test holds whether the column is widened at once
        // or later from the event loop.
        QTRY_VERIFY(titles->sectionSize(2) >= titles->fontMetrics().horizontalAdvance(title));
        QCOMPARE(m_win->grid->model()->headerData(2, Qt::Horizontal).toString(), title);
    }

    // The editor stands on the current cell whatever makes it current.
    void editorAlwaysOnTheCurrentCell()
    {
        QVERIFY(start(Backend::Sqlite));
        // Nothing has been clicked yet: opening the table and showing the window is enough to put
        // the editor on the first cell and give it the focus.
        QCOMPARE(m_win->current(), m_win->grid->model()->index(0, 0));
        QCOMPARE(m_win->editorText(), QStringLiteral("1"));
        QCOMPARE(QApplication::focusWidget(), m_win->grid->cellEditor());

        GridWindow::press(Qt::Key_Tab);
        QCOMPARE(m_win->editorText(), u8("山田太郎"));
        QCOMPARE(m_win->grid->SelectedField()->FieldName(), QStringLiteral("name"));

        m_win->clickCell(2, 3);
        QCOMPARE(table().activeRecord(), 2);
        QCOMPARE(m_win->editorText(), u8("大阪"));
        QCOMPARE(m_win->grid->SelectedField()->FieldName(), QStringLiteral("note"));

        table().Next(); // moved by code
        QCOMPARE(m_win->current().row(), 3);
        QCOMPARE(m_win->editorText(), u8("名古屋"));
        QCOMPARE(QApplication::focusWidget(), m_win->grid->cellEditor());
    }

    // Typing edits the cell in place; moving to another row posts the row.
    void typingEditsAndLeavingTheRowPosts_data() { addBackendRows(); }
    void typingEditsAndLeavingTheRowPosts()
    {
        QFETCH(Backend, backend);
        if (backend == Backend::Postgres)
            QUORVEL_REQUIRE_POSTGRES();
        QVERIFY(start(backend));
        // Clicking a cell selects the editor's whole text, so the typed 29 replaces the 28 that
        // was there instead of being added to it.
        m_win->clickCell(1, 2);
        GridWindow::type(QStringLiteral("29"));
        QCOMPARE(table().state(), Table::dsEdit);
        QCOMPARE(indicatorAt(1), int(GridModel::EditRow));
        // Typing has put the table into edit, but nothing is written until the row is posted, so
        // the database still has the old age.
        QCOMPARE(stored("SELECT age FROM people WHERE id = 2").toInt(), 28);

        // Tab stays on the row and so keeps the same edit open. The Down key below then posts the
        // age and the note together.
        GridWindow::press(Qt::Key_Tab);
        GridWindow::type(u8("メモ"));
        GridWindow::press(Qt::Key_Down);
        QCOMPARE(table().state(), Table::dsBrowse);
        QCOMPARE(stored("SELECT age FROM people WHERE id = 2").toInt(), 29);
        QCOMPARE(stored("SELECT note FROM people WHERE id = 2").toString(), u8("メモ"));
        // Down keeps the column: the user was in column 3 of row 1 and lands in column 3 of row 2.
        QCOMPARE(m_win->current(), m_win->grid->model()->index(2, 3));
        QCOMPARE(m_win->cellText(1, 2), QStringLiteral("29"));
        QCOMPARE(indicatorAt(1), int(GridModel::NoIndicator));
        QVERIFY(m_boxes->boxes.isEmpty());
    }

    // A click on another cell takes the typed text along: into the row's
    // edit on the same row, posted when the click leaves the row.
    void clickingAnotherCellKeepsTheTypedText_data()
    {
        // The edit is made in row 1, column 2. A target in row 1 stays within that edit, while one
        // in row 3 leaves the row and so posts it.
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("column");
        QTest::newRow("same row") << 1 << 3;
        QTest::newRow("another row") << 3 << 2;
    }
    void clickingAnotherCellKeepsTheTypedText()
    {
        QFETCH(int, row);
        QFETCH(int, column);
        QVERIFY(start(Backend::Sqlite));
        m_win->clickCell(1, 2);
        GridWindow::type(QStringLiteral("31"));
        m_win->clickCell(row, column);
        QCOMPARE(m_win->current(), m_win->grid->model()->index(row, column));
        QCOMPARE(m_win->cellText(1, 2), QStringLiteral("31"));
        // On the same row the edit is still open after the click, so a Down key posts it here.
        // Both cases then share the checks below.
        if (row == 1) {
            QCOMPARE(table().state(), Table::dsEdit);
            GridWindow::press(Qt::Key_Down);
        }
        QCOMPARE(table().state(), Table::dsBrowse);
        QCOMPARE(stored("SELECT age FROM people WHERE id = 2").toInt(), 31);
        QVERIFY(m_boxes->boxes.isEmpty());
    }

    // Esc first takes back the typed text of the cell, then the row's edit.
    void escapeCancels_data()
    {
        QTest::addColumn<bool>("writtenToField");
        QTest::newRow("text still in the editor") << false;
        QTest::newRow("text already in the field") << true;
    }
    void escapeCancels()
    {
        QFETCH(bool, writtenToField);
        QVERIFY(start(Backend::Sqlite));
        m_win->clickCell(0, 2);
        GridWindow::type(QStringLiteral("99"));
        if (writtenToField) {
            // Return writes the editor's text to the field but leaves the row in edit, which makes
            // the difference between the two cases.
            GridWindow::press(Qt::Key_Return);
            QCOMPARE(field("age"), QStringLiteral("99"));
        }
        GridWindow::press(Qt::Key_Escape);
        // With text still in the editor the first Esc only brings back 34 and the row stays in
        // edit, so a second Esc is needed. Once the text is in the field, the editor has nothing
        // left to take back and a single Esc cancels the row.
        if (!writtenToField) {
            QCOMPARE(m_win->editorText(), QStringLiteral("34"));
            QCOMPARE(table().state(), Table::dsEdit);
            GridWindow::press(Qt::Key_Escape);
        }
        QCOMPARE(table().state(), Table::dsBrowse);
        QCOMPARE(field("age"), QStringLiteral("34"));
        QCOMPARE(m_win->editorText(), QStringLiteral("34"));
        // Leaving the row would post an edit that was still open, so the unchanged age in the
        // database shows that nothing was left of it.
        GridWindow::press(Qt::Key_Down);
        QCOMPARE(stored("SELECT age FROM people WHERE id = 1").toInt(), 34);
    }

    void tabMovesBetweenCells_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("column");
        QTest::addColumn<bool>("back");
        QTest::addColumn<int>("toRow");
        QTest::addColumn<int>("toColumn");
        // Columns run from 0 to 3. Tab from the last one, cell (1, 3), wraps to (2, 0), and
        // Shift+Tab from (2, 0) goes back to (1, 3). At (0, 0) there is nothing before the cell,
        // so Shift+Tab stays put.
        QTest::newRow("tab") << 1 << 1 << false << 1 << 2;
        QTest::newRow("tab past the last cell") << 1 << 3 << false << 2 << 0;
        QTest::newRow("shift+tab") << 1 << 2 << true << 1 << 1;
        QTest::newRow("shift+tab before the first cell") << 2 << 0 << true << 1 << 3;
        QTest::newRow("shift+tab at the very first cell") << 0 << 0 << true << 0 << 0;
    }
    void tabMovesBetweenCells()
    {
        QFETCH(int, row);
        QFETCH(int, column);
        QFETCH(bool, back);
        QFETCH(int, toRow);
        QFETCH(int, toColumn);
        QVERIFY(start(Backend::Sqlite));
        // The very first cell needs no click, since showing the window has already made it
        // current.
        if (row == 0 && column == 0)
            table().Prior(); // the table stands at its beginning
        else
            m_win->clickCell(row, column);
        // Qt delivers Shift+Tab from a real keyboard as Key_Backtab with the Shift modifier, not
        // as Key_Tab.
        GridWindow::press(back ? Qt::Key_Backtab : Qt::Key_Tab, back ? Qt::ShiftModifier : Qt::NoModifier);
        QCOMPARE(m_win->current(), m_win->grid->model()->index(toRow, toColumn));
        QCOMPARE(table().activeRecord(), toRow);
        QCOMPARE(m_win->grid->SelectedIndex(), toColumn);
        QCOMPARE(m_win->editorText(), m_win->cellText(toRow, toColumn));
    }

    // Tab follows the columns as the user has arranged them.
    void tabFollowsMovedColumns()
    {
        QVERIFY(start(Backend::Sqlite));
        // moveSection() takes places on screen. If Tab counted in model order, the first press
        // would land on name instead of note.
        m_win->grid->horizontalHeader()->moveSection(3, 1); // id, note, name, age
        m_win->clickCell(0, 0);
        GridWindow::press(Qt::Key_Tab);
        QCOMPARE(m_win->grid->SelectedField()->FieldName(), QStringLiteral("note"));
        GridWindow::press(Qt::Key_Tab);
        GridWindow::press(Qt::Key_Tab);
        QCOMPARE(m_win->grid->SelectedField()->FieldName(), QStringLiteral("age"));
    }

    // Ctrl+Delete asks, and deletes only on OK.
    void ctrlDeleteAsks_data()
    {
        QTest::addColumn<Backend>("backend");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("deleted");
        QTest::newRow("sqlite OK") << Backend::Sqlite << "OK" << true;
        QTest::newRow("sqlite cancel") << Backend::Sqlite << u8("キャンセル") << false;
        QTest::newRow("sqlite Esc") << Backend::Sqlite << ModalScript::closeAnswer() << false;
        QTest::newRow("postgres OK") << Backend::Postgres << "OK" << true;
    }
    void ctrlDeleteAsks()
    {
        QFETCH(Backend, backend);
        if (backend == Backend::Postgres)
            QUORVEL_REQUIRE_POSTGRES();
        QFETCH(QString, answer);
        QFETCH(bool, deleted);
        QVERIFY(start(backend));
        m_win->clickCell(1, 1);
        // The answer is lined up before the key goes out, because the box runs inside the key
        // press and has been closed by the time press() returns.
        m_boxes->answer(answer);
        GridWindow::press(Qt::Key_Delete, Qt::ControlModifier);
        QCOMPARE(m_boxes->boxes.size(), 1);
        const auto &box = m_boxes->boxes[0];
        QCOMPARE(box.text, u8("レコードを削除してもよいですか？"));
        QCOMPARE(box.caption, u8("確認"));
        QCOMPARE(box.buttons, (QStringList{"OK", u8("キャンセル")}));
        QCOMPARE(stored("SELECT COUNT(*) FROM people WHERE id = 2").toInt(), deleted ? 0 : 1);
        // Once id 2 is gone the next row moves up into its place, so row 1 shows the name of id 3.
        // If the question was declined, the row still shows its own name.
        QCOMPARE(m_win->cellText(1, 1), deleted ? u8("鈴木一郎") : u8("佐藤花子"));
        QCOMPARE(QApplication::focusWidget(), m_win->grid->cellEditor());
    }

    // Insert and Down past the last row add a row; an untouched new row goes
    // away when the focus leaves the grid, a touched one stays.
    void insertAndDownAddRows_data()
    {
        QTest::addColumn<bool>("byDown");
        QTest::addColumn<bool>("touch");
        QTest::newRow("insert key, untouched") << false << false;
        QTest::newRow("insert key, touched") << false << true;
        QTest::newRow("down past the end, untouched") << true << false;
        QTest::newRow("down past the end, touched") << true << true;
    }
    void insertAndDownAddRows()
    {
        QFETCH(bool, byDown);
        QFETCH(bool, touch);
        QVERIFY(start(Backend::Sqlite));
        // Down adds a row only from the last one, so the table is first sent to its end. Insert
        // works from the middle, here from row 2.
        if (byDown) {
            GridWindow::press(Qt::Key_End, Qt::ControlModifier);
            QVERIFY(table().Eof());
            GridWindow::press(Qt::Key_Down);
        } else {
            m_win->clickCell(2, 1);
            GridWindow::press(Qt::Key_Insert);
        }
        QCOMPARE(table().state(), Table::dsInsert);
        const int row = m_win->current().row();
        QCOMPARE(indicatorAt(row), int(GridModel::InsertRow));
        QCOMPARE(m_win->editorText(), QString());
        if (byDown) {
            // The new row shows after the last row, not above it.
            QCOMPARE(row, table().bufferCount() - 1);
            // Id 5 is the last of the five people, so finding it directly above proves that the
            // new row was appended after it.
            QCOMPARE(table().bufferText(row - 1, 0), QStringLiteral("5"));
        }
        if (touch) {
            // Moves to the name column, because the touched case types a name, whichever column
            // the new row started in.
            m_win->grid->setSelectedIndex(1);
            GridWindow::type(u8("新人"));
        }
        // Moving the focus out of the grid decides the new row's fate: an untouched one is
        // cancelled and the table returns to browsing, while a touched one stays in insert with
        // its editor text written to the field, but not posted.
        m_win->other->setFocus();
        QCOMPARE(table().state(), touch ? Table::dsInsert : Table::dsBrowse);
        if (touch) {
            QCOMPARE(field("name"), u8("新人")); // the typed text reached the field
            // The user typed only a name. The primary key is filled in through the field so that
            // the row can be posted, giving six rows where the untouched case keeps five.
            table().FieldByName(QStringLiteral("id"))->setAsString(QStringLiteral("6"));
            table().Post();
        }
        QCOMPARE(stored("SELECT COUNT(*) FROM people").toInt(), touch ? 6 : 5);
        if (byDown && !touch)
            QCOMPARE(field("id"), QStringLiteral("5")); // back on the last row
    }

    // Leaving an untouched new row by the keys or the mouse drops it too.
    void leavingAnUntouchedNewRowDropsIt_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("landsOn");
        // The insert starts on row 3, which is id 4. Up drops the new row and lands on that same
        // id 4, not on id 3 above it.
        QTest::newRow("up") << "up" << u8("高橋美咲");
        QTest::newRow("click on another row") << "click" << u8("山田太郎");
    }
    void leavingAnUntouchedNewRowDropsIt()
    {
        QFETCH(QString, how);
        QFETCH(QString, landsOn);
        QVERIFY(start(Backend::Sqlite));
        m_win->clickCell(3, 1);
        GridWindow::press(Qt::Key_Insert);
        // The new row is shown in addition to the five stored ones until it is dropped.
        QCOMPARE(m_win->grid->model()->rowCount(), 6);
        if (how == QLatin1String("up"))
            GridWindow::press(Qt::Key_Up);
        else
            m_win->clickCell(0, 1);
        QCOMPARE(table().state(), Table::dsBrowse);
        QCOMPARE(m_win->grid->model()->rowCount(), 5);
        QCOMPARE(m_win->editorText(), landsOn);
        QCOMPARE(field("name"), landsOn);
        QCOMPARE(stored("SELECT COUNT(*) FROM people").toInt(), 5);
    }

    // A post the database refuses: the error is shown once and the row keeps
    // what the user typed, still being inserted.
    void refusedPostKeepsTheValues_data() { addBackendRows(); }
    void refusedPostKeepsTheValues()
    {
        QFETCH(Backend, backend);
        if (backend == Backend::Postgres)
            QUORVEL_REQUIRE_POSTGRES();
        QVERIFY(start(backend));
        m_win->clickCell(1, 0);
        GridWindow::press(Qt::Key_Insert);
        GridWindow::type(QStringLiteral("1")); // the key of the first row
        GridWindow::press(Qt::Key_Tab);
        GridWindow::type(u8("重複"));
        // Leaving the row triggers the post, and the duplicate key makes it fail. The move is then
        // given up: the table stays in insert, the editor keeps its text and the fields keep both
        // typed values.
        GridWindow::press(Qt::Key_Down);
        QCOMPARE(m_boxes->boxes.size(), 1);
        // The program's line, then the engine's own words (the test server speaks C.UTF-8).
        const QString refused = backend == Backend::Sqlite
                                    ? QStringLiteral("UNIQUE constraint failed: people.id.")
                                    : QStringLiteral("ERROR:  duplicate key value violates unique constraint "
                                                     "\"people_pkey\"\nDETAIL:  Key (id)=(1) already exists.\n(23505)");
        QCOMPARE(m_boxes->texts(), QStringList{u8("レコードを登録できません\n") + refused});
        QCOMPARE(m_boxes->boxes[0].caption, QStringLiteral("Quorvel"));
        QCOMPARE(table().state(), Table::dsInsert);
        QCOMPARE(field("id"), QStringLiteral("1"));
        QCOMPARE(field("name"), u8("重複"));
        QCOMPARE(m_win->editorText(), u8("重複"));
        QCOMPARE(stored("SELECT COUNT(*) FROM people").toInt(), 5);

        // The transaction survived: the corrected row posts.
        GridWindow::press(Qt::Key_Tab, Qt::ShiftModifier);
        // Typing replaces the refused 1 by 7, because the editor's text is selected on arrival.
        // After a failed statement PostgreSQL accepts nothing more in a transaction until it is
        // rolled back, so a successful post shows that the refusal was undone.
        GridWindow::type(QStringLiteral("7"));
        GridWindow::press(Qt::Key_Up);
        // Still the one box from the refused post. If a second has appeared, its text goes into
        // the failure message.
        QVERIFY2(m_boxes->boxes.size() == 1, qPrintable(m_boxes->texts().join(QLatin1Char('\n'))));
        QCOMPARE(stored("SELECT name FROM people WHERE id = 7").toString(), u8("重複"));
    }

    // Text the field refuses stays in the editor, with the field's message.
    void refusedTextStaysInTheEditor()
    {
        QVERIFY(start(Backend::Sqlite));
        m_win->clickCell(0, 2);
        GridWindow::type(QStringLiteral("abc"));
        // Tab has to write the text to the integer field before it may move on. The field refuses,
        // so the column stays 2, the editor keeps abc for correction and the field still holds 34.
        GridWindow::press(Qt::Key_Tab);
        QCOMPARE(m_boxes->boxes.size(), 1);
        QCOMPARE(m_boxes->texts(), QStringList{u8("'abc' は項目 'age' に適した整数値ではありません.")});
        QCOMPARE(m_win->grid->SelectedIndex(), 2);
        QCOMPARE(m_win->editorText(), QStringLiteral("abc"));
        QCOMPARE(field("age"), QStringLiteral("34"));
    }

    // A cell cleared by typing stores the empty string in a character column
    // and NULL in any other (a date, which SQLite keeps as text).
    void clearedCellIsEmptyTextOnlyInATextColumn_data() { addBackendRows(); }
    void clearedCellIsEmptyTextOnlyInATextColumn()
    {
        QFETCH(Backend, backend);
        if (backend == Backend::Postgres)
            QUORVEL_REQUIRE_POSTGRES();
        try {
            m_db = std::make_unique<GridDatabase>(backend);
            m_db->exec(QStringLiteral("CREATE TABLE dated (id INTEGER PRIMARY KEY, note VARCHAR(20), day DATE, "
                                      "qty INTEGER)"));
            // The second row gives the Down key a row to go to, which is what posts the first. Its
            // own values are not checked.
            m_db->exec(QStringLiteral("INSERT INTO dated VALUES (1, 'memo', '2024-01-02', 5), (2, 'next', NULL, NULL)"));
        } catch (const std::exception &e) {
            QFAIL(e.what());
        }
        QVERIFY(openShown(QStringLiteral("dated")));
        m_win->clickCell(0, 1);
        for (int column = 1; column <= 3; ++column) {
            if (column > 1)
                GridWindow::press(Qt::Key_Tab);
            // Each cell must start with some text, or the clearing that follows would prove
            // nothing.
            QVERIFY(m_win->editorText() != QString());
            GridWindow::press(Qt::Key_Backspace); // the editor's whole text is selected
            QCOMPARE(m_win->editorText(), QString());
        }
        GridWindow::press(Qt::Key_Down);
        QCOMPARE(table().state(), Table::dsBrowse);
        QVERIFY(m_boxes->boxes.isEmpty());
        // Brackets tell an empty string from NULL, and the CASE is needed because joining NULL
        // with || would turn the whole result into NULL. An empty note gives [], the two NULL
        // columns give null each, together []nullnull.
        const QString shown = QStringLiteral("CASE WHEN %1 IS NULL THEN 'null' ELSE '[' || %1 || ']' END");
        QCOMPARE(stored(QStringLiteral("SELECT %1 || %2 || %3 FROM dated WHERE id = 1")
                            .arg(shown.arg(QStringLiteral("note")), shown.arg(QStringLiteral("day")),
                                 shown.arg(QStringLiteral("qty"))))
                     .toString(),
                 QStringLiteral("[]nullnull"));
    }

    // Keys typed into a binary cell are ignored without a word: no edit
    // begins and no box shows. The next cell takes typing as ever.
    void typingIntoABinaryCellIsIgnored_data() { addBackendRows(); }
    void typingIntoABinaryCellIsIgnored()
    {
        QFETCH(Backend, backend);
        if (backend == Backend::Postgres)
            QUORVEL_REQUIRE_POSTGRES();
        try {
            m_db = std::make_unique<GridDatabase>(backend);
            m_db->exec(QStringLiteral("CREATE TABLE pictures (id INTEGER PRIMARY KEY, data %1, note VARCHAR(10))")
                           .arg(backend == Backend::Postgres ? QStringLiteral("BYTEA") : QStringLiteral("BLOB")));
            // The value is bound as bytes, seven of them. The preview in the cell shows the first
            // four in hex and the total length.
            m_db->exec(QStringLiteral("INSERT INTO pictures VALUES (?, ?, ?)"),
                       {1, QByteArray::fromHex("89504e470d0a1a"), QStringLiteral("png")});
        } catch (const std::exception &e) {
            QFAIL(e.what());
        }
        QVERIFY(openShown(QStringLiteral("pictures")));
        m_win->clickCell(0, 1);
        const QString preview = u8("0x89504E47… (7 バイト)");
        QCOMPARE(m_win->editorText(), preview);
        // The two characters take different routes to the editor: a goes in as a key press, あ as
        // an input-method commit. Both have to be ignored, as do Backspace and Delete.
        GridWindow::type(u8("aあ"));
        GridWindow::press(Qt::Key_Backspace);
        GridWindow::press(Qt::Key_Delete);
        // A box might be shown later from the event loop, so the queue is emptied before the boxes
        // are counted.
        drainEventQueue();
        QCOMPARE(m_boxes->texts(), QStringList());
        QCOMPARE(table().state(), Table::dsBrowse);
        QCOMPARE(m_win->editorText(), preview);

        GridWindow::press(Qt::Key_Tab);
        GridWindow::type(QStringLiteral("gif"));
        QCOMPARE(table().state(), Table::dsEdit);
        GridWindow::press(Qt::Key_Return);
        table().Post();
        QCOMPARE(stored("SELECT note FROM pictures").toString(), QStringLiteral("gif"));
        // Editing the note posts the row that holds the binary value, which must come through byte
        // for byte and not be replaced by its preview text.
        QCOMPARE(m_db->column(QStringLiteral("SELECT data FROM pictures")).value(0).toByteArray(),
                 QByteArray::fromHex("89504e470d0a1a"));
        QCOMPARE(m_boxes->texts(), QStringList());
    }

    // Whether the editor takes typing follows the value under it, also when
    // the rows move under an editor that stays where it is (SQLite keeps a
    // binary value in one row and text in the next of a column of no type).
    void editorTakesTypingByTheValueUnderIt()
    {
        try {
            m_db = std::make_unique<GridDatabase>(Backend::Sqlite);
            m_db->exec(QStringLiteral("CREATE TABLE mixed (id INTEGER PRIMARY KEY, v)"));
            QList<QVariantList> rows;
            // Odd ids get bytes and even ids get text, so every step down changes the kind of
            // value under the editor.
            for (int id = 1; id <= 40; ++id)
                rows.append({id, id % 2 ? QVariant(QByteArray::fromHex("cafe")) : QVariant(QStringLiteral("text"))});
            m_db->insertRows(QStringLiteral("mixed"), {QStringLiteral("id"), QStringLiteral("v")}, rows);
        } catch (const std::exception &e) {
            QFAIL(e.what());
        }
        QVERIFY(openShown(QStringLiteral("mixed")));
        m_win->clickCell(0, 1);
        const int shown = m_win->grid->model()->rowCount();
        // Keeps the walk inside the 40 rows: with at most 29 shown, the loop makes 33 steps and
        // ends on id 34, and the extra Down further on reaches 35 at the most.
        QVERIFY(shown < 30);
        // The first steps move the editor down the window, the last ones scroll the rows under it.
        // With 10 rows shown there are 14 steps: 9 to reach the bottom row and 5 with the editor
        // standing still.
        for (int step = 0; step < shown + 4; ++step) {
            const bool binary = field("id").toInt() % 2 == 1;
            QVERIFY(m_win->grid->cellEditor());
            QVERIFY2(m_win->grid->cellEditor()->isReadOnly() == binary, qPrintable(QStringLiteral("id ") + field("id")));
            GridWindow::press(Qt::Key_Down);
        }
        QCOMPARE(m_win->current().row(), shown - 1); // the rows moved under the editor
        // Typing is tried on a text value, so one more step is taken if the walk ended on a binary
        // one.
        if (field("id").toInt() % 2 == 1)
            GridWindow::press(Qt::Key_Down);
        GridWindow::type(QStringLiteral("z"));
        QCOMPARE(table().state(), Table::dsEdit);
        QCOMPARE(m_win->editorText(), QStringLiteral("z"));
        drainEventQueue();
        QCOMPARE(m_boxes->texts(), QStringList());
    }

    // An empty table offers one row; typing in it starts the table's first row.
    void typingIntoAnEmptyTableStartsItsFirstRow()
    {
        try {
            m_db = std::make_unique<GridDatabase>(Backend::Sqlite);
            createPeople(*m_db);
            // Emptied before the table is opened, so the grid never sees the five rows.
            m_db->exec(QStringLiteral("DELETE FROM people"));
        } catch (const std::exception &e) {
            QFAIL(e.what());
        }
        QVERIFY(openShown(QStringLiteral("people")));
        // The model offers a row although the table has none, so that there is a cell for the
        // editor to stand on. The first key typed turns it into a real insert.
        QCOMPARE(m_win->grid->model()->rowCount(), 1);
        QCOMPARE(m_win->editorText(), QString());
        GridWindow::type(QStringLiteral("8"));
        QCOMPARE(table().state(), Table::dsInsert);
        QCOMPARE(indicatorAt(0), int(GridModel::InsertRow));
        GridWindow::press(Qt::Key_Tab);
        GridWindow::type(u8("初めての行"));
        // There is no row above to go to, yet Up still counts as leaving the row and posts it.
        GridWindow::press(Qt::Key_Up);
        QCOMPARE(table().state(), Table::dsBrowse);
        QCOMPARE(stored("SELECT name FROM people WHERE id = 8").toString(), u8("初めての行"));
    }

    // Cut, copy and paste keys belong to the window's menu even in the cell editor.
    void clipboardKeysReachTheWindowsShortcuts_data()
    {
        QTest::addColumn<QKeySequence>("keys");
        // The sequences come from Qt's standard keys, so the test uses whatever the platform has
        // for them.
        QTest::newRow("copy") << QKeySequence(QKeySequence::Copy);
        QTest::newRow("cut") << QKeySequence(QKeySequence::Cut);
        QTest::newRow("paste") << QKeySequence(QKeySequence::Paste);
    }
    void clipboardKeysReachTheWindowsShortcuts()
    {
        QFETCH(QKeySequence, keys);
        QVERIFY(start(Backend::Sqlite));
        // The action lives on the stack with the window as its parent. It is destroyed at the end
        // of this function, before cleanup() deletes the window, so the window does not delete it
        // again.
        QAction action(&m_win->window);
        action.setShortcut(keys);
        m_win->window.addAction(&action);
        QSignalSpy triggered(&action, &QAction::triggered);
        m_win->clickCell(0, 1);
        QCOMPARE(m_win->editorText(), u8("山田太郎"));
        // The keys go to the focused editor. A plain QLineEdit claims these keys for itself before
        // shortcuts are tried, so the action fires only if the cell editor lets them pass.
        QTest::keySequence(QApplication::focusWidget(), keys);
        QCOMPARE(triggered.size(), 1);
        QCOMPARE(m_win->editorText(), u8("山田太郎"));
        QCOMPARE(table().state(), Table::dsBrowse);
    }

    // The grid's current row is the table's, whoever moves it.
    void followsTheTableBothWays()
    {
        QVERIFY(start(Backend::Sqlite));
        m_win->clickCell(3, 1);
        // RecNo() counts from 1 and grid rows from 0, so row 3 is record 4.
        QCOMPARE(table().RecNo(), 4);
        table().First();
        QCOMPARE(m_win->current().row(), 0);
        m_win->navigator->BtnClick(DBNavigator::nbNext);
        QCOMPARE(m_win->current().row(), 1);
        QCOMPARE(m_win->editorText(), u8("佐藤花子"));
        GridWindow::press(Qt::Key_End, Qt::ControlModifier);
        QVERIFY(table().Eof());
        QCOMPARE(m_win->editorText(), u8("田中健"));
        GridWindow::press(Qt::Key_Home, Qt::ControlModifier);
        QVERIFY(table().Bof());
        QCOMPARE(m_win->current().row(), 0);
        // Clicks in the indicator column, just below the top edge of row 2. The vertical header
        // lines up with the grid's viewport, so the row's position there serves for both.
        QTest::mouseClick(m_win->grid->verticalHeader()->viewport(), Qt::LeftButton, {},
                          QPoint(4, m_win->grid->rowViewportPosition(2) + 3));
        QCOMPARE(table().RecNo(), 3);
        // An angle delta of -120 is one notch of an ordinary wheel turned down, and it has to move
        // the table by one record, from 3 to 4.
        QWheelEvent wheel(QPointF(20, 20), m_win->grid->mapToGlobal(QPointF(20, 20)), QPoint(), QPoint(0, -120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(m_win->grid->viewport(), &wheel);
        QCOMPARE(table().RecNo(), 4);
    }

    // A big table, keyed by an integer or by text: first rows, both ends at
    // once, the scroll bar's slider reaches any place, and nothing the grid
    // does counts the rows or steps over them.
    void bigTableEndsAndMiddle_data()
    {
        QTest::addColumn<Backend>("backend");
        QTest::addColumn<bool>("textKey");
        QTest::newRow("sqlite, integer key") << Backend::Sqlite << false;
        QTest::newRow("sqlite, text key") << Backend::Sqlite << true;
        QTest::newRow("postgres, integer key") << Backend::Postgres << false;
        QTest::newRow("postgres, text key") << Backend::Postgres << true;
    }
    void bigTableEndsAndMiddle()
    {
        QFETCH(Backend, backend);
        QFETCH(bool, textKey);
        if (backend == Backend::Postgres)
            QUORVEL_REQUIRE_POSTGRES();
        // At most five digits, so text keys padded with zeros to five places sort in the same
        // order as the numbers, and the checks can turn either kind of key into an integer.
        const int rows = 20000;
        try {
            m_db = std::make_unique<GridDatabase>(backend);
            if (!textKey) {
                m_db->exec(QStringLiteral("CREATE TABLE big (id INTEGER PRIMARY KEY, name VARCHAR(20))"));
                m_db->fillSeries(QStringLiteral("big"), rows);
            } else if (backend == Backend::Sqlite) {
                // WITHOUT ROWID leaves the table with no hidden integer key in SQLite, so the text
                // key is the only one there is to navigate by.
                m_db->exec(QStringLiteral("CREATE TABLE big (id VARCHAR(8) PRIMARY KEY, name VARCHAR(20)) WITHOUT ROWID"));
                m_db->exec(QStringLiteral("WITH RECURSIVE s(g) AS (SELECT 1 UNION ALL SELECT g + 1 FROM s WHERE g < %1)"
                                          " INSERT INTO big SELECT printf('%05d', g), 'row ' || g FROM s")
                               .arg(rows));
            } else {
                m_db->exec(QStringLiteral("CREATE TABLE big (id VARCHAR(8) PRIMARY KEY, name VARCHAR(20))"));
                m_db->exec(QStringLiteral("INSERT INTO big SELECT lpad(g::text, 5, '0'), 'row ' || g"
                                          " FROM generate_series(1, %1) g")
                               .arg(rows));
            }
        } catch (const std::exception &e) {
            QFAIL(e.what());
        }
        const QString firstId = textKey ? QStringLiteral("00001") : QStringLiteral("1");
        // Created after the table is filled and before it is opened, so it records the statements
        // of the opening too but not those of the setup.
        StatementCounter counter;
        QVERIFY(openShown(QStringLiteral("big")));
        auto *bar = m_win->window.findChild<GridScrollBar *>();
        QVERIFY(bar && bar->isVisible());
        QCOMPARE(m_win->cellText(0, 1), QStringLiteral("row 1"));
        QCOMPARE(bar->value(), bar->minimum());

        GridWindow::press(Qt::Key_End, Qt::ControlModifier);
        // Column 0 is still the current one, so the editor shows the key. 20000 already has five
        // digits, so the padded text key reads the same as the integer.
        QCOMPARE(m_win->editorText(), QStringLiteral("%1").arg(rows));
        QCOMPARE(m_win->current().row(), m_win->grid->model()->rowCount() - 1);
        QCOMPARE(m_win->grid->model()->rowCount(), m_win->grid->VisibleRowCount());
        QCOMPARE(bar->value(), bar->maximum());

        // Drag the slider from the bottom to the middle of its track.
        QStyleOptionSlider option;
        // initFrom() fills in only what is common to all widgets, so the range, value and steps
        // are copied by hand. The style needs them to work out where the slider is drawn.
        option.initFrom(bar);
        option.orientation = Qt::Vertical;
        option.minimum = bar->minimum();
        option.maximum = bar->maximum();
        option.sliderPosition = option.sliderValue = bar->value();
        option.pageStep = bar->pageStep();
        option.singleStep = bar->singleStep();
        const QRect handle = bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, bar);
        const QRect groove = bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarGroove, bar);
        QTest::mousePress(bar, Qt::LeftButton, {}, handle.center());
        const QPoint middle(handle.center().x(), groove.center().y());
        // A short move first, then the jump to the middle, so that the bar sees a drag under way
        // and not a single leap.
        QTest::mouseMove(bar, handle.center() - QPoint(0, 5));
        QTest::mouseMove(bar, middle);
        QTest::mouseRelease(bar, Qt::LeftButton, {}, middle);
        const QString idText = table().FieldByName(QStringLiteral("id"))->AsString();
        const int id = idText.toInt();
        // The place reached by the slider need not be exact. Ids strictly between 8000 and 12000
        // are accepted, a tenth of the table to either side of its middle.
        QVERIFY2(id > rows * 4 / 10 && id < rows * 6 / 10, qPrintable(QString::number(id)));
        QCOMPARE(m_win->editorText(), idText);
        QVERIFY(bar->value() > bar->minimum() && bar->value() < bar->maximum());

        GridWindow::press(Qt::Key_PageDown);
        // The ids have no gaps, so a difference in ids is a number of rows: Page Down goes on by
        // exactly as many rows as are visible, and Up takes one of them back.
        QCOMPARE(table().FieldByName(QStringLiteral("id"))->AsString().toInt(), id + m_win->grid->VisibleRowCount());
        GridWindow::press(Qt::Key_Up);
        QCOMPARE(table().FieldByName(QStringLiteral("id"))->AsString().toInt(),
                 id + m_win->grid->VisibleRowCount() - 1);
        GridWindow::press(Qt::Key_Home, Qt::ControlModifier);
        QCOMPARE(m_win->editorText(), firstId);
        QCOMPARE(bar->value(), bar->minimum());
        GridWindow::press(Qt::Key_End, Qt::ControlModifier);
        GridWindow::press(Qt::Key_Up);
        QCOMPARE(m_win->editorText(), textKey ? QStringLiteral("%1").arg(rows - 1, 5, 10, QLatin1Char('0'))
                                              : QString::number(rows - 1));
        // One row before the end is not the end, so the slider may not stand at its maximum. Only
        // the true first and last rows put it there.
        QVERIFY(bar->value() > bar->minimum() && bar->value() < bar->maximum());

        // COUNT and OFFSET make the database walk over rows, so their cost grows with the table.
        // One use anywhere since the opening fails the test and prints the statement.
        QStringList sizeDependent;
        for (const QString &sql : counter.statements()) {
            if (sql.contains(QStringLiteral("COUNT("), Qt::CaseInsensitive)
                || sql.contains(QStringLiteral("OFFSET"), Qt::CaseInsensitive))
                sizeDependent.append(sql);
        }
        QVERIFY2(sizeDependent.isEmpty(), qPrintable(sizeDependent.join(QLatin1Char('\n'))));
    }

    // The database fails under the grid: one box per failed action, the grid
    // keeps showing what it has, and the program goes on.
    void failureIsShownOnceAndTheGridGoesOn_data() { addBackendRows(); }
    void failureIsShownOnceAndTheGridGoesOn()
    {
        QFETCH(Backend, backend);
        if (backend == Backend::Postgres)
            QUORVEL_REQUIRE_POSTGRES();
        try {
            m_db = std::make_unique<GridDatabase>(backend);
            m_db->exec(QStringLiteral("CREATE TABLE big (id INTEGER PRIMARY KEY, name VARCHAR(20))"));
            // Far more rows than fit in the window, so going to the end needs a new read from the
            // database.
            m_db->fillSeries(QStringLiteral("big"), 2000);
        } catch (const std::exception &e) {
            QFAIL(e.what());
        }
        QVERIFY(openShown(QStringLiteral("big")));
        if (backend == Backend::Postgres) // the server drops the program's connection
            m_db->exec(QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
                                      "WHERE datname = '%1' AND pid <> pg_backend_pid()").arg(m_db->pgName()));
        else
            m_db->exec(QStringLiteral("DROP TABLE big"));

        GridWindow::press(Qt::Key_End, Qt::ControlModifier);
        // Empties the queue so that a second box for the same failure, shown late, would be
        // counted as well.
        drainEventQueue();
        QCOMPARE(m_boxes->boxes.size(), 1);
        QCOMPARE(m_win->cellText(0, 1), QStringLiteral("row 1"));
        // Painting has to make do with the rows already held. A read attempted here would add a
        // box and spoil the count of two below.
        m_win->window.repaint();
        GridWindow::press(Qt::Key_End, Qt::ControlModifier);
        drainEventQueue();
        QCOMPARE(m_boxes->boxes.size(), 2);
        // The program's words exactly; on the server libpq's own lines follow them.
        const QString lost = u8("データベース 'Grid' への接続が切れました\n");
        const QStringList said = backend == Backend::Sqlite
                                     ? QStringList(2, u8("テーブルのデータを読み込めません\nno such table: big."))
                                     : QStringList{u8("テーブルのデータを読み込めません\n") + lost, lost};
        // The boxes are compared in order. On SQLite both texts are the same and must match in
        // full, while on PostgreSQL the second reports only the lost connection.
        for (int i = 0; i < 2; ++i) {
            const QString text = m_boxes->boxes.at(i).text;
            if (backend == Backend::Sqlite)
                QCOMPARE(text, said.at(i));
            else
                QVERIFY2(text.startsWith(said.at(i)), qPrintable(text));
        }
        QVERIFY(m_win->grid->isVisible());
    }
};

// Supplies main(), which creates the QApplication the widgets need and runs the private slots as
// tests.
QTEST_MAIN(DBGridTest)
#include "tst_dbgrid.moc"

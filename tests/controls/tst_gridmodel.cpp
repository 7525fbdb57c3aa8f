#include "EventQueue.h"
#include "GridFixture.h"
#include "ModalScript.h"
#include "controls/GridModel.h"
#include "data/Field.h"
#include "platform/Application.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

// The grid's model over a real table: it shows the table's row window and
// nothing more, stays consistent through every change of the table, and never
// lets an error escape into Qt.
class GridModelTest : public QObject {
    Q_OBJECT

    std::unique_ptr<GridDatabase> m_db;
    std::unique_ptr<OpenTable> m_open;
    std::unique_ptr<ModalScript> m_boxes;

    QString cell(const GridModel &model, int row, int column)
    {
        return model.data(model.index(row, column)).toString();
    }
    QStringList columnTexts(const GridModel &model, int column)
    {
        QStringList texts;
        for (int row = 0; row < model.rowCount(); ++row)
            texts << cell(model, row, column);
        return texts;
    }

private Q_SLOTS:
    void init()
    {
        m_db = std::make_unique<GridDatabase>(Backend::Sqlite);
        createPeople(*m_db);
        m_open = std::make_unique<OpenTable>(*m_db);
        m_boxes = std::make_unique<ModalScript>();
        Application::instance().setTitle(QStringLiteral("Quorvel"));
    }
    void cleanup()
    {
        m_open.reset();
        m_db.reset();
        m_boxes.reset();
    }

    // Qt's own checker watches the model while the table goes through every
    // kind of change; any inconsistency fails the test.
    void staysConsistentThroughTableChanges()
    {
        GridModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setDataSource(&m_open->source);
        Table &t = *m_open->table;
        t.setBufferCount(3);
        m_open->open(QStringLiteral("people"));
        QCOMPARE(model.rowCount(), 3);
        QCOMPARE(model.columnCount(), 4);

        t.Next();
        t.Last();
        t.setBufferCount(5);
        model.reread();
        QCOMPARE(model.rowCount(), 5);
        t.Insert();
        t.FieldByName(QStringLiteral("id"))->setAsString(QStringLiteral("9"));
        t.FieldByName(QStringLiteral("name"))->setAsString(u8("新人"));
        t.Post();
        t.First();
        t.Edit();
        t.FieldByName(QStringLiteral("age"))->setAsString(QStringLiteral("35"));
        t.Cancel();
        t.Delete();
        t.Close();
        QCOMPARE(model.rowCount(), 0);
        QCOMPARE(model.columnCount(), 0);
        t.Open();
        QCOMPARE(model.columnCount(), 4);
    }

    // Rows are the table's window from its cursor on; titles are display labels;
    // blanks read as empty text.
    void showsTheWindowWithTitlesAndBlanks()
    {
        GridModel model;
        model.setDataSource(&m_open->source);
        m_open->table->setBufferCount(3);
        m_open->open(QStringLiteral("people"));

        QCOMPARE(columnTexts(model, 1), (QStringList{u8("山田太郎"), u8("佐藤花子"), u8("鈴木一郎")}));
        QCOMPARE(cell(model, 1, 3), QString());           // blank note
        QVERIFY(!model.data(model.index(2, 2)).isNull()); // blank age: empty text, not "nothing"
        QCOMPARE(cell(model, 2, 2), QString());
        QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("name"));

        m_open->table->FieldByName(QStringLiteral("name"))->setDisplayLabel(u8("氏名"));
        QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), u8("氏名"));

        m_open->table->Last();
        QCOMPARE(columnTexts(model, 1), (QStringList{u8("鈴木一郎"), u8("高橋美咲"), u8("田中健")}));
        QCOMPARE(model.currentRow(), 2);
    }

    // A cell shows the first line of a long value, cut short; the editor of
    // the current row starts from the whole value; a binary cell takes no
    // text, and the others do.
    void cellsShowLongValuesInPartAndEditThemWhole()
    {
        m_db->exec(QStringLiteral("CREATE TABLE docs (id INTEGER PRIMARY KEY, body TEXT, picture BLOB)"));
        const QString body = QStringLiteral("title\n") + QString(5000, u'x');
        for (int id = 1; id <= 2; ++id)
            m_db->exec(QStringLiteral("INSERT INTO docs VALUES (?, ?, ?)"), {id, body, QByteArray::fromHex("cafe")});
        GridModel model;
        model.setDataSource(&m_open->source);
        m_open->table->setBufferCount(2);
        m_open->open(QStringLiteral("docs"));

        for (int row = 0; row < 2; ++row) {
            QCOMPARE(cell(model, row, 1), QStringLiteral("title") + QChar(0x2026));
            QCOMPARE(cell(model, row, 2), u8("0xCAFE (2 バイト)"));
        }
        QCOMPARE(model.data(model.index(0, 1), Qt::EditRole).toString(), body);
        QVERIFY(model.cellTakesText(0, 1));
        QVERIFY(!model.cellTakesText(0, 2));
    }

    void indicatorFollowsState_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("mark");
        QTest::newRow("browse") << "browse" << int(GridModel::CurrentRow);
        QTest::newRow("edit") << "edit" << int(GridModel::EditRow);
        QTest::newRow("insert") << "insert" << int(GridModel::InsertRow);
    }
    void indicatorFollowsState()
    {
        QFETCH(QString, action);
        QFETCH(int, mark);
        GridModel model;
        model.setDataSource(&m_open->source);
        m_open->table->setBufferCount(4);
        m_open->open(QStringLiteral("people"));
        m_open->table->MoveBy(2);
        QSignalSpy headerChanged(&model, &QAbstractItemModel::headerDataChanged);
        if (action == QLatin1String("edit"))
            m_open->table->Edit();
        else if (action == QLatin1String("insert"))
            m_open->table->Insert();

        const int current = model.currentRow();
        QCOMPARE(current, 2);
        for (int row = 0; row < model.rowCount(); ++row) {
            const int expected = row == current ? mark : int(GridModel::NoIndicator);
            QCOMPARE(model.headerData(row, Qt::Vertical, GridModel::IndicatorRole).toInt(), expected);
            QCOMPARE(model.headerData(row, Qt::Vertical).toString(), QString()); // no row numbers
        }
        if (action != QLatin1String("browse"))
            QVERIFY(!headerChanged.isEmpty());
    }

    // An open table without rows still offers a row to type into.
    void emptyTableShowsOneBlankRow()
    {
        m_db->exec(QStringLiteral("DELETE FROM people"));
        GridModel model;
        model.setDataSource(&m_open->source);
        m_open->open(QStringLiteral("people"));
        QCOMPARE(model.rowCount(), 1);
        QCOMPARE(cell(model, 0, 1), QString());
        QCOMPARE(model.currentRow(), 0);
        QVERIFY(model.flags(model.index(0, 1)) & Qt::ItemIsEditable);

        model.writeCell(0, 1, u8("最初"));
        QCOMPARE(m_open->table->state(), Table::dsInsert);
        QCOMPARE(cell(model, 0, 1), u8("最初"));
    }

    // Text written through Qt that the field refuses: nothing is thrown into
    // Qt, and the default error box shows while the write fails, after the
    // row went into edit state and before the field changed; nothing is
    // shown again later.
    void refusedTextThroughQtShowsTheBoxAtTheFailingStep()
    {
        GridModel model;
        model.setDataSource(&m_open->source);
        m_open->table->setBufferCount(5);
        m_open->open(QStringLiteral("people"));

        QList<int> statesAtBox;
        QStringList agesAtBox;
        ModalSeam::setMessageBoxHandler([&](const ModalSeam::MessageBoxRequest &request) {
            m_boxes->boxes.append(request);
            statesAtBox.append(int(m_open->table->state()));
            agesAtBox.append(m_open->table->FieldByName(QStringLiteral("age"))->AsString());
            return 0;
        });
        QVERIFY(!model.setData(model.index(0, 2), QStringLiteral("abc")));
        QCOMPARE(m_boxes->boxes.size(), 1); // inside the call, not later
        QVERIFY(!model.setData(model.index(0, 2), QStringLiteral("abc")));
        QCOMPARE(m_boxes->boxes.size(), 2); // each refused write is its own box
        QCOMPARE(statesAtBox, (QList<int>{Table::dsEdit, Table::dsEdit}));
        QCOMPARE(agesAtBox, (QStringList{QStringLiteral("34"), QStringLiteral("34")}));
        QCOMPARE(m_boxes->texts(), QStringList(2, u8("'abc' は項目 'age' に適した整数値ではありません.")));
        QCOMPARE(m_boxes->boxes[0].caption, QStringLiteral("Quorvel"));
        QCOMPARE(m_open->table->state(), Table::dsEdit);
        QCOMPARE(cell(model, 0, 2), QStringLiteral("34"));
        drainEventQueue();
        QCOMPARE(m_boxes->boxes.size(), 2);

        QVERIFY(model.setData(model.index(1, 2), QStringLiteral("29")));
        QCOMPARE(m_open->table->activeRecord(), 1); // moved there first
        QCOMPARE(m_open->table->FieldByName(QStringLiteral("age"))->AsString(), QStringLiteral("29"));
    }

    // A field that cannot take text refuses a write through Qt before the
    // row enters edit state, as Paste refuses it; a read-only table says so
    // before its field does.
    void refusedFieldLeavesTheRowAsItWas_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("box");
        QTest::addRow("binary field") << "docs" << 2 << u8("Table1: 項目 'picture' は変更できません.");
        QTest::addRow("generated field") << "docs" << 3 << u8("Table1: 項目 'twice' は変更できません.");
        QTest::addRow("binary field of a read-only table") << "docs_view" << 1
                                                           << u8("Table1: 書き込み禁止のデータは変更できません.");
    }
    void refusedFieldLeavesTheRowAsItWas()
    {
        QFETCH(QString, table);
        QFETCH(int, column);
        QFETCH(QString, box);
        m_db->exec(QStringLiteral("CREATE TABLE docs (id INTEGER PRIMARY KEY, body TEXT, picture BLOB, "
                                  "twice INTEGER GENERATED ALWAYS AS (id * 2))"));
        m_db->exec(QStringLiteral("INSERT INTO docs (id, body, picture) VALUES (1, 'text', x'cafe')"));
        m_db->exec(QStringLiteral("CREATE VIEW docs_view AS SELECT body, picture FROM docs"));
        GridModel model;
        model.setDataSource(&m_open->source);
        m_open->open(table);
        const QString before = cell(model, 0, column);

        QVERIFY(!model.setData(model.index(0, column), QStringLiteral("00")));
        QCOMPARE(m_boxes->texts(), QStringList{box});
        QCOMPARE(m_open->table->state(), Table::dsBrowse);
        QCOMPARE(cell(model, 0, column), before);
    }

    // A read-only table offers no editable cell.
    void readOnlyTableIsNotEditable()
    {
        m_db->exec(QStringLiteral("CREATE VIEW people_view AS SELECT name, age FROM people"));
        GridModel model;
        model.setDataSource(&m_open->source);
        m_open->open(QStringLiteral("people_view"));
        QVERIFY(!m_open->table->CanModify());
        QVERIFY(!(model.flags(model.index(0, 0)) & Qt::ItemIsEditable));
        QCOMPARE(cell(model, 0, 0), u8("山田太郎"));
    }
};

QTEST_MAIN(GridModelTest)
#include "tst_gridmodel.moc"

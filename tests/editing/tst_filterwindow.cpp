#include "EventQueue.h"
#include "TableScenario.h"
#include "controls/DBGrid.h"
#include "controls/GridModel.h"
#include "editing/FindCommands.h"
#include "editing/GridMenu.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QToolButton>

// The filter row and the find keys in the window: the boxes' clipboard keys
// next to the Edit menu's, titles from a title file, the filter ended by
// Commit and RollBack, and the keys left alone while the tree has the focus.
class FilterWindowTest : public QObject {
    Q_OBJECT

    struct Sample {
        TableScenario s;
        QString alias;
        bool prepare(const QByteArray &titleFile = {})
        {
            ScenarioDatabase *db = s.addAlias(Backend::Sqlite, u8("絞込"), &alias);
            for (const QString &sql : {QStringLiteral("CREATE TABLE goods (id INTEGER PRIMARY KEY, name VARCHAR(20), "
                                                      "price INTEGER)"),
                                       u8("INSERT INTO goods VALUES (1, 'りんご', 120), (2, 'みかん', 80), "
                                          "(3, 'ぶどう', 300)")}) {
                const QString error = db->exec(sql);
                if (!error.isEmpty()) {
                    qWarning("%s: %s", qPrintable(sql), qPrintable(error));
                    return false;
                }
            }
            if (!titleFile.isEmpty())
                s.writeFile(QStringLiteral("goods.txt"), titleFile);
            s.start();
            return s.openTable(alias, QStringLiteral("goods")) != nullptr && s.form->Table1->Active();
        }
        DBGrid *grid() const { return s.form->DBGrid1; }
        Table *table() const { return s.form->Table1; }
        QStringList ids() const
        {
            QStringList out;
            for (int row = 0; row < grid()->model()->rowCount(); ++row)
                out << grid()->model()->index(row, 0).data().toString();
            return out;
        }
        bool focusGrid() const
        {
            s.form->activateWindow();
            grid()->setFocus();
            return QTest::qWaitFor([this] { return grid()->cellEditor() && grid()->cellEditor()->hasFocus(); }, 2000);
        }
        static void press(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier)
        {
            QTest::keyClick(QApplication::focusWidget(), key, mods);
        }
    };

private Q_SLOTS:
    // In a box, Ctrl+C, Ctrl+X, Ctrl+V, Ctrl+A and Delete edit the box's
    // text; the cell and the row are untouched. In the cell they stay the
    // Edit menu's.
    void clipboardKeysInABoxActOnItsText()
    {
        Sample sample;
        QVERIFY(sample.prepare());
        QVERIFY(sample.focusGrid());
        QGuiApplication::clipboard()->setText(QStringLiteral("start"));
        Sample::press(Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
        QLineEdit *box = sample.grid()->filterBox(0);
        QTRY_COMPARE(QApplication::focusWidget(), box);
        QTest::keyClicks(box, QStringLiteral(">=2"));
        Sample::press(Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(box->selectedText(), QStringLiteral(">=2"));
        Sample::press(Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral(">=2"));
        Sample::press(Qt::Key_X, Qt::ControlModifier);
        QCOMPARE(box->text(), QString());
        Sample::press(Qt::Key_V, Qt::ControlModifier);
        Sample::press(Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(box->text(), QStringLiteral(">=2>=2"));
        Sample::press(Qt::Key_Home);
        Sample::press(Qt::Key_Delete);
        QCOMPARE(box->text(), QStringLiteral("=2>=2"));
        QCOMPARE(sample.table()->state(), Table::dsBrowse);
        QCOMPARE(sample.table()->FieldByName(QStringLiteral("id"))->AsString(), QStringLiteral("1"));
        QCOMPARE(sample.s.boxes.texts(), QStringList());

        // Back in the cell, Ctrl+C copies the cell's value.
        QVERIFY(sample.focusGrid());
        sample.table()->Next();
        Sample::press(Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("2"));
    }

    // Boxes are named after the titles the window loads from the title file.
    void boxesTakeTheTitlesOfTheTitleFile()
    {
        Sample sample;
        QVERIFY(sample.prepare(TableScenario::cp932(u8("番号\r\n品名\r\n価格\r\n"))));
        QStringList names;
        for (int column = 0; column < 3; ++column)
            names << sample.grid()->filterBox(column)->accessibleName();
        QCOMPARE(names, (QStringList{u8("絞り込み: 番号"), u8("絞り込み: 品名"), u8("絞り込み: 価格")}));
    }

    // Commit and RollBack open the table again: unfiltered, the boxes empty.
    void commitAndRollBackEndTheFilter_data()
    {
        QTest::addColumn<bool>("commit");
        QTest::addRow("Commit") << true;
        QTest::addRow("RollBack") << false;
    }
    void commitAndRollBackEndTheFilter()
    {
        QFETCH(bool, commit);
        Sample sample;
        QVERIFY(sample.prepare());
        QVERIFY(sample.focusGrid());
        Sample::press(Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
        QLineEdit *price = sample.grid()->filterBox(2);
        price->setText(QStringLiteral(">100"));
        sample.grid()->filterBox(1)->setText(u8("ん"));
        price->setFocus();
        Sample::press(Qt::Key_Return);
        QCOMPARE(sample.ids(), QStringList{"1"});
        sample.s.postEdit(QStringLiteral("price"), QStringLiteral("150"));
        QVERIFY(sample.s.form->Commit_SpeedButton->isEnabled());
        (commit ? sample.s.form->Commit_SpeedButton : sample.s.form->RollBack_SpeedButton)->click();
        QVERIFY(sample.table()->Active());
        QVERIFY(!sample.table()->isFiltered());
        QCOMPARE(sample.ids(), (QStringList{"1", "2", "3"}));
        for (int column = 0; column < 3; ++column) {
            QCOMPARE(sample.grid()->filterBox(column)->text(), QString());
            QVERIFY(!sample.grid()->model()->headerData(column, Qt::Horizontal, GridModel::FilteredRole).toBool());
        }
        QCOMPARE(sample.s.boxes.texts(), QStringList());
    }

    // With the tree focused, the grid's keys are not the tree's.
    void gridKeysDoNothingInTheTree()
    {
        Sample sample;
        QVERIFY(sample.prepare());
        sample.s.form->TreeView1->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(sample.s.form->TreeView1));
        QTreeWidgetItem *current = sample.s.form->TreeView1->currentItem();
        Sample::press(Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
        Sample::press(Qt::Key_F, Qt::ControlModifier);
        Sample::press(Qt::Key_F3);
        drainEventQueue();
        QVERIFY(!sample.grid()->filterRowShown());
        QVERIFY(!sample.s.form->gridMenu().find().dialog());
        QCOMPARE(sample.s.form->TreeView1->currentItem(), current);
        QCOMPARE(sample.s.boxes.texts(), QStringList());
    }
};

QTEST_MAIN(FilterWindowTest)
#include "tst_filterwindow.moc"

#include "TableScenario.h"

#include "controls/DBGrid.h"

#include <QToolButton>

// Faults of the databases behind the window, as a user meets them: another
// program writing the same SQLite file. Each case checks the box the user
// sees, that the window goes on, and that no committed or posted row is lost.
class ServerFaultsTest : public QObject {
    Q_OBJECT

    // A window over one SQLite alias holding 顧客 (three rows), opened on 顧客.
    struct SqliteWindow {
        TableScenario s;
        QString alias;
        ScenarioDatabase *db = nullptr;

        bool start()
        {
            db = s.addAlias(Backend::Sqlite, u8("台帳"), &alias);
            for (const char *sql :
                 {"CREATE TABLE \"顧客\" (id INTEGER PRIMARY KEY, \"名前\" VARCHAR(40), \"住所\" VARCHAR(40))",
                  "INSERT INTO \"顧客\" VALUES (1, '青木', '東京'), (2, '井上', '大阪'), (3, '上田', '福岡')"}) {
                if (!db->exec(u8(sql)).isEmpty())
                    return false;
            }
            s.start();
            QTreeWidgetItem *aliasNode = s.node(alias);
            s.click(aliasNode);
            s.click(s.node(u8("顧客"), aliasNode));
            return s.form->Table1->Active() && s.boxes.boxes.isEmpty();
        }
        QStringList rows() const
        {
            return db->column(u8("SELECT id || ':' || \"名前\" || ':' || \"住所\" FROM \"顧客\" ORDER BY id"));
        }
        QString shownRow() const
        {
            Table *t = s.form->Table1;
            return t->FieldByName(QStringLiteral("id"))->AsString() + u':' + t->FieldByName(u8("名前"))->AsString()
                   + u':' + t->FieldByName(u8("住所"))->AsString();
        }
    };

private Q_SLOTS:
    // The other program writes freely while the table is only browsed; once
    // the user has posted it reads the committed rows and its writes wait for
    // the commit, which then keeps both programs' changes.
    void secondSqliteWriterWhileATableIsOpen()
    {
        SqliteWindow w;
        QVERIFY(w.start());
        TMainForm *f = w.s.form.get();
        f->Table1->Last(); // reads inside the table's transaction
        QVERIFY(Session::instance().FindDatabase(w.alias)->InTransaction());

        QCOMPARE(w.db->exec(u8("UPDATE \"顧客\" SET \"住所\" = '横浜' WHERE id = 1")), QString());
        QCOMPARE(w.db->exec(u8("UPDATE \"顧客\" SET \"名前\" = '上野' WHERE id = 3")), QString());

        // Going back to the first row reads it afresh; the user's post writes
        // the changed column only.
        f->Table1->First();
        QCOMPARE(w.shownRow(), u8("1:青木:横浜"));
        w.s.postEdit(u8("名前"), u8("青山"));
        QVERIFY(w.s.boxes.boxes.isEmpty());
        QCOMPARE(w.shownRow(), u8("1:青山:横浜"));

        // Meanwhile the other program sees the committed rows and cannot write.
        QCOMPARE(w.rows(), (QStringList{u8("1:青木:横浜"), u8("2:井上:大阪"), u8("3:上野:福岡")}));
        QVERIFY(w.db->exec(u8("UPDATE \"顧客\" SET \"住所\" = '札幌' WHERE id = 2")).contains(QStringLiteral("locked")));

        f->Commit_SpeedButton->click();
        QVERIFY(w.s.boxes.boxes.isEmpty());
        QCOMPARE(w.rows(), (QStringList{u8("1:青山:横浜"), u8("2:井上:大阪"), u8("3:上野:福岡")}));
        QCOMPARE(w.db->exec(u8("UPDATE \"顧客\" SET \"住所\" = '札幌' WHERE id = 2")), QString());
        QVERIFY(f->Table1->Active());
        QVERIFY(Session::instance().FindDatabase(w.alias)->InTransaction());
    }

    // A reader of the other program keeps the file from being written: the
    // commit gives up after SQLite's busy wait with the engine's message, the
    // transaction and its posted row survive, and the next commit saves them.
    void commitMeetingAnotherProgramsReader()
    {
        SqliteWindow w;
        QVERIFY(w.start());
        TMainForm *f = w.s.form.get();
        w.s.postEdit(u8("名前"), u8("青山"));
        QCOMPARE(w.db->exec(QStringLiteral("BEGIN")), QString());
        QCOMPARE(w.rows().value(0), u8("1:青木:東京")); // the reader holds its lock from here

        f->Commit_SpeedButton->click();
        QCOMPARE(w.s.boxes.boxes.size(), 1);
        const auto &box = w.s.boxes.boxes.first();
        QCOMPARE(box.caption, QStringLiteral("Quorvel"));
        QCOMPARE(box.text, u8("コミットできません\ndatabase is locked."));
        QVERIFY(Session::instance().FindDatabase(w.alias)->InTransaction());
        QVERIFY(TableModified);
        QVERIFY(f->Commit_SpeedButton->isEnabled());
        QCOMPARE(w.shownRow(), u8("1:青山:東京"));

        QCOMPARE(w.db->exec(QStringLiteral("COMMIT")), QString());
        f->Commit_SpeedButton->click();
        QCOMPARE(w.s.boxes.boxes.size(), 1);
        QCOMPARE(w.rows().value(0), u8("1:青山:東京"));
        QVERIFY(!TableModified);
    }
};

QTEST_MAIN(ServerFaultsTest)
#include "tst_serverfaults.moc"

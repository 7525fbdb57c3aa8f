/*
 * Drives the main window as a user would, by clicks in the tree and on buttons, and checks what
 * ends up in the database, on screen and in the message boxes. Each case builds a Sample:
 * prepare() creates the tables over an outside connection, then the window starts and opens tables
 * through its own session. Changes posted in the window stay in its transaction, so the outside
 * connection shows whether they were committed. Answers to question boxes are queued before the
 * action that raises them, because the box comes up inside that click or close().
 */
#include "PostgresServer.h"
#include "TableScenario.h"

#include "controls/DBGrid.h"
#include "data/Field.h"

#include <QAction>
#include <QLabel>
#include <QToolButton>
#include <unistd.h>

// Tables opened from the tree inside a transaction, the question on leaving a
// changed table, Commit and RollBack, refused commits, and column titles, on
// SQLite and again on the PostgreSQL server.
class TableTransactionsTest : public QObject {
    Q_OBJECT

    static inline const QString Question = u8("レコードが変更されました。テーブルを更新しますか？");

    // A window over one alias holding 顧客 (three rows), 商品, and a child
    // table whose reference to its parent is checked only at commit.
    struct Sample {
        TableScenario s;
        QString alias;
        // Handed out by s.addAlias() in prepare() and not deleted here. It is null until then, so
        // names() and changedRows() need prepare() to have run.
        ScenarioDatabase *db = nullptr;
        // Set by start(). A case that starts the window through s directly must set it before it
        // calls table() or open(), as roadOfOneClick does.
        QTreeWidgetItem *aliasNode = nullptr;
        // Kept for refusalText(), since the two engines word the same refused commit differently.
        Backend backend = Backend::Sqlite;

        // Runs before the window starts. Any failure is printed as a warning and gives false, so
        // that the caller's QVERIFY ends the case before it works on half a schema.
        bool prepare(Backend on, const QStringList &extraTables = {})
        {
            backend = on;
            db = s.addAlias(backend, u8("売上"), &alias);
            // A failed setup still gives back an object, with the reason in error(), so that is
            // read before any statement is sent.
            if (!db->error().isEmpty()) {
                qWarning("%s", qPrintable(db->error()));
                return false;
            }
            // The order counts: a table is created before its rows are inserted, and parent before
            // child, because PostgreSQL refuses a REFERENCES to a table that does not exist yet.
            // No row is put into parent, which makes any parent_id an orphan.
            QStringList ddl{
                u8("CREATE TABLE \"顧客\" (id INTEGER PRIMARY KEY, \"名前\" VARCHAR(40), \"住所\" VARCHAR(40))"),
                u8("INSERT INTO \"顧客\" VALUES (1, '青木', '東京'), (2, '井上', '大阪'), (3, '上田', '福岡')"),
                u8("CREATE TABLE \"商品\" (id INTEGER PRIMARY KEY, \"品名\" VARCHAR(40))"),
                u8("INSERT INTO \"商品\" VALUES (1, 'りんご')"),
                QStringLiteral("CREATE TABLE parent (id INTEGER PRIMARY KEY)"),
                QStringLiteral("CREATE TABLE child (id INTEGER PRIMARY KEY, parent_id INTEGER "
                               "REFERENCES parent(id) DEFERRABLE INITIALLY DEFERRED)")};
            // The name goes between double quotes as it is, so names such as ../escape work, but a
            // name must not hold a double quote itself.
            for (const QString &name : extraTables)
                ddl << QStringLiteral("CREATE TABLE \"%1\" (id INTEGER PRIMARY KEY, v VARCHAR(10))").arg(name);
            for (const QString &sql : ddl) {
                // exec() gives an empty string on success. Statements go one at a time, so the
                // warning names the exact one that failed, and the rest are not tried.
                const QString error = db->exec(sql);
                if (!error.isEmpty()) {
                    qWarning("%s: %s", qPrintable(sql), qPrintable(error));
                    return false;
                }
            }
            return true;
        }
        // Starts the window and brings it to the point where the alias is clicked and expanded but
        // no table is open. Files that the opening should find, such as 顧客.txt, have to be written
        // before a table is opened.
        void start()
        {
            s.start();
            aliasNode = s.node(alias);
            s.click(aliasNode);
            aliasNode->setExpanded(true);
        }
        QTreeWidgetItem *table(const QString &name) const { return s.node(name, aliasNode); }
        void open(const QString &name) { s.click(table(name)); }
        // The window's own connection, asked about its transaction state. Do not mix it up with
        // db, which looks at the same data from outside that transaction.
        Database *database() const { return Session::instance().FindDatabase(alias); }
        // Reads through db, so a change posted in the window but not committed does not show.
        // Ordering by id makes index 0 the row with id 1, which the expected lists below rely on.
        QStringList names() const { return db->column(u8("SELECT \"名前\" FROM \"顧客\" ORDER BY id")); }
        // The titles as the table's fields hold them; gridTitles() reads them from the grid's
        // model, so comparing the two lists shows that the grid follows the fields.
        QStringList labels() const
        {
            QStringList list;
            for (const auto &field : s.form->Table1->Fields())
                list << field->DisplayLabel();
            return list;
        }
        QStringList gridTitles() const
        {
            QStringList list;
            QAbstractItemModel *model = s.form->DBGrid1->model();
            // Goes by the table's field count rather than the model's column count, so the list
            // lines up with labels() entry by entry.
            for (int c = 0; c < s.form->Table1->FieldCount(); ++c)
                list << model->headerData(c, Qt::Horizontal).toString();
            return list;
        }
        // A child row whose parent does not exist: posted fine, refused at commit.
        void postOrphan()
        {
            // Since parent is empty, 99 matches nothing. The constraint is INITIALLY DEFERRED, so
            // Post() succeeds and the violation waits for COMMIT.
            open(QStringLiteral("child"));
            s.form->Table1->Insert();
            s.form->Table1->FieldByName(QStringLiteral("id"))->setAsString(QStringLiteral("1"));
            s.form->Table1->FieldByName(QStringLiteral("parent_id"))->setAsString(QStringLiteral("99"));
            s.form->Table1->Post();
        }
    };

    // True when all six controls are on: three menu items and their three speed buttons.
    static bool clipboardEnabled(TMainForm *f)
    {
        return f->Cut_EditMenu->isEnabled() && f->Copy_EditMenu->isEnabled() && f->Paste_EditMenu->isEnabled()
               && f->Cut_SpeedButton->isEnabled() && f->Copy_SpeedButton->isEnabled()
               && f->Paset_SpeedButton->isEnabled();
    }
    // Not the negation of clipboardEnabled(): with some controls on and others off both give
    // false, so a mixed state fails whichever one a case checks.
    static bool clipboardDisabled(TMainForm *f)
    {
        return !f->Cut_EditMenu->isEnabled() && !f->Copy_EditMenu->isEnabled() && !f->Paste_EditMenu->isEnabled()
               && !f->Cut_SpeedButton->isEnabled() && !f->Copy_SpeedButton->isEnabled()
               && !f->Paset_SpeedButton->isEnabled();
    }
    // True when both buttons are on. Its negation holds as soon as one is off, so where both must
    // be off the cases test each button by itself.
    static bool transactionButtons(TMainForm *f)
    {
        return f->Commit_SpeedButton->isEnabled() && f->RollBack_SpeedButton->isEnabled();
    }

private Q_SLOTS:
    void roadOfOneClick_data() { addBackendRows(); }
    void roadOfOneClick()
    {
        QFETCH(Backend, backend);
        if (backend == Backend::Postgres)
            QUORVEL_REQUIRE_POSTGRES();
        Sample t;
        QVERIFY(t.prepare(backend));
        // Starts through s and not through Sample::start(), which would click the alias at once
        // and leave no chance to check the window before the first click.
        t.s.start();
        TMainForm *f = t.s.form.get();
        QVERIFY(clipboardDisabled(f));
        QVERIFY(!f->DBGrid1->isVisible());

        t.aliasNode = t.s.node(t.alias);
        t.s.click(t.aliasNode);
        // The four tables made by prepare(): 顧客, 商品, parent and child.
        QCOMPARE(t.aliasNode->childCount(), 4);
        QVERIFY(t.database());
        QVERIFY(!t.database()->InTransaction());

        // Set to zero after the alias click, so that the count below belongs to the table click
        // alone.
        t.s.opens = 0;
        t.open(u8("顧客"));
        QCOMPARE(t.s.opens, 2); // opened, closed without a question, opened again
        QVERIFY(t.s.boxes.boxes.isEmpty());
        QVERIFY(f->Table1->Active());
        QCOMPARE(f->Table1->DatabaseName(), t.alias);
        QCOMPARE(f->Table1->TableName(), u8("顧客"));
        QCOMPARE(f->Table1->RecNo(), 1);
        QVERIFY(f->DBGrid1->isVisible());
        QCOMPARE(f->Name_Panel->text(), u8("エリアス名：") + t.alias + u8("  テーブル名：顧客"));
        QVERIFY(t.database()->InTransaction());
        QCOMPARE(t.database()->TransIsolation(), tiDirtyRead);
        // CurrentDatabaseIndex() is a position in the session's list of databases, or -1 when no
        // table is open; here it must point at the very object that FindDatabase() gives for the
        // alias.
        QCOMPARE(Session::instance().Databases()[std::size_t(f->tableEditor().CurrentDatabaseIndex())].get(), t.database());
        QVERIFY(!f->tableEditor().TableModified());
        QVERIFY(clipboardEnabled(f));
        // Opening a table starts a transaction but changes nothing, so there is nothing to commit
        // or roll back yet.
        QVERIFY(!f->Commit_SpeedButton->isEnabled() && !f->RollBack_SpeedButton->isEnabled());

        t.s.postEdit(u8("名前"), u8("青山"));
        QVERIFY(f->tableEditor().TableModified());
        QVERIFY(transactionButtons(f));
        // Moves off the edited row first, so the deletion hits the row with id 2 and comes as a
        // second change on top of the posted one.
        f->Table1->Next();
        f->Table1->Delete();
        QVERIFY(f->tableEditor().TableModified());
    }

    void leavingAChangedTableAsks_data()
    {
        QTest::addColumn<Backend>("backend");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("kept");
        for (Backend b : {Backend::Sqlite, Backend::Postgres}) {
            const char *name = b == Backend::Sqlite ? "sqlite" : "postgres";
            QTest::addRow("%s, yes commits", name) << b << u8("はい(&Y)") << true;
            QTest::addRow("%s, no rolls back", name) << b << u8("いいえ(&N)") << false;
            // Dismissing the box counts as No: the change is dropped, not kept, and the other
            // table opens all the same.
            QTest::addRow("%s, Esc or the close button rolls back", name) << b << ModalScript::closeAnswer() << false;
        }
    }
    void leavingAChangedTableAsks()
    {
        QFETCH(Backend, backend);
        if (backend == Backend::Postgres)
            QUORVEL_REQUIRE_POSTGRES();
        QFETCH(QString, answer);
        QFETCH(bool, kept);
        Sample t;
        QVERIFY(t.prepare(backend));
        t.start();
        t.open(u8("顧客"));
        // Taken before the edit, so it holds 青木, 井上, 上田 as committed by prepare().
        const QStringList before = t.names();
        t.s.postEdit(u8("名前"), u8("青山"));
        // Queued ahead of the click: the box opens and is answered inside open(), which returns
        // only after that.
        t.s.boxes.answer(answer);
        t.open(u8("商品"));
        QCOMPARE(t.s.boxes.boxes.size(), 1);
        const auto &box = t.s.boxes.boxes.first();
        QCOMPARE(box.text, Question);
        QCOMPARE(box.caption, u8("確認"));
        QCOMPARE(box.buttons, (QStringList{u8("はい(&Y)"), u8("いいえ(&N)")}));
        // With Yes the list becomes 青山, 井上, 上田; with No or a dismissed box it stays as read before
        // the edit.
        QStringList expected = before;
        if (kept)
            expected[0] = u8("青山");
        QCOMPARE(t.names(), expected); // seen from a second connection
        // The new table is open with a fresh, unchanged transaction.
        QCOMPARE(t.s.form->Table1->TableName(), u8("商品"));
        QVERIFY(!t.s.form->tableEditor().TableModified());
        QVERIFY(t.database()->InTransaction());
        QVERIFY(!transactionButtons(t.s.form.get()));
    }

    void unpostedEditIsDroppedWithoutAQuestion_data() { addBackendRows(); }
    void unpostedEditIsDroppedWithoutAQuestion()
    {
        QFETCH(Backend, backend);
        if (backend == Backend::Postgres)
            QUORVEL_REQUIRE_POSTGRES();
        Sample t;
        QVERIFY(t.prepare(backend));
        t.start();
        t.open(u8("顧客"));
        const QStringList before = t.names();
        // Edit() and a new field value without Post() do not count as a change to the table, so
        // leaving it raises no question and the value must not reach the database.
        t.s.form->Table1->Edit();
        t.s.form->Table1->FieldByName(u8("名前"))->setAsString(u8("未確定"));
        t.open(u8("商品"));
        QVERIFY(t.s.boxes.boxes.isEmpty());
        QCOMPARE(t.names(), before);
    }

    void commitAndRollBackCarryOn_data()
    {
        QTest::addColumn<Backend>("backend");
        QTest::addColumn<bool>("commit");
        QTest::addColumn<bool>("deleteRow");
        for (Backend b : {Backend::Sqlite, Backend::Postgres}) {
            const char *name = b == Backend::Sqlite ? "sqlite" : "postgres";
            QTest::addRow("%s, commit a post", name) << b << true << false;
            QTest::addRow("%s, roll back a post", name) << b << false << false;
            QTest::addRow("%s, commit a deletion", name) << b << true << true;
        }
    }
    void commitAndRollBackCarryOn()
    {
        QFETCH(Backend, backend);
        if (backend == Backend::Postgres)
            QUORVEL_REQUIRE_POSTGRES();
        QFETCH(bool, commit);
        QFETCH(bool, deleteRow);
        Sample t;
        QVERIFY(t.prepare(backend));
        // Two titles for three columns: the first two columns get 番号 and 氏名, and the third keeps
        // its name 住所.
        t.s.writeFile(u8("顧客.txt"), TableScenario::cp932(u8("番号\r\n氏名\r\n")));
        t.start();
        t.open(u8("顧客"));
        TMainForm *f = t.s.form.get();
        QCOMPARE(t.labels(), (QStringList{u8("番号"), u8("氏名"), u8("住所")}));
        const QStringList before = t.names();
        // Works on the row with id 3, the last one, so that the expected list differs only at its
        // end and the unposted edit made afterwards can be on another row.
        f->Table1->Last();
        if (deleteRow)
            f->Table1->Delete();
        else
            t.s.postEdit(u8("名前"), u8("上野"));
        QVERIFY(transactionButtons(f));
        // An edit still in progress is dropped by the reopening.
        f->Table1->First();
        // Stays unposted on purpose. Should the button post it on the way, 未確定 would turn up in
        // the first place of names().
        f->Table1->Edit();
        f->Table1->FieldByName(u8("名前"))->setAsString(u8("未確定"));

        (commit ? f->Commit_SpeedButton : f->RollBack_SpeedButton)->click();
        QVERIFY(t.s.boxes.boxes.isEmpty());
        // From 青木, 井上, 上田 a committed deletion leaves 青木, 井上, and a committed post gives 青木, 井上,
        // 上野. A rollback leaves all three as they were.
        QStringList expected = before;
        if (commit && deleteRow)
            expected.removeLast();
        else if (commit)
            expected.last() = u8("上野");
        QCOMPARE(t.names(), expected);
        QVERIFY(f->Table1->Active());
        QCOMPARE(f->Table1->TableName(), u8("顧客"));
        // The table is opened anew rather than kept at its row, so the cursor is back on the first
        // record.
        QCOMPARE(f->Table1->RecNo(), 1);
        // After Commit or RollBack the columns carry their own names, although 顧客.txt is still
        // there: its titles are applied when a table is opened from the tree, not when these
        // buttons reopen it.
        QCOMPARE(t.labels(), (QStringList{u8("id"), u8("名前"), u8("住所")}));
        QCOMPARE(t.gridTitles(), t.labels());
        QVERIFY(f->DBGrid1->isVisible());
        QVERIFY(!f->Commit_SpeedButton->isEnabled() && !f->RollBack_SpeedButton->isEnabled());
        QVERIFY(clipboardEnabled(f));
        QVERIFY(!f->tableEditor().TableModified());
        QVERIFY(t.database()->InTransaction());
        QCOMPARE(t.database()->TransIsolation(), tiDirtyRead);
        QCOMPARE(f->Name_Panel->text(), u8("エリアス名：") + t.alias + u8("  テーブル名：顧客"));
        // Leaving now asks nothing.
        t.open(u8("商品"));
        QVERIFY(t.s.boxes.boxes.isEmpty());
    }

    // Two ways a commit is refused: a deferred reference that the engine checks
    // at commit (the transaction survives), and a server that ends the session
    // (the transaction is gone).
    static void addRefusals()
    {
        // Shared by the button case and the window closing case. SQLite has no row for an ended
        // session because it runs inside the process, with no server session to end.
        QTest::addColumn<Backend>("backend");
        QTest::addColumn<QString>("failure");
        QTest::newRow("sqlite, deferred reference") << Backend::Sqlite << "deferred";
        QTest::newRow("postgres, deferred reference") << Backend::Postgres << "deferred";
        QTest::newRow("postgres, session ended") << Backend::Postgres << "ended";
    }
    // Leaves a posted change whose commit will be refused.
    static bool prepareRefusal(Sample &t, const QString &failure)
    {
        // The two ways differ in what they touch: the deferred one leaves an orphan in child, the
        // other a changed name in 顧客. changedRows() and unchangedRows() choose their table by the
        // same word.
        if (failure == QLatin1String("deferred")) {
            t.postOrphan();
            return true;
        }
        t.open(u8("顧客"));
        t.s.postEdit(u8("名前"), u8("青山"));
        // Ends every other session on this database, the window's among them. Leaving out
        // pg_backend_pid() spares the connection that sends this, which is needed afterwards to
        // read the rows, and the datname condition leaves other databases on the server alone.
        const QString error = t.db->exec(QStringLiteral(
            "SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
            "WHERE datname = current_database() AND pid <> pg_backend_pid()"));
        return error.isEmpty();
    }
    // The box a refused commit shows, word for word: the default error box
    // ends a message with a full stop unless it already ends with one or
    // with a closing bracket; a MessageDlg box shows it as it is.
    static QString refusalText(const Sample &t, const QString &failure, bool defaultBox)
    {
        // Each refusal begins with this line, followed by the reason as the engine or the
        // connection gave it. defaultBox tells which kind of box is expected, as the two differ in
        // the final full stop.
        QString text = u8("コミットできません\n");
        // The session ended before the commit: its checks, sent ahead of
        // COMMIT, find the connection gone, so COMMIT never went out.
        if (failure == QLatin1String("ended"))
            text += u8("データベース '%1' への接続が切れました\n"
                       "FATAL:  terminating connection due to administrator command\n(57P01)\n"
                       "トランザクションは終了しました。変更は保存されませんでした。")
                        .arg(t.alias);
        else if (t.backend == Backend::Sqlite)
            text += QStringLiteral("FOREIGN KEY constraint failed");
        else
            return text + QStringLiteral("ERROR:  insert or update on table \"child\" violates foreign key constraint "
                                         "\"child_parent_id_fkey\"\nDETAIL:  Key (parent_id)=(99) is not present in "
                                         "table \"parent\".\n(23503)");
        // The SQLite text becomes "FOREIGN KEY constraint failed." in the default box. The lost
        // connection text also gets the dot, since its closing 。 is a different character from the
        // full stop. The PostgreSQL text ends in (23503) and has returned above without one.
        return defaultBox ? text + QStringLiteral(".") : text;
    }
    // Reads from outside the rows that the refused commit would have changed. value(0) gives an
    // empty string when no name came back, so the comparison fails instead of reading past the end
    // of the list.
    QStringList changedRows(const Sample &t, const QString &failure)
    {
        return failure == QLatin1String("deferred") ? t.db->column(QStringLiteral("SELECT id FROM child"))
                                                    : QStringList(t.names().value(0));
    }
    // What changedRows() gives when nothing was saved: no child rows at all, or 青木 still in the
    // first row.
    static QStringList unchangedRows(const QString &failure)
    {
        return failure == QLatin1String("deferred") ? QStringList() : QStringList{u8("青木")};
    }

    void refusedCommitInTheButton_data() { addRefusals(); }
    void refusedCommitInTheButton()
    {
        QFETCH(Backend, backend);
        if (backend == Backend::Postgres)
            QUORVEL_REQUIRE_POSTGRES();
        QFETCH(QString, failure);
        Sample t;
        QVERIFY(t.prepare(backend));
        t.start();
        QVERIFY(prepareRefusal(t, failure));
        TMainForm *f = t.s.form.get();
        f->Commit_SpeedButton->click();
        // One box means the button commits without asking first; the error is all the user sees.
        QCOMPARE(t.s.boxes.boxes.size(), 1);
        const auto &box = t.s.boxes.boxes.first();
        QCOMPARE(box.caption, QStringLiteral("Quorvel")); // the default error box
        QCOMPARE(box.icon, ModalSeam::Icon::Error);
        QCOMPARE(box.text, refusalText(t, failure, true));
        // A transaction that survived stays with everything as the refused
        // commit left it; one lost with its session leaves nothing unsaved on
        // show: the table closes after the box.
        const bool survived = failure == QLatin1String("deferred");
        QCOMPARE(f->Table1->Active(), survived);
        QCOMPARE(f->DBGrid1->isVisible(), survived);
        QCOMPARE(f->tableEditor().TableModified(), survived);
        QCOMPARE(f->Commit_SpeedButton->isEnabled(), survived);
        QCOMPARE(f->RollBack_SpeedButton->isEnabled(), survived);
        // Both sides must agree: the index is -1 exactly when the transaction went down with its
        // session.
        QCOMPARE(f->tableEditor().CurrentDatabaseIndex() == -1, !survived);
        // Holds for both failures: whether the transaction lives on or not, no part of it may be
        // visible from outside.
        QCOMPARE(changedRows(t, failure), unchangedRows(failure));
        QCOMPARE(t.database()->InTransaction(), failure == QLatin1String("deferred"));
    }

    void refusedCommitWhileLeaving_data()
    {
        QTest::addColumn<Backend>("backend");
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QStringList>("answers");
        QTest::addColumn<bool>("closes");
        const QString yes = u8("はい(&Y)"), no = u8("いいえ(&N)");
        for (Backend b : {Backend::Sqlite, Backend::Postgres}) {
            const char *name = b == Backend::Sqlite ? "sqlite" : "postgres";
            // Still running after the refusal: asked again; No rolls back and the
            // first error follows, Yes fails again and the table stays open.
            QTest::addRow("%s, deferred, yes then no", name) << b << "deferred" << QStringList{yes, no} << true;
            // The second Yes tries the same commit again. The orphan is still there, so it fails
            // again, and the user is left on the changed table rather than asked without end.
            QTest::addRow("%s, deferred, yes then yes", name) << b << "deferred" << QStringList{yes, yes} << false;
        }
        // The commit finds the connection lost: the table closes after saying
        // so, and the new table opens on a new connection.
        QTest::newRow("postgres, session ended, yes") << Backend::Postgres << "ended" << QStringList{yes} << true;
    }
    void refusedCommitWhileLeaving()
    {
        QFETCH(Backend, backend);
        if (backend == Backend::Postgres)
            QUORVEL_REQUIRE_POSTGRES();
        QFETCH(QString, failure);
        QFETCH(QStringList, answers);
        QFETCH(bool, closes);
        Sample t;
        QVERIFY(t.prepare(backend));
        t.start();
        QVERIFY(prepareRefusal(t, failure));
        TMainForm *f = t.s.form.get();
        // This is child for the deferred failure and 顧客 for the ended session. Table and index are
        // noted before leaving, to tell below whether the window stayed, closed the table or moved
        // on.
        const QString openedTable = f->Table1->TableName();
        const int index = f->tableEditor().CurrentDatabaseIndex();
        // Used up in order, one for each question box that the single selection below raises.
        for (const QString &a : answers)
            t.s.boxes.answer(a);
        t.s.select(t.table(u8("商品")));

        const auto &boxes = t.s.boxes.boxes;
        if (failure == QLatin1String("ended")) {
            // The question and the error are certain; how many more follow depends on how often
            // the window reads while painting, so no exact count is asked for.
            QVERIFY(boxes.size() >= 2);
            QCOMPARE(boxes.at(0).text, Question);
            QCOMPARE(boxes.at(1).caption, u8("エラー"));
            QVERIFY2(boxes.at(1).text.contains(u8("への接続が切れました")), qPrintable(boxes.at(1).text));
            QVERIFY2(boxes.at(1).text.endsWith(u8("変更は保存されませんでした。")), qPrintable(boxes.at(1).text));
            // Anything after repeats that the connection was lost (reads made while painting it).
            for (int i = 2; i < boxes.size(); ++i)
                QVERIFY2(boxes.at(i).text.contains(u8("への接続が切れました")), qPrintable(boxes.at(i).text));
            QVERIFY(f->Table1->Active());
            QCOMPARE(f->Table1->TableName(), u8("商品"));
            // The new connection takes the place of the lost one in the session's list, so the
            // index is the same as before.
            QCOMPARE(f->tableEditor().CurrentDatabaseIndex(), index);
            QVERIFY(!f->tableEditor().TableModified());
            QVERIFY(t.database()->InTransaction());
            QCOMPARE(changedRows(t, failure), unchangedRows(failure));
            return;
        }
        // One question for each answer and a single error at the end: yes then no gives three
        // boxes, and so does yes then yes. The failure of the first Yes is therefore not shown
        // before the second question.
        QCOMPARE(boxes.size(), answers.size() + 1);
        for (int i = 0; i < answers.size(); ++i)
            QCOMPARE(boxes.at(i).text, Question);
        const auto &error = boxes.last();
        // The answer decides the kind of box. After No the table closes and the kept error comes
        // under エラー with its text unchanged; after a second Yes the error reaches the default box,
        // titled Quorvel, which adds its full stop.
        QCOMPARE(error.caption, closes ? u8("エラー") : QStringLiteral("Quorvel"));
        QCOMPARE(error.text, refusalText(t, failure, !closes));
        QCOMPARE(f->Table1->Active(), !closes);
        QCOMPARE(changedRows(t, failure), unchangedRows(failure));
        // The activation ended at the error: the other table did not open.
        QCOMPARE(f->Table1->TableName(), openedTable);
        // The No rolled back and closed the table, so the window has to look as if none were open:
        // no index, no change pending, no grid and no names.
        if (failure == QLatin1String("deferred") && closes) {
            QCOMPARE(f->tableEditor().CurrentDatabaseIndex(), -1);
            QVERIFY(!f->tableEditor().TableModified());
            QVERIFY(!f->DBGrid1->isVisible());
            QCOMPARE(f->Name_Panel->text(), QString());
        } else {
            // Left as the failed close left it.
            QCOMPARE(f->tableEditor().CurrentDatabaseIndex(), index);
            QVERIFY(f->tableEditor().TableModified());
            QVERIFY(f->DBGrid1->isVisible());
            QVERIFY(!f->Name_Panel->text().isEmpty());
        }
    }

    void refusedCommitKeepsTheWindowOpen_data() { addRefusals(); }
    void refusedCommitKeepsTheWindowOpen()
    {
        QFETCH(Backend, backend);
        if (backend == Backend::Postgres)
            QUORVEL_REQUIRE_POSTGRES();
        QFETCH(QString, failure);
        Sample t;
        QVERIFY(t.prepare(backend));
        t.start();
        QVERIFY(prepareRefusal(t, failure));
        TMainForm *f = t.s.form.get();
        // Temp_Table.dat is there while the window is open and gone once it has closed, so it
        // shows from the disk whether a close went through.
        const QString map = QDir(t.s.folder).filePath(QStringLiteral("Temp_Table.dat"));
        t.s.boxes.answer(u8("はい(&Y)"));
        f->close();
        if (failure == QLatin1String("ended")) {
            // A lost connection ends the transaction: the box says the changes
            // were not saved, and the window closes.
            QVERIFY(!f->isVisible());
            QVERIFY(!QFile::exists(map));
            QVERIFY(t.s.boxes.boxes.size() >= 2);
            QCOMPARE(t.s.boxes.boxes.at(0).text, Question);
            QCOMPARE(t.s.boxes.boxes.at(1).caption, u8("エラー"));
            QVERIFY2(t.s.boxes.boxes.at(1).text.endsWith(u8("変更は保存されませんでした。")),
                     qPrintable(t.s.boxes.boxes.at(1).text));
            QCOMPARE(changedRows(t, failure), unchangedRows(failure));
            return;
        }
        QVERIFY(f->isVisible());
        QVERIFY(QFile::exists(map));
        // A single Yes gives one question and one error. Unlike leaving a table, closing does not
        // ask again within the same request; the next question waits for the next close().
        QCOMPARE(t.s.boxes.boxes.size(), 2);
        QCOMPARE(t.s.boxes.boxes.at(0).text, Question);
        QCOMPARE(t.s.boxes.boxes.at(1).caption, QStringLiteral("Quorvel"));
        // The settings file is on disk even though this close was refused.
        QVERIFY(QFile::exists(QDir(t.s.folder).filePath(QStringLiteral("Quorvel.ini"))));
        // The next request closes: the surviving transaction is asked about
        // again (No rolls back).
        t.s.boxes.answer(u8("いいえ(&N)"));
        f->close();
        QVERIFY(!f->isVisible());
        QVERIFY(!QFile::exists(map));
        // The list keeps growing over both requests: question and error from the first, one
        // question from the second. No error follows the No, since a rollback checks no deferred
        // reference.
        QCOMPARE(t.s.boxes.boxes.size(), 3);
        QCOMPARE(changedRows(t, failure), unchangedRows(failure));
    }

    void tableThatFailsToOpen_data() { addBackendRows(); }
    void tableThatFailsToOpen()
    {
        QFETCH(Backend, backend);
        if (backend == Backend::Postgres)
            QUORVEL_REQUIRE_POSTGRES();
        Sample t;
        QVERIFY(t.prepare(backend));
        t.start();
        t.open(u8("顧客"));
        // Dropped from outside after the tree had listed it, so its node is still there to be
        // selected while the table behind it is gone.
        QCOMPARE(t.db->exec(u8("DROP TABLE \"商品\"")), u8(""));
        t.s.select(t.table(u8("商品")));
        QCOMPARE(t.s.boxes.boxes.size(), 1);
        QCOMPARE(t.s.boxes.boxes.first().caption, u8("エラー"));
        QCOMPARE(t.s.boxes.boxes.first().text, u8("テーブル '商品' が見つかりません"));
        TMainForm *f = t.s.form.get();
        // 顧客 was left before 商品 failed to open, and the window does not go back to it: no table is
        // open afterwards.
        QVERIFY(!f->Table1->Active());
        QVERIFY(!f->DBGrid1->isVisible());
        QCOMPARE(f->Name_Panel->text(), QString());
        QCOMPARE(f->tableEditor().CurrentDatabaseIndex(), -1);
        QVERIFY(clipboardDisabled(f));
    }

    void columnTitles_data()
    {
        QTest::addColumn<Backend>("backend");
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QStringList>("labels");
        const QString id = u8("id"), name = u8("名前"), address = u8("住所");
        QTest::newRow("no file") << Backend::Sqlite << QByteArray() << QStringList{id, name, address};
        // An empty but not null QByteArray, so columnTitles() does write a file; the null one in
        // the row above means no file at all. Both leave the column names as titles.
        QTest::newRow("empty file") << Backend::Sqlite << QByteArray("") << QStringList{id, name, address};
        QTest::newRow("fewer lines") << Backend::Sqlite << TableScenario::cp932(u8("番号\r\n"))
                                     << QStringList{u8("番号"), name, address};
        // The fourth line has no column to go to and is ignored.
        QTest::newRow("more lines") << Backend::Sqlite << TableScenario::cp932(u8("番号\r\n氏名\r\n所在地\r\n余り\r\n"))
                                    << QStringList{u8("番号"), u8("氏名"), u8("所在地")};
        // An empty line keeps its column's own name but still uses up its place, so 所在地 goes to
        // the third column. The last line counts without a line end.
        QTest::newRow("empty line in the middle") << Backend::Sqlite << TableScenario::cp932(u8("番号\r\n\r\n所在地"))
                                                  << QStringList{u8("番号"), name, u8("所在地")};
        // Only CR LF ends a line. Without a CR the whole text, both LFs included, is the title of
        // the first column.
        QTest::newRow("LF alone is one line") << Backend::Sqlite << TableScenario::cp932(u8("番号\n氏名\n"))
                                              << QStringList{u8("番号\n氏名\n"), name, address};
        QTest::newRow("0x1A ends the titles") << Backend::Sqlite
                                              << TableScenario::cp932(u8("番号\r\n")) + "\x1A" + TableScenario::cp932(u8("氏名\r\n"))
                                              << QStringList{u8("番号"), name, address};
        QTest::newRow("server table") << Backend::Postgres << TableScenario::cp932(u8("番号\r\n氏名\r\n"))
                                      << QStringList{u8("番号"), u8("氏名"), address};
    }
    void columnTitles()
    {
        QFETCH(Backend, backend);
        if (backend == Backend::Postgres)
            QUORVEL_REQUIRE_POSTGRES();
        QFETCH(QByteArray, file);
        QFETCH(QStringList, labels);
        Sample t;
        QVERIFY(t.prepare(backend));
        // Tests for null and not for empty, so that the empty file case is written to disk.
        if (!file.isNull())
            t.s.writeFile(u8("顧客.txt"), file);
        t.start();
        t.open(u8("顧客"));
        QVERIFY(t.s.boxes.boxes.isEmpty());
        QCOMPARE(t.labels(), labels);
        QCOMPARE(t.gridTitles(), labels);
        // Read afresh at each opening from the tree.
        t.s.writeFile(u8("顧客.txt"), TableScenario::cp932(u8("新番号\r\n")));
        // Going through another table makes the next click on 顧客 a fresh opening, which has to
        // pick up the file just rewritten.
        t.open(u8("商品"));
        t.open(u8("顧客"));
        QCOMPARE(t.labels().first(), u8("新番号"));
    }

    void unreadableTitleFileFailsTheOpening()
    {
        if (geteuid() == 0)
            QSKIP("root reads files whatever their modes; run as an unprivileged user to check this");
        Sample t;
        QVERIFY(t.prepare(Backend::Sqlite));
        t.s.writeFile(u8("顧客.txt"), TableScenario::cp932(u8("番号\r\n")));
        // An empty set of permissions takes away every mode bit: the file exists, so it is not
        // treated as missing, but opening it fails.
        QVERIFY(QFile::setPermissions(QDir(t.s.folder).filePath(u8("顧客.txt")), QFileDevice::Permissions()));
        t.start();
        t.s.select(t.table(u8("顧客")));
        QCOMPARE(t.s.boxes.texts(), QStringList{u8("アクセスが拒否されました")});
        QCOMPARE(t.s.boxes.boxes.first().caption, u8("エラー"));
        TMainForm *f = t.s.form.get();
        QVERIFY(!f->Table1->Active());
        // The table had opened: the grid stays visible and empty, no names, no transaction.
        QVERIFY(f->DBGrid1->isVisible());
        QCOMPARE(f->Name_Panel->text(), QString());
        // Opening the table had started a transaction; the failure with the titles must not leave
        // it running on a closed table.
        QVERIFY(!t.database()->InTransaction());
        QVERIFY(clipboardDisabled(f));
    }

    // Table names that would lead a title file out of the program's folder.
    void hostileTableNamesReachNoOtherFolder_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("planted"); // relative to the program's folder
        QTest::newRow("parent folder") << u8("../escape") << u8("../escape.txt");
        QTest::newRow("sub folder") << u8("sub/t") << u8("sub/t.txt");
        // Name and suffix joined: two dots and .txt give "...txt", and a single dot gives "..txt".
        // Both files lie in the program's folder itself, and still no title may come from them.
        QTest::newRow("dot dot") << u8("..") << u8("...txt");
        QTest::newRow("dot") << u8(".") << u8("..txt");
    }
    void hostileTableNamesReachNoOtherFolder()
    {
        QFETCH(QString, table);
        QFETCH(QString, planted);
        Sample t;
        // The table has to exist under this very name, because the tree click below opens it like
        // any other.
        QVERIFY(t.prepare(Backend::Sqlite, {table}));
        // Needed for sub/t.txt, as opening a file for writing does not create its folder; the
        // other rows do not use it.
        QDir(t.s.folder).mkdir(QStringLiteral("sub"));
        QFile file(QDir(t.s.folder).filePath(planted));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // One line that would be a valid title. Were the file read, the first label would be
        // planted instead of id.
        file.write("planted\r\n");
        file.close();
        t.start();
        QVERIFY(t.table(table));
        t.open(table);
        QVERIFY(t.s.boxes.boxes.isEmpty());
        QVERIFY(t.s.form->Table1->Active());
        QCOMPARE(t.s.form->Table1->TableName(), table);
        // The plain column names show that the planted file was not used, and the table opens
        // without any box about it.
        QCOMPARE(t.labels(), (QStringList{u8("id"), u8("v")}));
    }
};

// The class with Q_OBJECT is declared in this source file, so the moc output is included after it,
// at the end.
QTEST_MAIN(TableTransactionsTest)
#include "tst_tabletransactions.moc"

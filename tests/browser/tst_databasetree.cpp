#include "PostgresServer.h"
#include "TableScenario.h"

#include "browser/TreeNodes.h"
#include "controls/DBGrid.h"
#include "platform/TIniFile.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <functional>
#include <unistd.h>

// The tree of aliases and tables over real SQLite aliases: how it is built and
// recorded, how aliases are listed, and how clicks and selection changes
// activate nodes.
class DatabaseTreeTest : public QObject {
    Q_OBJECT

    // Lines of the name map, decoded from CP932, without blank lines.
    static QStringList mapLines(const TableScenario &s)
    {
        QStringList lines;
        for (const QString &line : Cp932::decode(s.readFile(QStringLiteral("Temp_Table.dat"))).split(QLatin1Char('\n')))
            if (!line.trimmed().isEmpty())
                lines << QString(line).remove(QLatin1Char('\r'));
        return lines;
    }
    static void addTable(ScenarioDatabase *db, const QString &name)
    {
        QCOMPARE(db->exec(QStringLiteral("CREATE TABLE \"%1\" (id INTEGER PRIMARY KEY, v TEXT)").arg(name)), QString());
        QCOMPARE(db->exec(QStringLiteral("INSERT INTO \"%1\" VALUES (1, 'a'), (2, 'b')").arg(name)), QString());
    }
    // The alias 売上 with the tables alpha and beta, alpha open; its node.
    static QTreeWidgetItem *openAlphaBesideBeta(TableScenario &s, ScenarioDatabase *&db)
    {
        QString alias;
        db = s.addAlias(Backend::Sqlite, u8("売上"), &alias);
        addTable(db, QStringLiteral("alpha"));
        addTable(db, QStringLiteral("beta"));
        s.start();
        s.click(s.node(alias));
        QTreeWidgetItem *aliasNode = s.node(alias);
        s.click(s.node(QStringLiteral("alpha"), aliasNode));
        return aliasNode;
    }
    // Boxes are answered by a real modal dialog that closes after a moment,
    // so the mouse events of that moment go to the dialog, as with a person.
    static void answerAfterAModalMoment(std::function<int(const ModalSeam::MessageBoxRequest &)> answer)
    {
        ModalSeam::setMessageBoxHandler([answer](const ModalSeam::MessageBoxRequest &request) {
            QDialog dialog;
            QTimer::singleShot(50, &dialog, &QDialog::accept);
            dialog.exec();
            return answer(request);
        });
    }
    static void mouseOn(TableScenario &s, QTreeWidgetItem *node, bool press)
    {
        const QPoint at = s.form->TreeView1->visualItemRect(node).center();
        if (press)
            QTest::mousePress(s.form->TreeView1->viewport(), Qt::LeftButton, {}, at);
        else
            QTest::mouseRelease(s.form->TreeView1->viewport(), Qt::LeftButton, {}, at);
    }

private Q_SLOTS:
    void buildsAndRecordsTheTree()
    {
        TableScenario s;
        QString sales, staff;
        ScenarioDatabase *salesDb = s.addAlias(Backend::Sqlite, u8("売上"), &sales);
        ScenarioDatabase *staffDb = s.addAlias(Backend::Sqlite, u8("人事"), &staff);
        QVERIFY(salesDb->error().isEmpty() && staffDb->error().isEmpty());
        addTable(salesDb, u8("顧客"));
        addTable(salesDb, u8("商品"));
        // Display names: for an alias, for a table (key in another letter case),
        // and an empty one that leaves the engine name.
        s.writeFile(QStringLiteral("Name.txt"),
                    TableScenario::cp932(QStringLiteral("[name]\r\n%1=人事部\r\n顧客=お客様\r\n商品=\r\n").arg(staff)));
        s.start();
        QVERIFY(s.boxes.boxes.isEmpty());

        QTreeWidget *tree = s.form->TreeView1;
        QCOMPARE(tree->topLevelItemCount(), 1);
        QTreeWidgetItem *root = s.root();
        QCOMPARE(root->text(0), u8("データベース"));
        QCOMPARE(TreeNodes::imageIndex(root), 0);
        QCOMPARE(TreeNodes::selectedIndex(root), 0);
        QVERIFY(root->isExpanded());
        QCOMPARE(TableScenario::childTexts(root), (QStringList{sales, u8("人事部")}));
        for (int i = 0; i < root->childCount(); ++i) {
            QTreeWidgetItem *alias = root->child(i);
            QCOMPARE(TreeNodes::imageIndex(alias), 1);
            QCOMPARE(TreeNodes::selectedIndex(alias), 2);
            QCOMPARE(alias->childCount(), 0);
            QVERIFY(alias->flags() & Qt::ItemIsEditable);
        }
        // Every node recorded, in the order it was added, in CP932.
        QCOMPARE(mapLines(s), (QStringList{u8("[name]"), sales + u8("=") + sales, u8("人事部=") + staff}));

        s.click(s.node(sales));
        QTreeWidgetItem *aliasNode = s.node(sales);
        QCOMPARE(TableScenario::childTexts(aliasNode), (QStringList{u8("商品"), u8("お客様")}));
        QVERIFY(!aliasNode->isExpanded()); // listing does not expand
        for (int i = 0; i < aliasNode->childCount(); ++i) {
            QCOMPARE(TreeNodes::imageIndex(aliasNode->child(i)), 3);
            QCOMPARE(TreeNodes::selectedIndex(aliasNode->child(i)), 4);
        }
        QCOMPARE(mapLines(s), (QStringList{u8("[name]"), sales + u8("=") + sales, u8("人事部=") + staff,
                                           u8("商品=商品"), u8("お客様=顧客")}));
        QVERIFY(s.boxes.boxes.isEmpty());

        // The name map goes with the window.
        s.form->close();
        QVERIFY(!s.form->isVisible());
        QVERIFY(!QFile::exists(QDir(s.folder).filePath(QStringLiteral("Temp_Table.dat"))));
    }

    void engineWithoutAliasesGivesTheRootAlone()
    {
        TableScenario s;
        s.start();
        QCOMPARE(s.form->TreeView1->topLevelItemCount(), 1);
        QCOMPARE(s.root()->childCount(), 0);
        QVERIFY(s.root()->isExpanded());
        QVERIFY(s.boxes.boxes.isEmpty());
    }

    void buildFailuresShowTheirErrorBox_data()
    {
        QTest::addColumn<QString>("broken");
        QTest::addColumn<int>("aliasesShown");
        // The alias list cannot be read: no root at all.
        QTest::newRow("alias list unreadable") << "aliases" << -1;
        // Recording refused: every alias stays, the last with picture 0, unexpanded.
        QTest::newRow("name map unwritable") << "map" << 2;
    }
    void buildFailuresShowTheirErrorBox()
    {
        QFETCH(QString, broken);
        QFETCH(int, aliasesShown);
        TableScenario s;
        QString alias;
        s.addAlias(Backend::Sqlite, u8("甲"), &alias);
        s.addAlias(Backend::Sqlite, u8("乙"), &alias);
        if (broken == QLatin1String("map"))
            QVERIFY(QDir(s.folder).mkdir(QStringLiteral("Temp_Table.dat")));
        s.start();
        if (broken == QLatin1String("aliases")) {
            // A folder where the alias file should be: the engine cannot read it.
            s.form.reset();
            s.boxes.boxes.clear();
            QFile::remove(s.temp.filePath(QStringLiteral("aliases.ini")));
            QVERIFY(QDir(s.temp.path()).mkdir(QStringLiteral("aliases.ini")));
            s.form = std::make_unique<TMainForm>();
        }
        QCOMPARE(s.boxes.boxes.size(), 1);
        const auto &box = s.boxes.boxes.first();
        QCOMPARE(box.caption, u8("エラー"));
        QCOMPARE(box.icon, ModalSeam::Icon::Error);
        QCOMPARE(box.buttons, QStringList{u8("OK")});
        QVERIFY(!box.text.isEmpty());
        if (aliasesShown < 0) {
            QCOMPARE(s.form->TreeView1->topLevelItemCount(), 0);
            return;
        }
        QVERIFY2(box.text.contains(QStringLiteral("Temp_Table.dat")), qPrintable(box.text));
        QCOMPARE(s.root()->childCount(), aliasesShown);
        for (int i = 0; i < aliasesShown; ++i)
            QCOMPARE(TreeNodes::imageIndex(s.root()->child(i)), i + 1 < aliasesShown ? 1 : 0);
        QVERIFY(!s.root()->isExpanded());
    }

    void listingRecordingFailureKeepsTheTablesAdded()
    {
        if (geteuid() == 0)
            QSKIP("root writes read-only files; run as an unprivileged user to check this");
        TableScenario s;
        QString alias;
        ScenarioDatabase *db = s.addAlias(Backend::Sqlite, u8("丙"), &alias);
        addTable(db, QStringLiteral("t1"));
        addTable(db, QStringLiteral("t2"));
        s.start();
        QFile map(QDir(s.folder).filePath(QStringLiteral("Temp_Table.dat")));
        QVERIFY(map.setPermissions(QFileDevice::ReadOwner | QFileDevice::ReadUser));
        QFile::Permissions folderMode = QFileInfo(s.folder).permissions();
        QVERIFY(QFile::setPermissions(s.folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        s.select(s.node(alias));
        QFile::setPermissions(s.folder, folderMode);
        QCOMPARE(s.boxes.boxes.size(), 1);
        QCOMPARE(s.boxes.boxes.first().caption, u8("エラー"));
        QCOMPARE(s.boxes.boxes.first().text,
                 QDir(s.folder).filePath(QStringLiteral("Temp_Table.dat")) + u8(" に書き込めません"));
        // Every table stays; the last one keeps picture 0, as its recording failed.
        QTreeWidgetItem *aliasNode = s.node(alias);
        QCOMPARE(TableScenario::childTexts(aliasNode), (QStringList{QStringLiteral("t1"), QStringLiteral("t2")}));
        QCOMPARE(TreeNodes::imageIndex(aliasNode->child(0)), 3);
        QCOMPARE(TreeNodes::imageIndex(aliasNode->child(1)), 0);
        // Listed from now on: another activation asks nothing.
        s.select(s.root());
        s.select(aliasNode);
        QCOMPARE(s.boxes.boxes.size(), 1);
        QCOMPARE(aliasNode->childCount(), 2);
    }

    void aliasWithoutTablesIsAskedAgain()
    {
        TableScenario s;
        QString alias;
        ScenarioDatabase *db = s.addAlias(Backend::Sqlite, u8("空"), &alias);
        s.start();
        QTreeWidgetItem *aliasNode = s.node(alias);
        s.click(aliasNode);
        QCOMPARE(aliasNode->childCount(), 0);
        addTable(db, u8("新表"));
        s.select(s.root());
        s.select(aliasNode);
        QCOMPARE(TableScenario::childTexts(aliasNode), QStringList{u8("新表")});
        // Listed once per run: a later table does not appear.
        addTable(db, u8("後表"));
        s.select(s.root());
        s.click(aliasNode);
        QCOMPARE(TableScenario::childTexts(aliasNode), QStringList{u8("新表")});
        QVERIFY(s.boxes.boxes.isEmpty());
    }

    // Names the name map cannot tell apart (two aliases with one display name,
    // two tables whose names differ in letter case): a click opens, and titles,
    // the node that was clicked. A node whose text was edited is looked up in
    // the map under its new text.
    void clickOpensTheNodeThatWasClicked_data()
    {
        QTest::addColumn<Backend>("backend");
        QTest::addColumn<QString>("lower");
        QTest::addColumn<QString>("upper");
        QTest::newRow("PostgreSQL, letter case") << Backend::Postgres << "Items" << "ITEMS";
        // SQLite folds ASCII letters in names, quoted or not; not full-width ones.
        QTest::newRow("SQLite, full-width letter case") << Backend::Sqlite << u8("Ｉｔｅｍｓ") << u8("ＩＴＥＭＳ");
    }
    void clickOpensTheNodeThatWasClicked()
    {
        QFETCH(Backend, backend);
        QFETCH(QString, lower);
        QFETCH(QString, upper);
        TableScenario s;
        QString first, second;
        ScenarioDatabase *firstDb = s.addAlias(backend, QStringLiteral("first"), &first);
        ScenarioDatabase *secondDb = s.addAlias(backend, QStringLiteral("second"), &second);
        QVERIFY2(firstDb->error().isEmpty(), qPrintable(firstDb->error()));
        QVERIFY2(secondDb->error().isEmpty(), qPrintable(secondDb->error()));
        const auto addValued = [](ScenarioDatabase *db, const QString &table, const QString &value) {
            QCOMPARE(db->exec(QStringLiteral("CREATE TABLE \"%1\" (id INTEGER PRIMARY KEY, v TEXT)").arg(table)),
                     QString());
            QCOMPARE(db->exec(QStringLiteral("INSERT INTO \"%1\" VALUES (1, '%2')").arg(table, value)), QString());
        };
        addValued(firstDb, lower, QStringLiteral("first lower"));
        addValued(firstDb, upper, QStringLiteral("first upper"));
        addValued(secondDb, lower, QStringLiteral("second lower"));
        s.writeFile(QStringLiteral("Name.txt"),
                    TableScenario::cp932(QStringLiteral("[name]\r\n%1=共有\r\n%2=共有\r\n").arg(first, second)));
        s.writeFile(lower + QStringLiteral(".txt"), TableScenario::cp932(QStringLiteral("小\r\n")));
        s.writeFile(upper + QStringLiteral(".txt"), TableScenario::cp932(QStringLiteral("大\r\n")));
        s.start();
        QCOMPARE(TableScenario::childTexts(s.root()), (QStringList{u8("共有"), u8("共有")}));
        // The map is written as ever: one line for the shared text, the later alias.
        QCOMPARE(mapLines(s), (QStringList{u8("[name]"), u8("共有=") + second}));

        QTreeWidgetItem *firstNode = s.root()->child(0);
        QTreeWidgetItem *secondNode = s.root()->child(1);
        s.click(firstNode);
        QCOMPARE(firstNode->childCount(), 2);
        const auto opens = [&](QTreeWidgetItem *node, const QString &alias, const QString &table,
                               const QString &value, const QString &title) {
            s.click(node);
            QVERIFY2(s.boxes.boxes.isEmpty(), qPrintable(s.boxes.texts().join(u'\n')));
            QCOMPARE(s.form->Table1->DatabaseName(), alias);
            QCOMPARE(s.form->Table1->TableName(), table);
            QCOMPARE(s.form->Table1->FieldByName(QStringLiteral("v"))->AsString(), value);
            QCOMPARE(s.form->Table1->Fields()[0]->DisplayLabel(), title);
            QCOMPARE(s.form->Name_Panel->text(), u8("エリアス名：") + alias + u8("  テーブル名：") + table);
        };
        opens(s.node(lower, firstNode), first, lower, QStringLiteral("first lower"),
              u8("小"));
        opens(s.node(upper, firstNode), first, upper, QStringLiteral("first upper"),
              u8("大"));
        s.click(secondNode);
        QCOMPARE(TableScenario::childTexts(secondNode), QStringList{lower});
        opens(secondNode->child(0), second, lower, QStringLiteral("second lower"), u8("小"));

        // Edited in place: the node is looked up under its new text.
        TIniFile(QDir(s.folder).filePath(QStringLiteral("Temp_Table.dat")))
            .WriteString(QStringLiteral("name"), u8("改名"), upper);
        QTreeWidgetItem *edited = s.node(lower, firstNode);
        edited->setText(0, u8("改名"));
        opens(edited, first, upper, QStringLiteral("first upper"), u8("大"));
    }

    // A failing activation shows its box once per click, and each new click or
    // keyboard move tries again.
    void eachFailureShowsItsBoxOnce_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::newRow("table dropped after listing") << "dropped";
        QTest::newRow("unreadable column-title file") << "titles";
        QTest::newRow("alias that cannot be listed") << "alias";
    }
    void eachFailureShowsItsBoxOnce()
    {
        QFETCH(QString, failure);
        if (failure == QLatin1String("titles") && geteuid() == 0)
            QSKIP("root reads files whatever their modes; run as an unprivileged user to check this");
        TableScenario s;
        QString alias;
        ScenarioDatabase *db = s.addAlias(Backend::Sqlite, u8("失敗"), &alias);
        addTable(db, QStringLiteral("good"));
        addTable(db, QStringLiteral("bad"));
        QString broken = alias;
        if (failure == QLatin1String("alias")) {
            broken = TableScenario::uniqueAlias(QStringLiteral("broken"));
            s.addAliasText(QStringLiteral("[%1]\nDriver=SQLITE\nDatabase=%2\n")
                               .arg(broken, s.temp.filePath(QStringLiteral("no/such/folder/x.db"))));
        }
        s.start();
        s.click(s.node(alias));
        QTreeWidgetItem *good = s.node(QStringLiteral("good"), s.node(alias));
        QTreeWidgetItem *target = s.node(QStringLiteral("bad"), s.node(alias));
        if (failure == QLatin1String("dropped")) {
            QCOMPARE(db->exec(QStringLiteral("DROP TABLE bad")), QString());
        } else if (failure == QLatin1String("titles")) {
            s.writeFile(QStringLiteral("bad.txt"), QByteArrayLiteral("title\r\n"));
            QVERIFY(QFile::setPermissions(QDir(s.folder).filePath(QStringLiteral("bad.txt")), {}));
        } else {
            target = s.node(broken);
        }
        QVERIFY(s.boxes.boxes.isEmpty());

        s.click(target);
        QCOMPARE(s.boxes.boxes.size(), 1);
        const QString text = s.boxes.boxes.first().text;
        if (failure == QLatin1String("titles"))
            QCOMPARE(text, u8("アクセスが拒否されました"));
        else if (failure == QLatin1String("dropped"))
            QCOMPARE(text, u8("テーブル 'bad' が見つかりません"));
        else
            QCOMPARE(text, u8("エリアス '%1' のデータベースファイル '%2' が見つかりません")
                               .arg(broken, s.temp.filePath(QStringLiteral("no/such/folder/x.db"))));
        // Once more on the selected node: it runs again, once.
        s.click(target);
        QCOMPARE(s.boxes.texts(), QStringList(2, text));
        // Elsewhere and back by keyboard, then a click on the selected node.
        s.click(good);
        QCOMPARE(s.boxes.boxes.size(), 2);
        QVERIFY(s.form->Table1->Active());
        s.select(target);
        QCOMPARE(s.boxes.texts(), QStringList(3, text));
        s.click(target);
        QCOMPARE(s.boxes.texts(), QStringList(4, text));
    }

    void aliasThatFailsToListStaysUnlisted_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("missing folder") << "folder";
        QTest::newRow("edited node text") << "edited";
    }
    void aliasThatFailsToListStaysUnlisted()
    {
        QFETCH(QString, kind);
        TableScenario s;
        const QString alias = TableScenario::uniqueAlias(QStringLiteral("broken"));
        s.addAliasText(QStringLiteral("[%1]\nDriver=SQLITE\nDatabase=%2\n")
                           .arg(alias, s.temp.filePath(QStringLiteral("no/such/folder/x.db"))));
        s.start();
        QTreeWidgetItem *aliasNode = s.node(alias);
        if (kind == QLatin1String("edited"))
            aliasNode->setText(0, u8("改名した"));
        for (int attempt = 1; attempt <= 2; ++attempt) {
            s.select(attempt == 1 ? aliasNode : s.root());
            s.select(aliasNode);
            QCOMPARE(s.boxes.boxes.size(), attempt);
            QCOMPARE(s.boxes.boxes.last().caption, u8("エラー"));
            // An edited text is in no map: the engine is asked for the empty alias name.
            QCOMPARE(s.boxes.boxes.last().text,
                     kind == QLatin1String("edited")
                         ? u8("エリアス '' が見つかりません")
                         : u8("エリアス '%1' のデータベースファイル '%2' が見つかりません")
                               .arg(alias, s.temp.filePath(QStringLiteral("no/such/folder/x.db"))));
            QCOMPARE(aliasNode->childCount(), 0);
        }
    }

    // A file the engine cannot open: the box names the file by its full path.
    void unreadableDatabaseFileIsNamedInTheBox()
    {
        if (geteuid() == 0)
            QSKIP("root reads files whatever their modes; run as an unprivileged user to check this");
        TableScenario s;
        QString alias;
        ScenarioDatabase *db = s.addAlias(Backend::Sqlite, u8("閉"), &alias);
        addTable(db, QStringLiteral("t"));
        const QString file = s.temp.filePath(QStringLiteral("db%1.sqlite").arg(alias.mid(1)));
        QVERIFY2(QFile::exists(file), qPrintable(file));
        QVERIFY(QFile::setPermissions(file, {}));
        s.start();
        s.click(s.node(alias));
        QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        QCOMPARE(s.boxes.boxes.size(), 1);
        QVERIFY2(s.boxes.boxes.first().text.contains(QDir::cleanPath(file)), qPrintable(s.boxes.boxes.first().text));
        QCOMPARE(s.node(alias)->childCount(), 0);
    }

    // A server that wants a password: the login dialog comes in the listing.
    void loginAskedWhileListing_data()
    {
        QTest::addColumn<bool>("accept");
        QTest::newRow("password given") << true;
        QTest::newRow("login cancelled") << false;
    }
    void loginAskedWhileListing()
    {
        QFETCH(bool, accept);
        QUORVEL_REQUIRE_POSTGRES();
        const QString user = qEnvironmentVariable("QUORVEL_TEST_PG_LOGIN_USER");
        const QString password = qEnvironmentVariable("QUORVEL_TEST_PG_LOGIN_PASSWORD");
        QVERIFY2(!user.isEmpty() && !password.isEmpty(),
                 "QUORVEL_TEST_PG_LOGIN_USER / _PASSWORD are not set (scripts/pg.sh start)");
        TableScenario s;
        QString alias;
        ScenarioDatabase *db = s.addAlias(Backend::Postgres, u8("保護"), &alias, user);
        QVERIFY2(db->error().isEmpty(), qPrintable(db->error()));
        QCOMPARE(db->exec(QStringLiteral("CREATE TABLE guarded (id INTEGER PRIMARY KEY)")), QString());
        QCOMPARE(db->exec(QStringLiteral("GRANT SELECT ON guarded TO %1").arg(user)), QString());
        s.boxes.onDialog = [&](QDialog &dialog) {
            auto *field = dialog.findChild<QLineEdit *>(QStringLiteral("Password"));
            if (!field || !accept)
                return int(QDialog::Rejected);
            field->setText(password);
            return int(QDialog::Accepted);
        };
        s.start();
        s.click(s.node(alias));
        if (accept) {
            QCOMPARE(s.boxes.dialogs, QStringList{QStringLiteral("LoginDialog")});
            QCOMPARE(TableScenario::childTexts(s.node(alias)), QStringList{QStringLiteral("guarded")});
            QVERIFY(s.boxes.boxes.isEmpty());
        } else {
            // The click's own run does not ask again after the cancelled login.
            QCOMPARE(s.boxes.dialogs.size(), 1);
            QCOMPARE(s.boxes.boxes.size(), 1);
            QCOMPARE(s.boxes.boxes.first().caption, u8("エラー"));
            QVERIFY(!s.boxes.boxes.first().text.contains(password));
            QCOMPARE(s.node(alias)->childCount(), 0);
        }
    }

    void activationsByClickAndByKeyboard()
    {
        TableScenario s;
        QString alias;
        ScenarioDatabase *db = s.addAlias(Backend::Sqlite, u8("売上"), &alias);
        addTable(db, QStringLiteral("alpha"));
        addTable(db, QStringLiteral("beta"));
        s.start();
        s.click(s.node(alias));
        QCOMPARE(s.node(alias)->childCount(), 2); // the second run found the children
        QTreeWidgetItem *alpha = s.node(QStringLiteral("alpha"), s.node(alias));
        QTreeWidgetItem *beta = s.node(QStringLiteral("beta"), s.node(alias));

        // A click that moves the selection runs twice: opened, closed, opened.
        s.opens = 0;
        s.click(alpha);
        QCOMPARE(s.opens, 2);
        QVERIFY(s.form->Table1->Active());
        // A click on the selected node runs once.
        s.click(alpha);
        QCOMPARE(s.opens, 3);
        // The keyboard's move runs once.
        QTest::keyClick(s.form->TreeView1, Qt::Key_Down);
        QCOMPARE(s.form->TreeView1->currentItem(), beta);
        QCOMPARE(s.opens, 4);
        QCOMPARE(s.form->Table1->TableName(), QStringLiteral("beta"));
        QVERIFY(s.boxes.boxes.isEmpty());
    }

    // The question shown by the change run takes the mouse release with it; the
    // click's run must follow all the same.
    void clickRunFollowsAModalBoxThatTookTheRelease()
    {
        TableScenario s;
        ScenarioDatabase *db = nullptr;
        QTreeWidgetItem *aliasNode = openAlphaBesideBeta(s, db);
        s.postEdit(QStringLiteral("v"), QStringLiteral("changed"));

        // The question is answered "No"; only the press reaches the tree.
        int questions = 0;
        answerAfterAModalMoment([&questions](const ModalSeam::MessageBoxRequest &request) {
            ++questions;
            return int(request.buttons.indexOf(u8("いいえ(&N)")));
        });
        QTreeWidgetItem *beta = s.node(QStringLiteral("beta"), aliasNode);
        s.opens = 0;
        mouseOn(s, beta, true);
        QTRY_COMPARE(s.opens, 2);
        QCOMPARE(questions, 1);
        QCOMPARE(s.form->Table1->TableName(), QStringLiteral("beta"));
        QCOMPARE(db->column(QStringLiteral("SELECT v FROM alpha ORDER BY id")), (QStringList{"a", "b"}));
        // The release that arrives late (the box had none to take) runs nothing more.
        mouseOn(s, beta, false);
        QCoreApplication::processEvents();
        QCOMPARE(s.opens, 2);
        ModalSeam::setMessageBoxHandler({});
    }

    // The error box of the change run takes the mouse release with it; the
    // click's run that follows in its place shows no second box.
    void failureBoxThatTookTheReleaseIsShownOnce()
    {
        TableScenario s;
        ScenarioDatabase *db = nullptr;
        QTreeWidgetItem *aliasNode = openAlphaBesideBeta(s, db);
        QCOMPARE(db->exec(QStringLiteral("DROP TABLE beta")), QString());

        int boxes = 0;
        answerAfterAModalMoment([&boxes](const ModalSeam::MessageBoxRequest &) {
            ++boxes;
            return 0;
        });
        QTreeWidgetItem *beta = s.node(QStringLiteral("beta"), aliasNode);
        mouseOn(s, beta, true);
        QTRY_COMPARE(boxes, 1);
        // Let the queued click run, then nothing more is shown.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        QCOMPARE(boxes, 1);
        mouseOn(s, beta, false);
        QCoreApplication::processEvents();
        QCOMPARE(boxes, 1);
        // A new click tries again.
        s.click(beta);
        QCOMPARE(boxes, 2);
        ModalSeam::setMessageBoxHandler({});
    }

    void nodesThatOpenNothingStillCloseTheTable_data()
    {
        QTest::addColumn<QString>("target");
        QTest::newRow("root") << "root";
        QTest::newRow("no selection") << "none";
        QTest::newRow("listed alias") << "alias";
    }
    void nodesThatOpenNothingStillCloseTheTable()
    {
        QFETCH(QString, target);
        TableScenario s;
        QString alias;
        ScenarioDatabase *db = s.addAlias(Backend::Sqlite, u8("売上"), &alias);
        addTable(db, QStringLiteral("alpha"));
        s.start();
        s.click(s.node(alias));
        QTreeWidgetItem *aliasNode = s.node(alias);
        s.click(s.node(QStringLiteral("alpha"), aliasNode));
        s.postEdit(QStringLiteral("v"), QStringLiteral("kept"));
        s.boxes.answer(u8("はい(&Y)"));
        s.opens = 0;
        if (target == QLatin1String("root"))
            s.select(s.root());
        else if (target == QLatin1String("alias"))
            s.select(aliasNode);
        else
            s.select(nullptr);
        QCOMPARE(s.boxes.texts(), QStringList{u8("レコードが変更されました。テーブルを更新しますか？")});
        QVERIFY(!s.form->Table1->Active());
        QVERIFY(!s.form->DBGrid1->isVisible());
        QCOMPARE(s.form->Name_Panel->text(), QString());
        QCOMPARE(s.opens, 0);
        QCOMPARE(aliasNode->childCount(), 1);
        QCOMPARE(s.form->tableEditor().CurrentDatabaseIndex(), -1);
        QCOMPARE(db->column(QStringLiteral("SELECT v FROM alpha WHERE id = 1")), QStringList{"kept"});
    }
};

QTEST_MAIN(DatabaseTreeTest)
#include "tst_databasetree.moc"

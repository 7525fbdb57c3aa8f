#include "HostileFile.h"
#include "TableScenario.h"
#include "settings/OuterFrame.h"

#include "data/Session.h"

#include <QDir>
#include <QFileInfo>
#include <QHeaderView>

// Files beside the program as a careless or hostile folder may hold them: the
// window starts, lists, opens and closes without hanging or eating memory,
// shows the error the file deserves, and loses no file.
class HostileFilesTest : public QObject {
    Q_OBJECT

    static QString u8(const char *text) { return QString::fromUtf8(text); }

private Q_SLOTS:
    // Each row: which file is hostile and how, and the boxes the whole run
    // (start, listing the alias, opening its table, closing) shows. "%1"
    // stands for the file's full path.
    void runWithHostileFile_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("boxes");
        QTest::addColumn<bool>("tableOpens");

        const QStringList cannotWrite{u8("%1 に書き込めません.")};
        for (const char *kind : {"fifo", "dev-zero", "directory", "oversized", "unreadable"}) {
            const QString k = QString::fromLatin1(kind);
            QTest::addRow("Quorvel.ini as %s", kind) << "Quorvel.ini" << k << cannotWrite << true;
            QTest::addRow("Name.txt as %s", kind) << "Name.txt" << k << QStringList() << true;
        }
        // A column-title file that is no regular file fails the opening with
        // the I/O error; a directory is no file at all.
        QTest::addRow("column titles as fifo") << "items.txt" << "fifo" << QStringList{u8("I/O エラー (22)")} << false;
        QTest::addRow("column titles as dev-zero")
            << "items.txt" << "dev-zero" << QStringList{u8("I/O エラー (22)")} << false;
        QTest::addRow("column titles as directory") << "items.txt" << "directory" << QStringList() << true;
        QTest::addRow("column titles as oversized")
            << "items.txt" << "oversized" << QStringList{u8("I/O エラー (27)")} << false;
        QTest::addRow("column titles as unreadable")
            << "items.txt" << "unreadable" << QStringList{u8("アクセスが拒否されました")} << false;
    }
    void runWithHostileFile()
    {
        QFETCH(QString, file);
        QFETCH(QString, kind);
        QFETCH(QStringList, boxes);
        QFETCH(bool, tableOpens);
        if (kind == QLatin1String("unreadable") && geteuid() == 0)
            QSKIP("root reads files whatever their modes; run as an unprivileged user to check this");

        TableScenario s;
        QString alias;
        ScenarioDatabase *db = s.addAlias(Backend::Sqlite, QStringLiteral("Files"), &alias);
        QCOMPARE(db->error(), QString());
        QCOMPARE(db->exec(QStringLiteral("CREATE TABLE items (id INTEGER PRIMARY KEY, v VARCHAR(20))")), QString());
        QCOMPARE(db->exec(QStringLiteral("INSERT INTO items VALUES (1, 'kept')")), QString());
        const QString path = QDir(s.folder).filePath(file);
        QVERIFY(makeHostileFile(kind, path));

        s.start();
        QTreeWidgetItem *aliasNode = s.node(alias);
        QVERIFY(aliasNode);
        s.click(aliasNode);
        QTreeWidgetItem *table = s.node(QStringLiteral("items"), aliasNode);
        QVERIFY(table);
        s.click(table);
        QCOMPARE(s.form->Table1->Active(), tableOpens);
        if (tableOpens)
            QCOMPARE(s.form->Table1->FieldByName(QStringLiteral("v"))->AsString(), QStringLiteral("kept"));
        QVERIFY(s.form->close());
        QVERIFY(!s.form->isVisible());

        // Which boxes, each with its text; how often a click shows one is the tree's business.
        QStringList expected;
        for (const QString &box : boxes)
            expected << box.arg(path);
        QStringList shown = s.boxes.texts();
        shown.removeDuplicates();
        QCOMPARE(shown, expected);
        QVERIFY(isStillHostile(kind, path));
        QCOMPARE(db->column(QStringLiteral("SELECT v FROM items")), QStringList{QStringLiteral("kept")});
        if (file != QLatin1String("Quorvel.ini"))
            QVERIFY(QFileInfo(QDir(s.folder).filePath(QStringLiteral("Quorvel.ini"))).isFile());
    }

    // The name map and the alias file are met at start-up, while the alias
    // level of the tree is built: its own error box, and the window goes on.
    void startWithHostileMapOrAliasFile_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("box");
        for (const char *kind : {"fifo", "dev-zero", "directory", "oversized"}) {
            const QString k = QString::fromLatin1(kind);
            QTest::addRow("Temp_Table.dat as %s", kind) << "Temp_Table.dat" << k << u8("%1 に書き込めません");
            QTest::addRow("aliases.ini as %s", kind)
                << "aliases.ini" << k
                << u8("エリアスファイル '%1' を読み込めません: ")
                       + (k == QLatin1String("oversized") ? u8("16 MiB を超えています") : u8("通常のファイルではありません"));
        }
    }
    void startWithHostileMapOrAliasFile()
    {
        QFETCH(QString, file);
        QFETCH(QString, kind);
        QFETCH(QString, box);
        TableScenario s;
        const QString path = QDir(s.folder).filePath(file);
        QVERIFY(makeHostileFile(kind, path));
        if (file == QLatin1String("aliases.ini")) {
            qputenv("QUORVEL_ALIASES", path.toLocal8Bit());
            Session::instance().setAliasFile(path);
            s.form = std::make_unique<TMainForm>();
            s.form->show();
            QVERIFY(QTest::qWaitForWindowExposed(s.form.get()));
        } else {
            s.addAliasText(QStringLiteral("[%1]\nDriver=SQLITE\nDatabase=x.db\n").arg(TableScenario::uniqueAlias(QStringLiteral("Map"))));
            s.start();
        }
        QStringList shown = s.boxes.texts();
        shown.removeDuplicates();
        QCOMPARE(shown, QStringList{box.arg(path)});
        QVERIFY(s.form->isVisible());
        QVERIFY(isStillHostile(kind, path));
        QVERIFY(s.form->close());
        QVERIFY(!s.form->isVisible());
        if (file == QLatin1String("aliases.ini"))
            QVERIFY(isStillHostile(kind, path));
    }

    // Settings files as other editors leave them: found, applied, and written
    // back without losing a byte of what the program does not write.
    void settingsFileAsOtherEditorsLeaveIt_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("keptStart");
        QTest::addColumn<QByteArray>("lineEnd");
        const QByteArray keys("[MainForm]\r\nTop=30\r\nLeft=40\r\n");
        QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBF" + keys) << QByteArray("\xEF\xBB\xBF[MainForm]\r\n")
                                         << QByteArray("\r\n");
        QTest::newRow("bare CR line ends") << QByteArray("[MainForm]\rTop=30\rLeft=40\r") << QByteArray("[MainForm]\r")
                                           << QByteArray("\r");
        const QByteArray longLine = "; " + QByteArray(10 * 1024 * 1024, 'x') + "\r\n";
        QTest::newRow("10 MB line") << QByteArray(longLine + keys) << QByteArray(longLine + "[MainForm]\r\n")
                                    << QByteArray("\r\n");
    }
    void settingsFileAsOtherEditorsLeaveIt()
    {
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, keptStart);
        QFETCH(QByteArray, lineEnd);
        TableScenario s;
        s.writeFile(QStringLiteral("Quorvel.ini"), before);
        s.start();
        QCOMPARE(OuterFrame::geometry(s.form.get()).topLeft(), QPoint(40, 30));
        QVERIFY(s.form->close());
        QVERIFY(s.boxes.boxes.isEmpty());
        const QByteArray after = s.readFile(QStringLiteral("Quorvel.ini"));
        QVERIFY(after.startsWith(keptStart));
        // One section, every key once, each line ended as the file's lines are.
        QCOMPARE(after.count("[MainForm]"), 1);
        QCOMPARE(after.count(QByteArray("Top=") ), 1);
        QCOMPARE(after.count(QByteArray("FontToolBar=True" + lineEnd)), 1);
        QVERIFY(after.endsWith(lineEnd));
    }
};

QTEST_MAIN(HostileFilesTest)
#include "tst_hostilefiles.moc"

/*
 * Drives the main window through one edit of a SQLite table and then closes it while Quorvel.ini
 * is read-only. The two rows differ only in the answer to the question about changes, and so in
 * what the database holds afterwards. The order matters: the file is protected after the edit, and
 * the answers are lined up before the close.
 */
#include "TableScenario.h"

#include <QDir>
#include <unistd.h>

// A settings file that cannot be written must not trap the user in the
// window: its error is shown, and the close still asks about the open
// table's changes, ends its transaction and removes the name map.
class MendedCloseTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void readOnlySettingsFile_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QStringList>("rows");
        // Answers are given by button caption, with the accelerator mark included.
        QTest::newRow("Yes commits") << u8("はい(&Y)") << QStringList{QStringLiteral("changed")};
        QTest::newRow("No rolls back") << u8("いいえ(&N)") << QStringList{QStringLiteral("original")};
    }
    void readOnlySettingsFile()
    {
        if (geteuid() == 0)
            QSKIP("needs an unprivileged user");
        QFETCH(QString, answer);
        QFETCH(QStringList, rows);

        TableScenario s;
        QString alias;
        ScenarioDatabase *db = s.addAlias(Backend::Sqlite, QStringLiteral("Sales"), &alias);
        QCOMPARE(db->error(), QString());
        QCOMPARE(db->exec(QStringLiteral("CREATE TABLE items (id INTEGER PRIMARY KEY, v VARCHAR(20))")), QString());
        QCOMPARE(db->exec(QStringLiteral("INSERT INTO items VALUES (1, 'original')")), QString());
        const QByteArray settings("[MainForm]\r\nTop=10\r\nLeft=20\r\n");
        s.writeFile(QStringLiteral("Quorvel.ini"), settings);
        const QString settingsPath = QDir(s.folder).filePath(QStringLiteral("Quorvel.ini"));
        const QString mapPath = QDir(s.folder).filePath(QStringLiteral("Temp_Table.dat"));

        s.start();
        QTreeWidgetItem *aliasNode = s.node(alias);
        QVERIFY(aliasNode);
        s.click(aliasNode);
        QTreeWidgetItem *table = s.node(QStringLiteral("items"), aliasNode);
        QVERIFY(table);
        s.click(table);
        QVERIFY(s.form->Table1->Active());
        s.postEdit(QStringLiteral("v"), QStringLiteral("changed"));
        // Shows that the map exists before the close, so that its absence afterwards means it was
        // removed.
        QVERIFY(QFile::exists(mapPath));
        QVERIFY(QFile::setPermissions(settingsPath, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
        // Boxes shown so far are dropped, so the count and the positions checked below concern the
        // close alone.
        s.boxes.boxes.clear();

        // The answers follow the order of the boxes: first OK for the settings error, then the
        // reply about the changed record.
        s.boxes.answer(QStringLiteral("OK"));
        s.boxes.answer(answer);
        QVERIFY(s.form->close());

        QCOMPARE(s.boxes.boxes.size(), 2);
        const ModalSeam::MessageBoxRequest &error = s.boxes.boxes.at(0);
        QCOMPARE(error.caption, QStringLiteral("Quorvel"));
        QCOMPARE(error.text, u8("%1 に書き込めません.").arg(settingsPath));
        QCOMPARE(error.icon, ModalSeam::Icon::Error);
        QCOMPARE(error.buttons, QStringList{QStringLiteral("OK")});
        QCOMPARE(s.boxes.boxes.at(1).text, u8("レコードが変更されました。テーブルを更新しますか？"));

        QVERIFY(!s.form->isVisible());
        QVERIFY(!s.form->Table1->Active());
        QVERIFY(!QFile::exists(mapPath));
        // Read through the scenario's own database object, not the form: Yes must leave "changed",
        // No "original".
        QCOMPARE(db->column(QStringLiteral("SELECT v FROM items")), rows);
        // The failed write must not have shortened or altered the settings either.
        QCOMPARE(s.readFile(QStringLiteral("Quorvel.ini")), settings);
    }
};

QTEST_MAIN(MendedCloseTest)
#include "tst_mendedclose.moc"

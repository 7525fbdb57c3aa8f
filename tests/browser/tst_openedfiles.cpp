/*
 * Runs the form's OpenFiles on real files in a scenario's temporary directory, then compares the
 * tree's nodes and the recorded message boxes with what is expected. The tests that open files lay
 * out files and aliases first, call start(), and only then open. In the first test the paths come
 * from fileArguments, which turns a command line into absolute paths; the last test checks that
 * step alone, without a window. Two static helpers write the input, one through SQLite and one as
 * raw bytes.
 */
#include "HostileFile.h"
#include "TableScenario.h"

#include "app/FileArguments.h"

#include <QSqlDatabase>
#include <QSqlQuery>

// Database files handed to the window for one run (the command line, or a
// second start): alias nodes at the end of the alias level, the first one
// selected and listed; anything that is no database reported by name, and
// never created.
class OpenedFilesTest : public QObject {
    Q_OBJECT

    // An SQLite file at `path` holding the tables `tables`.
    static void makeDatabase(const QString &path, const QStringList &tables)
    {
        // One fixed connection name serves every call, because each call removes it again at the
        // end.
        const QString connection = QStringLiteral("maker");
        {
            // The inner block destroys the QSqlDatabase before removeDatabase runs; Qt warns that
            // the connection is still in use if a copy is alive then.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
            db.setDatabaseName(path);
            QVERIFY(db.open());
            for (const QString &table : tables)
                QVERIFY(QSqlQuery(db).exec(QStringLiteral("CREATE TABLE \"%1\" (id INTEGER PRIMARY KEY)").arg(table)));
            db.close();
        }
        QSqlDatabase::removeDatabase(connection);
    }
    static void writeBytes(const QString &path, const QByteArray &bytes)
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The QFile destructor flushes and closes, so the bytes are on disk on return. With empty
        // bytes the open alone leaves a file of length zero.
        file.write(bytes);
    }

private Q_SLOTS:
    // quorvel a.db missing.db b.txt c.db
    void goodFilesOpenAndTheOthersAreReported()
    {
        TableScenario s;
        QString alias;
        ScenarioDatabase *db = s.addAlias(Backend::Sqlite, u8("既存"), &alias);
        QCOMPARE(db->exec(QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY)")), QString());
        const QString dir = s.temp.filePath(QStringLiteral("files"));
        QVERIFY(QDir().mkpath(dir));
        makeDatabase(dir + QStringLiteral("/a.db"), {QStringLiteral("items"), u8("顧客")});
        makeDatabase(dir + QStringLiteral("/c.db"), {QStringLiteral("other")});
        writeBytes(dir + QStringLiteral("/b.txt"), "plain text, no database\n");
        s.start();
        // Taken after start(), so that only what OpenFiles changes can show up in the comparison
        // below: opened files must not be saved to the alias list.
        const QByteArray aliasesBefore = [&] {
            QFile file(s.temp.filePath(QStringLiteral("aliases.ini")));
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        }();

        const QString before = QDir::currentPath();
        // Relative names are resolved against the directory current during fileArguments. It is
        // restored before OpenFiles, so a path left as plain "a.db" would no longer be found.
        QVERIFY(QDir::setCurrent(dir));
        const QStringList files = fileArguments(
            {QStringLiteral("quorvel"), QStringLiteral("a.db"), QStringLiteral("missing.db"), QStringLiteral("b.txt"),
             dir + QStringLiteral("/c.db")});
        QDir::setCurrent(before);
        s.form->OpenFiles(files);

        // The boxes come in argument order, and neither bad file keeps the later c.db from
        // opening.
        QCOMPARE(s.boxes.texts(),
                 (QStringList{u8("ファイル '%1/missing.db' が見つかりません").arg(dir),
                              u8("'%1/b.txt' は SQLite のデータベースファイルではありません").arg(dir)}));
        for (const auto &box : s.boxes.boxes)
            QCOMPARE(box.caption, u8("エラー"));
        QCOMPARE(TableScenario::childTexts(s.root()),
                 (QStringList{alias, QStringLiteral("a.db"), QStringLiteral("c.db")}));
        QCOMPARE(s.form->TreeView1->currentItem(), s.node(QStringLiteral("a.db")));
        QCOMPARE(TableScenario::childTexts(s.node(QStringLiteral("a.db"))), (QStringList{QStringLiteral("items"), u8("顧客")}));
        // c.db holds the table "other", yet has no children: only the selected first file is
        // listed at once.
        QCOMPARE(s.node(QStringLiteral("c.db"))->childCount(), 0);
        // SQLite creates a missing file when it opens one for writing, so the existence check has
        // to come before any connection.
        QVERIFY(!QFile::exists(dir + QStringLiteral("/missing.db")));
        QCOMPARE(QDir(dir).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
                 (QStringList{QStringLiteral("a.db"), QStringLiteral("b.txt"), QStringLiteral("c.db")}));
        QFile aliases(s.temp.filePath(QStringLiteral("aliases.ini")));
        QVERIFY(aliases.open(QIODevice::ReadOnly));
        QCOMPARE(aliases.readAll(), aliasesBefore);

        // The file's alias opens its tables as any alias does.
        s.click(s.node(u8("顧客"), s.node(QStringLiteral("a.db"))));
        QVERIFY(s.form->Table1->Active());
        // Still the two boxes from OpenFiles; opening the table added none.
        QCOMPARE(s.boxes.boxes.size(), 2);
    }

    void whatIsNoDatabaseIsReportedByName_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message"); // %1: the path
        QTest::addRow("directory") << "directory" << u8("'%1' は通常のファイルではありません");
        // Opening a FIFO for reading normally blocks until a writer comes, so a plain open would
        // hang the test here instead of failing it.
        QTest::addRow("FIFO without a writer") << "fifo" << u8("'%1' は通常のファイルではありません");
        QTest::addRow("device") << "dev-zero" << u8("'%1' は通常のファイルではありません");
        QTest::addRow("header of another format") << "zip" << u8("'%1' は SQLite のデータベースファイルではありません");
        QTest::addRow("shorter than a header") << "short" << u8("'%1' は SQLite のデータベースファイルではありません");
        QTest::addRow("unreadable") << "unreadable" << u8("ファイル '%1' を開けません: Permission denied");
    }
    void whatIsNoDatabaseIsReportedByName()
    {
        QFETCH(QString, kind);
        QFETCH(QString, message);
        if (kind == QLatin1String("unreadable") && ::geteuid() == 0)
            QSKIP("file modes do not bind root");
        TableScenario s;
        const QString path = s.temp.filePath(QStringLiteral("bad.db"));
        // 4 + 60 = 64 bytes, more than the 16 of SQLite's leading signature, so this file is
        // refused for its content; the 6 bytes of the "short" case end before the signature does.
        if (kind == QLatin1String("zip"))
            writeBytes(path, QByteArray("PK\x03\x04", 4) + QByteArray(60, '\0'));
        else if (kind == QLatin1String("short"))
            writeBytes(path, "SQLite");
        else
            QVERIFY(makeHostileFile(kind, path));
        s.start();
        s.form->OpenFiles({path});
        QCOMPARE(s.boxes.texts(), QStringList{message.arg(path)});
        QCOMPARE(TableScenario::childTexts(s.root()), QStringList{});
        // The kinds built by makeHostileFile must also come through the refusal unchanged; the two
        // written here are exempt.
        QVERIFY(isStillHostile(kind, path) || kind == QLatin1String("zip") || kind == QLatin1String("short"));
    }

    // Read-only and empty files are databases; taken names get a number.
    void namesAndReadOnlyFiles()
    {
        TableScenario s;
        // Takes the name in capitals, and the comparison ignores case: x.db from folder one
        // becomes "x.db (2)", then two gives "(3)" and three gives "(4)".
        s.addAliasText(QStringLiteral("[X.DB]\nDriver=SQLITE\nDatabase=none.db\n"));
        for (const char *folder : {"one", "two", "three"})
            QVERIFY(QDir(s.temp.path()).mkdir(QString::fromLatin1(folder)));
        makeDatabase(s.temp.filePath(QStringLiteral("one/x.db")), {QStringLiteral("first")});
        makeDatabase(s.temp.filePath(QStringLiteral("two/x.db")), {QStringLiteral("second")});
        // SQLite treats a file of zero bytes as a database without tables, so it opens with no box
        // and no children.
        writeBytes(s.temp.filePath(QStringLiteral("three/x.db")), {});
        const QString readOnly = s.temp.filePath(QStringLiteral("one/x.db"));
        // Set only after makeDatabase, which has to write to the file.
        QVERIFY(QFile::setPermissions(readOnly, QFileDevice::ReadOwner));
        s.start();
        s.form->OpenFiles({readOnly, s.temp.filePath(QStringLiteral("two/x.db")),
                           s.temp.filePath(QStringLiteral("three/x.db"))});
        QVERIFY2(s.boxes.boxes.isEmpty(), qPrintable(s.boxes.texts().join(u'\n')));
        QCOMPARE(TableScenario::childTexts(s.root()), (QStringList{QStringLiteral("X.DB"), QStringLiteral("x.db (2)"),
                                                                   QStringLiteral("x.db (3)"), QStringLiteral("x.db (4)")}));
        QCOMPARE(TableScenario::childTexts(s.node(QStringLiteral("x.db (2)"))), QStringList{QStringLiteral("first")});
        // Unlike "x.db (2)", which was selected on opening, this node gets its tables only when
        // clicked.
        s.click(s.node(QStringLiteral("x.db (3)")));
        QCOMPARE(TableScenario::childTexts(s.node(QStringLiteral("x.db (3)"))), QStringList{QStringLiteral("second")});
        s.click(s.node(QStringLiteral("x.db (4)")));
        QVERIFY2(s.boxes.boxes.isEmpty(), qPrintable(s.boxes.texts().join(u'\n')));
        QCOMPARE(s.node(QStringLiteral("x.db (4)"))->childCount(), 0);
        QFile::setPermissions(readOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }

    void commandLine_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("files");
        const QString here = QDir::currentPath();
        QTest::addRow("none") << QStringList{"quorvel"} << QStringList{};
        // The ".." is folded away in the path itself; neither /data nor the files need to exist,
        // since missing files are left for OpenFiles to report.
        QTest::addRow("relative and absolute") << QStringList{"quorvel", "a.db", "/data/../b.db"}
                                               << QStringList{here + "/a.db", "/b.db"};
        // Only a "--" directly after the program name is dropped; "-x.db" is then an ordinary file
        // name.
        QTest::addRow("a leading -- is dropped") << QStringList{"quorvel", "--", "-x.db"} << QStringList{here + "/-x.db"};
        QTest::addRow("a later -- is a file") << QStringList{"quorvel", "a.db", "--"}
                                              << QStringList{here + "/a.db", here + "/--"};
    }
    void commandLine()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, files);
        QCOMPARE(fileArguments(arguments), files);
    }
};

// Supplies main() with the QApplication that the form's widgets need. The moc output is included
// below because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(OpenedFilesTest)
#include "tst_openedfiles.moc"

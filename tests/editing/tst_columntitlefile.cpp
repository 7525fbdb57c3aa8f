#include "editing/ColumnTitleFile.h"
#include "platform/Cp932.h"
#include "platform/Exceptions.h"

#include "HostileFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

// The column-title file's line rules, its CP932 text, its read errors, and the
// names that may reach a title file at all.
class ColumnTitleFileTest : public QObject {
    Q_OBJECT

    static QString u(const char *text) { return QString::fromUtf8(text); }

private Q_SLOTS:
    void splitsLinesByItsRules_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("empty file") << QByteArray() << QStringList();
        QTest::newRow("one line, no line end") << QByteArray("id") << QStringList{"id"};
        QTest::newRow("final CR LF starts no line") << QByteArray("a\r\nb\r\n") << QStringList{"a", "b"};
        QTest::newRow("final CR starts no line") << QByteArray("a\rb\r") << QStringList{"a", "b"};
        QTest::newRow("CR alone ends a line") << QByteArray("a\rb") << QStringList{"a", "b"};
        QTest::newRow("lone LF is part of the line") << QByteArray("a\nb\nc\n") << QStringList{"a\nb\nc\n"};
        QTest::newRow("LF after CR LF begins the next line")
            << QByteArray("a\r\n\nb") << QStringList{"a", "\nb"};
        QTest::newRow("empty lines count") << QByteArray("a\r\n\r\nc") << QStringList{"a", "", "c"};
        QTest::newRow("CR alone is one empty line") << QByteArray("\r") << QStringList{""};
        QTest::newRow("0x1A ends the text") << QByteArray("a\r\nb\x1A\r\nc") << QStringList{"a", "b"};
        QTest::newRow("0x1A first: no line") << QByteArray("\x1A" "a\r\n") << QStringList();
        // 83 5C is ソ: its second byte is no separator, and it is no line end either.
        QTest::newRow("CP932 double-byte text")
            << QByteArray("\x83\x5C\x83\x74\x83\x67\r\n\x8F\x5A\x8F\x8A")
            << QStringList{u("ソフト"), u("住所")};
        // A broken double-byte (lead byte then CR) never swallows the line end.
        QTest::newRow("lead byte before CR") << QByteArray("a\x83\rb") << QStringList{"a", "b"};
        QTest::newRow("very long line") << QByteArray(100000, 'x') << QStringList{QString(100000, u'x')};
    }
    void splitsLinesByItsRules()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, lines);
        QCOMPARE(ColumnTitleFile::splitLines(bytes), lines);
    }

    void readsTheFileFromDisk()
    {
        QTemporaryDir folder;
        QFile file(folder.filePath(u("顧客.db.txt")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("\x83\x52\x81\x5B\x83\x68\r\n\x96\xBC\x91\x4F\r\n");
        file.close();
        QCOMPARE(ColumnTitleFile::readLines(file.fileName()), (QStringList{u("コード"), u("名前")}));
    }

    void failureRaisesInOutError_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message");
        QTest::newRow("missing file") << "missing" << u("ファイルが見つかりません");
        QTest::newRow("no read permission") << "unreadable" << u("アクセスが拒否されました");
        QTest::newRow("a folder") << "folder" << u("I/O エラー (21)");
        QTest::newRow("FIFO without a writer") << "fifo" << u("I/O エラー (22)");
        QTest::newRow("link to /dev/zero") << "dev-zero" << u("I/O エラー (22)");
        QTest::newRow("over 16 MiB") << "oversized" << u("I/O エラー (27)");
    }
    void failureRaisesInOutError()
    {
        QFETCH(QString, kind);
        QFETCH(QString, message);
        QTemporaryDir folder;
        const QString path = folder.filePath(u("t.txt"));
        if (kind == u("unreadable")) {
            if (geteuid() == 0)
                QSKIP("root reads files whatever their modes; run as an unprivileged user to check this");
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("a\r\n");
            file.close();
            QVERIFY(file.setPermissions(QFileDevice::Permissions()));
        } else if (kind == u("folder")) {
            QVERIFY(QDir(folder.path()).mkdir(u("t.txt")));
        } else if (kind != u("missing")) {
            QVERIFY(makeHostileFile(kind, path));
        }
        try {
            ColumnTitleFile::readLines(path);
            QFAIL("no error raised");
        } catch (const EInOutError &error) {
            QCOMPARE(error.Message(), message);
            QVERIFY(error.ErrorCode() != 0);
        }
    }

    void onlyPlainNamesHaveTitleFiles_data()
    {
        QTest::addColumn<QString>("engineName");
        QTest::addColumn<bool>("plain");
        QTest::newRow("server table") << u("customers") << true;
        QTest::newRow("file table with extension") << u("顧客.db") << true;
        QTest::newRow("leading dots in a longer name") << u("..a") << true;
        QTest::newRow("backslash is an ordinary character here") << u("a\\b") << true;
        QTest::newRow("dot") << u(".") << false;
        QTest::newRow("dot dot") << u("..") << false;
        QTest::newRow("parent path") << u("../etc/passwd") << false;
        QTest::newRow("sub folder") << u("sub/t") << false;
        QTest::newRow("absolute path") << u("/tmp/t") << false;
        QTest::newRow("NUL inside") << QString::fromUtf16(u"a\0b", 3) << false;
    }
    void onlyPlainNamesHaveTitleFiles()
    {
        QFETCH(QString, engineName);
        QFETCH(bool, plain);
        QCOMPARE(ColumnTitleFile::isPlainFileName(engineName), plain);
    }
};

QTEST_GUILESS_MAIN(ColumnTitleFileTest)
#include "tst_columntitlefile.moc"

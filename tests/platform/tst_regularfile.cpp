/*
 * Checks RegularFile::read on paths it must refuse and on ordinary files it must return whole.
 * Each run builds its own temporary folder, so no row depends on another. The refusal table pairs
 * a status with an errno value. The reading table varies size and limit, then repeats the read one
 * byte short to reach the other side of the boundary.
 */
#include "platform/RegularFile.h"

#include "HostileFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>

// A reader that never blocks and never reads without end.
class RegularFileTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void refusesAnythingButASmallRegularFile_data()
    {
        QTest::addColumn<QString>("kind");
        // Held as int, so the enum needs no metatype of its own and a mismatch prints as a number.
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("error");
        QTest::newRow("FIFO without a writer") << "fifo" << int(RegularFile::Status::NotRegular) << EINVAL;
        QTest::newRow("link to /dev/zero") << "dev-zero" << int(RegularFile::Status::NotRegular) << EINVAL;
        QTest::newRow("directory") << "directory" << int(RegularFile::Status::NotRegular) << EISDIR;
        QTest::newRow("one byte over 16 MiB") << "oversized" << int(RegularFile::Status::TooLarge) << EFBIG;
        QTest::newRow("nothing there") << "none" << int(RegularFile::Status::Missing) << ENOENT;
    }
    void refusesAnythingButASmallRegularFile()
    {
        QFETCH(QString, kind);
        QFETCH(int, status);
        QFETCH(int, error);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("f"));
        // The row "none" leaves the path uncreated, which is what ENOENT needs.
        if (kind != QLatin1String("none"))
            QVERIFY(makeHostileFile(kind, path));
        const RegularFile::Result result = RegularFile::read(path);
        QCOMPARE(int(result.status), status);
        QCOMPARE(result.error, error);
        // A refusal hands back no bytes at all, not even a part read before the limit was met.
        QVERIFY(result.bytes.isEmpty());
        QVERIFY(!result.reason().isEmpty());
    }

    void missingFolderIsMissing()
    {
        QTemporaryDir folder;
        QFile file(folder.filePath(QStringLiteral("plain")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        // "plain" is a file, so the system answers ENOTDIR here and ENOENT for the next path. Both
        // must count as Missing.
        QCOMPARE(RegularFile::read(folder.filePath(QStringLiteral("plain/f"))).status, RegularFile::Status::Missing);
        QCOMPARE(RegularFile::read(folder.filePath(QStringLiteral("none/f"))).status, RegularFile::Status::Missing);
    }

    void unreadableFileFails()
    {
        if (geteuid() == 0)
            QSKIP("root reads files whatever their modes; run as an unprivileged user to check this");
        QTemporaryDir folder;
        QFile file(folder.filePath(QStringLiteral("f")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("x");
        file.close();
        // An empty permission set is mode 000, which shuts out even the owner.
        QVERIFY(file.setPermissions(QFileDevice::Permissions()));
        const RegularFile::Result result = RegularFile::read(file.fileName());
        QCOMPARE(result.status, RegularFile::Status::Failed);
        QCOMPARE(result.error, EACCES);
    }

    // Whole files up to the limit, through a link too.
    void readsRegularFilesWhole_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<qint64>("limit");
        QTest::newRow("empty") << qint64(0) << RegularFile::kMaxBytes;
        QTest::newRow("small") << qint64(100) << RegularFile::kMaxBytes;
        QTest::newRow("exactly 16 MiB") << RegularFile::kMaxBytes << RegularFile::kMaxBytes;
        QTest::newRow("exactly a small limit") << qint64(10) << qint64(10);
    }
    void readsRegularFilesWhole()
    {
        QFETCH(qint64, size);
        QFETCH(qint64, limit);
        QTemporaryDir folder;
        QByteArray content(size, 'x');
        // Marks every 4099th byte with a letter taken from its offset: 'a' at 0, 'r' at 4099 since
        // 4099 % 26 is 17. A block lost or out of place then spoils the comparison.
        for (qint64 i = 0; i < size; i += 4099)
            content[i] = char('a' + i % 26);
        QFile file(folder.filePath(QStringLiteral("f")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(content), size);
        file.close();
        QVERIFY(QFile::link(file.fileName(), folder.filePath(QStringLiteral("link"))));
        for (const QString &name : {QStringLiteral("f"), QStringLiteral("link")}) {
            const RegularFile::Result result = RegularFile::read(folder.filePath(name), limit);
            QCOMPARE(result.status, RegularFile::Status::Read);
            QVERIFY(result.bytes == content);
        }
        // The limit is inclusive: 10 bytes pass at limit 10 and are TooLarge at 9. An empty file
        // is left out, as its limit would be -1.
        if (size > 0) {
            const RegularFile::Result over = RegularFile::read(file.fileName(), size - 1);
            QCOMPARE(over.status, RegularFile::Status::TooLarge);
        }
    }
};

QTEST_GUILESS_MAIN(RegularFileTest)
#include "tst_regularfile.moc"

/*
 * Holds WriteStrings and ReadStrings to the results of WriteString and ReadString called once per
 * key. One table of starting files feeds both the write and the read test. Writes are judged by
 * the bytes of two files that began alike, reads by the list of values. The remaining tests cover
 * a value long enough to be cut and batches that must be refused with an error and no change on
 * disk. All but the read-only folder test work in one shared temporary folder, so each puts its
 * own file in place before it starts.
 */
#include "platform/Cp932.h"
#include "platform/Exceptions.h"
#include "platform/TIniFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <unistd.h>

using Entries = QList<std::pair<QString, QString>>;
// QTest columns and QFETCH go through the meta-type system, which has to know the type by this
// name.
Q_DECLARE_METATYPE(Entries)

namespace {

QString u8(const char *text)
{
    return QString::fromUtf8(text);
}

// Text that encode gives no value for becomes empty bytes without a failure, so a fixture may hold
// only characters CP932 has.
QByteArray sjis(const char *text)
{
    return Cp932::encode(QString::fromUtf8(text)).value_or(QByteArray());
}

// "missing" stands for no file at all.
const QByteArray kMissing = QByteArrayLiteral("\x01missing");

// The old file goes first, so that nothing from an earlier row or batch survives, and kMissing
// then simply leaves the place empty. A failed QVERIFY here returns from this helper only; the
// calling test runs on.
void put(const QString &path, const QByteArray &bytes)
{
    QFile::remove(path);
    if (bytes == kMissing)
        return;
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A file that cannot be opened gives the marker that put takes for no file, so a missing file and
// an empty one compare as different.
QByteArray get(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : kMissing;
}

} // namespace

// Many keys of one section read or written in one pass must give exactly what
// the single reads and writes give, whatever the file held before.
class TIniFileBatchTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString path(const QString &name) const { return m_dir.filePath(name); }

    static void addFiles()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::newRow("no file") << kMissing;
        QTest::newRow("empty file") << QByteArray();
        QTest::newRow("CRLF, section last")
            << QByteArrayLiteral("[other]\r\na=1\r\n\r\n[name]\r\nalpha=old\r\n");
        QTest::newRow("LF, blank lines end the section, another follows")
            << QByteArrayLiteral("[name]\nAlpha=old\n\n\n[other]\nbeta=x\n");
        QTest::newRow("unterminated last line inside the section")
            << QByteArrayLiteral("[name]\r\nalpha=old\r\ngamma=g");
        QTest::newRow("unterminated last line in another section")
            << QByteArrayLiteral("[other]\r\nalpha=o");
        // Which of the two sections and of the two alpha lines is hit is not spelled out here;
        // both ways only have to choose the same one.
        QTest::newRow("section twice, key twice, blanks around")
            << QByteArrayLiteral("[ NAME ]\r\n  ALPHA = first \r\nalpha=second\r\n; note\r\n[name]\r\nbeta=late\r\n");
        // The second byte of ソ (83 5C) and of 表 (95 5C) is the ASCII backslash, so code that looks
        // at single bytes could take half a character for a backslash.
        QTest::newRow("Japanese keys, a trail byte 0x5C")
            << (sjis("[name]\r\nソフト=元\r\n表=旧\r\n"));
        QTest::newRow("last line ends in a bare CR") << QByteArrayLiteral("[name]\r\nalpha=old\r");
        QTest::newRow("only a bare CR line") << QByteArrayLiteral("x=1\r");
        QTest::newRow("lines without =, comments") << QByteArrayLiteral("junk\r\n[name]\r\nno equals\r\n;c=1\r\n");
    }

private Q_SLOTS:
    // When this check fails, Qt Test runs none of the test functions, so the others need not check
    // the folder again.
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void batchWriteLeavesTheBytesOfSingleWrites_data()
    {
        addFiles();
    }
    void batchWriteLeavesTheBytesOfSingleWrites()
    {
        QFETCH(QByteArray, before);
        // New keys, replaced keys, a key written twice in another letter case,
        // one with blanks around, full-width letters, brackets and "=" where
        // they still read back.
        const QList<Entries> batches = {
            {{u8("alpha"), u8("new")}, {u8("beta"), u8("b")}, {u8("ALPHA"), u8("newer")}, {u8(" gamma "), u8(" g2 ")}},
            {{u8("ソフト"), u8("ソ")}, {u8("表"), u8("新")}, {u8("ＡＢＣ"), u8("1")}, {u8("ａｂｃ"), u8("2")}},
            {{u8("x"), u8("1")}, {u8("s]x"), u8("[2]")}, {u8("x"), u8("3")}, {u8("y"), u8("a=b")}},
            {{u8("alpha"), u8("Café")}, {u8("beta"), u8("매출")}, {u8("alpha"), u8("é😀")}},
            {},
        };
        // Both files are reset for each batch, so batches do not build on one another. The last
        // batch is empty: no single write happens, so WriteStrings must leave the file alone too,
        // and in the "no file" row must not create one.
        for (const Entries &entries : batches) {
            const QString one = path(QStringLiteral("one.ini"));
            const QString many = path(QStringLiteral("many.ini"));
            put(one, before);
            put(many, before);
            TIniFile single(one);
            // Single writes follow the order of the list. With x=1 and later x=3, the batch must
            // therefore end with what the second write leaves.
            for (const auto &[key, value] : entries)
                single.WriteString(QStringLiteral("name"), key, value);
            TIniFile batch(many);
            batch.WriteStrings(QStringLiteral("name"), entries);
            QCOMPARE(get(many), get(one));
        }
    }

    void batchReadGivesWhatSingleReadsGive_data()
    {
        addFiles();
    }
    void batchReadGivesWhatSingleReadsGive()
    {
        QFETCH(QByteArray, before);
        const QString file = path(QStringLiteral("read.ini"));
        put(file, before);
        // The last keys are a line without "=" and a null key. They have no obvious value, yet
        // both ways must agree on them.
        const QStringList keys = {u8("alpha"), u8("ALPHA"), u8(" beta "), u8("gamma"), u8("ソフト"), u8("表"),
                                  u8("missing"), u8("a"), u8("no equals"), QString()};
        TIniFile ini(file);
        QStringList expected;
        // The default is a visible text, so a key that is not found differs from one whose value
        // is empty.
        for (const QString &key : keys)
            expected << ini.ReadString(QStringLiteral("name"), key, u8("既定"));
        QCOMPARE(ini.ReadStrings(QStringLiteral("name"), keys, u8("既定")), expected);
        // Only the count is checked for the other section: each key asked for gets one result,
        // found or not.
        QCOMPARE(ini.ReadStrings(QStringLiteral("other"), keys, u8("既定")).size(), keys.size());
    }

    void longValuesAreCutAsSingleReadsCutThem()
    {
        const QString file = path(QStringLiteral("long.ini"));
        // The value is 2046 + 2 = 2048 bytes long. A cut after 2047 bytes would fall between the
        // two bytes of 表, and the expected 2046 characters mean that no stray half may remain.
        put(file, "[name]\r\nk=" + QByteArray(2046, 'a') + sjis("表") + "\r\n");
        TIniFile ini(file);
        const QString single = ini.ReadString(QStringLiteral("name"), QStringLiteral("k"), QString());
        QCOMPARE(single.size(), 2046);
        QCOMPARE(ini.ReadStrings(QStringLiteral("name"), {QStringLiteral("k")}, QString()), QStringList{single});
    }

    // A refused batch leaves the file exactly as it was, and says which file.
    void refusedBatchLeavesTheFile_data()
    {
        QTest::addColumn<Entries>("entries");
        QTest::addColumn<bool>("folder");
        // In the rows that start from a file, a valid a=1 precedes the refused entry. A batch that
        // wrote entries as it went would leave a=1 where a=0 stood.
        QTest::newRow("a key CP932 lacks") << Entries{{u8("a"), u8("1")}, {u8("😀"), u8("2")}} << false;
        QTest::newRow("a line break in a value") << Entries{{u8("a"), u8("1")}, {u8("b"), u8("x\ny")}} << false;
        QTest::newRow("a key holding =") << Entries{{u8("a"), u8("1")}, {u8("a=b"), u8("2")}} << false;
        QTest::newRow("a key read as a section") << Entries{{u8("a"), u8("1")}, {u8("[sec]"), u8("2")}} << false;
        QTest::newRow("a folder in the file's place") << Entries{{u8("a"), u8("1")}} << true;
    }
    void refusedBatchLeavesTheFile()
    {
        QFETCH(Entries, entries);
        QFETCH(bool, folder);
        const QString file = path(QStringLiteral("refused.ini"));
        QFile::remove(file);
        // QFile::remove does not delete a folder, so both calls are needed. A failed check leaves
        // the function before the clean-up at its end, and the next row then relies on this one.
        QDir(file).removeRecursively();
        const QByteArray before = QByteArrayLiteral("[name]\r\na=0\r\n");
        if (folder)
            QVERIFY(QDir().mkdir(file));
        else
            put(file, before);
        TIniFile ini(file);
        try {
            ini.WriteStrings(QStringLiteral("name"), entries);
            QFAIL("the batch was written");
        } catch (const Exception &error) {
            QCOMPARE(error.Message(), file + u8(" に書き込めません"));
        }
        if (!folder)
            QCOMPARE(get(file), before);
        QDir(file).removeRecursively();
    }

    void readOnlyFolderRefusesTheBatch()
    {
        if (geteuid() == 0)
            QSKIP("root writes anywhere; run as an unprivileged user to check this");
        QTemporaryDir locked;
        const QString file = QDir(locked.path()).filePath(QStringLiteral("map.dat"));
        // Without write permission on the folder, map.dat cannot be created. The folder is
        // separate from m_dir, which must stay writable for the other tests.
        QVERIFY(QFile::setPermissions(locked.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        TIniFile ini(file);
        bool refused = false;
        try {
            ini.WriteStrings(QStringLiteral("name"), {{u8("a"), u8("1")}});
        } catch (const Exception &error) {
            refused = error.Message() == file + u8(" に書き込めません");
        }
        // The permissions come back before the checks, because a failing QVERIFY returns at once
        // and a file left in the folder could then not be deleted. For the same reason the outcome
        // is kept in a flag.
        QFile::setPermissions(locked.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QVERIFY(refused);
        QVERIFY(!QFile::exists(file));
    }
};

QTEST_GUILESS_MAIN(TIniFileBatchTest)
#include "tst_tinifilebatch.moc"

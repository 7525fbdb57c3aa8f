/*
 * Checks how shown names are turned into engine names and back through two files in the program's
 * folder, for which a temporary folder stands in. ReadDisplayName only reads Name.txt.
 * WriteMappedName records a pair in Temp_Table.dat or, if the file cannot hold it, in memory, and
 * ReadMappedName must answer the same way from either place. Names held in memory outlive a single
 * test, so they are cleared after each one.
 */
#include "platform/Exceptions.h"
#include "platform/ExecutableFolder.h"
#include "settings/IniFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <unistd.h>

// Display names from "Name.txt" and the name map "Temp_Table.dat".
// Fixtures are CP932 bytes: 売上 is 94 84 8F E3, 顧客 8C DA 8B 71.
class NameMapTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;

    QString filePath(const char *name) const { return m_dir->filePath(QLatin1String(name)); }
    // Opening with WriteOnly empties an existing file, so a second call replaces the content. A
    // failed QVERIFY returns from this helper only.
    void writeBytes(const char *name, const QByteArray &bytes) const
    {
        QFile file(filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // The marker for a file that cannot be opened is the one the nameFile column uses, so both can
    // be compared directly.
    QByteArray readBytes(const char *name) const
    {
        QFile file(filePath(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
    static QString u8(const char *text) { return QString::fromUtf8(text); }

private Q_SLOTS:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        // The functions under test take no path, so this override is what leads them to the test's
        // folder.
        setExecutableFolderOverride(m_dir->path());
    }
    void cleanup()
    {
        // Names held in memory would otherwise answer in the next test. They go while the override
        // still points at this test's folder, which is itself deleted last.
        ClearMappedNames();
        setExecutableFolderOverride(QString());
        m_dir.reset();
    }

    void displayName_data()
    {
        QTest::addColumn<QByteArray>("nameFile"); // "<missing>": no file
        QTest::addColumn<QString>("engineName");
        QTest::addColumn<QString>("displayName");
        const QByteArray names("[name]\r\nsales.db=\x94\x84\x8F\xE3\r\nCUSTOMER=\x8C\xDA\x8B\x71\r\nempty=\r\n"
                               "[other]\r\nstock=x\r\n");
        QTest::newRow("given") << names << "sales.db" << u8("売上");
        QTest::newRow("key in another case") << names << "customer" << u8("顧客");
        // An empty value and a key that is not given both come back as an empty string, so a
        // caller cannot tell them apart.
        QTest::newRow("empty value") << names << "empty" << "";
        QTest::newRow("other section not read") << names << "stock" << "";
        QTest::newRow("not given") << names << "orders" << "";
        QTest::newRow("no file") << QByteArray("<missing>") << "sales.db" << "";
        QTest::newRow("name CP932 lacks") << names << u8("매출") << "";
    }
    void displayName()
    {
        QFETCH(QByteArray, nameFile);
        QFETCH(QString, engineName);
        QFETCH(QString, displayName);
        if (nameFile != "<missing>")
            writeBytes("Name.txt", nameFile);
        QCOMPARE(ReadDisplayName(QStringLiteral("name"), engineName), displayName);
        // Reading must neither change Name.txt nor create it: in the "no file" row both sides are
        // the missing marker.
        QCOMPARE(readBytes("Name.txt"), nameFile);
    }

    // Edits of Name.txt apply at the next read: nothing is cached.
    void displayNameReadAfresh()
    {
        writeBytes("Name.txt", "[name]\r\nt=a\r\n");
        QCOMPARE(ReadDisplayName(QStringLiteral("name"), QStringLiteral("t")), QStringLiteral("a"));
        // Both versions have the same length and are written moments apart, so a cache checked by
        // file size or a coarse time stamp would fail here.
        writeBytes("Name.txt", "[name]\r\nt=b\r\n");
        QCOMPARE(ReadDisplayName(QStringLiteral("name"), QStringLiteral("t")), QStringLiteral("b"));
    }

    void recordingTwiceLeavesOneLine()
    {
        WriteMappedName(u8("売上"), QStringLiteral("sales.db"));
        WriteMappedName(QStringLiteral("orders"), QStringLiteral("orders"));
        // The repeated name gets its new value on its old line: 売上 stays above orders instead of
        // moving to the end.
        WriteMappedName(u8("売上"), QStringLiteral("sales2.db"));
        QCOMPARE(readBytes("Temp_Table.dat"),
                 QByteArray("[name]\r\n\x94\x84\x8F\xE3=sales2.db\r\norders=orders\r\n"));
        QCOMPARE(ReadMappedName(u8("売上")), QStringLiteral("sales2.db"));
        QCOMPARE(ReadMappedName(QStringLiteral("ORDERS")), QStringLiteral("orders"));
        // An unknown name gives an empty string and no exception.
        QCOMPARE(ReadMappedName(QStringLiteral("unknown")), QString());
    }

    // Entries a run left behind stay until recorded again.
    void leftoverEntriesAreReplaced()
    {
        writeBytes("Temp_Table.dat", "[name]\r\nA=old\r\nB=kept\r\n");
        WriteMappedName(QStringLiteral("a"), QStringLiteral("new"));
        // The line keeps the key as it was spelled, A, although the name was recorded as a; only
        // the value changes.
        QCOMPARE(readBytes("Temp_Table.dat"), QByteArray("[name]\r\nA=new\r\nB=kept\r\n"));
        QCOMPARE(ReadMappedName(QStringLiteral("B")), QStringLiteral("kept"));
    }

    // Names CP932 cannot hold would all turn into the same substitute bytes,
    // and names that would read back as something else would resolve to
    // nothing; each must still resolve to its own engine name, and none
    // reaches the file.
    void namesTheFileCannotHold_data()
    {
        QTest::addColumn<QString>("shownName");
        QTest::addColumn<QString>("engineName");
        QTest::newRow("Korean") << u8("매출") << u8("매출");
        QTest::newRow("simplified Chinese") << u8("销售") << u8("销售");
        QTest::newRow("other Korean") << u8("고객") << u8("고객");
        // One half that does not fit is enough to keep the whole pair out of the file.
        QTest::newRow("representable shown name, Korean engine name") << u8("売上") << u8("매출2");
        // Written as it stands, this name would add lines of its own, among them an entry y=z.
        QTest::newRow("line break in the engine name") << QStringLiteral("x") << QStringLiteral("x\r\n[name]\r\ny=z");
        QTest::newRow("line break in the shown name") << QStringLiteral("p\nq") << QStringLiteral("p\nq");
        // The line a=b=t would read back as key a with the value b=t.
        QTest::newRow("equals sign in the shown name") << QStringLiteral("a=b") << QStringLiteral("t");
        QTest::newRow("shown name starting with [") << QStringLiteral("[x]") << QStringLiteral("x");
        // The length is passed because a conversion that looks for the terminator would stop at
        // the NUL and give just "n".
        QTest::newRow("NUL in the engine name") << QStringLiteral("n") << QString::fromUtf16(u"n\0m", 3);
        // At one byte per letter this is 2048 bytes, one more than the limit.
        QTest::newRow("engine name over 2047 bytes") << QStringLiteral("long") << QString(2048, u'L');
    }
    void namesTheFileCannotHold()
    {
        QFETCH(QString, shownName);
        QFETCH(QString, engineName);
        // Puts a real entry in the file first, so that the comparison of bytes below is not
        // between two missing files.
        WriteMappedName(QStringLiteral("plain"), QStringLiteral("plain"));
        const QByteArray before = readBytes("Temp_Table.dat");
        // Two names of equal length that CP932 lacks are recorded in every row. If they were
        // stored as substitute bytes, they would overwrite each other.
        WriteMappedName(u8("매출"), u8("매출"));
        WriteMappedName(u8("销售"), u8("销售"));
        WriteMappedName(shownName, engineName);
        QCOMPARE(ReadMappedName(shownName), engineName);
        // In the simplified Chinese row the row's own recording of this name came last, so its
        // engine name is the one expected.
        QCOMPARE(ReadMappedName(u8("销售")), shownName == u8("销售") ? engineName : u8("销售"));
        QCOMPARE(ReadMappedName(QStringLiteral("plain")), QStringLiteral("plain"));
        QCOMPARE(readBytes("Temp_Table.dat"), before);
        // Forgotten with the map file at close.
        ClearMappedNames();
        QCOMPARE(ReadMappedName(u8("매출")), QString());
    }

    // Whichever recording came last decides, in the file or in memory.
    void laterRecordingDecides()
    {
        // The Korean engine name keeps this pair in memory. The next recording can go to the file
        // and must win over the held one, and the third goes back to memory and must win over the
        // file. The change of letter case shows that T and t are one name throughout.
        WriteMappedName(QStringLiteral("T"), u8("매출"));
        QCOMPARE(ReadMappedName(QStringLiteral("T")), u8("매출"));
        WriteMappedName(QStringLiteral("t"), QStringLiteral("orders"));
        QCOMPARE(ReadMappedName(QStringLiteral("T")), QStringLiteral("orders"));
        WriteMappedName(QStringLiteral("T"), u8("고객"));
        QCOMPARE(ReadMappedName(QStringLiteral("t")), u8("고객"));
    }

    // A name kept in memory answers for the same shown names as one in the
    // file: blanks around it do not count, nor does letter case.
    void heldNamesMatchAsTheFileMatches_data()
    {
        QTest::addColumn<QString>("recordedAs");
        QTest::newRow("blank and tab") << QStringLiteral(" \tT ");
        QTest::newRow("vertical tab") << QStringLiteral("T\v");
        QTest::newRow("form feed") << QStringLiteral("\fT");
        // This control character counts as a blank around a name, just as a tab does.
        QTest::newRow("0x1A") << QStringLiteral("T\x1A");
        QTest::newRow("letter case") << QStringLiteral("t");
    }
    void heldNamesMatchAsTheFileMatches()
    {
        QFETCH(QString, recordedAs);
        // The three recordings go to the file, to memory and to the file again. The last swaps the
        // spellings, recording as T and reading as recordedAs, so the match is checked in both
        // directions.
        WriteMappedName(recordedAs, QStringLiteral("orders"));
        QCOMPARE(ReadMappedName(QStringLiteral("T")), QStringLiteral("orders"));
        WriteMappedName(recordedAs, u8("매출"));
        QCOMPARE(ReadMappedName(QStringLiteral("T")), u8("매출"));
        WriteMappedName(QStringLiteral("T"), QStringLiteral("stock"));
        QCOMPARE(ReadMappedName(recordedAs), QStringLiteral("stock"));
    }

    void refusedWriteRaises()
    {
        if (geteuid() == 0)
            QSKIP("needs an unprivileged user");
        writeBytes("Temp_Table.dat", "[name]\r\na=b\r\n");
        // The folder stays writable, so the file's own mode has to stop the write. Putting a new
        // file in its place would succeed and fail this test.
        QVERIFY(QFile::setPermissions(filePath("Temp_Table.dat"), QFile::ReadOwner));
        try {
            WriteMappedName(QStringLiteral("c"), QStringLiteral("d"));
            QFAIL("written");
        } catch (const Exception &error) {
            QCOMPARE(error.Message(), QString::fromUtf8("%1 に書き込めません").arg(filePath("Temp_Table.dat")));
        }
        QCOMPARE(readBytes("Temp_Table.dat"), QByteArray("[name]\r\na=b\r\n"));
    }
};

// Runs on QCoreApplication alone, so no display is needed. The include below brings in the
// meta-object code for a Q_OBJECT class declared in a .cpp file.
QTEST_GUILESS_MAIN(NameMapTest)
#include "tst_namemap.moc"

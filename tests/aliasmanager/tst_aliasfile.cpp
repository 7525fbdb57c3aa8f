// The alias file as the manager rewrites it: every byte an edit does not
// touch stays, the engine reads back what was edited, and what cannot be
// written is refused naming its field.
#include "aliasmanager/AliasFile.h"
#include "aliasmanager/AliasFileStore.h"
#include "engine/IniReader.h"
#include "platform/Exceptions.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A commented starting file as an administrator writes it on Windows: a
// byte-order mark, CR LF, comments above and inside sections, an unknown key,
// a blank line, and a later section repeating a name in another case.
const QByteArray kStart = "\xEF\xBB\xBF; Quorvel aliases\r\n"
                          "\r\n"
                          "; the sample\r\n"
                          "[Sample]\r\n"
                          "Driver=SQLITE\r\n"
                          "Database = sample.db\r\n"
                          "Colour=blue\r\n"
                          "\r\n"
                          "; the server\r\n"
                          "[人事]\r\n"
                          "Driver=POSTGRES\r\n"
                          "Host=127.0.0.1\r\n"
                          "; Port=5433 when testing\r\n"
                          "User=editor\r\n"
                          "\r\n"
                          "[sample]\r\n"
                          "Driver=ODBC\r\n"
                          "DSN=legacy\r\n";

QString u8(const char *text)
{
    return QString::fromUtf8(text);
}

// Passed to refusal() as the function that turns a key into the field name shown to the user. The
// angle brackets make its work visible: key Host has to appear as <Host> in the expected message.
QString label(const QString &key)
{
    return QStringLiteral("<%1>").arg(key);
}

// Replaces the first match and leaves later ones, so the pattern must be long enough to hit the
// intended line: "Driver=" alone would change the Sample section. The assertion stops a debug
// build when the pattern is not in the bytes, as after a change to kStart.
QByteArray replaced(QByteArray bytes, const QByteArray &from, const QByteArray &to)
{
    const qsizetype at = bytes.indexOf(from);
    Q_ASSERT(at >= 0);
    return bytes.replace(at, from.size(), to);
}

} // namespace

// Qt Test runs a slot once for each row built by the slot of the same name ending in _data, or
// once if there is none. The tests share nothing but the constant kStart, so they can run alone or
// in another order. Section numbers used with kStart are positions: 0 is Sample, 1 is 人事, 2 is the
// later sample, and a section added at the end gets 3. Adding a section to kStart in between
// shifts these numbers and the expected bytes.
class TestAliasFile : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void untouchedFileIsWrittenByteForByte_data();
    void untouchedFileIsWrittenByteForByte();
    void sectionsAreReadAsTheEngineReadsThem();
    void laterSectionOfTheSameNameIsShadowed();
    void editChangesOnlyItsLine_data();
    void editChangesOnlyItsLine();
    void newSectionIsAddedAfterTheLastOne_data();
    void newSectionIsAddedAfterTheLastOne();
    void newSectionBetweenTwoIsSetApart();
    void removedSectionTakesItsCommentsAlong();
    void movedSectionTakesItsCommentsAlong();
    void editsThatCannotBeWrittenAreRefused_data();
    void editsThatCannotBeWrittenAreRefused();
    void untouchedRepeatedNamesAreNoRefusal();
    void storeRefusesAFileChangedSinceRead_data();
    void storeRefusesAFileChangedSinceRead();
    void storeCreatesTheFileAndItsFolder();
};

void TestAliasFile::untouchedFileIsWrittenByteForByte_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addRow("commented, CR LF, byte-order mark") << kStart;
    // The writer may not complete the last line: the bytes end in "a.db" and have to come back
    // without a line end.
    QTest::addRow("LF, no line end at the end") << QByteArray("[a]\nDriver=SQLITE\nDatabase=a.db");
    QTest::addRow("two byte-order marks") << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF[a]\r\nDriver=SQLITE\r\n");
    QTest::addRow("three byte-order marks") << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF\xEF\xBB\xBF[a]\r\n[b]\r\n");
    QTest::addRow("comments only") << QByteArray("; nothing yet\n\n");
    QTest::addRow("empty") << QByteArray();
    // Line ends are mixed here, LF after the header and CR LF after the entry, and the CR within
    // the value belongs to neither. None of them may be normalised.
    QTest::addRow("lone CR inside a line") << QByteArray("[a]\nDriver=SQ\rLITE\r\n");
}

void TestAliasFile::untouchedFileIsWrittenByteForByte()
{
    QFETCH(QByteArray, bytes);
    AliasFile file(bytes);
    QCOMPARE(file.bytes(), bytes);
    QVERIFY(!file.isModified());
    // Read as the engine reads it.
    const QList<IniSection> engine = parseIni(bytes);
    // The expected sections come from parseIni on the same bytes, not from a list in the test, so
    // the two readers must agree even on odd input such as repeated byte-order marks.
    QCOMPARE(file.count(), engine.size());
    for (int i = 0; i < file.count(); ++i) {
        QCOMPARE(file.name(i), engine[i].name);
        QCOMPARE(file.entries(i), engine[i].entries);
    }
    // Setting what is already there is no edit either.
    if (file.count() > 0) {
        // The key is written "driver" on one side and "Driver" on the other, so a difference in
        // case must not count as an edit. Where the first section has no Driver, as with three
        // byte-order marks, what value() gives for a missing key is set back and may not add a
        // line.
        file.setValue(0, QStringLiteral("driver"), file.value(0, QStringLiteral("Driver")));
        file.setName(0, file.name(0));
        QCOMPARE(file.bytes(), bytes);
        QVERIFY(!file.isModified());
    }
}

void TestAliasFile::sectionsAreReadAsTheEngineReadsThem()
{
    const AliasFile file(kStart);
    const QList<IniSection> engine = parseIni(kStart);
    QCOMPARE(file.count(), engine.size());
    for (int i = 0; i < file.count(); ++i) {
        QCOMPARE(file.name(i), engine[i].name);
        QCOMPARE(file.entries(i), engine[i].entries);
    }
    // The line reads "Database = sample.db": the lookup has to ignore the key's case and drop the
    // blanks around the equals sign.
    QCOMPARE(file.value(0, QStringLiteral("database")), QStringLiteral("sample.db"));
}

void TestAliasFile::laterSectionOfTheSameNameIsShadowed()
{
    // The appended header with no name becomes section 3, after the three of kStart.
    AliasFile file(kStart + "[]\r\nDriver=SQLITE\r\n");
    QCOMPARE(file.isShadowed(0), false);
    QCOMPARE(file.isShadowed(1), false);
    QCOMPARE(file.isShadowed(2), true); // "sample" after "Sample"
    QCOMPARE(file.isShadowed(3), true); // no name
    // Shadowing has to follow the current names, not those read: once section 0 is "Other",
    // section 2 is the first one called "sample" and counts again.
    file.setName(0, QStringLiteral("Other"));
    QCOMPARE(file.isShadowed(2), false);
}

void TestAliasFile::editChangesOnlyItsLine_data()
{
    QTest::addColumn<int>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("expected");
    // The key is asked for as DATABASE, yet the line keeps its own spelling "Database" and the
    // blanks around the equals sign; just the value changes.
    QTest::addRow("a value, its blanks after = kept")
        << 0 << "DATABASE" << "other.db" << replaced(kStart, "Database = sample.db", "Database = other.db");
    // The new line goes directly after User=editor, ahead of the blank line that separates the
    // section from the next one.
    QTest::addRow("a new key, after the section's last entry")
        << 1 << "SSLMode" << "require" << replaced(kStart, "User=editor\r\n", "User=editor\r\nSSLMode=require\r\n");
    QTest::addRow("an emptied key, its line removed")
        << 1 << "Host" << "" << replaced(kStart, "Host=127.0.0.1\r\n", "");
    // Also shows that a value outside ASCII is written as UTF-8.
    QTest::addRow("a new key in the last section")
        << 2 << "User" << u8("編集者") << kStart + u8("User=編集者\r\n").toUtf8();
}

void TestAliasFile::editChangesOnlyItsLine()
{
    QFETCH(int, section);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QByteArray, expected);
    AliasFile file(kStart);
    file.setValue(section, key, value);
    QVERIFY(file.isModified());
    QVERIFY(!file.refusal(label));
    QCOMPARE(file.bytes(), expected);
    // Reads the edit back through the engine's parser. In the row that empties Host the line is
    // gone, so the lookup of a missing key has to equal the empty text.
    QCOMPARE(parseIni(file.bytes())[section].value(key), value);
}

void TestAliasFile::newSectionIsAddedAfterTheLastOne_data()
{
    // One blank line sets the new section apart, and the line ends follow the file. After
    // "DSN=legacy\r\n" one "\r\n" is added; if a blank line is already there, none is; with the
    // final CR LF chopped off, the last line is ended first and the blank line follows. An empty
    // file has no line ends to follow and gets LF.
    QTest::addColumn<QByteArray>("start");
    QTest::addColumn<QByteArray>("expected");
    const QByteArray added = "[New]\r\nDriver=SQLITE\r\nDatabase=new.db\r\n";
    QTest::addRow("after a line end") << kStart << kStart + "\r\n" + added;
    QTest::addRow("after a blank line") << kStart + "\r\n" << kStart + "\r\n" + added;
    QTest::addRow("after a last line without line end")
        << kStart.chopped(2) << kStart + "\r\n" + added;
    QTest::addRow("into an empty file") << QByteArray() << QByteArray(added).replace("\r\n", "\n");
    QTest::addRow("LF file") << QByteArray("[a]\nDriver=ODBC\n")
                             << QByteArray("[a]\nDriver=ODBC\n\n") + QByteArray(added).replace("\r\n", "\n");
}

void TestAliasFile::newSectionBetweenTwoIsSetApart()
{
    // The comment "; b" stands right above [b] and belongs to it, so the new section goes in
    // before the comment, not between it and its header. A blank line is added on both sides.
    AliasFile file("[a]\nDriver=ODBC\n; b\n[b]\nDriver=SQLITE\n");
    file.insert(1, QStringLiteral("c"), {{QStringLiteral("Driver"), QStringLiteral("ODBC")}});
    QCOMPARE(file.bytes(), QByteArray("[a]\nDriver=ODBC\n\n[c]\nDriver=ODBC\n\n; b\n[b]\nDriver=SQLITE\n"));
    QCOMPARE(file.name(1), QStringLiteral("c"));
    QCOMPARE(parseIni(file.bytes()).size(), 3);
}

void TestAliasFile::newSectionIsAddedAfterTheLastOne()
{
    QFETCH(QByteArray, start);
    QFETCH(QByteArray, expected);
    AliasFile file(start);
    // Host is given with an empty value and has no line in the expected bytes: insert leaves out
    // empty entries. It returns the position of the new section, which the calls after it rely on.
    const int at = file.insert(file.count(), QStringLiteral("New"),
                               {{QStringLiteral("Driver"), QStringLiteral("SQLITE")},
                                {QStringLiteral("Database"), QStringLiteral("new.db")},
                                {QStringLiteral("Host"), QString()}});
    QCOMPARE(at, file.count() - 1);
    QVERIFY(file.isNew(at));
    QCOMPARE(file.bytes(), expected);
}

void TestAliasFile::removedSectionTakesItsCommentsAlong()
{
    AliasFile file(kStart);
    // The section's extent runs from the comment above its header through the comment inside it to
    // the blank line that follows, so its neighbours stay one blank line apart.
    file.remove(1);
    QCOMPARE(file.bytes(), replaced(kStart,
                                    "; the server\r\n[人事]\r\nDriver=POSTGRES\r\nHost=127.0.0.1\r\n"
                                    "; Port=5433 when testing\r\nUser=editor\r\n\r\n",
                                    ""));
}

void TestAliasFile::movedSectionTakesItsCommentsAlong()
{
    AliasFile file(kStart);
    // The first comment, "; Quorvel aliases", is cut off from "; the sample" by a blank line and
    // belongs to the file rather than to a section, so it stays on top when 人事 moves to the front.
    file.move(1, 0);
    const QByteArray server = "; the server\r\n[人事]\r\nDriver=POSTGRES\r\nHost=127.0.0.1\r\n"
                              "; Port=5433 when testing\r\nUser=editor\r\n\r\n";
    const QByteArray sample = "; the sample\r\n[Sample]\r\nDriver=SQLITE\r\nDatabase = sample.db\r\nColour=blue\r\n\r\n";
    QCOMPARE(file.bytes(), replaced(kStart, sample + server, server + sample));
    // The last section, which has no line end after it, moved before another.
    AliasFile unended("[a]\nDriver=ODBC\n[b]\nDriver=SQLITE");
    // The moved section needs a line end of its own, or its last line would run on into "[a]". No
    // blank line is put between the two, unlike on insert.
    unended.move(1, 0);
    QCOMPARE(unended.bytes(), QByteArray("[b]\nDriver=SQLITE\n[a]\nDriver=ODBC\n"));
}

void TestAliasFile::editsThatCannotBeWrittenAreRefused_data()
{
    QTest::addColumn<int>("section");
    QTest::addColumn<QString>("key");   // empty: the name
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("message");
    QTest::addRow("empty name") << 1 << "" << "" << u8("エリアス名が入力されていません");
    // The message quotes the name as typed and the other alias as the file spells it. Both
    // sections 0 and 2 match, and the first, "Sample", is the one named.
    QTest::addRow("a name another holds, in another case")
        << 1 << "" << "SAMPLE" << u8("エリアス名 'SAMPLE' はエリアス 'Sample' と同じです (大文字と小文字は区別されません)");
    QTest::addRow("a line break in the name") << 1 << "" << "a\nb" << u8("エリアス名に改行を含めることはできません");
    QTest::addRow("a leading blank in the name")
        << 1 << "" << " hr" << u8("エリアス名 ' hr' の先頭と末尾に空白を置くことはできません");
    // The trailing character is the ideographic space, which counts as a blank just as the ASCII
    // one does.
    QTest::addRow("a full-width trailing blank in the name")
        << 1 << "" << u8("人事　") << u8("エリアス名 '人事　' の先頭と末尾に空白を置くことはできません");
    QTest::addRow("a line break in a value")
        << 1 << "Host" << "a\r\nb" << u8("エリアス '人事' の<Host>に改行を含めることはできません");
    QTest::addRow("a trailing blank in a value")
        << 0 << "Database" << "x.db " << u8("エリアス 'Sample' の<Database>の先頭と末尾に空白を置くことはできません");
}

void TestAliasFile::editsThatCannotBeWrittenAreRefused()
{
    QFETCH(int, section);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QString, message);
    AliasFile file(kStart);
    if (key.isEmpty())
        file.setName(section, value);
    else
        file.setValue(section, key, value);
    // The setters take the bad text without complaint; it is refusal() that reports it. Section
    // and key tell the caller which field is at fault, an empty key meaning the name.
    const auto refusal = file.refusal(label);
    QVERIFY(refusal);
    QCOMPARE(refusal->message, message);
    QCOMPARE(refusal->section, section);
    QCOMPARE(refusal->key, key);

    // A new section is checked the same way.
    AliasFile added(kStart);
    const int at = added.insert(added.count(), QStringLiteral("New"), {});
    if (key.isEmpty())
        added.setName(at, value);
    else
        added.setValue(at, key, value);
    // Just the presence of a refusal is checked: messages about a value quote the alias name,
    // which is New here and not the one in the row.
    QVERIFY(added.refusal(label));
}

void TestAliasFile::untouchedRepeatedNamesAreNoRefusal()
{
    // "sample" repeats "Sample" in the file as read: an edit elsewhere saves.
    AliasFile file(kStart);
    file.setValue(1, QStringLiteral("Port"), QStringLiteral("5432"));
    // A repeated name is refused when an edit brings it about, as with "SAMPLE" in the rows above,
    // but not when it was there on reading. Otherwise a file like kStart could not be saved at
    // all.
    QVERIFY(!file.refusal(label));
}

void TestAliasFile::storeRefusesAFileChangedSinceRead_data()
{
    QTest::addColumn<bool>("existed");
    QTest::addColumn<QByteArray>("meanwhile"); // empty: removed
    QTest::addRow("changed") << true << kStart + "; more\r\n";
    QTest::addRow("removed") << true << QByteArray();
    QTest::addRow("created") << false << QByteArray("[x]\n");
}

void TestAliasFile::storeRefusesAFileChangedSinceRead()
{
    QFETCH(bool, existed);
    QFETCH(QByteArray, meanwhile);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("aliases.ini"));
    // The QFile closes at the end of the lambda, so the bytes are on disk before the store next
    // looks at the file.
    const auto put = [&](const QByteArray &bytes) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    };
    if (existed)
        put(kStart);
    AliasFileStore store(path);
    AliasFile document = store.read();
    // Reading a missing file is no error but gives an empty document, which is what the "created"
    // row starts from.
    QCOMPARE(document.original(), existed ? kStart : QByteArray());
    document.insert(document.count(), QStringLiteral("New"), {{QStringLiteral("Driver"), QStringLiteral("SQLITE")}});
    if (meanwhile.isEmpty())
        QFile::remove(path);
    else
        put(meanwhile);

    // The store reports the conflict as an outcome, not an exception, and has to leave the path as
    // the other writer left it. In the "removed" row that means the file is not created again;
    // opening it then fails and the content check is skipped.
    QCOMPARE(store.write(document), AliasFileStore::Outcome::ChangedSinceRead);
    QFile file(path);
    QCOMPARE(file.exists(), !meanwhile.isEmpty());
    if (file.open(QIODevice::ReadOnly))
        QCOMPARE(file.readAll(), meanwhile);
    // Read again, the same edit is written.
    document = store.read();
    // The edit is made anew on the fresh document, so the text written meanwhile is kept: in the
    // "created" row New follows [x].
    document.insert(document.count(), QStringLiteral("New"), {{QStringLiteral("Driver"), QStringLiteral("SQLITE")}});
    QCOMPARE(store.write(document), AliasFileStore::Outcome::Written);
    QCOMPARE(parseIni(store.read().original()).last().name, QStringLiteral("New"));
}

void TestAliasFile::storeCreatesTheFileAndItsFolder()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("config/quorvel/aliases.ini"));
    AliasFileStore store(path);
    AliasFile document = store.read();
    document.insert(0, QStringLiteral("First"), {{QStringLiteral("Driver"), QStringLiteral("SQLITE")}});
    // Neither config nor config/quorvel exists yet in the temporary folder, so write() has to make
    // both levels.
    QCOMPARE(store.write(document), AliasFileStore::Outcome::Written);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("[First]\nDriver=SQLITE\n"));
    // A folder that cannot be made: an error naming it, nothing written.
    QFile blocker(folder.filePath(QStringLiteral("plain")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    // "plain" exists as an ordinary file, so no folder of that name can be made. Reading below it
    // still gives an empty document; the failure comes with write().
    AliasFileStore blocked(folder.filePath(QStringLiteral("plain/aliases.ini")));
    AliasFile other = blocked.read();
    other.insert(0, QStringLiteral("x"), {});
    QVERIFY_THROWS_EXCEPTION(EInOutError, blocked.write(other));
}

// The guiless main creates a QCoreApplication, so the tests run without a display. The moc output
// is included because the Q_OBJECT class is declared in this source file, not in a header.
QTEST_GUILESS_MAIN(TestAliasFile)
#include "tst_aliasfile.moc"

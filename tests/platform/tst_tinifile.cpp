/*
 * Drives TIniFile against a real file in a fresh temporary folder. Read tests put down raw bytes
 * and compare the text returned for a section and key. Write tests compare the bytes left on disk,
 * so encoding, line ends and untouched lines all count, and several read back through the same
 * object to show that it follows its own writes. Refused writes must throw Exception with one
 * fixed message and leave the path as it was.
 */
#include "platform/Cp932.h"
#include "platform/Exceptions.h"
#include "platform/TIniFile.h"

#include "HostileFile.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>
#include <QTest>
#include <unistd.h>

// The private-profile rules over CP932 files. Fixtures are CP932 bytes as a
// Windows editor would have saved them: ア is 83 41, ヂ 83 61, ソ 83 5C,
// ゼ 83 5B, ゾ 83 5D, 表 95 5C, full-width Ａ 82 60 and ａ 82 81.
class TIniFileTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;

    // Usable only between init and cleanup, since m_dir holds no folder outside them.
    QString path() const { return m_dir->filePath(QStringLiteral("test.ini")); }

    // Replaces the whole content, because WriteOnly alone truncates. The QFile closes on return,
    // so the bytes are on disk before the caller goes on. A failed check here returns from this
    // helper only, not from the calling test.
    void writeBytes(const QByteArray &bytes) const
    {
        QFile file(path());
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(bytes), bytes.size());
    }
    // The marker "<missing>" keeps a file that cannot be opened apart from an empty one. The write
    // tables use the same spelling for "no file".
    QByteArray readBytes() const
    {
        QFile file(path());
        if (!file.open(QIODevice::ReadOnly))
            return QByteArray("<missing>");
        return file.readAll();
    }
    // The text a refused write must carry, whatever the cause: bad input, permissions, size or
    // file type.
    QString cannotWrite() const { return QString::fromUtf8("%1 に書き込めません").arg(path()); }
    static QString u8(const char *text) { return QString::fromUtf8(text); }

    // Permission bits bind only an unprivileged user.
    static bool privileged() { return geteuid() == 0; }

private Q_SLOTS:
    // Qt Test calls this before each data row, not once per test function, so a row never sees the
    // file of the row before.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
    }
    void cleanup()
    {
        // The read-only folder tests take away the write bit. Without it the entries in the folder
        // could not be deleted, and the QTemporaryDir would leave them behind.
        QFile::setPermissions(m_dir->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        m_dir.reset();
    }

    // Each row holds the file's bytes, the section and key asked for, and the text expected. "-"
    // is the default that read() passes, so it means "not found", while an empty text means the
    // key was found with an empty value.
    void read_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");

        QTest::newRow("plain") << QByteArray("[MainForm]\r\nTop=5\r\n") << "MainForm" << "Top" << "5";
        QTest::newRow("section and key in another case")
            << QByteArray("[mainform]\r\ntop=5\r\n") << "MainForm" << "TOP" << "5";
        // The two letters differ in their trail bytes, 60 and 81, which no ASCII case rule links.
        // Case must be folded on characters, not bytes.
        QTest::newRow("full-width letters match in either case")
            << QByteArray("[name]\r\n\x82\x60=x\r\n") << "name" << u8("ａ") << "x";
        // Folding byte by byte would turn trail byte 61 into 41, match the first line and give
        // "a". The next row has the two lines swapped, to catch folding the other way.
        QTest::newRow("trail byte A is no letter: ヂ is not ア")
            << QByteArray("[name]\r\n\x83\x41=a\r\n\x83\x61=b\r\n") << "name" << u8("ヂ") << "b";
        QTest::newRow("trail byte a is no letter: ア is not ヂ")
            << QByteArray("[name]\r\n\x83\x61=b\r\n\x83\x41=a\r\n") << "name" << u8("ア") << "a";
        QTest::newRow("trail byte backslash") << QByteArray("[name]\r\n\x83\x5C\x95\x5C=so\r\n") << "name"
                                              << u8("ソ表") << "so";
        // The bytes are 5B 83 5B 83 5D 5D. A plain byte search for "]" would stop at the trail
        // byte of ゾ and cut the name in half.
        QTest::newRow("trail byte bracket in a section name")
            << QByteArray("[\x83\x5B\x83\x5D]\r\nk=v\r\n") << u8("ゼゾ") << "k" << "v";
        QTest::newRow("trail byte bracket starts a key")
            << QByteArray("[name]\r\n\x83\x5B=ze\r\n") << "name" << u8("ゼ") << "ze";
        QTest::newRow("CP932 value") << QByteArray("[name]\r\nk=\x83\x41\x83\x5C\r\n") << "name" << "k" << u8("アソ");
        QTest::newRow("key ends at the first =") << QByteArray("[s]\r\na=b=c\r\n") << "s" << "a" << "b=c";
        // The line splits into key "a" and value "b=c", so no stored key can ever equal "a=b".
        // This is why WriteString refuses such a key.
        QTest::newRow("a key holding = is never found") << QByteArray("[s]\r\na=b=c\r\n") << "s" << "a=b" << "-";
        QTest::newRow("blanks and tabs do not count")
            << QByteArray("[ MainForm\t]\r\n \tTop \t= \t5 \t\r\n") << "MainForm" << "Top" << "5";
        // Trimming applies to the names asked for as well as to those stored.
        QTest::newRow("asked with blanks") << QByteArray("[s]\r\nTop=5\r\n") << " s " << "\tTop " << "5";
        QTest::newRow("inner blanks stay") << QByteArray("[s]\r\nk= a  b \r\n") << "s" << "k" << "a  b";
        QTest::newRow("empty value is no default") << QByteArray("[s]\r\nTop=\r\n") << "s" << "Top" << "";
        QTest::newRow("line without =") << QByteArray("[s]\r\nTop\r\n") << "s" << "Top" << "-";
        QTest::newRow("missing section") << QByteArray("[t]\r\nTop=1\r\n") << "s" << "Top" << "-";
        QTest::newRow("key of another section")
            << QByteArray("[t]\r\nTop=1\r\n[s]\r\nLeft=2\r\n") << "s" << "Top" << "-";
        QTest::newRow("first of two keys") << QByteArray("[s]\r\nk=1\r\nK=2\r\n") << "s" << "k" << "1";
        // The search ends with the first section of that name. A later [s] is not merged into it,
        // so its keys stay out of reach.
        QTest::newRow("only the first of two sections")
            << QByteArray("[s]\r\na=1\r\n[t]\r\n[s]\r\nb=2\r\n") << "s" << "b" << "-";
        QTest::newRow("LF line ends, no final line end") << QByteArray("[s]\nk=v") << "s" << "k" << "v";
        QTest::newRow("file cut after a CR") << QByteArray("[s]\r\nk=True\r") << "s" << "k" << "True";
        QTest::newRow("comment-looking lines are no section")
            << QByteArray("; [s]\r\nk=1\r\n[s]\r\nk=2\r\n") << "s" << "k" << "2";
        QTest::newRow("empty file") << QByteArray() << "s" << "k" << "-";

        // Where Windows' private-profile functions read otherwise than a
        // plain line reader would.
        QTest::newRow("bare CR ends a line") << QByteArray("[A]\rk1=v1\rk2=v2\r[B]\rk1=w1\rk3=w3") << "B" << "k1"
                                             << "w1";
        QTest::newRow("CR CR LF: no CR left in the value")
            << QByteArray("[A]\r\r\nk1=v1\r\r\nk2=v2\r\r\n") << "A" << "k1" << "v1";
        QTest::newRow("LF CR line ends") << QByteArray("[A]\n\rk1=v1\n\rk2=v2\n\r") << "A" << "k2" << "v2";
        QTest::newRow("CR LF, then bare CR")
            << QByteArray("[A]\r\nk1=v1\r\n[B]\rk1=w1\rk3=w3\r") << "B" << "k3" << "w3";
        QTest::newRow("CR and LF mixed") << QByteArray("[A]\rk1=v1\r\nk2=v2\r[B]\nk1=w1\rk3=w3\r\n") << "A"
                                         << "k2" << "v2";
        QTest::newRow("UTF-8 byte-order mark skipped") << QByteArray("\xEF\xBB\xBF[S]\r\nk=v\r\n") << "S" << "k"
                                                       << "v";
        QTest::newRow("byte-order mark, CP932 text after it")
            << QByteArray("\xEF\xBB\xBF[S]\r\nk=\x93\xFA\x96{\x8C\xEA\r\n") << "S" << "k" << u8("日本語");
        // Away from the start the three bytes belong to the key, so the first line is not "k" and
        // the search goes on to k=w.
        QTest::newRow("byte-order mark only at the start")
            << QByteArray("[S]\r\n\xEF\xBB\xBFk=v\r\nk=w\r\n") << "S" << "k" << "w";
        // QByteArrayLiteral takes the literal's full length, while the QByteArray constructor from
        // a plain string would stop at the first NUL and lose the rest of the fixture.
        QTest::newRow("NUL ends a value") << QByteArrayLiteral("[S]\nk=ab\0cd\nj=w\n") << "S" << "k" << "ab";
        // The NUL cuts only the name: the key counts as "k", yet the value is still what follows
        // the "=".
        QTest::newRow("NUL ends a key") << QByteArrayLiteral("[S]\nk\0x=v\nj=w\n") << "S" << "k" << "v";
        // Cut at the NUL, the first header is [S] too. Being first, it wins, and the answer is "v"
        // rather than "w".
        QTest::newRow("NUL ends a section name")
            << QByteArrayLiteral("[S\0T]\nk=v\n[S]\nk=w\n") << "S" << "k" << "v";
        QTest::newRow("NUL alone is an empty value") << QByteArrayLiteral("[S]\r\nk=\0\r\n") << "S" << "k" << "";
        QTest::newRow("NUL at the end of the file") << QByteArrayLiteral("[S]\r\nj=w\0") << "S" << "j" << "w";
        QTest::newRow("vertical tab and form feed are blanks")
            << QByteArray("[Blank]\n  \t key\t\t=\vvalue  \t \f\n") << "Blank" << "key" << "value";
        QTest::newRow("0x1A around key and value") << QByteArray("[S]\r\n\x1Ak\x1A=\x1Av\r\n") << "S" << "k" << "v";
        QTest::newRow("0x1A ending a value") << QByteArray("[S]\r\nk=v\x1A\r\nj=w\r\n") << "S" << "k" << "v";
        // The 0x1A before the header is skipped like a blank, so [T] still opens a section.
        QTest::newRow("0x1A does not end the file")
            << QByteArray("[S]\r\nk=v\r\n\x1A[T]\r\nj=w\r\n") << "T" << "j" << "w";
        // The literal is split after \x80 because "b" is a hex digit and would be taken into the
        // escape. The lone bytes A0 and FD to FF map to private-use characters, F8F0 to F8F3.
        QTest::newRow("0x80, 0xA0 and 0xFD-0xFF")
            << QByteArray("[S]\r\nk=a\x80" "b\xA0" "c\xFD\xFE\xFF\r\n") << "S" << "k"
            << QStringLiteral(u"a\u0080b\uF8F0c\uF8F1\uF8F2\uF8F3");
        // "@" is 40, a valid trail byte, so 85 40 and EB 40 are each consumed as a pair and give
        // one "・". The "b" between them survives.
        QTest::newRow("unassigned pairs") << QByteArray("[S]\r\nk=a\x85@b\xEB@\r\n") << "S" << "k"
                                          << u8("a・b・");
        // Where the Windows functions' behaviour is no rule to follow, the file
        // reads as its text says.
        QTest::newRow("quotes are part of the value") << QByteArray("[Q]\nk=\"abc\"\n") << "Q" << "k" << "\"abc\"";
        // The file stores "Мо" and "Б", and the row asks for "мо" and "б".
        QTest::newRow("Cyrillic letters match in either case")
            << QByteArray("[\x84M\x84\x80]\r\n\x84\x41=v\r\n") << u8("мо") << u8("б") << "v";
        QTest::newRow("a line without = is no key") << QByteArray("[S]\nkey\nkey=after\n") << "S" << "key" << "after";
        // A key above the first header belongs to no section. Asking for the empty name must reach
        // the [] block and not that key.
        QTest::newRow("empty section name") << QByteArray("k=before\n[]\nk=empty\n") << "" << "k" << "empty";
        // 82 is a lead byte, but "=" is 3D, below the range of trail bytes. The pair must not
        // swallow the separator, and the stray 82 does not count in the key's name.
        QTest::newRow("lead byte before =: the key ends there")
            << QByteArray("[S]\r\n\x95\\\x8e\xa6\x82=lead\r\n") << "S" << u8("表示") << "lead";
        // 81 60 must give U+FF5E, where JIS-based tables give U+301C. 87 54 and FA 4A are two
        // codes for the same U+2160, so decoding them loses which one was stored.
        QTest::newRow("Windows' own characters")
            << QByteArray("[S]\r\nk=\x81`\x81" "a\x81|\x81\xCA\x87T\xFA" "J\r\n") << "S" << "k"
            << QStringLiteral(u"\uFF5E\u2225\uFF0D\uFFE2\u2160\u2160");
    }
    void read()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        writeBytes(file);
        QCOMPARE(TIniFile(path()).ReadString(section, key, QStringLiteral("-")), expected);
    }

    void readMissingFileGivesDefaultAndCreatesNothing()
    {
        QCOMPARE(TIniFile(path()).ReadString(QStringLiteral("s"), QStringLiteral("k"), QStringLiteral("dflt")),
                 QStringLiteral("dflt"));
        QVERIFY(!QFile::exists(path()));
    }

    // Values are read up to 2047 bytes of the file, never half a character.
    void readLongValue_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("2047 bytes whole") << QByteArray(2047, 'x') << QByteArray(2047, 'x');
        QTest::newRow("2050 bytes cut") << QByteArray(2050, 'x') << QByteArray(2047, 'x');
        // 2046 + 2 is 2048, one byte over, so the whole character goes and 2046 bytes remain.
        QTest::newRow("character across the limit")
            << QByteArray(2046, 'x') + "\x83\x41" << QByteArray(2046, 'x');
        // 2045 + 2 is exactly 2047: the first character stays and the second is dropped.
        QTest::newRow("character ending at the limit")
            << QByteArray(2045, 'x') + "\x83\x41\x83\x41" << QByteArray(2045, 'x') + "\x83\x41";
    }
    void readLongValue()
    {
        QFETCH(QByteArray, value);
        QFETCH(QByteArray, expected);
        writeBytes("[s]\r\nk=" + value + "\r\n");
        const QString read = TIniFile(path()).ReadString(QStringLiteral("s"), QStringLiteral("k"), QString());
        // The expected bytes are turned into UTF-8 by swapping ア's two CP932 bytes for its three
        // UTF-8 ones. The rest is ASCII, so the check does not lean on the decoder under test.
        QCOMPARE(read, QString::fromUtf8(QByteArray(expected).replace("\x83\x41", "\xE3\x82\xA2")));
    }

    void write_data()
    {
        QTest::addColumn<QByteArray>("before"); // "<missing>": no file
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QByteArray>("after");

        QTest::newRow("creates the file") << QByteArray("<missing>") << "MainForm" << "Top" << "5"
                                          << QByteArray("[MainForm]\r\nTop=5\r\n");
        // The replaced line is rebuilt as key=value, so the blanks around "=" in "Top = 1" go. The
        // Top of [x] is left alone, and the last line stays without a line end.
        QTest::newRow("replaces where it stands, every other line kept")
            << QByteArray("; mine\r\n[MainForm]\r\n  odd line \t\r\nTop = 1\r\nLeft=2\r\n\r\n[x]\r\nTop=9")
            << "MainForm" << "Top" << "5"
            << QByteArray("; mine\r\n[MainForm]\r\n  odd line \t\r\nTop=5\r\nLeft=2\r\n\r\n[x]\r\nTop=9");
        QTest::newRow("keeps the stored spelling of the key")
            << QByteArray("[mainform]\r\ntop=1\r\n") << "MainForm" << "Top" << "2"
            << QByteArray("[mainform]\r\ntop=2\r\n");
        // The new key goes after the section's last line with content, so the empty line that
        // parts [A] from [B] stays where it was.
        QTest::newRow("adds at the end of its section")
            << QByteArray("[A]\r\nx=1\r\n\r\n[B]\r\ny=2\r\n") << "A" << "z" << "3"
            << QByteArray("[A]\r\nx=1\r\nz=3\r\n\r\n[B]\r\ny=2\r\n");
        // "x=1" first gets a line end of its own. Without it the header would become part of the
        // value.
        QTest::newRow("adds a section after an unterminated line")
            << QByteArray("[A]\r\nx=1") << "B" << "y" << "2" << QByteArray("[A]\r\nx=1\r\n[B]\r\ny=2\r\n");
        QTest::newRow("follows the file's LF line ends")
            << QByteArray("[A]\nx=1\n") << "A" << "y" << "2" << QByteArray("[A]\nx=1\ny=2\n");
        QTest::newRow("CP932 bytes with backslash trail bytes")
            << QByteArray("<missing>") << "name" << u8("ソ表") << u8("ア")
            << QByteArray("[name]\r\n\x83\x5C\x95\x5C=\x83\x41\r\n");
        QTest::newRow("ヂ is a new key beside ア")
            << QByteArray("[name]\r\n\x83\x41=1\r\n") << "name" << u8("ヂ") << "2"
            << QByteArray("[name]\r\n\x83\x41=1\r\n\x83\x61=2\r\n");
        QTest::newRow("full-width key replaced regardless of case")
            << QByteArray("[name]\r\n\x82\x60=1\r\n") << "name" << u8("ａ") << "2"
            << QByteArray("[name]\r\n\x82\x60=2\r\n");
        QTest::newRow("blanks trimmed, as they would be read")
            << QByteArray("<missing>") << " s " << " k\t" << "  v w " << QByteArray("[s]\r\nk=v w\r\n");
        QTest::newRow("empty value") << QByteArray("[s]\r\nk=1\r\n") << "s" << "k" << ""
                                     << QByteArray("[s]\r\nk=\r\n");
        // Lines that are not written must keep their exact bytes, whatever they would decode to.
        QTest::newRow("unreadable bytes elsewhere survive")
            << QByteArray("[s]\r\n\xFF\x80junk\r\nk=1\r\n") << "s" << "k" << "2"
            << QByteArray("[s]\r\n\xFF\x80junk\r\nk=2\r\n");
        QTest::newRow("follows the file's bare CR line ends")
            << QByteArray("[MainForm]\rTop=1\r") << "MainForm" << "Left" << "2"
            << QByteArray("[MainForm]\rTop=1\rLeft=2\r");
        QTest::newRow("replaces in a bare CR file")
            << QByteArray("[A]\rx=1\ry=2\r") << "A" << "x" << "5" << QByteArray("[A]\rx=5\ry=2\r");
        // With no line end after "x=1", the style comes from the header's CR.
        QTest::newRow("never joins an unterminated last line")
            << QByteArray("[A]\rx=1") << "A" << "y" << "2" << QByteArray("[A]\rx=1\ry=2\r");
        QTest::newRow("new section after a bare CR file")
            << QByteArray("[A]\rx=1\r") << "B" << "y" << "2" << QByteArray("[A]\rx=1\r[B]\ry=2\r");
        // This reads as "x=1" ended by LF, then an empty line ended by CR. The new key goes ahead
        // of that empty line and ends in LF like the line before it.
        QTest::newRow("LF CR line ends") << QByteArray("[A]\n\rx=1\n\r") << "A" << "y" << "2"
                                         << QByteArray("[A]\n\rx=1\ny=2\n\r");
        // Here "x=1" ends at the first CR, and the CR LF after it is an empty line. The new key
        // takes a bare CR and goes between the two.
        QTest::newRow("CR CR LF line ends") << QByteArray("[A]\r\r\nx=1\r\r\n") << "A" << "y" << "2"
                                            << QByteArray("[A]\r\r\nx=1\ry=2\r\r\n");
        QTest::newRow("byte-order mark: the section is found and the mark kept")
            << QByteArray("\xEF\xBB\xBF[MainForm]\r\nTop=1\r\n") << "MainForm" << "Left" << "2"
            << QByteArray("\xEF\xBB\xBF[MainForm]\r\nTop=1\r\nLeft=2\r\n");
        // Top=1 stands above every header and so belongs to no section. It must stay, and [s] gets
        // a Top of its own.
        QTest::newRow("byte-order mark before the replaced key")
            << QByteArray("\xEF\xBB\xBFTop=1\r\n[s]\r\n") << "s" << "Top" << "2"
            << QByteArray("\xEF\xBB\xBFTop=1\r\n[s]\r\nTop=2\r\n");
        QTest::newRow("byte-order mark alone") << QByteArray("\xEF\xBB\xBF") << "s" << "k" << "v"
                                               << QByteArray("\xEF\xBB\xBF[s]\r\nk=v\r\n");
        // The explicit length carries the bytes past the embedded NUL. The stored spelling of the
        // key is kept, NUL included, and only the value changes.
        QTest::newRow("key cut at NUL is replaced where it stands")
            << QByteArray("[s]\r\nk\0x=1\r\n", 13) << "s" << "k" << "2" << QByteArray("[s]\r\nk\0x=2\r\n", 13);
        // The 0x1A line counts as blank, so j=2 goes ahead of it, straight after k=1.
        QTest::newRow("0x1A line kept, key added after it")
            << QByteArray("[s]\r\nk=1\r\n\x1A\r\n") << "s" << "j" << "2"
            << QByteArray("[s]\r\nk=1\r\nj=2\r\n\x1A\r\n");
        // The header becomes [a]b]. Since write() reads the value back, the name cannot end at the
        // first "]".
        QTest::newRow("] in a section name, = and ] in a value")
            << QByteArray("<missing>") << "a]b" << "k]" << "[x]=y" << QByteArray("[a]b]\r\nk]=[x]=y\r\n");
        QTest::newRow("value of exactly 2047 bytes")
            << QByteArray("<missing>") << "s" << "k" << QString(2047, u'v')
            << QByteArray("[s]\r\nk=" + QByteArray(2047, 'v') + "\r\n");
        QTest::newRow("characters of 0x80, 0xA0 and 0xFD-0xFF")
            << QByteArray("<missing>") << "s" << "k" << QStringLiteral(u"\u0080\uF8F0\uF8F1\uF8F3")
            << QByteArray("[s]\r\nk=\x80\xA0\xFD\xFF\r\n");
    }
    // Checks a write twice: the bytes on disk must equal "after", and the same object must then
    // return the value. The read is compared with the trimmed value because outer blanks are not
    // stored.
    void write()
    {
        QFETCH(QByteArray, before);
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(QByteArray, after);
        if (before != "<missing>")
            writeBytes(before);
        TIniFile ini(path());
        ini.WriteString(section, key, value);
        QCOMPARE(readBytes(), after);
        QCOMPARE(ini.ReadString(section, key, QStringLiteral("-")), value.trimmed());
        // Nothing but the file itself is left in the folder.
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("test.ini")});
    }

    // Text that would add lines of its own, names that CP932 cannot hold and
    // values too long to read back are refused, and the file stays as it was.
    void writeRefused_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::newRow("LF in a value") << "s" << "k" << "a\nb=c";
        // Stored as it is, this value would open a section [t] and cut off the keys below it.
        QTest::newRow("CR LF in a value") << "s" << "k" << "a\r\n[t]";
        QTest::newRow("CR in a key") << "s" << "k\rx" << "1";
        QTest::newRow("LF in a section") << "s\n" << "k" << "1";
        QTest::newRow("simplified Chinese key") << "s" << u8("销售") << "1";
        QTest::newRow("emoji section") << u8("\U0001F600") << "k" << "1";
        // The line would be a=b=1, which reads back as key "a" with value "b=1".
        QTest::newRow("= in a key") << "s" << "a=b" << "1";
        // A line that begins with "[" is taken for a section header, so a key may not start with
        // one.
        QTest::newRow("key starting with [") << "s" << "[k" << "1";
        QTest::newRow("key that is a section header") << "s" << "[t]" << "1";
        QTest::newRow("NUL in a value") << "s" << "k" << QString::fromUtf16(u"a\0b", 3);
        QTest::newRow("NUL in a key") << "s" << QString::fromUtf16(u"k\0", 2) << "1";
        QTest::newRow("NUL in a section") << QString::fromUtf16(u"s\0t", 3) << "k" << "1";
        QTest::newRow("value over 2047 bytes") << "s" << "k" << QString(2048, u'v');
        // ア takes two bytes in CP932, so 1024 of them make 2048, one over the limit. The length is
        // counted in stored bytes, not in characters.
        QTest::newRow("value over 2047 bytes in double-byte characters") << "s" << "k" << QString(1024, QChar(u'ア'));
        // Each é turns into one "?", which makes 2048 bytes. The length is the ground for refusal
        // here, since a shorter value with such characters is accepted.
        QTest::newRow("value over 2047 bytes once CP932 lacks its characters") << "s" << "k" << QString(2048, u'é');
    }
    void writeRefused()
    {
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, value);
        const QByteArray before("[s]\r\nk=old\r\n");
        // Each input runs twice: an existing file must keep its bytes, and a missing file must not
        // be created by the failed write.
        for (bool exists : {true, false}) {
            if (exists)
                writeBytes(before);
            else
                QFile::remove(path());
            try {
                TIniFile(path()).WriteString(section, key, value);
                QFAIL("written");
            } catch (const Exception &error) {
                QCOMPARE(error.Message(), cannotWrite());
            }
            QCOMPARE(readBytes(), exists ? before : QByteArray("<missing>"));
        }
    }

    // A value CP932 cannot hold is written as the Windows functions write it:
    // each character it lacks becomes "?", so it reads back different.
    void valueCp932LacksIsWrittenWithQuestionMarks_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QByteArray>("stored");
        QTest::newRow("Latin letter") << u8("Café") << QByteArray("Caf?");
        QTest::newRow("Korean") << u8("매출") << QByteArray("??");
        // A surrogate pair counts as one character and gives one "?", not two.
        QTest::newRow("emoji, one character of two UTF-16 units") << u8("a\U0001F600b") << QByteArray("a?b");
        QTest::newRow("lone surrogate") << QString::fromUtf16(u"x\xD800y", 3) << QByteArray("x?y");
        QTest::newRow("beside Japanese") << u8("表é") << QByteArray("\x95\x5C?");
        // Blanks are trimmed off as well, so " ü " ends up as a single "?".
        QTest::newRow("blanks around") << u8("  ü ") << QByteArray("?");
        QTest::newRow("2047 bytes") << QString(2047, u'ß') << QByteArray(2047, '?');
    }
    void valueCp932LacksIsWrittenWithQuestionMarks()
    {
        QFETCH(QString, value);
        QFETCH(QByteArray, stored);
        for (bool exists : {true, false}) {
            if (exists)
                writeBytes("[s]\r\nk=old\r\nnext=1\r\n");
            else
                QFile::remove(path());
            TIniFile ini(path());
            ini.WriteString(QStringLiteral("s"), QStringLiteral("k"), value);
            const QByteArray line = "k=" + stored + "\r\n";
            QCOMPARE(readBytes(), "[s]\r\n" + line + (exists ? "next=1\r\n" : ""));
            // What comes back is the text with question marks, not the value passed in. The caller
            // gets no exception to tell it so.
            QCOMPARE(ini.ReadString(QStringLiteral("s"), QStringLiteral("k"), QString()), Cp932::decode(stored));
            // CanHoldValue answers false for these values although WriteString accepts them, so a
            // caller that cares about the loss has to ask before writing.
            QVERIFY(!TIniFile::CanHoldValue(value));
        }
    }

    void readOnlyFileKeepsItsContent()
    {
        if (privileged())
            QSKIP("needs an unprivileged user");
        const QByteArray before("[s]\r\nk=old\r\n");
        writeBytes(before);
        // Only the file is read-only. Renaming over it needs no more than write permission on the
        // folder, so the system alone would not stop a replacement, and the refusal has to come
        // from the file's own mode.
        QVERIFY(QFile::setPermissions(path(), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
        try {
            TIniFile(path()).WriteString(QStringLiteral("s"), QStringLiteral("k"), QStringLiteral("new"));
            QFAIL("written");
        } catch (const Exception &error) {
            QCOMPARE(error.Message(), cannotWrite());
        }
        QCOMPARE(readBytes(), before);
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("test.ini")});
    }

    void readOnlyFolderWritesInPlace()
    {
        if (privileged())
            QSKIP("needs an unprivileged user");
        writeBytes("[s]\r\nk=old\r\nother=1\r\n");
        // Without the folder's write bit no new file can be created or renamed there. The existing
        // file is still writable, so the new content has to go straight into it.
        QVERIFY(QFile::setPermissions(m_dir->path(), QFile::ReadOwner | QFile::ExeOwner));
        TIniFile(path()).WriteString(QStringLiteral("s"), QStringLiteral("k"), QStringLiteral("new"));
        QCOMPARE(readBytes(), QByteArray("[s]\r\nk=new\r\nother=1\r\n"));
    }

    void readOnlyFolderWithoutTheFile()
    {
        if (privileged())
            QSKIP("needs an unprivileged user");
        // With no file to write into and no right to create one, the write must end in the usual
        // exception.
        QVERIFY(QFile::setPermissions(m_dir->path(), QFile::ReadOwner | QFile::ExeOwner));
        try {
            TIniFile(path()).WriteString(QStringLiteral("s"), QStringLiteral("k"), QStringLiteral("new"));
            QFAIL("written");
        } catch (const Exception &error) {
            QCOMPARE(error.Message(), cannotWrite());
        }
        QVERIFY(!QFile::exists(path()));
    }

    // Every write, on files as other programs leave them, reads back as
    // written and changes no other key's value.
    void writeChangesNoOtherKey_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::newRow("CR LF") << QByteArray("[A]\r\nk1=v1\r\nk2=v2\r\n[B]\r\nk1=w1\r\nk3=w3\r\n");
        QTest::newRow("bare CR, unterminated") << QByteArray("[A]\rk1=v1\rk2=v2\r[B]\rk1=w1\rk3=w3");
        QTest::newRow("LF CR") << QByteArray("[A]\n\rk1=v1\n\rk2=v2\n\r[B]\n\rk1=w1\n\rk3=w3\n\r");
        QTest::newRow("CR CR LF") << QByteArray("[A]\r\r\nk1=v1\r\r\nk2=v2\r\r\n[B]\r\r\nk1=w1\r\r\nk3=w3\r\r\n");
        QTest::newRow("mixed") << QByteArray("[A]\rk1=v1\r\nk2=v2\r[B]\nk1=w1\rk3=w3\r\n");
        QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBF[A]\r\nk1=v1\r\nk2=v2\r\n[B]\r\nk1=w1\r\n");
        QTest::newRow("NUL and 0x1A") << QByteArrayLiteral("[A]\nk1=v1\0x\n\x1Ak2\x1A=v2\n[B]\nk1\0=w1\n\x1A");
        // The final CR is a line end and no part of the value, so k3 reads as "1" both before and
        // after a write elsewhere.
        QTest::newRow("last value ends in CR") << QByteArray("[A]\r\nk1=v1\r\n[B]\r\nk3=1\r");
    }
    // Tries all 12 pairs of three sections and four keys, each on a fresh copy of the file. No
    // fixture holds section C or the key "new", so the pairs cover added sections and added keys
    // as well as replaced values.
    void writeChangesNoOtherKey()
    {
        QFETCH(QByteArray, file);
        const QStringList sections{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")};
        const QStringList keys{QStringLiteral("k1"), QStringLiteral("k2"), QStringLiteral("k3"), QStringLiteral("new")};
        for (const QString &section : sections) {
            for (const QString &key : keys) {
                writeBytes(file);
                TIniFile ini(path());
                // The expected values come from reading the untouched file, so a new fixture needs
                // no list of its own. It must only use these section and key names for its values
                // to be checked.
                QHash<QString, QString> before;
                for (const QString &s : sections)
                    for (const QString &k : keys)
                        before.insert(s + u'/' + k, ini.ReadString(s, k, QStringLiteral("-")));
                ini.WriteString(section, key, QStringLiteral("written"));
                for (const QString &s : sections) {
                    for (const QString &k : keys) {
                        const QString expected = (s == section && k == key) ? QStringLiteral("written")
                                                                            : before.value(s + u'/' + k);
                        QVERIFY2(ini.ReadString(s, k, QStringLiteral("-")) == expected,
                                 qPrintable(section + u'/' + key + u" -> " + s + u'/' + k));
                    }
                }
                // A second write of the same key adds no line.
                const QByteArray once = readBytes();
                ini.WriteString(section, key, QStringLiteral("written"));
                QCOMPARE(readBytes(), once);
            }
        }
    }

    // A file that is no regular file, or too large, reads as missing and is
    // never written; reading it neither blocks nor runs without end.
    void hostileFileReadsAsMissingAndRefusesWrites_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("FIFO") << "fifo";
        QTest::newRow("link to /dev/zero") << "dev-zero";
        QTest::newRow("directory") << "directory";
        QTest::newRow("over 16 MiB") << "oversized";
    }
    void hostileFileReadsAsMissingAndRefusesWrites()
    {
        QFETCH(QString, kind);
        QVERIFY(makeHostileFile(kind, path()));
        // Puts a valid [s] k=v at the start of the large file. ReadWrite does not truncate, so the
        // size stays over the limit, and the default returned below cannot be due to a missing
        // key.
        if (kind == QLatin1String("oversized")) {
            QFile file(path());
            QVERIFY(file.open(QIODevice::ReadWrite));
            file.write("[s]\r\nk=v\r\n");
        }
        TIniFile ini(path());
        QCOMPARE(ini.ReadString(QStringLiteral("s"), QStringLiteral("k"), QStringLiteral("dflt")),
                 QStringLiteral("dflt"));
        try {
            ini.WriteString(QStringLiteral("s"), QStringLiteral("k"), QStringLiteral("new"));
            QFAIL("written");
        } catch (const Exception &error) {
            QCOMPARE(error.Message(), cannotWrite());
        }
        // Renaming a new file over the path would turn the FIFO or the link into a plain file, so
        // the kind is checked again after the refused write.
        QVERIFY(isStillHostile(kind, path()));
    }

    // A write that would grow the file past 16 MiB would leave a file that
    // reads as missing: refused, the file kept as it was.
    void writeNeverGrowsTheFilePastTheReadLimit()
    {
        const QByteArray head("[s]\r\nk=1\r\n; ");
        // Fills the file to exactly 16 MiB: 12 bytes of head, 16777202 of filler in a comment line
        // and 2 for CR LF make 16777216.
        QByteArray content = head + QByteArray(16 * 1024 * 1024 - head.size() - 2, 'x') + "\r\n";
        QCOMPARE(content.size(), 16 * 1024 * 1024);
        writeBytes(content);
        TIniFile ini(path());
        QCOMPARE(ini.ReadString(QStringLiteral("s"), QStringLiteral("k"), QStringLiteral("-")), QStringLiteral("1"));
        // One digit replaces another, so the file stays at the limit, and the limit itself is
        // allowed. Adding new=v with its CR LF below would go 7 bytes over.
        ini.WriteString(QStringLiteral("s"), QStringLiteral("k"), QStringLiteral("2")); // same size
        try {
            ini.WriteString(QStringLiteral("s"), QStringLiteral("new"), QStringLiteral("v"));
            QFAIL("written");
        } catch (const Exception &error) {
            QCOMPARE(error.Message(), cannotWrite());
        }
        // The earlier accepted write must survive the refused one.
        QCOMPARE(ini.ReadString(QStringLiteral("s"), QStringLiteral("k"), QStringLiteral("-")), QStringLiteral("2"));
        QCOMPARE(readBytes().size(), content.size());
    }

    // The file renamed over the old one keeps the old one's permissions.
    void replacedFileKeepsItsPermissions()
    {
        writeBytes("[s]\r\nk=1\r\n");
        // This is mode 0640. It differs from the 0600 usual for a temporary file and from the 0644
        // that a common umask of 022 gives, so neither default would pass.
        const auto mode = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup;
        QVERIFY(QFile::setPermissions(path(), mode));
        TIniFile(path()).WriteString(QStringLiteral("s"), QStringLiteral("k"), QStringLiteral("2"));
        // On Unix, permissions() also reports what the current user may do through the User flags.
        // They were not part of the mode that was set, so they are masked out before comparing.
        QCOMPARE(QFile::permissions(path()) & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser), mode);
    }
};

QTEST_GUILESS_MAIN(TIniFileTest)
#include "tst_tinifile.moc"

/*
 * Checks the per-key readers and writers of the settings file down to its bytes: what a reader
 * gives for a missing, well-formed or malformed value, and what a writer leaves on disk. Each test
 * runs between init(), which points the executable folder at a fresh temporary one, and cleanup(),
 * which undoes that and checks that no INI object is left. Two tables turn a key name into a call
 * and carry values as text, so one test body serves integers, colours and strings alike. Fixtures
 * are written and compared as raw bytes, without going through the functions under test.
 */
#include "platform/Conversions.h"
#include "platform/Exceptions.h"
#include "platform/ExecutableFolder.h"
#include "platform/TIniFile.h"
#include "settings/IniFile.h"

#include <QFile>
#include <QHash>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <unistd.h>

// The fourteen keys of "Quorvel.ini", each read and written on its own.
// Fixtures are CP932 bytes.
class SettingsFileTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    const QString kSection = QStringLiteral("MainForm");

    // The readers and writers take a section but no path; they reach this same file through the
    // folder override set in init().
    QString path() const { return m_dir->filePath(QStringLiteral("Quorvel.ini")); }
    // A failed QVERIFY returns from this helper only; the calling test runs on, already marked as
    // failed. The file is closed when it goes out of scope, so the bytes are on disk before the
    // next access.
    void writeBytes(const QByteArray &bytes) const
    {
        QFile file(path());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // The marker text keeps a file that cannot be opened apart from an empty one in a failed
    // comparison.
    QByteArray readBytes() const
    {
        QFile file(path());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

    // Each reader, its result given as text.
    QHash<QString, std::function<QString()>> readers() const
    {
        // Captured by value, because the functions in the table outlive this local. A key without
        // an entry yields an empty std::function, and calling that throws, so a new data row needs
        // its key here.
        const QString s = kSection;
        return {
            {QStringLiteral("Top"), [s] { return IntToStr(ReadTop(s)); }},
            {QStringLiteral("Left"), [s] { return IntToStr(ReadLeft(s)); }},
            {QStringLiteral("Height"), [s] { return IntToStr(ReadHeight(s)); }},
            {QStringLiteral("Width"), [s] { return IntToStr(ReadWidth(s)); }},
            {QStringLiteral("PanelWidth"), [s] { return IntToStr(ReadPanelWidth(s)); }},
            {QStringLiteral("FontName"), [s] { return ReadFontName(s); }},
            {QStringLiteral("FontSize"), [s] { return IntToStr(ReadFontSize(s)); }},
            {QStringLiteral("FontColor"), [s] { return ColorToString(ReadFontColor(s)); }},
            {QStringLiteral("FontBold"), [s] { return ReadFontBold(s); }},
            {QStringLiteral("FontItalic"), [s] { return ReadFontItalic(s); }},
            {QStringLiteral("FontUnderline"), [s] { return ReadFontUnderline(s); }},
            {QStringLiteral("FontStrikeOut"), [s] { return ReadFontStrikeOut(s); }},
            {QStringLiteral("DefToolBar"), [s] { return ReadDefToolBar(s); }},
            {QStringLiteral("FontToolBar"), [s] { return ReadFontToolBar(s); }},
        };
    }
    // Each writer, handed the text of its line.
    QHash<QString, std::function<void(const QString &)>> writers() const
    {
        // Only the five geometry writers take a number, so their text goes through StrToInt: "-30"
        // arrives as -30. The font size is read as an integer but written as text, like the colour
        // and the truth values.
        const QString s = kSection;
        return {
            {QStringLiteral("Top"), [s](const QString &v) { WriteTop(s, StrToInt(v)); }},
            {QStringLiteral("Left"), [s](const QString &v) { WriteLeft(s, StrToInt(v)); }},
            {QStringLiteral("Height"), [s](const QString &v) { WriteHeight(s, StrToInt(v)); }},
            {QStringLiteral("Width"), [s](const QString &v) { WriteWidth(s, StrToInt(v)); }},
            {QStringLiteral("PanelWidth"), [s](const QString &v) { WritePanelWidth(s, StrToInt(v)); }},
            {QStringLiteral("FontName"), [s](const QString &v) { WriteFontName(s, v); }},
            {QStringLiteral("FontSize"), [s](const QString &v) { WriteFontSize(s, v); }},
            {QStringLiteral("FontColor"), [s](const QString &v) { WriteFontColor(s, v); }},
            {QStringLiteral("FontBold"), [s](const QString &v) { WriteFontBold(s, v); }},
            {QStringLiteral("FontItalic"), [s](const QString &v) { WriteFontItalic(s, v); }},
            {QStringLiteral("FontUnderline"), [s](const QString &v) { WriteFontUnderline(s, v); }},
            {QStringLiteral("FontStrikeOut"), [s](const QString &v) { WriteFontStrikeOut(s, v); }},
            {QStringLiteral("DefToolBar"), [s](const QString &v) { WriteDefToolBar(s, v); }},
            {QStringLiteral("FontToolBar"), [s](const QString &v) { WriteFontToolBar(s, v); }},
        };
    }

private Q_SLOTS:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        // The folder must exist before it can be named here, and the override must stand before
        // the first reader or writer runs.
        setExecutableFolderOverride(m_dir->path());
    }
    void cleanup()
    {
        // Runs after every test, so an access that ended in an exception must leave CurrentIniFile
        // null as well.
        QVERIFY2(!CurrentIniFile, "an INI object outlived its access");
        setExecutableFolderOverride(QString());
        // Deleted last, so the override never names a folder that is already gone.
        m_dir.reset();
    }

    void defaultsWithoutFile_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::newRow("Top") << "Top" << "107";
        QTest::newRow("Left") << "Left" << "200";
        QTest::newRow("Height") << "Height" << "480";
        QTest::newRow("Width") << "Width" << "696";
        QTest::newRow("PanelWidth") << "PanelWidth" << "688";
        QTest::newRow("FontName") << "FontName" << QString::fromUtf8("ＭＳ Ｐゴシック");
        QTest::newRow("FontSize") << "FontSize" << "9";
        QTest::newRow("FontColor") << "FontColor" << "clWindowText";
        QTest::newRow("FontBold") << "FontBold" << "False";
        QTest::newRow("FontItalic") << "FontItalic" << "False";
        QTest::newRow("FontUnderline") << "FontUnderline" << "False";
        QTest::newRow("FontStrikeOut") << "FontStrikeOut" << "False";
        QTest::newRow("DefToolBar") << "DefToolBar" << "True";
        QTest::newRow("FontToolBar") << "FontToolBar" << "True";
    }
    // Covers three cases per key: no file, a file without the key in its section, and the same key
    // under another section. For "Top", the value 1 under [Other] must not be taken; the result
    // stays 107.
    void defaultsWithoutFile()
    {
        QFETCH(QString, key);
        QFETCH(QString, value);
        QCOMPARE(readers().value(key)(), value);
        // Reading alone must not create the file.
        QVERIFY(!QFile::exists(path()));
        // A file without the section, or the section without the key, gives the same.
        writeBytes("[Other]\r\n" + key.toLatin1() + "=1\r\n[MainForm]\r\nX=1\r\n");
        QCOMPARE(readers().value(key)(), value);
    }

    void defaultColourIsTheWindowTextSystemColour()
    {
        // Compares the number itself, because the "clWindowText" row above sees the default only
        // after ColorToString has turned it into a name.
        QCOMPARE(ReadFontColor(kSection), TColor(0x80000008u));
    }

    void read_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::newRow("lower-case section and key") << QByteArray("[mainform]\r\ntop=12\r\n") << "Top" << "12";
        QTest::newRow("negative, no limits") << QByteArray("[MainForm]\r\nLeft=-3000\r\n") << "Left" << "-3000";
        // A leading "$" marks hexadecimal, so "$10" is 16 and not 10.
        QTest::newRow("hexadecimal size") << QByteArray("[MainForm]\r\nFontSize=$10\r\n") << "FontSize" << "16";
        QTest::newRow("identifier in lower case") << QByteArray("[MainForm]\r\nFontColor=clred\r\n") << "FontColor"
                                                  << "clRed";
        // Red sits in the lowest byte of a colour, so 255 and $000000FF are the same value. Both
        // come out of ColorToString as "clRed", while a colour without a name comes out as "$" and
        // eight digits.
        QTest::newRow("red as decimal") << QByteArray("[MainForm]\r\nFontColor=255\r\n") << "FontColor" << "clRed";
        QTest::newRow("red as hexadecimal") << QByteArray("[MainForm]\r\nFontColor=$000000FF\r\n") << "FontColor"
                                            << "clRed";
        QTest::newRow("custom colour") << QByteArray("[MainForm]\r\nFontColor=$000080FF\r\n") << "FontColor"
                                       << "$000080FF";
        // Truth values are plain strings to the reader: "true" is not turned into "True", and an
        // empty value stays empty instead of falling back to the default "True".
        QTest::newRow("truth value unchanged") << QByteArray("[MainForm]\r\nFontBold=true\r\n") << "FontBold"
                                               << "true";
        QTest::newRow("empty truth value") << QByteArray("[MainForm]\r\nDefToolBar=\r\n") << "DefToolBar" << "";
        QTest::newRow("Japanese font name")
            << QByteArray("[MainForm]\r\nFontName=\x82\x6C\x82\x72 \x96\xBE\x92\xA9\r\n") << "FontName"
            << QString::fromUtf8("ＭＳ 明朝");
        QTest::newRow("empty font name") << QByteArray("[MainForm]\r\nFontName=\r\n") << "FontName" << "";
    }
    void read()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, key);
        QFETCH(QString, value);
        writeBytes(file);
        QCOMPARE(readers().value(key)(), value);
    }

    // The value read stands in the message, the default is not used.
    void readFails_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("shown");
        QTest::newRow("empty Top") << QByteArray("[MainForm]\r\nTop=\r\n") << "Top" << "";
        QTest::newRow("abc Width") << QByteArray("[MainForm]\r\nWidth=abc\r\n") << "Width" << "abc";
        // Full-width digits look like 12 but are not accepted as digits.
        QTest::newRow("full-width PanelWidth") << QByteArray("[MainForm]\r\nPanelWidth=\x82\x50\x82\x51\r\n")
                                               << "PanelWidth" << QString::fromUtf8("１２");
        // One more than 2147483647, the largest 32-bit signed integer; it must fail and not wrap
        // round to a negative height.
        QTest::newRow("too large Height") << QByteArray("[MainForm]\r\nHeight=2147483648\r\n") << "Height"
                                          << "2147483648";
        QTest::newRow("decimal point FontSize") << QByteArray("[MainForm]\r\nFontSize=9.5\r\n") << "FontSize"
                                                << "9.5";
        // A colour name that is not known ends in the same "not an integer" message as a bad
        // number.
        QTest::newRow("unknown colour") << QByteArray("[MainForm]\r\nFontColor=clPink\r\n") << "FontColor"
                                        << "clPink";
        QTest::newRow("Left with a sign only") << QByteArray("[MainForm]\r\nLeft=-\r\n") << "Left" << "-";
    }
    void readFails()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, key);
        QFETCH(QString, shown);
        writeBytes(file);
        try {
            // Reaching the next line means the bad text was accepted or replaced by a default. The
            // value goes into the failure message to show which.
            const QString value = readers().value(key)();
            QFAIL(qPrintable(QStringLiteral("read as %1").arg(value)));
        } catch (const EConvertError &error) {
            QCOMPARE(error.Message(), QString::fromUtf8("'%1' は整数ではありません").arg(shown));
        }
        // A failed read must leave the file as it was, byte for byte.
        QCOMPARE(readBytes(), file);
    }

    // Without a file, the writer makes the section header as well as the key, with CR LF line
    // ends.
    void firstWriteCreatesTheFile()
    {
        WriteTop(kSection, 5);
        QCOMPARE(readBytes(), QByteArray("[MainForm]\r\nTop=5\r\n"));
    }

    void write_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QByteArray>("line");
        QTest::newRow("negative Left") << "Left" << "-30" << QByteArray("Left=-30");
        QTest::newRow("Japanese font name") << "FontName" << QString::fromUtf8("ＭＳ Ｐゴシック")
                                            << QByteArray("FontName=\x82\x6C\x82\x72 \x82\x6F\x83\x53\x83\x56\x83\x62\x83\x4E");
        QTest::newRow("custom colour") << "FontColor" << "$000080FF" << QByteArray("FontColor=$000080FF");
        QTest::newRow("truth value") << "FontToolBar" << "False" << QByteArray("FontToolBar=False");
    }
    void write()
    {
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(QByteArray, line);
        // The comment line and the existing key must survive the write. For "Left" the result is
        // the same three lines followed by "Left=-30", so a new key goes to the end of its
        // section.
        writeBytes("; kept\r\n[MainForm]\r\nTop=1\r\n");
        writers().value(key)(value);
        QCOMPARE(readBytes(), "; kept\r\n[MainForm]\r\nTop=1\r\n" + line + "\r\n");
        // Reading back shows that the encoding used for writing and the decoding used for reading
        // match, which matters for the Japanese name.
        QCOMPARE(readers().value(key)(), value);
        // Written again, the key is replaced where it stands.
        writers().value(key)(value);
        QCOMPARE(readBytes(), "; kept\r\n[MainForm]\r\nTop=1\r\n" + line + "\r\n");
    }

    void everyWriterFailsOnReadOnlyFile_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        // The value has to be one that StrToInt accepts. Otherwise the table's own conversion
        // would throw before the writer touches the file.
        for (const char *key : {"Top", "Left", "Height", "Width", "PanelWidth", "FontSize"})
            QTest::newRow(key) << key << "1";
        QTest::newRow("FontName") << "FontName" << "Foo";
        QTest::newRow("FontColor") << "FontColor" << "clRed";
        for (const char *key : {"FontBold", "FontItalic", "FontUnderline", "FontStrikeOut", "DefToolBar",
                                "FontToolBar"})
            QTest::newRow(key) << key << "True";
    }
    void everyWriterFailsOnReadOnlyFile()
    {
        // Permission bits do not stop root, so the write would succeed and the test would fail for
        // no reason.
        if (geteuid() == 0)
            QSKIP("needs an unprivileged user");
        QFETCH(QString, key);
        QFETCH(QString, value);
        const QByteArray before("[MainForm]\r\nTop=7\r\n");
        writeBytes(before);
        // Only the file is read-only. The folder stays writable, which is enough for cleanup() to
        // delete the file.
        QVERIFY(QFile::setPermissions(path(), QFile::ReadOwner));
        try {
            writers().value(key)(value);
            QFAIL("written");
        } catch (const Exception &error) {
            // The message names the full path, so the comparison also shows that the writer aimed
            // at the file in the temporary folder.
            QCOMPARE(error.Message(), QString::fromUtf8("%1 に書き込めません").arg(path()));
        }
        QCOMPARE(readBytes(), before);
    }

    // The exception leaves ReadTop while the INI object is in use; the shared pointer must be null
    // again as soon as the caller catches it.
    void failedReadReleasesTheFile()
    {
        writeBytes("[MainForm]\r\nTop=x\r\n");
        QVERIFY_THROWS_EXCEPTION(EConvertError, ReadTop(kSection));
        QVERIFY(!CurrentIniFile);
    }
};

// No GUI application is needed, since fonts and colours are handled here as strings and numbers
// only. The moc file is included below because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(SettingsFileTest)
#include "tst_settingsfile.moc"

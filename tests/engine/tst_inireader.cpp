/*
 * Runs parseIni over small byte strings and compares the sections and entries it returns,
 * flattened to lines of text by shown. One table covers the grammar, a second covers bytes that
 * are not valid UTF-8, and a last test covers the lookup of a value by key.
 */
#include <QTest>

#include "engine/IniReader.h"

// The alias file's own reading: UTF-8, ";" and "#" comment lines, lines
// ending at LF or CR LF, sections and keys in file order. None of the
// settings files' private-profile rules applies here.
class IniReaderTest : public QObject {
    Q_OBJECT

    static QString u8(const char *text) { return QString::fromUtf8(text); }

    // "[name]" for each section, "key=value" for each of its entries, in order.
    static QStringList shown(const QList<IniSection> &sections)
    {
        QStringList lines;
        for (const IniSection &section : sections) {
            // Headers and entries share one list, so an entry that lands under the wrong section
            // breaks the comparison as well.
            lines.append(u'[' + section.name + u']');
            for (const auto &[key, value] : section.entries)
                lines.append(key + u'=' + value);
        }
        return lines;
    }

private Q_SLOTS:
    void sectionsAndEntries_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QStringList>("expected");

        QTest::addRow("LF lines, file order") << QByteArray("[Zulu]\nDriver=SQLITE\nDatabase=z.db\n[Alpha]\nk=v")
                                              << QStringList{"[Zulu]", "Driver=SQLITE", "Database=z.db", "[Alpha]", "k=v"};
        QTest::addRow("CR LF lines") << QByteArray("[A]\r\nk=v\r\n\r\n[B]\r\nx=y\r\n")
                                     << QStringList{"[A]", "k=v", "[B]", "x=y"};
        // The first CR stays inside k's value. The second follows the header's "]", and what
        // stands after that is dropped, so c=d makes no entry.
        QTest::addRow("a CR alone ends no line") << QByteArray("[A]\nk=v\rw=x\n[B]\rc=d\n")
                                                 << QStringList{"[A]", "k=v\rw=x", "[B]"};
        // The commented-out headers open no section, so the last k=v still belongs to [A].
        QTest::addRow("comment lines, after blanks too")
            << QByteArray("; top\n# top\n[A]\n  ;k=v\n\t#x=y\n;[B]\n#[C]\nk=v\n")
            << QStringList{"[A]", "k=v"};
        QTest::addRow("no comment inside a value or a key")
            << QByteArray("[A]\nk=v ; not a comment # nor this\nk;x=1\nk#y=2\n")
            << QStringList{"[A]", "k=v ; not a comment # nor this", "k;x=1", "k#y=2"};
        // The first "=" ends the key, which gives k the value "=v=w". Quotes have no meaning and
        // stay, along with the blanks between them.
        QTest::addRow("a value runs to its line's end")
            << QByteArray("[A]\nk==v=w\nquoted=\" spaced \"\n")
            << QStringList{"[A]", "k==v=w", "quoted=\" spaced \""};
        // Trimming covers the full-width space, the no-break space, tab, vertical tab and form
        // feed, not just the ASCII space.
        QTest::addRow("Unicode blanks around names and values")
            << QByteArray("\xE3\x80\x80[ \xE4\xBA\xBA\xE4\xBA\x8B\xE3\x80\x80]\xC2\xA0\n"
                          "\t\xE3\x82\xAD\xE3\x83\xBC\xE3\x80\x80=\v\xE5\x80\xA4 \f\r\n")
            << QStringList{u8("[人事]"), u8("キー=値")};
        // The literal is split before "c" because a hex escape would otherwise take that letter as
        // another digit.
        QTest::addRow("blanks inside names and values stay")
            << QByteArray("[ my  alias ]\nmy key = a  b\xE3\x80\x80" "c\n")
            << QStringList{"[my  alias]", u8("my key=a  b\xE3\x80\x80" "c")};
        QTest::addRow("entries before any section are ignored") << QByteArray("k=v\n\n[A]\nx=y\n")
                                                                << QStringList{"[A]", "x=y"};
        // A key that is empty after trimming drops its line, but an empty value is kept, as "k="
        // shows.
        QTest::addRow("lines without a key say nothing")
            << QByteArray("[A]\n=x\n \t= y\nno equals sign\nk=\n") << QStringList{"[A]", "k="};
        // A leading "[" makes the line a header even when it holds "=", and without a "]" the name
        // runs to the line's end.
        QTest::addRow("header without its ]") << QByteArray("[Open\nk=v\n[Open=2\n")
                                              << QStringList{"[Open]", "k=v", "[Open=2]"};
        // The second line is therefore a section named "x]=[y", and "[]" opens a section with an
        // empty name that takes k=v.
        QTest::addRow("header name runs to the last ]") << QByteArray("[a]b] after\n[x]=[y]\n[]\nk=v\n")
                                                        << QStringList{"[a]b]", "[x]=[y]", "[]", "k=v"};
        QTest::addRow("byte-order mark only at the start")
            << QByteArray("\xEF\xBB\xBF[A]\n\xEF\xBB\xBFk=v\n")
            << QStringList{"[A]", QStringLiteral("\uFEFFk=v")};
        QTest::addRow("byte-order mark written over another")
            << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF[A]\nk=v\n") << QStringList{"[A]", "k=v"};
        // Two marks are skipped. The third makes the line start with something other than "[", so
        // it opens no section and only [B] remains.
        QTest::addRow("a third byte-order mark is a character")
            << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF\xEF\xBB\xBF[A]\n[B]\n") << QStringList{"[B]"};
        // The length is passed because a C string would end at the first NUL. 13 also takes in the
        // literal's closing NUL, which forms a last line without "=" and adds nothing.
        QTest::addRow("NUL is a character like another")
            << QByteArray("[A\0B]\nk=v\0w\n", 13)
            << QStringList{QString::fromUtf16(u"[A\0B]", 5), QString::fromUtf16(u"k=v\0w", 5)};
        // The parser merges nothing; choosing among duplicates is left to its callers.
        QTest::addRow("duplicates kept in order") << QByteArray("[A]\nk=1\nK=2\n[A]\nk=3\n")
                                                  << QStringList{"[A]", "k=1", "K=2", "[A]", "k=3"};
        QTest::addRow("no file content") << QByteArray() << QStringList{};
    }
    void sectionsAndEntries()
    {
        QFETCH(QByteArray, file);
        QFETCH(QStringList, expected);
        QCOMPARE(shown(parseIni(file)), expected);
    }

    // Each byte that is no part of a UTF-8 character reads as U+FFFD, as
    // when the whole line is decoded at once: a broken sequence next to a
    // blank, a "=", a bracket or a line end takes none of them with it.
    void brokenUtf8_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QStringList>("expected");
        const QString bad{QChar::ReplacementCharacter};

        QTest::addRow("stray bytes") << QByteArray("[A\xFF]\n\x80k=v\xFE\n")
                                     << QStringList{"[A" + bad + "]", bad + "k=v" + bad};
        // Each byte of the cut sequence gives its own U+FFFD, two in the name and one each in key
        // and value, and "]" and "=" still do their work.
        QTest::addRow("cut sequence before = and ]")
            << QByteArray("[A\xE3\x80]\nk\xE3=\xC3\n")
            << QStringList{"[A" + bad + bad + "]", "k" + bad + "=" + bad};
        // The blank before k stays because the replacement characters now stand in front of it;
        // the one after the value is at the end and is trimmed.
        QTest::addRow("cut sequence before a blank")
            << QByteArray("[A]\n\xE3\x80 k = v\xE2 \n") << QStringList{"[A]", bad + bad + " k=v" + bad};
        // The first E3 is broken, but the three bytes after it form a whole full-width space,
        // which is trimmed.
        QTest::addRow("cut sequence before a full-width blank")
            << QByteArray("[A]\nk=v\xE3\xE3\x80\x80\n") << QStringList{"[A]", "k=v" + bad};
        QTest::addRow("cut sequence before a line end")
            << QByteArray("[A]\nk=v\xF0\x9F\x98\n[B\xE3\x80\r\n")
            << QStringList{"[A]", "k=v" + bad + bad + bad, "[B" + bad + bad + "]"};
        // C0 A0 would be an overlong form of the ASCII space. It must read as two bad characters
        // and not be trimmed.
        QTest::addRow("overlong blank is no blank")
            << QByteArray("[A]\nk=v\xC0\xA0\n") << QStringList{"[A]", "k=v" + bad + bad};
    }
    void brokenUtf8()
    {
        QFETCH(QByteArray, file);
        QFETCH(QStringList, expected);
        QCOMPARE(shown(parseIni(file)), expected);
    }

    // Lookup ignores case and takes the first match in file order, so host finds Host=one and not
    // HOST=two. A key that is absent gives an empty string.
    void valueIsTheFirstKeyOfAnyCase()
    {
        const QList<IniSection> sections = parseIni("[A]\nHost=one\nHOST=two\nPort=5432\n");
        QCOMPARE(sections.size(), 1);
        QCOMPARE(sections.first().value(QStringLiteral("host")), QStringLiteral("one"));
        QCOMPARE(sections.first().value(QStringLiteral("PORT")), QStringLiteral("5432"));
        QCOMPARE(sections.first().value(QStringLiteral("User")), QString());
    }
};

QTEST_GUILESS_MAIN(IniReaderTest)
#include "tst_inireader.moc"

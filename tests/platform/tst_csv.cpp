/*
 * Runs the CSV writer and reader over in-memory buffers and compares exact bytes, records, line
 * numbers and fault messages. Two helpers carry nearly all the tests: written() turns rows into
 * bytes, and read() turns bytes into one string per record. The rule behind many rows is that NULL
 * is an empty field without quotes, while an empty string is a pair of quotes. Bad input and
 * characters that cannot be written surface as ECsvError, whose message is compared word for word.
 */
#include "platform/CsvReader.h"
#include "platform/CsvWriter.h"

#include <QBuffer>
#include <QTest>

// The CSV codec: what the writer puts in the file and what the reader takes
// out of it, byte for byte.
class CsvTest : public QObject {
    Q_OBJECT

    static QByteArray written(const std::vector<std::vector<CsvValue>> &rows, const CsvFormat &format,
                              const QStringList &header = {})
    {
        // Declared before the buffer because QBuffer keeps a pointer to it and writes straight
        // into it.
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        {
            // The header goes to the constructor in any case, but a header line is written only
            // when there are names. The flush and the end of this block both come before bytes is
            // returned, so nothing the writer holds is missing from the result.
            CsvWriter writer(buffer, format, header);
            if (!header.isEmpty())
                writer.writeHeader(header);
            for (const auto &row : rows)
                writer.writeRow(row);
            writer.flush();
        }
        return bytes;
    }

    // Records as "a|b" lines, a NULL field as <NULL>.
    static QStringList read(const QByteArray &bytes, CsvEncoding encoding, QChar separator = u',',
                            qint64 limit = -1, QList<qint64> *lines = nullptr)
    {
        // QBuffer takes a pointer to a QByteArray it may change, so the const argument is copied.
        QByteArray copy = bytes;
        QBuffer buffer(&copy);
        buffer.open(QIODevice::ReadOnly);
        CsvReader reader(buffer, encoding, separator, limit);
        QStringList records;
        CsvRecord record;
        while (reader.next(record)) {
            QStringList fields;
            // Only the quoted flag tells NULL from an empty string, since the text is empty in
            // both. Test values must not contain the | that joins the fields, or two fields could
            // not be told from one.
            for (const CsvField &field : record.fields)
                fields.append(!field.quoted && field.text.isEmpty() ? QStringLiteral("<NULL>") : field.text);
            records.append(fields.join(u'|'));
            // The line on which the record starts. It differs from the record's number once a
            // quoted value spans lines.
            if (lines)
                lines->append(record.line);
        }
        return records;
    }

private Q_SLOTS:
    // Each value is written as the first of two fields, with x after it, so a row shows the
    // quoting, the separator and the line end together.
    void writerQuotesOnlyWhatItMust_data()
    {
        QTest::addColumn<QChar>("separator");
        QTest::addColumn<bool>("crlf");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QByteArray>("line");
        QTest::newRow("plain") << QChar(u',') << true << QStringLiteral("abc") << QByteArray("abc,x\r\n");
        QTest::newRow("comma") << QChar(u',') << true << QStringLiteral("a,b") << QByteArray("\"a,b\",x\r\n");
        // Quoting depends on the separator in use: a comma is plain text in a tab-separated file,
        // and in the next row the tab is what needs quotes.
        QTest::newRow("comma under tabs") << QChar(u'\t') << false << QStringLiteral("a,b") << QByteArray("a,b\tx\n");
        QTest::newRow("tab under tabs") << QChar(u'\t') << false << QStringLiteral("a\tb") << QByteArray("\"a\tb\"\tx\n");
        QTest::newRow("semicolon") << QChar(u';') << true << QStringLiteral("a;b") << QByteArray("\"a;b\";x\r\n");
        QTest::newRow("quotes doubled") << QChar(u',') << true << QStringLiteral("say \"hi\"")
                                        << QByteArray("\"say \"\"hi\"\"\",x\r\n");
        // The break inside the value stays CR LF although the format ends its lines with LF alone.
        // The crlf flag governs record ends, not data.
        QTest::newRow("line break kept") << QChar(u',') << false << QStringLiteral("a\r\nb")
                                         << QByteArray("\"a\r\nb\",x\n");
        // The quotes are required here: a bare empty field would be read back as NULL.
        QTest::newRow("empty string") << QChar(u',') << true << QString(QStringLiteral("")) << QByteArray("\"\",x\r\n");
        QTest::newRow("blanks kept bare") << QChar(u',') << true << QStringLiteral(" a ") << QByteArray(" a ,x\r\n");
    }
    void writerQuotesOnlyWhatItMust()
    {
        QFETCH(QChar, separator);
        QFETCH(bool, crlf);
        QFETCH(QString, value);
        QFETCH(QByteArray, line);
        const CsvFormat format{separator, CsvEncoding::Utf8, crlf};
        // The outer braces are the list of rows and the inner ones a single row of two values.
        QCOMPARE(written({{value, QStringLiteral("x")}}, format), line);
    }

    void nullIsAnEmptyField()
    {
        const CsvFormat format{u',', CsvEncoding::Utf8, false};
        // NULL, empty string, NULL: nothing, a separator, two quotes, a separator, nothing, and
        // the line end.
        QCOMPARE(written({{std::nullopt, QStringLiteral(""), std::nullopt}}, format), QByteArray(",\"\",\n"));
    }

    void writerEncodes_data()
    {
        // Travels as an int and is cast back to CsvEncoding in the test, as in the other tables
        // here.
        QTest::addColumn<int>("encoding");
        QTest::addColumn<QByteArray>("bytes");
        const QByteArray utf8 = QString::fromUtf8("名前,ｶﾅ\r\n").toUtf8();
        QTest::newRow("UTF-8") << int(CsvEncoding::Utf8) << utf8;
        QTest::newRow("UTF-8 with BOM") << int(CsvEncoding::Utf8Bom) << QByteArray("\xEF\xBB\xBF") + utf8;
        // Half-width katakana take one byte each in CP932 and the kanji two, so the line mixes
        // both widths.
        QTest::newRow("CP932") << int(CsvEncoding::Cp932) << QByteArray("\x96\xBC\x91\x4F,\xB6\xC5\r\n");
    }
    void writerEncodes()
    {
        QFETCH(int, encoding);
        QFETCH(QByteArray, bytes);
        const CsvFormat format{u',', CsvEncoding(encoding), true};
        QCOMPARE(written({{QString::fromUtf8("名前"), QString::fromUtf8("ｶﾅ")}}, format), bytes);
    }

    void characterCp932LacksNamesRowAndColumn()
    {
        // The emoji sits in the second data row, which is the third line of the file with its
        // header. The message says 2, so it counts data rows. The column is named from the header,
        // and the emoji must appear whole although it is two UTF-16 units.
        const CsvFormat format{u',', CsvEncoding::Cp932, true};
        try {
            written({{QStringLiteral("a"), QStringLiteral("b")}, {QStringLiteral("c"), QString::fromUtf8("x😀")}},
                    format, {QStringLiteral("id"), QString::fromUtf8("メモ")});
            // Reached only when nothing was thrown; without it a writer that silently replaced the
            // character would pass.
            QFAIL("written without a word");
        } catch (const ECsvError &e) {
            QCOMPARE(e.Message(), QString::fromUtf8("2 行目の列 'メモ' の文字 '😀' は Shift-JIS で書き出せません"));
        }
    }

    void readerTakesRecordsApart_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("records");
        QTest::addColumn<QList<qint64>>("lines");
        QTest::newRow("CRLF") << QByteArray("a,b\r\nc,d\r\n") << QStringList{"a|b", "c|d"} << QList<qint64>{1, 2};
        QTest::newRow("LF, no final line end") << QByteArray("a,b\nc,d") << QStringList{"a|b", "c|d"}
                                               << QList<qint64>{1, 2};
        QTest::newRow("NULL and empty string") << QByteArray(",\"\",x\n") << QStringList{"<NULL>||x"}
                                               << QList<qint64>{1};
        QTest::newRow("quotes and separators inside")
            << QByteArray("\"a,\"\"b\"\"\",c\n") << QStringList{"a,\"b\"|c"} << QList<qint64>{1};
        QTest::newRow("line breaks inside quotes keep their bytes")
            << QByteArray("\"a\r\nb\nc\",d\r\ne,f\r\n") << QStringList{"a\r\nb\nc|d", "e|f"} << QList<qint64>{1, 4};
        // An empty line is a record with one field, not something to skip. Skipping it would lose
        // rows of a one-column table that hold NULL.
        QTest::newRow("empty line is one NULL") << QByteArray("a\n\nb\n") << QStringList{"a", "<NULL>", "b"}
                                                << QList<qint64>{1, 2, 3};
        // Only LF, with or without a CR before it, ends a record.
        QTest::newRow("lone CR stays in the value") << QByteArray("a\rb,c\n") << QStringList{"a\rb|c"}
                                                    << QList<qint64>{1};
        // A separator always opens another field, so the line has two even though nothing follows.
        QTest::newRow("trailing separator") << QByteArray("a,\n") << QStringList{"a|<NULL>"} << QList<qint64>{1};
    }
    void readerTakesRecordsApart()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, records);
        QFETCH(QList<qint64>, lines);
        QList<qint64> seen;
        // This call also fills seen, so it has to come before the comparison of the line numbers.
        QCOMPARE(read(bytes, CsvEncoding::Utf8, u',', -1, &seen), records);
        QCOMPARE(seen, lines);
    }

    void readerFaultsNameTheirLine_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("encoding");
        QTest::addColumn<qint64>("line");
        QTest::addColumn<QString>("message");
        QTest::newRow("unclosed quote") << QByteArray("a\nb\n\"c\nd\ne\n") << int(CsvEncoding::Utf8) << qint64(3)
                                        << QString::fromUtf8("3 行目で始まる引用符が閉じていません");
        QTest::newRow("text after closing quote") << QByteArray("a\n\"b\"c\n") << int(CsvEncoding::Utf8) << qint64(2)
                                                  << QString::fromUtf8("2 行目: 引用符で囲まれた値の後に文字があります");
        QTest::newRow("invalid UTF-8") << QByteArray("a\nb\n\xFF\n") << int(CsvEncoding::Utf8) << qint64(3)
                                       << QString::fromUtf8("3 行目に UTF-8 として読めないバイトがあります");
        QTest::newRow("UTF-8 cut before its line end") << QByteArray("a\n\xE3\x81\n") << int(CsvEncoding::Utf8)
                                                       << qint64(2)
                                                       << QString::fromUtf8("2 行目に UTF-8 として読めないバイトがあります");
        // The reader is stricter than Cp932::decode(), which gives U+30FB for a lead byte before a
        // blank. An import must report such bytes and not replace them.
        QTest::newRow("invalid CP932 pair") << QByteArray("a\n\x81\x20\n") << int(CsvEncoding::Cp932) << qint64(2)
                                            << QString::fromUtf8("2 行目に Shift-JIS として読めないバイトがあります");
        // Cp932::decode() drops a lone lead byte at the end of its input without a word, so the
        // reader has to notice this case by itself.
        QTest::newRow("CP932 lead byte at the end") << QByteArray("a\nb\x81") << int(CsvEncoding::Cp932) << qint64(2)
                                                    << QString::fromUtf8("2 行目に Shift-JIS として読めないバイトがあります");
        // 0xD800 in little-endian order between two line feeds. The length is spelled out because
        // the literal is full of NUL bytes.
        QTest::newRow("lone UTF-16 surrogate") << QByteArray("a\0\n\0\0\xD8\n\0", 8) << int(CsvEncoding::Utf16LE)
                                               << qint64(2)
                                               << QString::fromUtf8("2 行目に UTF-16 として読めないバイトがあります");
    }
    void readerFaultsNameTheirLine()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, encoding);
        QFETCH(qint64, line);
        QFETCH(QString, message);
        try {
            read(bytes, CsvEncoding(encoding));
            QFAIL("read without a fault");
        } catch (const ECsvError &e) {
            QCOMPARE(e.Message(), message);
            // The line is also available as a number, and it must agree with the one in the text.
            QCOMPARE(e.line(), line);
        }
    }

    void readerDecodes_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("encoding");
        QTest::addColumn<QStringList>("records");
        const QString name = QString::fromUtf8("名前|ソ表");
        QTest::newRow("UTF-8 BOM dropped") << QByteArray("\xEF\xBB\xBF") + QString::fromUtf8("名前,ソ表\n").toUtf8()
                                           << int(CsvEncoding::Utf8Bom) << QStringList{name};
        // Both ソ (0x83 0x5C) and 表 (0x95 0x5C) end in the byte of an ASCII backslash, which must
        // stay part of the character.
        QTest::newRow("CP932, 0x5C trail byte is no separator")
            << QByteArray("\x96\xBC\x91\x4F,\x83\x5C\x95\x5C\r\n") << int(CsvEncoding::Cp932) << QStringList{name};
        const QString utf16 = QString::fromUtf8("名前,ソ表\r\nx\n");
        QByteArray le("\xFF\xFE");
        // Copies the code units as they lie in memory, which is little-endian order on a
        // little-endian host. The size counts units of two bytes, hence the doubling.
        le.append(reinterpret_cast<const char *>(utf16.utf16()), utf16.size() * 2);
        // Line ends must be looked for in 16-bit units: 名 is U+540D, so its bytes here are 0x0D
        // 0x54, and a search byte by byte would meet a CR inside it. The text ends one record with
        // CR LF and the other with LF.
        QTest::newRow("UTF-16LE, 0x0A inside a character") << le << int(CsvEncoding::Utf16LE)
                                                           << QStringList{name, QStringLiteral("x")};
        QByteArray be("\xFE\xFF");
        for (const QChar c : utf16) {
            // High byte first, built by hand so that the host's byte order plays no part: U+540D
            // becomes 0x54 0x0D.
            be.append(char(c.unicode() >> 8));
            be.append(char(c.unicode() & 0xFF));
        }
        QTest::newRow("UTF-16BE") << be << int(CsvEncoding::Utf16BE) << QStringList{name, QStringLiteral("x")};
    }
    void readerDecodes()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, encoding);
        QFETCH(QStringList, records);
        QCOMPARE(read(bytes, CsvEncoding(encoding)), records);
    }

    void encodingIsGuessed_data()
    {
        QTest::addColumn<QByteArray>("start");
        QTest::addColumn<int>("encoding");
        // The literal is split because a is a hex digit and would otherwise be taken into the
        // escape before it.
        QTest::newRow("UTF-8 BOM") << QByteArray("\xEF\xBB\xBF" "a") << int(CsvEncoding::Utf8Bom);
        QTest::newRow("UTF-16LE BOM") << QByteArray("\xFF\xFE" "a\0", 4) << int(CsvEncoding::Utf16LE);
        QTest::newRow("UTF-16BE BOM") << QByteArray("\xFE\xFF\0a", 4) << int(CsvEncoding::Utf16BE);
        QTest::newRow("valid UTF-8") << QString::fromUtf8("名前,値\n").toUtf8() << int(CsvEncoding::Utf8);
        // The two characters take six bytes and five are kept. A sample may end anywhere, so an
        // unfinished character at its end must not count against UTF-8.
        QTest::newRow("UTF-8 cut in a character by the sample") << QString::fromUtf8("名前").toUtf8().left(5)
                                                                << int(CsvEncoding::Utf8);
        // 0x96 cannot begin a UTF-8 character, so the text is taken as CP932.
        QTest::newRow("CP932") << QByteArray("\x96\xBC\x91\x4F,\x83\x5C\n") << int(CsvEncoding::Cp932);
        // Plain ASCII has the same bytes in both encodings; the answer settled on is UTF-8.
        QTest::newRow("ASCII") << QByteArray("a,b\n") << int(CsvEncoding::Utf8);
    }
    void encodingIsGuessed()
    {
        QFETCH(QByteArray, start);
        QFETCH(int, encoding);
        QCOMPARE(int(CsvReader::guessEncoding(start)), encoding);
    }

    void previewLimitLeavesTheCutRecordOut()
    {
        // The limit falls inside the quoted value of the second record: no
        // fault, the first record only.
        const QByteArray bytes("a,b\n\"c\nd\",e\nf,g\n");
        // The first record takes bytes 0 to 3, and a limit of 7 stops just after the line feed
        // inside the quotes.
        QCOMPARE(read(bytes, CsvEncoding::Utf8, u',', 7), QStringList{"a|b"});
        // 12 is exactly the end of the second record, which therefore still counts as complete;
        // f,g lies beyond. The parentheses keep the macro from splitting the list at its comma.
        QCOMPARE(read(bytes, CsvEncoding::Utf8, u',', 12), (QStringList{"a|b", "c\nd|e"}));
    }

    void recordsSpanningReadChunks()
    {
        // Values longer than the reader's chunk and a record end on its edge.
        const QString longValue(70000, u'x');
        const CsvFormat format{u',', CsvEncoding::Utf8, true};
        // The long value goes out bare, while the second is quoted for its line feed, so the
        // reader must carry its state on after a very long field. The NULL leaves the last line as
        // z and a separator.
        const QByteArray bytes = written({{longValue, QStringLiteral("a\nb")}, {QStringLiteral("z"), std::nullopt}}, format);
        QCOMPARE(read(bytes, CsvEncoding::Utf8), (QStringList{longValue + QStringLiteral("|a\nb"), QStringLiteral("z|<NULL>")}));
    }

    void writtenValuesReadBack_data()
    {
        QTest::addColumn<int>("encoding");
        QTest::addColumn<QChar>("separator");
        QTest::addColumn<bool>("crlf");
        // Three encodings, three separators and two line ends make 18 rows. The row names show the
        // separator as its character code, 44 for a comma.
        for (const int encoding : {int(CsvEncoding::Utf8), int(CsvEncoding::Utf8Bom), int(CsvEncoding::Cp932)})
            for (const QChar separator : {QChar(u','), QChar(u'\t'), QChar(u';')})
                for (const bool crlf : {true, false})
                    QTest::addRow("%d %d %d", encoding, separator.unicode(), crlf) << encoding << separator << crlf;
    }
    void writtenValuesReadBack()
    {
        QFETCH(int, encoding);
        QFETCH(QChar, separator);
        QFETCH(bool, crlf);
        // Covers NULL beside an empty string, one value with all three separators, one with quotes
        // at both ends, and one that mixes CR LF and LF. All of it can be written in CP932, which
        // one third of the rows need.
        const std::vector<std::vector<CsvValue>> rows{
            {QString::fromUtf8("日本語"), std::nullopt, QStringLiteral("")},
            {QStringLiteral("a,b;c\td"), QStringLiteral("\"q\""), QStringLiteral("l1\r\nl2\nl3")},
        };
        const QByteArray bytes = written(rows, {separator, CsvEncoding(encoding), crlf});
        // The expected records are the same for all rows, since separator and line end must leave
        // no trace in the values. The first record ends in | because its last field is an empty
        // string and not NULL.
        QCOMPARE(read(bytes, CsvEncoding(encoding), separator),
                 (QStringList{QString::fromUtf8("日本語|<NULL>|"), QStringLiteral("a,b;c\td|\"q\"|l1\r\nl2\nl3")}));
    }
};

QTEST_GUILESS_MAIN(CsvTest)
#include "tst_csv.moc"

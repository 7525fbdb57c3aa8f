/*
 * Checks the code page 932 codec in both directions: decode turns bytes into UTF-16 text, and
 * encode gives back bytes or an empty optional when the text has no form in the code page. Two
 * loops walk whole ranges, one from the byte pairs and one from the characters, and count what
 * they find, while the row-driven slots pin down single cases with literal bytes. Qt Test pairs a
 * slot with the function of the same name ending in _data and runs the slot once for each row that
 * function adds.
 */
#include "platform/Cp932.h"

#include <QTest>

// Windows code page 932 over every single byte and every lead/trail pair.
class Cp932Test : public QObject {
    Q_OBJECT

    static QByteArray pair(int lead, int trail)
    {
        // The array has no terminating NUL, so the length has to be passed along with it. The
        // casts are needed because braces refuse to narrow an int to char.
        const char bytes[] = {char(lead), char(trail)};
        return QByteArray(bytes, 2);
    }
    // The gap between the ranges, 0xA0 to 0xDF, holds bytes that are characters by themselves. 31
    // lead bytes in the first range and 29 in the second make the 60 used in the count at the end
    // of everyPair().
    static bool isLead(int b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }
    static QString hex(const QByteArray &bytes) { return QString::fromLatin1(bytes.toHex(' ')); }

private Q_SLOTS:
    // Every byte that stands alone, range by range; together the rows cover
    // all 256 bytes (a lead byte alone is an incomplete character: nothing).
    void singleBytes_data()
    {
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("last");
        QTest::addColumn<int>("firstCharacter"); // -1: nothing for every byte of the range
        QTest::newRow("ASCII, control bytes 0x1A 0x1C 0x7F included") << 0x00 << 0x7F << 0x00;
        QTest::newRow("0x80") << 0x80 << 0x80 << 0x80;
        QTest::newRow("lone lead bytes 0x81-0x9F") << 0x81 << 0x9F << -1;
        // This byte lands in the private use area, and 0xFD to 0xFF continue from it at U+F8F1, so
        // these bytes survive a round trip too.
        QTest::newRow("0xA0") << 0xA0 << 0xA0 << 0xF8F0;
        QTest::newRow("half-width katakana") << 0xA1 << 0xDF << 0xFF61;
        QTest::newRow("lone lead bytes 0xE0-0xFC") << 0xE0 << 0xFC << -1;
        QTest::newRow("0xFD-0xFF") << 0xFD << 0xFF << 0xF8F1;
    }
    void singleBytes()
    {
        QFETCH(int, first);
        QFETCH(int, last);
        QFETCH(int, firstCharacter);
        // The upper bound is inclusive, so the counter is an int: an 8-bit one would wrap after
        // 0xFF and the last row would not end.
        for (int b = first; b <= last; ++b) {
            const QByteArray bytes(1, char(b));
            const QString text = Cp932::decode(bytes);
            // Characters run in step with the bytes of a row: 0xB1 in the katakana row is 0x10
            // past 0xA1, so U+FF61 + 0x10 = U+FF71 is expected. The null string of a -1 row
            // compares equal to any empty text.
            const QString expected = firstCharacter < 0 ? QString() : QString(QChar(char16_t(firstCharacter + (b - first))));
            QVERIFY2(text == expected, qPrintable(hex(bytes) + QStringLiteral(" -> ") + text));
            // A lone lead byte decodes to nothing, and empty text cannot lead back to it, so only
            // the other rows are encoded again.
            if (firstCharacter >= 0)
                QCOMPARE(Cp932::encode(text), std::optional<QByteArray>(bytes));
        }
    }

    // Every pair of a lead byte and a trail byte, checked against what the
    // table must be: assigned pairs round-trip unless Windows writes their
    // character as another pair (the NEC and IBM duplicates), the user-defined
    // rows map to the private use area in order, and every other pair reads
    // as U+30FB, which writes back as 0x81 0x45.
    void everyPair()
    {
        // A duplicate counts as assigned as well, so duplicates is a part of assigned and not a
        // third group beside it.
        int assigned = 0;
        int duplicates = 0;
        int unassigned = 0;
        for (int lead = 0x81; lead <= 0xFC; ++lead) {
            if (!isLead(lead))
                continue;
            for (int trail = 0x40; trail <= 0xFC; ++trail) {
                // 0x7F is a hole in the trail range. 0x40 to 0xFC are 189 values, which leaves 188
                // trail bytes for each lead byte.
                if (trail == 0x7F)
                    continue;
                const QByteArray bytes = pair(lead, trail);
                const QString text = Cp932::decode(bytes);
                const QString where = hex(bytes);
                // Each pair must become exactly one UTF-16 unit. This also guards the at(0)
                // further down.
                QVERIFY2(text.size() == 1, qPrintable(where));
                const auto back = Cp932::encode(text);
                // Even an unassigned pair must encode again, because U+30FB has a pair of its own.
                // The check on back comes first since it is dereferenced below.
                QVERIFY2(back && back->size() == 2, qPrintable(where));
                if (lead >= 0xF0 && lead <= 0xF9) {
                    // Numbers the user-defined cells without a gap; trail bytes above 0x7F move
                    // down by one for the hole. 0xF1 0x80 gives 188 + 64 - 1 = 251, so U+E0FB, and
                    // the last cell, 0xF9 0xFC, gives 1692 + 188 - 1 = 1879, so U+E757.
                    const int index = (lead - 0xF0) * 188 + (trail - 0x40) - (trail > 0x7F ? 1 : 0);
                    QVERIFY2(text.at(0).unicode() == 0xE000 + index, qPrintable(where));
                    QVERIFY2(*back == bytes, qPrintable(where));
                    // These rows stay out of the three counters, which is why 10 * 188 is taken
                    // off in the last comparison.
                    continue;
                }
                // 0x81 0x45 is the one pair that really means U+30FB. It is kept out of this
                // branch and counts as assigned below.
                if (text == QStringLiteral(u"\u30FB") && bytes != "\x81\x45") {
                    QVERIFY2(*back == "\x81\x45", qPrintable(where));
                    ++unassigned;
                } else if (*back != bytes) {
                    // The pair written instead must read as the same character, so text is not
                    // changed by being saved, even where its bytes are.
                    QVERIFY2(Cp932::decode(*back) == text, qPrintable(where));
                    ++duplicates;
                    ++assigned;
                } else {
                    ++assigned;
                }
            }
        }
        // Windows' table: 7 724 pairs outside the user-defined rows, 398 of
        // them written back as another pair.
        QCOMPARE(assigned, 7724);
        QCOMPARE(duplicates, 398);
        // 11280 pairs in all, less 1880 user-defined and 7724 assigned ones, leaves 1676.
        QCOMPARE(unassigned, 60 * 188 - 10 * 188 - 7724);
    }

    // Characters where Windows' table differs from plain Shift_JIS or from
    // other converters, and pairs at the table's edges.
    void knownPairs_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        // Kept apart from the input bytes because duplicates and unreadable pairs come back as a
        // different pair.
        QTest::addColumn<QByteArray>("writtenAs");
        QTest::newRow("middle dot itself") << QByteArray("\x81\x45") << u"\u30FB"_qs << QByteArray("\x81\x45");
        QTest::newRow("full-width backslash") << QByteArray("\x81\x5F") << u"\uFF3C"_qs << QByteArray("\x81\x5F");
        QTest::newRow("full-width tilde, not wave dash") << QByteArray("\x81\x60") << u"\uFF5E"_qs
                                                        << QByteArray("\x81\x60");
        QTest::newRow("parallel to") << QByteArray("\x81\x61") << u"\u2225"_qs << QByteArray("\x81\x61");
        QTest::newRow("full-width minus") << QByteArray("\x81\x7C") << u"\uFF0D"_qs << QByteArray("\x81\x7C");
        QTest::newRow("full-width cent") << QByteArray("\x81\x91") << u"\uFFE0"_qs << QByteArray("\x81\x91");
        QTest::newRow("not sign") << QByteArray("\x81\xCA") << u"\uFFE2"_qs << QByteArray("\x81\xCA");
        QTest::newRow("not sign, IBM duplicate") << QByteArray("\xFA\x54") << u"\uFFE2"_qs << QByteArray("\x81\xCA");
        QTest::newRow("NEC roman numeral one") << QByteArray("\x87\x54") << u"\u2160"_qs << QByteArray("\x87\x54");
        QTest::newRow("IBM roman numeral one") << QByteArray("\xFA\x4A") << u"\u2160"_qs << QByteArray("\x87\x54");
        QTest::newRow("NEC-selected IBM row written as IBM") << QByteArray("\xED\x40") << u"\u7E8A"_qs
                                                            << QByteArray("\xFA\x5C");
        // The trail byte equals an ASCII backslash. It must be taken together with its lead byte
        // and not be read as a character.
        QTest::newRow("so with backslash trail") << QByteArray("\x83\x5C") << u"\u30BD"_qs << QByteArray("\x83\x5C");
        QTest::newRow("last kanji") << QByteArray("\xFC\x4B") << u"\u9ED1"_qs << QByteArray("\xFC\x4B");
        // Together with the row before it this marks the end of the table: 0xFC 0x4B is assigned,
        // and the next cell already reads as U+30FB.
        QTest::newRow("after the last kanji") << QByteArray("\xFC\x4C") << u"\u30FB"_qs << QByteArray("\x81\x45");
        QTest::newRow("empty row 0x85") << QByteArray("\x85\x40") << u"\u30FB"_qs << QByteArray("\x81\x45");
        QTest::newRow("first user-defined") << QByteArray("\xF0\x40") << u"\uE000"_qs << QByteArray("\xF0\x40");
        QTest::newRow("last user-defined") << QByteArray("\xF9\xFC") << u"\uE757"_qs << QByteArray("\xF9\xFC");
        // A lead byte takes any second byte but NUL with it.
        QTest::newRow("lead byte before a blank") << QByteArray("a\x82 c") << u"a\u30FBc"_qs
                                                  << QByteArray("a\x81\x45" "c");
        // 0x3D lies below the trail range, yet it is consumed: both bytes together give one U+30FB
        // and the equals sign is gone.
        QTest::newRow("lead byte before =") << QByteArray("\x93=") << u"\u30FB"_qs << QByteArray("\x81\x45");
        QTest::newRow("lead byte before 0x7F") << QByteArray("\xE0\x7F") << u"\u30FB"_qs << QByteArray("\x81\x45");
        QTest::newRow("lead byte before 0xFD") << QByteArray("\x81\xFD") << u"\u30FB"_qs << QByteArray("\x81\x45");
        // Here the lead byte is dropped and the NUL stays, followed by x. The lengths are given
        // because the literals contain a NUL, at which a length taken from the string would stop.
        QTest::newRow("lead byte before NUL") << QByteArray("\x81\0x", 3) << QString::fromUtf16(u"\0x", 2)
                                              << QByteArray("\0x", 2);
        QTest::newRow("lead byte at the end") << QByteArray("ab\x82") << u"ab"_qs << QByteArray("ab");
    }
    void knownPairs()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QFETCH(QByteArray, writtenAs);
        QCOMPARE(Cp932::decode(bytes), text);
        QCOMPARE(Cp932::encode(text), std::optional<QByteArray>(writtenAs));
    }

    // Whatever character encodes reads back as itself.
    void everyEncodableCharacterReadsBack()
    {
        int encodable = 0;
        // An int, because a 16-bit counter would wrap to 0 before reaching 0x10000 and the loop
        // would not end.
        for (int u = 0; u < 0x10000; ++u) {
            // A surrogate is half of a character and means nothing alone;
            // unrepresentableTextIsRefused() has a row for one.
            if (u >= 0xD800 && u <= 0xDFFF)
                continue;
            // The braces make this a variable; with parentheses the line would be read as a
            // function declaration.
            const QString text{QChar(char16_t(u))};
            const auto bytes = Cp932::encode(text);
            if (!bytes)
                continue;
            ++encodable;
            QVERIFY2(Cp932::decode(*bytes) == text, qPrintable(QString::number(u, 16)));
        }
        // 128 ASCII, 0x80, 0xA0, 0xFD-0xFF, 63 katakana and the 9 206 pairs written.
        QCOMPARE(encodable, 128 + 1 + 1 + 3 + 63 + 9206);
    }

    void unrepresentableTextIsRefused_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("Korean") << QString::fromUtf8("매출");
        QTest::newRow("yen sign, no best fit") << u"\u00A5"_qs;
        QTest::newRow("wave dash of plain Shift_JIS") << u"\u301C"_qs;
        QTest::newRow("emoji") << QString::fromUtf8("\U0001F600");
        QTest::newRow("lone surrogate") << QString(QChar(char16_t(0xD800)));
        QTest::newRow("replacement character") << u"\uFFFD"_qs;
    }
    void unrepresentableTextIsRefused()
    {
        QFETCH(QString, text);
        // The leading "a" could be encoded, so this shows that one bad character refuses the whole
        // text: no partial bytes and no substitute come back.
        QCOMPARE(Cp932::encode(QStringLiteral("a") + text), std::nullopt);
    }
};

QTEST_GUILESS_MAIN(Cp932Test)
#include "tst_cp932.moc"

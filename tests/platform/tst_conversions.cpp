/*
 * Checks the conversions between text and int and between text and TColor, in both directions.
 * Most checks are a data method and a test method that runs once per row. Values written by
 * IntToStr and ColorToString are also read back, so the two directions have to agree. Texts that
 * cannot be read must throw EConvertError with the offending text in its message, for colours as
 * for integers.
 */
#include "platform/Conversions.h"
#include "platform/Exceptions.h"

#include <QTest>
#include <limits>

// Text to integer and colour, and back, in the settings file's notation.
class ConversionsTest : public QObject {
    Q_OBJECT

    static TColor rgb(int r, int g, int b) { return TColor(r | (g << 8) | (b << 16)); }
    // The text stands in the message exactly as given, blanks included, so a trimmed or folded
    // copy would not match.
    static QString notInteger(const QString &text)
    {
        return QString::fromUtf8("'%1' は整数ではありません").arg(text);
    }

private Q_SLOTS:
    void strToIntAccepts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("value");
        QTest::newRow("digits") << "107" << 107;
        QTest::newRow("leading zeros") << "007" << 7;
        QTest::newRow("plus") << "+5" << 5;
        QTest::newRow("blanks and minus") << " -7" << -7;
        QTest::newRow("minus zero") << "-0" << 0;
        QTest::newRow("largest") << "2147483647" << std::numeric_limits<int>::max();
        QTest::newRow("smallest") << "-2147483648" << std::numeric_limits<int>::min();
        QTest::newRow("dollar hex") << "$ff" << 255;
        // Hex digits fill the 32 bits as they are, so values above the largest int turn negative,
        // while the same number in decimal is refused.
        QTest::newRow("hex as 32-bit pattern") << "$FFFFFFFF" << -1;
        QTest::newRow("hex top bit") << "$80000000" << std::numeric_limits<int>::min();
        QTest::newRow("hex leading zeros") << "$000000FF" << 255;
        QTest::newRow("0x") << "0x10" << 16;
        QTest::newRow("0X upper") << "0X1f" << 31;
        QTest::newRow("x") << "x1F" << 31;
        // The sign comes before the prefix; "0x-1" is among the texts refused below.
        QTest::newRow("negative hex") << "-$10" << -16;
        QTest::newRow("blanks before hex") << "  $A" << 10;
    }
    void strToIntAccepts()
    {
        QFETCH(QString, text);
        QFETCH(int, value);
        QCOMPARE(StrToInt(text), value);
    }

    void strToIntRejects_data()
    {
        QTest::addColumn<QString>("text");
        // Besides range and stray characters, these rows fix where blanks may stand: spaces before
        // the number are accepted above, but a tab, a blank after the sign or one at the end is
        // not. $100000000 needs 33 bits.
        for (const char *text : {"", " ", "+", "-", "$", "0x", "x", "2147483648", "-2147483649", "$100000000",
                                 "12 ", "1 2", "\t5", "- 5", "+-5", "12a", "abc", "1.5", "$G", "0x-1", "1e3"})
            QTest::newRow(text[0] ? text : "(empty)") << QString::fromLatin1(text);
        // Unicode counts these as digits, and so does QChar::isDigit, but only 0 to 9 are
        // accepted.
        QTest::newRow("full-width digits") << QString::fromUtf8("１２");
        QTest::newRow("Arabic-Indic digits") << QString::fromUtf8("\u0661\u0662");
    }
    void strToIntRejects()
    {
        QFETCH(QString, text);
        // A returned value fails the test and is shown in the message, which tells what the text
        // was taken for.
        try {
            const int value = StrToInt(text);
            QFAIL(qPrintable(QStringLiteral("accepted as %1").arg(value)));
        } catch (const EConvertError &error) {
            QCOMPARE(error.Message(), notInteger(text));
        }
    }

    void intToStr_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << 0 << "0";
        QTest::newRow("negative") << -20 << "-20";
        // Its magnitude, 2147483648, does not fit an int, so code that drops the sign by negating
        // first would overflow here.
        QTest::newRow("smallest") << std::numeric_limits<int>::min() << "-2147483648";
        QTest::newRow("largest") << std::numeric_limits<int>::max() << "2147483647";
    }
    void intToStr()
    {
        QFETCH(int, value);
        QFETCH(QString, text);
        QCOMPARE(IntToStr(value), text);
        QCOMPARE(StrToInt(text), value);
    }

    // Every identifier reads as its colour and the colour writes as the identifier.
    void colourIdentifiers_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<TColor>("color");
        const struct {
            const char *name;
            int r, g, b;
        } fixed[] = {{"clBlack", 0, 0, 0},       {"clMaroon", 128, 0, 0},    {"clGreen", 0, 128, 0},
                     {"clOlive", 128, 128, 0},   {"clNavy", 0, 0, 128},      {"clPurple", 128, 0, 128},
                     {"clTeal", 0, 128, 128},    {"clGray", 128, 128, 128},  {"clSilver", 192, 192, 192},
                     {"clRed", 255, 0, 0},       {"clLime", 0, 255, 0},      {"clYellow", 255, 255, 0},
                     {"clBlue", 0, 0, 255},      {"clFuchsia", 255, 0, 255}, {"clAqua", 0, 255, 255},
                     {"clWhite", 255, 255, 255}};
        for (const auto &c : fixed)
            QTest::newRow(c.name) << QString::fromLatin1(c.name) << rgb(c.r, c.g, c.b);
        // The order is part of the test: an entry's index is added to 0x80000000 to give its
        // colour, so clWindow at index 5 is 0x80000005. A name inserted in the middle would shift
        // all those after it.
        const char *system[] = {"clScrollBar",    "clBackground",     "clActiveCaption",  "clInactiveCaption",
                                "clMenu",         "clWindow",         "clWindowFrame",    "clMenuText",
                                "clWindowText",   "clCaptionText",    "clActiveBorder",   "clInactiveBorder",
                                "clAppWorkSpace", "clHighlight",      "clHighlightText",  "clBtnFace",
                                "clBtnShadow",    "clGrayText",       "clBtnText",        "clInactiveCaptionText",
                                "clBtnHighlight", "cl3DDkShadow",     "cl3DLight",        "clInfoText",
                                "clInfoBk"};
        for (quint32 index = 0; index < std::size(system); ++index)
            QTest::newRow(system[index]) << QString::fromLatin1(system[index]) << TColor(0x80000000u + index);
        QTest::newRow("clNone") << QStringLiteral("clNone") << TColor(0x1FFFFFFF);
    }
    void colourIdentifiers()
    {
        QFETCH(QString, name);
        QFETCH(TColor, color);
        QCOMPARE(StringToColor(name), color);
        // Any letter case is read, but ColorToString writes only the spelling in the table.
        QCOMPARE(StringToColor(name.toUpper()), color);
        QCOMPARE(StringToColor(name.toLower()), color);
        QCOMPARE(ColorToString(color), name);
    }

    void stringToColor_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<TColor>("color");
        QTest::newRow("lower-case identifier") << "clred" << rgb(255, 0, 0);
        QTest::newRow("decimal") << "255" << rgb(255, 0, 0);
        QTest::newRow("hex text") << "$000000FF" << rgb(255, 0, 0);
        // Red is the lowest byte and blue the third, so the digits read backwards: FF is red 255,
        // 80 is green 128 and 00 is blue.
        QTest::newRow("custom") << "$000080FF" << rgb(255, 128, 0);
        // The same value as clWindowText, index 8 in the list of system colours.
        QTest::newRow("system colour by number") << "$80000008" << TColor(0x80000008u);
        QTest::newRow("negative decimal") << "-1" << TColor(-1);
    }
    void stringToColor()
    {
        QFETCH(QString, text);
        QFETCH(TColor, color);
        QCOMPARE(StringToColor(text), color);
    }

    void stringToColorRejects_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("unknown identifier") << "clPink";
        QTest::newRow("empty") << "";
        // Unlike the spaces before a number, a blank after an identifier is not skipped.
        QTest::newRow("identifier with blank") << "clRed ";
        QTest::newRow("identifier prefix") << "clRe";
        // Only ASCII letters fold: the Kelvin sign is no "k".
        QTest::newRow("Kelvin sign") << QString::fromUtf8("clBlac\u212A");
        QTest::newRow("full-width letters") << QString::fromUtf8("ｃｌＲｅｄ");
    }
    void stringToColorRejects()
    {
        QFETCH(QString, text);
        // The first call checks the type of the exception and that one is thrown at all; the
        // second is made only to read its message, and would pass silently without a throw.
        QVERIFY_THROWS_EXCEPTION(EConvertError, StringToColor(text));
        try {
            StringToColor(text);
        } catch (const EConvertError &error) {
            QCOMPARE(error.Message(), notInteger(text));
        }
    }

    void colorToString_data()
    {
        QTest::addColumn<TColor>("color");
        QTest::addColumn<QString>("text");
        QTest::newRow("custom orange") << rgb(255, 128, 0) << "$000080FF";
        QTest::newRow("upper-case digits") << TColor(0x00ABCDEF) << "$00ABCDEF";
        QTest::newRow("all bits") << TColor(-1) << "$FFFFFFFF";
        // The 25 system names end at 0x80000018, so this is the first value past them and is
        // written as a number.
        QTest::newRow("system colour without a name") << TColor(0x80000019u) << "$80000019";
        // One step of blue away from clRed: 255 + (1 << 16) is $000100FF. A name is written for an
        // exact match only, not for the nearest colour.
        QTest::newRow("near a fixed colour") << rgb(255, 0, 1) << "$000100FF";
    }
    void colorToString()
    {
        QFETCH(TColor, color);
        QFETCH(QString, text);
        QCOMPARE(ColorToString(color), text);
        QCOMPARE(StringToColor(text), color);
    }
};

QTEST_GUILESS_MAIN(ConversionsTest)
#include "tst_conversions.moc"

/*
 * Feeds literal values to `FieldText` and `LongValues` and compares the resulting text, value or
 * error message exactly. Text goes in through `parse` and comes out whole through `format` or
 * shortened for a cell through `display`, while `held` decides which values are kept as a
 * `LongValue`, a form that `display` must also be able to show. Each test body runs once for every
 * row of its `_data` function, and no state is carried from one row to the next.
 */
#include <QDate>
#include <QLocale>
#include <limits>
#include <QTest>

#include "data/FieldText.h"
#include "engine/LongValue.h"
#include "engine/TableSchema.h"
#include "platform/Exceptions.h"

// Field text conversions that need no database: the kinds the contract suite
// does not reach on every engine.
class FieldTextTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test finds the data function by name, the test's own name plus `_data`. Renaming one
    // without the other leaves the test without its columns.
    void cutCountsCharactersNotUnits_data();
    void cutCountsCharactersNotUnits();
    void textBecomesAValueOfTheKind_data();
    void textBecomesAValueOfTheKind();
    void valuesReadAsText_data();
    void valuesReadAsText();
    void realsReadAsQtWritesThem_data();
    void realsReadAsQtWritesThem();
    void cellsShowTheFirstLineCutShort_data();
    void cellsShowTheFirstLineCutShort();
    void longValuesAreHeldInPart_data();
    void longValuesAreHeldInPart();
};

void FieldTextTest::cutCountsCharactersNotUnits_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("size");
    QTest::addColumn<QString>("cut");
    // A size of 0 means no limit, not an empty result.
    QTest::addRow("no size declared") << QStringLiteral("abcdef") << 0 << QStringLiteral("abcdef");
    QTest::addRow("shorter than the size") << QStringLiteral("ab") << 5 << QStringLiteral("ab");
    QTest::addRow("kanji") << QString::fromUtf8("日本語の文字") << 3 << QString::fromUtf8("日本語");
    // The text has four UTF-16 units but three characters. A size of 2 keeps three units, since
    // the emoji takes two; counting units would cut it in half.
    QTest::addRow("surrogate pair at the edge") << QString::fromUtf8("a😀b") << 2 << QString::fromUtf8("a😀");
    // A high surrogate with no low one after it is a character by itself. Treated as half of a
    // pair it would drag the b along, and the result would be one unit too long.
    QTest::addRow("lone high surrogate counts as one") << (QStringLiteral("a") + QChar(0xD83D) + QStringLiteral("bc"))
                                                       << 2 << (QStringLiteral("a") + QChar(0xD83D));
}

void FieldTextTest::cutCountsCharactersNotUnits()
{
    QFETCH(QString, text);
    QFETCH(int, size);
    QFETCH(QString, cut);
    QCOMPARE(FieldText::cut(text, size), cut);
}

void FieldTextTest::textBecomesAValueOfTheKind_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("exact");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("error");

    const auto k = [](FieldKind kind) { return int(kind); };
    QTest::addRow("integer with blanks") << k(FieldKind::Integer) << false << " 12 " << QVariant(12LL) << "";
    // A leading dollar sign marks hexadecimal: 1F is 1 * 16 + 15 = 31.
    QTest::addRow("hexadecimal integer") << k(FieldKind::Integer) << false << "$1F" << QVariant(31LL) << "";
    // Beyond the signed 64-bit range, which ends near 9.2e18. The text is refused with the message
    // for a bad integer, neither wrapped round nor clamped.
    QTest::addRow("integer too large") << k(FieldKind::Integer) << false << "99999999999999999999" << QVariant()
                                       << QString::fromUtf8("'99999999999999999999' は項目 'f' に適した整数値ではありません");
    QTest::addRow("float with exponent") << k(FieldKind::Float) << false << "1e3" << QVariant(1000.0) << "";
    QTest::addRow("letters are no float") << k(FieldKind::Float) << false << "1.5x" << QVariant()
                                          << QString::fromUtf8("'1.5x' は項目 'f' に適した浮動小数点数値ではありません");
    // The engine decides whether it stores them (PostgreSQL does).
    QTest::addRow("minus infinity") << k(FieldKind::Float) << false << "-Infinity"
                                    << QVariant(-std::numeric_limits<double>::infinity()) << "";
    // `format` writes infinity in this short form, so text copied from a field can be entered
    // again.
    QTest::addRow("infinity as shown") << k(FieldKind::Float) << false << "inf"
                                       << QVariant(std::numeric_limits<double>::infinity()) << "";
    // In an exact column the number stays text. It has 20 significant digits and a double keeps 17
    // at most, so a conversion would change the value.
    QTest::addRow("decimal keeps its digits") << k(FieldKind::Float) << true << "12345678901234567.891"
                                              << QVariant(QStringLiteral("12345678901234567.891")) << "";
    QTest::addRow("boolean word") << k(FieldKind::Boolean) << false << "True" << QVariant(true) << "";
    QTest::addRow("boolean digit") << k(FieldKind::Boolean) << false << "0" << QVariant(false) << "";
    QTest::addRow("no boolean") << k(FieldKind::Boolean) << false << "maybe" << QVariant()
                                << QString::fromUtf8("'maybe' は有効なブール値ではありません");
    // The month may have a single digit. 2024 is a leap year, so February 29 exists; in the next
    // row, for 2023, it does not and is refused rather than moved to March 1.
    QTest::addRow("date with slashes") << k(FieldKind::Date) << false << "2024/2/29" << QVariant(QDate(2024, 2, 29)) << "";
    QTest::addRow("no such date") << k(FieldKind::Date) << false << "2023-02-29" << QVariant()
                                  << QString::fromUtf8("'2023-02-29' は有効な日付ではありません");
    QTest::addRow("time") << k(FieldKind::Time) << false << "7:05" << QVariant(QTime(7, 5)) << "";
    // Blank text is no error: it becomes a null value.
    QTest::addRow("blank date") << k(FieldKind::Date) << false << "" << QVariant() << "";
}

void FieldTextTest::textBecomesAValueOfTheKind()
{
    QFETCH(int, kind);
    QFETCH(bool, exact);
    QFETCH(QString, text);
    QFETCH(QVariant, value);
    QFETCH(QString, error);
    ColumnInfo column;
    // The only property of the column that is set; the rest keep their defaults, and the kind is
    // passed separately.
    column.exactNumeric = exact;
    try {
        // The name "f" is the one that the expected integer and float messages quote.
        const QVariant parsed = FieldText::parse(text, FieldKind(kind), column, QStringLiteral("f"));
        // Needed for the rows that expect an error. Their expected value is null, so a `parse`
        // that quietly returned null would pass the comparison below.
        QVERIFY2(error.isEmpty(), "the text was taken");
        QCOMPARE(parsed, value);
    } catch (const EConvertError &e) {
        // Also catches an unexpected refusal: the expected text is then empty and differs from the
        // message.
        QCOMPARE(e.Message(), error);
    }
}

void FieldTextTest::valuesReadAsText_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("text");
    const auto k = [](FieldKind kind) { return int(kind); };
    QTest::addRow("null") << k(FieldKind::Integer) << QVariant() << "";
    QTest::addRow("double") << k(FieldKind::Float) << QVariant(0.1) << "0.1";
    // The sum is not the double nearest to 0.3, and fewer than 17 digits would hide that.
    QTest::addRow("double needing 17 digits") << k(FieldKind::Float) << QVariant(0.1 + 0.2) << "0.30000000000000004";
    // Written out, the number takes 20 characters; with an exponent, 1.2345678901234567e+19, it
    // would take 22. The shorter form is used.
    QTest::addRow("double with exponent") << k(FieldKind::Float) << QVariant(1.2345678901234567e19)
                                          << "12345678901234567000";
    // The value's own type decides here, not the column's kind: nothing is rounded to fit an
    // integer column. The rows with text in an integer column and bytes in a text column follow
    // the same rule.
    QTest::addRow("real stored in an integer column") << k(FieldKind::Integer) << QVariant(2.5) << "2.5";
    QTest::addRow("infinity") << k(FieldKind::Float) << QVariant(-std::numeric_limits<double>::infinity()) << "-inf";
    // A binary value read whole reads whole: every byte in hexadecimal.
    QTest::addRow("binary") << k(FieldKind::Blob) << QVariant(QByteArray::fromHex("89504e470d0a1a0a") + QByteArray(2040, 'x'))
                            << QString("0x89504E470D0A1A0A" + QString::fromLatin1(QByteArray("78").repeated(2040)));
    QTest::addRow("short binary") << k(FieldKind::Blob) << QVariant(QByteArray::fromHex("00ff")) << "0x00FF";
    QTest::addRow("empty binary") << k(FieldKind::Blob) << QVariant(QByteArray("")) << "0x";
    QTest::addRow("binary in a text column") << k(FieldKind::String) << QVariant(QByteArray(3, '\0')) << "0x000000";
    QTest::addRow("text in an integer column") << k(FieldKind::Integer) << QVariant(QStringLiteral("abc")) << "abc";
    QTest::addRow("large double") << k(FieldKind::Float) << QVariant(123456789012.5) << "123456789012.5";
    // A decimal held as text passes through as it is. By way of a double, the trailing zero would
    // be lost.
    QTest::addRow("decimal text") << k(FieldKind::Float) << QVariant(QStringLiteral("1.50")) << "1.50";
    // Here the kind does matter: the same integer in an integer column is not a word.
    QTest::addRow("boolean from an integer") << k(FieldKind::Boolean) << QVariant(1LL) << "True";
    QTest::addRow("date") << k(FieldKind::Date) << QVariant(QDate(2024, 1, 2)) << "2024-01-02";
    QTest::addRow("date and time") << k(FieldKind::DateTime) << QVariant(QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5)))
                                   << "2024-01-02 03:04:05";
}

void FieldTextTest::valuesReadAsText()
{
    QFETCH(int, kind);
    QFETCH(QVariant, value);
    QFETCH(QString, text);
    QCOMPARE(FieldText::format(value, FieldKind(kind)), text);
}

// format() builds a real's text from its shortest digits itself; Qt's own
// shortest 'g' form is what it must equal, where the two forms tie in length
// and at the edges of the range among them.
void FieldTextTest::realsReadAsQtWritesThem_data()
{
    QTest::addColumn<double>("number");
    // Powers of ten sit where the two forms are about equally long: 10000 and 1e+04 both take five
    // characters. 5e-324 and 1.7976931348623157e308 are the smallest and largest positive doubles,
    // and 9007199254740993 has no double of its own and is rounded to its neighbour.
    const double values[] = {1, 10, 1e4, 1e5, 123450, 1234500, 1e15, 1e16, 1e17, 1e21, 1e22, 9007199254740993.0, 0.1,
                             1e-4, 1e-5, 0.00012, 0.000012, 1.0 / 3.0, 2.0 / 3.0, 1.5e-7, 1e100, 1e300, 2.5e-300,
                             5e-324, 1.7976931348623157e308, 123456789.125, 150000, 1.5e-300};
    for (const double value : values) {
        QTest::addRow("%.17g", value) << value;
        // The sign lengthens both forms by one character, so it must not tip the choice between
        // them.
        QTest::addRow("-%.17g", value) << -value;
    }
    // Negative zero compares equal to zero, so the loop's values cannot stand in for it; the sign
    // shows only in the text.
    QTest::addRow("negative zero") << -0.0;
}

void FieldTextTest::realsReadAsQtWritesThem()
{
    QFETCH(double, number);
    QCOMPARE(FieldText::format(QVariant(number), FieldKind::Float),
             QString::number(number, 'g', QLocale::FloatingPointShortest));
}

void FieldTextTest::cellsShowTheFirstLineCutShort_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("shown");
    const QString more = QString(QChar(0x2026));
    QTest::addRow("short text whole") << QVariant(QStringLiteral("abc")) << "abc";
    QTest::addRow("second line marked") << QVariant(QStringLiteral("first\nsecond")) << QString("first" + more);
    // The line ends at the carriage return, so none is left in front of the mark.
    QTest::addRow("carriage return") << QVariant(QStringLiteral("a\r\nb")) << QString("a" + more);
    // One character over the limit is cut to the limit, and the mark comes on top of it. The next
    // row has exactly the limit and stays unmarked.
    QTest::addRow("long line cut") << QVariant(QString(FieldText::displayLength + 1, u'x'))
                                   << QString(QString(FieldText::displayLength, u'x') + more);
    QTest::addRow("exactly the length") << QVariant(QString(FieldText::displayLength, u'y'))
                                        << QString(FieldText::displayLength, u'y');
    LongValue held;
    // This head is short and has a single line, so the mark does not come from cutting it: it says
    // that the value goes on beyond the part held.
    held.head = QStringLiteral("start");
    QTest::addRow("held in part") << QVariant::fromValue(held) << QString("start" + more);
    LongValue binary;
    binary.head = QByteArray::fromHex("0102030405060708");
    // The size of the whole value, 2 * 1024 * 1024 = 2,097,152 bytes, while the head has only
    // eight. The cell shows four of those and must take the count from here.
    binary.size = 2 * 1024 * 1024;
    QTest::addRow("binary held in part") << QVariant::fromValue(binary)
                                         << QString::fromUtf8("0x01020304… (2,097,152 バイト)");
    QTest::addRow("binary") << QVariant(QByteArray(1234567, '\0')) << QString::fromUtf8("0x00000000… (1,234,567 バイト)");
    // Up to the bytes shown there is nothing to cut, so the mark is missing, but the byte count is
    // still given.
    QTest::addRow("short binary") << QVariant(QByteArray::fromHex("00ff")) << QString::fromUtf8("0x00FF (2 バイト)");
    QTest::addRow("empty binary") << QVariant(QByteArray("")) << QString::fromUtf8("0x (0 バイト)");
    QTest::addRow("null") << QVariant() << "";
}

void FieldTextTest::cellsShowTheFirstLineCutShort()
{
    QFETCH(QVariant, value);
    QFETCH(QString, shown);
    // Every row is passed as the String kind, the binary ones too, so the form shown has to follow
    // from the value.
    QCOMPARE(FieldText::display(value, FieldKind::String), shown);
}

void FieldTextTest::longValuesAreHeldInPart_data()
{
    QTest::addColumn<QVariant>("value");
    // The full size where the caller knows it, -1 where it does not.
    QTest::addColumn<qint64>("size");
    QTest::addColumn<bool>("held");
    QTest::addColumn<QVariant>("head");
    QTest::addColumn<bool>("partial");
    const QString atLimit(LongValues::textHead, u'a');
    QTest::addRow("text at the limit stays whole") << QVariant(atLimit) << qint64(-1) << false << QVariant() << false;
    QTest::addRow("text over the limit") << QVariant(atLimit + u'b') << qint64(-1) << true << QVariant(atLimit) << true;
    // The limit would fall between the two halves of the emoji, so the head ends one unit earlier
    // and never holds half a character.
    QTest::addRow("surrogate pair not split")
        << QVariant(QString(LongValues::textHead - 1, u'a') + QString::fromUtf8("😀z")) << qint64(-1) << true
        << QVariant(QString(LongValues::textHead - 1, u'a')) << true;
    // Bytes are wrapped even when they are all there; `partial` is what tells a whole value from a
    // beginning. With no size given, the two bytes present are the size.
    QTest::addRow("whole small binary") << QVariant(QByteArray("ab")) << qint64(-1) << true << QVariant(QByteArray("ab"))
                                        << false;
    // Only eight bytes are passed in, but the size says 5000, so they are taken as the beginning
    // of a longer value.
    QTest::addRow("binary head with its size") << QVariant(QByteArray("01234567")) << qint64(5000) << true
                                               << QVariant(QByteArray("01234567")) << true;
    QTest::addRow("integer untouched") << QVariant(7LL) << qint64(-1) << false << QVariant() << false;
    QTest::addRow("null untouched") << QVariant() << qint64(-1) << false << QVariant() << false;
}

void FieldTextTest::longValuesAreHeldInPart()
{
    QFETCH(QVariant, value);
    QFETCH(qint64, size);
    QFETCH(bool, held);
    QFETCH(QVariant, head);
    QFETCH(bool, partial);
    const QVariant kept = LongValues::held(value, size);
    QCOMPARE(LongValues::isLong(kept), held);
    // A value that is not held must come back unchanged, and there is no `LongValue` in it to look
    // into.
    if (!held) {
        QCOMPARE(kept, value);
        return;
    }
    const LongValue part = kept.value<LongValue>();
    QCOMPARE(part.head, head);
    QCOMPARE(part.partial, partial);
    // The size is compared for binary values only. Where -1 was passed, it has to equal the number
    // of bytes given.
    if (part.binary())
        QCOMPARE(part.size, size >= 0 ? size : value.toByteArray().size());
}

// Starts a core application without a GUI, so the test needs no display. The class is declared in
// a source file, so its generated moc code has to be included after it.
QTEST_GUILESS_MAIN(FieldTextTest)
#include "tst_FieldText.moc"

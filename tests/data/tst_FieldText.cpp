#include <QDate>
#include <QTest>

#include "data/FieldText.h"
#include "engine/TableSchema.h"
#include "platform/Exceptions.h"

// Field text conversions that need no database: the kinds the contract suite
// does not reach on every engine.
class FieldTextTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cutCountsCharactersNotUnits_data();
    void cutCountsCharactersNotUnits();
    void textBecomesAValueOfTheKind_data();
    void textBecomesAValueOfTheKind();
    void valuesReadAsText_data();
    void valuesReadAsText();
};

void FieldTextTest::cutCountsCharactersNotUnits_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("size");
    QTest::addColumn<QString>("cut");
    QTest::addRow("no size declared") << QStringLiteral("abcdef") << 0 << QStringLiteral("abcdef");
    QTest::addRow("shorter than the size") << QStringLiteral("ab") << 5 << QStringLiteral("ab");
    QTest::addRow("kanji") << QString::fromUtf8("日本語の文字") << 3 << QString::fromUtf8("日本語");
    QTest::addRow("surrogate pair at the edge") << QString::fromUtf8("a😀b") << 2 << QString::fromUtf8("a😀");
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
    QTest::addRow("hexadecimal integer") << k(FieldKind::Integer) << false << "$1F" << QVariant(31LL) << "";
    QTest::addRow("integer too large") << k(FieldKind::Integer) << false << "99999999999999999999" << QVariant()
                                       << QString::fromUtf8("'99999999999999999999' は項目 'f' に適した整数値ではありません");
    QTest::addRow("float with exponent") << k(FieldKind::Float) << false << "1e3" << QVariant(1000.0) << "";
    QTest::addRow("not a number is no float") << k(FieldKind::Float) << false << "nan" << QVariant()
                                              << QString::fromUtf8("'nan' は項目 'f' に適した浮動小数点数値ではありません");
    QTest::addRow("decimal keeps its digits") << k(FieldKind::Float) << true << "12345678901234567.891"
                                              << QVariant(QStringLiteral("12345678901234567.891")) << "";
    QTest::addRow("boolean word") << k(FieldKind::Boolean) << false << "True" << QVariant(true) << "";
    QTest::addRow("boolean digit") << k(FieldKind::Boolean) << false << "0" << QVariant(false) << "";
    QTest::addRow("no boolean") << k(FieldKind::Boolean) << false << "maybe" << QVariant()
                                << QString::fromUtf8("'maybe' は有効なブール値ではありません");
    QTest::addRow("date with slashes") << k(FieldKind::Date) << false << "2024/2/29" << QVariant(QDate(2024, 2, 29)) << "";
    QTest::addRow("no such date") << k(FieldKind::Date) << false << "2023-02-29" << QVariant()
                                  << QString::fromUtf8("'2023-02-29' は有効な日付ではありません");
    QTest::addRow("time") << k(FieldKind::Time) << false << "7:05" << QVariant(QTime(7, 5)) << "";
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
    column.exactNumeric = exact;
    try {
        const QVariant parsed = FieldText::parse(text, FieldKind(kind), column, QStringLiteral("f"));
        QVERIFY2(error.isEmpty(), "the text was taken");
        QCOMPARE(parsed, value);
    } catch (const EConvertError &e) {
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
    QTest::addRow("large double") << k(FieldKind::Float) << QVariant(123456789012.5) << "123456789012.5";
    QTest::addRow("decimal text") << k(FieldKind::Float) << QVariant(QStringLiteral("1.50")) << "1.50";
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

QTEST_GUILESS_MAIN(FieldTextTest)
#include "tst_FieldText.moc"

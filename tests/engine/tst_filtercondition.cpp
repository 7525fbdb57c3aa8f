/*
 * Feeds filter texts to FilterCondition::parse and compares the operator and the remaining value,
 * then checks how LikePattern escapes text for a LIKE comparison. Parsing is driven by a table
 * with one row per case.
 */
#include <QTest>

#include "engine/FilterCondition.h"

// Lets the enum travel through the test table's columns, which store their cells by meta type.
Q_DECLARE_METATYPE(FilterCondition::Op)

// The filter row's grammar: which operator a text names and what value
// follows it.
class TestFilterCondition : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void parse_data()
    {
        using Op = FilterCondition::Op;
        QTest::addColumn<QString>("text");
        QTest::addColumn<FilterCondition::Op>("op");
        QTest::addColumn<QString>("value");
        // Text of nothing but blanks is no condition at all, unlike a lone "=" below, which is a
        // comparison with an empty value.
        QTest::addRow("empty") << "" << Op::None << "";
        QTest::addRow("spaces only") << "  \t" << Op::None << "";
        QTest::addRow("plain") << " abc " << Op::Plain << "abc";
        QTest::addRow("plain keeps inner spaces") << "a  b" << Op::Plain << "a  b";
        QTest::addRow("equal") << "=abc" << Op::Equal << "abc";
        QTest::addRow("equal alone") << "=" << Op::Equal << "";
        QTest::addRow("equal, spaces after") << "= abc" << Op::Equal << "abc";
        // Only the first sign is the operator; the second already belongs to the value.
        QTest::addRow("equal equal") << "==" << Op::Equal << "=";
        // The two-character operators must win over their first character: read as Less, this
        // would leave ">abc" as the value.
        QTest::addRow("not equal") << "<>abc" << Op::NotEqual << "abc";
        QTest::addRow("less") << "<5" << Op::Less << "5";
        QTest::addRow("less or equal") << "<=5" << Op::LessEqual << "5";
        QTest::addRow("greater") << ">5" << Op::Greater << "5";
        QTest::addRow("greater or equal") << ">=5" << Op::GreaterEqual << "5";
        QTest::addRow("full-width equal") << QString::fromUtf8("＝abc") << Op::Equal << "abc";
        QTest::addRow("full-width not equal") << QString::fromUtf8("＜＞abc") << Op::NotEqual << "abc";
        QTest::addRow("full-width less") << QString::fromUtf8("＜5") << Op::Less << "5";
        QTest::addRow("full-width less or equal") << QString::fromUtf8("＜＝5") << Op::LessEqual << "5";
        QTest::addRow("full-width greater") << QString::fromUtf8("＞5") << Op::Greater << "5";
        QTest::addRow("full-width greater or equal") << QString::fromUtf8("＞＝5") << Op::GreaterEqual << "5";
        QTest::addRow("pattern") << "~a%b_" << Op::Like << "a%b_";
        QTest::addRow("is null") << "IS NULL" << Op::IsNull << "";
        QTest::addRow("is null, any case and spaces") << "  is \t nUll " << Op::IsNull << "";
        QTest::addRow("is not null") << "is not null" << Op::IsNotNull << "";
        // IS NULL counts only as the whole text, so a longer word that begins the same way stays
        // plain.
        QTest::addRow("is nullable is a text") << "is nullable" << Op::Plain << "is nullable";
        QTest::addRow("equal is null is a value") << "=IS NULL" << Op::Equal << "IS NULL";
    }
    void parse()
    {
        QFETCH(QString, text);
        QFETCH(FilterCondition::Op, op);
        QFETCH(QString, value);
        const FilterCondition parsed = FilterCondition::parse(text);
        QCOMPARE(parsed.op, op);
        QCOMPARE(parsed.value, value);
    }

    void literalEscapesWildcards()
    {
        // "!" is the escape character, so it is doubled in both forms. literal also escapes "%"
        // and "_" so that they match themselves, while userPattern leaves them as wildcards:
        // "50%_a!b" becomes "50!%!_a!!b" or "50%_a!!b".
        QCOMPARE(LikePattern::literal(QStringLiteral("50%_a!b")), QStringLiteral("50!%!_a!!b"));
        QCOMPARE(LikePattern::userPattern(QStringLiteral("50%_a!b")), QStringLiteral("50%_a!!b"));
    }
};

QTEST_GUILESS_MAIN(TestFilterCondition)
#include "tst_filtercondition.moc"

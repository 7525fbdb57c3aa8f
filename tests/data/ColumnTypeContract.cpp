/*
 * Checks on a real database, whichever engine fixture() stands for, that column values of many
 * types survive being read, shown, edited and posted. All tests but the last create a table with a
 * column v, work on it through Table and Field, and then ask the database itself what it holds, by
 * stored() or a plain SELECT. Rows of test data name the engines they apply to, and engineHas()
 * decides whether a row runs or is skipped. The last test goes below Table and measures how many
 * rows a RowWindow keeps in memory.
 */
#include "ColumnTypeContract.h"

#include <QLocale>
#include <QTest>

#include "data/Field.h"
#include "data/FieldText.h"
#include "data/Session.h"
#include "data/Table.h"
#include "data/Database.h"
#include "data/RowWindow.h"
#include "engine/Connection.h"
#include "engine/LongValue.h"
#include "engine/StatementCounter.h"
#include "engine/TableReader.h"
#include "platform/Exceptions.h"

namespace {

// The mark that ends a cell's text when the cell shows only part of the value.
const QString more = QString(QChar(0x2026));

// An engine list as the tables spell it: "sqlite odbc postgres".
QString all()
{
    // The engine "odbc-postgres" is not in this list; rows meant for it spell out a list of their
    // own.
    return QStringLiteral("sqlite odbc postgres mariadb");
}

// Builds exactly 100,000 characters, "行0 行1 行2 " and so on. The digit changes from piece to piece,
// so a lost or repeated piece shows. Each piece has 3 characters, so 33,334 pieces make 100,002
// and the last two are cut off. In UTF-8 a piece takes 5 bytes, which brings the whole to more
// than 160 KB.
QString hugeText()
{
    QString text;
    text.reserve(100000);
    for (int i = 0; text.size() < 100000; ++i)
        text += QString::fromUtf8("行%1 ").arg(i % 10);
    text.truncate(100000);
    return text;
}

} // namespace

// Compares whole names, so "odbc" in a list does not match the engine "odbc-postgres", as a search
// for a substring would. The cast is there because fixture() cannot be called on a const object.
bool ColumnTypeContract::engineHas(const QString &engines) const
{
    return engines.split(u' ').contains(const_cast<ColumnTypeContract *>(this)->fixture().engineName());
}

// Both arguments are pasted into the SQL as they are: a text literal brings its own quotes, an
// expression such as 1 = 1 works too, and an empty type declares a column without one. The table
// must not exist yet.
void ColumnTypeContract::createTyped(const QString &type, const QString &literal)
{
    fixture().exec(QStringLiteral("CREATE TABLE typed (id INTEGER PRIMARY KEY, note VARCHAR(20), v %1)").arg(type));
    fixture().exec(QStringLiteral("INSERT INTO typed (id, note, v) VALUES (1, 'n', %1)").arg(literal));
}

// Returns the whole column v as one string, a "type:value" part for each row in id order, joined
// by "|", such as "bigint:5|bigint:<NULL>". The engine spells the type and, but for SQLite reals,
// the value, so a change of either shows when two results are compared.
QString ColumnTypeContract::stored(const QString &table)
{
    if (fixture().engineName() == QStringLiteral("mariadb")) {
        // The column's type, then each value as the server spells it (bits
        // as their number, binary values in hex).
        const QString type = fixture()
                                 .column(QStringLiteral("SELECT DATA_TYPE FROM information_schema.COLUMNS WHERE"
                                                        " TABLE_SCHEMA = DATABASE() AND TABLE_NAME = '%1' AND COLUMN_NAME = 'v'")
                                             .arg(table))
                                 .value(0)
                                 .toString();
        QString value = QStringLiteral("CAST(v AS CHAR)");
        // Adding 0 turns the bits into a number: b'10100101' reads as 165. The endings tested
        // below also cover types such as longblob and varbinary.
        if (type == QStringLiteral("bit"))
            value = QStringLiteral("CAST(v + 0 AS CHAR)");
        else if (type.endsWith(QStringLiteral("blob")) || type.endsWith(QStringLiteral("binary")))
            value = QStringLiteral("HEX(v)");
        // COALESCE is needed because CONCAT with a NULL gives NULL, and GROUP_CONCAT leaves NULLs
        // out: a blank row would vanish from the result instead of showing as <NULL>.
        return fixture()
            .column(QStringLiteral("SELECT GROUP_CONCAT(CONCAT('%1:', COALESCE(%2, '<NULL>')) ORDER BY id SEPARATOR '|')"
                                   " FROM %3")
                        .arg(type, value, table))
            .value(0)
            .toString();
    }
    // Matches "postgres" and "odbc-postgres" alike. string_agg passes over NULLs as well, so
    // coalesce has the same task here.
    if (fixture().engineName().contains(QStringLiteral("postgres")))
        return fixture()
            .column(QStringLiteral("SELECT string_agg(pg_typeof(v)::text || ':' || coalesce(v::text, '<NULL>'), '|'"
                                   " ORDER BY id) FROM %1")
                        .arg(table))
            .value(0)
            .toString();
    // SQLite spells reals with 15 or 16 digits; the double itself is compared.
    const auto types = fixture().column(QStringLiteral("SELECT typeof(v) FROM %1 ORDER BY id").arg(table));
    // The three queries share one order, so index i means the same row in each of them. SQLite's
    // typeof tells the type of the single value, which can differ from row to row within a column.
    const auto values = fixture().column(QStringLiteral("SELECT v FROM %1 ORDER BY id").arg(table));
    // quote() keeps a text apart from a number of the same digits: '12' comes back in quotes, 12
    // without.
    const auto quoted = fixture().column(QStringLiteral("SELECT quote(v) FROM %1 ORDER BY id").arg(table));
    QStringList rows;
    for (qsizetype i = 0; i < types.size(); ++i) {
        const QString type = types.at(i).toString();
        // The shortest form that reads back as the same double: 0.1 stays "0.1", while its
        // neighbours need up to 17 digits and so look different.
        rows.append(type + QLatin1Char(':')
                    + (type == QStringLiteral("real")
                           ? QString::number(values.at(i).toDouble(), 'g', QLocale::FloatingPointShortest)
                           : quoted.at(i).toString()));
    }
    return rows.join(QLatin1Char('|'));
}

// Each row gives a value twice: as the SQL literal that stores it, and as the text the field must
// return for it. The rows favour values that a detour through a double, a 64-bit integer or a
// calendar date would change.
void ColumnTypeContract::valueSurvivesItsOwnText_data()
{
    QTest::addColumn<QString>("engines");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("literal");
    QTest::addColumn<QString>("text"); // AsString; "<engine text>": the engine's own v::text
    QTest::addColumn<QString>("shown"); // what a cell shows

    QTest::addRow("null") << all() << "VARCHAR(20)" << "NULL" << "" << "";
    QTest::addRow("empty text") << all() << "VARCHAR(20)" << "''" << "" << "";
    QTest::addRow("largest integer") << all() << "BIGINT" << "9223372036854775807" << "9223372036854775807"
                                     << "9223372036854775807";
    // Written as a subtraction because 9223372036854775808, the digits without their sign, is one
    // more than a BIGINT holds.
    QTest::addRow("smallest integer") << all() << "BIGINT" << "(-9223372036854775807 - 1)" << "-9223372036854775808"
                                      << "-9223372036854775808";
    // With 15 digits this double would read as 0.3, which is a different double.
    QTest::addRow("real needing 17 digits") << all() << "DOUBLE PRECISION" << "0.30000000000000004"
                                            << "0.30000000000000004" << "0.30000000000000004";
    QTest::addRow("real needing 16 digits") << all() << "DOUBLE PRECISION" << "0.1234567890123456"
                                            << "0.1234567890123456" << "0.1234567890123456";
    QTest::addRow("real of few digits") << all() << "DOUBLE PRECISION" << "0.1" << "0.1" << "0.1";
    // A real without a fraction is shown without a decimal point.
    QTest::addRow("whole real") << all() << "DOUBLE PRECISION" << "2.0" << "2" << "2";
    QTest::addRow("large real") << "sqlite postgres" << "DOUBLE PRECISION" << "1.2345678901234567e19" << "12345678901234567000"
                                << "12345678901234567000";
    // Reals through the SQLite ODBC driver are read as SQLite spells them.
    QTest::addRow("large real through the ODBC driver") << "odbc" << "DOUBLE PRECISION" << "1.2345678901234567e19"
                                                        << "1.2345678901234567e+19" << "1.2345678901234567e+19";
    // 9e999 is beyond the range of a double, and SQLite stores it as infinity.
    QTest::addRow("infinity (SQLite)") << "sqlite" << "DOUBLE PRECISION" << "9e999" << "inf" << "inf";
    QTest::addRow("infinity through the ODBC driver") << "odbc" << "DOUBLE PRECISION" << "9e999" << "Inf" << "Inf";
    QTest::addRow("integer in a numeric column through the ODBC driver") << "odbc" << "NUMERIC" << "12" << "12" << "12";
    QTest::addRow("minus infinity (SQLite)") << "sqlite" << "DOUBLE PRECISION" << "-9e999" << "-inf" << "-inf";
    QTest::addRow("infinity") << "postgres" << "DOUBLE PRECISION" << "'Infinity'" << "inf" << "inf";
    QTest::addRow("minus infinity") << "postgres" << "DOUBLE PRECISION" << "'-Infinity'" << "-inf" << "-inf";
    QTest::addRow("not a number") << "postgres" << "DOUBLE PRECISION" << "'NaN'" << "nan" << "nan";
    // Thirty digits, far more than the 17 or so a double can carry, so the value has to travel as
    // text.
    QTest::addRow("numeric(30,10)") << "postgres" << "NUMERIC(30,10)" << "12345678901234567890.0123456789"
                                    << "12345678901234567890.0123456789" << "12345678901234567890.0123456789";
    QTest::addRow("boolean") << "postgres" << "BOOLEAN" << "true" << "True" << "True";
    // SQLite has no boolean storage class. The column holds the integers 0 and 1, and its declared
    // type makes them read as False and True.
    QTest::addRow("boolean (SQLite)") << "sqlite" << "BOOLEAN" << "0" << "False" << "False";
    QTest::addRow("true boolean (SQLite)") << "sqlite" << "BOOLEAN" << "1" << "True" << "True";
    QTest::addRow("boolean keyword (SQLite)") << "sqlite" << "BOOLEAN" << "TRUE" << "True" << "True";
    // Any other value a boolean column holds shows as it is stored, never
    // as a truth value guessed from it.
    QTest::addRow("letter in a boolean column") << "sqlite" << "BOOLEAN" << "'f'" << "f" << "f";
    QTest::addRow("word in a boolean column") << "sqlite" << "BOOLEAN" << "'no'" << "no" << "no";
    QTest::addRow("false spelled out in a boolean column") << "sqlite" << "BOOLEAN" << "'false'" << "false" << "false";
    QTest::addRow("other number in a boolean column") << "sqlite" << "BOOLEAN" << "2" << "2" << "2";
    QTest::addRow("real in a boolean column") << "sqlite" << "BOOLEAN" << "0.5" << "0.5" << "0.5";
    QTest::addRow("date") << "postgres" << "DATE" << "'2024-02-29'" << "2024-02-29" << "2024-02-29";
    QTest::addRow("infinity date") << "postgres" << "DATE" << "'infinity'" << "infinity" << "infinity";
    QTest::addRow("minus infinity date") << "postgres" << "DATE" << "'-infinity'" << "-infinity" << "-infinity";
    QTest::addRow("time with microseconds") << "postgres" << "TIME" << "'13:14:15.123456'" << "13:14:15.123456"
                                            << "13:14:15.123456";
    QTest::addRow("timestamp with microseconds") << "postgres" << "TIMESTAMP" << "'2024-01-02 03:04:05.123456'"
                                                 << "2024-01-02 03:04:05.123456" << "2024-01-02 03:04:05.123456";
    // The server spells this type in the time zone of the session, so the expected text cannot be
    // fixed here; the test asks the server for it.
    QTest::addRow("timestamptz with microseconds") << "postgres" << "TIMESTAMPTZ" << "'2024-01-02 03:04:05.654321+09'"
                                                   << "<engine text>" << "<engine text>";
    QTest::addRow("infinity timestamp") << "postgres" << "TIMESTAMP" << "'infinity'" << "infinity" << "infinity";
    QTest::addRow("interval") << "postgres" << "INTERVAL" << "'1 day 02:03:04.5'" << "1 day 02:03:04.5"
                              << "1 day 02:03:04.5";
    QTest::addRow("uuid") << "postgres" << "UUID" << "'a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11'"
                          << "a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11" << "a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11";
    // PostgreSQL keeps a JSON value as typed, so the two spaces after the comma must come back.
    // JSONB is stored parsed and is spelled by the server.
    QTest::addRow("json kept as written") << "postgres" << "JSON" << "'{\"b\": 1,  \"a\": [1, 2]}'"
                                          << "{\"b\": 1,  \"a\": [1, 2]}" << "{\"b\": 1,  \"a\": [1, 2]}";
    QTest::addRow("jsonb") << "postgres" << "JSONB" << "'{\"a\": \"日本\"}'" << QString::fromUtf8("{\"a\": \"日本\"}")
                           << QString::fromUtf8("{\"a\": \"日本\"}");
    QTest::addRow("integer array") << "postgres" << "INTEGER[]" << "'{1,2,3}'" << "{1,2,3}" << "{1,2,3}";
    QTest::addRow("text array") << "postgres" << "TEXT[]" << "'{\"a b\",c}'" << "{\"a b\",c}" << "{\"a b\",c}";
    // What QMYSQL cannot hold exactly travels as the server's text.
    QTest::addRow("decimal(65,30)") << "mariadb" << "DECIMAL(65,30)"
                                    << "12345678901234567890123456789012345.123456789012345678901234567891"
                                    << "12345678901234567890123456789012345.123456789012345678901234567891"
                                    << "12345678901234567890123456789012345.123456789012345678901234567891";
    QTest::addRow("datetime(6)") << "mariadb" << "DATETIME(6)" << "'2024-01-02 03:04:05.123456'"
                                 << "2024-01-02 03:04:05.123456" << "2024-01-02 03:04:05.123456";
    QTest::addRow("time(6)") << "mariadb" << "TIME(6)" << "'13:14:15.123456'" << "13:14:15.123456" << "13:14:15.123456";
    // MariaDB's TIME is a span as well as a time of day, and this is its lower limit; a clock time
    // could not hold it.
    QTest::addRow("time beyond a day") << "mariadb" << "TIME" << "'-838:59:59'" << "-838:59:59" << "-838:59:59";
    // Not a day of any calendar, so a conversion to a date object would lose it.
    QTest::addRow("zero date") << "mariadb" << "DATE" << "'0000-00-00'" << "0000-00-00" << "0000-00-00";
    QTest::addRow("zero datetime") << "mariadb" << "DATETIME" << "'0000-00-00 00:00:00'" << "0000-00-00 00:00:00"
                                   << "0000-00-00 00:00:00";
    // This is 2 to the power of 64 less 1, about twice what a signed 64-bit integer can hold.
    QTest::addRow("largest unsigned bigint") << "mariadb" << "BIGINT UNSIGNED" << "18446744073709551615"
                                             << "18446744073709551615" << "18446744073709551615";
    QTest::addRow("bit") << "mariadb" << "BIT(8)" << "b'10100101'" << "165" << "165";
    QTest::addRow("enum") << "mariadb" << QString::fromUtf8("ENUM('赤', '緑')") << QString::fromUtf8("'緑'")
                          << QString::fromUtf8("緑") << QString::fromUtf8("緑");
    QTest::addRow("set") << "mariadb" << "SET('a', 'b', 'c')" << "'a,c'" << "a,c" << "a,c";
    QTest::addRow("json (MariaDB)") << "mariadb" << "JSON" << "'{\"b\": 1,  \"a\": [1, 2]}'"
                                    << "{\"b\": 1,  \"a\": [1, 2]}" << "{\"b\": 1,  \"a\": [1, 2]}";
    // The field returns both lines, but a cell stops at the line break and adds the mark for more.
    QTest::addRow("multi-line text") << all() << "TEXT" << "'first' || CHR(10) || 'second'" << "first\nsecond"
                                     << QString("first" + more);
    // SQLite does not enforce a declared length: all 19 characters are stored in a VARCHAR(10) and
    // must be read back uncut.
    QTest::addRow("text over its declared size") << "sqlite odbc" << "VARCHAR(10)" << "'twenty characters!!'"
                                                 << "twenty characters!!" << "twenty characters!!";
    // An INTEGER column of SQLite keeps a text it cannot convert, so the field must return what is
    // there and not a number.
    QTest::addRow("text in an integer column") << "sqlite" << "INTEGER" << "'abc'" << "abc" << "abc";
    QTest::addRow("real in an integer column") << "sqlite" << "INTEGER" << "2.5" << "2.5" << "2.5";
    QTest::addRow("integer in a column of no type") << "sqlite" << "" << "12" << "12" << "12";
}

// Takes a value through two edits that must not change it. In the first, v is given its own text
// while another column really changes; in the second, the expected text is typed into v and
// nothing else is touched.
void ColumnTypeContract::valueSurvivesItsOwnText()
{
    QFETCH(QString, engines);
    QFETCH(QString, type);
    QFETCH(QString, literal);
    QFETCH(QString, text);
    QFETCH(QString, shown);
    if (!engineHas(engines))
        QSKIP("the engine has no such type");
    // Only the multi-line row contains CHR(10), which is PostgreSQL's spelling of the function.
    if (fixture().engineName() != QStringLiteral("postgres"))
        literal.replace(QStringLiteral("CHR(10)"), QStringLiteral("char(10)"));
    createTyped(type, literal);
    // Taken before the table is opened, so both later comparisons are against the value as the
    // literal stored it.
    const QString before = stored();
    if (text == QStringLiteral("<engine text>"))
        text = shown = fixture().column(QStringLiteral("SELECT v::text FROM typed")).value(0).toString();

    auto table = openTable(QStringLiteral("typed"));
    Field *v = table->FieldByName(QStringLiteral("v"));
    QCOMPARE(v->AsString(), text);
    QCOMPARE(table->bufferText(table->activeRecord(), v->Index()), shown);

    StatementCounter statements;
    table->Edit();
    v->setAsString(v->AsString());
    // A real change in another column gives Post an UPDATE to send, in which v could wrongly
    // appear.
    table->FieldByName(QStringLiteral("note"))->setAsString(QStringLiteral("changed"));
    table->Post();
    for (const QString &sql : statements.statements()) {
        // Only the part before WHERE is searched, which holds the assignments; v may still be
        // named in the condition that finds the row. The quoted name is used since a bare letter v
        // could match inside some other word.
        if (sql.startsWith(QStringLiteral("UPDATE")))
            QVERIFY2(!sql.section(QStringLiteral(" WHERE "), 0, 0).contains(fixture().quoted(QStringLiteral("v"))),
                     qPrintable(sql));
    }
    QCOMPARE(stored(), before);
    QCOMPARE(v->AsString(), text);

    // Given the same text again in a row of its own, the value is unchanged too.
    table->Edit();
    v->setAsString(text);
    table->Post();
    QCOMPARE(stored(), before);
}

// The last column is one part of what stored() returns, so it names the type as the engine does:
// PostgreSQL says "timestamp without time zone" where the declaration said TIMESTAMP.
void ColumnTypeContract::typedTextIsStoredExactly_data()
{
    QTest::addColumn<QString>("engines");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");

    const bool pg = fixture().engineName() == QStringLiteral("postgres");
    const bool mariaDb = fixture().engineName() == QStringLiteral("mariadb");
    // For the same column, SQLite's typeof says "integer" while the two servers say "bigint".
    QTest::addRow("smallest integer") << all() << "BIGINT" << "-9223372036854775808"
                                      << QString(pg || mariaDb ? "bigint:" : "integer:") + "-9223372036854775808";
    QTest::addRow("real (MariaDB)") << "mariadb" << "DOUBLE PRECISION" << "0.30000000000000004"
                                    << "double:0.30000000000000004";
    // This uses all 65 digits of the type, 35 before the point and 30 after it.
    QTest::addRow("decimal digits") << "mariadb" << "DECIMAL(65,30)"
                                    << "-12345678901234567890123456789012345.000000000000000000000000000001"
                                    << "decimal:-12345678901234567890123456789012345.000000000000000000000000000001";
    QTest::addRow("datetime microseconds") << "mariadb" << "DATETIME(6)" << "2024-05-06 07:08:09.000001"
                                           << "datetime:2024-05-06 07:08:09.000001";
    QTest::addRow("time microseconds (MariaDB)") << "mariadb" << "TIME(6)" << "23:59:59.999999"
                                                 << "time:23:59:59.999999";
    QTest::addRow("zero date") << "mariadb" << "DATE" << "0000-00-00" << "date:0000-00-00";
    QTest::addRow("largest unsigned bigint") << "mariadb" << "BIGINT UNSIGNED" << "18446744073709551615"
                                             << "bigint:18446744073709551615";
    QTest::addRow("bit") << "mariadb" << "BIT(8)" << "165" << "bit:165";
    // A SET value comes back in the order of the declaration, not in the order typed.
    QTest::addRow("set in any order") << "mariadb" << "SET('a', 'b', 'c')" << "c,a" << "set:a,c";
    QTest::addRow("empty text is NULL in a date") << "mariadb" << "DATE" << "" << "date:<NULL>";
    QTest::addRow("real") << "postgres" << "DOUBLE PRECISION" << "0.30000000000000004"
                          << "double precision:0.30000000000000004";
    QTest::addRow("real (SQLite)") << "sqlite odbc" << "DOUBLE PRECISION" << "0.30000000000000004" << "real:0.30000000000000004";
    // The text the field shows for this value must also be accepted as input, although the server
    // spells it -Infinity.
    QTest::addRow("infinity") << "postgres" << "DOUBLE PRECISION" << "-inf" << "double precision:-Infinity";
    QTest::addRow("numeric digits") << "postgres" << "NUMERIC(30,10)" << "-98765432109876543210.0000000001"
                                    << "numeric:-98765432109876543210.0000000001";
    QTest::addRow("infinity date") << "postgres" << "DATE" << "infinity" << "date:infinity";
    QTest::addRow("timestamp microseconds") << "postgres" << "TIMESTAMP" << "2024-05-06 07:08:09.000001"
                                            << "timestamp without time zone:2024-05-06 07:08:09.000001";
    QTest::addRow("time microseconds") << "postgres" << "TIME" << "23:59:59.999999" << "time without time zone:23:59:59.999999";
    // Typed in capitals; the server stores the value, not the spelling, and answers in small
    // letters.
    QTest::addRow("uuid") << "postgres" << "UUID" << "A0EEBC99-9C0B-4EF8-BB6D-6BB9BD380A11"
                          << "uuid:a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11";
    QTest::addRow("jsonb") << "postgres" << "JSONB" << "{\"k\": [true, null]}" << "jsonb:{\"k\": [true, null]}";
    QTest::addRow("array") << "postgres" << "INTEGER[]" << "{4,5}" << "integer[]:{4,5}";
    QTest::addRow("empty text is NULL") << "postgres" << "UUID" << "" << "uuid:<NULL>";
}

void ColumnTypeContract::typedTextIsStoredExactly()
{
    QFETCH(QString, engines);
    QFETCH(QString, type);
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    if (!engineHas(engines))
        QSKIP("the engine has no such type");
    // Starting from NULL makes the typed text a real change, so Post has to write it.
    createTyped(type, QStringLiteral("NULL"));
    fixture().exec(QStringLiteral("INSERT INTO typed (id, note) VALUES (2, 'other')"));

    auto table = openTable(QStringLiteral("typed"));
    table->Edit();
    table->FieldByName(QStringLiteral("v"))->setAsString(typed);
    table->Post();
    // An inserted row goes through the same casts.
    table->Insert();
    table->FieldByName(QStringLiteral("id"))->setAsString(QStringLiteral("3"));
    table->FieldByName(QStringLiteral("v"))->setAsString(typed);
    table->Post();
    // The parts are row 1 as edited, row 2 left alone and row 3 as inserted. None of the typed
    // texts contains "|", so the split gives one part for each row. The local variable hides the
    // method of the same name, hence this->.
    const QStringList rows = this->stored().split(u'|');
    QCOMPARE(rows.size(), 3);
    QCOMPARE(rows.at(0), stored);
    QCOMPARE(rows.at(2), stored);
}

void ColumnTypeContract::longValueIsReadWhole_data()
{
    QTest::addColumn<QString>("engines");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("quote"); // around the text, to make it a value of the type

    // MariaDB is not in this list and has a LONGTEXT row of its own below.
    const QString everywhere = QStringLiteral("sqlite odbc postgres odbc-postgres");
    QTest::addRow("text") << everywhere << "TEXT" << "";
    QTest::addRow("varchar without a size") << everywhere << "VARCHAR" << "";
    QTest::addRow("varchar of a large size") << everywhere << "VARCHAR(200000)" << "";
    // A bare text is no JSON document, but between double quotes it is a JSON string. The long
    // text contains neither quotes nor backslashes, so nothing needs escaping.
    QTest::addRow("json") << "postgres odbc-postgres mariadb" << "JSON" << "\"";
    QTest::addRow("jsonb") << "postgres odbc-postgres" << "JSONB" << "\"";
    QTest::addRow("longtext") << "mariadb" << "LONGTEXT" << "";
}

void ColumnTypeContract::longValueIsReadWhole()
{
    QFETCH(QString, engines);
    QFETCH(QString, type);
    QFETCH(QString, quote);
    if (!engineHas(engines))
        QSKIP("the engine has no such type");
    fixture().exec(QStringLiteral("CREATE TABLE typed (id INTEGER PRIMARY KEY, note VARCHAR(20), v %1)").arg(type));
    const QString whole = quote + hugeText() + quote;
    fixture().insertRows(QStringLiteral("typed"), {QStringLiteral("id"), QStringLiteral("v")}, {{1, whole}});

    auto table = openTable(QStringLiteral("typed"));
    Field *v = table->FieldByName(QStringLiteral("v"));
    // The cell gets the first displayLength characters and the mark for more. In the JSON rows,
    // the opening quote counts as one of them.
    QCOMPARE(table->bufferText(0, v->Index()), whole.left(FieldText::displayLength) + more);
    // Sizes are compared first, so a cut value is reported as two numbers and not as 100,000
    // characters of text.
    QCOMPARE(v->AsString().size(), whole.size());
    QCOMPARE(v->AsString(), whole);
}

void ColumnTypeContract::typedTextIsCutOnlyToADeclaredSize_data()
{
    QTest::addColumn<QString>("engines");
    QTest::addColumn<QString>("type");
    QTest::addColumn<int>("kept"); // characters kept of a long typed text; 0: all of them

    // ODBC drivers report a size of their own for types that declare none
    // (8,190 for a PostgreSQL text, 65,536 for an SQLite TEXT, 255 for a VARCHAR).
    const QString everywhere = QStringLiteral("sqlite odbc postgres odbc-postgres");
    QTest::addRow("text") << everywhere << "TEXT" << 0;
    QTest::addRow("varchar without a size") << everywhere << "VARCHAR" << 0;
    QTest::addRow("character large object") << "sqlite odbc" << "CLOB" << 0;
    QTest::addRow("column of no type") << "sqlite odbc" << "" << 0;
    QTest::addRow("declared size") << everywhere << "VARCHAR(10)" << 10;
    // The twelve characters kept fill the column exactly, so the blanks that pad a CHAR add
    // nothing to the comparison.
    QTest::addRow("declared fixed size") << "postgres odbc-postgres" << "CHAR(12)" << 12;
    QTest::addRow("longtext") << "mariadb" << "LONGTEXT" << 0;
}

void ColumnTypeContract::typedTextIsCutOnlyToADeclaredSize()
{
    QFETCH(QString, engines);
    QFETCH(QString, type);
    QFETCH(int, kept);
    if (!engineHas(engines))
        QSKIP("the engine has no such type");
    createTyped(type, QStringLiteral("NULL"));
    const QString typed = hugeText();
    // With 10 characters kept, the text ends in the middle of a piece: "行0 行1 行2 行". The limit
    // counts characters, not bytes.
    const QString expected = kept > 0 ? typed.left(kept) : typed;

    auto table = openTable(QStringLiteral("typed"));
    Field *v = table->FieldByName(QStringLiteral("v"));
    table->Edit();
    v->setAsString(typed);
    table->Post();
    // After Post the field itself must hold the shortened text, and the query below checks that
    // the table holds the same.
    QCOMPARE(v->AsString().size(), expected.size());
    const QString written = fixture().column(QStringLiteral("SELECT v FROM typed")).value(0).toString();
    QCOMPARE(written.size(), expected.size());
    QCOMPARE(written, expected);
    QCOMPARE(v->AsString(), expected);
}

void ColumnTypeContract::longValuesAreReadWholeOnlyForTheCurrentRow()
{
    // MariaDB's TEXT holds 64 KB.
    fixture().exec(QStringLiteral("CREATE TABLE typed (id INTEGER PRIMARY KEY, note VARCHAR(20), v %1)")
                       .arg(fixture().engineName() == QStringLiteral("mariadb") ? QStringLiteral("LONGTEXT")
                                                                                : QStringLiteral("TEXT")));
    // All three rows get the same text, so a row that shows something else was read wrongly.
    const QString whole = hugeText();
    QList<QVariantList> rows;
    for (int id = 1; id <= 3; ++id)
        rows.append({id, QStringLiteral("n"), whole});
    fixture().insertRows(QStringLiteral("typed"), {QStringLiteral("id"), QStringLiteral("note"), QStringLiteral("v")},
                         rows);
    auto table = openTable(QStringLiteral("typed"));
    // The window covers all three rows, so the loop below finds each of them without moving the
    // cursor.
    table->setBufferCount(3);
    Field *v = table->FieldByName(QStringLiteral("v"));
    for (int row = 0; row < 3; ++row)
        QCOMPARE(table->bufferText(row, v->Index()), whole.left(FieldText::displayLength) + more);

    // The same field that just gave a shortened cell returns the whole value for the current row.
    // After Next() it must do so for row 2.
    QCOMPARE(v->AsString().size(), whole.size());
    QCOMPARE(v->AsString(), whole);
    table->Next();
    QCOMPARE(v->Value().toString(), whole);

    // Re-entered whole, it is not written; changed, it is written whole.
    table->Edit();
    // Typing the same text must be recognised as no change, which takes a comparison with the
    // whole value and not with the part a cell shows.
    v->setAsString(whole);
    table->FieldByName(QStringLiteral("note"))->setAsString(QStringLiteral("x"));
    StatementCounter statements;
    table->Post();
    // Searches all statements for the quoted name followed by an equals sign, so the long value
    // may be neither assigned nor compared in a condition.
    QCOMPARE(statements.countContaining(fixture().quoted(QStringLiteral("v")) + QStringLiteral(" =")), 0);
    table->Edit();
    // A single character added at the far end: if the new value were built from the shortened
    // text, the size check below would show it.
    v->setAsString(whole + QStringLiteral("!"));
    table->Post();
    const QString written = fixture().column(QStringLiteral("SELECT v FROM typed WHERE id = 2")).value(0).toString();
    QCOMPARE(written.size(), whole.size() + 1);
    QCOMPARE(written, whole + QStringLiteral("!"));
    // Row 1 held the same text as row 2, so this also shows that the update reached only the row
    // it was meant for.
    QCOMPARE(fixture().column(QStringLiteral("SELECT v FROM typed WHERE id = 1")).value(0).toString(), whole);
}

void ColumnTypeContract::binaryValueRefusesEveryChange()
{
    // True for "odbc-postgres" too, which also needs BYTEA as the column type.
    const bool postgres = fixture().engineName().contains(QStringLiteral("postgres"));
    QByteArray bytes = QByteArray::fromHex("89504e470d0a1a0a00ff10c3");
    // Filled up with zero bytes to 2,048, the size the cell must show. A value read as a C string
    // would end at the first of them.
    bytes.append(2048 - bytes.size(), '\0');
    fixture().exec(QStringLiteral("CREATE TABLE typed (id INTEGER PRIMARY KEY, note VARCHAR(20), v %1)")
                       .arg(postgres ? QStringLiteral("BYTEA") : QStringLiteral("BLOB")));
    // The second value is empty but not null, so the column holds a binary value of no bytes; the
    // IsNull check further down depends on that.
    fixture().insertRows(QStringLiteral("typed"), {QStringLiteral("id"), QStringLiteral("note"), QStringLiteral("v")},
                         {{1, QStringLiteral("n"), bytes}, {2, QStringLiteral("e"), QByteArray("")}});
    const QString before = stored();

    auto table = openTable(QStringLiteral("typed"));
    Field *v = table->FieldByName(QStringLiteral("v"));
    // Its text is the whole value; a cell shows its first bytes and size.
    QCOMPARE(v->AsString(), QStringLiteral("0x") + QString::fromLatin1(bytes.toHex().toUpper()));
    QCOMPARE(table->bufferText(0, v->Index()), QString::fromUtf8("0x89504E47… (2,048 バイト)"));
    QCOMPARE(v->Value().toByteArray(), bytes);
    QVERIFY(!v->CanModify());

    table->Edit();
    // The three texts are the value's own text, the empty text that makes other columns blank, and
    // plain hex digits. Each is refused, even the one that would change nothing.
    for (const QString &text : {v->AsString(), QString(), QStringLiteral("00")}) {
        try {
            v->setAsString(text);
            QFAIL("a binary value took text");
        } catch (const EDatabaseError &e) {
            QCOMPARE(e.Message(), QString::fromUtf8("Table1: 項目 'v' は変更できません"));
        }
    }
    // A refusal must not spoil the edit: another column of the same row can still be changed and
    // posted.
    table->FieldByName(QStringLiteral("note"))->setAsString(QStringLiteral("changed"));
    table->Post();
    table->Next();
    // An empty value is "0x" with nothing after it, which keeps it apart from NULL, whose text is
    // empty.
    QCOMPARE(v->AsString(), QStringLiteral("0x"));
    QCOMPARE(table->bufferText(table->activeRecord(), v->Index()), QString::fromUtf8("0x (0 バイト)"));
    QVERIFY(!v->IsNull());
    QCOMPARE(stored(), before);
    QCOMPARE(fixture().column(QStringLiteral("SELECT note FROM typed WHERE id = 1")).value(0).toString(),
             QStringLiteral("changed"));
}

// Drivers end bound text at its first NUL: the value would be stored cut.
void ColumnTypeContract::textWithANulIsRefused()
{
    createTyped(QStringLiteral("TEXT"), QStringLiteral("'kept'"));
    const QString before = stored();
    auto table = openTable(QStringLiteral("typed"));
    Field *v = table->FieldByName(QStringLiteral("v"));
    table->Edit();
    try {
        // The NUL sits in the middle, so a value cut there would be stored as "ab".
        v->setAsString(QStringLiteral("ab") + QChar(u'\0') + QStringLiteral("cd"));
        QFAIL("text with a NUL was taken");
    } catch (const EConvertError &e) {
        QCOMPARE(e.Message(), QString::fromUtf8("項目 'v' に NUL 文字は書き込めません"));
    }
    // The refused text must leave no trace: the field still has its old value, and the Post that
    // follows writes nothing of it.
    QCOMPARE(v->AsString(), QStringLiteral("kept"));
    table->Post();
    QCOMPARE(stored(), before);
}

void ColumnTypeContract::emptyTextIsEmptyInATextColumnAndNullElsewhere_data()
{
    QTest::addColumn<QString>("engines");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("literal");
    QTest::addColumn<QString>("stored"); // "empty", "null", or the value left as it was

    // Unlike the lists of the same name above, this one includes MariaDB, since no long text is
    // involved.
    const QString everywhere = QStringLiteral("sqlite odbc postgres odbc-postgres mariadb");
    QTest::addRow("text") << everywhere << "VARCHAR(20)" << "'abc'" << "empty";
    QTest::addRow("text of no declared size") << everywhere << "TEXT" << "'abc'" << "empty";
    QTest::addRow("fixed-size text") << "postgres odbc-postgres" << "CHAR(5)" << "'abc'" << "empty";
    QTest::addRow("integer") << everywhere << "INTEGER" << "5" << "null";
    QTest::addRow("real") << everywhere << "DOUBLE PRECISION" << "1.5" << "null";
    QTest::addRow("decimal") << everywhere << "NUMERIC(10,2)" << "1.5" << "null";
    // A comparison gives each engine its own true value, whether it stores booleans as such or as
    // numbers.
    QTest::addRow("boolean") << everywhere << "BOOLEAN" << "1 = 1" << "null";
    QTest::addRow("date") << everywhere << "DATE" << "'2024-01-02'" << "null";
    QTest::addRow("time") << everywhere << "TIME" << "'12:34:56'" << "null";
    QTest::addRow("timestamp") << everywhere << "TIMESTAMP" << "'2024-01-02 03:04:05'" << "null";
    QTest::addRow("uuid") << "postgres" << "UUID" << "'a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11'" << "null";
    // A value the user did not change stays as it was.
    QTest::addRow("blank text") << everywhere << "VARCHAR(20)" << "NULL" << "null";
    // Emptying a text that is already empty is no change, and neither is emptying a blank one: the
    // row above stays NULL although a text column could hold empty text.
    QTest::addRow("empty text") << everywhere << "VARCHAR(20)" << "''" << "empty";
    QTest::addRow("blank integer") << everywhere << "INTEGER" << "NULL" << "null";
    // SQLite lets a date column hold empty text. As the user changed nothing it stays, whereas the
    // date row above turns a real date into NULL.
    QTest::addRow("empty text in a date column") << "sqlite" << "DATE" << "''" << "empty";
}

// Empty text as typing gives it, and as Cut and an empty clipboard give it:
// one rule for both, on every engine.
void ColumnTypeContract::emptyTextIsEmptyInATextColumnAndNullElsewhere()
{
    QFETCH(QString, engines);
    QFETCH(QString, type);
    QFETCH(QString, literal);
    QFETCH(QString, stored);
    if (!engineHas(engines))
        QSKIP("the engine has no such type");
    createTyped(type, literal);
    // Two equal rows, one for each of the two empty texts tried below.
    fixture().exec(QStringLiteral("INSERT INTO typed (id, note, v) VALUES (2, 'n', %1)").arg(literal));

    auto table = openTable(QStringLiteral("typed"));
    Field *v = table->FieldByName(QStringLiteral("v"));
    // This string is empty but not null, whereas QString() is null. Qt tells the two apart, and
    // the field must not.
    const QString typed = QLatin1String(""); // what a cleared cell editor holds
    for (const QString &empty : {typed, QString()}) {
        v->writeText([&empty] { return empty; });
        table->Post();
        // The first pass works on row 1 and the second on row 2.
        table->Next();
    }
    // A cast to CHAR(100) would pad the text with blanks on PostgreSQL, so only MariaDB gets it.
    const QString text = fixture().engineName() == QStringLiteral("mariadb") ? QStringLiteral("CHAR(100)")
                                                                             : QStringLiteral("VARCHAR(100)");
    // NULL is tested first because NULL = '' is not true and would fall through to ELSE. A value
    // that is neither comes back as its own text, so a failure shows what was left, such as "abc".
    const auto rows = fixture().column(QStringLiteral("SELECT CASE WHEN v IS NULL THEN 'null' WHEN CAST(v AS %1) = ''"
                                                      " THEN 'empty' ELSE CAST(v AS %1) END FROM typed ORDER BY id")
                                           .arg(text));
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows.at(0).toString(), stored);
    QCOMPARE(rows.at(1).toString(), stored);
}

// How many rows a window holds: memory is what the window bounds, and no
// move it offers tells.
struct RowWindowProbe {
    static std::size_t heldRows(const RowWindow &window) { return window.m_rows.size(); }
};

// Walks through 1,000 wide rows with a RowWindow and checks the largest number of rows it held at
// once, from above against its byte limit and from below against a window that keeps hardly
// anything.
void ColumnTypeContract::wideRowsKeepTheWindowWithinItsBytes()
{
    const bool postgres = fixture().engineName().contains(QStringLiteral("postgres"));
    QStringList columns;
    QStringList values;
    for (int i = 0; i < 40; ++i) {
        columns.append(QStringLiteral("c%1 TEXT").arg(i));
        // SQLite has no repeat(), but 150 zero bytes in hex also make 300 characters. Forty such
        // columns give 12,000 characters a row.
        values.append(postgres || fixture().engineName() == QStringLiteral("mariadb") ? QStringLiteral("repeat('x', 300)")
                                                                                      : QStringLiteral("hex(zeroblob(150))"));
    }
    fixture().exec(QStringLiteral("CREATE TABLE wide (id INTEGER PRIMARY KEY, %1)").arg(columns.join(QStringLiteral(", "))));
    // The recursive query counts from 1 to 1000 and uses the number as the key, so a row's key is
    // also its position.
    fixture().exec(QStringLiteral("INSERT INTO wide WITH RECURSIVE s(g) AS (SELECT 1 UNION ALL SELECT g + 1 FROM s"
                                  " WHERE g < 1000) SELECT g, %1 FROM s")
                       .arg(values.join(QStringLiteral(", "))));

    Connection &connection = session().OpenDatabase(EngineFixture::testAlias()).connection();
    TableReader reader(connection, connection.describeTable(QStringLiteral("wide")));
    RowWindow window(reader, 100);
    window.setBufferCount(20);
    window.loadFirst();
    std::size_t most = 0;
    // This makes 27 moves of 37 rows, 999 in all, from row 1 exactly to row 1000, as the key check
    // after the loop confirms. The count is taken after every move because the peak matters, not
    // the final state.
    for (int step = 0; step < 999; step += 37) {
        window.moveBy(37);
        most = std::max(most, RowWindowProbe::heldRows(window));
    }
    QCOMPARE(window.current()->key.value(0).toLongLong(), 1000LL);
    // One row can stand for all of them, since they differ only in their key.
    const std::size_t rowBytes = LongValues::heldBytes(window.current()->values);
    // Makes sure the rows are wide enough for the byte limit to matter: more than 500 bytes on
    // average for each of the 40 texts.
    QVERIFY2(rowBytes > 20000, qPrintable(QString::number(rowBytes)));
    // Held in part, each text keeps its first characters only.
    QVERIFY(LongValues::isLong(window.current()->values.at(1)));
    // The window may go over its limit by up to 100 rows, the number it was constructed with.
    QVERIFY2(most * rowBytes <= RowWindow::maxBytes + 100 * rowBytes, qPrintable(QString::number(most)));
    // Without a lower bound, a window that threw away nearly every row would pass the check above.
    QVERIFY2(most >= 100, qPrintable(QString::number(most)));
}

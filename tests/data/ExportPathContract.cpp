/*
 * Runs the same CSV export twice, with engineRows off and then on, and demands the same bytes or
 * the same refusal from both. createEverything fills one table with awkward values suited to the
 * engine in use, exported folds a file or an exception into a byte array, and the data-driven test
 * compares the two arrays before it looks at their content, so that two equally empty results do
 * not pass. The other test cancels a long export from its own progress callback and then keeps
 * working in the transaction that was open around it. In both, tables are created first and opened
 * after, and files go to a temporary folder.
 */
#include "ExportPathContract.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "data/Database.h"
#include "data/Field.h"
#include "data/Session.h"
#include "data/Table.h"
#include "data/TableExport.h"
#include "engine/CancelToken.h"
#include "platform/Exceptions.h"

namespace {

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    // The marker keeps a file that was never written apart from an empty one, which gives an empty
    // array.
    if (!file.open(QIODevice::ReadOnly))
        return "<missing>";
    return file.readAll();
}

// The file one path writes, or its refusal's message.
QByteArray exported(Table &table, const QString &path, CsvExportOptions options, bool engineRows)
{
    // The options are this function's own copy, so setting the flag here leaves the caller's set
    // unchanged for the other run.
    options.engineRows = engineRows;
    try {
        TableExport::write(table, path, options);
    } catch (const Exception &e) {
        // A refusal becomes ordinary bytes with a prefix, so one comparison covers both outcomes:
        // two refusals are equal only if their messages are, and a refusal never equals a written
        // file by chance of being empty.
        return "refused: " + e.Message().toUtf8();
    }
    return fileBytes(path);
}

} // namespace

void ExportPathContract::createEverything(bool lacking)
{
    const QString engine = fixture().engineName();
    QStringList rows;
    if (engine == QStringLiteral("sqlite")) {
        // Storage classes as SQLite keeps them, whatever the declared type.
        fixture().exec(QStringLiteral("CREATE TABLE everything (id INTEGER PRIMARY KEY, t VARCHAR(40), x TEXT, i BIGINT,"
                                      " r DOUBLE PRECISION, b BOOLEAN, d DATE, bl BLOB, n NUMERIC(20,5), k)"));
        // Several values do not fit the declared type on purpose, such as 'f' and 2 in b, 'abc' in
        // i and n, or a blob in k, which has no type at all. 9e999 is beyond a double and is
        // stored as infinity. Every row lists its ten values in the order of the CREATE TABLE, as
        // the INSERT names no columns.
        rows = QStringList{
            "1, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL",
            "2, '', '', 0, 0.0, 0, '2024-02-29', X'', 0, ''",
            "3, 'say \"hi\", then go', 'a,b;c' || char(9) || 'd', -9223372036854775808, 0.30000000000000004, 1,"
            " '1999-12-31', X'00FF0A', 12.5, 7",
            "4, 'line one' || char(13, 10) || 'line two', char(10) || 'x', 9223372036854775807, 1e300, 'f',"
            " '2000-01-01 12:00:00', X'22090D0A2C', 'abc', 2.5",
            "5, '日本語のテキスト、ｶﾅ', '全角　スペース', 'abc', 9e999, 2, 'x', X'41', 0.1, X''",
            "6, '\"', '\"\"', 2.5, -9e999, 0.5, NULL, X'', -0.0, 1e-7",
            "7, '0x41 is text', 'back\\slash', -5, 123456789.125, 'TRUE', '2030-06-15', NULL, 1e20,"
            " 'k' || char(13) || 'k'",
        };
        // Kept out of the plain Shift-JIS run because é and the emoji would make it refuse. The
        // CAST puts the byte FF between two letters, which is not valid UTF-8, so both readings
        // must treat broken text alike.
        if (lacking)
            rows << "8, 'résumé 😀', CAST(X'66FF67' AS TEXT), 1, 2.0, 0, NULL, NULL, NULL, NULL";
    } else if (engine == QStringLiteral("postgres")) {
        fixture().exec(QStringLiteral(
            "CREATE TABLE everything (id INTEGER PRIMARY KEY, t VARCHAR(40), x TEXT, i BIGINT, s SMALLINT,"
            " r DOUBLE PRECISION, f REAL, n NUMERIC(30,10), b BOOLEAN, d DATE, tm TIME, ts TIMESTAMP, tz TIMESTAMPTZ,"
            " u UUID, j JSON, jb JSONB, a INTEGER[], ta TEXT[], bl BYTEA, iv INTERVAL, o OID)"));
        // The rows go to the limits of the types: infinite dates and timestamps, NaN, the largest
        // OID, nested and empty arrays, and array elements that are themselves quoted. The text
        // '\N' in row 7 is two plain characters, which COPY's text form must keep apart from its
        // NULL mark of the same spelling.
        rows = QStringList{
            "1, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL,"
            " NULL, NULL, NULL",
            "2, '', '', 0, 0, 0, 0, 0, false, '2024-02-29', '00:00:00', '2024-01-02 03:04:05', '2024-01-02 03:04:05+00',"
            " 'a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11', '{}', '{}', '{}', '{}', '\\x', '0', 0",
            "3, 'say \"hi\", then go', E'a,b;c\\td\\\\e', -9223372036854775808, -32768, 0.30000000000000004, 3.4e38,"
            " 12345678901234567890.0123456789, true, 'infinity', '13:14:15.123456', '2024-01-02 03:04:05.123456',"
            " '2024-01-02 03:04:05.654321+09', 'A0EEBC99-9C0B-4EF8-BB6D-6BB9BD380A12', '{\"b\": 1,  \"a\": [1, 2]}',"
            " '{\"a\": \"日本\"}', '{1,2,3}', '{\"a b\",c,NULL,\"q\\\"t\"}', '\\x00ff0a5c09', '1 day 02:03:04.5', 4294967295",
            "4, E'line one\\r\\nline two', E'\\nx\\\\', 9223372036854775807, 32767, 1e300, 'NaN', -0.5, NULL, '-infinity',"
            " '23:59:59.999999', 'infinity', '-infinity', NULL, '[\"\\\\t\", \"\\u00e9\"]', '[1.50, \"x\"]', '{{1,2},{3,4}}',"
            " '{\"\",\"日本\"}', '\\x22090d0a2c', '-3 mons', 1",
            "5, '日本語のテキスト、ｶﾅ', '全角　スペース', -5, -1, 'Infinity', 'Infinity', 0.1, false, '2000-01-01',"
            " '12:00:00.5', '1999-12-31 23:59:59.999', '2000-01-01 00:00:00.000001+00', NULL, '\"\"', 'null', '{}',"
            " '{\",\",\";\"}', '\\x41', '00:00:00.000001', NULL",
            "6, '\"', '\"\"', 1, 2, '-Infinity', '-Infinity', -0.0000000001, true, NULL, NULL, NULL, NULL, NULL, NULL,"
            " NULL, NULL, NULL, '\\x', NULL, NULL",
            "7, E'0x41 is text\\r', '\\N', 42, 3, 123456789.125, 1.17549435e-38, 1e-10, NULL, '1999-01-08', '00:00:01',"
            " '2024-02-29 12:00:00', '2024-02-29 12:00:00-05:30', NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL",
        };
        if (lacking)
            rows << "8, 'résumé 😀', 'é', 1, 1, 2.0, 2.0, 1, true, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL,"
                    " NULL, NULL, NULL, NULL";
    } else {
        // The other engines read every row the general way: the test holds for them too.
        fixture().exec(QStringLiteral("CREATE TABLE everything (id INTEGER PRIMARY KEY, t VARCHAR(40), x VARCHAR(40),"
                                      " i BIGINT, r DOUBLE PRECISION, d DATE)"));
        // The smallest 64-bit integer is written as a subtraction because 9223372036854775808
        // without its sign is one more than a signed 64-bit integer holds; both parts of the
        // subtraction fit.
        rows = QStringList{
            "1, NULL, NULL, NULL, NULL, NULL",
            "2, '', '', 9223372036854775807, 1e300, '2024-02-29'",
            "3, 'say \"hi\", then go', '日本語のテキスト、ｶﾅ', (-9223372036854775807 - 1), 0.30000000000000004,"
            " '1999-12-31'",
        };
        if (lacking)
            rows << "8, 'résumé 😀', 'é', 1, 2.0, NULL";
    }
    // The row is put in by a single arg call, so its text is not searched again for place markers.
    for (const QString &row : rows)
        fixture().exec(QStringLiteral("INSERT INTO everything VALUES (%1)").arg(row));
}

void ExportPathContract::engineRowsWriteTheBytesOfTheGeneralReading_data()
{
    QTest::addColumn<int>("encoding");
    QTest::addColumn<QChar>("separator");
    QTest::addColumn<bool>("crlf");
    QTest::addColumn<bool>("lacking");  // a row with characters Shift-JIS lacks
    QTest::addColumn<bool>("filtered"); // the view filtered (bound values) and sorted
    QTest::addRow("UTF-8, comma, LF") << int(CsvEncoding::Utf8) << QChar(u',') << false << true << false;
    QTest::addRow("UTF-8 BOM, tab, CRLF") << int(CsvEncoding::Utf8Bom) << QChar(u'\t') << true << true << false;
    // This separator takes three bytes in UTF-8 and also occurs inside the Japanese text of the
    // table, so it has to be recognised there as a whole character.
    QTest::addRow("UTF-8, full-width separator") << int(CsvEncoding::Utf8) << QChar(u'、') << false << true << false;
    QTest::addRow("Shift-JIS, semicolon, CRLF") << int(CsvEncoding::Cp932) << QChar(u';') << true << false << false;
    // The one data row that expects a refusal: Cp932 together with lacking.
    QTest::addRow("Shift-JIS, a character it lacks") << int(CsvEncoding::Cp932) << QChar(u',') << false << true
                                                     << false;
    QTest::addRow("filtered and sorted view") << int(CsvEncoding::Utf8) << QChar(u',') << false << true << true;
}

void ExportPathContract::engineRowsWriteTheBytesOfTheGeneralReading()
{
    QFETCH(int, encoding);
    QFETCH(QChar, separator);
    QFETCH(bool, crlf);
    QFETCH(bool, lacking);
    QFETCH(bool, filtered);
    createEverything(lacking);
    auto table = openTable(QStringLiteral("everything"));
    if (filtered) {
        // Values bound to the statement: a quote, a backslash and Japanese
        // in texts, a number and a date.
        QStringList conditions(table->FieldCount());
        // Indexes 1 and 3 are t and i in all three forms of the table. A NULL in t fails the
        // comparison too, so row 1 drops out.
        conditions[1] = QString::fromUtf8("<>it's a \\ \"test\" 日本");
        // The bound is one above the smallest 64-bit integer, so row 3, which holds exactly that
        // integer, is left out while row 4 with the largest stays. A bound rounded to a double
        // would let row 3 back in.
        conditions[3] = QStringLiteral(">=-9223372036854775807");
        // Index 9 is the date only in the PostgreSQL table; in SQLite's it is k, and the general
        // table has six columns.
        if (fixture().engineName() == QStringLiteral("postgres"))
            conditions[9] = QStringLiteral("<>1999-01-08");
        table->setFilter(conditions);
        table->setSort(2, true);
    }
    QTemporaryDir folder;
    CsvExportOptions options;
    options.format = {separator, CsvEncoding(encoding), crlf};
    options.columns.clear();
    for (int i = table->FieldCount() - 1; i >= 0; --i)
        options.columns.append(i); // the grid's order after a drag: every column, backwards
    // The two runs write to different names, so the second cannot pass by leaving the first one's
    // file in place.
    const QByteArray general = exported(*table, folder.filePath(QStringLiteral("general.csv")), options, false);
    const QByteArray engine = exported(*table, folder.filePath(QStringLiteral("engine.csv")), options, true);
    QCOMPARE(engine, general);
    // The comparison above has already shown that both refusals read the same, so looking at one
    // message is enough. It must name a row and a column, and there is no content left to check.
    if (encoding == int(CsvEncoding::Cp932) && lacking) {
        QVERIFY2(general.startsWith("refused: ") && general.contains(QString::fromUtf8(" 行目の列 '").toUtf8()),
                 general.constData());
        QVERIFY(!QFile::exists(folder.filePath(QStringLiteral("engine.csv"))));
        return;
    }
    QVERIFY2(!general.startsWith("refused: "), general.constData());
    // Not two empty files: the values are there as the program writes them.
    // Not two empty files: the values are there as the program writes them
    // (row 3 only while the filter, through its bound number, lets it by).
    QVERIFY2(general.contains("9223372036854775807"), general.constData());
    QCOMPARE(general.contains("0.30000000000000004"), !filtered);
    // Only these two tables have a binary column. PostgreSQL's row 3 holds two bytes more than
    // SQLite's, so the common beginning is looked for.
    if (fixture().engineName() == QStringLiteral("sqlite") || fixture().engineName() == QStringLiteral("postgres"))
        QCOMPARE(general.contains("0x00FF0A"), !filtered);
}

// A cancel from the progress box while the engine still sends rows: no file,
// and the transaction goes on with the row posted before the export.
void ExportPathContract::cancelledExportLeavesNoFileAndTheTransaction()
{
    createItems(3);
    fixture().exec(QStringLiteral("CREATE TABLE big (id INTEGER PRIMARY KEY, note VARCHAR(40))"));
    // Crosses 1000 numbers with 200 to make 200,000 rows, far more than the 2000 after which the
    // callback cancels. The ids stay unique because b.g never reaches 1000: 1 and 200 give 1200, 2
    // and 1 give 2001.
    fixture().exec(QStringLiteral("INSERT INTO big WITH RECURSIVE s(g) AS (SELECT 1 UNION ALL SELECT g + 1 FROM s"
                                  " WHERE g < 1000) SELECT a.g * 1000 + b.g, 'row, \"quoted\"' FROM s a, s b"
                                  " WHERE b.g <= 200"));
    auto items = openTable(QStringLiteral("items"));
    auto big = openTable(QStringLiteral("big"));
    Database &database = session().OpenDatabase(EngineFixture::testAlias());
    // Opened before the insert so that the posted row is still uncommitted while the export is
    // cancelled.
    database.StartTransaction();
    items->Insert();
    items->FieldByName(QStringLiteral("id"))->setAsString(QStringLiteral("10"));
    items->FieldByName(QStringLiteral("name"))->setAsString(QStringLiteral("posted"));
    items->Post();

    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("big.csv"));
    CancelToken token;
    qint64 reported = 0;
    TransferProgress progress;
    progress.rows = [&](qint64 rows) {
        reported = rows;
        if (rows >= 2000)
            token.cancel(); // as the box's button does: the engine is told at once
    };
    {
        // The scope ends with this block, so the later export does not run under the cancelled
        // token.
        const CancelToken::Scope scope(token);
        QVERIFY_THROWS_EXCEPTION(EAbort, TableExport::write(*big, path, {}, progress));
    }
    // Shows that the exception came after rows had been counted, not from a failure at the start.
    QVERIFY(reported >= 2000);
    QVERIFY(!QFile::exists(path));
    // Hidden files are listed as well, so a partial file left under another name would also be
    // found.
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
    QVERIFY(database.InTransaction());
    items->First();
    QCOMPARE(walkForward(*items), (QStringList{"1", "2", "3", "10"}));
    // The connection takes the next export whole.
    CsvExportOptions options;
    options.titles = false;
    options.columns = {0};
    // Reuses the path of the cancelled export. Four rows include the uncommitted one, and the
    // lines end in CRLF because the format is left at its default.
    QCOMPARE(TableExport::write(*items, path, options), qint64(4));
    QCOMPARE(fileBytes(path), QByteArray("1\r\n2\r\n3\r\n10\r\n"));
    database.Commit();
    // Read after the commit: the posted row has to outlive the cancel, not just be visible inside
    // the transaction.
    QCOMPARE(committed(QStringLiteral("items"), QStringLiteral("name")),
             (QStringList{"item 1", "item 2", "item 3", "posted"}));
}

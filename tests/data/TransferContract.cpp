/*
 * Moves tables out to CSV files and back in, breaks some transfers off halfway, and then checks
 * the file's bytes, the stored rows and the state of the transaction. A test builds its table
 * through the fixture, opens it as a `Table`, and runs `TableExport` or `TableImport` on it. Tests
 * that import rows start the transaction themselves and end it themselves, because what survives a
 * commit or a rollback is part of what is checked. Work files share one temporary folder, so tests
 * must not rely on each other's file names.
 */
#include "TransferContract.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "data/Database.h"
#include "data/Field.h"
#include "data/Session.h"
#include "data/Table.h"
#include "data/TableExport.h"
#include "data/TableImport.h"
#include "platform/Exceptions.h"

namespace {

// The folder is made on first use and removed with its contents when the program ends. It outlives
// a single test, so a file written by one test is still there for the next; the data rows of the
// round trip write over the same name.
QTemporaryDir &folder()
{
    static QTemporaryDir dir;
    return dir;
}

// A file that cannot be opened yields a marker instead of empty bytes, so a comparison can tell a
// file that was never written from one written empty.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return "<missing>";
    return file.readAll();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // In a helper this check returns from the helper alone. The test is marked as failed but its
    // caller runs on, without the file it asked for.
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The bytes reach the disk at the latest when `file` goes out of scope, so the path can be
    // read as soon as this function has returned.
    file.write(bytes);
}

} // namespace

QString TransferContract::workFile(const QString &name) const
{
    return folder().filePath(name);
}

// The column types differ by engine so that values come back unchanged. PostgreSQL has no BLOB
// type, and its REAL has only single precision, in which 1.0 / 3.0 would return as another number.
void TransferContract::createMixed(const QString &table)
{
    const bool postgres = fixture().engineName().contains(QStringLiteral("postgres"));
    fixture().exec(QStringLiteral("CREATE TABLE %1 (id INTEGER PRIMARY KEY, t VARCHAR(40), r %2, d DATE, b %3)")
                       .arg(table, postgres ? QStringLiteral("DOUBLE PRECISION") : QStringLiteral("REAL"),
                            postgres ? QStringLiteral("BYTEA") : QStringLiteral("BLOB")));
}

// Reads column by column, with one query each. The same ORDER BY id in every query keeps the
// values of one row at the same position in each list. The type prefix keeps apart what would
// otherwise look alike: NULL gives "<NULL>", empty text "text:" and an empty binary "bytes:".
QStringList TransferContract::contents(const QString &table)
{
    QStringList rows;
    for (const QString &column : {QStringLiteral("id"), QStringLiteral("t"), QStringLiteral("r"), QStringLiteral("d"),
                                  QStringLiteral("b")}) {
        QStringList values;
        for (const QVariant &value :
             fixture().column(QStringLiteral("SELECT %1 FROM %2 ORDER BY id").arg(column, table))) {
            // NULL is tested ahead of the types, since a null variant can still carry a type and
            // would then pass for an empty value.
            if (!value.isValid() || value.isNull())
                values.append(QStringLiteral("<NULL>"));
            else if (value.typeId() == QMetaType::QByteArray)
                values.append(QStringLiteral("bytes:") + QString::fromLatin1(value.toByteArray().toHex()));
            else if (value.typeId() == QMetaType::Double)
                values.append(QStringLiteral("real:") + QString::number(value.toDouble(), 'g', 17));
            else
                values.append(QStringLiteral("text:") + value.toString());
        }
        rows.append(column + QLatin1Char('=') + values.join(u'|'));
    }
    return rows;
}

// Leaves the transaction open and hands back its database, so the caller has to end it. The table
// must be open and have the fields id and name. The id 20000 lies above every id in the callers'
// files, so the row never collides with an imported one.
Database &TransferContract::postOneRow(Table &table)
{
    Database &database = session().OpenDatabase(EngineFixture::testAlias());
    database.setTransIsolation(tiDirtyRead);
    database.StartTransaction();
    table.Insert();
    table.FieldByName(QStringLiteral("id"))->setAsString(QStringLiteral("20000"));
    table.FieldByName(QStringLiteral("name"))->setAsString(QStringLiteral("posted"));
    table.Post();
    return database;
}

void TransferContract::exportedTableImportsIntoAnEqualCopy_data()
{
    // The encoding travels as an int and is cast back to `CsvEncoding` where it is used.
    QTest::addColumn<int>("encoding");
    QTest::addColumn<QChar>("separator");
    QTest::addColumn<bool>("crlf");
    QTest::addRow("UTF-8, comma, CRLF") << int(CsvEncoding::Utf8) << QChar(u',') << true;
    QTest::addRow("UTF-8 BOM, tab, LF") << int(CsvEncoding::Utf8Bom) << QChar(u'\t') << false;
    QTest::addRow("Shift-JIS, semicolon, CRLF") << int(CsvEncoding::Cp932) << QChar(u';') << true;
}

void TransferContract::exportedTableImportsIntoAnEqualCopy()
{
    QFETCH(int, encoding);
    QFETCH(QChar, separator);
    QFETCH(bool, crlf);
    createMixed(QStringLiteral("src"));
    createMixed(QStringLiteral("dst"));
    // Each row carries its own trap: nothing but NULLs, empty text and empty bytes that must not
    // turn into NULL, quotes and a comma inside text, both kinds of line break, Japanese text that
    // Shift-JIS must also be able to hold, and text that begins like a hexadecimal value. The
    // bytes of row 3 need their length spelled out, since the leading zero byte would otherwise
    // end the string at once.
    const QList<QVariantList> rows{
        {1, QVariant(), QVariant(), QVariant(), QVariant()},
        {2, QStringLiteral(""), 0.1, QStringLiteral("2024-02-29"), QByteArray("", 0)},
        {3, QStringLiteral("say \"hi\", then go"), -2.5e-300, QStringLiteral("1999-12-31"), QByteArray("\x00\xFF\x0A", 3)},
        {4, QStringLiteral("line one\r\nline two\nthree"), 1.0 / 3.0, QStringLiteral("2000-01-01"), QByteArray("a;b")},
        {5, QString::fromUtf8("日本語のテキスト、ｶﾅ"), 1e300, QVariant(), QByteArray("\"\t\r\n")},
        {6, QStringLiteral("0x41 is text here"), 123456789.125, QStringLiteral("2030-06-15"), QVariant()},
    };
    fixture().insertRows(QStringLiteral("src"), {"id", "t", "r", "d", "b"}, rows);

    const QString path = workFile(QStringLiteral("roundtrip.csv"));
    {
        // The source table lives only inside this block, so it is gone before the target's
        // transaction starts.
        auto source = openTable(QStringLiteral("src"));
        CsvExportOptions options;
        options.format = {separator, CsvEncoding(encoding), crlf};
        QCOMPARE(TableExport::write(*source, path, options), qint64(rows.size()));
    }
    auto target = openTable(QStringLiteral("dst"));
    Database &database = session().OpenDatabase(EngineFixture::testAlias());
    database.setTransIsolation(tiDirtyRead);
    database.StartTransaction();
    int posted = 0;
    // Six rows go in, yet the handler must run once: the import counts as a single post, not as
    // one for each row.
    target->AfterPost = [&] { ++posted; };

    // Nothing but the path is given here, so the exported bytes alone must be enough to tell the
    // three encodings apart.
    QCOMPARE(int(TableImport::guessEncoding(path)),
             encoding == int(CsvEncoding::Cp932) ? int(CsvEncoding::Cp932) : encoding);
    const auto preview = TableImport::preview(path, CsvEncoding(encoding), separator);
    // The preview counts the title line as a record: six rows make seven. The counts returned by
    // `write` and `read` leave it out, and stay at six.
    QCOMPARE(int(preview.records.size()), rows.size() + 1);
    QStringList headers;
    for (const CsvField &field : preview.records.front().fields)
        headers.append(field.text);
    QCOMPARE(headers, (QStringList{"id", "t", "r", "d", "b"}));

    CsvImportOptions options;
    options.encoding = CsvEncoding(encoding);
    options.separator = separator;
    // The titles equal the target's field names in the same order, so each column is paired with
    // the field at its own position.
    options.mapping = TableImport::guessMapping(*target, headers, int(headers.size()));
    QCOMPARE(options.mapping, (QVector<int>{0, 1, 2, 3, 4}));
    QCOMPARE(TableImport::read(*target, path, options), qint64(rows.size()));
    QCOMPARE(posted, 1);
    database.Commit();
    // `contents` reads through the fixture and not through the open table, so the commit has to
    // come first for the comparison to be about stored rows.
    QCOMPARE(contents(QStringLiteral("dst")), contents(QStringLiteral("src")));
    // The grid reads the table again: the new rows show.
    QCOMPARE(walkForward(*target), range(1, 6));
}

void TransferContract::exportWritesWholeValuesInTheGivenOrder()
{
    // Long and with a second line, this is text that a grid cell would show only in part. The
    // export must take the value itself and not its display text.
    const QString longText = QString(300, u'x') + QStringLiteral("\nsecond line");
    fixture().exec(QStringLiteral("CREATE TABLE wide (id INTEGER PRIMARY KEY, note TEXT, r DOUBLE PRECISION)"));
    fixture().insertRows(QStringLiteral("wide"), {"id", "note", "r"}, {{1, longText, 0.1}, {2, QVariant(), 2.0}});
    auto table = openTable(QStringLiteral("wide"));
    // The label replaces the field name in the title line, while r and id keep their names for
    // want of a label.
    table->FieldByName(QStringLiteral("note"))->setDisplayLabel(QString::fromUtf8("メモ"));
    const QString path = workFile(QStringLiteral("whole.csv"));
    CsvExportOptions options;
    options.format = {u',', CsvEncoding::Utf8, false};
    // Each entry is a field's index, and its place in the list is the place in the file: 1, 2, 0
    // writes note, r, id.
    options.columns = {1, 2, 0}; // as the grid shows them after a drag
    TableExport::write(*table, path, options);
    // Row 1 has its text in quotes because of the line break within. In row 2 the NULL leaves
    // nothing before the first comma and 2.0 is written as 2, which gives ",2,2".
    QCOMPARE(fileBytes(path),
             QString::fromUtf8("メモ,r,id\n\"") .toUtf8() + longText.toUtf8() + QByteArray("\",0.1,1\n,2,2\n"));
}

// The file lists the rows in the grid's order: its sort, ties broken by the
// key, NULLs where the engine puts them.
void TransferContract::exportFollowsTheSortOfTheView()
{
    fixture().exec(QStringLiteral("CREATE TABLE sorted (id INTEGER PRIMARY KEY, note VARCHAR(10))"));
    fixture().insertRows(QStringLiteral("sorted"), {"id", "note"},
                         {{1, "b"}, {2, QVariant()}, {3, "a"}, {4, "b"}, {5, "c"}});
    auto table = openTable(QStringLiteral("sorted"));
    // Sorts by note, the field at index 1, in descending order.
    table->setSort(1, true);
    const QStringList shown = walkForward(*table);
    // The walk has moved the table through all its rows, so it is put back on the first one before
    // the export.
    table->First();
    const QString path = workFile(QStringLiteral("sorted.csv"));
    CsvExportOptions options;
    options.format = {u',', CsvEncoding::Utf8, false};
    // Without titles and with id as the only column, each line of the file is one id and can be
    // compared directly with the walk.
    options.titles = false;
    options.columns = {0};
    TableExport::write(*table, path, options);
    QCOMPARE(QString::fromUtf8(fileBytes(path)).split(u'\n', Qt::SkipEmptyParts), shown);
    // The comparison above would also hold if the view and the file both ignored the sort. Row 5
    // ("c") before row 1 ("b") proves the descending order, and row 4 before row 1, both "b",
    // proves that ties run from the higher key down. Where the NULL of row 2 stands is left to the
    // engine.
    QVERIFY(shown.indexOf(QStringLiteral("5")) < shown.indexOf(QStringLiteral("1")));
    QVERIFY(shown.indexOf(QStringLiteral("4")) < shown.indexOf(QStringLiteral("1")));
}

void TransferContract::badRecordUndoesTheImportAndKeepsPostedRows_data()
{
    QTest::addColumn<QByteArray>("bad");     // record 5000's fields
    QTest::addColumn<QString>("message");    // the box's text; empty: the engine's own words after the line
    QTest::addRow("a value that does not convert")
        << QByteArray("9999,x,abc")
        << QString::fromUtf8("5001 行目、列 'qty': 'abc' は項目 'qty' に適した整数値ではありません");
    // The title line has three fields and this record two, so the message names both counts.
    QTest::addRow("too few fields") << QByteArray("9999,x")
                                    << QString::fromUtf8("5001 行目: 項目が 2 個あります (3 個のはずです)");
    // The byte FF occurs in no valid UTF-8 text, so decoding fails before any field can be
    // converted.
    QTest::addRow("unreadable bytes") << QByteArray("9999,\xFF,1")
                                      << QString::fromUtf8("5001 行目に UTF-8 として読めないバイトがあります");
    // Record 5 of the same file already used the key 5. The wording is the engine's and differs
    // between engines, so only the line number at the start is checked.
    QTest::addRow("the engine refuses a duplicate key") << QByteArray("5,dup,1") << QString();
}

void TransferContract::badRecordUndoesTheImportAndKeepsPostedRows()
{
    QFETCH(QByteArray, bad);
    QFETCH(QString, message);
    createItems(0);
    auto table = openTable(QStringLiteral("items"));
    Database &database = postOneRow(*table);

    QByteArray csv("id,name,qty\r\n");
    // The bad record stands in the middle of 10000, so thousands of good rows come before it and
    // have to be undone.
    for (int record = 1; record <= 10000; ++record) {
        csv += record == 5000 ? bad : QByteArray::number(record) + ",row " + QByteArray::number(record) + ","
                + QByteArray::number(record % 7);
        csv += "\r\n";
    }
    const QString path = workFile(QStringLiteral("bad.csv"));
    writeFile(path, csv);
    CsvImportOptions options;
    options.mapping = {0, 1, 2};
    int posted = 0;
    // Attached after `postOneRow`, so that post is not counted and the expected number is zero.
    table->AfterPost = [&] { ++posted; };
    try {
        TableImport::read(*table, path, options);
        QFAIL("imported without a word");
    } catch (const EDatabaseError &e) {
        // Record 5000 stands on line 5001, under the header.
        QVERIFY2(e.Message().startsWith(QString::fromUtf8("5001 行目")), qPrintable(e.Message()));
        if (!message.isEmpty())
            QCOMPARE(e.Message(), message);
    }
    QCOMPARE(posted, 0);
    table->First();
    // Rows 1 to 4999 are gone while row 20000, posted earlier in the same transaction, remains:
    // the undo reaches back to the start of the import and no further.
    QCOMPARE(walkForward(*table), QStringList{"20000"});
    // The transaction goes on: the posted row commits.
    database.Commit();
    QCOMPARE(committed(QStringLiteral("items"), QStringLiteral("id")), QStringList{"20000"});
}

void TransferContract::rollbackAfterImportRemovesEveryRow()
{
    createItems(2);
    auto table = openTable(QStringLiteral("items"));
    Database &database = session().OpenDatabase(EngineFixture::testAlias());
    database.setTransIsolation(tiDirtyRead);
    database.StartTransaction();
    const QString path = workFile(QStringLiteral("good.csv"));
    QByteArray csv;
    // Ids 3 to 2502 make 2500 records and follow on from the two items already there. Each ends in
    // an empty third field.
    for (int record = 3; record <= 2502; ++record)
        csv += QByteArray::number(record) + ",\"row " + QByteArray::number(record) + "\",\r\n";
    writeFile(path, csv);
    CsvImportOptions options;
    // The first line is data here. Taken as titles it would be lost, and 2499 rows would arrive.
    options.headerRow = false;
    // With no titles to compare, the columns are paired with the fields by position.
    options.mapping = TableImport::guessMapping(*table, {}, 3);
    QCOMPARE(options.mapping, (QVector<int>{0, 1, 2}));
    QCOMPARE(TableImport::read(*table, path, options), qint64(2500));
    // Counted inside the open transaction: 2 old rows and 2500 imported ones. This shows that the
    // rows were there before the rollback takes them away.
    QCOMPARE(table->RecordCount(), qint64(2502));
    database.Rollback();
    QCOMPARE(committed(QStringLiteral("items"), QStringLiteral("id")), (QStringList{"1", "2"}));
}

void TransferContract::cancelledImportUndoesItsRowsAndKeepsPostedRows()
{
    createItems(0);
    auto table = openTable(QStringLiteral("items"));
    Database &database = postOneRow(*table);

    QByteArray csv;
    for (int record = 1; record <= 5000; ++record)
        csv += QByteArray::number(record) + ",row " + QByteArray::number(record) + ",1\r\n";
    const QString path = workFile(QStringLiteral("cancelled.csv"));
    writeFile(path, csv);
    CsvImportOptions options;
    options.headerRow = false;
    options.mapping = {0, 1, 2};
    TransferProgress progress;
    qint64 reported = 0;
    // The two callbacks work together: this one notes the running count, and `step` looks at it to
    // decide whether to stop. An exception thrown from `step` is the way to cancel.
    progress.rows = [&](qint64 rows) { reported = rows; };
    // Stops with rows already sent to the engine, some of them perhaps
    // still being taken in.
    progress.step = [&] {
        if (reported >= 3000)
            throw EAbort();
    };
    QVERIFY_THROWS_EXCEPTION(EAbort, TableImport::read(*table, path, options, progress));
    // Exactly 3000 requires a report at that count and a call of `step` before the next report.
    // Reports every 2000 rows, for example, would stop at 4000 instead.
    QCOMPARE(reported, qint64(3000));
    table->First();
    QCOMPARE(walkForward(*table), QStringList{"20000"});
    database.Commit();
    QCOMPARE(committed(QStringLiteral("items"), QStringLiteral("id")), QStringList{"20000"});
}

void TransferContract::readOnlyTableRefusesBeforeReadingTheFile()
{
    createItems(1);
    fixture().exec(QStringLiteral("CREATE VIEW items_view AS SELECT id, name FROM items"));
    auto table = openTable(QStringLiteral("items_view"));
    CsvImportOptions options;
    // The mapping fits the view's two columns, so a complaint about the mapping cannot take the
    // place of the refusal expected here.
    options.mapping = {0, 1};
    try {
        // No such file: a refusal that opened it would say so instead.
        TableImport::read(*table, workFile(QStringLiteral("missing.csv")), options);
        QFAIL("a view took an import");
    } catch (const EDatabaseError &e) {
        QCOMPARE(e.Message(), QString::fromUtf8("Table1: 書き込み禁止のデータは変更できません"));
    }
}

void TransferContract::cancelledExportLeavesTheOldFile()
{
    createItems(2500);
    auto table = openTable(QStringLiteral("items"));
    // A folder of its own, because the listing at the end must show this test's files and nothing
    // left by the others.
    QTemporaryDir own;
    const QString path = own.filePath(QStringLiteral("old.csv"));
    writeFile(path, "old bytes");
    const QString fresh = own.filePath(QStringLiteral("fresh.csv"));
    CsvExportOptions options;
    TransferProgress progress;
    qint64 reported = 0;
    progress.rows = [&](qint64 rows) { reported = rows; };
    progress.step = [&] {
        if (reported >= 2000)
            throw EAbort();
    };
    // The export is cancelled once over an existing file and once where there is none.
    for (const QString &target : {path, fresh}) {
        // Without this reset the second export would stop at its first step with the old 2000
        // still noted, and the check below would pass with hardly a row written.
        reported = 0;
        QVERIFY_THROWS_EXCEPTION(EAbort, TableExport::write(*table, target, options, progress));
        QCOMPARE(reported, qint64(2000));
    }
    QCOMPARE(fileBytes(path), QByteArray("old bytes"));
    QVERIFY(!QFile::exists(fresh));
    // Hidden files are listed too, so a temporary file left behind under a dot name would show up.
    QCOMPARE(QDir(own.path()).entryList(QDir::Files | QDir::Hidden), (QStringList{"old.csv"}));
    // The connection goes on working after the stream was left half read.
    QCOMPARE(walkForward(*table).size(), 2500);
}

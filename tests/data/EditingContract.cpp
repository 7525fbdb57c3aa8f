/*
 * Tests what a Table does while its rows are edited, inserted, posted, cancelled, deleted or
 * closed. A test fills a database table, opens a Table over it, drives it through those calls, and
 * then compares the table's own state and fields with the rows another connection sees through
 * committed. Where events matter, recordEvents turns them into a log of short strings that is
 * compared as a whole, so an extra event fails the test as surely as a missing one. Functions
 * ending in _data supply the rows that Qt Test feeds, one run at a time, to the function of the
 * same name.
 */
#include "EditingContract.h"

#include <QTest>

#include "data/Field.h"
#include "data/Session.h"
#include "data/Table.h"
#include "platform/Exceptions.h"

namespace {

// These words end up in the event log and in the askedIn column, so a changed spelling has to be
// matched in the expected strings of the tests.
QString stateName(Table::State state)
{
    switch (state) {
    case Table::dsInactive:
        return QStringLiteral("inactive");
    case Table::dsBrowse:
        return QStringLiteral("browse");
    case Table::dsEdit:
        return QStringLiteral("edit");
    case Table::dsInsert:
        return QStringLiteral("insert");
    }
    // With no default label above, a compiler that checks switches over enums can report a state
    // that was added to Table but not here; such a state gives a null string.
    return {};
}

// Records each event with the table's state and a field as seen at that moment.
void recordEvents(Table &table, QStringList &log, const QString &field)
{
    // Builds one handler for each event name. The table and the log are held by reference, so the
    // handlers see their current contents when they run; field and the event pointer are copied,
    // because the parameter is gone once entry returns.
    auto entry = [&table, &log, field](const char *event) {
        return [&table, &log, field, event] {
            QString text = QLatin1String(event) + QLatin1Char(':') + stateName(table.state());
            // Active is checked first, so a closed table gives only two parts, as in
            // "AfterClose:inactive". An open one adds the field, as in "AfterPost:browse:77"; an
            // empty or null field still leaves the last colon.
            if (table.Active() && table.FindField(field))
                text += QLatin1Char(':') + table.FieldByName(field)->AsString();
            log.append(text);
        };
    };
    // Assigned once the table is already open, so the first opening is not logged and AfterOpen
    // shows up only when a test reopens the table.
    table.AfterOpen = entry("AfterOpen");
    table.BeforeClose = entry("BeforeClose");
    table.AfterClose = entry("AfterClose");
    table.AfterPost = entry("AfterPost");
    table.AfterDelete = entry("AfterDelete");
}

// Key of the current row as text. The delete test relies on this being empty, not an error, when
// the table has no rows left.
QString id(const Table &table)
{
    return table.FieldByName(QStringLiteral("id"))->AsString();
}

} // namespace

void EditingContract::postedEditIsWrittenAndAnnounced()
{
    createItems(3);
    auto table = openTable(QStringLiteral("items"));
    QStringList log;
    recordEvents(*table, log, QStringLiteral("qty"));
    // Connected after opening, so only the two changes of this edit are counted: browse to edit,
    // and edit back to browse.
    int stateSignals = 0;
    connect(table.get(), &Table::stateChanged, this, [&stateSignals] { ++stateSignals; });

    table->Next();
    table->Edit();
    QCOMPARE(table->state(), Table::dsEdit);
    table->FieldByName(QStringLiteral("qty"))->setAsString(QStringLiteral("77"));
    QCOMPARE(table->FieldByName(QStringLiteral("qty"))->AsString(), QStringLiteral("77"));
    // The new value lives only in the table's row so far: the field already reads 77 while another
    // connection still reads 20.
    QCOMPARE(committed(QStringLiteral("items"), QStringLiteral("qty")), (QStringList{"10", "20", "30"}));
    table->Post();

    // The logged state is browse, which proves that the table has left edit state before AfterPost
    // runs. A handler may therefore start another edit from there.
    QCOMPARE(log, QStringList{QStringLiteral("AfterPost:browse:77")});
    QCOMPARE(table->state(), Table::dsBrowse);
    QCOMPARE(stateSignals, 2);
    QCOMPARE(id(*table), QStringLiteral("2"));
    QCOMPARE(table->RecNo(), 2);
    // Without a transaction each post stands on its own.
    QCOMPARE(committed(QStringLiteral("items"), QStringLiteral("qty")), (QStringList{"10", "77", "30"}));
}

// RecNo counts from 1. With ids 1 to 5 present, key 0 becomes record 1 and key 100 becomes record
// 6.
void EditingContract::insertedRowTakesItsPlaceInKeyOrder_data()
{
    QTest::addColumn<int>("newId");
    QTest::addColumn<int>("recNo");
    QTest::addRow("before the first row") << 0 << 1;
    QTest::addRow("after the last row") << 100 << 6;
}

void EditingContract::insertedRowTakesItsPlaceInKeyOrder()
{
    QFETCH(int, newId);
    QFETCH(int, recNo);
    createItems(5);
    auto table = openTable(QStringLiteral("items"));
    QStringList log;
    recordEvents(*table, log, QStringLiteral("name"));
    // Moves from id 1 to id 3, so that neither expected position is the place where the insert
    // began. A row left at the cursor would be found out.
    table->MoveBy(2);

    table->Insert();
    QCOMPARE(table->state(), Table::dsInsert);
    // A new row starts blank; it does not carry over the values of id 3, which was current before.
    QVERIFY(table->FieldByName(QStringLiteral("id"))->IsNull());
    table->FieldByName(QStringLiteral("id"))->setAsString(QString::number(newId));
    table->FieldByName(QStringLiteral("name"))->setAsString(QStringLiteral("新しい品"));
    table->Post();

    QCOMPARE(log, QStringList{QString::fromUtf8("AfterPost:browse:新しい品")});
    // After the post the cursor is on the new row, at the position its key gives it.
    QCOMPARE(id(*table), QString::number(newId));
    QCOMPARE(table->RecNo(), recNo);
    // Columns the row did not set take the database's value (NULL here).
    QVERIFY(table->FieldByName(QStringLiteral("qty"))->IsNull());
    // walkForward starts at the current row, so without this the run with key 100 would see one
    // row only.
    table->First();
    QStringList expected = range(1, 5);
    // Turns the 1-based record number into a list index: record 6 is index 5, the end of the five
    // old ids, and record 1 is index 0.
    expected.insert(recNo - 1, QString::number(newId));
    QCOMPARE(walkForward(*table), expected);
}

void EditingContract::databaseChoosesTheKeyOfANewRow()
{
    // The key column's definition differs between engines, so the fixture supplies it.
    fixture().exec(QStringLiteral("CREATE TABLE autos (id %1, name VARCHAR(20))").arg(fixture().autoKeyColumn()));
    fixture().exec(QStringLiteral("INSERT INTO autos (name) VALUES ('first')"));
    auto table = openTable(QStringLiteral("autos"));
    // The id is left unset on purpose. After Post the table has to have learned the key the
    // database picked, and to stand on that row.
    table->Insert();
    table->FieldByName(QStringLiteral("name"))->setAsString(QStringLiteral("second"));
    table->Post();
    QCOMPARE(table->FieldByName(QStringLiteral("name"))->AsString(), QStringLiteral("second"));
    QVERIFY(!table->FieldByName(QStringLiteral("id"))->IsNull());
    // committed orders by id, so its last value is the highest key, which is the row just added.
    QCOMPARE(committed(QStringLiteral("autos"), QStringLiteral("id")).last(), id(*table));
    QCOMPARE(table->RecNo(), 2);
}

void EditingContract::cancelRestoresTheRow_data()
{
    QTest::addColumn<bool>("insert");
    QTest::addRow("edit") << false;
    QTest::addRow("insert") << true;
}

void EditingContract::cancelRestoresTheRow()
{
    QFETCH(bool, insert);
    createItems(3);
    auto table = openTable(QStringLiteral("items"));
    QStringList log;
    recordEvents(*table, log, QStringLiteral("name"));
    table->Next();
    // Both runs start on row 2. The insert run also gives the abandoned row a key, 9, so Cancel
    // has to drop that row and find its way back to id 2.
    if (insert) {
        table->Insert();
        table->FieldByName(QStringLiteral("id"))->setAsString(QStringLiteral("9"));
    } else {
        table->Edit();
    }
    table->FieldByName(QStringLiteral("name"))->setAsString(QStringLiteral("changed"));
    table->Cancel();

    QCOMPARE(table->state(), Table::dsBrowse);
    QCOMPARE(id(*table), QStringLiteral("2"));
    QCOMPARE(table->FieldByName(QStringLiteral("name"))->AsString(), QStringLiteral("item 2"));
    // Cancelling runs none of the recorded events; above all there is no AfterPost.
    QVERIFY(log.isEmpty());
    QCOMPARE(committed(QStringLiteral("items"), QStringLiteral("name")),
             (QStringList{"item 1", "item 2", "item 3"}));
}

// The row after the deleted one becomes current. When there is none, the one before it does:
// deleting 3 of 3 leads to 2, and 250 of 250 to 249. Deleting the only row leaves no current id,
// written here as an empty string.
void EditingContract::deleteMovesToTheFollowingRow_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("at");      // id of the row deleted
    QTest::addColumn<QString>("next"); // id current afterwards
    QTest::addRow("first row") << 3 << 1 << "2";
    QTest::addRow("middle row") << 3 << 2 << "3";
    QTest::addRow("last row") << 3 << 3 << "2";
    QTest::addRow("only row") << 1 << 1 << "";
    QTest::addRow("last row of a long table") << 250 << 250 << "249";
}

void EditingContract::deleteMovesToTheFollowingRow()
{
    QFETCH(int, rows);
    QFETCH(int, at);
    QFETCH(QString, next);
    createItems(rows);
    auto table = openTable(QStringLiteral("items"));
    QStringList log;
    recordEvents(*table, log, QStringLiteral("id"));
    // Ids start at 1 and the table opens on the first row, so the distance is at - 1; deleting id
    // 1 moves by 0.
    table->MoveBy(at - 1);

    table->Delete();
    // The logged id is that of the row now current, so the cursor has settled before AfterDelete
    // runs. For the only row the entry is "AfterDelete:browse:" with nothing after the colon, as
    // the field still exists without a row.
    QCOMPARE(log, QStringList{QStringLiteral("AfterDelete:browse:") + next});
    QCOMPARE(id(*table), next);
    QCOMPARE(table->IsEmpty(), rows == 1);
    QStringList remaining = range(1, rows);
    remaining.removeAll(QString::number(at));
    QCOMPARE(committed(QStringLiteral("items"), QStringLiteral("id")), remaining);
    // The cursor is on the neighbour of the deleted row, so it goes back to the start to check the
    // whole sequence as the table itself holds it.
    table->First();
    QCOMPARE(walkForward(*table), remaining);
}

void EditingContract::closeDropsAnUnpostedRow_data()
{
    QTest::addColumn<bool>("insert");
    QTest::addRow("edit") << false;
    QTest::addRow("insert") << true;
}

void EditingContract::closeDropsAnUnpostedRow()
{
    QFETCH(bool, insert);
    createItems(2);
    auto table = openTable(QStringLiteral("items"));
    QStringList log;
    recordEvents(*table, log, QStringLiteral("name"));
    // The edit run changes row 1, the current row after opening; the insert run leaves a row with
    // key 5 pending.
    if (insert) {
        table->Insert();
        table->FieldByName(QStringLiteral("id"))->setAsString(QStringLiteral("5"));
    } else {
        table->Edit();
    }
    table->FieldByName(QStringLiteral("name"))->setAsString(QStringLiteral("unposted"));
    table->Close();

    const QString inEdit = insert ? QStringLiteral("insert") : QStringLiteral("edit");
    // BeforeClose still sees the pending row and its text, so a handler there could act on it. By
    // AfterClose the fields are gone, hence only two parts. No AfterPost between them means that
    // closing discards the row instead of writing it.
    QCOMPARE(log, (QStringList{QStringLiteral("BeforeClose:") + inEdit + QStringLiteral(":unposted"),
                               QStringLiteral("AfterClose:inactive")}));
    QVERIFY(!table->Active());
    QCOMPARE(table->FieldCount(), 0);
    QCOMPARE(committed(QStringLiteral("items"), QStringLiteral("name")), (QStringList{"item 1", "item 2"}));

    // Emptied so that the count at the end covers the reopening only: AfterOpen, BeforeClose and
    // AfterClose make 3, and a second Close that ran its events would raise it.
    log.clear();
    table->Open();
    QCOMPARE(log, QStringList{QStringLiteral("AfterOpen:browse:item 1")});
    QCOMPARE(walkForward(*table, QStringLiteral("name")), (QStringList{"item 1", "item 2"}));
    table->Close();
    table->Close(); // closing a closed table runs nothing
    QCOMPARE(log.size(), 3);
}

void EditingContract::throwingBeforeCloseKeepsTheTableOpen()
{
    createItems(2);
    auto table = openTable(QStringLiteral("items"));
    bool afterClose = false;
    // An exception from BeforeClose is the way to veto a close. It has to reach the caller of
    // Close, with the table still open on the same row and AfterClose not run.
    table->BeforeClose = [] { throw EAbort(); };
    table->AfterClose = [&afterClose] { afterClose = true; };
    table->Next();
    QVERIFY_THROWS_EXCEPTION(EAbort, table->Close());
    QVERIFY(table->Active());
    QVERIFY(!afterClose);
    QCOMPARE(id(*table), QStringLiteral("2"));
    // Without the handler the same table closes normally, so the vetoed attempt left nothing half
    // done.
    table->BeforeClose = nullptr;
    table->Close();
    QVERIFY(afterClose);
}

void EditingContract::movingAwayPostsAChangedRowOnly()
{
    createItems(3);
    auto table = openTable(QStringLiteral("items"));
    int posts = 0;
    table->AfterPost = [&posts] { ++posts; };

    // Edit state alone does not count as a change. Next drops the edit and still moves from row 1
    // to row 2.
    table->Edit();
    table->Next(); // nothing changed: cancelled, not posted
    QCOMPARE(posts, 0);
    QCOMPARE(table->state(), Table::dsBrowse);
    QCOMPARE(id(*table), QStringLiteral("2"));

    table->Edit();
    // This time a field was written, so a single Next does two things: it posts qty 5 to row 2,
    // and then moves on to row 3.
    table->FieldByName(QStringLiteral("qty"))->setAsString(QStringLiteral("5"));
    table->Next();
    QCOMPARE(posts, 1);
    QCOMPARE(id(*table), QStringLiteral("3"));
    QCOMPARE(committed(QStringLiteral("items"), QStringLiteral("qty")), (QStringList{"10", "5", "30"}));
}

void EditingContract::editOnAnEmptyTableStartsANewRow()
{
    createItems(0);
    auto table = openTable(QStringLiteral("items"));
    // With no row to edit, Edit goes to insert state, so callers need not check for an empty table
    // first. The key and name are then filled in as for any new row.
    table->Edit();
    QCOMPARE(table->state(), Table::dsInsert);
    table->FieldByName(QStringLiteral("id"))->setAsString(QStringLiteral("1"));
    table->FieldByName(QStringLiteral("name"))->setAsString(QStringLiteral("only"));
    table->Post();
    QCOMPARE(committed(QStringLiteral("items"), QStringLiteral("name")), QStringList{QStringLiteral("only")});
    QVERIFY(!table->IsEmpty());
}

// Each row writes text to one field of a record holding name 'n', code 'c', qty 10 and price 0.5.
// Where an error is expected, shown is therefore the old value, such as 10 for qty, because
// refused text must leave the field as it was.
void EditingContract::fieldTextFollowsTheFieldKind_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown"); // AsString afterwards, also once re-read from the database
    QTest::addColumn<bool>("null");
    QTest::addColumn<QString>("error"); // EConvertError message, empty when accepted

    QTest::addRow("integer") << "qty" << "" << "42" << "42" << false << "";
    QTest::addRow("negative integer") << "qty" << "" << "-7" << "-7" << false << "";
    // Empty text makes a number field null. The last row of this list shows the contrast: in a
    // text field, empty text is kept as an empty string that is not null.
    QTest::addRow("empty integer is blank") << "qty" << "" << "" << "" << true << "";
    QTest::addRow("letters for an integer") << "qty" << "" << "abc" << "10" << false
                                            << QString::fromUtf8("'abc' は項目 'qty' に適した整数値ではありません");
    // With a label set, the message uses it in place of the field name; the row above has an empty
    // label and gets 'qty'.
    QTest::addRow("message names the column title") << "qty" << QString::fromUtf8("数量") << "1.5" << "10" << false
                                                    << QString::fromUtf8("'1.5' は項目 '数量' に適した整数値ではありません");
    QTest::addRow("float") << "price" << "" << "2.25" << "2.25" << false << "";
    QTest::addRow("empty float is blank") << "price" << "" << "" << "" << true << "";
    QTest::addRow("letters for a float") << "price" << "" << "x1" << "0.5" << false
                                         << QString::fromUtf8("'x1' は項目 'price' に適した浮動小数点数値ではありません");
    QTest::addRow("text within the size") << "name" << "" << QString::fromUtf8("社員 一") << QString::fromUtf8("社員 一")
                                          << false << "";
    // code is VARCHAR(5), so the seven characters are cut to the first five without an error. The
    // limit counts characters, not the three bytes each one takes in UTF-8.
    QTest::addRow("text cut to the size in characters")
        << "code" << "" << QString::fromUtf8("あいうえおかき") << QString::fromUtf8("あいうえお") << false << "";
    // Each of these characters takes two UTF-16 units in a QString. Five of the six are kept,
    // which is ten units; a cut at five units would keep two and split the third.
    QTest::addRow("never half a character")
        << "code" << "" << QString::fromUtf8("😀😀😀😀😀😀") << QString::fromUtf8("😀😀😀😀😀") << false << "";
    QTest::addRow("line breaks kept") << "name" << "" << "a\r\nb" << "a\r\nb" << false << "";
    QTest::addRow("empty text is empty, not blank") << "code" << "" << "" << "" << false << "";
}

void EditingContract::fieldTextFollowsTheFieldKind()
{
    QFETCH(QString, field);
    QFETCH(QString, label);
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QFETCH(bool, null);
    QFETCH(QString, error);

    fixture().exec(QStringLiteral("CREATE TABLE kinds (id INTEGER PRIMARY KEY, name VARCHAR(20), code VARCHAR(5),"
                                  " qty INTEGER, price DOUBLE PRECISION)"));
    fixture().exec(QStringLiteral("INSERT INTO kinds VALUES (1, 'n', 'c', 10, 0.5)"));
    auto table = openTable(QStringLiteral("kinds"));
    Field *target = table->FieldByName(field);
    target->setDisplayLabel(label);
    table->Edit();

    // Accepted and refused text take separate paths. In the refused one, QFAIL leaves the function
    // if no exception comes, and the return below skips the post, as nothing was written.
    if (!error.isEmpty()) {
        try {
            target->setAsString(text);
            QFAIL("the text was taken");
        } catch (const EConvertError &e) {
            QCOMPARE(e.Message(), error);
        }
        // A refused value does not end the edit, so the user can correct the text and go on.
        QCOMPARE(table->state(), Table::dsEdit);
        QCOMPARE(target->AsString(), shown);
        return;
    }
    target->setAsString(text);
    QCOMPARE(target->AsString(), shown);
    QCOMPARE(target->IsNull(), null);
    table->Post();
    QCOMPARE(target->AsString(), shown);
    QCOMPARE(target->IsNull(), null);
    // Reopening reads the row from the database again, which shows that the value was stored and
    // not just kept by the field. The field is looked up anew because closing empties the table's
    // field list, so target must not be used past this point.
    table->Close();
    table->Open();
    QCOMPARE(table->FieldByName(field)->AsString(), shown);
    QCOMPARE(table->FieldByName(field)->IsNull(), null);
}

void EditingContract::unknownFieldIsAnError()
{
    createItems(1);
    auto table = openTable(QStringLiteral("items"));
    // The two lookups differ: FindField gives null for an unknown name, while FieldByName throws
    // with a message that names the table and the field.
    QVERIFY(!table->FindField(QStringLiteral("nope")));
    try {
        table->FieldByName(QStringLiteral("nope"));
        QFAIL("a field that does not exist was found");
    } catch (const EDatabaseError &e) {
        QCOMPARE(e.Message(), QString::fromUtf8("Table1: 項目 'nope' が見つかりません"));
    }
    // Lookup ignores letter case, and the field keeps the name as the database spells it.
    QCOMPARE(table->FieldByName(QStringLiteral("QTY"))->FieldName(), QStringLiteral("qty"));
}

void EditingContract::fieldsNeedEditState()
{
    createItems(1);
    auto table = openTable(QStringLiteral("items"));
    // setAsString does not begin an edit by itself; outside edit and insert state it throws and
    // changes nothing. writeText, tested below, is the call that starts the edit.
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, table->FieldByName(QStringLiteral("qty"))->setAsString("3"));
    QCOMPARE(table->FieldByName(QStringLiteral("qty"))->AsString(), QStringLiteral("10"));
    QCOMPARE(table->state(), Table::dsBrowse);
}

// Typing, Paste and Cut write a field through one call: the table's refusal
// first, then the field's, both before the row enters edit state; the text
// is asked for only once the edit has begun.
void EditingContract::writeTextAsksForTheTextOnlyOnceTheEditBegan_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("refusal"); // empty: the text is written
    QTest::addColumn<QString>("askedIn"); // the table's state when the text was asked for
    const QString readOnly = QString::fromUtf8("Table1: 書き込み禁止のデータは変更できません");
    QTest::addRow("field of a row") << "shelf" << "label" << "" << "edit";
    QTest::addRow("field of an empty table") << "empty_shelf" << "label" << "" << "insert";
    QTest::addRow("binary field") << "shelf" << "picture" << QString::fromUtf8("Table1: 項目 'picture' は変更できません")
                                  << "never";
    QTest::addRow("read-only table") << "shelf_view" << "label" << readOnly << "never";
    // Both reasons to refuse apply here. The table's message is the one expected, which pins the
    // order of the two checks.
    QTest::addRow("binary field of a read-only table") << "shelf_view" << "picture" << readOnly << "never";
}

void EditingContract::writeTextAsksForTheTextOnlyOnceTheEditBegan()
{
    QFETCH(QString, table);
    QFETCH(QString, field);
    QFETCH(QString, refusal);
    QFETCH(QString, askedIn);
    // contains also matches "odbc-postgres", which needs the same column type as "postgres".
    const QString binary = fixture().engineName().contains(QStringLiteral("postgres")) ? QStringLiteral("BYTEA")
                                                                                         : QStringLiteral("BLOB");
    // Both tables get the same columns, but only shelf gets a row, so empty_shelf makes the write
    // begin with an insert.
    for (const QString &name : {QStringLiteral("shelf"), QStringLiteral("empty_shelf")})
        fixture().exec(QStringLiteral("CREATE TABLE %1 (id INTEGER PRIMARY KEY, label VARCHAR(20), picture %2)")
                           .arg(name, binary));
    fixture().exec(QStringLiteral("INSERT INTO shelf (id, label, picture) VALUES (?, ?, ?)"),
                   {1, QStringLiteral("old"), QByteArray::fromHex("cafe")});
    fixture().exec(QStringLiteral("CREATE VIEW shelf_view AS SELECT label, picture FROM shelf"));

    auto opened = openTable(table);
    Field *target = opened->FieldByName(field);
    const QString before = target->AsString();
    // Stays "never" unless writeText calls the function below, so a refused write that still asked
    // for the text would be noticed.
    QString asked = QStringLiteral("never");
    try {
        target->writeText([&] {
            asked = stateName(opened->state());
            return QStringLiteral("new");
        });
        // Reached only when writeText returned normally, which is a failure for the rows that
        // expect a refusal. In the opposite case, an unexpected refusal fails below, because its
        // message is compared with an empty string.
        QVERIFY2(refusal.isEmpty(), "the write was not refused");
        QCOMPARE(target->AsString(), QStringLiteral("new"));
    } catch (const EDatabaseError &e) {
        QCOMPARE(e.Message(), refusal);
        QCOMPARE(opened->state(), Table::dsBrowse);
        QCOMPARE(target->AsString(), before);
    }
    // Checked on both paths: "edit" or "insert" after a write, "never" after a refusal.
    QCOMPARE(asked, askedIn);
}

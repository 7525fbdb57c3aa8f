/*
 * Drives cut, copy and paste in the main window against real SQLite and PostgreSQL databases and
 * checks the clipboard, the table's state, the message boxes and the stored rows. A test fetches
 * its data row, calls start() to build the databases and open a table, picks a cell with
 * selectCell(), then triggers a menu action, button or key. Changes are confirmed from outside the
 * window through the scenario's own database handle. The scenario, that handle and the alias name
 * are shared by the helpers, so start() has to succeed before they are used, and cleanup() drops
 * the scenario after each run.
 */
#include "PostgresServer.h"
#include "TableScenario.h"
#include "app/ToolBar.h"
#include "controls/DBGrid.h"
#include "controls/DBNavigator.h"

#include <QAbstractButton>
#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QImage>
#include <QLineEdit>
#include <QMimeData>
#include <QToolButton>

// Cut, Copy and Paste of the grid's current cell, from the menu, the toolbar
// and the keys, and the navigator's focus hook.
class ClipboardTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TableScenario> s;
    // Filled in by setUp() from addAlias() and never deleted here. Tests use it to look at the
    // data without going through Table1.
    ScenarioDatabase *db = nullptr;
    // Written by addAlias() through its out parameter; the tree node is looked up by this text.
    QString alias;

    // Opens 品目 (or `table`) from the tree, as the user does. False when the
    // window could not be set up; the failure is recorded and the test must end.
    [[nodiscard]] bool start(Backend backend,
                             const QString &rows = QStringLiteral("(1, 'りんご', 120, 1.5), (2, NULL, NULL, NULL)"),
                             const QString &table = QString::fromUtf8("品目"))
    {
        // QVERIFY and QCOMPARE return only from the function they stand in, so a failure inside
        // setUp() would not stop the test. Asking Qt Test whether the current test has failed
        // turns it into a result the caller can act on.
        setUp(backend, rows, table);
        return !QTest::currentTestFailed();
    }
    // Returns void because the QVERIFY and QCOMPARE macros leave with a plain return. It is kept
    // out of the slots section, so Qt Test does not run it as a test. The order matters: the
    // tables are created and filled first, then the program starts, then the table is opened from
    // the tree.
    void setUp(Backend backend, const QString &rows, const QString &table)
    {
        // A fresh scenario for each data row, so no clipboard test sees the edits or message boxes
        // of an earlier one.
        s = std::make_unique<TableScenario>();
        db = s->addAlias(backend, QStringLiteral("Clip"), &alias);
        QVERIFY2(db->error().isEmpty(), qPrintable(db->error()));
        // The size 5 of 名前 is what the paste test for over-long text relies on, and the two
        // numeric columns are there because they treat empty text differently from a character
        // column.
        QCOMPARE(db->exec(QString::fromUtf8("CREATE TABLE 品目 (id INTEGER PRIMARY KEY, 名前 VARCHAR(5), "
                                            "数量 INTEGER, 単価 DOUBLE PRECISION)")),
                 QString());
        // An empty `rows` leaves the table without records; an INSERT with nothing after VALUES
        // would be a syntax error.
        if (!rows.isEmpty())
            QCOMPARE(db->exec(QString::fromUtf8("INSERT INTO 品目 VALUES ") + rows), QString());
        // The view leaves out the key column. The read-only test opens it in place of the table
        // and expects CanModify() to be false.
        QCOMPARE(db->exec(QString::fromUtf8("CREATE VIEW 品目一覧 AS SELECT 名前, 数量 FROM 品目")), QString());
        // A picture of 2,048 bytes beside a note.
        QCOMPARE(db->exec(QString::fromUtf8("CREATE TABLE 画像 (id INTEGER PRIMARY KEY, 中身 %1, メモ VARCHAR(10))")
                              .arg(backend == Backend::Postgres ? QStringLiteral("BYTEA") : QStringLiteral("BLOB"))),
                 QString());
        // Both forms store the same 4 + 2,044 = 2,048 bytes. SQLite's || yields text even for
        // blobs, hence the cast back to BLOB.
        QCOMPARE(db->exec(QString::fromUtf8("INSERT INTO 画像 VALUES (1, %1, 'png')")
                              .arg(backend == Backend::Postgres
                                       ? QStringLiteral("'\\x89504e47'::bytea || decode(repeat('00', 2044), 'hex')")
                                       : QStringLiteral("CAST(X'89504E47' || zeroblob(2044) AS BLOB)"))),
                 QString());
        s->start();
        // On failure the message lists the tree entries under the alias, which shows what could
        // have been opened.
        QVERIFY2(s->openTable(alias, table, true),
                 qPrintable(TableScenario::childTexts(s->node(alias)).join(QLatin1Char(','))));
        QVERIFY(s->form->Table1->Active());
        QVERIFY(s->form->DBGrid1->isVisible());
        QVERIFY2(s->boxes.boxes.isEmpty(), qPrintable(s->boxes.texts().join(QLatin1Char('|'))));
    }
    // Moves the grid to the column whose index equals the field's index in Table1, then reads the
    // field back from the grid to prove that the two agree. The table must be open, and the
    // current record stays where it is.
    void selectCell(const QString &field)
    {
        Field *f = s->form->Table1->FieldByName(field);
        s->form->DBGrid1->setSelectedIndex(f->Index());
        QCOMPARE(s->form->DBGrid1->SelectedField()->FieldName(), field);
    }
    static QString clipboardText() { return QGuiApplication::clipboard()->text(); }
    // Posts and commits, then reads the field of row `id` from outside:
    // "null", "empty", or the value.
    QString storedAfterCommit(const QString &field, int id)
    {
        // The post has to come before the click: the commit button is not enabled while the row is
        // only being edited, and becomes so once the row is posted.
        s->form->Table1->Post();
        s->form->Commit_SpeedButton->click();
        // NULL is tested first because comparing NULL with '' is never true and would fall through
        // to ELSE. The cast lets the same comparison serve numeric columns, which PostgreSQL would
        // refuse to compare with ''. If no row has this id, value(0) gives an empty string, which
        // differs from both "null" and "empty".
        return db->column(QString::fromUtf8("SELECT CASE WHEN %1 IS NULL THEN 'null' WHEN CAST(%1 AS VARCHAR(20)) = ''"
                                            " THEN 'empty' ELSE CAST(%1 AS VARCHAR(20)) END FROM 品目 WHERE id = %2")
                              .arg(field)
                              .arg(id))
            .value(0);
    }

private Q_SLOTS:
    // Qt Test calls this after every test function and every data row, also after a failed one, so
    // the window is gone before the next scenario is built.
    void cleanup() { s.reset(); }

    // `row` is an offset from the first record: 0 is the filled row with id 1, and 1 is the row
    // with id 2, whose other fields are all NULL.
    void copyPutsTheCellTextOnTheClipboard_data()
    {
        QTest::addColumn<Backend>("backend");
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("expected");
        for (Backend b : {Backend::Sqlite, Backend::Postgres}) {
            const char *tag = b == Backend::Sqlite ? "sqlite" : "postgres";
            QTest::addRow("%s character", tag) << b << u8("名前") << 0 << u8("りんご");
            QTest::addRow("%s integer", tag) << b << u8("数量") << 0 << u8("120");
            QTest::addRow("%s float", tag) << b << u8("単価") << 0 << u8("1.5");
            QTest::addRow("%s blank", tag) << b << u8("名前") << 1 << QString();
        }
    }
    void copyPutsTheCellTextOnTheClipboard()
    {
        QFETCH(Backend, backend);
        if (backend == Backend::Postgres)
            QUORVEL_REQUIRE_POSTGRES();
        QFETCH(QString, field);
        QFETCH(int, row);
        QFETCH(QString, expected);
        if (!start(backend))
            return;
        // A known text beforehand makes the blank rows meaningful: they pass only if Copy replaces
        // "old" with empty text instead of leaving the clipboard alone.
        QGuiApplication::clipboard()->setText(QStringLiteral("old"));
        s->form->Table1->MoveBy(row);
        selectCell(field);
        s->form->Copy_EditMenu->trigger();
        QCOMPARE(clipboardText(), expected);
        // Copying must not put the record into edit.
        QCOMPARE(s->form->Table1->state(), Table::dsBrowse);
    }

    void cutEmptiesTheCellAndLeavesTheRowInEdit_data()
    {
        QTest::addColumn<Backend>("backend");
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("clip");
        QTest::addColumn<QString>("stored"); // once posted
        for (Backend b : {Backend::Sqlite, Backend::Postgres}) {
            const char *tag = b == Backend::Sqlite ? "sqlite" : "postgres";
            // Empty text is the empty string in a character field, NULL in any other.
            QTest::addRow("%s character", tag) << b << u8("名前") << 0 << u8("りんご") << "empty";
            QTest::addRow("%s integer", tag) << b << u8("数量") << 0 << u8("120") << "null";
            QTest::addRow("%s blank", tag) << b << u8("単価") << 1 << QString() << "null";
            // A character cell that is already NULL stays NULL when cut, whereas cutting りんご
            // leaves an empty string.
            QTest::addRow("%s blank character", tag) << b << u8("名前") << 1 << QString() << "null";
        }
    }
    void cutEmptiesTheCellAndLeavesTheRowInEdit()
    {
        QFETCH(Backend, backend);
        if (backend == Backend::Postgres)
            QUORVEL_REQUIRE_POSTGRES();
        QFETCH(QString, field);
        QFETCH(int, row);
        QFETCH(QString, clip);
        QFETCH(QString, stored);
        if (!start(backend))
            return;
        s->form->Table1->MoveBy(row);
        selectCell(field);
        s->form->Cut_SpeedButton->click();
        QCOMPARE(clipboardText(), clip);
        QCOMPARE(s->form->Table1->state(), Table::dsEdit);
        // AsString() is empty for NULL and for an empty string alike, so the difference between
        // them is checked only in the stored row below.
        QCOMPARE(s->form->Table1->FieldByName(field)->AsString(), QString());
        // Nothing is posted by the command itself.
        QCOMPARE(s->form->tableEditor().TableModified(), false);
        QVERIFY(!s->form->Commit_SpeedButton->isEnabled());
        // The ids start at 1 and the offsets at 0, so offset 1 is the record with id 2.
        QCOMPARE(storedAfterCommit(field, row + 1), stored);
    }

    void pasteSetsTheFieldFromText_data()
    {
        QTest::addColumn<Backend>("backend");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("clip");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("error");
        for (Backend b : {Backend::Sqlite, Backend::Postgres}) {
            const char *tag = b == Backend::Sqlite ? "sqlite" : "postgres";
            QTest::addRow("%s character", tag) << b << u8("名前") << u8("みかん") << u8("みかん") << QString();
            QTest::addRow("%s integer", tag) << b << u8("数量") << u8("42") << u8("42") << QString();
            QTest::addRow("%s float", tag) << b << u8("単価") << u8("2.25") << u8("2.25") << QString();
            // For refused text `stored` is the value the cell had before, here 120, because the
            // failed conversion must leave the field untouched.
            QTest::addRow("%s letters into integer", tag)
                << b << u8("数量") << u8("abc") << u8("120")
                << u8("'abc' は項目 '数量' に適した整数値ではありません.");
            QTest::addRow("%s letters into float", tag)
                << b << u8("単価") << u8("x1") << u8("1.5")
                << u8("'x1' は項目 '単価' に適した浮動小数点数値ではありません.");
        }
        // Four characters, counting CR and LF separately, so the text fits the declared size of 5
        // and nothing is cut.
        QTest::addRow("line breaks kept") << Backend::Sqlite << u8("名前") << u8("a\r\nb") << u8("a\r\nb")
                                          << QString();
        // Seven characters go in and the first five stay, without a message box.
        QTest::addRow("cut to the declared size") << Backend::Sqlite << u8("名前") << u8("あいうえおかき")
                                                  << u8("あいうえお") << QString();
    }
    void pasteSetsTheFieldFromText()
    {
        QFETCH(Backend, backend);
        if (backend == Backend::Postgres)
            QUORVEL_REQUIRE_POSTGRES();
        QFETCH(QString, field);
        QFETCH(QString, clip);
        QFETCH(QString, stored);
        QFETCH(QString, error);
        if (!start(backend))
            return;
        selectCell(field);
        QGuiApplication::clipboard()->setText(clip);
        s->form->Paste_EditMenu->trigger();
        QCOMPARE(s->boxes.texts(), error.isEmpty() ? QStringList() : QStringList{error});
        // This holds for refused text too: the table is already in edit when the conversion fails,
        // and it remains there with the old value.
        QCOMPARE(s->form->Table1->state(), Table::dsEdit);
        QCOMPARE(s->form->Table1->FieldByName(field)->AsString(), stored);
        // Posting writes it; the post counts as a change of the table.
        if (error.isEmpty()) {
            s->form->Table1->Post();
            QVERIFY(s->form->Commit_SpeedButton->isEnabled());
        }
    }

    // A clipboard that holds only a picture has no text and has to act like an empty one.
    // `nullAfter` is false for the character field, which receives an empty string, and true for
    // the numeric ones, which become NULL.
    void pasteWithoutTextBlanksTheCell_data()
    {
        QTest::addColumn<Backend>("backend");
        QTest::addColumn<QString>("field");
        QTest::addColumn<bool>("picture");
        QTest::addColumn<bool>("nullAfter");
        for (Backend b : {Backend::Sqlite, Backend::Postgres}) {
            const char *tag = b == Backend::Sqlite ? "sqlite" : "postgres";
            QTest::addRow("%s character, empty clipboard", tag) << b << u8("名前") << false << false;
            QTest::addRow("%s character, picture only", tag) << b << u8("名前") << true << false;
            QTest::addRow("%s integer, picture only", tag) << b << u8("数量") << true << true;
            QTest::addRow("%s float, empty clipboard", tag) << b << u8("単価") << false << true;
        }
    }
    void pasteWithoutTextBlanksTheCell()
    {
        QFETCH(Backend, backend);
        if (backend == Backend::Postgres)
            QUORVEL_REQUIRE_POSTGRES();
        QFETCH(QString, field);
        QFETCH(bool, picture);
        QFETCH(bool, nullAfter);
        if (!start(backend))
            return;
        selectCell(field);
        if (picture) {
            QImage image(4, 4, QImage::Format_RGB32);
            image.fill(Qt::red);
            QGuiApplication::clipboard()->setImage(image);
        } else {
            QGuiApplication::clipboard()->clear();
        }
        s->form->Paste_EditMenu->trigger();
        QVERIFY(s->boxes.boxes.isEmpty());
        QCOMPARE(s->form->Table1->FieldByName(field)->AsString(), QString());
        // The text is empty in both cases, so IsNull() is what tells an empty string from NULL
        // before the post; the next check repeats the distinction on the committed row.
        QCOMPARE(s->form->Table1->FieldByName(field)->IsNull(), nullAfter);
        QCOMPARE(storedAfterCommit(field, 1), QString(nullAfter ? "null" : "empty"));
    }

    // With no record to edit, Paste has to begin an insert, so the state is dsInsert instead of
    // dsEdit.
    void pasteOnAnEmptyTableStartsANewRow()
    {
        if (!start(Backend::Sqlite, QString()))
            return;
        selectCell(u8("名前"));
        QGuiApplication::clipboard()->setText(u8("ぶどう"));
        s->form->Paste_EditMenu->trigger();
        QCOMPARE(s->form->Table1->state(), Table::dsInsert);
        QCOMPARE(s->form->Table1->FieldByName(u8("名前"))->AsString(), u8("ぶどう"));
        // No id was entered. SQLite assigns a value to an INTEGER PRIMARY KEY by itself, so the
        // row can still be posted.
        s->form->Table1->Post();
        s->form->Commit_SpeedButton->click();
        QCOMPARE(db->column(QString::fromUtf8("SELECT 名前 FROM 品目")), QStringList{u8("ぶどう")});
    }

    void commandsDoNothingWhileTheGridIsHidden()
    {
        if (!start(Backend::Sqlite))
            return;
        selectCell(u8("名前"));
        s->form->DBGrid1->hide();
        QGuiApplication::clipboard()->setText(QStringLiteral("kept"));
        // The handlers are called directly because trigger() does nothing on a disabled action,
        // which could hide a missing check in the handlers themselves. The table is still open and
        // a cell is selected, so the hidden grid is the only obstacle.
        s->form->Cut_EditMenuClick();
        s->form->Copy_EditMenuClick();
        s->form->Paste_EditMenuClick();
        QCOMPARE(clipboardText(), QStringLiteral("kept"));
        QCOMPARE(s->form->Table1->state(), Table::dsBrowse);
        QVERIFY(s->boxes.boxes.isEmpty());
    }

    void readOnlyTableRefusesCutAfterTheClipboardIsWritten()
    {
        if (!start(Backend::Sqlite, QStringLiteral("(1, 'りんご', 120, 1.5)"), u8("品目一覧")))
            return;
        QVERIFY(!s->form->Table1->CanModify());
        selectCell(u8("名前"));
        s->form->Cut_EditMenu->trigger();
        QCOMPARE(clipboardText(), u8("りんご"));
        // A text different from the cell's makes a paste that slipped through visible in the field
        // check at the end.
        QGuiApplication::clipboard()->setText(QStringLiteral("pasted"));
        s->form->Paste_EditMenu->trigger();
        const QString refused = u8("Table1: 書き込み禁止のデータは変更できません.");
        // One refusal comes from Cut and one from Paste.
        QCOMPARE(s->boxes.texts(), (QStringList{refused, refused}));
        QCOMPARE(s->form->Table1->state(), Table::dsBrowse);
        QCOMPARE(s->form->Table1->FieldByName(u8("名前"))->AsString(), u8("りんご"));
    }

    void binaryCellCopiesItsWholeValueAndRefusesCutAndPaste_data() { addBackendRows(); }
    void binaryCellCopiesItsWholeValueAndRefusesCutAndPaste()
    {
        QFETCH(Backend, backend);
        if (backend == Backend::Postgres)
            QUORVEL_REQUIRE_POSTGRES();
        if (!start(backend, QStringLiteral("(1, 'りんご', 120, 1.5)"), u8("画像")))
            return;
        selectCell(u8("中身"));
        const QString preview = u8("0x89504E47… (2,048 バイト)");
        // Two hex digits per byte: the 8 digits of the first four bytes and 4,088 zeros make
        // 4,096, plus the 0x prefix.
        const QString whole = QStringLiteral("0x89504E47") + QString(2044 * 2, u'0');
        // Column 1 is 中身, since id takes column 0.
        QCOMPARE(s->form->DBGrid1->model()->index(0, 1).data().toString(), preview);
        // The read-only cell editor shows the preview too: moving onto a
        // binary cell never reads the whole value.
        QCOMPARE(s->form->DBGrid1->model()->index(0, 1).data(Qt::EditRole).toString(), preview);

        s->form->Copy_EditMenu->trigger();
        QCOMPARE(clipboardText(), whole);
        // Replaces the copied value, so finding it on the clipboard again proves that Cut wrote
        // it.
        QGuiApplication::clipboard()->setText(QStringLiteral("other"));
        s->form->Cut_EditMenu->trigger();
        QCOMPARE(clipboardText(), whole); // written before the refusal
        s->form->Paste_EditMenu->trigger();
        const QString refused = u8("Table1: 項目 '中身' は変更できません.");
        QCOMPARE(s->boxes.texts(), (QStringList{refused, refused}));
        QCOMPARE(s->form->Table1->state(), Table::dsBrowse);
        QCOMPARE(s->form->Table1->FieldByName(u8("中身"))->AsString(), whole);
        QCOMPARE(s->form->Table1->FieldByName(u8("中身"))->Value().toByteArray().size(), 2048);
    }

    void keysBelongToTheEditMenuFromEveryControl_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addRow("grid cell editor") << "DBGrid1";
        QTest::addRow("tree") << "TreeView1";
        QTest::addRow("font name box") << "FontName_ComboBox";
        QTest::addRow("font size box") << "FontSize_ComboBox";
    }
    // Ctrl+C and Ctrl+V must act on the grid's current cell whichever control has the focus, so
    // the cell is chosen first and the focus moved afterwards.
    void keysBelongToTheEditMenuFromEveryControl()
    {
        QFETCH(QString, control);
        if (!start(Backend::Sqlite))
            return;
        selectCell(u8("名前"));
        s->form->activateWindow();
        auto *widget = s->form->findChild<QWidget *>(control);
        widget->setFocus();
        // The focus may land on another widget than the one asked for, such as an editor inside
        // it, so the key goes to the widget that really has it. The control itself is the fallback
        // when nothing has the focus.
        QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : widget;
        auto *edit = qobject_cast<QLineEdit *>(target);
        const QString textBefore = edit ? edit->text() : QString();
        QTest::keyClick(target, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(clipboardText(), u8("りんご"));
        QGuiApplication::clipboard()->setText(u8("ばなな"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(s->form->Table1->FieldByName(u8("名前"))->AsString(), u8("ばなな"));
        // A line edit outside the grid must not have taken the paste as its own. The grid is left
        // out because an editor there belongs to the very cell that was pasted into.
        if (edit && control != QLatin1String("DBGrid1"))
            QCOMPARE(edit->text(), textBefore);
        QVERIFY2(s->boxes.boxes.isEmpty(), qPrintable(s->boxes.texts().join(QLatin1Char('|'))));
    }

    void keysFromAFloatingToolbarAndWithNoTableOpen()
    {
        if (!start(Backend::Sqlite))
            return;
        selectCell(u8("数量"));
        ToolBar *bar = s->form->ToolBar2;
        bar->setFloating(true);
        // The window system may show the floating bar only after a delay, so this polls instead of
        // checking once.
        QTRY_VERIFY(bar->isVisible());
        bar->activateWindow();
        s->form->FontSize_ComboBox->setFocus();
        QTest::keyClick(s->form->FontSize_ComboBox->lineEdit(), Qt::Key_C, Qt::ControlModifier);
        // 120 is the cell in 数量, not the text of the font size box that received the key.
        QCOMPARE(clipboardText(), u8("120"));

        // With no table open the items are disabled: the keys do nothing anywhere.
        s->select(s->root());
        QVERIFY(!s->form->Table1->Active());
        QVERIFY(!s->form->Copy_EditMenu->isEnabled());
        s->form->FontName_ComboBox->lineEdit()->setText(QStringLiteral("Sans"));
        // Without a selection a line edit would ignore Ctrl+X and Ctrl+C anyway, and the checks
        // below would prove nothing. With "Sans" selected, they fail if either key reaches the
        // box's own cut or copy.
        s->form->FontName_ComboBox->lineEdit()->selectAll();
        QGuiApplication::clipboard()->setText(QStringLiteral("unchanged"));
        QTest::keyClick(s->form->FontName_ComboBox->lineEdit(), Qt::Key_X, Qt::ControlModifier);
        QTest::keyClick(s->form->FontName_ComboBox->lineEdit(), Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(s->form->FontName_ComboBox->lineEdit()->text(), QStringLiteral("Sans"));
        QCOMPARE(clipboardText(), QStringLiteral("unchanged"));
    }

    void navigatorButtonsFirstGiveTheGridTheFocus()
    {
        if (!start(Backend::Sqlite))
            return;
        s->form->activateWindow();
        s->form->TreeView1->setFocus();
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(s->form->TreeView1));
        s->form->DBNavigator1->button(DBNavigator::nbNext)->click();
        // The focus may be on the grid or on a child such as its cell editor; either counts.
        QVERIFY(s->form->DBGrid1->isAncestorOf(QApplication::focusWidget())
                || QApplication::focusWidget() == s->form->DBGrid1);
        QCOMPARE(s->form->Table1->RecNo(), 2);

        // The focus goes back to the tree so that the delete button has to move it again by
        // itself.
        s->form->TreeView1->setFocus();
        // The confirmation box opens and is answered inside click(), so the answer has to be set
        // beforehand.
        s->boxes.answer(u8("キャンセル"));
        s->form->DBNavigator1->button(DBNavigator::nbDelete)->click();
        QCOMPARE(s->boxes.texts(), QStringList{u8("レコードを削除してもよいですか？")});
        QCOMPARE(db->column(QStringLiteral("SELECT COUNT(*) FROM 品目")), QStringList{QStringLiteral("2")});
        QVERIFY(s->form->DBGrid1->isAncestorOf(QApplication::focusWidget())
                || QApplication::focusWidget() == s->form->DBGrid1);
        // The count above is read from outside and would not show a delete that was made but not
        // yet committed; this check covers that case.
        QVERIFY(!s->form->tableEditor().TableModified());
    }

    // Focusing the grid comes before the navigator's action. When the hidden grid cannot take the
    // focus, the user gets the message and the record does not move.
    void navigatorReportsAHiddenGridAndDoesNothing()
    {
        if (!start(Backend::Sqlite))
            return;
        s->form->DBGrid1->hide();
        s->form->DBNavigator1->button(DBNavigator::nbNext)->click();
        QCOMPARE(s->boxes.texts(), QStringList{u8("無効/非表示ウィンドウにはフォーカスを設定できません.")});
        QCOMPARE(s->form->Table1->RecNo(), 1);
    }
};

// The class with Q_OBJECT is declared in this .cpp, so the moc output has to be included after it
// for its meta-object code to be built.
QTEST_MAIN(ClipboardTest)
#include "tst_clipboard.moc"

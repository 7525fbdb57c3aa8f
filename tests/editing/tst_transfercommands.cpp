/*
 * Runs a table window's commands from end to end and checks what they leave on the clipboard, in
 * the database, on disk and in the message boxes. Every test first has a Sample create a three-row
 * table and open it in the grid, then drives the form and its TransferCommands. Dialogs never wait
 * for a user: a handler installed in the scenario answers them, and the scenario records their
 * names and the message texts for later comparison. State set up for a command, such as the
 * selected column or the dialog script, has to be in place before updateActions and trigger.
 */
#include "TableScenario.h"
#include "controls/DBGrid.h"
#include "data/TransferProgress.h"
#include "editing/CsvCommands.h"
#include "editing/CsvExportDialog.h"
#include "editing/CsvImportDialog.h"
#include "editing/RowCommands.h"
#include "editing/TransferCommands.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTimer>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMimeData>
#include <QTableWidget>
#include <QToolButton>

// The row and CSV commands of the grid in the window, on SQLite and on the
// PostgreSQL server: a row to the clipboard, NULL into a cell, export and
// import through their dialogs.
class TransferCommandsTest : public QObject {
    Q_OBJECT

    struct Sample {
        TableScenario s;
        QString alias;
        ScenarioDatabase *db = nullptr;
        // Creates the table through db before the window starts, then opens it. A false return
        // means the SQL failed or the table did not open, and the form must not be used then, so
        // tests wrap the call in QVERIFY.
        bool prepare(Backend backend)
        {
            db = s.addAlias(backend, u8("移送"), &alias);
            // The data covers the awkward cases: a tab in row 1, NULL in row 2, and markup, a line
            // break and quotes in row 3. The columns are a key, a NOT NULL one and a nullable one,
            // which the NULL test relies on.
            const QStringList ddl{
                u8("CREATE TABLE \"顧客\" (id INTEGER PRIMARY KEY, \"名前\" VARCHAR(40) NOT NULL, \"メモ\" VARCHAR(40))"),
                u8("INSERT INTO \"顧客\" VALUES (1, '青木', 'a\tb'), (2, '井上', NULL), (3, '上田', '<x>\n\"y\"')"),
                QStringLiteral("CREATE VIEW names AS SELECT id FROM \"顧客\""),
            };
            for (const QString &sql : ddl) {
                const QString error = db->exec(sql);
                if (!error.isEmpty()) {
                    qWarning("%s: %s", qPrintable(sql), qPrintable(error));
                    return false;
                }
            }
            s.start();
            return s.openTable(alias, u8("顧客")) != nullptr;
        }
        TransferCommands &commands() const { return s.form->transferCommands(); }
        DBGrid *grid() const { return s.form->DBGrid1; }
        QString file(const QString &name) const { return s.temp.filePath(name); }
        // The next file dialog picks `path`; the options dialog after it runs `options`.
        void scriptDialogs(const QString &path, std::function<void(QDialog &)> options = {})
        {
            // The handler outlives this call, so path and options are copied into it. Locals that
            // options itself captures by reference must still live when the command is triggered.
            s.boxes.onDialog = [path, options](QDialog &dialog) {
                if (auto *files = qobject_cast<QFileDialog *>(&dialog)) {
                    files->selectFile(path);
                    return int(QDialog::Accepted);
                }
                if (options)
                    options(dialog);
                return int(QDialog::Accepted);
            };
        }
    };

    // Reads without text translation, so line ends compare exactly. The marker text keeps a file
    // that cannot be opened distinct from an empty one.
    static QByteArray fileBytes(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

private Q_SLOTS:
    // Qt Test pairs this with the test by the _data suffix; the rows fill the "backend" column
    // that QFETCH reads.
    void copyRowPutsTextAndHtmlOnTheClipboard_data() { addBackendRows(); }
    void copyRowPutsTextAndHtmlOnTheClipboard()
    {
        QFETCH(Backend, backend);
        Sample sample;
        QVERIFY(sample.prepare(backend));
        Table *table = sample.s.form->Table1;
        // The label now differs from the field name, so the expected heading proves that the copy
        // uses the label.
        table->FieldByName(u8("メモ"))->setDisplayLabel(u8("備考"));
        sample.grid()->horizontalHeader()->moveSection(2, 0); // the user drags メモ to the front
        table->Last();
        sample.commands().updateActions(); // as the menu does when it shows
        sample.commands().rows().copyRowAction()->trigger();
        const QMimeData *data = QGuiApplication::clipboard()->mimeData();
        QVERIFY(data);
        // A value holding a quote or line break is quoted and its inner quotes doubled, so "y"
        // becomes ""y"". The break inside the value stays a bare LF while each record ends in CR
        // LF.
        QCOMPARE(data->text(), u8("備考\tid\t名前\r\n\"<x>\n\"\"y\"\"\"\t3\t上田\r\n"));
        QCOMPARE(data->html(), u8("<table><tr><th>備考</th><th>id</th><th>名前</th></tr>"
                                  "<tr><td>&lt;x&gt;<br>&quot;y&quot;</td><td>3</td><td>上田</td></tr></table>"));
        // Moves from id 3 to id 2, whose NULL is copied as an empty field: the record starts
        // directly with the tab.
        table->Prior();
        sample.commands().rows().copyRowAction()->trigger();
        QCOMPARE(QGuiApplication::clipboard()->text(), u8("備考\tid\t名前\r\n\t2\t井上\r\n"));
    }

    void setNullIsOfferedWhereTheColumnTakesIt_data()
    {
        QTest::addColumn<Backend>("backend");
        QTest::addColumn<int>("column");
        QTest::addColumn<bool>("enabled");
        for (const Backend backend : {Backend::Sqlite, Backend::Postgres}) {
            const char *engine = backend == Backend::Sqlite ? "sqlite" : "postgres";
            // The number is the column's place in the table: 0 is id, 1 is 名前, 2 is メモ. Only the
            // last is neither key nor NOT NULL.
            QTest::addRow("%s: key", engine) << backend << 0 << false;
            QTest::addRow("%s: NOT NULL", engine) << backend << 1 << false;
            QTest::addRow("%s: nullable", engine) << backend << 2 << true;
        }
    }
    void setNullIsOfferedWhereTheColumnTakesIt()
    {
        QFETCH(Backend, backend);
        QFETCH(int, column);
        QFETCH(bool, enabled);
        Sample sample;
        QVERIFY(sample.prepare(backend));
        // The column must be selected before updateActions, which sets the action's state for it.
        sample.grid()->setSelectedIndex(column);
        sample.commands().updateActions();
        QAction *setNull = sample.commands().rows().setNullAction();
        QCOMPARE(setNull->isEnabled(), enabled);
        if (!enabled)
            return;
        setNull->trigger();
        // The field is already NULL in the row being edited, before Post sends it on.
        QVERIFY(sample.s.form->Table1->FieldByName(u8("メモ"))->IsNull());
        sample.s.form->Table1->Post();
        QVERIFY(sample.s.boxes.texts().isEmpty());
        QVERIFY(sample.s.form->RollBack_SpeedButton->isEnabled());
        sample.s.form->Commit_SpeedButton->click();
        // The row changed is the first, where the grid stands after opening: 'a\tb' is now NULL,
        // and row 2 was NULL from the start. coalesce makes NULL visible and distinct from an
        // empty string.
        QCOMPARE(sample.db->column(u8("SELECT coalesce(\"メモ\", '<NULL>') FROM \"顧客\" ORDER BY id")),
                 (QStringList{"<NULL>", "<NULL>", "<x>\n\"y\""}));
    }

    void importAddsRowsThatRollBackUndoes_data() { addBackendRows(); }
    void importAddsRowsThatRollBackUndoes()
    {
        QFETCH(Backend, backend);
        Sample sample;
        QVERIFY(sample.prepare(backend));
        const QString path = sample.file(QStringLiteral("in.csv"));
        {
            // The enclosing block destroys the QFile, which flushes and closes it before the
            // import reads the same path.
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // Shift-JIS, header by title and by letter case, a column left out.
            file.write(TableScenario::cp932(u8("ID,名前,捨てる\r\n10,岡田,x\r\n11,\"加藤\",y\r\n")));
        }
        QStringList seen;
        // A failing QCOMPARE in here returns from the lambda only, not from the test. The list
        // seen then stays empty, so the comparison after the import fails as well.
        sample.scriptDialogs(path, [&](QDialog &dialog) {
            auto &import = static_cast<CsvImportDialog &>(dialog);
            QCOMPARE(import.problem(), QString());
            QCOMPARE(import.findChild<QComboBox *>(QStringLiteral("Encoding_ComboBox"))->currentText(),
                     QStringLiteral("Shift-JIS"));
            QCOMPARE(import.previewTable()->rowCount(), 3); // the mapping, then two records
            // Row 2 is the second record, since row 0 holds the mapping; the quotes around the
            // value are gone.
            QCOMPARE(import.previewTable()->item(2, 1)->text(), u8("加藤"));
            // The third column would go to メモ by place; the user leaves it out.
            auto *third = import.findChild<QComboBox *>(QStringLiteral("Mapping_ComboBox_2"));
            QCOMPARE(third->currentText(), u8("メモ"));
            // Entry 0 stands for no target column, so the values x and y are not imported.
            third->setCurrentIndex(0);
            seen = QStringList{import.findChild<QComboBox *>(QStringLiteral("Mapping_ComboBox_0"))->currentText(),
                               import.findChild<QComboBox *>(QStringLiteral("Mapping_ComboBox_1"))->currentText()};
        });
        QVERIFY(!sample.s.form->Commit_SpeedButton->isEnabled());
        sample.commands().updateActions();
        sample.commands().csv().importAction()->trigger();
        QCOMPARE(sample.s.boxes.texts(), QStringList());
        QCOMPARE(seen, (QStringList{"id", u8("名前")}));
        QCOMPARE(sample.s.boxes.dialogs, (QStringList{"CsvOpenDialog", "CsvImportDialog"}));
        // The grid shows the table read again, and the rows count as posted.
        QCOMPARE(sample.s.form->Table1->RecordCount(), qint64(5));
        QVERIFY(sample.s.form->Commit_SpeedButton->isEnabled());
        QVERIFY(sample.s.form->RollBack_SpeedButton->isEnabled());
        // The grid counts 3 + 2 = 5 rows, but a query through db still finds 3: the imported rows
        // are not committed yet.
        QCOMPARE(sample.db->column(QStringLiteral("SELECT count(*) FROM \"顧客\"")), QStringList{"3"});
        sample.s.form->RollBack_SpeedButton->click();
        QCOMPARE(sample.s.form->Table1->RecordCount(), qint64(3));
        QVERIFY(!sample.s.form->RollBack_SpeedButton->isEnabled());
    }

    // A right-click on the grid opens its menu with the commands below its own.
    void gridsContextMenuHoldsTheCommands()
    {
        Sample sample;
        QVERIFY(sample.prepare(Backend::Sqlite));
        DBGrid *grid = sample.grid();
        // visualRect gives viewport coordinates, so the event goes to the viewport, with the
        // global position mapped from the same point.
        const QPoint at = grid->visualRect(grid->model()->index(0, 1)).center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, grid->viewport()->mapToGlobal(at));
        QApplication::sendEvent(grid->viewport(), &event);
        // This line is reached only if the menu opens without blocking inside sendEvent; the retry
        // allows for a popup that appears a little later.
        QTRY_VERIFY(QApplication::activePopupWidget());
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        QVERIFY(menu);
        QStringList shown;
        for (QAction *action : menu->actions())
            shown << (action->isSeparator() ? QStringLiteral("-") : action->text());
        // Closed before the comparison, because a failing QCOMPARE returns at once and would leave
        // the popup open.
        menu->close();
        QCOMPARE(shown, (QStringList{u8("昇順で並べ替え"), u8("降順で並べ替え"), u8("並べ替えを解除"), "-",
                                     u8("絞り込み行を表示"), u8("絞り込みを解除"), "-", u8("検索..."), u8("次を検索"),
                                     u8("前を検索"), "-", u8("最新の情報に更新"), "-", u8("行をコピー"),
                                     u8("NULL にする"), "-", u8("CSV に書き出す..."), u8("CSV から読み込む...")}));
    }

    void viewRefusesImportBeforeAnyDialog()
    {
        Sample sample;
        QVERIFY(sample.prepare(Backend::Sqlite));
        sample.s.openTable(sample.alias, QStringLiteral("names"));
        sample.commands().updateActions();
        QVERIFY(!sample.commands().csv().importAction()->isEnabled());
        // Triggering a disabled action does nothing, so the method is called directly. Its refusal
        // surfaces as a message box text, with no file dialog before it.
        Application::instance().guard([&] { sample.commands().csv().ImportCsv(); });
        QCOMPARE(sample.s.boxes.texts(), QStringList{u8("Table1: 書き込み禁止のデータは変更できません.")});
        QCOMPARE(sample.s.boxes.dialogs, QStringList());
    }

    void exportWritesTheGridsColumnsOrLeavesNoFileWhenCancelled_data()
    {
        QTest::addColumn<Backend>("backend");
        QTest::addColumn<bool>("cancel");
        QTest::newRow("sqlite") << Backend::Sqlite << false;
        QTest::newRow("sqlite, cancelled") << Backend::Sqlite << true;
        QTest::newRow("postgres") << Backend::Postgres << false;
        QTest::newRow("postgres, cancelled") << Backend::Postgres << true;
    }
    void exportWritesTheGridsColumnsOrLeavesNoFileWhenCancelled()
    {
        QFETCH(Backend, backend);
        QFETCH(bool, cancel);
        Sample sample;
        QVERIFY(sample.prepare(backend));
        // Moves id from first to last, giving 名前, メモ, id, the order expected in the file.
        sample.grid()->horizontalHeader()->moveSection(0, 2);
        const QString path = sample.file(QStringLiteral("out.csv"));
        sample.scriptDialogs(path, [](QDialog &dialog) {
            dialog.findChild<QComboBox *>(QStringLiteral("Separator_ComboBox"))->setCurrentIndex(1); // タブ
            dialog.findChild<QComboBox *>(QStringLiteral("LineEnd_ComboBox"))->setCurrentIndex(1);   // LF
        });
        // A runner that cancels at its first step, as キャンセル does.
        sample.commands().csv().setRunner([cancel](const CsvCommands::Job &job) {
            TransferProgress progress;
            // The exception leaves through the job that called step, as a cancel would. The job
            // runs directly in the runner, so the export is over when trigger returns.
            progress.step = [cancel] {
                if (cancel)
                    throw EAbort();
            };
            job(progress);
        });
        sample.commands().updateActions();
        sample.commands().csv().exportAction()->trigger();
        QCOMPARE(sample.s.boxes.dialogs, (QStringList{"CsvSaveDialog", "CsvExportDialog"}));
        // Holds for the cancelled rows too: EAbort ends the export without a message.
        QCOMPARE(sample.s.boxes.texts(), QStringList());
        if (cancel) {
            QVERIFY(!QFile::exists(path));
            // The trailing wildcard and the Hidden flag also catch a partial file left beside the
            // target under a longer or hidden name.
            QCOMPARE(QDir(sample.s.temp.path()).entryList({QStringLiteral("*.csv*")}, QDir::Files | QDir::Hidden),
                     QStringList());
        } else {
            // With tab as separator, 'a\tb' needs quotes, and NULL becomes an empty field, seen as
            // two tabs in a row. Comparing bytes also pins UTF-8 without a byte order mark and LF
            // line ends.
            QCOMPARE(fileBytes(path), u8("名前\tメモ\tid\n青木\t\"a\tb\"\t1\n井上\t\t2\n上田\t\"<x>\n\"\"y\"\"\"\t3\n").toUtf8());
        }
    }
};

// Supplies main with the application object that the widgets need. The moc include must follow
// because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TransferCommandsTest)
#include "tst_transfercommands.moc"

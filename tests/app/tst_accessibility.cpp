/*
 * Reads the main window through Qt's accessibility interfaces, the way a screen reader does, and
 * checks names, descriptions and values. Each test builds its own TableScenario and either starts
 * it bare or goes through startWith(), which prepares a small SQLite table first. of() then turns
 * a widget into its accessible interface. One test walks the whole tree of interfaces and gathers
 * the nameless ones; the others ask single controls for exact texts.
 */
#include "TableScenario.h"

#include "controls/DBGrid.h"

#include <QAccessible>
#include <QComboBox>
#include <QLineEdit>
#include <QStatusBar>
#include <QToolButton>
#include <QTreeWidget>

// What a screen reader finds in the main window: every control it can reach
// says what it is, the picture buttons by their hints, the grid by its values.
class AccessibilityTest : public QObject {
    Q_OBJECT

    // Roles that only group other controls or show text: a reader passes through
    // them to the named items inside, or reads the text itself (an empty label
    // has nothing to say).
    static bool isContainer(QAccessible::Role role)
    {
        // A role listed here is excused from having a name of its own, though its children are
        // still checked. Adding a role therefore weakens the walk for every control that has it.
        switch (role) {
        case QAccessible::MenuBar:
        case QAccessible::StaticText:
        case QAccessible::Client:
        case QAccessible::Pane:
        case QAccessible::Grouping:
        case QAccessible::Separator:
        case QAccessible::Splitter:
        case QAccessible::Whitespace:
        case QAccessible::Border:
        case QAccessible::LayeredPane:
            return true;
        default:
            return false;
        }
    }

    // Makes a failure traceable: a nameless tool button would read like "role 0x2b QToolButton
    // nav_first". Items such as tree nodes or cells have no QObject behind them and show as
    // "(item)".
    static QString describe(QAccessibleInterface *iface)
    {
        const QObject *object = iface->object();
        return QStringLiteral("role 0x%1 %2").arg(int(iface->role()), 0, 16)
            .arg(object ? QString::fromLatin1(object->metaObject()->className()) + QLatin1Char(' ')
                              + object->objectName()
                        : QStringLiteral("(item)"));
    }

    // Walks depth first and gathers every offender, so one run reports them all. An invisible
    // element is skipped with everything below it, while a disabled one or a container is only
    // excused itself. Names made of blanks count as missing.
    static void collectNameless(QAccessibleInterface *iface, QStringList *nameless, int depth = 0)
    {
        // The depth limit ends the recursion even if the interfaces should form a loop.
        if (!iface || depth > 40)
            return;
        const QAccessible::State state = iface->state();
        if (state.invisible)
            return;
        if (!state.disabled && !isContainer(iface->role()) && iface->text(QAccessible::Name).trimmed().isEmpty())
            nameless->append(describe(iface));
        for (int i = 0; i < iface->childCount(); ++i)
            collectNameless(iface->child(i), nameless, depth + 1);
    }

    // The interface belongs to Qt's accessibility cache, so callers must not delete it.
    static QAccessibleInterface *of(QObject *object) { return QAccessible::queryAccessibleInterface(object); }

    // An alias with one table of two rows; `open` also opens it in the grid.
    static bool startWith(TableScenario &s, bool open)
    {
        QString alias;
        ScenarioDatabase *db = s.addAlias(Backend::Sqlite, u8("販売"), &alias);
        // exec() gives back an empty string on success; any other text stops the preparation. The
        // table is filled before the form starts.
        for (const char *sql : {"CREATE TABLE \"顧客\" (id INTEGER PRIMARY KEY, \"名前\" VARCHAR(40))",
                                "INSERT INTO \"顧客\" VALUES (1, '青木'), (2, '井上')"})
            if (!db->exec(u8(sql)).isEmpty())
                return false;
        s.start();
        if (!open) {
            QTreeWidgetItem *aliasNode = s.node(alias);
            if (aliasNode)
                s.click(aliasNode);
            // A missing node is a null pointer and so becomes false.
            return aliasNode;
        }
        // The grid is looked at only if the table could be opened.
        return s.openTable(alias, u8("顧客")) && s.form->DBGrid1->isVisible();
    }

private Q_SLOTS:
    void everyVisibleControlHasAName_data()
    {
        QTest::addColumn<bool>("tableOpen");
        QTest::addRow("no table open") << false;
        QTest::addRow("a table open in the grid") << true;
    }
    void everyVisibleControlHasAName()
    {
        QFETCH(bool, tableOpen);
        TableScenario s;
        QVERIFY(startWith(s, tableOpen));
        QStringList nameless;
        collectNameless(of(s.form.get()), &nameless);
        // Joins all findings into the failure message, so that each nameless control can be found
        // from one run.
        QVERIFY2(nameless.isEmpty(), qPrintable(nameless.join(QStringLiteral("; "))));
    }

    void pictureButtonsSayTheirHints_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("description");
        QTest::addRow("cut") << QStringLiteral("Cut_SpeedButton") << u8("切り取り") << u8("選択されたセルの値をクリップボードにコピー");
        QTest::addRow("paste") << QStringLiteral("Paset_SpeedButton") << u8("貼り付け")
                               << u8("選択されたセルにクリップボードの内容を貼り付け");
        QTest::addRow("commit") << QStringLiteral("Commit_SpeedButton") << u8("コミット") << u8("トランザクションをコミット");
        QTest::addRow("rollback") << QStringLiteral("RollBack_SpeedButton") << u8("ロールバック")
                                  << u8("トランザクションをロールバック");
        QTest::addRow("bold") << QStringLiteral("Bold_SpeedButton") << u8("太字") << u8("文字を太字に変更");
        QTest::addRow("underline") << QStringLiteral("UnderLine_SpeedButton") << u8("下線") << u8("文字に下線を引く");
        QTest::addRow("colour") << QStringLiteral("ChatColor_SpeedButton") << u8("色") << u8("文字の色を変更");
        // The navigator's hints have no "|": name and description are the same text.
        QTest::addRow("navigator first") << QStringLiteral("nav_first") << u8("最初のレコード") << u8("最初のレコード");
        QTest::addRow("navigator cancel") << QStringLiteral("nav_cancel") << u8("編集の取り消し") << u8("編集の取り消し");
    }
    void pictureButtonsSayTheirHints()
    {
        QFETCH(QString, button);
        QFETCH(QString, name);
        QFETCH(QString, description);
        TableScenario s;
        s.start();
        // The buttons are looked up by object name, so renaming one in the form breaks its row
        // here.
        auto *widget = s.form->findChild<QToolButton *>(button);
        QVERIFY(widget);
        QAccessibleInterface *iface = of(widget);
        QVERIFY(iface);
        QCOMPARE(iface->role(), QAccessible::Button);
        QCOMPARE(iface->text(QAccessible::Name), name);
        QCOMPARE(iface->text(QAccessible::Description), description);
    }

    void gridReadsItsValuesAndTitles()
    {
        TableScenario s;
        QVERIFY(startWith(s, true));
        QAccessibleInterface *grid = of(s.form->DBGrid1);
        // A screen reader moves through rows and columns by the table interface, so being readable
        // as a plain list of children is not enough.
        QVERIFY(grid && grid->tableInterface());
        QVERIFY(!grid->text(QAccessible::Name).isEmpty());
        QStringList cells, titles;
        // Cells and column titles are children of the same grid and are told apart by role;
        // children with other roles are passed over.
        for (int i = 0; i < grid->childCount(); ++i) {
            QAccessibleInterface *child = grid->child(i);
            if (child->role() == QAccessible::Cell)
                cells << child->text(QAccessible::Name);
            else if (child->role() == QAccessible::ColumnHeader)
                titles << child->text(QAccessible::Name);
        }
        QVERIFY2(cells.contains(u8("青木")) && cells.contains(u8("井上")), qPrintable(cells.join(u8("、"))));
        QVERIFY2(titles.contains(u8("名前")), qPrintable(titles.join(u8("、"))));
    }

    void treeReadsItsCaptionAndNodes()
    {
        TableScenario s;
        QVERIFY(startWith(s, false));
        QAccessibleInterface *tree = of(s.form->TreeView1);
        QCOMPARE(tree->text(QAccessible::Name), u8("すべてのデータベースエリアス"));
        QStringList items;
        for (int i = 0; i < tree->childCount(); ++i)
            items << tree->child(i)->text(QAccessible::Name);
        // Tests for one caption only, since the tree also holds other nodes, such as the alias.
        QVERIFY2(items.contains(u8("データベース")), qPrintable(items.join(u8("、"))));
    }

    void fontBoxesSayWhatTheyHold_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        QTest::addRow("face") << QStringLiteral("FontName_ComboBox") << u8("フォント名") << u8("IPAGothic");
        QTest::addRow("size") << QStringLiteral("FontSize_ComboBox") << u8("フォントサイズ") << QStringLiteral("14");
    }
    void fontBoxesSayWhatTheyHold()
    {
        QFETCH(QString, box);
        QFETCH(QString, name);
        QFETCH(QString, text);
        TableScenario s;
        s.start();
        auto *combo = s.form->findChild<QComboBox *>(box);
        QVERIFY(combo);
        // Sets the text without choosing an item, so the value need not be in the list, and a font
        // need not be installed.
        combo->setEditText(text);
        // The focus goes to the box's text field: a reader says its name, then the text.
        QAccessibleInterface *field = of(combo->lineEdit());
        QCOMPARE(field->text(QAccessible::Name), name);
        QCOMPARE(field->text(QAccessible::Value), text);
        // The combo box has to report the same value as its text field, for a reader that asks the
        // box itself.
        QCOMPARE(of(combo)->text(QAccessible::Value), text);
    }

    void statusBarReadsTheHintShown()
    {
        TableScenario s;
        s.start();
        Application::instance().setHint(u8("アプリケーションを終了"));
        QCOMPARE(of(s.form->StatusBar1)->text(QAccessible::Name), u8("アプリケーションを終了"));
        // An empty hint must not leave the status bar nameless, so the bar needs a name to fall
        // back on. It also clears the application-wide hint set above.
        Application::instance().setHint(QString());
        QVERIFY(!of(s.form->StatusBar1)->text(QAccessible::Name).isEmpty());
    }
};

QTEST_MAIN(AccessibilityTest)
#include "tst_accessibility.moc"

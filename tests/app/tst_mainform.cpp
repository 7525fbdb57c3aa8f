/*
 * Checks the main window from creation to close: component names, captions, start state, hints,
 * tab order and the end of the message loop. Before each case init() makes a new folder and points
 * the executable folder override and the environment at it; this has to happen before a window is
 * created, because creation already reads from there. A case gets its window from newForm() and
 * owns it, so the window is destroyed before cleanup() runs. Hints pass from a widget or menu
 * through the shared application object to the OnHint handler that the form installs, and the
 * cases read them back from the status bar.
 */
#include "EventQueue.h"
#include "ModalScript.h"
#include "app/TMainForm.h"
#include "app/ToolBar.h"
#include "controls/DBGrid.h"
#include "editing/TableEditor.h"
#include "platform/Application.h"
#include "platform/ExecutableFolder.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <memory>

// The main window as the user first meets it: components, captions, hints,
// start states, and the start-up and close sequences.
class MainFormTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_folder;
    // Renewed by init(), so a case sees only the boxes of its own run.
    std::unique_ptr<ModalScript> m_boxes;

    // Waits until the window is on screen, because visibility, geometry and mouse checks depend on
    // it. The caller owns the window, and it dies with the caller's variable.
    std::unique_ptr<TMainForm> newForm()
    {
        // QVERIFY contains a plain return, which a function with a return value cannot use; that
        // is why the wait below sits in a lambda.
        auto form = std::make_unique<TMainForm>();
        form->show();
        // A failed check in the lambda fails the test; the form is still handed back.
        [&] { QVERIFY(QTest::qWaitForWindowExposed(form.get())); }();
        return form;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Title and hint tracking belong to the application object and last for the whole run, so
        // they are set up once and not per window.
        Application::instance().setTitle(QStringLiteral("Quorvel"));
        Application::instance().installHintTracking();
    }
    void init()
    {
        // Replacing the pointer also deletes the folder of the previous case, with its settings
        // and name map.
        m_folder = std::make_unique<QTemporaryDir>();
        setExecutableFolderOverride(m_folder->path());
        // No aliases: the tree shows the root alone.
        QFile empty(m_folder->filePath(QStringLiteral("aliases.ini")));
        // Opening for writing creates the file, and closing it at once leaves it empty.
        QVERIFY(empty.open(QIODevice::WriteOnly));
        empty.close();
        qputenv("QUORVEL_ALIASES", empty.fileName().toLocal8Bit());
        // unixODBC takes the system files from the directory in ODBCSYSINI and the user's data
        // sources from the file in ODBCINI. Pointing both into the folder keeps the sources of the
        // machine out of the tree.
        qputenv("ODBCSYSINI", m_folder->path().toLocal8Bit());
        qputenv("ODBCINI", m_folder->filePath(QStringLiteral("odbc.ini")).toLocal8Bit());
        m_boxes = std::make_unique<ModalScript>();
        // One application hint outlives the windows of earlier cases.
        Application::instance().setHint(QString());
        // Gives the pointer the same starting place in each case, wherever the last one left it.
        QCursor::setPos(0, 0);
    }
    void cleanup()
    {
        // The window was a local of the case and is already gone here. What remains is state that
        // outlives it: the box script, the handler and the folder override. The folder itself
        // stays until the next init().
        m_boxes.reset();
        Application::instance().OnHint = nullptr;
        setExecutableFolderOverride(QString());
    }

    // One row per name, so a missing component is reported by name and does not hide the others.
    // The spelling must match the object names in the form exactly.
    void componentsCarryTheirNames_data()
    {
        QTest::addColumn<QString>("name");
        for (const char *name :
             {"MainMenu1", "File_Menu", "Exit_FileMenu", "Edit_Menu", "Cut_EditMenu", "Copy_EditMenu",
              "Paste_EditMenu", "Show_Menu", "Def_ToolBar_ShowMenu", "Font_ToolBar_ShowMenu", "N3",
              "Font_ShowMenu", "Help_Menu", "About_HelpMenu", "CoolBar1", "ToolBar1", "Cut_SpeedButton",
              "Copy_SpeedButton", "Paset_SpeedButton", "SpeedButton1", "DBNavigator1", "SpeedButton3",
              "Commit_SpeedButton", "RollBack_SpeedButton", "ToolBar2", "FontName_ComboBox", "ToolButton2",
              "FontSize_ComboBox", "ToolButton3", "Bold_SpeedButton", "Italic_SpeedButton",
              "UnderLine_SpeedButton", "SpeedButton2", "ChatColor_SpeedButton", "Left_Panel", "Alias_Panel",
              "TreeView1", "Splitter1", "Right_Panel", "Name_Panel", "DBGrid1", "StatusBar1", "Table1",
              "DataSource1", "ImageList1", "FontDialog1", "ColorDialog1"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }
    void componentsCarryTheirNames()
    {
        QFETCH(QString, name);
        auto form = newForm();
        // Searches for QObject because the list mixes menus, actions, widgets and components
        // without a window.
        QVERIFY2(form->findChild<QObject *>(name), qPrintable(name));
    }

    void windowOpensInItsStartState()
    {
        auto form = newForm();
        QCOMPARE(form->windowTitle(), QStringLiteral("Quorvel"));
        // With no table open there is no cell to cut, copy or paste.
        for (QAction *a : {form->Cut_EditMenu, form->Copy_EditMenu, form->Paste_EditMenu})
            QVERIFY(!a->isEnabled());
        for (QToolButton *b : {form->Cut_SpeedButton, form->Copy_SpeedButton, form->Paset_SpeedButton,
                               form->Commit_SpeedButton, form->RollBack_SpeedButton, form->SpeedButton1,
                               form->SpeedButton2, form->SpeedButton3})
            QVERIFY2(!b->isEnabled(), qPrintable(b->objectName()));
        // These change the window's font and colour, which needs no table, so they are enabled
        // from the start.
        for (QToolButton *b : {form->Bold_SpeedButton, form->Italic_SpeedButton, form->UnderLine_SpeedButton,
                               form->ChatColor_SpeedButton})
            QVERIFY(b->isEnabled());
        QVERIFY(!form->DBGrid1->isVisible());
        QVERIFY(form->Right_Panel->isVisible());
        QCOMPARE(form->Right_Panel->palette().color(QPalette::Window), QColor(Qt::white));
        QCOMPARE(form->Name_Panel->text(), QString());
        QCOMPARE(form->Alias_Panel->text(), QString::fromUtf8("すべてのデータベースエリアス"));
        QVERIFY(form->Def_ToolBar_ShowMenu->isChecked());
        QVERIFY(form->Font_ToolBar_ShowMenu->isChecked());
        QVERIFY(form->ToolBar1->isVisible());
        QVERIFY(form->ToolBar2->isVisible());
        QCOMPARE(form->ToolBar1->windowTitle(), QString::fromUtf8("標準　ツールバー"));
        QCOMPARE(form->ToolBar2->windowTitle(), QString::fromUtf8("フォント　ツールバー"));
        // The toolbars stand one under the other at the top.
        QVERIFY(form->ToolBar2->geometry().top() >= form->ToolBar1->geometry().bottom());
        QCOMPARE(form->dockWidgetArea(form->ToolBar1), Qt::TopDockWidgetArea);
        QCOMPARE(form->StatusBar1->currentMessage(), QString());
        QStringList sizes;
        for (int i = 0; i < form->FontSize_ComboBox->count(); ++i)
            sizes << form->FontSize_ComboBox->itemText(i);
        // Compared as an ordered list, so a missing, extra or misplaced size fails.
        QCOMPARE(sizes, QStringLiteral("8 9 10 11 12 14 16 18 20 22 24 26 28 36 48 72").split(QLatin1Char(' ')));
        // -1 means that no database is chosen. The value is set during creation; the case with the
        // bad stored number sees 0 instead.
        QCOMPARE(form->tableEditor().CurrentDatabaseIndex(), -1);
        QCOMPARE(form->tableEditor().TableModified(), false);
    }

    void menusShowTheirCaptionsAndShortcuts()
    {
        auto form = newForm();
        // This title has no ampersand, so its F is plain text, while the other titles underline a
        // mnemonic letter.
        QCOMPARE(form->File_Menu->title(), QString::fromUtf8("ファイル(F)"));
        QCOMPARE(form->Edit_Menu->title(), QString::fromUtf8("編集(&E)"));
        QCOMPARE(form->Show_Menu->title(), QString::fromUtf8("表示(&V)"));
        QCOMPARE(form->Help_Menu->title(), QString::fromUtf8("ヘルプ(&H)"));
        QCOMPARE(form->Exit_FileMenu->text(), QString::fromUtf8("終了(&X)"));
        QCOMPARE(form->Def_ToolBar_ShowMenu->text(), QString::fromUtf8("標準ツールバー"));
        QCOMPARE(form->Font_ShowMenu->text(), QString::fromUtf8("フォント(&F)..."));
        QCOMPARE(form->About_HelpMenu->text(), QString::fromUtf8("バージョン情報(&A)..."));
        QCOMPARE(form->Cut_EditMenu->shortcut(), QKeySequence(QStringLiteral("Ctrl+X")));
        QCOMPARE(form->Copy_EditMenu->shortcut(), QKeySequence(QStringLiteral("Ctrl+C")));
        QCOMPARE(form->Paste_EditMenu->shortcut(), QKeySequence(QStringLiteral("Ctrl+V")));
        QVERIFY(form->N3->isSeparator());
        const QList<QAction *> view = form->Show_Menu->actions();
        // The full list fixes the order and the place of the separator, and rules out extra
        // entries.
        QCOMPARE(view, (QList<QAction *>{form->Def_ToolBar_ShowMenu, form->Font_ToolBar_ShowMenu, form->N3,
                                         form->Font_ShowMenu}));
    }

    void pointingAtAButtonShowsItsLongHint_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("tooltip");
        QTest::addColumn<QString>("status");
        // Uses the widget name as the row label too, and reads the literals as UTF-8 because the
        // hints are Japanese.
        auto row = [](const char *name, const char *tip, const char *status) {
            QTest::newRow(name) << QString::fromLatin1(name) << QString::fromUtf8(tip) << QString::fromUtf8(status);
        };
        row("Cut_SpeedButton", "切り取り", "選択されたセルの値をクリップボードにコピー");
        row("Copy_SpeedButton", "コピー", "選択されたセルの値をクリップボードにコピー");
        row("Paset_SpeedButton", "貼り付け", "選択されたセルにクリップボードの内容を貼り付け");
        row("Commit_SpeedButton", "コミット", "トランザクションをコミット");
        row("RollBack_SpeedButton", "ロールバック", "トランザクションをロールバック");
        row("Bold_SpeedButton", "太字", "文字を太字に変更");
        row("Italic_SpeedButton", "斜体", "文字を斜体に変更");
        row("UnderLine_SpeedButton", "下線", "文字に下線を引く");
        row("ChatColor_SpeedButton", "色", "文字の色を変更");
        // From here on the widgets have no hint of their own; pointing at them must empty the
        // status bar instead of leaving the previous text.
        row("SpeedButton1", "", "");
        row("TreeView1", "", "");
        row("FontSize_ComboBox", "", "");
    }
    void pointingAtAButtonShowsItsLongHint()
    {
        QFETCH(QString, name);
        QFETCH(QString, tooltip);
        QFETCH(QString, status);
        auto form = newForm();
        auto *widget = form->findChild<QWidget *>(name);
        QVERIFY(widget);
        // The tooltip is the short form of the hint, the status bar shows the long one.
        QCOMPARE(widget->toolTip(), tooltip);
        // Start from a place with a hint so that an empty hint is a real change.
        QTest::mouseMove(form->Commit_SpeedButton);
        // The hint arrives through events, so the check has to wait for it. The button is disabled
        // at the start, which means that disabled widgets must report their hints as well. In the
        // row for this very button the second move changes nothing and the text simply stays.
        QTRY_COMPARE(form->StatusBar1->currentMessage(), QString::fromUtf8("トランザクションをコミット"));
        QTest::mouseMove(widget);
        QTRY_COMPARE(form->StatusBar1->currentMessage(), status);
    }

    void highlightedMenuItemsShowTheirHintUntilTheMenuCloses_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("hint");
        QTest::newRow("exit") << "Exit_FileMenu" << QString::fromUtf8("アプリケーションを終了");
        QTest::newRow("view toolbar") << "Def_ToolBar_ShowMenu"
                                      << QString::fromUtf8("標準ツールバーを表示するか否か");
        QTest::newRow("font") << "Font_ShowMenu" << QString::fromUtf8("表示されている文字の設定を変更");
        QTest::newRow("about") << "About_HelpMenu" << QString::fromUtf8("アプリケーションのバージョン情報");
        // Disabled before a table opens, and still highlighted with their hints.
        QTest::newRow("cut, disabled") << "Cut_EditMenu" << QString::fromUtf8("選択されたセルをクリップボードに切り取り");
        QTest::newRow("copy, disabled") << "Copy_EditMenu" << QString::fromUtf8("選択されたセルをクリップボードにコピー");
        QTest::newRow("paste, disabled") << "Paste_EditMenu"
                                         << QString::fromUtf8("選択されたセルにクリップボードの内容を貼り付け");
    }
    void highlightedMenuItemsShowTheirHintUntilTheMenuCloses()
    {
        QFETCH(QString, name);
        QFETCH(QString, hint);
        auto form = newForm();
        auto *action = form->findChild<QAction *>(name);
        QVERIFY(action);
        // A first guess from the parent, left empty when the action belongs to the form. The loop
        // below then prefers the menu that really lists the action.
        auto *menu = qobject_cast<QMenu *>(action->parent() == form.get() ? nullptr : action->parent());
        for (QMenu *m : {form->File_Menu, form->Edit_Menu, form->Show_Menu, form->Help_Menu})
            if (m->actions().contains(action))
                menu = m;
        QVERIFY(menu);
        // Opened directly and not through the menu bar, so the title's own hint plays no part.
        // popup() returns at once, which leaves the test free to send keys.
        menu->popup(form->mapToGlobal(QPoint(10, 10)));
        QVERIFY(QTest::qWaitForWindowExposed(menu));
        // Walk the highlight down to the item with the keyboard, as a user may.
        for (int i = 0; i < menu->actions().size() && menu->activeAction() != action; ++i)
            QTest::keyClick(menu, Qt::Key_Down);
        // The walk above stops after as many presses as the menu has entries, so an item that the
        // keys cannot reach fails here instead of looping for ever.
        QCOMPARE(menu->activeAction(), action);
        QTRY_COMPARE(form->StatusBar1->currentMessage(), hint);
        menu->hide();
        // Closing the menu must clear the hint, not leave the one of the last item.
        QTRY_COMPARE(form->StatusBar1->currentMessage(), QString());
    }

    void menuTitlesShowTheirHint_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("hint");
        QTest::newRow("file") << "File_Menu" << QString::fromUtf8("ファイル関連");
        QTest::newRow("edit") << "Edit_Menu" << QString::fromUtf8("編集関連");
        QTest::newRow("view") << "Show_Menu" << QString::fromUtf8("表示関連");
        QTest::newRow("help") << "Help_Menu" << QString::fromUtf8("ヘルプ関連");
    }
    void menuTitlesShowTheirHint()
    {
        QFETCH(QString, name);
        QFETCH(QString, hint);
        auto form = newForm();
        auto *menu = form->findChild<QMenu *>(name);
        QVERIFY(menu);
        // In the coordinates of the menu bar, which is also the widget that receives the mouse
        // events below.
        const QPoint title = form->MainMenu1->actionGeometry(menu->menuAction()).center();
        // Pointing at the title highlights it.
        QTest::mouseMove(form->Commit_SpeedButton);
        QTRY_COMPARE(form->StatusBar1->currentMessage(), QString::fromUtf8("トランザクションをコミット"));
        QTest::mouseMove(form->MainMenu1, title);
        QTRY_COMPARE(form->StatusBar1->currentMessage(), hint);
        // A move within the same title must neither clear nor replace the hint. The queue is
        // drained first and the text compared once, because a waiting check would pass at once on
        // the text that is already there.
        QTest::mouseMove(form->MainMenu1, title + QPoint(1, 0));
        drainEventQueue();
        QCOMPARE(form->StatusBar1->currentMessage(), hint);
        // Opening it keeps the title's hint until an item is highlighted.
        QTest::mouseClick(form->MainMenu1, Qt::LeftButton, {}, title);
        QTRY_VERIFY(menu->isVisible());
        // The menu is open but nothing in it is highlighted yet, so the title's text must have
        // survived the click.
        QCOMPARE(form->StatusBar1->currentMessage(), hint);
        menu->hide();
        QTRY_COMPARE(form->StatusBar1->currentMessage(), QString());
    }

    // A keyboard user starts in the font name box and Tab walks the font
    // boxes, then the tree (the grid is hidden with no table open), and back.
    void focusStartsInTheFontNameBoxAndTabGoesOnToTheTree()
    {
        auto form = newForm();
        QApplication::setActiveWindow(form.get());
        // Keyboard focus is given only in an active window, so without this wait the first focus
        // check could find nothing.
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        // The component that holds the focus, also when one of its parts has it.
        auto focused = [&form]() -> QWidget * {
            // Climbs from the widget with the focus to the first listed component. When the line
            // edit inside the font name box has the focus, the walk ends at the box; when nothing
            // listed is on the way, the result is null.
            for (QWidget *w = QApplication::focusWidget(); w; w = w->parentWidget()) {
                for (QWidget *component : std::initializer_list<QWidget *>{
                         form->FontName_ComboBox, form->FontSize_ComboBox, form->TreeView1, form->DBGrid1})
                    if (w == component)
                        return w;
            }
            return nullptr;
        };
        QTRY_COMPARE(focused(), form->FontName_ComboBox);
        // Three presses of Tab make the full round: name box to size box, to the tree, and back to
        // the name box.
        for (QWidget *next : std::initializer_list<QWidget *>{form->FontSize_ComboBox, form->TreeView1,
                                                              form->FontName_ComboBox}) {
            // The key goes to the inner widget that really has the focus, as a key from the window
            // system would.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QTRY_COMPARE(focused(), next);
        }
    }

    void closingDeletesTheNameMapAndEnds()
    {
        auto form = newForm();
        QFile map(m_folder->filePath(QStringLiteral("Temp_Table.dat")));
        // Written after the window exists, so its removal can be credited to the close and not to
        // the start.
        QVERIFY(map.open(QIODevice::WriteOnly));
        map.write("[name]\r\nA=A\r\n");
        map.close();
        QVERIFY(form->close());
        QVERIFY(!map.exists());
        QVERIFY(m_boxes->boxes.isEmpty());
    }

    // The file is absent here, and failing to delete it must not be reported to the user.
    void closingWithoutANameMapGivesNoMessage()
    {
        auto form = newForm();
        QVERIFY(form->close());
        QVERIFY(m_boxes->boxes.isEmpty());
    }

    void exitMenuClosesTheWindow()
    {
        auto form = newForm();
        form->Exit_FileMenu->trigger();
        // Triggering the action runs the close directly, so no waiting is needed.
        QVERIFY(!form->isVisible());
    }

    // Closing the main window ends the message loop after the close, whatever
    // other window is left: Qt would wait for the last one.
    void closingEndsTheMessageLoop_data()
    {
        QTest::addColumn<QString>("left");
        QTest::newRow("no other window") << QString();
        QTest::newRow("a floating toolbar") << QStringLiteral("toolbar");
        QTest::newRow("another top-level window") << QStringLiteral("window");
    }
    void closingEndsTheMessageLoop()
    {
        QFETCH(QString, left);
        auto form = newForm();
        // Exists in each row but is shown in just one of them; while hidden it does not count as
        // an open window.
        QWidget other;
        if (left == QLatin1String("toolbar")) {
            // A floating toolbar is a top-level window of its own, so it can still be visible when
            // the main window closes.
            form->ToolBar2->setFloating(true);
            QVERIFY(QTest::qWaitForWindowExposed(form->ToolBar2));
        } else if (left == QLatin1String("window")) {
            other.show();
            QVERIFY(QTest::qWaitForWindowExposed(&other));
        }
        // Fires once Run() is processing events. Triggered before that, the exit would come while
        // there is no loop to end.
        QTimer::singleShot(0, form.get(), [&form] { form->Exit_FileMenu->trigger(); });
        // A loop still running after five seconds ends with 1.
        QTimer giveUp;
        giveUp.setSingleShot(true);
        connect(&giveUp, &QTimer::timeout, [] { QCoreApplication::exit(1); });
        giveUp.start(5000);
        const int code = Application::instance().Run();
        // What Qt queues for its own quit would reach the next case.
        QCoreApplication::removePostedEvents(qApp, QEvent::Quit);
        // 0 comes from the close of the window and 1 from the timer above, so a loop that had to
        // be stopped by force fails here.
        QCOMPARE(code, 0);
        QVERIFY(!form->isVisible());
    }

    void treeStartsWithTheRootForAnEngineWithoutAliases()
    {
        auto form = newForm();
        QCOMPARE(form->TreeView1->topLevelItemCount(), 1);
        QCOMPARE(form->TreeView1->topLevelItem(0)->text(0), QString::fromUtf8("データベース"));
        // The alias file written by init() is empty, so the root has nothing below it.
        QCOMPARE(form->TreeView1->topLevelItem(0)->childCount(), 0);
    }

    // Stored values are applied in turn during creation. Top=50 takes effect, Width=abc raises a
    // conversion error that is shown in a box, and the later steps are skipped: the hint handler,
    // the start index and the tree. The window still appears.
    void aBadStoredNumberStopsCreationBeforeTheHintsAndTheTree()
    {
        // The file has to be there before newForm(), since creation reads it.
        QFile settings(m_folder->filePath(QStringLiteral("Quorvel.ini")));
        QVERIFY(settings.open(QIODevice::WriteOnly));
        settings.write("[MainForm]\r\nTop=50\r\nWidth=abc\r\n");
        settings.close();
        auto form = newForm();
        // The full stop is added by the error box, because the message ends in a character that
        // sorts after it.
        QCOMPARE(m_boxes->texts(), QStringList{QString::fromUtf8("'abc' は整数ではありません.")});
        QCOMPARE(m_boxes->boxes[0].caption, QStringLiteral("Quorvel"));
        QVERIFY(!Application::instance().OnHint);
        // A normal start gives -1, so the step that sets it was not reached either.
        QCOMPARE(form->tableEditor().CurrentDatabaseIndex(), 0); // the value the program is loaded with
        QCOMPARE(form->tableEditor().TableModified(), false);
        QCOMPARE(form->TreeView1->topLevelItemCount(), 0);
        // The steps before the failing key stay applied.
        QCOMPARE(form->frameGeometry().top(), 50);
        QTest::mouseMove(form->Commit_SpeedButton);
        // Without a handler the bar must stay empty. The queue is drained first so that a late
        // hint would be seen.
        drainEventQueue();
        QCOMPARE(form->StatusBar1->currentMessage(), QString());
        // The window still works and closes normally.
        QVERIFY(form->close());
    }

    void hintHandlerIsInstalledByCreation()
    {
        auto form = newForm();
        // cleanup() clears the handler after each case, so one found here was set by this window.
        QVERIFY(Application::instance().OnHint);
    }

    // The application outlives the window: a hint after the close must not
    // reach the destroyed status bar.
    void hintHandlerLeavesWithTheForm()
    {
        // Destroys the window at once, so what follows runs with the application object alone.
        newForm().reset();
        QVERIFY(!Application::instance().OnHint);
        // A handler left behind would be called here and write to the destroyed status bar.
        Application::instance().setHint(QStringLiteral("after the window"));
        // Leaves the shared hint empty again.
        Application::instance().setHint(QString());
    }
};

QTEST_MAIN(MainFormTest)
#include "tst_mainform.moc"

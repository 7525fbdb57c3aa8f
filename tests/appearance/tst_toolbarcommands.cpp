/*
 * Checks that the two toolbar items of the view menu, their check marks and the toolbars' hidden
 * state agree. Triggering an item changes mark and toolbar together, while a stored setting, a
 * floating window's close or a style button changes only the toolbar. The mark then stays stale
 * until the menu next opens, so the tests open it through a shared helper before reading or
 * relying on marks.
 */
#include "FormFixture.h"
#include "app/ToolBar.h"

#include <QAction>
#include <QMenu>
#include <QToolButton>

class ToolbarCommandsTest : public QObject {
    Q_OBJECT

    static void openViewMenu(TMainForm &form)
    {
        // popup() returns at once, unlike exec(), yet still emits aboutToShow, so the test can go
        // on without a user closing the menu.
        form.Show_Menu->popup(form.mapToGlobal(QPoint(20, 20)));
        form.Show_Menu->hide();
    }

private Q_SLOTS:
    void itemsFlipTheirToolbarAndMark_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("bar");
        QTest::addRow("standard") << "Def_ToolBar_ShowMenu" << "ToolBar1";
        QTest::addRow("font") << "Font_ToolBar_ShowMenu" << "ToolBar2";
    }
    void itemsFlipTheirToolbarAndMark()
    {
        QFETCH(QString, item);
        QFETCH(QString, bar);
        FormFixture f;
        auto *action = f.form->findChild<QAction *>(item);
        auto *toolBar = f.form->findChild<ToolBar *>(bar);
        openViewMenu(*f.form);
        action->trigger();
        QVERIFY(!action->isChecked());
        // isHidden() reads the toolbar's own hidden flag, so the result doesn't depend on whether
        // the form is on screen.
        QVERIFY(toolBar->isHidden());
        action->trigger();
        QVERIFY(action->isChecked());
        QVERIFY(!toolBar->isHidden());
    }

    void storedFalseHidesTheToolbarAndTheMarkFollowsWhenTheMenuOpens()
    {
        FormFixture f("[MainForm]\r\nDefToolBar=false\r\n");
        QVERIFY(f.form->ToolBar1->isHidden());
        QVERIFY(!f.form->ToolBar2->isHidden());
        QVERIFY(f.form->Def_ToolBar_ShowMenu->isChecked()); // not yet aligned
        openViewMenu(*f.form);
        QVERIFY(!f.form->Def_ToolBar_ShowMenu->isChecked());
        QVERIFY(f.form->Font_ToolBar_ShowMenu->isChecked());
    }

    void closedFloatingToolbarComesBackWhereItWas()
    {
        FormFixture f;
        ToolBar *bar = f.form->ToolBar2;
        bar->setFloating(true);
        bar->move(300, 250);
        QTRY_VERIFY(bar->isVisible());
        QCOMPARE(bar->windowTitle(), QString::fromUtf8("フォント　ツールバー"));
        // Read only once the window is visible, and from the bar itself, as a window manager may
        // adjust the requested 300, 250.
        const QPoint place = bar->pos();
        bar->close(); // the floating window's close button
        QVERIFY(bar->isHidden());
        openViewMenu(*f.form);
        QVERIFY(!f.form->Font_ToolBar_ShowMenu->isChecked());
        f.form->Font_ToolBar_ShowMenu->trigger();
        QVERIFY(f.form->Font_ToolBar_ShowMenu->isChecked());
        QVERIFY(bar->isFloating());
        QTRY_VERIFY(bar->isVisible());
        QCOMPARE(bar->pos(), place);
    }

    void styleButtonBringsBackAToolbarStoredAsShown()
    {
        FormFixture f;
        openViewMenu(*f.form);
        f.form->Def_ToolBar_ShowMenu->trigger();
        QVERIFY(f.form->ToolBar1->isHidden());
        f.form->Bold_SpeedButton->click();
        QVERIFY(!f.form->ToolBar1->isHidden());
        QVERIFY(!f.form->Def_ToolBar_ShowMenu->isChecked()); // until the menu opens again
        openViewMenu(*f.form);
        QVERIFY(f.form->Def_ToolBar_ShowMenu->isChecked());
    }
};

QTEST_MAIN(ToolbarCommandsTest)
#include "tst_toolbarcommands.moc"

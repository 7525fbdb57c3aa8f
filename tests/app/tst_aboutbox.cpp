/*
 * Checks the about box's texts, frame, placement and keys, opening it through the main form's menu
 * action or by ShowModal(). Both block while the box is open, so each test first gives a
 * ModalScript a handler that plays the user; the handler's return value comes back as the modal
 * result, with -1 marking a step that failed. The main form and one box are built once for all
 * tests, after the folder settings they start with. Tests of placement, minimising and keys build
 * a box of their own, so no earlier position or focus carries over.
 */
#include "ModalScript.h"
#include "about/TAboutBox.h"
#include "app/TMainForm.h"
#include "platform/Application.h"
#include "platform/ExecutableFolder.h"

#include <QAction>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

class AboutBoxTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_folder;
    // Declared after m_folder, so the form is destroyed while the folder still exists.
    std::unique_ptr<TMainForm> m_form;
    std::unique_ptr<TAboutBox> m_box;

private Q_SLOTS:
    void initTestCase()
    {
        // Both settings must precede the form's construction. none.ini is never created, so the
        // form starts without the user's own aliases.
        setExecutableFolderOverride(m_folder.path());
        qputenv("QUORVEL_ALIASES", m_folder.filePath(QStringLiteral("none.ini")).toLocal8Bit());
        m_form = std::make_unique<TMainForm>();
        m_box = std::make_unique<TAboutBox>();
        m_form->show();
    }
    void cleanupTestCase()
    {
        m_box.reset();
        m_form.reset();
    }

    void showsTheSameTextsEveryTime()
    {
        ModalScript script;
        QStringList seen;
        const TAboutBox *first = nullptr;
        bool same = true;
        script.onDialog = [&](QDialog &dialog) -> int {
            auto &box = static_cast<TAboutBox &>(dialog);
            if (!first)
                first = &box;
            // Once a later box has another address than the first, this stays false for the rest
            // of the loop.
            same = same && &box == first;
            seen << box.windowTitle() + box.ProductName->text() + box.Version->text();
            return 1;
        };
        // trigger() returns only after the box has closed, so each pass adds one entry to seen.
        for (int i = 0; i < 3; ++i)
            m_form->About_HelpMenu->trigger();
        QCOMPARE(seen.size(), 3);
        QVERIFY(same);
        QCOMPARE(seen[0], QString::fromUtf8("ﾊﾞｰｼﾞｮﾝ情報Ｑｕｏｒｖｅｌ") + QString::fromUtf8("Version　1.0"));
        QCOMPARE(seen[2], seen[0]);
        QCOMPARE(m_box->size(), QSize(298, 218));
        // A dialog frame: fixed size, a close button, no minimise or maximise.
        const Qt::WindowFlags flags = m_box->windowFlags();
        QVERIFY(flags & Qt::WindowCloseButtonHint);
        QVERIFY(!(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
        // Equal minimum and maximum sizes are what keeps the user from resizing it.
        QCOMPARE(m_box->minimumSize(), m_box->maximumSize());
    }

    void opensCentredOnTheScreenThenWhereItWasLeft()
    {
        ModalScript script;
        QPoint firstPlace;
        script.onDialog = [&](QDialog &dialog) {
            firstPlace = dialog.pos();
            dialog.move(37, 41); // the user drags it away
            return 1;
        };
        TAboutBox box;
        box.ShowModal();
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        const QSize outer = box.frameGeometry().size();
        // An outer width of 300 on a screen 800 wide gives x = 250. A box larger than the screen
        // would give a negative value, which qMax turns into 0 so that its top left corner stays
        // reachable.
        QCOMPARE(firstPlace, QPoint(qMax(0, (screen.width() - outer.width()) / 2),
                                    qMax(0, (screen.height() - outer.height()) / 2)));
        QPoint secondPlace;
        // Replaces the first handler, which would move the box again.
        script.onDialog = [&](QDialog &dialog) {
            secondPlace = dialog.pos();
            return 1;
        };
        box.ShowModal();
        QCOMPARE(secondPlace, QPoint(37, 41));
    }

    // A window manager that minimises the modal box anyway gets it back at once.
    void minimisedBoxIsRestoredAtOnce()
    {
        ModalScript script;
        bool restored = false;
        script.onDialog = [&](QDialog &dialog) {
            // The box must be on screen before it can be minimised.
            dialog.show();
            if (!QTest::qWaitForWindowExposed(&dialog))
                return -1;
            dialog.setWindowState(Qt::WindowMinimized);
            restored = QTest::qWaitFor([&] { return !dialog.isMinimized() && dialog.isVisible(); });
            dialog.done(1);
            return dialog.result();
        };
        TAboutBox box;
        QCOMPARE(box.ShowModal(), 1);
        QVERIFY(restored);
    }

    void escapeLeavesItOpenAndEnterCloses()
    {
        ModalScript script;
        bool openAfterEscape = false;
        script.onDialog = [&](QDialog &dialog) {
            dialog.show();
            if (!QTest::qWaitForWindowExposed(&dialog))
                return -1;
            QTest::keyClick(&dialog, Qt::Key_Escape);
            openAfterEscape = dialog.isVisible();
            // The key goes to the focused widget, as a real one would, and to the dialog only if
            // nothing has the focus. The last check shows that widget to be the OK button.
            QTest::keyClick(dialog.focusWidget() ? dialog.focusWidget() : &dialog, Qt::Key_Return);
            return dialog.isVisible() ? -1 : dialog.result();
        };
        TAboutBox box;
        QCOMPARE(box.ShowModal(), 1);
        QVERIFY(openAfterEscape);
        QCOMPARE(box.focusWidget(), static_cast<QWidget *>(box.OKButton));
    }
};

QTEST_MAIN(AboutBoxTest)
#include "tst_aboutbox.moc"

/*
 * Checks how errors and questions reach the user: exception boxes, message boxes, the keys that
 * end them, Qt's translated dialogs and the hint text helpers. Many cases put a ModalScript on the
 * stack, which records the boxes and answers them, so no window has to be operated. The real-box
 * cases instead register a callback with whenModalShown before they open the box, because
 * MessageDlg and HandleException return only after the box has ended. The application object is
 * shared by the whole run, so its title is set once and a handler bound to a case's locals is
 * removed within that case.
 */
#include "EventQueue.h"
#include "ModalScript.h"
#include "RealModal.h"
#include "platform/Application.h"
#include "platform/Exceptions.h"
#include "platform/MessageDlg.h"
#include "platform/QtTranslations.h"

#include <QApplication>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

namespace {

// Ways to answer a box without clicking one of its buttons.
enum class Gesture { Escape, CloseRequest, Enter };

// Names are compared whole, so "yes no cancel" is not caught by the "yes no" branch. The name "ok"
// has no branch of its own and ends in the last return, as would an unknown name, so a new set
// needs its own branch.
TMsgDlgButtons buttonSet(const QString &name)
{
    if (name == QLatin1String("yes no"))
        return {mbYes, mbNo};
    if (name == QLatin1String("ok cancel"))
        return {mbOK, mbCancel};
    if (name == QLatin1String("yes no cancel"))
        return {mbYes, mbNo, mbCancel};
    if (name == QLatin1String("yes"))
        return {mbYes};
    return {mbOK};
}

} // namespace
// QFETCH carries table values in a QVariant, which needs the type registered. The macro has to
// stand at global scope, after the anonymous namespace is closed.
Q_DECLARE_METATYPE(Gesture)

class ErrorBoxTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { Application::instance().setTitle(QStringLiteral("Quorvel")); }

    // A stop is added when the last character sorts after '.' (0x2E). So 'c' (0x63), '1' (0x31)
    // and the ideographic stop (U+3002) get one, while ')' (0x29), '!' (0x21), '-' (0x2D) and '.'
    // itself do not. An empty message stays empty.
    void fullStopFollowsTheLastCharacter_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        QTest::addRow("letter") << "abc" << "abc.";
        QTest::addRow("full stop") << "abc." << "abc.";
        QTest::addRow("closing parenthesis") << "I/O (5)" << "I/O (5)";
        QTest::addRow("ideographic full stop") << QString::fromUtf8("更新しますか。")
                                               << QString::fromUtf8("更新しますか。.");
        QTest::addRow("digit sorts after the stop") << "code 1" << "code 1.";
        QTest::addRow("exclamation sorts before") << "stop!" << "stop!";
        QTest::addRow("hyphen sorts before") << "a-" << "a-";
        QTest::addRow("empty") << "" << "";
    }
    void fullStopFollowsTheLastCharacter()
    {
        QFETCH(QString, message);
        QFETCH(QString, shown);
        ModalScript boxes;
        Application::instance().HandleException(Exception(message));
        // QCOMPARE leaves the function on failure, so the index 0 used below is valid whenever it
        // is reached.
        QCOMPARE(boxes.boxes.size(), 1);
        QCOMPARE(boxes.boxes[0].text, shown);
        QCOMPARE(boxes.boxes[0].caption, QStringLiteral("Quorvel"));
        QCOMPARE(boxes.boxes[0].icon, ModalSeam::Icon::Error);
        QCOMPARE(boxes.boxes[0].buttons, QStringList{QStringLiteral("OK")});
    }

    // The guard swallows EAbort without a box and shows a std::exception by its what() text, to
    // which the full stop rule applies as well: "std failure" becomes "std failure.".
    void abortIsSilentAndGuardKeepsGoing()
    {
        ModalScript boxes;
        QStringList ran;
        Application::instance().guard([&ran] {
            ran << QStringLiteral("abort");
            throw EAbort();
        });
        Application::instance().guard([&ran] {
            ran << QStringLiteral("std");
            throw std::runtime_error("std failure");
        });
        // Runs after both exceptions to show that neither of them stops later work.
        Application::instance().guard([&ran] { ran << QStringLiteral("next"); });
        QCOMPARE(ran, (QStringList{QStringLiteral("abort"), QStringLiteral("std"), QStringLiteral("next")}));
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("std failure.")});
    }

    // Three equal errors deferred before the loop runs must collapse into one box.
    void deferredErrorsAreShownOnceBackInTheLoop()
    {
        ModalScript boxes;
        for (int i = 0; i < 3; ++i)
            Application::instance().deferException(EDatabaseError(QStringLiteral("server gone")));
        // deferException itself may not open a box; showing it waits for the event loop.
        QVERIFY(boxes.boxes.isEmpty());
        QTRY_COMPARE(boxes.texts(), QStringList{QStringLiteral("server gone.")});
        // The comparison above succeeds as soon as one box is there. Draining the queue gives a
        // second or third box the chance to appear before the count is checked.
        drainEventQueue();
        QCOMPARE(boxes.boxes.size(), 1);
    }

    void messageDlgCaptionsAndButtons_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("caption");
        QTest::addRow("warning") << int(mtWarning) << QString::fromUtf8("警告");
        QTest::addRow("error") << int(mtError) << QString::fromUtf8("エラー");
        QTest::addRow("information") << int(mtInformation) << QString::fromUtf8("情報");
        QTest::addRow("confirmation") << int(mtConfirmation) << QString::fromUtf8("確認");
    }
    void messageDlgCaptionsAndButtons()
    {
        QFETCH(int, type);
        QFETCH(QString, caption);
        ModalScript boxes;
        // The script finds the button by its caption, accelerator included, and needs the answer
        // before MessageDlg opens the box.
        boxes.answer(QString::fromUtf8("いいえ(&N)"));
        const int result = MessageDlg(QStringLiteral("text"), TMsgDlgType(type), {mbYes, mbNo, mbOK, mbCancel});
        QCOMPARE(result, int(mrNo));
        QCOMPARE(boxes.boxes[0].caption, caption);
        // The lists are compared in order, so this fixes the sequence of the buttons as well as
        // their captions.
        QCOMPARE(boxes.boxes[0].buttons, (QStringList{QString::fromUtf8("はい(&Y)"), QString::fromUtf8("いいえ(&N)"),
                                                      QStringLiteral("OK"), QString::fromUtf8("キャンセル")}));
    }

    // Esc and the close button press the cancel button, else No, else OK.
    void escapeButtonOfEveryButtonSet_data()
    {
        QTest::addColumn<QString>("buttons");
        QTest::addColumn<int>("closed"); // the result of Esc or the close button; mrNone: cannot be closed
        QTest::addRow("pending-changes question") << "yes no" << int(mrNo);
        QTest::addRow("delete question") << "ok cancel" << int(mrCancel);
        QTest::addRow("error box") << "ok" << int(mrOk);
        QTest::addRow("cancel before no") << "yes no cancel" << int(mrCancel);
        // Yes is neither Cancel, No nor OK, so this set has nothing for Esc to press; mrNone sends
        // the row down the separate branch of the test.
        QTest::addRow("yes alone") << "yes" << int(mrNone);
    }
    void escapeButtonOfEveryButtonSet()
    {
        QFETCH(QString, buttons);
        QFETCH(int, closed);
        ModalScript boxes;
        // A box that cannot be closed cannot be tested by closing it. It gets no scripted answer
        // here, and the recorded escape button of -1 stands for none.
        if (closed == mrNone) {
            MessageDlg(QStringLiteral("q"), mtConfirmation, buttonSet(buttons));
            QCOMPARE(boxes.boxes[0].escapeButton, -1);
            return;
        }
        boxes.close();
        QCOMPARE(MessageDlg(QStringLiteral("q"), mtConfirmation, buttonSet(buttons)), closed);
    }

    // The real box, driven by keys and by the window system's close request.
    void realBoxAnswersKeysAndTheCloseRequest_data()
    {
        QTest::addColumn<QString>("buttons");
        QTest::addColumn<Gesture>("gesture");
        QTest::addColumn<int>("result");
        QTest::addRow("question, Esc") << "yes no" << Gesture::Escape << int(mrNo);
        QTest::addRow("question, close button") << "yes no" << Gesture::CloseRequest << int(mrNo);
        QTest::addRow("question, Enter") << "yes no" << Gesture::Enter << int(mrYes);
        QTest::addRow("delete, Esc") << "ok cancel" << Gesture::Escape << int(mrCancel);
        QTest::addRow("delete, close button") << "ok cancel" << Gesture::CloseRequest << int(mrCancel);
        QTest::addRow("delete, Enter") << "ok cancel" << Gesture::Enter << int(mrOk);
        QTest::addRow("error, Esc") << "ok" << Gesture::Escape << int(mrOk);
    }
    void realBoxAnswersKeysAndTheCloseRequest()
    {
        QFETCH(QString, buttons);
        QFETCH(Gesture, gesture);
        QFETCH(int, result);
        QObject owner;
        QString caption;
        QStringList captions;
        bool stayedOpen = false;
        // Runs while MessageDlg below is still waiting, so the locals captured by reference are
        // alive.
        whenModalShown<QMessageBox>(&owner, [&](QMessageBox *box) {
            caption = box->windowTitle();
            for (QAbstractButton *b : box->buttons())
                captions << b->text();
            switch (gesture) {
            case Gesture::Escape: QTest::keyClick(box, Qt::Key_Escape); break;
            case Gesture::CloseRequest: requestClose(box); break;
            case Gesture::Enter: QTest::keyClick(box, Qt::Key_Return); break;
            }
            // A box that ignored the gesture would never end: note it and end it.
            QMetaObject::invokeMethod(box, [box, &stayedOpen] {
                // Queued, so that whatever the gesture itself posted to the loop earlier is
                // handled first. With the box as context, the call is dropped if the box is
                // destroyed before its turn.
                if (box->isVisible()) {
                    stayedOpen = true;
                    box->buttons().first()->click();
                }
            }, Qt::QueuedConnection);
        });
        const int answer = MessageDlg(QStringLiteral("q"), mtConfirmation, buttonSet(buttons));
        // Checked before the answer, because the rescue click can give the expected result by
        // accident: for "ok" with Esc both the gesture and the click on the first button yield
        // mrOk.
        QVERIFY(!stayedOpen);
        QCOMPARE(answer, result);
        QCOMPARE(caption, QString::fromUtf8("確認"));
        QVERIFY(!captions.isEmpty());
    }

    // Without an escape button neither Esc nor the close request ends the box.
    void realBoxWithoutEscapeButtonStaysOpen()
    {
        QObject owner;
        bool openAfterEscape = false;
        bool openAfterClose = false;
        whenModalShown<QMessageBox>(&owner, [&](QMessageBox *box) {
            QTest::keyClick(box, Qt::Key_Escape);
            // Lets a close that was merely queued take effect before the visibility is read.
            drainEventQueue();
            openAfterEscape = box->isVisible();
            requestClose(box);
            drainEventQueue();
            openAfterClose = box->isVisible();
            // The click on Yes is what lets MessageDlg return.
            box->buttons().first()->click();
        });
        QCOMPARE(MessageDlg(QStringLiteral("q"), mtConfirmation, {mbYes}), int(mrYes));
        QVERIFY(openAfterEscape);
        QVERIFY(openAfterClose);
    }

    // HandleException waits for its box, so getting past that call already shows that Esc ended
    // it; the text proves it was the error box.
    void theDefaultErrorBoxClosesWithEsc()
    {
        QObject owner;
        QString text;
        whenModalShown<QMessageBox>(&owner, [&](QMessageBox *box) {
            text = box->text();
            QTest::keyClick(box, Qt::Key_Escape);
        });
        Application::instance().HandleException(Exception(QStringLiteral("gone")));
        QCOMPARE(text, QStringLiteral("gone."));
    }

    // Qt's own dialogs and standard buttons speak Japanese, whatever the locale.
    void qtDialogsSpeakJapanese()
    {
        // With English as the default locale, Japanese captions can come from nothing but the
        // installed translation.
        QLocale::setDefault(QLocale(QLocale::English));
        QVERIFY2(installQtTranslations(), "qtbase_ja.qm is not installed (qt6-translations-l10n)");
        // Built after the translation is installed, so the button captions are looked up with it
        // in place.
        QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
        QCOMPARE(buttons.button(QDialogButtonBox::Cancel)->text(), QString::fromUtf8("キャンセル"));
        QColorDialog dialog;
        // Collects the untranslated captions instead of counting them, so a failure prints which
        // ones were left.
        QStringList english;
        for (QAbstractButton *button : dialog.findChildren<QAbstractButton *>())
            if (button->text() == QLatin1String("Cancel") || button->text() == QLatin1String("&Pick Screen Color"))
                english << button->text();
        QCOMPARE(english, QStringList());
    }

    void hintChangesOnlyWhenTheTextChanges()
    {
        // The first "a" counts as one change, the repeated "a" as none and the empty text as the
        // second.
        int calls = 0;
        Application::instance().OnHint = [&calls] { ++calls; };
        Application::instance().setHint(QStringLiteral("a"));
        Application::instance().setHint(QStringLiteral("a"));
        Application::instance().setHint(QString());
        // The handler refers to the local counter and must be gone before the case returns.
        Application::instance().OnHint = nullptr;
        QCOMPARE(calls, 2);
        // The first bar alone divides short from long, so later bars stay in the long part.
        // Without a bar the whole text serves as the long hint.
        QCOMPARE(Application::longHint(QString::fromUtf8("切り取り|選択|された")), QString::fromUtf8("選択|された"));
        QCOMPARE(Application::shortHint(QString::fromUtf8("切り取り|選択")), QString::fromUtf8("切り取り"));
        QCOMPARE(Application::longHint(QStringLiteral("whole")), QStringLiteral("whole"));
    }
};

QTEST_MAIN(ErrorBoxTest)
#include "tst_errorbox.moc"

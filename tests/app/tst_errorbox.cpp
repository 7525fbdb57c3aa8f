#include "ModalScript.h"
#include "platform/Application.h"
#include "platform/Exceptions.h"
#include "platform/MessageDlg.h"

#include <QApplication>
#include <QTest>

class ErrorBoxTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { Application::instance().setTitle(QStringLiteral("Quorvel")); }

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
        QCOMPARE(boxes.boxes.size(), 1);
        QCOMPARE(boxes.boxes[0].text, shown);
        QCOMPARE(boxes.boxes[0].caption, QStringLiteral("Quorvel"));
        QCOMPARE(boxes.boxes[0].icon, ModalSeam::Icon::Error);
        QCOMPARE(boxes.boxes[0].buttons, QStringList{QStringLiteral("OK")});
    }

    void abortIsSilentAndGuardKeepsGoing()
    {
        ModalScript boxes;
        bool after = false;
        Application::instance().guard([] { throw EAbort(); });
        Application::instance().guard([] { throw std::runtime_error("std failure"); });
        after = true;
        QVERIFY(after);
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("std failure.")});
    }

    void deferredErrorsAreShownOnceBackInTheLoop()
    {
        ModalScript boxes;
        for (int i = 0; i < 3; ++i)
            Application::instance().deferException(EDatabaseError(QStringLiteral("server gone")));
        QVERIFY(boxes.boxes.isEmpty());
        QTRY_COMPARE(boxes.texts(), QStringList{QStringLiteral("server gone.")});
        QTest::qWait(20);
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
        boxes.answer(QString::fromUtf8("いいえ(&N)"));
        const int result = MessageDlg(QStringLiteral("text"), TMsgDlgType(type), {mbYes, mbNo, mbOK, mbCancel}, 0);
        QCOMPARE(result, int(mrNo));
        QCOMPARE(boxes.boxes[0].caption, caption);
        QCOMPARE(boxes.boxes[0].buttons, (QStringList{QString::fromUtf8("はい(&Y)"), QString::fromUtf8("いいえ(&N)"),
                                                      QStringLiteral("OK"), QString::fromUtf8("キャンセル")}));
    }

    void closingABoxWithoutAButton()
    {
        ModalScript boxes;
        boxes.answer(QStringLiteral("(closed)")); // no such button: the box was closed
        QCOMPARE(MessageDlg(QStringLiteral("q"), mtConfirmation, {mbYes, mbNo}, 0), int(mrNo));
        boxes.answer(QStringLiteral("(closed)"));
        QCOMPARE(MessageDlg(QStringLiteral("q"), mtConfirmation, {mbOK, mbCancel}, 0), int(mrCancel));
    }

    void hintChangesOnlyWhenTheTextChanges()
    {
        int calls = 0;
        Application::instance().OnHint = [&calls] { ++calls; };
        Application::instance().setHint(QStringLiteral("a"));
        Application::instance().setHint(QStringLiteral("a"));
        Application::instance().setHint(QString());
        Application::instance().OnHint = nullptr;
        QCOMPARE(calls, 2);
        QCOMPARE(Application::longHint(QString::fromUtf8("切り取り|選択|された")), QString::fromUtf8("選択|された"));
        QCOMPARE(Application::shortHint(QString::fromUtf8("切り取り|選択")), QString::fromUtf8("切り取り"));
        QCOMPARE(Application::longHint(QStringLiteral("whole")), QStringLiteral("whole"));
    }
};

QTEST_MAIN(ErrorBoxTest)
#include "tst_errorbox.moc"

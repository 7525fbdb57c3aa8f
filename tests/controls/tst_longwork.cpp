// Long work as the user meets it: the progress box after its delay, its
// cancel by button, Esc and the close button, and user input held off.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "controls/LongWork.h"
#include "controls/ProgressBox.h"
#include "engine/CancelToken.h"
#include "platform/Exceptions.h"

namespace {

// Looks through all top-level windows, since the test is never handed the box. A box that exists
// but is hidden counts as none.
ProgressBox *shownBox()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *box = qobject_cast<ProgressBox *>(widget); box && box->isVisible())
            return box;
    }
    return nullptr;
}

QStringList labelTexts(QWidget *box)
{
    QStringList texts;
    for (QLabel *label : box->findChildren<QLabel *>()) {
        if (label->isVisible())
            texts.append(label->text());
    }
    return texts;
}

enum class CancelBy { Button, Escape, Close };

} // namespace
// The macro lets the enum travel through addColumn and QFETCH. It has to stand at global scope,
// hence after the unnamed namespace.
Q_DECLARE_METATYPE(CancelBy)

class TestLongWork : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { LongWork::install(); }
    void boxShowsAfterTheDelayAndCancelsTheJob_data();
    void boxShowsAfterTheDelayAndCancelsTheJob();
    void userInputIsHeldOffWhileWorkRuns();
    void workThatEndsBeforeTheDelayShowsNoBox();
};

void TestLongWork::boxShowsAfterTheDelayAndCancelsTheJob_data()
{
    QTest::addColumn<CancelBy>("cancelBy");
    QTest::addRow("キャンセル") << CancelBy::Button;
    QTest::addRow("Esc") << CancelBy::Escape;
    QTest::addRow("close button") << CancelBy::Close;
}

void TestLongWork::boxShowsAfterTheDelayAndCancelsTheJob()
{
    QFETCH(CancelBy, cancelBy);
    bool boxAtStart = true;
    QStringList shown;
    QString caption;
    QPointer<ProgressBox> seen;
    // Fires at the first event processing inside run(), before the delay is over. The flag starts
    // as true, so a timer that never fires fails the test as well.
    QTimer::singleShot(0, [&] { boxAtStart = shownBox() != nullptr; });
    QTimer watch;
    watch.setInterval(20);
    connect(&watch, &QTimer::timeout, [&] {
        ProgressBox *box = shownBox();
        // Acts on the first sighting only; later ticks must not cancel a box that is already
        // closing.
        if (!box || seen)
            return;
        seen = box;
        // Caption and labels are copied before the cancel, because the box may be gone afterwards.
        caption = box->windowTitle();
        shown = labelTexts(box);
        if (cancelBy == CancelBy::Button)
            box->cancelButton()->click();
        else if (cancelBy == CancelBy::Escape)
            QTest::keyClick(box, Qt::Key_Escape);
        else
            box->close();
    });
    watch.start();
    int steps = 0;
    // The job has no exit of its own: the loop ends only when the cancel comes out of the token's
    // calls as an exception.
    QVERIFY_THROWS_EXCEPTION(EAbort, LongWork::run([&](CancelToken &token) {
                                 for (;;) {
                                     ++steps;
                                     token.report(QStringLiteral("%1 行").arg(steps));
                                     token.breathe();
                                 }
                             }));
    watch.stop();
    QVERIFY(!boxAtStart);
    // The guarded pointer turns null when the box is deleted, so the copied texts serve as proof
    // that it was there.
    QVERIFY(seen || !shown.isEmpty());
    QCOMPARE(caption, QString::fromUtf8("処理中…"));
    QCOMPARE(shown.size(), 2);
    QCOMPARE(shown.at(0), QString::fromUtf8("処理中…"));
    // How many steps fit in before the box appears depends on timing, so only the ending is
    // compared.
    QVERIFY(shown.at(1).endsWith(QString::fromUtf8(" 行")));
    QVERIFY(!shownBox());
}

void TestLongWork::userInputIsHeldOffWhileWorkRuns()
{
    QLineEdit edit;
    edit.show();
    QVERIFY(QTest::qWaitForWindowExposed(&edit));
    edit.setFocus();
    // The keys are sent from within run(), when the job lets events through.
    QTimer::singleShot(0, [&] { QTest::keyClicks(&edit, QStringLiteral("abc")); });
    QTimer watch;
    watch.setInterval(20);
    connect(&watch, &QTimer::timeout, [&] {
        if (ProgressBox *box = shownBox())
            box->cancelButton()->click();
    });
    watch.start();
    QVERIFY_THROWS_EXCEPTION(EAbort, LongWork::run([](CancelToken &token) {
                                 for (;;)
                                     token.breathe();
                             }));
    QCOMPARE(edit.text(), QString());
    // Once the work is over, typing reaches the field again.
    QTest::keyClicks(&edit, QStringLiteral("abc"));
    // Exactly "abc" also shows that the earlier keys were dropped; had they been kept for later,
    // the text would be "abcabc".
    QCOMPARE(edit.text(), QStringLiteral("abc"));
}

void TestLongWork::workThatEndsBeforeTheDelayShowsNoBox()
{
    bool everShown = false;
    LongWork::run([&](CancelToken &token) {
        for (int i = 0; i < 5; ++i) {
            token.breathe();
            everShown = everShown || shownBox();
        }
    });
    // Gives a box that was still due a chance to appear before the last check.
    QCoreApplication::processEvents();
    QVERIFY(!everShown);
    QVERIFY(!shownBox());
}

QTEST_MAIN(TestLongWork)
#include "tst_longwork.moc"

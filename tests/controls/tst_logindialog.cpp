/*
 * Runs the login prompt twice over: called directly with a scripted user, and by a Session that
 * opens a database alias on a PostgreSQL server. Each test sets m_boxes->onDialog before the
 * prompt runs; that callback gets the dialog, works its fields and returns the result code. What
 * the callback saw goes into locals of the test, which are checked once the prompt has returned.
 */
#include "GridFixture.h"
#include "ModalScript.h"
#include "PostgresEnvironment.h"
#include "controls/LoginDialog.h"
#include "data/Database.h"
#include "platform/Exceptions.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

// The login dialog on its own, and in front of a PostgreSQL server that asks
// a password of its login role (scripts/pg.sh creates it).
class LoginDialogTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ModalScript> m_boxes;

    // Texts a user could read in the dialog, or a log or message could show.
    static QStringList visibleTexts(QDialog &dialog)
    {
        QStringList texts{dialog.windowTitle()};
        for (auto *label : dialog.findChildren<QLabel *>())
            texts << label->text();
        for (auto *button : dialog.findChildren<QPushButton *>())
            texts << button->text();
        for (auto *edit : dialog.findChildren<QLineEdit *>()) {
            // A masked field is left out because nobody can read it. If the password field lost
            // its mask, its text would land in this list and answersThePrompt would find it there.
            if (edit->echoMode() == QLineEdit::Normal)
                texts << edit->text();
        }
        return texts;
    }

private Q_SLOTS:
    // Qt Test calls this before each data row as well, so every row starts with an empty list of
    // dialogs and without the last row's callback, which refers to locals that are gone.
    void init() { m_boxes = std::make_unique<ModalScript>(); }
    void cleanup() { m_boxes.reset(); }

    void answersThePrompt_data()
    {
        QTest::addColumn<bool>("accept");
        QTest::newRow("OK") << true;
        QTest::newRow(u8("キャンセル").toUtf8()) << false;
    }
    // Modal, Japanese, the user prefilled, the password masked; OK hands both
    // over, キャンセル nothing.
    void answersThePrompt()
    {
        QFETCH(bool, accept);
        QStringList seen;
        m_boxes->onDialog = [&](QDialog &dialog) {
            auto *user = dialog.findChild<QLineEdit *>(QStringLiteral("UserName"));
            auto *password = dialog.findChild<QLineEdit *>(QStringLiteral("Password"));
            // Without its fields the dialog is rejected at once. The list seen then stays empty,
            // so the comparison after the prompt fails in the row for cancelling too.
            if (!user || !password)
                return int(QDialog::Rejected);
            // The first three entries are taken before anything is typed, so they show what the
            // prompt itself filled in.
            seen << user->text() << (dialog.isModal() ? "modal" : "modeless")
                 << QString::number(int(password->echoMode()));
            password->setText(QStringLiteral("s3cret"));
            user->setText(u8("編集者"));
            // Taken after the password is typed; earlier, its absence from the texts would prove
            // nothing.
            seen << visibleTexts(dialog).join(QLatin1Char('|'));
            auto *ok = dialog.findChild<QPushButton *>(accept ? QStringLiteral("OkButton") : QStringLiteral("CancelButton"));
            QTest::mouseClick(ok, Qt::LeftButton);
            return dialog.result();
        };
        DialogLoginPrompt prompt;
        QString user = QStringLiteral("editor");
        QString password;
        QCOMPARE(prompt.prompt(u8("人事"), user, password), accept);
        QCOMPARE(m_boxes->dialogs, QStringList{QStringLiteral("LoginDialog")});
        QCOMPARE(seen.mid(0, 3), (QStringList{"editor", "modal", QString::number(int(QLineEdit::Password))}));
        const QString texts = seen.value(3);
        QVERIFY2(texts.contains(u8("人事")) && texts.contains(u8("キャンセル")) && texts.contains(QStringLiteral("OK")),
                 qPrintable(texts));
        QVERIFY(!texts.contains(QStringLiteral("s3cret")));
        // Both fields were changed before either button was clicked, so cancelling has to leave
        // the caller's variables alone: the password empty, the user still "editor".
        QCOMPARE(password, accept ? QStringLiteral("s3cret") : QString());
        QCOMPARE(user, accept ? u8("編集者") : QStringLiteral("editor"));
    }

    void opensADatabaseThatWantsAPassword_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("opens");
        QTest::newRow("right password") << PostgresEnvironment().loginPassword << true;
        QTest::newRow("wrong password") << "not-the-password" << false;
    }
    // The engine asks through the dialog; a refusal never repeats the password.
    void opensADatabaseThatWantsAPassword()
    {
        QFETCH(QString, typed);
        QFETCH(bool, opens);
        const PostgresEnvironment server;
        // A missing server fails the row instead of skipping it.
        QVERIFY2(!server.host.isEmpty() && !server.loginUser.isEmpty(),
                 "no PostgreSQL server with a login role (scripts/test starts one)");
        QTemporaryDir folder;
        QFile aliases(folder.filePath(QStringLiteral("aliases.ini")));
        QVERIFY(aliases.open(QIODevice::WriteOnly));
        // The alias names a user but no password, so the engine has to ask for one.
        aliases.write(QStringLiteral("[Login]\nDriver=POSTGRES\nHost=%1\nPort=%2\nDatabase=postgres\nUser=%3\n")
                          .arg(server.host, server.port, server.loginUser).toUtf8());
        // Closing writes out the buffered text before the session reads the file by its name.
        aliases.close();

        QString prefilled;
        m_boxes->onDialog = [&](QDialog &dialog) {
            prefilled = dialog.findChild<QLineEdit *>(QStringLiteral("UserName"))->text();
            dialog.findChild<QLineEdit *>(QStringLiteral("Password"))->setText(typed);
            return int(QDialog::Accepted);
        };
        // Declared before the session, which keeps a pointer to it, so it is destroyed after the
        // session.
        DialogLoginPrompt prompt;
        Session session;
        session.setAliasFile(aliases.fileName());
        session.setLoginPrompt(&prompt);
        QString failure;
        try {
            Database &database = session.OpenDatabase(QStringLiteral("Login"));
            QCOMPARE(database.DatabaseName(), QStringLiteral("Login"));
        } catch (const Exception &e) {
            failure = e.Message();
        }
        // One dialog in both rows: a wrong password ends in an exception, not in a second
        // question.
        QCOMPARE(m_boxes->dialogs.size(), 1);
        QCOMPARE(prefilled, server.loginUser);
        QCOMPARE(failure.isEmpty(), opens);
        QVERIFY2(!failure.contains(typed), qPrintable(failure));
    }
};

QTEST_MAIN(LoginDialogTest)
#include "tst_logindialog.moc"

/*
 * Opens aliases on a server with a scripted login in place of the dialog, then checks both the
 * outcome and how often the login was asked. The password cases write a temporary alias file and
 * use a session of their own, so that a failed login can't disturb the shared one.
 */
#include "ServerLoginTest.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "ScriptedLogin.h"
#include "data/Database.h"
#include "data/Session.h"
#include "platform/Exceptions.h"

void ServerLoginTest::serverThatTrustsUsIsNotAskedForAPassword()
{
    ScriptedLogin login;
    session().setLoginPrompt(&login);
    session().OpenDatabase(EngineFixture::testAlias());
    // The prompt is installed but must stay unused when the server lets the user in.
    QVERIFY(login.asked.isEmpty());
}

void ServerLoginTest::loginAsksOnlyWhenThePasswordIsDemanded_data()
{
    QTest::addColumn<bool>("answer");
    QTest::addColumn<bool>("rightPassword");
    QTest::addColumn<bool>("opens");
    QTest::addRow("right password") << true << true << true;
    QTest::addRow("wrong password") << true << false << false;
    // The password is right here, so only the refusal to answer can make the login fail.
    QTest::addRow("cancelled") << false << true << false;
}

void ServerLoginTest::loginAsksOnlyWhenThePasswordIsDemanded()
{
    QFETCH(bool, answer);
    QFETCH(bool, rightPassword);
    QFETCH(bool, opens);
    const QString user = fixture().loginUser();
    const QString password = fixture().loginPassword();
    QVERIFY2(!user.isEmpty() && !password.isEmpty(), "the server's login user and password are not set");

    QTemporaryDir folder;
    QFile aliases(folder.filePath(QStringLiteral("aliases.ini")));
    QVERIFY(aliases.open(QIODevice::WriteOnly));
    aliases.write(fixture().loginAliasSection(QStringLiteral("Secured"), user).toUtf8());
    aliases.close();

    Session secured;
    secured.setAliasFile(aliases.fileName());
    ScriptedLogin login;
    login.answer = answer;
    login.password = rightPassword ? password : QStringLiteral("not-the-password");
    secured.setLoginPrompt(&login);

    QStringList names;
    if (opens) {
        secured.GetTableNames(QStringLiteral("Secured"), QString(), true, false, names);
        QCOMPARE(secured.DatabaseCount(), 1);
        QCOMPARE(secured.Databases().front()->DatabaseName(), QStringLiteral("Secured"));
    } else {
        try {
            secured.GetTableNames(QStringLiteral("Secured"), QString(), true, false, names);
            QFAIL("the login went through");
        } catch (const EDatabaseError &e) {
            // This covers the cancelled case too, where the prompt handed over the real password.
            QVERIFY2(!e.Message().contains(login.password), "the message shows the password");
            if (!answer)
                QCOMPARE(e.Message(), QString::fromUtf8("データベース 'Secured' へのログインが取り消されました"));
        }
        // A failed login must not leave a half-open database in the session's list.
        QCOMPARE(secured.DatabaseCount(), 0);
    }
    // Exactly one question in every case: a wrong password is not followed by a second try.
    QCOMPARE(login.asked, QStringList{QStringLiteral("Secured/") + user});
}

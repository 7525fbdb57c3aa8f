// The alias manager's window under a real window manager (openbox on Xvfb,
// run by xsession.sh): the pointer clicks its buttons and keys reach it
// through the X server, as a user's would.
#include "EventQueue.h"
#include "ModalScript.h"
#include "PostgresEnvironment.h"
#include "PostgresServer.h"
#include "XTools.h"
#include "aliasmanager/AliasManagerWindow.h"
#include "controls/LoginDialog.h"

#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Upper bound in milliseconds for each wait on the X server or the window. The QTRY macros and
// qWaitFor return as soon as their condition holds, so only a failing test spends the full 20
// seconds.
constexpr int kWaitMs = 20000;

// Decodes literals as UTF-8. Read as Latin-1, each byte of the Japanese texts would become a
// character of its own and no comparison with the window's labels would match.
QString u8(const char *text)
{
    return QString::fromUtf8(text);
}

// A commented starting file with CR LF and a byte-order mark.
const QByteArray kStart = "\xEF\xBB\xBF; aliases of this machine\r\n"
                          "\r\n"
                          "; the sample\r\n"
                          "[Sample]\r\n"
                          "Driver=SQLITE\r\n"
                          "Database=sample.db\r\n"
                          "Note=kept as it is\r\n"
                          "\r\n"
                          "[人事]\r\n"
                          "Driver=POSTGRES\r\n"
                          "Host=127.0.0.1\r\n"
                          "User=editor\r\n";

// A TCP socket on 127.0.0.1 that takes connections into its backlog and never
// says a word: a server that hangs.
class SilentServer {
public:
    // Listens but never calls accept(). The kernel completes the handshake for a connection in the
    // backlog, so a client's connect succeeds and then waits for an answer. If any call fails, the
    // port stays 0, which the test checks before it goes on.
    SilentServer()
    {
        // SOCK_CLOEXEC keeps the descriptor out of programs this process starts, which could
        // otherwise hold the socket open after the destructor has closed it.
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // Zero initialisation leaves sin_port at 0, which asks the kernel for a free port;
        // getsockname() below then writes the chosen one into the same structure.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        // The order matters and || keeps it: each step needs the one before it to have worked.
        // size is passed by pointer to getsockname() because that call also writes the length
        // back.
        if (m_fd < 0 || ::bind(m_fd, reinterpret_cast<sockaddr *>(&address), size) != 0 || ::listen(m_fd, 8) != 0
            || ::getsockname(m_fd, reinterpret_cast<sockaddr *>(&address), &size) != 0)
            return;
        // The kernel reports the port in network byte order; the alias file needs it as a plain
        // number.
        m_port = ntohs(address.sin_port);
    }
    // Also closes a socket that was created but could not be bound or listened on, since m_fd is
    // set before those steps.
    ~SilentServer()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    int port() const { return m_port; }

private:
    // -1 means there is no socket to close.
    int m_fd = -1;
    // 0 means not listening; a bound TCP socket has a port above 0.
    int m_port = 0;
};

} // namespace

// Each test writes an alias file, opens the window on it, works its controls through click(),
// type() and selectAlias(), and then compares label texts and the file's exact bytes. Dialogs and
// message boxes are answered and recorded by m_modal, so an answer or handler has to be set before
// the click that opens the box. init() and cleanup() run around each test function and each data
// row, so no test sees another's folder or window.
class TestAliasManagerWindow : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void newSqliteAliasIsSavedKeepingEveryOtherByte();
    void nameAnotherAliasHoldsIsRefused();
    void fileChangedBehindItsBackIsRefusedAndReloaded();
    void connectionTestOfASilentServerEndsWhileTheWindowAnswers();
    void passwordTheServerAsksForIsAskedInTheWindow_data();
    void passwordTheServerAsksForIsAskedInTheWindow();
    void closingWithChangesAsks();
    void mariaDbAliasIsEditedOnTheServerPage();

private:
    // Valid only between init() and cleanup(), while m_folder exists.
    QString aliasFile() const { return m_folder->filePath(QStringLiteral("aliases.ini")); }
    void writeAliases(const QByteArray &bytes);
    QByteArray readAliases() const;
    bool openWindow();
    // Finds a control by its object name, at any depth in the window. The result is null if no
    // child has both that name and type T.
    template <class T> T *child(const char *name) const { return m_window->findChild<T *>(QString::fromLatin1(name)); }
    bool click(const char *button);
    bool type(const QString &text);
    void selectAlias(const QString &name);
    void takeShot(const QString &name);

    // Declared first so that, should cleanup() not run, the members are destroyed in the same
    // order it uses: window, modal script, folder.
    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<ModalScript> m_modal;
    std::unique_ptr<AliasManagerWindow> m_window;
};

// Points the ODBC and PostgreSQL settings at files in the temporary folder before a window is
// opened. Without this the machine's own data sources and services could enter the list and upset
// the item counts the tests expect.
void TestAliasManagerWindow::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    QVERIFY(m_folder->isValid());
    // One ODBC data source of this test's own, over the SQLite ODBC driver.
    QFile odbc(m_folder->filePath(QStringLiteral("odbc.ini")));
    QVERIFY(odbc.open(QIODevice::WriteOnly));
    // No test here connects through this source; it only has to appear in the list, so legacy.db
    // is not created.
    odbc.write("[legacy]\nDriver=/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so\nDatabase=" +
               QFile::encodeName(m_folder->filePath(QStringLiteral("legacy.db"))) + "\n");
    // Closing flushes QFile's buffer, so that the entry is on disk before another reader opens the
    // file.
    odbc.close();
    // ODBCSYSINI names the folder of the system-wide files and ODBCINI the user's file. Both have
    // to be redirected, or one of the machine's two lists would remain in view.
    qputenv("ODBCSYSINI", QFile::encodeName(m_folder->path()));
    qputenv("ODBCINI", QFile::encodeName(odbc.fileName()));
    // PostgreSQL services: one the data source above hides (letter case
    // aside), one listed after it; no system-wide file.
    QFile services(m_folder->filePath(QStringLiteral("pg_service.conf")));
    QVERIFY(services.open(QIODevice::WriteOnly));
    services.write("# services of this test\n[LEGACY]\nhost=127.0.0.1\n\n[reports]\nhost=127.0.0.1\ndbname=reports\n");
    services.close();
    qputenv("PGSERVICEFILE", QFile::encodeName(services.fileName()));
    qputenv("PGSYSCONFDIR", QFile::encodeName(m_folder->filePath(QStringLiteral("no-such-folder"))));
    // A new one for each test, so that the texts and dialogs it records start empty.
    m_modal = std::make_unique<ModalScript>();
}

// Runs after a failed or skipped test too, when m_window may still be null. The window goes first,
// while the modal script and the folder with its alias file still exist.
void TestAliasManagerWindow::cleanup()
{
    if (m_window)
        m_window->hide();
    m_window.reset(); // waits for any connection test still running
    m_modal.reset();
    m_folder.reset();
}

// Opened without QIODevice::Text, so CR LF and the byte-order mark reach the disk unchanged. A
// failed QVERIFY leaves only this helper: the failure is recorded, but the calling test runs on.
void TestAliasManagerWindow::writeAliases(const QByteArray &bytes)
{
    QFile file(aliasFile());
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// The marker text keeps a file that cannot be opened apart from an empty one, and shows up plainly
// in a failed comparison.
QByteArray TestAliasManagerWindow::readAliases() const
{
    QFile file(aliasFile());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// The alias file must be written first, as the window is built on its path. Waiting for activation
// matters because a widget reports hasFocus() only in an active window, and the typed keys depend
// on that focus.
bool TestAliasManagerWindow::openWindow()
{
    m_window = std::make_unique<AliasManagerWindow>(aliasFile());
    m_window->show();
    return QTest::qWaitForWindowActive(m_window.get(), kWaitMs);
}

// Returns true only once the button has emitted clicked(), as the pointer event arrives through
// the X server some time after it is sent. Direct connections run in the order they were made, so
// handlers the window connected earlier have finished when the flag is set. Tests can therefore
// check an immediate effect right after this returns.
bool TestAliasManagerWindow::click(const char *button)
{
    drainEventQueue(); // a button just shown is laid out first
    auto *widget = child<QPushButton>(button);
    // A disabled button emits nothing, so this fails at once with the button's name instead of
    // after the full wait.
    if (!widget || !widget->isEnabled()) {
        qWarning("no enabled button %s", button);
        return false;
    }
    bool clicked = false;
    const auto connection = connect(widget, &QPushButton::clicked, this, [&] { clicked = true; });
    const bool sent = clickAt(widget, widget->rect().center(), 1);
    const bool arrived = sent && QTest::qWaitFor([&] { return clicked; }, kWaitMs);
    // The lambda refers to a local of this call; left connected, the next click would write to a
    // variable that no longer exists.
    disconnect(connection);
    return arrived;
}

// The keys go to whichever field has the focus, so callers set or await it first. They may arrive
// after this returns, which is why callers then wait for the field's text. The 20 ms delay spaces
// the keys.
bool TestAliasManagerWindow::type(const QString &text)
{
    return xtool({QStringLiteral("xdotool"), QStringLiteral("type"), QStringLiteral("--window"),
                  windowId(m_window.get()), QStringLiteral("--delay"), QStringLiteral("20"), text});
}

// Matches the start of the text because read-only entries carry a suffix: "legacy" finds "legacy
// [ODBC ...". The match ignores case and the first hit is taken, so a name that begins another one
// needs care.
void TestAliasManagerWindow::selectAlias(const QString &name)
{
    auto *list = child<QListWidget>("AliasList");
    const auto found = list->findItems(name, Qt::MatchStartsWith);
    QVERIFY(!found.isEmpty());
    // visualItemRect() is in viewport coordinates, so the click has to be aimed at the viewport
    // and not at the list with its frame. Nothing scrolls here: the item must already be in view.
    QVERIFY(clickAt(list->viewport(), list->visualItemRect(found.first()).center(), 1));
    QTRY_COMPARE_WITH_TIMEOUT(list->currentItem(), found.first(), kWaitMs);
}

// Does nothing unless QUORVEL_SHOTS names a folder. The tool's result is ignored, so a picture
// that cannot be taken fails no test.
void TestAliasManagerWindow::takeShot(const QString &name)
{
    const QString folder = qEnvironmentVariable("QUORVEL_SHOTS");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    drainEventQueue();
    xtool({QStringLiteral("import"), QStringLiteral("-window"), QStringLiteral("root"), folder + u'/' + name});
}

void TestAliasManagerWindow::newSqliteAliasIsSavedKeepingEveryOtherByte()
{
    writeAliases(kStart);
    QVERIFY(openWindow());
    auto *list = child<QListWidget>("AliasList");
    // Two aliases from the file, then the data source "legacy", then the service "reports". The
    // service "LEGACY" is not counted, being hidden by the data source.
    QCOMPARE(list->count(), 4);
    QCOMPARE(list->item(2)->text(), u8("legacy  [ODBC データソース・読み取り専用]"));
    QCOMPARE(list->item(3)->text(), u8("reports  [サービスファイル・読み取り専用]"));
    list->setCurrentRow(3);
    QCOMPARE(child<QLineEdit>("AliasName")->text(), QStringLiteral("reports"));
    QVERIFY(!child<QPushButton>("DeleteButton")->isEnabled());

    QVERIFY(click("AddButton"));
    auto *name = child<QLineEdit>("AliasName");
    // Adding moves the focus to the name field. The text must end as exactly "Shop", which holds
    // only if typing replaces the proposed name.
    QTRY_VERIFY_WITH_TIMEOUT(name->hasFocus(), kWaitMs);
    QCOMPARE(name->text(), u8("新しいエリアス"));
    QVERIFY(type(QStringLiteral("Shop")));
    QTRY_COMPARE_WITH_TIMEOUT(name->text(), QStringLiteral("Shop"), kWaitMs);

    const QString database = m_folder->filePath(QStringLiteral("shop.db"));
    // Set before the click, because the file dialog opens while click() is still waiting. Any
    // dialog other than the expected one is rejected and then shows up in the dialogs comparison.
    m_modal->onDialog = [&](QDialog &dialog) {
        auto *chooser = qobject_cast<QFileDialog *>(&dialog);
        if (!chooser || dialog.objectName() != QStringLiteral("NewDatabaseDialog"))
            return int(QDialog::Rejected);
        chooser->selectFile(database);
        return int(QDialog::Accepted);
    };
    QVERIFY(click("CreateDatabaseButton"));
    QCOMPARE(m_modal->dialogs, QStringList{QStringLiteral("NewDatabaseDialog")});
    QFile created(database);
    QVERIFY(created.open(QIODevice::ReadOnly));
    // The header is 15 characters and a zero byte. The explicit length 16 keeps that byte, which a
    // conversion from the bare literal would drop.
    QCOMPARE(created.read(16), QByteArray("SQLite format 3\0", 16));
    // The file lies in the alias file's own folder, so the field shows the bare name and not the
    // full path.
    QCOMPARE(child<QLineEdit>("DatabaseFile")->text(), QStringLiteral("shop.db"));
    takeShot(QStringLiteral("aliasmanager.png"));

    QVERIFY(click("SaveButton"));
    QCOMPARE(m_modal->texts(), QStringList());
    // Comparing whole files proves that the byte-order mark, comments, unknown Note key and blank
    // lines survive. The new section follows a blank line and takes over the CR LF line ends.
    QCOMPARE(readAliases(), kStart + "\r\n[Shop]\r\nDriver=SQLITE\r\nDatabase=shop.db\r\n");
    QVERIFY(!m_window->isModified());

    // The saved alias connects and lists the new database's tables: none.
    selectAlias(QStringLiteral("Shop"));
    QVERIFY(click("TestButton"));
    QTRY_COMPARE_WITH_TIMEOUT(child<QLabel>("TestResult")->text(),
                              u8("エリアス 'Shop' に接続できました。テーブルは 0 個です。"), kWaitMs);
}

// "SAMPLE" differs from the existing "Sample" in case only, which must count as the same name. The
// refusal has to come before anything is written, so the file is compared with its starting bytes.
void TestAliasManagerWindow::nameAnotherAliasHoldsIsRefused()
{
    writeAliases(kStart);
    QVERIFY(openWindow());
    QVERIFY(click("AddButton"));
    auto *name = child<QLineEdit>("AliasName");
    QTRY_VERIFY_WITH_TIMEOUT(name->hasFocus(), kWaitMs);
    QVERIFY(type(QStringLiteral("SAMPLE")));
    QTRY_COMPARE_WITH_TIMEOUT(name->text(), QStringLiteral("SAMPLE"), kWaitMs);
    QVERIFY(click("SaveButton"));
    QCOMPARE(m_modal->texts(),
             QStringList{u8("エリアス名 'SAMPLE' はエリアス 'Sample' と同じです (大文字と小文字は区別されません)")});
    QCOMPARE(m_modal->boxes.first().caption, u8("エラー"));
    QCOMPARE(readAliases(), kStart);
    // The refused field is the one to mend.
    QTRY_VERIFY_WITH_TIMEOUT(name->hasFocus(), kWaitMs);
    QVERIFY(m_window->isModified());
}

void TestAliasManagerWindow::fileChangedBehindItsBackIsRefusedAndReloaded()
{
    writeAliases(kStart);
    QVERIFY(openWindow());
    QVERIFY(click("AddButton"));
    const QByteArray meanwhile = kStart + "\r\n[Other]\r\nDriver=ODBC\r\nDSN=legacy\r\n";
    // Written after the window has read the file, so its contents no longer match what was loaded.
    writeAliases(meanwhile);

    m_modal->answer(u8("いいえ(&N)"));
    QVERIFY(click("SaveButton"));
    const QString changed = u8("エリアスファイル '%1' は読み込んだ後にほかのプログラムによって変更されています。"
                               "保存せずに読み込み直しますか？ (この画面での変更は失われます)")
                                .arg(aliasFile());
    QCOMPARE(m_modal->texts(), QStringList{changed});
    // Answering no leaves both sides alone: the other program's section is still in the file and
    // the added alias is still unsaved in the window.
    QCOMPARE(readAliases(), meanwhile);
    QVERIFY(m_window->isModified());

    m_modal->answer(u8("はい(&Y)"));
    QVERIFY(click("SaveButton"));
    // texts() accumulates over the test, so the second save adds a second copy of the same
    // question.
    QCOMPARE(m_modal->texts(), (QStringList{changed, changed}));
    QCOMPARE(readAliases(), meanwhile);
    QVERIFY(!m_window->isModified());
    // The reload has dropped the added alias. The five entries are Sample, 人事, Other, legacy and
    // reports, which puts Other at index 2.
    auto *list = child<QListWidget>("AliasList");
    QCOMPARE(list->item(2)->text(), QStringLiteral("Other"));
    // "legacy" keeps its place among the data sources after the file's
    // aliases, and the service "reports" its place after them.
    QCOMPARE(list->count(), 5);
}

void TestAliasManagerWindow::connectionTestOfASilentServerEndsWhileTheWindowAnswers()
{
    // Closed when this function returns, which is before cleanup() destroys the window and waits
    // for an abandoned attempt.
    SilentServer server;
    QVERIFY(server.port() > 0);
    // The member calls bind tighter than +, so %1 is replaced in the appended section only and
    // just that part is converted to bytes.
    writeAliases(kStart + QStringLiteral("\r\n[Silent]\r\nDriver=POSTGRES\r\nHost=127.0.0.1\r\nPort=%1\r\nDatabase=x\r\n")
                              .arg(server.port())
                              .toUtf8());
    QVERIFY(openWindow());
    selectAlias(QStringLiteral("Silent"));
    QVERIFY(click("TestButton"));
    auto *result = child<QLabel>("TestResult");
    // Compared without waiting: the handler sets this text before the attempt has a result.
    QCOMPARE(result->text(), u8("エリアス 'Silent' に接続しています..."));
    QVERIFY(child<QPushButton>("CancelTestButton")->isVisible());

    // While the attempt waits on the server, the window takes keys.
    auto *name = child<QLineEdit>("AliasName");
    name->setFocus();
    QTRY_VERIFY_WITH_TIMEOUT(name->hasFocus(), kWaitMs);
    QVERIFY(type(QStringLiteral("X")));
    QTRY_COMPARE_WITH_TIMEOUT(name->text(), QStringLiteral("SilentX"), kWaitMs);
    // The label keeps the name the attempt started with, although the field now reads "SilentX".
    QCOMPARE(result->text(), u8("エリアス 'Silent' に接続しています..."));

    // libpq gives up after connect_timeout (5 s) and the engine's message shows.
    QTRY_VERIFY_WITH_TIMEOUT(result->text().startsWith(u8("データベース 'Silent' に接続できません")), 15000);
    // Looking for "timeout" tells a server that stayed silent from one that refused the
    // connection, which would give the same opening words.
    QVERIFY2(result->text().contains(QStringLiteral("timeout")), qPrintable(result->text()));
    QVERIFY(!child<QPushButton>("CancelTestButton")->isVisible());

    // キャンセル abandons the next attempt at once; its thread ends unheard.
    QVERIFY(click("TestButton"));
    QVERIFY(click("CancelTestButton"));
    // No wait here either: cancelling must take effect within the click. The second comparison,
    // after the queue is drained, catches a queued result that would overwrite the message.
    QCOMPARE(result->text(), u8("接続テストを取り消しました"));
    drainEventQueue();
    QCOMPARE(result->text(), u8("接続テストを取り消しました"));
}

void TestAliasManagerWindow::passwordTheServerAsksForIsAskedInTheWindow_data()
{
    QTest::addColumn<QString>("password"); // empty: the dialog is cancelled
    QTest::addColumn<QString>("result");   // the start of the result
    QTest::addColumn<QString>("engine");   // what the engine's part of it says
    // The expected text stops before the table count, which depends on the server's database.
    QTest::addRow("right password") << PostgresEnvironment().loginPassword
                                    << u8("エリアス 'Login' に接続できました。テーブルは ") << "";
    QTest::addRow("wrong password") << "wrong" << u8("データベース 'Login' に接続できません")
                                    << "password authentication failed";
    QTest::addRow("cancelled") << "" << u8("データベース 'Login' へのログインが取り消されました") << "";
}

void TestAliasManagerWindow::passwordTheServerAsksForIsAskedInTheWindow()
{
    QUORVEL_REQUIRE_POSTGRES();
    QFETCH(QString, password);
    QFETCH(QString, result);
    QFETCH(QString, engine);
    const PostgresEnvironment server;
    const QString user = server.loginUser;
    // No Password key is written, so the server has to ask. The four-argument arg() replaces all
    // markers in one pass, so a value that itself contains something like "%3" is not expanded
    // again.
    writeAliases(QStringLiteral("[Login]\nDriver=POSTGRES\nHost=%1\nPort=%2\nDatabase=%3\nUser=%4\n")
                     .arg(server.host, server.port, server.adminDatabase, user)
                     .toUtf8());
    QVERIFY(openWindow());
    QString askedUser;
    // The dialog may open only after click() has returned, while the wait below runs the event
    // loop. The locals captured by reference live until the end of the test, so that is allowed.
    m_modal->onDialog = [&](QDialog &dialog) {
        auto *name = dialog.findChild<QLineEdit *>(QStringLiteral("UserName"));
        // A missing field becomes a readable mismatch in the later comparison instead of a null
        // dereference.
        askedUser = name ? name->text() : QStringLiteral("<no user field>");
        if (password.isEmpty())
            return int(QDialog::Rejected);
        dialog.findChild<QLineEdit *>(QStringLiteral("Password"))->setText(password);
        return int(QDialog::Accepted);
    };
    QVERIFY(click("TestButton"));
    auto *label = child<QLabel>("TestResult");
    QTRY_VERIFY_WITH_TIMEOUT(label->text().startsWith(result), kWaitMs);
    // Every string contains the empty string, so rows without an engine text pass here.
    QVERIFY2(label->text().contains(engine), qPrintable(label->text()));
    // Exactly one entry: a wrong password ends the attempt and is not asked for again.
    QCOMPARE(m_modal->dialogs, QStringList{QStringLiteral("LoginDialog")});
    QCOMPARE(askedUser, user);
    // The password was for that attempt only: nothing of it is on the screen.
    QVERIFY(password.isEmpty() || !label->text().contains(password));
}

void TestAliasManagerWindow::closingWithChangesAsks()
{
    writeAliases(kStart);
    QVERIFY(openWindow());
    QVERIFY(click("AddButton"));
    QVERIFY(m_window->isModified());
    const QStringList question{u8("変更を保存しますか？")};

    // キャンセル: the window stays, the file too.
    m_modal->answer(u8("キャンセル"));
    // wmctrl -c asks the window manager to close the window, the same request as its title bar's
    // close button; -i makes it take the window by id. The request is asynchronous, hence the wait
    // for the question.
    QVERIFY(xtool({QStringLiteral("wmctrl"), QStringLiteral("-i"), QStringLiteral("-c"), windowId(m_window.get())}));
    QTRY_COMPARE_WITH_TIMEOUT(m_modal->texts(), question, kWaitMs);
    QCOMPARE(m_modal->boxes.first().buttons, (QStringList{u8("はい(&Y)"), u8("いいえ(&N)"), u8("キャンセル")}));
    // Lets a close that was wrongly under way take effect before visibility is checked.
    drainEventQueue();
    QVERIFY(m_window->isVisible());

    // いいえ: it closes and the file stays as it was.
    m_modal->answer(u8("いいえ(&N)"));
    QVERIFY(click("CloseButton"));
    QTRY_VERIFY_WITH_TIMEOUT(!m_window->isVisible(), kWaitMs);
    // Two entries, one from the window manager's request and one from the close button.
    QCOMPARE(m_modal->texts(), question + question);
    QCOMPARE(readAliases(), kStart);

    // はい: it saves, then closes.
    m_window.reset();
    // The old window is destroyed first because openWindow() builds the new one before its
    // assignment would release the old.
    QVERIFY(openWindow());
    QVERIFY(click("AddButton"));
    m_modal->answer(u8("はい(&Y)"));
    QVERIFY(click("CloseButton"));
    QTRY_VERIFY_WITH_TIMEOUT(!m_window->isVisible(), kWaitMs);
    // An alias saved without further edits has the proposed name and the SQLite driver; the empty
    // database field writes no line.
    QCOMPARE(readAliases(), kStart + u8("\r\n[新しいエリアス]\r\nDriver=SQLITE\r\n").toUtf8());
}

// A MariaDB alias (Driver=MYSQL says the same) shows on the server page with
// MariaDB's default port and the SSL modes its driver honours; edited there it
// is saved with the file's line ends and connects to the test server.
void TestAliasManagerWindow::mariaDbAliasIsEditedOnTheServerPage()
{
    const QString host = qEnvironmentVariable("QUORVEL_TEST_MARIADB_HOST");
    const QString port = qEnvironmentVariable("QUORVEL_TEST_MARIADB_PORT");
    if (host.isEmpty() || port.isEmpty())
        QSKIP("no MariaDB server (QUORVEL_TEST_MARIADB_HOST is not set; scripts/test starts one)");
    writeAliases(kStart + QStringLiteral("\r\n[Shop]\r\nDriver=MYSQL\r\nHost=%1\r\n").arg(host).toUtf8());
    QVERIFY(openWindow());
    auto *driver = child<QComboBox>("Driver");
    auto *sslMode = child<QComboBox>("SSLMode");
    // Reads the combo box anew at each call, since its items change with the alias's driver.
    auto sslItems = [&] {
        QStringList items;
        for (int i = 0; i < sslMode->count(); ++i)
            items << sslMode->itemText(i);
        return items;
    };

    // The PostgreSQL alias comes first, so that selecting Shop afterwards shows the SSL list being
    // replaced: verify-full must be gone, not merely followed by other items.
    selectAlias(u8("人事"));
    QCOMPARE(driver->currentText(), QStringLiteral("PostgreSQL"));
    QCOMPARE(child<QLineEdit>("Port")->placeholderText(), QStringLiteral("5432"));
    QVERIFY(sslItems().contains(QStringLiteral("verify-full")));

    selectAlias(QStringLiteral("Shop"));
    QCOMPARE(driver->currentText(), QStringLiteral("MariaDB / MySQL"));
    auto *portField = child<QLineEdit>("Port");
    // A placeholder, not a value: the section has no Port key, so the field itself is empty and
    // the typed port below becomes its whole text.
    QCOMPARE(portField->placeholderText(), QStringLiteral("3306"));
    QCOMPARE(child<QLineEdit>("Host")->text(), host);
    QCOMPARE(sslItems(), (QStringList{u8("(クライアントの既定)"), QStringLiteral("disable"), QStringLiteral("allow"),
                                       QStringLiteral("prefer"), QStringLiteral("require")}));

    portField->setFocus();
    QTRY_VERIFY_WITH_TIMEOUT(portField->hasFocus(), kWaitMs);
    QVERIFY(type(port));
    QTRY_COMPARE_WITH_TIMEOUT(portField->text(), port, kWaitMs);
    auto *user = child<QLineEdit>("User");
    user->setFocus();
    QTRY_VERIFY_WITH_TIMEOUT(user->hasFocus(), kWaitMs);
    QVERIFY(type(QStringLiteral("root")));
    QTRY_COMPARE_WITH_TIMEOUT(user->text(), QStringLiteral("root"), kWaitMs);
    sslMode->setFocus();
    // Sent by Qt straight to the widget, not through the X server. Down moves from the first item,
    // the client's default, to "disable".
    QTest::keyClick(sslMode, Qt::Key_Down);
    QCOMPARE(sslMode->currentText(), QStringLiteral("disable"));

    QVERIFY(click("SaveButton"));
    QCOMPARE(m_modal->texts(), QStringList());
    // Driver=MYSQL keeps its spelling although the page shows "MariaDB / MySQL", and the new keys
    // follow the existing ones.
    QCOMPARE(readAliases(), kStart + QStringLiteral("\r\n[Shop]\r\nDriver=MYSQL\r\nHost=%1\r\nPort=%2\r\nUser=root\r\n"
                                                    "SSLMode=disable\r\n")
                                         .arg(host, port)
                                         .toUtf8());

    QVERIFY(click("TestButton"));
    QTRY_VERIFY_WITH_TIMEOUT(child<QLabel>("TestResult")->text().startsWith(u8("エリアス 'Shop' に接続できました。")),
                             kWaitMs);
}

// Creates the QApplication the widgets need and runs the private slots. The .moc include after it
// is required because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestAliasManagerWindow)
#include "tst_aliasmanagerwindow.moc"

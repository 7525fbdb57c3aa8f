/*
 * Checks how aliases are gathered from three kinds of source and what opening a faulty one raises.
 * Each row writes its own alias file, odbc.ini and service files into temporary folders, then asks
 * a Session or an AliasRegistry for names or a connection and compares the list or the exact error
 * text. The environment variables that lead to those folders are set once, before the first test;
 * only the files' contents change afterwards. A slot ending in _data fills the table that the slot
 * of the same name fetches row by row.
 */
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "data/Session.h"
#include "engine/AliasRegistry.h"
#include "engine/Connection.h"
#include "engine/Connector.h"
#include "platform/Exceptions.h"

#include "HostileFile.h"

// The alias list: the alias file's sections in file order, then the ODBC
// manager's data sources the file does not name, then the services of
// PostgreSQL's service files that no alias before names. Bad entries surface only
// when their alias is opened.
class AliasRegistryTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void aliasesKeepFileOrderThenOdbcSources_data();
    void aliasesKeepFileOrderThenOdbcSources();
    void missingAliasFileLeavesTheOdbcSources();
    void hostileAliasFileRaisesTheEngineError_data();
    void hostileAliasFileRaisesTheEngineError();
    void relativeDatabasePathsStartAtTheAliasFile();
    void badEntryFailsOnlyWhenOpened_data();
    void badEntryFailsOnlyWhenOpened();
    void defaultFileComesFromTheEnvironmentOrTheConfigFolder();

private:
    void writeOdbcSources(const QByteArray &ini);
    void writeServices(const QByteArray &user, const QByteArray &system);
    QString writeAliases(const QByteArray &utf8);
    // These two folders live as long as the test object, because the environment variables hold
    // their paths. m_folder is replaced for each row instead, so no alias file or database is left
    // over from the row before.
    QTemporaryDir m_odbc;
    QTemporaryDir m_services;
    std::unique_ptr<QTemporaryDir> m_folder;
};

void AliasRegistryTest::initTestCase()
{
    // Test mode moves QStandardPaths' writable locations away from the user's real configuration.
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_odbc.isValid());
    // unixODBC looks for odbcinst.ini and the system odbc.ini in the ODBCSYSINI folder, and for
    // the user's sources in the ODBCINI file. The user's file stays empty, so the sources a test
    // sees are those writeOdbcSources puts in odbc.ini.
    qputenv("ODBCSYSINI", QFile::encodeName(m_odbc.path()));
    qputenv("ODBCINI", QFile::encodeName(m_odbc.filePath(QStringLiteral("user.ini"))));
    QFile(m_odbc.filePath(QStringLiteral("odbcinst.ini"))).open(QIODevice::WriteOnly);
    QFile(m_odbc.filePath(QStringLiteral("user.ini"))).open(QIODevice::WriteOnly);
    // Nothing of the machine's service files: this run's only.
    QVERIFY(m_services.isValid());
    // libpq takes the user's service file from PGSERVICEFILE and looks for the system-wide
    // pg_service.conf in the PGSYSCONFDIR folder. The names written by writeServices must match
    // these.
    qputenv("PGSERVICEFILE", QFile::encodeName(m_services.filePath(QStringLiteral("user.conf"))));
    qputenv("PGSYSCONFDIR", QFile::encodeName(m_services.path()));
}

// Qt Test runs this before each data row, not just once per test function. Emptying the ODBC and
// service files here lets a test that writes neither count on finding no names in them.
void AliasRegistryTest::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    writeOdbcSources({});
    writeServices({}, {});
}

void AliasRegistryTest::writeServices(const QByteArray &user, const QByteArray &system)
{
    // The pairs refer to the caller's arrays without copying them, which is fine as they are used
    // only within this call.
    const std::pair<const char *, const QByteArray &> files[] = {{"user.conf", user}, {"pg_service.conf", system}};
    for (const auto &[name, bytes] : files) {
        QFile file(m_services.filePath(QString::fromLatin1(name)));
        // Truncate matters for empty input: it wipes the previous row's services even though
        // nothing is written after it.
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }
}

void AliasRegistryTest::writeOdbcSources(const QByteArray &ini)
{
    QFile file(m_odbc.filePath(QStringLiteral("odbc.ini")));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(ini);
}

QString AliasRegistryTest::writeAliases(const QByteArray &utf8)
{
    const QString path = m_folder->filePath(QStringLiteral("aliases.ini"));
    QFile file(path);
    // QVERIFY does a plain return on failure, which does not fit a function that returns a
    // QString, hence the if.
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(utf8);
    return path;
}

void AliasRegistryTest::aliasesKeepFileOrderThenOdbcSources_data()
{
    QTest::addColumn<QByteArray>("aliases");
    QTest::addColumn<QByteArray>("odbc");
    QTest::addColumn<QByteArray>("userServices");
    QTest::addColumn<QByteArray>("systemServices");
    QTest::addColumn<QStringList>("names");

    const QByteArray sources = "[Ledger]\nDriver=/nowhere/driver.so\n\n[zeta]\nDriver=/nowhere/driver.so\n";
    QTest::addRow("file order, not sorted")
        << QByteArray("[Zulu]\nDriver=SQLITE\nDatabase=z.db\n[Alpha]\nDriver=SQLITE\nDatabase=a.db\n") << QByteArray()
        << QByteArray() << QByteArray() << QStringList{"Zulu", "Alpha"};
    QTest::addRow("ODBC sources follow the file")
        << QByteArray("[Sample]\nDriver=SQLITE\nDatabase=s.db\n") << sources << QByteArray() << QByteArray()
        << QStringList{"Sample", "Ledger", "zeta"};
    // ZETA and zeta count as one name. The alias file's spelling and place are kept, and only
    // Ledger is added from the ODBC sources.
    QTest::addRow("a source the file names is not repeated")
        << QByteArray("[ZETA]\nDriver=ODBC\nDSN=zeta\n") << sources << QByteArray() << QByteArray()
        << QStringList{"ZETA", "Ledger"};
    QTest::addRow("Japanese names, BOM, comments and blanks")
        << QByteArray("\xEF\xBB\xBF; comment\n# another\n\n  [ 人事 ]  \nDriver=POSTGRES\n[Legacy]\nDriver=ODBC\n")
        << QByteArray() << QByteArray() << QByteArray() << QStringList{QString::fromUtf8("人事"), "Legacy"};
    // A is listed once, at the place of its first section, so A, B, A gives A, B.
    QTest::addRow("the first of two equal sections wins")
        << QByteArray("[A]\nDriver=SQLITE\n[B]\nDriver=SQLITE\n[A]\nDriver=ODBC\n") << QByteArray() << QByteArray()
        << QByteArray() << QStringList{"A", "B"};
    QTest::addRow("services follow the ODBC sources, the user's file first")
        << QByteArray("[Sample]\nDriver=SQLITE\nDatabase=s.db\n") << sources
        << QByteArray("[hr]\nhost=db1\n\n[ops]\nhost=db2\n") << QByteArray("[warehouse]\nhost=db3\n")
        << QStringList{"Sample", "Ledger", "zeta", "hr", "ops", "warehouse"};
    // The user's hr falls to HR of the alias file and ZETA to the ODBC source zeta, so only extra
    // is added. Of the system file, Extra falls to the user's extra and Hr to HR, which leaves
    // sys.
    QTest::addRow("a service named before, in any case, is not repeated")
        << QByteArray("[HR]\nDriver=SQLITE\nDatabase=s.db\n") << sources
        << QByteArray("[hr]\n[ZETA]\n[extra]\n") << QByteArray("[Extra]\n[sys]\n[Hr]\n")
        << QStringList{"HR", "Ledger", "zeta", "extra", "sys"};
    // The line without an equals sign stops the reading of user.conf, so before is kept and after
    // is lost. The system file is read on its own and still gives its service.
    QTest::addRow("a line the reader cannot take ends its file's services")
        << QByteArray() << QByteArray() << QByteArray("[before]\nhost=h\nno equals sign\n[after]\n")
        << QByteArray("[system]\n") << QStringList{"before", "system"};
}

void AliasRegistryTest::aliasesKeepFileOrderThenOdbcSources()
{
    QFETCH(QByteArray, aliases);
    QFETCH(QByteArray, odbc);
    QFETCH(QByteArray, userServices);
    QFETCH(QByteArray, systemServices);
    QFETCH(QStringList, names);
    writeOdbcSources(odbc);
    writeServices(userServices, systemServices);
    Session session;
    session.setAliasFile(writeAliases(aliases));
    // The list starts with an entry that belongs to no source, so the comparison holds only if
    // GetAliasNames replaces the contents instead of appending.
    QStringList listed{QStringLiteral("stale")};
    session.GetAliasNames(listed);
    QCOMPARE(listed, names);
    // Listing names must not open a database.
    QCOMPARE(session.DatabaseCount(), 0);
}

void AliasRegistryTest::missingAliasFileLeavesTheOdbcSources()
{
    writeOdbcSources("[Only]\nDriver=/nowhere/driver.so\n");
    Session session;
    session.setAliasFile(m_folder->filePath(QStringLiteral("absent.ini")));
    QStringList listed;
    session.GetAliasNames(listed);
    QCOMPARE(listed, QStringList{QStringLiteral("Only")});
}

void AliasRegistryTest::hostileAliasFileRaisesTheEngineError_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    // Opening a FIFO for reading normally blocks until a writer comes, and /dev/zero never reaches
    // an end. These rows therefore also show that load comes back at all.
    QTest::addRow("FIFO without a writer") << "fifo" << QString::fromUtf8("通常のファイルではありません");
    QTest::addRow("link to /dev/zero") << "dev-zero" << QString::fromUtf8("通常のファイルではありません");
    QTest::addRow("directory") << "directory" << QString::fromUtf8("通常のファイルではありません");
    QTest::addRow("over 16 MiB") << "oversized" << QString::fromUtf8("16 MiB を超えています");
}

void AliasRegistryTest::hostileAliasFileRaisesTheEngineError()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    const QString path = m_folder->filePath(QStringLiteral("aliases.ini"));
    QVERIFY(makeHostileFile(kind, path));
    AliasRegistry registry(path);
    try {
        registry.load();
        // QFAIL returns from the test, so reaching it means that load accepted the file. An
        // exception of another type is not caught here and fails the test too.
        QFAIL("read");
    } catch (const EDatabaseError &e) {
        QCOMPARE(e.Message(), QString::fromUtf8("エリアスファイル '%1' を読み込めません: %2").arg(path, reason));
    }
    // A failed load leaves the registry without names.
    QVERIFY(registry.names().isEmpty());
}

void AliasRegistryTest::relativeDatabasePathsStartAtTheAliasFile()
{
    AliasRegistry registry(writeAliases("[Rel]\nDriver=SQLITE\nDatabase=data/x.db\n"));
    registry.load();
    const AliasDefinition *alias = registry.find(QStringLiteral("Rel"));
    QVERIFY(alias);
    QCOMPARE(alias->driver, AliasDriver::Sqlite);
    QCOMPARE(alias->baseFolder, m_folder->path());
    // This is stricter than the listing, which drops a source or service whose name differs from
    // an earlier one only in case.
    QVERIFY(!registry.find(QStringLiteral("rel"))); // names are exact

    // Opening resolves it there: the message names the full path.
    try {
        openConnection(*alias, nullptr);
        QFAIL("a missing file was opened");
    } catch (const EDatabaseError &e) {
        QCOMPARE(e.Message(), QString::fromUtf8("エリアス 'Rel' のデータベースファイル '%1' が見つかりません")
                                  .arg(m_folder->filePath(QStringLiteral("data/x.db"))));
    }
    // SQLite creates a missing file by default when it opens one. The failed attempt must not
    // leave an empty database behind.
    QVERIFY(!QFile::exists(m_folder->filePath(QStringLiteral("data/x.db"))));
}

void AliasRegistryTest::badEntryFailsOnlyWhenOpened_data()
{
    // The entry becomes the body of the [Bad] section, and the message is compared in full,
    // including the quoted name and value.
    QTest::addColumn<QByteArray>("entry");
    QTest::addColumn<QString>("message");
    QTest::addRow("unknown driver") << QByteArray("Driver=DBASE\nDatabase=x")
                                    << QString::fromUtf8("エリアス 'Bad' のドライバ 'DBASE' は使用できません");
    QTest::addRow("no driver") << QByteArray("Database=x")
                               << QString::fromUtf8("エリアス 'Bad' にドライバ (Driver) の指定がありません");
    QTest::addRow("SQLite without a file") << QByteArray("Driver=SQLITE")
                                           << QString::fromUtf8("エリアス 'Bad' にデータベースファイル (Database) の指定がありません");
    QTest::addRow("ODBC without a DSN") << QByteArray("Driver=ODBC")
                                        << QString::fromUtf8("エリアス 'Bad' にデータソース名 (DSN) の指定がありません");
    QTest::addRow("port that is no number") << QByteArray("Driver=POSTGRES\nPort=abc")
                                            << QString::fromUtf8("エリアス 'Bad' のポート番号 'abc' が正しくありません");
    // 70000 consists of digits but lies above 65535, the highest TCP port, so it gets the same
    // message as abc. The mixed-case MySQL is accepted as a driver, since the complaint is about
    // the port.
    QTest::addRow("MySQL port that is no number") << QByteArray("Driver=MySQL\nPort=70000")
                                                  << QString::fromUtf8("エリアス 'Bad' のポート番号 '70000' が正しくありません");
    QTest::addRow("MariaDB SSLMode of no meaning") << QByteArray("Driver=MARIADB\nSSLMode=sometimes")
                                                   << QString::fromUtf8("エリアス 'Bad' の SSLMode 'sometimes' が正しくありません");
}

void AliasRegistryTest::badEntryFailsOnlyWhenOpened()
{
    QFETCH(QByteArray, entry);
    QFETCH(QString, message);
    Session session;
    // The sound alias comes after the bad one, so the list check below also shows that a faulty
    // entry does not cut off those that follow it.
    session.setAliasFile(writeAliases("[Bad]\n" + entry + "\n\n[Good]\nDriver=SQLITE\nDatabase=good.db\n"));
    QStringList listed;
    session.GetAliasNames(listed);
    QCOMPARE(listed, (QStringList{QStringLiteral("Bad"), QStringLiteral("Good")}));
    try {
        session.OpenDatabase(QStringLiteral("Bad"));
        QFAIL("a bad alias was opened");
    } catch (const EDatabaseError &e) {
        QCOMPARE(e.Message(), message);
    }
    // The failed open leaves no database counted in the session.
    QCOMPARE(session.DatabaseCount(), 0);
}

void AliasRegistryTest::defaultFileComesFromTheEnvironmentOrTheConfigFolder()
{
    // qgetenv gives a null array for an unset variable and an empty, non-null one for a variable
    // set to nothing. The isNull check at the end relies on this to put back only what was there.
    const QByteArray saved = qgetenv("QUORVEL_ALIASES");
    qputenv("QUORVEL_ALIASES", "/some/where/aliases.ini");
    QCOMPARE(AliasRegistry::defaultAliasFile(), QStringLiteral("/some/where/aliases.ini"));
    qunsetenv("QUORVEL_ALIASES");
    // With the variable gone, the path falls back to the generic configuration folder. Both sides
    // of the comparison see the test-mode location set in initTestCase.
    QCOMPARE(AliasRegistry::defaultAliasFile(),
             QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
                 + QStringLiteral("/quorvel/aliases.ini"));
    if (!saved.isNull())
        qputenv("QUORVEL_ALIASES", saved);
}

// The tests need no GUI, so this main creates a QCoreApplication. The moc output is included below
// because a Q_OBJECT class defined in a .cpp file needs it there.
QTEST_GUILESS_MAIN(AliasRegistryTest)
#include "tst_AliasRegistry.moc"

/*
 * Checks how PgServiceFile reads service names out of raw bytes and which two files it looks for.
 * parseNames gets its bytes from memory, so those rows need no file on disk. files() takes its
 * answer from the environment, so its test sets or unsets PGSERVICEFILE and PGSYSCONFDIR for each
 * row and removes both afterwards.
 */
#include <QDir>
#include <QTest>

#include "engine/PgServiceFile.h"

// The names of a PostgreSQL service file's services, as libpq would find them:
// its line rules, and the first line it could not read ending the list.
class PgServiceFileTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void namesInFileOrder_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("names");
        QTest::addRow("two services") << QByteArray("[a]\nhost=h\ndbname=d\n\n[b]\nport=5433\n") << QStringList{"a", "b"};
        // Splitting at \n leaves a \r at the end of each line, which must not end up in a name or
        // make an empty line look like a bad one.
        QTest::addRow("comments, blanks, indents and CR LF")
            << QByteArray("# first\r\n\r\n  [a]  \r\n\thost=h\r\n   # indented comment\r\n[b]\r\n")
            << QStringList{"a", "b"};
        QTest::addRow("no line end at the end") << QByteArray("[a]\nhost=h\n[b]") << QStringList{"a", "b"};
        QTest::addRow("text after the closing bracket") << QByteArray("[a] old server\nhost=h\n") << QStringList{"a"};
        QTest::addRow("blanks and Japanese inside the name")
            << QByteArray("[人事 db]\nhost=h\n") << QStringList{QString::fromUtf8("人事 db")};
        QTest::addRow("empty name is no service") << QByteArray("[]\nhost=h\n[a]\n") << QStringList{"a"};
        // The first place of a repeated name counts, so the second [a] does not move it behind b.
        QTest::addRow("a repeated name once") << QByteArray("[a]\n[b]\n[a]\n") << QStringList{"a", "b"};
        QTest::addRow("names differing in case are two services") << QByteArray("[a]\n[A]\n") << QStringList{"a", "A"};
        QTest::addRow("keys before any service") << QByteArray("host=h\n[a]\n") << QStringList{"a"};
        // libpq refuses these keys when the service is opened, not here.
        QTest::addRow("unknown and nested keys") << QByteArray("[a]\nbogus=1\nservice=b\n[b]\n") << QStringList{"a", "b"};
        // [a] was read before the bad line and stays; [b] is well formed but comes too late.
        QTest::addRow("a line without = ends the list")
            << QByteArray("[a]\nhost=h\nhost h\n[b]\nhost=h\n") << QStringList{"a"};
        QTest::addRow("an unclosed header ends the list") << QByteArray("[a]\n[b\n[c]\n") << QStringList{"a"};
        // The line is taken as a key line without =, so it ends the list before [b].
        QTest::addRow("; is no comment for libpq") << QByteArray("[a]\n; note\n[b]\n") << QStringList{"a"};
        QTest::addRow("garbage before any service") << QByteArray("junk\n[a]\n") << QStringList{};
        QTest::addRow("empty file") << QByteArray() << QStringList{};
    }
    void namesInFileOrder()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, names);
        QCOMPARE(PgServiceFile::parseNames(bytes), names);
    }

    void filesFollowLibpq_data()
    {
        QTest::addColumn<QByteArray>("serviceFile"); // null: unset
        QTest::addColumn<QByteArray>("sysconfdir");
        QTest::addColumn<QStringList>("files");
        const QString home = QDir::homePath() + QStringLiteral("/.pg_service.conf");
        QTest::addRow("defaults") << QByteArray() << QByteArray()
                                  << QStringList{home, QStringLiteral("/etc/postgresql-common/pg_service.conf")};
        // PGSERVICEFILE names the first file in full, while PGSYSCONFDIR names only the folder of
        // the second.
        QTest::addRow("both set") << QByteArray("/x/services") << QByteArray("/y")
                                  << QStringList{QStringLiteral("/x/services"), QStringLiteral("/y/pg_service.conf")};
        QTest::addRow("set but empty counts as set") << QByteArray("") << QByteArray("")
                                                     << QStringList{QString(), QStringLiteral("/pg_service.conf")};
    }
    void filesFollowLibpq()
    {
        QFETCH(QByteArray, serviceFile);
        QFETCH(QByteArray, sysconfdir);
        QFETCH(QStringList, files);
        // A null QByteArray means unset and an empty one means set to nothing. isNull keeps the
        // two apart, where isEmpty would treat both as unset.
        const auto set = [](const char *name, const QByteArray &value) {
            value.isNull() ? qunsetenv(name) : qputenv(name, value);
        };
        set("PGSERVICEFILE", serviceFile);
        set("PGSYSCONFDIR", sysconfdir);
        QCOMPARE(PgServiceFile::files(), files);
        // The environment belongs to the whole process, so the variables are not left set for what
        // runs next.
        qunsetenv("PGSERVICEFILE");
        qunsetenv("PGSYSCONFDIR");
    }
};

QTEST_GUILESS_MAIN(PgServiceFileTest)
#include "tst_pgservicefile.moc"

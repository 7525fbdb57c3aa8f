// One contract suite for Session, Database, Table and Field, run unchanged on
// every engine: QUORVEL_TEST_ENGINE picks sqlite (default), postgres, odbc,
// odbc-postgres or mariadb.
#include <QCoreApplication>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "ColumnTypeContract.h"
#include "EditingContract.h"
#include "ExportPathContract.h"
#include "EngineFixture.h"
#include "FilterContract.h"
#include "FindContract.h"
#include "KeyShapeContract.h"
#include "MariaDbOnlyTest.h"
#include "LongStatementContract.h"
#include "NavigationContract.h"
#include "PostgresOnlyTest.h"
#include "ServerLoginTest.h"
#include "SessionContract.h"
#include "SortContract.h"
#include "SqliteOnlyTest.h"
#include "TransactionContract.h"
#include "TransferContract.h"

namespace {

// Qt Test rethrows an exception that escaped a test function; end the run
// with its message instead of aborting into the crash handler.
[[noreturn]] void endRun()
{
    try {
        if (const auto error = std::current_exception())
            std::rethrow_exception(error);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "FAIL: unhandled exception: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "FAIL: unhandled exception\n");
    }
    std::fflush(nullptr);
    std::_Exit(1);
}

} // namespace

int main(int argc, char **argv)
{
    std::set_terminate(endRun);
    QTemporaryDir work;
    if (!work.isValid())
        return 1;
    // The ODBC manager reads this run's files only, and libpq no ~/.pgpass:
    // nothing of the machine leaks into the results.
    QFile::remove(work.filePath(QStringLiteral("odbc.ini")));
    for (const char *name : {"odbc.ini", "odbcinst.ini", "user-odbc.ini"}) {
        QFile file(work.filePath(QLatin1String(name)));
        if (!file.open(QIODevice::WriteOnly))
            return 1;
    }
    qputenv("ODBCSYSINI", QFile::encodeName(work.path()));
    qputenv("ODBCINI", QFile::encodeName(work.filePath(QStringLiteral("user-odbc.ini"))));
    qputenv("PGPASSFILE", QFile::encodeName(work.filePath(QStringLiteral("no-pgpass"))));
    qunsetenv("QUORVEL_ALIASES");

    QCoreApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    const QString engine = qEnvironmentVariable("QUORVEL_TEST_ENGINE", QStringLiteral("sqlite"));

    // Outside scripts/test a missing MariaDB server skips the run (ctest's
    // SKIP_RETURN_CODE); under it, it fails.
    if (engine == QStringLiteral("mariadb") && qEnvironmentVariableIsEmpty("QUORVEL_TEST_MARIADB_HOST")
        && qEnvironmentVariableIntValue("QUORVEL_TEST_REQUIRE_MARIADB") == 0) {
        std::fprintf(stderr, "SKIP: no MariaDB server (QUORVEL_TEST_MARIADB_HOST is not set; scripts/test starts one)\n");
        return 77;
    }
    std::unique_ptr<EngineFixture> fixture;
    try {
        fixture = EngineFixture::create(engine, work.path());
    } catch (const std::exception &e) {
        std::fprintf(stderr, "FAIL: cannot set up the %s engine: %s\n", qPrintable(engine), e.what());
        return 1;
    }

    int status = 0;
    {
        NavigationContract navigation(*fixture);
        status |= QTest::qExec(&navigation, argc, argv);
        KeyShapeContract shapes(*fixture);
        status |= QTest::qExec(&shapes, argc, argv);
        EditingContract editing(*fixture);
        status |= QTest::qExec(&editing, argc, argv);
        TransactionContract transactions(*fixture);
        status |= QTest::qExec(&transactions, argc, argv);
        ColumnTypeContract columnTypes(*fixture);
        status |= QTest::qExec(&columnTypes, argc, argv);
        TransferContract transfer(*fixture);
        status |= QTest::qExec(&transfer, argc, argv);
        ExportPathContract exportPaths(*fixture);
        status |= QTest::qExec(&exportPaths, argc, argv);
        LongStatementContract longStatements(*fixture);
        status |= QTest::qExec(&longStatements, argc, argv);
        SortContract sorting(*fixture);
        status |= QTest::qExec(&sorting, argc, argv);
        FilterContract filtering(*fixture);
        status |= QTest::qExec(&filtering, argc, argv);
        FindContract finding(*fixture);
        status |= QTest::qExec(&finding, argc, argv);
        SessionContract sessions(*fixture);
        status |= QTest::qExec(&sessions, argc, argv);
        if (engine == QStringLiteral("sqlite")) {
            SqliteOnlyTest sqlite(*fixture);
            status |= QTest::qExec(&sqlite, argc, argv);
        }
        if (engine == QStringLiteral("mariadb") || engine == QStringLiteral("postgres")
            || engine == QStringLiteral("odbc-postgres")) {
            ServerLoginTest logins(*fixture);
            status |= QTest::qExec(&logins, argc, argv);
        }
        if (engine == QStringLiteral("mariadb")) {
            MariaDbOnlyTest mariaDb(*fixture);
            status |= QTest::qExec(&mariaDb, argc, argv);
        }
        if (engine == QStringLiteral("postgres") || engine == QStringLiteral("odbc-postgres")) {
            PostgresOnlyTest postgres(*fixture);
            status |= QTest::qExec(&postgres, argc, argv);
        }
    }
    fixture.reset();
    return status;
}

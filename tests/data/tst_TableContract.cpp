// One contract suite for Session, Database, Table and Field, run unchanged on
// every engine: QUORVEL_TEST_ENGINE picks sqlite (default), postgres or odbc.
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
#include "EngineFixture.h"
#include "KeyShapeContract.h"
#include "LongStatementContract.h"
#include "NavigationContract.h"
#include "PostgresOnlyTest.h"
#include "SessionContract.h"
#include "SortContract.h"
#include "SqliteOnlyTest.h"
#include "TransactionContract.h"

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
        LongStatementContract longStatements(*fixture);
        status |= QTest::qExec(&longStatements, argc, argv);
        SortContract sorting(*fixture);
        status |= QTest::qExec(&sorting, argc, argv);
        SessionContract sessions(*fixture);
        status |= QTest::qExec(&sessions, argc, argv);
        if (engine == QStringLiteral("sqlite")) {
            SqliteOnlyTest sqlite(*fixture);
            status |= QTest::qExec(&sqlite, argc, argv);
        }
        if (engine == QStringLiteral("postgres") || engine == QStringLiteral("odbc-postgres")) {
            PostgresOnlyTest postgres(*fixture);
            status |= QTest::qExec(&postgres, argc, argv);
        }
    }
    fixture.reset();
    return status;
}

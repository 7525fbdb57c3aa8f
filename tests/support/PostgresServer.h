#pragma once

#include <QTest>
#include <QtGlobal>

// PostgreSQL rows need the server that scripts/test starts and names in
// QUORVEL_TEST_PG_HOST. Without it they skip with a message, unless
// QUORVEL_TEST_REQUIRE_PG is set (scripts/test sets it): then a missing
// server fails the row, so a test run never passes without them by accident.
inline bool postgresServerGiven()
{
    return !qEnvironmentVariableIsEmpty("QUORVEL_TEST_PG_HOST");
}

// Use in the test function itself: it returns from it.
#define QUORVEL_REQUIRE_POSTGRES()                                                                    \
    do {                                                                                              \
        if (!postgresServerGiven()) {                                                                 \
            if (qEnvironmentVariableIntValue("QUORVEL_TEST_REQUIRE_PG") != 0)                         \
                QFAIL("no PostgreSQL server: QUORVEL_TEST_PG_HOST is not set");                       \
            QSKIP("no PostgreSQL server (QUORVEL_TEST_PG_HOST is not set; scripts/test starts one)"); \
        }                                                                                             \
    } while (false)

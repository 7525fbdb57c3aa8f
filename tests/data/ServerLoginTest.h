#pragma once

#include "ContractTest.h"

// A server's login: asked for only when the server demands a password, and
// the password never shown; run on every server engine.
class ServerLoginTest : public ContractTest {
    Q_OBJECT
public:
    using ContractTest::ContractTest;

private Q_SLOTS:
    void serverThatTrustsUsIsNotAskedForAPassword();
    void loginAsksOnlyWhenThePasswordIsDemanded_data();
    void loginAsksOnlyWhenThePasswordIsDemanded();
};

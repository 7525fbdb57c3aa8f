#pragma once

#include <QString>

// Asks the user for a user name and password when a database wants them.
// The engine knows no widget: the program installs an implementation.
class LoginPrompt {
public:
    virtual ~LoginPrompt() = default;
    // `user` comes prefilled from the alias. Returns false when the user cancels.
    // The password must not outlive the connection attempt.
    virtual bool prompt(const QString &alias, QString &user, QString &password) = 0;
};

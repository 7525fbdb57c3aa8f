#pragma once

#include <QStringList>

#include "engine/LoginPrompt.h"

// Answers the login dialog as a test says, and notes who was asked.
class ScriptedLogin : public LoginPrompt {
public:
    bool answer = true;
    QString password;
    QStringList asked; // "alias/user" per call

    bool prompt(const QString &alias, QString &user, QString &secret) override
    {
        asked.append(alias + QLatin1Char('/') + user);
        secret = password;
        return answer;
    }
};

#pragma once

#include <QStringList>
#include <memory>

class Connection;
class LoginPrompt;
struct AliasDefinition;

// Opens the database of an alias. Asks `prompt` (may be null) for a user name
// and password only when the database demands one; the password is dropped as
// soon as the attempt is over. Raises EDatabaseError with a Japanese message
// when the alias is unusable, the login is cancelled or the engine refuses;
// nothing stays open then.
std::unique_ptr<Connection> openConnection(const AliasDefinition &alias, LoginPrompt *prompt);

// The values a PostgreSQL alias's SSLMode key may take: libpq's sslmode words.
QStringList postgresSslModes();

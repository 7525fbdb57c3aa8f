#pragma once

#include <QString>

class QSqlError;

// The one place where a Qt SQL failure becomes the program's EDatabaseError:
// `what` says in Japanese what could not be done, the engine's own text follows.
[[noreturn]] void raiseSqlError(const QString &what, const QSqlError &error);

// The engine's own text of a Qt SQL error, for messages.
QString engineMessage(const QSqlError &error);

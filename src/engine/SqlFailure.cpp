/*
 * Turns a QSqlError into message text and throws it as EDatabaseError, below the caller's
 * description if there is one.
 */
#include "engine/SqlFailure.h"

#include <QSqlError>

#include "platform/Exceptions.h"

QString engineMessage(const QSqlError &error)
{
    QString text = error.databaseText().trimmed();
    // QPSQL appends "(SQLSTATE)", empty when the failure came from the client side.
    if (text.endsWith(QStringLiteral("()")))
        text = text.chopped(2).trimmed();
    // The driver's text, then Qt's combined text, stand in only when the engine gave none.
    if (text.isEmpty())
        text = error.driverText().trimmed();
    if (text.isEmpty())
        text = error.text().trimmed();
    return text;
}

void raiseSqlError(const QString &what, const QSqlError &error)
{
    const QString engine = engineMessage(error);
    // An empty part is left out together with the line break, so the message has no blank line.
    if (what.isEmpty())
        throw EDatabaseError(engine);
    if (engine.isEmpty())
        throw EDatabaseError(what);
    throw EDatabaseError(what + QLatin1Char('\n') + engine);
}

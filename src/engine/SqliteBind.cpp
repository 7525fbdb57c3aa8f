/*
 * Binds one QVariant to a prepared SQLite statement, choosing the storage class by the variant's
 * type.
 */
#include "engine/SqliteBind.h"

#include <QDateTime>
#include <QTime>
#include <sqlite3.h>

namespace SqliteBind {

void bind(sqlite3_stmt *statement, int index, const QVariant &value)
{
    // Tested before the type, since a null variant still reports one and would otherwise be bound
    // as a zero or an empty value.
    if (!value.isValid() || value.isNull()) {
        sqlite3_bind_null(statement, index);
        return;
    }
    auto text = [&](const QString &string) {
        // The length is in bytes, two per UTF-16 unit. SQLITE_TRANSIENT makes SQLite copy the
        // text, which may be a temporary gone before the statement is stepped.
        sqlite3_bind_text16(statement, index, string.utf16(), int(string.size() * sizeof(char16_t)),
                            SQLITE_TRANSIENT);
    };
    switch (value.userType()) {
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        sqlite3_bind_blob(statement, index, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
        break;
    }
    case QMetaType::Int:
    case QMetaType::Bool:
        sqlite3_bind_int(statement, index, value.toInt());
        break;
    case QMetaType::Double:
        sqlite3_bind_double(statement, index, value.toDouble());
        break;
    // An unsigned int above 2147483647 does not fit the 32-bit call, so it takes the 64-bit one.
    case QMetaType::UInt:
    case QMetaType::LongLong:
        sqlite3_bind_int64(statement, index, value.toLongLong());
        break;
    case QMetaType::QDateTime:
        text(value.toDateTime().toString(Qt::ISODateWithMs));
        break;
    case QMetaType::QTime:
        text(value.toTime().toString(u"hh:mm:ss.zzz"));
        break;
    // Types without a case of their own are stored as the text QVariant makes of them.
    default:
        text(value.toString());
        break;
    }
}

} // namespace SqliteBind

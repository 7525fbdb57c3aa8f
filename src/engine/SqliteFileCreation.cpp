#include "engine/SqliteFileCreation.h"

#include <QFile>

#include <sqlite3.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

#include "platform/Exceptions.h"

namespace {

struct CloseDatabase {
    void operator()(sqlite3 *db) const { sqlite3_close(db); }
};

} // namespace

void createSqliteDatabase(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    const auto refuse = [&](const QString &reason) {
        throw EDatabaseError(
            QString::fromUtf8("データベースファイル '%1' を作成できません: %2").arg(path, reason));
    };
    // O_EXCL: a file that appeared since the user chose the name stays untouched.
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        refuse(QString::fromLocal8Bit(std::strerror(errno)));
    ::close(fd);

    sqlite3 *raw = nullptr;
    const int opened = sqlite3_open_v2(native.constData(), &raw, SQLITE_OPEN_READWRITE, nullptr);
    std::unique_ptr<sqlite3, CloseDatabase> db(raw);
    // An empty file is a database to SQLite, but it has no header until the
    // first write: writing the user version twice lays one down.
    if (opened != SQLITE_OK
        || sqlite3_exec(db.get(), "PRAGMA user_version = 1; PRAGMA user_version = 0;", nullptr, nullptr, nullptr)
               != SQLITE_OK) {
        const QString reason = QString::fromUtf8(db ? sqlite3_errmsg(db.get()) : sqlite3_errstr(opened));
        db.reset();
        QFile::remove(path);
        refuse(reason);
    }
}

/*
 * Reads the first 16 bytes through RegularFile and turns every outcome other than an empty file or
 * a matching header into an EDatabaseError naming the path.
 */
#include "engine/SqliteFileCheck.h"

#include "platform/Exceptions.h"
#include "platform/RegularFile.h"

void checkSqliteFile(const QString &path)
{
    static const QByteArray header("SQLite format 3", 16); // with its NUL
    const RegularFile::Result start = RegularFile::readStart(path, header.size());
    switch (start.status) {
    case RegularFile::Status::Missing:
        throw EDatabaseError(QString::fromUtf8("ファイル '%1' が見つかりません").arg(path));
    case RegularFile::Status::NotRegular:
        throw EDatabaseError(QString::fromUtf8("'%1' は通常のファイルではありません").arg(path));
    case RegularFile::Status::Read:
        // The comparison covers length too, so a file of 1 to 15 bytes is refused even if they
        // begin the header.
        if (start.bytes.isEmpty() || start.bytes == header)
            return;
        throw EDatabaseError(QString::fromUtf8("'%1' は SQLite のデータベースファイルではありません").arg(path));
    case RegularFile::Status::TooLarge:
    case RegularFile::Status::Failed:
        break;
    }
    throw EDatabaseError(QString::fromUtf8("ファイル '%1' を開けません: %2").arg(path, start.reason()));
}

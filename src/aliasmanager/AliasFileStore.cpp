/*
 * Reads the alias file and writes it back only if the disk still holds what the last read saw.
 * read() notes in m_existed whether there was a file, and write() reads the path again and checks
 * it against that note and the document's original bytes.
 */
#include "aliasmanager/AliasFileStore.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

#include "platform/Exceptions.h"
#include "platform/FileReplacement.h"
#include "platform/RegularFile.h"

AliasFile AliasFileStore::read()
{
    const RegularFile::Result file = RegularFile::read(m_path);
    if (file.status == RegularFile::Status::Missing) {
        // write() then expects the path to be missing still; a file that has appeared meanwhile
        // gives ChangedSinceRead.
        m_existed = false;
        return AliasFile();
    }
    if (!file.ok()) {
        throw EInOutError(QString::fromUtf8("エリアスファイル '%1' を読み込めません: %2").arg(m_path, file.reason()),
                          file.error);
    }
    m_existed = true;
    return AliasFile(file.bytes);
}

AliasFileStore::Outcome AliasFileStore::write(const AliasFile &document)
{
    const RegularFile::Result now = RegularFile::read(m_path);
    const bool unchanged = m_existed ? now.ok() && now.bytes == document.original()
                                     : now.status == RegularFile::Status::Missing;
    if (!unchanged)
        return Outcome::ChangedSinceRead;

    const QString folder = QFileInfo(m_path).absolutePath();
    if (!QDir().mkpath(folder)) {
        throw EInOutError(QString::fromUtf8("フォルダ '%1' を作成できません").arg(folder), EACCES);
    }
    // Cleared so that an older error is not reported as this one; if it is still 0 after a
    // failure, EIO is raised.
    errno = 0;
    if (!FileReplacement::replace(m_path, document.bytes())) {
        const int error = errno;
        throw EInOutError(QString::fromUtf8("エリアスファイル '%1' に書き込めません: %2")
                              .arg(m_path, QString::fromLocal8Bit(std::strerror(error ? error : EIO))),
                          error ? error : EIO);
    }
    // The file exists from here on, so the next write() compares bytes even when this one created
    // it.
    m_existed = true;
    return Outcome::Written;
}

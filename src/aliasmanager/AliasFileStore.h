#pragma once

#include <QString>

#include "aliasmanager/AliasFile.h"

// Where the manager reads the alias file and writes it back. A write goes
// through a new file renamed over the old one (FileReplacement), and only
// when the file is still what was read: another program's change is never
// overwritten unseen.
class AliasFileStore {
public:
    explicit AliasFileStore(QString path) : m_path(std::move(path)) {}

    const QString &path() const { return m_path; }

    // A missing file reads as an empty document. Raises EInOutError naming
    // the file when it exists but cannot be read.
    AliasFile read();

    enum class Outcome { Written, ChangedSinceRead };
    // Writes `document`, read by the last read(); creates the file's folder
    // when needed. Raises EInOutError when the write fails (the old file then
    // stays as it was).
    Outcome write(const AliasFile &document);

private:
    QString m_path;
    bool m_existed = false;
};

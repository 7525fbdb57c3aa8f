#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <vector>

#include "engine/AliasDefinition.h"

// The engine's alias list: the sections of the alias file in file order, then
// every data source of the machine's ODBC manager that the file does not name.
class AliasRegistry {
public:
    // QUORVEL_ALIASES when set, else <XDG config>/quorvel/aliases.ini.
    static QString defaultAliasFile();

    // The driver a Driver value names, regardless of letter case.
    static AliasDriver driverFromText(const QString &text);

    explicit AliasRegistry(QString aliasFile);

    // Reads the file afresh. A missing file is no error; an unreadable one
    // raises EDatabaseError.
    void load();

    QString aliasFile() const { return m_aliasFile; }
    QStringList names() const;
    // Exact, case-sensitive match; nullptr when unknown.
    const AliasDefinition *find(const QString &name) const;

    // An SQLite database file opened for one run: an alias at the end of the
    // list, named after the file, with " (2)", " (3)" ... when an alias already
    // holds that name regardless of letter case. Raises EDatabaseError naming
    // the file when it is no SQLite database (SqliteFileCheck); the file is
    // never created.
    AliasDefinition openedFile(const QString &path) const;
    // Appends an alias made by openedFile(); load() drops it again.
    void append(AliasDefinition alias);

private:
    QString m_aliasFile;
    std::vector<AliasDefinition> m_aliases;
    QHash<QString, std::size_t> m_index; // exact name -> position in m_aliases
};

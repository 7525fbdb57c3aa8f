#pragma once

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

class AliasRegistry;
class Database;
class LoginPrompt;

// The default session: alias names, table names, and the open databases in the
// order they were opened. Databases are only ever added, at the end.
class Session {
public:
    Session();
    ~Session();

    // The program's one session.
    static Session &instance();

    void GetAliasNames(QStringList &list);
    // Connects first when the alias is not open (asking the login prompt where the
    // database wants a password); the database then stays open.
    void GetTableNames(const QString &alias, const QString &pattern, bool extensions, bool systemTables,
                       QStringList &list);

    const std::vector<std::unique_ptr<Database>> &Databases() const;
    int DatabaseCount() const;
    Database *FindDatabase(const QString &name) const;
    // The open database of that alias, connecting when needed. A database whose
    // connection was lost connects again in place (asking the login prompt
    // again where the server wants a password), keeping its position.
    Database &OpenDatabase(const QString &alias);

    // Adds an SQLite database file as an alias for the rest of the run, at the
    // end of the alias names, and returns its name (AliasRegistry::openedFile;
    // raises EDatabaseError naming a file that is no database). The alias file
    // is not written.
    QString AddFileAlias(const QString &path);

    void setLoginPrompt(LoginPrompt *prompt); // not owned
    // Tests point the session at their own alias file; the files opened for
    // the run so far go with the old one.
    void setAliasFile(const QString &path);

private:
    struct Private;
    std::unique_ptr<Private> d;
};

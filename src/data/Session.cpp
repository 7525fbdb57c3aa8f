/*
 * Keeps the list of open databases and turns alias names into them. Names are looked up in a
 * registry that is read from the alias file when first needed and dropped whenever it must be read
 * again. Listing tables and opening a dataset both go through OpenDatabase, which returns a live
 * database, reconnects a lost one or connects a new one. Database files added during the run are
 * remembered apart from the registry, so they outlast its re-readings.
 */
#include "data/Session.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include "data/Database.h"
#include "engine/AliasRegistry.h"
#include "engine/Connection.h"
#include "engine/Connector.h"
#include "platform/Exceptions.h"

struct Session::Private {
    QString aliasFile; // empty: the default place
    std::unique_ptr<AliasRegistry> registry;
    std::vector<std::unique_ptr<Database>> databases;
    LoginPrompt *prompt = nullptr;
    std::vector<AliasDefinition> openedFiles; // kept across re-readings of the alias file

    // Resetting `registry` is how callers ask for a new reading. The fresh one is stored only once
    // it is filled, so a load that throws leaves `registry` null and the next call tries again.
    AliasRegistry &loadedRegistry()
    {
        if (!registry) {
            auto fresh = std::make_unique<AliasRegistry>(aliasFile.isEmpty() ? AliasRegistry::defaultAliasFile()
                                                                             : aliasFile);
            fresh->load();
            for (const AliasDefinition &alias : openedFiles)
                fresh->append(alias);
            registry = std::move(fresh);
        }
        return *registry;
    }
};

Session::Session() : d(std::make_unique<Private>()) {}

Session::~Session()
{
    // Newest first, the reverse of opening.
    while (!d->databases.empty())
        d->databases.pop_back();
}

Session &Session::instance()
{
    // Kept until QCoreApplication goes: connections must close while the SQL
    // plugins are still loaded.
    static Session *session = [] {
        auto *created = new Session;
        qAddPostRoutine([] {
            auto &databases = Session::instance().d->databases;
            while (!databases.empty())
                databases.pop_back();
        });
        return created;
    }();
    return *session;
}

void Session::GetAliasNames(QStringList &list)
{
    list.clear();
    d->registry.reset(); // read the alias file afresh
    list = d->loadedRegistry().names();
}

void Session::GetTableNames(const QString &alias, const QString &pattern, bool extensions, bool systemTables,
                            QStringList &list)
{
    Q_UNUSED(extensions); // SQL tables carry no file extension
    list.clear();
    Database &database = OpenDatabase(alias);
    const QStringList names = database.connection().tableNames(systemTables);
    if (pattern.isEmpty() || pattern == QStringLiteral("*")) {
        list = names;
        return;
    }
    // The converted pattern is anchored at both ends: `cust*` matches `Customers` but not
    // `OldCustomers`.
    const QRegularExpression wildcard(QRegularExpression::wildcardToRegularExpression(pattern),
                                      QRegularExpression::CaseInsensitiveOption);
    for (const QString &name : names) {
        if (wildcard.match(name).hasMatch())
            list.append(name);
    }
}

const std::vector<std::unique_ptr<Database>> &Session::Databases() const
{
    return d->databases;
}

int Session::DatabaseCount() const
{
    return int(d->databases.size());
}

// Compares names case-sensitively. The pointer stays good while other databases are added, since
// the vector moves its unique_ptrs, not the databases.
Database *Session::FindDatabase(const QString &name) const
{
    for (const auto &database : d->databases) {
        if (database->DatabaseName() == name)
            return database.get();
    }
    return nullptr;
}

Database &Session::OpenDatabase(const QString &alias)
{
    Database *open = FindDatabase(alias);
    if (open && !open->ConnectionLost())
        return *open;
    const AliasDefinition *definition = d->loadedRegistry().find(alias);
    if (!definition) {
        // The file may have gained the alias since it was read.
        d->registry.reset();
        definition = d->loadedRegistry().find(alias);
    }
    if (!definition)
        throw EDatabaseError(QString::fromUtf8("エリアス '%1' が見つかりません").arg(alias));
    // Reconnecting the same object keeps pointers to it valid, such as the one an open table
    // holds.
    if (open) {
        open->reconnect(openConnection(*definition, d->prompt));
        return *open;
    }
    // Connecting comes before the list grows, so a failed login or connection adds nothing.
    d->databases.push_back(std::make_unique<Database>(openConnection(*definition, d->prompt)));
    return *d->databases.back();
}

QString Session::AddFileAlias(const QString &path)
{
    // A file that is refused raises here, before either list has changed. The call also ensures
    // that `registry` is set for the append below.
    AliasDefinition alias = d->loadedRegistry().openedFile(path);
    d->openedFiles.push_back(alias);
    d->registry->append(alias);
    return alias.name;
}

void Session::setLoginPrompt(LoginPrompt *prompt)
{
    d->prompt = prompt;
}

void Session::setAliasFile(const QString &path)
{
    d->aliasFile = path;
    d->openedFiles.clear();
    // The next lookup reads the new file; databases already open stay open.
    d->registry.reset();
}

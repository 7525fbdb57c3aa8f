/*
 * Builds one ordered alias list from several sources and finds aliases in it by name. load() takes
 * the alias file's sections first, then the ODBC data sources, then the PostgreSQL services, and a
 * name already taken keeps a later source's entry out. A vector holds the order and a hash maps
 * each exact name to its position, so the two must change together. openedFile() only makes an
 * alias for an SQLite file; append() puts it into the list.
 */
#include "engine/AliasRegistry.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QStandardPaths>

#include "engine/OdbcDataSources.h"
#include "engine/PgServiceFile.h"
#include "engine/SqliteFileCheck.h"
#include "platform/Exceptions.h"
#include "platform/RegularFile.h"

#include <cerrno>

AliasDriver AliasRegistry::driverFromText(const QString &text)
{
    const QString upper = text.trimmed().toUpper();
    if (upper == QStringLiteral("SQLITE") || upper == QStringLiteral("SQLITE3"))
        return AliasDriver::Sqlite;
    if (upper == QStringLiteral("POSTGRES") || upper == QStringLiteral("POSTGRESQL"))
        return AliasDriver::Postgres;
    if (upper == QStringLiteral("ODBC"))
        return AliasDriver::Odbc;
    if (upper == QStringLiteral("MARIADB") || upper == QStringLiteral("MYSQL"))
        return AliasDriver::MariaDb;
    return AliasDriver::Unknown;
}

namespace {

// An alias that a source other than the alias file declares by its name.
AliasDefinition declaredAlias(const QString &name, AliasDriver driver, AliasOrigin origin)
{
    AliasDefinition alias;
    alias.name = name;
    alias.driver = driver;
    // Any driver but these two is written as SQLITE, so declaring aliases of a further driver
    // needs a branch of its own here.
    alias.driverText = driver == AliasDriver::Odbc       ? QStringLiteral("ODBC")
                       : driver == AliasDriver::Postgres ? QStringLiteral("POSTGRES")
                                                         : QStringLiteral("SQLITE");
    alias.settings.name = name;
    alias.origin = origin;
    return alias;
}

} // namespace

QString AliasRegistry::defaultAliasFile()
{
    const QString fromEnvironment = qEnvironmentVariable("QUORVEL_ALIASES");
    // A variable set to an empty value counts as unset.
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/quorvel/aliases.ini");
}

AliasRegistry::AliasRegistry(QString aliasFile) : m_aliasFile(std::move(aliasFile)) {}

void AliasRegistry::load()
{
    // Cleared before the file is read: when the read fails and throws, the list stays empty
    // instead of keeping its previous aliases.
    m_aliases.clear();
    m_index.clear();
    // Names compared as the ODBC check compares them, regardless of letter case.
    QSet<QString> foldedNames;
    const auto add = [&](AliasDefinition alias) {
        // The size before the push is the position the alias will get, and its name must be read
        // before the move below empties it.
        m_index.insert(alias.name, m_aliases.size());
        foldedNames.insert(alias.name.toCaseFolded());
        m_aliases.push_back(std::move(alias));
    };

    // An empty path is treated as a missing file, so the other sources are still listed.
    const RegularFile::Result file =
        m_aliasFile.isEmpty() ? RegularFile::Result{RegularFile::Status::Missing, {}, ENOENT}
                              : RegularFile::read(m_aliasFile);
    if (file.status != RegularFile::Status::Missing) {
        if (!file.ok()) {
            throw EDatabaseError(QString::fromUtf8("エリアスファイル '%1' を読み込めません: %2")
                                     .arg(m_aliasFile, file.reason()));
        }
        const QString folder = QFileInfo(m_aliasFile).absolutePath();
        for (const IniSection &section : parseIni(file.bytes)) {
            // This test is exact, unlike those for the other sources: sections Sales and SALES
            // both stay, while a second Sales is skipped whole, its keys not merged.
            if (section.name.isEmpty() || m_index.contains(section.name))
                continue; // the first section of a name wins
            AliasDefinition alias;
            alias.name = section.name;
            alias.driverText = section.value(QStringLiteral("Driver"));
            alias.driver = driverFromText(alias.driverText);
            alias.settings = section;
            alias.baseFolder = folder;
            add(std::move(alias));
        }
    }

    for (const QString &dsn : odbcDataSourceNames()) {
        // With Sales in the alias file, a data source SALES is left out. Since add() records these
        // names too, the data sources also hide services of the same name.
        if (!foldedNames.contains(dsn.toCaseFolded())) {
            AliasDefinition alias = declaredAlias(dsn, AliasDriver::Odbc, AliasOrigin::OdbcManager);
            alias.settings.entries.append({QStringLiteral("DSN"), dsn});
            add(std::move(alias));
        }
    }
    for (const QString &service : PgServiceFile::names()) {
        if (!foldedNames.contains(service.toCaseFolded())) {
            AliasDefinition alias = declaredAlias(service, AliasDriver::Postgres, AliasOrigin::ServiceFile);
            alias.pgService = service;
            add(std::move(alias));
        }
    }
}

QStringList AliasRegistry::names() const
{
    QStringList result;
    for (const auto &alias : m_aliases)
        result.append(alias.name);
    return result;
}

// The pointer goes into the vector, so it holds only until the next load() or append().
const AliasDefinition *AliasRegistry::find(const QString &name) const
{
    const auto found = m_index.constFind(name);
    return found == m_index.cend() ? nullptr : &m_aliases[found.value()];
}

AliasDefinition AliasRegistry::openedFile(const QString &path) const
{
    const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    checkSqliteFile(absolute);
    QSet<QString> taken;
    for (const auto &alias : m_aliases)
        taken.insert(alias.name.toCaseFolded());
    const QString base = QFileInfo(absolute).fileName();
    QString name = base;
    // With sales.db and Sales.db (2) taken, the first pass gives sales.db (2), which is taken when
    // case is folded, and the next gives sales.db (3), which is free.
    for (int n = 2; taken.contains(name.toCaseFolded()); ++n)
        name = QStringLiteral("%1 (%2)").arg(base).arg(n);

    AliasDefinition alias = declaredAlias(name, AliasDriver::Sqlite, AliasOrigin::OpenedFile);
    alias.settings.entries.append({QStringLiteral("Database"), absolute});
    alias.baseFolder = QFileInfo(absolute).absolutePath();
    return alias;
}

// The name must still be free: a duplicate would take over the index entry, leaving the earlier
// alias in names() but out of find()'s reach.
void AliasRegistry::append(AliasDefinition alias)
{
    m_index.insert(alias.name, m_aliases.size());
    m_aliases.push_back(std::move(alias));
}

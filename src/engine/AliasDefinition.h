#pragma once

#include <QString>

#include "engine/IniReader.h"

enum class AliasDriver { Unknown, Sqlite, Postgres, Odbc, MariaDb };

// Where an alias comes from: only the alias file's are the administrator's to
// edit; the others are listed as their source declares them.
enum class AliasOrigin { AliasFile, OdbcManager, ServiceFile, OpenedFile };

// One alias as the alias file (or the ODBC manager) declares it. Nothing is
// checked here: a bad entry is reported when the alias is opened.
struct AliasDefinition {
    QString name;
    AliasDriver driver = AliasDriver::Unknown;
    QString driverText;  // the Driver value as written, for messages
    IniSection settings; // every key of the alias's section
    QString baseFolder;  // folder of the alias file; relative paths start here
    AliasOrigin origin = AliasOrigin::AliasFile;
    QString pgService;   // a service of PostgreSQL's service file: libpq reads its keys

    QString value(const QString &key) const { return settings.value(key); }
};

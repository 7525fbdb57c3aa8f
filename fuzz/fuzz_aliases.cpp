// The alias-file reader against any bytes: it never fails on a readable file,
// names every alias once, finds each by its name, and keeps file order.
#include "FuzzSupport.h"
#include "engine/AliasRegistry.h"
#include "engine/IniReader.h"


extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // No ODBC data sources: only the file's aliases are listed.
    const QByteArray folder = QFile::encodeName(fuzz::scratchFolder());
    qputenv("ODBCSYSINI", folder);
    qputenv("ODBCINI", folder + "/odbc.ini");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString path = fuzz::scratchFolder() + QStringLiteral("/aliases.ini");
    fuzz::writeFile(path, bytes);

    AliasRegistry registry(path);
    registry.load(); // an exception here aborts the run: a readable file always loads
    const QStringList names = registry.names();

    // The aliases are distinct section names of the file, in file order.
    const QList<IniSection> sections = parseIni(bytes);
    qsizetype next = 0;
    for (const QString &name : names) {
        while (next < sections.size() && sections.at(next).name != name)
            ++next;
        if (next == sections.size() || name.isEmpty() || names.count(name) != 1)
            fuzz::fail("aliases are distinct sections in file order", names.join(QStringLiteral(" | ")));
        ++next;
    }
    for (const QString &name : names) {
        const AliasDefinition *alias = registry.find(name);
        if (!alias || alias->name != name)
            fuzz::fail("each alias is found by its name", fuzz::shown(name));
    }
    return 0;
}

// The display names of "Name.txt" and the name map "Temp_Table.dat": which
// engine name each text shown in the tree stands for.
#include "settings/IniAccess.h"
#include "settings/IniFile.h"

#include <QHash>
#include <optional>

namespace {

const QString kMapSection = QStringLiteral("name");

// Names the map file cannot hold so that they read back as themselves
// (characters CP932 lacks, line breaks, a "=" in a shown name): kept here for
// the run, since their substitute bytes would make different names resolve to
// one another. Keys match as the file's keys do: trimmed as a read trims
// them, regardless of letter case.
QHash<QString, QString> &heldNames()
{
    static QHash<QString, QString> names;
    return names;
}

QString heldKey(const QString &shownName)
{
    return TIniFile::Trimmed(shownName).toCaseFolded();
}

} // namespace

QString ReadDisplayName(const QString &section, const QString &engineName)
{
    IniAccess ini(QStringLiteral("Name.txt"));
    return ini->ReadString(section, engineName, QString());
}

QString ReadMappedName(const QString &shownName)
{
    const auto held = heldNames().constFind(heldKey(shownName));
    if (held != heldNames().cend())
        return held.value();
    IniAccess ini(QStringLiteral("Temp_Table.dat"));
    return ini->ReadString(kMapSection, shownName, QString());
}

void WriteMappedName(const QString &shownName, const QString &engineName)
{
    if (!TIniFile::CanHoldKey(shownName) || !TIniFile::CanHoldValue(engineName)) {
        heldNames().insert(heldKey(shownName), engineName);
        return;
    }
    {
        IniAccess ini(QStringLiteral("Temp_Table.dat"));
        ini->WriteString(kMapSection, shownName, engineName);
    }
    // The later recording decides, wherever the earlier one was kept.
    heldNames().remove(heldKey(shownName));
}

QStringList ReadDisplayNames(const QString &section, const QStringList &engineNames)
{
    IniAccess ini(QStringLiteral("Name.txt"));
    return ini->ReadStrings(section, engineNames, QString());
}

void WriteMappedNames(const QList<std::pair<QString, QString>> &shownAndEngineNames)
{
    // What the single writes would leave in memory: for each shown name, the
    // last recording decides whether it is held here (a name the file cannot
    // hold) or dropped from here (recorded in the file).
    QList<std::pair<QString, QString>> written;
    QHash<QString, std::optional<QString>> held; // nullopt: recorded in the file
    for (const auto &[shown, engine] : shownAndEngineNames) {
        if (!TIniFile::CanHoldKey(shown) || !TIniFile::CanHoldValue(engine)) {
            held.insert(heldKey(shown), engine);
        } else {
            written.append({shown, engine});
            held.insert(heldKey(shown), std::nullopt);
        }
    }
    for (auto it = held.cbegin(); it != held.cend(); ++it)
        if (it.value())
            heldNames().insert(it.key(), *it.value());
    if (!written.isEmpty()) {
        IniAccess ini(QStringLiteral("Temp_Table.dat"));
        ini->WriteStrings(kMapSection, written);
    }
    for (auto it = held.cbegin(); it != held.cend(); ++it)
        if (!it.value())
            heldNames().remove(it.key());
}

void ClearMappedNames()
{
    heldNames().clear();
}

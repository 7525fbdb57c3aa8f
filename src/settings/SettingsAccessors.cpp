// The accessors of "Quorvel.ini": one row of the key table each. Every access
// opens the file afresh and releases it before returning.
#include "platform/Conversions.h"
#include "settings/IniAccess.h"
#include "settings/IniFile.h"

TIniFile *CurrentIniFile = nullptr;

namespace {

const QString &settingsFile()
{
    static const QString name = QStringLiteral("Quorvel.ini");
    return name;
}

QString keyName(SettingsKey key)
{
    return QLatin1String(settingsKeyRow(key).name);
}

// The key's value, or its default text when the file, section or key is missing.
QString readValue(const IniAccess &ini, const QString &section, SettingsKey key)
{
    return ini->ReadString(section, keyName(key), QString::fromUtf8(settingsKeyRow(key).defaultText));
}

} // namespace

QString ReadSettingsText(const QString &section, SettingsKey key)
{
    IniAccess ini(settingsFile());
    return readValue(ini, section, key);
}

// The conversions run while the file is still open, as each reader's steps have it.
int ReadSettingsInteger(const QString &section, SettingsKey key)
{
    IniAccess ini(settingsFile());
    return StrToInt(readValue(ini, section, key));
}

TColor ReadSettingsColour(const QString &section, SettingsKey key)
{
    IniAccess ini(settingsFile());
    return StringToColor(readValue(ini, section, key));
}

void WriteSettingsText(const QString &section, SettingsKey key, const QString &value)
{
    IniAccess ini(settingsFile());
    ini->WriteString(section, keyName(key), value);
}

void WriteSettingsInteger(const QString &section, SettingsKey key, int value)
{
    IniAccess ini(settingsFile());
    ini->WriteString(section, keyName(key), IntToStr(value));
}
